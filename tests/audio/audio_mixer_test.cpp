// Audio on the real engine with the silent mixer: sources and their life cycle, the
// deferred start, mixer groups, volume fades and play positions in game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio/wav_file.h"
#include "platform/audio/audio.h"
#include "platform/engine/builtin.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/screen_loader.h"
#include "support/test_app.h"

namespace ame {
namespace {

namespace fs = std::filesystem;
using testing::WavShape;
using testing::WriteWav;

constexpr float kDt = 0.125f;  // exact in binary, so game time sums without rounding

// The second music player that a screen brings: it removes its own element on set-up.
class DiscardOnSetup : public Component {
 public:
  // Screen files ask for the component by this name, as the "Twice" screen does; it has to be
  // registered before such a screen is loaded.
  static constexpr const char* kTypeName = "DiscardOnSetup";
  std::string_view TypeName() const override { return kTypeName; }
  // Discarding marks the element and leaves it in existence until the frame's end, so this
  // component is not destroyed while its own Setup is running.
  void Setup() override { engine().Discard(&owner()); }
};

// No engine needed: the mixer's groups and its clip table.
class AudioMixerTest : public ::testing::Test {
 protected:
  AudioMixerTest() {
    fs::create_directories(dir_.File("assets/sounds"));
    // A default WavShape lasts one second, which the checks of clip length and play time count on.
    WriteWav(dir_.File("assets/sounds/one_second.wav"), WavShape{});
  }
  testing::TempDir dir_;
  std::unique_ptr<AudioBackend> backend_ = MakeSilentAudioBackend();
  // The audio system keeps to the backend and the folder above, so it must be declared after them:
  // it is then built last and destroyed first.
  AudioSystem audio_{*backend_, dir_.File("assets")};
};

TEST_F(AudioMixerTest, GroupGainFollowsDecibelsAndIsSilentAtMinus80) {
  EXPECT_EQ(audio_.GetParameter("BGM"), 0.0f);
  EXPECT_EQ(audio_.GetParameter("SE"), 0.0f);
  EXPECT_FLOAT_EQ(audio_.GroupGain("BGM"), 1.0f);
  EXPECT_FLOAT_EQ(audio_.GroupGain("SE"), 1.0f);
  struct Case {
    float decibels;
    float gain;
  };
  // The gain is 10 to the power of decibels / 20, so -20 gives 0.1 and 6 gives 1.995. From -80
  // down it is cut to exactly 0, while -79.9 still follows the curve.
  const Case cases[] = {{0.0f, 1.0f},       {-6.0f, 0.501187f}, {-20.0f, 0.1f},   {-40.0f, 0.01f},
                        {-79.9f, 1.0116e-4f}, {-80.0f, 0.0f},   {-120.0f, 0.0f}, {6.0f, 1.995262f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decibels);
    audio_.SetParameter("BGM", c.decibels);
    EXPECT_EQ(audio_.GetParameter("BGM"), c.decibels);
    // The tolerance is relative to the gain, so it shrinks to zero for the silent cases and those
    // must be exactly 0.
    EXPECT_NEAR(audio_.GroupGain("BGM"), c.gain, c.gain * 1e-4f);
    EXPECT_FLOAT_EQ(audio_.GroupGain("SE"), 1.0f) << "groups are independent";
  }
  EXPECT_EQ(audio_.GroupGain("Voices"), 1.0f) << "a group nobody set plays at full gain";
  audio_.SetParameter("Voices", -20.0f);
  EXPECT_NEAR(audio_.GroupGain("Voices"), 0.1f, 1e-6f);
}

TEST_F(AudioMixerTest, ClipIsLoadedOncePerAssetPath) {
  const int clip = audio_.Clip("sounds/one_second.wav");
  ASSERT_GE(clip, 0);
  EXPECT_DOUBLE_EQ(backend_->ClipSeconds(clip), 1.0);
  // Gone from disk: a second load would fail, a cached clip does not notice.
  fs::remove(dir_.File("assets/sounds/one_second.wav"));
  EXPECT_EQ(audio_.Clip("sounds/one_second.wav"), clip);
  WriteWav(dir_.File("assets/sounds/other.wav"), WavShape{.frames = 4000});
  const int other = audio_.Clip("sounds/other.wav");
  EXPECT_GE(other, 0);
  EXPECT_NE(other, clip);
  // Asked twice because a failed load must give -1 again the second time, not a clip number
  // remembered from the first try.
  EXPECT_EQ(audio_.Clip("sounds/missing.wav"), -1);
  EXPECT_EQ(audio_.Clip("sounds/missing.wav"), -1);
}

// A screen on the real engine with the silent mixer as its per-frame service.
class AudioSceneTest : public ::testing::Test {
 protected:
  // Builds the engine by hand. The registries are filled and the services set before the engine is
  // made and loads a screen, and the mixer's update is added before the voice counter, which
  // relies on running after it. The constructor ends on a screen with one plain element, so that
  // AddSource has a root to add to and no voice is sounding yet.
  AudioSceneTest() {
    fs::create_directories(dir_.File("screens"));
    fs::create_directories(dir_.File("assets/sounds"));
    WriteWav(dir_.File("assets/sounds/one_second.wav"), WavShape{});
    // 3000 frames last 0.375 s, which is three frames of kDt, so a short run already takes the
    // loop round.
    WriteWav(dir_.File("assets/sounds/loop.wav"), WavShape{.frames = 3000});
    RegisterBuiltins(components_, handlers_);
    components_.Register(DiscardOnSetup::kTypeName, [] { return std::make_unique<DiscardOnSetup>(); });
    log_.set_echo(false);
    services_.log = &log_;
    services_.random = &random_;
    services_.audio = &audio_;
    loader_ = std::make_unique<ScreenLoader>(components_, handlers_, dir_.File("screens"), dir_.File("assets"));
    engine_ = std::make_unique<Engine>(services_, components_, handlers_, *loader_);
    engine_->AddFrameService([this](float dt) { audio_.Update(dt); });
    // Runs right after the mixer's update, while a discarded element still exists: a voice
    // seen here was started, however soon it is stopped again.
    engine_->AddFrameService([this](float) { most_voices_ = std::max(most_voices_, backend_->PlayingCount()); });
    Screen("Scene", R"({"name": "Holder"})");
    engine_->LoadScreen("Scene");
    engine_->Frame(kDt);
  }
  // The engine goes before the mixer, log and registries that its elements use, whatever order the
  // members are declared in.
  ~AudioSceneTest() override { engine_.reset(); }

  // `elements` is the inside of a JSON array, so several elements are given as objects joined by
  // commas. A name used again replaces the file. The stream is a temporary that closes at the end
  // of the statement, so the screen can be loaded straight after.
  void Screen(const std::string& name, const std::string& elements) {
    std::ofstream(dir_.File("screens/" + name + ".json"))
        << R"({"screen": ")" << name << R"(", "elements": [)" << elements << "]}";
  }

  // The defaults make a looping sound that starts by itself in the SE group, and a test names just
  // what differs. Designated initializers must follow the order of these fields, so moving a field
  // can break the callers.
  struct SourceOptions {
    std::string clip = "sounds/loop.wav";
    bool loop = true;
    float volume = 1.0f;
    std::string group = "SE";
    bool play_on_awake = true;
  };
  // A new element on the screen with a source; its hooks (and so Play) run at once.
  AudioSource* AddSource(const std::string& name, const SourceOptions& options) {
    Element* e = engine_->screen_root()->AddChild(std::make_unique<Element>(*engine_, name));
    // Every field is set before AddComponent, because that call runs the hooks that may ask to
    // play with the values held at that moment.
    auto source = std::make_unique<AudioSource>();
    source->SetClip(options.clip);
    source->SetLoop(options.loop);
    source->SetVolume(options.volume);
    source->SetGroup(options.group);
    source->SetPlayOnAwake(options.play_on_awake);
    // The element owns the source, so the pointer is good until the element is discarded and the
    // frame after that has ended.
    return static_cast<AudioSource*>(e->AddComponent(std::move(source)));
  }
  AudioSource* AddSource(const std::string& name) { return AddSource(name, SourceOptions{}); }

  // Runs whole frames, rounded to the nearest: Run(0.5) is 4 frames of 0.125 s. A time under half
  // a frame runs none.
  void Run(double seconds, float dt = kDt) {
    const long frames = std::lround(seconds / dt);
    for (long i = 0; i < frames; ++i) engine_->Frame(dt);
  }
  // Needs a voice, so call it after a frame in which the source has started; before that voice()
  // is -1.
  float HeardGain(const AudioSource& s) const { return backend_->Gain(s.voice()); }

  testing::TempDir dir_;
  std::unique_ptr<AudioBackend> backend_ = MakeSilentAudioBackend();
  AudioSystem audio_{*backend_, dir_.File("assets")};
  ComponentRegistry components_;
  HandlerRegistry handlers_;
  Log log_;
  Random random_{1};
  Services services_;
  std::unique_ptr<ScreenLoader> loader_;
  std::unique_ptr<Engine> engine_;
  int most_voices_ = 0;  // the most voices seen sounding at the end of a frame's audio update
};

// --- the deferred start ---

TEST_F(AudioSceneTest, PlayingFromPlayButTheVoiceStartsInTheFrame) {
  AudioSource* s = AddSource("Rain");
  EXPECT_TRUE(s->IsPlaying());
  // Play has been asked for but no voice exists yet: the mixer's update inside Frame starts it,
  // and IsPlaying already answers true in between.
  EXPECT_EQ(s->voice(), -1);
  EXPECT_EQ(backend_->PlayingCount(), 0);
  engine_->Frame(kDt);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_GE(s->voice(), 0);
  EXPECT_EQ(backend_->PlayingCount(), 1);
}

TEST_F(AudioSceneTest, SourceCreatedAndDiscardedInOneFrameIsNeverHeard) {
  AudioSource* s = AddSource("Duplicate");
  engine_->Discard(&s->owner());
  Run(1.0);
  EXPECT_EQ(most_voices_, 0);
}

TEST_F(AudioSceneTest, DuplicateMusicPlayerThatRemovesItselfOnLoadIsNeverHeard) {
  const std::string music = R"({"type": "AudioSource", "clip": "sounds/loop.wav", "loop": true, "group": "BGM"})";
  Screen("Kept", R"({"name": "Music", "components": [)" + music + "]}");
  Screen("Twice", R"({"name": "Music", "components": [)" + music + R"(, {"type": "DiscardOnSetup"}]})");
  // The source's OnEnable asks to play before the next component's set-up discards the element.
  engine_->LoadScreen("Twice");
  engine_->Frame(kDt);
  EXPECT_EQ(engine_->FindPath("Music"), nullptr);
  EXPECT_EQ(most_voices_, 0);
  // The same source without the discarding component is heard, which shows that the silence above
  // came from the discard and not from a clip that failed to play.
  engine_->LoadScreen("Kept");
  engine_->Frame(kDt);
  EXPECT_EQ(most_voices_, 1);
}

// --- clip lifetime ---

// Music (streamed) and sounds (decoded) are held exactly as long as a source names them.
TEST_F(AudioSceneTest, ClipIsFreedOnceNoSourceNamesItAndLoadedAgainOnNextPlay) {
  struct Case {
    std::string group;
  };
  for (const Case& c : {Case{"SE"}, Case{"BGM"}}) {
    SCOPED_TRACE(c.group);
    const SourceOptions options{.clip = "sounds/loop.wav", .group = c.group};
    AudioSource* first = AddSource("First", options);
    AudioSource* second = AddSource("Second", options);
    engine_->Frame(kDt);
    ASSERT_EQ(audio_.LoadedClipCount(), 1) << "both sources share one clip";
    // The clip is already loaded, so this returns the number in use. It is kept to ask the device
    // about the clip after it has been freed.
    const int clip = audio_.Clip("sounds/loop.wav");
    EXPECT_GT(backend_->ClipSeconds(clip), 0.0);

    engine_->Discard(&first->owner());
    // The discarded element is freed at the end of a frame, so frames must run before the count of
    // clips can tell anything.
    Run(0.5);
    EXPECT_EQ(audio_.LoadedClipCount(), 1) << "the second source still plays it";
    EXPECT_TRUE(second->IsPlaying());
    second->Stop();
    Run(0.5);
    EXPECT_EQ(audio_.LoadedClipCount(), 1) << "a stopped source on the screen may play again";

    engine_->Discard(&second->owner());
    Run(0.5);
    EXPECT_EQ(audio_.LoadedClipCount(), 0);
    EXPECT_EQ(backend_->ClipSeconds(clip), 0.0) << "the device has let the clip go";
    EXPECT_EQ(backend_->Play(clip, false, 1.0f), -1) << "a freed clip cannot be played";

    // The clip was freed above, so this source makes the mixer load the file again instead of
    // using the old clip number.
    AudioSource* again = AddSource("Again", options);
    engine_->Frame(kDt);
    EXPECT_TRUE(again->IsPlaying());
    EXPECT_EQ(backend_->PlayingCount(), 1);
    EXPECT_NE(again->voice(), -1);
    EXPECT_EQ(audio_.LoadedClipCount(), 1);
    engine_->Discard(&again->owner());
    Run(0.25);
    // Asserted, not just expected: the next group starts by checking that exactly one clip is
    // loaded, which needs a count of zero here.
    ASSERT_EQ(audio_.LoadedClipCount(), 0);
  }
}

TEST_F(AudioSceneTest, LeavingAScreenFreesItsClipsButNotThoseOfTheSurvivingMusic) {
  Screen("Loud", R"({"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/one_second.wav",
      "loop": true, "group": "BGM"}]},
      {"name": "Rain", "components": [{"type": "AudioSource", "clip": "sounds/loop.wav", "loop": true}]})");
  engine_->LoadScreen("Loud");
  engine_->Frame(kDt);
  // Must come before the next load, which takes away the elements of the old screen that are not
  // marked, here Rain with its clip.
  engine_->MarkSurvive(engine_->FindPath("Music"));
  ASSERT_EQ(audio_.LoadedClipCount(), 2);
  engine_->LoadScreen("Scene");
  Run(0.5);
  EXPECT_EQ(audio_.LoadedClipCount(), 1);
  EXPECT_EQ(backend_->PlayingCount(), 1) << "the music goes on";
}

// --- life cycle ---

TEST_F(AudioSceneTest, HidingStopsTheVoiceAndShowingPlaysAgain) {
  AudioSource* s = AddSource("Rain");
  Run(0.5);
  ASSERT_EQ(backend_->PlayingCount(), 1);
  s->owner().SetActive(false);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(backend_->PlayingCount(), 0);
  Run(0.5);
  EXPECT_EQ(backend_->PlayingCount(), 0);
  // Showing runs OnEnable again, and that asks to play because play on awake is set. The new voice
  // comes with the next frame, like a first start.
  s->owner().SetActive(true);
  EXPECT_TRUE(s->IsPlaying());
  engine_->Frame(kDt);
  EXPECT_EQ(backend_->PlayingCount(), 1);
}

TEST_F(AudioSceneTest, DiscardingStopsTheVoice) {
  AudioSource* s = AddSource("Rain");
  Run(0.5);
  ASSERT_EQ(backend_->PlayingCount(), 1);
  engine_->Discard(&s->owner());
  // No frame has run since the discard: the voice stops at once, although the element itself lasts
  // until the frame's end.
  EXPECT_EQ(backend_->PlayingCount(), 0);
  Run(0.5);  // freed at the frame's end; the mixer no longer knows it
  EXPECT_EQ(backend_->PlayingCount(), 0);
}

TEST_F(AudioSceneTest, StopAndPlayAgainRestartWithOneVoice) {
  AudioSource* s = AddSource("Rain");
  Run(0.5);
  // Two requests while a voice is already sounding: the old voice must be replaced and the
  // requests merged, so one voice is left and not three.
  s->Play();
  s->Play();
  engine_->Frame(kDt);
  EXPECT_EQ(backend_->PlayingCount(), 1);
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(backend_->PlayingCount(), 0);
  Run(0.5);
  EXPECT_FALSE(s->IsPlaying());
}

// A music track counts when its voice starts (in the frame, playable or silent); sounds,
// a source without a clip and one discarded before its frame do not.
TEST_F(AudioSceneTest, TracksStartedCountsMusicWhenItStarts) {
  EXPECT_EQ(audio_.tracks_started(), 0u);
  AudioSource* music = AddSource("Music", SourceOptions{.group = "BGM"});
  EXPECT_EQ(audio_.tracks_started(), 0u) << "not before the frame";
  engine_->Frame(kDt);
  EXPECT_EQ(audio_.tracks_started(), 1u);
  Run(0.5);
  EXPECT_EQ(audio_.tracks_started(), 1u) << "a track playing on is not started again";
  AddSource("Rain");
  AddSource("Empty", SourceOptions{.clip = "", .group = "BGM"});
  AudioSource* gone = AddSource("Gone", SourceOptions{.group = "BGM"});
  engine_->Discard(&gone->owner());
  engine_->Frame(kDt);
  EXPECT_EQ(audio_.tracks_started(), 1u);
  // Asking again restarts a track that is already sounding, and that counts as a new start, unlike
  // playing on through the frames above.
  music->Play();
  engine_->Frame(kDt);
  EXPECT_EQ(audio_.tracks_started(), 2u);
  AddSource("Missing", SourceOptions{.clip = "sounds/none.ogg", .group = "BGM"});
  engine_->Frame(kDt);
  EXPECT_EQ(audio_.tracks_started(), 3u) << "a track that cannot be read still counts";
}

TEST_F(AudioSceneTest, SourceWithoutPlayOnAwakeWaitsForPlay) {
  AudioSource* s = AddSource("Tap", SourceOptions{.play_on_awake = false});
  EXPECT_FALSE(s->IsPlaying());
  Run(0.5);
  EXPECT_EQ(backend_->PlayingCount(), 0);
  s->Play();
  EXPECT_TRUE(s->IsPlaying());
  engine_->Frame(kDt);
  EXPECT_EQ(backend_->PlayingCount(), 1);
}

// Whoever waits for the end of a sound that cannot be played sees it end once, after a
// track's length, not at once (and so again in every frame).
TEST_F(AudioSceneTest, ClipThatCannotBeReadPlaysSilentlyForATracksLength) {
  AudioSource* once = AddSource("Broken", SourceOptions{.clip = "sounds/missing.wav", .loop = false});
  AudioSource* looped = AddSource("BrokenLoop", SourceOptions{.clip = "sounds/missing.wav", .loop = true});
  AudioSource* stopped = AddSource("BrokenStopped", SourceOptions{.clip = "sounds/missing.wav", .loop = false});
  engine_->Frame(kDt);
  EXPECT_EQ(backend_->PlayingCount(), 0) << "no voice is heard";
  EXPECT_TRUE(once->IsPlaying());
  EXPECT_EQ(once->voice(), -1);
  // A source without a voice can still be stopped, and it then ends at once instead of waiting out
  // the silent length.
  stopped->Stop();
  EXPECT_FALSE(stopped->IsPlaying());
  Run(AudioSystem::kUnknownLengthSeconds - 1.0);
  EXPECT_TRUE(once->IsPlaying());
  // With the first frame above, this makes kUnknownLengthSeconds plus two frames, safely past the
  // end; the check before it was still almost a second short.
  Run(1.0 + kDt);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_TRUE(looped->IsPlaying()) << "a looping sound never ends";
  once->Play();  // played again: silent again for as long
  engine_->Frame(kDt);
  EXPECT_TRUE(once->IsPlaying());
}

// A file whose headers are readable but whose sound the device cannot play (here: none
// of it, for a backend that refuses every voice) lasts as long as its headers say.
TEST_F(AudioSceneTest, ASoundTheDeviceRefusesLastsItsOwnLength) {
  // Loads and measures clips through the inner backend but never gives a voice, so AudioSystem has
  // a length from ClipSeconds and nothing that plays to its end. It must then keep the time
  // itself. The inner backend is borrowed and has to outlive this one.
  class RefusingBackend : public AudioBackend {
   public:
    explicit RefusingBackend(AudioBackend& inner) : inner_(inner) {}
    int LoadClip(const std::string& path) override { return inner_.LoadClip(path); }
    void UnloadClip(int clip) override { inner_.UnloadClip(clip); }
    double ClipSeconds(int clip) const override { return inner_.ClipSeconds(clip); }
    int Play(int, bool, float) override { return -1; }
    void Stop(int) override {}
    void SetGain(int, float) override {}
    bool IsPlaying(int) const override { return false; }
    float Gain(int) const override { return 0.0f; }
    int PlayingCount() const override { return 0; }
    void Advance(float) override {}

   private:
    AudioBackend& inner_;
  };
  RefusingBackend refusing(*backend_);
  AudioSystem system(refusing, dir_.File("assets"));
  // A copy in which just the mixer is replaced; log and random stay those of the fixture. A second
  // engine is needed because the fixture's own engine updates the other mixer.
  Services services = services_;
  services.audio = &system;
  Engine engine(services, components_, handlers_, *loader_);
  engine.AddFrameService([&system](float dt) { system.Update(dt); });
  engine.LoadScreen("Scene");
  engine.Frame(kDt);
  ASSERT_NE(engine.screen_root(), nullptr);
  Element* e = engine.screen_root()->AddChild(std::make_unique<Element>(engine, "Refused"));
  auto owned = std::make_unique<AudioSource>();
  owned->SetClip("sounds/one_second.wav");
  auto* source = static_cast<AudioSource*>(e->AddComponent(std::move(owned)));
  engine.Frame(kDt);
  EXPECT_TRUE(source->IsPlaying());
  for (int i = 0; i < 6; ++i) engine.Frame(kDt);  // 0.875 s in all
  EXPECT_TRUE(source->IsPlaying());
  // The frame that started the sound counts too, so this is the eighth: 8 x 0.125 is exactly 1.0
  // s, and reaching the length is enough to end.
  engine.Frame(kDt);
  EXPECT_FALSE(source->IsPlaying()) << "ended after the clip's one second";
}

TEST_F(AudioSceneTest, ScreenFileFieldsReachTheSource) {
  Screen("Fields", R"({"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/one_second.wav",
      "loop": true, "playOnAwake": false, "volume": 0.5, "group": "BGM"}]},
      {"name": "Loud", "components": [{"type": "AudioSource", "clip": "sounds/loop.wav", "volume": 1.7}]})");
  engine_->LoadScreen("Fields");
  engine_->Frame(kDt);
  auto* music = engine_->FindPath("Music")->GetComponent<AudioSource>();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->clip(), "sounds/one_second.wav");
  EXPECT_TRUE(music->loop());
  EXPECT_FALSE(music->play_on_awake());
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  EXPECT_EQ(music->group(), "BGM");
  EXPECT_FALSE(music->IsPlaying());
  auto* loud = engine_->FindPath("Loud")->GetComponent<AudioSource>();
  EXPECT_EQ(loud->group(), "SE");
  EXPECT_FALSE(loud->loop());
  EXPECT_TRUE(loud->IsPlaying()) << "playOnAwake is on unless the file says otherwise";
  EXPECT_FLOAT_EQ(loud->volume(), 1.0f) << "a volume above 1 in a screen file is clamped";
  // Music waits because its playOnAwake is false, so the one voice is that of Loud.
  EXPECT_EQ(backend_->PlayingCount(), 1);
}

// --- gains ---

TEST_F(AudioSceneTest, HeardGainIsVolumeTimesGroupGain) {
  AudioSource* music = AddSource("Music", SourceOptions{.volume = 0.5f, .group = "BGM"});
  AudioSource* rain = AddSource("Rain", SourceOptions{.volume = 0.8f, .group = "SE"});
  engine_->Frame(kDt);
  EXPECT_FLOAT_EQ(HeardGain(*music), 0.5f);
  EXPECT_FLOAT_EQ(HeardGain(*rain), 0.8f);
  audio_.SetParameter("BGM", -6.0f);
  // A changed group level or source volume reaches a sounding voice in the mixer's update, so a
  // frame must run before the gain is read. At -6 dB the music goes from 0.5 to 0.5 x 0.501187,
  // about 0.251.
  engine_->Frame(kDt);
  EXPECT_NEAR(HeardGain(*music), 0.5f * 0.501187f, 1e-5f);
  EXPECT_FLOAT_EQ(HeardGain(*rain), 0.8f);
  music->SetVolume(0.25f);
  audio_.SetParameter("SE", -80.0f);
  engine_->Frame(kDt);
  EXPECT_NEAR(HeardGain(*music), 0.25f * 0.501187f, 1e-5f);
  EXPECT_EQ(HeardGain(*rain), 0.0f);
  EXPECT_TRUE(rain->IsPlaying()) << "a silent group mutes, it does not stop";
}

TEST_F(AudioSceneTest, SetVolumeClampsToZeroToOne) {
  AudioSource* s = AddSource("Rain");
  const std::pair<float, float> cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {1.5f, 1.0f}};
  for (auto [set, got] : cases) {
    s->SetVolume(set);
    EXPECT_EQ(s->volume(), got) << set;
  }
}

// --- play positions in game time ---

TEST_F(AudioSceneTest, ClipThatDoesNotLoopEndsAfterItsLengthOfGameTime) {
  struct Case {
    float dt;
    int frames;  // frames until a one-second clip has ended
  };
  // The count is the clip's length divided by dt, rounded up: at 0.3 s three frames reach only 0.9
  // s, so it takes four. A frame longer than the clip starts and ends it in one go.
  const Case cases[] = {{0.125f, 8}, {1.0f / 60.0f, 60}, {0.1f, 10}, {0.3f, 4}, {1.0f, 1}, {2.5f, 1}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    AudioSource* s = AddSource("Once" + std::to_string(n++), SourceOptions{.clip = "sounds/one_second.wav", .loop = false});
    int frames = 0;
    // The limit keeps a clip that never ends from hanging the test; the count then fails the check
    // below.
    while (s->IsPlaying() && frames < 1000) {
      engine_->Frame(c.dt);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(backend_->PlayingCount(), 0);
    engine_->Discard(&s->owner());
  }
}

TEST_F(AudioSceneTest, LoopingClipNeverEnds) {
  AudioSource* s = AddSource("Rain");  // a 0.375 s clip
  engine_->Frame(kDt);
  // The 600 frames below make 10 s, some 26 rounds of the clip. The voice number must stay the
  // same throughout, so a loop goes on inside one voice and is not a series of new starts.
  const int voice = s->voice();
  for (int i = 0; i < 600; ++i) {
    engine_->Frame(1.0f / 60.0f);
    ASSERT_TRUE(s->IsPlaying()) << "frame " << i;
  }
  EXPECT_EQ(s->voice(), voice);
  EXPECT_EQ(backend_->PlayingCount(), 1);
}

// --- fades ---

TEST_F(AudioSceneTest, FadeFollowsTheCubicCurve) {
  struct Case {
    float start, target, duration, elapsed, expected;
  };
  // The volume is start + (target - start) x (elapsed / duration) cubed. From 0.2 to 1.0 over 2 s,
  // after 1 s, that is 0.2 + 0.8 x 0.125 = 0.3. The elapsed times are multiples of kDt, so Run
  // lands on them exactly.
  const Case cases[] = {
      {1.0f, 0.0f, 3.0f, 1.0f, 26.0f / 27.0f}, {1.0f, 0.0f, 3.0f, 2.0f, 19.0f / 27.0f},
      {0.2f, 1.0f, 2.0f, 1.0f, 0.3f},          {0.0f, 0.8f, 4.0f, 3.0f, 0.8f * 27.0f / 64.0f},
      {0.6f, 0.6f, 1.0f, 0.5f, 0.6f},          {0.5f, 0.1f, 2.0f, 0.125f, 0.5f - 0.4f / 4096.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " -> " << c.target << " over " << c.duration << " at "
                                    << c.elapsed);
    AudioSource* s = AddSource("Fade" + std::to_string(n++), SourceOptions{.volume = c.start});
    FadeVolume(*engine_, *s, c.target, c.duration);
    Run(c.elapsed);
    EXPECT_NEAR(s->volume(), c.expected, 1e-6f);
    EXPECT_FLOAT_EQ(HeardGain(*s), s->volume()) << "the faded volume is what is heard";
    Run(c.duration - c.elapsed);
    // Compared without a tolerance: the last frame must set the target itself, not a value of the
    // curve that rounding left close to it.
    EXPECT_EQ(s->volume(), c.target) << "at the end exactly the target";
    engine_->Discard(&s->owner());
  }
}

TEST_F(AudioSceneTest, FadeToSilenceKeepsPlaying) {
  AudioSource* s = AddSource("Music", SourceOptions{.group = "BGM"});
  FadeVolume(*engine_, *s, 0.0f, 3.0f);
  Run(5.0);
  EXPECT_EQ(s->volume(), 0.0f);
  // A volume of zero mutes the source and leaves it playing, so raising the volume later brings
  // the music back without a new Play.
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(backend_->PlayingCount(), 1);
  EXPECT_EQ(HeardGain(*s), 0.0f);
  // The fade is over and leaves the volume alone.
  s->SetVolume(0.7f);
  Run(1.0);
  EXPECT_FLOAT_EQ(s->volume(), 0.7f);
}

TEST_F(AudioSceneTest, NewerFadeReplacesTheOlderOne) {
  AudioSource* s = AddSource("Music");
  FadeVolume(*engine_, *s, 0.0f, 4.0f);
  Run(1.0);
  // A quarter of the way through 4 s the cubic curve has covered 1/64 of the distance, which
  // leaves 0.984375.
  const float at_one_second = 1.0f - 1.0f / 64.0f;
  ASSERT_NEAR(s->volume(), at_one_second, 1e-6f);
  FadeVolume(*engine_, *s, 0.8f, 1.0f);
  Run(0.5);
  // The new fade sets out from the volume reached, not from the 1.0 at which the old one began.
  // Half its time covers an eighth of the way: 0.984375 - 0.184375 / 8 is about 0.9613.
  EXPECT_NEAR(s->volume(), at_one_second + (0.8f - at_one_second) / 8.0f, 1e-6f);
  Run(0.5);
  EXPECT_EQ(s->volume(), 0.8f);
  // The first fade would still be running until 4 s; it must not pull the volume down.
  Run(2.5);
  // 4.5 s have passed since the first fade began, which is past its end at 4 s, so neither its
  // curve nor its final value of 0 was applied.
  EXPECT_EQ(s->volume(), 0.8f);
}

TEST_F(AudioSceneTest, FadeOnADiscardedSourceStopsQuietly) {
  AudioSource* s = AddSource("Music");
  // The id is taken now because the pointer is no longer valid once the element has been freed;
  // looking the id up afterwards gives null instead.
  const uint64_t id = s->id();
  FadeVolume(*engine_, *s, 0.0f, 3.0f);
  Run(1.0);
  engine_->Discard(&s->owner());
  Run(3.0);
  EXPECT_EQ(engine_->LiveComponent(id), nullptr);
  // Discarded in the frame the fade began, before the fade ever ran.
  AudioSource* t = AddSource("Again");
  // No frame runs between the discard and the fade, so the element still exists and the reference
  // passed to FadeVolume is valid. The fade finds its source gone later, when frames run.
  engine_->Discard(&t->owner());
  FadeVolume(*engine_, *t, 1.0f, 2.0f);
  Run(3.0);
  EXPECT_EQ(backend_->PlayingCount(), 0);
  // Stopping quietly means that neither fade wrote to the log. The message after the check is
  // evaluated only when it fails, so front() is not called on an empty list.
  EXPECT_TRUE(log_.Lines().empty()) << log_.Lines().front();
}

}  // namespace
}  // namespace ame
