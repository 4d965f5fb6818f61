// Page text from any bytes. The input is a content stream over a fixed
// resource set (F1 a simple font, F2 a composite Identity-H font with a
// ToUnicode map): the simple extractor reads it with options 0 and 2, and
// the text splitter cuts it with options 0 and 900. The same bytes are also
// read as a run of funnel calls (settings, text runs, images, match breaks)
// whose every output is asked for: CSV, raw text, the text list with all its
// getters, the text lines after adjacency marking, and the area queries.
//
// Checked: the extracted text holds no NUL and no three breaks in a row and
// has no blank at either end; the extractor from the page services gives
// the same text; the colour mark is "#" and six digits; the text stream does
// not depend on the splitter's option, and neither stream outgrows the
// input by more than a blank per token and an emptied string; the one-pass
// clean-up gives what repeating its rules gives.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/EngineServices.h"
#include "core/StringList.h"
#include "core/XForm.h"
#include "document/Document.h"
#include "document/ExtractionOptions.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "fonts/FontCollection.h"
#include "forms/TextExtractor.h"
#include "forms/TextSplitter.h"
#include "render/TextFunnelBase.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

// A namespace of its own: the work files of all targets may be compiled
// together.
namespace text_extraction {
namespace {

// A one-page document whose page resources hold the two fonts.
std::string ResourceDocument() {
    std::string Widths = "[278";
    for (int C = 33; C <= 126; ++C) Widths += C % 3 ? " 556" : " 722";
    Widths += "]";
    const std::string ToUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CMapName /FuzzMap def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "3 beginbfchar\n<0003> <0020>\n<0004> <0022>\n<0005> <FB03>\nendbfchar\n"
        "2 beginbfrange\n<0024> <003D> <0041>\n<0044> <005D> <0061>\nendbfrange\n"
        "1 beginbfchar\n<0100> <006600660069>\nendbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::vector<std::string> Objects = {
        FixtureObject(1, "<< /Type /Catalog /Pages 2 0 R >>"),
        FixtureObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        FixtureObject(3,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
            "/Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> >>"),
        FixtureObject(4,
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
            "/Widths " +
                Widths + " /Encoding /WinAnsiEncoding >>"),
        FixtureObject(5,
            "<< /Type /Font /Subtype /Type0 /BaseFont /FuzzCID /Encoding /Identity-H "
            "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>"),
        FixtureObject(6,
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /FuzzCID /CIDSystemInfo "
            "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
            "/W [3 [250] 36 61 650] >>"),
        FixtureStream(7, ToUnicode)};
    return FixtureFile(Objects);
}

// Full engine services, made once.
const TPDFEngineServices* Services() {
    static const std::unique_ptr<TPDFEngineServices> S = MakeEngineServices();
    return S.get();
}

// The page's resource dictionary, loaded once.
TPDFDictionary* Resources() {
    static const std::unique_ptr<TPDFDocument> Doc = [] {
        auto D = std::make_unique<TPDFDocument>(*Services());
        if (D->LoadFromString(ResourceDocument(), u"") != lrOkay) std::abort();
        return D;
    }();
    static TPDFDictionary* Dict = Doc->PageTree() ? Doc->PageTree()->Resources() : nullptr;
    if (!Dict) std::abort();
    return Dict;
}

// The clean-up rules applied one at a time, over and over.
std::u16string CleanUpByRepeating(std::u16string S) {
    for (size_t P; (P = S.find(u"\r\n \r\n")) != std::u16string::npos;) S.erase(P, 3);
    for (size_t P; (P = S.find(u"\r\n\r\n\r\n")) != std::u16string::npos;) S.erase(P, 4);
    std::replace(S.begin(), S.end(), u'\0', u' ');
    const size_t First = S.find_first_not_of(u' ');
    if (First == std::u16string::npos) return {};
    return S.substr(First, S.find_last_not_of(u' ') - First + 1);
}

void CheckExtracted(const std::u16string& T) {
    if (T.find(u'\0') != std::u16string::npos) std::abort();
    if (T.find(u"\r\n\r\n\r\n") != std::u16string::npos) std::abort();
    if (!T.empty() && (T.front() == u' ' || T.back() == u' ')) std::abort();
}

void Extract(std::string_view Content) {
    TPDFDictionary* Dict = Resources();
    for (int32_t Options : {0, 2}) {
        TPDFFontCollection Fonts;
        TPDFExtractor X(Dict, &Fonts);
        const std::u16string T = X.ExtractTextW(Content, Options);
        CheckExtracted(T);
        const std::string& Mark = X.FontColor;
        if (Mark.size() != 7 || Mark[0] != '#' ||
            Mark.find_first_not_of("0123456789ABCDEF", 1) != std::string::npos)
            std::abort();
        if (Options == 0) {
            TPDFFontCollection Others;
            if (NewPageExtractor(Services(), Dict, &Others)->ExtractTextW(Content, 0) != T) std::abort();
        }
    }

    std::string Text;
    for (int32_t Options : {0, 900}) {
        TPDFContentStreamTextSplitter S(Options);
        S.Process(Content);
        const size_t Bound = 3 * (Content.size() + 1);
        if (S.TextStream().size() > Bound || S.GraphicsStream().size() > Bound) std::abort();
        if (Options == 0)
            Text = S.TextStream();
        else if (S.TextStream() != Text)
            std::abort();
    }

    if (Content.size() <= 512) {
        const std::u16string Raw(Content.begin(), Content.end());
        if (FinishExtractedText(Raw) != CleanUpByRepeating(Raw)) std::abort();
    }
}

// ---- Funnel runs ----

class TReader {
public:
    explicit TReader(std::string_view Data) : FData(Data) {}
    bool AtEnd() const { return FPos >= FData.size(); }
    uint8_t Byte() { return AtEnd() ? 0 : static_cast<uint8_t>(FData[FPos++]); }
    bool Bool() { return Byte() & 1; }
    // Ordinary page values and hostile ones.
    double Value() {
        static constexpr double Table[] = {0,    1,     -1,  0.5,  2,    10,   12,    14,
                                           72,   100,   175, 200,  612,  792,  -50,   1000,
                                           -1e3, 3.25,  1e6, -1e6, 1e9,  1e15, -1e15, 1e300,
                                           0.01, 0.001, 80,  104,  -0.5, 7.5,  36,    300};
        const uint8_t B = Byte();
        if (B < 64) return Table[B % std::size(Table)];
        return (static_cast<int>(B) - 160) * 2.5;
    }
    char16_t Char() {
        static constexpr char16_t Special[] = {u'"',   u',',   u'\r',  u'\n',  u' ', u'\t',
                                               0x00E9, 0xFB01, 0xD800, 0xDC00, 0,    u'\\'};
        const uint8_t B = Byte();
        if (B >= 0x20 && B < 0x7F) return B;
        return Special[B % std::size(Special)];
    }

private:
    std::string_view FData;
    size_t FPos = 0;
};

void FunnelRuns(std::string_view Data) {
    const std::shared_ptr<TPDFRenderServices> RenderServices = MakeRenderServices();
    std::unique_ptr<TPDFTextFunnelBase> F = NewTextFunnel(RenderServices.get());
    TReader R(Data);
    const double PageWidth = R.Value(), PageHeight = R.Value();
    const int32_t Origin = R.Byte() % 4;
    const double Scale = R.Value();
    F->SetPageSize(PageWidth, PageHeight);
    F->SetOrigin(Origin);
    F->SetScale(Scale);
    const uint8_t Flags = R.Byte();
    F->SetSplitWords(Flags & 1);
    F->SetOutputWidths(Flags & 2);
    if (Flags & 4) F->SetNeedImages();
    TVPLExtractionOptions O;
    const uint8_t Bits = R.Byte(), More = R.Byte();
    O.IgnoreFont = Bits & 1;
    O.IgnoreColor = Bits & 2;
    O.IgnoreBlocks = Bits & 4;
    O.SortBlocks = Bits & 8;
    O.SplitOnDoubleSpace = Bits & 16;
    O.TrimCharsOutsideArea = Bits & 32;
    O.SpecialMatch = Bits & 64;
    O.IgnoreRotated = Bits & 128;
    O.TrimWhitespace = More & 1;
    O.OutputNonAscii = More & 2;
    O.RemoveUnderscoreLines = More & 4;
    O.HasArea = More & 8;
    O.OutputCMYK = More & 16;
    O.IgnoreDescenders = More & 32;
    O.IgnoreOverlaps = More & 64;
    O.IgnoreDuplicates = More & 128;
    if (Flags & 8) {
        O.WordGap = R.Value();
        O.HorzScaleFactor = R.Value();
        O.VertScaleFactor = R.Value();
    }
    if (O.HasArea) {
        O.AreaLeft = R.Value();
        O.AreaTop = R.Value();
        O.AreaWidth = R.Value();
        O.AreaHeight = R.Value();
    }
    F->SetExtractionOptions(O, Flags & 16);
    if (Flags & 32) {
        const double Left = R.Value(), Top = R.Value(), Width = R.Value(), Height = R.Value();
        F->SetArea(Left, Top, Width, Height);
    }
    F->Clear();

    static const char* const FontNames[] = {"Helvetica", "FuzzCID", ""};
    for (int Step = 0; Step < 256 && !R.AtEnd(); ++Step) {
        switch (R.Byte() % 5) {
            case 0:
            case 1: {
                TPDFXForm M{R.Value(), R.Value(), R.Value(), R.Value(), R.Value(), R.Value()};
                if (R.Bool()) M = {1, 0, 0, 1, M.eDx, M.eDy};
                std::u16string Text(R.Byte() % 24, u' ');
                for (char16_t& C : Text) C = R.Char();
                TPDFTextColor Color;
                const uint8_t Kind = R.Byte();
                const int Components = Kind & 1 ? 4 : 3;
                for (int I = 0; I < Components; ++I) Color.Color.push_back((R.Byte() % 5) / 4.0);
                Color.HexColor = Kind & 1 ? "00FF00FF" : "#FF8000";
                const double Size = R.Value();
                const double X = R.Value(), Y = R.Value(), Width = R.Value(), Height = R.Value();
                std::vector<double> Offsets(Text.size() + (R.Bool() ? 1 : 0));
                double At = X;
                for (double& Off : Offsets) {
                    Off = At;
                    At += R.Bool() ? R.Value() : Width / std::max<size_t>(1, Text.size());
                }
                F->AddText(M, Text, Color, FontNames[Kind % 3], Size, X, Y, Width, Height, Offsets);
                break;
            }
            case 2: {
                TPDFTextFunnelImage Image;
                Image.XObjectName = "/Im" + std::to_string(R.Byte());
                Image.XObjectObjRef = std::to_string(R.Byte()) + " 0 R";
                Image.P1 = {R.Value(), R.Value()};
                Image.P2 = {R.Value(), R.Value()};
                Image.P3 = {R.Value(), R.Value()};
                Image.P4 = {R.Value(), R.Value()};
                F->AddImage(Image);
                break;
            }
            case 3:
                F->SetNextMatch(false);
                break;
            default:
                F->SetNextMatch(true);
                break;
        }
    }

    F->GetCSV();
    F->GetRawText();
    if (std::unique_ptr<TPDFTextListBase> List = F->GetTextList()) {
        const int32_t Count = List->TextCount();
        for (int32_t I = 0; I <= Count + 1 && I <= 64; ++I) {
            const std::u16string S = List->TextString(I);
            for (int32_t B = 0; B <= 9; ++B) List->TextBounds(I, B);
            List->TextFontName(I);
            List->TextFontSize(I);
            const int32_t Components = List->TextColorType(I);
            for (int32_t C = 0; C <= std::min(Components, 5) + 1; ++C) List->TextColor(I, C);
            for (int32_t P = 0; P <= static_cast<int32_t>(std::min<size_t>(S.size(), 64)) + 1; ++P)
                List->TextCharWidth(I, P);
            List->TextBlockAsString(I, I % 4, PageWidth, PageHeight, Scale);
        }
    }
    F->SetTokenAdjacency();
    F->CreateTextLines();
    TVelmoPDFStringList Found;
    const double L = PageWidth / 4, T = PageHeight * 3 / 4, W = PageWidth / 2, H = PageHeight / 2;
    for (bool Partial : {false, true}) {
        F->GetTextInArea(L, T, W, H, Found, Partial);
        F->GetImagesInArea(L, T, W, H, Found, Partial);
    }
}

void TextExtraction(std::string_view Data) {
    Extract(Data);
    FunnelRuns(Data);
}

}  // namespace
}  // namespace text_extraction

VPL_FUZZ_TARGET(text_extraction, text_extraction::TextExtraction);

}  // namespace velmo::fuzz
