// The thread our desktop ad services answer from. A phone's ad services answer from
// their own threads some time after a request; ours do the same, so that the game's
// path through the main-thread queue is the one it takes on a phone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ame {

class Engine;

class AdWorker {
 public:
  explicit AdWorker(Engine& engine);
  ~AdWorker();  // answers not yet delivered are dropped
  AdWorker(const AdWorker&) = delete;
  AdWorker& operator=(const AdWorker&) = delete;

  // After `delay`, posts `answer` to the game thread. The engine counts it as pending
  // work from now until the answer is in its queue, so a driver can wait for it.
  void Answer(std::chrono::milliseconds delay, std::function<void()> answer);
  // While held, answers that fall due wait (a stalled connection); they still count as
  // pending work. Released, they go out in the order they fell due.
  void Hold(bool held);

 private:
  struct Job {
    std::chrono::steady_clock::time_point due;
    std::function<void()> answer;
  };
  void Run();

  Engine& engine_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> jobs_;
  bool stop_ = false;
  bool held_ = false;
  std::thread thread_;
};

}  // namespace ame
