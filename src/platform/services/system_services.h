// Real implementations that need the system: ICU for the local time, SDL for the display.
#pragma once

#include <memory>

#include "platform/services/services.h"

namespace ame {

// Short time in the system locale's own format (ICU), e.g. "14:05".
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
