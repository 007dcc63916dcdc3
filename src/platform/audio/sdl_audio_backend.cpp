// The mixer on SDL2_mixer. Sounds are decoded whole into memory when loaded (they are short)
// and each voice plays on a mixer channel of its own. Music tracks are streamed: SDL_mixer
// decodes its single music stream as it plays, so a 100 s track costs a decoder, not 19 MB.
// Should a second streamed clip be asked to play while one is on the stream, it is decoded
// whole and played on a channel, so that both are heard as with any other clips.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

namespace ame {

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 32;
constexpr int kChunkFrames = 1024;  // about 21 ms of latency at 48 kHz
constexpr int kMusicChannel = -2;   // a voice's "channel" when it plays on the music stream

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
      Mix_HaltMusic();
      for (size_t i = 0; i < clips_.size(); ++i) Free(static_cast<int>(i));
      Mix_CloseAudio();
    }
    if (mix_init_) Mix_Quit();
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int LoadClip(const std::string& path) override {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk == nullptr) return -1;
    clips_.push_back(Clip{chunk, nullptr, path, true});
    return static_cast<int>(clips_.size()) - 1;
  }

  int LoadStream(const std::string& path) override {
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (music == nullptr) return -1;
    clips_.push_back(Clip{nullptr, music, path, true});
    return static_cast<int>(clips_.size()) - 1;
  }

  void UnloadClip(int clip) override {
    if (!Loaded(clip)) return;
    // Our callers stop every voice of a clip before freeing it; a voice still on it here
    // would read freed memory, so it is halted all the same.
    for (auto it = voices_.begin(); it != voices_.end();) {
      if (it->second.clip == clip) {
        HaltVoice(it->first);
        it = voices_.erase(it);
      } else {
        ++it;
      }
    }
    Free(clip);
  }

  double ClipSeconds(int clip) const override {
    if (!Loaded(clip) || bytes_per_second_ <= 0.0) return 0.0;
    const Clip& c = clips_[static_cast<size_t>(clip)];
    if (c.chunk != nullptr) return c.chunk->alen / bytes_per_second_;
    return std::max(0.0, Mix_MusicDuration(c.music));
  }

  int Play(int clip, bool loop, float gain) override {
    if (!Loaded(clip)) return -1;
    Clip& c = clips_[static_cast<size_t>(clip)];
    const int voice = next_voice_;
    if (c.chunk == nullptr && !MusicBusy()) {
      Mix_VolumeMusic(ToMixVolume(gain));
      // loops: -1 repeats for ever, 1 plays once.
      if (Mix_PlayMusic(c.music, loop ? -1 : 1) < 0) return -1;
      music_voice_ = voice;
      voices_[voice] = Voice{kMusicChannel, clip, gain};
      ++next_voice_;
      return voice;
    }
    if (c.chunk == nullptr) {
      c.chunk = Mix_LoadWAV(c.path.c_str());
      if (c.chunk == nullptr) return -1;
    }
    // Pick the channel ourselves so that its volume is set before the first sample plays.
    int channel = -1;
    for (int ch = 0; ch < channels_; ++ch) {
      if (!Mix_Playing(ch)) {
        channel = ch;
        break;
      }
    }
    if (channel < 0) return -1;
    Mix_Volume(channel, ToMixVolume(gain));
    if (Mix_PlayChannel(channel, c.chunk, loop ? -1 : 0) < 0) return -1;
    // Channels are reused; a voice id stays unique so that a stale id never touches a newer sound.
    owner_[static_cast<size_t>(channel)] = voice;
    voices_[voice] = Voice{channel, clip, gain};
    ++next_voice_;
    return voice;
  }

  void Stop(int voice) override {
    HaltVoice(voice);
    voices_.erase(voice);
  }

  void SetGain(int voice, float gain) override {
    if (!IsPlaying(voice)) return;
    Voice& v = voices_[voice];
    if (v.gain == gain) return;
    v.gain = gain;
    if (v.channel == kMusicChannel) Mix_VolumeMusic(ToMixVolume(gain));
    else Mix_Volume(v.channel, ToMixVolume(gain));
  }

  bool IsPlaying(int voice) const override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    if (it->second.channel == kMusicChannel) return music_voice_ == voice && Mix_PlayingMusic() != 0;
    return owner_[static_cast<size_t>(it->second.channel)] == voice && Mix_Playing(it->second.channel) != 0;
  }

  float Gain(int voice) const override {
    if (!IsPlaying(voice)) return 0.0f;
    return voices_.at(voice).gain;
  }

  // Every channel and the music stream are ours, so the mixer's counts are our voices.
  int PlayingCount() const override { return Mix_Playing(-1) + (MusicBusy() ? 1 : 0); }

  // The device plays in real time on its own thread; here only the finished voices are forgotten.
  void Advance(float) override {
    for (auto it = voices_.begin(); it != voices_.end();) {
      if (!IsPlaying(it->first)) {
        Release(it->first, it->second);
        it = voices_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  struct Clip {
    Mix_Chunk* chunk;    // decoded samples (a streamed clip only has them after an overlap)
    Mix_Music* music;    // the stream, for clips loaded with LoadStream
    std::string path;
    bool loaded;
  };
  struct Voice {
    int channel;  // kMusicChannel on the music stream
    int clip;
    float gain;
  };

  static int ToMixVolume(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }

  bool Loaded(int clip) const {
    return clip >= 0 && clip < static_cast<int>(clips_.size()) && clips_[static_cast<size_t>(clip)].loaded;
  }

  bool MusicBusy() const { return music_voice_ >= 0 && Mix_PlayingMusic() != 0; }

  void Free(int clip) {
    Clip& c = clips_[static_cast<size_t>(clip)];
    if (!c.loaded) return;
    // Mix_FreeMusic stops the stream first if this clip is on it.
    if (c.chunk) Mix_FreeChunk(c.chunk);
    if (c.music) Mix_FreeMusic(c.music);
    c = Clip{nullptr, nullptr, {}, false};
  }

  // Stops what a voice of ours still plays (nothing if it has already ended or been replaced).
  void HaltVoice(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !IsPlaying(voice)) {
      if (it != voices_.end()) Release(voice, it->second);
      return;
    }
    if (it->second.channel == kMusicChannel) Mix_HaltMusic();
    else Mix_HaltChannel(it->second.channel);
    Release(voice, it->second);
  }

  void Release(int voice, const Voice& v) {
    if (v.channel == kMusicChannel) {
      if (music_voice_ == voice) music_voice_ = -1;
    } else if (owner_[static_cast<size_t>(v.channel)] == voice) {
      owner_[static_cast<size_t>(v.channel)] = -1;
    }
  }

  bool sdl_audio_ = false;
  bool mix_init_ = false;
  bool opened_ = false;
  int channels_ = 0;
  double bytes_per_second_ = 0.0;
  std::vector<Clip> clips_;
  std::vector<int> owner_;  // per channel: the voice playing on it, -1 for none
  std::unordered_map<int, Voice> voices_;
  int music_voice_ = -1;    // the voice on the music stream, -1 for none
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
