/*
 * Keeps a label's UTF-16 copy and revision in step with its text, and turns a slider's value into
 * a filled fraction.
 */
#include "platform/engine/drawable.h"

#include <algorithm>
#include <atomic>

#include <unicode/unistr.h>

namespace ame {

void TextLabel::SetText(std::string utf8) {
  // Unchanged text keeps its revision, so a cached layout stays valid.
  if (utf8 == text_) return;
  text_ = std::move(utf8);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text_);
  utf16_.assign(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length()));
  revision_ = NextRevision();
}

uint64_t TextLabel::NextRevision() {
  static std::atomic<uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

float SliderDrawable::Fraction() const {
  const float span = max_value - min_value;
  // An empty, reversed or NaN range would spoil the division.
  if (!(span > 0.0f)) return value >= max_value ? 1.0f : 0.0f;
  const float f = (value - min_value) / span;
  if (!(f == f)) return 0.0f;  // NaN
  return std::clamp(f, 0.0f, 1.0f);
}

}  // namespace ame
