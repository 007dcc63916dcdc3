// The frames a player sees when something opens or changes on stage one, through each
// painter: the worst frame of each event beside an ordinary frame of the rain. Frames are
// paced as the game paces them (15.5 ms apart), so caches are as cold as a player's.
//   build/bench/frame_events_bench [software|gpu ...]      (default: both)
// Prints one table: event, worst frame (ms), and the ordinary frame's median and p99.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/script_runner.h"
#include "bench_game.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Events {
  explicit Events(const std::string& painter) : game(true, {}, painter, 1), run(*game.app, 1.0f / 60.0f) {}

  // Runs one script line and returns its wall time in ms; stops the program on a failure.
  double Line(const std::string& line) {
    const auto start = Clock::now();
    const ame::ScriptResult r = run.RunText(line, line);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!r.ok) ame::bench::BenchGame::Die(r.message);
    std::this_thread::sleep_for(std::chrono::microseconds(15500));
    return ms;
  }
  // The worst of the frame that `line` runs and the `after` frames that follow it.
  double Worst(const std::string& line, int after) {
    double worst = Line(line);
    for (int i = 0; i < after; ++i) worst = std::max(worst, Line("frames 1"));
    return worst;
  }

  ame::bench::BenchGame game;
  ame::ScriptRunner run;
};

void Measure(const std::string& painter) {
  Events e(painter);
  e.Line("store set NowShizuku float 100000");
  e.game.app->Start();
  e.game.app->Frame(1.0f / 60.0f);
  e.Line("tap Start");
  e.Line("frames 2");
  e.Line("settle");
  e.Line("wait 7");  // past the time a drawn size is kept without use
  std::vector<double> ordinary;
  for (int i = 0; i < 120; ++i) ordinary.push_back(e.Line("frames 1"));
  std::sort(ordinary.begin(), ordinary.end());
  const double median = ordinary[ordinary.size() / 2], p99 = ordinary[ordinary.size() * 99 / 100];
  std::vector<std::pair<std::string, double>> rows;
  rows.emplace_back("opening the shop", e.Worst("tap ShopOpen", 40));
  rows.emplace_back("a purchase and the reload after it", e.Worst("tap Shop/Botoru1", 40));
  e.Line("wait 1");  // the reload keeps the shop open
  rows.emplace_back("closing the shop", e.Worst("tap Shop/ShopClose", 40));
  rows.emplace_back("opening the settings", e.Worst("tap SettingOpen", 40));
  e.Line("tap Setting/SettingClose");
  e.Line("wait 1");
  // The fairy: frame by frame until it can be tapped.
  double fairy = 0, worst_wait = 0;
  for (int i = 0; i < 60 * 60; ++i) {
    fairy = e.Line("frames 1");
    worst_wait = std::max(worst_wait, fairy);
    if (e.run.RunText("expect handler Yousei yes", "fairy").ok) break;
  }
  fairy = std::max(fairy, e.Line("frames 1"));
  rows.emplace_back("a fairy appears (its first two frames)", fairy);
  rows.emplace_back("worst frame while waiting for the fairy (30 s)", worst_wait);
  rows.emplace_back("tapping the fairy (a reload)", e.Worst("tap-handler Yousei", 40));
  rows.emplace_back("the move to the episode list", e.Worst("tap StoryButton", 180));
  for (const auto& [event, ms] : rows)
    std::printf("| %s | %s | %.2f | %.2f | %.2f |\n", painter.c_str(), event.c_str(), ms, median, p99);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  std::vector<std::string> painters;
  for (int i = 1; i < argc; ++i) painters.emplace_back(argv[i]);
  if (painters.empty()) painters = {"software", "gpu"};
  std::printf("| painter | event | worst frame (ms) | ordinary frame, median (ms) | ordinary frame, p99 (ms) |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const std::string& p : painters) Measure(p);
  SDL_Quit();
  return 0;
}
