#include "platform/audio/clip_length.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace ame {

namespace {

uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t Le64(const unsigned char* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

double Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return -1.0;
}

constexpr size_t kOggPageHeader = 27;

// An Ogg page header at `p` with `avail` bytes: its stream serial and granule position.
bool OggPageAt(const unsigned char* p, size_t avail, uint32_t* serial, uint64_t* granule, size_t* page_size) {
  if (avail < kOggPageHeader || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return false;
  const size_t segments = p[26];
  if (avail < kOggPageHeader + segments) return false;
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += p[kOggPageHeader + i];
  *granule = Le64(p + 6);
  *serial = Le32(p + 14);
  *page_size = kOggPageHeader + segments + body;
  return true;
}

double OggSeconds(std::ifstream& in, uint64_t file_size, std::string* error) {
  // The first page holds the Vorbis identification header with the sample rate.
  unsigned char head[kOggPageHeader + 255 + 30];
  const size_t head_len = static_cast<size_t>(std::min<uint64_t>(sizeof head, file_size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(head_len)))
    return Fail(error, "short Ogg file");
  uint32_t serial = 0;
  uint64_t granule = 0;
  size_t page_size = 0;
  if (!OggPageAt(head, head_len, &serial, &granule, &page_size)) return Fail(error, "no Ogg page at the start");
  const size_t packet = kOggPageHeader + head[26];
  if (head_len < packet + 16 || head[packet] != 1 || std::memcmp(head + packet + 1, "vorbis", 6) != 0)
    return Fail(error, "the Ogg stream is not Vorbis");
  const uint32_t rate = Le32(head + packet + 12);
  if (rate == 0) return Fail(error, "Vorbis sample rate is 0");

  // The last page of that stream carries the total number of samples as its granule
  // position. Pages are at most about 64 KiB, so the tail of the file holds it.
  const uint64_t tail_len = std::min<uint64_t>(file_size, 65536 + 27 + 255);
  std::vector<unsigned char> tail(static_cast<size_t>(tail_len));
  in.seekg(static_cast<std::streamoff>(file_size - tail_len));
  if (!in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail_len)))
    return Fail(error, "cannot read the end of the Ogg file");
  for (size_t i = tail.size() >= 4 ? tail.size() - 4 : 0;; --i) {
    uint32_t s = 0;
    uint64_t g = 0;
    size_t size = 0;
    if (OggPageAt(tail.data() + i, tail.size() - i, &s, &g, &size) && s == serial && g != ~uint64_t{0} &&
        i + size <= tail.size())
      return static_cast<double>(g) / rate;
    if (i == 0) break;
  }
  return Fail(error, "no final Ogg page with a sample count");
}

double WavSeconds(std::ifstream& in, uint64_t file_size, std::string* error) {
  unsigned char riff[12];
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAVE file");
  uint32_t byte_rate = 0;
  uint64_t pos = 12;
  while (pos + 8 <= file_size) {
    unsigned char chunk[8];
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
    uint64_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return Fail(error, "short WAVE format chunk");
      const uint16_t channels = Le16(fmt + 2);
      const uint32_t rate = Le32(fmt + 4);
      const uint16_t block_align = Le16(fmt + 12);
      byte_rate = Le32(fmt + 8);
      // Trust the frame layout over the stored byte rate, which some writers get wrong.
      if (channels != 0 && rate != 0 && block_align != 0) byte_rate = rate * block_align;
      if (byte_rate == 0) return Fail(error, "WAVE byte rate is 0");
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (byte_rate == 0) return Fail(error, "WAVE data before its format");
      // A writer that streamed the file may leave the size unset: take what is there.
      size = std::min<uint64_t>(size, file_size - (pos + 8));
      return static_cast<double>(size) / byte_rate;
    }
    pos += 8 + size + (size & 1);  // chunks are padded to an even size
  }
  return Fail(error, "no WAVE data chunk");
}

}  // namespace

double ReadClipSeconds(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + path);
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (end < 12) return Fail(error, path + ": too short for a sound file");
  const auto file_size = static_cast<uint64_t>(end);
  char magic[4];
  in.seekg(0);
  in.read(magic, 4);
  std::string why;
  double seconds = -1.0;
  if (std::memcmp(magic, "OggS", 4) == 0) seconds = OggSeconds(in, file_size, &why);
  else if (std::memcmp(magic, "RIFF", 4) == 0) seconds = WavSeconds(in, file_size, &why);
  else why = "neither Ogg nor WAVE";
  if (seconds < 0.0) return Fail(error, path + ": " + why);
  return seconds;
}

}  // namespace ame
