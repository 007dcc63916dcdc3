// The fades of the episode list and the novel screen. Each ramps the opacity of the
// material colour of `fadeObj` once per frame, from the game time at which its element
// first became active:
//   Fade       a black overlay from opaque to clear, indefinitely; "Jump" turns it into a
//              fade back to opaque
//   FadeOut    a black overlay from clear to opaque, then idle
//   KyaraFade  the girl's picture, white-tinted, from clear to opaque, only on line 1 of
//              an episode
// None of them stops, hides or disables itself; the ramp values are not clamped (the
// renderer draws at or below 0 as clear and at or above 1 as opaque).
#pragma once

#include <string>

#include "core/game.h"
#include "platform/engine/types.h"

namespace ame {

class Fade : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Fade";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;
  bool InvokeMethod(std::string_view method) override;
  // Run 1.5 seconds after a "Jump" press; does nothing.
  void Load() {}

  Element* fadeObj = nullptr;
  double startTime = 0.0;  // game time; double so that a ramp stays smooth hours into play
  int fadeTime = 1;        // whole seconds
  Color alpha{0.0f, 0.0f, 0.0f, 0.0f};
  std::string fadeStart;
};

class FadeOut : public GameComponent {
 public:
  static constexpr const char* kTypeName = "FadeOut";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  Element* fadeObj = nullptr;
  double startTime = 0.0;
  float fadeTime = 1.0f;
  Color alpha{0.0f, 0.0f, 0.0f, 0.0f};
  std::string fadeStart;  // not used
};

class KyaraFade : public GameComponent {
 public:
  static constexpr const char* kTypeName = "KyaraFade";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  Element* fadeObj = nullptr;
  double startTime = 0.0;
  float fadeTime = 1.0f;
  Color alpha{0.0f, 0.0f, 0.0f, 0.0f};
  std::string fadeStart;
};

void RegisterStoryFades(Game& game, ComponentRegistry& components);

}  // namespace ame
