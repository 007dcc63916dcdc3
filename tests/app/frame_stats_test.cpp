// `ame --frame-stats FILE`: each line is one present with what its frame did, and the game
// binary writes it from the window loop and from a script.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "app/frame_stats.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::TempDir;

// A file that cannot be opened gives an empty list, so callers notice it by the lines they miss
// and not by an error.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FrameStatsTest, ALineHoldsTheTimeTheWorkAndWhatChanged) {
  // The counters start above zero so that a line printing totals instead of differences would
  // fail: saves going from 4 to 5 must read save=1, not save=5.
  FrameCounters before;
  before.saves = 4;
  before.loads = 2;
  before.prepared = 10;
  before.resampled = 1;
  before.tracks = 1;
  before.screen = "Ame";
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain function pointer; it edits the copy of
    // `before` that it is handed.
    void (*change)(FrameCounters*);
    const char* expected;
  };
  const Case cases[] = {
      {"nothing", [](FrameCounters*) {}, "1.250000 0.420 -"},
      {"a save", [](FrameCounters* c) { c->saves += 1; }, "1.250000 0.420 save=1"},
      {"two saves merged", [](FrameCounters* c) { c->saves += 2; }, "1.250000 0.420 save=2"},
      {"a screen load with its pictures",
       [](FrameCounters* c) {
         c->loads += 1;
         c->screen = "Shop";
         c->prepared += 7;
       },
       "1.250000 0.420 load=Shop prepare=7"},
      {"a picture resampled and a track",
       [](FrameCounters* c) {
         c->resampled += 1;
         c->tracks += 1;
       },
       "1.250000 0.420 resample=1 track=1"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that the changes of one do not add to the next.
    FrameCounters now = before;
    c.change(&now);
    // The time is given in seconds and printed with six decimals, the work is given in seconds and
    // printed in milliseconds: 0.00042 becomes 0.420.
    EXPECT_EQ(FrameStatsWriter::Line(1.25, 0.00042, before, now), c.expected) << c.name;
  }
}

TEST(FrameStatsTest, TheFileCountsFromTheFirstPresentAndEachFrameFromTheLast) {
  TempDir dir;
  const std::string path = dir.File("frames.txt");
  std::string error;
  {
    // The writer lives in this inner block so that it is destroyed, and its file closed, before
    // ReadLines opens the same path.
    std::unique_ptr<FrameStatsWriter> w = FrameStatsWriter::Open(path, &error);
    ASSERT_NE(w, nullptr) << error;
    FrameCounters c;
    c.screen = "Title";
    // Begin sets the counters that the first present is compared with: loads is still 0 here and 1
    // at the first present, hence load=Title on that line.
    w->Begin(c);
    c.loads = 1;
    w->AfterPresent(100.0, 0.003, c);
    c.saves = 1;
    w->AfterPresent(100.0167, 0.0005, c);
    // The counters are the same as in the call before, so the events column is a dash; the time is
    // 100.05 less the first present's 100.0.
    w->AfterPresent(100.05, 0.02, c);
    EXPECT_TRUE(w->ok());
  }
  EXPECT_EQ(ReadLines(path),
            (std::vector<std::string>{"# ame frame-stats 1", "# present_s work_ms events", "0.000000 3.000 load=Title",
                                      "0.016700 0.500 save=1", "0.050000 20.000 -"}));
}

TEST(FrameStatsTest, AFileThatCannotBeWrittenIsNamed) {
  TempDir dir;
  std::string error;
  EXPECT_EQ(FrameStatsWriter::Open(dir.File("no/such/folder/frames.txt"), &error), nullptr);
  EXPECT_NE(error.find("no/such/folder/frames.txt"), std::string::npos) << error;
}

using ShellRun = testing::CommandRun;
using testing::RunCommand;

// The assignments before the program's name are shell syntax, so the command must go through a
// shell. The trailing space lets callers append options directly.
const std::string kGame = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " AME_GAME_BINARY " ";
const std::string kScript = "python3 " AME_SOURCE_DIR "/tools/frame_stats.py ";

TEST(DriverFrameStatsTest, TheWindowLoopWritesAPresentAFrameFromTheTitleToAme) {
  TempDir dir;
  const std::string stats = dir.File("frames.txt");
  const ShellRun game = RunCommand(kGame + "--measure-startup --quit-after 1 --frame-stats " + stats + " --data-dir " +
                         dir.File("save"));
  ASSERT_EQ(game.status, 0) << game.output;
  const std::vector<std::string> lines = ReadLines(stats);
  ASSERT_GT(lines.size(), 30u);
  int title_loads = 0, ame_loads = 0;
  for (const std::string& line : lines) {
    // The comparison counts as 1 for a line with the load and 0 for the others.
    title_loads += line.find("load=Title") != std::string::npos;
    ame_loads += line.find("load=Ame") != std::string::npos;
  }
  EXPECT_EQ(title_loads, 1);
  EXPECT_EQ(ame_loads, 1);
  // About a second of frames after "Ame", paced by the loop itself (the offscreen window has
  // no vsync): never more than 60 a second, however fast the machine. A slow or loaded
  // machine only makes them fewer and longer, so no lower bound on their number is set.
  const ShellRun figures = RunCommand(kScript + stats + " --from-screen Ame --json");
  ASSERT_EQ(figures.status, 0) << figures.output;
  std::istringstream in(figures.output);
  // Both figures stay at -1 if the script prints no such key, and the checks below then fail
  // instead of passing on a default.
  long intervals = -1;
  double p50_ms = -1;
  for (std::string line; std::getline(in, line);) {
    // The JSON is searched line by line, not parsed, so a key and its value must share a line; the
    // number's conversion stops by itself at a comma.
    if (line.find("\"intervals\":") != std::string::npos) intervals = std::stol(line.substr(line.find(':') + 1));
    if (line.find("\"p50_ms\":") != std::string::npos) p50_ms = std::stod(line.substr(line.find(':') + 1));
  }
  EXPECT_GT(intervals, 0) << figures.output;
  // About a second at 60 a second makes some 60 intervals; 75 leaves room for a slightly longer
  // run, while a loop without pacing would go over it.
  EXPECT_LT(intervals, 75) << figures.output;
  // A frame at 60 a second lasts 16.7 ms, so 15 allows for some jitter in the median.
  EXPECT_GE(p50_ms, 15.0) << "frames are paced at 60 a second: " << figures.output;
}

TEST(DriverFrameStatsTest, AScriptedRunRecordsTheLoadsAndTheTrackItCauses) {
  TempDir dir;
  const std::string script = dir.File("go.ame");
  std::ofstream(script) << "tap Start\nframes 3\nexpect screen Ame\n";
  const std::string stats = dir.File("frames.txt");
  const ShellRun game =
      RunCommand(kGame + "--headless --script " + script + " --frame-stats " + stats + " --data-dir " + dir.File("save"));
  ASSERT_EQ(game.status, 0) << game.output;
  const std::vector<std::string> lines = ReadLines(stats);
  // Stays empty if no line has the load, and both searches below then fail.
  std::string ame_line;
  for (const std::string& line : lines)
    if (line.find("load=Ame") != std::string::npos) ame_line = line;
  EXPECT_NE(ame_line.find("prepare="), std::string::npos) << ame_line;
  EXPECT_NE(ame_line.find("track=1"), std::string::npos) << "the stage's music starts with it: " << ame_line;
  // The title frame, the tap's frame (notice and stage load) and three more.
  EXPECT_GE(lines.size(), 2u + 5u);
}

TEST(DriverFrameStatsTest, RealTimeIsOnlyForAScriptInAVisibleWindow) {
  const ShellRun run = RunCommand(kGame + "--headless --script /dev/null --real-time");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("--real-time is for a script in a visible window"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace ame
