// Japanese line breaking: which characters may not start or end a line, forced breaks,
// where each character of the raw text ends up, and lines that break between phrases.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/text/font_finder.h"
#include "platform/text/font_library.h"
#include "platform/text/text_layout.h"

namespace ame {
namespace {

// Lays out short Japanese and Latin texts with a real font and compares the resulting lines and
// glyph positions. Most widths are multiples of em_, the advance of one full-width character, so
// the expected breaks do not depend on the font's actual measures. One font is loaded for the
// whole suite, SetUp derives the advances from it, and Lay hands text, size and advances to the
// breaker; Lines then turns a layout into a string that a table can state. ScaledAdvances and
// Layout must be given the same font size, which is why both use this constant.
constexpr float kFontSize = 40.0f;

class TextLayoutTest : public ::testing::Test {
 protected:
  // The font is read once for all the cases.
  static void SetUpTestSuite() {
    const std::string path = FindJapaneseFont({}, &font_error_);
    // Ownership moves to the static pointer, which TearDownTestSuite deletes. With no usable font
    // the pointer stays null, and SetUp fails each test with the error kept here.
    if (!path.empty()) fonts_ = FontLibrary::Open(path, &font_error_).release();
  }
  static void TearDownTestSuite() {
    delete fonts_;
    fonts_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(fonts_, nullptr) << font_error_;
    advances_ = std::make_unique<ScaledAdvances>(*fonts_, kFontSize);
    em_ = advances_->Advance(U'あ');
    ASSERT_GT(em_, 0.0f);
  }

  TextLayout Lay(const std::string& utf8, float width) {
    return breaker_.Layout(Utf16FromUtf8(utf8), kFontSize, width, *advances_);
  }
  TextLayout LayStrict(const std::string& utf8, float width) {
    return strict_.Layout(Utf16FromUtf8(utf8), kFontSize, width, *advances_);
  }

  // The lines joined by '|', each as the raw text it holds.
  static std::string Lines(const TextLayout& layout) {
    // begin and end are UTF-16 indices with end excluded, so the cut is made on the UTF-16 text
    // and converted afterwards. An empty line adds nothing between its bars, as in あ||い.
    std::string out;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      if (i) out += "|";
      const TextLine& line = layout.lines[i];
      out += Utf8FromUtf16(std::u16string_view(layout.text).substr(static_cast<size_t>(line.begin),
                                                                  static_cast<size_t>(line.end - line.begin)));
    }
    return out;
  }

  static inline FontLibrary* fonts_ = nullptr;
  static inline std::string font_error_;
  std::unique_ptr<ScaledAdvances> advances_;
  LineBreaker breaker_;
  LineBreaker strict_{LineBreaker::Mode::StrictOnly};
  float em_ = 0.0f;
};

// Equal advances are what let a width of 3 mean exactly three characters. The double prime is
// narrower, so a line containing one does not come to a whole number of characters.
TEST_F(TextLayoutTest, FullWidthGlyphsShareOneAdvance) {
  // The break table below counts widths in full-width characters.
  for (char32_t c : {U'雨', U'。', U'、', U'」', U'「', U'ぁ', U'ー', U'…', U'―', U'～', U'■'})
    EXPECT_FLOAT_EQ(advances_->Advance(c), em_) << static_cast<uint32_t>(c);
  EXPECT_LT(advances_->Advance(U'″'), em_);
}

struct BreakCase {
  const char* name;
  const char* text;
  float width_in_chars;  // in full-width characters
  const char* lines;  // expected lines, joined by '|'
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class TextLayoutBreakTest : public TextLayoutTest, public ::testing::WithParamInterface<BreakCase> {};

// The strict rules alone: the fallback inside a phrase longer than a line.
TEST_P(TextLayoutBreakTest, BreaksWhereTheRulesAllow) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(Lines(LayStrict(c.text, em_ * c.width_in_chars)), c.lines) << c.text;
}

// Each text puts the character under test exactly where a plain character-count wrap
// would put it at the start or end of a line.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextLayoutBreakTest,
    ::testing::Values(
        BreakCase{"PlainTextFillsEachLine", "あいうえおかき", 3, "あいう|えおか|き"},
        BreakCase{"PeriodNeverStartsALine", "あいう。えお", 3, "あい|う。え|お"},
        BreakCase{"CommaNeverStartsALine", "あいう、えお", 3, "あい|う、え|お"},
        BreakCase{"ClosingBracketNeverStartsALine", "「あい」うえ", 3, "「あ|い」う|え"},
        BreakCase{"QuestionMarkNeverStartsALine", "あいう？えお", 3, "あい|う？え|お"},
        BreakCase{"SmallKanaNeverStartsALine", "あいうぁえお", 3, "あい|うぁえ|お"},
        BreakCase{"SmallKatakanaNeverStartsALine", "アイウッエオ", 3, "アイ|ウッエ|オ"},
        BreakCase{"LongVowelMarkNeverStartsALine", "あいうーえお", 3, "あい|うーえ|お"},
        BreakCase{"OpeningBracketNeverEndsALine", "あい「うえ」", 3, "あい|「う|え」"},
        BreakCase{"EllipsisPairIsNeverSplit", "あいう……え", 4, "あい|う……え"},
        BreakCase{"DashPairIsNeverSplit", "あいう――えお", 4, "あいう|――えお"},
        BreakCase{"FullwidthTildeNeverStartsALine", "あいう～えお", 3, "あい|う～え|お"},
        BreakCase{"OpeningDoublePrimeNeverEndsALine", "あい″うえ″お", 3, "あい|″うえ″|お"},
        BreakCase{"ClosingDoublePrimeNeverStartsALine", "″あいう″え", 3.5f, "″あい|う″え"},
        BreakCase{"LineFeedForcesABreak", "あい\nうえおか", 3, "あい|うえお|か"},
        BreakCase{"LineFeedsInARowLeaveAnEmptyLine", "あ\n\nい", 3, "あ||い"},
        BreakCase{"ARunWithNoBreakIsCutBetweenCharacters", "…………………………", 4, "…………|…………|……"},
        BreakCase{"SupplementaryCharactersStayWhole", "𠮷𠮷𠮷", 2, "𠮷𠮷|𠮷"},
        BreakCase{"LatinWordsWrapAtSpaces", "rain on the roof", 5, "rain on |the roof"}),
    [](const ::testing::TestParamInfo<BreakCase>& param_info) { return std::string(param_info.param.name); });

class PhraseBreakTest : public TextLayoutTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(PhraseBreakTest, BreaksBetweenPhrasesWhereTheLineAllows) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(Lines(Lay(c.text, em_ * c.width_in_chars)), c.lines) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Phrases, PhraseBreakTest,
    ::testing::Values(
        // The strict rules alone would give "ほんとにつぶって|る。素直なんだ|ね".
        BreakCase{"APhraseMovesToTheNextLineWhole", "ほんとにつぶってる。素直なんだね", 8, "ほんとに|つぶってる。|素直なんだね"},
        BreakCase{"AKanjiWordIsNotCut", "「あはは、ほんとにつぶってる。素直なんだね", 15,
                  "「あはは、ほんとにつぶってる。|素直なんだね"},
        BreakCase{"AQuotedNameStaysWhole", "名前は″日和″なのにね。", 5, "名前は|″日和″|なのにね。"},
        // "わざわざ雨宿りしてる" is one phrase, twice as long as the line.
        BreakCase{"APhraseLongerThanTheLineFallsBackToTheStrictRules", "わざわざ雨宿りしてるなんて", 5,
                  "わざわざ雨|宿りしてる|なんて"},
        BreakCase{"StrictRulesStillHoldInsideAPhrase", "あいう。えお", 3, "あい|う。|えお"},
        BreakCase{"AWordTheModelWouldCutStaysWhole", "最後のページ、おばあちゃんの字だ", 10,
                  "最後のページ、|おばあちゃんの字だ"},
        BreakCase{"ALineFeedStillForcesABreak", "雨の音\nって、屋根", 10, "雨の音|って、屋根"}),
    [](const ::testing::TestParamInfo<BreakCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(TextLayoutTest, EveryUtf16IndexHasItsLineAndPosition) {
  // "𠮷" is two UTF-16 units; the line feed is one more.
  const TextLayout layout = Lay("𠮷あい\nう", em_ * 10);
  // Glyphs are indexed by UTF-16 unit: 0 and 1 are the two halves of the first character, 2 and 3
  // are kana, 4 is the line feed and 5 the last kana.
  ASSERT_EQ(layout.glyphs.size(), 6u);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_TRUE(layout.glyphs[0].lead);
  EXPECT_FALSE(layout.glyphs[1].lead);
  // The second half repeats the character and position of the first, so a lookup by either index
  // lands on the same place.
  EXPECT_EQ(layout.glyphs[1].codepoint, U'𠮷');
  EXPECT_FLOAT_EQ(layout.glyphs[1].x, layout.glyphs[0].x);
  EXPECT_FLOAT_EQ(layout.glyphs[2].x, layout.glyphs[0].advance);
  EXPECT_FLOAT_EQ(layout.glyphs[3].x, layout.glyphs[0].advance + em_);
  EXPECT_EQ(layout.glyphs[3].line, 0);
  EXPECT_EQ(layout.glyphs[4].line, 0);  // the line feed ends its line and draws nothing
  EXPECT_FLOAT_EQ(layout.glyphs[4].advance, 0.0f);
  EXPECT_EQ(layout.glyphs[5].line, 1);
  EXPECT_FLOAT_EQ(layout.glyphs[5].x, 0.0f);
  // The first character's advance is read from the layout, not assumed to equal em_.
  EXPECT_FLOAT_EQ(layout.lines[0].width, layout.glyphs[0].advance + 2 * em_);
  EXPECT_FLOAT_EQ(layout.lines[1].width, em_);
}

TEST_F(TextLayoutTest, TrailingSpacesDoNotCountInALinesWidth) {
  const TextLayout layout = Lay("ab   ", em_ * 10);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_FLOAT_EQ(layout.lines[0].width, advances_->Advance(U'a') + advances_->Advance(U'b'));
}

TEST_F(TextLayoutTest, AnEmptyTextHasOneEmptyLine) {
  const TextLayout layout = Lay("", em_ * 3);
  ASSERT_EQ(layout.lines.size(), 1u);
  // Even without glyphs there is a line to ask for, and its range is empty.
  EXPECT_EQ(layout.lines[0].begin, layout.lines[0].end);
  EXPECT_TRUE(layout.glyphs.empty());
}

TEST_F(TextLayoutTest, LinesNeverExceedTheWidthWhenTheyHaveABreak) {
  const std::string text = "「雨の音って、こんなに優しかったんだね。あなたと聞いているからかな……」";
  for (int chars = 3; chars <= 12; ++chars) {
    const TextLayout layout = Lay(text, em_ * static_cast<float>(chars));
    // The 0.01 absorbs rounding from adding up float advances. Narrow widths hold as well, because
    // a run with no allowed break is cut between characters.
    for (const TextLine& line : layout.lines) EXPECT_LE(line.width, em_ * static_cast<float>(chars) + 0.01f);
    // Every character is placed once, in reading order.
    int previous_line = 0;
    for (const GlyphPlace& g : layout.glyphs) {
      EXPECT_GE(g.line, previous_line);
      previous_line = g.line;
    }
  }
}

TEST_F(TextLayoutTest, OpportunitiesApplyTheTailoringOnTopOfIcu) {
  // Index: 0  1  2  3  4  5  6
  //        あ ″  い ″  う ～ え
  const std::vector<int> at = breaker_.Opportunities(Utf16FromUtf8("あ″い″う～え"));
  // An index in the list means that a new line may start at that UTF-16 unit. Both double primes
  // are the same character: the first counts as opening and the second as closing, so the breaks
  // around them differ.
  auto has = [&](int i) { return std::find(at.begin(), at.end(), i) != at.end(); };
  EXPECT_TRUE(has(1)) << "before an opening double prime";
  EXPECT_FALSE(has(2)) << "after an opening double prime";
  EXPECT_FALSE(has(3)) << "before a closing double prime";
  EXPECT_TRUE(has(4)) << "after a closing double prime";
  EXPECT_FALSE(has(5)) << "before a fullwidth tilde";
  EXPECT_TRUE(has(6)) << "after a fullwidth tilde";
}

}  // namespace
}  // namespace ame
