// Finding the Japanese font the labels are drawn with.
#pragma once

#include <string>

namespace ame {

// The font file to draw Japanese text with. A configured path wins when given (it must
// exist); otherwise fontconfig is asked for "sans-serif:lang=ja" and its best match is
// taken only if it really covers Japanese. Empty with a message that says what to do when
// there is none. `fontconfig_file` replaces the system's fontconfig setup when non-empty.
std::string FindJapaneseFont(const std::string& override_path, std::string* error,
                             const std::string& fontconfig_file = {});

}  // namespace ame
