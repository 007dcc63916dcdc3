// Btn: the one class that carries every button handler of every screen. Each control
// with handlers has its own Btn, whose references are set in the screen data; a handler
// acts only on its own component's references.
#pragma once

#include <functional>
#include <string>

#include "core/game.h"

namespace ame {

class SliderDrawable;
class TextLabel;

class Btn : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Btn";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;

  Element* Obj1 = nullptr;
  Element* Obj2 = nullptr;
  Element* Obj3 = nullptr;
  Element* Obj4 = nullptr;
  Element* Obj5 = nullptr;
  Element* Obj6 = nullptr;
  TextLabel* Txt1 = nullptr;
  Component* TextFader = nullptr;  // the reveal that the novel's next-page control completes

  // Menu actions.
  void Open();
  void Close();
  void Home();
  void SceneF();
  void StoryF1();
  void MyTwitterURL();
  void PraivasyURL();
  void AmeURL();
  void RankingURL();

  // Store-wide actions.
  void Reset();
  void Point();

  // Stage-one bonuses: a fairy tapped, a video prompt tapped, the video reward granted.
  void Yousei();
  void DogaQ();
  void Doga();
  void PUSH();  // a stage-two tap: adds the drops per tap to the running balance

  // Replays the "not enough drops" notice of a purchase control.
  void ReplayNotice();

  // Episode list: paging, unlocking episode 1..10 (Btn.Lock01..Lock10) and choosing the
  // episode of slot 1..13 (Btn.Story01..Story13).
  void NextPage();
  void Backpade();
  void Lock(int episode);
  void Story(int slot);
  // Novel screen: completes the running reveal, or goes on to the next line.
  void NextPageStory();

  // Rewarded video: the watch control, the service's result (0 failed, 1 skipped,
  // 2 finished; other numbers are ignored) and the ad switch, which counts its taps in
  // Renda (from 0 with each load of its screen).
  void RewardedShowAd();
  void HandleShowResult(int result);
  // Writes the no-video message and hides what the question can no longer offer.
  void ShowNoVideo();
  void AdsClearBtn();
  int Renda = 0;

  // Music: Btn.BGM1..BGM10 choose track n; the slider saves store a volume only.
  void BGM(int track);
  void BGMSaveVolume(SliderDrawable* slider);
  void SESaveVolume(SliderDrawable* slider);

  // Ranking: send the stored play time.
  void SaveBtn();
  static void Save(Game& game);
  static void SendScore(Game& game, int score);
};

// Adds the handlers of this file's subsystem to the registry.
void RegisterMenuHandlers(Game& game, HandlerRegistry& handlers);

// Registers `method` of Btn under `name`: the control must carry a Btn.
void RegisterBtnHandler(HandlerRegistry& handlers, const std::string& name, void (Btn::*method)());
// The same for a handler with arguments of its own (a tier, an episode, the pressed slider).
void RegisterBtnHandler(HandlerRegistry& handlers, const std::string& name,
                        std::function<void(Btn& btn, Element& control)> action);

}  // namespace ame
