// Ads: the start-up component on "Title2". Its set-up starts the ad services, requests
// the banners and goes on to stage one.
#pragma once

#include "core/game.h"

namespace ame {

class Ads : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Ads";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void Setup() override;
};

void RegisterAds(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
