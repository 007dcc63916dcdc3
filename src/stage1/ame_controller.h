// Ame: the controller of stage one. Its set-up draws the whole screen from the store and
// the reload flags; its tick accumulates drops, saves the running balance once per save
// period and runs the stage's countdowns.
#pragma once

#include <array>

#include "core/game.h"
#include "stage1/stage_furniture.h"

namespace ame {

class SliderDrawable;
class TextLabel;

class Ame : public GameComponent, public StageScreenRefs {
 public:
  static constexpr const char* kTypeName = "Ame";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  // Redraws the play-time label from the store.
  void PlayTime();

  // Screen references beside the ones both stages have.
  Element* Setting = nullptr;
  TextLabel* Yousei = nullptr;
  std::array<Element*, 6> YoseiOn{};
  std::array<Element*, 6> DogaOn{};

 private:
  void ShowBalance();

  // Running balance. Kept in double precision: at a balance of a million a float step is
  // larger than one frame's gain, which would be lost entirely. Stored as a float.
  double PointTime = 0.0;
  float time = 2.0f;       // countdown of the move to the episode list
  float time3 = 3.0f;      // life of the reward popup
  bool TimeYoseiF = false;  // a fairy prompt was placed during this load
  bool TimeDogaF = false;   // a video prompt was placed during this load
};

void RegisterStageOne(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
