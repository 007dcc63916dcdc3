// Shop: the stage-one shop panel. Its set-up shows the element of each line's current
// tier and writes the line's label; the purchases move a line up one tier.
#pragma once

#include "core/game.h"
#include "upgrades/shop_panel.h"

namespace ame {

class Shop : public GameComponent, public ShopPanelRefs {
 public:
  static constexpr const char* kTypeName = "Shop";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;
};

// The 33 purchase handlers, by name ("Botoru1" ... "BuyDoga13"), and the Shop component.
void RegisterStageOneShop(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
