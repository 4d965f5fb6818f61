// What the public class answers, as its header promises it: each case
// states the return value and the last error code of one call, and what the
// call left on disk, so a later change cannot drift from what callers were
// told. Requests nobody can fill are refused, never reported as success.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& P) { return P.u16string(); }

// A one-page file and a file whose page tree is empty (it loads, with no
// page to draw).
std::string OnePage() {
    return vpltest::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
         "<< /Length 23 >>\nstream\n0 0 1 rg 0 0 50 50 re f\nendstream"});
}
std::string NoPages() {
    return vpltest::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

struct TCase {
    const char* Name;
    std::string Source;  // the document loaded first ("" keeps the blank one)
    // The call, given the library and a file name in a fresh folder.
    std::function<int32_t(velmo::TVelmoPDF&, const fs::path&)> Call;
    int32_t Result;
    int32_t Code;
    bool FileLeft;
};

TEST(oracle, api_contract) {
    vpltest::TempDir Tmp;
    const fs::path Source = Tmp / "one.pdf";
    vpltest::WriteFile(Source, OnePage());
    const auto DARender = [&](velmo::TVelmoPDF& L, const fs::path& Out, int32_t Format,
                              double DPI) {
        const int32_t H = L.DAOpenFile(Wide(Source), u"");
        if (H == 0) return -1;
        return L.DARenderPageToFile(H, L.DAFindPage(H, 1), Format, DPI, Wide(Out));
    };
    const std::vector<TCase> Cases = {
        // Page images: a format the library has no writer for, a resolution
        // of nothing, a document with no page. No file is left behind.
        {"page in a format that does not exist", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 1, 77, Wide(F));
         },
         0, 0, false},
        {"page in a negative format", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 1, -1, Wide(F));
         },
         0, 0, false},
        {"page at 0 dpi", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(0, 1, 5, Wide(F));
         },
         0, 0, false},
        {"page at -72 dpi", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(-72, 1, 5, Wide(F));
         },
         0, 0, false},
        {"page at 72 dpi scaled to 0", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             L.SetRenderScale(0);
             return L.RenderPageToFile(72, 1, 5, Wide(F));
         },
         0, 0, false},
        {"page of a document without pages", NoPages(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 1, 5, Wide(F));
         },
         0, 0, false},
        {"document in a format that does not exist", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderDocumentToFile(72, 1, 1, 77, Wide(F));
         },
         0, 0, false},
        {"document at 0 dpi", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderDocumentToFile(0, 1, 1, 5, Wide(F));
         },
         0, 0, false},
        // A document without pages has nothing to write: done, and nothing
        // written.
        {"document without pages", NoPages(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderDocumentToFile(72, 1, 1, 5, Wide(F));
         },
         1, 0, false},
        {"direct-access page in a format that does not exist", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) { return DARender(L, F, 77, 72); }, 0, 0,
         false},
        {"direct-access page at 0 dpi", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) { return DARender(L, F, 5, 0); }, 0, 0, false},
        // The reference cases: what is asked for is written.
        {"page as PNG", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 1, 5, Wide(F));
         },
         1, 0, true},
        {"direct-access page as PNG", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) { return DARender(L, F, 5, 72); }, 1, 0, true},

        // Code 128 takes characters 32..126: one outside fails without a
        // code, even where the 8-bit text would stand a "?" for it.
        {"Code 128 of a Chinese character", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.DrawBarcode(10, 500, 200, 50, u"\u4e2d", 3, 0);
         },
         0, 0, false},
        {"Code 128 of a character beyond Latin-1 among letters", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.DrawBarcode(10, 500, 200, 50, u"AB\u20acC", 3, 0);
         },
         0, 0, false},
        {"Code 128 width of a Chinese character", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.GetBarcodeWidth(1, u"\u4e2d", 3) == 0.0 ? 0 : 1;
         },
         0, 0, false},
        {"Code 128 of letters", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.DrawBarcode(10, 500, 200, 50, u"ABC-123", 3, 0);
         },
         1, 0, false},

        // A font asked for by a family name that is not installed is not
        // built: no other face goes into the document under that name.
        {"subsetted TrueType font of a family not installed", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddTrueTypeSubsettedFont(u"No Such Family Anywhere", u"abc", 0);
         },
         0, 0, false},
        {"subsetted font of a family not installed", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddSubsettedFont(u"No Such Family Anywhere", 1, u"abc");
         },
         0, 0, false},
        {"TrueType font of a family not installed, embedded", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddTrueTypeFont(u"No Such Family Anywhere [Bold]", 1);
         },
         0, 0, false},
        {"subsetted TrueType font of an installed family", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddTrueTypeSubsettedFont(u"DejaVu Sans", u"abc", 0) != 0 ? 1 : 0;
         },
         1, 0, false},
        {"subsetted TrueType font of a family by its stand-in's name, bold", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddTrueTypeSubsettedFont(u"Arial [Bold]", u"abc", 0) != 0 ? 1 : 0;
         },
         1, 0, false},
    };
    int Index = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        velmo::TVelmoPDF Lib;
        if (!C.Source.empty()) {
            ASSERT_EQ(Lib.LoadFromString(C.Source, u""), 1);
        }
        const fs::path Folder = Tmp / ("case" + std::to_string(Index++));
        fs::create_directories(Folder);
        const fs::path Out = Folder / "out.png";
        EXPECT_EQ(C.Call(Lib, Out), C.Result);
        EXPECT_EQ(Lib.LastErrorCode(), C.Code);
        // RenderDocumentToFile numbers its files: whatever it wrote is in
        // the folder.
        EXPECT_EQ(!fs::is_empty(Folder), C.FileLeft);
    }
}

}  // namespace
