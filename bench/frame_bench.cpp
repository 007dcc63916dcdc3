// Frame costs on the shipped "Ame", through each painter: a frame with drawing (offscreen
// window, real pixels), the reload of the screen plus its first frame, and a frame without
// drawing.
//   build/bench/frame_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The GPU painter's rows also count where its CPU goes: building the draw list (build_us),
// queueing every step (submit_us), and SDL's flush into GL with the driver and the swap
// (present_us). Run with GALLIUM_NOOP=1 to make Mesa's GL a null driver: what is left is
// the painter's own work plus GL's bookkeeping, as on a phone whose GPU does the drawing.
#include "bench_game.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "platform/render/sdl_renderer.h"

namespace {

// The seed whose "Ame" draws the heavy rain (130 streaks) when loaded straight away.
constexpr uint32_t kHeavyRainSeed = 1;

// Stage one after its fades, with or without drawing.
struct BenchGame : ame::bench::BenchGame {
  // `phone`: a phone's 1080 x 1920 window instead of the desktop's 540 x 960.
  explicit BenchGame(bool draw, const std::string& painter = "software", bool phone = false)
      : ame::bench::BenchGame(draw, {}, painter, kHeavyRainSeed) {
    if (draw && phone) sdl()->SetWindowSize(1080, 1920);
    Warm("Ame", 180);
    // A track that ends reloads the screen, which draws its rain anew: the music loops here.
    if (ame::Element* music = app->engine().Find("音楽"))
      if (auto* source = music->GetComponentInChildren<ame::AudioSource>(); source && !source->loop()) {
        source->SetLoop(true);
        source->Stop();
        source->Play();
      }
  }
  ame::SdlRenderer* sdl() { return static_cast<ame::SdlRenderer*>(renderer); }
  bool heavy_rain() {
    const ame::Element* heavy = app->engine().Find("Ame2");
    return heavy != nullptr && heavy->active_self();
  }
};

// Where the GPU painter's CPU went, per frame.
struct GpuShare {
  double build = 0, submit = 0, present = 0;
  void Add(ame::SdlRenderer* r) {
    if (r->gpu() == nullptr) return;
    build += r->last_build_seconds();
    submit += r->gpu()->last_frame_times().submit;
    present += r->gpu()->last_frame_times().present;
  }
  void Report(benchmark::State& state, ame::SdlRenderer* r) const {
    if (r->gpu() == nullptr) return;
    const double n = static_cast<double>(state.iterations());
    state.counters["build_us"] = build / n * 1e6;
    state.counters["submit_us"] = submit / n * 1e6;
    state.counters["present_us"] = present / n * 1e6;
  }
};

void BM_AmeFrameWithDrawing(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter);
  ame::SdlRenderer* renderer = game.sdl();
  double painted = 0;
  GpuShare share;
  for (auto _ : state) {
    game.app->Frame(1.0f / 60.0f);
    painted += static_cast<double>(renderer->painted_pixels());
    share.Add(renderer);
  }
  // Share of the window painted again per frame: the rain's rectangles (the GPU paints all).
  if (renderer->gpu() == nullptr)
    state.counters["painted_share"] = painted / static_cast<double>(state.iterations()) /
                                      (renderer->mapping().window_w * renderer->mapping().window_h);
  state.counters["heavy_rain"] = game.heavy_rain() ? 1 : 0;
  state.counters["steps"] = static_cast<double>(renderer->draw_list().steps.size());
  share.Report(state, renderer);
}
// CPU here is the game thread's own time (logic and painting).
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawing, software, "software")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawing, gpu, "gpu")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame with the CPU of the whole process (the audio thread and, for the GPU
// painter, the GL driver's threads included).
void BM_AmeFrameWithDrawingProcessCpu(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter);
  for (auto _ : state) game.app->Frame(1.0f / 60.0f);
}
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawingProcessCpu, software, "software")
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawingProcessCpu, gpu, "gpu")
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Frames as the game paces them, ~16 ms apart: the caches have cooled in between, which
// is what a player's machine pays for each frame (the pause is not counted).
void BM_AmeFrameWithDrawingPaced(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter);
  GpuShare share;
  for (auto _ : state) {
    game.app->Frame(1.0f / 60.0f);
    state.PauseTiming();
    share.Add(game.sdl());
    std::this_thread::sleep_for(std::chrono::microseconds(15500));
    state.ResumeTiming();
  }
  share.Report(state, game.sdl());
}
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawingPaced, software, "software")->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawingPaced, gpu, "gpu")->Unit(benchmark::kMicrosecond)->Iterations(300);

// Paced frames with every cache cold, as they are when the machine's other work had the
// core in between: 64 MiB are touched between two frames instead of sleeping, so each frame
// starts from the same state and the timing moves by a few per cent, not by half. What it
// ranks is how much memory a frame reaches for.
void BM_AmeFrameColdCaches(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter);
  std::vector<uint64_t> other(size_t{8} << 20);
  uint64_t sum = 0;
  for (auto _ : state) {
    game.app->Frame(1.0f / 60.0f);
    state.PauseTiming();
    for (size_t i = 0; i < other.size(); i += 8) sum += ++other[i];  // a cache line each
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK_CAPTURE(BM_AmeFrameColdCaches, software, "software")->Unit(benchmark::kMicrosecond)->Iterations(300);

// The same at a phone's 1080 x 1920.
void BM_AmeFrameWithDrawingPacedPhone(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter, true);
  GpuShare share;
  for (auto _ : state) {
    game.app->Frame(1.0f / 60.0f);
    state.PauseTiming();
    share.Add(game.sdl());
    std::this_thread::sleep_for(std::chrono::microseconds(15500));
    state.ResumeTiming();
  }
  share.Report(state, game.sdl());
}
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawingPacedPhone, software, "software")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_AmeFrameWithDrawingPacedPhone, gpu, "gpu")->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_AmeFrameLogicOnly(benchmark::State& state) {
  BenchGame game(false);
  for (auto _ : state) game.app->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_AmeFrameLogicOnly)->Unit(benchmark::kMicrosecond);

void BM_AmeReloadPlusFirstFrame(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter);
  for (auto _ : state) {
    game.app->engine().LoadScreen("Ame");
    game.app->Frame(1.0f / 60.0f);
  }
}
BENCHMARK_CAPTURE(BM_AmeReloadPlusFirstFrame, software, "software")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AmeReloadPlusFirstFrame, gpu, "gpu")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The screen's first second: its fade from black, each frame the frame kept under the veil
// with the veil over it. Time per frame of that second.
void BM_AmeFadeInFrame(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter);
  constexpr int kFadeFrames = 60;
  for (auto _ : state) {
    state.PauseTiming();
    game.app->engine().LoadScreen("Ame");
    game.app->Frame(1.0f / 60.0f);
    state.ResumeTiming();
    for (int i = 1; i < kFadeFrames; ++i) game.app->Frame(1.0f / 60.0f);
  }
  state.SetItemsProcessed(state.iterations() * (kFadeFrames - 1));
  state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * (kFadeFrames - 1)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (game.sdl()->gpu() == nullptr) state.counters["veil_frames"] = static_cast<double>(game.sdl()->veil_frames());
}
BENCHMARK_CAPTURE(BM_AmeFadeInFrame, software, "software")->Unit(benchmark::kMillisecond);

void BM_AmeReloadPlusFirstFramePhone(benchmark::State& state, const char* painter) {
  BenchGame game(true, painter, true);
  for (auto _ : state) {
    game.app->engine().LoadScreen("Ame");
    game.app->Frame(1.0f / 60.0f);
  }
}
BENCHMARK_CAPTURE(BM_AmeReloadPlusFirstFramePhone, software, "software")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AmeReloadPlusFirstFramePhone, gpu, "gpu")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return ame::bench::RunBenchmarks(argc, argv); }
