// The two per-character effects of a text label, as components on the label's element:
// LetterLimiter draws only the first n characters, LetterFader draws one character with
// its own opacity. Both index the label's raw text in UTF-16 code units; an index at or
// past the end changes nothing. While an effect is disabled it leaves the label alone.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace ame {

class TextLabel;

class LetterLimiter : public Component {
 public:
  static constexpr const char* kTypeName = "LetterLimiter";
  std::string_view TypeName() const override { return kTypeName; }
  void OnEnable() override;
  void OnDisable() override;

  // Only characters at positions below `count` are drawn (once the effect is live).
  void SetVisibleCount(int count);
  int visible_count() const { return count_; }

 private:
  void Apply() const;
  int count_ = 0;  // a fresh limiter shows nothing until the reveal says otherwise
};

class LetterFader : public Component {
 public:
  static constexpr const char* kTypeName = "LetterFader";
  std::string_view TypeName() const override { return kTypeName; }
  void OnEnable() override;
  void OnDisable() override;

  // The character at `index` is drawn with `alpha` (0..255); replaces the previous call.
  void SetCharAlpha(int index, int alpha);
  int index() const { return index_; }
  int alpha() const { return alpha_; }

 private:
  void Apply() const;
  int index_ = -1;
  int alpha_ = 255;
};

void RegisterLetterEffects(ComponentRegistry& components);

}  // namespace ame
