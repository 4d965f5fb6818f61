// An exception that escapes a public method is a failure of the test that
// meets it, never an answer about the file it was working on: the helpers
// of tests/support/ApiFaults.h throw for error 901 or 902 and let every
// other code through, and the corpus driver turns the throw in a child into
// a failure line naming the file and the method, beside a file that simply
// does not load, which stays "not compared".
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/TestSupport.h"
#include "velmopdf/Stream.h"
#include "velmopdf/VelmoPDF.h"

namespace api_faults {

namespace fs = std::filesystem;
using velmo::TVelmoPDF;

// A caller's stream that raises in every call: a method handed it lets the
// exception out to the public class, which records the method's code for a
// stream that cannot be written (903 for SaveToStream), or 902 for a failed
// allocation.
class TRaisingStream : public velmo::TStream {
public:
    explicit TRaisingStream(bool OutOfMemory) : FOutOfMemory(OutOfMemory) {}
    int64_t Read(void*, int64_t) override { Raise(); }
    int64_t Write(const void*, int64_t) override { Raise(); }
    int64_t Seek(int64_t, velmo::TSeekOrigin) override { Raise(); }

private:
    [[noreturn]] void Raise() {
        if (FOutOfMemory) throw std::bad_alloc();
        throw std::runtime_error("the caller's stream failed");
    }
    bool FOutOfMemory;
};

// What ErrorCodeAfter made of the code the save left: its message when it
// threw, else "code N".
std::string AfterRaisingSave(bool OutOfMemory) {
    TVelmoPDF L;
    TRaisingStream S(OutOfMemory);
    L.SaveToStream(S);
    try {
        return "code " + std::to_string(vpltest::ErrorCodeAfter(L, "SaveToStream", "fixture.pdf"));
    } catch (const vpltest::TEscapedFault& E) {
        return E.what();
    }
}

TEST(ApiFaults, EscapedExceptionsThrowAndOtherCodesAreAnswers) {
    // The caller's own stream failing is an answer about that stream.
    EXPECT_EQ(AfterRaisingSave(false), "code 903");
    EXPECT_EQ(AfterRaisingSave(true),
              "fixture.pdf: SaveToStream let an exception escape the library (error 902, out of "
              "memory)");

    // Refusals are answers about the input, given back with their codes.
    vpltest::TempDir Dir;
    TVelmoPDF L;
    const vpltest::TLoadAnswer Junk = vpltest::LoadString(L, "not a PDF at all", "junk");
    EXPECT_FALSE(Junk.Loaded());
    EXPECT_EQ(Junk.code, 401);
    const vpltest::TLoadAnswer Missing = vpltest::LoadFile(L, Dir / "missing.pdf");
    EXPECT_FALSE(Missing.Loaded());
    EXPECT_EQ(Missing.code, 401);
    const std::string Pdf = vpltest::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
    vpltest::WriteFile(Dir / "one.pdf", Pdf);
    const vpltest::TLoadAnswer One = vpltest::LoadFile(L, Dir / "one.pdf");
    EXPECT_TRUE(One.Loaded());
    EXPECT_EQ(One.code, 0);
    EXPECT_EQ(L.PageCount(), 1);
}

// In a corpus test's child: the file whose call let an exception out is a
// failure with the file and the method; the file that does not load is
// left out with a note, as before.
TEST(ApiFaults, CorpusDriverFailsTheFileAnExceptionEscapedOn) {
    vpltest::TempDir Dir;
    vpltest::ScopedEnv Corpus("CORPUS_DIR", Dir.path().string());
    vpltest::WriteFile(Dir / "raises.pdf",
                       vpltest::PdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [] /Count 0 >>"}));
    vpltest::WriteFile(Dir / "unloadable.pdf", "no PDF here");
    vpltest::CorpusSteps<vpltest::NoCorpusPeer> Steps;
    Steps.files = {Dir / "raises.pdf", Dir / "unloadable.pdf"};
    Steps.timeoutSeconds = 30;
    Steps.ours = [](const fs::path& File, const vpltest::NoCorpusPeer&, std::string& Report) {
        TVelmoPDF L;
        if (!vpltest::LoadFile(L, File).Loaded()) {
            Report = "load failed";
            return 0;
        }
        TRaisingStream S(true);
        Report = "saved " + std::to_string(L.SaveToStream(S));
        vpltest::ErrorCodeAfter(L, "SaveToStream", File.filename().string());
        return 0;
    };
    Steps.compare = [](const fs::path&, const vpltest::NoCorpusPeer&, const std::string& Report,
                       vpltest::CorpusFileCheck& Check) {
        if (Report == "load failed") Check.Skip("does not load");
    };
    const vpltest::CorpusResults R = vpltest::CheckCorpusFiles(Steps);
    EXPECT_EQ(R.failures,
              (std::vector<std::string>{
                  "raises.pdf: failed\nsaved 0\nexception escaped: raises.pdf: SaveToStream let an "
                  "exception escape the library (error 902, out of memory)"}));
    EXPECT_EQ(R.skipped, (std::vector<std::string>{"unloadable.pdf: does not load"}));
}

}  // namespace api_faults
