// Subsetted TrueType fonts made by the document (composite font, the subset
// embedded and deflated), in process:
//   Subset0/<set>  one NewSubsettedTrueTypeFont (Options 0) in a new document
//                  per iteration; the document's own set-up is not timed.
//   Grow4/<set>    an Options 4 font made from the set's first character and
//                  grown by AddToSubset(one new character, true) for every
//                  further one; counters give the constructor, the mean,
//                  slowest and last-quarter step, and one closing
//                  UpdateSubsettedFont(true).
// bench/truetype_subset.sh runs this beside hb-subset and fontTools on the
// same fonts and characters and prints the ratios.
//   bench_truetype_subset [--latin FILE] [--cjk FILE] [--grow-cjk N]
//                         [--latin-face NAME] [--cjk-face NAME] [benchmark flags]
//       FILE: UTF-8 text whose distinct characters are the set; without
//       --latin a built-in paragraph, without --cjk no CJK set.
//   bench_truetype_subset --make FACE FILE OPTIONS [OUT]
//       One font, as a program run for the script's per-process timing;
//       OUT receives the decoded FontFile2 and its stored (deflated) length
//       is printed. Exit 3 when the constructor returns null.
//   bench_truetype_subset --print-latin
//       Writes the built-in Latin paragraph (UTF-8), for the peers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/EngineServices.h"
#include "core/Objects.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "fonts/Font.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNullMessage =
    "NewSubsettedTrueTypeFont returned null (no TrueType subset constructor in this build)";

const char kLatinParagraph[] =
    "The quick brown fox jumps over the lazy dog while the committee, meeting in "
    "Lyon on 14 March, argued about budgets (roughly 2,750 euros) and schedules. "
    "Pendant ce temps, à Montréal, l'équipe a préparé un rapport détaillé : « Où "
    "sont passés les crédits ? » demanda Françoise, près de la fenêtre. Noël et "
    "Zoë répondirent qu'il fallait être patient; the answer, they said, would "
    "come quickly enough.";

// The distinct characters of Text in order of first appearance.
std::u16string Distinct(std::u16string_view Text) {
    std::vector<bool> Seen(65536, false);
    std::u16string Out;
    for (char16_t C : Text)
        if (!Seen[C]) {
            Seen[C] = true;
            Out += C;
        }
    return Out;
}

bool ReadCharacters(const std::string& Path, std::u16string& Out) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) return false;
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::u16string Text = velmo::UTF8ToWide(Bytes);
    std::erase_if(Text, [](char16_t C) { return C == u'\n' || C == u'\r'; });
    Out = Distinct(Text);
    return !Out.empty();
}

// A new document as the library makes one, with font compression on so the
// subset is deflated when the font is made.
std::unique_ptr<velmo::TPDFDocument> NewDocument() {
    static const std::unique_ptr<velmo::TPDFEngineServices> Services = velmo::MakeEngineServices();
    auto D = std::make_unique<velmo::TPDFDocument>(*Services);
    D->CreateBlank();
    D->FCompressFonts = 1;
    return D;
}

velmo::TPDFObject* Follow(velmo::TPDFObject* O) {
    for (int I = 0; I < 8; ++I) {
        auto* R = velmo::ObjAs<velmo::TPDFIndRef>(O);
        if (!R) break;
        O = R->Obj();
    }
    return O;
}

// The embedded font file of a composite font (or of a simple one).
velmo::TPDFStream* FontFile(velmo::TPDFFontBase* F) {
    using namespace velmo;
    auto* Dict = ObjAs<TPDFDictionary>(Follow(F->FIndRef));
    if (!Dict) return nullptr;
    if (auto* Kids = ObjAs<TPDFArray>(Follow(Dict->FindValueByKeyName("DescendantFonts", false))))
        if (Kids->Count() > 0)
            if (auto* Kid = ObjAs<TPDFDictionary>(Follow(Kids->GetItem(0)))) Dict = Kid;
    auto* Desc = ObjAs<TPDFDictionary>(Follow(Dict->FindValueByKeyName("FontDescriptor", false)));
    if (!Desc) return nullptr;
    return ObjAs<TPDFStream>(Follow(Desc->FindValueByKeyName("FontFile2", false)));
}

int Make(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: %s --make FACE FILE OPTIONS [OUT]\n", argv[0]);
        return 2;
    }
    std::u16string Chars;
    if (!ReadCharacters(argv[3], Chars)) {
        std::fprintf(stderr, "no characters in %s\n", argv[3]);
        return 2;
    }
    auto D = NewDocument();
    velmo::TPDFFontBase* F =
        D->NewSubsettedTrueTypeFont(velmo::UTF8ToWide(argv[2]), Chars, std::atoi(argv[4]));
    if (!F) {
        std::fprintf(stderr, "%s\n", kNullMessage);
        return 3;
    }
    if (argc == 6) {
        velmo::TPDFStream* S = FontFile(F);
        if (!S) {
            std::fprintf(stderr, "the font has no FontFile2\n");
            return 1;
        }
        const std::string Data = S->GetDecodedStream();
        std::ofstream(argv[5], std::ios::binary).write(Data.data(), std::streamsize(Data.size()));
        std::printf("%zu\n", S->Stream().size());
    }
    return 0;
}

struct TCharSet {
    std::string Face;
    std::u16string Chars;
};

void BM_Subset0(benchmark::State& State, const TCharSet* Set) {
    for (auto _ : State) {
        State.PauseTiming();
        auto D = NewDocument();
        State.ResumeTiming();
        velmo::TPDFFontBase* F =
            D->NewSubsettedTrueTypeFont(velmo::UTF8ToWide(Set->Face), Set->Chars, 0);
        if (!F) {
            State.SkipWithError(kNullMessage);
            break;
        }
        benchmark::DoNotOptimize(F);
        State.PauseTiming();
        D.reset();
        State.ResumeTiming();
    }
    State.counters["chars"] = double(Set->Chars.size());
}

void BM_Grow4(benchmark::State& State, const TCharSet* Set) {
    const std::u16string& Chars = Set->Chars;
    const size_t Steps = Chars.size() - 1;
    double Construct = 0, StepsTotal = 0, Slowest = 0, LastQuarter = 0, Update = 0;
    int64_t Runs = 0;
    std::vector<double> StepTimes(Steps);
    for (auto _ : State) {
        State.PauseTiming();
        auto D = NewDocument();
        State.ResumeTiming();
        auto T0 = Clock::now();
        velmo::TPDFFontBase* F =
            D->NewSubsettedTrueTypeFont(velmo::UTF8ToWide(Set->Face), Chars.substr(0, 1), 4);
        if (!F) {
            State.SkipWithError(kNullMessage);
            break;
        }
        Construct += std::chrono::duration<double>(Clock::now() - T0).count();
        for (size_t I = 0; I < Steps; ++I) {
            const auto S0 = Clock::now();
            F->AddToSubset(Chars.substr(I + 1, 1), true);
            StepTimes[I] = std::chrono::duration<double>(Clock::now() - S0).count();
        }
        T0 = Clock::now();
        F->UpdateSubsettedFont(true);
        Update += std::chrono::duration<double>(Clock::now() - T0).count();
        for (size_t I = 0; I < Steps; ++I) {
            StepsTotal += StepTimes[I];
            Slowest = std::max(Slowest, StepTimes[I]);
            if (I >= Steps - Steps / 4) LastQuarter += StepTimes[I];
        }
        ++Runs;
        State.PauseTiming();
        D.reset();
        State.ResumeTiming();
    }
    if (Runs == 0) return;
    const double N = double(Runs);
    State.counters["steps"] = double(Steps);
    State.counters["construct_ms"] = Construct / N * 1e3;
    State.counters["steps_ms"] = StepsTotal / N * 1e3;
    State.counters["step_us"] = Steps ? StepsTotal / N / double(Steps) * 1e6 : 0;
    State.counters["last_q_step_us"] = Steps / 4 ? LastQuarter / N / double(Steps / 4) * 1e6 : 0;
    State.counters["max_step_us"] = Slowest * 1e6;
    State.counters["update_ms"] = Update / N * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--make") return Make(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--print-latin") {
        std::fputs(kLatinParagraph, stdout);
        return 0;
    }

    TCharSet Latin{"Arial", Distinct(velmo::UTF8ToWide(kLatinParagraph))};
    TCharSet CJK{"WenQuanYi Zen Hei", {}};
    size_t GrowCJK = 300;
    std::vector<char*> Rest{argv[0]};
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        const bool HasValue = I + 1 < argc;
        if (A == "--latin" && HasValue) {
            if (!ReadCharacters(argv[++I], Latin.Chars)) {
                std::cerr << "no characters in " << argv[I] << "\n";
                return 2;
            }
        } else if (A == "--cjk" && HasValue) {
            if (!ReadCharacters(argv[++I], CJK.Chars)) {
                std::cerr << "no characters in " << argv[I] << "\n";
                return 2;
            }
        } else if (A == "--grow-cjk" && HasValue) {
            GrowCJK = size_t(std::max(0, std::atoi(argv[++I])));
        } else if (A == "--latin-face" && HasValue) {
            Latin.Face = argv[++I];
        } else if (A == "--cjk-face" && HasValue) {
            CJK.Face = argv[++I];
        } else {
            Rest.push_back(argv[I]);
        }
    }
    TCharSet GrowSet{CJK.Face, CJK.Chars.substr(0, std::min(GrowCJK, CJK.Chars.size()))};

    const std::string LatinName = "Latin" + std::to_string(Latin.Chars.size());
    benchmark::RegisterBenchmark(("Subset0/" + LatinName).c_str(), BM_Subset0, &Latin)
        ->Unit(benchmark::kMillisecond);
    if (!CJK.Chars.empty())
        benchmark::RegisterBenchmark(("Subset0/CJK" + std::to_string(CJK.Chars.size())).c_str(),
                                     BM_Subset0, &CJK)
            ->Unit(benchmark::kMillisecond);
    if (Latin.Chars.size() > 1)
        benchmark::RegisterBenchmark(("Grow4/" + LatinName).c_str(), BM_Grow4, &Latin)
            ->Unit(benchmark::kMillisecond);
    if (GrowSet.Chars.size() > 1)
        benchmark::RegisterBenchmark(("Grow4/CJK" + std::to_string(GrowSet.Chars.size())).c_str(),
                                     BM_Grow4, &GrowSet)
            ->Unit(benchmark::kMillisecond);

    int Argc = int(Rest.size());
    benchmark::Initialize(&Argc, Rest.data());
    if (benchmark::ReportUnrecognizedArguments(Argc, Rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
