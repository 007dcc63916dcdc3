// The game's settings: built-in defaults, optionally overridden by a config file of
// "key = value" lines grouped under [section] headers. A bad value names its key.
#pragma once

#include <string>
#include <vector>

namespace ame {

struct Config {
  // Web pages opened from the menu.
  std::string profile_url = "https://example.com/ame/profile";
  std::string privacy_url = "https://example.com/ame/privacy";
  std::string store_url = "https://example.com/ame/store";

  // Advertising identifiers and our desktop ad service's behaviour.
  std::string banner_bottom_id = "ame-banner-bottom";
  std::string banner_top_id = "ame-banner-top";
  std::string video_game_id = "ame-rewarded";
  std::string banner_fill = "fill";     // fill | fail
  std::string video_mode = "supported";  // supported | unsupported | nostock | fail

  // Ranking backend.
  std::string ranking_endpoint = "http://127.0.0.1:8787";
  std::string ranking_app_key = "ame-local-ranking-key";

  // Display.
  std::string font;  // empty: found through fontconfig
  int window_width = 540;
  int window_height = 960;
  // Who paints the frame: "gpu" (SDL's renderer on the GPU), "software" (the compositor),
  // or "auto": the GPU when GL runs on a real one. Headless runs take "auto" as software.
  std::string renderer = "auto";

  // Developer controls (the test grant of drops).
  bool debug_controls = false;
};

// Reads `path` over the defaults already in `config`. False with a message naming the
// file, line and key on any fault (unknown key, bad value, unreadable file).
bool LoadConfigFile(const std::string& path, Config* config, std::string* error);
// Checks values that depend on each other or on their form; false with a message.
bool ValidateConfig(const Config& config, std::string* error);
// The keys a config file may use, "section.key", for documentation and tests.
std::vector<std::string> ConfigKeys();

}  // namespace ame
