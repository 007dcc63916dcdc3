// The real game for benchmarks: shipped screens and assets from the build, deterministic
// services, a throwaway save folder, and (when asked) the offscreen renderer.
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "app/window.h"

namespace ame::bench {

class BenchGame {
 public:
  // `before_start` runs with the save folder before the game starts (to prepare data that
  // the start reads, such as a script of its own). `painter`: the renderer's painter
  // ("software" or "gpu"); `seed`: the game's random draws (0: the default).
  explicit BenchGame(bool draw, const std::function<void(const std::string&)>& before_start = {},
                     const std::string& painter = "software", uint32_t seed = 0) {
    char tmpl[] = "/tmp/ame-bench-XXXXXX";
    save_dir = mkdtemp(tmpl);
    if (before_start) before_start(save_dir);
    AppOptions options;
    options.data_root = AME_BUILD_DATA_DIR;
    options.save_dir = save_dir;
    options.deterministic = true;
    options.echo_log = false;
    options.config.renderer = painter;
    if (seed != 0) options.seed = seed;
    std::string error;
    app = GameApp::Create(options, &error);
    if (!app) Die("cannot start: " + error);
    if (draw) {
      auto window = MakeWindowRenderer(*app, false, &error);
      if (!window) Die("no renderer: " + error);
      renderer = window.get();
      app->SetRenderer(std::move(window));
    }
  }
  ~BenchGame() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(save_dir, ec);
  }
  BenchGame(const BenchGame&) = delete;
  BenchGame& operator=(const BenchGame&) = delete;

  // Loads a screen and runs `frames` frames (fades finished, glyphs cached).
  void Warm(const std::string& screen, int frames) {
    app->engine().LoadScreen(screen);
    for (int i = 0; i < frames; ++i) app->Frame(1.0f / 60.0f);
  }

  [[noreturn]] static void Die(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
  }

  std::string save_dir;
  std::unique_ptr<GameApp> app;
  Renderer* renderer = nullptr;
};

// main() of a benchmark binary: SDL offscreen and silent, then Google Benchmark.
inline int RunBenchmarks(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}

}  // namespace ame::bench
