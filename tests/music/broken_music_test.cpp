// Music files that cannot be played: each is reported once and counts as a track that
// plays silently for a track's length, so stage one neither reloads itself in every
// frame (a disk sync each time) nor loses the move to the episode list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/keys.h"
#include "support/test_app.h"

namespace ame {
namespace {

namespace fs = std::filesystem;
using testing::MakeTestApp;
using testing::RunFor;
using testing::Tap;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;

class BrokenMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped data, except that every music file holds something no player can read.
    const fs::path shipped = testing::ShippedDataRoot();
    const fs::path data = dir_.File("data");
    fs::create_directories(data / "assets" / "music");
    fs::create_directory_symlink(fs::absolute(shipped / "screens"), data / "screens");
    for (const auto& entry : fs::directory_iterator(shipped / "assets")) {
      if (entry.path().filename() == "music") continue;
      fs::create_directory_symlink(fs::absolute(entry.path()), data / "assets" / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(shipped / "assets" / "music")) {
      std::ofstream(data / "assets" / "music" / entry.path().filename()) << "this is not a sound file\n";
      ++music_files_;
    }
    ASSERT_GT(music_files_, 10);
    testing::TestAppOptions options;
    options.data_root = data.string();
    app_ = MakeTestApp(dir_.File("save"), options);
    ASSERT_NE(app_, nullptr);
    app_->engine().LoadScreen("Ame");
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "Ame");
  }

  // Log lines that report one music file, for every file that has any.
  std::map<std::string, int> ReportsPerFile() {
    std::map<std::string, int> reports;
    for (const std::string& line : app_->log().Lines()) {
      const size_t at = line.find("assets/music/");
      if (at == std::string::npos) continue;
      reports[line.substr(at, line.find_first_of(" ;", at) - at)] += 1;
    }
    return reports;
  }

  TempDir dir_;
  int music_files_ = 0;
  std::unique_ptr<GameApp> app_;
};

TEST_F(BrokenMusicTest, StageOneStaysPutAndSavesOnlyOncePerPeriod) {
  const uint64_t loads = app_->engine().loads();
  const uint64_t saves = app_->store().save_count();
  RunFor(*app_, 10.0);
  EXPECT_EQ(app_->engine().loads(), loads) << "no reload for a track that never played";
  // Ten save periods of the balance, nothing more.
  EXPECT_LE(app_->store().save_count() - saves, 11u);
  EXPECT_EQ(app_->store().GetInt("BGMSelect", -1), -1) << "no track end has happened yet";
  const std::map<std::string, int> reports = ReportsPerFile();
  EXPECT_EQ(reports.size(), 1u) << "only the track chosen for this visit is reported";
  for (const auto& [file, count] : reports) EXPECT_EQ(count, 1) << file;
}

TEST_F(BrokenMusicTest, TheMoveToTheEpisodeListStillComes) {
  RunFor(*app_, 1.0);
  Tap(*app_, "StoryButton");
  RunFor(*app_, 2.1);
  EXPECT_EQ(app_->engine().screen_name(), "Story");
}

TEST_F(BrokenMusicTest, ATrackThatCannotPlayEndsOnceAfterATracksLength) {
  const uint64_t loads = app_->engine().loads();
  RunFor(*app_, 89.0);
  EXPECT_EQ(app_->engine().loads(), loads);
  RunFor(*app_, 2.0);
  // The watcher saw the silent track end: one new random track, stored, and one reload.
  EXPECT_EQ(app_->engine().loads(), loads + 1);
  const int chosen = app_->store().GetInt("BGMSelect", -1);
  EXPECT_GE(chosen, 1);
  EXPECT_LE(chosen, 10);
  RunFor(*app_, 60.0);
  EXPECT_EQ(app_->engine().loads(), loads + 1);
  for (const auto& [file, count] : ReportsPerFile()) EXPECT_EQ(count, 1) << file << " is reported once";
}

}  // namespace
}  // namespace ame
