#include "app/window.h"

#include <filesystem>

#include "app/game_app.h"
#include "platform/render/sdl_renderer.h"

namespace ame {

std::unique_ptr<Renderer> MakeWindowRenderer(GameApp& app, bool visible, std::string* error) {
  SdlRendererConfig config;
  config.assets_dir = (std::filesystem::path(app.options().data_root) / "assets").string();
  config.font_path = app.options().config.font;
  config.window_width = app.options().config.window_width;
  config.window_height = app.options().config.window_height;
  config.hidden = !visible;
  config.painter = app.options().config.renderer;
  // Headless runs (tests, scripts) keep the compositor unless the GPU is asked for by name.
  if (!visible && config.painter == "auto") config.painter = "software";
  Log* log = &app.log();
  config.log = [log](const std::string& line) { log->Line(line); };
  return SdlRenderer::Create(std::move(config), error);
}

}  // namespace ame
