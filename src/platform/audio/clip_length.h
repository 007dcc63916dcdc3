// Length of a sound file read from its headers alone, without decoding it or opening a
// sound device: what the silent mixer needs so that a track still ends on time.
#pragma once

#include <string>

namespace ame {

// Seconds of sound in an OGG Vorbis or WAV file; a negative number when the file cannot
// be read or is neither. `error` (optional) says why.
double ReadClipSeconds(const std::string& path, std::string* error = nullptr);

}  // namespace ame
