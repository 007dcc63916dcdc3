// Memory for a picture's pixels. Large pictures (a full-screen background) sit on huge
// pages where the system offers them: a rain streak repainted over one touches a new row,
// and so a new 4 KiB page, every pixel it goes down.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ame {

class PixelBuffer {
 public:
  PixelBuffer() = default;
  explicit PixelBuffer(size_t count);
  ~PixelBuffer();
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  uint32_t* data() { return data_; }
  const uint32_t* data() const { return data_; }
  size_t size() const { return count_; }
  uint32_t& operator[](size_t i) { return data_[i]; }
  const uint32_t& operator[](size_t i) const { return data_[i]; }
  const uint32_t* begin() const { return data_; }
  const uint32_t* end() const { return data_ + count_; }

 private:
  void Release();
  uint32_t* data_ = nullptr;
  size_t count_ = 0;
  size_t mapped_ = 0;  // bytes mapped for huge pages; 0 when from the heap
};

}  // namespace ame
