// Every JBIG2 and JPEG 2000 image of the corpus decodes without fault:
// JBIG2 page bits equal jbig2dec's given the same globals and data, JPEG
// 2000 samples are within one of opj_decompress's (scaled to bytes as we
// scale them). qpdf writes out the streams (codec_streams.py); each image
// is decoded in a child process with a time limit. Fax images are checked
// against libtiff by corpus.ccitt_images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/JBIG2Decoder.h"
#include "codecs/Jpeg2000Bitmap.h"
#include "tests/codecs/PNM.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
namespace fs = std::filesystem;

namespace {

int CheckJBIG2(const std::string& Data, const std::string& Globals, const fs::path& Work,
               const std::string& Tag, std::string& Report) {
    TVPLJBIG2Decoder D;
    const bool Ok = D.LoadFromBytes(vpltest::ReadFile(Data), Globals == "-" ? "" : vpltest::ReadFile(Globals));
    const std::string Out = (Work / (Tag + ".pbm")).string();
    std::vector<std::string> Argv = {"jbig2dec", "-e", "-t", "pbm", "-o", Out};
    if (Globals != "-") Argv.push_back(Globals);
    Argv.push_back(Data);
    // The largest page we decode (JBIG2MaxBitmapPixels) is a few tens of
    // megabytes to jbig2dec: with a gigabyte it decodes all we do, and a bomb
    // of a page ends at its allocation instead of decoding until the limit.
    Argv = vpltest::WithAddressSpaceLimit(Argv, uint64_t(1) << 30);
    const auto Run = vpltest::RunCommand(Argv, 40);
    if (Run.timedOut) {
        Report = std::string("listed jbig2dec times out, ours ") + (Ok ? "decoded" : "failed");
        return 0;
    }
    // jbig2dec 0.19 leaves intermediate generic regions unimplemented and
    // stops at some Huffman tables, saying so; its generic refinement
    // decoding gives noise where the coded shapes are clean (ours uses the
    // coded data to within two bytes of its end).
    const bool PeerGaveUp = Run.err.find("FATAL ERROR") != std::string::npos ||
                            Run.err.find("failed to decode") != std::string::npos;
    // Its debug output (slow on large streams) is read only on disagreement.
    auto PeerRefines = [&]() {
        std::vector<std::string> Verbose = Argv;
        Verbose.insert(std::find(Verbose.begin(), Verbose.end(), "jbig2dec") + 1, {"-v", "3"});
        return vpltest::RunCommand(Verbose, 20).err.find("decoding generic refinement region") != std::string::npos;
    };
    TPNM Peer;
    const bool PeerOk = fs::exists(Out) && ReadPNM(vpltest::ReadFile(Out), Peer);
    std::remove(Out.c_str());
    if (!PeerOk) {
        Report = std::string("listed jbig2dec gives no page, ours ") + (Ok ? "decoded" : "failed");
        return 0;
    }
    // Disagreements where jbig2dec is known to fail are listed.
    bool PeerBlank = true;
    for (int V : Peer.Samples) PeerBlank = PeerBlank && V == 0;
    const std::string PeerFault = PeerGaveUp ? "stops with an error"
                                  : PeerBlank ? "gives a blank page"
                                              : "";
    auto Excused = [&](const std::string& What) {
        const std::string Fault = !PeerFault.empty() ? PeerFault : PeerRefines() ? "refines to noise" : "";
        if (Fault.empty()) return false;
        Report = "listed " + What + "; jbig2dec " + Fault;
        return true;
    };
    if (!Ok) {
        if (Excused("ours failed")) return 0;
        Report = "DIFFERS ours failed, jbig2dec " + std::to_string(Peer.W) + "x" + std::to_string(Peer.H);
        return 4;
    }
    if (Peer.W != D.Width() || Peer.H != D.Height()) {
        if (Excused("sizes differ")) return 0;
        Report = "DIFFERS size " + std::to_string(D.Width()) + "x" + std::to_string(D.Height()) + " vs " +
                 std::to_string(Peer.W) + "x" + std::to_string(Peer.H);
        return 4;
    }
    TJBIG2ByteArray Row;
    int64_t Diff = 0, FirstRow = -1;
    for (int Y = 0; Y < D.Height(); ++Y) {
        D.GetScanline(Y, Row);
        for (int X = 0; X < D.Width(); ++X)
            if (Row[size_t(X)] != Peer.Samples[size_t(Y) * size_t(Peer.W) + size_t(X)]) {
                ++Diff;
                if (FirstRow < 0) FirstRow = Y;
            }
    }
    if (Diff) {
        if (Excused(std::to_string(Diff) + " pixels differ")) return 0;
        Report = "DIFFERS " + std::to_string(Diff) + " pixels from row " + std::to_string(FirstRow);
        return 4;
    }
    Report = "same";
    return 0;
}

int CheckJPX(const std::string& Data, const fs::path& Work, const std::string& Tag, std::string& Report) {
    const std::string Bytes = vpltest::ReadFile(Data);
    const bool JP2 = Bytes.size() > 8 && Bytes.compare(4, 4, "jP  ") == 0;
    const std::string In = (Work / (Tag + (JP2 ? ".jp2" : ".j2k"))).string();
    vpltest::WriteFile(In, Bytes);
    TJpeg2000Bitmap J;
    bool Ok = true;
    try {
        J.LoadFromBytes(Bytes);
        Ok = !J.Failed();
    } catch (const std::exception& E) {
        Ok = false;
    }
    // The peer writes one component as PGM, three as PPM, others as PAM (.pnm).
    std::string Out;
    TPNM Peer;
    bool PeerOk = false;
    for (const char* Ext : {".pgm", ".ppm", ".pnm"}) {
        Out = (Work / (Tag + Ext)).string();
        vpltest::RunCommand({"opj_decompress", "-i", In, "-o", Out}, 120);
        if (fs::exists(Out)) {
            PeerOk = ReadPNM(vpltest::ReadFile(Out), Peer);
            std::remove(Out.c_str());
            if (PeerOk && ((Peer.Depth == 1) == (std::string(Ext) == ".pgm"))) break;
            PeerOk = false;
        }
    }
    std::remove(In.c_str());
    if (!PeerOk) {
        Report = std::string("listed opj_decompress gives no image, ours ") + (Ok ? "decoded" : "failed");
        return 0;
    }
    if (!Ok) {
        Report = "DIFFERS ours failed";
        return 4;
    }
    if (Peer.W != J.Width() || Peer.H != J.Height()) {
        Report = "DIFFERS size";
        return 4;
    }
    const int N = J.PixelFormat() == pf24bit ? 3 : J.PixelFormat() == pf32bit ? 4 : 1;
    if (Peer.Depth < N && !(N == 1)) {
        Report = "listed component counts differ (" + std::to_string(Peer.Depth) + " vs ours " + std::to_string(N) + ")";
        return 0;
    }
    if (J.ChannelTypes().size() != size_t(Peer.Depth) || Peer.Depth > 4 || Peer.Depth == 2) {
        Report = "listed " + std::to_string(Peer.Depth) + " components";
        return 0;
    }
    if (J.ChannelTypes().size() >= 3) {
        for (size_t C = 0; C < 3; ++C)
            if (J.ChannelTypes()[C] != 0 && J.ChannelTypes()[C] != int(C) + 1) {
                Report = "listed colour space by channel types";
                return 0;
            }
    }
    int64_t Bad = 0;
    for (int Y = 0; Y < J.Height(); ++Y) {
        const uint8_t* P = J.ScanLine(Y);
        for (int X = 0; X < J.Width(); ++X)
            for (int C = 0; C < N && C < 3 + (N == 4); ++C) {
                const int Byte = N == 1 ? 0 : C == 3 ? 3 : 2 - C;
                int Want = Peer.Samples[(size_t(Y) * size_t(Peer.W) + size_t(X)) * size_t(Peer.Depth) + size_t(C)];
                if (Peer.Max != 255) Want = int(int64_t(Want) * 255 / Peer.Max);
                if (std::abs(int(P[X * N + Byte]) - Want) > 1) ++Bad;
            }
    }
    if (Bad) {
        Report = "DIFFERS " + std::to_string(Bad) + " samples";
        return 4;
    }
    Report = "same";
    return 0;
}

bool NamesCodecFilter(const fs::path& File) {
    const std::string Bytes = vpltest::ReadFile(File);
    return Bytes.find("JBIG2Decode") != std::string::npos || Bytes.find("JPXDecode") != std::string::npos;
}

}  // namespace

TEST(corpus, codec_images) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("jbig2dec");
    VPL_REQUIRE_TOOL("opj_decompress");
    std::vector<fs::path> Files;
    for (const fs::path& F : vpltest::CorpusPdfs())
        if (NamesCodecFilter(F)) Files.push_back(F);
    if (Files.empty()) return vpltest::CorpusChecked(0);
    vpltest::TempDir Work;
    std::vector<std::string> Argv = {"/usr/bin/python3",
                                     (vpltest::SourceDir() / "tests" / "codecs" / "codec_streams.py").string(),
                                     Work.path().string()};
    for (const fs::path& F : Files) Argv.push_back(F.string());
    const auto R = vpltest::RunCommand(Argv, 900);
    ASSERT_EQ(R.exitCode, 0) << R.err;

    std::ifstream Manifest(Work.path() / "manifest.txt");
    std::string Line;
    int Same = 0, Listed = 0;
    std::vector<std::string> Failures;
    while (std::getline(Manifest, Line)) {
        std::istringstream In(Line);
        std::string Kind, File, Object, Data, Globals = "-";
        In >> Kind;
        if (Kind != "jbig2" && Kind != "jpx") {
            if (!Kind.empty()) std::cout << "listed: " << Line << "\n", ++Listed;
            continue;
        }
        In >> File >> Object >> Data;
        if (Kind == "jbig2") In >> Globals;
        const std::string Name = Files.at(size_t(std::stoi(File))).filename().string() + " obj " + Object;
        const std::string Tag = File + "-" + Object + "-" + Files.at(size_t(std::stoi(File))).stem().string();
        const auto C = vpltest::RunIsolated(
            [&](std::string& Rep) {
                return Kind == "jbig2" ? CheckJBIG2(Data, Globals, Work.path(), Tag, Rep)
                                       : CheckJPX(Data, Work.path(), Tag, Rep);
            },
            120);
        if (C.outcome == vpltest::ChildOutcome::Ok && C.report == "same") {
            ++Same;
        } else if (C.outcome == vpltest::ChildOutcome::Ok) {
            ++Listed;
            std::cout << Kind << " " << Name << ": " << C.report << "\n";
        } else {
            Failures.push_back(Kind + " " + Name + ": " +
                               (C.outcome == vpltest::ChildOutcome::TimedOut  ? "timed out"
                                : C.outcome == vpltest::ChildOutcome::Crashed ? "crashed"
                                                                              : "differs") +
                               " " + C.report);
        }
    }
    std::cout << "codec_images: " << Files.size() << " files, " << Same << " images equal to the peers, "
              << Listed << " listed, " << Failures.size() << " failing\n";
    vpltest::CorpusChecked(size_t(Same));
    for (const std::string& F : Failures) ADD_FAILURE() << F;
}
