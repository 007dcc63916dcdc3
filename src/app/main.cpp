// ame: the game. With a window by default; `--headless --script FILE` runs the same game
// offscreen with a fixed frame time and a script of commands (`--script FILE` alone runs
// the script in a visible window, to watch it or to drive a real display's GL).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_app.h"
#include "app/paths.h"
#include "app/script_runner.h"
#include "app/window.h"
#include "platform/backend/http_record_service.h"

namespace {

constexpr const char* kUsage =
    "usage: ame [--headless --script FILE] [--seed N] [--dt SECONDS] [--data-dir DIR] [--config FILE]\n"
    "           [--ranking-endpoint URL] [--banner-fill fill|fail]\n"
    "           [--video supported|unsupported|nostock|fail]\n"
    "           [--measure-startup] [--quit-after SECONDS] [--renderer auto|gpu|software]\n"
    "           [--frame-stats FILE] [--real-time]\n"
    "  --measure-startup  tap the title at once and print when the first \"Ame\" frame is shown\n"
    "  --quit-after S     quit S seconds after that frame (or after start without --measure-startup)\n"
    "  --renderer R       who paints: the GPU, the software compositor, or auto (the GPU when GL\n"
    "                     runs on a real one; headless runs take auto as software)\n"
    "  --frame-stats FILE write each present's time and what its frame did (saves, screen loads,\n"
    "                     pictures prepared or resampled, tracks started); tools/frame_stats.py\n"
    "                     reads it\n"
    "  --real-time        a script in a visible window runs a step every 1/60 s, as the game does\n";

struct CommandLine {
  bool headless = false;
  std::string script;
  uint32_t seed = 1;
  // Tells `--seed 1` apart from no `--seed`, because an unscripted game without one takes its seed
  // from the clock.
  bool seed_given = false;
  float dt = 1.0f / 60.0f;
  std::string data_dir;
  std::string config;
  std::string ranking_endpoint;
  std::string banner_fill;
  std::string video;
  std::string renderer;
  // Timing from outside (tools/measure_performance.sh); windowed game only.
  bool measure_startup = false;
  double quit_after = 0;
  std::string frame_stats;
  bool real_time = false;
};

// Reads the arguments once from left to right and stops at the first bad one with `error` filled
// in, so a valued option given twice keeps its last value. An empty text field means the option
// was not given, which main relies on to leave the config's own value alone.
bool ParseCommandLine(int argc, char** argv, CommandLine* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and moves `i` past it, so the loop does not
    // read it again as an option. The next word is taken whatever it is: `--script --headless`
    // makes "--headless" the script's name.
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *into = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--headless") {
      out->headless = true;
    } else if (arg == "--script") {
      if (!value(&out->script)) return false;
    } else if (arg == "--seed") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const unsigned long n = std::strtoul(v.c_str(), &end, 10);
      // strtoul stops at the first character it cannot use, so "12x" leaves `end` on the x and is
      // refused. Empty text leaves `end` on the terminator and needs its own test. 4294967295 is
      // the largest seed that fits.
      if (v.empty() || *end != '\0' || n > 0xffffffffUL) {
        *error = "--seed must be a whole number";
        return false;
      }
      out->seed = static_cast<uint32_t>(n);
      out->seed_given = true;
    } else if (arg == "--dt") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const double d = std::strtod(v.c_str(), &end);
      // Written as !(d > 0.0) so that "nan", which strtod accepts and which fails every
      // comparison, is refused too. The upper bound of 10 also stops "inf".
      if (v.empty() || *end != '\0' || !(d > 0.0) || d > 10.0) {
        *error = "--dt must be a number of seconds above 0";
        return false;
      }
      out->dt = static_cast<float>(d);
    } else if (arg == "--data-dir") {
      if (!value(&out->data_dir)) return false;
    } else if (arg == "--config") {
      if (!value(&out->config)) return false;
    } else if (arg == "--ranking-endpoint") {
      if (!value(&out->ranking_endpoint)) return false;
    } else if (arg == "--banner-fill") {
      if (!value(&out->banner_fill)) return false;
      if (out->banner_fill != "fill" && out->banner_fill != "fail") {
        *error = "--banner-fill must be fill or fail";
        return false;
      }
    } else if (arg == "--video") {
      if (!value(&out->video)) return false;
      if (out->video != "supported" && out->video != "unsupported" && out->video != "nostock" &&
          out->video != "fail") {
        *error = "--video must be supported, unsupported, nostock or fail";
        return false;
      }
    } else if (arg == "--renderer") {
      if (!value(&out->renderer)) return false;
      if (out->renderer != "auto" && out->renderer != "gpu" && out->renderer != "software") {
        *error = "--renderer must be auto, gpu or software";
        return false;
      }
    } else if (arg == "--frame-stats") {
      if (!value(&out->frame_stats)) return false;
    } else if (arg == "--real-time") {
      out->real_time = true;
    } else if (arg == "--measure-startup") {
      out->measure_startup = true;
    } else if (arg == "--quit-after") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const double d = std::strtod(v.c_str(), &end);
      // 0 cannot be asked for: it is the field's default, which LoopProbe takes as no time limit.
      if (v.empty() || *end != '\0' || !(d > 0.0)) {
        *error = "--quit-after must be a number of seconds above 0";
        return false;
      }
      out->quit_after = d;
    } else if (arg == "--help" || arg == "-h") {
      // Ends the process in the middle of parsing: a bad option before `--help` is still reported,
      // one after it is never looked at.
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Rules between options are checked after the loop, when all of them are known, so their order
  // on the command line does not matter.
  if (out->real_time && (out->headless || out->script.empty())) {
    *error = "--real-time is for a script in a visible window (--script FILE without --headless)";
    return false;
  }
  if (out->headless && out->script.empty()) {
    *error = "--headless needs --script FILE";
    return false;
  }
  return true;
}

}  // namespace

// Exit status 2 means the game could not start (options, config, SDL, save folder, window, stats
// file), 1 that a script failed; otherwise it is what the window loop returns.
int main(int argc, char** argv) {
  CommandLine cli;
  std::string error;
  if (!ParseCommandLine(argc, argv, &cli, &error)) {
    std::fprintf(stderr, "ame: %s\n%s", error.c_str(), kUsage);
    return 2;
  }

  ame::Config config;
  const std::string config_path = cli.config.empty() ? ame::DefaultConfigPath() : cli.config;
  std::error_code ec;
  // A config file named with `--config` has to load. The default one may be missing, and then the
  // built-in Config values stand, but if it exists and does not load the game stops as well. With
  // `ec` passed, exists() reports trouble as false instead of throwing.
  if (!cli.config.empty() || std::filesystem::exists(config_path, ec)) {
    if (!ame::LoadConfigFile(config_path, &config, &error)) {
      std::fprintf(stderr, "ame: config error: %s\n", error.c_str());
      return 2;
    }
  }
  // The command line goes over the file, field by field and only where an option was given. The
  // ranking key comes from the file or the environment, and an empty variable counts as unset.
  if (!cli.ranking_endpoint.empty()) config.ranking_endpoint = cli.ranking_endpoint;
  if (const char* key = std::getenv("AME_RANKING_KEY"); key != nullptr && *key != '\0') config.ranking_app_key = key;
  if (!cli.banner_fill.empty()) config.banner_fill = cli.banner_fill;
  if (!cli.video.empty()) config.video_mode = cli.video;
  if (!cli.renderer.empty()) config.renderer = cli.renderer;
  // Has to follow the overrides above, so that values from the command line are checked as
  // strictly as those from the file.
  if (!ame::ValidateConfig(config, &error)) {
    std::fprintf(stderr, "ame: config error: %s\n", error.c_str());
    return 2;
  }
  // The ranking client's own check, at start rather than at the first send.
  if (!ame::IsAllowedRecordEndpoint(config.ranking_endpoint, &error)) {
    std::fprintf(stderr, "ame: config error: ranking.endpoint %s (got \"%s\")\n", error.c_str(),
                 config.ranking_endpoint.c_str());
    return 2;
  }
  // On Linux a folder can be opened for reading like a file, so the open test in RunFile is not
  // enough to notice one.
  if (cli.headless && std::filesystem::is_directory(cli.script, ec)) {
    std::fprintf(stderr, "ame: --script %s is a folder, not a script file\n", cli.script.c_str());
    return 2;
  }

  if (cli.headless) {
    // The last argument 0 keeps a driver the caller has already put in the environment. SDL reads
    // these variables when it starts, so they must be set before SDL_Init.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }

  ame::AppOptions options;
  options.data_root = ame::FindDataRoot(argv[0]);
  options.save_dir = ame::UserDataDir(cli.data_dir);
  options.config = config;
  const bool scripted = !cli.script.empty();
  // Each scripted run gets the fixed services, a visible or real-time one included; `--seed` alone
  // does not switch them on for ordinary play.
  options.deterministic = scripted;
  // A given seed wins. Without one a script uses 1, so two runs of it draw the same random
  // numbers, while ordinary play takes the low 32 bits of the performance counter and differs from
  // run to run.
  options.seed = cli.seed_given ? cli.seed : (scripted ? 1u : static_cast<uint32_t>(SDL_GetPerformanceCounter()));
  options.real_audio = !scripted || cli.real_time;  // a real-time run plays its music as the game does

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "ame: cannot start SDL: %s\n", SDL_GetError());
    return 2;
  }
  int status = 0;
  {
    // When the run gets as far as Start, this block closes before the SDL_Quit at the end, so the
    // app and the renderer it owns are destroyed while SDL is still up.
    bool folder_in_use = false;
    std::unique_ptr<ame::GameApp> app = ame::GameApp::Create(options, &error, &folder_in_use);
    if (!app) {
      std::fprintf(stderr, "ame: cannot start: %s\n", error.c_str());
      // Only a save folder held by another copy gets a dialog, and only with a window; other
      // failures are told on stderr alone. If the dialog cannot be shown either, the exit is the
      // same.
      if (folder_in_use && !cli.headless) {
        const std::string text =
            "ゲームはすでに起動しています。\n同じセーブデータを二つのゲームで同時に使うことはできません。\n\n" + error;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ame", text.c_str(), nullptr) != 0)
          std::fprintf(stderr, "ame: no dialog: %s\n", SDL_GetError());
      }
      SDL_Quit();
      return 2;
    }
    std::unique_ptr<ame::Renderer> renderer = ame::MakeWindowRenderer(*app, !cli.headless, &error);
    if (!renderer) {
      std::fprintf(stderr, "ame: cannot open the window: %s\n", error.c_str());
      SDL_Quit();
      return 2;
    }
    app->SetRenderer(std::move(renderer));
    if (!cli.frame_stats.empty()) {
      // A stats file that cannot be opened ends the run instead of playing on without a record.
      // This comes before Start, so the first frame's present is recorded too.
      std::unique_ptr<ame::FrameStatsWriter> stats = ame::FrameStatsWriter::Open(cli.frame_stats, &error);
      if (!stats) {
        std::fprintf(stderr, "ame: %s\n", error.c_str());
        SDL_Quit();
        return 2;
      }
      app->RecordFrames(std::move(stats));
    }
    app->set_real_time(cli.real_time);
    app->Start();
    if (scripted) {
      app->Frame(cli.dt);  // the title screen is up when the script begins
      ame::ScriptRunner runner(*app, cli.dt);
      const ame::ScriptResult result = runner.RunFile(cli.script);
      // The message already begins with the script's name and, for a failing line, its number, so
      // it is printed without the "ame:" prefix. The run goes on to the normal shutdown with
      // status 1.
      if (!result.ok) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
        status = 1;
      }
    } else {
      ame::WindowLoopOptions loop;
      loop.measure_startup = cli.measure_startup;
      loop.quit_after = cli.quit_after;
      status = ame::RunWindowLoop(*app, loop);
    }
  }
  SDL_Quit();
  return status;
}
