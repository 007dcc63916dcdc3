// Cross-screen state: the class-level fields of the controllers. They start at these
// values with each process, outlive every screen load and are never stored.
#pragma once

#include <cstdint>

namespace ame {

class AudioSource;

struct AmeClassState {
  bool SettingChangeF = false;  // reloaded after a track choice: reopen the settings panel
  bool ShopChangeF = false;     // reloaded after a purchase: notice + shop panel
  bool YouseiF = false;         // reloaded after a fairy reward: popup
  bool DogaF = false;           // reloaded after a video reward: popup
  bool MusicStopF = false;      // the track has ended: pick a new one
  bool SceneF = false;          // moving between stage one and the episode list
  uint64_t SetUpAtLoad = 0;     // the engine's load count at stage one's last set-up
  int R1 = 0;                   // character shown (1..4; 5 = none)
  int R2 = 0;                   // background shown (1..4)
  int Cup = 0;                  // bottle capacity
  int TimePlusShizuku = 0;      // extra drops per second
  float PlusShizukuTime = 0.0f;  // seconds to the next save period
  float Ytime = 35.0f;           // seconds to the next fairy prompt
  float Dtime = 52.0f;           // seconds to the next video prompt
  float T60 = 60.0f;             // seconds to the next play minute
};

struct G2ClassState {
  bool ShopChangeF = false;
  int R1 = 0;
  int R2 = 0;
  int Cup = 0;
  // Running stage-two balance, shared with the tap handler. Double precision so that no
  // frame's gain is lost at large balances; stored as a float.
  double PointTime = 0.0;
  int TimePlusShizuku = 0;
  float PlusShizukuTime = 0.0f;
  float T60 = 60.0f;
};

struct StorySelectClassState {
  bool FadeF = false;  // the episode list reloads itself: no fade-in
  int StoryP = 0;      // chosen episode, 0 = none
  int Page = 1;        // page of the episode list
};

struct NovelModeClassState {
  int Index = 0;  // current line of the chosen episode
};

// A banner view handle of the banner service; 0 = none.
using BannerViewHandle = uint64_t;

struct AdsClassState {
  bool AdsF = false;  // advertising switched off until the process ends
  BannerViewHandle bannerView1 = 0;  // bottom banner
  BannerViewHandle bannerView2 = 0;  // top banner
};

// The surviving sound player of one kind: component ids, 0 = none.
struct SoundPlayerClassState {
  uint64_t Instance = 0;
  uint64_t Source = 0;  // the audio source the last look-up found
};

struct GameState {
  AmeClassState Ame;
  G2ClassState G2;
  StorySelectClassState StorySelect;
  NovelModeClassState NovelMode;
  AdsClassState Ads;
  SoundPlayerClassState Sound;   // rain
  SoundPlayerClassState Sound2;  // music
};

}  // namespace ame
