// soak: hours of simulated play in the headless engine, without drawing, at random moments
// from a seed: purchases, fairy taps, video rewards, track ends, the episode list, resets
// to stage two with taps there, and the way home through the title. A model of the rules
// kept beside the game says what the store must hold after every frame; the run fails on
// the first difference, and on elements or memory that grow between the first hour and
// the end.
//
//   soak [--seed N] [--hours H] [--dt SECONDS]
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/game_app.h"
#include "core/keys.h"
#include "platform/engine/element.h"
#include "upgrades/stage_one_ladders.h"

namespace {

using namespace ame;

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// What the rules say the store holds. Float arithmetic in the order the stages use, so the
// stored balance must match to the bit.
struct Model {
  // Store.
  float stored = 0.0f;   // NowShizuku
  float stored2 = 0.0f;  // NowShizuku2
  int bottle = 500, rate_tier = 0, plus = 0, fairy = 50, video = 100, zikan = 0;
  // Stage one while its screen is up.
  float point = 0.0f;
  int cup = 500, rate = 0;
  // Stage two (nothing in the soak buys there: capacity 500, one drop per tap, one per second).
  float point2 = 0.0f;
  // Countdowns that outlive loads.
  float save_in = 0.0f, save2_in = 0.0f, minute_in = 60.0f, minute2_in = 60.0f;
  // Figures.
  double lost = 0.0;        // running gain dropped by reloads (allowed: since the last save)
  double overshoot = 0.0;   // stored above capacity by the last frame before the limit
  double earned = 0.0, spent = 0.0, granted = 0.0;
  double ame_seconds = 0.0, g2_seconds = 0.0;
  long minutes_ame = 0, minutes_g2 = 0;

  void Reset() {
    stored = stored2 = 0.0f;
    bottle = 500, rate_tier = 0, plus = 0, fairy = 50, video = 100, zikan = 0;
  }
  void LoadAme(bool reload) {
    cup = bottle;
    rate = plus;
    if (reload) lost += point - stored;
    point = stored;
  }
  void LoadG2() { point2 = stored2; }
  void TickAme(float dt) {
    const float before = point;
    point += dt * static_cast<float>(rate + 1);
    earned += point - before;
    save_in -= dt;
    if (save_in <= 0.0f) {
      stored = point;
      save_in = 0.994f;
      if (stored > static_cast<float>(cup)) overshoot += stored - static_cast<float>(cup);
    }
    if (point >= static_cast<float>(cup)) point = static_cast<float>(cup);
    minute_in -= dt;
    if (minute_in < 0.0f) minute_in = 0.0f;
    if (minute_in <= 0.0f) {
      minute_in = 60.0f;
      ++zikan;
      ++minutes_ame;
    }
    ame_seconds += dt;
  }
  void TickG2(float dt) {
    point2 += dt * 1.0f;
    save2_in -= dt;
    if (save2_in <= 0.0f) {
      stored2 = point2;
      save2_in = 0.994f;
    }
    if (point2 >= 500.0f) point2 = 500.0f;
    minute2_in -= dt;
    if (minute2_in < 0.0f) minute2_in = 0.0f;
    if (minute2_in <= 0.0f) {
      minute2_in = 60.0f;
      ++zikan;
      ++minutes_g2;
    }
    g2_seconds += dt;
  }
};

struct Counts {
  long buys = 0, refused = 0, fairies = 0, videos = 0, track_ends = 0, stories = 0, resets = 0, taps = 0, homes = 0;
};

class Soak {
 public:
  Soak(uint32_t seed, double hours, float dt) : rng_(seed), seed_(seed), hours_(hours), dt_(dt) {}

  int Run() {
    char tmpl[] = "/tmp/ame-soak-XXXXXX";
    save_dir_ = mkdtemp(tmpl);
    AppOptions options;
    options.data_root = AME_BUILD_DATA_DIR;
    options.save_dir = save_dir_;
    options.deterministic = true;
    options.seed = seed_;
    options.echo_log = false;
    options.config.ranking_endpoint = "http://127.0.0.1:9";
    std::string error;
    app_ = GameApp::Create(options, &error);
    if (!app_) return Fail("cannot start: " + error);
    // The player switched advertising off: the watch control grants the video at once.
    app_->state().Ads.AdsF = true;
    app_->Start();

    const auto wall_start = std::chrono::steady_clock::now();
    const long frames = std::lround(hours_ * 3600.0 / dt_);
    // The first sample after one hour (or half of a shorter run).
    const long hour_frames = std::min(std::lround(3600.0 / dt_), frames / 2);
    int result = 0;
    for (frame_ = 0; frame_ < frames && result == 0; ++frame_) {
      result = Step(/*allow_actions=*/true);
      if (frame_ + 1 == hour_frames) {
        result = result ? result : Settle(&first_hour_);
      }
    }
    if (result == 0) result = Settle(&end_);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    Report(wall);
    if (result == 0) result = CheckLeaks();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(save_dir_, ec);
    return result;
  }

 private:
  struct Sample {
    size_t elements = 0;
    long rss_kb = 0;
    int rain = 0;  // which rain layer the sampled load showed
    double at = 0.0;
  };

  Engine& engine() { return app_->engine(); }
  ProgressStore& store() { return app_->store(); }

  int Fail(const std::string& why) {
    std::fprintf(stderr, "soak: MISMATCH (seed %u, frame %ld, game time %.1f s, screen %s, last action %s): %s\n",
                 seed_, frame_, engine().time(), engine().screen_name().c_str(), last_action_.c_str(), why.c_str());
    return 1;
  }

  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Runs every handler of a control, as a press in the input step does (after the ticks of
  // the frame just run and before the next frame's load).
  bool Press(const std::string& path) {
    Element* e = engine().FindPath(path);
    if (e == nullptr || !e->ActiveInHierarchy()) return false;
    for (const std::string& h : e->on_press) engine().RunHandler(h, *e);
    last_action_ = path;
    return true;
  }

  // One frame, then the model follows what the frame did, then (maybe) an action.
  int Step(bool allow_actions) {
    const uint64_t loads = engine().loads();
    const std::string before = engine().screen_name();
    app_->Frame(dt_);
    const std::string& screen = engine().screen_name();
    if (engine().loads() != loads) {
      ++reloads_;
      if (screen == "Ame") model_.LoadAme(before == "Ame");
      if (screen == "G2") model_.LoadG2();
    }
    if (screen == "Ame") model_.TickAme(dt_);
    if (screen == "G2") model_.TickG2(dt_);
    if (int r = Check(); r != 0) return r;
    if (allow_actions && !engine().load_pending() && Chance(1.0 / 8.0)) return Act(screen);
    return 0;
  }

  int Check() {
    const float stored = Read(store(), keys::NowShizuku);
    if (stored != model_.stored)
      return Fail("NowShizuku is " + std::to_string(stored) + ", the rules say " + std::to_string(model_.stored));
    const float stored2 = Read(store(), keys::NowShizuku2);
    if (stored2 != model_.stored2)
      return Fail("NowShizuku2 is " + std::to_string(stored2) + ", the rules say " + std::to_string(model_.stored2));
    if (Read(store(), keys::Zikan) != model_.zikan)
      return Fail("Zikan is " + std::to_string(Read(store(), keys::Zikan)) + ", the rules say " +
                  std::to_string(model_.zikan));
    if (Read(store(), keys::Botoru) != model_.bottle || Read(store(), keys::PlusShizuku) != model_.plus ||
        Read(store(), keys::Yosei) != model_.fairy || Read(store(), keys::Doga) != model_.video ||
        Read(store(), keys::ByoShizuku) != model_.rate_tier)
      return Fail("a stage-one tier differs from the purchases made");
    return 0;
  }

  // Buys the current tier of one line when the stored balance allows it.
  int Buy() {
    struct Line {
      const char* stem;
      int* value;
      const ValueLadder* ladder;
    };
    const int which = Pick(4);
    std::string element;
    int price = 0;
    std::function<void()> apply;
    if (which == 3) {
      const RateTier& tier = kRateTiers[static_cast<size_t>(model_.rate_tier)];
      if (tier.handler.empty()) return 0;
      element = std::string(tier.element);
      price = tier.price;
      apply = [this] {
        ++model_.rate_tier;
        ++model_.plus;
      };
    } else {
      const Line lines[] = {{"bottle", &model_.bottle, &kBottleLadder},
                            {"fairy", &model_.fairy, &kFairyLadder},
                            {"video", &model_.video, &kVideoLadder}};
      const Line& line = lines[which];
      const ValueTier* tier = line.ladder->Find(*line.value);
      if (tier == nullptr) return Fail(std::string("no tier for the stored ") + line.stem);
      if (tier->handler.empty()) return 0;
      element = std::string(tier->element);
      price = tier->price;
      int* value = line.value;
      const int next = tier->next;
      apply = [value, next] { *value = next; };
    }
    if (!Press("Shop/" + element)) return Fail("the shop does not show Shop/" + element);
    if (model_.stored >= static_cast<float>(price)) {
      apply();
      model_.stored -= static_cast<float>(price);
      model_.spent += price;
      ++counts_.buys;
    } else {
      ++counts_.refused;
    }
    return 0;
  }

  // A panel the last reload opened hides the menu: close it first, as a player would.
  bool PressMenu(const std::string& path) {
    if (Press(path)) return true;
    Press("Shop/ShopClose");
    Press("Setting/SettingClose");
    return Press(path);
  }

  int Act(const std::string& screen) {
    if (screen == "Ame") {
      const int roll = Pick(1000);
      if (roll < 350) return Buy();
      if (roll < 550) {
        for (int i = 1; i <= 6; ++i)
          if (Press("YoseiOn" + std::to_string(i))) {
            if (kFairyLadder.Find(model_.fairy)) model_.stored += static_cast<float>(model_.fairy);
            model_.granted += model_.fairy;
            ++counts_.fairies;
            return 0;
          }
        return 0;
      }
      if (roll < 700) {
        for (int i = 1; i <= 6; ++i)
          if (Press("DogaOn" + std::to_string(i))) {
            if (!Press("DogaQuestion/DogaWatch")) return Fail("the video question did not open");
            if (kVideoLadder.Find(model_.video)) model_.stored += static_cast<float>(model_.video);
            model_.granted += model_.video;
            ++counts_.videos;
            return 0;
          }
        return 0;
      }
      if (roll < 940) {
        app_->state().Ame.MusicStopF = true;  // what the music player does when a track ends
        last_action_ = "track end";
        ++counts_.track_ends;
        return 0;
      }
      if (roll < 960) {
        if (app_->state().Ame.SceneF) return 0;
        ++counts_.stories;
        return PressMenu("Menu/StoryButton") ? 0 : Fail("no story button");
      }
      if (roll < 999) {
        ++counts_.homes;
        return PressMenu("Menu/HomeButton") ? 0 : Fail("no home button");
      }
      // Settings, reset, yes: everything stored is deleted and stage two starts.
      if (!Press("Setting/ResetConfirm/ResetYes")) {
        PressMenu("Menu/SettingOpen");
        Press("Setting/ResetOpen");
        if (!Press("Setting/ResetConfirm/ResetYes")) return Fail("the reset confirmation did not open");
      }
      model_.Reset();
      ++counts_.resets;
      return 0;
    }
    if (screen == "G2") {
      if (Chance(0.004)) {
        ++counts_.homes;
        return PressMenu("Menu/HomeButton") ? 0 : Fail("no home button on G2");
      }
      if (!Press("TapArea")) return Fail("no tap area on G2");
      model_.point2 += 1.0f;
      ++counts_.taps;
      return 0;
    }
    if (screen == "Story" && !app_->state().Ame.SceneF && Chance(0.3)) Press("Backpade");
    if (screen == "Title") Press("Start");
    return 0;
  }

  // Brings the game to a fresh load of "Ame" with nothing pending, lets it run a few
  // seconds without actions, and samples the elements and the memory.
  int Settle(Sample* sample) {
    for (int guard = 0; guard < 100000; ++guard) {
      const std::string screen = engine().screen_name();
      if (!engine().load_pending()) {
        if (screen == "G2") PressMenu("Menu/HomeButton");
        else if (screen == "Title") Press("Start");
        else if (screen == "Story" && !app_->state().Ame.SceneF) Press("Backpade");
        else if (screen == "Ame" && !app_->state().Ame.SceneF) break;
      }
      if (int r = Step(false); r != 0) return r;
    }
    // Each load picks one of two rain layers with their own drop counts: compare like
    // with like, reloading (a track end) until the first sample's layer is up.
    for (int attempt = 0; attempt < 64; ++attempt) {
      app_->state().Ame.MusicStopF = true;
      for (int i = 0; i < 50; ++i)
        if (int r = Step(false); r != 0) return r;
      Element* layer = engine().FindPath("Ame1");
      sample->rain = layer != nullptr && layer->ActiveInHierarchy() ? 1 : 2;
      if (first_hour_.rain == 0 || sample->rain == first_hour_.rain) break;
    }
    sample->elements = engine().ElementCount();
    sample->rss_kb = RssKb();
    sample->at = engine().time();
    return 0;
  }

  void Report(double wall) {
    const long minutes = model_.minutes_ame + model_.minutes_g2;
    std::printf("soak: seed %u, %.2f simulated hours in %ld frames of %.3f s, wall time %.1f s\n", seed_,
                engine().time() / 3600.0, frame_, dt_, wall);
    std::printf("  reloads (screen loads)   %ld\n", reloads_);
    std::printf("  purchases                %ld bought, %ld refused for too few drops\n", counts_.buys,
                counts_.refused);
    std::printf("  fairy taps / videos      %ld / %ld\n", counts_.fairies, counts_.videos);
    std::printf("  track ends               %ld\n", counts_.track_ends);
    std::printf("  episode list visits      %ld, home %ld, resets to stage two %ld, stage-two taps %ld\n",
                counts_.stories, counts_.homes, counts_.resets, counts_.taps);
    std::printf("  stage-one drops          earned %.1f, spent %.0f, rewards %.0f, lost to reloads %.1f,"
                " stored above the bottle %.1f\n",
                model_.earned, model_.spent, model_.granted, model_.lost, model_.overshoot);
    std::printf("  stored now               NowShizuku %.3f (bottle %d, +%d/s), NowShizuku2 %.3f, Zikan %d\n",
                model_.stored, model_.bottle, model_.plus, model_.stored2, model_.zikan);
    std::printf("  play minutes             stage one %ld in %.1f s, stage two %ld in %.1f s\n", model_.minutes_ame,
                model_.ame_seconds, model_.minutes_g2, model_.g2_seconds);
    std::printf("  one play minute took     %.3f s of stage time on average\n",
                minutes > 0 ? (model_.ame_seconds + model_.g2_seconds) / static_cast<double>(minutes) : 0.0);
    std::printf("  first sample             %zu elements, VmRSS %ld kB (at %.0f s)\n", first_hour_.elements,
                first_hour_.rss_kb, first_hour_.at);
    std::printf("  at the end               %zu elements, VmRSS %ld kB (at %.0f s)\n", end_.elements, end_.rss_kb,
                end_.at);
  }

  int CheckLeaks() {
    std::fflush(stdout);
    int result = 0;
    // The play minutes follow the stage clocks. A minute ends on the first frame at or past
    // 60 s of its countdown and the next one starts afresh, so each lasts 60 s to 60 s + dt.
    auto minutes_fit = [this](double seconds, long minutes) {
      const double longest = std::floor(seconds / 60.0) + 1e-9;
      const double shortest = std::floor(seconds / (60.0 + dt_)) - 1.0;
      return static_cast<double>(minutes) <= longest && static_cast<double>(minutes) >= shortest;
    };
    if (!minutes_fit(model_.ame_seconds, model_.minutes_ame) || !minutes_fit(model_.g2_seconds, model_.minutes_g2)) {
      std::fprintf(stderr, "soak: play minutes do not follow the stage time\n");
      result = 1;
    }
    if (first_hour_.elements != end_.elements) {
      std::fprintf(stderr, "soak: LEAK: %zu elements after the first hour, %zu at the end\n", first_hour_.elements,
                   end_.elements);
      result = 1;
    }
    // Memory may move by allocator slack and caches; a leak per reload would be far more.
    const long slack_kb = 2048;
    if (end_.rss_kb > first_hour_.rss_kb + slack_kb) {
      std::fprintf(stderr, "soak: LEAK: VmRSS grew from %ld kB to %ld kB\n", first_hour_.rss_kb, end_.rss_kb);
      result = 1;
    }
    if (reloads_ < 10000 && hours_ >= 8.0) {
      std::fprintf(stderr, "soak: only %ld reloads in %.1f hours\n", reloads_, hours_);
      result = 1;
    }
    std::fflush(stderr);
    std::printf("soak: %s\n", result == 0 ? "OK" : "FAILED");
    return result;
  }

  std::mt19937 rng_;
  uint32_t seed_;
  double hours_;
  float dt_;
  std::string save_dir_;
  std::unique_ptr<GameApp> app_;
  Model model_;
  Counts counts_;
  long frame_ = 0;
  long reloads_ = 0;
  std::string last_action_ = "none";
  Sample first_hour_, end_;
};

}  // namespace

int main(int argc, char** argv) {
  uint32_t seed = 1;
  double hours = 8.0;
  float dt = 0.1f;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--hours" && i + 1 < argc) {
      hours = std::strtod(argv[++i], nullptr);
    } else if (arg == "--dt" && i + 1 < argc) {
      dt = std::strtof(argv[++i], nullptr);
    } else {
      std::fprintf(stderr, "usage: soak [--seed N] [--hours H] [--dt SECONDS]\n");
      return 2;
    }
  }
  if (!(hours > 0.0) || !(dt > 0.0f)) {
    std::fprintf(stderr, "soak: --hours and --dt must be above 0\n");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  const int result = Soak(seed, hours, dt).Run();
  SDL_Quit();
  return result;
}
