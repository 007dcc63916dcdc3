#include "app/game_app.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>

#include "app/register_game.h"
#include "core/screens.h"
#include "platform/backend/http_record_service.h"
#ifdef __EMSCRIPTEN__
#include "platform/audio/web_fetching_audio_backend.h"
#endif
#include "platform/services/system_services.h"
#include "story/story_script.h"

namespace ame {

std::unique_ptr<GameApp> GameApp::Create(const AppOptions& options, std::string* error, bool* save_folder_in_use) {
  std::unique_ptr<GameApp> app(new GameApp());
  app->options_ = options;
  std::error_code ec;
  std::filesystem::create_directories(options.save_dir, ec);
  if (options.deterministic) {
    app->log_ = std::make_unique<Log>();
  } else {
    app->log_ = std::make_unique<FileLog>((std::filesystem::path(options.save_dir) / "ame.log").string());
  }
  app->log_->set_echo(options.echo_log);
  app->random_ = std::make_unique<Random>(options.seed);
  if (options.deterministic) {
    auto time_text = std::make_unique<FixedTimeText>();
    app->fixed_time_ = time_text.get();
    app->time_text_ = std::move(time_text);
    auto display = std::make_unique<FixedDisplay>();
    app->fixed_display_ = display.get();
    app->display_ = std::move(display);
    auto browser = std::make_unique<RecordingBrowser>();
    app->recording_browser_ = browser.get();
    app->browser_ = std::move(browser);
  } else {
    app->time_text_ = MakeIcuTimeText();
    app->display_ = std::make_unique<SdlDisplay>();
    app->browser_ = std::make_unique<XdgBrowser>();
  }
  if (options.real_audio) {
    std::string why;
    app->audio_backend_ = MakeSdlAudioBackend(&why);
    if (!app->audio_backend_) app->log_->Line("no sound device, playing silently: " + why);
  }
  if (!app->audio_backend_) app->audio_backend_ = MakeSilentAudioBackend();
#ifdef __EMSCRIPTEN__
  // The page carries no music: tracks are fetched from beside it when they start.
  app->audio_backend_ = MakeWebFetchingAudioBackend(std::move(app->audio_backend_), options.data_root, "media/");
#endif
  const std::string assets = (std::filesystem::path(options.data_root) / "assets").string();
  const std::string screens = (std::filesystem::path(options.data_root) / "screens").string();
  app->audio_ = std::make_unique<AudioSystem>(*app->audio_backend_, assets);
  app->audio_->set_log(app->log_.get());

  // The game does not start on a broken script either; the message names list and index.
  std::string script_error;
  if (!AllNovel::Load(AllNovel::PathUnder(options.data_root), &script_error)) {
    *error = "story script: " + script_error;
    return nullptr;
  }

  app->store_ = OpenProgressStore(options.save_dir, *app->log_, error, save_folder_in_use);
  if (!app->store_) return nullptr;

  app->services_ = Services{app->random_.get(), app->time_text_.get(), app->display_.get(), app->log_.get(),
                            app->browser_.get(),  app->audio_.get(),     app->store_.get()};
  app->loader_ = std::make_unique<ScreenLoader>(app->components_, app->handlers_, screens, assets);
  app->engine_ = std::make_unique<Engine>(app->services_, app->components_, app->handlers_, *app->loader_);
  // The real ranking client in every mode: tests run it against a real server on loopback.
  app->records_ = MakeHttpRecordService(
      *app->engine_, HttpRecordOptions{app->options_.config.ranking_endpoint, app->options_.config.ranking_app_key});
  app->services_.records = app->records_.get();
  // Our own ad services, scripted by the config; answers come from their own thread
  // after a short wait, quicker for the scripted driver and the tests.
  const std::chrono::milliseconds ad_latency(options.deterministic ? 20 : 400);
  app->banners_ = std::make_unique<DesktopBannerService>(
      *app->engine_, *app->display_, DesktopBannerOptions{app->options_.config.banner_fill != "fail", ad_latency});
  VideoMode video_mode = VideoMode::Supported;
  ParseVideoMode(app->options_.config.video_mode, &video_mode);
  app->videos_ = std::make_unique<DesktopVideoService>(*app->engine_, DesktopVideoOptions{video_mode, ad_latency});
  DesktopVideoService::RegisterHandlers(app->handlers_);
  // Above the banners and the video, on every screen.
  app->save_notice_ = std::make_unique<SaveNotice>(*app->engine_, *app->store_);
  SaveNotice* notice = app->save_notice_.get();
  app->engine_->AddFrameService([notice](float) { notice->Update(); });
  app->services_.banners = app->banners_.get();
  app->services_.videos = app->videos_.get();
  app->game_ = std::make_unique<Game>(*app->engine_, *app->store_, app->options_.config);
  RegisterGame(*app->game_, app->components_, app->handlers_);
  AudioSystem* audio = app->audio_.get();
  app->engine_->AddFrameService([audio](float dt) { audio->Update(dt); });

  // The game does not start on a broken screen file.
  if (app->loader_->ScreenNames().empty()) {
    *error = "no screen files in " + screens;
    return nullptr;
  }
  std::vector<std::string> problems = CheckScreenFiles(app->loader_->ScreenNames());
  if (problems.empty()) problems = app->loader_->ValidateAll(*app->engine_);
  if (!problems.empty()) {
    *error = problems.front();
    for (size_t i = 1; i < problems.size(); ++i) *error += "\n" + problems[i];
    return nullptr;
  }
  return app;
}

GameApp::~GameApp() {
  // The engine first: its elements still point at the audio system and the store.
  if (engine_) engine_->SetRenderer(nullptr);
  // The ranking client before the engine it posts to.
  records_.reset();
  save_notice_.reset();
  videos_.reset();
  banners_.reset();
  engine_.reset();
  renderer_.reset();
}

void GameApp::Start() { LoadScreen(*game_, Screen::Title); }

void GameApp::Frame(float dt) {
  // In real time each step's frame is shown on the pacer's 60 Hz cadence and the next step
  // begins once it is: a step every 1/60 s, as in the window.
  const bool paced = real_time_ && dt > 0.0f;
  if (paced) pacer_.BeginFrame(PresentPacer::Clock::now());
  const uint64_t began = SDL_GetPerformanceCounter();
  engine_->Frame(dt);
  if (paced) pacer_.WaitForTurn();
  AfterPresent(began);
}

void GameApp::RecordFrames(std::unique_ptr<FrameStatsWriter> stats) {
  frame_stats_ = std::move(stats);
  if (frame_stats_) frame_stats_->Begin(ReadFrameCounters(*this));
}

void GameApp::AfterPresent(uint64_t work_began) {
  if (!frame_stats_) return;
  const uint64_t now = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  // The frame's work is what it took less the wait for its turn.
  const double work = std::max(0.0, static_cast<double>(now - work_began) / frequency - pacer_.waited_seconds());
  frame_stats_->AfterPresent(static_cast<double>(now) / frequency, work, ReadFrameCounters(*this));
}

void GameApp::SetRenderer(std::unique_ptr<Renderer> renderer) {
  renderer_ = std::move(renderer);
  if (renderer_) renderer_->SetPresentHold([this] { pacer_.WaitForTurn(); });
  engine_->SetRenderer(renderer_.get());
}

}  // namespace ame
