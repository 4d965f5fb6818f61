// Font files the Type 1 and font-pack constructors read: the input is read
// as a PFM file, as a PFB file and as a font pack; then split in two at a
// point its first two bytes choose, written as a PFM/PFB pair and made into
// an embedded Type 1 font, and written as a font pack and made into a font.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/Structure.h"
#include "fonts/Font.h"
#include "fonts/FontPacks.h"
#include "fonts/Type1Fonts.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// A new folder below the temporary folder, removed with its files.
struct TFolder {
    TFolder() {
        char Name[] = "/tmp/vpl-fuzz-t1XXXXXX";
        if (mkdtemp(Name)) Path = Name;
    }
    ~TFolder() {
        for (const char* F : {"/f.pfm", "/f.pfb", "/f.fpk"}) std::remove((Path + F).c_str());
        if (!Path.empty()) rmdir(Path.c_str());
    }
    bool Write(const char* Leaf, std::string_view Data) const {
        FILE* F = std::fopen((Path + Leaf).c_str(), "wb");
        if (!F) return false;
        const bool Ok = std::fwrite(Data.data(), 1, Data.size(), F) == Data.size();
        std::fclose(F);
        return Ok;
    }
    std::u16string Wide(const char* Leaf) const {
        const std::string S = Path + Leaf;
        return std::u16string(S.begin(), S.end());
    }
    std::string Path;
};

void Use(TPDFFont& F) {
    (void)F.GetCharacterCodes(u"AB\u00C4\u20AC");
    (void)F.CharWidth(u'A');
    (void)F.CharWidth(0x20AC);
}

}  // namespace

void FontFiles(std::string_view Data) {
    TPFMInfo Metrics;
    ReadPFMFile(Data, Metrics);
    TPFBInfo Program;
    ReadPFBFile(Data, Program);
    (void)ReadFontPack(Data);

    if (Data.size() < 2) return;
    const size_t Split = 2 + (uint8_t(Data[0]) | uint8_t(Data[1]) << 8) % (Data.size() - 1);
    const std::string_view Rest = Data.substr(2);
    const size_t At = std::min(Split - 2, Rest.size());
    TFolder Dir;
    if (Dir.Path.empty()) return;
    TPDFStructure S;
    int32_t Next = 1;
    S.OnNewIndObj = [&Next](TObject*, TPDFObject*, int32_t& N, int32_t& G) {
        N = Next++;
        G = 0;
    };
    if (Dir.Write("/f.pfm", Rest.substr(0, At)) && Dir.Write("/f.pfb", Rest.substr(At))) {
        TPDFFont Type1(&S, "F1");
        if (Type1.NewType1Font(Dir.Wide("/f.pfm"))) Use(Type1);
    }
    if (Dir.Write("/f.fpk", Data)) {
        TPDFFont Pack(&S, "F2");
        Pack.FCompress = true;
        if (Pack.NewPackagedFont(Dir.Wide("/f.fpk"))) Use(Pack);
    }
}

VPL_FUZZ_TARGET(font_files, FontFiles);

}  // namespace velmo::fuzz
