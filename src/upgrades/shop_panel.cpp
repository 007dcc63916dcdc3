/*
 * Collects the shop's elements and labels by name while fields are visited, then answers lookups
 * from those maps. The visits must therefore come first: a name not yet visited gives nullptr.
 */
#include "upgrades/shop_panel.h"

#include "core/number_format.h"
#include "platform/engine/drawable.h"
#include "platform/engine/fields.h"

namespace ame {

Element* ShopPanelRefs::Tier(std::string_view element_name) const {
  auto it = tiers_.find(element_name);
  return it == tiers_.end() ? nullptr : it->second;
}

TextLabel* ShopPanelRefs::Label(std::string_view field) const {
  auto it = labels_.find(field);
  return it == labels_.end() ? nullptr : it->second;
}

void ShopPanelRefs::VisitTiers(FieldVisitor& f, const ValueLadder& ladder) {
  for (size_t i = 0; i < ladder.count; ++i) VisitTier(f, ladder.tiers[i].element);
}

void ShopPanelRefs::VisitTier(FieldVisitor& f, std::string_view element) {
  const std::string name(element);
  // Indexing creates an empty slot on first use, and std::map never moves it when more names are
  // added.
  f.Ref(name, tiers_[name], /*required=*/true);
}

void ShopPanelRefs::VisitLabel(FieldVisitor& f, std::string_view field) {
  const std::string name(field);
  f.Label(name, labels_[name], /*required=*/true);
}

void ShopPanelRefs::VisitBalance(FieldVisitor& f) { f.Label("Balance", balance_, /*required=*/true); }

void ShopPanelRefs::ShowBalance(float balance) {
  if (balance_ == nullptr) return;
  std::string text = "いまの雫　" + FormatWhole(balance);
  // Called every tick by the shop, so the label is set only when its text differs.
  if (balance_->text() != text) balance_->SetText(std::move(text));
}

}  // namespace ame
