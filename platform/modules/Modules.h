// Loading code modules by name. A module is either one of the modules built
// into this program, registered by name with a table of its exports, or a
// shared object opened with dlopen.
//
// Names: a bare name (no '/') is looked up among the in-process modules
// first, comparing ASCII letters without case and treating a trailing ".dll"
// as optional ("GdiPlus" and "gdiplus.DLL" are the same module); when no
// in-process module has that name it goes to dlopen, which searches the
// library path. A name with a folder is a file and goes to dlopen directly.
// Names are UTF-16 and become UTF-8 at the system call.
//
// Handles are opaque numbers, never reused and never dereferenced: a handle
// whose module was unloaded, or one that never came from here, is simply not
// found (GetProcAddress gives nullptr, FreeLibrary false).
//
// Built-in modules: a library that provides one (the GDI+ facade provides
// "gdiplus.dll") registers it with RegisterBuiltInModule from an init
// function that its user calls before loading the module. A self-registering
// static object would not do: the linker drops objects of a static library
// that nothing references, and the module would silently be missing.
//
// All functions may be called from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmo {

using HMODULE = struct TModuleTag*;
// An exported function; callers cast it to its real type.
using FARPROC = void (*)();

struct TModuleExport {
    std::string Name;
    FARPROC Proc = nullptr;
};
using TModuleExports = std::vector<TModuleExport>;

// Loads a module, or counts one more load of a module already loaded (the
// same handle comes back). nullptr when it cannot be found or opened.
HMODULE LoadLibraryW(const std::u16string& Name);
// The handle of a module loaded through LoadLibraryW and not yet freed,
// without counting a load; nullptr otherwise. A shared object is found by any
// name dlopen resolves to it.
HMODULE GetModuleHandleW(const std::u16string& Name);
// The export Name of a loaded module; nullptr when absent, when the handle is
// not a loaded module, or when Name is an ordinal (a value below 0x10000).
FARPROC GetProcAddress(HMODULE Module, const char* Name);
// Counts one load off; the module is unloaded when no load is left. False for
// nullptr and for handles that are not a loaded module.
bool FreeLibrary(HMODULE Module);

// Adds an in-process module under a bare name. A name listed twice in the
// exports keeps its first entry; entries without a function are left out.
// False, changing nothing, when the name is empty, holds a folder or a NUL,
// or a module of that name is already registered.
bool RegisterModule(std::u16string_view Name, const TModuleExports& Exports);
// Removes an in-process module. If it was loaded it is unloaded at once, all
// loads together, and its handle goes stale. False when no module of that
// name is registered.
bool UnregisterModule(std::u16string_view Name);
// Registers a module that the program itself provides. Calling it again is
// harmless: a module already registered under that name is kept as it is,
// so a test that put its own table in that place keeps it.
void RegisterBuiltInModule(std::u16string_view Name, const TModuleExports& Exports);
// The same for a module whose table MakeExports makes: it is called once,
// when the module is first asked for an export, so that a program that
// registers a large module and never uses it does not build its table.
// MakeExports runs under the table's lock and must not come back here.
void RegisterBuiltInModule(std::u16string_view Name, TModuleExports (*MakeExports)());

// One entry point that a binding takes from a module: its name, and the
// pointer that receives its address. Store writes an address into the slot
// as the slot's own type, so a table can stay typed by the library's
// declarations.
struct TModuleImport {
    const char* Name = nullptr;
    void* Slot = nullptr;
    void (*Store)(void* Slot, FARPROC Proc) = nullptr;
};

// The import of the entry point Name into Slot: a pointer to a function, or
// to a variable where the module exports one.
template <typename T>
TModuleImport ModuleImport(const char* Name, T& Slot) {
    static_assert(std::is_pointer_v<T>, "an entry point is received by a pointer");
    return {Name, &Slot,
            [](void* S, FARPROC Proc) { *static_cast<T*>(S) = reinterpret_cast<T>(Proc); }};
}

// Loads Module (as LoadLibraryW does) and fills every slot of Imports with
// its entry point. The handle when every entry point was found; that load is
// kept, since the slots point into the module. Otherwise nullptr, with every
// slot null and the module released: a binding's table is whole or empty.
// Unlike LoadLibraryW, a shared object loaded here binds what it calls in
// the libraries under it on each function's first call, not all at load.
// Libraries opened on first use describe their tables through
// platform/modules/LibraryTable.h, which calls this.
HMODULE LoadModuleImports(const std::u16string& Module, std::span<const TModuleImport> Imports);

}  // namespace velmo
