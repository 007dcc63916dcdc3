// The text reveal on a real text label in the running engine: one character per 0.1 s at
// 60 frames per second, the 20/21-character end rule with and without skipping spaces,
// spaces and full-width spaces, disabling and enabling, and the two letter effects it
// drives on the label.
#include "story/text_fader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/engine/element.h"
#include "story/letter_effects.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFramesPerCharacter = 6;  // 0.1 s at 60 frames per second

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class TextFaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
    app_->engine().LoadScreen("Error");  // a screen with nothing of its own that moves
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "Error");
  }

  // A label element with a reveal on the current screen; its hooks run as it is added.
  void AddLine(const std::string& text, bool ignore_spaces, bool start_on_enable = true,
               bool with_own_limiter = false) {
    auto element = std::make_unique<Element>(app_->engine(), "Line");
    element->rect = {Anchor::Center, {0, 0}, {900, 300}};
    auto label = std::make_unique<TextLabel>();
    label->SetText(text);
    label_ = label.get();
    element->SetDrawable(std::move(label));
    if (with_own_limiter) element->AddComponent(std::make_unique<LetterLimiter>());
    auto fader = std::make_unique<TextFader>();
    fader->IgnoreWhiteSpaces = ignore_spaces;
    fader->StartOnEnable = start_on_enable;
    fader_ = static_cast<TextFader*>(element->AddComponent(std::move(fader)));
    line_ = app_->engine().screen_root()->AddChild(std::move(element));
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) app_->Frame(kDt);
  }
  // Frames until the reveal disables itself, at most `limit`; the count, or -1.
  int FramesToComplete(int limit) {
    for (int i = 1; i <= limit; ++i) {
      app_->Frame(kDt);
      if (!fader_->enabled()) return i;
    }
    return -1;
  }

  TempDir dir_;
  std::unique_ptr<GameApp> app_;
  Element* line_ = nullptr;
  TextLabel* label_ = nullptr;
  TextFader* fader_ = nullptr;
};

TEST_F(TextFaderTest, EachCharacterFadesInOverSixFramesWithTruncatedOpacities) {
  AddLine("あいう", /*ignore_spaces=*/true);
  EXPECT_EQ(label_->visible_count, 0) << "nothing is drawn before the first tick";
  // r = 1/6, 2/6, ... of the 0.1 s: r x 255 truncated, 127 at r = 0.5, 255 at 0.1 s.
  const int expected[kFramesPerCharacter] = {42, 85, 127, 170, 212, 255};
  for (int character = 0; character < 2; ++character) {
    for (int f = 0; f < kFramesPerCharacter; ++f) {
      app_->Frame(kDt);
      SCOPED_TRACE("character " + std::to_string(character) + " frame " + std::to_string(f + 1));
      EXPECT_EQ(label_->visible_count, character + 1);
      EXPECT_EQ(label_->faded_index, character);
      EXPECT_EQ(label_->faded_alpha, expected[f]);
    }
  }
  EXPECT_EQ(fader_->currentLetterIndex, 2);
  EXPECT_TRUE(fader_->enabled());
  EXPECT_EQ(FramesToComplete(100), kFramesPerCharacter) << "three characters of 0.1 s each";
  EXPECT_EQ(label_->visible_count, -1) << "the whole text once complete";
  EXPECT_EQ(label_->faded_index, -1);
}

// The end of the reveal: a text of 20 characters or fewer is over at its last character, a
// longer one one step later, which a reveal that skips spaces never takes.
struct EndCase {
  const char* name;
  std::string text;
  bool ignore_spaces;
  int steps;                // character steps until it disables itself; 0: never
  int stuck_visible_count;  // for a reveal that never ends: the count it keeps
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class TextFaderEndTest : public TextFaderTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TextFaderEndTest, CompletesAfterItsStepsOrNever) {
  const EndCase& c = GetParam();
  AddLine(c.text, c.ignore_spaces);
  if (c.steps > 0) {
    EXPECT_EQ(FramesToComplete(200 * kFramesPerCharacter), c.steps * kFramesPerCharacter);
    EXPECT_EQ(label_->visible_count, -1);
  } else {
    Frames(60 * kFramesPerCharacter);
    EXPECT_TRUE(fader_->enabled());
    EXPECT_EQ(label_->visible_count, c.stuck_visible_count);
    EXPECT_EQ(fader_->currentLetterIndex, label_->Utf16Length());
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextFaderEndTest,
                         ::testing::Values(EndCase{"Twenty", Repeat("雨", 20), true, 20, 0},
                                           EndCase{"TwentyNoSkip", Repeat("雨", 20), false, 20, 0},
                                           EndCase{"TwentyOneNoSkipTakesTheExtraStep", Repeat("雨", 21), false, 22, 0},
                                           EndCase{"TwentyOneSkippingNeverEnds", Repeat("雨", 21), true, 0, 21},
                                           EndCase{"FortySevenNoSkip", "「" + Repeat("あ", 46), false, 48, 0},
                                           EndCase{"EmptySkippingNeverEnds", "", true, 0, 0},
                                           EndCase{"EmptyNoSkipEndsAfterOneStep", "", false, 1, 0},
                                           // Indices are UTF-16 code units: a character outside the BMP is two steps.
                                           EndCase{"SurrogatePairIsTwoUnits", "𠮷あ", false, 3, 0},
                                           EndCase{"TrailingSpacesNeverEnd", "あい  ", true, 0, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TextFaderTest, TwentyOneWithoutSkippingGivesTheLastStepOnePastTheText) {
  AddLine(Repeat("雨", 21), /*ignore_spaces=*/false);
  Frames(21 * kFramesPerCharacter);
  ASSERT_TRUE(fader_->enabled());
  app_->Frame(kDt);
  EXPECT_EQ(label_->visible_count, 22);
  EXPECT_EQ(label_->faded_index, 21) << "one past the raw text, which changes nothing drawn";
  EXPECT_EQ(FramesToComplete(kFramesPerCharacter), kFramesPerCharacter - 1);
}

TEST_F(TextFaderTest, SpacesArePassedOverWithinTheTickThatReachesThem) {
  AddLine("あ  い", /*ignore_spaces=*/true);
  Frames(kFramesPerCharacter);
  EXPECT_EQ(fader_->currentLetterIndex, 1);
  app_->Frame(kDt);
  EXPECT_EQ(fader_->currentLetterIndex, 3) << "both spaces skipped in one tick";
  EXPECT_EQ(label_->visible_count, 4);
  EXPECT_EQ(label_->faded_index, 3);
  EXPECT_EQ(label_->faded_alpha, 42);
  EXPECT_EQ(FramesToComplete(100), kFramesPerCharacter - 1);
}

TEST_F(TextFaderTest, SpacesFadeLikeAnyCharacterWhenNotSkipped) {
  AddLine("あ  い", /*ignore_spaces=*/false);
  Frames(kFramesPerCharacter + 1);
  EXPECT_EQ(label_->faded_index, 1);
  EXPECT_EQ(label_->visible_count, 2);
  EXPECT_EQ(FramesToComplete(100), 3 * kFramesPerCharacter - 1);
}

TEST_F(TextFaderTest, FullWidthSpacesAreFadedNotSkipped) {
  AddLine("あ　い", /*ignore_spaces=*/true);
  Frames(kFramesPerCharacter + 3);
  EXPECT_EQ(label_->faded_index, 1);
  EXPECT_EQ(label_->faded_alpha, 127);
  EXPECT_EQ(label_->visible_count, 2);
}

TEST_F(TextFaderTest, DisablingMidCharacterShowsAllAndEnablingRestartsFromTheFirst) {
  AddLine("あいうえお", /*ignore_spaces=*/true);
  Frames(kFramesPerCharacter + 3);  // halfway through い
  ASSERT_EQ(label_->faded_index, 1);
  ASSERT_EQ(label_->faded_alpha, 127);
  fader_->SetEnabled(false);
  EXPECT_EQ(label_->visible_count, -1);
  EXPECT_EQ(label_->faded_index, -1);
  Frames(10);
  EXPECT_EQ(label_->visible_count, -1) << "a disabled reveal does not tick";
  fader_->SetEnabled(true);
  EXPECT_EQ(fader_->currentLetterIndex, 0);
  EXPECT_EQ(fader_->currentCharFadeTime, 0.0f);
  app_->Frame(kDt);
  EXPECT_EQ(label_->visible_count, 1);
  EXPECT_EQ(label_->faded_index, 0);
  EXPECT_EQ(label_->faded_alpha, 42);
}

TEST_F(TextFaderTest, WithoutStartOnEnableAnEnableGoesOnWhereItStopped) {
  AddLine("あいうえお", /*ignore_spaces=*/true, /*start_on_enable=*/false);
  Frames(kFramesPerCharacter + 3);
  fader_->SetEnabled(false);
  fader_->SetEnabled(true);
  app_->Frame(kDt);
  EXPECT_EQ(label_->visible_count, 2);
  EXPECT_EQ(label_->faded_index, 1);
  EXPECT_EQ(label_->faded_alpha, 170);
}

TEST_F(TextFaderTest, HidingTheElementStopsTheRevealAndShowingItRestarts) {
  AddLine("あいうえお", /*ignore_spaces=*/true);
  Frames(2 * kFramesPerCharacter + 1);
  line_->SetActive(false);
  EXPECT_TRUE(fader_->enabled()) << "hiding is not disabling";
  EXPECT_EQ(label_->visible_count, -1);
  line_->SetActive(true);
  app_->Frame(kDt);
  EXPECT_EQ(label_->faded_index, 0);
}

TEST_F(TextFaderTest, PerformAnimationByNameRestartsOnTheNextTick) {
  AddLine("あいうえお", /*ignore_spaces=*/true);
  Frames(3 * kFramesPerCharacter);
  ASSERT_EQ(fader_->currentLetterIndex, 3);
  app_->engine().Invoke(*fader_, "PerformAnimation", 0.0f);
  app_->Frame(kDt);  // the call runs after this frame's tick
  EXPECT_EQ(fader_->currentLetterIndex, 0);
  app_->Frame(kDt);
  EXPECT_EQ(label_->visible_count, 1);
  EXPECT_EQ(label_->faded_alpha, 42);
  EXPECT_FALSE(app_->log().Contains("unknown operation"));
}

TEST_F(TextFaderTest, EffectsAreFoundOnTheElementOrAddedOnce) {
  AddLine("あい", /*ignore_spaces=*/true, /*start_on_enable=*/true, /*with_own_limiter=*/true);
  int limiters = 0, faders = 0;
  for (auto& c : line_->components()) {
    limiters += dynamic_cast<LetterLimiter*>(c.get()) != nullptr;
    faders += dynamic_cast<LetterFader*>(c.get()) != nullptr;
  }
  EXPECT_EQ(limiters, 1) << "the element's own limiter is used";
  EXPECT_EQ(faders, 1);
  EXPECT_EQ(fader_->LetterLimiter, line_->GetComponent<LetterLimiter>());
  fader_->SetEnabled(false);
  fader_->SetEnabled(true);
  faders = 0;
  for (auto& c : line_->components()) faders += dynamic_cast<LetterFader*>(c.get()) != nullptr;
  EXPECT_EQ(faders, 1) << "a second enable adds nothing";
  EXPECT_EQ(fader_->LineLabel, label_);
}

TEST_F(TextFaderTest, ALongFrameStillTakesOneCharacterPerTick) {
  AddLine("あいう", /*ignore_spaces=*/true);
  app_->Frame(0.5f);  // five characters' worth of time in one frame
  EXPECT_EQ(fader_->currentLetterIndex, 1);
  EXPECT_EQ(label_->visible_count, 1);
  app_->Frame(0.5f);
  app_->Frame(0.5f);
  EXPECT_FALSE(fader_->enabled());
}

}  // namespace
}  // namespace ame
