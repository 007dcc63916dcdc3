// Puts the game together: services, store, engine, registries and screens. The windowed
// game, the scripted driver, the tests and the benchmarks all start it this way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/frame_stats.h"
#include "app/present_pacer.h"
#include "app/save_notice.h"
#include "core/game.h"
#include "platform/ads/desktop_ads.h"
#include "platform/audio/audio.h"
#include "platform/backend/record_service.h"
#include "platform/config/config.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/screen_loader.h"
#include "platform/services/services.h"
#include "platform/store/progress_store.h"

namespace ame {

struct AppOptions {
  std::string data_root;  // folder with screens/ and assets/
  std::string save_dir;   // the player's save folder
  Config config;
  // Deterministic services (fixed display and clock text, seeded random, recording
  // browser, silent audio) for the scripted driver, tests and benchmarks.
  bool deterministic = false;
  uint32_t seed = 1;
  bool real_audio = false;  // SDL_mixer (falls back to silent when no device opens)
  bool echo_log = true;
};

class GameApp {
 public:
  // Opens the store, builds the engine and checks every shipped screen file. nullptr with
  // a message naming the problem if the game cannot start; `save_folder_in_use` (optional)
  // is set when another copy of the game holds the save folder.
  static std::unique_ptr<GameApp> Create(const AppOptions& options, std::string* error,
                                         bool* save_folder_in_use = nullptr);
  ~GameApp();

  // Loads the first screen ("Title").
  void Start();
  // One logic step and its drawing (the scripted driver, tests, benchmarks). In real time
  // a step with time in it waits for its turn 1/60 s after the last one.
  void Frame(float dt);
  // Scripts in a visible window run as the game does, a step every 1/60 s, not flat out.
  void set_real_time(bool on) { real_time_ = on; }
  // Every present from now on is written to `stats` (`--frame-stats`).
  void RecordFrames(std::unique_ptr<FrameStatsWriter> stats);
  // After a present, with the SDL performance counter when its frame's logic began.
  void AfterPresent(uint64_t work_began);
  // Holds the presents of a painter without vsync to a steady cadence, in the window loop
  // and in real-time scripts; elsewhere no frame is begun on it and it never waits.
  PresentPacer& pacer() { return pacer_; }

  Engine& engine() { return *engine_; }
  Game& game() { return *game_; }
  GameState& state() { return game_->state; }
  ProgressStore& store() { return *store_; }
  Log& log() { return *log_; }
  AudioSystem& audio() { return *audio_; }
  const AppOptions& options() const { return options_; }
  const ScreenLoader& loader() const { return *loader_; }
  // Only with deterministic services; nullptr otherwise.
  FixedDisplay* fixed_display() { return fixed_display_; }
  FixedTimeText* fixed_time_text() { return fixed_time_; }
  RecordingBrowser* recording_browser() { return recording_browser_; }
  // Our desktop ad services (in every mode; their outcomes come from the config).
  DesktopBannerService& banners() { return *banners_; }
  DesktopVideoService& videos() { return *videos_; }
  // Shown over every screen while saves fail.
  SaveNotice& save_notice() { return *save_notice_; }

  void SetRenderer(std::unique_ptr<Renderer> renderer);
  Renderer* renderer() { return renderer_.get(); }

 private:
  GameApp() = default;

  AppOptions options_;
  std::unique_ptr<Log> log_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<TimeText> time_text_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<AudioBackend> audio_backend_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<ProgressStore> store_;
  Services services_;
  ComponentRegistry components_;
  HandlerRegistry handlers_;
  std::unique_ptr<ScreenLoader> loader_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<RecordService> records_;  // posts to the engine: destroyed before it
  std::unique_ptr<DesktopBannerService> banners_;  // draw and post through the engine: the same
  std::unique_ptr<DesktopVideoService> videos_;
  std::unique_ptr<SaveNotice> save_notice_;  // an overlay of the engine: the same
  std::unique_ptr<Game> game_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<FrameStatsWriter> frame_stats_;
  bool real_time_ = false;
  PresentPacer pacer_;
  FixedDisplay* fixed_display_ = nullptr;
  FixedTimeText* fixed_time_ = nullptr;
  RecordingBrowser* recording_browser_ = nullptr;
};

}  // namespace ame
