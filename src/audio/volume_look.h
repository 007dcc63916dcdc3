// How a volume slider looks. A slider has to be tall enough to touch, but drawn at that
// height its bar and knob would fill the row; the settings panel draws the slider itself
// clear and lets this component show a thin groove, the level up to the value and a drop
// as the knob, all following the slider's value.
#pragma once

#include "core/game.h"

namespace ame {

class SliderLook : public GameComponent {
 public:
  static constexpr const char* kTypeName = "SliderLook";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void OnEnable() override { Follow(); }
  void Tick(float) override { Follow(); }

  Element* level = nullptr;  // anchored left; its width follows the value
  Element* knob = nullptr;   // anchored left; its centre follows the value

 private:
  void Follow();
};

void RegisterSliderLook(Game& game, ComponentRegistry& components);

}  // namespace ame
