/*
 * Allocates and frees zeroed 32-bit pixels: from huge-page-aligned anonymous memory at 1 MiB and
 * up, from the heap below that or when mmap fails. mapped_ records which source was used, and
 * Release reads it to choose between munmap and delete[]. Moves hand over all three fields and
 * empty the source, so one object owns the memory.
 */
#include "platform/render/pixel_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace ame {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{1} << 20;  // smaller pictures stay on the heap
}  // namespace

PixelBuffer::PixelBuffer(size_t count) : count_(count) {
  const size_t bytes = count * sizeof(uint32_t);
  if (bytes >= kHugeFrom) {
    // A 1920 x 1080 picture needs 8,294,400 bytes and is rounded up to four huge pages, 8,388,608.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Over-map by one huge page and trim, so the buffer starts on a huge-page boundary.
    void* raw = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const auto start = reinterpret_cast<uintptr_t>(raw);
      const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
      if (aligned > start) munmap(raw, aligned - start);
      const uintptr_t end = start + rounded + kHugePage;
      if (end > aligned + rounded) munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
      madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
      data_ = reinterpret_cast<uint32_t*>(aligned);
      mapped_ = rounded;
      return;
    }
  }
  // The trailing parentheses zero the pixels, matching what anonymous mmap returns.
  data_ = new uint32_t[count]();
}

PixelBuffer::~PixelBuffer() { Release(); }

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    // The old memory must go before data_ is overwritten, or it would leak.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void PixelBuffer::Release() {
  if (data_ == nullptr) return;
  if (mapped_ != 0) munmap(data_, mapped_);
  else delete[] data_;
  data_ = nullptr;
  count_ = 0;
  mapped_ = 0;
}

}  // namespace ame
