// Our own desktop ad services. Banners are house banners drawn in the bands kept free at
// the top and the bottom of every screen; the rewarded video is a short rain clip of our
// own that covers the screen. Whether a banner fills and how the video behaves are
// settings, so that every path of the game can be played on a desktop and in tests.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_services.h"
#include "platform/engine/engine.h"

namespace ame {

class AdWorker;
class Display;
class HandlerRegistry;

// --- banners ---

struct DesktopBannerOptions {
  bool fill = true;                         // loads fill (true) or fail (false)
  std::chrono::milliseconds latency{300};  // how long a load or a start takes to answer
};

class DesktopBannerService : public BannerService, public Overlay {
 public:
  // Height of the band kept free for a banner at the top and at the bottom, layout units.
  static constexpr float kBandHeight = 150.0f;

  DesktopBannerService(Engine& engine, Display& display, DesktopBannerOptions options);
  ~DesktopBannerService() override;
  DesktopBannerService(const DesktopBannerService&) = delete;
  DesktopBannerService& operator=(const DesktopBannerService&) = delete;

  void Start(std::function<void()> on_started) override;
  float DeviceScale() const override;
  BannerSize AnchoredAdaptiveSize(int width) const override;
  BannerViewId CreateView(const std::string& ad_unit_id, BannerSize size, BannerPosition position) override;
  void OnLoadFailed(BannerViewId view, std::function<void()> handler) override;
  void Load(BannerViewId view) override;
  void Hide(BannerViewId view) override;
  void Destroy(BannerViewId view) override;

  Element* OverlayRoot() override { return root_.get(); }

  enum class ViewState { Created, Loading, Filled, Failed };
  struct ViewInfo {
    BannerViewId id = 0;
    std::string ad_unit_id;
    BannerSize size;
    BannerPosition position = BannerPosition::Bottom;
    ViewState state = ViewState::Created;
    bool hidden = false;
    bool drawn = false;  // filled, not hidden: the house banner is on the display
  };
  // The views that exist (not destroyed), oldest first.
  std::vector<ViewInfo> Views() const;
  Element* ViewElement(BannerViewId view) const;
  int starts() const { return starts_; }
  // How loads requested from now on end, per position (both start as configured).
  void SetFill(BannerPosition position, bool fill);
  // Holds back every answer (a stalled connection) until released.
  void HoldAnswers(bool held);

 private:
  struct View {
    ViewInfo info;
    Element* element = nullptr;
    std::vector<std::function<void()>> on_failed;
  };
  void Deliver(BannerViewId view, bool filled);
  std::unique_ptr<Element> BuildHouseBanner(BannerPosition position, BannerSize size);

  Engine& engine_;
  Display& display_;
  DesktopBannerOptions options_;
  bool fill_top_;
  bool fill_bottom_;
  std::unique_ptr<Element> root_;
  std::map<BannerViewId, View> views_;
  BannerViewId next_id_ = 1;
  int starts_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // answers check it before they touch us
  std::unique_ptr<AdWorker> worker_;                        // last: joined before the rest goes
};

// --- rewarded video ---

enum class VideoMode { Supported, Unsupported, NoStock, Fail };
// "supported", "unsupported", "nostock", "fail"; false for anything else.
bool ParseVideoMode(const std::string& text, VideoMode* mode);

struct DesktopVideoOptions {
  VideoMode mode = VideoMode::Supported;
  std::chrono::milliseconds latency{300};  // how long a failure takes to answer
  float clip_seconds = 5.0f;               // length of the rain clip, game time
};

class DesktopVideoService : public RewardedVideoService, public Overlay {
 public:
  DesktopVideoService(Engine& engine, DesktopVideoOptions options);
  ~DesktopVideoService() override;
  DesktopVideoService(const DesktopVideoService&) = delete;
  DesktopVideoService& operator=(const DesktopVideoService&) = delete;

  // The press handler of the clip's skip and close controls; the game's registry must
  // hold it for presses on them to arrive.
  static constexpr const char* kControlHandler = "AdVideoControl";
  static void RegisterHandlers(HandlerRegistry& handlers);

  bool IsSupported() const override;
  void Initialize(const std::string& game_id, bool test_mode) override;
  bool IsReady(const std::string& placement) const override;
  void Show(const std::string& placement, std::function<void(int result)> on_result) override;
  void ShowDefault() override;

  Element* OverlayRoot() override { return root_.get(); }
  bool BlocksInput() const override { return showing_; }

  bool showing() const { return showing_; }
  bool initialized() const { return initialized_; }
  int initializations() const { return initializations_; }
  const std::string& game_id() const { return game_id_; }
  bool test_mode() const { return test_mode_; }
  // Videos that began to play, and the placement of the last one.
  int plays() const { return plays_; }
  const std::string& last_placement() const { return last_placement_; }
  float clip_seconds() const { return options_.clip_seconds; }
  void SetMode(VideoMode mode) { options_.mode = mode; }
  // Holds back the answers from the service's thread (a stalled connection) until released.
  void HoldAnswers(bool held);

  // Used by the clip's own components.
  void Advance(float dt);
  void Finish(ShowResult result);

 private:
  void Begin(const std::string& placement, std::function<void(int)> on_result);
  void AnswerFailed(std::function<void(int)> on_result);
  void Build();
  void Draw();

  Engine& engine_;
  DesktopVideoOptions options_;
  std::unique_ptr<Element> root_;
  struct Streak {
    Element* element;
    float x, y, speed, length;
  };
  std::vector<Streak> streaks_;
  std::vector<Element*> ripples_;
  Element* progress_ = nullptr;
  Element* remaining_ = nullptr;
  Element* caption_ = nullptr;
  Element* end_card_ = nullptr;
  Element* skip_ = nullptr;
  Element* close_ = nullptr;

  bool initialized_ = false;
  int initializations_ = 0;
  std::string game_id_;
  bool test_mode_ = false;
  bool showing_ = false;
  bool ended_ = false;
  float elapsed_ = 0.0f;
  int plays_ = 0;
  std::string last_placement_;
  std::function<void(int)> on_result_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<AdWorker> worker_;  // last: joined before the rest goes
};

}  // namespace ame
