// Fax strips made by libtiff's encoder (tiffcp) from bilevel images built
// here decode to the source bits exactly, in every coding and fill order;
// the one-strip wrapper of each strip reads in tiffinfo and decodes through
// libtiff to the same bits.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "codecs/CCITTDecoder.h"
#include "codecs/TIFFMaker.h"
#include "tests/codecs/TIFFFiles.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

namespace {

struct TImage {
    std::string Name;
    int32_t Width = 0;
    int32_t Height = 0;
    TCCITTByteArray Bits;  // rows of (width + 7) / 8 bytes, 1 = black
};

// An uncompressed min-is-white TIFF of one strip.
std::string PlainTiff(const TImage& Im) {
    const std::string Data(Im.Bits.begin(), Im.Bits.end());
    struct E {
        uint16_t Tag, Type;
        uint32_t Value;
    };
    const E Entries[] = {{256, 4, uint32_t(Im.Width)},
                         {257, 4, uint32_t(Im.Height)},
                         {258, 3, 1},
                         {259, 3, 1},
                         {262, 3, 0},
                         {273, 4, 0},
                         {277, 3, 1},
                         {278, 4, uint32_t(Im.Height)},
                         {279, 4, uint32_t(Data.size())}};
    const uint32_t DataAt = 8 + 2 + 12 * uint32_t(std::size(Entries)) + 4;
    std::string T = "II" + tifftest::Le16(42) + tifftest::Le32(8) +
                    tifftest::Le16(uint32_t(std::size(Entries)));
    for (const E& En : Entries) {
        T += tifftest::Le16(En.Tag) + tifftest::Le16(En.Type) + tifftest::Le32(1);
        const uint32_t V = En.Tag == 273 ? DataAt : En.Value;
        T += En.Type == 3 ? tifftest::Le16(V) + tifftest::Le16(0) : tifftest::Le32(V);
    }
    return T + tifftest::Le32(0) + Data;
}

// The first strip and a few tags of a directory (the first by default) of a
// TIFF that tiffcp wrote.
struct TStrip {
    std::string Data;
    uint32_t Compression = 1, FillOrder = 1, T4Options = 0, Strips = 0;
};

TStrip ReadStrip(const std::string& F, size_t Directory = 0) {
    TStrip S;
    EXPECT_EQ(F.substr(0, 2), "II");
    uint32_t Ifd = tifftest::GetLe(F, 4, 4);
    for (size_t D = 0; D < Directory && Ifd != 0; ++D)
        Ifd = tifftest::GetLe(F, Ifd + 2 + 12 * tifftest::GetLe(F, Ifd, 2), 4);
    EXPECT_NE(Ifd, 0u) << "no directory " << Directory;
    if (Ifd == 0) return S;
    const uint32_t N = tifftest::GetLe(F, Ifd, 2);
    uint32_t Offset = 0, Count = 0;
    for (uint32_t I = 0; I < N; ++I) {
        const size_t E = Ifd + 2 + 12 * I;
        const uint32_t Tag = tifftest::GetLe(F, E, 2), Type = tifftest::GetLe(F, E + 2, 2),
                       Cnt = tifftest::GetLe(F, E + 4, 4);
        const uint32_t V = Type == 3 ? tifftest::GetLe(F, E + 8, 2) : tifftest::GetLe(F, E + 8, 4);
        if (Tag == 259) S.Compression = V;
        if (Tag == 266) S.FillOrder = V;
        if (Tag == 292) S.T4Options = V;
        if (Tag == 273) Offset = V, S.Strips = Cnt;
        if (Tag == 279) Count = V;
    }
    S.Data = F.substr(Offset, Count);
    return S;
}

TImage MakeImage(std::string Name, int32_t W, int32_t H, auto Pixel) {
    TImage Im{std::move(Name), W, H, {}};
    const size_t RowBytes = size_t((W + 7) / 8);
    Im.Bits.assign(RowBytes * size_t(H), 0);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            if (Pixel(X, Y))
                Im.Bits[size_t(Y) * RowBytes + size_t(X / 8)] |= uint8_t(0x80 >> (X % 8));
    return Im;
}

// Rows of runs whose lengths mix short ones with long ones, so that every
// make-up code, the extended ones included, turns up.
TImage RunImage(std::string Name, int32_t W, int32_t H, uint32_t Seed) {
    std::mt19937 Rng(Seed);
    std::vector<std::vector<bool>> Rows(size_t(H), std::vector<bool>(size_t(W), false));
    for (auto& Row : Rows) {
        bool Black = Rng() % 2;
        for (int32_t X = 0; X < W;) {
            const uint32_t Kind = Rng() % 4;
            int32_t Run = Kind == 0   ? int32_t(Rng() % 3000)
                          : Kind == 1 ? int32_t(Rng() % 200)
                                      : int32_t(1 + Rng() % 6);
            for (int32_t I = 0; I < Run && X < W; ++I) Row[size_t(X++)] = Black;
            Black = !Black;
        }
    }
    return MakeImage(std::move(Name), W, H,
                     [&](int X, int Y) { return bool(Rows[size_t(Y)][size_t(X)]); });
}

std::vector<TImage> Images() {
    std::vector<TImage> Out;
    Out.push_back(MakeImage("white 1728", 1728, 6, [](int, int) { return false; }));
    Out.push_back(MakeImage("black 1728", 1728, 6, [](int, int) { return true; }));
    Out.push_back(
        MakeImage("1728 halves", 1728, 8, [](int X, int Y) { return (X < 864) == (Y % 2 == 0); }));
    Out.push_back(MakeImage("black 100", 100, 7, [](int, int) { return true; }));
    Out.push_back(RunImage("runs 1728", 1728, 40, 1));
    Out.push_back(RunImage("runs 2600", 2600, 30, 2));
    for (int32_t W : {8, 33, 64, 1728})
        Out.push_back(MakeImage("checkerboard " + std::to_string(W), W, 12,
                                [](int X, int Y) { return (X + Y / 3) % 2 == 0; }));
    std::mt19937 Rng(7);
    for (int32_t W = 1; W <= 33; ++W) {
        std::vector<uint8_t> Noise(size_t(W) * 9);
        for (auto& N : Noise) N = uint8_t(Rng() % 3 == 0);
        Out.push_back(MakeImage("random width " + std::to_string(W), W, 9,
                                [&, W](int X, int Y) { return Noise[size_t(Y * W + X)] != 0; }));
    }
    std::vector<uint8_t> Big(size_t(300) * 80);
    for (auto& N : Big) N = uint8_t(Rng() % 2);
    Out.push_back(MakeImage("random 300", 300, 80,
                            [&](int X, int Y) { return Big[size_t(Y * 300 + X)] != 0; }));
    return Out;
}

struct TCoding {
    const char* Tiffcp;  // -c argument
    bool Lsb;            // -f lsb2msb
    int K;
    // Decoded with EncodedByteAlign, as a PDF image says of a strip whose
    // lines have fill bits (so the TIFF import writes it).
    bool Align = false;
};

const TCoding Codings[] = {
    {"g4", false, -1},          {"g4", true, -1},           {"g3", false, 0},
    {"g3:2d", false, 1},        {"g3:2d:fill", false, 1},   {"g3:2d", true, 1},
    {"g3:1d:fill", false, 0, true}, {"g3:2d:fill", false, 1, true}, {"g3:2d:fill", true, 1, true},
};

TCCITTByteArray DecodeOurs(const TImage& Im, const TStrip& S, int K, bool Align, bool& Ok) {
    TCCITTByteArray Buf(Im.Bits.size(), 0);
    TVPLCCITTDecoder D(Im.Width, Im.Height, int32_t(S.FillOrder), Align, false, 1);
    Ok = false;
    if (K < 0) {
        Ok = D.DecodeT6(Buf, S.Data);
    } else if (K == 0) {
        Ok = D.DecodeT41D(Buf, S.Data);
    } else {
        try {
            D.DecodeT42D(Buf, S.Data);
            Ok = true;
        } catch (const ECCITTError& E) {
            ADD_FAILURE() << E.what();
        }
    }
    return Buf;
}

// The rows libtiff decodes from a directory of a file.
TCCITTByteArray DecodeLibtiff(const std::string& Path, const TImage& Im, size_t Directory = 0) {
    TCCITTByteArray Out;
    TIFF* T = TIFFOpen(Path.c_str(), "r");
    if (!T) return Out;
    if (!TIFFSetDirectory(T, tdir_t(Directory))) {
        TIFFClose(T);
        return Out;
    }
    const size_t RowBytes = size_t((Im.Width + 7) / 8);
    std::vector<uint8_t> Row(size_t(TIFFScanlineSize(T)) + RowBytes);
    for (int32_t Y = 0; Y < Im.Height; ++Y) {
        if (TIFFReadScanline(T, Row.data(), uint32_t(Y), 0) < 0) break;
        Out.insert(Out.end(), Row.begin(), Row.begin() + std::ptrdiff_t(RowBytes));
    }
    TIFFClose(T);
    return Out;
}

TEST(CCITTDecodeOracle, LibtiffStripsDecodeToTheSourceBits) {
    VPL_REQUIRE_TOOL("tiffcp");
    VPL_REQUIRE_TOOL("tiffinfo");
    TIFFSetWarningHandler(nullptr);
    vpltest::TempDir Dir;
    // The images are small and many: tiffcp codes all of them in one run a
    // coding (a directory and one strip each) and tiffinfo reads all the
    // wrappers of a coding in one run, instead of a run of each for every
    // image, where starting the tool was most of the work.
    const std::vector<TImage> All = Images();
    std::vector<std::string> Sources;
    int32_t Tallest = 0;
    for (size_t I = 0; I < All.size(); ++I) {
        Sources.push_back((Dir / ("src" + std::to_string(I) + ".tif")).string());
        vpltest::WriteFile(Sources.back(), PlainTiff(All[I]));
        Tallest = std::max(Tallest, All[I].Height);
    }
    int Checked = 0;
    std::vector<std::string> Refused;
    for (size_t Ci = 0; Ci < std::size(Codings); ++Ci) {
        const TCoding& C = Codings[Ci];
        const std::string Coding =
            C.Tiffcp + std::string(C.Lsb ? " lsb2msb" : "") + (C.Align ? " EncodedByteAlign" : "");
        SCOPED_TRACE(Coding);
        const std::string Coded = (Dir / ("coded" + std::to_string(Ci) + ".tif")).string();
        std::vector<std::string> Args = {"tiffcp", "-r", std::to_string(Tallest), "-c", C.Tiffcp};
        if (C.Lsb) Args.insert(Args.end(), {"-f", "lsb2msb"});
        Args.insert(Args.end(), Sources.begin(), Sources.end());
        Args.push_back(Coded);
        const auto R = vpltest::RunCommand(Args);
        ASSERT_EQ(R.exitCode, 0) << R.err;
        const std::string CodedBytes = vpltest::ReadFile(Coded);
        // The wrappers of this coding, for tiffinfo, with their images.
        std::vector<std::string> Wrappers;
        std::vector<const TImage*> Wrapped;
        for (size_t I = 0; I < All.size(); ++I) {
            const TImage& Im = All[I];
            SCOPED_TRACE(Im.Name);
            const TStrip S = ReadStrip(CodedBytes, I);
            ASSERT_EQ(S.Strips, 1u);
            ASSERT_EQ(S.FillOrder, C.Lsb ? 2u : 1u);
            ASSERT_EQ(S.Compression, C.K < 0 ? 4u : 3u);

            bool Ok = false;
            if (C.Align) {
                ASSERT_NE(S.T4Options & 4, 0u);
            }
            EXPECT_EQ(DecodeOurs(Im, S, C.K, C.Align, Ok), Im.Bits);
            EXPECT_TRUE(Ok);
            ++Checked;

            if (C.K < 0) {
                // One row more than the strip holds: the end-of-block code
                // ends decoding with the rows before it.
                TCCITTByteArray More(Im.Bits.size() + size_t((Im.Width + 7) / 8), 0);
                TVPLCCITTDecoder D(Im.Width, Im.Height + 1, int32_t(S.FillOrder), false, false, 1);
                EXPECT_FALSE(D.DecodeT6(More, S.Data));
                More.resize(Im.Bits.size());
                EXPECT_EQ(More, Im.Bits);
            }
            if (C.Lsb) continue;  // the wrapper always says fill order 1

            // The wrapper of the strip, as the image decoder makes it.
            TPDFTIFFMaker M;
            M.Source = S.Data;
            M.Width = Im.Width;
            M.Height = Im.Height;
            M.Compression = C.K < 0 ? ttCCITT4 : C.K == 0 ? ttCCITT31d : ttCCITT32d;
            M.EncodedByteAlign = (S.T4Options & 4) != 0;
            M.HorizontalDPI = M.VerticalDPI = Im.Width % 2 ? 0 : 96;
            const std::string Wrapper =
                (Dir / ("wrapped" + std::to_string(Ci) + "-" + std::to_string(I) + ".tif")).string();
            vpltest::WriteFile(Wrapper, M.WriteTIFFToString());
            Wrappers.push_back(Wrapper);
            Wrapped.push_back(&Im);
            // libtiff's one-dimensional decoder refuses rows that change
            // colour at (nearly) every pixel, its own strips included: such
            // strips are listed, not compared.
            if (DecodeLibtiff(Coded, Im, I) != Im.Bits) {
                Refused.push_back(Im.Name + " " + C.Tiffcp);
                continue;
            }
            EXPECT_EQ(DecodeLibtiff(Wrapper, Im), Im.Bits);
        }
        if (Wrappers.empty()) continue;
        std::vector<std::string> Info = {"tiffinfo"};
        Info.insert(Info.end(), Wrappers.begin(), Wrappers.end());
        const auto Read = vpltest::RunCommand(Info);
        EXPECT_EQ(Read.exitCode, 0) << Read.err;
        EXPECT_EQ(Read.err.find("Error"), std::string::npos) << Read.err;
        // Each file's part of the listing, from its "File <name>:" line to
        // the next file's.
        for (size_t W = 0; W < Wrappers.size(); ++W) {
            const size_t From = Read.out.find("File " + Wrappers[W] + ":\n");
            const size_t To =
                W + 1 < Wrappers.size() ? Read.out.find("File " + Wrappers[W + 1] + ":\n") : std::string::npos;
            const std::string Part =
                From == std::string::npos ? std::string() : Read.out.substr(From, To - From);
            EXPECT_NE(Part.find("Image Width: " + std::to_string(Wrapped[W]->Width)), std::string::npos)
                << Wrapped[W]->Name << ":\n" << Part;
        }
    }
    EXPECT_GT(Checked, 200);
    for (const std::string& R : Refused)
        std::printf("libtiff refuses its own strip: %s\n", R.c_str());
    EXPECT_LT(Refused.size(), 5u);
}

// Strips with fill bits before each EOL, in a PDF image that says
// EncodedByteAlign as the TIFF import writes it: the page agrees with the
// peers, and our decode of the strip is the source.
TEST(CCITTDecodeOracle, ByteAlignedStripsAgreeWithThePeers) {
    VPL_REQUIRE_TOOL("tiffcp");
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::TRenderCache Cache;
    vpltest::TempDir Dir;
    const std::string Src = (Dir / "src.tif").string(), Coded = (Dir / "coded.tif").string();
    struct TCase {
        const char* Tiffcp;
        int K;
    };
    const TCase Cases[] = {{"g3:1d:fill", 0}, {"g3:2d:fill", 1}};
    std::vector<TImage> Pick;
    for (TImage& Im : Images())
        if (Im.Name == "random 300" || Im.Name == "checkerboard 33" || Im.Name == "1728 halves" ||
            Im.Name == "random width 13")
            Pick.push_back(std::move(Im));
    ASSERT_EQ(Pick.size(), 4u);
    int Index = 0;
    for (const TImage& Im : Pick) {
        vpltest::WriteFile(Src, PlainTiff(Im));
        for (const TCase& C : Cases) {
            const std::string Label = Im.Name + " " + C.Tiffcp + " K " + std::to_string(C.K);
            SCOPED_TRACE(Label);
            const auto R = vpltest::RunCommand(
                {"tiffcp", "-r", std::to_string(Im.Height), "-c", C.Tiffcp, Src, Coded});
            ASSERT_EQ(R.exitCode, 0) << R.err;
            const TStrip S = ReadStrip(vpltest::ReadFile(Coded));
            ASSERT_NE(S.T4Options & 4, 0u);
            bool Ok = false;
            EXPECT_EQ(DecodeOurs(Im, S, C.K, true, Ok), Im.Bits);

            TCCITTParams P;
            P.K = C.K;
            P.Columns = Im.Width;
            P.Rows = Im.Height;
            P.EncodedByteAlign = true;
            TCCITTByteArray Raster;
            DecodeCCITTFax(P, S.Data, Raster);
            EXPECT_EQ(Raster, Im.Bits);

            const std::string W = std::to_string(Im.Width), H = std::to_string(Im.Height);
            const std::string Content = "q " + W + " 0 0 " + H + " 0 0 cm /Im0 Do Q";
            const std::vector<std::string> Objects = {
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + W + " " + H +
                    "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
                "<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content +
                    "\nendstream",
                "<< /Type /XObject /Subtype /Image /Width " + W + " /Height " + H +
                    " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode"
                    " /DecodeParms << /K " + std::to_string(C.K) + " /Columns " + W + " /Rows " + H +
                    " /BlackIs1 true /EncodedByteAlign true /EndOfLine true >> /Length " +
                    std::to_string(S.Data.size()) + " >>\nstream\n" + S.Data + "\nendstream",
            };
            const std::filesystem::path File = Dir / ("aligned" + std::to_string(++Index) + ".pdf");
            vpltest::WriteFile(File, vpltest::PdfFromObjects(Objects, "1.4"));
            vpltest::ExpectPageAgreesWithPeers(Cache, File, 72, "ccitt-aligned-" + std::to_string(Index));
        }
    }
}

}  // namespace
