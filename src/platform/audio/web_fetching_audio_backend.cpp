/*
 * Puts a layer of its own clip and voice ids over another AudioBackend, so that a sound can be
 * loaded and played before its file has arrived. Load either passes the path straight to the inner
 * backend or starts an asynchronous fetch and returns an id at once. When the fetch ends, Arrived
 * writes the file and loads it into the inner backend, and the next Advance starts the voices that
 * were waiting for it. Advance must therefore be called regularly, or a waiting voice stays silent
 * while still counting as playing.
 */
#include "platform/audio/web_fetching_audio_backend.h"

#include <emscripten/fetch.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace ame {

namespace {

class WebFetchingAudioBackend;

// Fetches whose backend is gone only clean up.
WebFetchingAudioBackend* g_live = nullptr;

class WebFetchingAudioBackend final : public AudioBackend {
 public:
  WebFetchingAudioBackend(std::unique_ptr<AudioBackend> inner, std::string packed_root, std::string url_root)
      : inner_(std::move(inner)), packed_root_(std::move(packed_root)), url_root_(std::move(url_root)) {
    g_live = this;
  }
  ~WebFetchingAudioBackend() override {
    // A newer backend may have registered itself since; it must stay registered when an older one
    // goes.
    if (g_live == this) g_live = nullptr;
  }

  int LoadClip(const std::string& path) override { return Load(path, false); }
  int LoadStream(const std::string& path) override { return Load(path, true); }

  void UnloadClip(int clip) override {
    Clip* c = ClipOf(clip);
    if (c == nullptr) return;
    if (c->inner >= 0) inner_->UnloadClip(c->inner);
    // With the inner id dropped, ClipSeconds gives 0 and Play refuses the clip. A fetch still
    // under way is not cancelled; Arrived sees the mark and does not load the clip, and Advance
    // ends the voices that waited for it.
    c->inner = -1;
    c->gone = true;
  }

  double ClipSeconds(int clip) const override {
    const Clip* c = ClipOf(clip);
    return c != nullptr && c->inner >= 0 ? inner_->ClipSeconds(c->inner) : 0.0;
  }

  int Play(int clip, bool loop, float gain) override {
    Clip* c = ClipOf(clip);
    if (c == nullptr || c->gone || c->failed) return -1;
    // A clip without an inner id that has neither failed nor been unloaded is still being fetched,
    // so the voice waits and no inner voice exists yet.
    Voice v{clip, loop, gain, -1, c->inner < 0};
    if (!v.waiting) {
      v.inner = inner_->Play(c->inner, loop, gain);
      if (v.inner < 0) return -1;
    }
    // The id is the index, so entries are never erased: Stop only clears one, and a stale id
    // cannot reach a newer voice.
    voices_.push_back(v);
    return static_cast<int>(voices_.size()) - 1;
  }

  void Stop(int voice) override {
    Voice* v = VoiceOf(voice);
    if (v == nullptr) return;
    if (v->inner >= 0) inner_->Stop(v->inner);
    v->waiting = false;
    v->inner = -1;
  }

  void SetGain(int voice, float gain) override {
    Voice* v = VoiceOf(voice);
    if (v == nullptr) return;
    v->gain = gain;
    if (v->inner >= 0) inner_->SetGain(v->inner, gain);
  }

  bool IsPlaying(int voice) const override {
    const Voice* v = VoiceOf(voice);
    if (v == nullptr) return false;
    return v->waiting || (v->inner >= 0 && inner_->IsPlaying(v->inner));
  }

  float Gain(int voice) const override {
    const Voice* v = VoiceOf(voice);
    if (v == nullptr) return 0.0f;
    if (v->waiting) return v->gain;
    return v->inner >= 0 ? inner_->Gain(v->inner) : 0.0f;
  }

  int PlayingCount() const override {
    int waiting = 0;
    // A waiting voice has no inner voice, so nothing is counted twice.
    for (const Voice& v : voices_) waiting += v.waiting ? 1 : 0;
    return inner_->PlayingCount() + waiting;
  }

  void Advance(float dt) override {
    // Voices whose clip has come in start now, at the gain they were last given.
    for (Voice& v : voices_) {
      if (!v.waiting) continue;
      Clip& c = clips_[static_cast<size_t>(v.clip)];
      if (c.failed || c.gone) {
        v.waiting = false;
      } else if (c.inner >= 0) {
        v.waiting = false;
        // Should the inner backend refuse, the voice is left with -1 and no longer waits, so it
        // reads as ended and is not tried again.
        v.inner = inner_->Play(c.inner, v.loop, v.gain);
      }
    }
    inner_->Advance(dt);
  }

 private:
  struct Clip {
    std::string path;
    bool stream = false;
    // Clip id in the inner backend; -1 while the fetch runs, after it failed and after unloading,
    // which the two flags below tell apart.
    int inner = -1;
    bool failed = false;
    bool gone = false;
  };
  struct Voice {
    int clip;
    bool loop;
    float gain;
    int inner;
    bool waiting;
  };
  struct FetchContext {
    int clip;
  };

  Clip* ClipOf(int clip) { return clip >= 0 && clip < static_cast<int>(clips_.size()) ? &clips_[clip] : nullptr; }
  const Clip* ClipOf(int clip) const {
    return clip >= 0 && clip < static_cast<int>(clips_.size()) ? &clips_[clip] : nullptr;
  }
  Voice* VoiceOf(int voice) { return voice >= 0 && voice < static_cast<int>(voices_.size()) ? &voices_[voice] : nullptr; }
  const Voice* VoiceOf(int voice) const {
    return voice >= 0 && voice < static_cast<int>(voices_.size()) ? &voices_[voice] : nullptr;
  }

  int Load(const std::string& path, bool stream) {
    Clip c;
    c.path = path;
    c.stream = stream;
    // The packed data holds an empty stand-in for each file kept beside the page.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const bool here = !ec && size > 0;
    const std::string prefix = packed_root_ + "/";
    // Only paths under the packed root can be fetched. With root "/data" and URL root "snd/", an
    // empty "/data/music/a.ogg" is fetched from "snd/music/a.ogg"; the slash is cut off with the
    // prefix, so the URL root has to bring its own.
    if (here || path.rfind(prefix, 0) != 0) {
      c.inner = stream ? inner_->LoadStream(path) : inner_->LoadClip(path);
      if (c.inner < 0) return -1;
      clips_.push_back(c);
      return static_cast<int>(clips_.size()) - 1;
    }
    clips_.push_back(c);
    const int id = static_cast<int>(clips_.size()) - 1;
    const std::string url = url_root_ + path.substr(prefix.size());
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &WebFetchingAudioBackend::OnFetched;
    attr.onerror = &WebFetchingAudioBackend::OnFetched;
    // Owned by the fetch until OnFetched takes it back, on success and on error alike.
    attr.userData = new FetchContext{id};
    emscripten_fetch(&attr, url.c_str());
    return id;
  }

  static void OnFetched(emscripten_fetch_t* fetch) {
    std::unique_ptr<FetchContext> context(static_cast<FetchContext*>(fetch->userData));
    if (g_live != nullptr) g_live->Arrived(context->clip, fetch);
    emscripten_fetch_close(fetch);
  }

  void Arrived(int clip, emscripten_fetch_t* fetch) {
    Clip& c = clips_[static_cast<size_t>(clip)];
    if (fetch->status != 200) {
      std::fprintf(stderr, "[ame] cannot fetch sound %s (HTTP %d)\n", fetch->url, fetch->status);
      c.failed = true;
      return;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(c.path).parent_path(), ec);
    {
      // The inner block closes the stream, so the whole file is written out before the inner
      // backend opens it.
      std::ofstream out(c.path, std::ios::binary);
      out.write(fetch->data, static_cast<std::streamsize>(fetch->numBytes));
    }
    if (c.gone) return;  // kept on file for the next time it is asked for
    c.inner = c.stream ? inner_->LoadStream(c.path) : inner_->LoadClip(c.path);
    if (c.inner < 0) c.failed = true;
  }

  std::unique_ptr<AudioBackend> inner_;
  std::string packed_root_;
  std::string url_root_;
  std::vector<Clip> clips_;
  std::vector<Voice> voices_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeWebFetchingAudioBackend(std::unique_ptr<AudioBackend> inner,
                                                          std::string packed_root, std::string url_root) {
  return std::make_unique<WebFetchingAudioBackend>(std::move(inner), std::move(packed_root), std::move(url_root));
}

}  // namespace ame
