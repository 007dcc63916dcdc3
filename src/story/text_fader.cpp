/*
 * Reveals a label's text by driving two helper effects on the same element: one limits how many
 * characters are drawn, the other sets the alpha of the newest. OnEnable finds or creates both and
 * must run before Tick, which uses them unchecked.
 */
#include "story/text_fader.h"

#include <memory>

#include "platform/engine/element.h"
#include "platform/engine/fields.h"
#include "story/letter_effects.h"

namespace ame {

namespace {

// The effect of kind T on the element: the one the screen data put there, else a new one.
template <class T>
T* FindOrAdd(Element& element) {
  if (T* found = element.GetComponent<T>()) return found;
  return static_cast<T*>(element.AddComponent(std::make_unique<T>()));
}

}  // namespace

void TextFader::VisitFields(FieldVisitor& f) {
  f.Bool("IgnoreWhiteSpaces", IgnoreWhiteSpaces);
  f.Bool("StartOnEnable", StartOnEnable);
  f.Float("CharFadeDuration", CharFadeDuration);
}

void TextFader::OnEnable() {
  if (LetterLimiter == nullptr) LetterLimiter = FindOrAdd<ame::LetterLimiter>(owner());
  if (LetterFader == nullptr) LetterFader = FindOrAdd<ame::LetterFader>(owner());
  LetterLimiter->SetEnabled(true);
  LetterFader->SetEnabled(true);
  LineLabel = owner().label();
  // Without StartOnEnable the counters are kept, so enabling again resumes at the character where
  // the reveal stopped.
  if (StartOnEnable) {
    currentLetterIndex = 0;
    currentCharFadeTime = 0.0f;
  }
}

void TextFader::OnDisable() {
  if (LetterLimiter) LetterLimiter->SetEnabled(false);
  if (LetterFader) LetterFader->SetEnabled(false);
}

// Only the counters are rewound; the enabled state stays as it is.
void TextFader::PerformAnimation() {
  currentLetterIndex = 0;
  currentCharFadeTime = 0.0f;
}

bool TextFader::InvokeMethod(std::string_view method) {
  if (method != "PerformAnimation") return false;
  PerformAnimation();
  return true;
}

void TextFader::Tick(float dt) {
  static const std::u16string kNoText;
  const std::u16string& text = LineLabel ? LineLabel->utf16() : kNoText;
  const int length = static_cast<int>(text.size());

  if (IgnoreWhiteSpaces) {
    while (true) {
      if (currentLetterIndex >= length) return;
      if (text[static_cast<size_t>(currentLetterIndex)] != u' ') break;
      ++currentLetterIndex;
    }
  }

  // The count includes the current character, so it is drawn while its alpha is still rising.
  LetterLimiter->SetVisibleCount(currentLetterIndex + 1);
  currentCharFadeTime += dt;
  // With a duration of 0.1, 0.05 seconds gives r = 0.5 and alpha 127.
  const float r = currentCharFadeTime / CharFadeDuration;
  if (r < 1.0f) {
    LetterFader->SetCharAlpha(currentLetterIndex, static_cast<int>(r * 255.0f));
    return;
  }
  LetterFader->SetCharAlpha(currentLetterIndex, 255);
  ++currentLetterIndex;
  // Leftover time is dropped, so a long frame finishes one character at most.
  currentCharFadeTime = 0.0f;

  const int end = length < kLongTextFrom ? length : length + 1;
  if (currentLetterIndex >= end) SetEnabled(false);
}

void RegisterTextFader(ComponentRegistry& components) {
  components.Register(TextFader::kTypeName, [] { return std::make_unique<TextFader>(); });
}

}  // namespace ame
