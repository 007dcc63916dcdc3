// Test helpers: a temporary folder, and the real game (shipped screens and assets from
// the build folder) with deterministic services and no window.
#pragma once

#include <memory>
#include <string>

#include "app/game_app.h"
#include "platform/render/sdl_renderer.h"

namespace ame::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The build's data folder: screens/ and assets/ as the game ships them.
std::string ShippedDataRoot();

struct TestAppOptions {
  Config config;
  uint32_t seed = 7;
  std::string data_root;  // empty: the shipped data
};

// A fresh process's worth of game on the save folder `save_dir`; fails the test (and
// returns nullptr) if it does not start.
std::unique_ptr<GameApp> MakeTestApp(const std::string& save_dir, const TestAppOptions& options = {});

// A shell command run to its end: its exit status (-1 if it did not exit) and what it
// wrote on stdout and stderr together.
struct CommandRun {
  int status = -1;
  std::string output;
};
CommandRun RunCommand(const std::string& command);

// Runs frames of `dt` until `seconds` of game time have passed.
void RunFor(GameApp& app, double seconds, float dt = 1.0f / 60.0f);

// Makes the surviving music player loop, so that no track ends (and reloads the stage
// screen) in the middle of a test, whatever the tracks' lengths.
void KeepMusicLooping(GameApp& app);

// The element at `path` (fails the test when there is none), whether it is shown, and
// the text of the label there.
Element* FindElement(GameApp& app, const std::string& path);
bool IsShown(GameApp& app, const std::string& path);
std::string LabelText(GameApp& app, const std::string& path);

// Gives the app the real renderer on SDL's offscreen driver (a hidden window, real pixels);
// nullptr with the reason in `error` when it cannot start.
SdlRenderer* AttachOffscreenRenderer(GameApp& app, std::string* error);

// Presses the control `path` and runs the one frame that delivers it.
void Tap(GameApp& app, const std::string& path, float dt = 1.0f / 60.0f);

}  // namespace ame::testing
