// Pages whose embedded font programs hold what real files of these classes
// hold: TrueType headers that are byte-swapped or nonsense (or read so
// because every table lies a byte from its directory's offset), cmap subtables
// cut by the table's length, Type 1 and CFF programs that alone give the
// glyphs' advances, and TrueType outlines that start away from their side
// bearings.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tests/api/UnseenFaultClasses.h"
#include "tests/fonts/CffWriter.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/fonts/Type1CffFixtures.h"
#include "tests/render/FaultClassFixtures.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {
namespace {

using vpltest::faultclass::FixtureStream;

uint32_t ReadBE32(const std::string& S, size_t At) {
    uint32_t V = 0;
    for (size_t K = 0; K < 4; ++K) V = V << 8 | uint8_t(S[At + K]);
    return V;
}

// The offset of table Tag in an sfnt font, or npos.
size_t TableOffset(const std::string& Font, std::string_view Tag) {
    const size_t Count = size_t(uint8_t(Font[4])) << 8 | uint8_t(Font[5]);
    for (size_t I = 0; I < Count; ++I)
        if (std::string_view(Font).substr(12 + 16 * I, 4) == Tag)
            return ReadBE32(Font, 12 + 16 * I + 8);
    return std::string::npos;
}

void SetBE16(std::string& Font, size_t At, uint16_t Value) {
    Font[At] = static_cast<char>(Value >> 8);
    Font[At + 1] = static_cast<char>(Value & 0xFF);
}

// A subset of a serif face: glyphs of "Broken head 2048", 2048 units to
// the em, short loca, cmap subtables (0,3) and (3,1).
std::string SerifSubset() {
    return vpltest::ReadFile(vpltest::SourceDir() / "tests/data/fonts/SerifSubset.ttf");
}

// The subset whose head says unitsPerEm 0 and indexToLocFormat 256 (a
// byte-swapped 1) and whose cmap header counts 512 subtables (a
// byte-swapped 2).
std::string ByteSwappedHeaderFont() {
    std::string Font = SerifSubset();
    const size_t Head = TableOffset(Font, "head");
    const size_t Cmap = TableOffset(Font, "cmap");
    SetBE16(Font, Head + 18, 0);    // unitsPerEm
    SetBE16(Font, Head + 50, 256);  // indexToLocFormat
    SetBE16(Font, Cmap + 2, 512);   // numTables
    return Font;
}

// The subset after a byte lost right after its table directory, as real
// files lose one inside a table (the font stream's check fails): every
// table lies a byte before where the directory says, so each field read
// there takes one byte of the field before it (the head's em reads 0, the
// cmap counts 512 subtables, the loca offsets read 256 times too large).
std::string ShiftedTablesFont() {
    std::string Font = SerifSubset();
    size_t First = Font.size();
    for (std::string_view Tag : {"head", "hhea", "maxp", "loca", "hmtx", "cmap", "glyf"})
        First = std::min(First, TableOffset(Font, Tag));
    Font.erase(First, 1);
    return Font;
}

// The subset with a damaged program as a TrueType font: FreeType refuses
// such a program, and readers draw the text in a serif face of their own.
// Shown at size 30 under /WinAnsiEncoding with the face's widths.
std::string DamagedTrueTypeHeaderPdf(const std::string& Font) {
    std::string Widths;
    const std::pair<int, int> Known[] = {{32, 250},  {48, 500},  {50, 500},  {52, 500}, {56, 500},
                                         {66, 667},  {97, 444},  {100, 500}, {101, 444},
                                         {104, 500}, {107, 500}, {110, 500}, {111, 500},
                                         {114, 333}};
    for (int C = 32; C <= 114; ++C) {
        int W = 0;
        for (auto [Code, Width] : Known)
            if (Code == C) W = Width;
        Widths += std::to_string(W) + (C < 114 ? " " : "");
    }
    const std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+TimesNewRoman /Encoding "
        "/WinAnsiEncoding /FirstChar 32 /LastChar 114 /Widths [" +
            Widths + "] /FontDescriptor 6 0 R >>",  // 5
        "<< /Type /FontDescriptor /FontName /ABCDEF+TimesNewRoman /Flags 34 /FontBBox [-168 -216 "
        "1000 891] /ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 662 /StemV 80 /FontFile2 7 "
        "0 R >>",                   // 6
        FixtureStream("", Font),  // 7
    };
    return vpltest::OnePagePdf("/MediaBox [0 0 300 150]", "/Font << /F1 5 0 R >>",
                               "BT /F1 30 Tf 20 60 Td (Broken head 2048) Tj ET\n", Objects);
}

// The glyphs of the width pages: a box of each glyph's own height inside
// its advance. The advances are those of the standard sans serif face,
// which pdftoppm lays a font without /Widths by when its descriptor's flags
// say sans serif, while mutool takes the program's: the page tells the
// program's advances from zero or /MissingWidth in both.
struct TWidthGlyph {
    const char* Name;
    int Code;
    int Width;
    int Height;
};
const TWidthGlyph kWidthGlyphs[] = {
    {"A", 65, 667, 700}, {"b", 98, 556, 720}, {"i", 105, 222, 680},
    {"m", 109, 833, 500}, {"space", 32, 278, 0},
};
constexpr const char* kWidthText = "(Abim mAib ibAm)";
constexpr const char* k2048Matrix = "0.00048828125 0 0 0.00048828125 0 0";

// Glyph outlines in units of UnitsPerEm: a box 40 thousandths in from each
// side of the advance, none for the space.
std::string BoxSteps(const TWidthGlyph& G, int UnitsPerEm) {
    auto U = [&](int Thousandths) { return std::to_string(Thousandths * UnitsPerEm / 1000); };
    if (G.Height == 0) return "";
    return U(40) + " 0 rmoveto " + U(G.Width - 80) + " 0 rlineto 0 " + U(G.Height) +
           " rlineto -" + U(G.Width - 80) + " 0 rlineto ";
}

// A Type 1 program of the glyphs, its advances (hsbw) in units of
// UnitsPerEm and its FontMatrix the inverse.
std::string WidthType1Stream(int UnitsPerEm, const std::string& Keys) {
    std::vector<std::pair<std::string, std::string>> Glyphs = {
        {".notdef", "0 " + std::to_string(UnitsPerEm / 2) + " hsbw endchar"}};
    for (const TWidthGlyph& G : kWidthGlyphs)
        Glyphs.push_back({G.Name, "0 " + std::to_string(G.Width * UnitsPerEm / 1000) + " hsbw " +
                                      BoxSteps(G, UnitsPerEm) + "closepath endchar"});
    const std::string Matrix = UnitsPerEm == 2048 ? std::string("[") + k2048Matrix + "]"
                                                  : std::string("[0.001 0 0 0.001 0 0]");
    const velmo::test::TFontFileStream S = velmo::test::MakeFontFileStream(
        velmo::test::MakeType1Program(Glyphs, velmo::test::StandardSubrs(), Matrix), false);
    return FixtureStream(Keys + " /Length1 " + std::to_string(S.Length1) + " /Length2 " +
                             std::to_string(S.Length2) + " /Length3 " +
                             std::to_string(S.Length3),
                         S.Data);
}

// A name-keyed CFF program of the glyphs in units of UnitsPerEm, each
// glyph's advance written as its difference from nominalWidthX 600 but
// .notdef's left to defaultWidthX 500 (in thousandths, scaled alike).
velmo::test::TCffProgram WidthCff(int UnitsPerEm) {
    auto U = [&](int Thousandths) { return Thousandths * UnitsPerEm / 1000; };
    auto Operand = [](int V) {
        // A DICT integer of five bytes.
        return velmo::test::CffInt5(V);
    };
    velmo::test::TCffProgram P;
    P.PrivateDict = Operand(U(500)) + "\x14" + Operand(U(600)) + "\x15";
    P.CharStrings = {"endchar"};
    for (const TWidthGlyph& G : kWidthGlyphs) {
        const std::string W = std::to_string(U(G.Width) - U(600));
        P.CharStrings.push_back(G.Height == 0 ? W + " endchar"
                                              : W + " " + BoxSteps(G, UnitsPerEm) + "endchar");
        P.Names.push_back(G.Name);
    }
    if (UnitsPerEm == 2048) P.FontMatrix = k2048Matrix;
    return P;
}

// A simple font (objects First and First + 1, its program at First + 2)
// of Subtype over the program stream, with FontKeys in the font and
// DescriptorKeys in its descriptor.
std::vector<std::string> SimpleFont(int First, const std::string& Subtype, const std::string& Base,
                                    const std::string& FontKeys, const std::string& DescriptorKeys,
                                    const std::string& FileKey, std::string Program) {
    return {
        "<< /Type /Font /Subtype /" + Subtype + " /BaseFont /" + Base + " " + FontKeys +
            " /FontDescriptor " + std::to_string(First + 1) + " 0 R >>",
        "<< /Type /FontDescriptor /FontName /" + Base +
            " /Flags 32 /FontBBox [0 -100 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -100 "
            "/CapHeight 700 /StemV 80 " +
            DescriptorKeys + " /" + FileKey + " " + std::to_string(First + 2) + " 0 R >>",
        std::move(Program),
    };
}

// Embedded simple fonts without /Widths, whose glyphs advance by what their
// programs give: Type 1 programs (1000 units to the em, and 2048 with
// /MissingWidth in the descriptor) and CFF programs (nominal and default
// widths in the Private DICT; 1000 and 2048 units). Each line is the same
// text in one font.
std::string ProgramWidthsPdf() {
    std::vector<std::string> Objects;
    auto Add = [&](std::vector<std::string> Font) {
        for (std::string& O : Font) Objects.push_back(std::move(O));
    };
    Add(SimpleFont(5, "Type1", "QAAAAA+BoxFace", "", "", "FontFile",
                   WidthType1Stream(1000, "")));
    Add(SimpleFont(8, "Type1", "QBBBBB+BoxFace", "", "/MissingWidth 500", "FontFile",
                   WidthType1Stream(2048, "")));
    Add(SimpleFont(11, "Type1", "QCCCCC+BoxFace", "", "", "FontFile3",
                   FixtureStream("/Subtype /Type1C", WidthCff(1000).Build())));
    Add(SimpleFont(14, "Type1", "QDDDDD+BoxFace", "", "/MissingWidth 250", "FontFile3",
                   FixtureStream("/Subtype /Type1C", WidthCff(2048).Build())));
    std::string Content;
    for (int K = 0; K < 4; ++K)
        Content += "BT /F" + std::to_string(K + 1) + " 24 Tf 10 " + std::to_string(130 - 36 * K) +
                   " Td " + kWidthText + " Tj ET\n";
    return vpltest::OnePagePdf("/MediaBox [0 0 300 170]",
                               "/Font << /F1 5 0 R /F2 8 0 R /F3 11 0 R /F4 14 0 R >>", Content,
                               Objects);
}

// The clear text of a 2048-unit Type 1 program of the width glyphs, its
// font dictionary written as Edit leaves it, and the program as a font
// stream; Lengths false writes zero for /Length1 /Length2 /Length3.
std::string EditedType1Stream(const std::function<void(std::string&)>& Edit, bool Lengths) {
    std::vector<std::pair<std::string, std::string>> Glyphs = {{".notdef", "0 1024 hsbw endchar"}};
    for (const TWidthGlyph& G : kWidthGlyphs)
        Glyphs.push_back({G.Name, "0 " + std::to_string(G.Width * 2048 / 1000) + " hsbw " +
                                      BoxSteps(G, 2048) + "closepath endchar"});
    velmo::test::TType1Portions P = velmo::test::MakeType1Program(
        Glyphs, velmo::test::StandardSubrs(), std::string("[") + k2048Matrix + "]");
    Edit(P.Clear);
    const velmo::test::TFontFileStream S = velmo::test::MakeFontFileStream(P, false);
    auto L = [&](size_t N) { return std::to_string(Lengths ? N : 0); };
    return FixtureStream("/Length1 " + L(S.Length1) + " /Length2 " + L(S.Length2) + " /Length3 " +
                             L(S.Length3),
                         S.Data);
}

// Inserts Text into a clear text before its /FontMatrix entry.
std::function<void(std::string&)> Before(std::string Text) {
    return [Text](std::string& Clear) { Clear.insert(Clear.find("/FontMatrix"), Text); };
}

// Replaces the matrix array of a clear text by Matrix.
std::function<void(std::string&)> MatrixAs(std::string Matrix) {
    return [Matrix](std::string& Clear) {
        const size_t From = Clear.find('[', Clear.find("/FontMatrix"));
        Clear.replace(From, Clear.find(']', From) + 1 - From, Matrix);
    };
}

struct TMatrixWriting {
    const char* Name;  // what the clear text holds
    std::function<void(std::string&)> Edit;
    bool Lengths = true;
};

// Simple Type 1 fonts with /Widths in thousandths over programs of 2048
// units to the em whose font dictionaries are written in other ways than
// the plain one, one line each: a reader that misses the matrix draws the
// glyphs about twice too large, over each other.
std::string ProgramMatrixWritingsPdf(const std::vector<TMatrixWriting>& Writings) {
    std::string Widths;
    for (int C = 32; C <= 109; ++C) {
        int W = 0;
        for (const TWidthGlyph& G : kWidthGlyphs)
            if (G.Code == C) W = G.Width;
        Widths += std::to_string(W) + (C < 109 ? " " : "");
    }
    std::vector<std::string> Objects;
    std::string Fonts, Content;
    int K = 0;
    for (const TMatrixWriting& M : Writings) {
        const int First = 5 + 3 * K;
        const std::string Base = std::string("QM") + char('A' + K) + "AAA+BoxFace";
        for (std::string& O :
             SimpleFont(First, "Type1", Base,
                        "/FirstChar 32 /LastChar 109 /Widths [" + Widths + "]", "", "FontFile",
                        EditedType1Stream(M.Edit, M.Lengths)))
            Objects.push_back(std::move(O));
        Fonts += "/F" + std::to_string(K + 1) + " " + std::to_string(First) + " 0 R ";
        Content += "BT /F" + std::to_string(K + 1) + " 24 Tf 10 " +
                   std::to_string(16 + 36 * (int(Writings.size()) - 1 - K)) + " Td " +
                   kWidthText + " Tj ET\n";
        ++K;
    }
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 300 " + std::to_string(20 + 36 * int(Writings.size())) + "]",
        "/Font << " + Fonts + ">>", Content, Objects);
}

// A TrueType program whose glyph outlines start further right than the left
// side bearings its hmtx table gives: a box and a triangle drawn 200 units
// right of their bearings, a composite of the triangle that takes the
// triangle's metrics, and a composite of the box moved 100 units whose own
// bearing lies 300 units left of its box. Readers place each outline by its
// bearing. Codes A-D (simple font) and CIDs 1-4 are glyphs 1-4.
std::string SideBearingProgram() {
    using velmo::test::TSfntComponent;
    velmo::test::TTestFont Face;
    constexpr uint16_t kXYWords = 1 | 2;
    constexpr uint16_t kUseMyMetrics = 0x200;
    Face.Glyphs = {
        "",
        velmo::test::SimpleGlyph({{{250, 0}, {650, 0}, {650, 700}, {250, 700}}}),
        velmo::test::SimpleGlyph({{{300, 0}, {900, 0}, {600, 700}}}),
        velmo::test::CompositeGlyph({TSfntComponent{kXYWords | kUseMyMetrics, 2, 0, 0, {}}},
                                    {300, 0, 900, 700}),
        velmo::test::CompositeGlyph({TSfntComponent{kXYWords, 1, 100, 0, {}}}, {350, 0, 750, 700}),
    };
    Face.Advances = {1000, 1000, 1000, 1000, 1000};
    Face.SideBearings = {0, 50, 100, 300, 50};
    Face.Cmaps = {{1, 0, velmo::test::CmapFormat0({{65, 1}, {66, 2}, {67, 3}, {68, 4}})}};
    return Face.Build();
}

// The program as a simple TrueType font (line 1) and as a CIDFontType2
// (line 2).
std::string SideBearingPlacementPdf() {
    const std::string Program = SideBearingProgram();
    const std::string Descriptor =
        "<< /Type /FontDescriptor /FontName /SBAAAA+Bearings /Flags 4 /FontBBox [0 0 1000 700] "
        "/ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile2 ";
    const std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /TrueType /BaseFont /SBAAAA+Bearings /FirstChar 65 /LastChar 68 "
        "/Widths [1000 1000 1000 1000] /FontDescriptor 6 0 R >>",  // 5
        Descriptor + "7 0 R >>",                                   // 6
        FixtureStream("", Program),                                // 7
        "<< /Type /Font /Subtype /Type0 /BaseFont /SBAAAA+Bearings /Encoding /Identity-H "
        "/DescendantFonts [9 0 R] >>",  // 8
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SBAAAA+Bearings /CIDSystemInfo "
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 10 0 R "
        "/DW 1000 /CIDToGIDMap /Identity >>",  // 9
        Descriptor + "7 0 R >>",               // 10
    };
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 180 100]", "/Font << /F1 5 0 R /F2 8 0 R >>",
        "BT /F1 36 Tf 10 56 Td (ABCD) Tj ET\nBT /F2 36 Tf 10 10 Td <0001000200030004> Tj ET",
        Objects);
}

}  // namespace

std::vector<TUnseenPage> FontHeaderPages() {
    return {
        {"TrueType header byte-swapped",
         DamagedTrueTypeHeaderPdf(ByteSwappedHeaderFont()),
         TJudge::Both,
         {},
         {}},
        {"TrueType tables a byte before their directory's offsets",
         DamagedTrueTypeHeaderPdf(ShiftedTablesFont()),
         TJudge::Both,
         {},
         {}},
        {"Advances from the program", ProgramWidthsPdf(), TJudge::Both, {}, {}},
        {"TrueType outlines placed by their side bearings",
         SideBearingPlacementPdf(),
         TJudge::Both,
         {},
         {}},
        {"Program font matrix among PostScript of other forms",
         ProgramMatrixWritingsPdf({
             {"a dictionary in marks before",
              Before("/FontInfo << /version (001.000) /Notice (Box) >> readonly def\n")},
             {"signed exponents", MatrixAs("[+4.8828125e-4 0 0 +4.8828125E-4 0 0]")},
             {"a radix number before", Before("/UniqueID 16#4C4B40 def\n")},
             {"eexec in a header comment, no lengths",
              [](std::string& Clear) {
                  Clear.insert(Clear.find('\n') + 1, "%%The private part follows eexec\n");
              },
              false},
         }),
         TJudge::Both,
         {},
         {}},
    };
}

}  // namespace vpltest::unseen
