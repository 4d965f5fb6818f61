// What the public class answers, as its header promises it: each case
// states the return value and the last error code of one call, and what the
// call left on disk, so a later change cannot drift from what callers were
// told. Requests nobody can fill are refused, never reported as success.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/modules/Modules.h"
#include "tests/direct/SignFiles.h"
#include "tests/platform/MappedLibraries.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& P) { return P.u16string(); }

// The name of P followed by a NUL and more: the system would read it as P.
std::u16string WithNul(const fs::path& P) { return Wide(P) + u'\0' + u".x"; }

// Runs Call in a child process whose files cannot grow beyond Limit bytes,
// so that a write past it fails as on a full disk; the child's result comes
// back as its exit status (0..254), -1 when it did not end normally.
int32_t WithFileSizeLimit(rlim_t Limit, const std::function<int32_t()>& Call) {
    std::fflush(nullptr);
    const pid_t Child = fork();
    if (Child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit R{Limit, Limit};
        if (setrlimit(RLIMIT_FSIZE, &R) != 0) _exit(255);
        _exit(Call() & 0xFF);
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return -1;
    return WEXITSTATUS(Status);
}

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

// Pages 100, 200 and 300 points wide, so that a page is known by its width.
std::string ThreePages() {
    std::vector<std::string> Objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
    for (const char* Width : {"100", "200", "300"})
        Objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + Width +
                          " 100] >>");
    return vpltest::PdfFromObjects(Objects);
}

std::string Stream(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// A form of two text fields of the same title, the first with an
// appearance that shows "old", and a check box whose appearances are Yes
// and Off. Field 1 is object 4, field 3 (the check box) object 6.
std::string Form() {
    const std::string Widget = "/Type /Annot /Subtype /Widget /P 3 0 R ";
    return vpltest::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] "
        "/DR << /Font << /Helv 7 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< " + Widget +
            "/FT /Tx /T (name) /V (old) /Rect [10 150 160 170] /DA (/Helv 12 Tf 0 g) "
            "/AP << /N 8 0 R >> >>",
        "<< " + Widget +
            "/FT /Tx /T (name) /V (second) /Rect [10 120 160 140] /DA (/Helv 12 Tf 0 g) >>",
        "<< " + Widget +
            "/FT /Btn /T (agree) /V /Off /AS /Off /Rect [10 90 30 110] "
            "/AP << /N << /Yes 9 0 R /Off 10 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 150 20] "
               "/Resources << /Font << /Helv 7 0 R >> >>",
               "BT /Helv 12 Tf 2 5 Td (old) Tj ET"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 2 2 16 16 re f"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 G 0.5 0.5 19 19 re S"),
    });
}

// The widths of the selected document's pages, in points.
std::vector<double> PageWidths(velmo::TVelmoPDF& L) {
    std::vector<double> Out;
    for (int32_t P = 1; P <= L.PageCount(); ++P) {
        L.SelectPage(P);
        Out.push_back(L.PageWidth());
    }
    return Out;
}

// The bytes of a stream object's source, inflated when it is Flate-encoded.
std::string StreamData(const std::string& Source) {
    const size_t Begin = Source.find("stream\n"), End = Source.rfind("endstream");
    if (Begin == std::string::npos || End == std::string::npos || End < Begin + 7) return {};
    std::string Data = Source.substr(Begin + 7, End - Begin - 7);
    if (Source.find("/FlateDecode") == std::string::npos) return Data;
    std::string Out(1 << 16, '\0');
    uLongf Size = Out.size();
    if (uncompress(reinterpret_cast<Bytef*>(Out.data()), &Size,
                   reinterpret_cast<const Bytef*>(Data.data()), Data.size()) != Z_OK)
        return "(not inflated)";
    Out.resize(Size);
    return Out;
}

// The drawing code of the normal appearance of form field Index (its /AP
// /N object), empty when it has none.
std::string Appearance(velmo::TVelmoPDF& L, int32_t Index) {
    const std::string Field = L.GetObjectToString(L.GetFormFieldObjectNumber(Index));
    const size_t AP = Field.find("/AP");
    const size_t N = AP == std::string::npos ? AP : Field.find("/N ", AP);
    if (N == std::string::npos) return {};
    return StreamData(L.GetObjectToString(std::atoi(Field.c_str() + N + 3)));
}

// The /Rect entry of the selected document's link annotation, as written.
std::string LinkRect(velmo::TVelmoPDF& L) {
    for (int32_t N = 1; N <= L.GetMaxObjectNumber(); ++N) {
        const std::string Source = L.GetObjectToString(N);
        const size_t Rect = Source.find("/Rect");
        if (Source.find("/Link") == std::string::npos || Rect == std::string::npos) continue;
        return Source.substr(Rect, Source.find(']', Rect) + 1 - Rect);
    }
    return {};
}

// Whether drawing code shows a text, as a literal or a hex string.
bool Shows(const std::string& Content, const std::string& Text) {
    static const char* const Digits = "0123456789abcdef";
    std::string Hex;
    for (unsigned char C : Text) Hex += {Digits[C >> 4], Digits[C & 15]};
    std::string Lower = Content;
    for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Content.find("(" + Text + ")") != std::string::npos ||
           Lower.find("<" + Hex + ">") != std::string::npos;
}

struct TCase {
    const char* Name;
    std::string Source;  // the document loaded first ("" keeps the blank one)
    // The call, given the library and a file name in a fresh folder.
    std::function<int32_t(velmo::TVelmoPDF&, const fs::path&)> Call;
    int32_t Result;
    int32_t Code;
    bool FileLeft;
    // What the call left behind, asked after its result and code are read.
    std::function<void(velmo::TVelmoPDF&, const fs::path&)> Then = {};
};

TEST(oracle, api_contract) {
    // First, before anything in this program draws: without the drawing
    // library no page can be drawn, and a page file is refused with 901
    // (the failure is the installation's, not the page's). A stand-in
    // module takes the library's name in a new run of this program.
    vpltest::InNewProcess([] {
        if (!velmo::RegisterModule(u"libcairo.so.2", {})) return std::string("no stand-in\n");
        vpltest::TempDir Dir;
        velmo::TVelmoPDF L;
        if (L.LoadFromString(OnePage(), u"") != 1) return std::string("not loaded\n");
        std::string Failures;
        const int32_t Result = L.RenderPageToFile(72, 1, velmo::kRenderPNG, Wide(Dir / "p.png"));
        const int32_t Code = L.LastErrorCode();
        if (Result != 0 || Code != 901)
            Failures += "without cairo: " + std::to_string(Result) + " with code " +
                        std::to_string(Code) + ", not 0 with 901\n";
        if (L.LastRenderError().empty()) Failures += "without cairo: no render error\n";
        // Found before the file is made: no empty picture is left behind.
        if (fs::exists(Dir / "p.png")) Failures += "without cairo: a file was made\n";
        return Failures;
    });

    vpltest::TempDir Tmp;
    const fs::path Source = Tmp / "one.pdf";
    vpltest::WriteFile(Source, OnePage());
    const std::string SourceBytes = OnePage();
    const fs::path Pfx = Tmp / "key.pfx";
    vpltest::WriteFile(Pfx, signtest::MakePFX("secret", true));
    ASSERT_GT(fs::file_size(Pfx), 0u);
    // A file whose root is no catalog: a number, a page and an information
    // dictionary.
    const fs::path NoCatalog = Tmp / "nocatalog.pdf";
    vpltest::WriteFile(NoCatalog, vpltest::PdfFromObjects({"42", "<< /Type /Page >>",
                                                            "<< /Title (no catalog) >>"}));
    const auto DARender = [&](velmo::TVelmoPDF& L, const fs::path& Out, int32_t Format,
                              double DPI) {
        const int32_t H = L.DAOpenFile(Wide(Source), u"");
        if (H == 0) return -1;
        return L.DARenderPageToFile(H, L.DAFindPage(H, 1), Format, DPI, Wide(Out));
    };
    // Files no loader can read: a text file, a folder, an empty file, and a
    // file encrypted with the user password "user".
    const fs::path Text = Tmp / "text.txt", ADir = Tmp / "folder", Empty = Tmp / "empty.pdf",
                   Locked = Tmp / "locked.pdf", Missing = Tmp / "missing" / "none.pdf";
    vpltest::WriteFile(Text, "This is not a font, an image or a PDF file.\n");
    vpltest::WriteFile(Empty, "");
    fs::create_directories(ADir);
    {
        velmo::TVelmoPDF L;
        ASSERT_EQ(L.Encrypt(u"owner", u"user", 2, L.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 1);
        ASSERT_EQ(L.SaveToFile(Wide(Locked)), 1);
    }
    const std::string LockedBytes = vpltest::ReadFile(Locked);
    const auto LoadFails = [](const fs::path& File, const std::u16string& Password) {
        return [File, Password](velmo::TVelmoPDF& L, const fs::path&) {
            return L.LoadFromFile(Wide(File), Password);
        };
    };
    // A failed load leaves the document that was selected.
    const auto StillOne = [](velmo::TVelmoPDF& L, const fs::path&) {
        EXPECT_EQ(L.DocumentCount(), 1);
        EXPECT_EQ(L.PageCount(), 1);
    };
    const auto Widths = [](std::vector<double> Expected) {
        return [Expected](velmo::TVelmoPDF& L, const fs::path&) {
            EXPECT_EQ(PageWidths(L), Expected);
        };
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
        // A Letter page at 2000 dpi has more pixels than a bitmap may hold:
        // nothing is drawn and nothing is written (the file made first
        // stays, empty); the render error says why.
        {"Letter page at 2000 dpi", "",
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(2000, 1, velmo::kRenderPNG, Wide(F));
         },
         0, 0, true,
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             EXPECT_EQ(fs::file_size(F), 0u);
             EXPECT_FALSE(L.LastRenderError().empty());
         }},
        {"Letter page at 2000 dpi into bytes", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.RenderPageToString(2000, 1, velmo::kRenderPNG).empty() ? 0 : 1;
         },
         0, 0, false},
        {"Letter document at 2000 dpi", "",
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderDocumentToFile(2000, 1, 1, velmo::kRenderPNG, Wide(F));
         },
         0, 0, true,
         [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_FALSE(L.LastRenderError().empty()); }},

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

        // A save that cannot write gives 0 and leaves no code: the caller
        // knows which file it named.
        {"save into a folder that does not exist", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) { return L.SaveToFile(Wide(Missing)); }, 0, 0,
         false},
        {"save onto a folder", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) { return L.SaveToFile(Wide(ADir)); }, 0, 0,
         false},
        {"save", "", [](velmo::TVelmoPDF& L, const fs::path& F) { return L.SaveToFile(Wide(F)); },
         1, 0, true},

        // Every failure of LoadFromFile is 401, a wrong password included;
        // the selected document stays.
        {"load a file that does not exist", "", LoadFails(Missing, u""), 0, 401, false, StillOne},
        {"load a folder", "", LoadFails(ADir, u""), 0, 401, false, StillOne},
        {"load an empty file", "", LoadFails(Empty, u""), 0, 401, false, StillOne},
        {"load a text file", "", LoadFails(Text, u""), 0, 401, false, StillOne},
        {"load an encrypted file with a wrong password", "", LoadFails(Locked, u"wrong"), 0, 401,
         false, StillOne},
        {"load an encrypted file without a password", "", LoadFails(Locked, u""), 0, 401, false,
         StillOne},
        {"load an encrypted file with its user password", "", LoadFails(Locked, u"user"), 1, 0,
         false, [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(L.DocumentCount(), 2); }},
        // From bytes, a wrong password has a code of its own.
        {"load encrypted bytes with a wrong password", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.LoadFromString(LockedBytes, u"wrong");
         },
         0, 404, false, StillOne},

        // A new object holds one blank 612 x 792 point page, selected.
        {"a new object's document", "",
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.PageCount(); }, 1, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.DocumentCount(), 1);
             EXPECT_EQ(L.SelectedPage(), 1);
             EXPECT_EQ(L.PageWidth(), 612.0);
             EXPECT_EQ(L.PageHeight(), 792.0);
         }},

        // A page outside 1..PageCount is refused without a code; the
        // selected page stays.
        {"select page 0", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.SelectPage(0); }, 0, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(L.SelectedPage(), 1); }},
        {"select the page after the last", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.SelectPage(4); }, 0, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(L.SelectedPage(), 1); }},
        {"select the last page", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.SelectPage(3); }, 1, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(L.SelectedPage(), 3); }},

        // An ID of another kind selects nothing and changes nothing.
        {"select an image's ID as a font", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             L.AddStandardFont(velmo::kStdFontHelvetica);
             return L.SelectFont(L.AddImageDirectFromString(std::string(3, '\x7f'), 1, 1, 8,
                                                            u"DeviceRGB", u"", u"", 0));
         },
         0, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(L.SelectedFont(), L.GetFontID(1)); }},
        {"select a font's ID as an image", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             L.AddImageDirectFromString(std::string(3, '\x7f'), 1, 1, 8, u"DeviceRGB", u"", u"", 0);
             return L.SelectImage(L.AddStandardFont(velmo::kStdFontHelvetica));
         },
         0, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.SelectedImage(), L.GetImageID(1));
         }},
        {"select a font's ID as a document", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.SelectDocument(L.AddStandardFont(velmo::kStdFontHelvetica));
         },
         0, 0, false},

        // The font and image loaders refuse what they cannot read with 0
        // and no code; an image selected before stays selected.
        {"Type 1 font from a missing file", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) { return L.AddType1Font(Wide(Missing)); }, 0, 0,
         false},
        {"Type 1 font from a text file", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) { return L.AddType1Font(Wide(Text)); }, 0, 0,
         false},
        {"TrueType font from a missing file", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddTrueTypeFontFromFile(Wide(Missing));
         },
         0, 0, false},
        {"TrueType font from a text file", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddTrueTypeFontFromFile(Wide(Text));
         },
         0, 0, false},
        {"OpenType font from a text file", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddOpenTypeFontFromFile(Wide(Text), 0);
         },
         0, 0, false},
        {"image from a missing file", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             L.AddImageDirectFromString(std::string(3, '\x7f'), 1, 1, 8, u"DeviceRGB", u"", u"", 0);
             return L.AddImageFromFile(Wide(Missing), velmo::kImageOptionDefault);
         },
         0, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.SelectedImage(), L.GetImageID(1));
             EXPECT_EQ(L.ImageCount(), 1);
         }},
        {"image from a text file", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddImageFromFile(Wide(Text), velmo::kImageOptionDefault);
         },
         0, 0, false, [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(L.ImageCount(), 0); }},
        {"image from bytes that are none", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddImageFromString("no image", velmo::kImageOptionDefault);
         },
         0, 0, false},

        // RenderPageToFile draws the nearest page for one outside
        // 1..PageCount, and gives 2 when it cannot write the file.
        {"page 0 drawn as page 1", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 0, velmo::kRenderPNG, Wide(F));
         },
         1, 0, true,
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             EXPECT_EQ(vpltest::ReadFile(F), L.RenderPageToString(72, 1, velmo::kRenderPNG));
         }},
        {"page 9 of 3 drawn as page 3", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 9, velmo::kRenderPNG, Wide(F));
         },
         1, 0, true,
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             EXPECT_EQ(vpltest::ReadFile(F), L.RenderPageToString(72, 3, velmo::kRenderPNG));
             EXPECT_NE(vpltest::ReadFile(F), L.RenderPageToString(72, 1, velmo::kRenderPNG));
         }},
        {"page into a folder that does not exist", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 1, velmo::kRenderPNG,
                                       Wide(F.parent_path() / "no" / "p.png"));
         },
         2, 0, false},

        // Page range lists keep what they know: pages ascending, each once,
        // any other character dropped.
        {"range list with a letter", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.ExtractPageRanges(u"1,x,2"); }, 1, 0,
         false, Widths({100, 200})},
        {"range list reversed and repeated", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.ExtractPageRanges(u"3,1,1"); }, 1, 0,
         false, Widths({100, 300})},
        {"range list of nothing it knows", ThreePages(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.ExtractPageRanges(u"x"); }, 0, 412,
         false, Widths({100, 200, 300})},

        // A link's box is written with the caller's corners as given: from
        // the bottom left, Left 10 and Top 80 with 50 x 30 is [10 80 60 50].
        {"link box as given", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddLinkToWeb(10, 80, 50, 30, u"https://example.org/", 0);
         },
         1, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(LinkRect(L), "/Rect [ 10 80 60 50 ]");
         }},
        {"link box to a page as given", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddLinkToPage(10, 80, 50, 30, 1, 0, 0);
         },
         1, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(LinkRect(L), "/Rect [ 10 80 60 50 ]");
         }},

        // A link to a page the document lacks would lead nowhere: refused,
        // and the page gets no annotation.
        {"link to a page the document lacks", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddLinkToPage(10, 80, 50, 30, 2, 0, 0);
         },
         0, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(LinkRect(L), ""); }},

        // Form fields: titles are matched exactly; equal titles are allowed
        // and the first is found; a name no field has finds nothing.
        {"field of a title two fields have", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.FindFormFieldByTitle(u"name"); }, 1, 0,
         false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.FormFieldCount(), 3);
             EXPECT_EQ(L.GetFormFieldValueByTitle(u"name"), u"old");
         }},
        {"value of a title two fields have", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.SetFormFieldValueByTitle(u"name", u"both");
         },
         1, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.GetFormFieldValue(1), u"both");
             EXPECT_EQ(L.GetFormFieldValue(2), u"both");
         }},
        {"field of an unknown title", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.FindFormFieldByTitle(u"nobody"); }, 0,
         0, false},
        {"field of a title in other case", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.FindFormFieldByTitle(u"NAME"); }, 0, 0,
         false},
        {"value of an unknown title", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) {
             return L.SetFormFieldValueByTitle(u"nobody", u"x");
         },
         0, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.GetFormFieldValueByTitle(u"nobody"), u"");
         }},

        // A check box given a state its appearance lacks takes the name as
        // its value and shows Off; a state it has is shown.
        {"check box set to a state it lacks", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.SetFormFieldValue(3, u"Maybe"); }, 1,
         0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.GetFormFieldValue(3), u"Maybe");
             EXPECT_NE(L.GetObjectToString(6).find("/AS /Off"), std::string::npos)
                 << L.GetObjectToString(6);
         }},
        {"check box set to its on state", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.SetFormFieldValue(3, u"Yes"); }, 1, 0,
         false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.GetFormFieldValue(3), u"Yes");
             EXPECT_NE(L.GetObjectToString(6).find("/AS /Yes"), std::string::npos)
                 << L.GetObjectToString(6);
         }},

        // A filled field keeps its old appearance (readers are asked to
        // build one) until UpdateAppearanceStream, or from the start after
        // SetNeedAppearances(0).
        {"filled field", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) { return L.SetFormFieldValue(1, u"new"); }, 1, 0,
         false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_TRUE(Shows(Appearance(L, 1), "old")) << Appearance(L, 1);
             EXPECT_FALSE(Shows(Appearance(L, 1), "new")) << Appearance(L, 1);
             EXPECT_NE(L.GetObjectToString(1).find("/NeedAppearances true"), std::string::npos)
                 << L.GetObjectToString(1);
             EXPECT_EQ(L.UpdateAppearanceStream(1), 1);
             EXPECT_TRUE(Shows(Appearance(L, 1), "new")) << Appearance(L, 1);
         }},
        {"filled field after SetNeedAppearances(0)", Form(),
         [](velmo::TVelmoPDF& L, const fs::path&) {
             L.SetNeedAppearances(0);
             return L.SetFormFieldValue(1, u"new");
         },
         1, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_TRUE(Shows(Appearance(L, 1), "new")) << Appearance(L, 1);
         }},

        // A page's image list is always made, empty for a page without
        // images; 0 would mean no list could be made.
        {"image list of a page without images", "",
         [](velmo::TVelmoPDF& L, const fs::path&) {
             const int32_t List = L.GetPageImageList(0);
             EXPECT_EQ(L.GetImageListCount(List), 0);
             return List != 0 ? 1 : 0;
         },
         1, 0, false},

        // A list merge whose later file cannot be merged answers the number
        // of files merged before it and writes nothing; the failed merge's
        // code is kept.
        {"list merge whose third file is no PDF", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             for (const fs::path& P : {Source, Source, Text}) L.AddToFileList(u"list", Wide(P));
             return L.MergeFileList(u"list", Wide(F));
         },
         2, 409, false},
        {"list merge whose third file is missing", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             for (const fs::path& P : {Source, Source, Missing}) L.AddToFileList(u"list", Wide(P));
             return L.MergeFileList(u"list", Wide(F));
         },
         2, 401, false},

        // A file whose root is no catalog opens for direct access with one
        // page (the page tree is made up), and its save writes its objects
        // as they are.
        {"direct-access file without a catalog", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             const int32_t H = L.DAOpenFile(Wide(NoCatalog), u"");
             if (H == 0) return 0;
             EXPECT_EQ(L.DAGetPageCount(H), 1);
             return L.DASaveAsFile(H, Wide(F));
         },
         1, 0, true,
         [](velmo::TVelmoPDF&, const fs::path& F) {
             const std::string Saved = vpltest::ReadFile(F);
             for (const char* Object :
                  {"1 0 obj\n42\nendobj", "/Type /Page\n", "/Title (no catalog)\n"})
                 EXPECT_NE(Saved.find(Object), std::string::npos) << Object << "\n" << Saved;
         }},

        // A file name holding a NUL names no file: the system would read it
        // only up to the NUL, another file. Each method fails as for a file
        // it cannot open or make, and nothing is read or written.
        {"load the file itself", "", LoadFails(Source, u""), 1, 0, false,
         [](velmo::TVelmoPDF& L, const fs::path&) { EXPECT_EQ(L.DocumentCount(), 2); }},
        {"load a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) { return L.LoadFromFile(WithNul(Source), u""); },
         0, 401, false, StillOne},
        {"save to a name with a NUL", "",
         [](velmo::TVelmoPDF& L, const fs::path& F) { return L.SaveToFile(WithNul(F)); }, 0, 0,
         false},
        {"append to a name with a NUL", OnePage(),
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             vpltest::WriteFile(F, SourceBytes);
             return L.AppendToFile(WithNul(F));
         },
         0, 0, true,
         [&](velmo::TVelmoPDF&, const fs::path& F) {
             EXPECT_EQ(vpltest::ReadFile(F), SourceBytes);
         }},
        {"temporary file of a name with a NUL", "",
         [](velmo::TVelmoPDF& L, const fs::path& F) { return L.SetTempFile(WithNul(F)); }, 0, 0,
         false},
        {"page into a name with a NUL", OnePage(),
         [](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.RenderPageToFile(72, 1, velmo::kRenderPNG, WithNul(F));
         },
         2, 0, false},
        {"embed a file of a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.AddEmbeddedFile(WithNul(Source), u"application/pdf");
         },
         0, 0, false},
        {"direct-access open of a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) { return L.DAOpenFile(WithNul(Source), u""); },
         0, 401, false},
        {"read-only direct-access open of a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.DAOpenFileReadOnly(WithNul(Source), u"");
         },
         0, 401, false},
        {"direct-access save to a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.DASaveAsFile(L.DAOpenFile(Wide(Source), u""), WithNul(F));
         },
         0, 403, false},
        {"merge a first file of a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.MergeFiles(WithNul(Source), Wide(Source), Wide(F));
         },
         0, 401, false},
        {"merge into a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.MergeFiles(Wide(Source), Wide(Source), WithNul(F));
         },
         0, 403, false},
        {"list merge whose third name holds a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             for (const std::u16string& N : {Wide(Source), Wide(Source), WithNul(Source)})
                 L.AddToFileList(u"list", N);
             return L.MergeFileList(u"list", Wide(F));
         },
         2, 401, false},
        {"list merge into a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             for (int I = 0; I < 2; ++I) L.AddToFileList(u"list", Wide(Source));
             return L.MergeFileList(u"list", WithNul(F));
         },
         0, 403, false},
        {"one-pass list merge whose second name holds a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             for (const std::u16string& N : {Wide(Source), WithNul(Source), Wide(Source)})
                 L.AddToFileList(u"list", N);
             return L.MergeFileListFast(u"list", Wide(F));
         },
         2, 0, true,
         [](velmo::TVelmoPDF& L, const fs::path&) {
             EXPECT_EQ(L.FileListItem(u"listResult", 2), u"File does not exist");
         }},
        {"extract pages of a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.ExtractFilePages(WithNul(Source), u"", Wide(F), u"1");
         },
         0, 401, false},
        {"extract pages into a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.ExtractFilePages(Wide(Source), u"", WithNul(F), u"1");
         },
         0, 403, false},
        {"analyse a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) { return L.AnalyseFile(WithNul(Source), u""); },
         0, 401, false},
        {"page content of a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path&) {
             return L.ExtractFilePageContentToString(WithNul(Source), u"", 1).empty() ? 0 : 1;
         },
         0, 401, false},
        {"transform a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.TransformFile(WithNul(Source), u"", Wide(F), 1, 0);
         },
         3, 0, false},
        {"linearize a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.LinearizeFile(WithNul(Source), u"", Wide(F), 0);
         },
         2, 0, false},
        {"encrypt a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.EncryptFile(WithNul(Source), Wide(F), u"o", u"u", 4,
                                  L.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1));
         },
         0, 401, false},
        {"encrypt into a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.EncryptFile(Wide(Source), WithNul(F), u"o", u"u", 4,
                                  L.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1));
         },
         0, 403, false},
        {"decrypt a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.DecryptFile(WithNul(Locked), Wide(F), u"owner");
         },
         0, 401, false},
        {"decrypt into a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.DecryptFile(Wide(Locked), WithNul(F), u"owner");
         },
         0, 403, false},
        {"sign a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.SignFile(WithNul(Source), u"", u"Sig", Wide(F), Wide(Pfx), u"secret", u"",
                               u"", u"");
         },
         2, 0, false},
        {"sign with a key of a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.SignFile(Wide(Source), u"", u"Sig", Wide(F), WithNul(Pfx), u"secret", u"",
                               u"", u"");
         },
         5, 0, false},
        {"sign into a name with a NUL", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.SignFile(Wide(Source), u"", u"Sig", WithNul(F), Wide(Pfx), u"secret", u"",
                               u"", u"");
         },
         10, 0, false},

        // Signing onto a full disk: the output this call made goes, and a
        // file signed in place is cut back to what it was, never removed.
        {"sign into a file the disk cannot hold", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return WithFileSizeLimit(SourceBytes.size() / 2, [&] {
                 return L.SignFile(Wide(Source), u"", u"Sig", Wide(F), Wide(Pfx), u"secret", u"",
                                   u"", u"");
             });
         },
         10, 0, false},
        {"sign into a file the disk cannot hold the signature of", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return WithFileSizeLimit(SourceBytes.size() + 100, [&] {
                 return L.SignFile(Wide(Source), u"", u"Sig", Wide(F), Wide(Pfx), u"secret", u"",
                                   u"", u"");
             });
         },
         10, 0, false},
        {"sign in place on a full disk", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             vpltest::WriteFile(F, SourceBytes);
             return WithFileSizeLimit(SourceBytes.size() + 100, [&] {
                 return L.SignFile(Wide(F), u"", u"Sig", u"", Wide(Pfx), u"secret", u"", u"", u"");
             });
         },
         10, 0, true,
         [&](velmo::TVelmoPDF&, const fs::path& F) {
             EXPECT_EQ(vpltest::ReadFile(F), SourceBytes);
         }},
        // The reference case: signed to a new file.
        {"sign into a new file", "",
         [&](velmo::TVelmoPDF& L, const fs::path& F) {
             return L.SignFile(Wide(Source), u"", u"Sig", Wide(F), Wide(Pfx), u"secret", u"", u"",
                               u"");
         },
         1, 0, true},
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
        if (C.Then) C.Then(Lib, Out);
    }
}

}  // namespace
