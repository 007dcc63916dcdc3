/*
 * Starts the game for tests and drives it frame by frame. The app built by MakeTestApp is passed
 * to the other helpers, which advance its engine clock, look up elements by path, press them or
 * attach a renderer. Failures are recorded through GoogleTest, so these helpers must run inside a
 * test.
 */
#include "support/test_app.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <cstdlib>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

#include "app/window.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"

namespace ame::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ame-test-XXXXXX").string();
  // mkdtemp rewrites the X characters in place, so it needs the string's own writable buffer.
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
  // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ShippedDataRoot() { return AME_BUILD_DATA_DIR; }

std::unique_ptr<GameApp> MakeTestApp(const std::string& save_dir, const TestAppOptions& options) {
  AppOptions app_options;
  app_options.data_root = options.data_root.empty() ? ShippedDataRoot() : options.data_root;
  app_options.save_dir = save_dir;
  app_options.config = options.config;
  // Tests never reach a ranking server unless they start one: the default points at a
  // port that nothing listens on.
  if (options.config.ranking_endpoint == Config{}.ranking_endpoint) app_options.config.ranking_endpoint = "http://127.0.0.1:9";
  app_options.deterministic = true;
  app_options.seed = options.seed;
  app_options.echo_log = false;
  std::string error;
  std::unique_ptr<GameApp> app = GameApp::Create(app_options, &error);
  // EXPECT, because ASSERT would need a void function; callers must check for null themselves.
  EXPECT_NE(app, nullptr) << error;
  return app;
}

void RunFor(GameApp& app, double seconds, float dt) {
  // The tolerance in the loop keeps a rounding shortfall from costing an extra frame. The last
  // frame may overshoot: 0.25 s at a dt of 0.1 takes three frames.
  const double target = app.engine().time() + seconds;
  while (app.engine().time() < target - 1e-7) app.Frame(dt);
}

void KeepMusicLooping(GameApp& app) {
  Element* music = app.engine().Find("音楽");
  ASSERT_NE(music, nullptr) << "no music player on " << app.engine().screen_name();
  AudioSource* source = music->GetComponentInChildren<AudioSource>();
  ASSERT_NE(source, nullptr);
  // A source that already loops is left playing, so repeated calls do not restart the track.
  if (!source->loop()) {
    source->SetLoop(true);
    source->Stop();
    source->Play();
  }
}

Element* FindElement(GameApp& app, const std::string& path) {
  Element* e = app.engine().FindPath(path);
  EXPECT_NE(e, nullptr) << path;
  return e;
}

bool IsShown(GameApp& app, const std::string& path) {
  Element* e = app.engine().FindPath(path);
  return e != nullptr && e->ActiveInHierarchy();
}

std::string LabelText(GameApp& app, const std::string& path) {
  Element* e = FindElement(app, path);
  if (e == nullptr || e->label() == nullptr) {
    ADD_FAILURE() << "no label at " << path;
    return {};
  }
  return e->label()->text();
}

void Tap(GameApp& app, const std::string& path, float dt) {
  Element* e = app.engine().FindPath(path);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_NE(e, nullptr) << "no element " << path << " on " << app.engine().screen_name();
  ASSERT_TRUE(e->ActiveInHierarchy()) << path << " is hidden";
  app.engine().Press(e);
  app.Frame(dt);
}

CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int raw = pclose(pipe);
  // pclose returns a wait status, not an exit code: on Linux, exit 3 arrives as 768 and is
  // unpacked to 3.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

SdlRenderer* AttachOffscreenRenderer(GameApp& app, std::string* error) {
  // The final 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
  // The system's GL driver, loaded for the GPU painter, keeps allocations it never frees.
  // Its libraries stay loaded, so that LeakSanitizer can name them (tests/lsan.supp).
  if (app.options().config.renderer != "software")
    for (const char* lib : {"libglapi.so.0", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
#endif
  std::unique_ptr<Renderer> renderer = MakeWindowRenderer(app, false, error);
  if (renderer == nullptr) return nullptr;
  // Taken before the move; the app then owns the renderer, so callers must not delete the returned
  // pointer.
  auto* sdl = static_cast<SdlRenderer*>(renderer.get());
  app.SetRenderer(std::move(renderer));
  return sdl;
}

}  // namespace ame::testing
