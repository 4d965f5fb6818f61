// Libraries the engine opens the first time it needs them, not when a
// program starts. Linked, each would be loaded, relocated and started (with
// the libraries under it) in every program that uses the engine, whether it
// draws, prints or reads XML or not.
//
// Every such library is described the same way, once: an X-macro list of
// the functions (and variables) the engine takes from it, and one
// VPL_LIBRARY_TABLE line in its header,
//
//   #define VPL_CAIRO_FUNCTIONS(X) X(cairo_arc) X(cairo_clip) ...
//   VPL_LIBRARY_TABLE(VPL_CAIRO_FUNCTIONS, TCairoApi, CairoApi, vcairo, kCairoLibrary,
//                     vcairo_missing::TAnswer)
//
// which declares
// - the table TCairoApi: one pointer per entry, typed by the library's own
//   header (so a call through one is checked as a direct call would be),
//   and FileName, the file it is opened by (LibraryNames.h: the name of the
//   library found when the build was configured, so that the library opened
//   is the one whose headers the engine was compiled against);
// - CairoApi(): the process's table, loaded by the first call (from any
//   thread); null when the library or one of its entries is missing;
// - vcairo::cairo_arc and the rest: for each entry, a function of the
//   library's own signature that calls through the table, or gives the
//   missing-library answer without it (TMissingAsZero: a value-initialised
//   result, null or zero, or nothing). Callers write vcairo::cairo_fill(Cr)
//   where they would write cairo_fill(Cr), and ask CairoApi() where they
//   need to know whether the library is there at all. An entry that takes C
//   variable arguments is an object called the same way; one that is a
//   variable of the library is a function of no arguments giving its value.
//
// Nothing here defines a symbol of a library's own name, so a program may
// link the library itself beside the engine; it then shares the one library.
// A table is whole or empty: a library that lacks an entry is refused as a
// whole and released, so that no call jumps through a null pointer.
#pragma once

#include <array>
#include <span>
#include <string>
#include <type_traits>

#include "platform/modules/LibraryNames.h"
#include "platform/modules/Modules.h"

namespace velmo {

// What an entry answers when the library is missing: the result
// value-initialised (a null pointer, zero), or nothing.
struct TMissingAsZero {
    template <class R>
    static R Value() {
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// The same, but Answer where the result is of type T (a library's status of
// a failed call, say), and what Else answers otherwise; nest it for more
// than one type.
template <class T, T Answer, class Else = TMissingAsZero>
struct TMissingAs {
    template <class R>
    static R Value() {
        if constexpr (std::is_same_v<R, T>)
            return Answer;
        else
            return Else::template Value<R>();
    }
};

// Fills Api from the module named Module (through LoadLibraryW). True when
// every entry was found; the module then stays loaded for the life of the
// process, since the table points into it. Otherwise false, with every entry
// null and the module released.
template <class TApi>
bool LoadLibraryTable(const std::u16string& Module, TApi& Api) {
    const auto Imports = Api.Imports();
    return LoadModuleImports(Module, std::span<const TModuleImport>(Imports)) != nullptr;
}

// The process's table of TApi, from TApi::FileName.
template <class TApi>
const TApi* ProcessLibraryTable() {
    static TApi Api;
    static const bool Loaded = LoadLibraryTable(std::u16string(TApi::FileName), Api);
    return Loaded ? &Api : nullptr;
}

// The call through entry Entry (a member pointer of the table Table() gives)
// of an entry whose pointer type is F, answering as Missing says when
// Table() gives no table.
template <auto Table, auto Entry, class F, class Missing>
struct TLibraryCall;

// A function: Value is a function of its signature.
template <auto Table, auto Entry, class Missing, class R, class... P>
struct TLibraryCall<Table, Entry, R (*)(P...), Missing> {
    static R Call(P... Args) {
        if (const auto* Api = Table()) return (Api->*Entry)(Args...);
        return Missing::template Value<R>();
    }
    static constexpr auto Value = &Call;
};

// A function of C variable arguments, which no function of ours can pass
// on: Value is an object called with the same arguments, which reach the
// library's function as they would in a direct call.
template <auto Table, auto Entry, class Missing, class R, class... P>
struct TLibraryCall<Table, Entry, R (*)(P..., ...), Missing> {
    struct TCall {
        template <class... More>
        R operator()(P... Args, More... Rest) const {
            if (const auto* Api = Table()) return (Api->*Entry)(Args..., Rest...);
            return Missing::template Value<R>();
        }
    };
    static constexpr TCall Value{};
};

// A variable of the library: Value is a function of no arguments giving its
// value as it is now (the library may change it), or Missing's answer.
template <auto Table, auto Entry, class Missing, class V>
requires(!std::is_function_v<V>) struct TLibraryCall<Table, Entry, V*, Missing> {
    static V Call() {
        if (const auto* Api = Table()) return *(Api->*Entry);
        return Missing::template Value<V>();
    }
    static constexpr auto Value = &Call;
};

// The pieces of VPL_LIBRARY_TABLE, one per entry of a library's list.
#define VPL_LIBRARY_FIELD(Name) decltype(&::Name) Name = nullptr;
#define VPL_LIBRARY_COUNT(Name) +1
#define VPL_LIBRARY_IMPORT(Name) ::velmo::ModuleImport(#Name, Name),
#define VPL_LIBRARY_CALL(Name)                                                                  \
    inline constexpr auto Name = ::velmo::TLibraryCall<&TLibraryApi::Table, &TLibraryApi::Name, \
                                                       decltype(&::Name), TLibraryMissing>::Value;

// Declares the table TApi of the library whose entries List names, opened
// by the file File, its process-wide accessor Accessor() and the calls
// through it in namespace Calls, which answer as Missing says without the
// library (see the top of this file). Imports() gives the imports that fill
// the table, one per entry.
// clang-format off
#define VPL_LIBRARY_TABLE(List, TApi, Accessor, Calls, File, Missing)                            \
    struct TApi {                                                                                \
        static constexpr const char16_t* FileName = File;                                       \
        List(VPL_LIBRARY_FIELD)                                                                  \
        std::array<::velmo::TModuleImport, 0 List(VPL_LIBRARY_COUNT)> Imports() {                \
            return {List(VPL_LIBRARY_IMPORT)};                                                   \
        }                                                                                        \
        static const TApi* Table() { return ::velmo::ProcessLibraryTable<TApi>(); }              \
    };                                                                                           \
    inline const TApi* Accessor() { return TApi::Table(); }                                     \
    namespace Calls {                                                                            \
    using TLibraryApi = TApi;                                                                    \
    using TLibraryMissing = Missing;                                                             \
    List(VPL_LIBRARY_CALL)                                                                       \
    }
// clang-format on

}  // namespace velmo
