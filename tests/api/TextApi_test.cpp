// Text extraction through the public class: the option ranges, the
// document's extraction options, the set-up of the text funnel the library
// makes, text-block lists by ID in the caller's units and origin, page
// metrics, and the page split into a graphics and a text stream.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <set>

#include "api/VelmoPDFImpl.h"
#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "render/TextFunnelBase.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace velmo {
namespace {

// A page of Helvetica text on a 600 x 800 media box.
std::string HelloPdf(const std::string& Content =
                         "BT /F1 12 Tf 72 700 Td (Hello World) Tj "
                         "0 -20 Td (Second line) Tj ET") {
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 600 800]", "/Font << /F1 5 0 R >>", Content,
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

int32_t LoadHello(TVelmoPDFImpl& Lib, const std::string& Pdf = HelloPdf()) {
    const int32_t ID = Lib.LoadFromString(Pdf, u"");
    EXPECT_NE(ID, 0);
    EXPECT_EQ(Lib.SelectPage(1), 1);
    return ID;
}

// ---- A funnel that records how the library sets it up ----

struct TFunnelLog {
    int Made = 0;  // funnels made, the renderers' own included
    int32_t Origin = -1;
    double Scale = 0, Width = 0, Height = 0;
    bool SplitWords = false, OutputWidths = false, ForPageText = false;
    TVPLExtractionOptions Options;
    bool GotArea = false;
    double Area[4] = {};
};
TFunnelLog* Log = nullptr;

// One block at x 10..110, y 20..32 in page space.
class TOneBlockList : public TPDFTextListBase {
public:
    int32_t TextCount() const override { return 1; }
    std::u16string TextString(int32_t I) const override { return I == 1 ? u"Hi" : u""; }
    double TextBounds(int32_t I, int32_t B) const override {
        static const double Bounds[8] = {10, 20, 110, 20, 110, 32, 10, 32};
        return I == 1 && B >= 1 && B <= 8 ? Bounds[B - 1] : -1;
    }
    std::string TextFontName(int32_t I) const override { return I == 1 ? "Helvetica" : ""; }
    double TextFontSize(int32_t I) const override { return I == 1 ? 12 : -1; }
    int32_t TextColorType(int32_t I) const override { return I == 1 ? 3 : -1; }
    double TextColor(int32_t I, int32_t C) const override {
        return I == 1 && C >= 1 && C <= 3 ? 0.25 * C : -1;
    }
    double TextCharWidth(int32_t I, int32_t P) const override {
        return I == 1 && P >= 1 && P <= 2 ? 6.0 + P : -1;
    }
    std::u16string TextBlockAsString(int32_t I, int32_t Origin, double W, double H,
                                     double Scale) const override {
        const std::string S = std::to_string(I) + " " + std::to_string(Origin) + " " +
                              FormatNumber(W, 2) + " " + FormatNumber(H, 2) + " " +
                              FormatNumber(Scale, 4);
        return std::u16string(S.begin(), S.end());
    }
};

class TRecordingFunnel : public TPDFTextFunnelBase {
public:
    TRecordingFunnel() { ++Log->Made; }
    void SetPageSize(double W, double H) override { Log->Width = W, Log->Height = H; }
    void SetOrigin(int32_t O) override { Log->Origin = O; }
    void SetScale(double S) override { Log->Scale = S; }
    void SetSplitWords(bool V) override { Log->SplitWords = V; }
    void SetOutputWidths(bool V) override { Log->OutputWidths = V; }
    void SetExtractionOptions(const TVPLExtractionOptions& O, bool ForPageText) override {
        Log->Options = O;
        Log->ForPageText = ForPageText;
    }
    void SetArea(double L, double T, double W, double H) override {
        Log->GotArea = true;
        Log->Area[0] = L, Log->Area[1] = T, Log->Area[2] = W, Log->Area[3] = H;
    }
    std::unique_ptr<TPDFTextListBase> GetTextList() override {
        return std::make_unique<TOneBlockList>();
    }
    std::u16string GetCSV() override { return u"csv"; }
    std::u16string GetRawText() override { return u"raw"; }
    std::u16string CreateTextLines() override { return u"lines"; }
};

// Makes the funnels of one library object recording ones for the scope.
class TScopedRecordingFunnel {
public:
    explicit TScopedRecordingFunnel(TVelmoPDFImpl& ALib)
        : Lib(ALib), Saved(ALib.FRenderServices->NewTextFunnel) {
        Log = &Record;
        Lib.FRenderServices->NewTextFunnel = [] { return std::make_unique<TRecordingFunnel>(); };
    }
    ~TScopedRecordingFunnel() {
        Lib.FRenderServices->NewTextFunnel = Saved;
        Log = nullptr;
    }
    TFunnelLog Record;

private:
    TVelmoPDFImpl& Lib;
    TPDFTextFunnelFactory Saved;
};

// ---- Content streams read without selecting them ----

struct TLayer {
    std::string Filter;  // the /Filter entry as written
    std::string Data;    // decoded
};

std::vector<TLayer> PageLayers(TVelmoPDFImpl& Lib) {
    TPDFPageTree* Tree = Lib.FSelDoc->PageTree();
    Tree->FlushPainter();
    std::vector<TLayer> Out;
    auto* Contents = ObjAs<TPDFArray>(Tree->ThisPage()->FindValueByKeyName("Contents", true));
    if (Contents == nullptr) return Out;
    for (TPDFObject* It : Contents->LiveItems()) {
        if (auto* R = ObjAs<TPDFIndRef>(It)) It = R->Obj();
        auto* S = ObjAs<TPDFStream>(It);
        if (S == nullptr) continue;
        TPDFObject* F = S->FDictionary->FindValueByKeyName("Filter", true);
        Out.push_back({F ? F->Output() : std::string(), S->GetDecodedStream()});
    }
    return Out;
}

// The operators of a content stream in order (strings, arrays, names and
// numbers skipped).
std::vector<std::string> Operators(const std::string& C) {
    std::vector<std::string> Ops;
    auto Delim = [](char Ch) {
        return std::strchr(" \t\r\n\f()<>[]{}/%", Ch) != nullptr || Ch == 0;
    };
    size_t I = 0;
    while (I < C.size()) {
        const char Ch = C[I];
        if (std::isspace(uint8_t(Ch)) || Ch == '[' || Ch == ']') {
            ++I;
        } else if (Ch == '(') {
            int Depth = 0;
            for (; I < C.size(); ++I) {
                if (C[I] == '\\')
                    ++I;
                else if (C[I] == '(')
                    ++Depth;
                else if (C[I] == ')' && --Depth == 0)
                    break;
            }
            ++I;
        } else if (Ch == '<') {
            I = C.find('>', I);
            I = I == std::string::npos ? C.size() : I + 1;
        } else if (Ch == '/') {
            for (++I; I < C.size() && !Delim(C[I]); ++I) {
            }
        } else {
            const size_t Start = I;
            while (I < C.size() && !Delim(C[I])) ++I;
            if (I == Start) {
                ++I;
                continue;
            }
            const std::string T = C.substr(Start, I - Start);
            if (!std::isdigit(uint8_t(T[0])) && T[0] != '-' && T[0] != '+' && T[0] != '.')
                Ops.push_back(T);
        }
    }
    return Ops;
}

std::multiset<std::string> OnlyOf(const std::vector<std::string>& Ops,
                                  const std::set<std::string>& Kinds) {
    std::multiset<std::string> Out;
    for (const std::string& O : Ops)
        if (Kinds.count(O)) Out.insert(O);
    return Out;
}

// ---------------------------------------------------------------------------

TEST(TextApi, OptionsOutsideTheirRangesGiveNothing) {
    // Both methods clear the code on entry: through the public class, after
    // a failed load has set one.
    TVelmoPDF Public;
    ASSERT_EQ(Public.LoadFromString(HelloPdf(), u""), 1);
    for (int32_t Option : {9, -1, 100}) {
        ASSERT_EQ(Public.LoadFromString("not a PDF", u""), 0);
        EXPECT_EQ(Public.GetPageText(Option), u"") << Option;
        EXPECT_EQ(Public.LastErrorCode(), 0) << Option;
    }
    for (int32_t Option : {5, 2, 0, -3}) {
        ASSERT_EQ(Public.LoadFromString("not a PDF", u""), 0);
        EXPECT_EQ(Public.ExtractPageTextBlocks(Option), 0) << Option;
        EXPECT_EQ(Public.LastErrorCode(), 0) << Option;
    }
    TVelmoPDFImpl Lib;
    LoadHello(Lib);
    // A text-block ID is needed; a document's ID or a made-up one is none.
    const int32_t DocID = Lib.SelectedDocument();
    EXPECT_EQ(Lib.GetTextBlockCount(DocID), 0);
    EXPECT_EQ(Lib.GetTextBlockText(DocID, 1), u"");
    EXPECT_EQ(Lib.GetTextBlockBound(12345, 1, 1), 0.0);
    EXPECT_EQ(Lib.GetTextBlockCharWidth(12345, 1, 1), 0.0);
    EXPECT_EQ(Lib.GetTextBlockAsString(DocID, 1), u"");
    EXPECT_EQ(Lib.ReleaseTextBlocks(DocID), 0);
}

TEST(TextApi, ExtractionOptionsOfTheSelectedDocument) {
    TVelmoPDFImpl Lib;
    LoadHello(Lib);
    TVPLExtractionOptions& O = Lib.FSelDoc->TextExtractOptions;
    const std::pair<int32_t, bool TVPLExtractionOptions::*> Flags[] = {
        {1, &TVPLExtractionOptions::IgnoreFont},
        {2, &TVPLExtractionOptions::IgnoreColor},
        {3, &TVPLExtractionOptions::IgnoreBlocks},
        {4, &TVPLExtractionOptions::OutputCMYK},
        {5, &TVPLExtractionOptions::SortBlocks},
        {6, &TVPLExtractionOptions::IgnoreDescenders},
        {7, &TVPLExtractionOptions::IgnoreOverlaps},
        {8, &TVPLExtractionOptions::IgnoreDuplicates},
        {9, &TVPLExtractionOptions::SplitOnDoubleSpace},
        {10, &TVPLExtractionOptions::TrimCharsOutsideArea},
        {11, &TVPLExtractionOptions::SpecialMatch},
        {12, &TVPLExtractionOptions::IgnoreRotated},
        {13, &TVPLExtractionOptions::TrimWhitespace},
        {14, &TVPLExtractionOptions::OutputNonAscii},
        {15, &TVPLExtractionOptions::RemoveUnderscoreLines},
    };
    for (const auto& [ID, Field] : Flags) {
        EXPECT_EQ(Lib.SetTextExtractionOptions(ID, 1), 1) << ID;
        EXPECT_TRUE(O.*Field) << ID;
        // Only 0 and 1 are values: 2 changes nothing.
        EXPECT_EQ(Lib.SetTextExtractionOptions(ID, 2), 0) << ID;
        EXPECT_TRUE(O.*Field) << ID;
        EXPECT_EQ(Lib.SetTextExtractionOptions(ID, 0), 1) << ID;
        EXPECT_FALSE(O.*Field) << ID;
    }
    EXPECT_EQ(Lib.SetTextExtractionOptions(16, 1), 0);
    EXPECT_EQ(Lib.SetTextExtractionOptions(0, 1), 0);
    EXPECT_EQ(Lib.SetTextExtractionWordGap(1.25), 1);
    EXPECT_EQ(O.WordGap, 1.25);

    // Scaling: only Options 0 with both factors at least 1.
    EXPECT_EQ(Lib.SetTextExtractionScaling(0, 0.5, 2), 0);
    EXPECT_EQ(Lib.SetTextExtractionScaling(1, 2, 2), 0);
    EXPECT_EQ(Lib.SetTextExtractionScaling(0, 2, 0.99), 0);
    EXPECT_EQ(O.HorzScaleFactor, 5.0);
    EXPECT_EQ(O.VertScaleFactor, 8.0);
    EXPECT_EQ(Lib.SetTextExtractionScaling(0, 1, 3), 1);
    EXPECT_EQ(O.HorzScaleFactor, 1.0);
    EXPECT_EQ(O.VertScaleFactor, 3.0);

    // The area arrives in points, y upwards, from millimetres at the top
    // left of the 600 x 800 page.
    Lib.SetMeasurementUnits(1);
    Lib.SetOrigin(1);
    EXPECT_EQ(Lib.SetTextExtractionArea(25.4, 50.8, 127, 25.4), 1);
    EXPECT_TRUE(O.HasArea);
    EXPECT_NEAR(O.AreaLeft, 72, 1e-9);
    EXPECT_NEAR(O.AreaTop, 800 - 144, 1e-9);
    EXPECT_NEAR(O.AreaWidth, 360, 1e-9);
    EXPECT_NEAR(O.AreaHeight, 72, 1e-9);
    // A zero size switches it off and leaves the rest.
    EXPECT_EQ(Lib.SetTextExtractionArea(0, 0, 0, 100), 2);
    EXPECT_FALSE(O.HasArea);
    EXPECT_NEAR(O.AreaLeft, 72, 1e-9);
    EXPECT_EQ(Lib.SetTextExtractionArea(1, 1, 100, 0), 2);

    // Each document keeps its own options.
    Lib.NewDocument();
    EXPECT_EQ(Lib.FSelDoc->TextExtractOptions.WordGap, 0.7);
}

TEST(TextApi, FunnelGetsTheSettingsBeforeThePageIsRendered) {
    TVelmoPDFImpl Lib;
    TScopedRecordingFunnel Scope(Lib);
    LoadHello(Lib);
    Lib.SetMeasurementUnits(1);
    Lib.SetOrigin(2);
    Lib.SetTextExtractionWordGap(1.5);
    Lib.SetTextExtractionOptions(9, 1);   // SplitOnDoubleSpace
    Lib.SetTextExtractionOptions(14, 1);  // OutputNonAscii
    ASSERT_EQ(Lib.SetTextExtractionArea(0, 0, 254, 127), 1);
    struct Case {
        int32_t Option;
        std::u16string Text;
        bool SplitWords, OutputWidths, Forced;
    };
    const Case Cases[] = {
        {3, u"csv", false, false, false},  {4, u"csv", true, false, false},
        {5, u"csv", false, true, false},   {6, u"csv", true, true, false},
        {7, u"lines", false, false, true}, {8, u"raw", false, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Option);
        Scope.Record = TFunnelLog{};
        EXPECT_EQ(Lib.GetPageText(C.Option), C.Text);
        const TFunnelLog& R = Scope.Record;
        EXPECT_EQ(R.Origin, 2);
        EXPECT_DOUBLE_EQ(R.Scale, 25.4 / 72);
        EXPECT_EQ(R.Width, 600);
        EXPECT_EQ(R.Height, 800);
        EXPECT_EQ(R.SplitWords, C.SplitWords);
        EXPECT_EQ(R.OutputWidths, C.OutputWidths);
        EXPECT_TRUE(R.ForPageText);
        EXPECT_EQ(R.Options.WordGap, 1.5);
        EXPECT_TRUE(R.Options.SplitOnDoubleSpace);
        EXPECT_TRUE(R.Options.OutputNonAscii);
        for (bool Flag : {R.Options.IgnoreFont, R.Options.IgnoreColor, R.Options.IgnoreBlocks,
                          R.Options.IgnoreDescenders})
            EXPECT_EQ(Flag, C.Forced);
        // Origin 2 is the top right: x 0 is the page's right edge.
        EXPECT_TRUE(R.GotArea);
        EXPECT_NEAR(R.Area[0], 600, 1e-9);
        EXPECT_NEAR(R.Area[1], 800, 1e-9);
        EXPECT_NEAR(R.Area[2], 720, 1e-9);
        EXPECT_NEAR(R.Area[3], 360, 1e-9);
    }
    // Option 7 forces its flags on its own funnel only.
    EXPECT_FALSE(Lib.FSelDoc->TextExtractOptions.IgnoreFont);
    // Options 0 to 2 read the content streams: no funnel.
    Scope.Record = TFunnelLog{};
    for (int32_t Option : {0, 1, 2}) Lib.GetPageText(Option);
    EXPECT_EQ(Scope.Record.Made, 0);

    // Text-block lists: the same set-up without the page-text options and
    // without widths; option 4 splits words.
    for (int32_t Option : {3, 4}) {
        SCOPED_TRACE(Option);
        Scope.Record = TFunnelLog{};
        const int32_t ID = Lib.ExtractPageTextBlocks(Option);
        EXPECT_NE(ID, 0);
        EXPECT_EQ(Lib.GetTextBlockCount(ID), 1);
        const TFunnelLog& R = Scope.Record;
        EXPECT_FALSE(R.ForPageText);
        EXPECT_EQ(R.SplitWords, Option == 4);
        EXPECT_FALSE(R.OutputWidths);
        EXPECT_EQ(R.Origin, 2);
        EXPECT_TRUE(R.GotArea);
    }
}

TEST(TextApi, TextBlocksInTheCallersUnitsAndOrigin) {
    TVelmoPDFImpl Lib;
    TScopedRecordingFunnel Scope(Lib);
    LoadHello(Lib);
    const int32_t ID = Lib.ExtractPageTextBlocks(3);
    ASSERT_NE(ID, 0);
    EXPECT_TRUE(Lib.FSelDoc->IsTextList(
        static_cast<TObject*>(Lib.IDToObject(ID, TVPLIDKind::idTextBlocks))));
    EXPECT_EQ(Lib.GetTextBlockCount(ID), 1);
    EXPECT_EQ(Lib.GetTextBlockText(ID, 1), u"Hi");
    EXPECT_EQ(Lib.GetTextBlockFontName(ID, 1), u"Helvetica");
    EXPECT_EQ(Lib.GetTextBlockFontSize(ID, 1), 12);
    EXPECT_EQ(Lib.GetTextBlockColorType(ID, 1), 3);
    EXPECT_EQ(Lib.GetTextBlockColor(ID, 1, 2), 0.5);

    // Bounds: x mirrored for origins 2 and 3, y for 1 and 2, then scaled.
    struct Case {
        int32_t Origin;
        double X1, Y1;
    };
    const Case Cases[] = {{0, 10, 20}, {1, 10, 780}, {2, 590, 780}, {3, 590, 20}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Origin);
        Lib.SetOrigin(C.Origin);
        Lib.SetScale(2);  // two points a unit
        EXPECT_DOUBLE_EQ(Lib.GetTextBlockBound(ID, 1, 1), C.X1 / 2);
        EXPECT_DOUBLE_EQ(Lib.GetTextBlockBound(ID, 1, 2), C.Y1 / 2);
    }
    // GetTextBlockBound at origin 1, bound 2: the page height minus the
    // stored y, times the scale factor.
    Lib.SetOrigin(1);
    Lib.SetMeasurementUnits(1);
    EXPECT_DOUBLE_EQ(Lib.GetTextBlockBound(ID, 1, 2), (800 - 20) * 25.4 / 72);
    EXPECT_DOUBLE_EQ(Lib.GetTextBlockBound(ID, 1, 6), (800 - 32) * 25.4 / 72);
    // A block or corner that does not exist stays -1.
    for (auto [Index, Bound] : {std::pair{0, 1}, {2, 1}, {1, 0}, {1, 9}})
        EXPECT_EQ(Lib.GetTextBlockBound(ID, Index, Bound), -1) << Index << " " << Bound;
    EXPECT_DOUBLE_EQ(Lib.GetTextBlockCharWidth(ID, 1, 2), 8 * 25.4 / 72);
    EXPECT_EQ(Lib.GetTextBlockCharWidth(ID, 1, 3), -1);
    // The record gets the origin, the page size in points and the scale.
    EXPECT_EQ(Lib.GetTextBlockAsString(ID, 1), u"1 1 600 800 0.3528");

    // Released once; the ID then names nothing.
    EXPECT_EQ(Lib.ReleaseTextBlocks(ID), 1);
    EXPECT_EQ(Lib.ReleaseTextBlocks(ID), 0);
    EXPECT_EQ(Lib.GetTextBlockCount(ID), 0);
    EXPECT_EQ(Lib.GetTextBlockBound(ID, 1, 1), 0);

    // A list dies with its document.
    const int32_t Kept = Lib.ExtractPageTextBlocks(4);
    ASSERT_NE(Kept, 0);
    EXPECT_EQ(Lib.RemoveDocument(Lib.SelectedDocument()), 1);
    EXPECT_EQ(Lib.GetTextBlockCount(Kept), 0);
    EXPECT_EQ(Lib.GetTextBlockText(Kept, 1), u"");
}

TEST(TextApi, ProgramLinkingTheLibraryInterfaceGetsRealText) {
    // This program reaches the extraction classes only through the library
    // interface: what they install at start-up is all it has.
    TVelmoPDFImpl Lib;
    LoadHello(Lib);
    const vpltest::TTextWords Expected = vpltest::TextWords("Hello World Second line");
    for (int32_t Option : {0, 1, 7, 8}) {
        const std::u16string Text = Lib.GetPageText(Option);
        EXPECT_EQ(vpltest::WordAgreement(vpltest::TextWords(Text), Expected), 1.0)
            << "option " << Option << ": " << std::string(Text.begin(), Text.end());
    }
    // The CSV records hold the words too.
    for (int32_t Option : {3, 4, 5, 6})
        EXPECT_NE(Lib.GetPageText(Option).find(u"Second"), std::u16string::npos) << Option;

    // A real list: its blocks and their bounds in the caller's origin.
    const int32_t ID = Lib.ExtractPageTextBlocks(3);
    ASSERT_NE(ID, 0);
    ASSERT_EQ(Lib.GetTextBlockCount(ID), 2);
    EXPECT_EQ(Lib.GetTextBlockText(ID, 1), u"Hello World");
    EXPECT_EQ(Lib.GetTextBlockFontSize(ID, 1), 12);
    Lib.SetOrigin(0);
    const double Y = Lib.GetTextBlockBound(ID, 1, 2);
    EXPECT_NEAR(Y, 700, 4);  // the baseline, or the descent below it
    Lib.SetOrigin(1);
    EXPECT_DOUBLE_EQ(Lib.GetTextBlockBound(ID, 1, 2), 800 - Y);
    const int32_t Words = Lib.ExtractPageTextBlocks(4);
    EXPECT_EQ(Lib.GetTextBlockCount(Words), 4);
}

// ---------------------------------------------------------------------------
// Page metrics

std::vector<double> Doubles(const std::string& Bytes) {
    std::vector<double> Out;
    for (size_t I = 0; I + 8 <= Bytes.size(); I += 8) {
        uint64_t Bits = 0;
        for (int K = 7; K >= 0; --K) Bits = (Bits << 8) | uint8_t(Bytes[I + size_t(K)]);
        Out.push_back(std::bit_cast<double>(Bits));
    }
    return Out;
}

TEST(TextApi, PageMetricsAsDoublesAndAsLines) {
    TVelmoPDFImpl Lib;
    // Page 1 has its own media box; page 2 inherits the media box and the
    // rotation and has a crop box of its own; page 3's media box has three
    // entries and a non-number.
    const std::string Pdf = vpltest::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 500 700] /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 0 >>",
        "<< /Type /Page /Parent 2 0 R /CropBox [10.5 20 300.25 400] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 /Zero 100] /CropBox [1 2 3 (x)] >>",
    });
    ASSERT_NE(Lib.LoadFromString(Pdf, u""), 0);
    const std::string One = Lib.GetPageMetricsToString(1, 1, 1);
    ASSERT_EQ(One.size(), 72u);
    EXPECT_EQ(Doubles(One), (std::vector<double>{0, 0, 612, 792, 0, 0, 612, 792, 0}));
    EXPECT_EQ(Doubles(Lib.GetPageMetricsToString(2, 3, 1)),
              (std::vector<double>{0, 0, 500, 700, 10.5, 20, 300.25, 400, 90,  //
                                   0, 0, 0, 0, 1, 2, 3, 0, 90}));
    EXPECT_EQ(Lib.GetPageMetricsToString(1, 2, 2),
              "0\t0\t612\t792\t0\t0\t612\t792\t0\r\n"
              "0\t0\t500\t700\t10.5\t20\t300.25\t400\t90\r\n");
    // Page numbers are brought into the document; a reversed range is empty,
    // and only Options 1 and 2 write anything.
    EXPECT_EQ(Lib.GetPageMetricsToString(-5, 99, 1).size(), 3 * 72u);
    EXPECT_EQ(Lib.GetPageMetricsToString(3, 1, 2), "");
    EXPECT_EQ(Lib.GetPageMetricsToString(1, 1, 0), "");
    EXPECT_EQ(Lib.GetPageMetricsToString(1, 1, 3), "");
}

TEST(TextApi, PageMetricsClimbEndsWhereTheParentsComeBack) {
    // The page's /Parent chain runs 2 -> 5 -> 2 ... and never holds the
    // entries: the climb stops at the repeat with the defaults.
    TVelmoPDFImpl Lib;
    const std::string Pdf = vpltest::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< >>",
        "<< /Parent 2 0 R >>",
    });
    ASSERT_NE(Lib.LoadFromString(Pdf, u""), 0);
    ASSERT_EQ(Lib.PageCount(), 1);
    EXPECT_EQ(Lib.GetPageMetricsToString(1, 1, 2), "0\t0\t0\t0\t0\t0\t0\t0\t0\r\n");
}

// ---------------------------------------------------------------------------
// Splitting a page's text from its graphics

const std::string kMixedContent =
    "q 0.5 g 10 10 200 100 re f Q\n"
    "1 0 0 RG 2 w 20 400 m 300 400 l S\n"
    "BT /F1 12 Tf 14 TL 72 700 Td (Hello World) Tj T* [(Kern) -60 (ed words)] TJ\n"
    "(Next line) ' 1 0.5 (Quoted line) \" ET\n"
    "0 0 1 rg 50 300 m 150 300 l 100 350 l h f\n";

const std::set<std::string> kTextShowing = {"Tj", "TJ", "'", "\""};
const std::set<std::string> kPainting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "sh"};

TEST(TextApi, SplitPageTextGivesGraphicsThenText) {
    TVelmoPDFImpl Lib;
    LoadHello(Lib, HelloPdf(kMixedContent));
    EXPECT_EQ(Lib.SplitPageText(0), 1);
    const std::vector<TLayer> Layers = PageLayers(Lib);
    ASSERT_EQ(Layers.size(), 2u);
    for (const TLayer& L : Layers) EXPECT_EQ(L.Filter, "/FlateDecode");
    const std::vector<std::string> Graphics = Operators(Layers[0].Data);
    const std::vector<std::string> Text = Operators(Layers[1].Data);
    // The graphics keep every painting operator and show only empty
    // strings; the text stream holds every text-showing operator and paints
    // nothing: its paths end with "n".
    EXPECT_EQ(OnlyOf(Graphics, kPainting), (std::multiset<std::string>{"S", "f", "f"}));
    for (const char* Word : {"Hello", "Kern", "Next", "Quoted"})
        EXPECT_EQ(Layers[0].Data.find(Word), std::string::npos) << Word << ": " << Layers[0].Data;
    EXPECT_EQ(OnlyOf(Text, kTextShowing), (std::multiset<std::string>{"Tj", "TJ", "'", "\""}))
        << Layers[1].Data;
    EXPECT_EQ(OnlyOf(Text, kPainting).size(), 0u) << Layers[1].Data;
    EXPECT_EQ(std::count(Text.begin(), Text.end(), "n"), 3) << Layers[1].Data;
    EXPECT_EQ(Lib.ContentStreamCount(), 2);
}

TEST(TextApi, DrawingAfterTheSplitAppendsToTheTextStream) {
    TVelmoPDFImpl Lib;
    LoadHello(Lib, HelloPdf(kMixedContent));
    ASSERT_EQ(Lib.SplitPageText(0), 1);
    const std::vector<TLayer> Before = PageLayers(Lib);
    ASSERT_EQ(Before.size(), 2u);
    // No stream is selected in between.
    Lib.SelectFont(Lib.AddStandardFont(4));
    ASSERT_EQ(Lib.DrawText(72, 200, u"Added"), 1);
    const std::vector<TLayer> After = PageLayers(Lib);
    ASSERT_EQ(After.size(), 2u);
    EXPECT_EQ(After[0].Data, Before[0].Data);
    // The text stream keeps its text and gets the new one after it.
    EXPECT_TRUE(After[1].Data.starts_with(Before[1].Data)) << After[1].Data;
    EXPECT_NE(After[1].Data.find("Added", Before[1].Data.size()), std::string::npos)
        << After[1].Data;
    EXPECT_EQ(OnlyOf(Operators(After[1].Data), kTextShowing).size(), 5u);
    // Saved and read again, the page gives every word once.
    TVelmoPDFImpl Again;
    ASSERT_NE(Again.LoadFromString(Lib.SaveToString(), u""), 0);
    Again.SelectPage(1);
    const vpltest::TTextWords Words = vpltest::TextWords(Again.GetPageText(8));
    EXPECT_EQ(
        vpltest::WordAgreement(
            Words, vpltest::TextWords("Hello World Kerned words Next line Quoted line Added")),
        1.0);
}

TEST(TextApi, SplitPageReadsLikeTheOriginal) {
    VPL_REQUIRE_TOOL("pdftotext");
    vpltest::TempDir Tmp;
    const std::string Original = HelloPdf(kMixedContent);
    vpltest::WriteFile(Tmp / "original.pdf", Original);
    TVelmoPDFImpl Lib;
    LoadHello(Lib, Original);
    ASSERT_EQ(Lib.SplitPageText(0), 1);
    ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(Tmp / "split.pdf")), 1);
    auto Words = [&](const char* Name) {
        const auto R =
            vpltest::RunCommand({"pdftotext", "-enc", "UTF-8", (Tmp / Name).string(), "-"});
        EXPECT_EQ(R.exitCode, 0) << Name << ": " << R.err;
        return vpltest::TextWords(R.out);
    };
    const vpltest::TTextWords Before = Words("original.pdf"), After = Words("split.pdf");
    EXPECT_EQ(Before.size(), 8u);
    EXPECT_EQ(After, Before);
}

}  // namespace
}  // namespace velmo
