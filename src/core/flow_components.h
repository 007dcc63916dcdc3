// Components of the screen flow.
#pragma once

#include "core/game.h"

namespace ame {

// On the title screen: its set-up goes on to "Title2" at once.
class StartMae : public GameComponent {
 public:
  static constexpr const char* kTypeName = "StartMae";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void Setup() override;
};

// Hides its element unless the configuration turns developer controls on.
class DebugOnly : public GameComponent {
 public:
  static constexpr const char* kTypeName = "DebugOnly";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void Setup() override;
};

}  // namespace ame
