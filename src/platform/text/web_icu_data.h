// ICU's data in the browser build: a cut-down archive in the packed data, handed to ICU
// before its first use (the build has no data library linked in).
#pragma once

#include <string>

namespace ame {

// Reads the archive at `path` and gives it to ICU; false with the reason otherwise.
bool LoadIcuData(const std::string& path, std::string* error);

}  // namespace ame
