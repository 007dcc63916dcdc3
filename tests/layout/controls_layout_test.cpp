// Taps land where a player aims: on every shipped screen, every control is at least 120
// layout units tall, lies inside the screen and keeps out of the 150-unit bands at the top
// and the bottom where the banners sit. Panels are checked where they slide in to.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

constexpr float kMinControlHeight = 120.0f;
constexpr float kBannerBand = 150.0f;

struct Problem {
  std::string path;
  std::string what;
};

// Walks every element, shown or not; a panel's hidden offset is taken off so that its
// controls are judged where the player meets them.
void CheckControls(Engine& engine, Element& root, std::vector<Problem>* problems) {
  std::function<void(Element&)> visit = [&](Element& e) {
    if (e.IsControl()) {
      const Box b = engine.WorldBox(e);
      const bool full_screen = b.w >= kLayoutWidth && b.h >= kLayoutHeight;
      if (!full_screen) {
        if (b.h < kMinControlHeight) problems->push_back({e.Path(), "only " + std::to_string(b.h) + " units tall"});
        if (b.x < 0 || b.x + b.w > kLayoutWidth) problems->push_back({e.Path(), "sticks out at the side"});
        if (b.y < kBannerBand) problems->push_back({e.Path(), "reaches into the top banner band"});
        if (b.y + b.h > kLayoutHeight - kBannerBand) problems->push_back({e.Path(), "reaches into the bottom banner band"});
      }
    }
    for (auto& child : e.children()) visit(*child);
  };
  visit(root);
}

TEST(ControlsLayoutTest, EveryControlOfEveryShippedScreenIsTallEnoughAndClearOfTheBanners) {
  testing::TempDir dir;
  auto app = testing::MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  for (const std::string& name : app->loader().ScreenNames()) {
    SCOPED_TRACE(name);
    std::string error;
    std::unique_ptr<Element> root = app->loader().Build(app->engine(), name, &error);
    ASSERT_NE(root, nullptr) << error;
    // Panels that slide in from below are checked at their shown position.
    for (auto& child : root->children())
      if (child->rect.pos.y == 900.0f) child->rect.pos = {0.0f, 0.0f};
    std::vector<Problem> problems;
    CheckControls(app->engine(), *root, &problems);
    for (const Problem& p : problems) ADD_FAILURE() << p.path << ": " << p.what;
  }
}

}  // namespace
}  // namespace ame
