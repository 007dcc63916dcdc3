// Stage-two taps: a frame of the shipped "G2" that delivers 1,000 taps on the tap area
// (each adds its drops, redraws the balance label, restarts the splash and the drop
// sound), beside the same frame with no taps. The frame must stay under 2 ms.
//   build/bench/stage_two_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench_game.h"
#include "app/game_app.h"
#include "app/window.h"
#include "platform/engine/element.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct StageTwoGame : ame::bench::BenchGame {
  explicit StageTwoGame(bool draw) : ame::bench::BenchGame(draw) {
    app->engine().LoadScreen("G2");
    for (int i = 0; i < 240; ++i) app->Frame(kDt);  // fade-in and popup done, glyphs cached
    tap_area = app->engine().FindPath("TapArea");
    if (tap_area == nullptr) {
      std::fprintf(stderr, "no tap area on G2\n");
      std::exit(1);
    }
    const ame::Box b = app->engine().WorldBox(*tap_area);
    tap_point = {b.x + b.w / 2, b.y + b.h * 0.6f};
  }
  ame::Element* tap_area = nullptr;
  ame::Vec2 tap_point{};
};

constexpr int kTaps = 1000;

// The taps as the controls get them: queued on the tap area for the frame's input step.
void TapFrame(benchmark::State& state, bool draw) {
  StageTwoGame game(draw);
  for (auto _ : state) {
    for (int i = 0; i < kTaps; ++i) game.app->engine().Press(game.tap_area);
    game.app->Frame(kDt);
  }
  state.counters["taps_per_frame"] = kTaps;
}

void BM_StageTwoThousandTapsFrameLogicOnly(benchmark::State& state) { TapFrame(state, false); }
BENCHMARK(BM_StageTwoThousandTapsFrameLogicOnly)->Unit(benchmark::kMicrosecond);

void BM_StageTwoThousandTapsFrameWithDrawing(benchmark::State& state) { TapFrame(state, true); }
// Game-thread time; Mesa's rasteriser threads are not counted (see frame_bench).
BENCHMARK(BM_StageTwoThousandTapsFrameWithDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame without taps, for the cost the taps add.
void BM_StageTwoFrameNoTaps(benchmark::State& state) {
  StageTwoGame game(false);
  for (auto _ : state) game.app->Frame(kDt);
}
BENCHMARK(BM_StageTwoFrameNoTaps)->Unit(benchmark::kMicrosecond);

void BM_StageTwoFrameNoTapsWithDrawing(benchmark::State& state) {
  StageTwoGame game(true);
  for (auto _ : state) game.app->Frame(kDt);
}
BENCHMARK(BM_StageTwoFrameNoTapsWithDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Taps at a point, as the pointer gives them: each finds the topmost control first.
void BM_StageTwoThousandPointerTapsFrameLogicOnly(benchmark::State& state) {
  StageTwoGame game(false);
  for (auto _ : state) {
    for (int i = 0; i < kTaps; ++i) game.app->engine().PressAt(game.tap_point);
    game.app->Frame(kDt);
  }
  state.counters["taps_per_frame"] = kTaps;
}
BENCHMARK(BM_StageTwoThousandPointerTapsFrameLogicOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return ame::bench::RunBenchmarks(argc, argv); }
