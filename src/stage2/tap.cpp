#include "stage2/tap.h"

#include <algorithm>

#include "core/btn.h"
#include "core/keys.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"
#include "stage2/g2_controller.h"

namespace ame {

// Two store reads and nothing else: no write, no save. The stage-two tick limits the
// sum to the bottle and stores it with its next save period.
void Btn::PUSH() {
  G2ClassState& s = state().G2;
  s.PointTime += static_cast<double>(Read(store(), keys::Push2));
  ShowStageTwoBalance(Txt1, static_cast<float>(s.PointTime), Read(store(), keys::Botoru2));
}

void TapEffect::VisitFields(FieldVisitor& f) {
  f.Ref("splash", splash, /*required=*/true);
  f.Comp("sound", sound, /*required=*/true);
  f.Float("seconds", seconds_);
  f.Float("spread", spread_);
}

void TapEffect::Setup() {
  random_.seed(static_cast<uint32_t>(id()));
  home_ = splash->rect.pos;
  size_ = splash->rect.size;
  splash->SetActive(false);
}

void TapEffect::Splash() {
  std::uniform_real_distribution<float> offset(-spread_, spread_);
  elapsed_ = 0.0f;
  splash->rect.pos = {home_.x + offset(random_), home_.y + offset(random_) * 0.5f};
  // A splash under way starts over from here; showing it costs only the first time.
  if (!splash->active_self()) splash->SetActive(true);
  Draw();
  if (sound) sound->Play();
}

void TapEffect::Draw() {
  const float t = seconds_ > 0.0f ? std::clamp(elapsed_ / seconds_, 0.0f, 1.0f) : 1.0f;
  const float grow = 0.7f + 0.6f * t;
  splash->rect.size = {size_.x * grow, size_.y * grow};
  if (Drawable* d = splash->drawable()) d->color.a = 1.0f - t * t;
}

void TapEffect::Tick(float dt) {
  if (!splash->active_self()) return;
  elapsed_ += dt;
  if (elapsed_ >= seconds_) {
    splash->SetActive(false);
    return;
  }
  Draw();
}

void RegisterTap(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<TapEffect>(components, game);
  RegisterBtnHandler(handlers, "PUSH", &Btn::PUSH);
  handlers.Register("Splash", TapEffect::kTypeName, [](Element& control) {
    if (TapEffect* effect = control.GetComponent<TapEffect>()) effect->Splash();
  });
}

}  // namespace ame
