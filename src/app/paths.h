// Where the game finds its data (screens, assets) and keeps the player's save.
#pragma once

#include <string>

namespace ame {

// The folder holding screens/ and assets/: $AME_DATA_ROOT, else next to the binary
// (<bin>/data, as in the build folder), else the installed share/ame, else the build's.
std::string FindDataRoot(const std::string& argv0);

// The player's save folder: --data-dir if given, else $XDG_DATA_HOME/ame, else
// ~/.local/share/ame.
std::string UserDataDir(const std::string& override_dir);

// The default config file: $XDG_CONFIG_HOME/ame/ame.conf or ~/.config/ame/ame.conf.
std::string DefaultConfigPath();

}  // namespace ame
