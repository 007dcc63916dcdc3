/*
 * Carries a slider's value to the mixer and the progress store. A moved slider enters at
 * SliderMoved, which applies the silent floor, and goes on to masterVol, which sets the mixer and
 * saves; Setup joins at masterVol with the stored value. The Btn handlers only store.
 */
#include "audio/volume.h"

#include "core/btn.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

namespace {

void StoreVolume(ProgressStore& store, FloatKey key, SliderDrawable* slider) {
  if (slider == nullptr) return;
  Write(store, key, slider->value);
  store.Save();
}

template <class Binding>
void RegisterBinding(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<Binding>(components, game);
  // The binding is looked up on the control itself, so slider and binding must share one element.
  handlers.Register(std::string(Binding::kTypeName) + ".masterVol", Binding::kTypeName, [](Element& control) {
    if (auto* binding = control.GetComponent<Binding>()) binding->SliderMoved(control.slider());
  });
}

}  // namespace

void VolumeBinding::VisitFields(FieldVisitor& f) {
  f.Slider("targetSlider", targetSlider, /*required=*/true);
  f.Float("silentBelow", silentBelow);
  f.Float("silentLevel", silentLevel);
}

void VolumeBinding::Setup() {
  if (targetSlider == nullptr) return;
  // Must come before masterVol, which saves whatever the slider holds and would otherwise
  // overwrite the stored value.
  targetSlider->value = Read(store(), key());
  masterVol(targetSlider);
}

void VolumeBinding::masterVol(SliderDrawable* slider) {
  if (slider == nullptr) return;
  if (AudioSystem* audio = game().services.audio) audio->SetParameter(parameter(), slider->value);
  StoreVolume(store(), key(), slider);
}

void VolumeBinding::SliderMoved(SliderDrawable* slider) {
  if (slider == nullptr) return;
  // Changes the slider itself, so mixer and store get the same number: with silentBelow -40, -45
  // becomes -80 and -40 stays.
  if (slider->value < silentBelow) slider->value = silentLevel;
  masterVol(slider);
}

void Btn::BGMSaveVolume(SliderDrawable* slider) { StoreVolume(store(), keys::BGM, slider); }
void Btn::SESaveVolume(SliderDrawable* slider) { StoreVolume(store(), keys::SE, slider); }

void RegisterVolumes(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterBinding<VolumeBGM>(game, components, handlers);
  RegisterBinding<VolumeSE>(game, components, handlers);
  RegisterBtnHandler(handlers, "BGMSaveVolume",
                     [](Btn& btn, Element& control) { btn.BGMSaveVolume(control.slider()); });
  RegisterBtnHandler(handlers, "SESaveVolume", [](Btn& btn, Element& control) { btn.SESaveVolume(control.slider()); });
}

}  // namespace ame
