// Files embedded in a document: what embedding writes, the name tree of
// titles, the tagged properties and their setters, removal, the file
// filespec class, and file attachment annotations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "core/Flate.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/FileSpec.h"
#include "document/PageTree.h"
#include "platform/files/WideFile.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace embedded_files_test {

using vpltest::LoadText;
using vpltest::PdfBuilder;

std::u16string PathArg(const std::filesystem::path& P) { return FileSystemNameToWide(P.string()); }

std::unique_ptr<TPDFDocument> BlankDoc() {
    auto D = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
    EXPECT_TRUE(D->CreateBlank());
    D->PageTree()->SetPage(1);
    return D;
}

std::string EntryText(TPDFDictionary* D, std::string_view Key) {
    TPDFObject* V = D ? D->FindValueByKeyName(Key, false) : nullptr;
    return V ? V->Output() : "(none)";
}

TPDFDictionary* SpecOf(TPDFIndRef* Ref) { return Ref ? ObjAs<TPDFDictionary>(Ref->Obj()) : nullptr; }

TPDFStream* StreamOf(TPDFIndRef* Ref) {
    TPDFDictionary* FSpec = SpecOf(Ref);
    auto* EF = FSpec ? ObjAs<TPDFDictionary>(FSpec->FindValueByKeyName("EF", true)) : nullptr;
    return EF ? ObjAs<TPDFStream>(EF->FindValueByKeyName("F", true)) : nullptr;
}

// A document with a file made from Bytes and listed under each title.
struct TFiles {
    vpltest::TempDir Dir;
    std::unique_ptr<TPDFDocument> Doc = BlankDoc();

    TPDFIndRef* Make(const std::string& Name, const std::string& Bytes,
                     std::string_view MIME = "text/plain") {
        vpltest::WriteFile(Dir / Name, Bytes);
        return Doc->MakeEmbeddedFileSpec(PathArg(Dir / Name), MIME);
    }
    void Attach(const std::string& Title, const std::string& Bytes = "x") {
        ASSERT_TRUE(Doc->AttachFile(Title, Make(Title + ".bin", Bytes)));
    }
    std::u16string Title(int32_t I) { return Doc->GetEmbeddedFileStrProperty(I, 5); }
};

TEST(EmbeddedFiles, EmbeddingWritesFilespecAndStream) {
    TFiles F;
    const std::string Text = "hello, embedded world\n";
    const int32_t Before = F.Doc->GetObjCount();
    TPDFIndRef* Ref = F.Make("note.txt", Text, "text/plain");
    ASSERT_NE(Ref, nullptr);
    EXPECT_EQ(F.Doc->GetObjCount(), Before + 2);
    TPDFDictionary* FSpec = SpecOf(Ref);
    ASSERT_NE(FSpec, nullptr);
    const std::string Path = (F.Dir / "note.txt").string();
    EXPECT_EQ(FSpec->GetEntries()[0].Key->Name(), "Type");
    EXPECT_EQ(EntryText(FSpec, "Type"), "/Filespec");
    EXPECT_EQ(EntryText(FSpec, "UF"), "(" + Path + ")");
    EXPECT_EQ(EntryText(FSpec, "F"), "(" + Path + ")");
    EXPECT_EQ(FSpec->GetEntries()[3].Key->Name(), "EF");
    TPDFStream* S = StreamOf(Ref);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(EntryText(S->Dictionary(), "Filter"), "/FlateDecode");
    EXPECT_EQ(EntryText(S->Dictionary(), "Subtype"), "/text#2Fplain");
    EXPECT_EQ(FlateDecompress(S->Stream()), Text);
    auto* Params = ObjAs<TPDFDictionary>(S->Dictionary()->FindValueByKeyName("Params", true));
    ASSERT_NE(Params, nullptr);
    EXPECT_EQ(EntryText(Params, "Size"), std::to_string(Text.size()));
    const std::regex Date(R"(\(D:\d{14}(Z|[+-]\d\d'\d\d')\))");
    EXPECT_TRUE(std::regex_match(EntryText(Params, "CreationDate"), Date));
    EXPECT_TRUE(std::regex_match(EntryText(Params, "ModDate"), Date));
    // The file is not listed until it is attached.
    EXPECT_EQ(F.Doc->EmbeddedFileCount(), 0);
    ASSERT_TRUE(F.Doc->AttachFile("note", Ref));
    EXPECT_EQ(F.Doc->GetEmbeddedFileContentToString(1), Text);
    EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(1, 2), u"text/plain");
    EXPECT_EQ(F.Doc->GetEmbeddedFileIntProperty(1, 5), int64_t(Text.size()));
    EXPECT_EQ(F.Doc->GetEmbeddedFileIntProperty(1, 6), int64_t(Text.size()));
    EXPECT_EQ(F.Doc->GetEmbeddedFileIntProperty(1, 1), 0);
    EXPECT_EQ(F.Doc->GetEmbeddedFileIntProperty(1, 7), 0);
}

TEST(EmbeddedFiles, EmptyFileHasNoFilterAndSizeZero) {
    TFiles F;
    TPDFIndRef* Ref = F.Make("empty.dat", "");
    ASSERT_NE(Ref, nullptr);
    TPDFStream* S = StreamOf(Ref);
    ASSERT_NE(S, nullptr);
    EXPECT_TRUE(S->Stream().empty());
    EXPECT_EQ(EntryText(S->Dictionary(), "Filter"), "(none)");
    auto* Params = ObjAs<TPDFDictionary>(S->Dictionary()->FindValueByKeyName("Params", true));
    EXPECT_EQ(EntryText(Params, "Size"), "0");
    ASSERT_TRUE(F.Doc->AttachFile("empty", Ref));
    EXPECT_EQ(F.Doc->GetEmbeddedFileContentToString(1), "");
}

// A file that cannot be read whole gives nil and adds no object.
TEST(EmbeddedFiles, UnreadableFileAddsNothing) {
    TFiles F;
    std::filesystem::create_directory(F.Dir / "folder");
    {
        // Sparse: one byte over the limit costs no disk space.
        std::ofstream Big(F.Dir / "big.bin", std::ios::binary);
    }
    std::filesystem::resize_file(F.Dir / "big.bin",
                                 static_cast<uintmax_t>(TPDFDocument::kMaxEmbeddedFileSize) + 1);
    const int32_t Before = F.Doc->GetObjCount();
    for (const char* Name : {"missing.txt", "folder", "big.bin"}) {
        EXPECT_EQ(F.Doc->MakeEmbeddedFileSpec(PathArg(F.Dir / Name), "a/b"), nullptr) << Name;
        EXPECT_EQ(F.Doc->GetObjCount(), Before) << Name;
    }
    EXPECT_FALSE(F.Doc->AttachFile("none", nullptr));
    EXPECT_EQ(F.Doc->GetRootDict()->FindIndexByKeyName("Names"), -1);
}

TEST(EmbeddedFiles, RepeatedTitleKeepsTheFirstEntry) {
    TFiles F;
    TPDFIndRef* First = F.Make("a.txt", "first");
    TPDFIndRef* Second = F.Make("b.txt", "second");
    ASSERT_TRUE(F.Doc->AttachFile("same", First));
    EXPECT_FALSE(F.Doc->AttachFile("same", Second));
    EXPECT_EQ(F.Doc->EmbeddedFileCount(), 1);
    EXPECT_EQ(F.Doc->GetEmbeddedFile(1)->Obj(), First->Obj());
    EXPECT_EQ(F.Doc->GetEmbeddedFileContentToString(1), "first");
}

TEST(EmbeddedFiles, TitleChangeMovesTheIndexAndRefusesAnotherFilesTitle) {
    TFiles F;
    F.Attach("b", "bee");
    F.Attach("c", "sea");
    ASSERT_EQ(F.Title(1), u"b");
    // The current title: nothing to do.
    EXPECT_FALSE(F.Doc->SetEmbeddedFileStrProperty(1, 5, u"b"));
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(1, 5, u"d"));
    EXPECT_EQ(F.Doc->EmbeddedFileCount(), 2);
    EXPECT_EQ(F.Title(1), u"c");
    EXPECT_EQ(F.Title(2), u"d");
    EXPECT_EQ(F.Doc->GetEmbeddedFileContentToString(2), "bee");
    // Taking the other file's title would drop that file from the list.
    EXPECT_FALSE(F.Doc->SetEmbeddedFileStrProperty(2, 5, u"c"));
    EXPECT_FALSE(F.Doc->SetEmbeddedTitle(2, u"c"));
    EXPECT_EQ(F.Doc->EmbeddedFileCount(), 2);
    EXPECT_EQ(F.Doc->GetEmbeddedFileContentToString(1), "sea");
    EXPECT_EQ(F.Doc->GetEmbeddedFileContentToString(2), "bee");
    // A title beyond PDFDocEncoding is stored as UTF-16.
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(2, 5, u"\u65E5\u672C"));
    EXPECT_EQ(F.Title(2), u"\u65E5\u672C");
}

TEST(EmbeddedFiles, FileNameAboveLatin1StaysInUFOnly) {
    TFiles F;
    F.Attach("t");
    const std::u16string Current = F.Doc->GetEmbeddedFileStrProperty(1, 1);
    EXPECT_FALSE(F.Doc->SetEmbeddedFileStrProperty(1, 1, Current));
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(1, 1, u"caf\u00E9\u4E2D.txt"));
    TPDFDictionary* FSpec = SpecOf(F.Doc->GetEmbeddedFile(1));
    EXPECT_EQ(EntryText(FSpec, "F"), "(caf\xE9.txt)");
    EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(1, 1), u"caf\u00E9\u4E2D.txt");
}

TEST(EmbeddedFiles, DescriptionDatesAndMimeType) {
    TFiles F;
    F.Attach("t");
    EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(1, 7), u"");
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(1, 7, u"first words"));
    EXPECT_EQ(EntryText(SpecOf(F.Doc->GetEmbeddedFile(1)), "Desc"), "(first words)");
    EXPECT_FALSE(F.Doc->SetEmbeddedFileStrProperty(1, 7, u"first words"));
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(1, 7, u"second"));
    EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(1, 7), u"second");
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(1, 2, u"application/x-test"));
    EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(1, 2), u"application/x-test");
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(1, 3, u"D:20200102030405Z"));
    EXPECT_TRUE(F.Doc->SetEmbeddedFileStrProperty(1, 4, u"D:20210102030405Z"));
    EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(1, 3), u"D:20200102030405Z");
    EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(1, 4), u"D:20210102030405Z");
    for (int32_t Tag : {0, 6, 8})
        EXPECT_FALSE(F.Doc->SetEmbeddedFileStrProperty(1, Tag, u"x")) << Tag;
    for (int32_t Index : {0, 2})
        for (int32_t Tag = 1; Tag <= 7; ++Tag) {
            EXPECT_EQ(F.Doc->GetEmbeddedFileStrProperty(Index, Tag), u"");
            EXPECT_FALSE(F.Doc->SetEmbeddedFileStrProperty(Index, Tag, u"x"));
        }
}

// Files written by other producers: no /UF (the ANSI /F is read), no
// /Subtype, no /Params, a direct filespec, a /Desc in UTF-16.
TEST(EmbeddedFiles, ForeignFilespecs) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.Obj(4, "<< /Kids [5 0 R] >>");
    b.Obj(5, "<< /Limits [(a) (c)] /Names [(a) 6 0 R (b) << /F (direct.txt) /EF << /F 8 0 R >> >>"
             " (c) 9] >>");
    b.Obj(6, "<< /Type /Filespec /F (\x80uro.txt) /Desc <FEFF00680069> /EF << /F 7 0 R >> >>");
    b.Stream(7, "", "plain bytes");
    b.Stream(8, "/Subtype /image#2Fpng /Params << /Size 12 >>", "direct bytes");
    b.StartXRef(b.Table("/Root 1 0 R"));
    auto D = LoadText(b.data);
    ASSERT_EQ(D->EmbeddedFileCount(), 3);
    EXPECT_EQ(D->GetEmbeddedFileStrProperty(1, 1), u"\u20ACuro.txt");
    EXPECT_EQ(D->GetEmbeddedFileStrProperty(1, 7), u"hi");
    EXPECT_EQ(D->GetEmbeddedFileStrProperty(1, 2), u"");
    EXPECT_FALSE(D->SetEmbeddedFileStrProperty(1, 2, u"text/plain"));
    EXPECT_FALSE(D->SetEmbeddedFileStrProperty(1, 3, u"D:2020"));
    EXPECT_EQ(D->GetEmbeddedFileIntProperty(1, 5), 0);
    EXPECT_EQ(D->GetEmbeddedFileContentToString(1), "plain bytes");
    // The direct filespec reads, but hands out no reference.
    EXPECT_EQ(D->GetEmbeddedFile(2), nullptr);
    EXPECT_EQ(D->GetEmbeddedFileStrProperty(2, 2), u"image/png");
    EXPECT_EQ(D->GetEmbeddedFileIntProperty(2, 6), 12);
    EXPECT_EQ(D->GetEmbeddedFileContentToString(2), "direct bytes");
    // A value that is no file: listed, nothing to read.
    EXPECT_EQ(D->GetEmbeddedFileStrProperty(3, 5), u"c");
    EXPECT_EQ(D->GetEmbeddedFileContentToString(3), "");
    EXPECT_TRUE(D->RemoveEmbeddedFile(3));
    EXPECT_TRUE(D->RemoveEmbeddedFile(2));
    EXPECT_EQ(D->EmbeddedFileCount(), 1);
    EXPECT_EQ(D->GetEmbeddedFileStrProperty(1, 5), u"a");
}

// The content is the same whatever size the file claims, and whichever
// filters it was stored with.
TEST(EmbeddedFiles, ContentIgnoresTheClaimedSize) {
    std::string Data;
    for (int I = 0; I < 20000; ++I) Data += std::to_string(I * 7919 % 1000) + ' ';
    const std::string Z = FlateCompress(Data);
    std::string Hex;
    for (unsigned char C : Z) {
        static const char* const Digits = "0123456789ABCDEF";
        Hex += Digits[C >> 4];
        Hex += Digits[C & 15];
    }
    const std::string Sizes[] = {"0", "10", std::to_string(Data.size()), "99999999999", "-5", "(x)"};
    for (const std::string& Size : Sizes) {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(a) 4 0 R (b) 6 0 R] >> >> >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        b.Obj(4, "<< /EF << /F 5 0 R >> >>");
        b.Stream(5, "/Filter /FlateDecode /Params << /Size " + Size + " >>", Z);
        b.Obj(6, "<< /EF << /F 7 0 R >> >>");
        b.Stream(7, "/Filter [/ASCIIHexDecode /FlateDecode] /Params << /Size " + Size + " >>", Hex + ">");
        b.StartXRef(b.Table("/Root 1 0 R"));
        auto D = LoadText(b.data);
        EXPECT_EQ(D->GetEmbeddedFileContentToString(1), Data) << Size;
        EXPECT_EQ(D->GetEmbeddedFileContentToString(2), Data) << Size;
    }
}

TEST(EmbeddedFiles, RemovalEmptiesTheStreamAndDropsTheKey) {
    TFiles F;
    F.Attach("a", "aaaa");
    F.Attach("b", "bbbb");
    TPDFIndRef* A = F.Doc->GetEmbeddedFile(1);
    EXPECT_FALSE(F.Doc->RemoveEmbeddedFile(3));
    EXPECT_FALSE(F.Doc->RemoveEmbeddedFile(0));
    EXPECT_TRUE(F.Doc->RemoveEmbeddedFile(1));
    EXPECT_EQ(F.Doc->EmbeddedFileCount(), 1);
    EXPECT_EQ(F.Title(1), u"b");
    TPDFStream* S = StreamOf(A);
    ASSERT_NE(S, nullptr);
    EXPECT_TRUE(S->Stream().empty());
    EXPECT_EQ(EntryText(S->Dictionary(), "Filter"), "(none)");
    // The tree written out again reads the same.
    auto Again = LoadText(F.Doc->SaveToString());
    ASSERT_EQ(Again->EmbeddedFileCount(), 1);
    EXPECT_EQ(Again->GetEmbeddedFileContentToString(1), "bbbb");
}

TEST(EmbeddedFiles, FilespecForms) {
    TPDFStructure S;
    // Dictionary form with /FS /URL, /F and /UF: /FS stays, /F is replaced,
    // /UF goes.
    auto* D = ObjAs<TPDFDictionary>(S.Decode("<< /FS /URL /F (old) /UF (old too) >>"));
    TVPLFileSpec Dict(D);
    EXPECT_FALSE(Dict.IsSimpleFileSpec());
    Dict.SetURL(u"https://example.org/\u00E9\u4E2D");
    EXPECT_EQ(D->Output(), "<<\n/FS /URL\n/F (https://example.org/\xE9?)\n>>\n");
    // A dictionary with another file system gets /URL and a new /F.
    auto* D2 = ObjAs<TPDFDictionary>(S.Decode("<< /FS /Other >>"));
    TVPLFileSpec(D2).SetURL(u"u");
    EXPECT_EQ(D2->Output(), "<<\n/FS /URL\n/F (u)\n>>\n");
    // String form: the string is replaced.
    auto* Str = ObjAs<TPDFString>(S.Decode("(old.pdf)"));
    TVPLFileSpec Simple(Str);
    EXPECT_TRUE(Simple.IsSimpleFileSpec());
    Simple.SetURL(u"new.pdf");
    EXPECT_EQ(Str->AsString(), "new.pdf");
    EXPECT_EQ(Simple.GetURL(), u"new.pdf");
    // A number: no filespec; getters empty, setters do nothing.
    TPDFObject* N = S.Decode("12");
    TVPLFileSpec Number(N);
    EXPECT_FALSE(Number.ValidFileSpec());
    EXPECT_EQ(Number.GetURL(), u"");
    EXPECT_EQ(Number.GetFileSystem(), "");
    Number.SetURL(u"x");
    Number.SetFileSystem("URL");
    EXPECT_EQ(N->Output(), "12");
}

TPDFDictionary* LastAnnotOf(TPDFDocument& D) {
    auto* Annots = ObjAs<TPDFArray>(D.PageTree()->FPageDict->FindValueByKeyName("Annots", true));
    if (!Annots || Annots->Count() == 0) return nullptr;
    auto* R = ObjAs<TPDFIndRef>(Annots->GetItem(Annots->Count() - 1));
    return R ? ObjAs<TPDFDictionary>(R->Obj()) : nullptr;
}

TEST(EmbeddedFiles, AttachmentAnnotations) {
    TFiles F;
    TPDFIndRef* Ref = F.Make("a.txt", "abc");
    TPDFPageTree& T = *F.Doc->PageTree();
    T.AddLinkToEmbeddedFile(10, 700, 100, 20, Ref, u"Title", u"Contents", 4, 25);
    TPDFDictionary* A = LastAnnotOf(*F.Doc);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->Output(),
              "<<\n/Type /Annot\n/Subtype /FileAttachment\n/Rect [ 10 700 110 680 ]\n/FS " +
                  Ref->Output() + "\n/Contents (Contents)\n/T (Title)\n/CA 0.75\n/Name /Paperclip\n>>\n");
    EXPECT_EQ(A->FindValueByKeyName("FS", false), Ref);
    T.AddLinkToEmbeddedFile(0, 50, 10, 10, Ref, u"", u"", 0, 0);
    EXPECT_EQ(EntryText(LastAnnotOf(*F.Doc), "Name"), "(none)");
    EXPECT_EQ(EntryText(LastAnnotOf(*F.Doc), "CA"), "1");

    // Drawn icons: a form under a graphics state of the opacity.
    for (int32_t Icon : {6, 1, 2}) {
        T.AddLinkToEmbeddedFile(10, 700, 100, 20, Ref, u"T", u"C", Icon, 25);
        TPDFDictionary* Annot = LastAnnotOf(*F.Doc);
        ASSERT_NE(Annot, nullptr);
        EXPECT_EQ(EntryText(Annot, "CA"), "(none)");
        EXPECT_EQ(EntryText(Annot, "Name"), "(none)");
        auto* AP = ObjAs<TPDFDictionary>(Annot->FindValueByKeyName("AP", true));
        ASSERT_NE(AP, nullptr);
        auto* Form = ObjAs<TPDFStream>(AP->FindValueByKeyName("N", true));
        ASSERT_NE(Form, nullptr);
        TPDFDictionary* FD = Form->Dictionary();
        EXPECT_EQ(EntryText(FD, "BBox"), "[ 0 0 10 10 ]");
        EXPECT_EQ(EntryText(FD, "Filter"), "/FlateDecode");
        const std::string Content = Form->GetDecodedStream();
        auto* Res = ObjAs<TPDFDictionary>(FD->FindValueByKeyName("Resources", true));
        auto* GSDict = Res ? ObjAs<TPDFDictionary>(Res->FindValueByKeyName("ExtGState", true)) : nullptr;
        ASSERT_NE(GSDict, nullptr);
        ASSERT_EQ(GSDict->Count(), 1);
        const std::string GSName = GSDict->GetEntries()[0].Key->Name();
        EXPECT_EQ(GSName.rfind("VelmoPDFGS", 0), 0u);
        auto* GS = ObjAs<TPDFDictionary>(GSDict->FindValueByKeyName(GSName, true));
        EXPECT_EQ(EntryText(GS, "ca"), "0.75");
        EXPECT_EQ(EntryText(GS, "CA"), "0.75");
        if (Icon == 6) {
            EXPECT_EQ(Content, "q /" + GSName + " gs 1 1 1 rg 0 0 10 10 re f Q");
        }
        if (Icon == 2) {
            EXPECT_EQ(Content, "");
        }
        if (Icon == 1) {
            const std::string Head = "q /" + GSName +
                                     " gs 10 0 0 10 0 0 cm BI /W 28 /H 28 /CS /RGB /BPC 8 /F [ /AHx /Fl ] ID ";
            ASSERT_EQ(Content.rfind(Head, 0), 0u);
            const size_t End = Content.find('>', Head.size());
            ASSERT_NE(End, std::string::npos);
            EXPECT_EQ(Content.substr(End), "> EI Q");
            std::string Z;
            for (size_t I = Head.size(); I + 1 < End; I += 2)
                Z += static_cast<char>(std::stoi(Content.substr(I, 2), nullptr, 16));
            EXPECT_EQ(FlateDecompress(Z).size(), 28u * 28u * 3u);
        }
    }
    // Nothing without a filespec.
    const int32_t Before = F.Doc->GetObjCount();
    T.AddLinkToEmbeddedFile(10, 700, 100, 20, nullptr, u"T", u"C", 1, 0);
    EXPECT_EQ(F.Doc->GetObjCount(), Before);
}

}  // namespace embedded_files_test
}  // namespace velmo
