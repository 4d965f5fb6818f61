// Small helpers shared by the application tests.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/support/TestSupport.h"

namespace vpltest {

// A file path as the wide file-name arguments of the tools take it.
inline std::u16string Wide(const std::filesystem::path& P) {
    return velmo::FileSystemNameToWide(P.string());
}

// The names in a folder, sorted; none when it is not a folder.
inline std::vector<std::string> FilesIn(const std::filesystem::path& Dir) {
    std::vector<std::string> Names;
    if (!std::filesystem::is_directory(Dir)) return Names;
    for (const auto& E : std::filesystem::directory_iterator(Dir))
        Names.push_back(E.path().filename());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Runs ImageMagick's convert with Args; the test fails when it does.
inline void Magick(const std::vector<std::string>& Args) {
    std::vector<std::string> A = {"convert"};
    A.insert(A.end(), Args.begin(), Args.end());
    const auto R = RunCommand(A);
    ASSERT_EQ(R.exitCode, 0) << R.err;
}

// Runs Job in a child process whose files may grow to at most Limit bytes
// (a write past it fails as on a full disk) and gives back the line Job
// returned; the test fails when the child does not finish normally.
inline std::u16string RunUnderFileSizeLimit(const std::filesystem::path& Scratch, rlim_t Limit,
                                            const std::function<std::u16string()>& Job) {
    const std::filesystem::path Result = Scratch / "result-under-limit.txt";
    std::filesystem::remove(Result);
    const pid_t Child = ::fork();
    if (Child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (Child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit Max = {Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &Max);
        int Status = 1;
        {
            // The limit is on each file's size: the short result line fits.
            WriteFile(Result, velmo::WideToUTF8(Job()));
            Status = 0;
        }
        ::_exit(Status);
    }
    int Status = 0;
    if (::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        ADD_FAILURE() << "the child ended with status " << Status;
        return {};
    }
    return velmo::UTF8ToWide(ReadFile(Result));
}

}  // namespace vpltest
