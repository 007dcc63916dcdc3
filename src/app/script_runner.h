// The scripted driver: runs the real game with a fixed frame time and executes one
// command a line (wait, tap, expect, screenshot, ...). The first failing line stops the
// run with its line number, what was expected and what was found.
#pragma once

#include <string>
#include <vector>

namespace ame {

class GameApp;

struct ScriptResult {
  bool ok = true;
  int line = 0;         // the failing line, 1-based
  std::string message;  // "file:line: what was expected, what was found"
};

class ScriptRunner {
 public:
  ScriptRunner(GameApp& app, float dt) : app_(app), dt_(dt) {}
  ScriptResult RunFile(const std::string& path);
  ScriptResult RunText(const std::string& text, const std::string& name);
  // One command already split into words: empty on success, else what failed. For drivers
  // that run a script a piece at a time (the browser build, between page frames).
  std::string RunCommand(const std::vector<std::string>& words) { return RunLine(words); }

 private:
  // Empty on success, else the failure without the location.
  std::string RunLine(const std::vector<std::string>& words);
  void RunFrames(int count);
  std::string Expect(const std::vector<std::string>& words);

  GameApp& app_;
  float dt_;
};

// Splits a script line into words; "quoted text" is one word with \n, \" and \\ decoded.
// False with a message for an unterminated quote.
bool SplitScriptLine(const std::string& line, std::vector<std::string>* words, std::string* error);

}  // namespace ame
