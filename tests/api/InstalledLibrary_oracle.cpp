// The library as a program outside the tree meets it: installed into a
// prefix of its own, found through pkg-config (shared and static) and
// through its CMake package, with nothing but the installed public header.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/api/InstalledLibrary.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using vpltest::CommandResult;
using vpltest::RunCommand;
using vpltest::installed::Describe;
using vpltest::installed::kChildEnv;
using vpltest::installed::PngSize;
using vpltest::installed::Quote;
using vpltest::installed::Shell;

// Pixels of a binary PPM (P6, maxval 255) within a box of rows and columns
// that are not white.
int InkIn(const fs::path& Ppm, int Left, int Top, int Right, int Bottom) {
    const std::string B = vpltest::ReadFile(Ppm);
    std::istringstream In(B);
    std::string Magic;
    int W = 0, H = 0, Max = 0;
    In >> Magic >> W >> H >> Max;
    if (Magic != "P6" || Max != 255 || W <= 0 || H <= 0) return -1;
    const size_t Data = size_t(In.tellg()) + 1;
    if (B.size() < Data + size_t(W) * size_t(H) * 3) return -1;
    int Ink = 0;
    for (int Y = std::max(0, Top); Y < std::min(H, Bottom); ++Y)
        for (int X = std::max(0, Left); X < std::min(W, Right); ++X) {
            const size_t I = Data + (size_t(Y) * size_t(W) + size_t(X)) * 3;
            if (uint8_t(B[I]) < 200 || uint8_t(B[I + 1]) < 200 || uint8_t(B[I + 2]) < 200) ++Ink;
        }
    return Ink;
}

// The include lines of a header: the names between <> or "".
std::vector<std::string> Includes(const fs::path& Header) {
    std::vector<std::string> Names;
    std::istringstream In(vpltest::ReadFile(Header));
    const std::regex Line(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::string L;
    std::smatch M;
    while (std::getline(In, L))
        if (std::regex_search(L, M, Line)) Names.push_back(M[1]);
    return Names;
}

// The value after "Key: " on its own line of Out.
std::string Fact(const std::string& Out, const std::string& Key) {
    const std::string Lead = Key + ": ";
    std::istringstream In(Out);
    std::string L;
    while (std::getline(In, L))
        if (L.rfind(Lead, 0) == 0) return L.substr(Lead.size());
    return "<no " + Key + ">";
}

}  // namespace

TEST(oracle, installed_library) {
    for (const char* Tool : {"pkg-config", "cmake", "pdftoppm", "readelf"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Tmp;
    const fs::path Build = VPL_BUILD_DIR;
    const fs::path Full = Tmp / "prefix";
    const fs::path StaticOnly = Tmp / "static-prefix";

    // A document made here: one line of text on page 1.
    const fs::path Input = Tmp / "input.pdf";
    {
        velmo::TVelmoPDF Lib;
        ASSERT_GT(Lib.SelectFont(Lib.AddStandardFont(4)), 0);
        Lib.SetTextSize(20);
        ASSERT_EQ(Lib.DrawText(72, 700, u"Installed library at work"), 1);
        ASSERT_EQ(Lib.SaveToFile(Input.u16string()), 1);
    }

    // The whole library, and a prefix that holds the static archive alone
    // (with the headers and the package files): there a plain
    // `pkg-config --static` link can only take the archive.
    for (const auto& [Prefix, Components] :
         std::vector<std::pair<fs::path, std::vector<std::string>>>{
             {Full, {"shared", "static", "development"}},
             {StaticOnly, {"static", "development"}}}) {
        for (const std::string& C : Components) {
            const auto R = RunCommand({VPL_CMAKE_COMMAND, "--install", Build.string(), "--prefix",
                                       Prefix.string(), "--component", C},
                                      600);
            ASSERT_EQ(R.exitCode, 0) << Describe(R);
        }
    }
    const fs::path Include = Full / "include";
    ASSERT_TRUE(fs::exists(Include / "velmopdf/VelmoPDF.h"));
    ASSERT_TRUE(fs::exists(Full / "lib/libvelmopdf.a"));
    ASSERT_TRUE(fs::exists(Full / "lib/libvelmopdf.so"));
    ASSERT_TRUE(fs::exists(Full / "lib/pkgconfig/velmopdf.pc"));
    ASSERT_TRUE(fs::exists(Full / "lib/cmake/VelmoPDF/VelmoPDFConfig.cmake"));
    ASSERT_FALSE(fs::exists(StaticOnly / "lib/libvelmopdf.so"));

    // The public headers name only the standard library and each other...
    const std::set<std::string> Standard = {"cstddef",   "cstdint", "functional", "memory",
                                            "stdexcept", "string",  "string_view"};
    for (const auto& Entry : fs::directory_iterator(Include / "velmopdf"))
        for (const std::string& Name : Includes(Entry.path()))
            EXPECT_TRUE(Standard.count(Name) == 1 || Name.rfind("velmopdf/", 0) == 0)
                << Entry.path().filename() << " includes " << Name;
    // ... and compile on their own, with no include folder but the prefix's,
    // reaching no header of the source tree or of the libraries below.
    {
        const fs::path Probe = Tmp / "header_only.cpp";
        vpltest::WriteFile(Probe, "#include <velmopdf/VelmoPDF.h>\nint main() {}\n");
        const auto R = RunCommand(
            {VPL_CXX_COMPILER, "-std=c++20", "-I", Include.string(), "-M", Probe.string()});
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        std::istringstream Deps(R.out);
        std::string Dep;
        while (Deps >> Dep) {
            if (Dep == "\\" || Dep.back() == ':') continue;
            const fs::path P = fs::path(Dep).lexically_normal();
            EXPECT_EQ(P.string().find(VPL_SOURCE_DIR), std::string::npos)
                << "the public header reaches into the source tree: " << P;
            for (const char* Foreign : {"cairo", "SDL", "libxml", "freetype", "glib", "cups"})
                EXPECT_EQ(P.string().find(Foreign), std::string::npos)
                    << "the public header needs " << P;
        }
    }

    // The shared road asks pkg-config for nothing of the libraries below:
    // with the prefix alone on its path (none of their -dev packages
    // visible), it answers, and with the prefix's include folder only.
    {
        const std::string Pkg =
            "PKG_CONFIG_LIBDIR=" + Quote(Full / "lib/pkgconfig") + " PKG_CONFIG_PATH= pkg-config ";
        const auto Cflags = Shell(Pkg + "--cflags velmopdf");
        ASSERT_EQ(Cflags.exitCode, 0) << Describe(Cflags);
        std::istringstream Words(Cflags.out);
        std::string Word;
        while (Words >> Word) {
            if (Word.rfind("-I", 0) != 0) continue;
            EXPECT_EQ(fs::path(Word.substr(2)).lexically_normal(), Include.lexically_normal())
                << Cflags.out;
        }
        const fs::path Probe = Tmp / "page_count.cpp";
        vpltest::WriteFile(
            Probe,
            "#include <velmopdf/VelmoPDF.h>\n#include <iostream>\n"
            "int main() { velmo::TVelmoPDF P; std::cout << P.PageCount() << '\\n'; }\n");
        const fs::path Program = Tmp / "page_count";
        const auto Built =
            Shell(std::string(VPL_CXX_COMPILER) + " -std=c++17 " + Quote(Probe) + " -o " +
                  Quote(Program) + " $(" + Pkg + "--cflags --libs velmopdf)");
        ASSERT_EQ(Built.exitCode, 0) << Describe(Built);
        const auto Ran =
            Shell(kChildEnv + " LD_LIBRARY_PATH=" + Quote(Full / "lib") + " " + Quote(Program));
        ASSERT_EQ(Ran.exitCode, 0) << Describe(Ran);
        EXPECT_EQ(Ran.out, "1\n");
    }

    // Two programs, each linked with pkg-config against the shared library
    // and against the static archive.
    const fs::path Example = fs::path(VPL_SOURCE_DIR) / "examples/render_and_text.cpp";
    const fs::path Second = fs::path(VPL_SOURCE_DIR) / "tests/data/library/forms_and_stamps.cpp";
    struct TLink {
        std::string Name;
        fs::path Prefix;
        std::string PkgFlags;
        bool Shared;
        std::string Filter = "";  // applied to pkg-config's answer
    };
    // Where both are installed, the archive is named by its file (the
    // README's line): -Bstatic around the whole output would ask for
    // archives of the system's libraries too.
    const std::vector<TLink> Links = {{"shared", Full, "--cflags --libs", true},
                                      {"static", StaticOnly, "--cflags --libs --static", false},
                                      {"static_beside_shared", Full, "--cflags --libs --static",
                                       false, " | sed 's/-lvelmopdf/-l:libvelmopdf.a/'"}};
    // The programs are linked without the line tables of the sanitized
    // archive's objects: copying them is a third of a static link, and no
    // check here reads them.
    const std::string NoDebug = " -Wl,--strip-debug";
    // Each program is compiled with every flag of pkg-config's answer but
    // the libraries (-l) and their folders (-L), which only the link reads,
    // and linked with the whole answer: the compile and the link of the
    // one-line build, in two steps. An object is a function of its source
    // and the flags it was compiled with, so one compiled with the same
    // flags for another road is linked again instead of compiled again.
    std::map<std::string, fs::path> Objects;
    for (const TLink& L : Links) {
        SCOPED_TRACE(L.Name);
        const std::string Pkg = "PKG_CONFIG_PATH=" + Quote(L.Prefix / "lib/pkgconfig") +
                                " pkg-config " + L.PkgFlags + " velmopdf" + L.Filter;
        const std::string Env = kChildEnv + " LD_LIBRARY_PATH=" + Quote(L.Prefix / "lib");
        const auto Answer = Shell(Pkg);
        ASSERT_EQ(Answer.exitCode, 0) << Describe(Answer);
        std::string CompileFlags;
        {
            std::istringstream Words(Answer.out);
            for (std::string Word; Words >> Word;)
                if (Word.rfind("-l", 0) != 0 && Word.rfind("-L", 0) != 0)
                    CompileFlags += " " + Quote(Word);
        }
        for (const fs::path& Source : {Example, Second}) {
            const fs::path Program = Tmp / (Source.stem().string() + "_" + L.Name);
            fs::path& Object = Objects[Source.string() + "\n" + CompileFlags];
            if (Object.empty()) {
                const fs::path Made = Tmp / (Source.stem().string() + "_" + L.Name + ".o");
                const auto Compiled = Shell(std::string(VPL_CXX_COMPILER) + " -std=c++17 -c " +
                                            Quote(Source) + " -o " + Quote(Made) + CompileFlags);
                ASSERT_EQ(Compiled.exitCode, 0) << Describe(Compiled);
                Object = Made;
            }
            const auto Built =
                Shell(std::string(VPL_CXX_COMPILER) + " -std=c++17 " + Quote(Object) + " -o " +
                      Quote(Program) + " $(" + Pkg + ")" + NoDebug);
            ASSERT_EQ(Built.exitCode, 0) << Describe(Built);
            const auto Needed = RunCommand({"readelf", "-d", Program.string()});
            EXPECT_EQ(Needed.out.find("libvelmopdf.so") != std::string::npos, L.Shared)
                << Needed.out;
            // Nothing of the window layer, whichever way it was linked.
            for (const char* Lib : {"libSDL2", "libsystemd", "libcups", "libxml2", "libcurl"})
                EXPECT_EQ(Needed.out.find(Lib), std::string::npos) << Program << " needs " << Lib;
        }

        const fs::path Png = Tmp / ("page1_" + L.Name + ".png");
        const auto Ran = Shell(Env + " " + Quote(Tmp / ("render_and_text_" + L.Name)) + " " +
                               Quote(Input) + " " + Quote(Png));
        ASSERT_EQ(Ran.exitCode, 0) << Describe(Ran);
        EXPECT_NE(Ran.out.find("Installed library at work"), std::string::npos) << Ran.out;
        EXPECT_EQ(PngSize(Png), (std::pair<uint32_t, uint32_t>{612, 792}));

        const fs::path Out = Tmp / ("stamped_" + L.Name + ".pdf");
        const auto Forms = Shell(Env + " " + Quote(Tmp / ("forms_and_stamps_" + L.Name)) + " " +
                                 Quote(Input) + " " + Quote(Out));
        ASSERT_EQ(Forms.exitCode, 0) << Describe(Forms);
        // The page's text comes first, before the annotation count.
        EXPECT_LT(Forms.out.find("Installed library at work"), Forms.out.find("annotations: "))
            << Forms.out;
        EXPECT_EQ(Fact(Forms.out, "annotations"), "0") << Forms.out;
        EXPECT_EQ(Fact(Forms.out, "field"), "Filled in") << Forms.out;
        EXPECT_EQ(Fact(Forms.out, "stamp"), "1") << Forms.out;
        EXPECT_EQ(Fact(Forms.out, "saved"), "1") << Forms.out;
        // The field's widget and the stamp.
        EXPECT_EQ(Fact(Forms.out, "reloaded annotations"), "2") << Forms.out;
        EXPECT_EQ(Fact(Forms.out, "reloaded field"), "Filled in") << Forms.out;
        // The stamp's picture is drawn: its box (300, 360 to 420, 400 from
        // the bottom of a 792-point page) holds ink in another reader's
        // render.
        const auto Ppm = RunCommand({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile",
                                     Out.string(), (Tmp / ("stamped_" + L.Name)).string()});
        ASSERT_EQ(Ppm.exitCode, 0) << Describe(Ppm);
        EXPECT_GT(InkIn(Tmp / ("stamped_" + L.Name + ".ppm"), 300, 792 - 400, 420, 792 - 360), 200);
    }

    // The example built by its own CMake project through the CMake package.
    // Only the one run here: the examples' test builds every one of them
    // through the same package, warnings as errors.
    {
        const fs::path ExBuild = Tmp / "examples-build";
        const auto Configured =
            RunCommand({VPL_CMAKE_COMMAND, "-S", (fs::path(VPL_SOURCE_DIR) / "examples").string(),
                        "-B", ExBuild.string(), "-DCMAKE_PREFIX_PATH=" + Full.string(),
                        "-DCMAKE_CXX_COMPILER=" + std::string(VPL_CXX_COMPILER),
                        "-DCMAKE_EXE_LINKER_FLAGS=" + NoDebug},
                       600);
        ASSERT_EQ(Configured.exitCode, 0) << Describe(Configured);
        const auto Built = RunCommand(
            {VPL_CMAKE_COMMAND, "--build", ExBuild.string(), "--target", "render_and_text"}, 600);
        ASSERT_EQ(Built.exitCode, 0) << Describe(Built);
        const fs::path Png = Tmp / "page1_cmake.png";
        const auto Ran = Shell(kChildEnv + " " + Quote(ExBuild / "render_and_text") + " " +
                               Quote(Input) + " " + Quote(Png));
        ASSERT_EQ(Ran.exitCode, 0) << Describe(Ran);
        EXPECT_NE(Ran.out.find("Installed library at work"), std::string::npos) << Ran.out;
        EXPECT_EQ(PngSize(Png), (std::pair<uint32_t, uint32_t>{612, 792}));
    }

    // CMake consumers of their own: the package keeps a C++17 program at
    // C++17, and a component it does not have, or a form of the library
    // that is not installed, fails the configuration with the reason.
    {
        struct TConsumer {
            const char* Name;
            fs::path Prefix;
            std::string Find;
            bool Configures;
            const char* Reason;
        };
        const std::vector<TConsumer> Consumers = {
            {"cxx17", Full, "find_package(VelmoPDF REQUIRED)", true, ""},
            {"static_component", StaticOnly, "find_package(VelmoPDF REQUIRED COMPONENTS static)",
             true, ""},
            {"unknown_component", Full, "find_package(VelmoPDF REQUIRED COMPONENTS nonsense)",
             false, "unknown component \"nonsense\""},
            {"missing_shared", StaticOnly, "find_package(VelmoPDF REQUIRED COMPONENTS shared)",
             false, "no shared velmopdf library"},
        };
        for (const TConsumer& C : Consumers) {
            SCOPED_TRACE(C.Name);
            const fs::path Src = Tmp / "consumers" / C.Name;
            fs::create_directories(Src);
            vpltest::WriteFile(Src / "CMakeLists.txt",
                               "cmake_minimum_required(VERSION 3.16)\n"
                               "project(consumer LANGUAGES CXX)\n"
                               "set(CMAKE_CXX_STANDARD 17)\n"
                               "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n"
                               "set(CMAKE_CXX_EXTENSIONS OFF)\n" +
                                   C.Find +
                                   "\nadd_executable(consumer main.cpp)\n"
                                   "target_link_libraries(consumer PRIVATE VelmoPDF::velmopdf)\n");
            vpltest::WriteFile(
                Src / "main.cpp",
                "#include <velmopdf/VelmoPDF.h>\n"
                "static_assert(__cplusplus == 201703L, \"built at C++17\");\n"
                "int main() { velmo::TVelmoPDF P; return P.PageCount() == 1 ? 0 : 1; }\n");
            const fs::path Out = Tmp / "consumers" / (std::string(C.Name) + "-build");
            const auto Configured =
                RunCommand({VPL_CMAKE_COMMAND, "-S", Src.string(), "-B", Out.string(),
                            "-DCMAKE_PREFIX_PATH=" + C.Prefix.string(),
                            "-DCMAKE_CXX_COMPILER=" + std::string(VPL_CXX_COMPILER),
                            "-DCMAKE_EXE_LINKER_FLAGS=" + NoDebug},
                           600);
            ASSERT_EQ(Configured.exitCode == 0, C.Configures) << Describe(Configured);
            if (!C.Configures) {
                EXPECT_NE((Configured.out + Configured.err).find(C.Reason), std::string::npos)
                    << Describe(Configured);
                continue;
            }
            const auto Built = RunCommand({VPL_CMAKE_COMMAND, "--build", Out.string()}, 600);
            ASSERT_EQ(Built.exitCode, 0) << Describe(Built);
            const auto Ran = Shell(kChildEnv + " LD_LIBRARY_PATH=" + Quote(C.Prefix / "lib") + " " +
                                   Quote(Out / "consumer"));
            EXPECT_EQ(Ran.exitCode, 0) << Describe(Ran);
        }
    }

    // A plain install is the library's: the conversion tool is installed
    // only when its component is asked for.
    {
        const fs::path Plain = Tmp / "plain-prefix";
        const auto R = RunCommand(
            {VPL_CMAKE_COMMAND, "--install", Build.string(), "--prefix", Plain.string()}, 600);
        ASSERT_EQ(R.exitCode, 0) << Describe(R);
        EXPECT_TRUE(fs::exists(Plain / "include/velmopdf/VelmoPDF.h"));
        EXPECT_FALSE(fs::exists(Plain / "bin/velmo-convert"));
        EXPECT_FALSE(fs::exists(Plain / "share/doc/velmo-convert"));
        const fs::path Tool = Tmp / "tool-prefix";
        const auto T = RunCommand({VPL_CMAKE_COMMAND, "--install", Build.string(), "--prefix",
                                   Tool.string(), "--component", "tool"},
                                  600);
        ASSERT_EQ(T.exitCode, 0) << Describe(T);
        EXPECT_TRUE(fs::exists(Tool / "bin/velmo-convert"));
        EXPECT_TRUE(fs::exists(Tool / "share/doc/velmo-convert/README.md"));
        EXPECT_FALSE(fs::exists(Tool / "lib/libvelmopdf.a"));
    }
}
