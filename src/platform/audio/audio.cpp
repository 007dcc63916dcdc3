#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/audio/clip_length.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/services/services.h"

namespace ame {

namespace {
constexpr float kSilentDecibels = -80.0f;
}

// --- AudioSystem ---

AudioSystem::AudioSystem(AudioBackend& backend, std::string asset_dir)
    : backend_(backend), asset_dir_(std::move(asset_dir)) {
  parameters_["BGM"] = 0.0f;
  parameters_["SE"] = 0.0f;
}

AudioSystem::~AudioSystem() {
  // Sources that outlive the mixer must not reach back into it.
  for (AudioSource* source : sources_) {
    if (source->voice_ >= 0) backend_.Stop(source->voice_);
    source->voice_ = -1;
    source->start_requested_ = false;
    source->system_ = nullptr;
  }
}

void AudioSystem::SetParameter(const std::string& name, float decibels) { parameters_[name] = decibels; }

float AudioSystem::GetParameter(const std::string& name) const {
  auto it = parameters_.find(name);
  return it == parameters_.end() ? 0.0f : it->second;
}

float AudioSystem::GroupGain(const std::string& group) const {
  auto it = parameters_.find(group);
  if (it == parameters_.end()) return 1.0f;
  if (it->second <= kSilentDecibels) return 0.0f;
  return std::pow(10.0f, it->second / 20.0f);
}

int AudioSystem::Clip(const std::string& asset_path, bool stream) {
  auto it = clips_.find(asset_path);
  if (it != clips_.end()) return it->second;
  const std::string file = (std::filesystem::path(asset_dir_) / asset_path).string();
  const int clip = stream ? backend_.LoadStream(file) : backend_.LoadClip(file);
  // A clip that cannot be read is remembered too, so that it is not retried every play.
  if (clip < 0 && !reported_[file]) {
    reported_[file] = true;
    Report("cannot load sound " + file + "; where it should play, it counts as playing silently");
  }
  clips_[asset_path] = clip;
  return clip;
}

int AudioSystem::LoadedClipCount() const {
  return static_cast<int>(std::count_if(clips_.begin(), clips_.end(), [](const auto& c) { return c.second >= 0; }));
}

void AudioSystem::Update(float dt) {
  // Voices start here, not in Play: a source created and discarded within one frame (a
  // second copy of the music player on a new screen) has detached by now and is never heard.
  for (AudioSource* source : sources_) {
    if (!source->start_requested_) continue;
    source->start_requested_ = false;
    // Music is streamed: a whole decoded track is about 19 MB per 100 s.
    const int clip = source->clip_.empty() ? -1 : Clip(source->clip_, source->group_ == "BGM");
    const float gain = std::clamp(source->volume_, 0.0f, 1.0f) * GroupGain(source->group_);
    source->voice_ = clip < 0 ? -1 : backend_.Play(clip, source->loop_, gain);
    source->silent_left_ = 0.0;
    if (source->voice_ < 0 && !source->clip_.empty()) PlaySilently(*source, clip);
    if (source->group_ == "BGM" && !source->clip_.empty()) ++tracks_started_;
  }
  for (AudioSource* source : sources_) {
    if (source->silent_left_ > 0.0) {
      source->silent_left_ = std::max(0.0, source->silent_left_ - static_cast<double>(dt));
      continue;
    }
    if (source->voice_ < 0) continue;
    if (!backend_.IsPlaying(source->voice_)) {
      source->voice_ = -1;
      continue;
    }
    backend_.SetGain(source->voice_, std::clamp(source->volume_, 0.0f, 1.0f) * GroupGain(source->group_));
  }
  // A clip stays while an attached source names it (a screen's sounds stay loaded while the
  // screen is up); once the last one is gone, so is the clip. A detached source has stopped
  // its voice, so nothing plays from a freed clip.
  for (auto it = clips_.begin(); it != clips_.end();) {
    const std::string& path = it->first;
    const bool named = std::any_of(sources_.begin(), sources_.end(), [&](const AudioSource* s) { return s->clip_ == path; });
    if (it->second >= 0 && !named) {
      backend_.UnloadClip(it->second);
      it = clips_.erase(it);
    } else {
      ++it;
    }
  }
  backend_.Advance(dt);
}

void AudioSystem::Report(const std::string& text) {
  if (log_ != nullptr) log_->Line(text);
  else std::fprintf(stderr, "[ame] %s\n", text.c_str());
}

void AudioSystem::PlaySilently(AudioSource& source, int clip) {
  const std::string file = (std::filesystem::path(asset_dir_) / source.clip_).string();
  double length = clip < 0 ? 0.0 : backend_.ClipSeconds(clip);
  if (!(length > 0.0)) length = ReadClipSeconds(file);  // the headers may still say
  if (!(length > 0.0)) length = kUnknownLengthSeconds;
  source.voice_ = -1;
  source.silent_left_ = source.loop_ ? HUGE_VAL : length;
  if (reported_[file]) return;
  reported_[file] = true;
  Report("cannot play sound " + file + "; it counts as playing silently");
}

void AudioSystem::Attach(AudioSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
  source->system_ = this;
}

void AudioSystem::Detach(AudioSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
  if (source->system_ == this) source->system_ = nullptr;
}

// --- AudioSource ---

void AudioSource::VisitFields(FieldVisitor& f) {
  f.Asset("clip", clip_, AssetKind::Audio);
  f.Bool("loop", loop_);
  f.Bool("playOnAwake", play_on_awake_);
  f.Float("volume", volume_);
  f.Text("group", group_);
}

void AudioSource::OnEnable() {
  volume_ = std::clamp(volume_, 0.0f, 1.0f);
  if (play_on_awake_) Play();
}

void AudioSource::OnDisable() { Detach(); }

AudioSource::~AudioSource() { Detach(); }

void AudioSource::Detach() {
  Stop();
  if (system_ != nullptr) system_->Detach(this);
}

void AudioSource::Play() {
  // Only a live source sounds: a hidden or discarded one would never be told to stop.
  if (!IsLive()) return;
  if (system_ == nullptr) {
    AudioSystem* audio = engine().services().audio;
    if (audio == nullptr) return;
    audio->Attach(this);
  }
  if (voice_ >= 0) system_->backend().Stop(voice_);
  voice_ = -1;
  start_requested_ = true;
}

void AudioSource::Stop() {
  start_requested_ = false;
  silent_left_ = 0.0;
  if (voice_ >= 0 && system_ != nullptr) system_->backend().Stop(voice_);
  voice_ = -1;
}

bool AudioSource::IsPlaying() const {
  if (start_requested_ || silent_left_ > 0.0) return true;
  return voice_ >= 0 && system_ != nullptr && system_->backend().IsPlaying(voice_);
}

void AudioSource::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

// --- fades ---

void FadeVolume(Engine& engine, AudioSource& source, float target, float duration_seconds) {
  const uint64_t generation = ++source.fade_generation_;
  const uint64_t id = source.id();
  const float start = source.volume();
  Engine* e = &engine;
  // The source is looked up by id each frame: a discarded one simply ends the fade.
  engine.AddTween(source, duration_seconds, [e, id, generation, start, target](float t) {
    auto* s = dynamic_cast<AudioSource*>(e->LiveComponent(id));
    if (s == nullptr || s->fade_generation_ != generation) return;
    s->SetVolume(t >= 1.0f ? target : start + (target - start) * t * t * t);
  });
}

}  // namespace ame
