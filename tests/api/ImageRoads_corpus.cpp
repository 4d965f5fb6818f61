// Every tenth corpus file (by sorted name), each in a child with 60 s: its
// largest image up to 4 Mpx is written as TIFF by pdfimages, rewritten by
// kind with tiffcp (G4 and PackBits for 1-bit images; LZW with predictor 2,
// zip, JPEG and 64 × 64 tiles for the others) and as BMP, and each file is
// built into a PDF that qpdf finds clean and whose pixels equal the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace {

constexpr double kImageFileTimeout = 60;
constexpr int64_t kCorpusMaxPixels = 4000000;

std::string CorpusConvert() { return fs::exists("/usr/local/bin/convert") ? "/usr/local/bin/convert" : "/usr/bin/convert"; }

// The tools' answers on the corpus file, the image taken out of it and the
// files built from that image are kept by the content of the files they
// read (the same from run to run), so a later run reads them instead of
// starting the tools again. Our PDF files hold the time they were made:
// the tools that read them run every time.

// Source is a file's path, with a frame number ("[0]") or without.
bool CorpusRaster(const std::string& Source, const fs::path& Png, vpltest::TRgbRaster& Out) {
    const fs::path Input = Source.substr(0, Source.rfind("[0]") == Source.size() - 3
                                                ? Source.size() - 3
                                                : Source.size());
    auto R = vpltest::CachedToolFilesRun({CorpusConvert(), Source, "-alpha", "off", "-colorspace",
                                          "sRGB", "-depth", "8", "-type", "TrueColor",
                                          "PNG24:" + Png.string()},
                                         120, {Input}, Png);
    std::string Why;
    return R.exitCode == 0 && vpltest::ReadPngRaster(Png, Out, &Why);
}


// The largest image of the file up to the pixel limit: its page, or 0.
int LargestImagePage(const fs::path& File, int64_t& Pixels) {
    auto R = vpltest::CachedToolRun({"pdfimages", "-list", File.string()}, 30, {File});
    std::istringstream In(R.out);
    std::string Line;
    int Best = 0;
    Pixels = 0;
    while (std::getline(In, Line)) {
        std::istringstream L(Line);
        std::string Page, Num, Type, W, H;
        if (!(L >> Page >> Num >> Type >> W >> H) || Type != "image") continue;
        const int64_t P = std::atoll(W.c_str()) * std::atoll(H.c_str());
        if (P > Pixels && P <= kCorpusMaxPixels) {
            Pixels = P;
            Best = std::atoi(Page.c_str());
        }
    }
    return Best;
}

std::string CorpusTiffSummary(const fs::path& File) {
    auto R = vpltest::CachedToolRun({"tiffinfo", File.string()}, 120, {File});
    std::string S;
    std::istringstream In(R.out);
    std::string Line;
    while (std::getline(In, Line))
        for (const char* Key : {"Bits/Sample", "Samples/Pixel", "Compression Scheme", "Photometric"})
            if (Line.find(Key) != std::string::npos) S += (S.empty() ? "" : ", ") + Line.substr(Line.find_first_not_of(' '));
    return S;
}

// The first directory's fields as tiffinfo prints them ("Bits/Sample" ->
// "8"); repeated fields keep their first value.
std::map<std::string, std::string> TiffFields(const fs::path& File) {
    auto R = vpltest::CachedToolRun({"tiffinfo", File.string()}, 120, {File});
    std::map<std::string, std::string> Fields;
    std::istringstream In(R.out);
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.rfind("TIFF Directory", 0) == 0 && !Fields.empty()) break;
        const size_t Colon = Line.find(": ");
        if (Colon == std::string::npos) continue;
        const size_t Start = Line.find_first_not_of(' ');
        Fields.emplace(Line.substr(Start, Colon - Start), Line.substr(Colon + 2));
    }
    return Fields;
}

// The import gives no reason for a refusal, only 0: the rule that refused
// a file is found here from its fields, in the order the import tests them.
std::string TiffRefusalRule(const fs::path& File) {
    const auto Fields = TiffFields(File);
    auto Get = [&](const char* Key) {
        const auto It = Fields.find(Key);
        return It == Fields.end() ? std::string() : It->second;
    };
    auto Has = [&](const char* Key, const char* Text) {
        return Get(Key).find(Text) != std::string::npos;
    };
    const std::string Compression = Get("Compression Scheme"),
                      Photometric = Get("Photometric Interpretation");
    const int Bits = Get("Bits/Sample").empty() ? 1 : std::atoi(Get("Bits/Sample").c_str());
    const int Samples = Get("Samples/Pixel").empty() ? 1 : std::atoi(Get("Samples/Pixel").c_str());
    if (Compression == "Old-style JPEG") return "old-style JPEG";
    if (Has("Planar Configuration", "separate") && Samples > 1)
        return "planar page of several samples";
    if (Compression == "JPEG")
        return "a JPEG strip the DCT filter does not take (size, depth or frame)";
    static const char* const Roads[] = {"None",         "CCITT Group 3", "CCITT Group 4", "LZW",
                                        "AdobeDeflate", "Deflate",       "PackBits"};
    if (std::find(std::begin(Roads), std::end(Roads), Compression) == std::end(Roads))
        return "compression \"" + Compression + "\" has no road";
    if (Bits != 1 && Bits != 2 && Bits != 4 && Bits != 8 && Bits != 16)
        return std::to_string(Bits) + "-bit samples";
    if (!Get("Predictor").empty() && !Has("Predictor", "none") && !Has("Predictor", "horizontal"))
        return "predictor " + Get("Predictor");
    int Colors = 0;
    if (Photometric == "min-is-white" || Photometric == "min-is-black" ||
        Has("Photometric Interpretation", "palette"))
        Colors = 1;
    else if (Photometric == "RGB color")
        Colors = 3;
    else if (Photometric == "separated")
        Colors = 4;
    if (Colors == 0)
        return "photometric \"" + Photometric + "\" that no device space takes as stored";
    if (Samples < Colors) return "fewer samples than colours";
    if (Compression.rfind("CCITT", 0) == 0 && (Bits != 1 || Samples != 1))
        return "CCITT page of more than one bit";
    if (Colors == 1 && Has("Photometric Interpretation", "palette") && Bits > 8)
        return "palette of 16-bit indices";
    return "no rule of the fields: missing or short strip data, or an empty decode";
}

// The same for a BMP file: the bitmap reader is the only one that refuses.
std::string BmpRefusalRule(const fs::path& File) {
    const std::string D = vpltest::ReadFile(File);
    auto LE = [&](size_t At, int Bytes) {
        uint32_t V = 0;
        for (int I = Bytes - 1; I >= 0; --I)
            V = V << 8 | (At + I < D.size() ? uint8_t(D[At + I]) : 0);
        return V;
    };
    return "the bitmap reader refused a " + std::to_string(LE(28, 2)) + "-bit BMP of compression " +
           std::to_string(LE(30, 4)) + " and header size " + std::to_string(LE(14, 4));
}

// 0 when every variant that was built is clean and equals its source.
int CheckFile(const fs::path& File, std::string& Report) {
    vpltest::TempDir Dir;
    int64_t Pixels = 0;
    const int Page = LargestImagePage(File, Pixels);
    if (Page == 0) {
        Report = "no image";
        return 0;
    }
    const std::string P = std::to_string(Page);
    vpltest::CachedToolFilesRun(
        {"pdfimages", "-tiff", "-f", P, "-l", P, File.string(), (Dir / "x").string()}, 30, {File},
        Dir / "x");
    // The page's image of that size.
    fs::path Source;
    for (const auto& E : fs::directory_iterator(Dir.path())) {
        if (E.path().extension() != ".tif") continue;
        auto Id = vpltest::CachedToolFilesRun(
            {"identify", "-format", "%w %h\n", E.path().string() + "[0]"}, 120, {E.path()}, {});
        int64_t W = 0, H = 0;
        std::istringstream(Id.out) >> W >> H;
        if (W * H == Pixels) Source = E.path();
    }
    if (Source.empty()) {
        Report = "no TIFF of the image";
        return 0;
    }
    const auto SourceFields = TiffFields(Source);
    const auto SourceBits = SourceFields.find("Bits/Sample");
    const bool OneBit = SourceBits != SourceFields.end() && SourceBits->second == "1";
    struct TVariant {
        std::string Name;
        std::vector<std::string> Tiffcp;  // empty: BMP through ImageMagick
        bool Lossy = false;
    };
    std::vector<TVariant> Variants;
    if (OneBit)
        Variants = {{"g4", {"-c", "g4"}}, {"packbits", {"-c", "packbits"}}};
    else
        Variants = {{"lzw2", {"-c", "lzw:2"}},
                    {"zip", {"-c", "zip"}},
                    // JPEG strips hold a whole number of sample blocks.
                    {"jpeg", {"-c", "jpeg", "-r", "64"}, true},
                    {"tiles", {"-c", "zip", "-t", "-w", "64", "-l", "64"}}};
    Variants.push_back({"bmp", {}});
    vpltest::TRgbRaster Reference;
    if (!CorpusRaster(Source.string() + "[0]", Dir / "reference.png", Reference)) {
        Report = "source unreadable";
        return 0;
    }
    int Bad = 0;
    for (const TVariant& V : Variants) {
        const fs::path Out = Dir / (V.Name + (V.Tiffcp.empty() ? ".bmp" : ".tif"));
        std::vector<std::string> Argv;
        if (V.Tiffcp.empty()) {
            Argv = {CorpusConvert(), Source.string() + "[0]", "-alpha", "off", "BMP3:" + Out.string()};
        } else {
            Argv = {"tiffcp"};
            Argv.insert(Argv.end(), V.Tiffcp.begin(), V.Tiffcp.end());
            Argv.push_back(Source.string());
            Argv.push_back(Out.string());
        }
        const vpltest::CommandResult Written = vpltest::CachedToolFilesRun(Argv, 120, {Source}, Out);
        if (Written.exitCode != 0 || !fs::exists(Out)) {
            // The tool's own first complaint says why (a JPEG of a palette
            // or 16-bit image, say).
            std::string Why = Written.err.substr(0, Written.err.find('\n'));
            Report += V.Name + ": not written (" + vpltest::OneLine(Why, 120) + "); ";
            continue;
        }
        const fs::path Pdf = Dir / (V.Name + ".pdf");
        int32_t W = 0, H = 0;
        {
            TVelmoPDF Lib;
            Lib.NewDocument();
            const int32_t Added = Lib.AddImageFromFile(vpltest::Wide(Out), 0);
            vpltest::ErrorCodeAfter(Lib, "AddImageFromFile", Out.string());
            if (Added == 0) {
                Report += V.Name + ": refused: " +
                          (V.Tiffcp.empty()
                               ? BmpRefusalRule(Out)
                               : TiffRefusalRule(Out) + " (" + CorpusTiffSummary(Out) + ")") +
                          "; ";
                continue;
            }
            W = Lib.ImageWidth();
            H = Lib.ImageHeight();
            Lib.SetPageDimensions(W, H);
            Lib.DrawImage(0, H, W, H);
            Lib.SaveToFile(vpltest::Wide(Pdf));
            vpltest::ErrorCodeAfter(Lib, "DrawImage and SaveToFile", Out.string());
        }
        auto Check = vpltest::RunCommand({"qpdf", "--check", Pdf.string()});
        if (Check.exitCode != 0) {
            Report += V.Name + ": qpdf " + std::to_string(Check.exitCode) + "; ";
            ++Bad;
            continue;
        }
        // One image of the page's size is the image itself; anything else is
        // a form of strips or tiles, judged through our page raster.
        auto List = vpltest::RunCommand({"pdfimages", "-list", Pdf.string()});
        size_t Images = 0;
        {
            std::istringstream In(List.out);
            std::string Line;
            bool WholePage = false;
            while (std::getline(In, Line)) {
                std::istringstream L(Line);
                std::string Pg, Num, Type, IW, IH;
                if (!(L >> Pg >> Num >> Type >> IW >> IH) || Type != "image") continue;
                ++Images;
                WholePage = std::atoi(IW.c_str()) == W && std::atoi(IH.c_str()) == H;
            }
            if (!WholePage) Images = 0;
        }
        vpltest::TRgbRaster Got;
        vpltest::TLosslessFigures F;
        if (Images == 1) {
            vpltest::RunCommand({"pdfimages", "-png", Pdf.string(), (Dir / ("e" + V.Name)).string()});
            if (!CorpusRaster((Dir / ("e" + V.Name + "-000.png")).string(), Dir / "got.png", Got)) {
                Report += V.Name + ": pdfimages wrote nothing; ";
                ++Bad;
                continue;
            }
        } else {
            std::string Error;
            if (!vpltest::RenderFilePageToPng(Pdf, 1, 72, Got, Error)) {
                Report += V.Name + ": not rendered; ";
                ++Bad;
                continue;
            }
        }
        F = vpltest::LosslessFigures(Got, Reference);
        const bool Same = V.Lossy ? vpltest::CompareRenders(Got, Reference).similar
                          : Images == 1 ? F.sameSize && F.mean == 0
                                        : vpltest::IsLosslessMatch(F);
        if (!Same) {
            Report += V.Name + ": differs (mean " + std::to_string(F.mean) + ", far " +
                      std::to_string(F.farShare) + "); ";
            ++Bad;
        } else {
            Report += V.Name + ": ok; ";
        }
    }
    return Bad ? 1 : 0;
}

TEST(corpus, image_roads) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdfimages");
    VPL_REQUIRE_TOOL("tiffcp");
    VPL_REQUIRE_TOOL("qpdf");
    const auto All = vpltest::CorpusPdfs();
    std::vector<std::string> Failures, Notes;
    std::map<std::string, int> Counts;
    std::vector<fs::path> Files;
    for (size_t I = 0; I < All.size(); I += 10) Files.push_back(All[I]);
    // The files run in turn in batch children, each with its own limit: a
    // child that has asked a tool for its identity (the key of its kept
    // answers) asks no more.
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatch(
        Files.size(), [&](size_t I, std::string& Report) { return CheckFile(Files[I], Report); },
        kImageFileTimeout);
    for (size_t I = 0; I < Files.size(); ++I) {
        const std::string Rel = fs::relative(Files[I], vpltest::CorpusDir()).string();
        const vpltest::ChildResult& Child = Children[I];
        ++Counts["files"];
        switch (Child.outcome) {
            case vpltest::ChildOutcome::Ok:
            case vpltest::ChildOutcome::Failed: {
                for (const char* Word : {": ok", ": refused", ": differs", ": not written"}) {
                    for (size_t At = 0; (At = Child.report.find(Word, At)) != std::string::npos; ++At)
                        ++Counts[Word + 2];
                }
                // A file whose images gave a variant to compare.
                if (Child.report.find(": ok") != std::string::npos ||
                    Child.report.find(": differs") != std::string::npos)
                    ++Counts["compared"];
                if (Child.report.find("refused") != std::string::npos ||
                    Child.report.find("not written") != std::string::npos ||
                    Child.report == "no TIFF of the image" || Child.report == "source unreadable")
                    Notes.push_back(Rel + ": " + Child.report);
                if (Child.outcome == vpltest::ChildOutcome::Failed)
                    Failures.push_back(Rel + ": " + Child.report);
                break;
            }
            case vpltest::ChildOutcome::Crashed:
                Failures.push_back(Rel + ": crashed (exit " + std::to_string(Child.exitCode) + ")\n" +
                                   Child.report.substr(0, 2000));
                break;
            case vpltest::ChildOutcome::TimedOut:
                Failures.push_back(Rel + ": timed out after 60 s");
                break;
        }
    }
    std::string List;
    for (const std::string& F : Failures) List += "  " + F + "\n";
    std::cout << Counts["files"] << " files, " << Counts["compared"] << " with variants compared; variants ok " << Counts["ok"] << ", refused "
              << Counts["refused"] << ", not written by the tools " << Counts["not written"]
              << ", differing " << Counts["differs"] << "\n";
    for (const std::string& N : Notes) std::cout << "  " << N << "\n";
    std::cout << List;
    EXPECT_TRUE(Failures.empty()) << List;
    vpltest::CorpusChecked(size_t(Counts["compared"]));
}

}  // namespace
}  // namespace velmo
