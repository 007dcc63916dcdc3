// StorySelect: the controller of the episode list "Story". Fifteen slots, five to a page;
// each shows its lock cover or its episode control. Episodes unlock strictly in order,
// each for a price in stage-one drops; "Story" in the store counts the unlocked ones. The
// tick shows the balance and runs the two countdowns that leave the screen: back to stage
// one, or on to the novel screen with the chosen episode.
#pragma once

#include <array>

#include "core/game.h"

namespace ame {

class TextLabel;

inline constexpr int kStorySlots = 15;
inline constexpr int kStorySlotsPerPage = 5;
inline constexpr int kStorySelectableSlots = 13;  // Btn.Story01..Story13

// Unlocking episode n (1..10): its price in drops, and the count of unlocked episodes it
// needs first (episode 1 needs nothing).
struct EpisodeLock {
  int episode;
  float price;
  int requires_unlocked;
};
}  // namespace ame

// Prices of the ten episodes, generated from src/story/episodes.json.
#include "story/episode_locks.inc"

namespace ame {

class StorySelect : public GameComponent {
 public:
  static constexpr const char* kTypeName = "StorySelect";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  float time = 2.5f;   // countdown of the return to "Ame"
  float time2 = 4.0f;  // countdown of the move to "Ame2"
  Element* Fade1 = nullptr;
  Element* Fade2 = nullptr;
  TextLabel* Point = nullptr;
  Element* NextPage = nullptr;
  std::array<Element*, kStorySlots> Lock{};   // Lock01..Lock15
  std::array<Element*, kStorySlots> Story{};  // Story01..Story15
};

void RegisterStorySelect(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
