// The mixer on SDL2_mixer: clips are decoded whole into memory when loaded (our sounds
// and tracks are short), each voice plays on a mixer channel of its own.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

namespace ame {

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 32;
constexpr int kChunkFrames = 1024;  // about 21 ms of latency at 48 kHz

class SdlAudioBackend : public AudioBackend {
 public:
  // Opens the device; false with the reason when there is none.
  bool Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *error = std::string("SDL audio: ") + SDL_GetError();
      return false;
    }
    sdl_audio_ = true;
    Mix_Init(MIX_INIT_OGG);
    mix_init_ = true;
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
      *error = std::string("Mix_OpenAudio: ") + Mix_GetError();
      return false;
    }
    opened_ = true;
    channels_ = Mix_AllocateChannels(kChannels);
    owner_.assign(static_cast<size_t>(channels_), -1);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    bytes_per_second_ = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    return true;
  }

  ~SdlAudioBackend() override {
    if (opened_) {
      Mix_HaltChannel(-1);
      for (Mix_Chunk* chunk : clips_) Mix_FreeChunk(chunk);
      Mix_CloseAudio();
    }
    if (mix_init_) Mix_Quit();
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int LoadClip(const std::string& path) override {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk == nullptr) return -1;
    clips_.push_back(chunk);
    return static_cast<int>(clips_.size()) - 1;
  }

  double ClipSeconds(int clip) const override {
    if (clip < 0 || clip >= static_cast<int>(clips_.size()) || bytes_per_second_ <= 0.0) return 0.0;
    return clips_[static_cast<size_t>(clip)]->alen / bytes_per_second_;
  }

  int Play(int clip, bool loop, float gain) override {
    if (clip < 0 || clip >= static_cast<int>(clips_.size())) return -1;
    // Pick the channel ourselves so that its volume is set before the first sample plays.
    int channel = -1;
    for (int c = 0; c < channels_; ++c) {
      if (!Mix_Playing(c)) {
        channel = c;
        break;
      }
    }
    if (channel < 0) return -1;
    Mix_Volume(channel, ToMixVolume(gain));
    if (Mix_PlayChannel(channel, clips_[static_cast<size_t>(clip)], loop ? -1 : 0) < 0) return -1;
    // Channels are reused; a voice id stays unique so that a stale id never touches a newer sound.
    const int voice = next_voice_++;
    owner_[static_cast<size_t>(channel)] = voice;
    voices_[voice] = Voice{channel, gain};
    return voice;
  }

  void Stop(int voice) override {
    const int channel = ChannelOf(voice);
    if (channel >= 0) {
      Mix_HaltChannel(channel);
      owner_[static_cast<size_t>(channel)] = -1;
    }
    voices_.erase(voice);
  }

  void SetGain(int voice, float gain) override {
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    Voice& v = voices_[voice];
    if (v.gain == gain) return;
    v.gain = gain;
    Mix_Volume(channel, ToMixVolume(gain));
  }

  bool IsPlaying(int voice) const override {
    const int channel = ChannelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
  }

  float Gain(int voice) const override {
    if (!IsPlaying(voice)) return 0.0f;
    return voices_.at(voice).gain;
  }

  // Every channel is ours, so the mixer's own count is the count of our voices.
  int PlayingCount() const override { return Mix_Playing(-1); }

  // The device plays in real time on its own thread; here only the finished voices are forgotten.
  void Advance(float) override {
    for (auto it = voices_.begin(); it != voices_.end();) {
      if (!IsPlaying(it->first)) {
        if (owner_[static_cast<size_t>(it->second.channel)] == it->first)
          owner_[static_cast<size_t>(it->second.channel)] = -1;
        it = voices_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  struct Voice {
    int channel;
    float gain;
  };

  static int ToMixVolume(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }

  int ChannelOf(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return -1;
    return owner_[static_cast<size_t>(it->second.channel)] == voice ? it->second.channel : -1;
  }

  bool sdl_audio_ = false;
  bool mix_init_ = false;
  bool opened_ = false;
  int channels_ = 0;
  double bytes_per_second_ = 0.0;
  std::vector<Mix_Chunk*> clips_;
  std::vector<int> owner_;  // per channel: the voice playing on it, -1 for none
  std::unordered_map<int, Voice> voices_;
  int next_voice_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string* error) {
  auto backend = std::make_unique<SdlAudioBackend>();
  std::string why;
  if (!backend->Open(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return backend;
}

}  // namespace ame
