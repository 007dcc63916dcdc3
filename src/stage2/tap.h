// The stage-two tap: the handler Btn.PUSH (in tap.cpp) adds the drops of one tap to the
// running balance; TapEffect gives each tap a splash and a drop sound.
#pragma once

#include <random>

#include "core/game.h"
#include "platform/engine/types.h"

namespace ame {

class AudioSource;

// On the tap control, beside its Btn. Its handler "Splash" shows the splash picture at a
// spot near its place in the screen data, growing and fading away, and plays the sound.
// A tap during a splash starts it again.
class TapEffect : public GameComponent {
 public:
  static constexpr const char* kTypeName = "TapEffect";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  void Splash();

  Element* splash = nullptr;
  AudioSource* sound = nullptr;

 private:
  void Draw();
  float seconds_ = 0.4f;   // life of one splash
  float spread_ = 160.0f;  // layout units around the splash's own place
  float elapsed_ = 0.0f;
  Vec2 home_{};
  Vec2 size_{};
  std::minstd_rand random_;  // its own, so taps never shift the game's draws
};

void RegisterTap(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
