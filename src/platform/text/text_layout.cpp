#include "platform/text/text_layout.h"

#include <functional>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "platform/text/phrase_model.h"

namespace ame {

namespace {

constexpr char16_t kFullwidthTilde = 0xFF5E;
constexpr char16_t kDoublePrime = 0x2033;
// How readily a line may start at an index; the layout tries the lower ranks first.
constexpr int kPhraseBreak = 0;        // a phrase boundary the strict rules allow, or after a line feed
constexpr int kQuoteEdgeBreak = 1;     // just before or after a quote in double primes
constexpr int kQuotedPhraseBreak = 2;  // a phrase boundary inside such a quote
constexpr int kStrictBreak = 3;        // the strict rules allow it, in the middle of a phrase
constexpr int kNoBreak = 4;            // only where a run is too long for any line
// Words the phrase model cuts in two although a reader takes each as one.
constexpr std::u16string_view kWordsKeptWhole[] = {u"おばあちゃん", u"おじいちゃん", u"もうすぐ", u"にじんで"};
// Slack for float sums, so that a line of exactly the wrap width still fits.
constexpr float kFitSlack = 0.01f;

char32_t CodepointAt(std::u16string_view text, size_t i, int* units) {
  const char16_t c = text[i];
  if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
    *units = 2;
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, text[i + 1]));
  }
  *units = 1;
  return c;
}

char32_t CodepointBefore(std::u16string_view text, size_t i) {
  const char16_t c = text[i - 1];
  if (U16_IS_TRAIL(c) && i >= 2 && U16_IS_LEAD(text[i - 2]))
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(text[i - 2], c));
  return c;
}

bool IsBreakingSpace(char32_t c) { return c == U' ' || c == U'\t'; }
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// An opening quote may move to the next line together with what it opens, unless the
// character before it must itself stay with what follows.
bool MayEndLineBefore(char32_t previous) {
  const int cls = u_getIntPropertyValue(static_cast<UChar32>(previous), UCHAR_LINE_BREAK);
  return cls != U_LB_OPEN_PUNCTUATION && cls != U_LB_GLUE && cls != U_LB_QUOTATION &&
         cls != U_LB_ZWJ && cls != U_LB_COMBINING_MARK && previous != kDoublePrime;
}

}  // namespace

LineBreaker::LineBreaker() : LineBreaker(Mode::Phrases) {}

LineBreaker::LineBreaker(Mode mode) {
  UErrorCode status = U_ZERO_ERROR;
  iterator_.reset(icu::BreakIterator::createLineInstance(icu::Locale("ja@lb=strict"), status));
  if (U_FAILURE(status) || !iterator_)
    throw std::runtime_error(std::string("ICU line breaking is unavailable: ") + u_errorName(status));
  if (mode == Mode::Phrases) phrases_ = &PhraseModel::Japanese();
}

LineBreaker::~LineBreaker() = default;

std::vector<int> LineBreaker::Opportunities(std::u16string_view text) {
  const int n = static_cast<int>(text.size());
  std::vector<int> result;
  if (n == 0) return result;
  std::vector<char> allowed(static_cast<size_t>(n) + 1, 0);
  // A read-only alias: ICU keeps a reference only while we iterate here.
  const icu::UnicodeString alias(false, text.data(), n);
  iterator_->setText(alias);
  for (int p = iterator_->first(); p != icu::BreakIterator::DONE; p = iterator_->next())
    if (p > 0 && p < n) allowed[static_cast<size_t>(p)] = 1;
  iterator_->setText(icu::UnicodeString());  // drop the alias before the text can go away

  // The game's tailoring on top of ICU's strict rules. Double primes pair up within a
  // paragraph, so one stray mark cannot turn every later quote around.
  bool opening = true;
  for (int i = 0; i < n; ++i) {
    const char16_t c = text[static_cast<size_t>(i)];
    if (c == u'\n') {
      opening = true;
      if (i + 1 < n) allowed[static_cast<size_t>(i) + 1] = 1;
    } else if (c == kFullwidthTilde) {
      allowed[static_cast<size_t>(i)] = 0;
    } else if (c == kDoublePrime) {
      if (opening) {
        allowed[static_cast<size_t>(i) + 1] = 0;
        if (i > 0 && text[static_cast<size_t>(i) - 1] != u'\n' &&
            MayEndLineBefore(CodepointBefore(text, static_cast<size_t>(i))))
          allowed[static_cast<size_t>(i)] = 1;
      } else {
        allowed[static_cast<size_t>(i)] = 0;
      }
      opening = !opening;
    }
  }
  // Never inside a surrogate pair.
  for (int i = 1; i < n; ++i)
    if (U16_IS_TRAIL(text[static_cast<size_t>(i)]) && U16_IS_LEAD(text[static_cast<size_t>(i) - 1]))
      allowed[static_cast<size_t>(i)] = 0;
  for (int i = 1; i < n; ++i)
    if (allowed[static_cast<size_t>(i)]) result.push_back(i);
  return result;
}

std::vector<int> LineBreaker::Ranks(std::u16string_view text) {
  const int n = static_cast<int>(text.size());
  std::vector<int> rank(static_cast<size_t>(n) + 1, kNoBreak);
  for (int i : Opportunities(text)) rank[static_cast<size_t>(i)] = kStrictBreak;
  if (phrases_ != nullptr) {
    for (int i : phrases_->Boundaries(text))
      if (rank[static_cast<size_t>(i)] == kStrictBreak) rank[static_cast<size_t>(i)] = kPhraseBreak;
    for (std::u16string_view word : kWordsKeptWhole)
      for (size_t at = text.find(word); at != std::u16string_view::npos; at = text.find(word, at + 1))
        for (size_t k = at + 1; k < at + word.size(); ++k)
          if (rank[k] == kPhraseBreak) rank[k] = kStrictBreak;
    // Inside each pair of double primes the quote is one phrase: where the phrase around
    // it is too long for the line, the line breaks at the quote's edges first, and inside
    // it only when the whole quote is longer than a line. Pairs close within their
    // paragraph; a stray opening mark quotes nothing.
    int open = -1;
    for (int i = 0; i < n; ++i) {
      const char16_t c = text[static_cast<size_t>(i)];
      if (c == u'\n') {
        open = -1;
      } else if (c == kDoublePrime) {
        if (open < 0) {
          open = i;
        } else {
          for (int k = open + 1; k <= i; ++k)
            if (rank[static_cast<size_t>(k)] == kPhraseBreak) rank[static_cast<size_t>(k)] = kQuotedPhraseBreak;
          for (int edge : {open, i + 1})
            if (edge > 0 && edge < n && rank[static_cast<size_t>(edge)] == kStrictBreak)
              rank[static_cast<size_t>(edge)] = kQuoteEdgeBreak;
          open = -1;
        }
      }
    }
  }
  for (int i = 1; i < n; ++i)
    if (text[static_cast<size_t>(i) - 1] == u'\n') rank[static_cast<size_t>(i)] = kPhraseBreak;
  return rank;
}

std::vector<int> LineBreaker::PhraseOpportunities(std::u16string_view text) {
  const std::vector<int> rank = Ranks(text);
  std::vector<int> result;
  for (int i = 1; i < static_cast<int>(text.size()); ++i)
    if (rank[static_cast<size_t>(i)] == kPhraseBreak) result.push_back(i);
  return result;
}

TextLayout LineBreaker::Layout(std::u16string_view text, float font_size, float wrap_width,
                               GlyphAdvances& advances) {
  TextLayout out;
  out.text.assign(text);
  out.font_size = font_size;
  out.wrap_width = wrap_width;
  const int n = static_cast<int>(text.size());
  out.glyphs.resize(static_cast<size_t>(n));

  // Code points and advances first, so that segments can be measured before placing.
  for (int i = 0; i < n;) {
    int units = 1;
    const char32_t cp = CodepointAt(text, static_cast<size_t>(i), &units);
    GlyphPlace& g = out.glyphs[static_cast<size_t>(i)];
    g.codepoint = cp;
    g.lead = true;
    g.advance = IsControl(cp) ? 0.0f : advances.Advance(cp);
    if (units == 2) {
      GlyphPlace& trail = out.glyphs[static_cast<size_t>(i) + 1];
      trail.codepoint = cp;
      trail.lead = false;
      trail.advance = 0.0f;
    }
    i += units;
  }

  const std::vector<int> rank = Ranks(text);

  float pen = 0.0f;
  auto new_line = [&](int begin) {
    out.lines.push_back({begin, begin, 0.0f});
    pen = 0.0f;
  };
  auto place = [&](int i) {
    GlyphPlace& g = out.glyphs[static_cast<size_t>(i)];
    TextLine& line = out.lines.back();
    g.line = static_cast<int>(out.lines.size()) - 1;
    g.x = pen;
    pen += g.advance;
    line.end = i + 1;
    if (!IsBreakingSpace(g.codepoint) && !IsControl(g.codepoint)) line.width = pen;
    if (!g.lead) g.x = out.glyphs[static_cast<size_t>(i) - 1].x;
  };
  auto line_has_text = [&] { return out.lines.back().end > out.lines.back().begin; };

  // Places [s, e), a run with no break of a rank below `level`: it is cut into segments at
  // the breaks of rank `level`; a segment that does not fit the rest of the line starts a
  // new one, and a segment too long for any line is cut again at the next rank.
  std::function<void(int, int, int)> lay_run = [&](int s, int e, int level) {
    while (s < e) {
      int stop = s + 1;
      while (stop < e && rank[static_cast<size_t>(stop)] > level) ++stop;
      float full = 0.0f, trimmed = 0.0f;
      for (int i = s; i < stop; ++i) {
        const GlyphPlace& g = out.glyphs[static_cast<size_t>(i)];
        full += g.advance;
        if (!IsBreakingSpace(g.codepoint) && !IsControl(g.codepoint)) trimmed = full;
      }
      if (pen + trimmed <= wrap_width + kFitSlack) {
        for (int i = s; i < stop; ++i) place(i);
      } else if (trimmed <= wrap_width + kFitSlack) {
        if (line_has_text()) new_line(s);
        for (int i = s; i < stop; ++i) place(i);
      } else if (level < kStrictBreak) {
        lay_run(s, stop, level + 1);
      } else {
        // Nowhere to break and too long for any line: cut between characters.
        for (int i = s; i < stop; ++i) {
          const GlyphPlace& g = out.glyphs[static_cast<size_t>(i)];
          if (g.lead && line_has_text() && !IsBreakingSpace(g.codepoint) && pen + g.advance > wrap_width + kFitSlack)
            new_line(i);
          place(i);
        }
      }
      s = stop;
    }
  };

  int start = 0;
  while (true) {
    int stop = start;
    while (stop < n && text[static_cast<size_t>(stop)] != u'\n') ++stop;
    new_line(start);
    lay_run(start, stop, kPhraseBreak);
    if (stop >= n) break;
    // The line feed sits at the end of its line and draws nothing.
    GlyphPlace& feed = out.glyphs[static_cast<size_t>(stop)];
    feed.line = static_cast<int>(out.lines.size()) - 1;
    feed.x = pen;
    start = stop + 1;
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length()));
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  icu::UnicodeString(false, utf16.data(), static_cast<int32_t>(utf16.size())).toUTF8String(out);
  return out;
}

}  // namespace ame
