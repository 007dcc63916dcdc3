// The game binary as a player or CI starts it: the scripted driver's answers, a broken
// config and a broken screen file stop it before it starts, naming the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/script_runner.h"
#include "platform/config/config.h"
#include "support/test_app.h"

namespace ame {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using GameRun = testing::CommandRun;

// Builds one shell command: the assignments stand before the binary and so hold for this run
// alone, which is how a test passes its own AME_DATA_ROOT. The two SDL drivers let the game run
// without a display or a sound device. AME_GAME_BINARY must be a string literal, since it is
// joined to its neighbours at compile time.
GameRun RunGame(const std::string& args, const std::string& env = "") {
  return testing::RunCommand(env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " AME_GAME_BINARY " " + args);
}

std::string WriteFile(const TempDir& dir, const std::string& name, const std::string& text) {
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the path goes to a child process.
  std::ofstream(dir.File(name)) << text;
  return dir.File(name);
}

TEST(DriverTest, AScriptThatHoldsExitsZero) {
  TempDir dir;
  // Two frames follow the tap before the screen is checked, and one follows the clock command, so
  // that the label can take the set time. The absent Botoru key relies on a save folder that no
  // other test shares.
  const std::string script = WriteFile(dir, "ok.ame",
                                       "# comment\n\nexpect screen Title\ntap Start\nframes 2\nexpect screen Ame\n"
                                       "clock 09:41\nframes 1\nexpect text Zikoku \"09:41\"\nexpect store Botoru absent\n");
  const GameRun run = RunGame("--headless --script " + script + " --data-dir " + dir.File("save"));
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(DriverTest, TheFirstFailingLineStopsTheRunWithWhatWasExpectedAndFound) {
  TempDir dir;
  const std::string script =
      WriteFile(dir, "bad.ame", "expect screen Title\n\nexpect screen Ame\nexpect screen Story\n");
  const GameRun run = RunGame("--headless --script " + script + " --data-dir " + dir.File("save"));
  // Status 1 stands for a script that failed while running; the tests of a refused start expect 2.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("bad.ame:3: expect screen: expected \"Ame\", found \"Title\""), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find(":4:"), std::string::npos) << "the run must stop at the first failure";
}

// `press X Y` is a pointer press at a layout point: the title's full-screen control takes
// it; a point off the layout or a word that is no number is refused with the reason.
TEST(DriverTest, PressIsAPointerPressAtALayoutPoint) {
  TempDir dir;
  // 540 960 is the middle of the 1080 x 1920 layout.
  const std::string ok = WriteFile(dir, "ok.ame", "expect screen Title\npress 540 960\nframes 2\nexpect screen Ame\n");
  const GameRun run = RunGame("--headless --script " + ok + " --data-dir " + dir.File("save"));
  EXPECT_EQ(run.status, 0) << run.output;
  struct Case {
    const char* line;
    const char* message;
  };
  // The right edge does not belong to the layout: x = 1080 is refused although the layout is 1080
  // wide. The last two cases differ in kind: "ten" has the right number of words but is no number,
  // while a lone "10" fails on the word count.
  for (const Case& c : {Case{"press 1080 10", "lies outside the 1080 x 1920 layout"},
                        Case{"press -1 10", "lies outside the 1080 x 1920 layout"},
                        Case{"press ten 10", "press: X Y must be numbers in layout units"},
                        Case{"press 10", "unknown command or wrong number of words: press"}}) {
    const std::string bad = WriteFile(dir, "bad.ame", std::string(c.line) + "\n");
    // These runs use a second save folder, apart from the one the successful run has written to.
    const GameRun refused = RunGame("--headless --script " + bad + " --data-dir " + dir.File("save2"));
    EXPECT_EQ(refused.status, 1) << c.line;
    EXPECT_NE(refused.output.find(c.message), std::string::npos) << c.line << ": " << refused.output;
  }
}

TEST(DriverTest, ABadConfigValueNamesTheKeyAndTheGameDoesNotStart) {
  TempDir dir;
  // The bad value stands on the second line, after the section header, hence "ame.conf:2" in the
  // expected message.
  const std::string config = WriteFile(dir, "ame.conf", "[display]\nwindow_width = wide\n");
  // /dev/null serves as an empty script: it holds no line that could fail, so the refusal must
  // come from the config.
  const GameRun run = RunGame("--config " + config + " --headless --script /dev/null --data-dir " + dir.File("save"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("ame.conf:2: display.window_width must be a whole number"), std::string::npos)
      << run.output;
}

TEST(DriverTest, ABrokenScreenFileStopsTheStartNamingFileElementAndProblem) {
  TempDir dir;
  // A copy of the shipped data with one broken screen.
  fs::copy(testing::ShippedDataRoot(), dir.File("data"), fs::copy_options::recursive);
  std::ifstream in(dir.File("data/screens/Title.json"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string from = "\"type\": \"StartMae\"";
  // Checked before the replacement because std::string::replace throws when given npos; if the
  // shipped Title.json changes its spelling, the test stops here with a plain failure.
  ASSERT_NE(text.find(from), std::string::npos);
  // Swapping two letters leaves the JSON well formed, so the file gets through the parser and is
  // refused at the component lookup, where the element's path is known.
  text.replace(text.find(from), from.size(), "\"type\": \"StartMea\"");
  std::ofstream(dir.File("data/screens/Title.json")) << text;
  const std::string script = WriteFile(dir, "s.ame", "expect screen Title\n");
  // The script would pass on an intact Title screen, so the changed component is what stops this
  // run.
  const GameRun run = RunGame("--headless --script " + script + " --data-dir " + dir.File("save"),
                          "AME_DATA_ROOT=" + dir.File("data"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("screens/Title.json: element \"Title/Starter\": unknown component \"StartMea\""),
            std::string::npos)
      << run.output;
}

TEST(DriverTest, TheScreenFilesMustBeTheGamesSevenScreens) {
  struct Case {
    const char* what;
    const char* remove;  // a shipped screen file taken away, or nothing
    const char* add;     // a stray file added, or nothing
    const char* problem;
  };
  // Each case breaks the match between files and screen names in one direction: a name without a
  // file, then a file without a name.
  const Case cases[] = {
      {"a screen without its file", "Story.json", nullptr, "screens/Story.json: missing (the game has a screen of this name)"},
      {"a file that is no screen", nullptr, "Stroy.json", "screens/Stroy.json: no screen of the game has this name"},
  };
  for (const Case& c : cases) {
    // A new folder and a full copy for each case keep the file removed in the first case from
    // being missing in the second as well.
    TempDir dir;
    fs::copy(testing::ShippedDataRoot(), dir.File("data"), fs::copy_options::recursive);
    if (c.remove) fs::remove(dir.File(std::string("data/screens/") + c.remove));
    // The stray file is a copy of a valid screen and Story.json stays in place, so the name is the
    // one thing left to refuse.
    if (c.add) fs::copy_file(dir.File("data/screens/Story.json"), dir.File(std::string("data/screens/") + c.add));
    const GameRun run = RunGame("--headless --script /dev/null --data-dir " + dir.File("save"),
                                "AME_DATA_ROOT=" + dir.File("data"));
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_NE(run.output.find(c.problem), std::string::npos) << c.what << ": " << run.output;
  }
}

// A data folder whose screens are a copy of the shipped ones (the assets are shared).
std::string DataWithScreens(const TempDir& dir) {
  const std::string root = dir.File("data");
  // fs::copy creates the target folder itself but not its parents, so the root has to exist first.
  fs::create_directories(root);
  fs::copy(testing::ShippedDataRoot() + "/screens", root + "/screens", fs::copy_options::recursive);
  // The link target is made absolute because a relative one would be resolved from the folder that
  // holds the link, not from the working directory. Tests must not write below assets: through the
  // link they would change the shipped files.
  fs::create_directory_symlink(fs::absolute(testing::ShippedDataRoot() + "/assets"), root + "/assets");
  return root;
}

// One text replacement in the shipped Title screen: the first occurrence of `from` becomes `to`,
// and `expected` must appear somewhere in the output. `from` has to match the shipped file
// character for character, spaces included.
struct BrokenScreen {
  const char* name;
  std::string from, to;  // in Title.json
  const char* expected;
};

TEST(DriverTest, HostileScreenFilesStopTheStartWithAClearErrorNotACrash) {
  // Stands in for the whole Starter element and keeps its valid component, so that depth is the
  // one thing wrong with it. Its children list is left open here for the loops to fill.
  std::string deep = R"({"name": "Starter", "active": false, "components": [{"type": "StartMae"}], "children": [)";
  constexpr int kLevels = 10000;
  // Each turn opens an object and a list, so 10,000 turns nest 20,000 deep, far past the limit of
  // 64. The next loop closes both per turn and the last "]}" closes Starter, which leaves the
  // brackets balanced.
  for (int i = 0; i < kLevels; ++i) deep += R"({"name": "n", "children": [)";
  for (int i = 0; i < kLevels; ++i) deep += "]}";
  deep += "]}";
  // The sizes pick the layer that must refuse. 1e999 fits no double, so the JSON library itself
  // reports it. 1e300 is a valid double but lies above the float limit of about 3.4e38, so it
  // passes the parser and the element check has to catch it; -1e300 tests the same limit on the
  // negative side.
  const BrokenScreen cases[] = {
      {"a number beyond any double", "\"pos\": [0, 300]", "\"pos\": [1e999, 300]",
       "screens/Title.json: not valid JSON: [json.exception.out_of_range.406] number overflow"},
      {"a number beyond any float", "\"pos\": [0, 300]", "\"pos\": [1e300, 300]",
       "screens/Title.json: element \"Title/TitleText\": \"pos\" must be [x, y]"},
      {"a colour beyond any float", "\"text\": {\"value\": \"雨\", \"size\": 300}",
       "\"text\": {\"value\": \"雨\", \"size\": 300}, \"color\": [1, 1, -1e300]",
       "screens/Title.json: element \"Title/TitleText\": \"color\" must be [r, g, b] or [r, g, b, a]"},
      {"children nested 10,000 deep", R"({"name": "Starter", "active": false, "components": [{"type": "StartMae"}]})",
       deep, "screens/Title.json: lists and objects nested more than 64 deep"},
  };
  for (const BrokenScreen& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string data = DataWithScreens(dir);
    std::ifstream in(data + "/screens/Title.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    // With the copy removed, the write below creates a new file and does not depend on the
    // permissions that the copy took over from the shipped one.
    fs::remove(data + "/screens/Title.json");
    std::ofstream(data + "/screens/Title.json") << text;
    const std::string script = WriteFile(dir, "s.ame", "expect screen Title\n");
    const GameRun run = RunGame("--headless --script " + script + " --data-dir " + dir.File("save"), "AME_DATA_ROOT=" + data);
    EXPECT_EQ(run.status, 2) << run.output.substr(0, 2000);
    // The search covers the whole output; the cut to 2,000 characters only keeps a failure message
    // readable.
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output.substr(0, 2000);
  }
}

// Start-up refuses what cannot be right, before the game starts, with exit status 2.
TEST(DriverTest, FoldersForFilesAndEndpointsThatCannotCarryTheKeyAreRefusedAtStart) {
  TempDir dir;
  fs::create_directories(dir.File("folder"));
  // A script that would pass by itself, so a status of 2 comes from the option under test.
  const std::string script = WriteFile(dir, "ok.ame", "expect screen Title\n");
  const std::string save = " --data-dir " + dir.File("save");
  struct Case {
    const char* name;
    std::string args;
    std::string expected;
  };
  // The first ftp case has a loopback host, where http would be accepted, and so shows that the
  // scheme is checked even there. The address with a space is in single quotes for the shell;
  // without them it would arrive as two arguments.
  const Case cases[] = {
      {"a folder as the config", "--config " + dir.File("folder") + " --headless --script " + script + save,
       "folder: is a folder, not a config file"},
      {"a folder as the script", "--headless --script " + dir.File("folder") + save,
       "--script " + dir.File("folder") + " is a folder, not a script file"},
      {"an ftp endpoint on loopback", "--ranking-endpoint ftp://127.0.0.1:8787 --headless --script " + script + save,
       "ranking.endpoint must be an https:// address, or http:// on a loopback address"},
      {"an ftp endpoint", "--ranking-endpoint ftp://ranking.example.com --headless --script " + script + save,
       "ranking.endpoint must be an https:// address"},
      {"an endpoint with a space", "--ranking-endpoint 'https://ranking.example.com/a b' --headless --script " + script + save,
       "ranking.endpoint must not contain spaces"},
      {"an endpoint without a host", "--ranking-endpoint https:// --headless --script " + script + save,
       "ranking.endpoint not a valid address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GameRun run = RunGame(c.args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
}

TEST(DriverTest, AConfigFileThatBeginsWithAByteOrderMarkIsRead) {
  TempDir dir;
  // The three bytes EF BB BF are the UTF-8 byte order mark. They must be dropped before the first
  // line is parsed, or the section header would not begin with "[".
  const std::string config = WriteFile(dir, "ame.conf", "\xEF\xBB\xBF[display]\nwindow_width = 600\n");
  const std::string script = WriteFile(dir, "ok.ame", "expect screen Title\n");
  const GameRun run = RunGame("--config " + config + " --headless --script " + script + " --data-dir " + dir.File("save"));
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(DriverTest, UnknownOptionsAreRefused) {
  const GameRun run = RunGame("--fullscreen");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("unknown option --fullscreen"), std::string::npos) << run.output;
}

TEST(ScriptLineTest, QuotedTextKeepsSpacesAndDecodesEscapes) {
  std::vector<std::string> words;
  std::string error;
  // In the raw literal \n is a backslash and a letter, as a script file holds it; the expected
  // word below has real line breaks, so the decoding is the splitter's work. The trailing comment
  // must yield no word.
  ASSERT_TRUE(SplitScriptLine(R"(expect text Point "0\n――\n500" # trailing comment)", &words, &error));
  EXPECT_EQ(words, (std::vector<std::string>{"expect", "text", "Point", "0\n――\n500"}));
  ASSERT_TRUE(SplitScriptLine(R"(expect log "say \"hi\" now")", &words, &error));
  EXPECT_EQ(words.back(), "say \"hi\" now");
  // A quote left open makes the call return false and sets the error text.
  EXPECT_FALSE(SplitScriptLine(R"(expect text A "open)", &words, &error));
  EXPECT_EQ(error, "unterminated quoted text");
}

struct ConfigCase {
  const char* text;
  const char* expected_error;  // empty: the file is accepted
};

TEST(ConfigTest, FilesAreReadOverTheDefaultsAndBadValuesNameTheirKey) {
  const ConfigCase cases[] = {
      {"# nothing\n", ""},
      {"[web]\nprofile_url = https://example.org/me\n", ""},
      {"[ranking]\nendpoint = http://127.0.0.1:9000\n", ""},
      {"[debug]\ncontrols = yes\n", ""},
      {"[web]\nprofile_uri = https://x\n", "c.conf:2: unknown key web.profile_uri"},
      {"[web]\nprivacy_url = javascript:alert(1)\n", "web.privacy_url must be an http:// or https:// address"},
      {"[ranking]\nendpoint = http://ranking.example.org\n", "ranking.endpoint must be https:// unless"},
      {"[ranking]\nendpoint = http://127.0.0.1.example.org/\n", "ranking.endpoint must be https:// unless"},
      {"[ranking]\nendpoint = http://127.0.0.1@example.org/\n", "ranking.endpoint must be https:// unless"},
      {"[ranking]\nendpoint = http://localhost:8787/\n", ""},
      {"[ranking]\nendpoint = http://[::1]:8787\n", ""},
      {"[display]\nwindow_height = 10\n", "display.window_height must be a whole number from 240"},
      {"[ads]\nvideo = sometimes\n", "ads.video must be one of supported unsupported nostock fail"},
      {"[debug\ncontrols = yes\n", "c.conf:1: a section header must end with ]"},
      {"[debug]\ncontrols\n", "c.conf:2: expected key = value"},
      {"\xEF\xBB\xBF[display]\nwindow_width = 600\n", ""},
      {"\xEF\xBB\xBF# a comment after the mark\n", ""},
      {"[display]\n\xEF\xBB\xBFwindow_width = 600\n", "c.conf:2: unknown key display.\xEF\xBB\xBFwindow_width"},
  };
  for (const ConfigCase& c : cases) {
    TempDir dir;
    const std::string path = WriteFile(dir, "c.conf", c.text);
    // A new Config for each case starts from the defaults, so values read from an earlier file
    // cannot carry over.
    Config config;
    std::string error;
    const bool ok = LoadConfigFile(path, &config, &error);
    if (std::string(c.expected_error).empty()) {
      EXPECT_TRUE(ok) << c.text << " -> " << error;
    } else {
      EXPECT_FALSE(ok) << c.text;
      // Only a part of the message has to match, so a case can leave out the file name or the end
      // of a range.
      EXPECT_NE(error.find(c.expected_error), std::string::npos) << c.text << " -> " << error;
      EXPECT_EQ(config.profile_url, Config{}.profile_url) << "a bad file changes nothing";
    }
  }
}

TEST(ConfigTest, TheShippedExampleConfigIsValid) {
  Config config;
  std::string error;
  // The example is read from the source tree. As unknown keys and bad values are errors, renaming
  // a key or narrowing a range in the loader makes this fail until the example follows.
  EXPECT_TRUE(LoadConfigFile(std::string(AME_SOURCE_DIR) + "/config/ame.conf.example", &config, &error)) << error;
}

}  // namespace
}  // namespace ame
