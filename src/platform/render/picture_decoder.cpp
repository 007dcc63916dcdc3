#include "platform/render/picture_decoder.h"

#include <SDL_image.h>

#include "platform/render/pixels.h"

namespace ame {

SDL_Surface* DecodePremultiplied(const std::string& file) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (loaded) SDL_FreeSurface(loaded);
  if (argb == nullptr) return nullptr;
  // Premultiplied before any resampling, so transparent edges blend to nothing, not to black.
  for (int y = 0; y < argb->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) row[x] = pixels::Premultiply(row[x]);
  }
  return argb;
}

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (auto& [file, surface] : done_)
    if (surface) SDL_FreeSurface(surface);
}

void PictureDecoder::Request(const std::string& file) {
#ifdef __EMSCRIPTEN__
  // No threads in the browser: the game thread decodes each file when it needs it.
  (void)file;
  return;
#endif
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.count(file) != 0 || done_.count(file) != 0) return;
    pending_.insert(file);
    queue_.push_back(file);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

PictureDecoder::State PictureDecoder::Take(const std::string& file, SDL_Surface** out) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = done_.find(file);
  if (it == done_.end()) return pending_.count(file) != 0 ? State::Pending : State::Unknown;
  SDL_Surface* surface = it->second;
  done_.erase(it);
  if (surface == nullptr) return State::Failed;
  *out = surface;
  return State::Ready;
}

void PictureDecoder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  pending_.clear();  // one being decoded now is dropped when it is done
  for (auto& [file, surface] : done_)
    if (surface) SDL_FreeSurface(surface);
  done_.clear();
}

void PictureDecoder::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    const std::string file = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    SDL_Surface* surface = DecodePremultiplied(file);
    lock.lock();
    if (pending_.erase(file) != 0) {
      done_[file] = surface;
    } else if (surface) {
      SDL_FreeSurface(surface);
    }
  }
  lock.unlock();
  SDL_TLSCleanup();  // SDL's per-thread error text, on a thread SDL did not start
}

}  // namespace ame
