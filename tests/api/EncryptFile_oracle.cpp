// Whole files encrypted and decrypted by the public class, judged by qpdf.
// A three-page file with a UTF-16 title, as written by hand and as
// rewritten by qpdf with object streams, is encrypted at every strength
// with several permission sets: qpdf reports the revision, the key length
// and each permission with either password, its check passes with either,
// and its decryption has the input's pages and title. Files qpdf encrypted
// with each of its handlers decrypt into files qpdf reads as unencrypted
// with the same pages and title; a wrong password leaves no output. A
// document encrypted in memory and saved shows the strength chosen.
//
// Decrypted outputs of encrypted files with object streams (the encryption
// dictionary referred to from, or written directly into, the cross-reference
// stream's dictionary; an update appended after them) hold no /Encrypt and
// none of the input's cross-reference or object streams, only its objects;
// whole rewrites of an object-stream file do not copy its object streams;
// and a small file whose /Size is 100000, nearly all of it free, stays small
// through every rewrite.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/direct/DAFiles.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
// Named, so that the helpers stay apart from other tests' in a unity build.
namespace encrypt_file_oracle {

using vpltest::Wide;

// "Gr\u00FC\u00DFe \u2013 secure" as UTF-16 with its mark.
const std::string kTitleHex = "<FEFF0047007200FC00DF006500202013002000730065006300750072006500>";

std::string InputFile() {
    auto content = [](const std::string& Text) {
        return datest::StreamBody("", "BT /F1 12 Tf 72 720 Td (" + Text + ") Tj ET");
    };
    return datest::ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
         "<< /Title " + kTitleHex + " /Producer (test) >>",
         "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", content("page one"),
         "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>", content("page (two)"),
         "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>", content("page three")},
        {.TrailerExtra = " /Info 3 0 R"});
}

vpltest::CommandResult Qpdf(std::vector<std::string> Args, const std::string& Password,
                            const fs::path& File) {
    Args.insert(Args.begin(), "qpdf");
    if (!Password.empty()) Args.push_back("--password=" + Password);
    Args.push_back(File.string());
    return vpltest::RunCommand(Args, 120);
}

// The information dictionary's title as qpdf gives it ("u:..." for text).
std::string QpdfTitle(const fs::path& File, const std::string& Password) {
    const auto R = Qpdf({"--json=2", "--json-key=qpdf", "--json-stream-data=none"}, Password, File);
    vpltest::JsonValue J;
    const vpltest::JsonValue* Q = nullptr;
    if (!vpltest::ParseJson(R.out, J) || !(Q = J.Get("qpdf")) || !Q->IsArray() ||
        Q->items.size() < 2)
        return "no json: " + vpltest::OneLine(R.err, 200);
    const vpltest::JsonValue& Objs = Q->items[1];
    const vpltest::JsonValue* T = Objs.Get("trailer");
    const vpltest::JsonValue* TV = T ? T->Get("value") : nullptr;
    const std::string InfoRef = TV ? TV->Text("/Info") : std::string();
    const vpltest::JsonValue* Info = Objs.Get("obj:" + InfoRef);
    const vpltest::JsonValue* IV = Info ? Info->Get("value") : nullptr;
    return IV ? IV->Text("/Title") : "no info";
}

// Pages' decoded content joined by "|", or qpdf's error.
std::string QpdfPages(const fs::path& File, const std::string& Password) {
    const vpltest::QpdfFileView V = vpltest::ReadQpdfView(File, Password, false, false);
    if (!V.Ok()) return V.error;
    std::string S;
    for (const auto& P : V.pages) S += (P.undecoded.empty() ? P.content : P.undecoded) + "|";
    return S;
}

// qpdf's --show-encryption lines "name: value" and "R = n".
std::map<std::string, std::string> ShowEncryption(const fs::path& File,
                                                  const std::string& Password) {
    std::map<std::string, std::string> M;
    const auto R = Qpdf({"--show-encryption", "--show-encryption-key"}, Password, File);
    size_t Start = 0;
    while (Start < R.out.size()) {
        size_t End = R.out.find('\n', Start);
        if (End == std::string::npos) End = R.out.size();
        const std::string Line = R.out.substr(Start, End - Start);
        Start = End + 1;
        size_t Sep = Line.find(": ");
        if (Sep == std::string::npos) Sep = Line.find(" = ");
        if (Sep != std::string::npos)
            M[Line.substr(0, Sep)] = Line.substr(Sep + (Line[Sep] == ':' ? 2 : 3));
        else
            M[Line] = "";
    }
    M["exit"] = std::to_string(R.exitCode);
    return M;
}

std::string CheckProblems(const fs::path& File, const std::string& Password) {
    const auto R = Qpdf({"--check"}, Password, File);
    return R.exitCode == 0 ? std::string()
                           : "exit " + std::to_string(R.exitCode) + ": " +
                                 vpltest::OneLine(R.out + R.err, 1000);
}

TEST(oracle, encrypt_file) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "in.pdf", InputFile());
    ASSERT_EQ(vpltest::RunCommand({"qpdf", "--object-streams=generate", "--min-version=1.5",
                                   (dir / "in.pdf").string(), (dir / "objstm.pdf").string()})
                  .exitCode,
              0);
    const std::string pages = QpdfPages(dir / "in.pdf", "");
    const std::string title = QpdfTitle(dir / "in.pdf", "");
    ASSERT_EQ(pages,
              "BT /F1 12 Tf 72 720 Td (page one) Tj ET|BT /F1 12 Tf 72 720 Td (page (two)) Tj "
              "ET|BT /F1 12 Tf 72 720 Td (page three) Tj ET|");
    ASSERT_EQ(title, "u:Gr\u00FC\u00DFe \u2013 secure");

    // Flags by bit, as EncodePermissions takes them.
    const std::vector<std::vector<int32_t>> permSets = {
        {1, 1, 1, 1, 1, 1, 1, 1},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 1, 0, 1, 0, 1, 0},
        {0, 1, 0, 1, 0, 1, 0, 1},
        {1, 0, 0, 0, 0, 0, 0, 1},
    };
    const struct {
        int32_t Strength;
        std::string R;
        size_t KeyHexDigits;
        const char* Header;
    } strengths[] = {{0, "2", 10, "%PDF-1.4"},
                     {1, "3", 32, "%PDF-1.4"},
                     {2, "4", 32, "%PDF-1.6"},
                     {3, "5", 64, "%PDF-1.7"},
                     {4, "6", 64, "%PDF-1.7"}};
    int made = 0;
    for (const auto& s : strengths) {
        for (size_t p = 0; p < permSets.size(); ++p) {
            // Each strength with two of the sets on the plain file (each set
            // twice over all), and with one on the file with object streams.
            const size_t first = static_cast<size_t>(s.Strength) % permSets.size();
            if (p != first && p != (first + 2) % permSets.size()) continue;
            for (const char* input : {"in.pdf", "objstm.pdf"}) {
                if (std::string(input) == "objstm.pdf" && p != first) continue;
                const std::string what = std::string(input) + " strength " +
                                         std::to_string(s.Strength) + " set " + std::to_string(p);
                const auto& f = permSets[p];
                TVelmoPDF lib;
                const fs::path out = dir / ("enc" + std::to_string(made++) + ".pdf");
                ASSERT_EQ(lib.EncryptFile(Wide(dir / input), Wide(out), u"0wn\u00E9r",
                                          u"us\u00E9r", s.Strength,
                                          lib.EncodePermissions(f[0], f[1], f[2], f[3], f[4],
                                                                f[5], f[6], f[7])),
                          1)
                    << what << " " << lib.LastErrorCode();
                EXPECT_EQ(vpltest::ReadFile(out).substr(0, 8), s.Header) << what;
                // The AES-256 handlers take UTF-8 passwords, the others the
                // ANSI code page.
                const std::string user = s.Strength >= 3 ? "us\u00E9r" : "us\xE9r";
                const std::string owner = s.Strength >= 3 ? "0wn\u00E9r" : "0wn\xE9r";
                for (const std::string& pw : {user, owner}) {
                    auto m = ShowEncryption(out, pw);
                    EXPECT_EQ(m["exit"], "0") << what;
                    EXPECT_EQ(m["R"], s.R) << what;
                    EXPECT_EQ(m["Encryption key"].size(), s.KeyHexDigits) << what;
                    auto allowed = [&](bool B) { return B ? "allowed" : "not allowed"; };
                    EXPECT_EQ(m["print low resolution"], allowed(f[0] == 1)) << what;
                    EXPECT_EQ(m["extract for any purpose"], allowed(f[1] == 1)) << what;
                    EXPECT_EQ(m["modify other"], allowed(f[2] == 1)) << what;
                    EXPECT_EQ(m["modify annotations"], allowed(f[3] == 1)) << what;
                    if (s.Strength > 0) {
                        EXPECT_EQ(m["modify forms"], allowed(f[4] == 1)) << what;
                        EXPECT_EQ(m["extract for accessibility"], allowed(f[5] == 1)) << what;
                        EXPECT_EQ(m["modify document assembly"], allowed(f[6] == 1)) << what;
                        EXPECT_EQ(m["print high resolution"], allowed(f[0] == 1 && f[7] == 1))
                            << what;
                    }
                    EXPECT_EQ(CheckProblems(out, pw), "") << what;
                    EXPECT_EQ(QpdfTitle(out, pw), title) << what;
                }
                // qpdf's decryption has the input's pages.
                const fs::path plain = dir / ("dec" + std::to_string(made) + ".pdf");
                ASSERT_EQ(vpltest::RunCommand({"qpdf", "--password=" + user, "--decrypt",
                                               out.string(), plain.string()})
                              .exitCode,
                          0)
                    << what;
                EXPECT_EQ(QpdfPages(plain, ""), pages) << what;
                EXPECT_EQ(QpdfTitle(plain, ""), title) << what;
            }
        }
    }

    // Files qpdf encrypted with each handler, decrypted by us.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
    } peers[] = {
        {"rc4-40", {"--allow-weak-crypto", "--encrypt", "us", "ow", "40", "--"}},
        {"rc4-128", {"--allow-weak-crypto", "--encrypt", "us", "ow", "128", "--use-aes=n", "--"}},
        {"aes-128", {"--encrypt", "us", "ow", "128", "--use-aes=y", "--"}},
        {"aes-256-r5", {"--encrypt", "us", "ow", "256", "--force-R5", "--"}},
        {"aes-256-r6", {"--encrypt", "us", "ow", "256", "--"}},
        {"aes-256-objstm",
         {"--object-streams=generate", "--encrypt", "us", "ow", "256", "--"}},
        {"rc4-128-objstm",
         {"--allow-weak-crypto", "--object-streams=generate", "--encrypt", "us", "ow", "128",
          "--use-aes=n", "--"}},
    };
    for (const auto& peer : peers) {
        const fs::path enc = dir / (std::string(peer.Name) + ".pdf");
        std::vector<std::string> argv = {"qpdf"};
        argv.insert(argv.end(), peer.Args.begin(), peer.Args.end());
        argv.push_back((dir / "in.pdf").string());
        argv.push_back(enc.string());
        ASSERT_EQ(vpltest::RunCommand(argv).exitCode, 0) << peer.Name;
        const fs::path none = dir / (std::string(peer.Name) + "-wrong.pdf");
        TVelmoPDF lib;
        EXPECT_EQ(lib.DecryptFile(Wide(enc), Wide(none), u"nope"), 0) << peer.Name;
        EXPECT_EQ(lib.LastErrorCode(), 404) << peer.Name;
        EXPECT_FALSE(fs::exists(none)) << peer.Name;
        for (const std::u16string pw : {u"us", u"ow"}) {
            const fs::path dec = dir / (std::string(peer.Name) + "-dec.pdf");
            ASSERT_EQ(lib.DecryptFile(Wide(enc), Wide(dec), pw), 1)
                << peer.Name << " " << lib.LastErrorCode();
            auto m = ShowEncryption(dec, "");
            EXPECT_TRUE(m.contains("File is not encrypted")) << peer.Name;
            EXPECT_EQ(CheckProblems(dec, ""), "") << peer.Name;
            EXPECT_EQ(QpdfPages(dec, ""), pages) << peer.Name;
            EXPECT_EQ(QpdfTitle(dec, ""), title) << peer.Name;
        }
    }

    // A document encrypted in memory, then saved.
    const struct {
        int32_t Strength;
        const char* R;
        const char* Method;
    } docs[] = {{0, "2", ""}, {1, "3", ""}, {2, "4", "AESv2"}, {3, "5", "AESv3"},
                {4, "6", "AESv3"}};
    for (const auto& d : docs) {
        TVelmoPDF lib;
        lib.DrawText(72, 720, u"saved encrypted");
        ASSERT_EQ(lib.Encrypt(u"ow", u"us", d.Strength, lib.EncodePermissions(1, 1, 0, 0, 0, 0, 0, 0)),
                  1);
        const fs::path out = dir / ("doc" + std::to_string(d.Strength) + ".pdf");
        ASSERT_EQ(lib.SaveToFile(Wide(out)), 1);
        auto m = ShowEncryption(out, "us");
        EXPECT_EQ(m["R"], d.R) << d.Strength;
        if (*d.Method) {
            EXPECT_EQ(m["stream encryption method"], d.Method) << d.Strength;
        }
        EXPECT_EQ(m["print low resolution"], "allowed") << d.Strength;
        EXPECT_EQ(m["modify other"], "not allowed") << d.Strength;
        EXPECT_EQ(CheckProblems(out, "ow"), "") << d.Strength;
    }
}

// qpdf's view of every object a file lists.
struct TObjectView {
    std::string error;                // empty when qpdf read the file
    int content = 0;                  // objects that are none of the below
    int nulls = 0;                    // objects that are null
    std::vector<std::string> layout;  // cross-reference and object streams
    bool encryptKey = false;          // an /Encrypt key in an object or the trailer
};

TObjectView QpdfObjects(const fs::path& File, const std::string& Password) {
    TObjectView V;
    const auto R = Qpdf({"--json=2", "--json-key=qpdf", "--json-stream-data=none"}, Password, File);
    vpltest::JsonValue J;
    const vpltest::JsonValue* Q = nullptr;
    if (R.exitCode != 0 || !vpltest::ParseJson(R.out, J) || !(Q = J.Get("qpdf")) || !Q->IsArray() ||
        Q->items.size() < 2) {
        V.error = "exit " + std::to_string(R.exitCode) + ": " + vpltest::OneLine(R.err, 300);
        return V;
    }
    const vpltest::JsonValue& Objs = Q->items[1];
    const vpltest::JsonValue* T = Objs.Get("trailer");
    const vpltest::JsonValue* TV = T ? T->Get("value") : nullptr;
    // The encryption dictionary, when it is an object of its own.
    const std::string EncryptRef = TV ? TV->Text("/Encrypt") : std::string();
    for (const auto& [Name, O] : Objs.members) {
        if (Name.rfind("obj:", 0) != 0) continue;
        const vpltest::JsonValue* Value = O.Get("value");
        const vpltest::JsonValue* Stream = O.Get("stream");
        const vpltest::JsonValue* Dict = Stream ? Stream->Get("dict") : Value;
        const std::string Type = Dict ? Dict->Text("/Type") : std::string();
        if (Type == "/ObjStm" || Type == "/XRef")
            V.layout.push_back(Name + " " + Type);
        else if (Value && Value->kind == vpltest::JsonValue::Null)
            ++V.nulls;
        else if (Name != "obj:" + EncryptRef)
            ++V.content;
    }
    V.encryptKey = R.out.find("\"/Encrypt\"") != std::string::npos;
    return V;
}

std::string PageText(const fs::path& File, const std::string& Password) {
    std::vector<std::string> Args = {"pdftotext"};
    if (!Password.empty()) Args.insert(Args.end(), {"-upw", Password});
    Args.insert(Args.end(), {File.string(), "-"});
    const auto R = vpltest::RunCommand(Args, 120);
    return R.exitCode == 0 ? R.out : "pdftotext exit " + std::to_string(R.exitCode);
}

// Three pages of text in Helvetica with an information dictionary.
std::string TextFile() {
    std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 10 0 R >> >> >>",
        "<< /Title " + kTitleHex + " /Producer (test) >>"};
    const char* Texts[] = {"first page", "second (page)", "third page"};
    for (int P = 0; P < 3; ++P) {
        Bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * P) +
                         " 0 R >>");
        Bodies.push_back(
            datest::StreamBody("", std::string("BT /F1 24 Tf 72 700 Td (") + Texts[P] + ") Tj ET"));
    }
    Bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return datest::ClassicFile(Bodies, {.TrailerExtra = " /Info 3 0 R"});
}

// Takes the encryption dictionary of a file qpdf wrote with a cross-reference
// stream out of its object and writes it directly into the stream's
// dictionary; the object it leaves is null, padded to its old length.
std::string EncryptDictInXRefStream(std::string Pdf) {
    const size_t Key = Pdf.rfind("/Encrypt ");
    if (Key == std::string::npos) return {};
    const size_t RefEnd = Pdf.find(" R", Key);
    const std::string Ref = Pdf.substr(Key + 9, RefEnd + 2 - (Key + 9));  // "8 0 R"
    const std::string Head = "\n" + Ref.substr(0, Ref.size() - 1) + "obj\n";
    const size_t Obj = Pdf.find(Head);
    if (Obj == std::string::npos || Obj > Key) return {};
    const size_t Body = Obj + Head.size();
    const size_t End = Pdf.find("\nendobj", Body);
    const std::string Dict = Pdf.substr(Body, End - Body);
    Pdf.replace(Body, Dict.size(), "null" + std::string(Dict.size() - 4, ' '));
    // The stream's dictionary is the last thing before startxref: what
    // follows its data moves, the objects' offsets do not.
    Pdf.replace(Key, RefEnd + 2 - Key, "/Encrypt " + Dict);
    return Pdf;
}

// A small file whose /Size is 100000: five objects, then a compressed
// cross-reference stream that lists every other number free (Stream), or a
// classic table that lists only the five.
std::string SparseFile(bool Stream) {
    const std::string Content = "BT /F1 24 Tf 72 700 Td (sparse page) Tj ET";
    const std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        datest::StreamBody("", Content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string S = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> Offsets;
    for (size_t I = 0; I < Bodies.size(); ++I) {
        Offsets.push_back(S.size());
        S += datest::Obj(static_cast<int>(I + 1), Bodies[I]);
    }
    const size_t XRef = S.size();
    constexpr int kSize = 100000;
    if (!Stream) {
        S += "xref\n0 6\n" + datest::Row(0, 65535, 'f');
        for (size_t O : Offsets) S += datest::Row(static_cast<int64_t>(O), 0, 'n');
        S += "trailer\n<< /Size " + std::to_string(kSize) + " /Root 1 0 R >>\nstartxref\n" +
             std::to_string(XRef) + "\n%%EOF\n";
        return S;
    }
    std::string Rows(static_cast<size_t>(kSize) * 7, '\0');
    auto Row = [&](int Num, int Type, uint32_t Field, uint16_t Gen) {
        char* R = &Rows[static_cast<size_t>(Num) * 7];
        R[0] = static_cast<char>(Type);
        for (int K = 0; K < 4; ++K) R[1 + K] = static_cast<char>((Field >> (24 - 8 * K)) & 0xFF);
        R[5] = static_cast<char>(Gen >> 8);
        R[6] = static_cast<char>(Gen & 0xFF);
    };
    Row(0, 0, 0, 65535);
    for (size_t I = 0; I < Offsets.size(); ++I)
        Row(static_cast<int>(I + 1), 1, static_cast<uint32_t>(Offsets[I]), 0);
    Row(6, 1, static_cast<uint32_t>(XRef), 0);
    uLongf Packed = compressBound(static_cast<uLong>(Rows.size()));
    std::string Data(Packed, '\0');
    compress2(reinterpret_cast<Bytef*>(Data.data()), &Packed,
              reinterpret_cast<const Bytef*>(Rows.data()), static_cast<uLong>(Rows.size()), 9);
    Data.resize(Packed);
    S += datest::Obj(6, datest::StreamBody("/Type /XRef /Size " + std::to_string(kSize) +
                                               " /W [1 4 2] /Filter /FlateDecode /Root 1 0 R",
                                           Data));
    S += "startxref\n" + std::to_string(XRef) + "\n%%EOF\n";
    return S;
}

TEST(oracle, decrypted_outputs) {
    for (const char* Tool : {"qpdf", "pdftotext"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "plain.pdf", TextFile());
    const std::string Text = PageText(dir / "plain.pdf", "");
    ASSERT_NE(Text.find("second (page)"), std::string::npos) << Text;
    ASSERT_EQ(vpltest::RunCommand({"qpdf", "--object-streams=generate", "--min-version=1.5",
                                   (dir / "plain.pdf").string(), (dir / "objstm.pdf").string()})
                  .exitCode,
              0);

    // Encrypted inputs with object streams and a cross-reference stream.
    auto QpdfEncrypt = [&](const std::string& Name, std::vector<std::string> Args) {
        std::vector<std::string> Argv = {"qpdf", "--object-streams=generate"};
        Argv.insert(Argv.end(), Args.begin(), Args.end());
        Argv.insert(Argv.end(), {(dir / "plain.pdf").string(), (dir / Name).string()});
        return vpltest::RunCommand(Argv).exitCode;
    };
    ASSERT_EQ(QpdfEncrypt("aes256.pdf", {"--encrypt", "us", "ow", "256", "--"}), 0);
    ASSERT_EQ(QpdfEncrypt("rc4.pdf", {"--allow-weak-crypto", "--encrypt", "us", "ow", "128",
                                      "--use-aes=n", "--"}),
              0);
    const std::string Inline = EncryptDictInXRefStream(vpltest::ReadFile(dir / "aes256.pdf"));
    ASSERT_FALSE(Inline.empty());
    vpltest::WriteFile(dir / "inline.pdf", Inline);
    // An update appended: the first revision's cross-reference stream, with
    // its /Encrypt, stays listed as an object of the file.
    fs::copy_file(dir / "aes256.pdf", dir / "updated.pdf");
    {
        TVelmoPDF lib;
        const int32_t H = lib.DAOpenFile(Wide(dir / "updated.pdf"), u"us");
        ASSERT_NE(H, 0);
        ASSERT_EQ(lib.DASetInformation(H, u"Subject", u"appended"), 1);
        ASSERT_EQ(lib.DAAppendFile(H), 1);
    }
    // Our own encryption of the object-stream file, with its structure.
    {
        TVelmoPDF lib;
        ASSERT_EQ(lib.EncryptFile(Wide(dir / "objstm.pdf"), Wide(dir / "ours.pdf"), u"ow", u"us", 3,
                                  lib.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)),
                  1)
            << lib.LastErrorCode();
        const TObjectView V = QpdfObjects(dir / "ours.pdf", "us");
        EXPECT_EQ(V.error, "");
        EXPECT_EQ(V.layout, std::vector<std::string>{});
        EXPECT_EQ(V.nulls, 0);
        EXPECT_EQ(V.content, QpdfObjects(dir / "objstm.pdf", "").content);
    }
    const struct {
        const char* Name;
        bool Streams;  // the input has cross-reference and object streams
    } inputs[] = {{"aes256.pdf", true},
                  {"rc4.pdf", true},
                  {"inline.pdf", true},
                  {"updated.pdf", true},
                  {"ours.pdf", false}};
    for (const auto& [Name, Streams] : inputs) {
        SCOPED_TRACE(Name);
        const fs::path In = dir / Name;
        ASSERT_EQ(CheckProblems(In, "us"), "");
        const TObjectView Before = QpdfObjects(In, "us");
        ASSERT_EQ(Before.error, "");
        ASSERT_EQ(Before.layout.empty(), !Streams);
        ASSERT_EQ(PageText(In, "us"), Text);
        const fs::path Out = dir / (std::string("dec-") + Name);
        TVelmoPDF lib;
        ASSERT_EQ(lib.DecryptFile(Wide(In), Wide(Out), u"us"), 1) << lib.LastErrorCode();
        EXPECT_EQ(CheckProblems(Out, ""), "");
        EXPECT_TRUE(ShowEncryption(Out, "").contains("File is not encrypted"));
        const TObjectView After = QpdfObjects(Out, "");
        EXPECT_EQ(After.error, "");
        EXPECT_FALSE(After.encryptKey);
        EXPECT_EQ(vpltest::ReadFile(Out).find("/Encrypt"), std::string::npos);
        EXPECT_EQ(After.layout, std::vector<std::string>{});
        EXPECT_EQ(After.nulls, 0);
        // The input's objects, without its encryption dictionary and the
        // streams the new table replaces.
        EXPECT_EQ(After.content, Before.content);
        EXPECT_EQ(PageText(Out, ""), Text);
    }

    // Whole rewrites of files with object streams copy their objects, not
    // the streams: a save of the plain file, of the encrypted one (which
    // stays encrypted) and a merge of the plain file with itself.
    const TObjectView Plain = QpdfObjects(dir / "objstm.pdf", "");
    ASSERT_FALSE(Plain.layout.empty());
    for (const char* Name : {"objstm.pdf", "aes256.pdf"}) {
        SCOPED_TRACE(Name);
        const bool Encrypted = std::string(Name) == "aes256.pdf";
        const std::string Password = Encrypted ? "us" : "";
        const fs::path Out = dir / (std::string("saved-") + Name);
        TVelmoPDF lib;
        const int32_t H = lib.DAOpenFile(Wide(dir / Name), Encrypted ? u"us" : u"");
        ASSERT_NE(H, 0);
        ASSERT_EQ(lib.DASaveAsFile(H, Wide(Out)), 1) << lib.LastErrorCode();
        EXPECT_EQ(CheckProblems(Out, Password), "");
        EXPECT_EQ(ShowEncryption(Out, Password)["R"], Encrypted ? "6" : "");
        const TObjectView V = QpdfObjects(Out, Password);
        EXPECT_EQ(V.error, "");
        EXPECT_EQ(V.layout, std::vector<std::string>{});
        EXPECT_EQ(V.nulls, 0);
        EXPECT_EQ(V.content, Plain.content);
        EXPECT_EQ(PageText(Out, Password), Text);
    }
    {
        TVelmoPDF lib;
        const fs::path Out = dir / "merged.pdf";
        ASSERT_EQ(lib.MergeFiles(Wide(dir / "objstm.pdf"), Wide(dir / "objstm.pdf"), Wide(Out)), 1)
            << lib.LastErrorCode();
        EXPECT_EQ(CheckProblems(Out, ""), "");
        const TObjectView V = QpdfObjects(Out, "");
        EXPECT_EQ(V.layout, std::vector<std::string>{});
        EXPECT_EQ(V.nulls, 0);
        EXPECT_EQ(PageText(Out, ""), Text + Text);
    }

    // Free and unlisted numbers stay free entries: no null is written for
    // each of the 100000 numbers, and the new table ends at the last object.
    for (const bool Stream : {true, false}) {
        SCOPED_TRACE(Stream ? "cross-reference stream" : "classic table");
        const fs::path In = dir / "sparse.pdf";
        const std::string Bytes = SparseFile(Stream);
        ASSERT_LT(Bytes.size(), 3000u);
        vpltest::WriteFile(In, Bytes);
        const std::string SparseText = PageText(In, "");
        ASSERT_NE(SparseText.find("sparse page"), std::string::npos);
        auto Small = [&](const fs::path& File, const std::string& Password) {
            SCOPED_TRACE(File.filename().string());
            EXPECT_LT(fs::file_size(File), 8000u);
            EXPECT_EQ(CheckProblems(File, Password), "");
            EXPECT_EQ(PageText(File, Password), SparseText);
        };
        TVelmoPDF lib;
        const int32_t H = lib.DAOpenFile(Wide(In), u"");
        ASSERT_NE(H, 0);
        ASSERT_EQ(lib.DASaveAsFile(H, Wide(dir / "sparse-saved.pdf")), 1) << lib.LastErrorCode();
        Small(dir / "sparse-saved.pdf", "");
        ASSERT_EQ(lib.EncryptFile(Wide(In), Wide(dir / "sparse-enc.pdf"), u"ow", u"us", 2,
                                  lib.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)),
                  1)
            << lib.LastErrorCode();
        Small(dir / "sparse-enc.pdf", "us");
        ASSERT_EQ(
            lib.DecryptFile(Wide(dir / "sparse-enc.pdf"), Wide(dir / "sparse-dec.pdf"), u"us"), 1)
            << lib.LastErrorCode();
        Small(dir / "sparse-dec.pdf", "");
    }
}

}  // namespace encrypt_file_oracle
}  // namespace velmo
