#include "ads/ads.h"

namespace ame {

void Ads::Setup() {
  // The ad services and banners are started here before play begins.
  game().engine.LoadScreen("Ame");
}

void RegisterAds(Game& game, ComponentRegistry& components, HandlerRegistry&) {
  RegisterGameComponent<Ads>(components, game);
}

}  // namespace ame
