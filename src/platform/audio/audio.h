// Audio: sources on elements, the mixer with its exposed parameters, and volume fades.
//
// A source's heard gain is its own volume (0..1) times the gain of its mixer group,
// whose parameter ("BGM" or "SE") is an attenuation in decibels: 0 is the normal level,
// -80 or lower is silent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace ame {

class Engine;
class Log;

// The sound device. Clips are loaded once and shared while sources name them; voices are
// playing instances.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Loads a clip from a file (OGG Vorbis or WAV); -1 when it cannot be read.
  virtual int LoadClip(const std::string& path) = 0;
  // The same for a long clip (a music track) that may be decoded as it plays instead of
  // held whole in memory; it plays exactly like a loaded clip.
  virtual int LoadStream(const std::string& path) { return LoadClip(path); }
  // Frees a clip that no voice plays; its id is never given out again.
  virtual void UnloadClip(int clip) = 0;
  virtual double ClipSeconds(int clip) const = 0;
  // Starts a voice; -1 when no voice could be started.
  virtual int Play(int clip, bool loop, float gain) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetGain(int voice, float gain) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  // The gain last given to a playing voice (0 for a voice that is not playing).
  virtual float Gain(int voice) const = 0;
  // Voices sounding now.
  virtual int PlayingCount() const = 0;
  // Called once per frame with the frame's duration in game time.
  virtual void Advance(float dt) = 0;
};

class AudioSource;

class AudioSystem {
 public:
  AudioSystem(AudioBackend& backend, std::string asset_dir);
  ~AudioSystem();

  AudioBackend& backend() { return backend_; }
  // Where sounds that cannot be played are reported (once per file); stderr without one.
  void set_log(Log* log) { log_ = log; }
  // Mixer parameters by name; unknown names are created on first set.
  void SetParameter(const std::string& name, float decibels);
  float GetParameter(const std::string& name) const;
  float GroupGain(const std::string& group) const;

  // Clip id for an asset path relative to the assets folder (loaded on first use; as a
  // stream when `stream`).
  int Clip(const std::string& asset_path, bool stream = false);
  // Clips held now (loads that failed are remembered but not counted).
  int LoadedClipCount() const;

  // Once per frame: starts voices requested this frame by sources still alive, pushes
  // volumes to the device, frees the clips no attached source names and advances it.
  void Update(float dt);
  // Music tracks (the BGM group) started since the start, voiced or silent.
  uint64_t tracks_started() const { return tracks_started_; }

  void Attach(AudioSource* source);
  void Detach(AudioSource* source);

  // How long a sound that cannot be played counts as playing when its length is unknown:
  // about one of our music tracks.
  static constexpr double kUnknownLengthSeconds = 90.0;

 private:
  void Report(const std::string& text);
  // A source whose sound cannot be played goes on as if it played, silently, for the
  // sound's length: whoever waits for its end (the music watcher) sees it end once, on
  // time, instead of in every frame.
  void PlaySilently(AudioSource& source, int clip);

  AudioBackend& backend_;
  Log* log_ = nullptr;
  std::map<std::string, bool> reported_;  // files already reported as unplayable
  std::string asset_dir_;
  std::map<std::string, float> parameters_;
  std::map<std::string, int> clips_;
  std::vector<AudioSource*> sources_;
  uint64_t tracks_started_ = 0;
};

class AudioSource : public Component {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void OnEnable() override;
  void OnDisable() override;
  ~AudioSource() override;

  void Play();
  void Stop();
  // True from Play until it is stopped or a clip that does not loop reaches its end. A
  // sound that cannot be played counts as playing, silently, for its length.
  bool IsPlaying() const;
  float volume() const { return volume_; }
  void SetVolume(float volume);

  const std::string& clip() const { return clip_; }
  void SetClip(std::string asset_path) { clip_ = std::move(asset_path); }
  const std::string& group() const { return group_; }
  void SetGroup(std::string group) { group_ = std::move(group); }
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool play_on_awake() const { return play_on_awake_; }
  void SetPlayOnAwake(bool play) { play_on_awake_ = play; }
  // The device voice, -1 before the deferred start or after the sound has stopped.
  int voice() const { return voice_; }

 private:
  friend class AudioSystem;
  friend void FadeVolume(Engine&, AudioSource&, float, float);
  void Detach();
  std::string clip_;
  bool loop_ = false;
  bool play_on_awake_ = true;
  float volume_ = 1.0f;
  std::string group_ = "SE";
  AudioSystem* system_ = nullptr;
  int voice_ = -1;
  bool start_requested_ = false;  // Play was called; the voice starts in the next Update
  double silent_left_ = 0.0;      // seconds it still counts as playing without a voice
  uint64_t fade_generation_ = 0;  // only the newest fade may move the volume
};

// Fades a source's volume from its current value to `target` over `duration` seconds on
// the cubic ease-in curve S + (T - S) * (t / D)^3. It does nothing when it ends.
void FadeVolume(Engine& engine, AudioSource& source, float target, float duration_seconds);

// The backend used headless and in tests: no sound, but play positions advance with game
// time so that a clip that does not loop ends after its length.
std::unique_ptr<AudioBackend> MakeSilentAudioBackend();
// SDL2_mixer; nullptr (with a message in `error`) when no sound device can be opened.
std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string* error);

}  // namespace ame
