// The browser build carries its Japanese font in its packed data; there is no fontconfig.
#include <filesystem>

#include "platform/text/font_finder.h"

namespace ame {

namespace {
constexpr const char* kPackedFont = "/data/fonts/ipaexg.ttf";
}

std::string FindJapaneseFont(const std::string& override_path, std::string* error, const std::string&) {
  const std::string path = override_path.empty() ? kPackedFont : override_path;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "the Japanese font '" + path + "' is missing from the site's data";
    return {};
  }
  return path;
}

}  // namespace ame
