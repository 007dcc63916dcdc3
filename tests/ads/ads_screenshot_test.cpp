// The ads as the renderer draws them on the offscreen driver: the house banners in the
// bands at the top and the bottom over stage one, and the rain clip over everything. The
// pictures go to <build>/tests/ads-screens/.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "ads/ads_fixture.h"
#include "platform/render/sdl_renderer.h"

namespace ame {
namespace {

struct Rgb {
  int r, g, b;
  bool Near(const Rgb& o, int tolerance = 6) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

constexpr Rgb kBannerBack{242, 247, 255};  // the house banner's ground
constexpr Rgb kMarkOrange{230, 133, 41};    // the "広告" mark

class AdsScreenshotTest : public AdsFixture {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Open();
    std::string error;
    renderer_ = testing::AttachOffscreenRenderer(*app_, &error);
    ASSERT_NE(renderer_, nullptr) << error;
    out_ = std::string(AME_TEST_BINARY_DIR) + "/ads-screens";
    std::filesystem::create_directories(out_);
  }
  // The colour of the last frame at a point of the layout.
  Rgb At(float x, float y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer_->ReadFrame(&px, &w, &h));
    const ScreenMapping m = renderer_->mapping();
    const int wx = static_cast<int>(m.X(x)), wy = static_cast<int>(m.Y(y));
    const uint32_t p = px[static_cast<size_t>(wy) * static_cast<size_t>(w) + static_cast<size_t>(wx)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }
  void Save(const std::string& name) { ASSERT_TRUE(renderer_->SaveScreenshot(out_ + "/" + name)); }

  SdlRenderer* renderer_ = nullptr;
  std::string out_;
};

TEST_F(AdsScreenshotTest, HouseBannersFillTheirBandsOnceLoadedAndTheClipCoversEverything) {
  app_->banners().HoldAnswers(true);
  StartUp();
  LoopMusic();
  app_->Frame(kDt);
  // Before the service has answered, the bands show stage one itself.
  EXPECT_FALSE(At(540, 8).Near(kBannerBack)) << At(540, 8);
  app_->banners().HoldAnswers(false);
  Settle();
  app_->Frame(kDt);
  Save("banners.png");
  EXPECT_TRUE(At(540, 8).Near(kBannerBack)) << At(540, 8);
  EXPECT_TRUE(At(540, 1912).Near(kBannerBack)) << At(540, 1912);
  EXPECT_TRUE(At(976, 18).Near(kMarkOrange)) << "top mark " << At(976, 18);
  EXPECT_TRUE(At(976, 1920 - 150 + 18).Near(kMarkOrange)) << "bottom mark " << At(976, 1788);
  // Just below the top band is stage one again.
  EXPECT_FALSE(At(540, 160).Near(kBannerBack)) << At(540, 160);

  app_->videos().Show("rewardedVideo", [](int) {});
  testing::RunFor(*app_, 2.0);
  Save("video.png");
  EXPECT_FALSE(At(540, 8).Near(kBannerBack)) << "the clip covers the banners " << At(540, 8);
  EXPECT_FALSE(At(540, 1912).Near(kBannerBack)) << At(540, 1912);
  EXPECT_TRUE(At(60, 70).Near(kMarkOrange)) << "the clip's own mark " << At(60, 70);
  testing::Tap(*app_, "AdSkip");
  app_->Frame(kDt);
  EXPECT_TRUE(At(540, 8).Near(kBannerBack)) << At(540, 8);
}

}  // namespace
}  // namespace ame
