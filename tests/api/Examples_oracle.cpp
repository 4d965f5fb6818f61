// The examples a new user copies, built as that user builds them: the
// library installed into a prefix of its own, examples/ built against it by
// its CMake project at C++17 with warnings as errors, and each program run on
// small files made here. Their outputs are judged by other readers: the text
// by pdftotext, the page pictures by their PNG headers, the new document by
// qpdf, pdffonts, pdfimages, zbarimg and pdfinfo, merged and extracted pages
// by their page count and text, the flattened form by its page text, and
// the encrypted, signed file by qpdf and pdfsig. A program given what it
// cannot use says why with the error code and exits non-zero.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/api/InstalledLibrary.h"
#include "tests/support/MiniJson.h"
#include "tests/support/QpdfJson.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace examples_oracle {

namespace fs = std::filesystem;
using vpltest::CommandResult;
using vpltest::RunCommand;
using vpltest::installed::Describe;
using vpltest::installed::kChildEnv;
using vpltest::installed::PngSize;
using vpltest::installed::Quote;
using vpltest::installed::Shell;

// Runs a built example with its arguments.
CommandResult RunExample(const fs::path& Program, const std::vector<std::string>& Args) {
    std::string Command = kChildEnv + " " + Quote(Program);
    for (const std::string& A : Args) Command += " " + Quote(A);
    return Shell(Command, 300);
}

// A document with one line of text (Helvetica, 14 points) per page, at a
// few heights so that the page has lines in an order to keep.
void WriteTextDocument(const fs::path& File,
                       const std::vector<std::vector<std::u16string>>& Pages) {
    velmo::TVelmoPDF Lib;
    ASSERT_GT(Lib.AddStandardFont(velmo::kStdFontHelvetica), 0);
    for (size_t P = 0; P < Pages.size(); ++P) {
        if (P > 0) {
            ASSERT_EQ(Lib.NewPage(), int32_t(P + 1));
        }
        Lib.SetTextSize(14);
        double Y = 720;
        for (const std::u16string& Line : Pages[P]) {
            ASSERT_EQ(Lib.DrawText(72, Y, Line), 1);
            Y -= 40;
        }
    }
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);
}

// A form of two text fields and a group "address" with a text field
// "street", none filled in.
void WriteForm(const fs::path& File) {
    velmo::TVelmoPDF Lib;
    ASSERT_GT(Lib.AddStandardFont(velmo::kStdFontHelvetica), 0);
    ASSERT_EQ(Lib.DrawText(72, 720, u"Application"), 1);
    double Top = 650;
    for (const char16_t* Title : {u"Name", u"City"}) {
        const int32_t F = Lib.NewFormField(Title, velmo::kFieldText);
        ASSERT_GT(F, 0);
        ASSERT_EQ(Lib.SetFormFieldBounds(F, 72, Top, 300, 24), 1);
        Top -= 50;
    }
    const int32_t Address = Lib.NewFormField(u"address", velmo::kFieldParent);
    ASSERT_GT(Address, 0);
    const int32_t Street = Lib.NewChildFormField(Address, u"street", velmo::kFieldText);
    ASSERT_GT(Street, 0);
    ASSERT_EQ(Lib.SetFormFieldBounds(Street, 72, Top, 300, 24), 1);
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);
}

// The line of Text that holds Key; empty when none does.
std::string LineWith(const std::string& Text, const std::string& Key) {
    const size_t At = Text.find(Key);
    if (At == std::string::npos) return {};
    const size_t Start = Text.rfind('\n', At), End = Text.find('\n', At);
    const size_t From = Start == std::string::npos ? 0 : Start + 1;
    return Text.substr(From, End == std::string::npos ? std::string::npos : End - From);
}

// The pages of a text with a form feed after each page.
std::vector<std::string> Pages(const std::string& Text) {
    std::vector<std::string> Out;
    size_t From = 0;
    for (size_t Feed; (Feed = Text.find('\f', From)) != std::string::npos; From = Feed + 1)
        Out.push_back(Text.substr(From, Feed - From));
    return Out;
}

std::string PdftotextPage(const fs::path& File, int Page, const std::string& Password = "") {
    std::vector<std::string> Args = {"pdftotext", "-enc", "UTF-8"};
    if (!Password.empty()) Args.insert(Args.end(), {"-upw", Password});
    if (Page > 0) Args.insert(Args.end(), {"-f", std::to_string(Page), "-l", std::to_string(Page)});
    Args.insert(Args.end(), {File.string(), "-"});
    const auto R = RunCommand(Args, 60);
    EXPECT_EQ(R.exitCode, 0) << Describe(R);
    return R.out;
}

std::string QpdfCheck(const fs::path& File, const std::string& Password = "") {
    std::vector<std::string> Args = {"qpdf", "--check"};
    if (!Password.empty()) Args.push_back("--password=" + Password);
    Args.push_back(File.string());
    const auto R = RunCommand(Args, 120);
    return R.exitCode == 0 ? std::string() : Describe(R);
}

std::string QpdfPageCount(const fs::path& File) {
    const auto R = RunCommand({"qpdf", "--show-npages", File.string()}, 60);
    if (R.exitCode != 0) return Describe(R);
    return R.out.substr(0, R.out.find_last_not_of(" \n") + 1);
}

bool QpdfJson(const fs::path& File, vpltest::JsonValue& Json) {
    const auto R = RunCommand({"qpdf", "--json", File.string()}, 120);
    EXPECT_EQ(R.exitCode, 0) << Describe(R);
    return R.exitCode == 0 && vpltest::ParseJson(R.out, Json);
}

// The text of a qpdf JSON string or name member; empty when missing.
std::string JsonText(const vpltest::JsonValue* V) {
    std::string Out;
    if (V != nullptr) vpltest::QpdfScalarText(*V, Out);
    return Out;
}

// The full titles and values of the form fields qpdf lists.
std::vector<std::pair<std::string, std::string>> QpdfFields(const vpltest::JsonValue& Json) {
    std::vector<std::pair<std::string, std::string>> Out;
    const vpltest::JsonValue* Form = Json.Get("acroform");
    const vpltest::JsonValue* Fields = Form ? Form->Get("fields") : nullptr;
    if (Fields == nullptr) return Out;
    for (const vpltest::JsonValue& F : Fields->items)
        Out.emplace_back(F.Text("fullname"), JsonText(F.Get("value")));
    return Out;
}

// The dictionary of object "N 0 R" in qpdf's JSON; nil when absent.
const vpltest::JsonValue* QpdfObject(const vpltest::JsonValue& Json, const std::string& Ref) {
    const vpltest::JsonValue* Q = Json.Get("qpdf");
    if (Q == nullptr || Q->items.size() < 2) return nullptr;
    const vpltest::JsonValue* O = Q->items[1].Get("obj:" + Ref);
    return O ? O->Get("value") : nullptr;
}

// The page numbers (from 1) that the link annotations of page Page go to
// within the document.
std::vector<int> LinkTargets(const vpltest::JsonValue& Json, int Page) {
    std::vector<int> Out;
    const vpltest::JsonValue* PageList = Json.Get("pages");
    if (PageList == nullptr || int(PageList->items.size()) < Page) return Out;
    auto PageNumber = [&](const std::string& Ref) {
        for (size_t I = 0; I < PageList->items.size(); ++I)
            if (PageList->items[I].Text("object") == Ref) return int(I + 1);
        return 0;
    };
    const vpltest::JsonValue* Dict = QpdfObject(Json, PageList->items[Page - 1].Text("object"));
    const vpltest::JsonValue* Annots = Dict ? Dict->Get("/Annots") : nullptr;
    if (Annots == nullptr) return Out;
    for (const vpltest::JsonValue& A : Annots->items) {
        const vpltest::JsonValue* Annot = A.IsString() ? QpdfObject(Json, A.text) : &A;
        if (Annot == nullptr || Annot->Text("/Subtype") != "/Link") continue;
        // A destination of its own, or a go-to action's.
        const vpltest::JsonValue* Dest = Annot->Get("/Dest");
        if (const vpltest::JsonValue* Action = Annot->Get("/A");
            Dest == nullptr && Action != nullptr && Action->Text("/S") == "/GoTo")
            Dest = Action->Get("/D");
        if (Dest != nullptr && Dest->IsArray() && !Dest->items.empty())
            Out.push_back(PageNumber(Dest->items[0].text));
    }
    return Out;
}

TEST(oracle, examples) {
    for (const char* Tool : {"pdftotext", "pdftoppm", "pdfimages", "pdffonts", "pdfinfo", "qpdf",
                             "zbarimg", "pdfsig", "openssl"})
        VPL_REQUIRE_TOOL(Tool);
    const fs::path TrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    VPL_REQUIRE_FILE(TrueType, "fonts-dejavu-core");
    vpltest::TempDir Tmp;

    // One install, one build of every example.
    const fs::path Prefix = Tmp / "prefix";
    {
        const std::string Failed = vpltest::installed::Install(Prefix, {"shared", "development"});
        ASSERT_TRUE(Failed.empty()) << Failed;
    }
    const fs::path Bin = Tmp / "examples-build";
    {
        const auto Configured =
            RunCommand({VPL_CMAKE_COMMAND, "-S", (fs::path(VPL_SOURCE_DIR) / "examples").string(),
                        "-B", Bin.string(), "-DCMAKE_PREFIX_PATH=" + Prefix.string(),
                        "-DCMAKE_CXX_COMPILER=" + std::string(VPL_CXX_COMPILER),
                        "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror"},
                       600);
        ASSERT_EQ(Configured.exitCode, 0) << Describe(Configured);
        const auto Built =
            RunCommand({VPL_CMAKE_COMMAND, "--build", Bin.string(), "--parallel", "2"}, 900);
        ASSERT_EQ(Built.exitCode, 0) << Describe(Built);
    }

    // Inputs.
    const fs::path Text = Tmp / "text.pdf", Other = Tmp / "other.pdf", Form = Tmp / "form.pdf";
    ASSERT_NO_FATAL_FAILURE(
        WriteTextDocument(Text, {{u"Examples at work", u"a second line below", u"and a third"},
                                 {u"The next page", u"ends here"}}));
    ASSERT_NO_FATAL_FAILURE(
        WriteTextDocument(Other, {{u"Bravo one"}, {u"Bravo two"}, {u"Bravo three"}}));
    ASSERT_NO_FATAL_FAILURE(WriteForm(Form));
    const fs::path Picture = Tmp / "picture.png";
    {
        std::string Samples;
        for (int Y = 0; Y < 30; ++Y)
            for (int X = 0; X < 40; ++X) Samples += {char(X * 6), char(Y * 8), char(200)};
        vpltest::WriteFile(Picture, vpltest::PngOfSamples(40, 30, 2, Samples));
    }
    const fs::path Key = Tmp / "key.pem", Cert = Tmp / "cert.pem", Pfx = Tmp / "signer.p12";
    for (const auto& Command : std::vector<std::vector<std::string>>{
             {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key.string(),
              "-out", Cert.string(), "-subj", "/CN=Example Signer", "-days", "2"},
             {"openssl", "pkcs12", "-export", "-inkey", Key.string(), "-in", Cert.string(), "-out",
              Pfx.string(), "-passout", "pass:secret"}}) {
        const auto R = RunCommand(Command, 120);
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
    }

    // (a) The text of every page, as pdftotext reads it.
    {
        SCOPED_TRACE("page_text");
        const auto R = RunExample(Bin / "page_text", {Text.string()});
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        const std::vector<std::string> Ours = Pages(R.out), Peer = Pages(PdftotextPage(Text, 0));
        ASSERT_EQ(Ours.size(), 2u) << R.out;
        ASSERT_EQ(Peer.size(), 2u);
        for (size_t P = 0; P < Ours.size(); ++P)
            EXPECT_EQ(vpltest::TextWords(Ours[P]), vpltest::TextWords(Peer[P]))
                << "page " << P + 1 << ":\n"
                << Ours[P] << "\npdftotext:\n"
                << Peer[P];
    }

    // (b) Every page a PNG file at 150 dots per inch, nothing more.
    {
        SCOPED_TRACE("pages_to_png");
        const fs::path Folder = Tmp / "pngs";
        const auto R = RunExample(Bin / "pages_to_png", {Text.string(), Folder.string()});
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        for (const char* Name : {"page-1.png", "page-2.png"})
            EXPECT_EQ(PngSize(Folder / Name), (std::pair<uint32_t, uint32_t>{1275, 1650})) << Name;
        EXPECT_FALSE(fs::exists(Folder / "page-3.png"));
    }

    // (c) The new document, with the font named and with one found.
    const fs::path Made = Tmp / "new.pdf";
    {
        SCOPED_TRACE("new_document");
        const auto R =
            RunExample(Bin / "new_document", {Made.string(), Picture.string(), TrueType.string()});
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        EXPECT_EQ(QpdfCheck(Made), "");
        EXPECT_EQ(QpdfPageCount(Made), "2");
        // Both fonts: the standard one referenced, the TrueType one embedded.
        const auto Fonts = RunCommand({"pdffonts", Made.string()}, 60);
        ASSERT_EQ(Fonts.exitCode, 0) << Describe(Fonts);
        EXPECT_NE(Fonts.out.find("Helvetica"), std::string::npos) << Fonts.out;
        const std::string DejaVu = LineWith(Fonts.out, "DejaVuSans");
        const bool Embedded = DejaVu.find("TrueType") != std::string::npos &&
                              DejaVu.find(" yes ") != std::string::npos;
        EXPECT_TRUE(Embedded) << Fonts.out;
        // The picture at its size.
        const auto Images = RunCommand({"pdfimages", "-list", Made.string()}, 60);
        ASSERT_EQ(Images.exitCode, 0) << Describe(Images);
        EXPECT_NE(Images.out.find("image      40    30  rgb     3"), std::string::npos)
            << Images.out;
        // The text of both fonts, and the field drawn with its value.
        const std::string Page1 = PdftotextPage(Made, 1), Page2 = PdftotextPage(Made, 2);
        EXPECT_NE(Page1.find("A new document"), std::string::npos) << Page1;
        EXPECT_NE(Page1.find("caf\u00e9, gr\u00fc\u00dfe"), std::string::npos) << Page1;
        EXPECT_NE(Page2.find("Your name here"), std::string::npos) << Page2;
        // The barcode, read from another reader's picture of page 1.
        const fs::path Shot = Tmp / "new-page1";
        const auto Ppm = RunCommand({"pdftoppm", "-r", "150", "-f", "1", "-l", "1", "-png",
                                     "-singlefile", Made.string(), Shot.string()},
                                    120);
        ASSERT_EQ(Ppm.exitCode, 0) << Describe(Ppm);
        const auto Bars = RunCommand({"zbarimg", "-q", Shot.string() + ".png"}, 60);
        EXPECT_EQ(Bars.out, "CODE-128:VELMO-2026\n") << Describe(Bars);
        // The web link, the link to page 2, the bookmarks and the field.
        const auto Urls = RunCommand({"pdfinfo", "-url", Made.string()}, 60);
        EXPECT_NE(Urls.out.find("https://example.org/"), std::string::npos) << Describe(Urls);
        vpltest::JsonValue Json;
        ASSERT_TRUE(QpdfJson(Made, Json));
        EXPECT_EQ(LinkTargets(Json, 1), std::vector<int>{2});
        std::vector<std::pair<std::string, int>> Outlines;
        if (const vpltest::JsonValue* O = Json.Get("outlines"))
            for (const vpltest::JsonValue& Item : O->items) {
                const vpltest::JsonValue* Page = Item.Get("destpageposfrom1");
                Outlines.emplace_back(Item.Text("title"), Page ? int(Page->number) : 0);
            }
        EXPECT_EQ(Outlines, (std::vector<std::pair<std::string, int>>{{"First page", 1},
                                                                      {"Second page", 2}}));
        EXPECT_EQ(QpdfFields(Json),
                  (std::vector<std::pair<std::string, std::string>>{{"Name", "Your name here"}}));

        // Without a font file the program finds one and embeds it.
        const fs::path Found = Tmp / "new-found-font.pdf";
        const auto F = RunExample(Bin / "new_document", {Found.string(), Picture.string()});
        ASSERT_EQ(F.exitCode, 0) << Describe(F);
        EXPECT_EQ(QpdfCheck(Found), "");
        const auto FoundFonts = RunCommand({"pdffonts", Found.string()}, 60);
        EXPECT_NE(FoundFonts.out.find("TrueType"), std::string::npos) << FoundFonts.out;
    }

    // (d) Two files merged, three pages taken from the middle.
    {
        SCOPED_TRACE("merge_and_extract");
        const fs::path Merged = Tmp / "merged.pdf", Taken = Tmp / "taken.pdf";
        const auto R =
            RunExample(Bin / "merge_and_extract",
                       {Text.string(), Other.string(), Merged.string(), Taken.string(), "2-4"});
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        EXPECT_EQ(QpdfCheck(Merged), "");
        EXPECT_EQ(QpdfCheck(Taken), "");
        EXPECT_EQ(QpdfPageCount(Merged), "5");
        EXPECT_EQ(QpdfPageCount(Taken), "3");
        const std::vector<const char*> Expected = {"The next page", "Bravo one", "Bravo two"};
        for (size_t P = 0; P < Expected.size(); ++P) {
            const std::string Page = PdftotextPage(Taken, int(P + 1));
            EXPECT_NE(Page.find(Expected[P]), std::string::npos)
                << "page " << P + 1 << ": " << Page;
        }
    }

    // (e) A form filled in and flattened: the values are page text and no
    // field is left but the group, which has nothing to draw.
    {
        SCOPED_TRACE("fill_and_flatten");
        const fs::path Flat = Tmp / "flat.pdf";
        const auto R = RunExample(Bin / "fill_and_flatten",
                                  {Form.string(), Flat.string(), "Name=Ada Lovelace",
                                   "City=Z\u00fcrich", "address.street=Long Lane 7"});
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        EXPECT_EQ(QpdfCheck(Flat), "");
        const std::string Page = PdftotextPage(Flat, 1);
        for (const char* Value : {"Ada Lovelace", "Z\u00fcrich", "Long Lane 7"})
            EXPECT_NE(Page.find(Value), std::string::npos) << Value << " in\n" << Page;
        vpltest::JsonValue Json;
        ASSERT_TRUE(QpdfJson(Flat, Json));
        for (const auto& [Title, Value] : QpdfFields(Json))
            EXPECT_EQ(Title, "address") << "a field left after flattening";
    }

    // (f) Encrypted with AES-256 (revision 6) and signed: closed without the password,
    // copying refused, the signature valid over the whole file.
    {
        SCOPED_TRACE("encrypt_and_sign");
        const fs::path Signed = Tmp / "signed.pdf";
        const auto R = RunExample(
            Bin / "encrypt_and_sign",
            {Text.string(), Signed.string(), "owner-pw", "user-pw", Pfx.string(), "secret"});
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        EXPECT_NE(QpdfCheck(Signed), "") << "opened without a password";
        EXPECT_EQ(QpdfCheck(Signed, "user-pw"), "");
        const auto Shown =
            RunCommand({"qpdf", "--show-encryption", "--password=user-pw", Signed.string()}, 60);
        ASSERT_EQ(Shown.exitCode, 0) << Describe(Shown);
        for (const char* Fact :
             {"R = 6", "stream encryption method: AESv3", "extract for any purpose: not allowed",
              "print high resolution: allowed"})
            EXPECT_NE(Shown.out.find(Fact), std::string::npos) << Fact << " in\n" << Shown.out;
        const auto Sig = RunCommand({"pdfsig", "-upw", "user-pw", Signed.string()}, 120);
        EXPECT_NE(Sig.out.find("Signature is Valid."), std::string::npos) << Describe(Sig);
        EXPECT_NE(Sig.out.find("Total document signed"), std::string::npos) << Describe(Sig);
        EXPECT_NE(PdftotextPage(Signed, 1, "user-pw").find("Examples at work"), std::string::npos);
    }

    // Each program stops at a failed call, naming its error code.
    struct TFailure {
        const char* Name;
        std::vector<std::string> Args;
        std::string Says;
    };
    const std::string Missing = (Tmp / "missing.pdf").string();
    const std::vector<TFailure> Failures = {
        {"page_text", {Missing}, "error " + std::to_string(velmo::kErrorInputFile)},
        {"pages_to_png",
         {Missing, (Tmp / "none").string()},
         "error " + std::to_string(velmo::kErrorInputFile)},
        {"new_document",
         {(Tmp / "x.pdf").string(), Missing, TrueType.string()},
         "AddImageFromFile failed"},
        {"merge_and_extract",
         {Text.string(), Other.string(), (Tmp / "m.pdf").string(), (Tmp / "t.pdf").string(), "9"},
         "error " + std::to_string(velmo::kErrorNoPages)},
        {"fill_and_flatten",
         {Form.string(), (Tmp / "f.pdf").string(), "Nobody=x"},
         "no field Nobody"},
        {"encrypt_and_sign",
         {Text.string(), (Tmp / "s.pdf").string(), "o", "u", Pfx.string(), "wrong"},
         "cannot sign"},
    };
    for (const TFailure& F : Failures) {
        SCOPED_TRACE(F.Name);
        const auto R = RunExample(Bin / F.Name, F.Args);
        EXPECT_EQ(R.exitCode, 1) << Describe(R);
        EXPECT_NE(R.err.find(F.Says), std::string::npos) << Describe(R);
    }
}

}  // namespace examples_oracle
