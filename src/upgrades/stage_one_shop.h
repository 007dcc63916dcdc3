// Shop: the stage-one shop panel. Its set-up shows the element of each line's current
// tier and writes the line's label; the purchases move a line up one tier.
#pragma once

#include <map>
#include <string>

#include "core/game.h"

namespace ame {

class Shop : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Shop";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;

  Element* Tier(std::string_view element_name) const;
  TextLabel* Label(std::string_view field) const;

 private:
  std::map<std::string, Element*, std::less<>> tiers_;
  std::map<std::string, TextLabel*, std::less<>> labels_;
};

// The 33 purchase handlers, by name ("Botoru1" ... "BuyDoga13"), and the Shop component.
void RegisterStageOneShop(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
