// The game's logic always advances in steps of 1/60 s, in the window as in every test and
// scenario. Real time is banked and spent in whole steps; after a stall (a window drag, a
// debugger, a slow disk) at most a quarter of a second is caught up, so a stall is never
// played back as a burst of seconds of play.
#pragma once

namespace ame {

class FixedStep {
 public:
  static constexpr double kStepSeconds = 1.0 / 60.0;
  static constexpr int kMaxCatchUpSteps = 15;

  // Banks the real seconds since the last call; returns how many steps are due now.
  int Advance(double elapsed_seconds);
  // Runs one step ahead of the clock (a screen change is shown a step sooner); the time
  // is paid back by the next steps.
  void Borrow() { banked_ -= kStepSeconds; }
  // Seconds until the next step falls due (0 if one is due already).
  double UntilNextStep() const;

 private:
  double banked_ = 0.0;
};

}  // namespace ame
