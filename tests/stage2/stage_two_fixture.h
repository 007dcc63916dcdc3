// The shipped "G2" in a fresh process, with helpers to reach it as the player does and
// to look at its elements. The music is made to loop, so that no track ends in the
// middle of a test, whatever the tracks' lengths.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame::testing {

inline constexpr float kDt = 1.0f / 60.0f;

class StageTwoFixture : public ::testing::Test {
 protected:
  virtual TestAppOptions Options() { return {}; }
  void SetUp() override {
    app_ = MakeTestApp(dir_.path(), Options());
    ASSERT_NE(app_, nullptr);
  }
  // Loads stage two and runs the frame of its set-up (its first tick runs there too).
  void Load(bool keep_music_looping = true) {
    app_->engine().LoadScreen("G2");
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "G2");
    if (keep_music_looping) KeepMusicLooping();
  }
  void KeepMusicLooping() {
    testing::KeepMusicLooping(*app_);
  }
  // Stores a stage-two balance and makes it durable, as a save period would.
  void StoreBalance(float balance) {
    app_->store().SetFloat("NowShizuku2", balance);
    app_->store().Save();
  }
  // Keeps the save period away from the next frames (or brings it due with 0).
  void SaveIn(float seconds) { app_->state().G2.PlusShizukuTime = seconds; }
  Element* E(const std::string& path) {
    return testing::FindElement(*app_, path);
  }
  bool Active(const std::string& path) {
    return testing::IsShown(*app_, path);
  }
  std::string Text(const std::string& path) { return E(path)->label()->text(); }
  float Stored() { return app_->store().GetFloat("NowShizuku2", -1.0f); }
  float Running() { return app_->state().G2.PointTime; }
  // Queues `n` taps on the tap area for the next frame's input step, then runs that frame.
  void TapArea(int n = 1) {
    Element* area = E("TapArea");
    ASSERT_NE(area, nullptr);
    for (int i = 0; i < n; ++i) app_->engine().Press(area);
    app_->Frame(kDt);
  }
  void RunHandler(const std::string& handler, const std::string& path) {
    ASSERT_TRUE(app_->engine().RunHandler(handler, *E(path))) << handler;
  }
  int ActiveCount(const std::string& stem, int n) {
    int count = 0;
    for (int i = 1; i <= n; ++i) count += Active(stem + std::to_string(i)) ? 1 : 0;
    return count;
  }

  TempDir dir_;
  std::unique_ptr<GameApp> app_;
};

}  // namespace ame::testing
