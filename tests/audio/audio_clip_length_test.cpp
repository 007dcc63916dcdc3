// Clip lengths read from file headers, as the silent mixer needs them: against our own
// generated sounds (checked with soxi) and against small WAVE files written here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "audio/wav_file.h"
#include "platform/audio/audio.h"
#include "platform/audio/clip_length.h"
#include "support/test_app.h"

namespace ame {
namespace {

namespace fs = std::filesystem;
using testing::WavShape;
using testing::WriteWav;

// What sox's own reader says: `soxi -D FILE`.
double SoxiSeconds(const std::string& path) {
  // The single quotes keep a path with spaces in one piece, and error text is dropped so that it
  // does not mix with the test output.
  std::string command = "soxi -D '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1.0;
  // Stays at -1 when soxi is missing or prints no number, which callers can tell from a length
  // because no clip is shorter than zero.
  double seconds = -1.0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1.0;
  pclose(pipe);
  return seconds;
}

TEST(AudioClipLength, GeneratedClipsMatchSoxi) {
  // Covers both kinds of file, WAVE and Ogg, each of which stores its length in a different way.
  for (const char* asset : {"sounds/rain.wav", "sounds/tap.ogg", "music/track01.ogg"}) {
    SCOPED_TRACE(asset);
    const std::string path = testing::ShippedDataRoot() + "/assets/" + asset;
    ASSERT_TRUE(fs::exists(path)) << "the build renders it from its recipe";
    const double expected = SoxiSeconds(path);
    // Needed before the comparison: a failed soxi gives -1 and a failed read is negative as well,
    // so two failures could otherwise pass as agreement.
    ASSERT_GT(expected, 0.0) << "soxi could not read it";
    std::string error;
    EXPECT_NEAR(ReadClipSeconds(path, &error), expected, 1e-6) << error;
  }
  // The rain is the loop the game plays for hours: its length is part of its recipe.
  EXPECT_NEAR(ReadClipSeconds(testing::ShippedDataRoot() + "/assets/sounds/rain.wav"), 24.0, 1e-6);
}

TEST(AudioClipLength, WaveHeaders) {
  testing::TempDir dir;
  struct Case {
    WavShape shape;
    double seconds;
  };
  // The length is frames divided by rate, whatever the channels and bits: 12000 / 48000 gives 0.25
  // s in stereo, and 2205 / 22050 gives 0.1 s at 8 bits. The last case adds another chunk that the
  // reader has to step over.
  const Case cases[] = {
      {{.rate = 8000, .channels = 1, .bits = 16, .frames = 8000}, 1.0},
      {{.rate = 48000, .channels = 2, .bits = 16, .frames = 12000}, 0.25},
      {{.rate = 22050, .channels = 1, .bits = 8, .frames = 2205}, 0.1},
      {{.rate = 44100, .channels = 2, .bits = 16, .frames = 0}, 0.0},
      {{.rate = 16000, .channels = 1, .bits = 16, .frames = 4000, .list_chunk = true}, 0.25},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir.File("clip" + std::to_string(n++) + ".wav");
    WriteWav(path, c.shape);
    SCOPED_TRACE(::testing::Message() << c.shape.rate << " Hz, " << c.shape.channels << " ch, " << c.shape.bits
                                      << " bit, " << c.shape.frames << " frames");
    std::string error;
    EXPECT_NEAR(ReadClipSeconds(path, &error), c.seconds, 1e-9) << error;
    // An empty clip must read as 0 seconds and not as an error, but sox is not asked about it.
    if (c.shape.frames > 0) {
      EXPECT_NEAR(SoxiSeconds(path), c.seconds, 1e-6) << "sox agrees";
    }
  }
}

TEST(AudioClipLength, UnreadableFilesAreRejected) {
  testing::TempDir dir;
  const std::string good = dir.File("good.wav");
  WriteWav(good, WavShape{});
  std::string wav;
  {
    std::ifstream in(good, std::ios::binary);
    wav.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The start of an Ogg page: the OggS mark, version 0, the flag for a first page, 20 zero bytes,
  // then one segment of 30 bytes (36 in octal). The packet that follows does not say vorbis, so a
  // reader that checks just the page would accept it.
  const std::string ogg_start = "OggS" + std::string(1, '\0') + std::string(1, '\2') + std::string(20, '\0') +
                                std::string(1, '\1') + std::string(1, '\36');
  // The first 36 bytes of a plain WAVE file are the 12-byte RIFF header and the 24-byte fmt chunk,
  // so the cut falls right before the data chunk.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "this is not a sound file at all"},
      {"riff but not wave", "RIFF" + std::string(4, '\0') + "AVI LIST" + std::string(8, '\0')},
      {"wave without data", wav.substr(0, 36)},
      {"ogg that is not vorbis", ogg_start + "\1opus" + std::string(40, '\0')},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(std::string(name) + ".bin");
    std::ofstream(path, std::ios::binary) << bytes;
    std::string error;
    EXPECT_LT(ReadClipSeconds(path, &error), 0.0);
    EXPECT_FALSE(error.empty());
    // The mixer must refuse the same files, with -1 in place of a clip number.
    EXPECT_EQ(MakeSilentAudioBackend()->LoadClip(path), -1);
  }
  EXPECT_LT(ReadClipSeconds(dir.File("nothing-here.ogg")), 0.0);
  EXPECT_EQ(MakeSilentAudioBackend()->LoadClip(dir.File("nothing-here.ogg")), -1);
}

TEST(AudioClipLength, CutOggEndsAtItsLastWholePage) {
  // A download that stopped half-way still plays up to where it stops, never longer.
  const std::string track = testing::ShippedDataRoot() + "/assets/music/track01.ogg";
  ASSERT_TRUE(fs::exists(track));
  std::string bytes;
  {
    std::ifstream in(track, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  testing::TempDir dir;
  const std::string cut = dir.File("cut.ogg");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const double seconds = ReadClipSeconds(cut);
  const double whole = SoxiSeconds(track);
  // Half of the bytes is not exactly half of the time, because compressed audio varies in density
  // and the cut may fall inside a page. The wide bounds allow for that, but still catch a reader
  // that reports the whole length or nearly nothing.
  EXPECT_GT(seconds, whole * 0.2);
  EXPECT_LT(seconds, whole * 0.8);
}

}  // namespace
}  // namespace ame
