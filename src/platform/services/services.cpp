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

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(engine_);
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
