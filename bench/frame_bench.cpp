// Frame costs on the shipped "Ame": a frame with drawing (offscreen renderer, real
// pixels), the reload of the screen plus its first frame, and a frame without drawing.
//   build/bench/frame_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "bench_game.h"

#include <chrono>
#include <thread>

#include "platform/render/sdl_renderer.h"

namespace {

// Stage one after its fades, with or without drawing.
struct BenchGame : ame::bench::BenchGame {
  explicit BenchGame(bool draw) : ame::bench::BenchGame(draw) { Warm("Ame", 180); }
};

void BM_AmeFrameWithDrawing(benchmark::State& state) {
  BenchGame game(true);
  auto* renderer = static_cast<ame::SdlRenderer*>(game.renderer);
  double painted = 0;
  for (auto _ : state) {
    game.app->Frame(1.0f / 60.0f);
    painted += static_cast<double>(renderer->painted_pixels());
  }
  // Share of the window painted again per frame: the rain's rectangles.
  state.counters["painted_share"] =
      painted / static_cast<double>(state.iterations()) / (renderer->mapping().window_w * renderer->mapping().window_h);
}
// CPU here is the game thread's own time (logic and painting).
BENCHMARK(BM_AmeFrameWithDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame with the CPU of the whole process (the audio thread included).
void BM_AmeFrameWithDrawingProcessCpu(benchmark::State& state) {
  BenchGame game(true);
  for (auto _ : state) game.app->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_AmeFrameWithDrawingProcessCpu)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

// Frames as the game paces them, ~16 ms apart: the caches have cooled in between, which
// is what a player's machine pays for each frame (the pause is not counted).
void BM_AmeFrameWithDrawingPaced(benchmark::State& state) {
  BenchGame game(true);
  for (auto _ : state) {
    game.app->Frame(1.0f / 60.0f);
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(15500));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AmeFrameWithDrawingPaced)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_AmeFrameLogicOnly(benchmark::State& state) {
  BenchGame game(false);
  for (auto _ : state) game.app->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_AmeFrameLogicOnly)->Unit(benchmark::kMicrosecond);

void BM_AmeReloadPlusFirstFrame(benchmark::State& state) {
  BenchGame game(true);
  for (auto _ : state) {
    game.app->engine().LoadScreen("Ame");
    game.app->Frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_AmeReloadPlusFirstFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return ame::bench::RunBenchmarks(argc, argv); }
