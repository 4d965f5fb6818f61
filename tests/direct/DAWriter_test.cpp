#include <gtest/gtest.h>

#include <string>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

namespace {

std::string Bytes(TMemoryStream& S) {
    std::string out(static_cast<size_t>(S.Size()), '\0');
    S.SetPosition(0);
    S.ReadBuffer(out.data(), S.Size());
    return out;
}

// Objects 1, 2, 3, 7 and 8 (object 8 of generation 300, object 2 written
// twice: the first counts), written after a header.
void WriteSample(TSmartPDFWriter& W) {
    W.New("1.4");
    W.AddObject(1, 0, "<< /Type /Catalog /Pages 2 0 R >>");
    W.AddObject(2, 0, "<< /Type /Pages /Kids [] /Count 0 >>\n");
    W.AddObject(3, 0, "(three)");
    W.AddObject(2, 5, "(second two)");
    W.AddObject(7, 0, "7");
    W.AddObject(8, 300, "8");
}

TEST(DAWriter, HeaderAndObjects) {
    TMemoryStream s;
    TSmartPDFWriter w(s);
    w.New("1.4");
    EXPECT_EQ(Bytes(s), std::string("%PDF-1.4\n\x25\xE2\xE3\xCF\xD3\n", 15));
    s.Seek(0, soEnd);
    w.AddObject(4, 2, "(a)");
    w.AddObject(5, 0, "(b)\n");
    EXPECT_EQ(Bytes(s).substr(15), "4 2 obj\n(a)\nendobj\n5 0 obj\n(b)\nendobj\n");
    EXPECT_EQ(w.GetObjectPosition(4), 15);
    EXPECT_EQ(w.GetObjectLength(4), 19);
    EXPECT_EQ(w.GetObjectPosition(5), 34);
    EXPECT_EQ(w.GetObjectLength(5), 19);
    EXPECT_EQ(w.GetObjectPosition(6), 0);
}

TEST(DAWriter, TablesInSubsectionsAndWhole) {
    struct Case {
        bool AddFree;
        std::string Table;
        int Size;
    };
    auto row = [](int64_t F, int G, char T) {
        char b[32];
        std::snprintf(b, sizeof b, "%010lld %05d %c \n", static_cast<long long>(F), G, T);
        return std::string(b);
    };
    TMemoryStream probe;
    TSmartPDFWriter p(probe);
    WriteSample(p);
    const int64_t o1 = p.GetObjectPosition(1), o2 = p.GetObjectPosition(2),
                  o3 = p.GetObjectPosition(3), o7 = p.GetObjectPosition(7),
                  o8 = p.GetObjectPosition(8);
    const Case cases[] = {
        // Subsections list the whole generation (300, not 44).
        {false,
         "xref\n0 4\n" + row(0, 65535, 'f') + row(o1, 0, 'n') + row(o2, 0, 'n') + row(o3, 0, 'n') +
             "7 2\n" + row(o7, 0, 'n') + row(o8, 300, 'n'),
         99},
        {true,
         "xref\n0 9\n" + row(4, 65535, 'f') + row(o1, 0, 'n') + row(o2, 0, 'n') + row(o3, 0, 'n') +
             row(5, 1, 'f') + row(6, 1, 'f') + row(0, 1, 'f') + row(o7, 0, 'n') + row(o8, 300, 'n'),
         9},
    };
    for (const Case& c : cases) {
        TMemoryStream s;
        TSmartPDFWriter w(s);
        WriteSample(w);
        const int64_t at = s.Position();
        TPDFStructure st;
        auto* t = ObjAs<TPDFDictionary>(st.Decode("<< /Size 99 /Root 1 0 R >>"));
        w.AddTrailer(t, 0, c.AddFree, 0);
        const std::string out = Bytes(s);
        EXPECT_EQ(out.substr(static_cast<size_t>(at), c.Table.size()), c.Table) << c.AddFree;
        EXPECT_EQ(t->IntValue("Size", 0), c.Size);
        EXPECT_EQ(out.substr(out.size() - 6), "%%EOF\n");
        EXPECT_NE(out.find("startxref\n" + std::to_string(at) + "\n%%EOF\n"), std::string::npos);
        // Read back in place: the first object 2 and the whole generation.
        TPDFMemorySource src(out);
        TSmartPDFReader r(src);
        ASSERT_EQ(r.ErrorCode(), ecNone);
        EXPECT_EQ(r.GetGenNum(8), 300);
        auto* two = ObjAs<TPDFDictionary>(r.GetCachedObject(2));
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(two->DictType(), "Pages");
    }
}

TEST(DAWriter, XRefStreams) {
    for (bool addFree : {false, true}) {
        TMemoryStream s;
        TSmartPDFWriter w(s);
        WriteSample(w);
        TPDFStructure st;
        auto* t = ObjAs<TPDFDictionary>(st.Decode("<< /Root 1 0 R /Size 3 >>"));
        w.AddXRefStream(t, 0, addFree, 1234);
        EXPECT_EQ(t->IntValue("Size", 0), 10);
        auto* wArr = ObjAs<TPDFArray>(t->FindValueByKeyName("W", false));
        ASSERT_NE(wArr, nullptr);
        EXPECT_EQ(wArr->Output().find("2") != std::string::npos, true);
        EXPECT_EQ(t->IntValue("Prev", 0), 1234);
        // Keys the trailer had keep their place.
        EXPECT_EQ(t->GetEntry(0).Key->Name(), "Root");
        const std::string out = Bytes(s);
        // Without the /Prev (which leads nowhere here) the file reads back.
        std::string fixed = out;
        const size_t prev = fixed.find("/Prev 1234");
        ASSERT_NE(prev, std::string::npos);
        fixed.replace(prev, 10, "          ");
        TPDFMemorySource src(fixed);
        TSmartPDFReader r(src);
        ASSERT_EQ(r.ErrorCode(), ecNone) << addFree;
        EXPECT_TRUE(r.HasXRefStream());
        EXPECT_EQ(r.GetGenNum(8), 300);
        auto* three = ObjAs<TPDFString>(r.GetCachedObject(3));
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(three->AsString(), "three");
    }
    // Offsets above 16 MB take four bytes.
    TMemoryStream s;
    TSmartPDFWriter w(s);
    w.New("1.7");
    w.AddObject(1, 0, "<< >>");
    TPDFStructure st;
    auto* t = ObjAs<TPDFDictionary>(st.Decode("<< >>"));
    w.AddXRefStream(t, int64_t{20} << 20, false, 0);
    EXPECT_EQ(t->FindIndexByKeyName("Prev"), -1);
    auto* wArr = ObjAs<TPDFArray>(t->FindValueByKeyName("W", false));
    ASSERT_NE(wArr, nullptr);
    EXPECT_EQ(ObjAs<TPDFNumeric>(wArr->GetItem(1))->AsInteger(), 4);
}

// A whole file written by the writer passes qpdf's check.
TEST(DAWriter, QpdfChecksAWrittenFile) {
    VPL_REQUIRE_TOOL("qpdf");
    for (bool stream : {false, true}) {
        TMemoryStream s;
        TSmartPDFWriter w(s);
        w.New("1.7");
        w.AddObject(1, 0, "<< /Type /Catalog /Pages 2 0 R >>");
        w.AddObject(2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.AddObject(3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
        TPDFStructure st;
        auto* t = ObjAs<TPDFDictionary>(st.Decode("<< /Root 1 0 R >>"));
        if (stream)
            w.AddXRefStream(t, 0, true, 0);
        else
            w.AddTrailer(t, 0, true, 0);
        vpltest::TempDir dir;
        vpltest::WriteFile(dir / "w.pdf", Bytes(s));
        const auto r = vpltest::RunCommand({"qpdf", "--check", (dir / "w.pdf").string()});
        EXPECT_EQ(r.exitCode, 0) << stream << r.out << r.err;
    }
}

}  // namespace

namespace {

// An update written apart from its file: positions count from the file's
// size, and the joined bytes read with the new object winning.
TEST(DAWriter, UpdateWrittenApart) {
    TMemoryStream base;
    TSmartPDFWriter w0(base);
    w0.New("1.7");
    w0.AddObject(1, 0, "<< /Type /Catalog /Pages 2 0 R >>");
    w0.AddObject(2, 0, "<< /Type /Pages /Kids [] /Count 0 >>");
    TPDFStructure st;
    auto* t0 = ObjAs<TPDFDictionary>(st.Decode("<< /Root 1 0 R >>"));
    w0.AddTrailer(t0, 0, true, 0);
    const std::string file = Bytes(base);
    const size_t prev = std::stoul(file.substr(file.rfind("startxref") + 10));

    TMemoryStream upd;
    TSmartPDFWriter w(upd);
    w.AddObject(2, 0, "<< /Type /Pages /Kids [] /Count 0 /New true >>");
    auto* t = ObjAs<TPDFDictionary>(
        st.Decode("<< /Size 3 /Root 1 0 R /Prev " + std::to_string(prev) + " >>"));
    w.AddTrailer(t, static_cast<int64_t>(file.size()), false, 0);
    const std::string joined = file + Bytes(upd);
    TPDFMemorySource src(joined);
    TSmartPDFReader r(src);
    ASSERT_EQ(r.ErrorCode(), ecNone);
    EXPECT_EQ(r.Trailers().size(), 2u);
    auto* two = ObjAs<TPDFDictionary>(r.GetCachedObject(2));
    ASSERT_NE(two, nullptr);
    EXPECT_NE(two->FindIndexByKeyName("New"), -1);

    // The bookkeeping stored and restored.
    TMemoryStream store;
    w.Serialize(store);
    store.SetPosition(0);
    TSmartPDFWriter again(upd);
    again.Unserialize(store);
    EXPECT_EQ(again.Count(), 1);
    EXPECT_EQ(again.GetObjectPosition(2), 0);
    EXPECT_EQ(again.GetObjectLength(2), 0);
}

}  // namespace
