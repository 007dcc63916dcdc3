/*
 * Animates elements frame by frame from the elapsed time. The two fades restart their clock in
 * OnEnable, count up in Tick and end by deactivating their own element. The rain builds its drops
 * once in Setup; Tick then only moves them, pairing speeds_ with the scatter's places by index.
 */
#include "core/effects.h"

#include <algorithm>

#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

namespace {
void SetAlpha(Element& e, float a) {
  if (Drawable* d = e.drawable()) d->color.a = a;
  for (auto& child : e.children()) SetAlpha(*child, a);
}
}  // namespace

void FadeIn::VisitFields(FieldVisitor& f) { f.Float("seconds", seconds_); }

void FadeIn::OnEnable() {
  elapsed_ = 0.0f;
  if (Drawable* d = owner().drawable()) d->color.a = 1.0f;
}

void FadeIn::Tick(float dt) {
  elapsed_ += dt;
  // A zero or negative duration gives 0, which avoids the division and hides the overlay on the
  // first tick.
  const float a = seconds_ > 0.0f ? 1.0f - elapsed_ / seconds_ : 0.0f;
  if (Drawable* d = owner().drawable()) d->color.a = std::max(0.0f, a);
  if (a <= 0.0f) owner().SetActive(false);
}

void Notice::VisitFields(FieldVisitor& f) {
  f.Float("seconds", seconds_);
  f.Float("fade", fade_);
}

void Notice::SetOpacity(float a) { SetAlpha(owner(), a); }

void Notice::OnEnable() {
  elapsed_ = 0.0f;
  SetOpacity(1.0f);
}

void Notice::Tick(float dt) {
  elapsed_ += dt;
  if (elapsed_ >= seconds_) {
    owner().SetActive(false);
    return;
  }
  const float fade_start = seconds_ - fade_;
  // With the defaults the fade starts at 1.1 s; at 1.3 s the opacity is 0.2 / 0.4 = 0.5.
  if (elapsed_ > fade_start && fade_ > 0.0f) SetOpacity(std::clamp((seconds_ - elapsed_) / fade_, 0.0f, 1.0f));
}

void RainFall::VisitFields(FieldVisitor& f) {
  f.Asset("image", image_, AssetKind::Image);
  f.Int("count", count_);
  f.Float("speed", speed_);
  f.Float("slant", slant_);
  f.Float("length", length_);
  f.Float("opacity", opacity_);
}

void RainFall::Setup() {
  random_.seed(static_cast<uint32_t>(id()));
  std::uniform_real_distribution<float> x(0.0f, kLayoutWidth), y(0.0f, kLayoutHeight), v(0.75f, 1.25f);
  const int count = std::clamp(count_, 0, 400);
  auto element = std::make_unique<Element>(owner().engine(), "drops");
  element->rect.anchor = Anchor::Fill;  // the rain element's box, from its top-left corner
  auto scatter = std::make_unique<ScatterDrawable>();
  scatter->image = image_;
  scatter->color.a = opacity_;
  for (int i = 0; i < count; ++i) {
    // One scale sets both size and speed, so longer drops fall faster: 1.25 gives length 112.5 and
    // speed 1750 by default.
    const float scale = v(random_);
    const float px = x(random_);
    const float py = y(random_);
    scatter->places.push_back({px, py, length_ * 0.28f * scale, length_ * scale});
    speeds_.push_back(speed_ * scale);
  }
  // Taken before the move below empties the pointer.
  drops_ = scatter.get();
  element->SetDrawable(std::move(scatter));
  owner().AddChild(std::move(element));
}

void RainFall::Tick(float dt) {
  if (drops_ == nullptr) return;
  // Starts left of the screen because drops drift right with a positive slant; otherwise the left
  // edge would thin out.
  std::uniform_real_distribution<float> x(-200.0f, kLayoutWidth);
  for (size_t i = 0; i < drops_->places.size(); ++i) {
    Box& p = drops_->places[i];
    p.y += speeds_[i] * dt;
    p.x += speeds_[i] * slant_ * dt;
    if (p.y > kLayoutHeight) {
      // Keeps the overshoot: 10 units past the bottom becomes y = -80 with length 90.
      p.y -= kLayoutHeight + length_;
      p.x = x(random_);
    }
  }
}

void RegisterEffects(Game& game, ComponentRegistry& components) {
  RegisterGameComponent<FadeIn>(components, game);
  RegisterGameComponent<Notice>(components, game);
  RegisterGameComponent<RainFall>(components, game);
}

}  // namespace ame
