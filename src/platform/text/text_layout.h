// Japanese line breaking and label layout. A label's whole text is laid out once, before
// any reveal effect, so that a character never moves to another line while the text is
// being revealed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace ame {

// Horizontal advance of one character, in the units the layout works in.
class GlyphAdvances {
 public:
  virtual ~GlyphAdvances() = default;
  virtual float Advance(char32_t codepoint) = 0;
};

// Where one UTF-16 code unit of the raw text sits. The second unit of a surrogate pair
// shares its pair's place and has `lead` false and no advance.
struct GlyphPlace {
  int line = 0;
  float x = 0.0f;        // from the start of its line
  float advance = 0.0f;  // 0 for line feeds and the second unit of a pair
  char32_t codepoint = 0;
  bool lead = true;
};

struct TextLine {
  int begin = 0;         // first UTF-16 index on the line
  int end = 0;           // one past the last, the forced line feed not included
  float width = 0.0f;    // trailing spaces not counted, so alignment ignores them
};

struct TextLayout {
  std::u16string text;
  float font_size = 0.0f;
  float wrap_width = 0.0f;
  std::vector<GlyphPlace> glyphs;  // one per UTF-16 code unit of `text`
  std::vector<TextLine> lines;     // at least one, even for an empty text
};

// Japanese line breaking in two layers. Lines break between phrases (the boundaries of a
// phrase model) where a phrase fits the line; a phrase longer than the line falls back to
// ICU's strict Japanese rules ("ja@lb=strict") inside it, and a run with no break at all to
// a cut between characters. A phrase boundary is used only where the strict rules allow a
// break too, so no line ever starts with a closing bracket, small kana, a long vowel mark
// and the rest. On top of ICU the game tailors: a fullwidth tilde never starts a line; of
// each pair of double primes used as quotes, the opening one never ends a line and the
// closing one never starts one; and a quote in double primes counts as one phrase, so a
// quoted name stays whole. One instance is not thread-safe; it reuses its ICU iterator.
class PhraseModel;

class LineBreaker {
 public:
  enum class Mode { Phrases, StrictOnly };

  // Phrases with the game's built-in Japanese model.
  LineBreaker();
  explicit LineBreaker(Mode mode);
  ~LineBreaker();
  LineBreaker(const LineBreaker&) = delete;
  LineBreaker& operator=(const LineBreaker&) = delete;

  // Indices where a new line may start by the strict rules, ascending, strictly inside the
  // text (no 0, no end). The index after a line feed is always among them.
  std::vector<int> Opportunities(std::u16string_view text);

  // The strict opportunities that are also phrase boundaries outside any quote in double
  // primes: where the layout breaks first. The index after a line feed is among them.
  std::vector<int> PhraseOpportunities(std::u16string_view text);

  // Lays the text out in lines no wider than `wrap_width` (same units as the advances).
  // "\n" forces a break.
  TextLayout Layout(std::u16string_view text, float font_size, float wrap_width, GlyphAdvances& advances);

 private:
  // How readily a line may start at each index: a phrase break, one inside a quote, a
  // strict break in the middle of a phrase, or none.
  std::vector<int> Ranks(std::u16string_view text);

  std::unique_ptr<icu::BreakIterator> iterator_;
  const PhraseModel* phrases_ = nullptr;  // none in StrictOnly mode
};

// UTF-8 to UTF-16, for callers and tests that hold UTF-8 text.
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace ame
