// The novel's script: thirteen lists of the girl's lines, one per episode, read from
// assets/story/script.tsv and checked line by line before the game uses any of it.
//
// File format, UTF-8, one entry per line:   List04<TAB>7<TAB>「text
// Lists come in order List01..List13, each with its indices 0, 1, 2... in order; an empty
// entry has nothing after the second tab. CRLF line ends and a leading BOM are accepted.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ame {

// The fixed shape of one list. The novel player ends an episode on `closing`, which holds a
// second copy of the last spoken line; everything after it is empty. Episode 8 ends its first
// half on `mid_copy`, a copy of the line before it.
struct StoryListShape {
  const char* name;
  int entries;
  int closing;   // 0: a placeholder list, all empty
  int mid_copy;  // 0: none
};

inline constexpr int kStoryListCount = 13;
inline constexpr int kStoryEpisodeCount = 10;
inline constexpr int kStoryMinLineLength = 3;   // UTF-16 units, the opening bracket included
inline constexpr int kStoryMaxLineLength = 47;

inline constexpr std::array<StoryListShape, kStoryListCount> kStoryListShapes = {{
    {"List01", 14, 12, 0},
    {"List02", 16, 14, 0},
    {"List03", 19, 17, 0},
    {"List04", 16, 14, 0},
    {"List05", 22, 20, 0},
    {"List06", 24, 22, 0},
    {"List07", 23, 21, 0},
    {"List08", 22, 20, 6},
    {"List09", 21, 19, 0},
    {"List10", 21, 16, 0},
    {"List11", 20, 0, 0},
    {"List12", 20, 0, 0},
    {"List13", 20, 0, 0},
}};

constexpr int StoryEntryTotal() {
  int n = 0;
  for (const auto& s : kStoryListShapes) n += s.entries;
  return n;
}
// Entries 1..closing are spoken (the closing and mid copies included); the rest are empty.
constexpr int StoryNonEmptyTotal() {
  int n = 0;
  for (const auto& s : kStoryListShapes) n += s.closing;
  return n;
}
static_assert(StoryEntryTotal() == 258);
static_assert(StoryNonEmptyTotal() == 175);

class AllNovel {
 public:
  using List = std::vector<std::u16string>;

  // Parses and checks a whole script. On any broken rule returns nothing and sets *error to
  // one message per problem, one a line, each naming the list and index ("List04 index 7:
  // 」 is not allowed in a spoken line").
  static std::optional<AllNovel> Parse(std::string_view text, std::string* error);

  // Parse() on the contents of a file; errors start with the path.
  static std::optional<AllNovel> ReadFile(const std::string& path, std::string* error);

  // Where the script lives under the game's data folder.
  static std::string PathUnder(const std::string& data_root);

  // The process's script. The first successful call reads it from `path`; from then on every
  // call returns that same script, whatever the path, and nothing changes it again. On failure
  // returns nullptr with *error set, and a later call may try again.
  static const AllNovel* Load(const std::string& path, std::string* error);

  // The process's script, or nullptr before Load() has succeeded.
  static const AllNovel* Get();

  // List `number` (1..13).
  const List& list(int number) const { return lists_.at(number - 1); }
  const List& List01() const { return lists_[0]; }
  const List& List02() const { return lists_[1]; }
  const List& List03() const { return lists_[2]; }
  const List& List04() const { return lists_[3]; }
  const List& List05() const { return lists_[4]; }
  const List& List06() const { return lists_[5]; }
  const List& List07() const { return lists_[6]; }
  const List& List08() const { return lists_[7]; }
  const List& List09() const { return lists_[8]; }
  const List& List10() const { return lists_[9]; }
  const List& List11() const { return lists_[10]; }
  const List& List12() const { return lists_[11]; }
  const List& List13() const { return lists_[12]; }

  // Entry `index` of list `number`, or the empty text for any position outside the lists (the
  // placeholder episodes run past their 20 entries, showing nothing).
  const std::u16string& Entry(int number, int index) const;
  // The same entry in UTF-8, as text labels take it.
  const std::string& EntryUtf8(int number, int index) const;

 private:
  AllNovel() = default;

  std::array<List, kStoryListCount> lists_;
  std::array<std::vector<std::string>, kStoryListCount> utf8_;
};

}  // namespace ame
