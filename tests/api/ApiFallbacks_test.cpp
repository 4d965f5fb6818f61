// What a public method answers when it fails: the caller's own stream that
// fails gives the method's one code however it fails, a method that clears
// the code on entry clears it, and api/ decides no failure by hand outside
// the fallback table (no literal code, no catch of everything but where a
// method must take every failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/modules/LibraryNames.h"
#include "platform/modules/Modules.h"
#include "tests/direct/SignFiles.h"
#include "tests/platform/MappedLibraries.h"
#include "tests/support/TestSupport.h"
#include "velmopdf/Stream.h"
#include "velmopdf/VelmoPDF.h"

namespace api_fallbacks {

namespace fs = std::filesystem;
using velmo::TVelmoPDF;

std::string OnePage() {
    return vpltest::PdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
}

std::u16string Wide(const fs::path& P) {
    const std::string S = P.string();
    return std::u16string(S.begin(), S.end());
}

// How a caller's stream fails.
enum class TFailure { Raises, Short };

// A stream of the caller's over some bytes that fails the way it is told:
// every Read and Write raises, or each moves half of what was asked (a
// read only while the stream holds more).
class TFailingStream : public velmo::TStream {
public:
    TFailingStream(TFailure How, std::string Bytes) : FHow(How), FBytes(std::move(Bytes)) {}

    int64_t Read(void* Buffer, int64_t Count) override {
        if (FHow == TFailure::Raises) throw std::runtime_error("the disk went away");
        const int64_t Left = int64_t(FBytes.size()) - FPos;
        int64_t N = std::min(Count, Left);
        if (N > 1) N /= 2;
        if (N > 0) std::memcpy(Buffer, FBytes.data() + FPos, size_t(N));
        FPos += std::max<int64_t>(N, 0);
        return std::max<int64_t>(N, 0);
    }
    int64_t Write(const void*, int64_t Count) override {
        if (FHow == TFailure::Raises) throw std::runtime_error("the disk is full");
        return Count / 2;
    }
    int64_t Seek(int64_t Offset, velmo::TSeekOrigin Origin) override {
        const int64_t Base = Origin == velmo::soBeginning ? 0
                             : Origin == velmo::soCurrent ? FPos
                                                          : int64_t(FBytes.size());
        if (Base + Offset < 0) return -1;
        FPos = Base + Offset;
        return FPos;
    }

private:
    TFailure FHow;
    std::string FBytes;
    int64_t FPos = 0;
};

struct TStreamCase {
    const char* Method;
    // The call, given the library and the failing stream; its result.
    std::function<int32_t(TVelmoPDF&, velmo::TStream&)> Call;
    int32_t Code;
};

TEST(ApiFallbacks, AFailingCallerStreamGivesTheMethodsOneCode) {
    const std::string Pdf = OnePage();
    velmo::TStringStream Good(Pdf);
    const std::vector<TStreamCase> Cases = {
        {"LoadFromStream", [](TVelmoPDF& L, velmo::TStream& S) { return L.LoadFromStream(S, u""); },
         401},
        {"DAOpenFromStream",
         [](TVelmoPDF& L, velmo::TStream& S) { return L.DAOpenFromStream(S, u""); }, 401},
        {"MergeStreams, first input",
         [&](TVelmoPDF& L, velmo::TStream& S) {
             velmo::TStringStream Second(Pdf), Out;
             return L.MergeStreams(S, Second, Out);
         },
         401},
        {"MergeStreams, output",
         [&](TVelmoPDF& L, velmo::TStream& S) {
             velmo::TStringStream First(Pdf), Second(Pdf);
             return L.MergeStreams(First, Second, S);
         },
         403},
        {"DASaveToStream",
         [&](TVelmoPDF& L, velmo::TStream& S) {
             velmo::TStringStream In(Pdf);
             const int32_t H = L.DAOpenFromStream(In, u"");
             return H == 0 ? -1 : L.DASaveToStream(H, S);
         },
         403},
        {"DASaveCopyToStream",
         [&](TVelmoPDF& L, velmo::TStream& S) {
             velmo::TStringStream In(Pdf);
             const int32_t H = L.DAOpenFromStream(In, u"");
             return H == 0 ? -1 : L.DASaveCopyToStream(H, S);
         },
         403},
        {"SaveToStream", [](TVelmoPDF& L, velmo::TStream& S) { return L.SaveToStream(S); }, 903},
        {"RenderPageToStream",
         [](TVelmoPDF& L, velmo::TStream& S) {
             return L.RenderPageToStream(72, 1, velmo::kRenderBMP, S);
         },
         903},
        {"AddImageFromStream",
         [](TVelmoPDF& L, velmo::TStream& S) { return L.AddImageFromStream(S, 0); }, 903},
    };
    for (const TFailure How : {TFailure::Raises, TFailure::Short}) {
        for (const TStreamCase& C : Cases) {
            SCOPED_TRACE(std::string(C.Method) +
                         (How == TFailure::Raises ? ", stream raises" : ", stream moves half"));
            TVelmoPDF L;
            // The stream holds a good file: only its failing can fail the call.
            TFailingStream S(How, Pdf);
            EXPECT_EQ(C.Call(L, S), 0);
            EXPECT_EQ(L.LastErrorCode(), C.Code);
        }
    }
}

TEST(ApiFallbacks, AMethodThatClearsTheCodeClearsItOnEntry) {
    vpltest::TempDir Dir;
    TVelmoPDF L;
    EXPECT_EQ(L.LoadFromFile(Wide(Dir / "missing.pdf"), u""), 0);
    // The blank document is still selected; a page of it is drawn.
    EXPECT_EQ(L.RenderPageToFile(20, 1, velmo::kRenderPNG, Wide(Dir / "page.png")), 1);
    EXPECT_EQ(L.LastErrorCode(), 0);

    EXPECT_EQ(L.LoadFromFile(Wide(Dir / "missing.pdf"), u""), 0);
    TFailingStream Fails(TFailure::Raises, "");
    EXPECT_EQ(L.SaveToStream(Fails), 0);
    EXPECT_EQ(L.LastErrorCode(), 903);
}

// Without libcrypto every road that needs it answers 901, and no output is
// made. The files are made by this run; the calls are made in a new run of
// this program, where a stand-in module takes libcrypto's name before the
// library is first asked for (the fixtures' folder is handed on in the
// environment, so the new run does not make them again with the library).
TEST(ApiFallbacks, WithoutLibcryptoEveryRoadGives901) {
    static const char* const kFixtures = "VPL_FALLBACK_CRYPTO_FIXTURES";
    std::unique_ptr<vpltest::TempDir> Made;
    if (std::getenv(kFixtures) == nullptr) {
        Made = std::make_unique<vpltest::TempDir>();
        const fs::path Dir = Made->path();
        vpltest::WriteFile(Dir / "one.pdf", OnePage());
        vpltest::WriteFile(Dir / "key.pfx", signtest::MakePFX("secret", true));
        TVelmoPDF L;
        ASSERT_EQ(L.LoadFromString(OnePage(), u""), 1);
        ASSERT_EQ(L.Encrypt(u"owner", u"", 4, L.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)), 1);
        ASSERT_EQ(L.SaveToFile(Wide(Dir / "aes256.pdf")), 1);
        setenv(kFixtures, Dir.string().c_str(), 1);
    }
    vpltest::InNewProcess([] {
        if (!velmo::RegisterModule(velmo::kCryptoLibrary, {})) return std::string("no stand-in\n");
        const fs::path Dir = std::getenv(kFixtures);
        const fs::path Out = Dir / "out.pdf";
        struct TCase {
            const char* Name;
            std::function<int32_t(TVelmoPDF&)> Call;
        };
        const std::vector<TCase> Cases = {
            {"EncryptFile",
             [&](TVelmoPDF& L) {
                 return L.EncryptFile(Wide(Dir / "one.pdf"), Wide(Out), u"o", u"u", 3,
                                      L.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1));
             }},
            {"DecryptFile",
             [&](TVelmoPDF& L) { return L.DecryptFile(Wide(Dir / "aes256.pdf"), Wide(Out), u""); }},
            {"SignFile",
             [&](TVelmoPDF& L) {
                 return L.SignFile(Wide(Dir / "one.pdf"), u"", u"Signature1", Wide(Out),
                                   Wide(Dir / "key.pfx"), u"secret", u"", u"", u"");
             }},
            {"DAOpenFile",
             [&](TVelmoPDF& L) { return L.DAOpenFile(Wide(Dir / "aes256.pdf"), u""); }},
            {"LoadFromFile",
             [&](TVelmoPDF& L) { return L.LoadFromFile(Wide(Dir / "aes256.pdf"), u""); }},
        };
        std::string Failures;
        for (const TCase& C : Cases) {
            TVelmoPDF L;
            const int32_t Result = C.Call(L);
            const int32_t Code = L.LastErrorCode();
            if (Result != 0 || Code != 901)
                Failures += std::string(C.Name) + ": " + std::to_string(Result) + " with code " +
                            std::to_string(Code) + ", not 0 with 901\n";
            if (fs::exists(Out)) Failures += std::string(C.Name) + ": an output was made\n";
            fs::remove(Out);
        }
        return Failures;
    });
    if (Made) unsetenv(kFixtures);
}

// Every source of api/: its text without comments and string literals.
std::vector<std::pair<std::string, std::string>> ApiSources() {
    std::vector<std::pair<std::string, std::string>> Out;
    for (const auto& E : fs::directory_iterator(fs::path(VPL_SOURCE_DIR) / "api")) {
        const std::string Ext = E.path().extension().string();
        if (Ext != ".cpp" && Ext != ".h") continue;
        std::string Text = vpltest::ReadFile(E.path());
        Text = std::regex_replace(Text, std::regex(R"(//[^\n]*)"), "");
        Text = std::regex_replace(Text, std::regex(R"("(?:[^"\\\n]|\\.)*")"), "\"\"");
        Out.emplace_back(E.path().filename().string(), Text);
    }
    return Out;
}

TEST(ApiFallbacks, ApiSetsNoLiteralCodeAndCatchesEverythingOnlyWhereItMust) {
    // Where a catch of every exception is the method's answer: a new
    // document, a document merge, the temporary folder's test, signing's
    // "any other failure", the object's end, the destructors that put the
    // selected page back, and the caller's streams, which may raise anything.
    const std::map<std::string, int> Allowed = {
        {"Documents.cpp", 3},    {"VelmoPDF.cpp", 3},     {"Security.cpp", 4},
        {"Print.cpp", 2},        {"Render.cpp", 1},       {"FormFields.cpp", 1},
        {"HtmlStateGuard.h", 1}, {"CallerStream.cpp", 1},
    };
    const std::regex Literal(
        R"((FLastErrorCode|ErrorCode)\s*=\s*\d|TFileCryptError\{\s*\d|return\s+40\d\s*;)");
    const std::regex CatchAll(R"(catch\s*\(\s*\.\.\.\s*\))");
    for (const auto& [Name, Text] : ApiSources()) {
        SCOPED_TRACE(Name);
        std::smatch M;
        std::string Codes = Text;
        // Zero, the cleared code, is no failure code.
        Codes =
            std::regex_replace(Codes, std::regex(R"((FLastErrorCode|ErrorCode)\s*=\s*0\s*;)"), "");
        EXPECT_FALSE(std::regex_search(Codes, M, Literal)) << "a literal code: " << M.str();
        const auto N = std::distance(std::sregex_iterator(Text.begin(), Text.end(), CatchAll),
                                     std::sregex_iterator());
        const auto It = Allowed.find(Name);
        EXPECT_EQ(N, It == Allowed.end() ? 0 : It->second) << "catch (...) in " << Name;
    }
}

}  // namespace api_fallbacks
