// Ame: the controller of stage one.
#pragma once

#include "core/game.h"

namespace ame {

class Ame : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Ame";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void Setup() override;
  void Tick(float dt) override;

 private:
  float time = 2.0f;  // countdown of the move to the episode list
};

void RegisterStageOne(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
