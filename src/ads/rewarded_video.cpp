#include "ads/rewarded_video.h"

#include "core/btn.h"
#include "core/screens.h"
#include "platform/ads/ad_services.h"
#include "platform/engine/element.h"

namespace ame {

namespace {

constexpr const char* kNoVideo =
    "電波の届かない場所か、動画広告のストックが切れたため、\n動画が再生されませんでした。"
    "電波の良いところや、時間を置いてから再度プレイして頂けると幸いです。";
constexpr const char* kSkipped = "最後まで視聴して下さい。";
constexpr int kSwitchTaps = 10;

// The Btn that asked for a video. If its screen was reloaded while the video played (a
// track that ended reloads stage one), the same control on the new screen takes the result.
Btn* AskingButton(Game& g, uint64_t id, const std::string& screen, const std::string& path) {
  if (auto* btn = dynamic_cast<Btn*>(g.engine.LiveComponent(id))) return btn;
  if (g.engine.screen_name() != screen || g.engine.screen_root() == nullptr) return nullptr;
  Element* control = g.engine.screen_root()->FindChildPath(path);
  return control ? control->GetComponent<Btn>() : nullptr;
}

}  // namespace

void Btn::RewardedShowAd() {
  if (state().Ads.AdsF) {
    Doga();
    return;
  }
  RewardedVideoService* videos = game().services.videos;
  if (videos == nullptr || !videos->IsReady(kRewardedPlacement)) {
    ShowNoVideo();
    return;
  }
  Game* g = &game();
  const uint64_t asking = id();
  const std::string screen = g->engine.screen_name();
  // The path below the screen root ("DogaQuestion/DogaWatch").
  std::string path = owner().Path();
  path = path.substr(path.find('/') == std::string::npos ? path.size() : path.find('/') + 1);
  videos->Show(kRewardedPlacement, [g, asking, screen, path](int result) {
    if (Btn* btn = AskingButton(*g, asking, screen, path)) btn->HandleShowResult(result);
  });
}

void Btn::HandleShowResult(int result) {
  switch (result) {
    case static_cast<int>(ShowResult::Failed):
      ShowNoVideo();
      break;
    case static_cast<int>(ShowResult::Skipped):
      if (Txt1) Txt1->SetText(kSkipped);
      break;
    case static_cast<int>(ShowResult::Finished):
      Doga();
      break;
    default:
      break;
  }
}

// The message takes the place of what it replaces on the question (Obj1, Obj2: the reward
// line and this watch control), so that nothing is offered that cannot be had.
void Btn::ShowNoVideo() {
  if (Txt1) Txt1->SetText(kNoVideo);
  if (Obj1) Obj1->SetActive(false);
  if (Obj2) Obj2->SetActive(false);
}

void Btn::AdsClearBtn() {
  ++Renda;
  if (Renda == kSwitchTaps) {
    state().Ads.AdsF = true;
    LoadScreen(game(), Screen::Title);
  }
}

void RegisterRewardedVideoHandlers(Game&, HandlerRegistry& handlers) {
  RegisterBtnHandler(handlers, "RewardedShowAd", &Btn::RewardedShowAd);
  RegisterBtnHandler(handlers, "AdsClearBtn", &Btn::AdsClearBtn);
}

}  // namespace ame
