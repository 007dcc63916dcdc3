// The small services the game asks of the platform, each behind an interface with a
// real implementation and a deterministic one for tests and the scripted driver.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ame {

class AudioSystem;
class ProgressStore;
class RecordService;
class BannerService;
class RewardedVideoService;

// Uniform integer in [min, max).
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  int Range(int min, int max);

 private:
  std::mt19937 engine_;
};

// The device's short local time ("14:05").
class TimeText {
 public:
  virtual ~TimeText() = default;
  virtual std::string ShortTime() = 0;
};

class FixedTimeText : public TimeText {
 public:
  explicit FixedTimeText(std::string text = "12:00") : text_(std::move(text)) {}
  std::string ShortTime() override { return text_; }
  void Set(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

// Widths in device pixels and the keep-awake switch.
class Display {
 public:
  virtual ~Display() = default;
  virtual int SafeAreaWidth() = 0;
  virtual int ScreenWidth() = 0;
  virtual float Scale() = 0;  // device pixels per density-independent pixel
  virtual void KeepAwake(bool on) = 0;
  virtual bool keep_awake() const = 0;
};

class FixedDisplay : public Display {
 public:
  int SafeAreaWidth() override { return safe_area_; }
  int ScreenWidth() override { return screen_; }
  float Scale() override { return scale_; }
  void KeepAwake(bool on) override { awake_ = on; }
  bool keep_awake() const override { return awake_; }
  void Set(int safe_area, int screen, float scale) {
    safe_area_ = safe_area;
    screen_ = screen;
    scale_ = scale;
  }

 private:
  int safe_area_ = 1080, screen_ = 1080;
  float scale_ = 2.75f;
  bool awake_ = false;
};

// Developer log: never shown to the player. Lines also go to stderr or a file.
class Log {
 public:
  virtual ~Log() = default;
  void Line(std::string_view text);
  bool Contains(std::string_view text) const;
  std::vector<std::string> Lines() const;
  void set_echo(bool echo) { echo_ = echo; }

 protected:
  virtual void Write(std::string_view) {}

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  bool echo_ = true;
};

// A log that also appends to a file.
class FileLog : public Log {
 public:
  explicit FileLog(const std::string& path);
  ~FileLog() override;

 protected:
  void Write(std::string_view text) override;

 private:
  std::FILE* file_ = nullptr;
};

class Browser {
 public:
  virtual ~Browser() = default;
  virtual void Open(const std::string& url) = 0;
};

// Opens the address with xdg-open, passed as one argument (never through a shell).
class XdgBrowser : public Browser {
 public:
  void Open(const std::string& url) override;
};

class RecordingBrowser : public Browser {
 public:
  void Open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

// Everything a component may ask of the platform besides the engine itself.
struct Services {
  Random* random = nullptr;
  TimeText* time_text = nullptr;
  Display* display = nullptr;
  Log* log = nullptr;
  Browser* browser = nullptr;
  AudioSystem* audio = nullptr;
  ProgressStore* store = nullptr;
  RecordService* records = nullptr;  // backend records (the online ranking)
  BannerService* banners = nullptr;
  RewardedVideoService* videos = nullptr;
};

}  // namespace ame
