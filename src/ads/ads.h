// Ads: the start-up component on "Title2". Its set-up starts the ad services, requests
// the bottom and the top banner and goes on to stage one. The banners belong to the
// banner service and stay on the display over every screen until they are destroyed.
#pragma once

#include "core/game.h"

namespace ame {

class Ads : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Ads";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void Setup() override;

  // (Re)creates and loads the bottom banner; its load failure leads to "Error".
  void RequestBanner1();
  // (Re)creates and loads the top banner; its failure is ignored.
  static void RequestBanner2(Game& game);
  // The bottom banner's load-failure notice. It uses nothing of the start-up screen, so
  // it still works long after that screen has gone.
  static void HandleAdFailedToLoad(Game& game);
  // Hides and destroys both banners.
  static void DeleteInstance(Game& game);
};

void RegisterAds(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
