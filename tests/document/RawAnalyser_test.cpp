#include "document/RawAnalyser.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/ByteSource.h"

namespace velmo {
namespace {

TEST(RawAnalyser, ReportListsCandidatesAndHeaders) {
    // 15 bytes of padding, then two objects.
    std::string data = "%PDF-1.4\n%xyz\n\n1 0 obj\n<< >>\nendobj\n";
    data += "2 0 obj\n(hello)\nendobj\ntrailer\n<< /Root 1 0 R >>\n";
    TVPLRawAnalyser a;
    a.LoadFromStream(data);
    ASSERT_EQ(a.ObjectCount(), 2);
    EXPECT_EQ(a.GetObjNum(0), 1);
    EXPECT_EQ(a.GetLocation(0), 15);
    EXPECT_EQ(a.GetObjNum(1), 2);
    EXPECT_EQ(a.GetLocation(1), static_cast<int64_t>(data.find("2 0 obj")));
    size_t os = 0;
    for (char c : data) os += c == 'o';
    const std::string expected = std::to_string(os) + " \"o\" characters in the file\r\n" +
                                 "Object (1 0 obj) found at 15\r\n" + "Object (2 0 obj) found at " +
                                 std::to_string(data.find("2 0 obj")) + "\r\n" +
                                 "2 \"obj\" tokens in the file\r\n";
    EXPECT_EQ(a.Debug(), expected);
    EXPECT_EQ(a.Trailer(), "<< /Root 1 0 R >>");
    EXPECT_EQ(a.GetObjNum(2), 0);
    EXPECT_EQ(a.GetLocation(-1), 0);
}

struct HeaderCase {
    const char* name;
    std::string data;
    int count;
    int num;
    int gen;
    int64_t location;
};

TEST(RawAnalyser, HeaderPatterns) {
    const std::string block(2040, ' ');
    const HeaderCase cases[] = {
        {"after line feed", "xx\n12 0 obj\n", 1, 12, 0, 3},
        {"endobj is no header", "x 1 0 obj\nendobj\n", 1, 1, 0, 2},
        {"several spaces", "x 7    3 obj", 1, 7, 3, 2},
        {"line break between", "x 7\r\n3\tobj", 1, 7, 3, 2},
        {"at file start", "1 0 obj\n", 0, 0, 0, 0},
        {"across blocks", block + "\n44 0 obj\n", 1, 44, 0, 2041},
        {"no space before obj", "x 1 0obj\n", 0, 0, 0, 0},
        {"letters before number", "x a1 0 obj", 0, 0, 0, 0},
        {"window cut at the end", "x 1 0 ob", 0, 0, 0, 0},
        {"overlong number", "x 99999999999 0 obj", 1, 0, 0, 2},
    };
    for (const auto& c : cases) {
        TVPLRawAnalyser a;
        a.LoadFromStream(c.data);
        EXPECT_EQ(a.ObjectCount(), c.count) << c.name;
        if (c.count > 0) {
            EXPECT_EQ(a.GetObjNum(0), c.num) << c.name;
            EXPECT_EQ(a.GetGenNum(0), c.gen) << c.name;
            EXPECT_EQ(a.GetLocation(0), c.location) << c.name;
        }
    }
}

TEST(RawAnalyser, DuplicatesStayInFileOrder) {
    TVPLRawAnalyser a;
    a.LoadFromStream("x\n5 0 obj 1 endobj\n5 0 obj 2 endobj\n");
    ASSERT_EQ(a.ObjectCount(), 2);
    EXPECT_LT(a.GetLocation(0), a.GetLocation(1));
}

// The same bytes read a block at a time, as a file is: the source holds no
// memory to scan in place.
class TBlockSource : public TPDFByteSource {
public:
    explicit TBlockSource(std::string_view Data) : FMemory(Data) {}
    int64_t Size() const override { return FMemory.Size(); }
    void ReadAt(int64_t Pos, int64_t Count, std::string& Out) const override {
        FMemory.ReadAt(Pos, Count, Out);
    }

private:
    TPDFMemorySource FMemory;
};

std::vector<int32_t> References(const TPDFByteSource& Source) {
    std::vector<int32_t> Found;
    TVPLRawAnalyser::ScanReferences(Source, [&](int32_t Num) { Found.push_back(Num); });
    return Found;
}

TEST(RawAnalyser, ReferencesFoundAlikeInMemoryAndReadInBlocks) {
    // The scan finds every reference the object parser reads, wherever the
    // parser reads one; the scan reads a file a mebibyte at a time, and
    // bytes held in memory whole: both find the same references, across a
    // block's end and at the data's.
    const size_t Block = size_t{1} << 20;
    auto At = [](size_t Offset, std::string_view Text) {
        std::string D(Offset, ' ');
        D += Text;
        return D;
    };
    struct Case {
        const char* Name;
        std::string Data;
        std::vector<int32_t> Expected;
    } Cases[] = {
        {"plain", "<< /A 12 0 R /B [3 1 R] >>", {12, 3}},
        {"R last in the data", " 7 0 R", {7}},
        {"R before a letter or a byte above 127", " 7 0 Rx 8 0 R/ 5 0 R\xffType", {7, 8, 5}},
        {"object number zero", " 0 0 R 4 0 R", {4}},
        {"number before the block's end, R after it", At(Block - 4, "21 0 R "), {21}},
        {"R the block's last byte", At(Block - 7, " 22 0 R "), {22}},
        {"R the block's last byte, a letter after", At(Block - 7, " 23 0 Rx"), {23}},
        {"R the next block's first byte", At(Block - 6, " 24 0 R\n"), {24}},
        {"any amount of white space", " 26" + std::string(46, ' ') + "0\n\n R", {26}},
        {"comments between the parts", " 27 % one\r0 %two\n R", {27}},
        {"a point in the generation", " 28 0.0 R", {28}},
        {"the generation run into the R", " 32 0R 33 0.R", {32, 33}},
        {"a point in the number", " 1.5 0 R", {}},
        {"numbers before the reference", " 5 7 29 0 R", {29}},
        {"a percent sign in a string", "(%) 31 0 R", {31}},
        {"numbers that cannot be an object's", " 2147483648 0 R 2147483647 0 R", {2147483647}},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(References(TPDFMemorySource(C.Data)), C.Expected) << C.Name;
        EXPECT_EQ(References(TBlockSource(C.Data)), C.Expected) << C.Name;
    }
}

TEST(RawAnalyser, Trailer) {
    struct Case {
        const char* name;
        std::string data;
        std::string trailer;
    } cases[] = {
        {"last trailer wins", "trailer << /A 1 >> trailer\n<< /B 2 >>", "<< /B 2 >>"},
        {"nested dictionary", "trailer << /A << /B 1 >> /C 2 >>", "<< /A << /B 1 >>"},
        {"no trailer keyword", "1 0 obj << /Type /XRef >> endobj", ""},
        {"no dictionary", "trailer\n", ""},
        {"unclosed", "trailer << /A 1" + std::string(3000, ' ') + ">>", ""},
    };
    for (const auto& c : cases) {
        TVPLRawAnalyser a;
        a.LoadFromStream(c.data);
        EXPECT_EQ(a.Trailer(), c.trailer) << c.name;
    }
}

}  // namespace
}  // namespace velmo
