/*
 * Picks the font file for Japanese text, either the configured path or fontconfig's best match.
 * The fontconfig route runs in a fixed order: load a configuration, parse the pattern, apply
 * substitutions, match, then check the match's file and language coverage. Each failure returns an
 * empty path and, if the caller passed `error`, a message for the user. Fontconfig objects are
 * held by unique_ptr, so the early returns release them.
 */
#include "platform/text/font_finder.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>

namespace ame {

namespace {

// Also quoted in the error messages, so they keep naming what was really asked for.
constexpr const char* kPattern = "sans-serif:lang=ja";

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ConfigFree {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;
using ConfigPtr = std::unique_ptr<FcConfig, ConfigFree>;

// `error` may be null, in which case the text is dropped.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::string FindJapaneseFont(const std::string& override_path, std::string* error,
                             const std::string& fontconfig_file) {
  // A configured path is final: if it is missing there is no fallback to fontconfig, so a typo
  // gets reported instead of hidden. Its Japanese coverage is not checked.
  if (!override_path.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(override_path, ec)) {
      SetError(error, "the configured font '" + override_path + "' does not exist or is not a file");
      return {};
    }
    return override_path;
  }

  // Declared before the patterns so that it is destroyed after them. It stays empty when the
  // process-wide configuration is used, which is not ours to destroy.
  ConfigPtr own_config;
  FcConfig* config = nullptr;  // nullptr: the process-wide current configuration
  if (!fontconfig_file.empty()) {
    own_config.reset(FcConfigCreate());
    if (!own_config ||
        !FcConfigParseAndLoad(own_config.get(), reinterpret_cast<const FcChar8*>(fontconfig_file.c_str()), FcTrue) ||
        !FcConfigBuildFonts(own_config.get())) {
      SetError(error, "could not read the fontconfig setup '" + fontconfig_file + "'");
      return {};
    }
    config = own_config.get();
  } else if (!FcInit()) {
    SetError(error, "fontconfig could not start, so no Japanese font can be found; set a font path in the config");
    return {};
  }

  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(kPattern)));
  if (!pattern) {
    SetError(error, std::string("fontconfig rejected the pattern ") + kPattern);
    return {};
  }
  // FcFontMatch expects both substitutions to have been made first: the configuration's rules,
  // then defaults for whatever is still unset.
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));

  const std::string advice =
      "install a Japanese font (for example the Debian package fonts-ipaexfont-gothic) or set a font path in the config";
  if (!match) {
    SetError(error, std::string("no font matches ") + kPattern + "; " + advice);
    return {};
  }
  FcChar8* file = nullptr;
  // The string belongs to `match`, so it must not be freed here; `path` below takes a copy.
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
    SetError(error, std::string("the font matching ") + kPattern + " has no file; " + advice);
    return {};
  }
  const std::string path(reinterpret_cast<const char*>(file));
  // fontconfig always answers with something; a Latin-only fallback is no answer for us.
  FcLangSet* langs = nullptr;
  // Only FcLangEqual is accepted; a result that reports a different territory or language counts
  // as not covering Japanese. The language set also belongs to `match`.
  if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &langs) != FcResultMatch || langs == nullptr ||
      FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangEqual) {
    SetError(error, "no Japanese font found: fontconfig's best match for " + std::string(kPattern) + " is '" + path +
                        "', which does not cover Japanese; " + advice);
    return {};
  }
  std::error_code ec;
  // Fontconfig can answer from its cache, which may still list a file that has since been removed.
  if (!std::filesystem::is_regular_file(path, ec)) {
    SetError(error, "the Japanese font '" + path + "' that fontconfig names cannot be read; " + advice);
    return {};
  }
  return path;
}

}  // namespace ame
