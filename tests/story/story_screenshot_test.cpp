// The story screens drawn by the real renderer on the offscreen driver: the episode list,
// a line in the middle of its reveal, a long line wrapped over several display lines, and
// the girl in each of her five expressions. The pictures go to
// <build>/tests/story-screens/ (the documentation's copies come from there).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/element.h"
#include "platform/render/sdl_renderer.h"
#include "story/novel_mode.h"
#include "story/story_script.h"
#include "story/text_fader.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;

// Pictures are compared as pixels read back from the renderer, never against stored images. A test
// brings the screen into a state, runs a frame so that it is drawn, and then saves or reads that
// frame.
class StoryScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
    std::string error;
    renderer_ = testing::AttachOffscreenRenderer(*app_, &error);
    ASSERT_NE(renderer_, nullptr) << error;
    out_dir_ = std::string(AME_TEST_BINARY_DIR) + "/story-screens";
    std::filesystem::create_directories(out_dir_);
  }

  // Episode and line go into the state before the screen loads, so that the screen comes up on
  // them. The single frame afterwards counts as the first frame of the reveal.
  void Line(int episode, int index) {
    app_->state().StorySelect.StoryP = episode;
    app_->state().NovelMode.Index = index;
    app_->engine().LoadScreen("Ame2");
    app_->Frame(kDt);
    // A failed ASSERT leaves this helper, not the test that called it. The same holds for Save.
    ASSERT_EQ(app_->engine().screen_name(), "Ame2");
  }
  void Save(const std::string& name) { ASSERT_TRUE(renderer_->SaveScreenshot(out_dir_ + "/" + name)) << name; }
  // Also stores the frame size. SameCell indexes with width_, so a frame must have been read
  // before it is used.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer_->ReadFrame(&argb, &w, &h));
    width_ = w;
    height_ = h;
    return argb;
  }
  // Sum of the colour channels inside a window rectangle.
  static long long Sum(const std::vector<uint32_t>& px, int w, const SDL_Rect& r) {
    // A 32-bit sum would overflow after about 2.8 million white pixels, at 3 * 255 each.
    long long sum = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        // Rows lie one after another: at width 100, the pixel x = 3, y = 2 is entry 203. The
        // factors are widened before they are multiplied.
        const uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        // Red, green and blue sit in the lower three bytes. The alpha byte on top is left out.
        sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      }
    return sum;
  }
  // Exact comparison, alpha included. Both pictures must be width_ wide and contain the rectangle;
  // an empty rectangle counts as the same.
  bool SameCell(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const SDL_Rect& r) const {
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
        if (a[i] != b[i]) return false;
      }
    return true;
  }
  SDL_Rect Box(const Element& e) {
    // The type needs its namespace here, because inside the class the plain name means this
    // method.
    const ame::Box b = app_->engine().WorldBox(e);
    const ScreenMapping m = renderer_->mapping();
    return SDL_Rect{static_cast<int>(m.X(b.x)), static_cast<int>(m.Y(b.y)), static_cast<int>(b.w * m.scale),
                    static_cast<int>(b.h * m.scale)};
  }
  // A missing path marks the test as failed and still returns null: ASSERT cannot be used in a
  // function that returns a value.
  Element* E(const std::string& path) {
    Element* e = app_->engine().FindPath(path);
    EXPECT_NE(e, nullptr) << path;
    return e;
  }

  TempDir dir_;
  std::unique_ptr<GameApp> app_;
  SdlRenderer* renderer_ = nullptr;
  std::string out_dir_;
  int width_ = 0, height_ = 0;
};

TEST_F(StoryScreenshotTest, TheEpisodeListShowsLockedSlotsDimmerThanOpenOnes) {
  // Progress 3 makes Story03 an open card and leaves slot 4 under its cover, the two places
  // compared below. The values are stored before the screen loads.
  app_->store().SetInt("Story", 3);
  app_->store().SetFloat("NowShizuku", 1234.4f);
  app_->store().Save();
  app_->engine().LoadScreen("Story");
  app_->Frame(kDt);
  RunFor(*app_, 1.5);  // the entry fade is over
  Save("story-list.png");
  const std::vector<uint32_t> px = Pixels();
  // 1234.4 is shown without its fraction.
  EXPECT_EQ(E("Balance/Point")->label()->text(), "1234P");
  // These are totals, not averages, so they compare brightness only while the two boxes are of
  // similar size.
  const long long open = Sum(px, width_, Box(*E("Story03")));
  const long long locked = Sum(px, width_, Box(*E("Lock04")));
  EXPECT_GT(open, locked) << "a lock cover is drawn dimmer than an episode card";
}

TEST_F(StoryScreenshotTest, MidRevealOnlyTheCharactersUpToTheCurrentOneAreDrawn) {
  Line(1, 3);
  // 14 characters and a half: six frames each at 60 frames per second.
  for (int f = 1; f < 14 * 6 + 3; ++f) app_->Frame(kDt);
  TextFader* reveal = E("AllText/qLabel")->GetComponent<TextFader>();
  // Line() ran one frame and the loop 86, together 87 = 14 * 6 + 3: fourteen characters done and
  // three of the six frames of the next. Indices count from 0, so that one is 14.
  ASSERT_EQ(reveal->currentLetterIndex, 14);
  Save("novel-reveal.png");
  const std::vector<uint32_t> mid = Pixels();
  // With the fader disabled, the next frame draws the complete line. That frame is the reference
  // for the half-revealed one.
  reveal->SetEnabled(false);
  app_->Frame(kDt);
  const std::vector<uint32_t> whole = Pixels();
  const Element& label = *E("AllText/qLabel");
  for (int i : {0, 5, 13}) EXPECT_TRUE(SameCell(mid, whole, renderer_->GlyphRect(label, i))) << "revealed " << i;
  EXPECT_FALSE(SameCell(mid, whole, renderer_->GlyphRect(label, 14))) << "the current one is half faded";
  // A difference proves something only where the whole line has a glyph, so the line must reach
  // past index 30.
  for (int i : {16, 20, 30}) EXPECT_FALSE(SameCell(mid, whole, renderer_->GlyphRect(label, i))) << "not yet " << i;
}

TEST_F(StoryScreenshotTest, TheLongestLineWrapsOverThreeDisplayLinesInsideTheWindow) {
  // Episode 2, line 4: the longest line of the script.
  Line(2, 4);
  E("AllText/qLabel")->GetComponent<TextFader>()->SetEnabled(false);
  app_->Frame(kDt);
  Save("novel-long-line.png");
  const Element& label = *E("AllText/qLabel");
  const int last = label.label()->Utf16Length() - 1;
  ASSERT_GE(last, 40);
  const SDL_Rect first = renderer_->GlyphRect(label, 0), end = renderer_->GlyphRect(label, last);
  // Distance between two display lines in window pixels; the font size is in the label's units
  // until it is scaled.
  const float line_step = label.label()->font_size * label.label()->line_spacing * renderer_->mapping().scale;
  // From the top of the first line to the top of the third there are two steps, with 2 pixels
  // allowed for rounding.
  EXPECT_NEAR(end.y - first.y, 2.0f * line_step, 2.0f) << "three display lines";
  const SDL_Rect window = Box(*E("AllText"));
  EXPECT_LE(end.y + end.h, window.y + window.h);
  EXPECT_LE(end.x + end.w, window.x + window.w);
  EXPECT_TRUE(app_->engine().FindPath("AllText/Usa")->ActiveInHierarchy());
}

TEST_F(StoryScreenshotTest, EachExpressionIsItsOwnPicture) {
  struct Shot {
    Face face;
    int episode, line;
  };
  const Shot shots[] = {
      {Face::Futu, 1, 2}, {Face::Emi, 1, 10}, {Face::Warai, 1, 8}, {Face::Fuan, 2, 2}, {Face::MeClose, 1, 4}};
  std::vector<std::vector<uint32_t>> pictures;
  SDL_Rect face_box{};
  for (const Shot& s : shots) {
    // Ties the table to the script: if the line's expression changes, the test stops here and not
    // at a confusing picture.
    ASSERT_EQ(FaceOfLine(s.episode, s.line), s.face);
    Line(s.episode, s.line);
    E("AllText/qLabel")->GetComponent<TextFader>()->SetEnabled(false);
    app_->Frame(kDt);
    // The name serves twice, in lower case as the file name and unchanged as the path of the
    // girl's element.
    const std::string name(FaceName(s.face));
    std::string file = "novel-" + name + ".png";
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Save(file);
    pictures.push_back(Pixels());
    // The face: the upper middle of the girl's picture.
    const SDL_Rect girl = Box(*E(name));
    // The middle third across and 28% to 50% of the height: a 300 by 1000 picture gives 100 by 220
    // pixels, starting 100 in and 280 down. The box of the last shot serves for all pairs, so the
    // pictures must share one place and size.
    face_box = SDL_Rect{girl.x + girl.w / 3, girl.y + girl.h * 28 / 100, girl.w / 3, girl.h * 22 / 100};
  }
  // Each pair is compared once, which makes ten comparisons for five pictures.
  for (size_t a = 0; a < pictures.size(); ++a)
    for (size_t b = a + 1; b < pictures.size(); ++b)
      EXPECT_FALSE(SameCell(pictures[a], pictures[b], face_box))
          << FaceName(shots[a].face) << " vs " << FaceName(shots[b].face);
}

}  // namespace
}  // namespace ame
