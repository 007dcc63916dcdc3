/*
 * Turns the app's running totals into one line of text per presented frame. Begin stores the
 * starting totals; each AfterPresent then writes the differences from the stored totals and stores
 * the new ones for the next frame. The first present sets the time origin, so its own line starts
 * at zero.
 */
#include "app/frame_stats.h"

#include <cerrno>
#include <cstring>

#include "app/game_app.h"
#include "platform/render/sdl_renderer.h"

namespace ame {

FrameCounters ReadFrameCounters(GameApp& app) {
  FrameCounters c;
  c.saves = app.store().save_count();
  c.loads = app.engine().loads();
  c.screen = app.engine().screen_name();
  c.tracks = app.audio().tracks_started();
  // With another renderer, or none, both picture counts stay 0 and their events never appear.
  if (auto* sdl = dynamic_cast<SdlRenderer*>(app.renderer())) {
    c.prepared = sdl->pictures_prepared();
    c.resampled = sdl->pictures_resampled();
  }
  return c;
}

std::unique_ptr<FrameStatsWriter> FrameStatsWriter::Open(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    *error = "cannot write the frame statistics to " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Fully buffered: a line a frame must not cost a write a frame.
  std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
  std::fputs("# ame frame-stats 1\n# present_s work_ms events\n", file);
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<FrameStatsWriter>(new FrameStatsWriter(file));
}

FrameStatsWriter::~FrameStatsWriter() {
  if (std::fclose(file_) != 0) ok_ = false;
}

std::string FrameStatsWriter::Line(double since_first, double work_seconds, const FrameCounters& before,
                                   const FrameCounters& now) {
  char head[64];
  std::snprintf(head, sizeof head, "%.6f %.3f", since_first, work_seconds * 1000.0);
  std::string line = head;
  // The length with the times alone; if it has not grown by the end, the frame had no events.
  const size_t bare = line.size();
  auto count = [&](const char* name, uint64_t from, uint64_t to) {
    // Totals are unsigned, so subtracting without this test could wrap to a huge count. Saves
    // going from 4 to 6 add " save=2".
    if (to > from) line += " " + std::string(name) + "=" + std::to_string(to - from);
  };
  count("save", before.saves, now.saves);
  // Several loads in one frame (the title, the notice, the stage at start) name the last.
  if (now.loads != before.loads) line += " load=" + (now.screen.empty() ? std::string("?") : now.screen);
  count("prepare", before.prepared, now.prepared);
  count("resample", before.resampled, now.resampled);
  count("track", before.tracks, now.tracks);
  if (line.size() == bare) line += " -";
  return line;
}

void FrameStatsWriter::AfterPresent(double present_seconds, double work_seconds, const FrameCounters& now) {
  if (!started_) {
    started_ = true;
    first_present_ = present_seconds;
  }
  const std::string line = Line(present_seconds - first_present_, work_seconds, last_, now) + "\n";
  // The stream is buffered, so a full disk may show only when a later line forces the buffer out.
  if (std::fputs(line.c_str(), file_) < 0) ok_ = false;
  last_ = now;
}

}  // namespace ame
