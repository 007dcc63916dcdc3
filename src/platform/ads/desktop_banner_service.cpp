/*
 * Plays the part of a banner network on the desktop: requests are answered after a delay through
 * the AdWorker, and a filled view shows a house banner built from plain elements. CreateView
 * builds that element inactive, Load settles the outcome at once, and Deliver applies it later on
 * the game thread. The views_ map is the one record of existing views, so an answer for a
 * destroyed view finds nothing. Answers also hold a weak pointer to alive_, which tells them
 * whether the service still exists.
 */
#include <algorithm>
#include <cmath>

#include "platform/ads/ad_worker.h"
#include "platform/ads/ad_elements.h"
#include "platform/ads/desktop_ads.h"
#include "platform/engine/element.h"
#include "platform/services/services.h"

namespace ame {

using namespace ad_elements;

namespace {

constexpr const char* kHouseLine = "雨の音を聞きながら、ひと休み。";
constexpr const char* kAdMark = "広告";
constexpr float kMinDrawnHeight = 100.0f;

}  // namespace

DesktopBannerService::DesktopBannerService(Engine& engine, Display& display, DesktopBannerOptions options)
    : engine_(engine),
      display_(display),
      options_(options),
      fill_top_(options.fill),
      fill_bottom_(options.fill),
      root_(std::make_unique<Element>(engine, "Banners")),
      worker_(std::make_unique<AdWorker>(engine)) {
  root_->rect.anchor = Anchor::Fill;
  engine_.AddOverlay(this);
}

// The worker goes first: its destructor joins the thread, so nothing more is posted during
// teardown. Answers already in the engine's queue may still run later; they find alive_ expired
// and do nothing.
DesktopBannerService::~DesktopBannerService() {
  worker_.reset();
  engine_.RemoveOverlay(this);
}

void DesktopBannerService::Start(std::function<void()> on_started) {
  // Counted when asked, not when answered, so starts() rises even while answers are held.
  ++starts_;
  std::weak_ptr<int> alive = alive_;
  worker_->Answer(options_.latency, [alive, on_started = std::move(on_started)] {
    if (!alive.expired() && on_started) on_started();
  });
}

float DesktopBannerService::DeviceScale() const { return display_.Scale(); }

BannerSize DesktopBannerService::AnchoredAdaptiveSize(int width) const {
  // A phone in portrait gives an anchored banner about 15 % of its width in height,
  // never less than the classic 50 and never more than 90.
  if (width <= 0) return {0, 0};
  // Width 320 gives 48 and is raised to 50, 411 gives 61.65 and rounds to 62, 800 gives 120 and is
  // cut to 90.
  const int height = std::clamp(static_cast<int>(std::lround(static_cast<double>(width) * 0.15)), 50, 90);
  return {width, height};
}

BannerViewId DesktopBannerService::CreateView(const std::string& ad_unit_id, BannerSize size,
                                              BannerPosition position) {
  // Ids start at 1 and are not reused, so 0 stays free for "no view" and a late answer cannot
  // reach a newer view.
  const BannerViewId id = next_id_++;
  View view;
  view.info = ViewInfo{id, ad_unit_id, size, position, ViewState::Created, false, false};
  view.element = root_->AddChild(BuildHouseBanner(position, size));
  view.element->SetActive(false);  // drawn once an ad has filled it
  views_.emplace(id, std::move(view));
  return id;
}

std::unique_ptr<Element> DesktopBannerService::BuildHouseBanner(BannerPosition position, BannerSize size) {
  // Full band width; the height keeps the banner's proportions inside the band.
  float height = kBandHeight;
  // The check also guards the division. A view without a valid size gets the full band height, but
  // Load never fills it.
  if (size.width > 0 && size.height > 0)
    height = std::clamp(kLayoutWidth * static_cast<float>(size.height) / static_cast<float>(size.width),
                        kMinDrawnHeight, kBandHeight);
  const bool top = position == BannerPosition::Top;
  auto view = MakeBox(engine_, top ? "BannerTop" : "BannerBottom", top ? Anchor::Top : Anchor::Bottom, {0, 0},
                  {kLayoutWidth, height});
  view->AddChild(MakeColour(engine_, "Back", Anchor::Fill, {0, 0}, {0, 0}, {0.95f, 0.97f, 1.0f, 1.0f}));
  // The thin line lies on the side facing the game screen: the bottom of a top banner, the top of
  // a bottom one.
  view->AddChild(MakeColour(engine_, "Edge", top ? Anchor::Bottom : Anchor::Top, {0, 0}, {kLayoutWidth, 4},
                        {0.55f, 0.7f, 0.88f, 1.0f}));
  const float picture = height - 24.0f;
  view->AddChild(MakeImage(engine_, "Picture", Anchor::Left, {24, 0}, {picture, picture}, "ads/umbrella.png"));
  // At height 150 the picture is 126 across and the text starts at 174. The 130 taken off the
  // text's width covers the mark, 96 wide and 14 in from the right, plus a gap of 20.
  const float text_x = 24.0f + picture + 24.0f;
  view->AddChild(MakeText(engine_, "Line", Anchor::Left, {text_x, 6}, {kLayoutWidth - text_x - 130.0f, height - 20},
                      kHouseLine, 44.0f, {0.16f, 0.25f, 0.4f, 1.0f}, HAlign::Left));
  auto mark = MakeColour(engine_, "Mark", Anchor::TopRight, {-14, 12}, {96, 52}, {0.9f, 0.52f, 0.16f, 1.0f});
  mark->AddChild(MakeText(engine_, "Text", Anchor::Fill, {0, 0}, {0, 0}, kAdMark, 34.0f, {1, 1, 1, 1}, HAlign::Center));
  view->AddChild(std::move(mark));
  return view;
}

// Handlers add up and stay registered, so each failed load of the view runs them all again.
void DesktopBannerService::OnLoadFailed(BannerViewId view, std::function<void()> handler) {
  auto it = views_.find(view);
  if (it != views_.end() && handler) it->second.on_failed.push_back(std::move(handler));
}

void DesktopBannerService::Load(BannerViewId view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  ViewInfo& info = it->second.info;
  info.state = ViewState::Loading;
  const bool valid_size = info.size.width > 0 && info.size.height > 0;
  // Fixed at the request: a later SetFill does not change a load already under way.
  const bool fill = valid_size && (info.position == BannerPosition::Top ? fill_top_ : fill_bottom_);
  std::weak_ptr<int> alive = alive_;
  worker_->Answer(options_.latency, [this, alive, view, fill] {
    if (!alive.expired()) Deliver(view, fill);
  });
}

void DesktopBannerService::Deliver(BannerViewId view, bool filled) {
  auto it = views_.find(view);
  if (it == views_.end()) return;  // destroyed while loading
  View& v = it->second;
  if (filled) {
    v.info.state = ViewState::Filled;
    // A view hidden before its answer came becomes Filled without being drawn.
    v.info.drawn = !v.info.hidden;
    v.element->SetActive(v.info.drawn);
    return;
  }
  v.info.state = ViewState::Failed;
  v.info.drawn = false;
  v.element->SetActive(false);
  // A handler may destroy this view or make new ones: run copies.
  const std::vector<std::function<void()>> handlers = v.on_failed;
  // The state is already Failed here, so a handler that calls Views() sees the outcome.
  for (const auto& handler : handlers) handler();
}

void DesktopBannerService::Hide(BannerViewId view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  it->second.info.hidden = true;
  it->second.info.drawn = false;
  it->second.element->SetActive(false);
}

void DesktopBannerService::Destroy(BannerViewId view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  // The element pointer lives in the map entry, so it is used before the entry is erased.
  engine_.Discard(it->second.element);
  views_.erase(it);
}

std::vector<DesktopBannerService::ViewInfo> DesktopBannerService::Views() const {
  std::vector<ViewInfo> out;
  // The map is sorted by id and ids only rise, which gives oldest first.
  for (const auto& [id, view] : views_) out.push_back(view.info);
  return out;
}

Element* DesktopBannerService::ViewElement(BannerViewId view) const {
  auto it = views_.find(view);
  return it == views_.end() ? nullptr : it->second.element;
}

void DesktopBannerService::SetFill(BannerPosition position, bool fill) {
  (position == BannerPosition::Top ? fill_top_ : fill_bottom_) = fill;
}

void DesktopBannerService::HoldAnswers(bool held) { worker_->Hold(held); }

}  // namespace ame
