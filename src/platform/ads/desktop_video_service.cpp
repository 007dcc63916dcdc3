/*
 * Plays a rewarded video made of engine elements. Build makes the whole tree once and the
 * constructor hides it; Begin resets the state and shows it, the AdVideoClip component on the root
 * passes its ticks to Advance, and Draw places everything from the elapsed time alone. A showing
 * ends in Finish, reached from the skip or close control, which hides the tree and hands the
 * result to the stored callback. A Show that cannot play sends its failure through the AdWorker
 * instead.
 */
#include <algorithm>
#include <cmath>

#include "platform/ads/ad_elements.h"
#include "platform/ads/ad_worker.h"
#include "platform/ads/desktop_ads.h"
#include "platform/engine/element.h"
#include "platform/engine/registry.h"

namespace ame {

using namespace ad_elements;

namespace {

constexpr int kStreaks = 80;
constexpr int kRipples = 7;
constexpr float kRippleSeconds = 1.3f;
// A drop that has fallen 1000 units stands 120 to the right of where it began.
constexpr float kSlant = 0.12f;  // sideways drift per unit of fall
// The puddle of the backdrop, where the ripples spread.
constexpr float kPuddleX = 540.0f, kPuddleY = 1540.0f, kPuddleRx = 400.0f, kPuddleRy = 110.0f;

// A fixed sequence, so that every showing of the clip looks the same (screenshots too).
class Sequence {
 public:
  explicit Sequence(uint32_t seed) : state_(seed) {}
  float Next() {  // in [0, 1)
    state_ = state_ * 1664525u + 1013904223u;
    // Keeps the upper 24 bits and divides by 2^24. A float holds 24 bits exactly, so the result
    // cannot round up to 1.
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  uint32_t state_;
};

// Keeps no state: the same pair gives the same value in [0, 1). A ripple can therefore ask for its
// place anew on each frame and stay put for a whole cycle.
float Hash01(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h >> 8) / 16777216.0f;
}

// Runs the clip while it shows: its tick is the clip's frame.
class AdVideoClip : public Component {
 public:
  explicit AdVideoClip(DesktopVideoService& service) : service_(service) {}
  std::string_view TypeName() const override { return "AdVideoClip"; }
  void Tick(float dt) override { service_.Advance(dt); }

 private:
  // The service owns the tree this component sits in, so the reference outlives its use.
  DesktopVideoService& service_;
};

// The skip and close controls: each ends the showing with its result.
class AdVideoButton : public Component {
 public:
  static constexpr const char* kTypeName = "AdVideoButton";
  AdVideoButton(DesktopVideoService& service, ShowResult result) : service_(service), result_(result) {}
  std::string_view TypeName() const override { return kTypeName; }
  void Press() { service_.Finish(result_); }

 private:
  DesktopVideoService& service_;
  ShowResult result_;
};

}  // namespace

// The match is exact and case-sensitive. On unknown text *mode keeps its old value; it must not be
// null.
bool ParseVideoMode(const std::string& text, VideoMode* mode) {
  if (text == "supported") *mode = VideoMode::Supported;
  else if (text == "unsupported") *mode = VideoMode::Unsupported;
  else if (text == "nostock") *mode = VideoMode::NoStock;
  else if (text == "fail") *mode = VideoMode::Fail;
  else return false;
  return true;
}

void DesktopVideoService::RegisterHandlers(HandlerRegistry& handlers) {
  // The lambda captures nothing and finds the service through the pressed control's own component,
  // so registration needs no service object.
  handlers.Register(kControlHandler, AdVideoButton::kTypeName, [](Element& control) {
    if (auto* button = control.GetComponent<AdVideoButton>()) button->Press();
  });
}

DesktopVideoService::DesktopVideoService(Engine& engine, DesktopVideoOptions options)
    : engine_(engine), options_(options), worker_(std::make_unique<AdWorker>(engine)) {
  // Written as a negation so that not-a-number is caught along with zero and negative lengths. It
  // has to precede Build, which copies the length into the progress bar's maximum.
  if (!(options_.clip_seconds > 0.0f)) options_.clip_seconds = 5.0f;
  Build();
  root_->SetActive(false);
  engine_.AddOverlay(this);
}

DesktopVideoService::~DesktopVideoService() {
  // Joined first, so no failure is posted during teardown. The callback of a clip still showing is
  // dropped without being called.
  worker_.reset();
  engine_.RemoveOverlay(this);
}

void DesktopVideoService::Build() {
  root_ = MakeColour(engine_, "AdVideo", Anchor::Fill, {0, 0}, {0, 0}, {0.02f, 0.03f, 0.06f, 1.0f});
  root_->AddComponent(std::make_unique<AdVideoClip>(*this));
  root_->AddChild(MakeImage(engine_, "AdScene", Anchor::Fill, {0, 0}, {0, 0}, "ads/video_backdrop.png"));

  Element* ripples = root_->AddChild(MakeBox(engine_, "AdRipples", Anchor::Fill, {0, 0}, {0, 0}));
  for (int i = 0; i < kRipples; ++i) {
    ripples_.push_back(ripples->AddChild(MakeImage(engine_, "Ripple" + std::to_string(i + 1), Anchor::TopLeft,
                                                   {0, 0}, {0, 0}, "ads/ripple.png")));
  }
  Element* rain = root_->AddChild(MakeBox(engine_, "AdRain", Anchor::Fill, {0, 0}, {0, 0}));
  // The seed and the order of the draws below (near, x, y for each drop) fix the look of the rain;
  // an extra draw in between would change every drop after it.
  Sequence seq(20240611u);
  for (int i = 0; i < kStreaks; ++i) {
    const float near = seq.Next();  // near drops are longer, brighter and faster
    Streak s;
    // Drops drift to the right as they fall, so some start up to 300 units left of the screen.
    // Without them the lower left would stay dry.
    s.x = seq.Next() * (kLayoutWidth + 300.0f) - 300.0f;
    s.y = seq.Next() * kLayoutHeight;
    // With near = 0.5 a drop falls 2150 units a second and is 95 long, 4 wide and 0.425 opaque.
    s.speed = 1500.0f + 1300.0f * near;
    s.length = 50.0f + 90.0f * near;
    s.element = rain->AddChild(MakeColour(engine_, "Drop" + std::to_string(i + 1), Anchor::TopLeft, {s.x, s.y},
                                          {3.0f + 2.0f * near, s.length},
                                          {0.78f, 0.88f, 1.0f, 0.25f + 0.35f * near}));
    streaks_.push_back(s);
  }

  const Color white{1, 1, 1, 1};
  root_->AddChild(MakeImage(engine_, "AdUmbrella", Anchor::Center, {0, -360}, {280, 280}, "ads/umbrella.png"));
  caption_ = root_->AddChild(MakeText(engine_, "AdCaption", Anchor::Center, {0, -110}, {1000, 200},
                                      "雨の日は、\nあめやどりの時間。", 64.0f, white));
  end_card_ = root_->AddChild(MakeText(engine_, "AdEndCard", Anchor::Center, {0, 120}, {1000, 100},
                                       "ご視聴ありがとうございました", 52.0f, white));
  Element* mark = root_->AddChild(
      MakeColour(engine_, "AdMark", Anchor::TopLeft, {40, 50}, {120, 64}, {0.9f, 0.52f, 0.16f, 1.0f}));
  mark->AddChild(MakeText(engine_, "Text", Anchor::Fill, {0, 0}, {0, 0}, "広告", 40.0f, white));

  // Both controls get the same rectangle; during a showing Begin and Advance keep just one of them
  // active.
  auto control = [&](const std::string& name, const std::string& text, ShowResult result) {
    auto e = MakeColour(engine_, name, Anchor::TopRight, {-40, 40}, {300, 130}, {0.0f, 0.0f, 0.0f, 0.55f});
    e->AddChild(MakeText(engine_, "Label", Anchor::Fill, {0, 0}, {0, 0}, text, 52.0f, white));
    e->AddComponent(std::make_unique<AdVideoButton>(*this, result));
    e->on_press = {kControlHandler};
    return root_->AddChild(std::move(e));
  };
  skip_ = control("AdSkip", "スキップ", ShowResult::Skipped);
  close_ = control("AdClose", "閉じる", ShowResult::Finished);

  remaining_ = root_->AddChild(MakeText(engine_, "AdRemaining", Anchor::Bottom, {0, -110}, {1000, 70}, "", 40.0f,
                                        {1, 1, 1, 0.85f}, HAlign::Right));
  auto bar = MakeBox(engine_, "AdProgress", Anchor::Bottom, {0, -70}, {1000, 18});
  auto slider = std::make_unique<SliderDrawable>();
  slider->max_value = options_.clip_seconds;
  slider->fill_color = {0.62f, 0.82f, 1.0f, 1.0f};
  slider->back_color = {1.0f, 1.0f, 1.0f, 0.25f};
  bar->SetDrawable(std::move(slider));
  progress_ = root_->AddChild(std::move(bar));
}

// Only failures pass through the worker. A playing clip runs on ticks and goes on while answers
// are held.
void DesktopVideoService::HoldAnswers(bool held) { worker_->Hold(held); }

bool DesktopVideoService::IsSupported() const { return options_.mode != VideoMode::Unsupported; }

void DesktopVideoService::Initialize(const std::string& game_id, bool test_mode) {
  // A call made while unsupported records nothing, so it does not count towards being ready if the
  // mode changes later.
  if (!IsSupported()) return;
  initialized_ = true;
  ++initializations_;
  game_id_ = game_id;
  test_mode_ = test_mode;
}

bool DesktopVideoService::IsReady(const std::string&) const {
  // Fail mode still counts as ready, so that a caller gets past this check and meets the failure
  // in Show. A clip already showing makes the service not ready.
  return IsSupported() && initialized_ && options_.mode != VideoMode::NoStock && !showing_;
}

void DesktopVideoService::Show(const std::string& placement, std::function<void(int result)> on_result) {
  // Asked while not ready, or a clip that will not play: the failure comes back later, as
  // a phone's service reports it from its own thread.
  if (!IsReady(placement) || options_.mode == VideoMode::Fail) {
    AnswerFailed(std::move(on_result));
    return;
  }
  Begin(placement, std::move(on_result));
}

void DesktopVideoService::ShowDefault() {
  // With no callback there is nobody to tell, so a clip that cannot play is passed over silently.
  if (!IsReady("") || options_.mode == VideoMode::Fail) return;
  Begin("", nullptr);
}

void DesktopVideoService::AnswerFailed(std::function<void(int)> on_result) {
  // Without a callback no job is queued, and the engine has no pending work to wait for.
  if (!on_result) return;
  std::weak_ptr<int> alive = alive_;
  worker_->Answer(options_.latency, [alive, on_result = std::move(on_result)] {
    if (!alive.expired()) on_result(static_cast<int>(ShowResult::Failed));
  });
}

void DesktopVideoService::Begin(const std::string& placement, std::function<void(int)> on_result) {
  showing_ = true;
  ended_ = false;
  elapsed_ = 0.0f;
  ++plays_;
  last_placement_ = placement;
  on_result_ = std::move(on_result);
  skip_->SetActive(true);
  close_->SetActive(false);
  end_card_->SetActive(false);
  // Drawn at time zero before the tree becomes visible; otherwise the last state of the previous
  // showing could appear first.
  Draw();
  root_->SetActive(true);
}

void DesktopVideoService::Advance(float dt) {
  if (!showing_) return;
  // A negative step counts as zero, so time never runs back. It keeps growing after the clip's
  // end, and the rain goes on falling until the close control is pressed.
  elapsed_ += std::max(0.0f, dt);
  if (!ended_ && elapsed_ >= options_.clip_seconds) {
    // The clip is over: the close control replaces the skip control.
    ended_ = true;
    skip_->SetActive(false);
    close_->SetActive(true);
    end_card_->SetActive(true);
  }
  Draw();
}

void DesktopVideoService::Draw() {
  const float t = elapsed_;
  for (Streak& s : streaks_) {
    const float span = kLayoutHeight + s.length;
    // y runs from -length up to kLayoutHeight, so a drop jumps back to the top only when it is
    // wholly out of sight.
    const float y = std::fmod(s.y + s.speed * t, span) - s.length;
    s.element->rect.pos = {s.x + kSlant * y, y};
  }
  for (size_t i = 0; i < ripples_.size(); ++i) {
    // Each ripple grows and fades over its cycle, then starts again somewhere else.
    const float phase = static_cast<float>(i) / static_cast<float>(ripples_.size());
    // The phases keep the ripples from restarting together. At t = 0.65 the ripple with i = 3 is
    // at 0.5 + 3/7 = 0.93 of cycle 0: about 226 wide and almost gone, with alpha 0.06.
    const float cycle_time = t / kRippleSeconds + phase;
    const auto cycle = static_cast<uint32_t>(cycle_time);
    const float f = cycle_time - static_cast<float>(cycle);
    const float angle = Hash01(static_cast<uint32_t>(i), cycle) * 6.2831853f;
    // The square root spreads the centres evenly over the puddle's area; the plain value would
    // crowd them in the middle. The offset of 97 gives the radius a different input from the
    // angle, so the two are not tied together.
    const float r = std::sqrt(Hash01(static_cast<uint32_t>(i) + 97u, cycle));
    const Vec2 centre{kPuddleX + std::cos(angle) * r * kPuddleRx, kPuddleY + std::sin(angle) * r * kPuddleRy};
    const Vec2 size{40.0f + 200.0f * f, 13.0f + 66.0f * f};
    Element* e = ripples_[i];
    // The position is the top left corner, so half the size comes off to keep the centre still
    // while the ripple grows.
    e->rect.pos = {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f};
    e->rect.size = size;
    e->drawable()->color.a = 0.8f * (1.0f - f);
  }
  const float shown = std::min(t, options_.clip_seconds);
  progress_->slider()->value = shown;
  // Invisible until 0.4 s, half faded in at 0.8 s, full from 1.2 s.
  caption_->label()->color.a = std::clamp((t - 0.4f) / 0.8f, 0.0f, 1.0f);
  // Rounds up: in a 5 s clip, 4.2 s leaves 0.8 and shows 1. The small allowance keeps a float
  // remainder just above 3 from showing 4, and brings the end to 0, which clears the text.
  const int left = static_cast<int>(std::ceil(options_.clip_seconds - shown - 1e-3f));
  remaining_->label()->SetText(left > 0 ? "あと" + std::to_string(left) + "秒" : "");
}

void DesktopVideoService::Finish(ShowResult result) {
  // Makes a second press harmless: the result is reported once per showing.
  if (!showing_) return;
  if (result == ShowResult::Finished && !ended_) return;  // close appears only at the end
  showing_ = false;
  root_->SetActive(false);
  // The callback may show another video: take it out first.
  std::function<void(int)> on_result = std::move(on_result_);
  // A moved-from std::function has no defined content, so it is emptied explicitly. This has to
  // come before the call, since a callback that starts another video stores a new one here.
  on_result_ = nullptr;
  if (on_result) on_result(static_cast<int>(result));
}

}  // namespace ame
