// The windowed game: the SDL renderer in a window (or offscreen) and the frame loop
// that feeds it mouse and keyboard input.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace ame {

class GameApp;

// A window of the configured size when `visible`, else an offscreen one.
std::unique_ptr<Renderer> MakeWindowRenderer(GameApp& app, bool visible, std::string* error);

// Options for timing the game from outside (tools/measure_performance.sh).
struct WindowLoopOptions {
  // Taps the title as soon as it is drawn and prints to stdout when the first "Ame" frame is
  // presented, with the seconds since the process started.
  bool measure_startup = false;
  // Quits this many seconds after the first "Ame" frame (with measure_startup) or after the
  // loop starts (without); 0 runs until the window closes. With measure_startup it prints the
  // CPU time and frames of that stretch.
  double quit_after = 0;
};

// Runs frames until the window is closed; returns the exit status.
int RunWindowLoop(GameApp& app, const WindowLoopOptions& options = {});

}  // namespace ame
