#include "story/letter_effects.h"

#include <algorithm>

#include "platform/engine/element.h"

namespace ame {

namespace {
TextLabel* LabelOf(const Component& c) { return c.owner().label(); }
}  // namespace

void LetterLimiter::OnEnable() { Apply(); }

void LetterLimiter::OnDisable() {
  if (TextLabel* label = LabelOf(*this)) label->visible_count = -1;
}

void LetterLimiter::SetVisibleCount(int count) {
  count_ = std::max(0, count);
  if (IsLive()) Apply();
}

void LetterLimiter::Apply() const {
  if (TextLabel* label = LabelOf(*this)) label->visible_count = count_;
}

void LetterFader::OnEnable() { Apply(); }

void LetterFader::OnDisable() {
  if (TextLabel* label = LabelOf(*this)) {
    label->faded_index = -1;
    label->faded_alpha = 255;
  }
}

void LetterFader::SetCharAlpha(int index, int alpha) {
  index_ = index;
  alpha_ = std::clamp(alpha, 0, 255);
  if (IsLive()) Apply();
}

void LetterFader::Apply() const {
  TextLabel* label = LabelOf(*this);
  if (label == nullptr) return;
  // The painter ignores an index past the end of the text, which is what the reveal's
  // one extra step past the last character relies on.
  label->faded_index = index_;
  label->faded_alpha = static_cast<uint8_t>(alpha_);
}

void RegisterLetterEffects(ComponentRegistry& components) {
  components.Register(LetterLimiter::kTypeName, [] { return std::make_unique<LetterLimiter>(); });
  components.Register(LetterFader::kTypeName, [] { return std::make_unique<LetterFader>(); });
}

}  // namespace ame
