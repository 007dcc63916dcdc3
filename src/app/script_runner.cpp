/*
 * Runs a text script against the live game, one command per line, and stops at the first failure.
 * RunFile loads the text, RunText splits each line with SplitScriptLine and hands the words to
 * RunLine, which passes `expect` lines on to Expect. Both report by string: empty means success,
 * anything else is the error, to which RunText adds the script's name and line. The game moves
 * only when a command calls Frame; commands that act as the player run one frame themselves, so
 * the next line sees the effect. The `dt` command changes the step for the lines after it.
 */
#include "app/script_runner.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/game_app.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"

namespace ame {

namespace {

// Keeps an error on one line and shows where the text ends: a newline becomes \n and a quote \",
// while a backslash is left as it is.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out + "\"";
}

// The whole word has to be a number: "1.5s" fails because strtod stops at the s. "inf", "nan" and
// an overflow such as 1e999 are refused as not finite. `out` may be overwritten even when this
// returns false.
bool ParseFloat(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(*out);
}

// Decimal whole numbers only, so "1.5" fails at the dot. A number too large for long long comes
// back as that type's limit, still with true.
bool ParseInt(const std::string& s, long long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtoll(s.c_str(), &end, 10);
  return end == s.c_str() + s.size();
}

// Nine significant digits are enough to tell any two floats apart, so a failed comparison never
// prints two equal numbers for different floats: 0.1f shows as 0.100000001, while 2 stays 2.
std::string Fmt(double v) {
  std::ostringstream o;
  o.precision(9);
  o << v;
  return o.str();
}

// The first control at or below an element (the element itself first).
Element* ControlOf(Element* e) {
  // A hidden or dead element ends the search of its whole branch, so a control inside it is not
  // found.
  if (e == nullptr || e->dead() || !e->ActiveInHierarchy()) return nullptr;
  if (e->IsControl()) return e;
  for (auto& child : e->children())
    if (Element* c = ControlOf(child.get())) return c;
  return nullptr;
}

// Searches depth first, a parent before its children, and returns the first match in tree order.
// Both press handlers and a slider's change handler count. Hidden and dead branches are skipped,
// so a handler on a hidden button is reported as absent.
Element* FirstWithHandler(Element* e, const std::string& handler) {
  if (e == nullptr || e->dead() || !e->ActiveInHierarchy()) return nullptr;
  if (e->RunsOnPress(handler) || e->on_change == handler) return e;
  for (auto& child : e->children())
    if (Element* c = FirstWithHandler(child.get(), handler)) return c;
  return nullptr;
}

}  // namespace

// Splits at blanks, with double quotes around words that contain them: `tap "Main Menu" # go`
// gives `tap` and `Main Menu`. Quotes and # have their meaning only where a word begins, so `a#b`
// is one word, and `""` gives an empty word.
bool SplitScriptLine(const std::string& line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    // A carriage return counts as a blank, so a script with Windows line ends reads the same.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          const char n = line[i++];
          // \n becomes a newline and any other escaped character stands for itself, which is how a
          // quote or a backslash gets into quoted text.
          word += n == 'n' ? '\n' : n;
        } else {
          word += c;
        }
      }
      if (!closed) {
        *error = "unterminated quoted text";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words->push_back(std::move(word));
  }
  return true;
}

ScriptResult ScriptRunner::RunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Line number 0 says that no line was reached.
  if (!in) return {false, 0, path + ": cannot be read"};
  std::stringstream text;
  text << in.rdbuf();
  return RunText(text.str(), path);
}

// Blank and comment lines are counted too, so the number in an error matches an editor's. What the
// lines before a failure did to the game stays done.
ScriptResult ScriptRunner::RunText(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::vector<std::string> words;
    std::string error;
    if (!SplitScriptLine(line, &words, &error)) return {false, number, name + ":" + std::to_string(number) + ": " + error};
    if (words.empty()) continue;
    error = RunLine(words);
    if (!error.empty()) return {false, number, name + ":" + std::to_string(number) + ": " + error};
  }
  return {};
}

void ScriptRunner::RunFrames(int count) {
  for (int i = 0; i < count; ++i) app_.Frame(dt_);
}

// A command matches by its name and its exact number of words; with the wrong number it falls
// through to the error at the end. `w` must hold at least one word, which RunText ensures by
// skipping empty lines.
std::string ScriptRunner::RunLine(const std::vector<std::string>& w) {
  Engine& engine = app_.engine();
  const std::string& cmd = w[0];
  auto need = [&](size_t n) { return w.size() == n; };
  if (cmd == "wait" && need(2)) {
    double seconds = 0;
    if (!ParseFloat(w[1], &seconds) || seconds < 0) return "wait: bad number of seconds " + Quote(w[1]);
    // Counts game time, not real time, and rounds up to whole frames: at 1/60 s a frame, `wait
    // 0.05` takes 3 and `wait 0.06` takes 4. The small slack below keeps rounding in the summed
    // time from adding one more. `wait 0` runs no frame.
    const double target = engine.time() + seconds;
    while (engine.time() < target - 1e-7) app_.Frame(dt_);
    return {};
  }
  if (cmd == "frames" && need(2)) {
    long long n = 0;
    if (!ParseInt(w[1], &n) || n < 0) return "frames: bad count " + Quote(w[1]);
    RunFrames(static_cast<int>(n));
    return {};
  }
  if (cmd == "dt" && need(2)) {
    double dt = 0;
    if (!ParseFloat(w[1], &dt) || dt <= 0 || dt > 10) return "dt: must be a number of seconds above 0";
    dt_ = static_cast<float>(dt);
    return {};
  }
  if (cmd == "settle" && need(1)) {
    // The limit is in real time because the frames here have zero length: game time stands still
    // and could never reach a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine.HasPendingWork() && std::chrono::steady_clock::now() < deadline) {
      // Deliver what has arrived so far without advancing game time.
      app_.Frame(0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The loop ends either with the work done or with the time used up; asking again tells which.
    // One more zero-length frame then follows the finished work.
    if (engine.HasPendingWork()) return "settle: service work still pending after 10 s";
    app_.Frame(0.0f);
    return {};
  }
  if (cmd == "tap" && need(2)) {
    Element* target = engine.FindPath(w[1]);
    if (target == nullptr) return "tap: no element " + Quote(w[1]) + " on screen " + Quote(engine.screen_name());
    if (!target->ActiveInHierarchy()) return "tap: " + Quote(w[1]) + " is hidden";
    // The path may name a container: the press goes to the first active control at or below it,
    // chosen by the tree and not by position as `press` does.
    Element* control = ControlOf(target);
    if (control == nullptr) return "tap: " + Quote(w[1]) + " has no control";
    engine.Press(control);
    RunFrames(1);
    return {};
  }
  if (cmd == "press" && need(3)) {
    // A pointer press at a layout point, routed as the window's mouse press is.
    double x = 0, y = 0;
    if (!ParseFloat(w[1], &x) || !ParseFloat(w[2], &y)) return "press: X Y must be numbers in layout units";
    // The far edges are outside: x may be 1079.9 but not 1080.
    if (x < 0 || y < 0 || x >= kLayoutWidth || y >= kLayoutHeight)
      return "press: (" + Fmt(x) + ", " + Fmt(y) + ") lies outside the 1080 x 1920 layout";
    engine.PressAt({static_cast<float>(x), static_cast<float>(y)});
    RunFrames(1);
    return {};
  }
  if (cmd == "tap-handler" && need(2)) {
    // The survivors are searched before the screen, so if both have an active control with this
    // handler, the survivor's is pressed.
    Element* control = nullptr;
    for (auto& s : engine.survivors())
      if (!control) control = FirstWithHandler(s.get(), w[1]);
    if (!control) control = FirstWithHandler(engine.screen_root(), w[1]);
    if (control == nullptr) return "tap-handler: no active control runs " + Quote(w[1]);
    engine.Press(control);
    RunFrames(1);
    return {};
  }
  if (cmd == "slide" && need(3)) {
    // Moves a slider as a player's drag would, change handler included, in one frame.
    Element* target = engine.FindPath(w[1]);
    double value = 0;
    if (!ParseFloat(w[2], &value)) return "slide: bad value " + Quote(w[2]);
    if (target == nullptr || target->slider() == nullptr) return "slide: no slider " + Quote(w[1]);
    if (!target->ActiveInHierarchy()) return "slide: " + Quote(w[1]) + " is hidden";
    engine.SetSliderValue(target, static_cast<float>(value));
    RunFrames(1);
    return {};
  }
  if (cmd == "key" && need(2)) {
    if (w[1] != "space") return "key: only space is known";
    engine.PressJump();
    RunFrames(1);
    return {};
  }
  if (cmd == "expect") return Expect(w);
  if (cmd == "store" && w.size() == 5 && w[1] == "set") {
    ProgressStore& store = app_.store();
    if (w[3] == "int") {
      long long n = 0;
      // Checked before the cast, which would otherwise change the value; a number that ParseInt
      // cut to its limit is refused here too.
      if (!ParseInt(w[4], &n) || n < INT32_MIN || n > INT32_MAX) return "store set: bad integer " + Quote(w[4]);
      store.SetInt(w[2], static_cast<int>(n));
    } else if (w[3] == "float") {
      double v = 0;
      if (!ParseFloat(w[4], &v)) return "store set: bad number " + Quote(w[4]);
      store.SetFloat(w[2], static_cast<float>(v));
    } else if (w[3] == "text") {
      store.SetText(w[2], w[4]);
    } else {
      return "store set: type must be int, float or text";
    }
    // Saves at once, but runs no frame, so several values can be set before the game takes its
    // next step.
    store.Save();
    return {};
  }
  if (cmd == "display" && w.size() == 7 && w[1] == "safe-area" && w[3] == "screen" && w[5] == "scale") {
    long long safe = 0, screen = 0;
    double scale = 0;
    if (!ParseInt(w[2], &safe) || !ParseInt(w[4], &screen) || !ParseFloat(w[6], &scale))
      return "display: expected display safe-area PIXELS screen PIXELS scale FACTOR";
    if (!app_.fixed_display()) return "display: only with the scripted display";
    app_.fixed_display()->Set(static_cast<int>(safe), static_cast<int>(screen), static_cast<float>(scale));
    return {};
  }
  if (cmd == "clock" && need(2)) {
    if (!app_.fixed_time_text()) return "clock: only with the scripted clock";
    app_.fixed_time_text()->Set(w[1]);
    return {};
  }
  if (cmd == "screenshot" && need(2)) {
    if (app_.renderer() == nullptr) return "screenshot: no renderer";
    // The picture is the frame presented last.
    if (!app_.renderer()->SaveScreenshot(w[1])) return "screenshot: could not write " + Quote(w[1]);
    return {};
  }
  return "unknown command or wrong number of words: " + cmd;
}

// Only looks and never runs a frame, so it judges the state the earlier lines left. A wrongly
// written expectation and one that is not met both come back as errors and end the script.
std::string ScriptRunner::Expect(const std::vector<std::string>& w) {
  Engine& engine = app_.engine();
  if (w.size() < 2) return "expect: what?";
  const std::string& what = w[1];
  // Leaves `out` alone and returns false for any other word, so a typing slip is reported as such
  // and not taken for "no".
  auto yes_no = [&](const std::string& word, bool* out) {
    if (word == "yes") *out = true;
    else if (word == "no") *out = false;
    else return false;
    return true;
  };
  if (what == "screen" && w.size() == 3) {
    if (engine.screen_name() != w[2])
      return "expect screen: expected " + Quote(w[2]) + ", found " + Quote(engine.screen_name());
    return {};
  }
  if (what == "text" && w.size() == 4) {
    // Does not ask whether the label is visible: the text of a hidden one is compared as well.
    Element* e = engine.FindPath(w[2]);
    if (e == nullptr || e->label() == nullptr) return "expect text: no label " + Quote(w[2]);
    if (e->label()->text() != w[3])
      return "expect text " + w[2] + ": expected " + Quote(w[3]) + ", found " + Quote(e->label()->text());
    return {};
  }
  if (what == "active" && w.size() == 4) {
    bool want = false;
    if (!yes_no(w[3], &want)) return "expect active: yes or no";
    Element* e = engine.FindPath(w[2]);
    // A missing element counts as inactive, so `expect active X no` also passes when nothing has
    // that path.
    const bool found = e != nullptr && e->ActiveInHierarchy();
    if (found != want)
      return "expect active " + w[2] + ": expected " + w[3] + ", found " + (found ? "yes" : "no");
    return {};
  }
  if (what == "handler" && w.size() == 4) {
    bool want = false;
    if (!yes_no(w[3], &want)) return "expect handler: yes or no";
    // The survivors count as well as the screen, the same places where `tap-handler` looks for a
    // control to press.
    bool found = FirstWithHandler(engine.screen_root(), w[2]) != nullptr;
    for (auto& s : engine.survivors()) found = found || FirstWithHandler(s.get(), w[2]) != nullptr;
    if (found != want)
      return "expect handler " + w[2] + ": expected " + w[3] + ", found " + (found ? "yes" : "no");
    return {};
  }
  if (what == "pos" && w.size() == 5) {
    Element* e = engine.FindPath(w[2]);
    double x = 0, y = 0;
    if (!ParseFloat(w[3], &x) || !ParseFloat(w[4], &y)) return "expect pos: X Y must be numbers";
    if (e == nullptr) return "expect pos: no element " + Quote(w[2]);
    // Compares the element's own rect.pos, not its place on the screen. The tolerance of 0.001
    // covers the rounding of a float against the double read from the script.
    if (std::fabs(e->rect.pos.x - x) > 1e-3 || std::fabs(e->rect.pos.y - y) > 1e-3)
      return "expect pos " + w[2] + ": expected (" + Fmt(x) + ", " + Fmt(y) + "), found (" + Fmt(e->rect.pos.x) +
             ", " + Fmt(e->rect.pos.y) + ")";
    return {};
  }
  if (what == "slider" && (w.size() == 5 || w.size() == 6)) {
    Element* e = engine.FindPath(w[2]);
    // The tolerance holds for the value and the maximum alike, and stays at 0.0001 when the line
    // gives none.
    double value = 0, max = 0, tol = 1e-4;
    if (!ParseFloat(w[3], &value) || !ParseFloat(w[4], &max) || (w.size() == 6 && !ParseFloat(w[5], &tol)))
      return "expect slider: VALUE MAX [TOLERANCE] must be numbers";
    if (e == nullptr || e->slider() == nullptr) return "expect slider: no slider " + Quote(w[2]);
    const SliderDrawable& s = *e->slider();
    if (std::fabs(s.value - value) > tol || std::fabs(s.max_value - max) > tol)
      return "expect slider " + w[2] + ": expected " + Fmt(value) + " of " + Fmt(max) + ", found " + Fmt(s.value) +
             " of " + Fmt(s.max_value);
    return {};
  }
  if (what == "store" && (w.size() == 4 || w.size() == 5)) {
    const ProgressStore& store = app_.store();
    const std::string& key = w[2];
    const auto type = store.TypeOf(key);
    // These two words are taken before the value's type is looked at, so a stored text that itself
    // reads "absent" or "present" cannot be compared here.
    if (w[3] == "absent") {
      if (type) return "expect store " + key + ": expected absent, found a value";
      return {};
    }
    if (w[3] == "present") {
      if (!type) return "expect store " + key + ": expected a value, found absent";
      return {};
    }
    if (!type) return "expect store " + key + ": expected " + Quote(w[3]) + ", found absent";
    double tol = 0;
    if (w.size() == 5 && !ParseFloat(w[4], &tol)) return "expect store: TOLERANCE must be a number";
    if (*type == ProgressStore::Type::Text) {
      const std::string found = store.GetText(key);
      if (found != w[3]) return "expect store " + key + ": expected " + Quote(w[3]) + ", found " + Quote(found);
      return {};
    }
    double want = 0;
    if (!ParseFloat(w[3], &want)) return "expect store: VALUE must be a number, absent or present";
    const double found = *type == ProgressStore::Type::Int ? store.GetInt(key, 0) : store.GetFloat(key, 0.0f);
    // The slack of a millionth of the expected value absorbs float rounding: for 0.1 it is
    // 0.0000001, while 0.1f is off by about 0.0000000015. Whole numbers below a million must still
    // match exactly unless the line gives a tolerance, and so must an expected 0.
    if (std::fabs(found - want) > tol + 1e-6 * std::fabs(want))
      return "expect store " + key + ": expected " + Fmt(want) + ", found " + Fmt(found);
    return {};
  }
  if (what == "log" && w.size() == 3) {
    if (!app_.log().Contains(w[2])) return "expect log: no line contains " + Quote(w[2]);
    return {};
  }
  if (what == "playing" && w.size() == 4) {
    bool want = false;
    if (!yes_no(w[3], &want)) return "expect playing: yes or no";
    Element* e = engine.Find(w[2]);
    AudioSource* source = e ? e->GetComponentInChildren<AudioSource>() : nullptr;
    // No element, or none with an audio source at or below it, counts as not playing, so "no"
    // passes for it.
    const bool found = source != nullptr && source->IsPlaying();
    if (found != want)
      return "expect playing " + w[2] + ": expected " + w[3] + ", found " + (found ? "yes" : "no");
    return {};
  }
  if (what == "volume" && w.size() == 5) {
    double want = 0, tol = 0;
    if (!ParseFloat(w[3], &want) || !ParseFloat(w[4], &tol)) return "expect volume: VALUE TOLERANCE";
    Element* e = engine.Find(w[2]);
    AudioSource* source = e ? e->GetComponentInChildren<AudioSource>() : nullptr;
    // Here a missing source is an error, since there is no volume to compare.
    if (source == nullptr) return "expect volume: no audio source at " + Quote(w[2]);
    if (std::fabs(source->volume() - want) > tol)
      return "expect volume " + w[2] + ": expected " + Fmt(want) + ", found " + Fmt(source->volume());
    return {};
  }
  return "expect: unknown form";
}

}  // namespace ame
