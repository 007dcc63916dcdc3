// The phrase model reader: it finds the same phrase boundaries as the model's own parser,
// scores a gap exactly as the model format defines, and names what is wrong with a
// broken model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/phrase_model.h"
#include "platform/text/text_layout.h"

namespace ame {
namespace {

std::vector<int> Numbers(const std::string& csv) {
  std::vector<int> out;
  std::istringstream in(csv);
  for (std::string n; std::getline(in, n, ',');) out.push_back(std::stoi(n));
  return out;
}

TEST(PhraseModelTest, FindsTheBoundariesTheReferenceParserFinds) {
  // Sentence<TAB>boundaries, written by tools/text/phrase_reference.js from the package
  // the model comes from: every line of the script (old and new wordings) and a few more.
  std::ifstream in(std::string(AME_SOURCE_DIR) + "/tests/render/data/phrase_boundaries_ja.tsv");
  ASSERT_TRUE(in) << "the reference file is missing";
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string sentence = line.substr(0, tab);
    EXPECT_EQ(PhraseModel::Japanese().Boundaries(Utf16FromUtf8(sentence)), Numbers(line.substr(tab + 1))) << sentence;
    ++cases;
  }
  EXPECT_GT(cases, 150);
}

// A model with every table, all empty but the ones given.
std::string Model(const std::string& tables) {
  std::string out = "{";
  for (const char* t : {"UW1", "UW2", "UW3", "UW4", "UW5", "UW6", "BW1", "BW2", "BW3", "TW1", "TW2", "TW3", "TW4"}) {
    if (tables.find(std::string("\"") + t + "\"") != std::string::npos) continue;
    out += std::string("\"") + t + "\":{},";
  }
  return out + tables + "}";
}

TEST(PhraseModelTest, AGapStartsAPhraseOnlyWhenItsScoreIsAboveHalfOfAllWeights) {
  // Total weight 10: a gap must gather more than 5.
  std::string error;
  const auto model = PhraseModel::FromJson(Model(R"("UW3":{"あ":5},"UW4":{"い":5})"), &error);
  ASSERT_TRUE(model) << error;
  // あ|い gathers 10; あ|う and う|い gather 5 each, a tie, which is no boundary.
  EXPECT_EQ(model->Boundaries(u"あいあうい"), std::vector<int>({1}));
  // The n-grams that would reach past the ends are not looked at.
  EXPECT_EQ(model->Boundaries(u"い"), std::vector<int>());
  EXPECT_EQ(model->Boundaries(u""), std::vector<int>());
}

TEST(PhraseModelTest, NegativeWeightsCountAgainstABoundary) {
  std::string error;
  const auto model = PhraseModel::FromJson(Model(R"("BW2":{"あい":8,"いう":-2},"TW3":{"あいう":-6})"), &error);
  ASSERT_TRUE(model) << error;
  // Total 0. あ|い: 8 - 6 (the trigram around it) = 2; い|う: -2; alone あ|い: 8.
  EXPECT_EQ(model->Boundaries(u"あいう"), std::vector<int>({1}));
  EXPECT_EQ(model->Boundaries(u"いう"), std::vector<int>());
  EXPECT_EQ(model->Boundaries(u"あい"), std::vector<int>({1}));
}

struct BrokenModel {
  const char* name;
  std::string json;
  const char* message;
};

TEST(PhraseModelTest, ABrokenModelIsNamedForWhatIsWrong) {
  const BrokenModel cases[] = {
      {"not JSON", "{", "not a JSON object"},
      {"an array", "[]", "not a JSON object"},
      {"a missing table", R"({"UW1":{}})", "has no table UW2"},
      {"a key of the wrong length", Model(R"("BW1":{"あ":3})"), "BW1: the key \"あ\" is not 2 character(s) long"},
      {"a weight that is not a number", Model(R"("UW1":{"あ":"3"})"), "UW1: the weight of \"あ\" is not an integer"},
      {"a fractional weight", Model(R"("UW1":{"あ":0.5})"), "UW1: the weight of \"あ\" is not an integer"},
  };
  for (const BrokenModel& c : cases) {
    std::string error;
    EXPECT_FALSE(PhraseModel::FromJson(c.json, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace ame
