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

// Runs frames until the window is closed; returns the exit status.
int RunWindowLoop(GameApp& app);

}  // namespace ame
