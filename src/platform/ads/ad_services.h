// The two advertising services the game talks to: banners at the top and bottom of the
// display, and rewarded videos. Both report back on the game thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ame {

enum class BannerPosition { Top, Bottom };

// A banner's size in the service's units (density-independent pixels).
struct BannerSize {
  int width = 0;
  int height = 0;
};

// 0 = no view.
using BannerViewId = uint64_t;

class BannerService {
 public:
  virtual ~BannerService() = default;
  // Starts the service; `on_started` runs on the game thread when it has.
  virtual void Start(std::function<void()> on_started) = 0;
  // Screen pixels per unit of the banner sizes.
  virtual float DeviceScale() const = 0;
  // The anchored adaptive banner size for a width, in the current orientation.
  virtual BannerSize AnchoredAdaptiveSize(int width) const = 0;
  virtual BannerViewId CreateView(const std::string& ad_unit_id, BannerSize size, BannerPosition position) = 0;
  // The view's load-failure notice, delivered on the game thread.
  virtual void OnLoadFailed(BannerViewId view, std::function<void()> handler) = 0;
  // Loads an ad request with no options into the view.
  virtual void Load(BannerViewId view) = 0;
  virtual void Hide(BannerViewId view) = 0;
  virtual void Destroy(BannerViewId view) = 0;
};

// Results of showing a video: the numbers the service reports.
enum class ShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

class RewardedVideoService {
 public:
  virtual ~RewardedVideoService() = default;
  virtual bool IsSupported() const = 0;
  virtual void Initialize(const std::string& game_id, bool test_mode) = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  // Shows a placement; `on_result` gets the result number on the game thread.
  virtual void Show(const std::string& placement, std::function<void(int result)> on_result) = 0;
  // Shows the default placement, with no result.
  virtual void ShowDefault() = 0;
};

}  // namespace ame
