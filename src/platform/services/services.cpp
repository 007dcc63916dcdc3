#include "platform/services/services.h"

#include <spawn.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

extern char** environ;

namespace ame {

// The standard library's uniform_int_distribution maps the generator's numbers differently
// in each library (the desktop's libstdc++ and the browser build's libc++), so one seed would
// draw different rain, fairies and tracks in each. The mapping is ours: a 64-bit product
// with rejection (Lemire's method), the one libstdc++ uses for a 32-bit generator, so the
// desktop keeps every draw it made before.
int Random::Range(int min, int max) {
  if (max <= min) return min;
  const uint32_t range = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(engine_())) * range;
  uint32_t low = static_cast<uint32_t>(product);
  if (low < range) {
    const uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      product = static_cast<uint64_t>(static_cast<uint32_t>(engine_())) * range;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(product >> 32));
}

void Log::Line(std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(text);
  }
  if (echo_) std::cerr << "[ame] " << text << '\n';
  Write(text);
}

bool Log::Contains(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& line : lines_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> Log::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

FileLog::FileLog(const std::string& path) { file_ = std::fopen(path.c_str(), "a"); }

FileLog::~FileLog() {
  if (file_) std::fclose(file_);
}

void FileLog::Write(std::string_view text) {
  if (!file_) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void XdgBrowser::Open(const std::string& url) {
#ifdef __EMSCRIPTEN__
  // In the browser build the page opens the address in a new tab.
  MAIN_THREAD_EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
  return;
#endif
  // The address is one argument of xdg-open: no shell ever sees it.
  char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
  // Reap it in the background so that no zombie is left; the game does not wait.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace ame
