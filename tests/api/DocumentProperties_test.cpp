// Document properties through the public class: information and custom
// entries with their refused keys, viewer preferences, layout and mode,
// compatibility items and PDF/A mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "api/VelmoPDFImpl.h"
#include "core/Unicode.h"
#include "resources/Resources.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

// A loaded one-page document (catalog 1, pages 2, page 3, Info 4).
std::string PropertiesFile(const std::string& CatalogExtra, const std::string& Info,
                       const std::string& Version = "1.4") {
    return vpltest::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R " + CatalogExtra + " >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>", "<< " + Info + " >>"},
        Version);
}

TEST(DocumentProperties, RefusedKeys) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetInformation(1, u"Ann"), 1);
    ASSERT_EQ(Lib.SetInformation(8, u"D:20240102030405+01'00'"), 1);
    struct Case {
        const char16_t* Key;
        bool InfoRefused, CatalogRefused;
    };
    const Case Cases[] = {
        {u"Author", true, false},
        {u"Auth", true, false},
        {u"", true, true},
        {u"Producer", true, false},
        {u"ModDate", false, false},
        {u"Company", false, false},
        {u"Pages", false, true},
        {u"OutputIntents", false, true},
        {u"Extensions", false, true},
        {u"NeedsRendering", false, true},
        {u"Typ", false, true},
        {u"MyKey", false, false},
    };
    for (const Case& C : Cases) {
        const std::string K = WideToUTF8(C.Key);
        SCOPED_TRACE(K);
        EXPECT_EQ(Lib.SetCustomInformation(C.Key, u"v"), C.InfoRefused ? 0 : 1);
        EXPECT_EQ(Lib.SetCatalogInformation(C.Key, u"c"), C.CatalogRefused ? 0 : 1);
        EXPECT_EQ(Lib.StoreCustomDataFromString(K, "raw", 2, 0), C.CatalogRefused ? 0 : 1);
        if (!C.CatalogRefused) {
            EXPECT_EQ(Lib.GetCatalogInformation(C.Key), u"raw");
            EXPECT_EQ(Lib.RetrieveCustomDataToString(K, 2), "raw");
        } else {
            EXPECT_EQ(Lib.GetCatalogInformation(C.Key), u"");
            EXPECT_EQ(Lib.RetrieveCustomDataToString(K, 2), "");
        }
    }
    // Refused keys read as empty; the others as stored.
    EXPECT_EQ(Lib.GetCustomInformation(u"Author"), u"");
    EXPECT_EQ(Lib.GetCustomInformation(u"Auth"), u"");
    EXPECT_EQ(Lib.GetCustomInformation(u""), u"");
    EXPECT_EQ(Lib.GetCustomInformation(u"ModDate"), u"v");
    EXPECT_EQ(Lib.GetCustomInformation(u"Company"), u"v");
    EXPECT_EQ(Lib.GetInformation(1), u"Ann");
    EXPECT_EQ(Lib.RetrieveCustomDataToString("Names", 2), "");
    EXPECT_EQ(Lib.StoreCustomDataFromString("X", "y", 3, 0), 0);
    // The catalog's custom keys are exactly those the class accepted there.
    EXPECT_EQ(Lib.GetCustomKeys(2),
              u"\"Author\",\"Auth\",\"Producer\",\"ModDate\",\"Company\",\"MyKey\",");
    EXPECT_EQ(Lib.GetCustomKeys(3), u"");
    Lib.RemoveCustomInformation(u"Company");
    EXPECT_EQ(Lib.GetCustomInformation(u"Company"), u"");
}

TEST(DocumentProperties, CustomDataStorageModes) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.StoreCustomDataFromString("Blob", std::string("a\0b", 3), 2, 2), 1);
    const std::string Saved = Lib.SaveToString();
    ASSERT_EQ(Lib.LoadFromString(Saved, u""), 1);
    EXPECT_EQ(Lib.RetrieveCustomDataToString("Blob", 2), std::string("a\0b", 3));
    EXPECT_EQ(Lib.StoreCustomDataFromString("Blob", "", 2, 0), 1);  // empty deletes
    EXPECT_EQ(Lib.GetCustomKeys(2), u"");
}

TEST(DocumentProperties, CustomDataFiles) {
    vpltest::TempDir Dir;
    const auto In = Dir.path() / "in.bin";
    const auto OutFile = Dir.path() / "out.bin";
    vpltest::WriteFile(In, std::string("\x01\x02\xff", 3));
    vpltest::WriteFile(OutFile, "old");
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.StoreCustomDataFromFile(u"Data", vpltest::Wide(In), 2, 1), 1);
    EXPECT_EQ(Lib.StoreCustomDataFromFile(u"Data", vpltest::Wide(Dir.path() / "none"), 2, 1), 0);
    EXPECT_EQ(Lib.RetrieveCustomDataToFile(u"Data", vpltest::Wide(OutFile), 2), 1);
    EXPECT_EQ(vpltest::ReadFile(OutFile), std::string("\x01\x02\xff", 3));
    // Nothing to write: 0, and the earlier file is gone.
    EXPECT_EQ(Lib.RetrieveCustomDataToFile(u"Missing", vpltest::Wide(OutFile), 2), 0);
    EXPECT_FALSE(std::filesystem::exists(OutFile));
    // Only the file itself is left in the folder: no temporary file stays.
    int Files = 0;
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Dir.path())) ++Files;
    EXPECT_EQ(Files, 1);
}

TEST(DocumentProperties, Information) {
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.GetInformation(0), u"1.4");
    EXPECT_EQ(Lib.SetInformation(0, u"2.0"), 0);
    EXPECT_EQ(Lib.GetInformation(0), u"1.4");
    EXPECT_EQ(Lib.SetInformation(0, u"1.6"), 1);
    EXPECT_EQ(Lib.GetInformation(0), u"1.6");
    EXPECT_EQ(Lib.SetInformation(10, u"x"), 0);
    EXPECT_EQ(Lib.LastErrorCode(), 202);
    EXPECT_EQ(Lib.SetInformation(-1, u"x"), 0);
    EXPECT_EQ(Lib.LastErrorCode(), 202);
    EXPECT_EQ(Lib.GetInformation(11), u"");
    for (int32_t Key = 1; Key <= 6; ++Key) {
        const std::u16string V = u"V\u00e9\u4e2d" + std::u16string(1, char16_t(u'0' + Key));
        EXPECT_EQ(Lib.SetInformation(Key, V), 1) << Key;
        EXPECT_EQ(Lib.GetInformation(Key), V) << Key;
        EXPECT_EQ(Lib.LastErrorCode(), 0);
    }
    EXPECT_EQ(Lib.SetInformation(9, u"dc"), 1);
    EXPECT_EQ(Lib.GetInformation(9), u"");
    EXPECT_EQ(Lib.GetCustomInformation(u"dc:subject"), u"");  // only in the XMP packet

    // Dates: a short one is stored but reads back completed (result 0).
    struct Case {
        const char16_t* Value;
        int32_t Result;
        const char16_t* Read;
        int32_t Code;
    };
    const Case Cases[] = {
        {u"D:20240102030405+01'00'", 1, u"D:20240102030405+01'00'", 0},
        {u"D:2024", 0, u"D:20240101000000-00'00'", 0},
        {u"20240315", 0, u"D:20240315000000-00'00'", 0},
        {u"D:20", 0, u"", 999},
    };
    for (int32_t Key : {7, 8}) {
        for (const Case& C : Cases) {
            EXPECT_EQ(Lib.SetInformation(Key, C.Value), C.Result);
            Lib.LastErrorCode();
            EXPECT_EQ(Lib.GetInformation(Key), C.Read);
            EXPECT_EQ(Lib.LastErrorCode(), C.Code);
        }
    }
    EXPECT_TRUE(Lib.FSelDoc->FUserModDate);
    Lib.RemoveCustomInformation(u"CreationDate");
    EXPECT_EQ(Lib.GetInformation(7), u"");
    EXPECT_EQ(Lib.LastErrorCode(), 999);
    EXPECT_EQ(Lib.IsLinearized(), 0);
}

TEST(DocumentProperties, ViewerPreferences) {
    struct Case {
        int32_t Option, Value, Result, Read;
    };
    const Case Cases[] = {
        {1, 1, 1, 1},  {6, 0, 1, 0},  {1, 2, 0, 0},   {15, 1, 1, 1}, {7, 3, 1, 3},  {7, 4, 0, 0},
        {8, 1, 1, 1},  {9, 4, 1, 4},  {12, 2, 1, 2},  {13, 1, 1, 1}, {14, 2, 1, 2}, {14, 3, 0, 0},
        {16, 0, 0, 0}, {16, 3, 1, 3}, {16, -1, 0, 0}, {0, 1, 0, 0},  {17, 1, 0, 0},
    };
    for (const Case& C : Cases) {
        TVelmoPDFImpl Lib;
        EXPECT_EQ(Lib.SetViewerPreferences(C.Option, C.Value), C.Result) << C.Option;
        EXPECT_EQ(Lib.GetViewerPreferences(C.Option), C.Read) << C.Option;
    }
    // Stored names read back through a file.
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetViewerPreferences(8, 1), 1);
    ASSERT_EQ(Lib.SetViewerPreferences(16, 7), 1);
    ASSERT_EQ(Lib.LoadFromString(Lib.SaveToString(), u""), 1);
    EXPECT_EQ(Lib.GetViewerPreferences(8), 1);
    EXPECT_EQ(Lib.GetViewerPreferences(16), 7);
}

TEST(DocumentProperties, LayoutAndMode) {
    struct Case {
        const char* Version;
        int32_t Layout;
        int32_t ReadLayout;
        const char16_t* After;
    };
    const Case Cases[] = {
        {"1.4", 4, 4, u"1.5"}, {"1.3", 5, 5, u"1.5"}, {"1.6", 5, 5, u"1.6"},  {"1.4", 3, 3, u"1.4"},
        {"1.4", 6, 6, u"1.4"}, {"1.4", 7, 0, u"1.4"}, {"1.4", -1, 0, u"1.4"},
    };
    for (const Case& C : Cases) {
        TVelmoPDFImpl Lib;
        ASSERT_EQ(Lib.LoadFromString(PropertiesFile("", "", C.Version), u""), 1);
        EXPECT_EQ(Lib.SetPageLayout(C.Layout), 1);
        EXPECT_EQ(Lib.GetPageLayout(), C.ReadLayout) << C.Layout;
        EXPECT_EQ(Lib.GetInformation(0), C.After) << C.Version << " " << C.Layout;
    }
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.GetPageMode(), 0);
    EXPECT_EQ(Lib.SetPageMode(5), 1);
    EXPECT_EQ(Lib.GetPageMode(), 5);
    EXPECT_EQ(Lib.SetPageMode(6), 1);  // out of range: UseNone
    EXPECT_EQ(Lib.GetPageMode(), 0);
}

struct TPropertiesLib : TVelmoPDFImpl {
    using TVelmoPDFImpl::HasCompatibility;
};

TEST(DocumentProperties, Compatibility) {
    TPropertiesLib Lib;
    EXPECT_EQ(Lib.SetCompatibility(150, 1), 1);
    EXPECT_EQ(Lib.SetCompatibility(150, 1), 1);
    EXPECT_EQ(Lib.SetCompatibility(101, 1), 1);
    EXPECT_EQ(Lib.FCompatibility, "[150][101]");
    EXPECT_TRUE(Lib.HasCompatibility(150));
    EXPECT_EQ(Lib.SetCompatibility(150, 0), 1);
    EXPECT_EQ(Lib.FCompatibility, "[101]");
    EXPECT_FALSE(Lib.HasCompatibility(150));
    EXPECT_EQ(Lib.SetCompatibility(150, 0), 1);
    EXPECT_EQ(Lib.SetCompatibility(150, 2), 0);
    EXPECT_EQ(Lib.SetCompatibility(99, 1), 0);
    EXPECT_EQ(Lib.SetCompatibility(200, 1), 0);
    EXPECT_EQ(Lib.FCompatibility, "[101]");
}

// The output intents of the selected document's catalog, each with its
// profile stream's bytes and /N.
struct IntentInfo {
    int Count = 0;
    std::string Profile;
    std::string N;
};
IntentInfo OutputIntentsOf(TVelmoPDFImpl& Lib) {
    IntentInfo I;
    auto* A =
        ObjAs<TPDFArray>(Lib.FSelDoc->GetRootDict()->FindValueByKeyName("OutputIntents", true));
    if (A == nullptr) return I;
    I.Count = A->Count();
    auto* D = ObjAs<TPDFDictionary>(A->GetItem(0));
    auto* S = D ? ObjAs<TPDFStream>(D->FindValueByKeyName("DestOutputProfile", true)) : nullptr;
    if (S) {
        I.Profile = S->GetDecodedStream();
        if (TPDFObject* N = S->Dictionary()->FindValueByKeyName("N", false)) I.N = N->Output();
    }
    return I;
}

TEST(DocumentProperties, PDFAMode) {
    {
        TVelmoPDFImpl Lib;
        const std::string Before = Lib.FSelDoc->GetRootDict()->Output();
        EXPECT_EQ(Lib.SetPDFAMode(1), 0);
        EXPECT_EQ(Lib.FSelDoc->GetRootDict()->Output(), Before);
        EXPECT_EQ(Lib.FSelDoc->PDFAMode(), 0);
        EXPECT_EQ(Lib.IsTaggedPDF(), 0);
        EXPECT_EQ(Lib.SetPDFAMode(3), 0);
        EXPECT_EQ(Lib.FSelDoc->PDFAMode(), 0);
    }
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.SetPDFAMode(2), 1);
    EXPECT_EQ(Lib.FSelDoc->PDFAMode(), 2);
    IntentInfo I = OutputIntentsOf(Lib);
    EXPECT_EQ(I.Count, 1);
    EXPECT_EQ(I.Profile.size(), 6922u);
    EXPECT_EQ(I.Profile, Resources::Get(Resources::kSRGBProfile));
    EXPECT_EQ(I.N, "3");
    EXPECT_EQ(Lib.SetPDFAMode(2), 1);  // again: still one intent
    EXPECT_EQ(OutputIntentsOf(Lib).Count, 1);

    // The saved file keeps the one intent; loaded, it refuses the mode.
    const std::string Saved = Lib.SaveToString();
    ASSERT_EQ(Lib.LoadFromString(Saved, u""), 1);
    I = OutputIntentsOf(Lib);
    EXPECT_EQ(I.Count, 1);
    EXPECT_EQ(I.Profile, Resources::Get(Resources::kSRGBProfile));
    EXPECT_EQ(Lib.SetPDFAMode(2), 0);
    ASSERT_EQ(Lib.LoadFromString(PropertiesFile("", ""), u""), 1);
    EXPECT_EQ(Lib.SetPDFAMode(2), 0);
    EXPECT_EQ(OutputIntentsOf(Lib).Count, 0);
}

TEST(DocumentProperties, LoadedFacts) {
    TVelmoPDFImpl Lib;
    std::string File = PropertiesFile("/MarkInfo << /Marked true >> /PageMode /UseOutlines",
                                  "/Author (A) /Company (C)");
    // The identifier goes into the trailer of this file.
    const size_t T = File.rfind("trailer");
    ASSERT_NE(T, std::string::npos);
    const size_t Open = File.find("<<", T);
    File.insert(Open + 2, " /Info 4 0 R /ID [<0A1B> <C0FF>] ");
    vpltest::TempDir Dir;
    const auto Path = Dir.path() / "facts.pdf";
    vpltest::WriteFile(Path, File);
    ASSERT_EQ(Lib.LoadFromFile(vpltest::Wide(Path), u""), 1);
    EXPECT_EQ(Lib.IsTaggedPDF(), 1);
    EXPECT_EQ(Lib.GetPageMode(), 1);
    EXPECT_EQ(Lib.GetPageLayout(), 6);
    EXPECT_EQ(Lib.GetDocumentIdentifier(0, 1), u"0A1B");
    EXPECT_EQ(Lib.GetDocumentIdentifier(1, 1), u"C0FF");
    EXPECT_EQ(Lib.GetDocumentIdentifier(1, 0), u"\u00c0\u00ff");
    EXPECT_EQ(Lib.GetDocumentIdentifier(2, 1), u"");
    EXPECT_EQ(Lib.GetCustomKeys(1), u"\"Company\"");
    EXPECT_EQ(Lib.GetDocumentFileName(), vpltest::Wide(Path));
    EXPECT_EQ(Lib.GetDocumentFileSize(), static_cast<int64_t>(File.size()));
    EXPECT_EQ(Lib.GetDocumentRepaired(), 0);
    EXPECT_EQ(Lib.GetDocumentResourceList(), u"");
    EXPECT_EQ(Lib.SetHeaderCommentsFromString("%comment"), 1);
    const std::string Saved = Lib.SaveToString();
    // After the header line and its binary comment line.
    EXPECT_EQ(Saved.find("%comment\n"), Saved.find('\n', Saved.find('\n') + 1) + 1);
}

TEST(DocumentProperties, Metadata) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetInformation(2, u"Caf\u00e9"), 1);
    const std::u16string Packet = Lib.GetDocumentMetadata();
    EXPECT_NE(Packet.find(u"Caf\u00e9"), std::u16string::npos);
    std::u16string Changed = Packet;
    Changed.replace(Changed.find(u"Caf\u00e9"), 4, u"Tea\u4e2d");
    EXPECT_EQ(Lib.SetDocumentMetadata(Changed), 1);
    const std::u16string Read = Lib.GetDocumentMetadata();
    EXPECT_NE(Read.find(u"Tea\u4e2d"), std::u16string::npos);
    EXPECT_EQ(Read.find(u"Caf\u00e9"), std::u16string::npos);
}

}  // namespace
}  // namespace velmo
