// The two volume bindings of the settings panel. Each drives one exposed parameter of the
// mixer from one slider and keeps the slider's value in the store under the same name:
// VolumeBGM the music ("BGM"), VolumeSE the rain, taps and text sounds ("SE"). The value
// is an attenuation in decibels and passes to the mixer unchanged: 0 is the normal level,
// -80 and below are silent.
#pragma once

#include <limits>

#include "core/game.h"
#include "core/keys.h"

namespace ame {

class SliderDrawable;

class VolumeBinding : public GameComponent {
 public:
  using GameComponent::GameComponent;
  void VisitFields(FieldVisitor& fields) override;
  // Restores the slider and the mixer from the store.
  void Setup() override;
  // Sets the mixer parameter to the slider's value and stores it.
  void masterVol(SliderDrawable* slider);
  // The slider's own change handler: the silent floor first, then masterVol.
  void SliderMoved(SliderDrawable* slider);

  SliderDrawable* targetSlider = nullptr;
  // A slider moved below `silentBelow` drops to `silentLevel`: the far left of a slider
  // that spans the useful range is silence. Off unless the screen data sets it.
  float silentBelow = -std::numeric_limits<float>::infinity();
  float silentLevel = -80.0f;

 protected:
  virtual FloatKey key() const = 0;
  virtual const char* parameter() const = 0;
};

class VolumeBGM : public VolumeBinding {
 public:
  static constexpr const char* kTypeName = "VolumeBGM";
  using VolumeBinding::VolumeBinding;
  std::string_view TypeName() const override { return kTypeName; }

 protected:
  FloatKey key() const override { return keys::BGM; }
  const char* parameter() const override { return "BGM"; }
};

class VolumeSE : public VolumeBinding {
 public:
  static constexpr const char* kTypeName = "VolumeSE";
  using VolumeBinding::VolumeBinding;
  std::string_view TypeName() const override { return kTypeName; }

 protected:
  FloatKey key() const override { return keys::SE; }
  const char* parameter() const override { return "SE"; }
};

// Components VolumeBGM and VolumeSE, their slider handlers "VolumeBGM.masterVol" and
// "VolumeSE.masterVol", and Btn.BGMSaveVolume and Btn.SESaveVolume.
void RegisterVolumes(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
