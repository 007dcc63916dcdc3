/*
 * Works out folders and file names from environment variables, the binary's location and fixed
 * fallbacks. FindDataRoot tests its candidates on disk, while UserDataDir and DefaultConfigPath
 * only put a path together. Nothing is created or remembered, so each call reads the environment
 * afresh.
 */
#include "app/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace ame {

namespace fs = std::filesystem;

namespace {

bool IsDataRoot(const fs::path& p) {
  // With ec, a missing or unreadable folder gives false instead of an exception.
  std::error_code ec;
  return fs::is_directory(p / "screens", ec) && fs::is_directory(p / "assets", ec);
}

fs::path ExecutableDir(const std::string& argv0) {
  std::error_code ec;
  // The link names the real binary even when the game was found through PATH, where argv0 may be a
  // bare name.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path();
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? std::string(v) : fallback;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }

}  // namespace

std::string FindDataRoot(const std::string& argv0) {
  // Taken as given, without the IsDataRoot test the other candidates must pass.
  if (const char* env = std::getenv("AME_DATA_ROOT"); env != nullptr && *env != '\0') return env;
  const fs::path bin = ExecutableDir(argv0);
  for (const fs::path& candidate : {bin / "data", bin.parent_path() / "share" / "ame", bin.parent_path() / "data"})
    if (IsDataRoot(candidate)) return candidate.string();
#ifdef AME_BUILD_DATA_DIR
  if (IsDataRoot(AME_BUILD_DATA_DIR)) return AME_BUILD_DATA_DIR;
#endif
  // No candidate fitted, so the caller gets a path that may not exist.
  return (bin / "data").string();
}

std::string UserDataDir(const std::string& override_dir) {
  if (!override_dir.empty()) return override_dir;
  return (fs::path(EnvOr("XDG_DATA_HOME", Home() + "/.local/share")) / "ame").string();
}

std::string DefaultConfigPath() {
  return (fs::path(EnvOr("XDG_CONFIG_HOME", Home() + "/.config")) / "ame" / "ame.conf").string();
}

}  // namespace ame
