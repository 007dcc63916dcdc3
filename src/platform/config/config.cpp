/*
 * Reads a settings file into a Config through one table that maps each "section.key" name to a
 * setter. LoadConfigFile parses line by line into a copy, lets the matching setter check and store
 * each value, then has ValidateConfig judge the whole. The caller's Config is replaced only when
 * all of that succeeds, so a failed load leaves it as it was. ConfigKeys lists the same table, so
 * a new row appears there by itself.
 */
#include "platform/config/config.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <algorithm>

namespace ame {

namespace {

// The carriage return is stripped too, so files with Windows line ends read the same. Blank text
// gives an empty string.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

using Setter = std::function<bool(Config&, const std::string&, std::string*)>;

// Makes a setter tied to one Config member. A setter returns false and fills its last argument
// when it refuses a value; this one takes any text, even empty, and leaves that argument alone.
Setter Text(std::string Config::*field) {
  return [field](Config& c, const std::string& v, std::string*) {
    c.*field = v;
    return true;
  };
}

// The list is captured by value because the setter outlives the call that made it. Matching is
// exact, including case.
Setter Choice(std::string Config::*field, std::vector<std::string> allowed) {
  return [field, allowed](Config& c, const std::string& v, std::string* why) {
    for (const auto& a : allowed)
      if (v == a) {
        c.*field = v;
        return true;
      }
    *why = "must be one of";
    for (const auto& a : allowed) *why += " " + a;
    return false;
  };
}

Setter Url(std::string Config::*field) {
  return [field](Config& c, const std::string& v, std::string* why) {
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    if (v.rfind("https://", 0) != 0 && v.rfind("http://", 0) != 0) {
      *why = "must be an http:// or https:// address";
      return false;
    }
    if (v.find_first_of(" \t\"'<>\\") != std::string::npos) {
      *why = "must not contain spaces, quotes or backslashes";
      return false;
    }
    c.*field = v;
    return true;
  };
}

Setter Int(int Config::*field, int min, int max) {
  return [field, min, max](Config& c, const std::string& v, std::string* why) {
    int n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Parsing stops at the first character that is not part of the number, so "540px" yields 540
    // but leaves `end` short of the text's end and is refused. A number too large for int sets
    // `ec`.
    if (ec != std::errc() || end != v.data() + v.size() || n < min || n > max) {
      *why = "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
      return false;
    }
    c.*field = n;
    return true;
  };
}

Setter Flag(bool Config::*field) {
  return [field](Config& c, const std::string& v, std::string* why) {
    if (v == "true" || v == "yes" || v == "on") c.*field = true;
    else if (v == "false" || v == "no" || v == "off") c.*field = false;
    else {
      *why = "must be true or false";
      return false;
    }
    return true;
  };
}

const std::map<std::string, Setter>& Setters() {
  // Built on the first call and shared afterwards. Each name must have the form LoadConfigFile
  // composes: section, dot, key.
  static const std::map<std::string, Setter> table = {
      {"web.profile_url", Url(&Config::profile_url)},
      {"web.privacy_url", Url(&Config::privacy_url)},
      {"web.store_url", Url(&Config::store_url)},
      {"ads.banner_bottom_id", Text(&Config::banner_bottom_id)},
      {"ads.banner_top_id", Text(&Config::banner_top_id)},
      {"ads.video_game_id", Text(&Config::video_game_id)},
      {"ads.banner_fill", Choice(&Config::banner_fill, {"fill", "fail"})},
      {"ads.video", Choice(&Config::video_mode, {"supported", "unsupported", "nostock", "fail"})},
      {"ranking.endpoint", Url(&Config::ranking_endpoint)},
      {"ranking.app_key", Text(&Config::ranking_app_key)},
      {"display.font", Text(&Config::font)},
      {"display.window_width", Int(&Config::window_width, 135, 7680)},
      {"display.window_height", Int(&Config::window_height, 240, 7680)},
      {"display.renderer", Choice(&Config::renderer, {"auto", "gpu", "software"})},
      {"debug.controls", Flag(&Config::debug_controls)},
  };
  return table;
}

// An IPv4 literal in 127.0.0.0/8: four decimal parts, the first 127.
bool IsLoopbackIpv4(const std::string& host) {
  int parts = 0;
  size_t i = 0;
  // The bound includes size() so that a trailing dot is seen: "127.0.0.1." yields an empty fifth
  // part and is refused.
  while (i <= host.size()) {
    const size_t dot = host.find('.', i);
    const std::string part = host.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    // At most three digits also keeps std::stoi from overflowing and throwing.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const int value = std::stoi(part);
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    if (dot == std::string::npos) break;
    i = dot + 1;
  }
  return parts == 4;
}

bool IsLoopbackHost(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return false;
  const std::string rest = url.substr(start + 3);
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string::npos) return false;  // no user info in our addresses
  std::string host;
  // A bracketed IPv6 host keeps its brackets and inner colons; any other host ends at the first
  // colon, so "localhost:8787" gives "localhost".
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return host == "localhost" || host == "[::1]" || IsLoopbackIpv4(host);
}

}  // namespace

bool LoadConfigFile(const std::string& path, Config* config, std::string* error) {
  std::error_code ec;
  // Tested first because some systems let a folder be opened as a stream. A missing path is not a
  // folder and fails at the open below.
  if (std::filesystem::is_directory(path, ec)) {
    *error = path + ": is a folder, not a config file";
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  Config next = *config;
  std::string section;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Some editors begin a UTF-8 file with a byte-order mark.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    const std::string where = path + ":" + std::to_string(number) + ": ";
    const std::string t = Trim(line);
    // Comments are known only by a line's first character; a # further on belongs to the value.
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[') {
      if (t.back() != ']') {
        *error = where + "a section header must end with ]";
        return false;
      }
      section = Trim(t.substr(1, t.size() - 2));
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos) {
      *error = where + "expected key = value";
      return false;
    }
    // Before any header the key is used as written, so "display.font = x" there equals "font = x"
    // under [display].
    const std::string key = (section.empty() ? "" : section + ".") + Trim(t.substr(0, eq));
    std::string value = Trim(t.substr(eq + 1));
    // One pair of quotes comes off after trimming, so a quoted value can keep spaces at its ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    auto it = Setters().find(key);
    if (it == Setters().end()) {
      *error = where + "unknown key " + key;
      return false;
    }
    std::string why;
    // A key given twice is simply set twice, and the later line wins.
    if (!it->second(next, value, &why)) {
      *error = where + key + " " + why + " (got \"" + value + "\")";
      return false;
    }
  }
  // getline ends the loop at the end of the file and on a read error alike; bad() tells the error
  // apart.
  if (in.bad()) {
    *error = path + ": cannot be read";
    return false;
  }
  // Judges defaults and file values together, so the endpoint and key are checked even when the
  // file sets neither.
  if (!ValidateConfig(next, error)) {
    *error = path + ": " + *error;
    return false;
  }
  *config = next;
  return true;
}

bool ValidateConfig(const Config& config, std::string* error) {
  const std::string& endpoint = config.ranking_endpoint;
  // Stricter than the Url setter, which lets most control characters through. As plain signed
  // chars, bytes above 0x7f would be negative and count as control characters.
  const bool odd_character = std::any_of(endpoint.begin(), endpoint.end(), [](unsigned char c) {
    return c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\';
  });
  if (odd_character) {
    *error = "ranking.endpoint must not contain spaces, quotes, backslashes or control characters (got \"" + endpoint +
             "\")";
    return false;
  }
  // The app key travels in a header: only loopback may see it in the clear.
  const bool https = endpoint.rfind("https://", 0) == 0;
  const bool http = endpoint.rfind("http://", 0) == 0;
  if (!https && !http) {
    *error = "ranking.endpoint must be an https:// address, or http:// on a loopback address (got \"" + endpoint + "\")";
    return false;
  }
  if (!https && !IsLoopbackHost(endpoint)) {
    *error = "ranking.endpoint must be https:// unless it is a loopback address (got \"" + config.ranking_endpoint +
             "\")";
    return false;
  }
  if (config.ranking_app_key.empty() || config.ranking_app_key.find_first_of("\r\n") != std::string::npos) {
    *error = "ranking.app_key must be a non-empty single line";
    return false;
  }
  return true;
}

std::vector<std::string> ConfigKeys() {
  std::vector<std::string> keys;
  // The map is sorted, so the keys come out in alphabetical order.
  for (const auto& [k, v] : Setters()) keys.push_back(k);
  return keys;
}

}  // namespace ame
