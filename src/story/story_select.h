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
inline constexpr std::array<EpisodeLock, 10> kEpisodeLocks{{
    {1, 100.0f, 0},
    {2, 500.0f, 1},
    {3, 1000.0f, 2},
    {4, 2000.0f, 3},
    {5, 5000.0f, 4},
    {6, 10000.0f, 5},
    {7, 25000.0f, 6},
    {8, 50000.0f, 7},
    {9, 75000.0f, 8},
    {10, 99999.0f, 9},
}};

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
