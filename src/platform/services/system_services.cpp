#include "platform/services/system_services.h"

#include <SDL.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace ame {

namespace {

class IcuTimeText : public TimeText {
 public:
  // The game's screens are all Japanese, so the clock is too, whatever the system's
  // locale: the 24-hour "H:mm" of Japanese, in the system's time zone.
  IcuTimeText() {
    UErrorCode status = U_ZERO_ERROR;
    formatter_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("H:mm"), icu::Locale::getJapan(), status);
    if (U_FAILURE(status)) formatter_.reset();
  }
  std::string ShortTime() override {
    if (!formatter_) return {};
    // Asked every frame; a short time changes only with the minute (time zones and their
    // changes fall on whole minutes), so it is formatted once a minute.
    const UDate now = icu::Calendar::getNow();
    const auto minute = static_cast<int64_t>(now / 60000.0);
    if (minute == cached_minute_) return cached_;
    icu::UnicodeString out;
    formatter_->format(now, out);
    cached_.clear();
    out.toUTF8String(cached_);
    cached_minute_ = minute;
    return cached_;
  }

 private:
  std::unique_ptr<icu::SimpleDateFormat> formatter_;
  int64_t cached_minute_ = INT64_MIN;
  std::string cached_;
};

}  // namespace

std::unique_ptr<TimeText> MakeIcuTimeText() { return std::make_unique<IcuTimeText>(); }

int SdlDisplay::ScreenWidth() {
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 1080;
  return mode.w;
}

int SdlDisplay::SafeAreaWidth() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return ScreenWidth();
  return usable.w;
}

float SdlDisplay::Scale() {
  float ddpi = 0.0f;
  if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0.0f) return 1.0f;
  return ddpi / 160.0f;  // density-independent pixels are 1/160 inch
}

void SdlDisplay::KeepAwake(bool on) {
  awake_ = on;
  if (on) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

}  // namespace ame
