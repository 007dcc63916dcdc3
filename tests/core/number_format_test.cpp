// The whole-number format of balances: halves away from zero, plain digits.
#include <gtest/gtest.h>

#include <limits>

#include "core/number_format.h"

namespace ame {
namespace {

TEST(NumberFormatTest, RoundsHalvesAwayFromZeroAndWritesPlainDigits) {
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0"},         {123.6f, "124"},      {123.4f, "123"},     {0.5f, "1"},
      {2.5f, "3"},         {-0.5f, "-1"},        {-2.5f, "-3"},       {-0.4f, "0"},
      {-0.0f, "0"},        {499.99f, "500"},     {99999.0f, "99999"}, {100000000.0f, "100000000"},
      {16777217.0f, "16777216"},  // the float nearest, as the store holds it
      {1e30f, "1000000015047466219876688855040"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatWhole(value), text) << value;
}

TEST(NumberFormatTest, ABrokenNumberNeverBreaksTheFormatter) {
  EXPECT_EQ(FormatWhole(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(FormatWhole(std::numeric_limits<float>::infinity()), "∞");
  EXPECT_EQ(FormatWhole(-std::numeric_limits<float>::infinity()), "-∞");
}

}  // namespace
}  // namespace ame
