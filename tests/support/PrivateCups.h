// A private CUPS scheduler for the printing tests: a cupsd whose
// configuration, spool, cache, logs, PID file and Unix socket all lie in a
// temporary folder, with queues that write their jobs to a file there.
//
// The queue uses a PPD whose one filter copies the job through: the
// scheduler runs no process at all for a raw queue on a file device, so a
// raw queue would never write its file.
#pragma once

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"

namespace vpltest {

namespace cups_fs = std::filesystem;

inline const char* const kPPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VPLTEST.PPD"
*Manufacturer: "Test"
*Product: "(Test)"
*ModelName: "Test PDF"
*ShortNickName: "Test PDF"
*NickName: "Test PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 @FILTER@"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
*OpenUI *Resolution/Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi/600 DPI: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *InputSlot/Media Source: PickOne
*DefaultInputSlot: Auto
*InputSlot Auto/Automatic: ""
*InputSlot Tray9/Tray 9: ""
*CloseUI: *InputSlot
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

inline std::string ReplaceAll(std::string S, const std::string& From, const std::string& To) {
    for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + To.size()))
        S.replace(P, From.size(), To);
    return S;
}

// A scheduler of our own, stopped by its process id when the test ends
// (also when an assertion ends it early).
class TPrivateCups {
public:
    cups_fs::path Dir, Socket, Out;
    pid_t Pid = -1;
    std::string Problem;

    explicit TPrivateCups(const cups_fs::path& Folder) : Dir(Folder) {
        Socket = Dir / "cups.sock";
        Out = Dir / "out.pdf";
        // The scheduler's filters run as user lp and must reach the spool.
        cups_fs::permissions(Dir, cups_fs::perms::owner_all | cups_fs::perms::group_read |
                                 cups_fs::perms::group_exec | cups_fs::perms::others_read |
                                 cups_fs::perms::others_exec);
        for (const char* Sub : {"spool", "cache", "state", "tmp", "logs", "bin", "bin/filter"})
            cups_fs::create_directories(Dir / Sub);
        cups_fs::create_symlink("/usr/lib/cups/daemon", Dir / "bin/daemon");
        cups_fs::create_symlink("/usr/lib/cups/backend", Dir / "bin/backend");
        const cups_fs::path Filter = Dir / "bin/filter/vplcopy";
        ::vpltest::WriteFile(Filter,
                           "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
        cups_fs::permissions(Filter, cups_fs::perms::owner_all | cups_fs::perms::group_read |
                                    cups_fs::perms::group_exec | cups_fs::perms::others_read |
                                    cups_fs::perms::others_exec);
        ::vpltest::WriteFile(Dir / "vpltest.ppd", ReplaceAll(kPPD, "@FILTER@", Filter.string()));
        ::vpltest::WriteFile(Dir / "cupsd.conf",
                           "Listen " + Socket.string() +
                               "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                               "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                               "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                               "    Order deny,allow\n  </Limit>\n</Policy>\n");
        const std::string D = Dir.string();
        ::vpltest::WriteFile(Dir / "cups-files.conf",
                           "FileDevice Yes\nServerRoot " + D + "\nRequestRoot " + D +
                               "/spool\nCacheDir " + D + "/cache\nStateDir " + D +
                               "/state\nTempDir " + D + "/tmp\nErrorLog " + D +
                               "/logs/error_log\nAccessLog " + D + "/logs/access_log\nPageLog " +
                               D + "/logs/page_log\nServerBin " + D +
                               "/bin\nDataDir /usr/share/cups\n");
    }

    bool Start() {
        Pid = fork();
        if (Pid == 0) {
            const std::string Log = (Dir / "logs/stdout").string();
            FILE* F = std::freopen(Log.c_str(), "w", stdout);
            (void)F;
            dup2(fileno(stdout), 2);
            const std::string Conf = (Dir / "cupsd.conf").string();
            const std::string Files = (Dir / "cups-files.conf").string();
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", Conf.c_str(), "-s", Files.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (Pid < 0) return false;
        ::vpltest::WriteFile(Dir / "cupsd.pid", std::to_string(Pid) + "\n");
        for (int I = 0; I < 200; ++I) {
            if (cups_fs::exists(Socket)) break;
            int Status = 0;
            if (waitpid(Pid, &Status, WNOHANG) == Pid) {
                Pid = -1;
                Problem = "cupsd ended at start: " + ::vpltest::ReadFile(Dir / "logs/stdout") +
                          ::vpltest::ReadFile(Dir / "logs/error_log");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!cups_fs::exists(Socket)) {
            Problem = "cupsd made no socket";
            return false;
        }
        setenv("CUPS_SERVER", Socket.c_str(), 1);
        cupsSetServer(nullptr);  // the client library reads CUPS_SERVER again
        return true;
    }

    ~TPrivateCups() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            for (int I = 0; I < 100; ++I) {
                if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
                    Pid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (Pid > 0) {
                kill(Pid, SIGKILL);
                waitpid(Pid, nullptr, 0);
            }
        }
        unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
};

// Waits until Done() holds or Seconds pass; Done()'s last answer.
template <typename F>
bool WaitUntil(F Done, double Seconds) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < End) {
        if (Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Done();
}

}  // namespace vpltest
