// TextFader: reveals the text of the label on its own element one character at a time.
// The current character fades in over CharFadeDuration seconds, later ones are not drawn
// yet, ASCII spaces may be passed over. It disables itself at the end of the text, and
// disabling it shows the whole text at once: the novel player completes a line that way
// and reads the enabled state to know that a line is complete.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace ame {

class LetterFader;
class LetterLimiter;
class TextLabel;

class TextFader : public Component {
 public:
  static constexpr const char* kTypeName = "TextFader";
  // Texts longer than this take one more step, past their last character, before the
  // reveal is over.
  static constexpr int kLongTextFrom = 21;

  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void OnEnable() override;
  void OnDisable() override;
  void Tick(float dt) override;
  bool InvokeMethod(std::string_view method) override;

  // Starts the reveal again from the first character on the next tick.
  void PerformAnimation();

  // Settable in the screen data.
  bool IgnoreWhiteSpaces = true;
  bool StartOnEnable = true;
  float CharFadeDuration = 0.1f;

  ame::LetterLimiter* LetterLimiter = nullptr;
  ame::LetterFader* LetterFader = nullptr;
  TextLabel* LineLabel = nullptr;
  int currentLetterIndex = 0;
  float currentCharFadeTime = 0.0f;
};

void RegisterTextFader(ComponentRegistry& components);

}  // namespace ame
