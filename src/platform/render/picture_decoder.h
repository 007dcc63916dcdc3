// Decoding picture files on a thread of its own. The pictures of a screen about to load
// are decoded while the game goes on (a full-window background takes several
// milliseconds), and the game thread only takes the finished pixels.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <SDL.h>

namespace ame {

// A PNG (or any format SDL_image reads) as ARGB8888 with premultiplied alpha; nullptr with
// SDL's error set when it cannot be read. Safe on any thread.
SDL_Surface* DecodePremultiplied(const std::string& file);

class PictureDecoder {
 public:
  PictureDecoder() = default;
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Queues a file (full path) unless it is queued, being decoded or done and not taken.
  // The browser build has no threads: there nothing is queued (Take says Unknown).
  void Request(const std::string& file);
  enum class State { Unknown, Pending, Ready, Failed };
  // Ready: `*out` holds the pixels, the caller's from now on. Failed: decoding did not
  // succeed (the caller decodes it itself to say why). Pending: not yet; Unknown: never asked.
  State Take(const std::string& file, SDL_Surface** out);
  // Drops what is queued and what is done but not taken.
  void Clear();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  std::unordered_set<std::string> pending_;              // queued or being decoded
  std::unordered_map<std::string, SDL_Surface*> done_;  // nullptr: failed
  bool stop_ = false;
  std::thread thread_;  // started with the first request
};

}  // namespace ame
