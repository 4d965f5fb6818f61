#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/TransformerFiles.h"
#include "tests/document/StreamKeywordCases.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace datest;

namespace {

// A reader over the bytes, held in memory or read from a file.
struct Opened {
    std::unique_ptr<vpltest::TempDir> Dir;
    std::string Bytes;
    std::unique_ptr<TPDFByteSource> Source;
    std::unique_ptr<TSmartPDFReader> Reader;
    TSmartPDFReader* operator->() { return Reader.get(); }
};

enum class Kind { Memory, File };

Opened Open(const std::string& Bytes, Kind K) {
    Opened o;
    o.Bytes = Bytes;
    if (K == Kind::Memory) {
        o.Source = std::make_unique<TPDFMemorySource>(o.Bytes);
    } else {
        o.Dir = std::make_unique<vpltest::TempDir>();
        const auto path = *o.Dir / "f.pdf";
        vpltest::WriteFile(path, Bytes);
        auto f = std::make_unique<TPDFFileSource>(path.string());
        EXPECT_TRUE(f->Valid());
        o.Source = std::move(f);
    }
    o.Reader = std::make_unique<TSmartPDFReader>(*o.Source);
    return o;
}

std::string StreamData(TPDFObject* O) {
    auto* s = ObjAs<TPDFStream>(O);
    return s ? s->Stream() : "<not a stream>";
}

// The object's text without blanks.
std::string Text(TPDFObject* O) {
    if (!O) return "<nil>";
    std::string t;
    for (char c : O->Output())
        if (c != ' ' && c != '\n' && c != '\r') t += c;
    return t;
}

const std::vector<std::string> kThree = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [] /Count 0 >>",
    StreamBody("", "BT ET"),
};

class DAReader : public ::testing::TestWithParam<Kind> {};

INSTANTIATE_TEST_SUITE_P(Source, DAReader, ::testing::Values(Kind::Memory, Kind::File),
                         [](const auto& I) { return I.param == Kind::Memory ? "Memory" : "File"; });

TEST_P(DAReader, ReadsTableObjectsAndStreams) {
    auto r = Open(ClassicFile(kThree, {.Version = "1.4"}), GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    EXPECT_EQ(r->Version(), "1.4");
    EXPECT_EQ(r->ObjectCount(), 3);
    EXPECT_EQ(r->HeaderPosition(), 0);
    EXPECT_FALSE(r->ShiftedHeader());
    EXPECT_FALSE(r->HasXRefStream());
    EXPECT_EQ(Text(r->GetCachedObject(2)), "<</Type/Pages/Kids[]/Count0>>");
    EXPECT_EQ(StreamData(r->GetCachedObject(3)), "BT ET");
    ASSERT_NE(r->FindDict("Root"), nullptr);
    EXPECT_EQ(r->FindDict("Root")->DictType(), "Catalog");
    ASSERT_NE(r->FindDictRef("Root"), nullptr);
    EXPECT_EQ(r->FindDictRef("Root")->ObjNum, 1);
    // Numbers without text give nothing.
    for (int n : {0, -1, 4, 1000}) EXPECT_EQ(r->GetCachedObject(n), nullptr) << n;
    EXPECT_EQ(r->GetObjectSource(0), "");
    // The cache hands out the same object; a caller's structure gets its own.
    EXPECT_EQ(r->GetCachedObject(2), r->GetObject(2, nullptr));
    TPDFStructure mine;
    TPDFObject* own = r->GetObject(2, &mine);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Owner(), &mine);
}

// Headers: where "%PDF-" stands, the version, and what fails.
TEST_P(DAReader, Headers) {
    struct Case {
        std::string Name, Bytes;
        TSmartPDFErrorCode Code;
        std::string Version;
        int HeaderPos;
    };
    const std::string body = ClassicFile(kThree);
    std::string ps = body;
    ps.replace(0, 8, "%!PS-Adobe-3.0 PDF-1.3");
    std::string twoDots = body;
    twoDots.replace(0, 8, "%PDF-1.4.1");
    const Case cases[] = {
        {"plain", body, ecNone, "1.7", 0},
        {"ps-adobe", ps, ecNone, "1.3", -1},
        // A header that does not read: the file is read as a damaged one.
        {"two dots", twoDots, ecNone, "1.4", 0},
        {"no header", "hello world\n" + body.substr(9), ecNone, "1.4", -1},
        {"no header, no objects", "hello world\n", ecBadHeader, "", -1},
        // Read from a scan of the file for its objects and last trailer.
        {"no startxref", body.substr(0, body.find("startxref")), ecNone, "1.7", 0},
        {"no trailer", body.substr(0, body.find("xref")), ecNone, "1.7", 0},
        {"no objects", "%PDF-1.7\n%%EOF\n", ecBadTrailer, "1.7", 0},
        {"empty", "", ecBadHeader, "", -1},
    };
    for (const Case& c : cases) {
        auto r = Open(c.Bytes, GetParam());
        EXPECT_EQ(r->ErrorCode(), c.Code) << c.Name;
        if (c.Code == ecBadHeader) continue;
        EXPECT_EQ(r->Version(), c.Version) << c.Name;
        EXPECT_EQ(r->HeaderPosition(), c.HeaderPos) << c.Name;
    }
}

// Bytes before the header: offsets counted from the header are read
// shifted, however few the bytes (the table reader forgives a few bytes
// either way, so a short shift must not pass for none); offsets counted
// from the file's start are read as written.
TEST_P(DAReader, JunkBeforeHeaderShiftsOffsets) {
    struct Case {
        size_t Junk;
        bool Counted;
    };
    for (const Case c : {Case{1, false}, Case{5, false}, Case{10, false}, Case{20, false},
                         Case{100, false}, Case{5, true}, Case{100, true}}) {
        const std::string where =
            std::to_string(c.Junk) + (c.Counted ? " bytes counted" : " bytes before the header");
        auto r = Open(ClassicFile(kThree, {.Junk = std::string(c.Junk, 'j'), .JunkCounted = c.Counted}),
                      GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone) << where;
        EXPECT_EQ(r->HeaderPosition(), int(c.Junk)) << where;
        EXPECT_EQ(r->ShiftedHeader(), !c.Counted) << where;
        EXPECT_EQ(StreamData(r->GetCachedObject(3)), "BT ET") << where;
        ASSERT_NE(r->FindDict("Root"), nullptr) << where;
        EXPECT_EQ(r->FindDict("Root")->DictType(), "Catalog") << where;
    }
}

TEST_P(DAReader, OffByOneNumberingMovesEntriesDown) {
    auto r = Open(ClassicFile(kThree, {.OffByOne = true}), GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    // The table keeps its length: the last entry stands under two numbers.
    EXPECT_EQ(r->ObjectCount(), 4);
    EXPECT_EQ(r->FindDict("Root")->DictType(), "Catalog");
    EXPECT_EQ(Text(r->GetCachedObject(2)), "<</Type/Pages/Kids[]/Count0>>");
    EXPECT_EQ(StreamData(r->GetCachedObject(3)), "BT ET");
}

// /Length short, long, negative, absurd or a reference: the data is found by
// "endstream" and never reaches outside the object's text.
// /Length short, long, negative, absurd, missing, misspelt or a reference:
// the data runs to its "endstream" (less the end of line before it), as
// the in-memory loader reads it, and never reaches outside the object's
// text; a /Length that meets "endstream" is taken as it stands.
// Data found by its "endstream" where /Length does not say where it ends:
// the object as read (and so as every tool writes it) carries the length of
// its data; a /Length that holds, a reference too, stays as it is.
TEST_P(DAReader, StreamLengths) {
    struct Case {
        std::string Name, Dict, Expected;
        std::string Written = "/Length10>>";
    };
    const std::string data = "0123456789";
    const Case cases[] = {
        {"exact", "/Length 10", data},
        {"3 short", "/Length 7", data},
        {"long", "/Length 5000", data},
        {"negative", "/Length -40", data},
        {"absurd", "/Length 1e300", data},
        {"huge integer", "/Length 99999999999999999999", data},
        {"reference", "/Length 4 0 R", data, "/Length40R>>"},
        {"self reference", "/Length 3 0 R", data},
        {"not a number", "/Length /Ten", data},
        {"missing", "", data},
        {"misspelt", "/Lenght 10", data},
        {"reference to nothing", "/Length 40 0 R", data},
        {"ending in a line end", "/Length 11", data + "\n", "/Length11>>"},
    };
    for (const Case& c : cases) {
        const std::string body = "<< " + c.Dict + " >>\nstream\n" + data + "\n\nendstream";
        const std::string plain = "<< " + c.Dict + " >>\nstream\n" + data + "\nendstream";
        auto r = Open(ClassicFile({kThree[0], kThree[1],
                                   c.Name == "ending in a line end" ? body : plain, "10"}),
                      GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone) << c.Name;
        EXPECT_EQ(StreamData(r->GetCachedObject(3)), c.Expected) << c.Name;
        EXPECT_NE(Text(r->GetCachedObject(3)).find(c.Written), std::string::npos)
            << c.Name << ": " << Text(r->GetCachedObject(3));
        // A fresh parse into another store reads the same.
        TPDFStructure other;
        EXPECT_NE(Text(r->GetObject(3, &other)).find(c.Written), std::string::npos) << c.Name;
    }
}

TEST_P(DAReader, StreamOnlyWhereTheKeywordFollows) {
    for (const auto& c : vpltest::StreamKeywordCases()) {
        SCOPED_TRACE(c.Name);
        auto r = Open(ClassicFile({kThree[0], kThree[1], c.Body, StreamBody("", "later")}),
                      GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone);
        TPDFObject* v = r->GetCachedObject(3);
        if (c.Data) {
            EXPECT_EQ(StreamData(v), c.Data);
        } else {
            EXPECT_NE(ObjAs<TPDFDictionary>(v), nullptr) << Text(v);
        }
        EXPECT_EQ(StreamData(r->GetCachedObject(4)), "later");
    }
}

TEST_P(DAReader, EntriesPastTheFileAndNewestSectionWins) {
    std::string f = ClassicFile(kThree);
    // An update: object 2 again, and an entry whose offset lies past the end.
    const size_t oldXref = std::stoul(f.substr(f.rfind("startxref") + 10));
    const int64_t at = static_cast<int64_t>(f.size());
    f += Obj(2, "<< /Type /Pages /Kids [] /Count 0 /Updated true >>");
    const int64_t xref = static_cast<int64_t>(f.size());
    f += "xref\n2 1\n" + Row(at, 0, 'n') + "5 1\n" + Row(999999, 0, 'n') +
         "trailer\n<< /Size 6 /Root 1 0 R /Prev " + std::to_string(oldXref) +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    auto r = Open(f, GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    EXPECT_EQ(r->ObjectCount(), 5);
    EXPECT_EQ(r->Trailers().size(), 2u);
    EXPECT_EQ(Text(r->GetCachedObject(2)), "<</Type/Pages/Kids[]/Count0/Updatedtrue>>");
    EXPECT_EQ(r->GetCachedObject(5), nullptr);
    EXPECT_EQ(StreamData(r->GetCachedObject(3)), "BT ET");
}

// Entries numbered beyond what a file can hold are ignored: they would size
// the table by their number.
TEST_P(DAReader, HugeEntryNumbersAreIgnored) {
    for (const char* header : {"2000000000 1\n", "8388608 1\n", "2147483647 1\n"}) {
        std::string f = ClassicFile(kThree);
        const size_t t = f.find("trailer");
        f.insert(t, std::string(header) + Row(9, 0, 'n'));
        // The startxref value is unchanged: the table comes before the insertion.
        auto r = Open(f, GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone) << header;
        EXPECT_EQ(r->ObjectCount(), 3) << header;
        EXPECT_EQ(StreamData(r->GetCachedObject(3)), "BT ET");
    }
    auto s = Open(XRefStreamFile({{1, kThree[0]}, {2, kThree[1]}}, " /Index [0 3 2000000000 1]"),
                  GetParam());
    ASSERT_EQ(s->ErrorCode(), ecNone);
    // The stream itself (3), which its /Index leaves out while /Size counts
    // it, is taken where the scan of the file finds it.
    EXPECT_EQ(s->ObjectCount(), 3);
}

std::vector<int32_t> Walk(TSmartPDFReader& R) {
    std::vector<int32_t> seen;
    for (int32_t n = R.NextNumber(0); n > 0 && seen.size() < 100; n = R.NextNumber(n))
        seen.push_back(n);
    return seen;
}

// Rows numbered far past what the file could hold are kept apart from the
// part of the table indexed by number: they cost a row each, not one per
// number below them, and the objects they give are read, walked over and
// counted like any other. The same holds for headers the scan of a file
// with an unreadable table finds.
TEST_P(DAReader, NumbersFarPastTheFileSizeAreKeptApart) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "scanned" : "listed");
        std::string f = FarNumberedFile();
        ASSERT_LT(f.size(), 1000u);
        if (damaged) f.replace(f.find("xref\n"), 4, "xreq");
        auto r = Open(f, GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone);
        EXPECT_EQ(r->Repaired(), damaged);
        EXPECT_EQ(r->ObjectCount(), 7000001);
        EXPECT_EQ(r->LastUsedNumber(), 7000001);
        EXPECT_LE(r->DenseRows(), 4u);
        EXPECT_EQ(r->FarRows(), 2u);
        EXPECT_EQ(Walk(*r.Reader), (std::vector<int32_t>{1, 2, 3, 5000000, 7000001}));
        EXPECT_EQ(StreamData(r->GetCachedObject(5000000)), "BT (far) Tj ET");
        EXPECT_EQ(Text(r->GetCachedObject(7000001)), "<</Kepttrue>>");
        ASSERT_NE(r->Entry(7000001), nullptr);
        EXPECT_EQ(r->Entry(7000000), nullptr);
        EXPECT_EQ(r->Entry(7000002), nullptr);
    }
}

// One row appended to a table of three, numbered anywhere below the limit
// of any file: kept wherever it lies, and apart from the rows indexed by
// number when far past the file's size.
TEST_P(DAReader, AnEntryNumberBelowTheLimitIsKept) {
    const struct Case {
        int32_t Num;
        bool Far;
    } cases[] = {{60000, false}, {65535, false}, {7632058, true}, {8388607, true}};
    for (const Case& c : cases) {
        const std::string num = std::to_string(c.Num);
        std::string f = ClassicFile(kThree);
        const std::string rows = num + " 1\n";
        const int64_t at = static_cast<int64_t>(f.size() + rows.size() + Row(0, 0, 'n').size());
        f.insert(f.find("trailer"), rows + Row(at, 0, 'n'));
        f += num + " 0 obj\n(far)\nendobj\n";
        auto r = Open(f, GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone) << num;
        EXPECT_EQ(r->ObjectCount(), c.Num) << num;
        EXPECT_EQ(r->FarRows(), c.Far ? 1u : 0u) << num;
        EXPECT_EQ(r->DenseRows(), c.Far ? 4u : static_cast<size_t>(c.Num) + 1) << num;
        EXPECT_EQ(Text(r->GetCachedObject(c.Num)), "(far)") << num;
        EXPECT_EQ(StreamData(r->GetCachedObject(3)), "BT ET") << num;
        const std::vector<int32_t> walk = Walk(*r.Reader);
        if (c.Far) {
            EXPECT_EQ(walk, (std::vector<int32_t>{1, 2, 3, c.Num})) << num;
        }

        // A table that cannot be read: the objects are those the scan finds.
        std::string damaged = f;
        damaged.replace(damaged.find("xref\n"), 4, "xreq");
        auto d = Open(damaged, GetParam());
        EXPECT_EQ(d->ObjectCount(), c.Num) << num;
        EXPECT_EQ(d->FarRows(), c.Far ? 1u : 0u) << num;
        EXPECT_EQ(Text(d->GetCachedObject(c.Num)), "(far)") << num;
    }
}

// A damaged section whose rows read as a subsection numbered in the
// millions (a fuzzer's find): the table costs the rows read, and the file
// opens at once.
TEST_P(DAReader, DamagedRowsFarPastTheFileCostTheirRowsOnly) {
    const std::string f = vpltest::ReadFile(
        vpltest::SourceDir() / "tests/data/fuzz/transform" /
        "timeout-damaged-table-row-number-far-past-file");
    ASSERT_EQ(f.size(), 1516u);
    auto r = Open(f, GetParam());
    EXPECT_LE(r->DenseRows(), 64u);
    EXPECT_LE(r->FarRows(), 8u);
    EXPECT_LE(Walk(*r.Reader).size(), 72u);
}

TEST_P(DAReader, CacheKeepsTheLastHundredObjects) {
    std::vector<std::string> bodies = {kThree[0], kThree[1]};
    for (int i = 3; i <= 102; ++i) bodies.push_back("[" + std::to_string(i) + "]");
    auto r = Open(ClassicFile(bodies), GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    TPDFObject* first = r->GetCachedObject(3);
    for (int i = 4; i <= 102; ++i) r->GetCachedObject(i);
    EXPECT_EQ(r->GetCachedObject(3), first);  // 100 distinct objects: still there
    r->GetCachedObject(1);                    // the 101st evicts the oldest
    TPDFObject* again = r->GetCachedObject(3);
    EXPECT_NE(again, first);
    EXPECT_EQ(Text(again), "[3]");
    EXPECT_EQ(Text(first), "[3]");  // the dropped object stays valid
}

TEST_P(DAReader, ObjectStreams) {
    const std::vector<Item> items = {
        {1, kThree[0]},
        {2, "", 5, 0},
        {3, "", 5, 1},
        {4, "", 5, 2},  // the stream lists another number there
        {5, ObjStmBody({{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "(three)"}, {9, "[9]"}})},
    };
    auto r = Open(XRefStreamFile(items), GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    EXPECT_TRUE(r->HasXRefStream());
    EXPECT_TRUE(r->IsCompact(2));
    EXPECT_FALSE(r->IsCompact(5));
    EXPECT_EQ(r->GetGenNum(2), 0);
    EXPECT_EQ(r->GetObjectPosition(2), -1);
    EXPECT_EQ(Text(r->GetCachedObject(2)), "<</Type/Pages/Kids[]/Count0>>");
    EXPECT_EQ(Text(r->GetCachedObject(3)), "(three)");
    EXPECT_EQ(r->GetCachedObject(4), nullptr);
    EXPECT_EQ(r->GetObjectSourceFromStream(5, 9, 2), "[9]\n");
    EXPECT_EQ(r->ObjectStreamDecodes(), 1);
}

// A row that sends an object into a stream typed as something else (or
// not typed): the stream is read by its /N and /First, as the loader reads
// it, and a whole-file rewrite leaves it out like any object stream. A
// cross-reference stream is never taken for one, and what the row names
// cannot be read; a row into an object that is no stream names nothing.
TEST_P(DAReader, ObjectStreamOfAnotherType) {
    struct Case {
        const char* Keys;
        const char* Expected;
        TSmartRewrite Two, Holder;
    };
    const Case cases[] = {
        {"/Type /ObjStm", "(x)", rwWrite, rwLeaveOut},
        {"", "(x)", rwWrite, rwLeaveOut},
        {"/Type /XObject", "(x)", rwWrite, rwLeaveOut},
        {"/Type /XRef", "<nil>", rwLost, rwLeaveOut},
        {nullptr, "<nil>", rwLeaveOut, rwWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys ? c.Keys : "a dictionary");
        std::string holder = c.Keys ? ObjStmBody({{2, "(x)"}}) : "<< /Producer (p) >>";
        if (c.Keys) holder.replace(holder.find("/Type /ObjStm"), 13, c.Keys);
        const std::vector<Item> items = {{1, kThree[0]}, {2, "", 3, 0}, {3, holder}};
        auto r = Open(XRefStreamFile(items), GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone);
        TPDFObject* two = r->GetCachedObject(2);
        EXPECT_EQ(Text(two), c.Expected);
        EXPECT_EQ(r->RewriteOf(2, two), c.Two);
        EXPECT_EQ(r->RewriteOf(3, r->GetCachedObject(3)), c.Holder);
    }
}

// /N and /First from a hostile stream head never read outside the data.
TEST_P(DAReader, ObjectStreamHeadsOutOfRange) {
    struct Case {
        std::string N, First, Expected;
    };
    const Case cases[] = {
        {"-1", "", "<nil>"},      {"1000000000", "", "<nil>"}, {"1e300", "", "<nil>"},
        {"1", "-8", "<nil>"},     {"1", "100000", "<nil>"},    {"1", "1e300", "<nil>"},
        {"1", "2", "<nil>"},      {"1", "", "(x)"},
    };
    for (const Case& c : cases) {
        const std::vector<Item> items = {{1, kThree[0]}, {2, "", 3, 0},
                                         {3, ObjStmBody({{2, "(x)"}}, c.N, c.First)}};
        auto r = Open(XRefStreamFile(items), GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone);
        EXPECT_EQ(Text(r->GetCachedObject(2)), c.Expected) << c.N << " " << c.First;
    }
}

// A file read again from its object headers finds the objects of the
// object streams among them, typed or not; a stream typed as something
// else is not read as one, so it gives no number that could never be read.
TEST_P(DAReader, RepairFindsObjectsOfObjectStreamsOnly) {
    struct Case {
        const char* Type;
        const char* Expected;
    };
    const Case cases[] = {{"/Type /ObjStm ", "(nine)"}, {"", "(nine)"}, {"/Type /O#E0jStm ", "<nil>"}};
    for (const Case& c : cases) {
        const std::string data = "9 0 (nine)\n";
        const std::string file =
            "%PDF-1.5\n" + Obj(1, "<< /Type /Catalog /Pages 2 0 R >>") +
            Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>") +
            Obj(3, StreamBody(std::string(c.Type) + "/N 1 /First 4", data)) +
            "trailer\n<< /Root 1 0 R /Size 4 >>\nstartxref\n999999\n%%EOF\n";
        auto r = Open(file, GetParam());
        ASSERT_EQ(r->ErrorCode(), ecNone) << c.Type;
        EXPECT_TRUE(r->Repaired()) << c.Type;
        EXPECT_EQ(Text(r->GetCachedObject(9)), c.Expected) << c.Type;
        EXPECT_EQ(r->ObjectCount(), c.Expected[0] == '(' ? 9 : 3) << c.Type;
    }
}

// Decoded object streams are kept within the budget and decoded again when
// needed; two streams that point into each other end.
TEST_P(DAReader, ObjectStreamBudgetAndLoops) {
    // A page tree of its own (object 8): the file reads from its table.
    const std::vector<Item> items = {
        {1, "<< /Type /Catalog /Pages 8 0 R >>"},
        {2, "", 4, 0},
        {3, "", 5, 0},
        {4, ObjStmBody({{2, "(two)"}})},
        {5, ObjStmBody({{3, "(three)"}})},
        {6, "", 7, 0},
        {7, "", 6, 0},
        {8, kThree[1]},
    };
    auto r = Open(XRefStreamFile(items), GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    r->SetObjectStreamBudget(30);  // room for one of them
    TPDFStructure scratch;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Text(r->GetObject(2, &scratch)), "(two)");
        EXPECT_EQ(Text(r->GetObject(3, &scratch)), "(three)");
    }
    EXPECT_EQ(r->ObjectStreamDecodes(), 6);
    EXPECT_LE(r->ObjectStreamBytes(), 30);
    r->SetObjectStreamBudget(TSmartPDFReader::kDefaultObjStmBudget);
    EXPECT_EQ(Text(r->GetObject(2, &scratch)), "(two)");
    EXPECT_EQ(Text(r->GetObject(3, &scratch)), "(three)");
    EXPECT_EQ(Text(r->GetObject(2, &scratch)), "(two)");
    EXPECT_EQ(r->ObjectStreamDecodes(), 7);
    EXPECT_EQ(r->GetCachedObject(6), nullptr);
}

TEST_P(DAReader, FixTrailer) {
    auto r = Open(ClassicFile(kThree, {.TrailerExtra = " /Type /XRef /W [1 2 1] /Index [0 4]"}),
                  GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    int fired = 0;
    r->OnIDChange = [&](TSmartPDFReader*) { ++fired; };
    r->FixTrailer();
    EXPECT_EQ(fired, 1);
    TPDFDictionary* t = r->TrailerDict();
    auto* id = ObjAs<TPDFArray>(t->FindValueByKeyName("ID", false));
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(id->Count(), 2);
    auto* a = ObjAs<TPDFString>(id->GetItem(0));
    auto* b = ObjAs<TPDFString>(id->GetItem(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->AsString().size(), 16u);
    EXPECT_EQ(a->AsString(), b->AsString());
    for (const char* gone : {"Index", "Type", "W"}) EXPECT_EQ(t->FindIndexByKeyName(gone), -1) << gone;
    EXPECT_EQ(t->IntValue("Size", 0), 4);
    // With an /ID, only its second string changes.
    const std::string first = a->AsString();
    r->FixTrailer();
    EXPECT_EQ(fired, 1);
    id = ObjAs<TPDFArray>(t->FindValueByKeyName("ID", false));
    EXPECT_EQ(ObjAs<TPDFString>(id->GetItem(0))->AsString(), first);
    EXPECT_NE(ObjAs<TPDFString>(id->GetItem(1))->AsString(), first);
}

}  // namespace

namespace {

// A table larger than the windows a file is read in, with blank runs at a
// window's end: every entry is read as from memory.
TEST_P(DAReader, LargeTableAcrossReadWindows) {
    std::vector<std::string> bodies = {kThree[0], kThree[1]};
    for (int i = 3; i <= 70000; ++i) bodies.push_back(std::to_string(i));
    auto r = Open(ClassicFile(bodies), GetParam());
    ASSERT_EQ(r->ErrorCode(), ecNone);
    EXPECT_EQ(r->ObjectCount(), 70000);
    TPDFStructure scratch;
    for (int n : {3, 52428, 52429, 52430, 69999, 70000})
        EXPECT_EQ(Text(r->GetObject(n, &scratch)), std::to_string(n)) << n;
}

}  // namespace
