// The save folder as the player meets it: a second copy of the game on the same folder
// stops with a clear message and status 2; while saves fail, a notice in Japanese stays
// over every screen until a save succeeds again (drawn by the real renderer).
#include <SDL.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/save_notice.h"
#include "platform/render/sdl_renderer.h"
#include "platform/store/sqlite_progress_store.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::TempDir;

TEST(SaveFolder, ASecondCopyOfTheGameStopsWithStatusTwo) {
  TempDir dir;
  const std::string save = dir.File("save");
  Log log;
  log.set_echo(false);
  std::string error;
  auto first = OpenSqliteProgressStore(save, log, &error);  // the first copy, holding the folder
  ASSERT_TRUE(first) << error;
  const std::string out = dir.File("out.txt");
  const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(AME_GAME_BINARY) +
                              "' --headless --script /dev/null --data-dir '" + save + "' > '" + out + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("another copy of the game is using the save folder"), std::string::npos) << text.str();

  first.reset();  // once the first copy has closed, the game starts
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// Saves fail while another program holds the database's write lock.
class SaveNoticeRender : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
    std::string error;
    renderer_ = testing::AttachOffscreenRenderer(*app_, &error);
    ASSERT_NE(renderer_, nullptr) << error;
    app_->Start();
    app_->Frame(kDt);
  }

  // Frames with real time passing, until `done` or a few seconds.
  bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      if (done()) return true;
      app_->Frame(kDt);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  static constexpr float kDt = 1.0f / 60.0f;
  TempDir dir_;
  std::unique_ptr<GameApp> app_;
  SdlRenderer* renderer_ = nullptr;
};

TEST_F(SaveNoticeRender, ShownOverEveryScreenWhileSavesFailAndGoneAfterOneSucceeds) {
  ProgressStore& store = app_->store();
  EXPECT_FALSE(app_->save_notice().shown());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_.path() + "/progress.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store.SetInt("Yosei", 100);
  store.Save();
  ASSERT_TRUE(FramesUntil([&] { return app_->save_notice().shown(); })) << "no notice while saves fail";
  const std::string out_dir = std::string(AME_TEST_BINARY_DIR) + "/save-notice";
  std::filesystem::create_directories(out_dir);
  for (const char* screen : {"Ame", "Story", "G2"}) {
    app_->engine().LoadScreen(screen);
    testing::RunFor(*app_, 1.5);  // past the fade-in; the stage's own saves fail as well
    ASSERT_EQ(app_->engine().screen_name(), screen);
    EXPECT_TRUE(app_->save_notice().shown()) << screen;
    Element* title = app_->engine().Find("SaveNotice");
    ASSERT_NE(title, nullptr) << screen;
    EXPECT_TRUE(app_->engine().OnScreen(*title)) << screen;
    ASSERT_TRUE(renderer_->SaveScreenshot(out_dir + "/" + screen + ".png")) << screen;
  }
  // Find the band's pixels: the notice's dark red over the screen.
  std::vector<uint32_t> argb;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer_->ReadFrame(&argb, &w, &h));
  const ScreenMapping m = renderer_->mapping();
  const Box band = app_->engine().WorldBox(*app_->save_notice().OverlayRoot()->children()[0]);
  const int x = static_cast<int>(m.X(band.x + 20)), y = static_cast<int>(m.Y(band.y + 5));
  const uint32_t p = argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  EXPECT_GT(static_cast<int>((p >> 16) & 0xFF), 2 * static_cast<int>(p & 0xFF)) << std::hex << p;

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_TRUE(FramesUntil([&] { return !app_->save_notice().shown(); })) << "the notice stayed after a save worked";
  EXPECT_TRUE(store.Flush());
}

}  // namespace
}  // namespace ame
