#include "app/fixed_step.h"

#include <algorithm>

namespace ame {

int FixedStep::Advance(double elapsed_seconds) {
  banked_ += std::max(0.0, elapsed_seconds);
  int steps = 0;
  // A nanosecond's tolerance: banked fractions of a step that add up to one count as one.
  while (banked_ >= kStepSeconds - 1e-9 && steps < kMaxCatchUpSteps) {
    banked_ -= kStepSeconds;
    ++steps;
  }
  // What is left after a long stall is dropped, not carried into the next frames.
  if (steps == kMaxCatchUpSteps) banked_ = std::min(banked_, kStepSeconds * 0.5);
  return steps;
}

double FixedStep::UntilNextStep() const { return std::max(0.0, kStepSeconds - banked_); }

}  // namespace ame
