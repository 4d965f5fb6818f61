// Layouts met in real files that the direct-access reader reads without
// any repair: a section found after blanks, table rows of 21 bytes, offsets
// counted from a header a few bytes in, compressed entries whose object
// stream number is larger than the file, object streams the table indexes
// wrongly, and a trailer that names a cross-reference stream of the old
// file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "tests/direct/DAFiles.h"

using namespace velmo;
using namespace datest;

namespace dareaderfiles {

const std::vector<std::string> kThree = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [] /Count 0 >>",
    "(three)",
};

std::string Text(TPDFObject* O) {
    if (!O) return "<nil>";
    std::string t;
    for (char c : O->Output())
        if (c != ' ' && c != '\n' && c != '\r') t += c;
    return t;
}

// The table's position as the file's startxref gives it.
size_t StartXRef(const std::string& F) { return std::stoul(F.substr(F.rfind("startxref") + 10)); }

std::string WithStartXRef(std::string F, size_t Pos) {
    const size_t At = F.rfind("startxref") + 10;
    return F.replace(At, F.find('\n', At) - At, std::to_string(Pos));
}

// The last object of every file here must read: it is the one a short table
// or a misplaced table loses first.
void ExpectReadable(const std::string& F, const std::string& Case) {
    SCOPED_TRACE(Case);
    TPDFMemorySource Source(F);
    TSmartPDFReader R(Source);
    ASSERT_EQ(R.ErrorCode(), ecNone);
    EXPECT_EQ(R.ObjectCount(), 3);
    EXPECT_EQ(Text(R.GetCachedObject(1)),
              "<</Type/Catalog/Pages2"
              "0R>>");
    EXPECT_EQ(Text(R.GetCachedObject(3)), "(three)");
}

TEST(DAReaderFiles, TablesFoundAndReadAsWritten) {
    const std::string Plain = ClassicFile(kThree);
    const size_t X = StartXRef(Plain);
    // startxref points into a run of blanks and CR bytes longer than the
    // window looked at around it.
    {
        std::string F = Plain;
        F.insert(X, std::string(20, ' ') + "\r\r" + std::string(20, ' '));
        ExpectReadable(WithStartXRef(F, X), "section after blanks");
    }
    // Rows ending in a blank and CR LF: 21 bytes each.
    {
        std::string F = Plain;
        for (size_t P = F.find(" \n", X); P != std::string::npos && P < F.find("trailer");
             P = F.find(" \n", P + 3))
            F.replace(P, 2, " \r\n");
        ExpectReadable(F, "rows of 21 bytes");
    }
    // A few bytes before the header, offsets counted from the header: the
    // table is found from byte 0 as well, but its objects lie further on.
    {
        FileOptions O;
        O.Junk = "leading junk\n\n";
        const std::string F = ClassicFile(kThree, O);
        ExpectReadable(F, "offsets from a header 14 bytes in");
        TPDFMemorySource Source(F);
        TSmartPDFReader R(Source);
        EXPECT_TRUE(R.ShiftedHeader());
    }
    // The same bytes before the header, offsets counted from byte 0.
    {
        const std::string Junk = "leading junk\n\n";
        std::string F = Junk + Plain;
        for (size_t P = F.find(" 00000 n", X); P != std::string::npos;
             P = F.find(" 00000 n", P + 8)) {
            char Buf[16];
            std::snprintf(Buf, sizeof Buf, "%010zu",
                          std::stoul(F.substr(P - 10, 10)) + Junk.size());
            F.replace(P - 10, 10, Buf);
        }
        F = WithStartXRef(F, X + Junk.size());
        ExpectReadable(F, "offsets from byte 0");
        TPDFMemorySource Source(F);
        TSmartPDFReader R(Source);
        EXPECT_FALSE(R.ShiftedHeader());
    }
}

TEST(DAReaderFiles, ObjectStreamsFoundByNumber) {
    // The table gives each object the other's place in the stream.
    const std::vector<Item> Items = {
        {1, kThree[0]},
        {2, "", 4, 1},
        {3, "", 4, 0},
        {4, ObjStmBody({{2, kThree[1]}, {3, "(three)"}})},
    };
    const std::string F = XRefStreamFile(Items);
    TPDFMemorySource Source(F);
    TSmartPDFReader R(Source);
    ASSERT_EQ(R.ErrorCode(), ecNone);
    EXPECT_EQ(Text(R.GetCachedObject(2)), "<</Type/Pages/Kids[]/Count0>>");
    EXPECT_EQ(Text(R.GetCachedObject(3)), "(three)");
    EXPECT_EQ(R.GetObjectSourceFromStream(4, 7, 0), "");  // not in the stream at all
}

TEST(DAReaderFiles, ObjectStreamNumberedBeyondTheFileSize) {
    // Objects 1 and 9000 direct, 2 in object stream 9000; the table lists
    // 0-2 and 9000-9001 only, so the file is far smaller than 9000 bytes.
    std::string F = "%PDF-1.7\n";
    const size_t O1 = F.size();
    F += Obj(1, kThree[0]);
    const size_t O9000 = F.size();
    F += Obj(9000, ObjStmBody({{2, kThree[1]}}));
    const size_t OX = F.size();
    auto Row = [](int T, uint32_t F2, uint16_t F3) {
        std::string R(7, '\0');
        R[0] = static_cast<char>(T);
        for (int K = 0; K < 4; ++K) R[1 + K] = static_cast<char>((F2 >> (24 - 8 * K)) & 0xFF);
        R[5] = static_cast<char>(F3 >> 8);
        R[6] = static_cast<char>(F3 & 0xFF);
        return R;
    };
    const std::string Rows = Row(0, 0, 65535) + Row(1, uint32_t(O1), 0) + Row(2, 9000, 0) +
                             Row(1, uint32_t(O9000), 0) + Row(1, uint32_t(OX), 0);
    F += Obj(9001,
             StreamBody("/Type /XRef /Size 9002 /W [1 4 2] /Index [0 3 9000 2] /Root 1 0 R", Rows));
    F += "startxref\n" + std::to_string(OX) + "\n%%EOF\n";
    ASSERT_LT(F.size(), 9000u);
    TPDFMemorySource Source(F);
    TSmartPDFReader R(Source);
    ASSERT_EQ(R.ErrorCode(), ecNone);
    EXPECT_TRUE(R.IsCompact(2));
    EXPECT_EQ(Text(R.GetCachedObject(2)), "<</Type/Pages/Kids[]/Count0>>");
}

TEST(DAReaderFiles, FixedTrailerDropsTheOldCrossReferenceStream) {
    // A hybrid file's trailer names its cross-reference stream by offset: in
    // a rewritten file that offset points anywhere.
    FileOptions O;
    O.TrailerExtra = " /XRefStm 9";
    const std::string F = ClassicFile(kThree, O);
    TPDFMemorySource Source(F);
    TSmartPDFReader R(Source);
    ASSERT_EQ(R.ErrorCode(), ecNone);
    ASSERT_GE(R.TrailerDict()->FindIndexByKeyName("XRefStm"), 0);
    R.FixTrailer();
    EXPECT_LT(R.TrailerDict()->FindIndexByKeyName("XRefStm"), 0);
    EXPECT_GE(R.TrailerDict()->FindIndexByKeyName("Root"), 0);
}

}  // namespace dareaderfiles
