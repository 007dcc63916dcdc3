// Frame costs on the shipped "Ame": a frame with drawing (offscreen renderer, real
// pixels), the reload of the screen plus its first frame, and a frame without drawing.
//   build/bench/frame_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/game_app.h"
#include "app/window.h"

namespace {

struct BenchGame {
  BenchGame(bool draw) {
    char tmpl[] = "/tmp/ame-bench-XXXXXX";
    save_dir = mkdtemp(tmpl);
    ame::AppOptions options;
    options.data_root = AME_BUILD_DATA_DIR;
    options.save_dir = save_dir;
    options.deterministic = true;
    options.echo_log = false;
    std::string error;
    app = ame::GameApp::Create(options, &error);
    if (!app) {
      std::fprintf(stderr, "cannot start: %s\n", error.c_str());
      std::exit(1);
    }
    if (draw) {
      auto renderer = ame::MakeWindowRenderer(*app, false, &error);
      if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", error.c_str());
        std::exit(1);
      }
      app->SetRenderer(std::move(renderer));
    }
    app->engine().LoadScreen("Ame");
    for (int i = 0; i < 180; ++i) app->Frame(1.0f / 60.0f);  // fades done, glyphs cached
  }
  ~BenchGame() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(save_dir, ec);
  }
  std::string save_dir;
  std::unique_ptr<ame::GameApp> app;
};

void BM_AmeFrameWithDrawing(benchmark::State& state) {
  BenchGame game(true);
  for (auto _ : state) game.app->Frame(1.0f / 60.0f);
}
// CPU here is the game thread's own time (logic and issuing the draw); Mesa's software
// rasteriser threads are not counted.
BENCHMARK(BM_AmeFrameWithDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame with the CPU of the whole process, rasteriser threads included.
void BM_AmeFrameWithDrawingProcessCpu(benchmark::State& state) {
  BenchGame game(true);
  for (auto _ : state) game.app->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_AmeFrameWithDrawingProcessCpu)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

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

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
