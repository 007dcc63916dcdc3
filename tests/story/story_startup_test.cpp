// The game refuses to start on a broken story script, naming the list and the index, and
// starts on the shipped one. The game binary runs on a copy of the shipped data whose
// script has one rule broken, in a process of its own (the script is read once per process).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_app.h"

namespace ame {
namespace {

namespace fs = std::filesystem;
using testing::ShippedDataRoot;
using testing::TempDir;

using GameRun = testing::CommandRun;

GameRun RunGame(const std::string& data_root, const std::string& work) {
  return testing::RunCommand("AME_DATA_ROOT='" + data_root + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                             std::string(AME_GAME_BINARY) + "' --headless --script /dev/null --data-dir '" + work +
                             "/save'");
}

// A data folder that shares everything with the shipped one but the script.
std::string DataWithScript(const TempDir& dir, const std::string& script) {
  const fs::path shipped(ShippedDataRoot());
  const fs::path root = fs::path(dir.path()) / "data";
  fs::create_directories(root / "assets" / "story");
  fs::create_directory_symlink(shipped / "screens", root / "screens");
  for (const auto& entry : fs::directory_iterator(shipped / "assets")) {
    if (entry.path().filename() == "story") continue;
    fs::create_symlink(entry.path(), root / "assets" / entry.path().filename());
  }
  std::ofstream(root / "assets" / "story" / "script.tsv", std::ios::binary) << script;
  return root.string();
}

std::string ShippedScript() {
  std::ifstream in(fs::path(ShippedDataRoot()) / "assets" / "story" / "script.tsv", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// This run opens the offscreen renderer, hence its name.
TEST(StoryStartupRenderTest, TheGameStartsOnTheShippedScript) {
  TempDir dir;
  const GameRun run = RunGame(DataWithScript(dir, ShippedScript()), dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(StoryStartupTest, ABrokenScriptStopsTheGameWithTheListAndIndex) {
  std::string script = ShippedScript();
  const std::string line = "List03\t4\t「";
  const size_t at = script.find(line);
  ASSERT_NE(at, std::string::npos);
  script.insert(at + line.size(), "」");  // a closing bracket in a spoken line
  TempDir dir;
  const GameRun run = RunGame(DataWithScript(dir, script), dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("cannot start: story script:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("List03 index 4"), std::string::npos) << run.output;
}

TEST(StoryStartupTest, AMissingScriptStopsTheGame) {
  TempDir dir;
  const std::string root = DataWithScript(dir, "");
  fs::remove(fs::path(root) / "assets" / "story" / "script.tsv");
  const GameRun run = RunGame(root, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("script.tsv"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace ame
