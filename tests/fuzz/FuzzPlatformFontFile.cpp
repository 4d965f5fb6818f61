// Font files as the platform font layer takes them: the input is read as
// the faces of a font file or collection (metrics, glyph indices, widths and
// kerning pairs), cut down to a few characters by the font package, added
// to the process as a font file whose family the TrueType font constructors
// then use (whole, embedded, and as a growing subset), listed and removed
// again; and given as a font file in a stream to the composite-font
// constructors.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Structure.h"
#include "fonts/Font.h"
#include "fonts/TrueTypeFonts.h"
#include "platform/files/Stream.h"
#include "platform/fonts/FontPackage.h"
#include "platform/fonts/FontResources.h"
#include "platform/fonts/PlatformFonts.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

void Metrics(std::string_view Data, int Face) {
    const auto M = platform::TFaceMetrics::FromData(reinterpret_cast<const uint8_t*>(Data.data()),
                                                    Data.size(), Face);
    if (!M) return;
    for (const int Code : {0x20, 0x41, 0x80, 0xC4, 0xFF}) {
        for (const uint32_t Page : {1252u, 1251u, 932u})
            (void)M->GlyphWidth(M->GlyphOfByte(uint8_t(Code), Page));
    }
    platform::OUTLINETEXTMETRICW Out{};
    M->OutlineTextMetrics(0, true, Out);
    M->OutlineTextMetrics(2, false, Out);
    (void)M->KerningPairs(1252);
    (void)M->GlyphIndices().at(u'A');
}

void Package(std::string_view Data, uint16_t Platform, uint16_t Encoding) {
    static const uint16_t kKeep[] = {0x20, 0x41, 0x42, 0xC4, 0x410, 0xF041};
    uint8_t* Out = nullptr;
    uint32_t OutSize = 0, Written = 0;
    const uint32_t R = platform::CreateFontPackage(
        reinterpret_cast<const uint8_t*>(Data.data()), uint32_t(Data.size()), &Out, &OutSize,
        &Written, platform::TTFCFP_FLAGS_SUBSET, 0, platform::TTFCFP_SUBSET, 0, Platform, Encoding,
        kKeep, uint16_t(std::size(kKeep)), std::malloc, std::realloc, std::free, nullptr);
    if (R == platform::kFontPackageOk) {
        // The package is a font again: its metrics must read too.
        Metrics(std::string_view(reinterpret_cast<const char*>(Out), Written), 0);
        std::free(Out);
    }
}

void AddedFile(std::string_view Data) {
    char Name[] = "/tmp/vpl-fuzz-fontXXXXXX";
    const int Fd = mkstemp(Name);
    if (Fd < 0) return;
    const bool Ok = write(Fd, Data.data(), Data.size()) == ssize_t(Data.size());
    close(Fd);
    std::u16string Wide;
    for (const char* P = Name; *P; ++P) Wide += char16_t(uint8_t(*P));
    if (Ok && platform::AddFontResourceW(Wide.c_str()) > 0) {
        const auto Families = platform::AddedFontFamilies("");
        if (!Families.empty()) {
            TPDFStructure S;
            int32_t Next = 1;
            S.OnNewIndObj = [&Next](TObject*, TPDFObject*, int32_t& N, int32_t& G) {
                N = Next++;
                G = 0;
            };
            const std::string& Family = Families.back();
            TPDFFont Whole(&S, "F1");
            if (Whole.NewTrueTypeFont(Family, true, false, true)) {
                (void)Whole.GetCharacterCodes(u"AB\u00C4\u20AC");
                (void)Whole.CharWidth(u'A');
            }
            TPDFFont Cyrillic(&S, "F2");
            (void)Cyrillic.NewTrueTypeFont(Family + " {1251} [Bold]", false, false, true);
            TPDFFont Subset(&S, "F3");
            if (Subset.NewSubsettedTrueTypeFont(Family, u"AB\u00C4", 4, false, 0, true)) {
                (void)Subset.FixWideText(u"xyz\u0410B");
                Subset.UpdateSubsettedFont(true);
            }
        }
        platform::RemoveFontResourceW(Wide.c_str());
    }
    std::remove(Name);
}

}  // namespace

void FromStream(std::string_view Data) {
    TPDFStructure S;
    int32_t Next = 1;
    S.OnNewIndObj = [&Next](TObject*, TPDFObject*, int32_t& N, int32_t& G) {
        N = Next++;
        G = 0;
    };
    TStringStream Source{std::string(Data)};
    (void)FontFileHasCFF(Source);
    TPDFFont TrueType(&S, "F1");
    if (TrueType.NewTrueTypeFontFromStream(Source)) {
        (void)TrueType.GetCharacterCodes(u"AB\u00C4");
        (void)TrueType.CharWidth(u'A');
    }
    TPDFFont OpenType(&S, "F2");
    (void)OpenType.NewOpenTypeFont(Source);
}

void PlatformFontFile(std::string_view Data) {
    Metrics(Data, 0);
    Metrics(Data, 1);
    Package(Data, 3, 1);
    Package(Data, 3, 0);
    AddedFile(Data);
    FromStream(Data);
}

VPL_FUZZ_TARGET(platform_font_file, PlatformFontFile);

}  // namespace velmo::fuzz
