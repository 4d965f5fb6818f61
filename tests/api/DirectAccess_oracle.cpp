// Direct-access files against qpdf. A file of four pages with distinct
// contents (a two-level page list, a page of two content streams, a crop
// box off the origin, a UTF-16 title) is written by qpdf with a classic
// table, with object streams, with a hand-made update on top, and
// encrypted by qpdf with each of its standard handlers. Each opens with the
// user and the owner password (a wrong one gives 404) and reads as qpdf
// reads it: the title, the page count, and each page's content as its
// streams' decoded data joined by one blank. Then pages are added, hidden,
// moved, resized, given a box, turned and normalized (two new streams) and
// the title changed: the appended update keeps the old bytes in front,
// passes qpdf's check and reads in qpdf in the expected order with the new
// title; a whole rewrite of the result passes the check with the same
// contents; a second update that only changes objects (a page hidden)
// passes the check too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/MiniJson.h"
#include "tests/support/QpdfJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
// Named, so that the helpers stay apart from other tests' in a unity build.
namespace direct_access_oracle {

using vpltest::JsonValue;
using vpltest::Wide;

const std::u16string kTitle = u"\u00DCberblick \u2013 direct";
const std::u16string kNewTitle = u"Neu: Gr\u00F6\u00DFe \u2666 2";

// The pages by a mark their content holds; the second stream of page two
// draws a square.
const char* const kMarks[] = {"(page one", "(page two", "(page three", "(page four"};

// A PDF text string of UTF-16 with its mark, written in hexadecimal.
std::string HexText(const std::u16string& S) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string Out = "<FEFF";
    for (char16_t C : S)
        for (int Shift : {12, 8, 4, 0}) Out += kHex[(C >> Shift) & 0xF];
    return Out + ">";
}

// The file qpdf is given: pages one and two below one node, three and four
// below another, the media box inherited from the root, page one with a
// crop box off the origin, page three with a media box of its own, page
// four turned.
std::string SourceFile() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2,
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 /MediaBox [0 0 612 792] "
          "/Resources << /Font << /F1 15 0 R >> >> >>");
    B.Obj(3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>");
    B.Obj(4, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>");
    B.Obj(5, "<< /Type /Page /Parent 3 0 R /CropBox [20 30 520 730] /Contents 9 0 R >>");
    B.Obj(6, "<< /Type /Page /Parent 3 0 R /Contents [10 0 R 11 0 R] >>");
    B.Obj(7, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 500 500] /Contents 12 0 R >>");
    B.Obj(8, "<< /Type /Page /Parent 4 0 R /Rotate 180 /Contents 13 0 R >>");
    B.Stream(9, "", "BT /F1 12 Tf 72 700 Td (page one) Tj ET");
    B.Stream(10, "", "BT /F1 12 Tf 72 700 Td (page two) Tj ET");
    B.Stream(11, "", "0 0 1 rg 72 72 144 144 re f");
    B.Stream(12, "", "BT /F1 12 Tf 72 400 Td (page three) Tj ET");
    B.Stream(13, "", "BT /F1 12 Tf 72 700 Td (page four) Tj ET");
    B.Obj(14, "<< /Title " + HexText(kTitle) + " /Producer (fixture) >>");
    B.Obj(15, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int64_t X = B.Table("/Root 1 0 R /Info 14 0 R");
    B.StartXRef(X);
    return B.data;
}

// What qpdf reads in a file.
struct QpdfFile {
    std::string error;  // empty when qpdf read the file
    std::string title;  // decrypted, UTF-8
    int npages = -1;    // --show-npages
    // Each page's content: its streams' filtered data joined by one blank.
    std::vector<std::string> contents;
    JsonValue answer;
    std::map<int, const JsonValue*> objects;  // values by object number
    const JsonValue* trailer = nullptr;
    std::vector<int> pages;  // object number of each page

    const JsonValue* Value(int Num) const {
        const auto It = objects.find(Num);
        return It == objects.end() ? nullptr : It->second;
    }
    // A page dictionary's entry, following one reference.
    const JsonValue* PageEntry(size_t Page, const char* Key) const {
        const JsonValue* D = Page < pages.size() ? Value(pages[Page]) : nullptr;
        const JsonValue* V = D ? D->Get(Key) : nullptr;
        if (V && V->IsString() && V->text.ends_with(" R")) V = Value(std::atoi(V->text.c_str()));
        return V;
    }
};

std::vector<std::string> WithPassword(std::vector<std::string> Argv, const std::string& Password,
                                      const fs::path& File) {
    if (!Password.empty()) Argv.push_back("--password=" + Password);
    Argv.push_back(File.string());
    return Argv;
}

// "N G R": "N" or "N,G" as --show-object takes it.
std::string ObjectArg(const std::string& Ref) {
    const int Num = std::atoi(Ref.c_str());
    const size_t Blank = Ref.find(' ');
    const int Gen = Blank == std::string::npos ? 0 : std::atoi(Ref.c_str() + Blank + 1);
    return Gen == 0 ? std::to_string(Num) : std::to_string(Num) + "," + std::to_string(Gen);
}

// How the content streams' data is asked of qpdf.
enum class TStreams {
    None,
    // One --show-object=N --filtered-stream-data per stream, and the page
    // count of --show-npages: for the files as qpdf wrote them.
    ShowObject,
    // The same decoded data from the JSON run, one process for the file:
    // for the files written here, where only the contents are compared.
    Json,
};

QpdfFile ReadWithQpdf(const fs::path& File, const std::string& Password, TStreams Streams) {
    QpdfFile Q;
    const auto J = vpltest::RunCommand(WithPassword(
        {"qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf",
         Streams == TStreams::Json ? "--json-stream-data=inline" : "--json-stream-data=none"},
        Password, File));
    const JsonValue* Pages = nullptr;
    const JsonValue* Objects = nullptr;
    if (J.exitCode != 0 || !vpltest::ParseJson(J.out, Q.answer) ||
        !(Pages = Q.answer.Get("pages")) || !Pages->IsArray() ||
        !(Objects = Q.answer.Get("qpdf")) || !Objects->IsArray() || Objects->items.size() < 2) {
        Q.error = "qpdf --json: exit " + std::to_string(J.exitCode) + " " + vpltest::OneLine(J.err);
        return Q;
    }
    std::map<int, std::string> Data;  // decoded stream data by object number
    for (const auto& [Key, V] : Objects->items[1].members) {
        const JsonValue* Val = V.Get("value");
        if (const JsonValue* S = V.Get("stream")) {
            Val = S->Get("dict");
            if (const JsonValue* D = S->Get("data"))
                Data[std::atoi(Key.c_str() + 4)] = vpltest::qpdfview::DecodeBase64(D->text);
        }
        if (Key == "trailer")
            Q.trailer = Val;
        else if (Key.starts_with("obj:") && Val)
            Q.objects[std::atoi(Key.c_str() + 4)] = Val;
    }
    if (const JsonValue* Info = Q.trailer ? Q.trailer->Get("/Info") : nullptr) {
        const JsonValue* D = Q.Value(std::atoi(Info->text.c_str()));
        if (const JsonValue* T = D ? D->Get("/Title") : nullptr) vpltest::QpdfScalarText(*T, Q.title);
    }
    Q.npages = static_cast<int>(Pages->items.size());
    if (Streams == TStreams::ShowObject) {
        const auto N = vpltest::RunCommand(WithPassword({"qpdf", "--show-npages"}, Password, File));
        Q.npages = N.exitCode == 0 ? std::atoi(N.out.c_str()) : -1;
    }
    for (const JsonValue& Page : Pages->items) {
        Q.pages.push_back(std::atoi(Page.Text("object").c_str()));
        if (Streams == TStreams::None) continue;
        std::string Content;
        bool First = true;
        if (const JsonValue* C = Page.Get("contents"); C && C->IsArray())
            for (const JsonValue& Ref : C->items) {
                std::string Bytes;
                if (Streams == TStreams::Json) {
                    const auto It = Data.find(std::atoi(Ref.text.c_str()));
                    if (It == Data.end()) {
                        Q.error = "stream " + Ref.text + " not listed";
                        return Q;
                    }
                    Bytes = It->second;
                } else {
                    const auto S = vpltest::RunCommand(WithPassword(
                        {"qpdf", "--show-object=" + ObjectArg(Ref.text), "--filtered-stream-data"},
                        Password, File));
                    if (S.exitCode != 0) {
                        Q.error = "stream " + Ref.text + ": " + vpltest::OneLine(S.err);
                        return Q;
                    }
                    Bytes = S.out;
                }
                if (!First) Content += ' ';
                Content += Bytes;
                First = false;
            }
        Q.contents.push_back(std::move(Content));
    }
    return Q;
}

// qpdf's findings on a file; empty when it has none.
std::string QpdfCheck(const fs::path& File, const std::string& Password) {
    const auto R = vpltest::RunCommand(WithPassword({"qpdf", "--check"}, Password, File));
    if (R.exitCode == 0) return {};
    return "exit " + std::to_string(R.exitCode) + ": " + vpltest::OneLine(R.out + R.err, 2000);
}

// The page a content belongs to: "1".."4" by its mark, "new" for none.
std::string Known(const std::string& Content) {
    for (int I = 0; I < 4; ++I)
        if (Content.find(kMarks[I]) != std::string::npos) return std::to_string(I + 1);
    return Content.find_first_not_of(" \t\r\n") == std::string::npos ? "new" : "?";
}

std::vector<std::string> KnownPages(const std::vector<std::string>& Contents) {
    std::vector<std::string> Out;
    for (const std::string& C : Contents) Out.push_back(Known(C));
    return Out;
}

std::vector<std::string> DAContents(TVelmoPDF& Lib, int32_t H) {
    std::vector<std::string> Out;
    for (int32_t P = 1; P <= Lib.DAGetPageCount(H); ++P)
        Out.push_back(Lib.DAGetPageContentToString(H, Lib.DAFindPage(H, P)));
    return Out;
}

// A file opened with Password reads as qpdf reads it.
void ExpectAsQpdf(const fs::path& File, const std::u16string& Password, const QpdfFile& Q,
                  const std::string& What) {
    SCOPED_TRACE(What);
    TVelmoPDF Lib;
    const int32_t H = Lib.DAOpenFileReadOnly(Wide(File), Password);
    ASSERT_NE(H, 0) << "code " << Lib.LastErrorCode();
    EXPECT_EQ(WideToUTF8(Lib.DAGetInformation(H, u"Title")), Q.title);
    EXPECT_EQ(Lib.DAGetPageCount(H), Q.npages);
    EXPECT_EQ(DAContents(Lib, H), Q.contents);
    Lib.DACloseFile(H);
}

// The four numbers of a box qpdf lists.
std::vector<double> Box(const JsonValue* V) {
    std::vector<double> Out;
    if (V && V->IsArray())
        for (const JsonValue& N : V->items) Out.push_back(N.number);
    return Out;
}

struct Variant {
    const char* name;
    std::vector<std::string> qpdfArgs;  // before the input and output names
    bool encrypted;
    bool update;  // a hand-made update appended to qpdf's file
    // The passwords qpdf was given, UTF-8.
    std::string user = "user", owner = "owner";
};

// Appends to File an update that gives page three new content (its stream
// replaced under its own number) and the document a new title.
void AppendHandUpdate(const fs::path& File, const QpdfFile& Q) {
    std::string Data = vpltest::ReadFile(File);
    const size_t At = Data.rfind("startxref");
    ASSERT_NE(At, std::string::npos);
    const int64_t Prev = std::atoll(Data.c_str() + At + 9);
    ASSERT_TRUE(Q.trailer);
    const int Root = std::atoi(Q.trailer->Text("/Root").c_str());
    const int Info = std::atoi(Q.trailer->Text("/Info").c_str());
    ASSERT_TRUE(Q.trailer->Get("/Size") && Q.trailer->Get("/ID"));
    const int Size = static_cast<int>(Q.trailer->Get("/Size")->number);
    const JsonValue* Page = Q.pages.size() > 2 ? Q.Value(Q.pages[2]) : nullptr;
    const JsonValue* Contents = Page ? Page->Get("/Contents") : nullptr;
    ASSERT_TRUE(Contents && Contents->IsString());
    const int Stream = std::atoi(Contents->text.c_str());
    std::string Id;
    for (const JsonValue& V : Q.trailer->Get("/ID")->items) Id += "<" + V.text.substr(2) + ">";

    const std::string Body = "BT /F1 12 Tf 72 400 Td (page three, updated) Tj ET";
    const int64_t StreamAt = static_cast<int64_t>(Data.size());
    Data += std::to_string(Stream) + " 0 obj\n<< /Length " + std::to_string(Body.size()) +
            " >>\nstream\n" + Body + "\nendstream\nendobj\n";
    const int64_t InfoAt = static_cast<int64_t>(Data.size());
    Data += std::to_string(Info) + " 0 obj\n<< /Title (Updated title) /Producer (update) >>\nendobj\n";
    const int64_t XRef = static_cast<int64_t>(Data.size());
    Data += "xref\n" + std::to_string(Stream) + " 1\n" +
            vpltest::PdfBuilder::Entry(StreamAt, 0, 'n') + std::to_string(Info) + " 1\n" +
            vpltest::PdfBuilder::Entry(InfoAt, 0, 'n');
    Data += "trailer\n<< /Size " + std::to_string(Size) + " /Root " + std::to_string(Root) +
            " 0 R /Info " + std::to_string(Info) + " 0 R /Prev " + std::to_string(Prev) +
            " /ID [" + Id + "] >>\nstartxref\n" + std::to_string(XRef) + "\n%%EOF\n";
    vpltest::WriteFile(File, Data);
}

TEST(oracle, direct_access) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    const fs::path Source = Dir / "source.pdf";
    vpltest::WriteFile(Source, SourceFile());

    auto Enc = [](std::vector<std::string> Pre, std::vector<std::string> Post,
                   const std::string& User = "user", const std::string& Owner = "owner") {
        std::vector<std::string> A = std::move(Pre);
        A.insert(A.end(), {"--encrypt", User, Owner});
        A.insert(A.end(), Post.begin(), Post.end());
        A.push_back("--");
        return A;
    };
    const Variant Variants[] = {
        {"classic table", {"--object-streams=disable"}, false, false},
        {"object streams", {"--object-streams=generate"}, false, false},
        {"update", {"--object-streams=disable"}, false, true},
        {"RC4 40", Enc({"--allow-weak-crypto"}, {"40"}), true, false},
        {"RC4 128", Enc({"--allow-weak-crypto", "--object-streams=generate"}, {"128", "--use-aes=n"}),
         true, false},
        {"AES-128", Enc({}, {"128", "--use-aes=y"}), true, false},
        {"AES-256 R5", Enc({}, {"256", "--force-R5"}), true, false},
        {"AES-256 R6", Enc({"--object-streams=generate"}, {"256"}), true, false},
        // Passwords beyond ASCII: UTF-8 for AES-256, one byte a letter for
        // the older handlers; an empty user password.
        {"AES-128 letters beyond ASCII", Enc({}, {"128", "--use-aes=y"}, "b\u00E4r", "\u00F6l"),
         true, false, "b\u00E4r", "\u00F6l"},
        {"AES-256 R6 letters beyond ASCII", Enc({}, {"256"}, "b\u00E4r\u2666", "\u00F6l"), true,
         false, "b\u00E4r\u2666", "\u00F6l"},
        {"AES-256 R6 no user password", Enc({}, {"256"}, "", "owner"), true, false, ""},
    };

    int Index = 0;
    for (const Variant& V : Variants) {
        SCOPED_TRACE(V.name);
        const std::string Stem = "v" + std::to_string(Index);
        const fs::path File = Dir / (Stem + ".pdf");
        std::vector<std::string> Argv = {"qpdf"};
        Argv.insert(Argv.end(), V.qpdfArgs.begin(), V.qpdfArgs.end());
        Argv.push_back(Source.string());
        Argv.push_back(File.string());
        const auto W = vpltest::RunCommand(Argv);
        ASSERT_EQ(W.exitCode, 0) << W.err;
        const std::string User = V.encrypted ? V.user : "";
        if (V.update) {
            const QpdfFile Before = ReadWithQpdf(File, User, TStreams::None);
            ASSERT_EQ(Before.error, "");
            AppendHandUpdate(File, Before);
            ASSERT_EQ(QpdfCheck(File, User), "");
        }

        // Opening and reading.
        const QpdfFile Q = ReadWithQpdf(File, User, TStreams::ShowObject);
        ASSERT_EQ(Q.error, "");
        ASSERT_EQ(Q.npages, 4);
        EXPECT_EQ(KnownPages(Q.contents), (std::vector<std::string>{"1", "2", "3", "4"}));
        std::vector<std::u16string> Passwords = {u""};
        if (V.encrypted) {
            Passwords = {UTF8ToWide(V.user), UTF8ToWide(V.owner)};
            TVelmoPDF Lib;
            EXPECT_EQ(Lib.DAOpenFile(Wide(File), u"wrong"), 0);
            EXPECT_EQ(Lib.LastErrorCode(), 404);
        }
        for (const std::u16string& P : Passwords)
            ExpectAsQpdf(File, P, Q, "opened with \"" + WideToUTF8(P) + "\"");

        // Page operations, appended as an update; the variants take turns
        // with the two passwords.
        const std::u16string EditPassword = Passwords[Index % Passwords.size()];
        const std::u16string OtherPassword = Passwords[(Index + 1) % Passwords.size()];
        const fs::path Appended = Dir / (Stem + "-appended.pdf");
        fs::copy_file(File, Appended);
        {
            TVelmoPDF Lib;
            const int32_t H = Lib.DAOpenFile(Wide(Appended), EditPassword);
            ASSERT_NE(H, 0) << "code " << Lib.LastErrorCode();
            int32_t P[4];
            for (int I = 0; I < 4; ++I) P[I] = Lib.DAFindPage(H, I + 1);
            const int32_t New = Lib.DANewPage(H);
            EXPECT_NE(New, 0);
            EXPECT_EQ(Lib.DAHidePage(H, P[1]), 1);
            EXPECT_EQ(Lib.DAMovePage(H, P[3], P[0], 0), 1);
            EXPECT_EQ(Lib.DASetPageSize(H, P[2], 300, 400), 1);
            EXPECT_EQ(Lib.DARotatePage(H, P[2], 90, 0), 1);
            EXPECT_EQ(Lib.DASetPageBox(H, P[3], 5, 10, 20, 110, 220), 1);
            EXPECT_EQ(Lib.DANormalizePage(H, P[0], 0), 1);
            EXPECT_EQ(Lib.DASetInformation(H, u"Title", kNewTitle), 1);
            // Contents are read as the file holds them: the page order is
            // what counts here, the new streams are seen once appended.
            EXPECT_EQ(KnownPages(DAContents(Lib, H)),
                      (std::vector<std::string>{"4", "1", "3", "new"}));
            EXPECT_EQ(Lib.DAAppendFile(H), 1);
        }
        const std::string Old = vpltest::ReadFile(File);
        const std::string Now = vpltest::ReadFile(Appended);
        EXPECT_GT(Now.size(), Old.size());
        EXPECT_TRUE(Now.compare(0, Old.size(), Old) == 0) << "the old bytes changed";
        EXPECT_EQ(QpdfCheck(Appended, User), "");
        const QpdfFile A = ReadWithQpdf(Appended, User, TStreams::Json);
        ASSERT_EQ(A.error, "");
        EXPECT_EQ(A.npages, 4);
        EXPECT_EQ(KnownPages(A.contents), (std::vector<std::string>{"4", "1", "3", "new"}));
        // The normalized page's first new stream moves the crop box's corner
        // to the origin, its last one closes the state.
        ASSERT_EQ(A.contents.size(), 4u);
        EXPECT_TRUE(A.contents[1].starts_with("q 1 0 0 1 -20 -30 cm") &&
                    A.contents[1].ends_with("Q "))
            << A.contents[1];
        EXPECT_EQ(A.title, WideToUTF8(kNewTitle));
        // Page four got an art box; page one, normalized, has its crop
        // box's size at the origin and no turn; page three was resized and
        // turned.
        EXPECT_EQ(Box(A.PageEntry(0, "/ArtBox")), (std::vector<double>{10, 20, 110, 220}));
        EXPECT_EQ(Box(A.PageEntry(1, "/MediaBox")), (std::vector<double>{0, 0, 500, 700}));
        EXPECT_EQ(Box(A.PageEntry(1, "/CropBox")), (std::vector<double>{0, 0, 500, 700}));
        const JsonValue* Rotate = A.PageEntry(1, "/Rotate");
        EXPECT_TRUE(Rotate == nullptr || Rotate->number == 0);
        EXPECT_EQ(Box(A.PageEntry(2, "/MediaBox")), (std::vector<double>{0, 0, 300, 400}));
        Rotate = A.PageEntry(2, "/Rotate");
        EXPECT_TRUE(Rotate && Rotate->number == 90);
        ExpectAsQpdf(Appended, OtherPassword, A, "after the update");

        // A whole rewrite of the updated file.
        const fs::path Saved = Dir / (Stem + "-saved.pdf");
        {
            TVelmoPDF Lib;
            const int32_t H = Lib.DAOpenFile(Wide(Appended), OtherPassword);
            ASSERT_NE(H, 0) << "code " << Lib.LastErrorCode();
            EXPECT_EQ(Lib.DASaveAsFile(H, Wide(Saved)), 1) << "code " << Lib.LastErrorCode();
        }
        EXPECT_EQ(QpdfCheck(Saved, User), "");
        const QpdfFile S = ReadWithQpdf(Saved, User, TStreams::Json);
        ASSERT_EQ(S.error, "");
        EXPECT_EQ(S.npages, 4);
        EXPECT_EQ(S.contents, A.contents);
        EXPECT_EQ(S.title, WideToUTF8(kNewTitle));

        // A second update of changes alone (the new page hidden again): no
        // object of the file may give up its number to the update's own
        // entries.
        {
            TVelmoPDF Lib;
            const int32_t H = Lib.DAOpenFile(Wide(Appended), EditPassword);
            ASSERT_NE(H, 0) << "code " << Lib.LastErrorCode();
            EXPECT_EQ(Lib.DAHidePage(H, Lib.DAFindPage(H, 4)), 1);
            EXPECT_EQ(Lib.DAAppendFile(H), 1);
        }
        EXPECT_EQ(QpdfCheck(Appended, User), "");
        const QpdfFile A2 = ReadWithQpdf(Appended, User, TStreams::Json);
        ASSERT_EQ(A2.error, "");
        EXPECT_EQ(A2.contents, std::vector<std::string>(A.contents.begin(), A.contents.end() - 1));
        EXPECT_EQ(A2.title, WideToUTF8(kNewTitle));
        ++Index;
    }
}

}  // namespace direct_access_oracle
}  // namespace velmo
