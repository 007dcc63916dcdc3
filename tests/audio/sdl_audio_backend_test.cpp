// The real SDL2_mixer backend on SDL's dummy audio driver: no sound card, but the device
// is opened, clips are decoded and channels play and end in real time.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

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

// Mixer volume (0..128) of every channel that is playing.
std::vector<int> PlayingChannelVolumes() {
  std::vector<int> volumes;
  const int channels = Mix_AllocateChannels(-1);
  for (int c = 0; c < channels; ++c)
    if (Mix_Playing(c)) volumes.push_back(Mix_Volume(c, -1));
  return volumes;
}

// Waits (in real time, up to `limit`) until `done` holds.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The deadline is looked at only after done() has failed, so the condition is tested at least
    // once even with a zero limit.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Gives each test its own directory and its own open backend. dir_ is declared first, so it is
// destroyed last and the files outlive the backend that loaded them.
class SdlAudioBackendTest : public ::testing::Test {
 protected:
  SdlAudioBackendTest() {
    // SDL picks its driver when audio is initialised, so this has to come before
    // MakeSdlAudioBackend; the last argument overwrites a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WriteWav(dir_.File("short.wav"), WavShape{.rate = 48000, .channels = 2, .frames = 4800});
    std::string error;
    backend_ = MakeSdlAudioBackend(&error);
    // Fatal assertions cannot be used in a constructor, so a failed open is only recorded here,
    // and each test starts with its own null check before it uses the backend.
    EXPECT_NE(backend_, nullptr) << error;
  }
  testing::TempDir dir_;
  std::unique_ptr<AudioBackend> backend_;
};

TEST_F(SdlAudioBackendTest, OpensOnTheDummyDriverAndPlaysTheRain) {
  ASSERT_NE(backend_, nullptr);
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  // The return value is the number of times the device has been opened, so 1 also shows that no
  // earlier test left it open.
  ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
  EXPECT_EQ(frequency, 48000);
  EXPECT_EQ(channels, 2);
  EXPECT_GE(Mix_AllocateChannels(-1), 16);

  const int clip = backend_->LoadClip(testing::ShippedDataRoot() + "/assets/sounds/rain.wav");
  ASSERT_GE(clip, 0) << Mix_GetError();
  EXPECT_NEAR(backend_->ClipSeconds(clip), 24.0, 0.01);
  const int voice = backend_->Play(clip, /*loop=*/true, 0.5f);
  ASSERT_GE(voice, 0);
  EXPECT_TRUE(backend_->IsPlaying(voice));
  EXPECT_EQ(Mix_Playing(-1), 1);
  EXPECT_EQ(backend_->PlayingCount(), 1);
  // The gain maps linearly onto 0..128: 0.5 gives 64 and, below, 0.25 gives 32. The one-element
  // vector also shows that exactly one channel is in use.
  EXPECT_EQ(PlayingChannelVolumes(), std::vector<int>{64});
  backend_->SetGain(voice, 0.25f);
  EXPECT_EQ(PlayingChannelVolumes(), std::vector<int>{32});
  EXPECT_FLOAT_EQ(backend_->Gain(voice), 0.25f);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  backend_->Advance(0.1f);
  EXPECT_TRUE(backend_->IsPlaying(voice)) << "a looping voice keeps playing";
  backend_->Stop(voice);
  EXPECT_FALSE(backend_->IsPlaying(voice));
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SdlAudioBackendTest, ClipThatDoesNotLoopEndsOnTheDevice) {
  ASSERT_NE(backend_, nullptr);
  const int clip = backend_->LoadClip(dir_.File("short.wav"));
  ASSERT_GE(clip, 0) << Mix_GetError();
  EXPECT_NEAR(backend_->ClipSeconds(clip), 0.1, 1e-6);
  const int voice = backend_->Play(clip, /*loop=*/false, 1.0f);
  ASSERT_GE(voice, 0);
  EXPECT_TRUE(backend_->IsPlaying(voice));
  // The clip is 4800 frames at 48000 per second, so 0.1 s against a limit of 5 s. Advance is not
  // called, so IsPlaying has to notice the end without it.
  EXPECT_TRUE(WaitFor([&] { return !backend_->IsPlaying(voice); })) << "the dummy device plays in real time";
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SdlAudioBackendTest, StaleVoiceNeverTouchesTheSoundOnItsOldChannel) {
  ASSERT_NE(backend_, nullptr);
  const int clip = backend_->LoadClip(dir_.File("short.wav"));
  ASSERT_GE(clip, 0);
  const int first = backend_->Play(clip, false, 1.0f);
  ASSERT_TRUE(WaitFor([&] { return !backend_->IsPlaying(first); }));
  const int second = backend_->Play(clip, true, 0.5f);  // reuses the free channel
  ASSERT_NE(second, first);
  // The ended voice's id must no longer lead to a channel. If it did, Stop would halt the loop or
  // SetGain would silence it, instead of leaving 128 * 0.5 = 64.
  backend_->Stop(first);
  backend_->SetGain(first, 0.0f);
  EXPECT_FALSE(backend_->IsPlaying(first));
  EXPECT_TRUE(backend_->IsPlaying(second));
  EXPECT_EQ(PlayingChannelVolumes(), std::vector<int>{64});
}

TEST_F(SdlAudioBackendTest, UnreadableClipIsRejected) {
  ASSERT_NE(backend_, nullptr);
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // LoadClip reads it. It has the Ogg signature but no valid page behind it.
  std::ofstream(dir_.File("bad.ogg")) << "OggS but nothing else";
  EXPECT_EQ(backend_->LoadClip(dir_.File("bad.ogg")), -1);
  EXPECT_EQ(backend_->LoadClip(dir_.File("missing.wav")), -1);
  EXPECT_EQ(backend_->Play(-1, false, 1.0f), -1);
}

TEST_F(SdlAudioBackendTest, SourceOnTheEnginePlaysThroughTheMixer) {
  ASSERT_NE(backend_, nullptr);
  fs::create_directories(dir_.File("screens"));
  fs::create_directories(dir_.File("assets/sounds"));
  fs::copy_file(dir_.File("short.wav"), dir_.File("assets/sounds/short.wav"));
  std::ofstream(dir_.File("screens/Rain.json")) << R"({"screen": "Rain", "elements": [{"name": "雨",
      "components": [{"type": "AudioSource", "clip": "sounds/short.wav", "loop": true, "volume": 0.5,
                      "group": "SE"}]}]})";
  // Declared before the engine, which reaches it through services and the frame service; locals go
  // in reverse order, so the engine is destroyed while audio still exists.
  AudioSystem audio(*backend_, dir_.File("assets"));
  ComponentRegistry components;
  HandlerRegistry handlers;
  RegisterBuiltins(components, handlers);
  Log log;
  log.set_echo(false);
  Services services;
  services.log = &log;
  services.audio = &audio;
  ScreenLoader loader(components, handlers, dir_.File("screens"), dir_.File("assets"));
  Engine engine(services, components, handlers, loader);
  engine.AddFrameService([&](float dt) { audio.Update(dt); });
  engine.LoadScreen("Rain");
  engine.Frame(1.0f / 60.0f);
  ASSERT_EQ(engine.screen_name(), "Rain") << (log.Lines().empty() ? "" : log.Lines().back());
  EXPECT_EQ(Mix_Playing(-1), 1);
  // The name matches the group of the source in the JSON. -6 dB is a factor of 10^(-6/20) = 0.501;
  // the new level is read after one more frame.
  audio.SetParameter("SE", -6.0f);
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(PlayingChannelVolumes(), std::vector<int>{32});  // 128 * 0.5 * 0.501
  // No frame runs between the discard and the check, so discarding an element has to silence its
  // source at once.
  engine.Discard(engine.FindPath("雨"));
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// Music is streamed: no mixer channel, the music stream's volume, and a second streamed
// clip playing meanwhile goes to a channel instead of cutting the first one off.
TEST_F(SdlAudioBackendTest, StreamedClipPlaysOnTheMusicStreamAndAnOverlapOnAChannel) {
  ASSERT_NE(backend_, nullptr);
  const std::string music = testing::ShippedDataRoot() + "/assets/music/";
  const int track = backend_->LoadStream(music + "track01.ogg");
  const int other = backend_->LoadStream(music + "track02.ogg");
  ASSERT_GE(track, 0) << Mix_GetError();
  ASSERT_GE(other, 0) << Mix_GetError();
  EXPECT_GT(backend_->ClipSeconds(track), 10.0);
  const int voice = backend_->Play(track, /*loop=*/false, 0.5f);
  ASSERT_GE(voice, 0);
  EXPECT_TRUE(backend_->IsPlaying(voice));
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_Playing(-1), 0) << "no channel holds the track";
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  backend_->SetGain(voice, 0.25f);
  EXPECT_EQ(Mix_VolumeMusic(-1), 32);
  EXPECT_FLOAT_EQ(backend_->Gain(voice), 0.25f);

  const int overlap = backend_->Play(other, /*loop=*/true, 1.0f);
  ASSERT_GE(overlap, 0);
  EXPECT_TRUE(backend_->IsPlaying(voice)) << "the first track plays on";
  EXPECT_TRUE(backend_->IsPlaying(overlap));
  // The list covers channels only: 128 is the overlap at full gain, while the track's 32 sits on
  // the music stream. PlayingCount includes both, hence 2.
  EXPECT_EQ(PlayingChannelVolumes(), std::vector<int>{128});
  EXPECT_EQ(backend_->PlayingCount(), 2);

  backend_->Stop(voice);
  EXPECT_FALSE(backend_->IsPlaying(voice));
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_TRUE(backend_->IsPlaying(overlap));
  backend_->Stop(overlap);
  backend_->UnloadClip(track);
  backend_->UnloadClip(other);
  EXPECT_EQ(backend_->ClipSeconds(track), 0.0);
  EXPECT_EQ(backend_->Play(track, false, 1.0f), -1);
  EXPECT_EQ(backend_->PlayingCount(), 0);
}

TEST_F(SdlAudioBackendTest, UnloadingAClipHaltsAnyVoiceStillOnIt) {
  ASSERT_NE(backend_, nullptr);
  const int clip = backend_->LoadClip(dir_.File("short.wav"));
  ASSERT_GE(clip, 0);
  // A 0.1 s loop does not end by itself, so the halt seen below can only come from UnloadClip.
  const int voice = backend_->Play(clip, /*loop=*/true, 1.0f);
  ASSERT_TRUE(backend_->IsPlaying(voice));
  backend_->UnloadClip(clip);
  EXPECT_FALSE(backend_->IsPlaying(voice));
  EXPECT_EQ(Mix_Playing(-1), 0);
  backend_->Advance(0.0f);
  EXPECT_EQ(backend_->PlayingCount(), 0);
}

// Not a fixture test, because the fixture would already have opened the device with the dummy
// driver.
TEST(SdlAudioBackendOpen, NoDeviceGivesNullAndTheReason) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  std::unique_ptr<AudioBackend> backend = MakeSdlAudioBackend(&error);
  // The variable belongs to the whole process, so the working driver is put back before anything
  // else opens audio.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(backend, nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace ame
