// The game in a browser page: the same GameApp as the desktop, driven by the page's
// animation frames instead of a loop of its own. Saves live in IndexedDB (mounted at
// /save and flushed after every save); the data is packed beside the page and mounted at
// /data. `?script=URL&seed=N&fresh=1` runs a driver script in the page (tests).
#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <cstring>

#include "app/game_app.h"
#include "app/pointer_input.h"
#include "app/script_runner.h"
#include "platform/backend/http_record_service.h"
#include "platform/engine/element.h"
#include "platform/render/sdl_renderer.h"
#include "platform/text/web_icu_data.h"

namespace ame {
namespace {

constexpr const char* kDataRoot = "/data";
constexpr const char* kSaveDir = "/save";
constexpr const char* kScriptFile = "/tmp/ame-script.ame";
constexpr double kMaxFrameSeconds = 0.25;

EM_JS(char*, ame_page_param, (const char* name), {
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  return v === null ? 0 : stringToNewUTF8(v);
});

EM_JS(char*, ame_page_language, (), { return stringToNewUTF8(navigator.language || "ja-JP"); });

// The canvas's size in CSS pixels and the display's pixels per CSS pixel.
EM_JS(void, ame_canvas_css_size, (double* w, double* h, double* ratio), {
  const c = Module.canvas;
  const r = c.getBoundingClientRect();
  setValue(w, r.width || innerWidth, "double");
  setValue(h, r.height || innerHeight, "double");
  setValue(ratio, devicePixelRatio || 1, "double");
});

EM_JS(void, ame_report_script, (const char* text), {
  const line = UTF8ToString(text);
  console.log(line);
  const el = document.getElementById("ame-script-result");
  if (el) el.textContent = line;
});

EM_JS(void, ame_flush_saves, (), { Module.ameFlushSaves(); });
EM_JS(void, ame_set_audio_running, (int on), {
  const ctx = Module.SDL2 && Module.SDL2.audioContext;
  if (ctx) { if (on) ctx.resume(); else ctx.suspend(); }
});

std::string PageParam(const char* name) {
  char* v = ame_page_param(name);
  if (v == nullptr) return {};
  std::string out = v;
  std::free(v);
  return out;
}

// A driver script run a few lines per page frame, so that the page draws and the
// browser's callbacks (fetch answers) run in between; `settle` waits across page frames.
class PageScript {
 public:
  PageScript(GameApp& app, std::string text, float dt) : app_(app), runner_(app, dt), dt_(dt) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
  }
  bool done() const { return done_; }

  void Step() {
    const double budget_end = emscripten_get_now() + 25.0;
    while (!done_ && next_ < lines_.size() && emscripten_get_now() < budget_end) {
      std::vector<std::string> words;
      std::string error;
      if (!SplitScriptLine(lines_[next_], &words, &error)) return Fail(error);
      if (words.empty()) {
        ++next_;
        continue;
      }
      // Waits run a page frame's worth of game frames at a time, so the page stays live.
      if (words.size() == 2 && (words[0] == "wait" || words[0] == "frames")) {
        if (!waiting_) {
          double amount = 0;
          char* end = nullptr;
          amount = std::strtod(words[1].c_str(), &end);
          if (end == words[1].c_str() || *end != '\0' || amount < 0) {
            error = runner_.RunCommand(words);  // the runner words the complaint
            return Fail(error.empty() ? "bad " + words[0] : error);
          }
          waiting_ = true;
          wait_target_ = words[0] == "wait" ? app_.engine().time() + amount : amount;
          frames_done_ = 0;
        }
        const bool by_time = words[0] == "wait";
        while (emscripten_get_now() < budget_end) {
          if (by_time ? app_.engine().time() >= wait_target_ - 1e-7 : frames_done_ >= wait_target_) break;
          app_.Frame(dt_);
          ++frames_done_;
        }
        if (by_time ? app_.engine().time() < wait_target_ - 1e-7 : frames_done_ < wait_target_) return;
        waiting_ = false;
        ++next_;
        continue;
      }
      if (words.size() == 2 && words[0] == "dt") {
        error = runner_.RunCommand(words);
        if (!error.empty()) return Fail(error);
        dt_ = static_cast<float>(std::strtod(words[1].c_str(), nullptr));
        ++next_;
        continue;
      }
      if (words.size() == 1 && words[0] == "settle") {
        Engine& engine = app_.engine();
        if (settle_deadline_ == 0) settle_deadline_ = emscripten_get_now() + 10000.0;
        if (engine.HasPendingWork() && emscripten_get_now() < settle_deadline_) {
          app_.Frame(0.0f);  // delivers what has arrived; the browser runs the rest
          return;
        }
        settle_deadline_ = 0;
        if (engine.HasPendingWork()) return Fail("settle: service work still pending after 10 s");
        app_.Frame(0.0f);
        ++next_;
        continue;
      }
      error = runner_.RunCommand(words);
      if (!error.empty()) return Fail(error);
      ++next_;
    }
    if (!done_ && next_ >= lines_.size()) {
      done_ = true;
      ame_report_script("ame-script: pass");
    }
  }

 private:
  void Fail(const std::string& message) {
    done_ = true;
    const std::string line = "ame-script: fail: " + std::to_string(next_ + 1) + ": " + message;
    ame_report_script(line.c_str());
  }

  GameApp& app_;
  ScriptRunner runner_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
  double settle_deadline_ = 0;
  bool done_ = false;
  float dt_;
  bool waiting_ = false;
  double wait_target_ = 0;
  double frames_done_ = 0;
};

struct PageGame {
  std::unique_ptr<GameApp> app;
  SdlRenderer* renderer = nullptr;
  std::unique_ptr<PageScript> script;
  std::unique_ptr<PointerInput> input;
  double last_ms = 0;
  uint64_t saves_flushed = 0;
  bool hidden = false;
  int canvas_w = 0, canvas_h = 0;
  // Drawn at the page's own resolution; a scripted run keeps the configured window size
  // (as the desktop's headless driver does) unless the page asks for size=page.
  bool fill_page = true;
  double frame_ms_total = 0;
  bool first_frame_shown = false;  // time spent in the game's frames (the browser test reads it)
};
PageGame* game = nullptr;

// The canvas holds one pixel per display pixel, so the game is drawn sharp at any ratio.
void FitCanvas() {
  if (!game->fill_page) return;
  double css_w = 0, css_h = 0, ratio = 1;
  ame_canvas_css_size(&css_w, &css_h, &ratio);
  const int w = std::max(1, static_cast<int>(std::lround(css_w * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(css_h * ratio)));
  if (w == game->canvas_w && h == game->canvas_h) return;
  game->canvas_w = w;
  game->canvas_h = h;
  game->renderer->SetWindowSize(w, h);
}

void FlushSavesIfMade() {
  const uint64_t saves = game->app->store().save_count();
  if (saves == game->saves_flushed) return;
  game->saves_flushed = saves;
  ame_flush_saves();
}

void HandleEvent(const SDL_Event& event) {
  // A running script is the only player; the page's own taps wait until it is done.
  if (game->script && !game->script->done()) return;
  game->input->Handle(event);
}

void PageFrame() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  const double now = emscripten_get_now();
  FitCanvas();
  if (game->script && !game->script->done()) {
    game->script->Step();
  } else {
    const double dt = std::min(kMaxFrameSeconds, (now - game->last_ms) / 1000.0);
    Engine& engine = game->app->engine();
    const uint64_t loads = engine.loads();
    const double before = emscripten_get_now();
    game->app->Frame(static_cast<float>(dt));
    game->frame_ms_total += emscripten_get_now() - before;
    if (engine.loads() != loads) game->input->ScreenChanged();
  }
  game->last_ms = now;
  FlushSavesIfMade();
  if (!game->first_frame_shown) {
    game->first_frame_shown = true;
    EM_ASM({ window.ameFirstFrameAt = performance.now(); });
  }
}

// A tab in the background stops drawing and sound; both come back with it.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (game == nullptr || !game->app) return EM_FALSE;
  const bool hidden = e->hidden != 0;
  if (hidden == game->hidden) return EM_FALSE;
  game->hidden = hidden;
  if (hidden) {
    FlushSavesIfMade();
    emscripten_pause_main_loop();
    Mix_Pause(-1);
    Mix_PauseMusic();
    ame_set_audio_running(0);
  } else {
    game->last_ms = emscripten_get_now();
    ame_set_audio_running(1);
    Mix_Resume(-1);
    Mix_ResumeMusic();
    emscripten_resume_main_loop();
  }
  return EM_FALSE;
}

void SetLocaleFromPage() {
  char* tag = ame_page_language();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  std::free(tag);
  if (U_SUCCESS(status)) icu::Locale::setDefault(locale, status);
}

int Start() {
  std::string error;
  if (!LoadIcuData(std::string(kDataRoot) + "/icu/icudt72l.dat", &error)) {
    std::fprintf(stderr, "ame: %s\n", error.c_str());
    return 2;
  }
  SetLocaleFromPage();

  const std::string script_url = PageParam("script");
  const bool scripted = !script_url.empty();
  Config config;
  const std::string config_path = std::string(kDataRoot) + "/ame.conf";
  std::error_code ec;
  if (std::filesystem::exists(config_path, ec) && !LoadConfigFile(config_path, &config, &error)) {
    std::fprintf(stderr, "ame: config error: %s\n", error.c_str());
    return 2;
  }
  // The scenarios run as the desktop's do: against a ranking port where nothing listens,
  // unless the test names a ranking server of its own on this machine (`ranking=URL`).
  if (scripted) {
    config.ranking_endpoint = "http://127.0.0.1:9";
    const std::string ranking = PageParam("ranking");
    std::string why;
    if (ranking.rfind("http://", 0) == 0 && IsAllowedRecordEndpoint(ranking, &why)) {
      config.ranking_endpoint = ranking;
    } else if (!ranking.empty()) {
      std::fprintf(stderr, "ame: ranking=%s ignored: a test's server must be on a loopback address\n", ranking.c_str());
    }
  }
  if (!ValidateConfig(config, &error)) {
    std::fprintf(stderr, "ame: config error: %s\n", error.c_str());
    return 2;
  }

  AppOptions options;
  options.data_root = kDataRoot;
  options.save_dir = kSaveDir;
  options.config = config;
  options.deterministic = scripted;
  const std::string seed = PageParam("seed");
  options.seed = !seed.empty() ? static_cast<uint32_t>(std::strtoul(seed.c_str(), nullptr, 10))
                               : (scripted ? 1u : static_cast<uint32_t>(emscripten_get_now() * 1000.0));
  options.real_audio = !scripted;

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "ame: cannot start SDL: %s\n", SDL_GetError());
    return 2;
  }
  game = new PageGame();
  game->app = GameApp::Create(options, &error);
  if (!game->app) {
    std::fprintf(stderr, "ame: cannot start: %s\n", error.c_str());
    return 2;
  }
  SdlRendererConfig rc;
  rc.assets_dir = std::string(kDataRoot) + "/assets";
  rc.font_path = config.font;
  // The painter: the config's choice, or the page's ?renderer=gpu|software (WebGL or the canvas).
  rc.painter = PageParam("renderer").empty() ? config.renderer : PageParam("renderer");
  rc.window_width = config.window_width;
  rc.window_height = config.window_height;
  Log* log = &game->app->log();
  rc.log = [log](const std::string& line) { log->Line(line); };
  std::unique_ptr<SdlRenderer> renderer = SdlRenderer::Create(std::move(rc), &error);
  if (!renderer) {
    std::fprintf(stderr, "ame: cannot open the canvas: %s\n", error.c_str());
    return 2;
  }
  game->renderer = renderer.get();
  game->app->SetRenderer(std::move(renderer));
  game->saves_flushed = game->app->store().save_count();
  game->fill_page = !scripted || PageParam("size") == "page";
  if (scripted) {
    std::ifstream in(kScriptFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const float dt = 1.0f / 60.0f;
    game->script = std::make_unique<PageScript>(*game->app, text.str(), dt);
  }
  game->input = std::make_unique<PointerInput>(game->app->engine());
  FitCanvas();
  game->app->Start();
  if (scripted) game->app->Frame(1.0f / 60.0f);  // the title is up when the script begins
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  game->last_ms = emscripten_get_now();
  EM_ASM({ if (Module.ameStarted) Module.ameStarted(); });
  emscripten_set_main_loop(PageFrame, 0, false);
  return 0;
}

}  // namespace
}  // namespace ame

// For the browser test: the screen shown now, and where an element sits on the page (CSS
// pixels, as "x y w h"; empty when it is not on screen). The returned text is the caller's to free.
extern "C" EMSCRIPTEN_KEEPALIVE char* ame_web_screen() {
  if (ame::game == nullptr || !ame::game->app) return strdup("");
  return strdup(ame::game->app->engine().screen_name().c_str());
}

// Whether the browser build's ranking client would send its key to `endpoint`.
extern "C" EMSCRIPTEN_KEEPALIVE int ame_web_endpoint_allowed(const char* endpoint) {
  std::string why;
  return ame::IsAllowedRecordEndpoint(endpoint, &why) ? 1 : (why.empty() ? -1 : 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE double ame_web_frames() {
  return ame::game == nullptr || !ame::game->app ? 0.0 : static_cast<double>(ame::game->app->engine().frame_count());
}

extern "C" EMSCRIPTEN_KEEPALIVE double ame_web_frame_ms_total() {
  return ame::game == nullptr ? 0.0 : ame::game->frame_ms_total;
}

extern "C" EMSCRIPTEN_KEEPALIVE char* ame_web_box(const char* path) {
  if (ame::game == nullptr || !ame::game->app) return strdup("");
  ame::Engine& engine = ame::game->app->engine();
  ame::Element* e = engine.FindPath(path);
  if (e == nullptr || !e->ActiveInHierarchy()) return strdup("");
  const ame::Box b = engine.WorldBox(*e);
  const ame::ScreenMapping m = ame::game->renderer->mapping();
  double css_w = 0, css_h = 0, ratio = 1;
  ame::ame_canvas_css_size(&css_w, &css_h, &ratio);
  const double to_css = css_w / m.window_w;
  char out[128];
  std::snprintf(out, sizeof out, "%.2f %.2f %.2f %.2f", (m.offset_x + b.x * m.scale) * to_css,
                (m.offset_y + b.y * m.scale) * to_css, b.w * m.scale * to_css, b.h * m.scale * to_css);
  return strdup(out);
}

// Called by the page once the saves are read back from IndexedDB (and the script fetched).
extern "C" EMSCRIPTEN_KEEPALIVE int ame_web_start() {
  const int status = ame::Start();
  if (status != 0) EM_ASM({ if (Module.ameFailed) Module.ameFailed(); });
  return status;
}

int main() {
  // The page (web/shell.js) mounts the save folder and calls ame_web_start when it is read.
  EM_ASM({ Module.ameMountSaves(); });
  return 0;
}
