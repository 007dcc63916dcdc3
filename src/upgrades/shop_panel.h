// What both shop panels find by name on their screen: the element of every tier of every
// line, and the labels of the lines.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/game.h"
#include "upgrades/stage_one_ladders.h"

namespace ame {

class ShopPanelRefs {
 public:
  Element* Tier(std::string_view element_name) const;
  TextLabel* Label(std::string_view field) const;
  // The balance label inside the panel ("Balance"): the gauge is hidden while shopping.
  void ShowBalance(float balance);

 protected:
  // Every tier element of the ladder, each required.
  void VisitTiers(FieldVisitor& f, const ValueLadder& ladder);
  void VisitTier(FieldVisitor& f, std::string_view element);
  void VisitLabel(FieldVisitor& f, std::string_view field);
  void VisitBalance(FieldVisitor& f);

 private:
  std::map<std::string, Element*, std::less<>> tiers_;
  std::map<std::string, TextLabel*, std::less<>> labels_;
  TextLabel* balance_ = nullptr;
};

}  // namespace ame
