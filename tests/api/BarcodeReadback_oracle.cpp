// Every barcode drawn through the public methods on generated pages, saved,
// rendered at 300 dpi in grey and read back by other tools: zbarimg for
// the linear codes and QR, dmtxread for Data Matrix, ZXingReader for
// PDF417, and zint's bar patterns for EAN-13, POSTNET and Intelligent
// Mail, sampled from the rendered bars. Each symbol has a page of its own
// (all pages of a group in one file and one pdftoppm run), and each is drawn
// in the four orientations, in points and in millimetres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "content/barcodes/DataMatrix.h"
#include "content/barcodes/LinearBarcodes.h"
#include "content/barcodes/PDF417.h"
#include "core/Unicode.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"
#include "tests/support/BarcodeTestData.h"
#include "tests/support/GreyCrop.h"
#include "tests/support/TestSupport.h"

namespace velmo {
// Named, so the names here keep apart from those of other files built with
// this one.
namespace barcode_readback {

using vpltest::CommandResult;
using vpltest::HaveTool;
using vpltest::OneLine;
using vpltest::RunCommand;
using vpltest::TempDir;

constexpr double MmPerPoint = 25.4 / 72;
constexpr int Dpi = 300;

// The four orientations: 0 normal, 1 clockwise, 2 upside down,
// 3 anticlockwise.
const char16_t* const RotationSuffix[] = {u"", u"/RC", u"/RU", u"/RA"};

struct TGrey {
    int W = 0, H = 0;
    std::string Px;
    int At(int X, int Y) const { return uint8_t(Px[size_t(Y) * size_t(W) + size_t(X)]); }
};

bool ReadPgm(const std::filesystem::path& File, TGrey& Out) {
    std::ifstream In(File, std::ios::binary);
    std::string Magic;
    int MaxVal = 0;
    In >> Magic >> Out.W >> Out.H >> MaxVal;
    In.get();
    if (Magic != "P5" || MaxVal != 255 || Out.W <= 0 || Out.H <= 0) return false;
    Out.Px.resize(size_t(Out.W) * size_t(Out.H));
    In.read(Out.Px.data(), std::streamsize(Out.Px.size()));
    return bool(In);
}

// A document of one symbol a page. Lengths are given in points and
// passed in the document's units (points or millimetres).
class TSheets {
public:
    explicit TSheets(bool Mm) : Mm(Mm) {
        if (Mm) Lib.SetMeasurementUnits(1);
    }
    double U(double Points) const { return Mm ? Points * MmPerPoint : Points; }

    // A page for a symbol no longer than Extent points from its anchor in
    // any direction; returns the anchor (page centre) in the caller's units,
    // whatever the origin.
    double NewPage(double Extent) {
        if (Pages++ > 0) Lib.NewPage();
        const double Side = 2 * Extent + 72;
        Lib.SetPageDimensions(U(Side), U(Side));
        return U(Side / 2);
    }

    // Saves and renders every page; Images[i] is page i + 1. ForReader
    // cuts each image down to its ink and the page around it up to the
    // border every page has (36 points): a symbol reader searches every
    // pixel it is given, and the rest is white page that it would search
    // and find nothing in. Every mark on the page stays in the image, and
    // the ink keeps at least the 36 points of white around it that the
    // page's edges left it before.
    bool Render(const TempDir& Dir, const std::string& Name,
                std::vector<std::filesystem::path>& Images, bool ForReader = false) {
        const auto Pdf = Dir / (Name + ".pdf");
        if (Lib.SaveToFile(AnsiToWide(Pdf.string())) != 1) return false;
        const auto Prefix = Dir / Name;
        auto R = RunCommand({"pdftoppm", "-r", std::to_string(Dpi), "-gray", Pdf.string(),
                             Prefix.string()},
                            300);
        if (R.exitCode != 0) {
            ADD_FAILURE() << "pdftoppm: " << OneLine(R.err);
            return false;
        }
        Images.clear();
        for (const auto& E : std::filesystem::directory_iterator(Dir.path())) {
            const std::string F = E.path().filename().string();
            if (F.rfind(Name + "-", 0) == 0 && E.path().extension() == ".pgm")
                Images.push_back(E.path());
        }
        std::sort(Images.begin(), Images.end());
        if (ForReader)
            for (const auto& Image : Images)
                if (!vpltest::CropGreyToInk(Image, 36 * Dpi / 72)) {
                    ADD_FAILURE() << "cannot crop " << Image;
                    return false;
                }
        return int(Images.size()) == Pages;
    }

    TVelmoPDFImpl Lib;
    bool Mm;
    int Pages = 0;
};

// Runs Read over every item, a few at a time; returns the failures.
std::vector<std::string> ReadAll(size_t Count, const std::function<std::string(size_t)>& Read) {
    std::vector<std::string> Failures(Count);
    constexpr size_t Jobs = 4;
    std::vector<std::future<void>> Running;
    for (size_t J = 0; J < Jobs; ++J)
        Running.push_back(std::async(std::launch::async, [&, J] {
            for (size_t I = J; I < Count; I += Jobs) Failures[I] = Read(I);
        }));
    for (auto& F : Running) F.get();
    Failures.erase(std::remove(Failures.begin(), Failures.end(), std::string()), Failures.end());
    return Failures;
}

std::string Chomp(std::string S) {
    while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
    return S;
}

std::string Hex(const std::string& S, size_t Max = 40) {
    static const char D[] = "0123456789ABCDEF";
    std::string R;
    for (size_t I = 0; I < S.size() && I < Max; ++I) {
        R += D[uint8_t(S[I]) >> 4];
        R += D[uint8_t(S[I]) & 15];
    }
    return R + (S.size() > Max ? "..." : "");
}

// What a symbol must read as, and how it was drawn.
struct TDrawn {
    std::string Name;
    std::string Expected;
    std::vector<std::string> ReaderOptions;
};

std::string Where(const TDrawn& D, int Orientation, bool Mm) {
    return D.Name + " (orientation " + std::to_string(Orientation) + (Mm ? ", mm)" : ", points)");
}

// ---- linear codes -----------------------------------------------------------------

struct TLinearCase {
    const char* Name;
    std::u16string Text;
    int32_t Barcode, Options;
    std::string Read;
    double Module;  // points a unit
    bool ShortI25;
};

TEST(oracle, barcode_readback_linear) {
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("zbarimg");
    const std::vector<TLinearCase> Cases = {
        {"Code 39", u"abc-12 $/+%.", bkCode39, 0, "ABC-12 $/+%.", 0.35, false},
        {"Code 39 wrapped", u"*WRAPPED*", bkCode39, 0, "WRAPPED", 0.35, false},
        {"Code 128 set B", u"Hello, World!", bkCode128, 0, "Hello, World!", 1, false},
        {"Code 128 set C", u"12345678", bkCode128, 0, "12345678", 1, false},
        {"Code 128 both", u"AB12345C", bkCode128, 0, "AB12345C", 1, false},
        {"Code 128 FNC1", u"[FNC1]0101", bkCode128, 0, "0101", 1, false},
        {"EAN-13 options 0", u"4006381333931", bkEAN13, 0, "4006381333931", 1.2, false},
        {"EAN-13 options 1", u"5901234123457", bkEAN13, 1, "5901234123457", 1.2, false},
        {"EAN-13 options 2", u"9780201379624", bkEAN13, 2, "9780201379624", 1.2, false},
        {"EAN-13 options 3", u"1234567890128", bkEAN13, 3, "1234567890128", 1.2, false},
        {"I2of5 options 0", u"0123456789", bkInterleaved2of5, 0, "0123456789", 0.6, true},
        {"I2of5 options 1", u"123", bkInterleaved2of5, 1, "1236", 0.6, true},
        {"I2of5 options 2", u"12", bkInterleaved2of5, 2, "12", 0.6, true},
        {"I2of5 options 3", u"9876543210123", bkInterleaved2of5, 3, "98765432101231", 0.6, true},
    };
    TempDir Dir;
    std::vector<std::string> Failures;
    for (bool Mm : {false, true}) {
        TSheets S(Mm);
        std::vector<TDrawn> Drawn;
        std::vector<int> Orient;
        for (const auto& C : Cases) {
            // Units of the symbol: its width at a nominal narrow width of 1.
            const double Units =
                S.Lib.GetBarcodeWidth(1, C.Text, C.Barcode) * BarcodeUnitsPerNarrow(C.Barcode);
            ASSERT_GT(Units, 0) << C.Name;
            const double Length = (Units + 4) * C.Module, Height = 60;
            for (int O = 0; O < 4; ++O) {
                const double A = S.NewPage(Length);
                const bool Turned = O == 1 || O == 3;
                const double W = Turned ? Height : Length, H = Turned ? Length : Height;
                EXPECT_EQ(S.Lib.DrawBarcode(A, A, S.U(W), S.U(H), C.Text + RotationSuffix[O],
                                            C.Barcode, C.Options),
                          1)
                    << C.Name;
                TDrawn D{C.Name, C.Read, {}};
                if (C.ShortI25) D.ReaderOptions.push_back("-Si25.min-length=2");
                Drawn.push_back(D);
                Orient.push_back(O);
            }
        }
        std::vector<std::filesystem::path> Images;
        ASSERT_TRUE(S.Render(Dir, Mm ? "linear-mm" : "linear-pt", Images, true));
        auto F = ReadAll(Drawn.size(), [&](size_t I) -> std::string {
            std::vector<std::string> Argv = {"zbarimg", "--nodbus", "--raw", "-q"};
            Argv.insert(Argv.end(), Drawn[I].ReaderOptions.begin(), Drawn[I].ReaderOptions.end());
            Argv.push_back(Images[I].string());
            const CommandResult R = RunCommand(Argv, 60);
            const std::string Got = Chomp(R.out);
            if (Got == Drawn[I].Expected) return {};
            return Where(Drawn[I], Orient[I], Mm) + ": read \"" + OneLine(Got, 60) + "\" " +
                   OneLine(R.err);
        });
        Failures.insert(Failures.end(), F.begin(), F.end());
    }
    for (const auto& F : Failures) ADD_FAILURE() << F;
}

// ---- QR ---------------------------------------------------------------------------

struct TQrCase {
    const char* Name;
    std::u16string Text;
    int Options;
    std::string Expected;
    double Side;  // points
};

TEST(oracle, barcode_readback_qr) {
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("zbarimg");
    const std::u16string Mixed = u"Grüße, Ωmega: 12 €";
    const std::vector<TQrCase> Cases = {
        {"auto numeric (version 1)", u"0123456789012345", 0, "0123456789012345", 60},
        {"auto Latin-1", u"h\u00e9llo w\u00f6rld", 0, "h\xe9llo w\xf6rld", 60},
        {"auto UTF-8", Mixed, 0, "\xEF\xBB\xBF" + WideToUTF8(Mixed), 80},
        {"numeric", u"A1b2-C3 45", 1, "12345", 60},
        {"alphanumeric", u"ab-CD 12.x", 2, "-CD 12.", 60},
        {"Latin-1", u"caf\u00e9 \u20ac!", 3, "caf\xe9 !", 60},
        {"UTF-8 with mark", Mixed, 4, "\xEF\xBB\xBF" + WideToUTF8(Mixed), 80},
        {"UTF-8 without mark", Mixed, 5, WideToUTF8(Mixed), 80},
        {"version 7", std::u16string(135, u'v'), 3, std::string(135, 'v'), 100},
        {"version 40", std::u16string(7089, u'7'), 1, std::string(7089, '7'), 200},
        {"2953 characters", std::u16string(2953, u'\u00e9'), 0, std::string(2953, '\xe9'), 200},
    };
    TempDir Dir;
    std::vector<std::string> Failures;
    for (bool Mm : {false, true}) {
        TSheets S(Mm);
        std::vector<TDrawn> Drawn;
        std::vector<int> Orient;
        for (const auto& C : Cases) {
            for (int O = 0; O < 4; ++O) {
                const double A = S.NewPage(C.Side);
                EXPECT_EQ(S.Lib.DrawQRCode(A, A, S.U(C.Side), C.Text, C.Options, O), 1) << C.Name;
                Drawn.push_back({C.Name, C.Expected, {}});
                Orient.push_back(O);
            }
        }
        std::vector<std::filesystem::path> Images;
        ASSERT_TRUE(S.Render(Dir, Mm ? "qr-mm" : "qr-pt", Images, true));
        auto F = ReadAll(Drawn.size(), [&](size_t I) -> std::string {
            const CommandResult R = RunCommand(
                {"zbarimg", "--nodbus", "--raw", "-q", "-Sbinary", Images[I].string()}, 60);
            if (R.out == Drawn[I].Expected) return {};
            return Where(Drawn[I], Orient[I], Mm) + ": read " + std::to_string(R.out.size()) +
                   " bytes " + Hex(R.out) + " " + OneLine(R.err);
        });
        Failures.insert(Failures.end(), F.begin(), F.end());
    }
    for (const auto& F : Failures) ADD_FAILURE() << F;
}

// ---- Data Matrix ------------------------------------------------------------------

TEST(oracle, barcode_readback_datamatrix) {
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("dmtxread");
    struct TCase {
        std::string Name, Text;
        int Size;
    };
    std::vector<TCase> Cases;
    // Every size up to 144 x 144, read by dmtxread alone. Our 144 x 144
    // symbols interleave the correction codewords round-robin from block 0,
    // the order dmtxread reads and stored symbols rely on; other readers
    // (ZXing, zint) interleave this size's correction codewords differently
    // and are not used for it.
    for (int s = ss10x10; s <= ss144x144; ++s) {
        const auto* Info = DataMatrixSizeInfo(s);
        const std::string Dims = std::to_string(Info->Rows) + "x" + std::to_string(Info->Cols);
        Cases.push_back({"forced " + Dims,
                         vpltest::DmTextOfCodewords(std::max(Info->DataCount - 3, 1), s), s});
        const auto* Prev = DataMatrixSizeInfo(s - 1);
        if (!Prev || Prev->DataCount < Info->DataCount)
            Cases.push_back(
                {"automatic " + Dims, vpltest::DmTextOfCodewords(Info->DataCount, s + 1), ssAuto});
    }
    Cases.push_back({"digits", "1234567890123", ssAuto});
    Cases.push_back({"bytes above 127", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\x80\xA0", ssAuto});
    Cases.push_back({"C40 tail 0", "ABCDEFGHIJKLMNOPQRSTU", ssAuto});
    Cases.push_back({"C40 tail 1", "ABCDEFGHIJKLMNOPQRS", ssAuto});
    Cases.push_back({"C40 tail 2", "ABCDEFGHIJKLMNOPQRST", ssAuto});

    TempDir Dir;
    std::vector<std::string> Failures;
    for (bool Mm : {false, true}) {
        TSheets S(Mm);
        std::vector<TDrawn> Drawn;
        std::vector<int> Orient;
        for (size_t I = 0; I < Cases.size(); ++I) {
            const auto& C = Cases[I];
            const double Module = 1.5;
            TPDFDataMatrix Dm;
            Dm.SymbolSize = TPDFDataMatrixSymbolSize(C.Size);
            ASSERT_TRUE(Dm.Encode(C.Text)) << C.Name;
            for (int O = 0; O < 4; ++O) {
                // Room for a quiet zone of up to 9 modules on either side.
                const double A = S.NewPage(Module * (std::max(Dm.Rows(), Dm.Cols()) + 18));
                const int Options = int(I + size_t(O)) % 10 * 100 + O;
                if (C.Size == ss144x144) {
                    // The public method takes the sizes up to 132 x 132 alone;
                    // 144 x 144 is forced through the page's painter, in points
                    // and in black (a page's painter starts with a white fill).
                    auto& P = *dynamic_cast<TPDFPainter*>(S.Lib.FSelDoc->PageTree()->Painter());
                    P.SetFillColor(0.0, 0.0, 0.0);
                    const double Pt = Mm ? A / MmPerPoint : A;
                    EXPECT_TRUE(P.DrawDataMatrixSymbol(Pt, Pt, Module, C.Text, 1, C.Size, Options))
                        << C.Name;
                } else {
                    EXPECT_EQ(S.Lib.DrawDataMatrixSymbol(A, A, S.U(Module), AnsiToWide(C.Text),
                                                         1, C.Size, Options),
                              1)
                        << C.Name;
                }
                Drawn.push_back({C.Name, C.Text, {}});
                Orient.push_back(O);
            }
        }
        std::vector<std::filesystem::path> Images;
        ASSERT_TRUE(S.Render(Dir, Mm ? "dm-mm" : "dm-pt", Images, true));
        auto F = ReadAll(Drawn.size(), [&](size_t I) -> std::string {
            // Error correction off: a misplaced module fails the read. The
            // search over a page is most of this test's work, and a page
            // rendered alike reads alike: the answer is kept by the
            // render's content. Its scan limit is of the clock, though, so
            // a failure kept from an earlier, busier run is not taken on
            // trust: the page is read afresh and that read decides.
            const std::vector<std::string> Argv = {"dmtxread", "-C0", "-N1", "-m", "30000",
                                                   Images[I].string()};
            CommandResult R = vpltest::CachedToolRun(Argv, 90, {Images[I]});
            const auto Read = [&] { return R.exitCode == 0 && R.out == Drawn[I].Expected; };
            if (!Read()) R = RunCommand(Argv, 90);
            if (Read()) return {};
            return Where(Drawn[I], Orient[I], Mm) + ": exit " + std::to_string(R.exitCode) +
                   " read " + Hex(R.out) + " " + OneLine(R.err);
        });
        Failures.insert(Failures.end(), F.begin(), F.end());
    }
    for (const auto& F : Failures) ADD_FAILURE() << F;
}

// ---- PDF417 -----------------------------------------------------------------------

TEST(oracle, barcode_readback_pdf417) {
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("ZXingReader");
    struct TCase {
        std::string Name, Bytes;
        int Cols, Rows, Level;
    };
    std::vector<TCase> Cases = {
        {"automatic", "PDF417 BARCODE", 0, 0, -1},
        {"mixed text", "Invoice #42: 3 items, $17.50 (paid) <ok> {x} ~end~\r\n\tnext", 0, 0, -1},
        {"fixed columns", "fixed columns of the symbol", 5, 0, -1},
        {"fixed rows", "fixed rows of the symbol", 0, 10, -1},
        {"fixed rows and columns", "rectangle", 12, 12, -1},
        {"bytes near the limit", vpltest::SpreadBytes(1100), 0, 0, 0},
        {"text near the limit", [] {
             std::string T;
             for (int I = 0; I < 40; ++I) T += "Text And 123 Digits, ";
             return T;
         }(), 0, 0, -1},
        {"digits near the limit", std::string(2600, '5'), 0, 0, 0},
        {"mixture", "Name: " + vpltest::SpreadBytes(200) + " 12345678901234567890 end", 0, 0, -1},
    };
    for (int Level = 0; Level <= 8; ++Level)
        Cases.push_back({"level " + std::to_string(Level),
                         "error correction level " + std::to_string(Level), 0, 0, Level});

    TempDir Dir;
    std::vector<std::string> Failures;
    for (bool Mm : {false, true}) {
        TSheets S(Mm);
        std::vector<TDrawn> Drawn;
        std::vector<int> Orient;
        for (const auto& C : Cases) {
            const double Module = 0.75;
            TKorbexPDFLibraryPDF417 Symbol;
            Symbol.SetFixedCols(C.Cols);
            Symbol.SetFixedRows(C.Rows);
            Symbol.SetErrorLevel(C.Level);
            ASSERT_TRUE(Symbol.Encode(AnsiToWide(C.Bytes))) << C.Name;
            for (int O = 0; O < 4; ++O) {
                const double A =
                    S.NewPage(Module * std::max(Symbol.Cols(), 3 * Symbol.Rows()) + 20);
                EXPECT_EQ(S.Lib.DrawPDF417SymbolEx(A, A, AnsiToWide(C.Bytes), O, C.Cols, C.Rows,
                                                   C.Level, S.U(Module), 3),
                          1)
                    << C.Name;
                Drawn.push_back({C.Name, C.Bytes, {}});
                Orient.push_back(O);
            }
        }
        std::vector<std::filesystem::path> Images;
        ASSERT_TRUE(S.Render(Dir, Mm ? "pdf417-mm" : "pdf417-pt", Images, true));
        auto F = ReadAll(Drawn.size(), [&](size_t I) -> std::string {
            const CommandResult R = RunCommand(
                {"ZXingReader", "-format", "PDF417", "-ispure", "-bytes", Images[I].string()}, 90);
            if (R.out == Drawn[I].Expected) return {};
            return Where(Drawn[I], Orient[I], Mm) + ": read " + std::to_string(R.out.size()) +
                   " bytes " + Hex(R.out) + " " + OneLine(R.err);
        });
        Failures.insert(Failures.end(), F.begin(), F.end());
    }
    for (const auto& F : Failures) ADD_FAILURE() << F;
}

// ---- bar patterns against zint ----------------------------------------------------

// The symbol on a rendered page seen in its own frame: U runs along the
// symbol from its start (0) to its end (1), V from its top (0) to its
// bottom (1), whatever the orientation.
class TSymbolView {
public:
    TSymbolView(const TGrey& G, int Orientation) : G(G), O(Orientation) {
        X0 = G.W, Y0 = G.H, X1 = -1, Y1 = -1;
        for (int Y = 0; Y < G.H; ++Y)
            for (int X = 0; X < G.W; ++X)
                if (G.At(X, Y) < 128) {
                    X0 = std::min(X0, X), X1 = std::max(X1, X);
                    Y0 = std::min(Y0, Y), Y1 = std::max(Y1, Y);
                }
    }
    bool Empty() const { return X1 < 0; }
    // Pixels along the symbol.
    int Length() const { return (O == 1 || O == 3) ? Y1 - Y0 + 1 : X1 - X0 + 1; }
    bool Dark(double U, double V) const {
        const double W = X1 - X0, H = Y1 - Y0;
        double X, Y;
        switch (O) {
            case 1: X = X1 - V * W, Y = Y0 + U * H; break;
            case 2: X = X1 - U * W, Y = Y1 - V * H; break;
            case 3: X = X0 + V * W, Y = Y1 - U * H; break;
            default: X = X0 + U * W, Y = Y0 + V * H; break;
        }
        return G.At(int(std::lround(X)), int(std::lround(Y))) < 128;
    }
    // The centres (as U) of the dark runs along the line at V.
    std::vector<double> Runs(double V) const {
        std::vector<double> Centres;
        const int N = Length();
        int Start = -1;
        for (int I = 0; I <= N; ++I) {
            const bool D = I < N && Dark(double(I) / (N - 1), V);
            if (D && Start < 0) Start = I;
            if (!D && Start >= 0) {
                Centres.push_back((Start + I - 1) / 2.0 / (N - 1));
                Start = -1;
            }
        }
        return Centres;
    }

private:
    const TGrey& G;
    int O;
    int X0, Y0, X1, Y1;
};

TEST(oracle, barcode_readback_bar_patterns) {
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("zint");
    enum TKind { Ean, Postnet, Imb };
    struct TCase {
        TKind Kind;
        std::string Data, Routing;
    };
    const std::vector<TCase> Cases = {
        {Ean, "4006381333931", ""},
        {Ean, "0000000000000", ""},
        {Ean, "7612345678900", ""},
        {Postnet, "12345", ""},
        {Postnet, "123456789", ""},
        {Postnet, "12345678901", ""},
        {Imb, "00040123456200800001", ""},
        {Imb, "53379777234994544928", "51135"},
        {Imb, "00040123456200800001", "987654321"},
        {Imb, "12345678901234567890", "00000000000"},
    };
    TempDir Dir;
    std::vector<std::string> Failures;
    for (bool Mm : {false, true}) {
        TSheets S(Mm);
        std::vector<std::pair<size_t, int>> Drawn;
        for (size_t I = 0; I < Cases.size(); ++I) {
            const auto& C = Cases[I];
            for (int O = 0; O < 4; ++O) {
                const bool Turned = O == 1 || O == 3;
                const std::u16string Text = AnsiToWide(C.Data + C.Routing) + RotationSuffix[O];
                int32_t R = 0;
                if (C.Kind == Imb) {
                    const double A = S.NewPage(300);
                    R = S.Lib.DrawIntelligentMailBarcode(A, A, S.U(1.5), S.U(14), S.U(4),
                                                         S.U(2.5), Text, 0);
                } else {
                    const int32_t Kind = C.Kind == Ean ? bkEAN13 : bkPOSTNET;
                    const double Length = C.Kind == Ean ? 95 * 1.5 : 62 * 4.0, Height = 40;
                    const double A = S.NewPage(Length);
                    R = S.Lib.DrawBarcode(A, A, S.U(Turned ? Height : Length),
                                          S.U(Turned ? Length : Height), Text, Kind, 0);
                }
                EXPECT_EQ(R, 1) << C.Data << C.Routing;
                Drawn.push_back({I, O});
            }
        }
        std::vector<std::filesystem::path> Images;
        ASSERT_TRUE(S.Render(Dir, Mm ? "bars-mm" : "bars-pt", Images));
        auto F = ReadAll(Drawn.size(), [&](size_t I) -> std::string {
            const auto& C = Cases[Drawn[I].first];
            const int O = Drawn[I].second;
            const std::string What = C.Data + C.Routing + " (orientation " + std::to_string(O) +
                                     (Mm ? ", mm)" : ", points)");
            TGrey G;
            if (!ReadPgm(Images[I], G)) return What + ": unreadable page image";
            const TSymbolView V(G, O);
            if (V.Empty()) return What + ": nothing drawn";
            std::string Ours, Zint;
            if (C.Kind == Ean) {
                for (int M = 0; M < 95; ++M) Ours += V.Dark((M + 0.5) / 95, 0.5) ? '1' : '0';
                const auto Rows = vpltest::ZintRows("13", C.Data.substr(0, 12));
                if (Rows.size() != 1) return What + ": zint gave no pattern";
                Zint = Rows[0].substr(0, 95);
            } else if (C.Kind == Postnet) {
                // Every bar reaches the bottom; the full ones reach the top.
                for (double U : V.Runs(0.9)) Ours += V.Dark(U, 0.1) ? '1' : '0';
                const auto Rows = vpltest::ZintRows("40", C.Data);
                if (Rows.size() != 2) return What + ": zint gave no pattern";
                // The dump pads its rows to whole hexadecimal digits.
                const size_t Bars = 2 + 5 * (C.Data.size() + 1);
                for (size_t B = 0; B < 2 * Bars; B += 2) Zint += Rows[0].at(B);
            } else {
                // Ascender, tracker, descender: F, A, D or T.
                for (double U : V.Runs(0.5)) {
                    const bool Asc = V.Dark(U, 0.04), Desc = V.Dark(U, 0.96);
                    Ours += Asc ? (Desc ? 'F' : 'A') : (Desc ? 'D' : 'T');
                }
                const auto Rows = vpltest::ZintRows(
                    "85", C.Data + (C.Routing.empty() ? "" : "-") + C.Routing);
                if (Rows.size() != 3) return What + ": zint gave no pattern";
                for (size_t B = 0; B < 2 * 65; B += 2) {
                    const bool Asc = Rows[0][B] == '1', Desc = Rows[2][B] == '1';
                    Zint += Asc ? (Desc ? 'F' : 'A') : (Desc ? 'D' : 'T');
                }
            }
            if (Ours == Zint) return {};
            return What + ": drawn " + Ours + " zint " + Zint;
        });
        Failures.insert(Failures.end(), F.begin(), F.end());
    }
    for (const auto& F : Failures) ADD_FAILURE() << F;
}

// ---- width and fill ---------------------------------------------------------------

TEST(oracle, barcode_readback_width) {
    struct TCase {
        std::u16string Text;
        std::string Encoded;  // the text as the encoder gets it
        int32_t Barcode;
        int Divisor;  // encoder units a narrow element
    };
    const TCase Cases[] = {
        {u"abc", "ABC", bkCode39, 4},
        {u"4006381333931", "4006381333931", bkEAN13, 1},
        {u"AB12345C", "AB12345C", bkCode128, 1},
        {u"12345-6789", "123456789", bkPOSTNET, 1},
        {u"123", "1234", bkInterleaved2of5, 2},
    };
    for (int32_t Units : {1, 2}) {
        TVelmoPDFImpl Lib;
        Lib.SetMeasurementUnits(Units);
        for (const auto& C : Cases) {
            TBarArray Bars;
            const int32_t N = EncodeBarcode(C.Barcode, C.Encoded, Bars);
            ASSERT_GT(N, 0);
            for (double Nominal : {0.33, 1.0, 0.0125}) {
                EXPECT_NEAR(Lib.GetBarcodeWidth(Nominal, C.Text, C.Barcode),
                            Nominal * N / C.Divisor, 1e-9)
                    << C.Encoded << " units " << Units;
            }
        }
    }
    TVelmoPDFImpl Lib;
    Lib.SetMeasurementUnits(1);
    EXPECT_NEAR(Lib.GetBarcodeWidth(1, u"abc", bkCode39), 81.25, 1e-9);
}

TEST(oracle, barcode_readback_fill) {
    VPL_REQUIRE_TOOL("pdftoppm");
    TempDir Dir;
    TSheets S(true);
    auto& P = *dynamic_cast<TPDFPainter*>(S.Lib.FSelDoc->PageTree()->Painter());
    // Whatever the painter's colour, the default fill is black...
    P.SetFillColor(0.0, 0.0, 1.0);
    double A = S.NewPage(200);
    ASSERT_EQ(S.Lib.DrawBarcode(A, A, S.U(200), S.U(40), u"FILL", bkCode39, 0), 1);
    A = S.NewPage(100);
    ASSERT_EQ(S.Lib.DrawQRCode(A, A, S.U(100), u"FILL", 0, 0), 1);
    // ...and the host's colour once it has chosen one on the page.
    const auto Red = [&S] { S.Lib.SetFillColor(1.0, 0.0, 0.0); };
    A = S.NewPage(200);
    Red();
    ASSERT_EQ(S.Lib.DrawBarcode(A, A, S.U(200), S.U(40), u"FILL", bkCode39, 0), 1);
    A = S.NewPage(100);
    Red();
    ASSERT_EQ(S.Lib.DrawDataMatrixSymbol(A, A, S.U(4), u"FILL", 1, 0, 0), 1);
    std::vector<std::filesystem::path> Images;
    ASSERT_TRUE(S.Render(Dir, "fill", Images));
    // The grey of pure red is 0.299 of white.
    const int Expected[] = {0, 0, 76, 76};
    for (size_t I = 0; I < Images.size(); ++I) {
        TGrey G;
        ASSERT_TRUE(ReadPgm(Images[I], G));
        // The ink: the commonest value below the paper's white.
        std::vector<size_t> Histogram(256);
        for (char C : G.Px) ++Histogram[uint8_t(C)];
        const auto Ink = std::max_element(Histogram.begin(), Histogram.begin() + 200) - Histogram.begin();
        EXPECT_NEAR(int(Ink), Expected[I], 2) << "page " << I + 1;
        EXPECT_GT(Histogram[size_t(Ink)], 2000u) << "page " << I + 1;
    }
}

// A fill colour chosen on one page, or before the page's content stream
// changed, is no choice for the symbols drawn after that: each of them is
// black and reads back. Written through the public class as a program does.
TEST(oracle, barcode_readback_fill_chosen_elsewhere) {
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("zbarimg");
    VPL_REQUIRE_TOOL("dmtxread");
    VPL_REQUIRE_TOOL("ZXingReader");
    enum TReader { Zbar, Dmtx, Zxing, InkOnly };
    // Each symbol but the first and the one on a page selected again is
    // drawn on a new page that follows red chosen on the page before it.
    struct TPage {
        const char* Name;
        bool NewPage;
        std::function<void(TVelmoPDF&)> Before;  // on the page, before the symbol
        std::function<int32_t(TVelmoPDF&)> Draw;  // the symbol, about (150, 150)
        TReader Reader;
        std::string Expected;
        int Ink;  // grey of the symbol's ink
    };
    const auto Red = [](TVelmoPDF& L) { L.SetFillColor(1, 0, 0); };
    const auto Code128 = [](std::u16string T) {
        return [T](TVelmoPDF& L) { return L.DrawBarcode(30, 180, 240, 60, T, bkCode128, 0); };
    };
    const std::vector<TPage> Pages = {
        // The host's colour on its own page: kept (pure red is grey 76).
        {"chosen here", false, Red, Code128(u"CHOSEN"), Zbar, "CHOSEN", 76},
        {"code 128 on a new page", true, nullptr, Code128(u"NEW PAGE"), Zbar, "NEW PAGE", 0},
        {"QR on a new page", true, nullptr,
         [](TVelmoPDF& L) { return L.DrawQRCode(100, 200, 100, u"QR NEW PAGE", 0, 0); }, Zbar,
         "QR NEW PAGE", 0},
        {"Data Matrix on a new page", true, nullptr,
         [](TVelmoPDF& L) { return L.DrawDataMatrixSymbol(100, 200, 4, u"DM NEW PAGE", 1, 0, 0); },
         Dmtx, "DM NEW PAGE", 0},
        {"PDF417 on a new page", true, nullptr,
         [](TVelmoPDF& L) {
             return L.DrawPDF417SymbolEx(40, 200, u"PDF417 NEW PAGE", 0, 0, 0, -1, 1, 3);
         },
         Zxing, "PDF417 NEW PAGE", 0},
        {"Intelligent Mail on a new page", true, nullptr,
         [](TVelmoPDF& L) {
             return L.DrawIntelligentMailBarcode(20, 170, 1.5, 14, 4, 2.5,
                                                 u"01234567094987654321", 0);
         },
         InkOnly, "", 0},
        // Red chosen on the page after this one, then this one selected.
        {"another page selected", true, nullptr,
         [&](TVelmoPDF& L) {
             L.NewPage();
             L.SetPageDimensions(300, 300);
             Red(L);
             L.SelectPage(L.PageCount() - 1);
             return L.DrawBarcode(30, 180, 240, 60, u"SELECTED", bkCode39, 0);
         },
         Zbar, "SELECTED", 0},
        // That page, where red was chosen, selected again.
        {"the same page selected again", false, nullptr,
         [](TVelmoPDF& L) {
             L.SelectPage(L.PageCount());
             return L.DrawQRCode(100, 200, 100, u"QR SELECTED AGAIN", 0, 0);
         },
         Zbar, "QR SELECTED AGAIN", 0},
        {"a new content stream", true, [&](TVelmoPDF& L) { Red(L), L.NewContentStream(); },
         Code128(u"NEW STREAM"), Zbar, "NEW STREAM", 0},
        // A restored state keeps the painter's colour, and so the choice
        // (pure blue is grey 29).
        {"saved and restored state", true,
         [](TVelmoPDF& L) { L.SaveState(), L.SetFillColor(0, 0, 1), L.LoadState(); },
         Code128(u"RESTORED"), Zbar, "RESTORED", 29},
    };
    TempDir Dir;
    TVelmoPDF L;
    std::vector<int> PageOf;
    for (size_t I = 0; I < Pages.size(); ++I) {
        if (Pages[I].NewPage) {
            Red(L);
            L.NewPage();
        }
        L.SetPageDimensions(300, 300);
        if (Pages[I].Before) Pages[I].Before(L);
        EXPECT_EQ(Pages[I].Draw(L), 1) << Pages[I].Name;
        PageOf.push_back(L.SelectedPage());
    }
    const auto Pdf = Dir / "fill.pdf";
    ASSERT_EQ(L.SaveToFile(AnsiToWide(Pdf.string())), 1);
    const auto R = RunCommand(
        {"pdftoppm", "-r", std::to_string(Dpi), "-gray", Pdf.string(), (Dir / "fill").string()},
        300);
    ASSERT_EQ(R.exitCode, 0) << OneLine(R.err);
    std::vector<std::filesystem::path> Images;
    for (const auto& E : std::filesystem::directory_iterator(Dir.path()))
        if (E.path().extension() == ".pgm") Images.push_back(E.path());
    std::sort(Images.begin(), Images.end());
    ASSERT_EQ(int(Images.size()), L.PageCount());
    auto Failures = ReadAll(Pages.size(), [&](size_t I) -> std::string {
        const TPage& P = Pages[I];
        const auto& Image = Images[size_t(PageOf[I] - 1)];
        TGrey G;
        if (!ReadPgm(Image, G)) return std::string(P.Name) + ": no image";
        std::vector<size_t> Histogram(256);
        for (char C : G.Px) ++Histogram[uint8_t(C)];
        const auto Ink =
            std::max_element(Histogram.begin(), Histogram.begin() + 200) - Histogram.begin();
        if (std::abs(int(Ink) - P.Ink) > 2 || Histogram[size_t(Ink)] < 2000)
            return std::string(P.Name) + ": ink " + std::to_string(Ink) + " x " +
                   std::to_string(Histogram[size_t(Ink)]);
        CommandResult Read;
        switch (P.Reader) {
            case Zbar: Read = RunCommand({"zbarimg", "--nodbus", "--raw", "-q", Image.string()}, 60); break;
            case Dmtx: Read = RunCommand({"dmtxread", "-N1", Image.string()}, 90); break;
            case Zxing:
                Read = RunCommand({"ZXingReader", "-format", "PDF417", "-bytes", Image.string()}, 90);
                break;
            case InkOnly: return {};
        }
        if (Chomp(Read.out) == P.Expected) return {};
        return std::string(P.Name) + ": read \"" + OneLine(Read.out, 60) + "\" " + OneLine(Read.err);
    });
    for (const auto& F : Failures) ADD_FAILURE() << F;
}

}  // namespace barcode_readback
}  // namespace velmo
