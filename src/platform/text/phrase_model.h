// Japanese phrase boundaries from a table of weighted character n-grams (the BudouX
// model format: thirteen tables UW1..UW6, BW1..BW3, TW1..TW4 of UTF-16 strings to integer
// weights). A gap between two characters starts a new phrase when the weights of the
// n-grams around it outweigh half of all the weights in the model.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ame {

class PhraseModel {
 public:
  // Reads a model from its JSON text. On a malformed model returns nothing and sets *error
  // to what is wrong with it (a missing table, a key of the wrong length, a weight that is
  // not an integer).
  static std::optional<PhraseModel> FromJson(std::string_view json, std::string* error);

  // The Japanese model compiled into the game (its data is assets/text/budoux_ja.json).
  static const PhraseModel& Japanese();

  // Indices where a new phrase starts, ascending, strictly inside the text (no 0, no end).
  // The text is read as UTF-16 code units, as the model was trained.
  std::vector<int> Boundaries(std::u16string_view text) const;

 private:
  // Which characters around the gap before index i each table looks at: [i + from, i + from + length).
  struct Feature {
    const char* name;
    int from;
    int length;
  };
  static constexpr std::array<Feature, 13> kFeatures{{
      {"UW1", -3, 1}, {"UW2", -2, 1}, {"UW3", -1, 1}, {"UW4", 0, 1}, {"UW5", 1, 1}, {"UW6", 2, 1},
      {"BW1", -2, 2}, {"BW2", -1, 2}, {"BW3", 0, 2},
      {"TW1", -3, 3}, {"TW2", -2, 3}, {"TW3", -1, 3}, {"TW4", 0, 3},
  }};

  PhraseModel() = default;

  // Up to three UTF-16 units packed into one number, the first in the low bits.
  static unsigned long long Key(std::u16string_view gram);

  std::array<std::unordered_map<unsigned long long, long long>, kFeatures.size()> weights_;
  long long total_weight_ = 0;  // the sum of every weight in every table
};

}  // namespace ame
