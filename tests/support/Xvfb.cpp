#include "tests/support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace vpltest {

namespace {

// Reads a binary PPM (P6, 8 bits) as ImageMagick writes it.
std::optional<RgbImage> ParsePpm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    if (magic != "P6" || w <= 0 || h <= 0 || w > 16384 || h > 16384 || maxval != 255) return std::nullopt;
    in.get();
    size_t start = size_t(in.tellg());
    size_t need = size_t(w) * size_t(h) * 3;
    if (data.size() < start + need) return std::nullopt;
    RgbImage img;
    img.width = w;
    img.height = h;
    img.rgb.assign(data.begin() + long(start), data.begin() + long(start + need));
    return img;
}

}  // namespace

std::filesystem::path ArtifactDir() {
    std::filesystem::path dir = VPL_ARTIFACT_DIR;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        dir /= std::string(info->test_suite_name()) + "." + info->name();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

uint32_t RgbImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

std::string Xvfb::MissingTool() {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
        if (!HaveTool(tool)) return tool;
    return {};
}

Xvfb::Xvfb() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    // The server writes its display number to the pipe once it listens.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                     "-noreset", "-br"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        error_ = "Xvfb did not start";
        return;
    }
    pid_ = pid;
    std::string number;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        error_ = "Xvfb gave no display number";
        return;
    }
    display_ = ":" + number;
    if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
    ::setenv("DISPLAY", display_.c_str(), 1);
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) oldBus_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

namespace {

// Ends a child: SIGTERM, then SIGKILL after five seconds.
void EndChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

}  // namespace

std::string Xvfb::StartWindowManager() {
    if (!Running()) return "no X server";
    if (wmPid_ > 0) return {};
    if (!HaveTool("openbox")) return "openbox is not installed (run tools/deps)";
    // A configuration home of its own, so the user's settings play no part.
    const std::filesystem::path home = ArtifactDir() / "openbox-home";
    std::error_code ec;
    std::filesystem::create_directories(home / "config", ec);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("XDG_CACHE_HOME=", 0) == 0 ||
            v.rfind("XDG_DATA_HOME=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = {"openbox", "--sm-disable"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "openbox did not start";
    wmPid_ = pid;
    // Managing: it has published the desktops of the screen.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(wmPid_, &status, WNOHANG) == wmPid_) {
            wmPid_ = -1;
            return "openbox ended at start";
        }
        if (Xdotool({"get_num_desktops"}, 10).exitCode == 0) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EndChild(wmPid_);
    wmPid_ = -1;
    return "openbox did not take the screen within 20 s";
}

Xvfb::~Xvfb() {
    EndChild(wmPid_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (!display_.empty()) {
        if (oldDisplay_)
            ::setenv("DISPLAY", oldDisplay_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        if (oldBus_)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus_->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

CommandResult Xvfb::Xdotool(const std::vector<std::string>& args, double timeoutSeconds) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, timeoutSeconds);
}

std::vector<std::string> Xvfb::FindWindows(const std::string& name, double timeoutSeconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        CommandResult r = Xdotool({"search", "--name", name}, 10);
        std::vector<std::string> ids;
        std::istringstream in(r.out);
        for (std::string id; in >> id;) ids.push_back(id);
        if (!ids.empty() || std::chrono::steady_clock::now() >= until) return ids;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<Xvfb::Geometry> Xvfb::WindowGeometry(const std::string& windowId) {
    CommandResult r = Xdotool({"getwindowgeometry", "--shell", windowId}, 10);
    if (r.exitCode != 0) return std::nullopt;
    Geometry g;
    int found = 0;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value, ++found;
        if (key == "Y") g.y = value, ++found;
        if (key == "WIDTH") g.width = value, ++found;
        if (key == "HEIGHT") g.height = value, ++found;
    }
    if (found != 4) return std::nullopt;
    return g;
}

std::string Xvfb::FindWindowOfSize(const std::string& name, int width, int height,
                                   double timeoutSeconds, double settleSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::string candidate;
    Clock::time_point since;
    for (;;) {
        CommandResult r = Xdotool({"search", "--onlyvisible", "--name", name}, 10);
        std::istringstream in(r.out);
        std::string match;
        for (std::string id; in >> id && match.empty();) {
            auto g = WindowGeometry(id);
            if (g && g->width == width && g->height == height) match = id;
        }
        const auto now = Clock::now();
        if (match.empty()) {
            candidate.clear();
        } else if (match != candidate) {
            candidate = match;
            since = now;
        } else if (now - since >= std::chrono::duration<double>(settleSeconds)) {
            return candidate;
        }
        if (now >= until) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<RgbImage> Xvfb::Grab(const std::string& windowId, const std::filesystem::path& artifactPng) {
    CommandResult shot = RunCommand({"import", "-display", display_, "-window", windowId, artifactPng.string()}, 60);
    if (shot.exitCode != 0) return std::nullopt;
    CommandResult ppm = RunCommand({"convert", artifactPng.string(), "-depth", "8", "ppm:-"}, 60);
    if (ppm.exitCode != 0) return std::nullopt;
    return ParsePpm(ppm.out);
}

}  // namespace vpltest
