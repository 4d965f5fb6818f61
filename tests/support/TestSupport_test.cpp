// The harness itself: corpus tests rely on it to survive crashing and
// hanging code, so its time-outs and crash detection are checked here.
#include "tests/support/TestSupport.h"
#include "tests/support/LargePdf.h"
#include "tests/support/MiniJson.h"
#include "tests/support/SavedFileKey.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

using namespace vpltest;
namespace fs = std::filesystem;

TEST(TestSupport, RunCommandCapturesOutputAndStatus) {
    CommandResult r = RunCommand({"sh", "-c", "cat; echo err >&2; exit 3"}, 10, "abc");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "abc");
    EXPECT_EQ(r.err, "err\n");
}

TEST(TestSupport, RunCommandKillsOnTimeout) {
    CommandResult r = RunCommand({"sleep", "30"}, 0.5);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
}

// A tool that loops is stopped by its processor time long before the
// clock's limit; one that waits is stopped by the clock; one that finishes
// is untouched by either.
TEST(TestSupport, RunCommandStopsALoopingToolAtItsProcessorLimit) {
    const auto Start = std::chrono::steady_clock::now();
    const CommandResult Loop = RunCommand({"sh", "-c", "while :; do :; done"}, 60, {}, 1);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_TRUE(Loop.timedOut);
    EXPECT_TRUE(Loop.outOfProcessorTime);
    EXPECT_EQ(Loop.exitCode, -1);
    EXPECT_LT(Seconds, 30) << "the clock stopped it, not its processor time";

    const CommandResult Wait = RunCommand({"sleep", "30"}, 0.5, {}, 1);
    EXPECT_TRUE(Wait.timedOut);
    EXPECT_FALSE(Wait.outOfProcessorTime);

    const CommandResult Quick = RunCommand({"sh", "-c", "echo done; exit 4"}, 10, {}, 1);
    EXPECT_FALSE(Quick.timedOut);
    EXPECT_FALSE(Quick.outOfProcessorTime);
    EXPECT_EQ(Quick.exitCode, 4);
    EXPECT_EQ(Quick.out, "done\n");
}

TEST(TestSupport, AddressSpaceLimitStopsALargeAllocationOnly) {
    VPL_REQUIRE_TOOL("prlimit");
    VPL_REQUIRE_TOOL("python3");
    const std::vector<std::string> big = {"python3", "-c", "b = bytearray(1 << 31); print(len(b))"};
    const std::vector<std::string> small = {"python3", "-c", "print(len(bytearray(1 << 20)))"};
    const uint64_t limit = uint64_t(1) << 30;
    CommandResult r = RunCommand(WithAddressSpaceLimit(big, limit), 30);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("MemoryError"), std::string::npos) << r.err;
    r = RunCommand(WithAddressSpaceLimit(small, limit), 30);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1048576\n");
}

TEST(TestSupport, CachedToolRunKeysByContentArgumentsAndTool) {
    TempDir dir;
    const fs::path cache = dir / "cache", runs = dir / "runs";
    ASSERT_EQ(::setenv("VPL_TOOL_CACHE", cache.c_str(), 1), 0);
    // A tool that counts its runs, prints its input and fails on "bad";
    // it sleeps on "slow", and on "once" the first time only (as a loaded
    // machine stretches one run); it loops on "spin".
    const fs::path tool = dir / "tool.sh", slowedOnce = dir / "slowed-once";
    WriteFile(tool, "#!/bin/sh\n"
                    "[ \"$1\" = -v ] && { echo 'tool version 1'; exit 0; }\n"
                    "echo x >> '" + runs.string() + "'\n"
                    "grep -q slow \"$2\" && sleep 5\n"
                    "grep -q spin \"$2\" && while :; do :; done\n"
                    "grep -q once \"$2\" && [ ! -e '" + slowedOnce.string() + "' ] && "
                    "{ : > '" + slowedOnce.string() + "'; sleep 5; }\n"
                    "cat \"$2\"; echo \"to err $1 $2\" >&2\n"
                    "grep -q bad \"$2\" && exit 3\nexit 0\n");
    fs::permissions(tool, fs::perms::owner_all);
    const fs::path a = dir / "a.pdf", b = dir / "b.pdf";
    WriteFile(a, "good");
    WriteFile(b, "good");
    auto run = [&](const std::string& option, const fs::path& file, double limit = 20) {
        return CachedToolRun({tool.string(), option, file.string()}, limit, {file});
    };
    auto count = [&] { return fs::exists(runs) ? int(ReadFile(runs).size() / 2) : 0; };

    CommandResult r = run("--list", a);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "good");
    EXPECT_EQ(r.err, "to err --list " + a.string() + "\n");
    EXPECT_EQ(count(), 1);
    // Another path, the same bytes: the kept answer, but naming the path
    // this caller gave (tests find their file's lines by its path).
    const CommandResult again = run("--list", b);
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(again.err, "to err --list " + b.string() + "\n");
    EXPECT_EQ(count(), 1);
    run("--check", a);  // another argument
    EXPECT_EQ(count(), 2);
    WriteFile(a, "bad\n");  // new content; a failure is kept as well
    for (int round = 0; round < 2; ++round) {
        r = run("--list", a);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.out, "bad\n");
    }
    EXPECT_EQ(count(), 3);
    // A time-out is tried once more with twice the limit, and kept for that
    // limit or a shorter one when it times out again.
    WriteFile(a, "slow");
    for (int round = 0; round < 2; ++round) EXPECT_TRUE(run("--list", a, 0.25).timedOut);
    EXPECT_EQ(count(), 5);
    EXPECT_TRUE(run("--list", a, 0.1).timedOut);
    EXPECT_TRUE(run("--list", a, 0.5).timedOut);
    EXPECT_EQ(count(), 5);
    EXPECT_TRUE(run("--list", a, 0.75).timedOut);  // a longer limit tries again
    EXPECT_EQ(count(), 7);
    // A run stretched past its limit once is not kept as a time-out: the
    // second run's answer is.
    WriteFile(a, "once");
    for (int round = 0; round < 2; ++round) {
        r = run("--list", a, 0.5);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.out, "once");
    }
    EXPECT_EQ(count(), 9);
    // A run stopped by its processor limit has looped, however loaded the
    // machine: it is kept as timed out at once, for that limit or a shorter
    // one, and a longer limit tries again.
    WriteFile(a, "spin");
    const auto spin = [&](double clock) {
        return CachedToolRun({tool.string(), "--list", a.string()}, clock, {a}, 1);
    };
    r = spin(60);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(r.outOfProcessorTime);
    EXPECT_EQ(count(), 10);
    EXPECT_TRUE(spin(60).timedOut);
    EXPECT_TRUE(spin(30).timedOut);
    EXPECT_EQ(count(), 10);
    EXPECT_TRUE(spin(90).timedOut);
    EXPECT_EQ(count(), 11);
    ::unsetenv("VPL_TOOL_CACHE");
}

// A tool that writes files: a later run with the same input content and
// name gets the same files in its own folder without running the tool, a
// scratch folder of another path notwithstanding; another name, content or
// output name runs it again, and files outside the output's name are not
// taken for it.
TEST(TestSupport, CachedToolFilesRunKeepsTheFilesWritten) {
    TempDir dir;
    const fs::path cache = dir / "cache", runs = dir / "runs";
    ASSERT_EQ(::setenv("VPL_TOOL_CACHE", cache.c_str(), 1), 0);
    // tool.sh PROFILE INPUT OUTDIR: two files named after the input, one of
    // them binary, and a line naming both paths.
    const fs::path tool = dir / "tool.sh";
    WriteFile(tool, "#!/bin/sh\n"
                    "[ \"$1\" = -v ] && { echo 'files tool 1'; exit 0; }\n"
                    "echo x >> '" + runs.string() + "'\n"
                    "mkdir -p \"$1\" \"$3\"; n=$(basename \"$2\" .in)\n"
                    "cp \"$2\" \"$3/$n.a\"; printf '\\000\\001\\n' > \"$3/$n.b\"\n"
                    "echo \"$2 -> $3\"; exit 2\n");
    fs::permissions(tool, fs::perms::owner_all);
    auto count = [&] { return fs::exists(runs) ? int(ReadFile(runs).size() / 2) : 0; };
    auto run = [&](const fs::path& input, const fs::path& outDir, const fs::path& profile,
                   const fs::path& out) {
        return CachedToolFilesRun(
            {tool.string(), profile.string(), input.string(), outDir.string()}, 20, {input},
            out, {profile});
    };
    fs::create_directories(dir / "in1");
    fs::create_directories(dir / "in2");
    const fs::path a = dir / "in1" / "pic.in", b = dir / "in2" / "pic.in",
                   c = dir / "in2" / "other.in";
    WriteFile(a, "picture");
    WriteFile(b, "picture");
    WriteFile(c, "picture");

    CommandResult r = run(a, dir / "o1", dir / "p1", dir / "o1" / "");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(count(), 1);
    r = run(b, dir / "o2", dir / "p2", dir / "o2" / "");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, b.string() + " -> " + (dir / "o2").string() + "\n");
    EXPECT_EQ(ReadFile(dir / "o2" / "pic.a"), "picture");
    EXPECT_EQ(ReadFile(dir / "o2" / "pic.b"), std::string("\0\1\n", 3));
    EXPECT_FALSE(fs::exists(dir / "p2"));

    run(c, dir / "o3", dir / "p3", dir / "o3" / "");  // another name
    EXPECT_EQ(count(), 2);
    WriteFile(b, "changed");
    run(b, dir / "o4", dir / "p4", dir / "o4" / "");
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(ReadFile(dir / "o4" / "pic.a"), "changed");

    // Only the files that start with the output's name are the answer.
    WriteFile(a, "only a");
    run(a, dir / "o5", dir / "p5", dir / "o5" / "pic.a");
    EXPECT_EQ(count(), 4);
    run(a, dir / "o6", dir / "p6", dir / "o6" / "pic.a");
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(ReadFile(dir / "o6" / "pic.a"), "only a");
    EXPECT_FALSE(fs::exists(dir / "o6" / "pic.b"));
    ::unsetenv("VPL_TOOL_CACHE");
}

// Two saves that differ only in what the library drew at random share a
// key; any other difference, a drawn text standing elsewhere than as a name
// or hex string, or an identifier that enters an encrypted file's keys
// gives none.
TEST(TestSupport, SavedFileKeyFixesOnlyTheDrawnNamesAndIdentifier) {
    const auto File = [](const std::string& Font, const std::string& Id, const std::string& Extra) {
        return "%PDF-1.7\n1 0 obj << /Font << /" + Font + " 2 0 R >> " + Extra +
               ">> endobj\ntrailer << /Root 1 0 R /ID [ <" + Id + "> <" + Id + "> ] >>\n%%EOF\n";
    };
    const std::string IdA = "0123456789ABCDEF0123456789ABCDEF";
    const std::string IdB = "FEDCBA9876543210FEDCBA9876543210";
    const std::string FontA = "VelmoPDFF0123abcd", FontB = "VelmoPDFF9abc1234";
    TempDir Dir;
    const auto KeyOf = [&Dir](const std::string& Bytes, const std::string& Font) {
        const fs::path P = Dir / "saved.pdf";
        WriteFile(P, Bytes);
        return SavedFileKey(P, {{Font, "VelmoPDFFzzzzzzz0"}}, FileIdStrings(Bytes));
    };
    struct Case {
        const char* What;
        std::string ExtraA, FontOther, IdOther, ExtraOther;
        bool SameKey;
    };
    const Case Cases[] = {
        {"another drawn name and identifier", "", FontB, IdB, "", true},
        {"another drawn name alone", "", FontB, IdA, "", true},
        {"another byte besides", "", FontB, IdB, "/Extra 1 ", false},
        {"the drawn name in a string too", "/T (" + FontA + ") ", FontB, IdB, "/T (" + FontB + ") ",
         false},
        {"a name of another length", "", FontB + "0", IdA, "", false},
    };
    for (const Case& C : Cases) {
        const std::string A = KeyOf(File(FontA, IdA, C.ExtraA), FontA);
        const std::string B = KeyOf(File(C.FontOther, C.IdOther, C.ExtraOther), C.FontOther);
        ASSERT_FALSE(A.empty()) << C.What;
        EXPECT_EQ(!B.empty() && B == A, C.SameKey) << C.What;
    }
    EXPECT_EQ(KeyOf(File("VelmoPDFF0123abcd", IdA, "/Encrypt 3 0 R "), "VelmoPDFF0123abcd"), "");
    // The identifier's strings, each once, with fixed texts of their length
    // and kind.
    const std::vector<TDrawnName> Ids =
        FileIdStrings(File("F", IdA, "") + "trailer << /ID [<AB><CD>] >>");
    ASSERT_EQ(Ids.size(), 2u);
    EXPECT_EQ(Ids[0].Drawn, "AB");
    EXPECT_EQ(Ids[1].Drawn, "CD");
    EXPECT_NE(Ids[0].Fixed, Ids[1].Fixed);
    EXPECT_EQ(FileIdStrings(File("F", IdA, "")).size(), 1u);
    EXPECT_TRUE(FileIdStrings("%PDF-1.7\ntrailer << /Root 1 0 R >>").empty());
    // A fixed text the file holds already would make the renaming no
    // longer one-to-one: no key.
    EXPECT_EQ(KeyOf(File("VelmoPDFF0123abcd", IdA, "/VelmoPDFFzzzzzzz0 1 "), "VelmoPDFF0123abcd"),
              "");
}

TEST(TestSupport, RunCommandMissingProgramGives127) {
    CommandResult r = RunCommand({"vpl-no-such-program-xyz"}, 5);
    EXPECT_EQ(r.exitCode, 127);
}

TEST(TestSupport, RunIsolatedReportsEachOutcome) {
    ChildResult ok = RunIsolated([](std::string& rep) { rep = "fine"; return 0; }, 10);
    EXPECT_EQ(ok.outcome, ChildOutcome::Ok);
    EXPECT_EQ(ok.report, "fine");

    ChildResult failed = RunIsolated([](std::string&) { return 4; }, 10);
    EXPECT_EQ(failed.outcome, ChildOutcome::Failed);
    EXPECT_EQ(failed.exitCode, 4);

    ChildResult crashed = RunIsolated([](std::string&) { std::raise(SIGSEGV); return 0; }, 10);
    EXPECT_EQ(crashed.outcome, ChildOutcome::Crashed);

    ChildResult hung = RunIsolated(
        [](std::string&) {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            return 0;
        },
        0.5);
    EXPECT_EQ(hung.outcome, ChildOutcome::TimedOut);
}

// A batch child that crashes or hangs on one item blames that item alone and
// the items after it still run, in as few children as the limit allows.
TEST(TestSupport, RunIsolatedBatchBlamesOnlyTheFailingItem) {
    std::vector<ChildResult> r = RunIsolatedBatch(
        7,
        [](size_t item, std::string& rep) {
            rep = "item " + std::to_string(item) + " in " + std::to_string(::getpid());
            if (item == 2) std::raise(SIGSEGV);
            if (item == 4) std::this_thread::sleep_for(std::chrono::seconds(30));
            if (item == 5) return 1;  // kept apart from the sanitizers' status
            if (item == 6) throw std::runtime_error("thrown");
            return 0;
        },
        3);  // room for a sanitizer's report of the crash
    ASSERT_EQ(r.size(), 7u);
    const ChildOutcome want[] = {ChildOutcome::Ok,    ChildOutcome::Ok,       ChildOutcome::Crashed,
                                 ChildOutcome::Ok,    ChildOutcome::TimedOut, ChildOutcome::Failed,
                                 ChildOutcome::Failed};
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].outcome, want[i]) << "item " << i;
    EXPECT_EQ(r[0].report.rfind("item 0 in ", 0), 0u);
    // Items 0 and 1 share a child; item 3 runs in a new one.
    EXPECT_EQ(r[0].report.substr(7), r[1].report.substr(7));
    EXPECT_NE(r[1].report.substr(7), r[3].report.substr(7));
    EXPECT_EQ(r[5].exitCode, 2);
    EXPECT_EQ(r[6].exitCode, 3);
    EXPECT_NE(r[6].report.find("thrown"), std::string::npos);

    // A sanitizer's exit status ends the child and counts as a crash.
    std::vector<ChildResult> s = RunIsolatedBatch(
        3,
        [](size_t item, std::string&) {
            if (item == 1) ::_exit(1);
            return 0;
        },
        10);
    EXPECT_EQ(s[0].outcome, ChildOutcome::Ok);
    EXPECT_EQ(s[1].outcome, ChildOutcome::Crashed);
    EXPECT_EQ(s[2].outcome, ChildOutcome::Ok);
}

TEST(TestSupport, RunIsolatedBatchStartsANewChildAfterTheLimit) {
    std::vector<ChildResult> r = RunIsolatedBatch(
        5,
        [](size_t, std::string& rep) {
            rep = std::to_string(::getpid());
            return 0;
        },
        10, 2);
    ASSERT_EQ(r.size(), 5u);
    for (const ChildResult& c : r) EXPECT_EQ(c.outcome, ChildOutcome::Ok);
    EXPECT_EQ(r[0].report, r[1].report);
    EXPECT_NE(r[1].report, r[2].report);
    EXPECT_EQ(r[2].report, r[3].report);
    EXPECT_NE(r[3].report, r[4].report);
    EXPECT_TRUE(RunIsolatedBatch(
                    0, [](size_t, std::string&) { return 0; }, 1)
                    .empty());
}

// Spread over worker processes, the results are those of one batch, by
// item, and each worker takes the heaviest item left to the lightest share.
TEST(TestSupport, RunIsolatedBatchParallelKeepsTheItemsResults) {
    const std::vector<ChildResult> r = RunIsolatedBatchParallel(
        9,
        [](size_t item, std::string& rep) {
            rep = std::to_string(item) + " " + std::to_string(::getppid());
            // An abort ends the child at once; a fault would first wait for
            // the sanitizer's report, which a busy machine can stretch past
            // the time limit.
            if (item == 3) std::abort();
            if (item == 5) std::this_thread::sleep_for(std::chrono::seconds(60));
            if (item == 7) return 4;
            return 0;
        },
        10, 3, {1, 1, 1, 1, 1, 1, 1, 1, 100});
    ASSERT_EQ(r.size(), 9u);
    std::set<std::string> Parents;
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        if (i == 3) {
            EXPECT_EQ(r[i].outcome, ChildOutcome::Crashed);
        } else if (i == 5) {
            EXPECT_EQ(r[i].outcome, ChildOutcome::TimedOut);
        } else if (i == 7) {
            EXPECT_EQ(r[i].outcome, ChildOutcome::Failed);
            EXPECT_EQ(r[i].exitCode, 4);
        } else {
            EXPECT_EQ(r[i].outcome, ChildOutcome::Ok);
            EXPECT_EQ(r[i].report.rfind(std::to_string(i) + " ", 0), 0u) << r[i].report;
            Parents.insert(r[i].report.substr(r[i].report.find(' ') + 1));
        }
    }
    // Three workers ran the batches; the heavy item has a worker to itself.
    EXPECT_EQ(Parents.size(), 3u);
    const std::string Heavy = r[8].report.substr(r[8].report.find(' ') + 1);
    for (size_t i = 0; i < 8; ++i)
        if (r[i].outcome == ChildOutcome::Ok) {
            EXPECT_NE(r[i].report.substr(r[i].report.find(' ') + 1), Heavy) << "item " << i;
        }
    EXPECT_TRUE(RunIsolatedBatchParallel(
                    0, [](size_t, std::string&) { return 0; }, 1, 4)
                    .empty());
}

TEST(TestSupport, TempDirIsRemoved) {
    std::filesystem::path p;
    {
        TempDir dir;
        p = dir.path();
        WriteFile(dir / "a.bin", std::string("x\0y", 3));
        EXPECT_EQ(ReadFile(dir / "a.bin"), std::string("x\0y", 3));
    }
    EXPECT_FALSE(std::filesystem::exists(p));
}

// The JSON reader the tests read qpdf's output with: nesting far deeper than
// a stack would take, escapes and surrogates, and malformed text refused.
TEST(TestSupport, MiniJsonReadsNestingEscapesAndRefusesDamage) {
    JsonValue V;
    ASSERT_TRUE(ParseJson(R"( {"a": [1, -2.5e1, true, null, "x\"\u00e9\ud83d\ude00\ud800"], "b": {}} )", V));
    ASSERT_TRUE(V.IsObject());
    const JsonValue* A = V.Get("a");
    ASSERT_TRUE(A != nullptr && A->IsArray());
    ASSERT_EQ(A->items.size(), 5u);
    EXPECT_EQ(A->items[0].number, 1);
    EXPECT_EQ(A->items[1].number, -25);
    EXPECT_EQ(A->items[1].text, "-2.5e1");
    EXPECT_EQ(A->items[2].kind, JsonValue::Bool);
    EXPECT_EQ(A->items[3].kind, JsonValue::Null);
    EXPECT_EQ(A->items[4].text, "x\"\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_TRUE(V.Get("b")->IsObject());
    EXPECT_EQ(V.Get("c"), nullptr);

    std::string Deep;
    for (int I = 0; I < 200000; ++I) Deep += "{\"k\":[";
    Deep += "0";
    for (int I = 0; I < 200000; ++I) Deep += "]}";
    ASSERT_TRUE(ParseJson(Deep, V, 1000000));
    EXPECT_FALSE(ParseJson(Deep, V, 1000));

    for (const char* Bad : {"", "{", "[1,]", "{\"a\" 1}", "[1] 2", "\"\\u12\"", "nul", "[1 2]"})
        EXPECT_FALSE(ParseJson(Bad, V)) << Bad;
}

// The large files of the memory tests: what qpdf reads in them, in both
// forms, over more pages than one object stream holds.
TEST(TestSupport, LargePdfIsACleanFileOfDistinctImagePages) {
    VPL_REQUIRE_TOOL("qpdf");
    TempDir Dir;
    for (bool ObjectStreams : {false, true}) {
        SCOPED_TRACE(ObjectStreams ? "object streams" : "table");
        const fs::path File = Dir / (ObjectStreams ? "objstm.pdf" : "table.pdf");
        WriteLargePdf(File, 250, ObjectStreams);
        EXPECT_GT(fs::file_size(File), 250 * static_cast<uintmax_t>(kLargePdfImageBytes));
        const CommandResult Check = RunCommand({"qpdf", "--check", File.string()});
        EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
        EXPECT_EQ(RunCommand({"qpdf", "--show-npages", File.string()}).out, "250\n");
        // Page 250: its content stream and image are objects 751 and 752.
        EXPECT_NE(RunCommand({"qpdf", "--show-object=751", "--filtered-stream-data", File.string()})
                      .out.find("% page 250"),
                  std::string::npos);
        const std::string Last =
            RunCommand({"qpdf", "--show-object=752", "--raw-stream-data", File.string()}).out;
        const std::string First =
            RunCommand({"qpdf", "--show-object=5", "--raw-stream-data", File.string()}).out;
        EXPECT_EQ(Last.size(), static_cast<size_t>(kLargePdfImageBytes));
        EXPECT_NE(Last, First);
        if (ObjectStreams) {
            const std::string XRef = RunCommand({"qpdf", "--show-xref", File.string()}).out;
            // The catalog, the page-tree node and every page dictionary.
            size_t Compressed = 0;
            for (size_t At = 0; (At = XRef.find(": compressed", At)) != std::string::npos; ++At)
                ++Compressed;
            EXPECT_EQ(Compressed, 252u);
        }
    }
}
