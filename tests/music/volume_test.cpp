// The music and sound-effect volumes on the shipped settings panel: restored from the
// store into the sliders and the mixer, followed while a slider moves, stored on every
// change, the silent floor at the far left, and which sources each one turns down.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "audio/volume.h"
#include "core/btn.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kMusicSlider = "Setting/BGMSlider";
constexpr const char* kEffectSlider = "Setting/SESlider";

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  // Stands for a restart of the game: the old app is destroyed before the new one opens the same
  // folder, so only what was saved comes back.
  void Open() {
    app_.reset();
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
  }
  void LoadStageOne() {
    app_->engine().LoadScreen("Ame");
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "Ame");
  }
  // A missing element is reported with its path but does not stop the test, and null is returned.
  // Callers that use the result directly rely on the path being right.
  Element* E(const std::string& path) {
    Element* e = app_->engine().FindPath(path);
    EXPECT_NE(e, nullptr) << path;
    return e;
  }
  SliderDrawable& Slider(const char* path) { return *E(path)->slider(); }
  float Param(const char* name) { return app_->audio().GetParameter(name); }
  // The fallback of 999 is a value no test stores, so a missing key cannot pass for a stored zero.
  float Stored(const char* key) { return app_->store().GetFloat(key, 999.0f); }

  TempDir dir_;
  std::unique_ptr<GameApp> app_;
};

TEST_F(VolumeTest, WithNothingStoredBothParametersBecomeZeroAndZeroIsStored) {
  app_->audio().SetParameter("BGM", -17.0f);  // so that a binding that did nothing shows
  app_->audio().SetParameter("SE", -23.0f);
  LoadStageOne();
  EXPECT_EQ(Param("BGM"), 0.0f);
  EXPECT_EQ(Param("SE"), 0.0f);
  EXPECT_TRUE(app_->store().Has("BGM"));
  EXPECT_TRUE(app_->store().Has("SE"));
  EXPECT_EQ(Stored("BGM"), 0.0f);
  EXPECT_EQ(Stored("SE"), 0.0f);
  EXPECT_EQ(Slider(kMusicSlider).value, 0.0f);
  // Saved, not only written: a new process reads them back.
  Open();
  EXPECT_TRUE(app_->store().Has("BGM"));
  EXPECT_TRUE(app_->store().Has("SE"));
}

TEST_F(VolumeTest, StoredValuesComeBackIntoTheSlidersAndPassToTheMixerUnchanged) {
  struct Case {
    float music, effects;
  };
  // In range, the silent floor, and values outside the sliders' range: none is clamped.
  for (const Case& c : {Case{-12.5f, -3.0f}, Case{-80.0f, 0.0f}, Case{-44.0f, -0.25f}, Case{6.0f, -95.0f}}) {
    // The comparisons are exact on purpose: 6 and -95 must come through the store, slider and
    // mixer as they are, without being pulled into the slider's range.
    SCOPED_TRACE(std::to_string(c.music) + " / " + std::to_string(c.effects));
    app_->store().SetFloat("BGM", c.music);
    app_->store().SetFloat("SE", c.effects);
    // Open() discards the running app, so the values have to be saved before it.
    app_->store().Save();
    Open();
    LoadStageOne();
    EXPECT_EQ(Slider(kMusicSlider).value, c.music);
    EXPECT_EQ(Slider(kEffectSlider).value, c.effects);
    EXPECT_EQ(Param("BGM"), c.music);
    EXPECT_EQ(Param("SE"), c.effects);
    EXPECT_EQ(Stored("BGM"), c.music);
    EXPECT_EQ(Stored("SE"), c.effects);
  }
}

TEST_F(VolumeTest, MovingASliderIsFollowedByTheMixerAndStoredAtEachStep) {
  LoadStageOne();
  Element* music = E(kMusicSlider);
  for (float value : {-3.0f, -10.5f, -25.0f, -40.0f, 0.0f}) {
    SCOPED_TRACE(value);
    // The count is read anew for each step, so every single move must cause exactly one save.
    const uint64_t saves = app_->store().save_count();
    app_->engine().SetSliderValue(music, value);
    EXPECT_EQ(Param("BGM"), value);
    EXPECT_EQ(Stored("BGM"), value);
    EXPECT_EQ(app_->store().save_count(), saves + 1);
    EXPECT_EQ(Param("SE"), 0.0f) << "the other parameter stays";
  }
  app_->engine().SetSliderValue(E(kEffectSlider), -6.0f);
  EXPECT_EQ(Param("SE"), -6.0f);
  EXPECT_EQ(Stored("SE"), -6.0f);
  // The next process starts where the player left it.
  Open();
  // The new app starts with nothing in its mixer from the last run; loading the screen is what
  // carries the stored values into it.
  LoadStageOne();
  EXPECT_EQ(Param("BGM"), 0.0f);
  EXPECT_EQ(Param("SE"), -6.0f);
  EXPECT_EQ(Slider(kEffectSlider).value, -6.0f);
}

TEST_F(VolumeTest, TheFarLeftOfASliderIsSilence) {
  LoadStageOne();
  struct Case {
    float moved_to, value;
  };
  // Anything below -40 becomes -80, while -40 itself and values above it stay: -40.5 gives -80,
  // -40 gives -40.
  for (const Case& c : {Case{-44.0f, -80.0f}, Case{-40.5f, -80.0f}, Case{-40.0f, -40.0f}, Case{-39.0f, -39.0f}}) {
    SCOPED_TRACE(c.moved_to);
    // Moves away first, so that each case is a real change even when the one before also ended at
    // -80.
    app_->engine().SetSliderValue(E(kEffectSlider), -20.0f);
    app_->engine().SetSliderValue(E(kEffectSlider), c.moved_to);
    EXPECT_EQ(Slider(kEffectSlider).value, c.value);
    EXPECT_EQ(Param("SE"), c.value);
    EXPECT_EQ(Stored("SE"), c.value);
  }
  app_->engine().SetSliderValue(E(kMusicSlider), -44.0f);
  // By the decibel formula -80 would still leave a gain of 0.0001; the floor has to give exactly
  // zero.
  EXPECT_EQ(app_->audio().GroupGain("BGM"), 0.0f);
  // A press at the far left of the slider does the same.
  app_->engine().SetSliderValue(E(kMusicSlider), -10.0f);
  // One unit in from the left edge is inside the slider but close enough to its end to fall below
  // -40. The press takes effect in the frame that follows.
  const Box b = app_->engine().WorldBox(*E(kMusicSlider));
  app_->engine().PressAt({b.x + 1.0f, b.y + b.h / 2});
  app_->Frame(kDt);
  EXPECT_EQ(Param("BGM"), -80.0f);
}

TEST_F(VolumeTest, TheMusicSliderTurnsDownTheMusicAndTheEffectSliderTheRain) {
  LoadStageOne();
  testing::RunFor(*app_, 2.5);  // past the players' fade-in
  Element* rain = app_->engine().Find("雨");
  Element* music = app_->engine().Find("音楽");
  ASSERT_NE(rain, nullptr);
  ASSERT_NE(music, nullptr);
  AudioSource* rain_source = rain->GetComponentInChildren<AudioSource>();
  AudioSource* music_source = music->GetComponentInChildren<AudioSource>();
  // Both sources must be clearly audible first; with volumes near zero the gain checks below would
  // pass whatever the sliders did.
  ASSERT_GT(rain_source->volume(), 0.5f);
  ASSERT_GT(music_source->volume(), 0.5f);
  app_->engine().SetSliderValue(E(kMusicSlider), -20.0f);
  app_->Frame(kDt);
  AudioBackend& backend = app_->audio().backend();
  // -20 dB is a factor of 10^(-20/20) = 0.1 on the source's own volume.
  EXPECT_NEAR(backend.Gain(music_source->voice()), music_source->volume() * 0.1f, 1e-4f);
  // The rain belongs to the other group, so its gain is still its plain volume.
  EXPECT_NEAR(backend.Gain(rain_source->voice()), rain_source->volume(), 1e-4f);
  app_->engine().SetSliderValue(E(kMusicSlider), 0.0f);
  app_->engine().SetSliderValue(E(kEffectSlider), -44.0f);
  app_->Frame(kDt);
  // -44 is turned into the -80 floor, so the gain is compared with exactly zero and not with a
  // small remainder.
  EXPECT_EQ(backend.Gain(rain_source->voice()), 0.0f);
  EXPECT_NEAR(backend.Gain(music_source->voice()), music_source->volume(), 1e-4f);
}

TEST_F(VolumeTest, EverySourceOfEveryShippedScreenBelongsToTheMusicOrTheEffects) {
  for (const std::string& name : app_->loader().ScreenNames()) {
    SCOPED_TRACE(name);
    std::string error;
    // The tree is built but not loaded into the engine, so this checks what the files say,
    // including elements that are not shown.
    std::unique_ptr<Element> root = app_->loader().Build(app_->engine(), name, &error);
    ASSERT_NE(root, nullptr) << error;
    std::function<void(Element&, bool)> visit = [&](Element& e, bool under_music) {
      // The flag is passed by value: it holds for everything below the music element but does not
      // leak to its siblings.
      under_music = under_music || e.name() == "音楽";
      if (auto* source = e.GetComponent<AudioSource>()) {
        const std::string& group = source->group();
        EXPECT_TRUE(group == "BGM" || group == "SE") << e.Path() << ": " << group;
        if (under_music) {
          EXPECT_EQ(group, "BGM") << e.Path();
        }
        if (e.name() == "雨") {
          EXPECT_EQ(group, "SE") << e.Path();
        }
      }
      for (auto& child : e.children()) visit(*child, under_music);
    };
    visit(*root, false);
  }
}

TEST_F(VolumeTest, TheSaveHandlersStoreTheValueAndLeaveTheMixerAlone) {
  LoadStageOne();
  Btn* btn = E("Setting/Track1")->GetComponent<Btn>();
  ASSERT_NE(btn, nullptr);
  // Belongs to no screen, so nothing follows its value; whatever changes below was done by the
  // handler alone.
  SliderDrawable slider;
  slider.value = -14.0f;
  btn->BGMSaveVolume(&slider);
  slider.value = -7.0f;
  btn->SESaveVolume(&slider);
  EXPECT_EQ(Stored("BGM"), -14.0f);
  EXPECT_EQ(Stored("SE"), -7.0f);
  // Still the zero that loading the screen put there.
  EXPECT_EQ(Param("BGM"), 0.0f);
  EXPECT_EQ(Param("SE"), 0.0f);
  // Without a slider there is no value to store, and the earlier one must stay.
  btn->BGMSaveVolume(nullptr);
  EXPECT_EQ(Stored("BGM"), -14.0f);
  Open();
  EXPECT_EQ(Stored("BGM"), -14.0f) << "saved";
  EXPECT_EQ(Stored("SE"), -7.0f);
}

TEST_F(VolumeTest, TheDrawnLevelAndKnobFollowTheSlider) {
  LoadStageOne();
  Element* slider = E(kMusicSlider);
  const float width = slider->rect.size.x;
  for (float value : {0.0f, -22.0f, -44.0f}) {
    SCOPED_TRACE(value);
    app_->engine().SetSliderValue(slider, value);
    app_->Frame(kDt);
    // The expected position comes from the slider's own fraction, so it holds for whatever width
    // the screen file gives.
    const float at = slider->slider()->Fraction() * width;
    EXPECT_NEAR(E("Setting/BGMSlider/Level")->rect.size.x, at, 0.01f);
    Element* knob = E("Setting/BGMSlider/Knob");
    // The knob is placed by its middle: its left edge lies half a knob's width before the end of
    // the level.
    EXPECT_NEAR(knob->rect.pos.x + knob->rect.size.x / 2, at, 0.01f);
  }
  // The last value set was -44, which the slider holds as -80. That is beyond its left end, and
  // yet the level must stop at zero width and not go negative.
  EXPECT_NEAR(E("Setting/BGMSlider/Level")->rect.size.x, 0.0f, 0.01f) << "silence: the level is empty";
}

}  // namespace
}  // namespace ame
