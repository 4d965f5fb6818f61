// libFuzzer entry point of the one executable that holds every target. The
// target is named by the program's name, <target>_fuzz (the build makes one
// link of that name per target), or by VPL_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/fuzz/FuzzTargets.h"

namespace {

velmo::fuzz::TFuzzFunction Target = nullptr;

std::string TargetName(const char* Argv0) {
    if (const char* Env = std::getenv("VPL_FUZZ_TARGET"); Env && *Env) return Env;
    std::string_view Name = Argv0 ? Argv0 : "";
    if (const size_t Slash = Name.rfind('/'); Slash != std::string_view::npos)
        Name.remove_prefix(Slash + 1);
    constexpr std::string_view kSuffix = "_fuzz";
    if (Name.size() > kSuffix.size() && Name.substr(Name.size() - kSuffix.size()) == kSuffix)
        Name.remove_suffix(kSuffix.size());
    return std::string(Name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
    const std::string Name = TargetName(*Argc > 0 ? (*Argv)[0] : nullptr);
    for (const velmo::fuzz::TFuzzTarget& T : velmo::fuzz::RegisteredTargets())
        if (Name == T.Name) Target = T.Run;
    if (Target == nullptr) {
        std::fprintf(stderr, "no fuzz target named \"%s\"; the targets are:\n", Name.c_str());
        for (const velmo::fuzz::TFuzzTarget& T : velmo::fuzz::RegisteredTargets())
            std::fprintf(stderr, "  %s\n", T.Name);
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    Target(std::string_view(reinterpret_cast<const char*>(Data), Size));
    return 0;
}
