// The two painters draw the same draw list: real play on every shipped screen (the whole
// playthrough script, then a line of the novel still revealing and the error screen) goes
// through the software compositor and the GPU painter side by side, and after every
// script line the two frames must agree: PSNR of at least 35 dB, and no small block where
// one shows something the other does not.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/script_runner.h"
#include "platform/render/gpu_painter.h"
#include "platform/render/sdl_renderer.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;
constexpr double kMinPsnr = 35.0;
constexpr int kBlock = 8;
// Mean difference of a block's channels (0..255) above which one frame shows something
// the other lacks. Scaling and rounding leave at most about a third of this on an edge.
constexpr double kElementBlock = 48.0;

struct FrameDiff {
  double psnr = 0;
  double worst_block = 0;  // mean channel difference of the worst block
  int block_x = 0, block_y = 0;
};

FrameDiff Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int h) {
  FrameDiff d;
  double squared = 0;
  for (int by = 0; by < h; by += kBlock)
    for (int bx = 0; bx < w; bx += kBlock) {
      double sum = 0;
      int n = 0;
      for (int y = by; y < std::min(h, by + kBlock); ++y)
        for (int x = bx; x < std::min(w, bx + kBlock); ++x) {
          const uint32_t p = a[static_cast<size_t>(y) * w + x], q = b[static_cast<size_t>(y) * w + x];
          for (int shift : {16, 8, 0}) {
            const int e = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
            squared += e * e;
            sum += std::abs(e);
          }
          n += 3;
        }
      if (sum / n > d.worst_block) {
        d.worst_block = sum / n;
        d.block_x = bx;
        d.block_y = by;
      }
    }
  const double mse = squared / (3.0 * w * h);
  d.psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  return d;
}

// Whether two draw lists show the same scene (the same steps at the same places). The two
// games run apart: a service thread (the banners) may answer one a frame before the other,
// and such a frame compares the games, not the painters.
bool SameScene(const DrawList& a, const DrawList& b) {
  if (a.steps.size() != b.steps.size()) return false;
  for (size_t i = 0; i < a.steps.size(); ++i) {
    const DrawStep &p = a.steps[i], &q = b.steps[i];
    if (p.kind != q.kind || !SDL_RectEquals(&p.bounds, &q.bounds) || p.colour != q.colour) return false;
  }
  return true;
}

class Side {
 public:
  explicit Side(const std::string& painter) {
    testing::TestAppOptions options;
    options.seed = 3;
    options.config.renderer = painter;
    app = MakeTestApp(dir.path(), options);
    if (!app) return;
    std::string error;
    renderer = testing::AttachOffscreenRenderer(*app, &error);
    EXPECT_NE(renderer, nullptr) << painter << ": " << error;
    if (renderer) {
      EXPECT_EQ(renderer->painter_name(), painter) << renderer->painter_reason();
    }
  }
  std::vector<uint32_t> Frame(int* w, int* h) {
    std::vector<uint32_t> px;
    EXPECT_TRUE(renderer->ReadFrame(&px, w, h));
    return px;
  }
  TempDir dir;
  std::unique_ptr<GameApp> app;
  SdlRenderer* renderer = nullptr;
};

class PainterAgreementRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    software_ = std::make_unique<Side>("software");
    gpu_ = std::make_unique<Side>("gpu");
    ASSERT_TRUE(software_->renderer && gpu_->renderer);
  }
  // Both frames as they stand; fails the test where they disagree.
  FrameDiff Check(const std::string& where) {
    if (!SameScene(software_->renderer->draw_list(), gpu_->renderer->draw_list())) {
      ++apart_;
      return {};
    }
    int w = 0, h = 0, gw = 0, gh = 0;
    const std::vector<uint32_t> a = software_->Frame(&w, &h), b = gpu_->Frame(&gw, &gh);
    EXPECT_EQ(w, gw);
    EXPECT_EQ(h, gh);
    if (a.size() != b.size() || a.empty()) return {};
    const FrameDiff d = Compare(a, b, w, h);
    if (d.psnr < kMinPsnr || d.worst_block >= kElementBlock) {
      // Both frames are kept to look at.
      const std::string dir = std::string(AME_TEST_BINARY_DIR) + "/painters";
      std::filesystem::create_directories(dir);
      const std::string name = dir + "/check" + std::to_string(checks_);
      software_->renderer->SaveScreenshot(name + "-software.png");
      gpu_->renderer->SaveScreenshot(name + "-gpu.png");
      std::printf("frames that differ: %s-software.png, %s-gpu.png\n", name.c_str(), name.c_str());
    }
    EXPECT_GE(d.psnr, kMinPsnr) << where;
    EXPECT_LT(d.worst_block, kElementBlock) << where << ": the painters differ in the block at " << d.block_x << ","
                                            << d.block_y;
    worst_psnr_ = std::min(worst_psnr_, d.psnr);
    worst_block_ = std::max(worst_block_, d.worst_block);
    ++checks_;
    return d;
  }
  void BothFrames(double seconds) {
    RunFor(*software_->app, seconds, kDt);
    RunFor(*gpu_->app, seconds, kDt);
  }

  std::unique_ptr<Side> software_, gpu_;
  double worst_psnr_ = 99, worst_block_ = 0;
  int checks_ = 0, apart_ = 0;
};

TEST_F(PainterAgreementRenderTest, EveryShippedScreenOfRealPlayLooksTheSameThroughBothPainters) {
  std::ifstream in(std::string(AME_SOURCE_DIR) + "/tests/scenarios/playthrough.ame");
  ASSERT_TRUE(in) << "the playthrough script";
  software_->app->Start();
  gpu_->app->Start();
  software_->app->Frame(kDt);
  gpu_->app->Frame(kDt);
  ScriptRunner run_software(*software_->app, kDt), run_gpu(*gpu_->app, kDt);
  std::string line;
  int number = 0;
  std::vector<std::string> screens_seen;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("screenshot", 0) == 0 || line.find_first_not_of(" \t") == std::string::npos || line[0] == '#')
      continue;
    const std::string where = "playthrough.ame:" + std::to_string(number) + " " + line;
    const ScriptResult a = run_software.RunText(line, where), b = run_gpu.RunText(line, where);
    ASSERT_TRUE(a.ok) << a.message;
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_EQ(software_->app->engine().screen_name(), gpu_->app->engine().screen_name()) << where;
    const std::string screen = software_->app->engine().screen_name();
    if (screens_seen.empty() || screens_seen.back() != screen) screens_seen.push_back(screen);
    Check(where + " on " + screen);
  }
  // A line of the novel while its characters are still appearing, then the error screen.
  for (Side* side : {software_.get(), gpu_.get()}) side->app->engine().LoadScreen("Ame2");
  BothFrames(0.6);
  Check("the novel revealing a line");
  for (Side* side : {software_.get(), gpu_.get()}) side->app->engine().LoadScreen("Error");
  BothFrames(1.0);
  Check("the error screen");
  std::string seen;
  for (const std::string& s : screens_seen) seen += s + " ";
  std::printf("checked %d frames (%d where the games were a frame apart); worst PSNR %.1f dB, worst block %.1f; "
              "screens: %s\n",
              checks_, apart_, worst_psnr_, worst_block_, seen.c_str());
  EXPECT_LE(apart_, checks_ / 20) << "the two games drifted apart";
  for (const char* screen : {"Title", "Title2", "Ame", "Story", "Ame2", "G2"})
    EXPECT_NE(seen.find(std::string(screen) + " "), std::string::npos) << screen << " was not played";
}

TEST_F(PainterAgreementRenderTest, AnElementOnlyOnePainterShowsIsFound) {
  // The check itself: a label hidden on one side only is a block the comparison names.
  for (Side* side : {software_.get(), gpu_.get()}) {
    side->app->Start();
    side->app->engine().LoadScreen("Error");
  }
  BothFrames(1.0);
  int w = 0, h = 0;
  const FrameDiff same = Compare(software_->Frame(&w, &h), gpu_->Frame(&w, &h), w, h);
  EXPECT_LT(same.worst_block, kElementBlock);
  // Hide the first label the error screen draws, on the GPU side only.
  const DrawList& list = gpu_->renderer->draw_list();
  Element* label = nullptr;
  SDL_Rect where{};
  for (const DrawStep& step : list.steps)
    if (step.kind == DrawStepKind::Glyphs) {
      label = const_cast<Element*>(step.element);
      where = step.bounds;
      break;
    }
  ASSERT_NE(label, nullptr) << "the error screen draws no label";
  label->SetActive(false);
  BothFrames(kDt);
  const FrameDiff differ = Compare(software_->Frame(&w, &h), gpu_->Frame(&w, &h), w, h);
  EXPECT_GE(differ.worst_block, kElementBlock);
  EXPECT_TRUE(differ.block_x + kBlock > where.x && differ.block_x < where.x + where.w &&
              differ.block_y + kBlock > where.y && differ.block_y < where.y + where.h)
      << "worst block " << differ.block_x << "," << differ.block_y;
}

TEST_F(PainterAgreementRenderTest, AfterTheGpuDeviceIsResetEveryTextureIsMadeAgain) {
  // A phone that sends the app to the background may lose the GPU's textures.
  for (Side* side : {software_.get(), gpu_.get()}) {
    side->app->Start();
    side->app->engine().LoadScreen("Ame");
  }
  BothFrames(1.5);
  testing::Tap(*software_->app, "SettingOpen");
  testing::Tap(*gpu_->app, "SettingOpen");
  BothFrames(0.5);  // the panel's sliders and their knobs
  Check("before the reset");
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&reset);
  BothFrames(2 * kDt);
  EXPECT_EQ(gpu_->renderer->gpu()->device_resets(), 1u);
  Check("after the reset");
  EXPECT_EQ(checks_, 2);
}

TEST(PainterChoiceRenderTest, SoftwareRasterisersAreNeverTakenForAGpu) {
  struct Case {
    const char* gl_renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
      {"Software Rasterizer", true},
      {"GDI Generic", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"Adreno (TM) 640", false},
      {"Mali-G78", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRasteriser(c.gl_renderer), c.software) << c.gl_renderer;
}

TEST(PainterChoiceRenderTest, AutoOnThisMachineKeepsTheCompositorAndSaysWhy) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  TempDir dir;
  testing::TestAppOptions options;
  options.config.renderer = "auto";
  auto app = MakeTestApp(dir.path(), options);
  ASSERT_NE(app, nullptr);
  // A hidden window is a headless run: auto keeps the compositor without looking at GL.
  std::string error;
  SdlRenderer* hidden = testing::AttachOffscreenRenderer(*app, &error);
  ASSERT_NE(hidden, nullptr) << error;
  EXPECT_EQ(hidden->painter_name(), "software");
  // Asked for directly, auto looks: this machine has no GPU, so GL can only be a software rasteriser.
  SdlRendererConfig config;
  config.assets_dir = testing::ShippedDataRoot() + "/assets";
  config.hidden = true;
  config.painter = "auto";
  std::vector<std::string> lines;
  config.log = [&lines](const std::string& l) { lines.push_back(l); };
  auto renderer = SdlRenderer::Create(config, &error);
  ASSERT_NE(renderer, nullptr) << error;
  EXPECT_EQ(renderer->painter_name(), "software");
  EXPECT_TRUE(renderer->painter_reason().find("no GPU device") != std::string::npos ||
              renderer->painter_reason().find("software rasteriser") != std::string::npos)
      << renderer->painter_reason();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("software compositor"), std::string::npos) << lines.back();
  config.painter = "sometimes";
  EXPECT_EQ(SdlRenderer::Create(config, &error), nullptr);
  EXPECT_NE(error.find("sometimes"), std::string::npos) << error;
}

}  // namespace
}  // namespace ame
