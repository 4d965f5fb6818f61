// A layout loop on the public class: N short lines drawn on one page, each
// drawing call followed by a call that is not the content writer's own (the
// page's height, as a layout loop asks before placing the next line). Such a
// call brings the open page up to date first, so its cost grows with what
// was drawn since the last one, not with the page.
//   BM_DrawOnly          the N lines alone (the reference)
//   BM_DrawThenHeight    each line followed by PageHeight()
//   BM_DrawThenTwoCalls  each line followed by PageHeight() and PageCount()
// Run with N = 10,000 and 40,000: a loop that stays linear takes about four
// times as long for the larger N, as the reference does.
#include <benchmark/benchmark.h>

#include <cstdint>

#include <velmopdf/VelmoPDF.h>

namespace {

enum class TAfter { Nothing, Height, HeightAndCount };

void DrawLines(benchmark::State& State, TAfter After) {
    const int32_t N = static_cast<int32_t>(State.range(0));
    for (auto _ : State) {
        velmo::TVelmoPDF Lib;
        double Sum = 0;
        for (int32_t i = 0; i < N; ++i) {
            const double Y = 50 + (i % 700);
            Lib.DrawLine(72, Y, 540, Y);
            if (After != TAfter::Nothing) Sum += Lib.PageHeight();
            if (After == TAfter::HeightAndCount) Sum += Lib.PageCount();
        }
        benchmark::DoNotOptimize(Sum);
        benchmark::DoNotOptimize(Lib.SaveToString().size());
    }
    State.SetItemsProcessed(State.iterations() * N);
}

void BM_DrawOnly(benchmark::State& State) { DrawLines(State, TAfter::Nothing); }
void BM_DrawThenHeight(benchmark::State& State) { DrawLines(State, TAfter::Height); }
void BM_DrawThenTwoCalls(benchmark::State& State) { DrawLines(State, TAfter::HeightAndCount); }

}  // namespace

BENCHMARK(BM_DrawOnly)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawThenHeight)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawThenTwoCalls)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
