// Real implementations that need the system: ICU for the local time, SDL for the display.
#pragma once

#include <memory>

#include "platform/services/services.h"

namespace ame {

// The local time as Japanese 24-hour text (ICU), e.g. "14:05" or "9:05", under any locale.
std::unique_ptr<TimeText> MakeIcuTimeText();

// Display facts from SDL's first display; keep-awake through the screen saver switch.
class SdlDisplay : public Display {
 public:
  int SafeAreaWidth() override;
  int ScreenWidth() override;
  float Scale() override;
  void KeepAwake(bool on) override;
  bool keep_awake() const override { return awake_; }

 private:
  bool awake_ = false;
};

}  // namespace ame
