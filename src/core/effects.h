// Small visual components that screens put on their elements.
#pragma once

#include <random>
#include <vector>

#include "core/game.h"
#include "platform/engine/drawable.h"

namespace ame {

// A full-screen overlay that fades from opaque to clear when shown, then hides itself.
class FadeIn : public GameComponent {
 public:
  static constexpr const char* kTypeName = "FadeIn";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void OnEnable() override;
  void Tick(float dt) override;

 private:
  float seconds_ = 1.0f;
  float elapsed_ = 0.0f;
};

// A notice (too few drops, acquired): each time it is shown it stays for a while, fading
// out at the end, then hides itself. Hiding and showing it again replays it.
class Notice : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Notice";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void OnEnable() override;
  void Tick(float dt) override;

 private:
  void SetOpacity(float a);
  float seconds_ = 1.5f;
  float fade_ = 0.4f;
  float elapsed_ = 0.0f;
};

// Falling rain: drops of one picture, placed at set-up, fall at a slant and wrap around
// the screen. They are the places of one scatter picture on a child element of their own,
// so that a frame walks one element for the whole rain.
class RainFall : public GameComponent {
 public:
  static constexpr const char* kTypeName = "RainFall";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

 private:
  ScatterDrawable* drops_ = nullptr;
  std::vector<float> speeds_;  // one a drop, layout units per second
  std::string image_;
  int count_ = 60;
  float speed_ = 1400.0f;   // layout units per second
  float slant_ = 0.18f;     // sideways units per unit fallen
  float length_ = 90.0f;
  float opacity_ = 0.5f;
  std::minstd_rand random_;  // its own, so the rain never shifts the game's draws
};

void RegisterEffects(Game& game, ComponentRegistry& components);

}  // namespace ame
