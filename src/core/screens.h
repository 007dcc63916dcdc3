// The game's seven screens. Every screen change goes through this table, so a misspelt
// screen cannot compile; at start-up the table is checked against the screen files.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ame {

struct Game;

enum class Screen { Title, Title2, Ame, Ame2, G2, Story, Error };

inline constexpr std::array<std::string_view, 7> kScreenNames = {"Title", "Title2", "Ame", "Ame2",
                                                                 "G2",    "Story",  "Error"};

constexpr std::string_view ScreenName(Screen screen) { return kScreenNames[static_cast<size_t>(screen)]; }

// Requests the screen for the next frame (the code that asks runs on to its end).
void LoadScreen(Game& game, Screen screen);
// The screen will be loaded after a fade: its pictures are made ready in the meantime.
void PrepareScreenAhead(Game& game, Screen screen);

// Problems with the screen files found: a screen of the table without a file, or a file
// that is no screen of the table. Empty when they agree.
std::vector<std::string> CheckScreenFiles(const std::vector<std::string>& file_names);

}  // namespace ame
