// Helpers of the benchmarks that run over the corpus and call peer tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace vplbench {

// $CORPUS_DIR, else ../shared/corpus beside the project.
inline std::filesystem::path CorpusDir() {
    if (const char* Env = std::getenv("CORPUS_DIR")) return Env;
    return std::filesystem::path(VPL_SOURCE_DIR).parent_path() / "shared" / "corpus";
}

// S quoted for the shell.
inline std::string Quote(const std::string& S) {
    std::string Q = "'";
    for (char C : S) Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Q + "'";
}

// $CORPUS_DIR, else the first shared/corpus found above the program's
// folder; empty when there is none.
inline std::filesystem::path FindCorpus(const char* Argv0) {
    namespace fs = std::filesystem;
    if (const char* Env = std::getenv("CORPUS_DIR")) return Env;
    for (fs::path P = fs::absolute(Argv0).parent_path(); !P.empty() && P != P.root_path();
         P = P.parent_path())
        if (fs::is_directory(P / "shared" / "corpus")) return P / "shared" / "corpus";
    return {};
}

// Every .pdf file under Dir, sorted by path.
inline std::vector<std::string> CorpusFiles(const std::filesystem::path& Dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> Out;
    if (Dir.empty()) return Out;
    for (const auto& E : fs::recursive_directory_iterator(Dir)) {
        std::string Ext = E.path().extension().string();
        std::transform(Ext.begin(), Ext.end(), Ext.begin(), ::tolower);
        if (E.is_regular_file() && Ext == ".pdf") Out.push_back(E.path().string());
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

// Runs Argv (looked up on PATH) with its output sent to /dev/null and waits
// for it; true when it started and exited with 0.
inline bool RunQuietly(std::vector<std::string> Argv) {
    std::vector<char*> Args;
    for (auto& A : Argv) Args.push_back(A.data());
    Args.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t Pid = 0;
    const int Rc = posix_spawnp(&Pid, Args[0], &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Rc != 0) return false;
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Seconds taken to run Prefix + file once for each file, one after another.
inline double TimeEach(const std::vector<std::string>& Prefix,
                       const std::vector<std::string>& Files) {
    const auto T0 = std::chrono::steady_clock::now();
    for (const auto& F : Files) {
        std::vector<std::string> Argv = Prefix;
        Argv.push_back(F);
        RunQuietly(Argv);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

}  // namespace vplbench
