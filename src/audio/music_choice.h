// The choice of the stage music on the settings panel: Btn.BGM1 to Btn.BGM10.
#pragma once

#include <array>

#include "core/game.h"

namespace ame {

inline constexpr int kTrackCount = 10;

// Marks the button of the stored track choice on the settings panel, so that the player
// sees which one was chosen (none while the music is a random pick).
class TrackChoice : public GameComponent {
 public:
  static constexpr const char* kTypeName = "TrackChoice";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;

  std::array<Element*, kTrackCount> Track{};  // Track1..Track10: the buttons
};

// Btn.BGM1..BGM10 and the volume bindings of the settings panel.
void RegisterMusicChoice(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
