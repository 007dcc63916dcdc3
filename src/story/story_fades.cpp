#include "story/story_fades.h"

#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

namespace {

constexpr const char* kFadeIn = "FadeIn";
constexpr const char* kFadeOut = "FadeOut";
constexpr float kLoadDelay = 1.5f;

void SetColour(Element* target, float r, float g, float b, float a) {
  if (target == nullptr) return;
  if (Drawable* d = target->drawable()) d->color = Color{r, g, b, a};
}

float Elapsed(const GameComponent& c, double start) { return static_cast<float>(c.game().engine.time() - start); }

// Steps 1 to 3 of the overlay tick, shared with the character fade: true when the
// colour was set this frame or the mode is unknown (so step 4 may run), false when a
// finished "FadeOut" ramp stops the frame.
bool Ramp(const GameComponent& c, Element* target, const std::string& mode, double start, float d, Color* alpha,
          float grey) {
  float a = 0.0f;
  if (mode == kFadeIn) {
    a = 1.0f - Elapsed(c, start) / d;
  } else if (mode == kFadeOut) {
    if (alpha->a >= 1.0f) return false;
    a = Elapsed(c, start) / d;
  } else {
    return true;
  }
  alpha->a = a;
  SetColour(target, grey, grey, grey, a);
  return true;
}

void FadeFields(FieldVisitor& f, Element*& target) { f.Ref("fadeObj", target, /*required=*/true); }

}  // namespace

void Fade::VisitFields(FieldVisitor& f) {
  FadeFields(f, fadeObj);
  f.Int("fadeTime", fadeTime);
}

void Fade::Setup() {
  startTime = game().engine.time();
  fadeStart = kFadeIn;
}

void Fade::Tick(float) {
  if (!Ramp(*this, fadeObj, fadeStart, startTime, static_cast<float>(fadeTime), &alpha, 0.0f)) return;
  Engine& engine = game().engine;
  if (engine.JumpDown()) {
    fadeStart = kFadeOut;
    startTime = engine.time();
    engine.Invoke(*this, "Load", kLoadDelay);
  }
}

bool Fade::InvokeMethod(std::string_view method) {
  if (method != "Load") return false;
  Load();
  return true;
}

void FadeOut::VisitFields(FieldVisitor& f) {
  FadeFields(f, fadeObj);
  f.Float("fadeTime", fadeTime);
}

void FadeOut::Setup() {
  SetColour(fadeObj, 0.0f, 0.0f, 0.0f, 0.0f);
  startTime = game().engine.time();
}

void FadeOut::Tick(float) {
  if (alpha.a >= 1.0f) return;
  alpha.a = Elapsed(*this, startTime) / fadeTime;
  SetColour(fadeObj, 0.0f, 0.0f, 0.0f, alpha.a);
}

void KyaraFade::VisitFields(FieldVisitor& f) {
  FadeFields(f, fadeObj);
  f.Float("fadeTime", fadeTime);
}

void KyaraFade::Setup() {
  // Only the first spoken line of an episode brings the girl in; every later line is a
  // fresh load that shows her as the layout has her.
  if (state().NovelMode.Index != 1) return;
  startTime = game().engine.time();
  fadeStart = kFadeOut;
}

void KyaraFade::Tick(float) { Ramp(*this, fadeObj, fadeStart, startTime, fadeTime, &alpha, 1.0f); }

void RegisterStoryFades(Game& game, ComponentRegistry& components) {
  RegisterGameComponent<Fade>(components, game);
  RegisterGameComponent<FadeOut>(components, game);
  RegisterGameComponent<KyaraFade>(components, game);
}

}  // namespace ame
