// The novel's script: the shipped file passes every check, its structure is what the novel
// player relies on, and each way of breaking it is reported by list, index and rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "story/story_script.h"
#include "support/test_app.h"

namespace ame {
namespace {

// Binary mode keeps carriage returns and all other bytes as they are. A file that cannot be opened
// gives an empty string, which callers have to check for.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string SourceScriptPath() { return std::string(AME_SOURCE_DIR) + "/assets/story/script.tsv"; }
// The copy that the build puts beside the game's data; the first test holds it against the source
// file.
std::string BuiltScriptPath() { return AllNovel::PathUnder(AME_BUILD_DATA_DIR); }

// The script as editable lines, so that a case can break exactly one thing.
class ScriptLines {
 public:
  // Line ends are dropped here and Text() adds one after each line, so a file that ends in a line
  // end comes back byte for byte. A missing final line end would be added.
  explicit ScriptLines(const std::string& text) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines_.push_back(l);
  }

  std::string Text() const {
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
  }

  // 0-based position of the entry's line, or -1.
  int Find(const std::string& list, int index) const {
    // The tab at the end makes the index match whole: without it, a search for index 1 would also
    // accept 13.
    const std::string key = list + "\t" + std::to_string(index) + "\t";
    for (size_t i = 0; i < lines_.size(); ++i) {
      // rfind from position 0 can match only at the start of the line, so this is a prefix test
      // that does not search the rest of the text.
      if (lines_[i].rfind(key, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  // The 1-based line number a parse error names.
  int LineNumber(const std::string& list, int index) const { return Find(list, index) + 1; }

  // Skips past the first tab to find the second. In "List04", tab, "7", tab, text, the search
  // starts at 7, finds the tab at 8, and the text begins at 9. A missing entry and an empty one
  // both give an empty string.
  std::string Get(const std::string& list, int index) const {
    const int at = Find(list, index);
    return at < 0 ? "" : lines_[at].substr(lines_[at].find('\t', list.size() + 1) + 1);
  }

  // Replaces the text and keeps list and index. A wrong list or index fails the test and changes
  // nothing, so a mistyped case cannot pass as an unbroken script. Returning the object lets edits
  // be chained on a temporary, which lives until Text() has made its copy.
  ScriptLines& Set(const std::string& list, int index, const std::string& text) {
    const int at = Find(list, index);
    EXPECT_GE(at, 0) << list << " " << index;
    if (at >= 0) lines_[at] = list + "\t" + std::to_string(index) + "\t" + text;
    return *this;
  }
  // Later lines move up by one and keep their written indices, which leaves a gap in the count
  // unless the list's last entry was removed.
  ScriptLines& Remove(const std::string& list, int index) {
    const int at = Find(list, index);
    EXPECT_GE(at, 0) << list << " " << index;
    if (at >= 0) lines_.erase(lines_.begin() + at);
    return *this;
  }
  ScriptLines& InsertAt(int position, const std::string& line) {
    lines_.insert(lines_.begin() + position, line);
    return *this;
  }
  ScriptLines& Append(const std::string& line) { return InsertAt(static_cast<int>(lines_.size()), line); }
  // The tab closes the list name in the prefix. No entry needs to match, so a wrong name leaves
  // the script unchanged without a failure here.
  ScriptLines& RemoveList(const std::string& list) {
    std::erase_if(lines_, [&](const std::string& l) { return l.rfind(list + "\t", 0) == 0; });
    return *this;
  }
  // Changes the name alone. The indices stay, so a list renamed to the one before it starts again
  // at 0 in the middle of that list.
  ScriptLines& RenameList(const std::string& from, const std::string& to) {
    for (auto& l : lines_) {
      if (l.rfind(from + "\t", 0) == 0) l = to + l.substr(from.size());
    }
    return *this;
  }

  // The first entry whose text passes `match`: its list, index and text.
  bool FindEntry(const std::function<bool(const std::string&)>& match, std::string* list, int* index,
                 std::string* text) const {
    // Goes in file order, so an original line is found before its copy further down. The outputs
    // stay untouched when nothing matches.
    for (const auto& l : lines_) {
      // Relies on both tabs being present, so this is for lines of the shipped layout and not for
      // ones already broken by an edit.
      const size_t t1 = l.find('\t'), t2 = l.find('\t', t1 + 1);
      if (match(l.substr(t2 + 1))) {
        *list = l.substr(0, t1);
        *index = std::stoi(l.substr(t1 + 1, t2 - t1 - 1));
        *text = l.substr(t2 + 1);
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::string> lines_;
};

// Lengths of the runs of … in a UTF-8 text, each run taken whole.
std::vector<int> EllipsisRuns(const std::string& text) {
  // Several bytes long in UTF-8, so the position below moves on by its size and not by one.
  const std::string dot = "…";
  std::vector<int> runs;
  for (size_t i = text.find(dot); i != std::string::npos;) {
    int n = 0;
    // Takes as many as follow directly: "「…………あ……" gives 4 and then 2. At the end of the text the
    // comparison sees an empty rest and stops the loop.
    while (text.compare(i, dot.size(), dot) == 0) {
      ++n;
      i += dot.size();
    }
    runs.push_back(n);
    i = text.find(dot, i);
  }
  return runs;
}

// Matches the full length of a run: a run of six does not count as one of four, although it
// contains four.
bool HasRun(const std::string& text, int n) {
  const auto runs = EllipsisRuns(text);
  return std::find(runs.begin(), runs.end(), n) != runs.end();
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Works on its own copy of the text and returns it unchanged when there is nothing to replace.
std::string ReplaceFirst(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The source file is read once for the suite, and each call of Lines() hands out a new editable
// copy. Edits made for one case therefore cannot reach another.
class StoryScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { source_ = new std::string(ReadText(SourceScriptPath())); }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  static const std::string& Source() { return *source_; }
  static ScriptLines Lines() { return ScriptLines(*source_); }

 private:
  static std::string* source_;
};
std::string* StoryScriptTest::source_ = nullptr;

TEST_F(StoryScriptTest, ShippedScriptLoadsOnceForTheProcess) {
  // Without this check, two files that both failed to open would compare as equal below.
  ASSERT_FALSE(Source().empty()) << SourceScriptPath();
  EXPECT_EQ(ReadText(BuiltScriptPath()), Source()) << "the build copies the script as it is";

  // Starts with text in it, to show that a successful load clears the message.
  std::string error = "stale";
  const AllNovel* novel = AllNovel::Load(BuiltScriptPath(), &error);
  ASSERT_NE(novel, nullptr) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(AllNovel::Get(), novel);
  // Filled once: a later call, even with another path, hands back the same lists.
  EXPECT_EQ(AllNovel::Load("/nonexistent/script.tsv", &error), novel);
  EXPECT_EQ(error, "");
}

TEST_F(StoryScriptTest, ShippedScriptHasTheShapeThePlayerReadsBy) {
  std::string error;
  const AllNovel* novel = AllNovel::Load(BuiltScriptPath(), &error);
  ASSERT_NE(novel, nullptr) << error;

  int entries = 0, non_empty = 0;
  // Lengths are in UTF-16 units. As characters outside the Basic Multilingual Plane are rejected,
  // a unit is a character here.
  size_t shortest = 1000, longest = 0;
  for (int n = 1; n <= kStoryListCount; ++n) {
    SCOPED_TRACE("list " + std::to_string(n));
    // Lists are numbered from 1, the shape table from 0.
    const StoryListShape& shape = kStoryListShapes[n - 1];
    const AllNovel::List& list = novel->list(n);
    // Fatal on purpose: the loop below indexes the list up to the entry count in the table.
    ASSERT_EQ(static_cast<int>(list.size()), shape.entries);
    EXPECT_TRUE(list[0].empty());
    entries += static_cast<int>(list.size());
    for (int i = 0; i < shape.entries; ++i) {
      const std::u16string& t = list[i];
      // Text stands exactly at the indices 1 to closing. A placeholder has closing 0, so the same
      // condition demands that all of its entries are empty.
      EXPECT_EQ(t.empty(), i == 0 || i > shape.closing) << "index " << i;
      if (t.empty()) continue;
      ++non_empty;
      shortest = std::min(shortest, t.size());
      longest = std::max(longest, t.size());
      EXPECT_EQ(t[0], u'「') << "index " << i;
      EXPECT_EQ(t.find(u'」'), std::u16string::npos) << "index " << i;
      EXPECT_EQ(t.find_first_of(u"\n\r "), std::u16string::npos) << "index " << i;
    }
    if (n <= kStoryEpisodeCount) {
      ASSERT_GT(shape.closing, 1);
      // The closing entry repeats the line before it.
      EXPECT_EQ(list[shape.closing], list[shape.closing - 1]);
      // The closing copy may be the last entry. List01 has one more after it: 14 entries with
      // closing 12 leave index 13 empty.
      if (shape.closing + 1 < shape.entries) {
        EXPECT_TRUE(list[shape.closing + 1].empty());
      }
    } else {
      EXPECT_EQ(shape.entries, 20);
      EXPECT_EQ(shape.closing, 0);
    }
  }
  // List08 has a second repeat in the middle, at index 6. The next check shows that it is a single
  // copy and does not go on to index 7.
  EXPECT_EQ(novel->List08()[6], novel->List08()[5]);
  EXPECT_NE(novel->List08()[7], novel->List08()[6]);
  EXPECT_EQ(entries, 258);
  // The sum of the ten closing indices listed below, 12 + 14 + 17 and so on, since each episode
  // has text at 1 to closing. Copies are included in the count.
  EXPECT_EQ(non_empty, 175);
  EXPECT_GE(shortest, 3u);
  EXPECT_LE(longest, 47u);
  // For the placeholders even the opening entry is covered, so no index of theirs holds text.
  for (const auto* placeholder : {&novel->List11(), &novel->List12(), &novel->List13()}) {
    EXPECT_EQ(placeholder->size(), 20u);
    EXPECT_TRUE(std::all_of(placeholder->begin(), placeholder->end(), [](const auto& t) { return t.empty(); }));
  }
  // The closing indices the novel player ends each episode on.
  const int closing[] = {12, 14, 17, 14, 20, 22, 21, 20, 19, 16};
  for (int e = 1; e <= kStoryEpisodeCount; ++e) EXPECT_EQ(kStoryListShapes[e - 1].closing, closing[e - 1]);
}

TEST_F(StoryScriptTest, EntriesReadTheSameInBothEncodingsAndOutsideTheListsAreEmpty) {
  std::string error;
  // Parses the text directly, without the lists that Load keeps for the process.
  const auto novel = AllNovel::Parse(Source(), &error);
  ASSERT_TRUE(novel) << error;
  const ScriptLines lines = Lines();
  EXPECT_EQ(novel->EntryUtf8(4, 7), lines.Get("List04", 7));
  EXPECT_EQ(novel->Entry(4, 7), novel->List04()[7]);
  // Index 16 closes List10, so it must read the same as the written line at 15.
  EXPECT_EQ(novel->EntryUtf8(10, 16), lines.Get("List10", 15));
  EXPECT_EQ(novel->Entry(1, 1).substr(0, 1), u"「");
  // A placeholder episode runs past its 20 entries; nothing outside any list has text.
  EXPECT_TRUE(novel->Entry(11, 25).empty());
  // The last of 20 entries is 19, so this is the first index past the end.
  EXPECT_TRUE(novel->EntryUtf8(12, 20).empty());
  EXPECT_TRUE(novel->Entry(1, -1).empty());
  EXPECT_TRUE(novel->Entry(0, 1).empty());
  EXPECT_TRUE(novel->Entry(14, 1).empty());
  EXPECT_TRUE(novel->EntryUtf8(14, 1).empty());
}

TEST_F(StoryScriptTest, ShippedScriptUsesTheRareFormsOnceEach) {
  std::string error;
  const auto novel = AllNovel::Parse(Source(), &error);
  ASSERT_TRUE(novel) << error;
  // Counted over the written lines; the closing and mid copies repeat one of them.
  int fours = 0, sixes = 0, right_quotes = 0, other_runs = 0;
  for (int n = 1; n <= kStoryEpisodeCount; ++n) {
    const StoryListShape& shape = kStoryListShapes[n - 1];
    // Stops before the closing copy, which would count its line twice.
    for (int i = 1; i < shape.closing; ++i) {
      // The mid copy is skipped for the same reason: List08 index 6 repeats index 5.
      if (i == shape.mid_copy) continue;
      const std::string& text = novel->EntryUtf8(n, i);
      for (int run : EllipsisRuns(text)) {
        // A comparison adds 1 when it holds, so a run of four raises only the first counter. Runs
        // of two are the normal form and raise none.
        fours += run == 4;
        sixes += run == 6;
        other_runs += run != 2 && run != 4 && run != 6;
      }
      // Counts lines and not marks: an opening and a closing ” in one line add 1 together.
      right_quotes += text.find("”") != std::string::npos;
    }
  }
  EXPECT_EQ(fours, 1);
  EXPECT_EQ(sixes, 1);
  EXPECT_EQ(right_quotes, 1);
  EXPECT_EQ(other_runs, 0);
}

// An edit works on the whole file as one string, because line ends, a byte order mark and a
// missing final line end cannot be expressed through ScriptLines.
struct AcceptedCase {
  const char* name;
  std::function<std::string(const std::string&)> edit;
};

TEST_F(StoryScriptTest, AcceptsHarmlessVariationsOfTheFile) {
  // The edited lines sit on the limits: 「 with 46 characters makes the longest allowed line of 47,
  // and 「…… is the shortest at 3. List05 index 3 is a free place to write to, being neither a copy
  // nor the source of one, so no other rule is disturbed.
  const std::vector<AcceptedCase> cases = {
      {"CRLF line ends",
       [](const std::string& s) {
         std::string out;
         for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return out;
       }},
      {"leading BOM", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }},
      {"no final line end", [](const std::string& s) { return s.substr(0, s.size() - 1); }},
      {"a line of exactly 47", [](const std::string& s) { return ScriptLines(s).Set("List05", 3, "「" + Repeat("あ", 46)).Text(); }},
      {"a pause alone", [](const std::string& s) { return ScriptLines(s).Set("List05", 3, "「……").Text(); }},
      {"a short sigh", [](const std::string& s) { return ScriptLines(s).Set("List05", 3, "「ふう……").Text(); }},
      {"two ″ pairs", [](const std::string& s) { return ScriptLines(s).Set("List05", 3, "「″雨″と″雫″").Text(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto novel = AllNovel::Parse(c.edit(Source()), &error);
    EXPECT_TRUE(novel) << error;
    // An accepted file must not leave a remark behind either.
    EXPECT_EQ(error, "");
  }
}

// Holds the complete edited script and the complete expected message, not a part of it.
struct BrokenCase {
  const char* name;
  std::string text;
  std::string error;
};

TEST_F(StoryScriptTest, EachBrokenRuleIsNamedWithItsListAndIndex) {
  const std::string four = Repeat("…", 4), six = Repeat("…", 6);
  // Never edited itself. It supplies the line numbers of the shipped layout, and they stay valid
  // for a case as long as its edit comes at or after that line.
  const ScriptLines base = Lines();
  std::string list4, list6, list_quote, line4, line6, line_quote;
  int index4 = 0, index6 = 0, index_quote = 0;
  // The rare lines are looked up and not written down here, so the expected messages follow when
  // the script moves them. The cases edit these same entries, hence the fatal checks.
  ASSERT_TRUE(base.FindEntry([](const std::string& t) { return HasRun(t, 4); }, &list4, &index4, &line4));
  ASSERT_TRUE(base.FindEntry([](const std::string& t) { return HasRun(t, 6); }, &list6, &index6, &line6));
  ASSERT_TRUE(base.FindEntry([](const std::string& t) { return t.find("”") != std::string::npos; }, &list_quote,
                             &index_quote, &line_quote));
  // Messages name lines in script order and the edited line is expected first. The shipped run of
  // four must therefore stand after List01 index 4, and the ” line after List02 index 5.
  const std::string where4 = list4 + " index " + std::to_string(index4);
  const std::string where_quote = list_quote + " index " + std::to_string(index_quote);
  // A ” pair in List02 index 5 beside the shipped one.
  const std::string second_quote =
      "inner quotes with ” (”…”): 2 lines (List02 index 5, " + where_quote + "), expected exactly one";

  const std::vector<BrokenCase> cases = {
      // Structure.
      {"missing closing copy", Lines().Set("List02", 14, "").Text(),
       "List02 index 14: the closing copy must repeat index 13"},
      {"closing copy differs", Lines().Set("List10", 16, "「ちがう行").Text(),
       "List10 index 16: the closing copy must repeat index 15"},
      {"text after the closing copy", Lines().Set("List10", 17, "「まだ続く").Text(),
       "List10 index 17 must be empty (after the closing copy)"},
      {"entry 6 of List08 changed", Lines().Set("List08", 6, "「別の一行").Text(),
       "List08 index 6 must repeat index 5"},
      {"opening entry not empty", Lines().Set("List03", 0, "「はじまり").Text(),
       "List03 index 0 must be empty (the opening entry)"},
      {"placeholder with text", Lines().Set("List12", 5, "「ここに").Text(),
       "List12 index 5 must be empty (a placeholder list)"},
      {"empty spoken line", Lines().Set("List06", 3, "").Text(), "List06 index 3: a spoken line must not be empty"},
      {"one entry missing", Lines().Remove("List01", 13).Text(), "List01: 13 entries, expected 14"},
      {"one entry too many", Lines().Append("List13\t20\t").Text(), "List13: 21 entries, expected 20"},
      // The form of a line.
      {"closing bracket", Lines().Set("List04", 7, Lines().Get("List04", 7) + "」").Text(),
       "List04 index 7: 」 is not allowed in a spoken line"},
      {"no opening bracket", Lines().Set("List07", 2, "あめがふる").Text(),
       "List07 index 2: a spoken line must start with 「"},
      {"48 characters", Lines().Set("List05", 3, "「" + Repeat("あ", 47)).Text(),
       "List05 index 3: line of 48 characters (at most 47)"},
      {"2 characters", Lines().Set("List05", 3, "「あ").Text(), "List05 index 3: line of 2 characters (at least 3)"},
      {"ASCII space", Lines().Set("List03", 2, "「あめ ふる").Text(), "List03 index 2: ASCII space at character 4"},
      {"ASCII question mark", Lines().Set("List03", 2, "「そうなの?").Text(),
       "List03 index 2: ASCII '?' at character 6 (use full-width characters)"},
      {"line break inside", Lines().Set("List03", 2, "「あめ\rふる").Text(),
       "List03 index 2: line break or control character U+000D at character 4"},
      {"line separator inside", Lines().Set("List03", 2, "「あめ\u2028ふる").Text(),
       "List03 index 2: line break or control character U+2028 at character 4"},
      {"single ellipsis", Lines().Set("List01", 4, "「…ほら、聞いて").Text(),
       "List01 index 4: single … at character 2 (the ellipsis comes in pairs, ……)"},
      {"run of three", Lines().Set("List01", 4, "「………ほら").Text(),
       "List01 index 4: run of 3 … at character 2 (the ellipsis comes in pairs)"},
      {"run of eight", Lines().Set("List01", 4, "「" + Repeat("…", 8)).Text(),
       "List01 index 4: run of 8 … at character 2 (runs are 2, 4 or 6 long)"},
      {"unpaired double prime", Lines().Set("List02", 5, "「″雨の日″は″").Text(),
       "List02 index 5: unpaired ″ (inner quotes open and close, ″…″)"},
      {"left double quote", Lines().Set("List02", 5, "「“雨の日").Text(),
       "List02 index 5: “ is not used (inner quotes are ″…″) at character 2"},
      // Counts over the whole script.
      {"second run of four", Lines().Set("List01", 4, "「" + four + "ほら").Text(),
       "a run of four … (…………): 2 lines (List01 index 4, " + where4 + "), expected exactly one"},
      {"no run of four", Lines().Set(list4, index4, ReplaceFirst(line4, four, "……")).Text(),
       "a run of four … (…………): no line, expected exactly one"},
      {"no run of six", Lines().Set(list6, index6, ReplaceFirst(line6, six, "……")).Text(),
       "a run of six … (………………): no line, expected exactly one"},
      {"second ” line", Lines().Set("List02", 5, "「”雨宿り”の人").Text(), second_quote},
      {"three ” in a line", Lines().Set("List02", 5, "「”雨”宿り”").Text(),
       "List02 index 5: 3 ” (the line quoting with ” holds exactly one pair)\n" + second_quote},
      // The layout of the file.
      {"invalid UTF-8", Lines().Set("List05", 2, "「\xFF").Text(), "List05 index 2: invalid UTF-8 at byte 3"},
      {"cut-short UTF-8", Lines().Set("List05", 2, "「\xE3\x81").Text(),
       "List05 index 2: invalid UTF-8 at byte 3 (cut short)"},
      {"beyond the BMP", Lines().Set("List05", 2, "「\xF0\x9F\x8C\x82です").Text(),
       "List05 index 2: character U+1F302 outside the Basic Multilingual Plane"},
      {"tab in the text", Lines().Set("List02", 3, "「あ\tい").Text(),
       "line " + std::to_string(base.LineNumber("List02", 3)) + ": a tab in the text"},
      {"two fields", Lines().InsertAt(1, "List01\t1").Text(),
       "line 2: expected three tab-separated fields: list, index, text"},
      {"empty line", Lines().InsertAt(3, "").Text(),
       "line 4: empty line (an empty entry is written List01<TAB>0<TAB>)"},
      {"unknown list", Lines().Append("List14\t0\t").Text(), "line 259: unknown list \"List14\""},
      {"index skipped", Lines().Remove("List03", 4).Text(),
       "line " + std::to_string(base.LineNumber("List03", 4)) + ": List03 index \"5\" where 4 was expected (indices count up from 0)"},
      {"list missing in the middle", Lines().RemoveList("List02").Text(),
       "line 15: List03 where List02 was expected (lists go in order, List01 to List13)"},
      {"list missing at the end", Lines().RemoveList("List13").Text(), "List13: missing (the script has 13 lists)"},
      {"list named twice", Lines().RenameList("List04", "List03").Text(),
       "line " + std::to_string(base.LineNumber("List04", 0)) + ": List03 index \"0\" where 19 was expected (indices count up from 0)"},
      // Several problems are all reported, in script order.
      {"two problems", Lines().Set("List09", 2, "「あめ ふる").Set("List01", 3, "「ね」").Text(),
       "List01 index 3: 」 is not allowed in a spoken line\nList09 index 2: ASCII space at character 4"},
  };

  // Each script is parsed from scratch, and the case name in the trace tells which one failed.
  for (const auto& c : cases) {
    const std::string name = c.name;
    SCOPED_TRACE(name);
    std::string error;
    const auto novel = AllNovel::Parse(c.text, &error);
    // A single broken rule refuses the whole script; no partly filled lists come back.
    EXPECT_FALSE(novel);
    // Compares the full text, so an extra message fails the case too. Where an edit breaks two
    // rules, as three ” in one line do, both messages are listed, joined by a line break.
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(StoryScriptTest, ReadingAFileNamesTheFileOnEveryMessage) {
  testing::TempDir dir;
  const std::string path = dir.File("script.tsv");
  {
    // The inner block closes the stream, so that the text is on disk before ReadFile opens it.
    std::ofstream out(path, std::ios::binary);
    // List09 is edited before List01, yet List01 is reported first: the order comes from the
    // script.
    out << Lines().Set("List09", 2, "「あめ ふる").Set("List01", 3, "「ね」").Text();
  }
  std::string error;
  EXPECT_FALSE(AllNovel::ReadFile(path, &error));
  // The path stands before each of the two lines, not just once before the whole message.
  EXPECT_EQ(error, path + ": List01 index 3: 」 is not allowed in a spoken line\n" + path +
                       ": List09 index 2: ASCII space at character 4");

  EXPECT_FALSE(AllNovel::ReadFile(dir.File("absent.tsv"), &error));
  // The variable still held the two messages from above, so this also shows that a new failure
  // replaces the old text.
  EXPECT_EQ(error, dir.File("absent.tsv") + ": cannot be read");

  {
    std::ofstream out(path, std::ios::binary);
    // Opening the file for writing again empties it, so nothing of the broken script is left.
    out << Source();
  }
  const auto novel = AllNovel::ReadFile(path, &error);
  ASSERT_TRUE(novel) << error;
  // One entry count is enough to show that lists were filled from the file; their content is
  // checked by the tests above.
  EXPECT_EQ(novel->List07().size(), 23u);
}

}  // namespace
}  // namespace ame
