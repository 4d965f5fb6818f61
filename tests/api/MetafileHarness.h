// What the metafile oracles and the round-trip corpus test share: a
// metafile file made into a one-page PDF through the library interface,
// qpdf's verdict, and the content streams of the saved file checked for
// balanced q/Q and for numbers that are not numbers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/MetafileContentChecks.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/SavedFileKey.h"
#include "tests/support/TestSupport.h"

namespace vpltest::mf {

// The page the picture went onto, in points.
struct TMetafilePage {
    double Width = 0, Height = 0;
};

// AddImageFromFile of the metafile, DrawImage over the whole page, saved to
// Out. The page is Onto's size when given (a page drawn into a metafile
// comes back onto a page of its own size, whatever resolution it was
// recorded at), else the image's size (the frame in points). Page holds the
// size used. False with the step that failed.
inline bool MetafileToPdf(const std::filesystem::path& File, const std::filesystem::path& Out,
                          TMetafilePage& Page, std::string& Why,
                          const TMetafilePage* Onto = nullptr) {
    velmo::TVelmoPDF Lib;
    Lib.NewDocument();
    const int32_t Added = Lib.AddImageFromFile(Wide(File), 0);
    ErrorCodeAfter(Lib, "AddImageFromFile", File.string());
    if (Added == 0) {
        Why = "AddImageFromFile refused it";
        return false;
    }
    if (Onto) {
        Page = *Onto;
    } else {
        Page.Width = Lib.ImageWidth();
        Page.Height = Lib.ImageHeight();
    }
    if (!(Page.Width > 0) || !(Page.Height > 0)) {
        Why = "page size " + std::to_string(Page.Width) + " x " + std::to_string(Page.Height);
        return false;
    }
    Lib.SetPageDimensions(Page.Width, Page.Height);
    const int32_t Drawn = Lib.DrawImage(0, Page.Height, Page.Width, Page.Height);
    ErrorCodeAfter(Lib, "DrawImage", File.string());
    if (Drawn == 0) {
        Why = "DrawImage failed";
        return false;
    }
    // Fixed dates, as any caller may set them, instead of the time of the
    // save: the file is then the same on every run but for its identifier,
    // and qpdf's check of it is kept (QpdfComplaint).
    Lib.SetInformation(velmo::kInfoCreationDate, u"D:20260101000000Z");
    Lib.SetInformation(velmo::kInfoModDate, u"D:20260101000000Z");
    const int32_t Saved = Lib.SaveToFile(Wide(Out));
    ErrorCodeAfter(Lib, "SaveToFile", File.string());
    if (Saved == 0) {
        Why = "not saved";
        return false;
    }
    return true;
}

// Empty when qpdf --check finds the file clean, else its complaint. The
// answer is kept by the file's bytes but for its identifier, which the
// library draws anew for every new document and the check does not show.
inline std::string QpdfComplaint(const std::filesystem::path& Pdf) {
    const std::string Key = SavedFileKey(Pdf, {}, FileIdStrings(ReadFile(Pdf)));
    const CommandResult R = CachedToolRun({"qpdf", "--check", Pdf.string()}, 60, {Pdf}, 0, {Key});
    if (R.exitCode == 0) return "";
    return "qpdf --check exit " + std::to_string(R.exitCode) + ": " + OneLine(R.out + R.err, 300);
}

// The content streams of the file's forms and tiling patterns and of its
// pages, decoded by qpdf (QDF form, no object streams). Images and font
// files are left out. Empty with Why set when qpdf cannot rewrite it.
inline std::vector<std::string> ContentStreams(const std::filesystem::path& Pdf,
                                               const std::filesystem::path& Qdf, std::string& Why) {
    std::vector<std::string> Out;
    const CommandResult R = RunCommand({"qpdf", "--qdf", "--object-streams=disable",
                                        "--decode-level=generalized", Pdf.string(), Qdf.string()},
                                       60);
    if (R.exitCode != 0 && R.exitCode != 3) {
        Why = "qpdf --qdf: " + OneLine(R.err, 200);
        return Out;
    }
    const std::string Text = ReadFile(Qdf);
    size_t At = 0;
    while (true) {
        const size_t Obj = Text.find(" obj\n", At);
        if (Obj == std::string::npos) break;
        const size_t End = Text.find("\nendobj", Obj);
        if (End == std::string::npos) break;
        const std::string_view Body(Text.data() + Obj, End - Obj);
        At = End + 7;
        const size_t S = Body.find(">>\nstream\n");
        if (S == std::string_view::npos) continue;
        const std::string_view Dict = Body.substr(0, S);
        const bool Form = Dict.find("/Subtype /Form") != std::string_view::npos;
        const bool Pattern = Dict.find("/PatternType 1") != std::string_view::npos;
        // QDF marks page contents with a comment before the object.
        const size_t Mark = Text.rfind("%% Contents for page", Obj);
        const bool PageContent = Mark != std::string::npos && Text.find(" obj\n", Mark) == Obj;
        if (!Form && !Pattern && !PageContent) continue;
        const size_t DataStart = S + 10;
        size_t DataEnd = Body.rfind("\nendstream");
        if (DataEnd == std::string_view::npos || DataEnd < DataStart) DataEnd = Body.size();
        Out.emplace_back(Body.substr(DataStart, DataEnd - DataStart));
    }
    if (Out.empty()) Why = "no content stream found";
    return Out;
}

// Empty when every content stream of the file is balanced and finite, else
// what is wrong.
inline std::string ContentComplaint(const std::filesystem::path& Pdf, const std::filesystem::path& Qdf) {
    std::string Why;
    const std::vector<std::string> Streams = ContentStreams(Pdf, Qdf, Why);
    if (Streams.empty()) return Why;
    for (size_t I = 0; I < Streams.size(); ++I) {
        if (!ContentBalanced(Streams[I])) return "content stream " + std::to_string(I) + " has unbalanced q/Q";
        if (ContentHasNonFinite(Streams[I]))
            return "content stream " + std::to_string(I) + " holds a non-finite number";
    }
    return "";
}

}  // namespace vpltest::mf
