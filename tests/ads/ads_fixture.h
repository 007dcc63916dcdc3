// The real game on its shipped screens with our desktop ad services, as the start-up
// path meets them: "Title2" runs Ads, which requests the banners and goes on to "Ame".
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/desktop_ads.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {

class AdsFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  using View = DesktopBannerService::ViewInfo;

  void Open(Config config = {}) {
    testing::TestAppOptions options;
    options.config = config;
    app_.reset();  // one process at a time on the save folder
    app_ = testing::MakeTestApp(dir_.path(), options);
    ASSERT_NE(app_, nullptr);
  }
  // One pass of the start-up path: the frame that sets "Title2" up (Ads runs there and
  // asks for "Ame"), then the frame that loads "Ame".
  void StartUp() {
    app_->engine().LoadScreen("Title2");
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "Title2");
    app_->Frame(kDt);
  }
  // Waits (in real time, game time standing still) until the services have answered and
  // their answers have run, as the scripted driver's `settle` does.
  void Settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (app_->engine().HasPendingWork() && std::chrono::steady_clock::now() < deadline) {
      app_->Frame(0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(app_->engine().HasPendingWork()) << "the ad services did not answer";
    app_->Frame(0.0f);
  }
  // Stage one's music loops, so that no track ends (and reloads the screen) mid-test.
  void LoopMusic() {
    testing::KeepMusicLooping(*app_);
  }

  std::vector<View> Views(BannerPosition position) const {
    std::vector<View> out;
    for (const View& v : app_->banners().Views())
      if (v.position == position) out.push_back(v);
    return out;
  }
  int WidthLines() const {
    int n = 0;
    for (const std::string& line : app_->log().Lines()) n += line.rfind("requesting width: ", 0) == 0 ? 1 : 0;
    return n;
  }
  Element* E(const std::string& path) const {
    Element* e = app_->engine().FindPath(path);
    EXPECT_NE(e, nullptr) << path;
    return e;
  }
  bool Active(const std::string& path) const {
    Element* e = app_->engine().FindPath(path);
    return e != nullptr && e->ActiveInHierarchy();
  }
  std::string Text(const std::string& path) const { return E(path)->label()->text(); }

  testing::TempDir dir_;
  std::unique_ptr<GameApp> app_;
};

}  // namespace ame
