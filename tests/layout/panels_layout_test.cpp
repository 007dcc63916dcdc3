// The shipped screens as a player meets their panels: every panel and dialog takes the taps
// inside its box, fairy and video prompts never stand on one another, labels keep clear of
// the pictures around them, and the panel picture is opaque.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

class PanelsLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = testing::MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
  }
  // The screen's tree as the loader builds it, panels moved to where they slide in to.
  Element* Build(const std::string& screen) {
    std::string error;
    roots_[screen] = app_->loader().Build(app_->engine(), screen, &error);
    EXPECT_NE(roots_[screen], nullptr) << error;
    Element* root = roots_[screen].get();
    if (root)
      for (auto& child : root->children())
        if (child->rect.pos.y == 900.0f) child->rect.pos = {0.0f, 0.0f};
    return root;
  }
  Element* At(Element* root, const std::string& path) {
    Element* e = root ? root->FindChildPath(path) : nullptr;
    EXPECT_NE(e, nullptr) << path;
    return e;
  }
  Box BoxOf(Element* e) { return app_->engine().WorldBox(*e); }

  testing::TempDir dir_;
  std::unique_ptr<GameApp> app_;
  std::map<std::string, std::unique_ptr<Element>> roots_;
};

bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const Box& inner, const Box& outer, float margin = 0.0f) {
  return inner.x >= outer.x + margin && inner.y >= outer.y + margin && inner.x + inner.w <= outer.x + outer.w - margin &&
         inner.y + inner.h <= outer.y + outer.h - margin;
}

TEST_F(PanelsLayoutTest, EveryPanelAndDialogOnEveryScreenTakesTheTapsInsideItsBox) {
  const std::map<std::string, std::vector<std::string>> panels = {
      {"Ame", {"Shop", "Setting", "Setting/ResetConfirm", "DogaQuestion"}},
      {"G2", {"Shop/Back"}},
      {"Story", {"Unlocked", "NotYet"}},
      {"Ame2", {"AllText"}},
  };
  for (const auto& [screen, paths] : panels) {
    Element* root = Build(screen);
    for (const std::string& path : paths) {
      Element* panel = At(root, path);
      if (panel == nullptr) continue;
      EXPECT_TRUE(panel->blocks_taps) << screen << "/" << path;
      EXPECT_NE(panel->drawable(), nullptr) << screen << "/" << path << " shows its box";
    }
  }
}

// One fairy and one video prompt may be shown at once: no pair of places overlaps, with a
// gap between their boxes.
TEST_F(PanelsLayoutTest, NoFairyPlaceOverlapsAVideoPlace) {
  Element* root = Build("Ame");
  for (int f = 1; f <= 6; ++f) {
    Element* fairy = At(root, "YoseiOn" + std::to_string(f));
    for (int v = 1; v <= 6; ++v) {
      Element* video = At(root, "DogaOn" + std::to_string(v));
      if (!fairy || !video) continue;
      Box grown = BoxOf(fairy);
      grown = {grown.x - 10, grown.y - 10, grown.w + 20, grown.h + 20};
      EXPECT_FALSE(Overlap(grown, BoxOf(video))) << "YoseiOn" << f << " and DogaOn" << v;
    }
  }
}

// The notice picture's drop icon fills its left fifth; the texts start right of it and
// keep inside the picture.
TEST_F(PanelsLayoutTest, StoryNoticeTextsKeepClearOfTheDropIcon) {
  Element* root = Build("Story");
  for (const char* notice : {"Unlocked", "NotYet"}) {
    Element* n = At(root, notice);
    if (n == nullptr) continue;
    const Box box = BoxOf(n);
    const float icon_right = box.x + box.w * 0.23f;
    for (const char* text : {"Text", "Note"}) {
      Element* label = At(n, text);
      if (label == nullptr) continue;
      const Box b = BoxOf(label);
      EXPECT_GE(b.x, icon_right) << notice << "/" << text;
      EXPECT_TRUE(Inside(b, box, 20.0f)) << notice << "/" << text;
    }
  }
}

// The × sits inside the panel's rounded corner and frame, on both stages' panels.
TEST_F(PanelsLayoutTest, CloseButtonsSitInsideTheirPanelsCorner) {
  const std::vector<std::pair<std::string, std::string>> closes = {
      {"Ame", "Shop/ShopClose"}, {"Ame", "Setting/SettingClose"}, {"G2", "Shop/ShopClose"}};
  for (const auto& [screen, path] : closes) {
    Element* root = roots_.count(screen) ? roots_[screen].get() : Build(screen);
    Element* close = At(root, path);
    if (close == nullptr) continue;
    const Box panel = BoxOf(close->parent());
    const Box b = BoxOf(close);
    EXPECT_GE(b.y - panel.y, 36.0f) << screen << "/" << path;
    EXPECT_GE(panel.x + panel.w - (b.x + b.w), 36.0f) << screen << "/" << path;
  }
}

// The white play time and clock each stand on a dark backing drawn under them, which
// reads over every background.
TEST_F(PanelsLayoutTest, PlayTimeAndClockHaveADarkBacking) {
  for (const char* screen : {"Ame", "G2"}) {
    Element* root = Build(screen);
    for (const char* name : {"AllTime", "Zikoku"}) {
      Element* label = At(root, name);
      Element* back = At(root, std::string(name) + "Back");
      if (!label || !back) continue;
      EXPECT_TRUE(Inside(BoxOf(label), BoxOf(back))) << screen << "/" << name;
      ASSERT_NE(back->drawable(), nullptr);
      const Color c = back->drawable()->color;
      EXPECT_GE(c.a, 0.6f) << screen << "/" << name;
      EXPECT_LE(c.r + c.g + c.b, 0.6f) << screen << "/" << name;
      // Drawn first: the backing comes before its label among the screen's elements.
      const auto& kids = root->children();
      size_t back_index = 0, label_index = 0;
      for (size_t i = 0; i < kids.size(); ++i) {
        if (kids[i].get() == back) back_index = i;
        if (kids[i].get() == label) label_index = i;
      }
      EXPECT_LT(back_index, label_index) << screen << "/" << name;
    }
  }
}

// The video question: the message label keeps a margin inside the panel and its own box
// apart from the reward line.
TEST_F(PanelsLayoutTest, VideoQuestionLabelsHaveTheirOwnBoxesInsideThePanel) {
  Element* root = Build("Ame");
  Element* question = At(root, "DogaQuestion");
  Element* message = At(root, "DogaQuestion/Question");
  Element* reward = At(root, "DogaQuestion/Reward");
  Element* watch = At(root, "DogaQuestion/DogaWatch");
  if (!question || !message || !reward || !watch) return;
  EXPECT_TRUE(Inside(BoxOf(message), BoxOf(question), 60.0f));
  EXPECT_FALSE(Overlap(BoxOf(message), BoxOf(reward)));
  EXPECT_FALSE(Overlap(BoxOf(reward), BoxOf(watch)));
}

// Panels hide what lies under them: the panel picture is opaque everywhere inside its frame.
TEST(PanelPictureTest, ThePanelPictureIsOpaqueInsideItsFrame) {
  const std::string path = testing::ShippedDataRoot() + "/assets/ui/panel.png";
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(argb, nullptr);
  // Inside the rounded corners (radius about 5 % of the width).
  const int inset_x = argb->w / 16, inset_y = argb->h / 16;
  int translucent = 0;
  for (int y = inset_y; y < argb->h - inset_y; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = inset_x; x < argb->w - inset_x; ++x)
      if ((row[x] >> 24) != 0xFF) ++translucent;
  }
  SDL_FreeSurface(argb);
  EXPECT_EQ(translucent, 0);
}

}  // namespace
}  // namespace ame
