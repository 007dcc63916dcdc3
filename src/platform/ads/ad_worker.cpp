#include "platform/ads/ad_worker.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace ame {

AdWorker::AdWorker(Engine& engine) : engine_(engine), thread_([this] { Run(); }) {}

AdWorker::~AdWorker() {
  std::vector<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  thread_.join();
  for (size_t i = 0; i < dropped.size(); ++i) engine_.EndWork();
}

void AdWorker::Answer(std::chrono::milliseconds delay, std::function<void()> answer) {
  engine_.BeginWork();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back({std::chrono::steady_clock::now() + delay, std::move(answer)});
  }
  wake_.notify_all();
}

void AdWorker::Hold(bool held) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
  }
  wake_.notify_all();
}

void AdWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (jobs_.empty() || held_) {
      wake_.wait(lock);
      continue;
    }
    auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) { return a.due < b.due; });
    // A copy: the wait lets go of the lock, and a new job may move the vector.
    const auto due = next->due;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    Job job = std::move(*next);
    jobs_.erase(next);
    lock.unlock();
    // Queued first, counted done second: the engine never looks idle in between.
    engine_.Post(std::move(job.answer));
    engine_.EndWork();
    lock.lock();
  }
}

}  // namespace ame
