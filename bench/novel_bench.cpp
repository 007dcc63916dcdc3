// A novel line load: the reload of "Ame2" on a line of the longest length the script
// allows (47 characters), which the text painter lays out whole before the reveal, plus
// the first frame of that line drawn by the offscreen renderer.
//   build/bench/novel_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// Lines 3 and 4 of episode 1 are swapped for two different 47-character lines, loaded in
// turn. The painter caches layouts per label and checks the text, so a new label born at
// a freed one's address with the same text could reuse a layout; between the timed loads
// (timing paused) the label is drawn once with another text, so that every timed load
// lays its line out afresh (layouts_per_load shows it). The second benchmark reloads the
// same line without that step.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_game.h"
#include "app/game_app.h"
#include "app/window.h"
#include "platform/engine/element.h"
#include "platform/render/sdl_renderer.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_painter.h"
#include "story/story_script.h"

namespace {

// Two lines of exactly 47 characters, the opening bracket included.
const char* const kLongLines[2] = {
    "「雨の音って、ずっと聞いてると、だんだん自分の心臓の音みたいに聞こえてくるんだよね。ふしぎだね",
    "「ねえ、この雨がやんだら、どこへ行こうか。晴れた日の町も、きっと知らない顔をしてるんだろうね。",
};
constexpr int kLongLineIndex[2] = {3, 4};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped script with lines 3 and 4 of episode 1 replaced, loaded as the process's
// script before the game starts (the game then keeps it).
void LoadScriptWithLongLines(const std::string& dir) {
  std::string script = ReadAll(std::filesystem::path(AME_BUILD_DATA_DIR) / "assets/story/script.tsv");
  for (int k = 0; k < 2; ++k) {
    if (ame::Utf16FromUtf8(kLongLines[k]).size() != ame::kStoryMaxLineLength) {
      std::fprintf(stderr, "bench line %d is not %d characters\n", k, ame::kStoryMaxLineLength);
      std::exit(1);
    }
    const std::string head = "List01\t" + std::to_string(kLongLineIndex[k]) + "\t";
    const size_t at = script.find(head);
    const size_t end = script.find('\n', at);
    script.replace(at + head.size(), end - at - head.size(), kLongLines[k]);
  }
  const std::string path = dir + "/script.tsv";
  std::ofstream(path, std::ios::binary) << script;
  std::string error;
  if (!ame::AllNovel::Load(path, &error)) {
    std::fprintf(stderr, "bench script: %s\n", error.c_str());
    std::exit(1);
  }
}

struct NovelGame : ame::bench::BenchGame {
  NovelGame() : ame::bench::BenchGame(true, LoadScriptWithLongLines) {
    renderer = static_cast<ame::SdlRenderer*>(ame::bench::BenchGame::renderer);
    // Line 0 brings the music player in; then a few loads warm the glyph cache.
    app->state().StorySelect.StoryP = 1;
    app->state().NovelMode.Index = 0;
    app->engine().LoadScreen("Ame2");
    for (int i = 0; i < 300; ++i) app->Frame(1.0f / 60.0f);
    for (int i = 0; i < 4; ++i) Load(i % 2);
  }
  void Load(int which) {
    app->state().NovelMode.Index = kLongLineIndex[which];
    app->engine().LoadScreen("Ame2");
    app->Frame(1.0f / 60.0f);
  }
  // Draws the current label once with other text, so that no cached layout of a long line
  // is left under its address.
  void ForgetLayout() {
    if (ame::Element* line = app->engine().screen_root()->FindChildPath("AllText/qLabel")) {
      line->label()->SetText("「");
      app->Frame(1.0f / 60.0f);
    }
  }
  ame::SdlRenderer* renderer = nullptr;
};

void BM_NovelLongLineLoadPlusFirstFrame(benchmark::State& state) {
  NovelGame game;
  uint64_t layouts = 0;
  int which = 0;
  for (auto _ : state) {
    const uint64_t before = game.renderer->text().layouts_built();
    game.Load(which);
    layouts += game.renderer->text().layouts_built() - before;
    which ^= 1;
    state.PauseTiming();
    game.ForgetLayout();
    state.ResumeTiming();
  }
  state.counters["layouts_per_load"] =
      benchmark::Counter(static_cast<double>(layouts) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NovelLongLineLoadPlusFirstFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NovelSameLongLineReloadPlusFirstFrame(benchmark::State& state) {
  NovelGame game;
  const uint64_t layouts = game.renderer->text().layouts_built();
  for (auto _ : state) game.Load(0);
  state.counters["layouts_per_load"] = benchmark::Counter(
      static_cast<double>(game.renderer->text().layouts_built() - layouts) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NovelSameLongLineReloadPlusFirstFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A frame in the middle of a long line's reveal, for comparison with the load.
void BM_NovelRevealFrame(benchmark::State& state) {
  NovelGame game;
  game.Load(0);
  for (auto _ : state) {
    if (game.app->engine().screen_root()->FindChildPath("AllText/Usa")->active_self()) {
      state.PauseTiming();
      game.Load(0);
      state.ResumeTiming();
    }
    game.app->Frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_NovelRevealFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return ame::bench::RunBenchmarks(argc, argv); }
