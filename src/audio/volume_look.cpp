/*
 * Redraws level and knob from the slider's current value on every tick, so no change notice is
 * needed.
 */
#include "audio/volume_look.h"

#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

void SliderLook::VisitFields(FieldVisitor& f) {
  f.Ref("level", level, /*required=*/true);
  f.Ref("knob", knob);
}

void SliderLook::Follow() {
  const SliderDrawable* slider = owner().slider();
  if (slider == nullptr) return;
  const float width = owner().rect.size.x;
  const float at = slider->Fraction() * width;
  if (level) level->rect.size.x = at;
  // A 200-wide slider at 0.25 puts a 20-wide knob at 40, centring it on 50.
  if (knob) knob->rect.pos.x = at - knob->rect.size.x * 0.5f;
}

void RegisterSliderLook(Game& game, ComponentRegistry& components) {
  RegisterGameComponent<SliderLook>(components, game);
}

}  // namespace ame
