/*
 * Passes the engine the table name of a Screen value, and checks that table against a list of
 * screen files in both directions.
 */
#include "core/screens.h"

#include <algorithm>

#include "core/game.h"

namespace ame {

void LoadScreen(Game& game, Screen screen) { game.engine.LoadScreen(std::string(ScreenName(screen))); }

void PrepareScreenAhead(Game& game, Screen screen) { game.engine.PrepareScreenAhead(std::string(ScreenName(screen))); }

// Expects bare names, since the messages add folder and extension; matching is exact, so "title"
// would give two problems: "Title" missing and "title" unknown.
std::vector<std::string> CheckScreenFiles(const std::vector<std::string>& file_names) {
  std::vector<std::string> problems;
  for (std::string_view name : kScreenNames)
    if (std::find(file_names.begin(), file_names.end(), name) == file_names.end())
      problems.push_back("screens/" + std::string(name) + ".json: missing (the game has a screen of this name)");
  for (const std::string& file : file_names)
    if (std::find(kScreenNames.begin(), kScreenNames.end(), file) == kScreenNames.end())
      problems.push_back("screens/" + file + ".json: no screen of the game has this name");
  return problems;
}

}  // namespace ame
