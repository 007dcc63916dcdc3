// Writes small PCM WAVE files for the audio tests: a quiet sine, so that a file played on
// a real device is a real sound.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ame::testing {

struct WavShape {
  int rate = 8000;
  int channels = 1;
  int bits = 16;
  int64_t frames = 8000;
  bool list_chunk = false;  // an odd-sized LIST chunk before the data, as some editors write
};

inline void WriteWav(const std::string& path, const WavShape& s) {
  auto le = [](std::vector<char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const int bytes_per_sample = s.bits / 8;
  const uint32_t data_size = static_cast<uint32_t>(s.frames * s.channels * bytes_per_sample);
  std::vector<char> extra;
  if (s.list_chunk) {
    extra = {'L', 'I', 'S', 'T'};
    le(extra, 5, 4);
    for (char c : std::string("INFOx")) extra.push_back(c);
    extra.push_back(0);  // pad byte: chunks are even-sized
  }
  std::vector<char> out = {'R', 'I', 'F', 'F'};
  le(out, static_cast<uint32_t>(4 + 24 + extra.size() + 8 + data_size), 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(c);
  le(out, 16, 4);
  le(out, 1, 2);  // PCM
  le(out, static_cast<uint32_t>(s.channels), 2);
  le(out, static_cast<uint32_t>(s.rate), 4);
  le(out, static_cast<uint32_t>(s.rate * s.channels * bytes_per_sample), 4);
  le(out, static_cast<uint32_t>(s.channels * bytes_per_sample), 2);
  le(out, static_cast<uint32_t>(s.bits), 2);
  out.insert(out.end(), extra.begin(), extra.end());
  for (char c : std::string("data")) out.push_back(c);
  le(out, data_size, 4);
  for (int64_t f = 0; f < s.frames; ++f) {
    const double v = 0.1 * std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(f) / s.rate);
    for (int c = 0; c < s.channels; ++c) {
      if (s.bits == 8) out.push_back(static_cast<char>(static_cast<uint8_t>(128 + std::lround(v * 127))));
      else le(out, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
    }
  }
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace ame::testing
