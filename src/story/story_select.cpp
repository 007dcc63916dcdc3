/*
 * Draws one page of the episode list, sells episodes and leaves the screen. Handlers and
 * controller meet in the shared state: Btn::Story sets StoryP and Btn::Backpade, on page 1, sets
 * SceneF, and Tick then counts down before loading the next screen. Page turns change Page and
 * reload this screen at once, so Setup draws the new page from the stored count.
 */
#include "story/story_select.h"

#include <cstdio>
#include <string>

#include "audio/sound_player.h"
#include "core/btn.h"
#include "core/keys.h"
#include "core/number_format.h"
#include "core/screens.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

namespace {

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

void Show(Element* e, bool on) {
  if (e) e->SetActive(on);
}

// Hiding and showing again replays what showing plays (a notice).
void Restart(Element* e) {
  if (e == nullptr) return;
  e->SetActive(false);
  e->SetActive(true);
}

}  // namespace

void StorySelect::VisitFields(FieldVisitor& f) {
  f.Ref("Fade1", Fade1, true);
  f.Ref("Fade2", Fade2, true);
  f.Label("Point", Point, true);
  f.Ref("NextPage", NextPage, true);
  for (int i = 0; i < kStorySlots; ++i) f.Ref("Lock" + TwoDigits(i + 1), Lock[static_cast<size_t>(i)], true);
  for (int i = 0; i < kStorySlots; ++i) f.Ref("Story" + TwoDigits(i + 1), Story[static_cast<size_t>(i)], true);
}

void StorySelect::Setup() {
  StorySelectClassState& s = state().StorySelect;
  // FadeF lasts for one set-up: it skips Fade1 after a page turn, and clearing it here lets the
  // next entry fade in again.
  if (s.FadeF)
    s.FadeF = false;
  else
    Show(Fade1, true);

  if (s.Page > 2) Show(NextPage, false);

  const int unlocked = Read(store(), keys::Story);
  // Page 3 ends at slot 15 and passes; page 4 would reach slot 20, past the arrays.
  if (s.Page < 1 || s.Page * kStorySlotsPerPage > kStorySlots) return;
  const int first = (s.Page - 1) * kStorySlotsPerPage + 1;
  const int last = first + kStorySlotsPerPage - 1;
  for (int k = first; k <= last; ++k) Show(Lock[static_cast<size_t>(k - 1)], true);
  for (int k = first; k <= last; ++k) {
    // The stored count opens slots from 1 upwards without gaps. With 7 unlocked, page 2 uncovers 6
    // and 7 and stops at 8.
    if (unlocked < k) break;
    Show(Lock[static_cast<size_t>(k - 1)], false);
    Show(Story[static_cast<size_t>(k - 1)], true);
  }
}

void StorySelect::Tick(float dt) {
  GameState& s = state();
  Game& g = game();
  if (Point) Point->SetText(FormatWhole(Read(store(), keys::NowShizuku)) + "P");

  if (s.Ame.SceneF) time -= dt;
  if (time <= 0.0f) {
    time = 0.0f;
    // Cleared before the load, or the next visit to the list would start counting down at once.
    s.Ame.SceneF = false;
    Sound::DeleteInstance(g);
    LoadScreen(g, Screen::Ame);
  }

  if (s.StorySelect.StoryP >= 1) {
    time2 -= dt;
    Show(Fade2, true);
  }
  // Clamping to exactly 0 is what makes the equality test below reliable.
  if (time2 <= 0.0f) time2 = 0.0f;
  if (s.StorySelect.StoryP >= 1 && time2 == 0.0f) {
    Sound2::DeleteInstance(g);
    LoadScreen(g, Screen::Ame2);
  }
}

void Btn::Lock(int episode) {
  if (episode < 1 || episode > static_cast<int>(kEpisodeLocks.size())) return;
  const EpisodeLock& lock = kEpisodeLocks[static_cast<size_t>(episode - 1)];
  if (Read(store(), keys::NowShizuku) < lock.price) {
    Restart(Obj4);
    return;
  }
  // The count must match exactly, so a later episode cannot be bought early, nor an earlier one
  // twice.
  if (lock.episode != 1 && Read(store(), keys::Story) != lock.requires_unlocked) {
    Restart(Obj4);
    return;
  }
  state().StorySelect.FadeF = true;
  // Both refusals return above this point, so a refused tap changes nothing in the store. One Save
  // covers the payment and the new count.
  Write(store(), keys::NowShizuku, Read(store(), keys::NowShizuku) - lock.price);
  Write(store(), keys::Story, lock.episode);
  store().Save();
  Show(Obj1, false);
  Show(Obj2, true);
  Restart(Obj3);
}

void Btn::Story(int slot) {
  state().StorySelect.StoryP = slot;
  Sound2::BGMFade1(game());
}

void Btn::NextPage() {
  StorySelectClassState& s = state().StorySelect;
  s.Page += 1;
  s.FadeF = true;
  LoadScreen(game(), Screen::Story);
}

void Btn::Backpade() {
  StorySelectClassState& s = state().StorySelect;
  if (s.Page == 1) {
    // No load here: Tick leaves once its 2.5 seconds have run.
    state().Ame.SceneF = true;
    s.FadeF = false;
    Sound::BGMFade1(game());
    PrepareScreenAhead(game(), Screen::Ame);
    return;
  }
  s.Page -= 1;
  s.FadeF = true;
  LoadScreen(game(), Screen::Story);
}

void RegisterStorySelect(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<StorySelect>(components, game);
  RegisterBtnHandler(handlers, "NextPage", &Btn::NextPage);
  RegisterBtnHandler(handlers, "Backpade", &Btn::Backpade);
  for (const EpisodeLock& lock : kEpisodeLocks) {
    // Copied into the handler, which runs after this loop has ended.
    const int episode = lock.episode;
    RegisterBtnHandler(handlers, "Lock" + TwoDigits(episode), [episode](Btn& btn, Element&) { btn.Lock(episode); });
  }
  for (int slot = 1; slot <= kStorySelectableSlots; ++slot) {
    RegisterBtnHandler(handlers, "Story" + TwoDigits(slot), [slot](Btn& btn, Element&) { btn.Story(slot); });
  }
}

}  // namespace ame
