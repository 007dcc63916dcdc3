// Sound in the browser build: music and long loops are not packed with the page but kept
// beside it and fetched when they first play. Until a clip has arrived its voice counts as
// playing and starts as soon as the clip is in; a clip that cannot be fetched stays silent.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace ame {

// Wraps `inner`. Files missing or empty under `packed_root` are fetched from `url_root` + the same
// relative path, written where they were looked for, then loaded by `inner`.
std::unique_ptr<AudioBackend> MakeWebFetchingAudioBackend(std::unique_ptr<AudioBackend> inner,
                                                          std::string packed_root, std::string url_root);

}  // namespace ame
