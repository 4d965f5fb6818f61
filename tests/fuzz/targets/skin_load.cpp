// Any bytes as an unpacked skin archive: packed here, handed to the skin
// component as its stored skin stream and parsed whole, so that mutations
// reach the directory, the INI and the image readers. Whatever the input,
// the load ends with the scratch objects gone, a parse either complete or
// leaving no skin, and the stream written back as it was read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinArchive.h"
#include "skin/SkinComponent.h"
#include "skin/SkinData.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

void Prepare() {
    static const bool Ready = [] {
        SetWindowHost(std::make_shared<TNullHost>());
        // An archive of an older version asks the user: answer at once.
        SetModalHandler([](HWND Dlg) { PostMessageW(Dlg, WM_COMMAND, IDOK, 0); });
        return true;
    }();
    (void)Ready;
}

void SkinLoad(std::string_view Data) {
    Prepare();
    // Packing is the costly half of a run; larger inputs reach nothing new.
    const std::string_view Unpacked = Data.substr(0, 256 << 10);
    const std::string Packed = PackSkinContainer(Unpacked);
    std::string Stored(4, '\0');
    const uint32_t N = uint32_t(Packed.size());
    for (int I = 0; I < 4; ++I) Stored[size_t(I)] = char(N >> (8 * I));
    Stored += Packed;

    TSkinData D(nullptr);
    vcl::TByteReader R(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Stored.data()), Stored.size()));
    D.ReadSkinStream(R);
    if (D.reader || D.ms || D.ini) std::abort();
    if (!D.Empty) {
        // A complete parse has its scheme colours and its frame objects.
        for (int I = 1; I <= 4; ++I)
            if (!D.border[size_t(I)]) std::abort();
        if (!D.Title || !D.Button) std::abort();
        for (const auto& B : D.SysBtn)
            if (!B) std::abort();
    }
    TMemoryStream W;
    D.WriteSkinStream(W);
    if (W.Bytes() != Stored) std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(skin_load, SkinLoad);

}  // namespace velmo::fuzz
