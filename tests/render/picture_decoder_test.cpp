// The decoder's thread gives the same premultiplied pixels the game thread would decode,
// once, to whoever takes them; a file it cannot read is reported, and a cleared request
// is forgotten.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/render/picture_decoder.h"
#include "support/test_app.h"

namespace ame {
namespace {

// A 5 x 3 picture whose alpha goes from clear to opaque along its rows.
std::string WritePng(const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] =
          static_cast<uint32_t>(x * 60) << 24 | static_cast<uint32_t>(200 - y * 50) << 16 | 0x8040u;
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

PictureDecoder::State WaitFor(PictureDecoder& decoder, const std::string& file, SDL_Surface** out) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  PictureDecoder::State state = decoder.Take(file, out);
  while (state == PictureDecoder::State::Pending && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state = decoder.Take(file, out);
  }
  return state;
}

TEST(PictureDecoderTest, ThePixelsAreTheGameThreadsOwnAndAreTakenOnce) {
  testing::TempDir dir;
  const std::string file = WritePng(dir.File("rain.png"));
  PictureDecoder decoder;
  SDL_Surface* got = nullptr;
  EXPECT_EQ(decoder.Take(file, &got), PictureDecoder::State::Unknown);
  decoder.Request(file);
  decoder.Request(file);  // asked twice, decoded once
  ASSERT_EQ(WaitFor(decoder, file, &got), PictureDecoder::State::Ready);
  SDL_Surface* want = DecodePremultiplied(file);
  ASSERT_NE(want, nullptr);
  ASSERT_EQ(got->w, 5);
  ASSERT_EQ(got->h, 3);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(got->pixels) + y * got->pitch,
                          static_cast<uint8_t*>(want->pixels) + y * want->pitch, 5 * 4),
              0)
        << "row " << y;
  // Premultiplied: the clear column is all zero, the half-clear one scaled down.
  EXPECT_EQ(static_cast<uint32_t*>(got->pixels)[0], 0u);
  EXPECT_LT((static_cast<uint32_t*>(got->pixels)[2] >> 16) & 0xFFu, 200u);
  SDL_FreeSurface(want);
  SDL_FreeSurface(got);
  got = nullptr;
  EXPECT_EQ(decoder.Take(file, &got), PictureDecoder::State::Unknown) << "taken already";
}

TEST(PictureDecoderTest, AFileThatCannotBeReadFailsAndAClearedOneIsForgotten) {
  testing::TempDir dir;
  PictureDecoder decoder;
  SDL_Surface* got = nullptr;
  decoder.Request(dir.File("none.png"));
  EXPECT_EQ(WaitFor(decoder, dir.File("none.png"), &got), PictureDecoder::State::Failed);
  EXPECT_EQ(got, nullptr);

  const std::string file = WritePng(dir.File("drop.png"));
  decoder.Request(file);
  decoder.Clear();
  // Whether it was still queued, being decoded or done, nobody gets it now.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(decoder.Take(file, &got), PictureDecoder::State::Unknown);
  decoder.Request(file);  // and it can be asked for again
  ASSERT_EQ(WaitFor(decoder, file, &got), PictureDecoder::State::Ready);
  SDL_FreeSurface(got);
}

}  // namespace
}  // namespace ame
