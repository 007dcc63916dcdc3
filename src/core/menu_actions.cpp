// Small menu actions: panels in and out, going home, the web pages (the ranking's
// leaderboard among them) and the reset. The move to the episode list and the music fade
// before an episode are in audio/menu_fades.cpp.
#include "core/btn.h"
#include "core/keys.h"
#include "core/panels.h"
#include "core/screens.h"
#include "platform/engine/element.h"

namespace ame {


void Btn::Open() {
  if (Obj1) Obj1->rect.pos = kPanelShown;
}

void Btn::Close() {
  if (Obj1) Obj1->rect.pos = kPanelHidden;
}

void Btn::Home() { LoadScreen(game(), Screen::Title); }


void Btn::MyTwitterURL() { game().services.browser->Open(game().config.profile_url); }
void Btn::PraivasyURL() { game().services.browser->Open(game().config.privacy_url); }
void Btn::AmeURL() { game().services.browser->Open(game().config.store_url); }
// The leaderboard page that the configured ranking server shows at its root.
void Btn::RankingURL() {
  std::string page = game().config.ranking_endpoint;
  while (!page.empty() && page.back() == '/') page.pop_back();
  game().services.browser->Open(page + "/");
}

void Btn::Reset() {
  // Saved at once like every other change: a game closed before stage two's first save
  // period must not find the old progress again. Our platform keeps nothing else in the
  // device store, so one delete covers both stores.
  store().DeleteAll();
  store().Save();
  LoadScreen(game(), Screen::G2);
}

void Btn::Point() {
  Write(store(), keys::NowShizuku, 99999.0f);
  Write(store(), keys::NowShizuku2, 100000000.0f);
  store().Save();
  LoadScreen(game(), Screen::G2);
}

void RegisterMenuHandlers(Game&, HandlerRegistry& handlers) {
  RegisterBtnHandler(handlers, "Open", &Btn::Open);
  RegisterBtnHandler(handlers, "Close", &Btn::Close);
  RegisterBtnHandler(handlers, "Home", &Btn::Home);
  RegisterBtnHandler(handlers, "MyTwitterURL", &Btn::MyTwitterURL);
  RegisterBtnHandler(handlers, "PraivasyURL", &Btn::PraivasyURL);
  RegisterBtnHandler(handlers, "AmeURL", &Btn::AmeURL);
  RegisterBtnHandler(handlers, "RankingURL", &Btn::RankingURL);
  RegisterBtnHandler(handlers, "Reset", &Btn::Reset);
  RegisterBtnHandler(handlers, "Point", &Btn::Point);
}

}  // namespace ame
