// `ame --frame-stats FILE`: one line per presented frame with its time and what the frame
// did besides drawing (saves handed to the store, a screen load, pictures prepared or
// resampled, a music track started), so that a long frame can be tied to its cause.
// tools/frame_stats.py turns the file into interval percentiles and a list of long frames.
//
// The file:
//   # ame frame-stats 1
//   # present_s work_ms events
//   0.000000 3.120 load=Title prepare=12
//   0.016702 0.410 -
//   0.033391 0.380 save=1 track=1
// present_s: seconds from the first recorded present to the end of this one; work_ms: the
// time from the start of the frame's logic to the end of its present; events: "-" or
// words `save=N`, `load=SCREEN`, `prepare=N`, `resample=N`, `track=N` (counts in that frame).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace ame {

class GameApp;

// Running totals read after each present; a frame's events are the differences.
struct FrameCounters {
  uint64_t saves = 0;
  uint64_t loads = 0;
  uint64_t prepared = 0;
  uint64_t resampled = 0;
  uint64_t tracks = 0;
  std::string screen;
};

FrameCounters ReadFrameCounters(GameApp& app);

class FrameStatsWriter {
 public:
  // nullptr with a message naming the file when it cannot be written.
  static std::unique_ptr<FrameStatsWriter> Open(const std::string& path, std::string* error);
  ~FrameStatsWriter();
  FrameStatsWriter(const FrameStatsWriter&) = delete;
  FrameStatsWriter& operator=(const FrameStatsWriter&) = delete;

  // Called once before the first frame: its counters are where the differences start.
  void Begin(const FrameCounters& start) { last_ = start; }
  // After a present that ended at `present_seconds` (any steady clock) and whose logic began
  // `work_seconds` earlier.
  void AfterPresent(double present_seconds, double work_seconds, const FrameCounters& now);
  // The line for one frame, without its newline (what AfterPresent writes).
  static std::string Line(double since_first, double work_seconds, const FrameCounters& before,
                          const FrameCounters& now);
  // False if any write failed (the disk filled); the run goes on.
  bool ok() const { return ok_; }

 private:
  explicit FrameStatsWriter(std::FILE* file) : file_(file) {}
  std::FILE* file_;
  bool ok_ = true;
  bool started_ = false;
  double first_present_ = 0.0;
  FrameCounters last_;
};

}  // namespace ame
