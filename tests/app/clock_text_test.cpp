// The stage clock is Japanese whatever the system's locale: 24-hour "H:mm" in local time.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <ctime>
#include <string>

#include "platform/services/system_services.h"

namespace ame {
namespace {

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // The hour has no leading zero and the minute has two digits, so five past nine reads "9:05".
  std::snprintf(text, sizeof text, "%d:%02d", local.tm_hour, local.tm_min);
  return text;
}

class ClockLocaleTest : public ::testing::TestWithParam<const char*> {
 protected:
  // ICU's default locale belongs to the whole process, so it is saved here and put back in
  // TearDown; otherwise one case's locale would leak into later tests.
  void SetUp() override { saved_ = icu::Locale::getDefault(); }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }
  icu::Locale saved_;
};

TEST_P(ClockLocaleTest, TheClockReadsJapaneseTwentyFourHourTime) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(GetParam()), status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Local time is read on both sides of the call, so a minute that turns in between, say 9:59 to
  // 10:00, still matches one reading.
  const std::string before = LocalNow();
  const std::string shown = MakeIcuTimeText()->ShortTime();
  const std::string after = LocalNow();
  EXPECT_TRUE(shown == before || shown == after) << GetParam() << ": \"" << shown << "\", local time " << before;
}

INSTANTIATE_TEST_SUITE_P(Locales, ClockLocaleTest, ::testing::Values("en_US", "en_GB", "ar_EG", "ko_KR", "ja_JP"));

}  // namespace
}  // namespace ame
