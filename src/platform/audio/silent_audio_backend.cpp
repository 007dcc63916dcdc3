// The mixer without a device: nothing is heard, but every voice keeps its play position
// in game time, so a track that does not loop ends when it would have ended aloud.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/clip_length.h"

namespace ame {

namespace {

// Frame times are floats summed over many frames; a voice that is within this of its
// end has ended.
constexpr double kEndSlack = 1e-6;

class SilentAudioBackend : public AudioBackend {
 public:
  int LoadClip(const std::string& path) override {
    const double seconds = ReadClipSeconds(path);
    if (seconds < 0.0) return -1;
    clips_.push_back(seconds);
    loaded_.push_back(true);
    return static_cast<int>(clips_.size()) - 1;
  }

  void UnloadClip(int clip) override {
    if (Loaded(clip)) loaded_[static_cast<size_t>(clip)] = false;
  }

  double ClipSeconds(int clip) const override { return Loaded(clip) ? clips_[static_cast<size_t>(clip)] : 0.0; }

  int Play(int clip, bool loop, float gain) override {
    if (!Loaded(clip)) return -1;
    const int voice = next_voice_++;
    voices_[voice] = Voice{clip, loop, gain, 0.0};
    return voice;
  }

  void Stop(int voice) override { voices_.erase(voice); }

  void SetGain(int voice, float gain) override {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.gain = gain;
  }

  bool IsPlaying(int voice) const override { return voices_.count(voice) != 0; }

  float Gain(int voice) const override {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.gain;
  }

  int PlayingCount() const override { return static_cast<int>(voices_.size()); }

  void Advance(float dt) override {
    for (auto it = voices_.begin(); it != voices_.end();) {
      Voice& v = it->second;
      const double length = clips_[static_cast<size_t>(v.clip)];
      v.position += dt;
      if (!v.loop && v.position >= length - kEndSlack) {
        it = voices_.erase(it);
        continue;
      }
      if (v.loop && length > 0.0 && v.position >= length) v.position = std::fmod(v.position, length);
      ++it;
    }
  }

 private:
  struct Voice {
    int clip;
    bool loop;
    float gain;
    double position;
  };
  bool Loaded(int clip) const { return clip >= 0 && clip < static_cast<int>(clips_.size()) && loaded_[static_cast<size_t>(clip)]; }
  std::vector<double> clips_;  // lengths in seconds, kept after unloading so that ids stay unique
  std::vector<bool> loaded_;
  std::unordered_map<int, Voice> voices_;
  int next_voice_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentAudioBackend() { return std::make_unique<SilentAudioBackend>(); }

}  // namespace ame
