/*
 * Finds where Japanese text can be split into phrases, using weights for short runs of characters
 * read from JSON. FromJson checks the tables and packs each run into an integer with Key;
 * Boundaries packs the pieces around each position the same way and sums the weights it finds.
 * Japanese builds the compiled-in model once and shares it.
 */
#include "platform/text/phrase_model.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/text/text_layout.h"

namespace ame {

// Compiled in from assets/text/budoux_ja.json by the build.
extern const unsigned char kJapanesePhraseModelJson[];
extern const unsigned long kJapanesePhraseModelJsonSize;

std::optional<PhraseModel> PhraseModel::FromJson(std::string_view json, std::string* error) {
  // The last argument turns exceptions off: malformed JSON comes back as a discarded value.
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "the phrase model is not a JSON object";
    return std::nullopt;
  }
  PhraseModel model;
  long long total = 0;
  for (size_t f = 0; f < kFeatures.size(); ++f) {
    const Feature& feature = kFeatures[f];
    const auto table = doc.find(feature.name);
    if (table == doc.end() || !table->is_object()) {
      if (error) *error = std::string("the phrase model has no table ") + feature.name;
      return std::nullopt;
    }
    for (const auto& [key, value] : table->items()) {
      const std::u16string gram = Utf16FromUtf8(key);
      // Length counts UTF-16 units, the same measure Boundaries cuts its pieces by.
      if (static_cast<int>(gram.size()) != feature.length) {
        if (error) *error = std::string("phrase model table ") + feature.name + ": the key \"" + key + "\" is not " +
                            std::to_string(feature.length) + " character(s) long";
        return std::nullopt;
      }
      if (!value.is_number_integer()) {
        if (error) *error = std::string("phrase model table ") + feature.name + ": the weight of \"" + key +
                            "\" is not an integer";
        return std::nullopt;
      }
      const long long weight = value.get<long long>();
      model.weights_[f][Key(gram)] = weight;
      total += weight;
    }
  }
  model.total_weight_ = total;
  return model;
}

const PhraseModel& PhraseModel::Japanese() {
  // Built once even if threads race here; if it throws, the next call tries again.
  static const PhraseModel model = [] {
    std::string error;
    std::optional<PhraseModel> m = FromJson(
        std::string_view(reinterpret_cast<const char*>(kJapanesePhraseModelJson), kJapanesePhraseModelJsonSize), &error);
    if (!m) throw std::runtime_error("the built-in Japanese phrase model is broken: " + error);
    return *std::move(m);
  }();
  return model;
}

// The first unit goes in the lowest 16 bits: "ab" gives 0x00620061. Only four units fit.
unsigned long long PhraseModel::Key(std::u16string_view gram) {
  unsigned long long key = 0;
  for (size_t i = 0; i < gram.size(); ++i) key |= static_cast<unsigned long long>(gram[i]) << (16 * i);
  return key;
}

// Position i lies between units i-1 and i, so empty or one-unit text gives no result. Positions
// come out in ascending order.
std::vector<int> PhraseModel::Boundaries(std::u16string_view text) const {
  std::vector<int> result;
  const int n = static_cast<int>(text.size());
  for (int i = 1; i < n; ++i) {
    // Twice the score, so that half the total weight stays a whole number.
    long long score = -total_weight_;
    for (size_t f = 0; f < kFeatures.size(); ++f) {
      const int from = i + kFeatures[f].from;
      const int length = kFeatures[f].length;
      // An n-gram that would reach past either end of the text is not looked at.
      if (from < 0 || from + length > n) continue;
      const auto it = weights_[f].find(Key(text.substr(static_cast<size_t>(from), static_cast<size_t>(length))));
      if (it != weights_[f].end()) score += 2 * it->second;
    }
    // A total of 7 needs matches worth 4 (-7 + 8 = 1); an exact half gives 0 and no boundary.
    if (score > 0) result.push_back(i);
  }
  return result;
}

}  // namespace ame
