/*
 * Sets up advertising at start-up and then moves on to stage one. Both banners go through one
 * helper, which replaces the view held in a field of the shared game state; only the bottom one
 * reports a failed load. Each ad service may be absent, in which case its part is skipped and the
 * game still goes on.
 */
#include "ads/ads.h"

#include <algorithm>
#include <cmath>

#include "ads/rewarded_video.h"
#include "core/screens.h"
#include "platform/ads/ad_services.h"

namespace ame {

namespace {

// Destroys the banner the field refers to (the field keeps the old handle until it is
// replaced), then, unless advertising is off, makes and loads a new one.
void RequestBanner(Game& g, BannerViewHandle& field, const std::string& ad_unit_id, BannerPosition position,
                   bool report_failure) {
  BannerService* banners = g.services.banners;
  if (banners == nullptr) return;
  if (field != 0) banners->Destroy(field);
  // Tested after the old banner is destroyed, so with advertising off a request still removes what
  // was there.
  if (g.state.Ads.AdsF) return;

  Display& display = *g.services.display;
  int pixels = display.SafeAreaWidth();
  if (pixels <= 0) pixels = display.ScreenWidth();
  // Truncated toward zero, not rounded: 1080 pixels at 2.75 are 392 units.
  const double scale = banners->DeviceScale();
  // A zero, negative, infinite or NaN scale cannot be divided by usefully, so the pixels then
  // count as units.
  const double units = scale > 0.0 && std::isfinite(scale) ? static_cast<double>(pixels) / scale : pixels;
  // Converting a double outside the range of int is undefined, hence the clamp before the cast.
  const int width = static_cast<int>(std::trunc(std::clamp(units, -2147483648.0, 2147483647.0)));
  g.log().Line("requesting width: " + std::to_string(width));

  const BannerSize size = banners->AnchoredAdaptiveSize(width);
  field = banners->CreateView(ad_unit_id, size, position);
  // Registered before Load, so that a failure cannot arrive ahead of its handler. The callback
  // holds the game, not the component, because it may run after the start-up screen has gone.
  if (report_failure) {
    Game* game = &g;
    banners->OnLoadFailed(field, [game] { Ads::HandleAdFailedToLoad(*game); });
  }
  banners->Load(field);
}

}  // namespace

void Ads::Setup() {
  Game& g = game();
  if (g.services.banners != nullptr) g.services.banners->Start([] {});
  RequestBanner1();
  RequestBanner2(g);
  RewardedVideoService* videos = g.services.videos;
  if (videos != nullptr && videos->IsSupported()) videos->Initialize(g.config.video_game_id, /*test_mode=*/false);
  LoadScreen(g, Screen::Ame);
}

void Ads::RequestBanner1() {
  Game& g = game();
  RequestBanner(g, g.state.Ads.bannerView1, g.config.banner_bottom_id, BannerPosition::Bottom, true);
}

void Ads::RequestBanner2(Game& g) {
  RequestBanner(g, g.state.Ads.bannerView2, g.config.banner_top_id, BannerPosition::Top, false);
}

void Ads::HandleAdFailedToLoad(Game& g) { LoadScreen(g, Screen::Error); }

void Ads::DeleteInstance(Game& g) {
  BannerService* banners = g.services.banners;
  if (banners == nullptr) return;
  for (BannerViewHandle view : {g.state.Ads.bannerView1, g.state.Ads.bannerView2}) {
    banners->Hide(view);
    banners->Destroy(view);
  }
}

void RegisterAds(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<Ads>(components, game);
  RegisterRewardedVideoHandlers(game, handlers);
}

}  // namespace ame
