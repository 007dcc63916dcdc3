// The three fades on real elements in the running engine: the entry overlay's ramp from
// opaque with its "Jump" turn-around, the exit overlay's ramp to opaque, and the girl's
// fade-in on the first spoken line only. Frames of 1/64 s keep the game time exact.
#include "story/story_fades.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::TempDir;

constexpr float kDt = 1.0f / 64.0f;
constexpr int kPerSecond = 64;

// Tests build an overlay with AddOverlay, step the game by whole frames and read the opacity from
// the overlay's drawable. AddOverlay spends no frame itself and the first tick counts as time
// zero, so after Frames(n) the ramp has run for (n - 1)/64 s.
class StoryFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
    // AddOverlay hangs its element under screen_root(), so a screen is loaded and given one frame
    // before the test body starts.
    app_->engine().LoadScreen("Error");
    app_->Frame(kDt);
  }
  // An overlay with the component T, shown between frames: its set-up runs at once with
  // the game time of the next frame, whose tick is the ramp's first.
  template <class T>
  T* AddOverlay(Color colour, void (*configure)(T&)) {
    auto element = std::make_unique<Element>(app_->engine(), "Overlay");
    auto fill = std::make_unique<ColourDrawable>();
    fill->color = colour;
    // The element takes ownership of the drawable on the next line, so the plain pointer for
    // Opacity() has to be taken before the move.
    drawable_ = fill.get();
    element->SetDrawable(std::move(fill));
    auto component = std::make_unique<T>(app_->game());
    T* raw = component.get();
    configure(*raw);
    element->AddComponent(std::move(component));
    // Kept inactive while it joins the tree, because activation runs the component's set-up. By
    // then both the values from configure and fadeObj must be in place.
    element->SetActive(false);
    overlay_ = app_->engine().screen_root()->AddChild(std::move(element));
    raw->fadeObj = overlay_;
    overlay_->SetActive(true);
    return raw;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app_->Frame(kDt);
  }
  float Opacity() const { return drawable_->color.a; }

  // Declared before app_, so it is destroyed after it: the app is gone before its directory is.
  TempDir dir_;
  std::unique_ptr<GameApp> app_;
  // Owned by the screen's tree. A further AddOverlay call points this and drawable_ at the new
  // overlay.
  Element* overlay_ = nullptr;
  Drawable* drawable_ = nullptr;
};

TEST_F(StoryFadeTest, FadeClearsFromOpaqueAndGoesOnBelowZero) {
  Fade* fade = AddOverlay<Fade>({0, 0, 0, 1}, [](Fade& f) { f.fadeTime = 2; });
  EXPECT_EQ(fade->fadeStart, "FadeIn");
  Frames(1);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f);
  // 32 ticks are 0.5 s of a 2 s ramp: 1 - 0.5/2 = 0.75.
  Frames(kPerSecond / 2);
  EXPECT_FLOAT_EQ(Opacity(), 0.75f);
  Frames(kPerSecond * 3 / 2);
  EXPECT_FLOAT_EQ(Opacity(), 0.0f);
  // Now 3 s have passed, and 1 - 3/2 = -0.5.
  Frames(kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), -0.5f) << "not clamped; drawn clear";
  EXPECT_FLOAT_EQ(fade->alpha.a, -0.5f);
  EXPECT_TRUE(overlay_->active_self()) << "the overlay stays until its screen goes";
  EXPECT_EQ(drawable_->color, (Color{0, 0, 0, -0.5f}));
}

TEST_F(StoryFadeTest, JumpDuringTheFadeInTurnsItIntoAFadeOutFromClear) {
  Fade* fade = AddOverlay<Fade>({0, 0, 0, 1}, [](Fade& f) { f.fadeTime = 2; });
  // The 32nd tick is at 31/64 s, so the tick that sees the press is at exactly 0.5 s and still
  // gives the fade-in's 0.75.
  Frames(kPerSecond / 2);
  app_->engine().PressJump();
  Frames(1);  // still the fade-in in this tick, then the turn
  EXPECT_FLOAT_EQ(Opacity(), 0.75f);
  EXPECT_EQ(fade->fadeStart, "FadeOut");
  // The fade-out counts from the tick of the turn and from clear, not from 0.75: one tick later it
  // is at (1/64)/2 = 1/128.
  Frames(1);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f / 128.0f);
  Frames(kPerSecond - 1);
  EXPECT_FLOAT_EQ(Opacity(), 0.5f);
  Frames(kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f);
  Frames(kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f) << "a finished fade-out stays";
  EXPECT_FALSE(app_->log().Contains("unknown operation")) << "Load ran 1.5 s after the press and did nothing";
  // Once opaque, "Jump" changes nothing any more: the frame stops before it is read.
  app_->engine().PressJump();
  Frames(kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f);
}

TEST_F(StoryFadeTest, JumpInTheFirstFrameLeavesTheOverlayOpaqueForGood) {
  AddOverlay<Fade>({0, 0, 0, 1}, [](Fade& f) { f.fadeTime = 2; });
  // The press comes while the opacity is still 1. Unlike the press at 0.75 in the test before, it
  // brings no restart from clear.
  app_->engine().PressJump();
  Frames(1);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f);
  Frames(5 * kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f);
}

TEST_F(StoryFadeTest, FadeOutStartsClearAndStopsAtItsFirstValueOfOneOrMore) {
  FadeOut* fade = AddOverlay<FadeOut>({0, 0, 0, 1}, [](FadeOut& f) { f.fadeTime = 4.0f; });
  EXPECT_FLOAT_EQ(Opacity(), 0.0f) << "clear at set-up";
  Frames(1 + kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), 0.25f);
  // This reaches 255 ticks after the first, 255/256 of the ramp. The one frame that follows
  // completes the 4 s.
  Frames(3 * kPerSecond - 1);
  EXPECT_LT(Opacity(), 1.0f);
  Frames(1);
  EXPECT_GE(Opacity(), 1.0f);
  EXPECT_GE(fade->alpha.a, 1.0f);
  // A component that still wrote its colour would overwrite this value within the next second of
  // frames.
  drawable_->color.a = 0.3f;  // later ticks leave the colour alone
  Frames(kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), 0.3f);
}

TEST_F(StoryFadeTest, KyaraFadeBringsTheGirlInOnLineOneOnly) {
  // Set before the overlay exists, because set-up picks the fade from the line: fadeStart is
  // already filled in before any frame has run.
  app_->state().NovelMode.Index = 1;
  KyaraFade* fade = AddOverlay<KyaraFade>({1, 1, 1, 1}, [](KyaraFade& f) { f.fadeTime = 1.0f; });
  EXPECT_EQ(fade->fadeStart, "FadeOut");
  Frames(1);
  EXPECT_EQ(drawable_->color, (Color{1, 1, 1, 0}));
  Frames(kPerSecond / 4);
  EXPECT_EQ(drawable_->color, (Color{1, 1, 1, 0.25f}));
  // 16 + 64 ticks make 1.25 s on a 1 s ramp, and the opacity has stopped at 1 instead of reaching
  // 1.25.
  Frames(kPerSecond);
  EXPECT_FLOAT_EQ(Opacity(), 1.0f);
}

TEST_F(StoryFadeTest, KyaraFadeOnAnyOtherLineNeverTouchesTheColour) {
  for (int line : {0, 2, 7, 20}) {
    app_->state().NovelMode.Index = line;
    // Four different channel values, none of them 0 or 1, so a write of white, clear or opaque
    // would show.
    KyaraFade* fade = AddOverlay<KyaraFade>({0.2f, 0.3f, 0.4f, 0.5f}, [](KyaraFade& f) { f.fadeTime = 1.0f; });
    Frames(2 * kPerSecond);
    EXPECT_EQ(drawable_->color, (Color{0.2f, 0.3f, 0.4f, 0.5f})) << line;
    EXPECT_TRUE(fade->fadeStart.empty()) << line;
    // Each round takes its overlay down again, so that the next line's fade runs alone.
    app_->engine().Discard(overlay_);
    Frames(1);
  }
}

TEST_F(StoryFadeTest, EveryFadeOnTheShippedStoryScreensRampsOverAPositiveTime) {
  for (const char* screen : {"Story", "Ame2"}) {
    std::string error;
    // The tree is built but not made the current screen, so the values checked are those from the
    // loader, before any fade has run.
    std::unique_ptr<Element> root = app_->loader().Build(app_->engine(), screen, &error);
    ASSERT_NE(root, nullptr) << error;
    int fades = 0;
    root->Walk([&](Element& e) {
      if (auto* f = e.GetComponent<Fade>()) {
        ++fades;
        EXPECT_GT(f->fadeTime, 0) << e.Path();
        EXPECT_EQ(f->fadeObj, &e) << e.Path();
      }
      if (auto* f = e.GetComponent<FadeOut>()) {
        ++fades;
        EXPECT_GT(f->fadeTime, 0.0f) << e.Path();
        EXPECT_EQ(f->fadeObj, &e) << e.Path();
      }
      if (auto* f = e.GetComponent<KyaraFade>()) {
        ++fades;
        EXPECT_GT(f->fadeTime, 0.0f) << e.Path();
        EXPECT_EQ(f->fadeObj, &e) << e.Path();
      }
      // The entry and exit overlays must come inactive from the loader, since activation starts
      // their ramp. KyaraFade is left out of this rule.
      if (e.GetComponent<Fade>() || e.GetComponent<FadeOut>()) {
        EXPECT_FALSE(e.active_self()) << e.Path();
      }
    });
    // Without the count, a screen whose fades were lost would pass, as the checks above run for
    // found components only.
    EXPECT_EQ(fades, std::string(screen) == "Story" ? 2 : 7) << screen;
  }
}

}  // namespace
}  // namespace ame
