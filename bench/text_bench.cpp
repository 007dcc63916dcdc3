// Japanese label costs: laying out a 47-character line (a new text, and the cached
// layout of an unchanged one), and drawing a frame of a few labels offscreen.
//   build/bench/text_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/screen_loader.h"
#include "platform/render/sdl_renderer.h"
#include "platform/text/text_painter.h"

namespace {

// 47 characters, with the punctuation the line breaker has to care about.
const char* const kLine = "「窓を打つ雨の音って、こんなに優しかったんだね。あなたと並んで静かに聞いているからかなぁ……」";
const char* const kOtherLine = "「窓を打つ雨の音って、こんなに優しかったんだね。あなたと並んで静かに聞いているからかなぁ…。」";

struct Scene {
  explicit Scene(bool hidden = true) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    log.set_echo(false);
    services.log = &log;
    loader = std::make_unique<ame::ScreenLoader>(components, handlers, "/nonexistent", "/nonexistent");
    engine = std::make_unique<ame::Engine>(services, components, handlers, *loader);
    root = std::make_unique<ame::Element>(*engine, "Root");
    root->rect.anchor = ame::Anchor::Fill;
    ame::SdlRendererConfig config;
    config.hidden = hidden;
    config.assets_dir = "/nonexistent";
    std::string error;
    renderer = ame::SdlRenderer::Create(config, &error);
    if (!renderer) {
      std::fprintf(stderr, "no renderer: %s\n", error.c_str());
      std::exit(1);
    }
  }
  ame::TextLabel* AddLabel(const char* text, ame::RectTransform rect, float size) {
    auto e = std::make_unique<ame::Element>(*engine, "Label");
    e->rect = rect;
    auto label = std::make_unique<ame::TextLabel>();
    label->SetText(text);
    label->font_size = size;
    ame::TextLabel* raw = label.get();
    e->SetDrawable(std::move(label));
    root->AddChild(std::move(e));
    return raw;
  }

  ame::Log log;
  ame::Services services;
  ame::ComponentRegistry components;
  ame::HandlerRegistry handlers;
  std::unique_ptr<ame::ScreenLoader> loader;
  std::unique_ptr<ame::Engine> engine;
  std::unique_ptr<ame::Element> root;
  std::unique_ptr<ame::SdlRenderer> renderer;
};

// A new revision every iteration: ICU line breaking and placement of all 47 characters
// (advances are cached by the font after the first time, as they are in play).
void BM_TextLayoutNewText(benchmark::State& state) {
  Scene scene;
  ame::TextLabel label;
  label.font_size = 56;
  bool flip = false;
  for (auto _ : state) {
    label.SetText(flip ? kLine : kOtherLine);
    flip = !flip;
    benchmark::DoNotOptimize(&scene.renderer->text().LayoutFor(label, 900.0f));
  }
  state.counters["layouts"] = static_cast<double>(scene.renderer->text().layouts_built());
}
BENCHMARK(BM_TextLayoutNewText)->Unit(benchmark::kMicrosecond);

// The line breaker alone on the 47-character line, with the phrase model and with the
// strict rules only, so that the cost of the phrases shows on its own.
void LineBreakerLayout(benchmark::State& state, ame::LineBreaker::Mode mode) {
  Scene scene;
  ame::LineBreaker breaker(mode);
  ame::ScaledAdvances advances(scene.renderer->fonts(), 56.0f);
  const std::u16string line = ame::Utf16FromUtf8(kLine);
  for (auto _ : state) benchmark::DoNotOptimize(breaker.Layout(line, 56.0f, 900.0f, advances));
}
void BM_LineBreakPhrases(benchmark::State& state) { LineBreakerLayout(state, ame::LineBreaker::Mode::Phrases); }
void BM_LineBreakStrictOnly(benchmark::State& state) { LineBreakerLayout(state, ame::LineBreaker::Mode::StrictOnly); }
BENCHMARK(BM_LineBreakPhrases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineBreakStrictOnly)->Unit(benchmark::kMicrosecond);

// The same label drawn again: the layout comes from the cache.
void BM_TextLayoutCached(benchmark::State& state) {
  Scene scene;
  ame::TextLabel label;
  label.font_size = 56;
  label.SetText(kLine);
  scene.renderer->text().LayoutFor(label, 900.0f);
  for (auto _ : state) benchmark::DoNotOptimize(&scene.renderer->text().LayoutFor(label, 900.0f));
}
BENCHMARK(BM_TextLayoutCached)->Unit(benchmark::kNanosecond);

// A frame of a dialogue screen: a backdrop, a wrapped line being revealed (one character
// more each frame, the newest one half faded), a speaker name and two small labels, at
// 540 x 960. Hidden window: the frame is drawn into its texture; presented: also shown,
// which on Mesa's software GL makes every pixel be rasterised each frame.
void TextFrame(benchmark::State& state, bool hidden) {
  Scene scene(hidden);
  auto back = std::make_unique<ame::Element>(*scene.engine, "Back");
  back->rect.anchor = ame::Anchor::Fill;
  auto colour = std::make_unique<ame::ColourDrawable>();
  colour->color = {0.08f, 0.1f, 0.18f, 1.0f};
  back->SetDrawable(std::move(colour));
  scene.root->AddChild(std::move(back));
  ame::TextLabel* line = scene.AddLabel(kLine, {ame::Anchor::Bottom, {0, -200}, {960, 400}}, 56);
  line->align = ame::HAlign::Left;
  scene.AddLabel("しずく", {ame::Anchor::Bottom, {-300, -620}, {300, 80}}, 48);
  scene.AddLabel("12:00", {ame::Anchor::TopRight, {-40, 40}, {240, 60}}, 40);
  scene.AddLabel("雨粒 1,234,567 個", {ame::Anchor::Top, {0, 160}, {900, 80}}, 64);
  for (int i = 0; i < 3; ++i) scene.renderer->Draw({scene.root.get()});  // glyphs rasterised here
  const uint64_t rasterised = scene.renderer->text().glyphs().rasterised();
  int reveal = 0;
  for (auto _ : state) {
    line->visible_count = reveal;
    line->faded_index = reveal - 1;
    line->faded_alpha = 128;
    reveal = (reveal + 1) % (line->Utf16Length() + 1);
    scene.renderer->Draw({scene.root.get()});
  }
  state.counters["new_glyphs"] = static_cast<double>(scene.renderer->text().glyphs().rasterised() - rasterised);
}
void BM_TextFrameHidden(benchmark::State& state) { TextFrame(state, true); }
void BM_TextFramePresented(benchmark::State& state) { TextFrame(state, false); }
BENCHMARK(BM_TextFrameHidden)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_TextFramePresented)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
