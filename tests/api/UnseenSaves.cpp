// Files whose saves went wrong: form fields whose widgets all show one
// appearance stream, filled and flattened one by one; a cross-reference
// stream that puts objects into an "object stream" of another type; and a
// file whose attachments alone are encrypted, opened without its password.
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/Unicode.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {
// Named, so that the helpers stay apart from the other files' in a unity
// build.
namespace saves {
namespace {

namespace fs = std::filesystem;

std::string Stream(const std::string& Keys, const std::string& Data) {
    return "<< " + Keys + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

std::string Obj(int Num, const std::string& Body) {
    return std::to_string(Num) + " 0 obj\n" + Body + "\nendobj\n";
}

int QpdfPageCount(const fs::path& File, const std::string& Password = "") {
    std::vector<std::string> Argv = {"qpdf", "--show-npages", File.string()};
    if (!Password.empty()) Argv.insert(Argv.begin() + 1, "--password=" + Password);
    const CommandResult R = RunCommand(Argv, 60);
    return R.exitCode == 0 ? std::atoi(R.out.c_str()) : -1;
}

// "" when qpdf --check finds the file clean (no warning either).
std::string QpdfClean(const fs::path& File, const std::string& Password = "") {
    std::vector<std::string> Argv = {"qpdf", "--check", File.string()};
    if (!Password.empty()) Argv.insert(Argv.begin() + 1, "--password=" + Password);
    const CommandResult R = RunCommand(Argv, 60);
    if (R.exitCode == 0) return "";
    return "qpdf --check exit " + std::to_string(R.exitCode) + ": " + OneLine(R.out + R.err);
}

std::string PdftotextPage(const fs::path& File, int Page) {
    const CommandResult R = RunCommand({"pdftotext", "-f", std::to_string(Page), "-l",
                                        std::to_string(Page), File.string(), "-"},
                                       60);
    return R.exitCode == 0 ? R.out : "";
}

// ---------------------------------------------------------------------------
// Fields that share one appearance stream

const char* const kValues[] = {"Alpha", "Bravo", "Charlie", "Delta"};

// Four pages with one text field each, made alike by their writer: every
// widget's /AP /N names object 12, one empty appearance.
std::string FieldsSharingOneAppearancePdf(bool NeedAppearances) {
    std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 7 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
    };
    for (int P = 0; P < 4; ++P)
        Bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [" +
                         std::to_string(8 + P) + " 0 R] >>");
    Bodies.push_back(std::string("<< /Fields [8 0 R 9 0 R 10 0 R 11 0 R] /DR << /Font << /Helv "
                                 "13 0 R >> >> /DA (/Helv 12 Tf 0 g)") +
                     (NeedAppearances ? " /NeedAppearances true" : "") + " >>");
    for (int P = 0; P < 4; ++P)
        Bodies.push_back("<< /FT /Tx /T (field" + std::to_string(P + 1) +
                         ") /Type /Annot /Subtype /Widget /P " + std::to_string(3 + P) +
                         " 0 R /Rect [20 40 180 70] /F 4 /DA (/Helv 12 Tf 0 g) /AP << /N 12 0 R "
                         ">> >>");
    Bodies.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 160 30] /Resources << "
                            "/Font << /Helv 13 0 R >> >>",
                            "/Tx BMC EMC"));
    Bodies.push_back(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    return PdfFromObjects(Bodies);
}

// Each field filled and flattened in turn: every page shows its own field's
// value and none of the others', read by pdftotext and by us.
std::string EachPageShowsItsOwnValue(const fs::path& File) {
    velmo::TVelmoPDF Lib;
    if (Lib.LoadFromFile(File.u16string(), u"") != 1) return "our load failed";
    if (Lib.FormFieldCount() != 4) return "fields: " + std::to_string(Lib.FormFieldCount());
    for (int32_t I = 1; I <= 4; ++I)
        if (Lib.SetFormFieldValue(I, velmo::UTF8ToWide(kValues[I - 1])) != 1)
            return "field " + std::to_string(I) + " not filled";
    // The first field left is always index 1.
    for (int32_t I = 1; I <= 4; ++I)
        if (Lib.UpdateAndFlattenFormField(1) != 1) return "flattening " + std::to_string(I);
    const fs::path Out = File.parent_path() / (File.stem().string() + "-flat.pdf");
    if (Lib.SaveToFile(Out.u16string()) != 1) return "not saved";

    velmo::TVelmoPDF Back;
    if (Back.LoadFromFile(Out.u16string(), u"") != 1) return "the flattened file does not load";
    std::string Wrong;
    for (int P = 1; P <= 4; ++P) {
        const std::string Theirs = PdftotextPage(Out, P);
        if (Back.SelectPage(P) != 1) return "page " + std::to_string(P) + " missing";
        const std::string Ours = velmo::WideToUTF8(Back.GetPageText(velmo::kTextOptionLines));
        for (int V = 0; V < 4; ++V) {
            const bool Want = V == P - 1;
            if ((Theirs.find(kValues[V]) != std::string::npos) != Want)
                Wrong += " page " + std::to_string(P) + (Want ? " lacks " : " shows ") +
                         kValues[V] + " (pdftotext);";
            if ((Ours.find(kValues[V]) != std::string::npos) != Want)
                Wrong += " page " + std::to_string(P) + (Want ? " lacks " : " shows ") +
                         kValues[V] + " (ours);";
        }
    }
    return Wrong;
}

// ---------------------------------------------------------------------------
// Objects in an object stream of another type

// A one-page file written with a cross-reference stream (W 1 4 2, no
// filter, object 7) whose rows put the catalog, the page tree and the page
// (objects 2 to 4) into object stream 1. Object 1 is HolderKeys with the
// three objects as an object stream's data when Packed, else the holder as
// given (Holder) and the three objects also written plainly. Object 5 is the
// content, 6 the font.
std::string PackedIntoObjectOne(const std::string& HolderKeys, bool Packed,
                                const std::string& Holder = "") {
    const std::vector<std::pair<int, std::string>> Inner = {
        {2, "<< /Type /Catalog /Pages 3 0 R >>"},
        {3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
        {4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 100] /Contents 5 0 R /Resources "
            "<< /Font << /F1 6 0 R >> >> >>"},
    };
    std::string Head, Data;
    for (const auto& [Num, Text] : Inner) {
        Head += std::to_string(Num) + " " + std::to_string(Data.size()) + " ";
        Data += Text + "\n";
    }
    std::string S = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<int64_t> Offset(8, 0);
    Offset[1] = int64_t(S.size());
    S += Obj(1, Packed ? Stream(HolderKeys + " /N 3 /First " + std::to_string(Head.size()),
                                Head + Data)
                       : Holder);
    if (!Packed)
        for (const auto& [Num, Text] : Inner) {
            Offset[size_t(Num)] = int64_t(S.size());
            S += Obj(Num, Text);
        }
    Offset[5] = int64_t(S.size());
    S += Obj(5, Stream("", "BT /F1 24 Tf 20 40 Td (Hello) Tj ET"));
    Offset[6] = int64_t(S.size());
    S += Obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    Offset[7] = int64_t(S.size());
    auto Row = [](int Type, uint32_t Field2, uint16_t Field3) {
        std::string R(7, '\0');
        R[0] = char(Type);
        for (int K = 0; K < 4; ++K) R[size_t(1 + K)] = char((Field2 >> (24 - 8 * K)) & 0xFF);
        R[5] = char(Field3 >> 8);
        R[6] = char(Field3 & 0xFF);
        return R;
    };
    std::string Rows = Row(0, 0, 65535);
    for (int N = 1; N <= 7; ++N)
        Rows += (N >= 2 && N <= 4) ? Row(2, 1, uint16_t(N - 2)) : Row(1, uint32_t(Offset[size_t(N)]), 0);
    S += Obj(7, Stream("/Type /XRef /Size 8 /W [1 4 2] /Root 2 0 R", Rows));
    S += "startxref\n" + std::to_string(Offset[7]) + "\n%%EOF\n";
    return S;
}

// Opened for direct access and saved whole: the save succeeds, and the file
// written opens with its page and its text, in qpdf without a warning.
std::string DirectSaveKeepsThePage(const fs::path& File) {
    velmo::TVelmoPDF Lib;
    const int32_t H = Lib.DAOpenFile(File.u16string(), u"");
    if (H == 0) return "not opened: " + std::to_string(Lib.LastErrorCode());
    if (Lib.DAGetPageCount(H) != 1) return "pages: " + std::to_string(Lib.DAGetPageCount(H));
    const fs::path Out = File.parent_path() / (File.stem().string() + "-saved.pdf");
    if (Lib.DASaveAsFile(H, Out.u16string()) != 1)
        return "direct save failed: " + std::to_string(Lib.LastErrorCode());
    if (const std::string Q = QpdfClean(Out); !Q.empty()) return Q;
    if (QpdfPageCount(Out) != 1) return "qpdf counts " + std::to_string(QpdfPageCount(Out)) + " pages";
    velmo::TVelmoPDF Back;
    if (Back.LoadFromFile(Out.u16string(), u"") != 1 || Back.PageCount() != 1)
        return "the saved file does not load with its page";
    if (velmo::WideToUTF8(Back.GetPageText(velmo::kTextOptionLines)).find("Hello") ==
        std::string::npos)
        return "the saved page lost its text";
    return "";
}

std::string ObjectsInAStreamOfAnotherTypePdf(const std::string& HolderKeys) {
    return PackedIntoObjectOne(HolderKeys, true);
}

// ---------------------------------------------------------------------------
// Attachments alone encrypted

// Encryption values qpdf made (AES-256, revision 6) for the user password
// "view" and the owner password "master", everything permitted; at this
// revision they do not depend on the file's identifier or objects. The
// crypt filter names apply it to embedded files alone: strings and streams
// stay clear (/Identity), as in files whose writer asks for a password
// only when an attachment is opened.
std::string AttachmentsAloneEncryptedPdf() {
    const std::string Encrypt =
        "<< /Filter /Standard /V 5 /R 6 /Length 256 /P -4 "
        "/CF << /StdCF << /AuthEvent /EFOpen /CFM /AESV3 /Length 32 >> >> "
        "/StmF /Identity /StrF /Identity /EFF /StdCF "
        "/O <2bb29ee490ce4d54ccf37a513dfdb81f858159c10201a31bd5d42a7374183528f65716b9b406f4d45e80"
        "52b1fd0a9089> "
        "/U <410d7db1215c0e20102896c599b5c0277f0793516104314475b29c0d02972a2e692835e24ebaa91e88"
        "7762bf9d310b64> "
        "/OE <1c419259e45d30dfa707bc1e5673b01da60ab16b312fda91e7e334f9df12029c> "
        "/UE <5ae882d59d6363c4be2dd124ca3aa3897f5f14591d4c1cf85e83212baab3462d> "
        "/Perms <a9c9d2c5a12aa8909f0ff900b27f9e9d> >>";
    const std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << "
        "/Font << /F1 5 0 R >> >> >>",
        Stream("", "BT /F1 24 Tf 20 40 Td (Hello) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        Encrypt,
    };
    std::string S = PdfFromObjects(Bodies);
    // The trailer names the dictionary and the identifier.
    const size_t At = S.rfind("/Root 1 0 R");
    S.insert(At, "/Encrypt 6 0 R /ID [<68efd9614cdf6b384cac7193493e6758>"
                 "<3cc9a8893a99eb3b6007504016812fa2>] ");
    return S;
}

// The password decides on both roads: the empty one, which qpdf refuses
// too, opens the file neither in memory nor for direct access; the user
// password opens it on both, and the direct save writes it.
std::string OnlyItsPasswordOpensIt(const fs::path& File) {
    const std::string Bytes = vpltest::ReadFile(File);
    if (QpdfPageCount(File) != -1) return "qpdf opens it without a password";
    std::string Wrong;
    auto Expect = [&](const char* What, int32_t Got, int32_t Want, int32_t Code, int32_t WantCode) {
        if (Got != Want || Code != WantCode)
            Wrong += std::string(" ") + What + ": " + std::to_string(Got) + " code " +
                     std::to_string(Code) + ";";
    };
    {
        velmo::TVelmoPDF Lib;
        const int32_t R = Lib.LoadFromString(Bytes, u"");
        Expect("load from bytes", R, 0, Lib.LastErrorCode(), 404);
    }
    {
        velmo::TVelmoPDF Lib;
        const int32_t R = Lib.LoadFromFile(File.u16string(), u"");
        Expect("load from file", R, 0, Lib.LastErrorCode(), 401);
    }
    {
        velmo::TVelmoPDF Lib;
        const int32_t R = Lib.DAOpenFile(File.u16string(), u"");
        Expect("direct open", R, 0, Lib.LastErrorCode(), 404);
    }
    {
        velmo::TVelmoPDF Lib;
        const int32_t R = Lib.LoadFromString(Bytes, u"view");
        Expect("load with the password", R, 1, Lib.LastErrorCode(), 0);
        if (R == 1 && velmo::WideToUTF8(Lib.GetPageText(velmo::kTextOptionLines)).find("Hello") ==
                          std::string::npos)
            Wrong += " the clear text is not read;";
    }
    {
        velmo::TVelmoPDF Lib;
        const int32_t H = Lib.DAOpenFile(File.u16string(), u"view");
        if (H == 0) return Wrong + " direct open with the password: " +
                           std::to_string(Lib.LastErrorCode());
        const fs::path Out = File.parent_path() / (File.stem().string() + "-saved.pdf");
        if (Lib.DASaveAsFile(H, Out.u16string()) != 1)
            return Wrong + " direct save: " + std::to_string(Lib.LastErrorCode());
        if (QpdfPageCount(Out, "view") != 1) Wrong += " the saved file does not open in qpdf;";
        if (QpdfPageCount(Out) != -1) Wrong += " the saved file opens without its password;";
    }
    return Wrong;
}

}  // namespace
}  // namespace saves

std::string FieldsSharingOneAppearancePdf(bool NeedAppearances) {
    return saves::FieldsSharingOneAppearancePdf(NeedAppearances);
}

std::string ObjectsInAStreamOfAnotherTypePdf(const std::string& HolderKeys) {
    return saves::ObjectsInAStreamOfAnotherTypePdf(HolderKeys);
}

std::string AttachmentsAloneEncryptedPdf() { return saves::AttachmentsAloneEncryptedPdf(); }

std::vector<TUnseenPage> SaveAndFieldPages() {
    using namespace saves;
    std::vector<TUnseenPage> Pages;
    Pages.push_back({"fields-sharing-one-appearance-flattened",
                     saves::FieldsSharingOneAppearancePdf(false),
                     TJudge::Custom,
                     {},
                     EachPageShowsItsOwnValue});
    // qpdf: "supposed object stream 1 has wrong type", and reads it.
    for (const char* Type : {"/Type /XObject", "/Type /ObjectStream"})
        Pages.push_back({std::string("objects-in-a-stream-typed-") + (Type + 7),
                         saves::ObjectsInAStreamOfAnotherTypePdf(Type),
                         TJudge::Both,
                         {},
                         DirectSaveKeepsThePage});
    // Object 1 is no stream: the rows into it name nothing, and the same
    // numbers stand as plain objects in the file.
    Pages.push_back({"objects-in-a-dictionary-named-as-object-stream",
                     PackedIntoObjectOne("", false, "<< /Producer (x) >>"),
                     TJudge::Custom,
                     {},
                     DirectSaveKeepsThePage});
    Pages.push_back({"attachments-alone-encrypted",
                     saves::AttachmentsAloneEncryptedPdf(),
                     TJudge::Custom,
                     {},
                     OnlyItsPasswordOpensIt});
    return Pages;
}

}  // namespace vpltest::unseen
