/*
 * Builds a hidden band once and hands it to the engine as an overlay; Update then shows or hides
 * it to match the store's save_failing().
 */
#include "app/save_notice.h"

#include "platform/ads/ad_elements.h"
#include "platform/ads/desktop_ads.h"
#include "platform/store/progress_store.h"

namespace ame {

using namespace ad_elements;

SaveNotice::SaveNotice(Engine& engine, const ProgressStore& store)
    : engine_(engine), store_(store), root_(std::make_unique<Element>(engine, "SaveNotice")) {
  root_->rect.anchor = Anchor::Fill;
  // Just under the top banner's band, so that neither hides the other.
  auto band = MakeColour(engine, "Band", Anchor::Top, {0, DesktopBannerService::kBandHeight + 12}, {1000, 150},
                         {0.45f, 0.08f, 0.1f, 0.92f});
  band->AddChild(MakeText(engine, "Title", Anchor::Top, {0, 14}, {960, 70}, kTitle, 52.0f, {1, 1, 1, 1}));
  band->AddChild(MakeText(engine, "Hint", Anchor::Top, {0, 88}, {960, 50}, kHint, 34.0f, {1.0f, 0.9f, 0.88f, 1}));
  // A plain pointer into the tree that root_ owns, so it is valid as long as root_ is.
  band_ = root_->AddChild(std::move(band));
  band_->SetActive(false);
  engine_.AddOverlay(this);
}

// The engine holds this object's bare address, so it must outlive the notice.
SaveNotice::~SaveNotice() { engine_.RemoveOverlay(this); }

void SaveNotice::Update() {
  const bool failing = store_.save_failing();
  // Touches the element only when the state changes, not on each frame.
  if (band_->active_self() != failing) band_->SetActive(failing);
}

bool SaveNotice::shown() const { return band_->active_self(); }

}  // namespace ame
