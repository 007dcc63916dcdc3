// Shop2: the stage-two shop panel. Its set-up shows the element of each line's current
// tier, writes the line's label and the drops-per-second label; the purchases move a
// line to a fixed tier and pay for it with stage-two drops.
#pragma once

#include <array>

#include "core/game.h"
#include "upgrades/stage_two_ladders.h"
#include "upgrades/shop_panel.h"

namespace ame {

class Shop2 : public GameComponent, public ShopPanelRefs {
 public:
  static constexpr const char* kTypeName = "Shop2";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

 private:
  std::array<Element*, kVideo2Elements> video_{};  // DogaKokoku1..9: screen data only
};

// The 20 purchase handlers ("Botoru21" ... "Push212") and the Shop2 component.
void RegisterStageTwoShop(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
