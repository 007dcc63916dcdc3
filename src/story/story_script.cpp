/*
 * Turns the tab-separated story script into checked lists of UTF-16 and UTF-8 text. Parse first
 * splits the text into raw entries and stops at the first layout error, then judges the content
 * against kStoryListShapes and gathers the problems, and only then moves the entries into an
 * AllNovel. Load keeps one parsed script in a global guarded by a mutex and has to succeed before
 * Get returns anything; callers then fetch lines by list number and index.
 */
#include "story/story_script.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace ame {
namespace {

constexpr char16_t kOpenBracket = u'「';
constexpr char16_t kCloseBracket = u'」';
constexpr char16_t kEllipsis = u'…';
constexpr char16_t kDoublePrime = u'″';      // the usual inner quotes, in pairs
constexpr char16_t kRightDoubleQuote = u'”';  // inner quotes of exactly one line, as a pair
constexpr char16_t kLeftDoubleQuote = u'“';

std::string Where(const StoryListShape& shape, int index) {
  return std::string(shape.name) + " index " + std::to_string(index);
}

std::string CodePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Strict UTF-8 to UTF-16: no overlong forms, no surrogates, nothing beyond the BMP (the
// script counts one unit as one character, and the text reveal works unit by unit).
bool DecodeBmp(std::string_view in, std::u16string* out, std::string* problem) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto b0 = static_cast<unsigned char>(in[i]);
    int extra = 0;
    char32_t c = 0;
    // The lead byte gives the number of continuation bytes. C0 and C1 could only start overlong
    // forms and F5 upwards lies beyond Unicode, so they reach the error branch, as does a stray
    // continuation byte.
    if (b0 < 0x80) {
      c = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0) {
      extra = 1;
      c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
      extra = 2;
      c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 < 0xF5) {
      extra = 3;
      c = b0 & 0x07;
    } else {
      *problem = "invalid UTF-8 at byte " + std::to_string(i);
      return false;
    }
    // i + extra is the position of the sequence's last byte, tested before the loop reads that
    // far. A three-byte form at 4 in a text of 6 bytes needs byte 6 and is cut short.
    if (i + extra >= in.size() && extra > 0) {
      *problem = "invalid UTF-8 at byte " + std::to_string(i) + " (cut short)";
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(in[i + k]);
      if ((b & 0xC0) != 0x80) {
        *problem = "invalid UTF-8 at byte " + std::to_string(i);
        return false;
      }
      // Each continuation byte adds six bits: E3 80 8C starts as 3, becomes 0xC0 and then 0x300C,
      // the opening bracket.
      c = (c << 6) | (b & 0x3F);
    }
    // Two-byte overlong forms were already ruled out by the lead byte. Four-byte values past
    // U+10FFFF pass this test and are refused by the next one.
    if ((extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) || (c >= 0xD800 && c < 0xE000)) {
      *problem = "invalid UTF-8 at byte " + std::to_string(i);
      return false;
    }
    if (c > 0xFFFF) {
      *problem = "character " + CodePoint(c) + " outside the Basic Multilingual Plane";
      return false;
    }
    out->push_back(static_cast<char16_t>(c));
    i += extra + 1;
  }
  return true;
}

struct RawEntry {
  std::u16string text;
  std::string utf8;
};

// Whole-script tallies: which original lines carry the rare forms.
struct Tally {
  // Each list holds positions as Where writes them, at most one per line of the script, so that
  // CheckExactlyOne can name the lines.
  std::vector<std::string> run4;
  std::vector<std::string> run6;
  std::vector<std::string> right_quote;
};

// Parse lets no newline or tab through to this test, but a carriage return inside a line does get
// here.
bool IsLineBreakOrControl(char16_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// The form of one spoken line. Appends one message per problem.
void CheckSpokenLine(const std::string& where, const std::u16string& t, Tally* tally,
                     std::vector<std::string>* errors) {
  auto fail = [&](const std::string& what) { errors->push_back(where + ": " + what); };
  if (t.empty() || t[0] != kOpenBracket) fail("a spoken line must start with 「");
  if (t.find(kCloseBracket) != std::u16string::npos) fail("」 is not allowed in a spoken line");
  const int length = static_cast<int>(t.size());
  if (length > kStoryMaxLineLength) {
    fail("line of " + std::to_string(length) + " characters (at most " + std::to_string(kStoryMaxLineLength) + ")");
  } else if (length < kStoryMinLineLength) {
    fail("line of " + std::to_string(length) + " characters (at least " + std::to_string(kStoryMinLineLength) + ")");
  }

  // Report each kind of stray character once, at its first place.
  bool space = false, control = false, ascii = false, left_quote = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    const std::string at = " at character " + std::to_string(i + 1);
    // The order of the tests matters: space and control characters are also below 0x80, and the
    // ASCII branch would print a raw control character into the message.
    if (c == u' ') {
      if (!space) fail("ASCII space" + at);
      space = true;
    } else if (IsLineBreakOrControl(c)) {
      if (!control) fail("line break or control character " + CodePoint(c) + at);
      control = true;
    } else if (c < 0x80) {
      if (!ascii) fail(std::string("ASCII '") + static_cast<char>(c) + "'" + at + " (use full-width characters)");
      ascii = true;
    } else if (c == kLeftDoubleQuote) {
      if (!left_quote) fail("“ is not used (inner quotes are ″…″)" + at);
      left_quote = true;
    }
  }

  bool has4 = false, has6 = false;
  for (size_t i = 0; i < t.size();) {
    if (t[i] != kEllipsis) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < t.size() && t[j] == kEllipsis) ++j;
    const size_t run = j - i;
    const std::string at = " at character " + std::to_string(i + 1);
    if (run == 1) {
      fail("single …" + at + " (the ellipsis comes in pairs, ……)");
    } else if (run % 2 != 0) {
      fail("run of " + std::to_string(run) + " …" + at + " (the ellipsis comes in pairs)");
    } else if (run > 6) {
      fail("run of " + std::to_string(run) + " …" + at + " (runs are 2, 4 or 6 long)");
    }
    has4 = has4 || run == 4;
    has6 = has6 || run == 6;
    // Going on from the end of the run counts it once, so a run of six is not also seen as one of
    // four.
    i = j;
  }
  // The flags make this a count of lines, not of runs: two runs of four in one line add a single
  // entry.
  if (has4) tally->run4.push_back(where);
  if (has6) tally->run6.push_back(where);

  size_t primes = 0, right = 0;
  for (char16_t c : t) {
    primes += c == kDoublePrime;
    right += c == kRightDoubleQuote;
  }
  if (primes % 2 != 0) fail("unpaired ″ (inner quotes open and close, ″…″)");
  if (right != 0 && right != 2) fail(std::to_string(right) + " ” (the line quoting with ” holds exactly one pair)");
  // A line with a wrong number of quotes is tallied too, so it is not reported a second time as a
  // missing line.
  if (right != 0) tally->right_quote.push_back(where);
}

void CheckExactlyOne(const std::string& what, const std::vector<std::string>& lines,
                     std::vector<std::string>* errors) {
  if (lines.size() == 1) return;
  std::string msg = what + ": " + (lines.empty() ? std::string("no line") : std::to_string(lines.size()) + " lines");
  if (!lines.empty()) {
    msg += " (";
    for (size_t i = 0; i < lines.size(); ++i) msg += (i ? ", " : "") + lines[i];
    msg += ")";
  }
  errors->push_back(msg + ", expected exactly one");
}

// One message per row; ReadFile splits at these newlines again to put the path before each.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

// The mutex guards g_novel, which is filled once and not reset afterwards, so the pointers that
// Load and Get hand out stay valid after the lock is released.
std::mutex g_load_mutex;
std::optional<AllNovel> g_novel;

}  // namespace

std::optional<AllNovel> AllNovel::Parse(std::string_view text, std::string* error) {
  auto stop = [&](const std::string& msg) -> std::optional<AllNovel> {
    if (error) *error = msg;
    return std::nullopt;
  };
  // A byte order mark left in place would become part of the first list name and make it unknown.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  // Lines to entries: the layout of the file must be right before its content can be judged.
  std::array<std::vector<RawEntry>, kStoryListCount> raw;
  // Starting at -1 makes current + 1 the list due next and, after the loop, the number of lists
  // begun. A script ending in List05 leaves 4, and List06 is reported missing.
  int current = -1;  // list being read
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its newline. If it has one, pos equals the size and the loop ends
    // without seeing an empty line.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string at = "line " + std::to_string(line_no) + ": ";
    if (line.empty()) return stop(at + "empty line (an empty entry is written List01<TAB>0<TAB>)");

    const size_t tab1 = line.find('\t');
    // Passes npos on, so that one test covers a line with no tab and a line with a single tab.
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return stop(at + "expected three tab-separated fields: list, index, text");
    if (line.find('\t', tab2 + 1) != std::string_view::npos) return stop(at + "a tab in the text");
    const std::string_view name = line.substr(0, tab1);
    const std::string_view index_text = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string_view body = line.substr(tab2 + 1);

    int list = -1;
    for (int k = 0; k < kStoryListCount; ++k) {
      if (name == kStoryListShapes[k].name) list = k;
    }
    if (list < 0) return stop(at + "unknown list \"" + std::string(name) + "\"");
    if (list != current) {
      if (list != current + 1) {
        const std::string expected = kStoryListShapes[current + 1].name;
        return stop(at + std::string(name) + " where " + expected + " was expected (lists go in order, List01 to List13)");
      }
      current = list;
    }
    // The entries read so far give the index due next. Comparing as text also refuses spellings
    // such as "01" or "+1".
    const int expected_index = static_cast<int>(raw[list].size());
    if (index_text != std::to_string(expected_index)) {
      return stop(at + std::string(name) + " index \"" + std::string(index_text) + "\" where " +
                  std::to_string(expected_index) + " was expected (indices count up from 0)");
    }
    RawEntry entry;
    std::string problem;
    if (!DecodeBmp(body, &entry.text, &problem)) return stop(Where(kStoryListShapes[list], expected_index) + ": " + problem);
    entry.utf8 = std::string(body);
    raw[list].push_back(std::move(entry));
  }
  if (current + 1 < kStoryListCount) {
    return stop(std::string(kStoryListShapes[current + 1].name) + ": missing (the script has " +
                std::to_string(kStoryListCount) + " lists)");
  }

  // From here on problems are collected instead of ending the parse, so one run can report many of
  // them.
  std::vector<std::string> errors;
  Tally tally;
  bool counts_ok = true;
  for (int k = 0; k < kStoryListCount; ++k) {
    const StoryListShape& shape = kStoryListShapes[k];
    const auto& entries = raw[k];
    const int count = static_cast<int>(entries.size());
    if (count != shape.entries) {
      errors.push_back(std::string(shape.name) + ": " + std::to_string(count) + " entries, expected " +
                       std::to_string(shape.entries));
      counts_ok = false;
      continue;
    }
    for (int i = 0; i < count; ++i) {
      const std::u16string& t = entries[i].text;
      // With a closing index of 12, entry 0 must be empty, 1 to 11 are spoken, 12 repeats 11 and
      // later ones are empty again. A closing index of 0 makes the whole list a placeholder.
      const bool spoken = i >= 1 && i <= shape.closing;
      if (!spoken) {
        if (!t.empty()) {
          const char* why = i == 0 ? "the opening entry" : shape.closing == 0 ? "a placeholder list" : "after the closing copy";
          errors.push_back(Where(shape, i) + " must be empty (" + why + ")");
        }
        continue;
      }
      // Copies are only compared with the entry before them and skip CheckSpokenLine; otherwise a
      // rare form in the original would be tallied twice.
      if (i == shape.closing) {
        if (t.empty() || t != entries[i - 1].text) {
          errors.push_back(Where(shape, i) + ": the closing copy must repeat index " + std::to_string(i - 1));
        }
        continue;
      }
      // List08 has such a copy at index 6, the line on which the novel screen ends the first half.
      if (i == shape.mid_copy) {
        if (t.empty() || t != entries[i - 1].text) {
          errors.push_back(Where(shape, i) + " must repeat index " + std::to_string(i - 1));
        }
        continue;
      }
      if (t.empty()) {
        errors.push_back(Where(shape, i) + ": a spoken line must not be empty");
        continue;
      }
      CheckSpokenLine(Where(shape, i), t, &tally, &errors);
    }
  }
  // Only whole, well-counted lists feed the tallies; a count error already explains the rest.
  if (counts_ok) {
    CheckExactlyOne("a run of four … (…………)", tally.run4, &errors);
    CheckExactlyOne("a run of six … (………………)", tally.run6, &errors);
    CheckExactlyOne("inner quotes with ” (”…”)", tally.right_quote, &errors);
  }
  if (!errors.empty()) return stop(Join(errors));

  // Both forms are stored under the same list and index, so Entry and EntryUtf8 agree on every
  // position.
  AllNovel novel;
  for (int k = 0; k < kStoryListCount; ++k) {
    for (auto& e : raw[k]) {
      novel.lists_[k].push_back(std::move(e.text));
      novel.utf8_[k].push_back(std::move(e.utf8));
    }
  }
  if (error) error->clear();
  return novel;
}

std::optional<AllNovel> AllNovel::ReadFile(const std::string& path, std::string* error) {
  // Binary mode hands Parse the bytes unchanged; it removes the carriage returns at line ends
  // itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  std::string problem;
  auto novel = Parse(contents.str(), &problem);
  if (!novel && error) {
    // Prefix every message, so that each line of a long report names the file.
    std::string out;
    std::istringstream lines(problem);
    for (std::string l; std::getline(lines, l);) out += (out.empty() ? "" : "\n") + path + ": " + l;
    *error = out;
  }
  return novel;
}

std::string AllNovel::PathUnder(const std::string& data_root) { return data_root + "/assets/story/script.tsv"; }

// The first success is kept, and later calls return it without looking at their path. A failure
// stores nothing, so another call tries again. The lock is held while reading, so two threads
// cannot both load.
const AllNovel* AllNovel::Load(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(g_load_mutex);
  if (!g_novel) {
    g_novel = ReadFile(path, error);
    if (!g_novel) return nullptr;
  }
  if (error) error->clear();
  return &*g_novel;
}

const AllNovel* AllNovel::Get() {
  std::lock_guard<std::mutex> lock(g_load_mutex);
  return g_novel ? &*g_novel : nullptr;
}

// The list number counts from 1, the index from 0. Anything out of range gives a static empty
// string, so the returned reference outlives the call.
const std::u16string& AllNovel::Entry(int number, int index) const {
  static const std::u16string kEmpty;
  if (number < 1 || number > kStoryListCount) return kEmpty;
  const List& l = lists_[number - 1];
  return index >= 0 && index < static_cast<int>(l.size()) ? l[index] : kEmpty;
}

const std::string& AllNovel::EntryUtf8(int number, int index) const {
  static const std::string kEmpty;
  if (number < 1 || number > kStoryListCount) return kEmpty;
  const auto& l = utf8_[number - 1];
  return index >= 0 && index < static_cast<int>(l.size()) ? l[index] : kEmpty;
}

}  // namespace ame
