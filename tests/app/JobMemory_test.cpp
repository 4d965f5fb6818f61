// What a finished job leaves in memory: PDF to images on several drawing
// threads, as a click on the convert button runs it, keeps nothing of what
// it read and drew (the live heap is back where it was), and hands the
// memory it freed back to the system (the resident set falls back near
// where it was before the job, far below the job's peak).
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "core/Flate.h"
#include "core/Unicode.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define VPL_JOB_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VPL_JOB_MEMORY_ASAN 1
#endif
#endif
#ifdef VPL_JOB_MEMORY_ASAN
// The sanitizer runtime's own count; declared here because not every
// compiler installation ships the sanitizer's interface headers.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fs = std::filesystem;

namespace velmo::app::jobmemory {
namespace {

// Bytes of the blocks the program holds: the sanitizer's count where it
// owns the heap, else the C library's.
int64_t LiveHeapBytes() {
#ifdef VPL_JOB_MEMORY_ASAN
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 M = mallinfo2();
    return int64_t(M.uordblks + M.hblkhd);
#endif
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
int64_t StatusBytes(const std::string& Field) {
    std::ifstream In("/proc/self/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.rfind(Field + ":", 0) == 0) return std::atoll(Line.c_str() + Field.size() + 1) * 1024;
    return -1;
}

std::string Stream(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// Pages each drawing a 1600 x 1600 RGB picture with a colour key: such an
// image is decoded at its full size (exact colours are compared), its
// mask too, so every page takes tens of megabytes while it is drawn,
// though the file is small.
std::string KeyedImagesPdf(int Pages) {
    std::string Kids;
    for (int I = 0; I < Pages; ++I) Kids += std::to_string(3 + 2 * I) + " 0 R ";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(Pages) + " >>"};
    const int Image = 3 + 2 * Pages;
    for (int I = 0; I < Pages; ++I) {
        Objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents " +
                          std::to_string(4 + 2 * I) + " 0 R /Resources << /XObject << /Im " +
                          std::to_string(Image) + " 0 R >> >> >>");
        Objects.push_back(Stream("", "q 400 0 0 400 0 0 cm /Im Do Q 0 0 1 rg 10 10 " +
                                         std::to_string(20 + I) + " 30 re f"));
    }
    const int Side = 1600;
    std::string Samples(size_t(Side) * Side * 3, '\0');
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            char* P = &Samples[(size_t(Y) * Side + X) * 3];
            P[0] = char((X / 40) * 17);
            P[1] = char((Y / 40) * 29);
            P[2] = char(((X / 40 + Y / 40) % 2) * 255);
        }
    Objects.push_back(Stream("/Type /XObject /Subtype /Image /Width 1600 /Height 1600 "
                             "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 0 0 0 0 0] "
                             "/Filter /FlateDecode",
                             FlateCompress(Samples)));
    return vpltest::PdfFromObjects(Objects);
}

TEST(JobMemory, AJobKeepsNothingAndGivesItsMemoryBack) {
    vpltest::TempDir Tmp;
    const fs::path Pdf = Tmp / "keyed.pdf";
    vpltest::WriteFile(Pdf, KeyedImagesPdf(12));
    const vpltest::ScopedEnv Threads("VPL_PAGE_THREADS", std::string("4"));
    SetWindowHost(std::make_shared<TNullHost>());
    TForm_main F(nullptr);
    F.Show();
    F.edt1->SetText(vpltest::Wide(Pdf));
    F.cbb1->SetItemIndex(5);
    auto Run = [&](const char* Folder) {
        F.edt2->SetText(vpltest::Wide(Tmp / Folder));
        F.btn5->Click();
        ASSERT_EQ(F.lbl8->Caption(), u"进度：转换完成！") << WideToUTF8(F.lbl8->Caption());
        EXPECT_EQ(vpltest::FilesIn(Tmp / Folder).size(), 12u);
    };
    // A first job loads what every later one shares (libraries, fonts,
    // the colour tables).
    Run("first");
    const int64_t Live0 = LiveHeapBytes();
    const int64_t Resident0 = StatusBytes("VmRSS");
    // The peak of the resident set is counted from here (Linux 4.0 on).
    const bool PeakReset = [] {
        std::ofstream Clear("/proc/self/clear_refs");
        Clear << "5";
        return bool(Clear.flush());
    }();
    Run("second");
    const int64_t Live1 = LiveHeapBytes();
    const int64_t Resident1 = StatusBytes("VmRSS");
    const int64_t Peak = StatusBytes("VmHWM");
    // Nothing of the pages, images or documents outlives the job.
    EXPECT_LE(Live1 - Live0, int64_t(2) << 20) << "live heap " << Live0 << " -> " << Live1;
#ifdef VPL_JOB_MEMORY_ASAN
    // The sanitizer's allocator, not the C library's, owns the heap here
    // (and keeps freed blocks in quarantine): the resident set says nothing
    // of what the tool gives back with the C library's. The sanitized build
    // being the one CI makes, bench/app_job_memory.sh checks it in Release.
    (void)Resident0;
    (void)Resident1;
    (void)Peak;
    (void)PeakReset;
#else
    ASSERT_TRUE(PeakReset && Resident0 > 0 && Resident1 > 0 && Peak >= Resident0);
    const int64_t Growth = Peak - Resident0;
    ASSERT_GE(Growth, int64_t(32) << 20) << "the job no longer takes memory enough to tell";
    // Back within a quarter of what the job took on top of where it began.
    EXPECT_LE(Resident1 - Resident0, Growth / 4)
        << "resident " << Resident0 << " -> peak " << Peak << " -> " << Resident1;
#endif
}

}  // namespace
}  // namespace velmo::app::jobmemory
