// Every public method of the library class driven with hostile arguments:
// empty, huge and malformed strings, zero, negative and extreme numbers,
// NaN and infinities, IDs of the wrong kind and of nothing, null pointers
// and streams of junk; once on a fresh object and once on a small document
// loaded from bytes. No call may crash (the tests run under ASan and
// UBSan), hang or throw, and none may get as far as the public class's
// last line of defence, which reports what escaped a method as error 901
// or 902: each method must refuse bad arguments itself.
//
// The table of calls is made from the public header at build time
// (tools/apimisuse.py), so a new method is driven without a change here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestSupport.h"
#include "velmopdf/Stream.h"
#include "velmopdf/VelmoPDF.h"

namespace velmo {
namespace api_misuse {

constexpr int32_t ErrorUnexpected = 901, ErrorOutOfMemory = 902, ErrorFileNotOpened = 903;

// A 2 x 2 24-bit BMP.
std::string TinyBmp() {
    std::string B = "BM";
    auto Le = [&B](uint32_t V, int N) {
        for (int I = 0; I < N; ++I) B += char((V >> (8 * I)) & 0xFF);
    };
    Le(14 + 40 + 16, 4), Le(0, 4), Le(14 + 40, 4);
    Le(40, 4), Le(2, 4), Le(2, 4), Le(1, 2), Le(24, 2), Le(0, 4), Le(16, 4);
    Le(2835, 4), Le(2835, 4), Le(0, 4), Le(0, 4);
    B += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
    B += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);
    return B;
}

// A small document of three pages holding something of every kind the
// methods name by index or ID: text, an image, links and notes, outlines,
// a form field, an embedded file.
const std::string& SmallPdf() {
    static const std::string Bytes = [] {
        TVelmoPDF L;
        L.NewPages(2);
        for (int32_t Page = 1; Page <= 3; ++Page) {
            L.SelectPage(Page);
            L.DrawText(72, 700, u"Page text, ligne de texte");
            L.DrawBox(100, 100, 50, 50, 2);
            L.AddLinkToWeb(72, 700, 100, 20, u"https://example.invalid/", 1);
            L.AddNoteAnnotation(300, 300, 0, 320, 320, 100, 80, u"Title", u"Note", 1, 1, 0, 0);
            L.NewOutline(0, u"Outline", Page, 100);
        }
        L.SelectPage(1);
        L.SelectImage(L.AddImageFromString(TinyBmp(), 0));
        L.DrawImage(200, 400, 40, 40);
        const int32_t Field = L.NewFormField(u"Name", 1);
        L.SetFormFieldBounds(Field, 100, 500, 150, 20);
        L.SetFormFieldValue(Field, u"value");
        L.NewOptionalContentGroup(u"Layer");
        return L.SaveToString();
    }();
    return Bytes;
}

// The hostile values of each parameter type, and the argument sets of a
// method of a given shape (its parameter types, a letter each). The first
// sets give every parameter value P of its type's list (shorter lists
// wrap); after them each parameter in turn takes every value of its list
// while the others keep a plain value (Plain), so that each hostile value
// reaches each parameter alongside arguments that let the method go on.
class THostile {
public:
    std::vector<int32_t> Ints = {1, 0, -1, 2, 3, INT32_MAX, INT32_MIN, 100,
                                 // an ID of no object, and a bit pattern near
                                 // the IDs' base
                                 TVelmoPDF::IDBase + TVelmoPDF::IDIndexMask, 0x5FFFFFFF};
    std::vector<double> Doubles = {72, 0, -1, 1, 1e308, std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), -1e308, 1e-300,
                                   1e6, -0.5};
    std::vector<std::u16string> Texts = {
        u"x", u"", u"small.pdf", u"1-3,5", std::u16string(4000, u'W') + u" end",
        // lone surrogates and a pair in the wrong order
        std::u16string(u"\xD800 \xDC00\xD800"), std::u16string(3, u'\0'), u"Helvetica", u"..",
        u"<b>bold</b> & <font size=\"-5\" color=\"#zz\"> <p> </i>", u"0,-5;3 -", u"%s%n{}[]"};
    std::vector<std::string> Strings = {
        SmallPdf(), "", "%PDF-1.4\n%junk\ntrailer <</Root 1 0 R>>",
        std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), "BM\xFF\xFF\xFF\x7F",
        "q 1 0 0 1 0 0 cm ( Tj Q Q Q BT ET ET", std::string(1000, '\x9B'),
        "<< /Type /Catalog /Pages 2 0 R >>"};
    std::vector<std::unique_ptr<TStringStream>> Streams;
    std::vector<TVelmoPDFProgressEvent> Progresses = {[](int32_t) {}, nullptr};
    std::vector<TVelmoPDFProgressMessageEvent> Messages = {
        [](intptr_t, uint32_t, uintptr_t, intptr_t) {}, nullptr};

    THostile() {
        for (const std::string* S : {&Strings[0], &Strings[1], &Strings[6]})
            Streams.push_back(std::make_unique<TStringStream>(*S));
    }

    // The number of argument sets for a method of this shape.
    int Sets(std::string_view Shape) const {
        int N = Uniform();
        for (char C : Shape) N += int(ListSize(C));
        return N;
    }
    void UseShape(std::string_view Shape) { FShape = Shape; }

    int32_t I32(int P, int I) const { return Ints[Index(P, I, Ints.size())]; }
    double F64(int P, int I) const { return Doubles[Index(P, I, Doubles.size())]; }
    const std::u16string& U16(int P, int I) const { return Texts[Index(P, I, Texts.size())]; }
    const std::string& Bytes(int P, int I) const { return Strings[Index(P, I, Strings.size())]; }
    TStream& Stream(int P, int I) {
        TStringStream& S = *Streams[Index(P, I, Streams.size())];
        S.SetPosition(0);
        return S;
    }
    HDC Dc(int, int) const { return nullptr; }
    TPrinter* Printer(int, int) const { return nullptr; }
    void* Buffer(int, int) const { return nullptr; }
    TVelmoPDFProgressEvent Progress(int P, int I) const {
        return Progresses[Index(P, I, Progresses.size())];
    }
    TVelmoPDFProgressMessageEvent ProgressMessage(int P, int I) const {
        return Messages[Index(P, I, Messages.size())];
    }

private:
    static constexpr size_t Plain = 0;  // the first value of each list
    int Uniform() const {
        return int(std::max({Ints.size(), Doubles.size(), Texts.size(), Strings.size()}));
    }
    size_t ListSize(char Letter) const {
        switch (Letter) {
            case 'i': return Ints.size();
            case 'd': return Doubles.size();
            case 'u': return Texts.size();
            case 'b': return Strings.size();
            case 's': return Streams.size();
            case 'e': return Progresses.size();
            case 'm': return Messages.size();
            default: return 1;  // null pointers only
        }
    }
    size_t Index(int P, int I, size_t N) const {
        if (P < Uniform()) return size_t(P) % N;
        size_t K = size_t(P - Uniform());
        for (size_t J = 0; J < FShape.size(); ++J) {
            const size_t M = ListSize(FShape[J]);
            if (K < M) return J == size_t(I) ? K % N : Plain;
            K -= M;
        }
        return Plain;
    }
    std::string_view FShape;
};

struct TApiCall {
    const char* Name;
    const char* Shape;
    void (*Call)(TVelmoPDF& L, THostile& H, int P);
};

#define VPL_API_CALL(Name, Shape, Call) \
    {#Name, Shape, [](TVelmoPDF& L, THostile& H, int P) { Call; }},
const TApiCall ApiCalls[] = {
#include "ApiMisuseCalls.inc"
};
#undef VPL_API_CALL

// Left out, each for a reason no argument changes: they reach the system's
// print service (printers, queues, jobs), which a test must not use.
const std::set<std::string> Excluded = {
    "PrintDocument",           "PrintDocumentToFile",     "PrintDocumentToPrinterObject",
    "PrintPages",              "PrintPagesToFile",        "PrintPagesToPrinterObject",
    "GetPrintPreviewBitmapToString", "GetPrinterNames",   "GetLatestPrinterNames",
    "GetDefaultPrinterName",   "GetPrinterBins",          "GetPrinterMediaTypes",
    "GetPrinterDevModeToString", "NewCustomPrinter",      "RequestPrinterStatus",
};

// The object's documents as a test starts: a fresh object, or the small
// document loaded from bytes. Either adds IDs of every kind it can name to
// the integers, so that each kind reaches every method that takes another.
struct TFixture {
    const char* Name;
    void (*Setup)(TVelmoPDF& L, THostile& H);
};

const TFixture Fixtures[] = {
    {"fresh object",
     [](TVelmoPDF& L, THostile& H) {
         H.Ints.push_back(L.SelectedDocument());
         H.Ints.push_back(L.AddStandardFont(0));
     }},
    {"loaded document",
     [](TVelmoPDF& L, THostile& H) {
         if (L.LoadFromString(SmallPdf(), u"") != 1) throw std::runtime_error("cannot load");
         const int32_t Doc = L.SelectedDocument();
         for (int32_t Id :
              {Doc, L.AddStandardFont(4), L.AddImageFromString(TinyBmp(), 0), L.GetFirstOutline(),
               L.CreateTable(2, 2), L.NewDestination(1, 100, 1, 0, 0, 0, 0),
               L.GetOptionalContentGroupID(1), L.ExtractPageTextBlocks(3), L.GetPageImageList(0),
               L.DAOpenFile(u"small.pdf", u""), L.AnalyseFile(u"small.pdf", u""),
               L.NewSignProcessFromString(SmallPdf(), u""), L.CapturePage(3)})
             H.Ints.push_back(Id);
         L.SelectDocument(Doc);
     }},
};

// Runs the test in a folder of its own, so that every file name the
// hostile strings make is a file there.
class ApiMisuse : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        Old = std::filesystem::current_path();
        std::filesystem::current_path(Dir.path());
        vpltest::WriteFile(Dir / "small.pdf", SmallPdf());
    }
    void TearDown() override { std::filesystem::current_path(Old); }

    vpltest::TempDir Dir;
    std::filesystem::path Old;
};

TEST_P(ApiMisuse, HostileArgumentsAreRefusedInsideTheMethod) {
    const TApiCall& C = ApiCalls[GetParam()];
    for (const TFixture& F : Fixtures) {
        vpltest::WriteFile(Dir / "small.pdf", SmallPdf());
        THostile H;
        TVelmoPDF L;
        ASSERT_NO_THROW(F.Setup(L, H)) << F.Name;
        H.UseShape(C.Shape);
        for (int P = 0; P < H.Sets(C.Shape); ++P) {
            L.LastErrorCode();
            EXPECT_NO_THROW(C.Call(L, H, P)) << F.Name << ", argument set " << P;
            const int32_t Code = L.LastErrorCode();
            EXPECT_TRUE(Code != ErrorUnexpected && Code != ErrorOutOfMemory)
                << C.Name << " on the " << F.Name << ", argument set " << P
                << ": an exception escaped the method (error " << Code << ")";
        }
    }
}

// The calls of the table, those left out or the others.
std::vector<size_t> CallIndices(bool LeftOut) {
    std::vector<size_t> Out;
    for (size_t I = 0; I < std::size(ApiCalls); ++I)
        if (Excluded.count(ApiCalls[I].Name) == (LeftOut ? 1u : 0u)) Out.push_back(I);
    return Out;
}

std::string CallName(const testing::TestParamInfo<size_t>& I) {
    return std::string(ApiCalls[I.param].Name);
}

INSTANTIATE_TEST_SUITE_P(Methods, ApiMisuse, testing::ValuesIn(CallIndices(false)), CallName);

// The calls left out are a suite of their own, so that the test run shows
// them as skipped while the suite above shows as passed.
class ApiMisuseLeftOut : public testing::TestWithParam<size_t> {};

TEST_P(ApiMisuseLeftOut, ReachesThePrintService) {
    GTEST_SKIP() << ApiCalls[GetParam()].Name << " reaches the print service";
}

INSTANTIATE_TEST_SUITE_P(Methods, ApiMisuseLeftOut, testing::ValuesIn(CallIndices(true)),
                         CallName);

// Every exclusion names a method that exists, so none outlives its method.
TEST(ApiMisuseTable, ExclusionsNameMethods) {
    std::set<std::string> Names;
    for (const TApiCall& C : ApiCalls) Names.insert(C.Name);
    for (const std::string& E : Excluded) EXPECT_TRUE(Names.count(E)) << E;
}

// What the last line of defence does when a caller's stream raises inside
// a method: the method gives its failure value with error 901, or 902 for
// a failed allocation, and the object stays usable. A method that raises
// for a file it cannot open gives 903.
class TRaisingStream : public TStream {
public:
    explicit TRaisingStream(bool OutOfMemory) : FOutOfMemory(OutOfMemory) {}
    int64_t Read(void*, int64_t) override { Raise(); }
    int64_t Write(const void*, int64_t) override { Raise(); }
    int64_t Seek(int64_t, TSeekOrigin) override { Raise(); }

private:
    [[noreturn]] void Raise() {
        if (FOutOfMemory) throw std::bad_alloc();
        throw std::runtime_error("the caller's stream failed");
    }
    bool FOutOfMemory;
};

TEST(ApiMisuseTable, AnExceptionFromTheCallersStreamBecomesAnErrorCode) {
    for (bool OutOfMemory : {false, true}) {
        TVelmoPDF L;
        TRaisingStream S(OutOfMemory);
        int32_t R = -1;
        EXPECT_NO_THROW(R = L.SaveToStream(S));
        EXPECT_EQ(R, 0);
        // The caller's stream that cannot be written is SaveToStream's 903.
        EXPECT_EQ(L.LastErrorCode(), OutOfMemory ? ErrorOutOfMemory : ErrorFileNotOpened);
        EXPECT_EQ(L.PageCount(), 1);
        EXPECT_FALSE(L.SaveToString().empty());
    }
    vpltest::TempDir Dir;
    TVelmoPDF L;
    int32_t R = -1;
    EXPECT_NO_THROW(R = L.CheckFileCompliance((Dir / "missing.pdf").u16string(), u"", 1, 0));
    EXPECT_EQ(R, 0);
    EXPECT_EQ(L.LastErrorCode(), ErrorFileNotOpened);
}

}  // namespace api_misuse
}  // namespace velmo
