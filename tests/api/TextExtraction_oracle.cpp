// Page text through the public class against pdftotext on pages made here:
// a standard font, an embedded subset of DejaVu Sans as a simple TrueType
// font, and the same subset as a composite font (Identity-H) whose
// /ToUnicode maps a ligature glyph to its letters; with kerning in TJ
// arrays, word spacing, two columns and rotated text. Options 7 and 8 must
// read exactly pdftotext -raw's words, option 0 nearly all of them; option
// 7's lines must hold pdftotext -layout's words line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <velmopdf/VelmoPDF.h>
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Subsets the font to the characters of argv[3] (keeping glyph numbers) and
// prints, per character, its code, glyph number and advance in 1/1000 em.
const char* const kSubsetScript = R"PY(
import sys
from fontTools import subset
from fontTools.ttLib import TTFont

src, out, text = sys.argv[1], sys.argv[2], sys.argv[3]
options = subset.Options()
options.retain_gids = True
options.layout_features = []
options.name_IDs = ["*"]
font = subset.load_font(src, options)
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=[ord(c) for c in text])
subsetter.subset(font)
subset.save_font(font, out, options)
font = TTFont(out)
upem = font["head"].unitsPerEm
cmap = font.getBestCmap()
for c in sorted(set(text)):
    name = cmap[ord(c)]
    print(ord(c), font.getGlyphID(name), round(font["hmtx"][name][0] * 1000 / upem))
)PY";

struct TGlyph {
    int Gid = 0;
    int Width = 0;
};

// The words pdftotext finds with its options on page 1 of the file.
struct TPeerRun {
    bool Ok = false;
    std::string Text, Error;
};
TPeerRun Pdftotext(const fs::path& File, const std::string& Mode) {
    const auto R = vpltest::RunCommand({"pdftotext", Mode, "-enc", "UTF-8", File.string(), "-"});
    return {R.exitCode == 0, R.out, R.err};
}

std::string Hex4(int V) {
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "%04X", V);
    return Buf;
}

std::string Stream(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// The text's lines, each as its words; lines without words left out.
template <class TString>
std::vector<vpltest::TTextWords> LineWords(const TString& Text) {
    std::vector<vpltest::TTextWords> Lines;
    size_t Start = 0;
    while (Start <= Text.size()) {
        size_t End = Start;
        while (End < Text.size() && Text[End] != '\r' && Text[End] != '\n' && Text[End] != '\f')
            ++End;
        vpltest::TTextWords W = vpltest::TextWords(Text.substr(Start, End - Start));
        if (!W.empty()) Lines.push_back(std::move(W));
        Start = End + 1;
    }
    return Lines;
}

std::string ShowLines(const std::vector<vpltest::TTextWords>& Lines) {
    std::string Out;
    for (const auto& L : Lines) {
        Out += "  |";
        for (const std::u32string& W : L) {
            Out += ' ';
            for (char32_t C : W) Out += C < 0x80 ? char(C) : '?';
        }
        Out += "\n";
    }
    return Out;
}

TEST(oracle, text_extraction) {
    VPL_REQUIRE_TOOL("pdftotext");
    vpltest::TempDir Dir;
    const fs::path Script = Dir / "subset.py";
    vpltest::WriteFile(Script, kSubsetScript);
    // Every character the DejaVu pages show, and the ligature glyph.
    const std::string Chars =
        " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;-'\xEF\xAC\x81";
    const fs::path FontFile = Dir / "subset.ttf";
    const auto Made = vpltest::RunCommand(
        {"/usr/bin/python3", Script.string(), kDejaVu, FontFile.string(), Chars});
    if (Made.exitCode != 0)
        VPL_SKIP_MISSING("/usr/bin/python3 with fontTools (python3-fonttools) gives no answer: " +
                         vpltest::OneLine(Made.err));
    std::map<int, TGlyph> Glyphs;  // by character code
    {
        std::istringstream In(Made.out);
        int Code = 0;
        TGlyph G;
        while (In >> Code >> G.Gid >> G.Width) Glyphs[Code] = G;
    }
    ASSERT_TRUE(Glyphs.count(0xFB01)) << Made.out;
    const std::string Program = vpltest::ReadFile(FontFile);
    ASSERT_FALSE(Program.empty());

    // Fonts: objects 5 Helvetica, 6 the simple TrueType subset, 7 the
    // composite one, 8 .. 12 their parts.
    std::string Widths = "[";
    for (int Code = 32; Code <= 126; ++Code)
        Widths += std::to_string(Glyphs.count(Code) ? Glyphs[Code].Width : 0) + " ";
    Widths += "]";
    std::string W = "[";
    std::string ToUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
        std::to_string(Glyphs.size()) + " beginbfchar\n";
    for (const auto& [Code, G] : Glyphs) {
        W += std::to_string(G.Gid) + " [" + std::to_string(G.Width) + "] ";
        // The ligature glyph reads as its two letters.
        ToUnicode += "<" + Hex4(G.Gid) + "> <" + (Code == 0xFB01 ? "00660069" : Hex4(Code)) + ">\n";
    }
    W += "]";
    ToUnicode += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string Descriptor =
        "<< /Type /FontDescriptor /FontName /VLMTXT+DejaVuSans /Flags 32 "
        "/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
        "/CapHeight 729 /StemV 80 /FontFile2 9 0 R >>";
    const std::vector<std::string> FontObjects = {
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /VLMTXT+DejaVuSans /FirstChar 32 "
        "/LastChar 126 /Widths " +
            Widths + " /Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /VLMTXT+DejaVuSans /Encoding /Identity-H "
        "/DescendantFonts [10 0 R] /ToUnicode 11 0 R >>",
        Descriptor,
        Stream("/Length1 " + std::to_string(Program.size()), Program),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /VLMTXT+DejaVuSans /CIDSystemInfo "
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R "
        "/DW 600 /W " +
            W + " /CIDToGIDMap /Identity >>",
        Stream("", ToUnicode),
    };
    // Composite-font text: each character as its glyph number; "fi" as the
    // ligature glyph.
    auto Composite = [&](const std::string& Text) {
        std::string Hex = "<";
        for (size_t I = 0; I < Text.size(); ++I) {
            int Code = uint8_t(Text[I]);
            if (Text.compare(I, 2, "fi") == 0) Code = 0xFB01, ++I;
            Hex += Hex4(Glyphs.count(Code) ? Glyphs[Code].Gid : 0);
        }
        return Hex + ">";
    };

    struct Page {
        const char* Name;
        std::string Content;
    };
    const Page Pages[] = {
        {"standard font, kerning and word spacing",
         "BT /F1 12 Tf 72 720 Td (The quick brown fox jumps over the lazy dog.) Tj\n"
         "0 -18 Td [(Kerned) -1000 (W) 60 (A) 80 (V) 40 (ES) -1000 (and) -1000 (T) 70 (oday)] TJ\n"
         "0 -18 Td 6 Tw (Word spacing widens these gaps.) Tj 0 Tw\n"
         "0 -18 Td (Plain text after the spacing.) Tj ET\n"},
        {"embedded subset in two columns",
         "BT /F2 11 Tf 72 700 Td (Left column opens here.) Tj 0 -15 Td (Second left line.) Tj\n"
         "0 -15 Td (Third left line ends.) Tj ET\n"
         "BT /F2 11 Tf 340 700 Td (Right column starts.) Tj 0 -15 Td (Another right line.) Tj\n"
         "0 -15 Td (Closing right words.) Tj ET\n"},
        {"composite font with a ligature, and rotated text",
         "BT /F3 14 Tf 72 700 Td " + Composite("The final figure fits.") +
             " Tj\n"
             "0 -20 Td [" +
             Composite("Kerned") + " -1000 " + Composite("fine") + " 50 " + Composite("print") +
             "] TJ ET\n"
             "BT /F1 12 Tf 0 1 -1 0 520 300 Tm (Rotated words read upwards) Tj ET\n"},
    };

    for (const Page& P : Pages) {
        SCOPED_TRACE(P.Name);
        std::vector<std::string> Objects = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
            "/F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> /Contents 4 0 R >>",
            Stream("", P.Content)};
        Objects.insert(Objects.end(), FontObjects.begin(), FontObjects.end());
        const std::string Pdf = vpltest::PdfFromObjects(Objects);
        const fs::path File = Dir / "page.pdf";
        vpltest::WriteFile(File, Pdf);
        const TPeerRun Raw = Pdftotext(File, "-raw"), Layout = Pdftotext(File, "-layout");
        ASSERT_TRUE(Raw.Ok && Layout.Ok) << Raw.Error << Layout.Error;
        const vpltest::TTextWords Peer = vpltest::TextWords(Raw.Text);
        ASSERT_GE(Peer.size(), 10u) << Raw.Text;

        TVelmoPDF Lib;
        ASSERT_NE(Lib.LoadFromString(Pdf, u""), 0);
        ASSERT_EQ(Lib.SelectPage(1), 1);
        for (auto [Option, Least] : {std::pair{8, 1.0}, {7, 1.0}, {0, 0.95}}) {
            const std::u16string Ours = Lib.GetPageText(Option);
            const double A = vpltest::WordAgreement(vpltest::TextWords(Ours), Peer);
            EXPECT_GE(A, Least) << "option " << Option << "\nours:\n"
                                << ShowLines(LineWords(Ours)) << "pdftotext -raw:\n"
                                << ShowLines(LineWords(Raw.Text));
        }
        // Line by line, pdftotext -layout's words in its order.
        const std::vector<vpltest::TTextWords> PeerLines = LineWords(Layout.Text);
        const std::vector<vpltest::TTextWords> OurLines = LineWords(Lib.GetPageText(7));
        EXPECT_EQ(OurLines, PeerLines) << "option 7:\n"
                                       << ShowLines(OurLines) << "pdftotext -layout:\n"
                                       << ShowLines(PeerLines);
    }
}

}  // namespace
}  // namespace velmo
