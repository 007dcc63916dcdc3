// G2: the controller of stage two, the tapping stage. It is built like stage one's
// controller and shares its furniture, but keeps its running balance in the cross-screen
// state so that the tap handler can add to it, has one reload flag (a purchase), no base
// drop in its rate, no prompts, no reaction to a track end and no ranking sends.
#pragma once

#include <array>

#include "core/game.h"
#include "stage1/stage_furniture.h"

namespace ame {

class SliderDrawable;
class TextLabel;

class G2 : public GameComponent, public StageScreenRefs {
 public:
  static constexpr const char* kTypeName = "G2";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  // Redraws the play-time label from the store, exactly as stage one does.
  void PlayTime();

  // Its screen references are the ones both stages have (StageScreenRefs).

 private:
  void ShowBalance();

  float time3 = 3.0f;  // seconds until the popup is hidden
};

// Writes the stage-two balance label for a balance and a stored capacity; a capacity off
// the bottle ladder leaves the label as it is.
void ShowStageTwoBalance(TextLabel* label, float balance, int capacity);

// The stage-two controller, the tap, the tap effect, the shop panel and its purchases.
void RegisterStageTwo(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
