#include "tests/support/TestSupport.h"

#include "tests/support/CorpusPeerCommands.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace vpltest {

fs::path SourceDir() { return fs::path(VPL_SOURCE_DIR); }

fs::path CorpusDir() {
    fs::path dir;
    if (const char* env = std::getenv("CORPUS_DIR"); env && *env)
        dir = env;
    else
        dir = SourceDir() / ".." / "shared" / "corpus";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return {};
    return fs::weakly_canonical(dir, ec);
}

fs::path FaultsDir() {
    std::vector<fs::path> Candidates;
    if (const char* env = std::getenv("FAULTS_DIR"); env && *env) {
        Candidates.push_back(env);
    } else {
        Candidates.push_back(SourceDir() / ".." / "shared" / "faults");
        if (const fs::path Corpus = CorpusDir(); !Corpus.empty())
            Candidates.push_back(Corpus.parent_path() / "faults");
    }
    std::error_code ec;
    for (const fs::path& Dir : Candidates)
        if (fs::is_directory(Dir, ec)) return fs::weakly_canonical(Dir, ec);
    return {};
}

unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return unsigned(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned CorpusWorkers() { return std::clamp(UsableCores() / 2, 1u, 4u); }

void ParallelFor(size_t Count, const std::function<void(size_t)>& Fn) { ParallelFor(Count, Fn, 8); }

void ParallelFor(size_t Count, const std::function<void(size_t)>& Fn, unsigned Threads) {
    std::atomic<size_t> Next{0};
    std::vector<std::thread> Pool;
    for (unsigned T = 0; T < std::max(Threads, 1u); ++T)
        Pool.emplace_back([&] {
            for (size_t I; (I = Next++) < Count;) Fn(I);
        });
    for (std::thread& T : Pool) T.join();
}

TCorpusShare CorpusShare() {
    if (const char* env = std::getenv("VPL_CORPUS_SHARE"); env && *env) {
        unsigned Taken = 0, Of = 0;
        if (std::sscanf(env, "%u/%u", &Taken, &Of) == 2 && Of > 0) return {Taken, Of};
        return {};  // "all", or anything unreadable: every file
    }
    const unsigned Cores = UsableCores();
    return Cores >= 8 ? TCorpusShare{} : TCorpusShare{Cores, 20};
}

size_t SlowKindStep() { return CorpusShare().All() ? 10 : 2; }

namespace {

// What the running test did with the corpus, for the report at its end
// (CorpusShareReport). Calls may come from the test's threads.
struct TCorpusUse {
    std::atomic<bool> DrewShare{false};  // called CorpusPdfs()
    std::atomic<bool> Said{false};       // called CorpusChecked()
    std::atomic<size_t> Checked{0};
    std::atomic<size_t> Taken{0}, Found{0};  // of the last CorpusPdfs()
};
TCorpusUse& CorpusUse() {
    static TCorpusUse Use;
    return Use;
}

std::vector<fs::path> CorpusPdfsOf(const TCorpusShare& share, size_t* Found = nullptr) {
    std::vector<fs::path> files;
    fs::path dir = CorpusDir();
    if (dir.empty()) return files;
    size_t found = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (ext != ".pdf") continue;
        ++found;
        if (!share.All()) {
            // FNV-1a of the path inside the corpus, from a basis of its own so
            // that the share is independent of the tests' own hash samples.
            uint64_t h = 0x9e3779b97f4a7c15ull;
            for (unsigned char c : fs::relative(it->path(), dir, ec).generic_string())
                h = (h ^ c) * 1099511628211ull;
            if (h % share.Of >= share.Taken) continue;
        }
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    if (Found) *Found = found;
    return files;
}

std::string ShareLine(const TCorpusShare& Share, size_t Taken, size_t Found) {
    if (Share.All()) return "corpus share: all (" + std::to_string(Found) + " files)";
    return "corpus share: " + std::to_string(Share.Taken) + "/" + std::to_string(Share.Of) + " (" +
           std::to_string(Taken) + " of " + std::to_string(Found) + " files)";
}

// Adds a skip to the running test, as GTEST_SKIP in its body would.
void SkipRunningTest(const std::string& Why) { GTEST_SKIP() << Why; }

bool EndsWith(std::string_view S, std::string_view End) {
    return S.size() >= End.size() && S.substr(S.size() - End.size()) == End;
}

// Prints the share each test that drew on it ran on, and judges a count of
// files checked of none (see CorpusChecked). It sees a test's end before
// the result printer does (gtest tells the listeners of a test's end in the
// reverse order of their installation), so a skip or failure it adds is the
// one printed and counted.
class CorpusShareReport : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        TCorpusUse& Use = CorpusUse();
        Use.DrewShare = false;
        Use.Said = false;
        Use.Checked = 0;
    }
    void OnTestEnd(const testing::TestInfo& Info) override {
        TCorpusUse& Use = CorpusUse();
        if (!Use.DrewShare && !Use.Said) return;
        // A test that reads every file whatever the share (AllCorpusPdfs)
        // ran on no share.
        const TCorpusShare Share = Use.DrewShare ? CorpusShare() : TCorpusShare{};
        std::string Line = ShareLine(Share, Use.Taken, Use.Found);
        if (Use.Said) Line += "; checked by this test: " + std::to_string(Use.Checked);
        std::printf("%s\n", Line.c_str());
        std::fflush(stdout);
        const testing::TestResult& Result = *Info.result();
        if (Result.Failed() || Result.Skipped()) return;
        if (!Use.Said) {
            // Only the tests of the corpus label must say: others (an
            // oracle that takes corpus files beside files it makes) may.
            if (Info.file() != nullptr && EndsWith(Info.file(), "_corpus.cpp"))
                ADD_FAILURE() << "a corpus test says how many files of its kind it checked "
                                 "(vpltest::CorpusChecked), so that one that checked none "
                                 "does not pass";
            return;
        }
        if (Use.Checked > 0) return;
        if (Share.All())
            ADD_FAILURE() << "this test checked no file of the whole corpus (" << Use.Found
                          << " files): it tests nothing";
        else
            SkipRunningTest("no file of this kind in the corpus share " +
                            std::to_string(Share.Taken) + "/" + std::to_string(Share.Of) + " (" +
                            std::to_string(Use.Taken) + " of " + std::to_string(Use.Found) +
                            " files); VPL_CORPUS_SHARE=all checks every file");
    }
};

}  // namespace

std::vector<fs::path> CorpusPdfs() {
    size_t Found = 0;
    std::vector<fs::path> Files = CorpusPdfsOf(CorpusShare(), &Found);
    if (testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        TCorpusUse& Use = CorpusUse();
        Use.DrewShare = true;
        Use.Taken = Files.size();
        Use.Found = Found;
    }
    return Files;
}

std::vector<fs::path> AllCorpusPdfs() {
    std::vector<fs::path> Files = CorpusPdfsOf({});
    if (testing::UnitTest::GetInstance()->current_test_info() != nullptr &&
        !CorpusUse().DrewShare) {
        CorpusUse().Taken = Files.size();
        CorpusUse().Found = Files.size();
    }
    return Files;
}

void CorpusChecked(size_t Files) {
    CorpusUse().Said = true;
    CorpusUse().Checked += Files;
}

void ExpectInCorpus(long Count, const std::string& What) {
    if (Count > 0) return;
    const TCorpusShare Share = CorpusShare();
    if (Share.All()) {
        ADD_FAILURE() << "no " << What << " in the whole corpus";
        return;
    }
    std::printf("corpus share %u/%u: it holds no %s, which is checked over the whole corpus "
                "only (VPL_CORPUS_SHARE=all)\n",
                Share.Taken, Share.Of, What.c_str());
}

std::string CorpusShareLine() {
    size_t Found = 0;
    const TCorpusShare Share = CorpusShare();
    const size_t Taken = CorpusPdfsOf(Share, &Found).size();
    return ShareLine(Share, Taken, Found);
}

void InstallCorpusShareReport() {
    testing::UnitTest::GetInstance()->listeners().Append(new CorpusShareReport);
}

std::string PdfFromObjects(const std::vector<std::string>& bodies, const std::string& version) {
    std::string pdf = "%PDF-" + version + "\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool HaveTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads the given pipes until both close or the deadline passes.
// Returns false on time-out.
bool DrainPipes(int fdOut, int fdErr, std::string& out, std::string& err, double deadline,
                int fdIn = -1, const std::string* input = nullptr) {
    size_t written = 0;
    char buf[65536];
    while (fdOut >= 0 || fdErr >= 0 || fdIn >= 0) {
        double left = deadline - Now();
        if (left <= 0) return false;
        pollfd fds[3];
        int n = 0;
        if (fdOut >= 0) fds[n++] = {fdOut, POLLIN, 0};
        if (fdErr >= 0) fds[n++] = {fdErr, POLLIN, 0};
        if (fdIn >= 0) fds[n++] = {fdIn, POLLOUT, 0};
        int r = ::poll(fds, n, int(std::min(left, 1.0) * 1000) + 1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            if (fd == fdIn) {
                ssize_t w = ::write(fd, input->data() + written, input->size() - written);
                if (w > 0) written += size_t(w);
                if (w < 0 || written >= input->size()) {
                    ::close(fdIn);
                    fdIn = -1;
                }
                continue;
            }
            ssize_t got = ::read(fd, buf, sizeof buf);
            if (got > 0) {
                (fd == fdOut ? out : err).append(buf, size_t(got));
            } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                ::close(fd);
                if (fd == fdOut)
                    fdOut = -1;
                else
                    fdErr = -1;
            }
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> WithAddressSpaceLimit(std::vector<std::string> argv, uint64_t Bytes) {
    static const bool have = HaveTool("prlimit");
    if (!have || argv.empty()) return argv;
    argv.insert(argv.begin(), {"prlimit", "--as=" + std::to_string(Bytes), "--"});
    return argv;
}

std::string Sha256Hex(std::string_view Data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(Data.data(), Data.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

namespace {

// "size|modification time" of a file, empty when it does not exist.
std::string SizeAndTime(const fs::path& File) {
    struct stat st;
    if (::stat(File.c_str(), &st) != 0) return {};
    return std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

fs::path OnPath(const std::string& Name) {
    if (Name.find('/') != std::string::npos) return Name;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / Name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The tool's first version line and its program file's size and time; empty
// when the program is not found.
std::string ToolIdentity(const std::string& Tool) {
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known.find(Tool); it != known.end()) return it->second;
    const fs::path program = OnPath(Tool);
    const std::string stamp = program.empty() ? std::string() : SizeAndTime(program);
    std::string identity;
    if (!stamp.empty()) {
        // The version line is kept in the tool cache by the program file's
        // path, size and time: every forked child of a corpus test asks for
        // the identity of the tools it runs, and starting each tool once
        // more per child to ask its version costs a process start each.
        const fs::path dir = ToolOutputCacheDir();
        const fs::path kept =
            dir.empty() ? fs::path()
                        : dir / ("identity-" + Sha256Hex(program.string() + "|" + stamp) + ".txt");
        std::string line;
        bool found = false;
        if (!kept.empty()) {
            std::ifstream in(kept, std::ios::binary);
            found = in && std::getline(in, line) && !line.empty();
        }
        if (!found) {
            // qpdf reads -v as a file name; the others print their version for it.
            const bool qpdf = program.filename() == "qpdf";
            const CommandResult run = RunCommand({Tool, qpdf ? "--version" : "-v"}, 20);
            const std::string text = run.out + run.err;
            line = text.substr(0, text.find('\n'));
            if (!kept.empty() && !run.timedOut && !line.empty()) {
                // Written beside and renamed, so a reader sees a whole line or none.
                std::error_code ec;
                fs::create_directories(dir, ec);
                const fs::path tmp = kept.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(std::random_device{}());
                {
                    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                    out << line << "\n";
                }
                fs::rename(tmp, kept, ec);
                if (ec) fs::remove(tmp, ec);
            }
        }
        identity = program.string() + "|" + stamp + "|" + line;
    }
    return known[Tool] = identity;
}

}  // namespace

std::string FileStamp(const fs::path& File) {
    const std::string sizeAndTime = SizeAndTime(File);
    return sizeAndTime.empty() ? std::string() : File.string() + "|" + sizeAndTime;
}

std::string FileContentDigest(const fs::path& File) {
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    const std::string key = FileStamp(File);
    if (key.empty()) return {};
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto it = known.find(key); it != known.end()) return it->second;
    }
    std::string digest;
    try {
        digest = Sha256Hex(ReadFile(File));
    } catch (const std::exception&) {
        return {};
    }
    std::lock_guard<std::mutex> guard(lock);
    return known[key] = digest;
}

namespace {

// The whole file into data, read in one piece; false when it cannot be
// opened. A read that fails part way leaves what was read (as a stream's
// copy of the file would).
bool ReadWholeFile(const fs::path& path, std::string& data) {
    data.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Sized once from the file's length, then read straight into place; a
    // file that grows meanwhile is read to its end all the same.
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) data.resize(size_t(st.st_size));
    size_t have = 0;
    for (;;) {
        char more[4096];
        const bool full = have == data.size();
        const ssize_t n = full ? ::read(fd, more, sizeof more)
                               : ::read(fd, data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (full) data.append(more, size_t(n));
        have += size_t(n);
    }
    ::close(fd);
    data.resize(have);
    return true;
}

}  // namespace

fs::path ToolOutputCacheDir() {
    if (const char* env = std::getenv("VPL_TOOL_CACHE"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return fs::path(xdg) / "velmo-tests" / "tool-output";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "velmo-tests" / "tool-output";
    return {};
}

std::map<int, PdffontsRow> PdffontsRows(const fs::path& File, bool Cached) {
    std::map<int, PdffontsRow> Rows;
    // pdffonts lists any corpus file in well under a second and loops on a
    // few.
    const TPeerCommand Pdffonts = PdffontsCommand(File);
    const CommandResult Out =
        Cached ? RunCorpusPeer(Pdffonts, File)
               : RunCommand(Pdffonts.argv, Pdffonts.timeoutSeconds, {}, Pdffonts.cpuSeconds);
    std::istringstream In(Out.out);
    std::string Line;
    bool Body = false;
    while (std::getline(In, Line)) {
        if (Line.rfind("-----", 0) == 0) {
            Body = true;
            continue;
        }
        if (!Body) continue;
        // The last five words are emb, sub, uni and the object number and
        // generation. The name may hold blanks and long names push the
        // columns out, so the type is found by its words and the name is
        // what stands before it.
        std::vector<std::string> Words;
        {
            std::istringstream W(Line);
            for (std::string T; W >> T;) Words.push_back(T);
        }
        if (Words.size() < 7) continue;
        const size_t N = Words.size();
        PdffontsRow R;
        R.Embedded = Words[N - 5] == "yes";
        R.Subset = Words[N - 4] == "yes";
        R.Gen = std::atoi(Words[N - 1].c_str());
        static const char* kTypes[] = {"CID TrueType", "CID Type 0C", "CID Type 0", "Type 1C",
                                       "Type 1",       "Type 3",      "TrueType",   "unknown"};
        size_t TypeAt = std::string::npos;
        for (const char* T : kTypes)
            if (const size_t At = Line.find(std::string(" ") + T + " "); At != std::string::npos) {
                R.Type = T;
                TypeAt = At;
                break;
            }
        if (TypeAt == std::string::npos) continue;
        R.Name = Line.substr(0, TypeAt);
        while (!R.Name.empty() && R.Name.back() == ' ') R.Name.pop_back();
        if (R.Name == "[none]") R.Name.clear();
        Rows[std::atoi(Words[N - 2].c_str())] = R;
    }
    return Rows;
}

CommandResult CachedToolRun(const std::vector<std::string>& argv, double timeoutSeconds,
                            const std::vector<fs::path>& Inputs, double cpuSeconds,
                            const std::vector<std::string>& InputKeys) {
    const auto Run = [&] { return RunCommand(argv, timeoutSeconds, {}, cpuSeconds); };
    const fs::path dir = ToolOutputCacheDir();
    if (dir.empty() || argv.empty()) return Run();
    std::string key = ToolIdentity(argv[0]);
    if (key.empty()) return Run();
    if (fs::path(argv[0]).filename() == "prlimit") {
        // The tool prlimit starts: its first argument that is no option.
        const auto Tool = std::find_if(argv.begin() + 1, argv.end(),
                                       [](const std::string& A) { return A.rfind('-', 0) != 0; });
        const std::string Identity = Tool == argv.end() ? std::string() : ToolIdentity(*Tool);
        if (Identity.empty()) return Run();
        key += "\nrunning " + Identity;
    }
    // Entries are found by the inputs' contents, not their paths, yet tools
    // print the path they were given: an entry holds a mark where an input's
    // path was and gets back the caller's own spelling, so a test matching
    // its path in the output sees it whichever test ran the tool first.
    key += "\npaths marked";
    const auto Mark = [](size_t I) { return "\x01input" + std::to_string(I) + "\x01"; };
    const auto Replace = [](std::string& Text, const std::string& From, const std::string& To) {
        if (From.empty()) return;
        for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
            Text.replace(At, From.size(), To);
    };
    // Longer paths first, so an input whose path starts another's is not
    // cut into.
    std::vector<size_t> ByLength(Inputs.size());
    for (size_t I = 0; I < ByLength.size(); ++I) ByLength[I] = I;
    std::sort(ByLength.begin(), ByLength.end(), [&](size_t A, size_t B) {
        return Inputs[A].string().size() > Inputs[B].string().size();
    });
    const auto Marked = [&](std::string Text) {
        for (size_t I : ByLength) Replace(Text, Inputs[I].string(), Mark(I));
        return Text;
    };
    const auto Unmarked = [&](std::string Text) {
        for (size_t I = 0; I < Inputs.size(); ++I) Replace(Text, Mark(I), Inputs[I].string());
        return Text;
    };
    for (const std::string& arg : argv) {
        key += '\n';
        const auto input = std::find_if(Inputs.begin(), Inputs.end(),
                                        [&](const fs::path& P) { return P.string() == arg; });
        if (input == Inputs.end()) {
            key += "=" + arg;
            continue;
        }
        const size_t Index = size_t(input - Inputs.begin());
        const std::string digest =
            Index < InputKeys.size() ? InputKeys[Index] : FileContentDigest(*input);
        if (digest.empty()) return Run();
        key += "@" + digest;
    }
    const fs::path entry =
        dir / (fs::path(argv[0]).filename().string() + "-" + Sha256Hex(key) + ".txt");

    // An entry: the exit status, the size of the standard output, then the
    // output and the error output. A tool that hung on a file is kept too,
    // as the limit it ran into: a tool that loops on a corpus file loops on
    // it every time, and running it again would spend the whole limit of
    // one processor on every test run. A later, longer limit runs it again.
    // Only a run that ran out of its processor time, or out of twice its
    // clock's limit, is kept so (see below); marks of the name before that
    // rule are not read.
    std::error_code ec;
    const fs::path hung = entry.string() + ".timed-out-twice";
    if (fs::is_regular_file(hung, ec)) {
        std::ifstream in(hung);
        double limit = 0;
        if (in >> limit && limit >= timeoutSeconds) {
            CommandResult kept;
            kept.timedOut = true;
            return kept;
        }
    }
    if (fs::is_regular_file(entry, ec)) {
        // Read in one piece: entries of whole files and JSON listings run to
        // megabytes, and a stream grown chunk by chunk copies them over and
        // over (each copy fresh memory for the sanitizer's allocator).
        std::string data;
        CommandResult kept;
        size_t outSize = 0;
        const size_t lineEnd = ReadWholeFile(entry, data) ? data.find('\n') : std::string::npos;
        if (lineEnd != std::string::npos) {
            std::istringstream header(data.substr(0, lineEnd));
            if (header >> kept.exitCode >> outSize && data.size() - (lineEnd + 1) >= outSize) {
                kept.out = Unmarked(data.substr(lineEnd + 1, outSize));
                kept.err = Unmarked(data.substr(lineEnd + 1 + outSize));
                return kept;
            }
        }
    }
    CommandResult run = Run();
    double limit = timeoutSeconds;
    if (run.timedOut && !run.outOfProcessorTime) {
        // A loaded machine stretches a run past the clock's limit as surely
        // as a loop does, and a time-out kept would stand for every later
        // run: the tool runs once more with twice the limits, and only a
        // second time-out is kept (for that longer limit). A tool that
        // finishes then is kept with its answer. Processor time is not
        // stretched so: a tool that used up its own limit, set many times
        // above what the tool takes on any file it reads, has looped, and a
        // second run would only loop for twice as long.
        limit = 2 * timeoutSeconds;
        run = RunCommand(argv, limit, {}, 2 * cpuSeconds);
    }
    fs::create_directories(dir, ec);
    // Written beside the entry and renamed, so a test process running at
    // the same time reads a whole entry or none.
    const fs::path target = run.timedOut ? hung : entry;
    const fs::path tmp = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(std::random_device{}());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (run.timedOut) out << limit << "\n";
        else {
            const std::string Out = Marked(run.out);
            out << run.exitCode << " " << Out.size() << "\n" << Out << Marked(run.err);
        }
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return run;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) fs::remove(tmp, ec);
    return run;
}

namespace {

// Every occurrence of From in Text made To.
void ReplaceAll(std::string& Text, const std::string& From, const std::string& To) {
    if (From.empty()) return;
    for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
        Text.replace(At, From.size(), To);
}

}  // namespace

CommandResult CachedToolFilesRun(const std::vector<std::string>& argv, double timeoutSeconds,
                                 const std::vector<fs::path>& Inputs, const fs::path& Out,
                                 const std::vector<fs::path>& Scratch, double cpuSeconds) {
    const auto Run = [&] { return RunCommand(argv, timeoutSeconds, {}, cpuSeconds); };
    const fs::path dir = ToolOutputCacheDir();
    if (dir.empty() || argv.empty()) return Run();
    std::string key = ToolIdentity(argv[0]);
    if (key.empty()) return Run();
    key += "\nfiles kept";
    // The paths a run's text may hold, longest first so that a path that
    // starts another is not cut into: the inputs, the output's folder and
    // the scratch folders, each with the mark that stands for it.
    const fs::path outDir = Out.parent_path();
    const std::string outName = Out.filename().string();
    std::vector<std::pair<std::string, std::string>> marks;
    for (size_t I = 0; I < Inputs.size(); ++I) {
        const std::string digest = FileContentDigest(Inputs[I]);
        if (digest.empty()) return Run();
        marks.push_back({Inputs[I].string(),
                         "\x01input" + std::to_string(I) + "\x01"});
        key += "\ninput" + std::to_string(I) + " " + digest + " " + Inputs[I].filename().string();
    }
    marks.push_back({outDir.string(), "\x01out\x01"});
    for (size_t I = 0; I < Scratch.size(); ++I)
        marks.push_back({Scratch[I].string(), "\x01scratch" + std::to_string(I) + "\x01"});
    std::stable_sort(marks.begin(), marks.end(), [](const auto& A, const auto& B) {
        return A.first.size() > B.first.size();
    });
    const auto Marked = [&](std::string Text) {
        for (const auto& [path, mark] : marks) ReplaceAll(Text, path, mark);
        return Text;
    };
    const auto Unmarked = [&](std::string Text) {
        for (const auto& [path, mark] : marks) ReplaceAll(Text, mark, path);
        return Text;
    };
    for (const std::string& arg : argv) key += "\n=" + Marked(arg);
    key += "\nout " + outName;
    const fs::path entry =
        dir / (fs::path(argv[0]).filename().string() + "-files-" + Sha256Hex(key) + ".bin");

    // An entry: "exit status, sizes of the output and error output, file
    // count", then per file a line "size name", then the texts and the
    // files' bytes in that order.
    std::error_code ec;
    if (fs::is_regular_file(entry, ec)) {
        const std::string body = ReadFile(entry);
        std::istringstream in(body);
        CommandResult kept;
        size_t outSize = 0, errSize = 0, count = 0;
        std::vector<std::pair<size_t, std::string>> files;
        bool whole = static_cast<bool>(in >> kept.exitCode >> outSize >> errSize >> count);
        for (size_t I = 0; whole && I < count; ++I) {
            size_t size = 0;
            std::string name;
            whole = static_cast<bool>(in >> size) && in.get() == ' ' &&
                    static_cast<bool>(std::getline(in, name)) && !name.empty();
            files.push_back({size, name});
        }
        if (whole && count == 0) whole = in.get() == '\n';
        size_t at = whole ? size_t(in.tellg()) : body.size() + 1;
        size_t need = outSize + errSize;
        for (const auto& f : files) need += f.first;
        if (whole && at <= body.size() && body.size() - at == need) {
            kept.out = Unmarked(body.substr(at, outSize));
            at += outSize;
            kept.err = Unmarked(body.substr(at, errSize));
            at += errSize;
            fs::create_directories(outDir, ec);
            for (const auto& [size, name] : files) {
                WriteFile(outDir / name, body.substr(at, size));
                at += size;
            }
            return kept;
        }
    }
    const CommandResult run = Run();
    if (run.timedOut) return run;
    std::vector<fs::path> produced;
    for (auto it = fs::directory_iterator(outDir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, outName.size(), outName) == 0 && it->is_regular_file())
            produced.push_back(it->path());
    }
    std::sort(produced.begin(), produced.end());
    const std::string keptOut = Marked(run.out), keptErr = Marked(run.err);
    std::string head = std::to_string(run.exitCode) + " " + std::to_string(keptOut.size()) + " " +
                       std::to_string(keptErr.size()) + " " + std::to_string(produced.size()) +
                       "\n";
    std::string data = keptOut + keptErr;
    for (const fs::path& file : produced) {
        const std::string bytes = ReadFile(file);
        head += std::to_string(bytes.size()) + " " + file.filename().string() + "\n";
        data += bytes;
    }
    fs::create_directories(dir, ec);
    // Written beside the entry and renamed, so a test process running at
    // the same time reads a whole entry or none.
    const fs::path tmp = entry.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(std::random_device{}());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << head << data;
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return run;
        }
    }
    fs::rename(tmp, entry, ec);
    if (ec) fs::remove(tmp, ec);
    return run;
}

CommandResult RunCommand(const std::vector<std::string>& argv, double timeoutSeconds,
                         const std::string& input, double cpuSeconds) {
    CommandResult result;
    if (argv.empty()) return result;
    int outPipe[2], errPipe[2], inPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
        ::pipe2(inPipe, O_CLOEXEC) != 0)
        return result;
    // posix_spawn shares the memory of this process until the exec instead
    // of copying its page tables: a sanitized test process is large, and the
    // corpus tests start thousands of tools.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The tools start with the default SIGPIPE action whatever this process
    // set (it ignores the signal so that a tool that stops reading does not
    // end the test).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(inPipe[0]);
    if (spawned != 0) {
        // As a shell reports a command it cannot run.
        for (int fd : {outPipe[0], errPipe[0], inPipe[1]}) ::close(fd);
        result.exitCode = 127;
        return result;
    }
    if (cpuSeconds > 0) {
        // Processor time counts from the start, so setting the limit just
        // after the start loses nothing; the signal at the soft limit ends
        // the tool, the hard limit a second later kills one that catches it.
        rlimit Limit{};
        Limit.rlim_cur = rlim_t(std::ceil(cpuSeconds));
        Limit.rlim_max = Limit.rlim_cur + 1;
        ::prlimit(pid, RLIMIT_CPU, &Limit, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (input.empty()) {
        ::close(inPipe[1]);
        inPipe[1] = -1;
    }
    double deadline = Now() + timeoutSeconds;
    bool finished =
        DrainPipes(outPipe[0], errPipe[0], result.out, result.err, deadline, inPipe[1], &input);
    if (!finished) {
        ::kill(pid, SIGKILL);
        result.timedOut = true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) {
        // Pipes may still be open after the kill.
        for (int fd : {outPipe[0], errPipe[0], inPipe[1]})
            if (fd >= 0) ::close(fd);
    }
    // A tool under a processor limit (ours, or one set by prlimit --cpu)
    // that reaches it has run out of its time just as one the clock stopped.
    if (WIFSIGNALED(status) &&
        (WTERMSIG(status) == SIGXCPU || (cpuSeconds > 0 && WTERMSIG(status) == SIGKILL))) {
        result.outOfProcessorTime = finished;
        result.timedOut = true;
    }
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

namespace {

// The line a child adds to its report for an exception that left its work
// (What: its message, null for one of another type), on a line of its own.
std::string EscapedLine(const std::string& Report, const char* What) {
    std::string Line = Report.empty() || Report.back() == '\n' ? "" : "\n";
    Line += What ? std::string("exception escaped: ") + What : "unknown exception escaped";
    return Line;
}

}  // namespace

ChildResult RunIsolated(const std::function<int(std::string& report)>& fn, double timeoutSeconds) {
    ChildResult result;
    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) return result;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(reportPipe[0]);
        std::string report;
        int code = 1;
        try {
            code = fn(report);
            if (code == 1) code = 2;  // 1 is the sanitizers' exit status
        } catch (const std::exception& e) {
            report += EscapedLine(report, e.what());
            code = 3;
        } catch (...) {
            report += EscapedLine(report, nullptr);
            code = 3;
        }
        size_t done = 0;
        while (done < report.size()) {
            ssize_t w = ::write(reportPipe[1], report.data() + done, report.size() - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        ::_exit(code & 0xff);
    }
    ::close(reportPipe[1]);
    std::string err;
    bool finished = DrainPipes(reportPipe[0], -1, result.report, err, Now() + timeoutSeconds);
    if (!finished) {
        ::kill(pid, SIGKILL);
        ::close(reportPipe[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) {
        result.outcome = ChildOutcome::TimedOut;
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        // The sanitizers exit with status 1 after their report: that is a crash.
        result.outcome = result.exitCode == 0   ? ChildOutcome::Ok
                         : result.exitCode == 1 ? ChildOutcome::Crashed
                                                : ChildOutcome::Failed;
    } else {
        result.outcome = ChildOutcome::Crashed;
    }
    return result;
}

namespace {

// Frames a batch child writes on its report pipe: 'S' and the item number
// when it starts an item, 'E', the item number, its exit code and the
// report when it finished it.
void WriteAll(int Fd, const char* Data, size_t Size) {
    size_t done = 0;
    while (done < Size) {
        ssize_t w = ::write(Fd, Data + done, Size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += size_t(w);
    }
}

void WriteFrame(int Fd, char Tag, uint64_t Item, int32_t Code = 0,
                const std::string& Report = std::string()) {
    std::string frame(1, Tag);
    frame.append(reinterpret_cast<const char*>(&Item), sizeof Item);
    if (Tag == 'E') {
        const uint64_t size = Report.size();
        frame.append(reinterpret_cast<const char*>(&Code), sizeof Code);
        frame.append(reinterpret_cast<const char*>(&size), sizeof size);
        frame += Report;
    }
    WriteAll(Fd, frame.data(), frame.size());
}

// Takes the complete frames off the front of Buffer.
template <typename OnStart, typename OnEnd>
void ParseFrames(std::string& Buffer, OnStart Start, OnEnd End) {
    size_t at = 0;
    constexpr size_t head = 1 + sizeof(uint64_t);
    constexpr size_t endHead = head + sizeof(int32_t) + sizeof(uint64_t);
    while (Buffer.size() - at >= head) {
        uint64_t item = 0;
        std::memcpy(&item, Buffer.data() + at + 1, sizeof item);
        if (Buffer[at] == 'S') {
            Start(size_t(item));
            at += head;
            continue;
        }
        if (Buffer.size() - at < endHead) break;
        int32_t code = 0;
        uint64_t size = 0;
        std::memcpy(&code, Buffer.data() + at + head, sizeof code);
        std::memcpy(&size, Buffer.data() + at + head + sizeof code, sizeof size);
        if (Buffer.size() - at - endHead < size) break;
        End(size_t(item), int(code), Buffer.substr(at + endHead, size_t(size)));
        at += endHead + size_t(size);
    }
    Buffer.erase(0, at);
}

}  // namespace

std::vector<ChildResult> RunIsolatedBatch(size_t count,
                                          const std::function<int(size_t, std::string&)>& fn,
                                          double timeoutSeconds, size_t itemsPerChild) {
    std::vector<ChildResult> results(count);
    if (itemsPerChild == 0) itemsPerChild = count;
    size_t next = 0;  // first item the next child starts with
    while (next < count) {
        const size_t first = next;
        const size_t last = std::min(count, first + itemsPerChild);
        int reportPipe[2];
        if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
            for (size_t i = first; i < count; ++i) results[i].report = "cannot make a pipe";
            return results;
        }
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid < 0) {
            ::close(reportPipe[0]);
            ::close(reportPipe[1]);
            for (size_t i = first; i < count; ++i) results[i].report = "cannot start a child";
            return results;
        }
        if (pid == 0) {
            ::close(reportPipe[0]);
            for (size_t i = first; i < last; ++i) {
                WriteFrame(reportPipe[1], 'S', i);
                std::string report;
                int code = 1;
                try {
                    code = fn(i, report);
                    if (code == 1) code = 2;  // 1 is the sanitizers' exit status
                } catch (const std::exception& e) {
                    report += EscapedLine(report, e.what());
                    code = 3;
                } catch (...) {
                    report += EscapedLine(report, nullptr);
                    code = 3;
                }
                WriteFrame(reportPipe[1], 'E', i, code & 0xff, report);
            }
            ::_exit(0);
        }
        ::close(reportPipe[1]);
        const int fd = reportPipe[0];
        std::string buffer;
        bool running = false;  // an item has started and not finished
        size_t current = first;
        double deadline = Now() + timeoutSeconds;
        bool timedOut = false, closed = false;
        char buf[65536];
        while (!closed) {
            const double left = deadline - Now();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            pollfd pfd{fd, POLLIN, 0};
            const int r = ::poll(&pfd, 1, int(std::min(left, 1.0) * 1000) + 1);
            if (r < 0 && errno != EINTR) break;
            if (r <= 0) continue;
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                closed = true;
                break;
            }
            buffer.append(buf, size_t(got));
            ParseFrames(
                buffer,
                [&](size_t item) {
                    running = true;
                    current = item;
                    deadline = Now() + timeoutSeconds;  // the limit holds per item
                },
                [&](size_t item, int code, std::string report) {
                    running = false;
                    ChildResult& res = results[item];
                    res.exitCode = code;
                    res.outcome = code == 0 ? ChildOutcome::Ok : ChildOutcome::Failed;
                    res.report = std::move(report);
                    current = item + 1;
                    next = item + 1;
                    deadline = Now() + timeoutSeconds;
                });
        }
        if (timedOut) ::kill(pid, SIGKILL);
        ::close(fd);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (next >= last) continue;  // every item of this child finished
        // The child ended inside an item, or before it started the next one:
        // that item takes the blame, so the next child always gets further.
        if (!running) current = next;
        ChildResult& res = results[current];
        res.report.clear();
        if (timedOut) {
            res.outcome = ChildOutcome::TimedOut;
        } else if (WIFEXITED(status)) {
            res.exitCode = WEXITSTATUS(status);
            // The sanitizers exit with status 1 after their report.
            res.outcome = res.exitCode == 1 ? ChildOutcome::Crashed : ChildOutcome::Failed;
        } else {
            res.outcome = ChildOutcome::Crashed;
        }
        next = current + 1;
    }
    return results;
}

std::vector<ChildResult> RunIsolatedBatchParallel(
    size_t count, const std::function<int(size_t, std::string&)>& fn, double timeoutSeconds,
    unsigned Workers, const std::vector<double>& Weights, size_t itemsPerChild) {
    if (Workers <= 1 || count <= 1)
        return RunIsolatedBatch(count, fn, timeoutSeconds, itemsPerChild);
    Workers = unsigned(std::min<size_t>(Workers, count));
    // Heaviest first, each to the lightest worker.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    auto weight = [&](size_t i) { return i < Weights.size() ? Weights[i] : 1.0; };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return weight(a) > weight(b); });
    std::vector<std::vector<size_t>> shares(Workers);
    std::vector<double> load(Workers, 0.0);
    for (size_t i : order) {
        const size_t w = size_t(std::min_element(load.begin(), load.end()) - load.begin());
        shares[w].push_back(i);
        load[w] += std::max(weight(i), 1e-9);
    }

    std::vector<ChildResult> results(count);
    std::vector<bool> got(count, false);
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::string data;
    };
    std::vector<Worker> workers(Workers);
    std::fflush(nullptr);
    for (unsigned w = 0; w < Workers; ++w) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) continue;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            continue;
        }
        if (pid == 0) {
            ::close(fds[0]);
            const std::vector<size_t>& mine = shares[w];
            const std::vector<ChildResult> r = RunIsolatedBatch(
                mine.size(), [&](size_t k, std::string& rep) { return fn(mine[k], rep); },
                timeoutSeconds, itemsPerChild);
            // Each result: item, outcome, exit code, report size, report.
            std::string out;
            for (size_t k = 0; k < r.size(); ++k) {
                const uint64_t item = mine[k], size = r[k].report.size();
                const int32_t outcome = int32_t(r[k].outcome), code = r[k].exitCode;
                out.append(reinterpret_cast<const char*>(&item), sizeof item);
                out.append(reinterpret_cast<const char*>(&outcome), sizeof outcome);
                out.append(reinterpret_cast<const char*>(&code), sizeof code);
                out.append(reinterpret_cast<const char*>(&size), sizeof size);
                out += r[k].report;
            }
            WriteAll(fds[1], out.data(), out.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        workers[w].pid = pid;
        workers[w].fd = fds[0];
    }
    // Every pipe is read as data comes, so no worker waits on a full one.
    for (;;) {
        std::vector<pollfd> pfds;
        for (const Worker& wk : workers)
            if (wk.fd >= 0) pfds.push_back({wk.fd, POLLIN, 0});
        if (pfds.empty()) break;
        if (::poll(pfds.data(), pfds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (const pollfd& p : pfds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& wk = *std::find_if(workers.begin(), workers.end(),
                                       [&](const Worker& x) { return x.fd == p.fd; });
            char buf[65536];
            const ssize_t n = ::read(wk.fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(wk.fd);
                wk.fd = -1;
                continue;
            }
            wk.data.append(buf, size_t(n));
        }
    }
    for (Worker& wk : workers) {
        if (wk.pid < 0) continue;
        int status = 0;
        while (::waitpid(wk.pid, &status, 0) < 0 && errno == EINTR) {
        }
        size_t at = 0;
        constexpr size_t head = sizeof(uint64_t) + 2 * sizeof(int32_t) + sizeof(uint64_t);
        while (wk.data.size() - at >= head) {
            uint64_t item = 0, size = 0;
            int32_t outcome = 0, code = 0;
            std::memcpy(&item, wk.data.data() + at, sizeof item);
            std::memcpy(&outcome, wk.data.data() + at + 8, sizeof outcome);
            std::memcpy(&code, wk.data.data() + at + 12, sizeof code);
            std::memcpy(&size, wk.data.data() + at + 16, sizeof size);
            if (wk.data.size() - at - head < size || item >= count) break;
            ChildResult& r = results[size_t(item)];
            r.outcome = ChildOutcome(outcome);
            r.exitCode = code;
            r.report = wk.data.substr(at + head, size_t(size));
            got[size_t(item)] = true;
            at += head + size_t(size);
        }
    }
    // Items of a worker that could not start or ended early.
    for (size_t i = 0; i < count; ++i)
        if (!got[i]) results[i].report = "its worker process ended without a result";
    return results;
}

QpdfPageList QpdfPages(const fs::path& file, const std::string& password, bool Cached) {
    QpdfPageList q;
    std::vector<std::string> argv{"qpdf", "--show-pages"};
    if (!password.empty()) argv.push_back("--password=" + password);
    argv.push_back(file.string());
    const CommandResult r = Cached && password.empty()
                                ? RunCorpusPeer(QpdfShowPagesCommand(file), file)
                                : RunCommand(argv, 120);
    q.exitCode = r.exitCode;
    q.needsPassword = r.exitCode == 2 && r.err.find("invalid password") != std::string::npos;
    if (r.exitCode != 0 && r.exitCode != 3) return q;
    q.pages = 0;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        const std::string_view line(r.out.data() + at, end - at);
        if (line.rfind("page ", 0) == 0) {
            ++q.pages;
            const size_t colon = line.find(": ");
            q.objects.push_back(colon == std::string_view::npos
                                    ? -1
                                    : std::atoi(std::string(line.substr(colon + 2)).c_str()));
        }
        at = end + 1;
    }
    return q;
}

std::string PngOfSamples(int W, int H, int ColourType, const std::string& Samples) {
    const size_t Channels = ColourType == 2 ? 3 : ColourType == 4 ? 2 : ColourType == 6 ? 4 : 1;
    const size_t Row = size_t(W) * Channels;
    const auto Be = [](uint32_t V) {
        return std::string{char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
    };
    const auto Chunk = [&](const std::string& Type, const std::string& Data) {
        const std::string Body = Type + Data;
        const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()));
        return Be(uint32_t(Data.size())) + Body + Be(uint32_t(Crc));
    };
    std::string Raw;
    for (int Y = 0; Y < H; ++Y) Raw += '\0' + Samples.substr(size_t(Y) * Row, Row);
    uLongf Size = compressBound(uLong(Raw.size()));
    std::string Deflated(Size, '\0');
    compress(reinterpret_cast<Bytef*>(Deflated.data()), &Size,
             reinterpret_cast<const Bytef*>(Raw.data()), uLong(Raw.size()));
    Deflated.resize(Size);
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           Chunk("IHDR", Be(uint32_t(W)) + Be(uint32_t(H)) + char(8) + char(ColourType) +
                             std::string(3, '\0')) +
           Chunk("IDAT", Deflated) + Chunk("IEND", "");
}

std::optional<std::string> ZlibInflate(std::string_view Stream, size_t MaxSize) {
    std::string Out(MaxSize, '\0');
    uLongf Size = uLongf(Out.size());
    if (uncompress(reinterpret_cast<Bytef*>(Out.data()), &Size,
                   reinterpret_cast<const Bytef*>(Stream.data()), uLong(Stream.size())) != Z_OK)
        return std::nullopt;
    Out.resize(Size);
    return Out;
}

const char* ChildOutcomeText(const ChildResult& child) {
    switch (child.outcome) {
        case ChildOutcome::TimedOut: return "timed out";
        case ChildOutcome::Crashed: return "crashed";
        default: return "failed";
    }
}

std::string OneLine(std::string S, size_t Max) {
    for (char& C : S)
        if (C == '\r' || C == '\n') C = ' ';
    return S.size() <= Max ? S : S.substr(0, Max) + "...";
}

std::string ReadFile(const fs::path& path) {
    std::string data;
    if (!ReadWholeFile(path, data)) throw std::runtime_error("cannot read " + path.string());
    return data;
}

void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(data.data(), std::streamsize(data.size()));
}

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() /
                             ("vpltest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* Name, const std::optional<std::string>& Value) : name_(Name) {
    if (const char* Old = std::getenv(Name)) old_ = Old;
    if (Value)
        ::setenv(Name, Value->c_str(), 1);
    else
        ::unsetenv(Name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_, old_->c_str(), 1);
    else
        ::unsetenv(name_);
}

std::set<std::string> CheckProblems(const CommandResult& R, const std::filesystem::path& File) {
    std::set<std::string> Out;
    const std::string Path = File.string();
    for (const std::string* Text : {&R.out, &R.err}) {
        std::istringstream In(*Text);
        std::string Line;
        while (std::getline(In, Line)) {
            const size_t At = Line.find(Path);
            if (At == std::string::npos || Line.rfind("checking ", 0) == 0) continue;
            Line.erase(At, Path.size());
            std::string Norm;
            for (char C : Line) {
                if (C >= '0' && C <= '9') {
                    if (Norm.empty() || Norm.back() != '#') Norm += '#';
                } else {
                    Norm += C;
                }
            }
            Out.insert(Norm);
        }
    }
    if (R.exitCode != 0 && R.exitCode != 3 && Out.empty())
        Out.insert("qpdf exit " + std::to_string(R.exitCode));
    return Out;
}

}  // namespace vpltest
