// The browser build has no threads: the answers our ad services give after their delay
// are handed over by the frame loop once they fall due, in the order they fell due.
#include <algorithm>
#include <memory>

#include "platform/ads/ad_worker.h"
#include "platform/engine/engine.h"

namespace ame {

namespace {

struct WebAdQueue {
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> jobs;
  bool held = false;
};

// One queue per worker, reached from the frame loop only while the worker lives.
std::vector<std::pair<AdWorker*, std::shared_ptr<WebAdQueue>>>& Queues() {
  static std::vector<std::pair<AdWorker*, std::shared_ptr<WebAdQueue>>> queues;
  return queues;
}

std::shared_ptr<WebAdQueue> QueueOf(AdWorker* worker) {
  for (auto& [w, q] : Queues())
    if (w == worker) return q;
  return nullptr;
}

void DeliverDue(Engine& engine, const std::shared_ptr<WebAdQueue>& queue) {
  if (queue->held) return;
  const auto now = std::chrono::steady_clock::now();
  for (;;) {
    auto next = std::min_element(queue->jobs.begin(), queue->jobs.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
    if (next == queue->jobs.end() || next->first > now) return;
    std::function<void()> answer = std::move(next->second);
    queue->jobs.erase(next);
    engine.Post(std::move(answer));
    engine.EndWork();
  }
}

}  // namespace

AdWorker::AdWorker(Engine& engine) : engine_(engine) {
  auto queue = std::make_shared<WebAdQueue>();
  Queues().emplace_back(this, queue);
  std::weak_ptr<WebAdQueue> weak = queue;
  Engine* e = &engine;
  engine.AddFrameService([weak, e](float) {
    if (auto q = weak.lock()) DeliverDue(*e, q);
  });
}

AdWorker::~AdWorker() {
  auto& queues = Queues();
  auto it = std::find_if(queues.begin(), queues.end(), [this](const auto& p) { return p.first == this; });
  if (it == queues.end()) return;
  for (size_t i = 0; i < it->second->jobs.size(); ++i) engine_.EndWork();
  queues.erase(it);
}

void AdWorker::Answer(std::chrono::milliseconds delay, std::function<void()> answer) {
  engine_.BeginWork();
  QueueOf(this)->jobs.emplace_back(std::chrono::steady_clock::now() + delay, std::move(answer));
}

void AdWorker::Hold(bool held) {
  auto queue = QueueOf(this);
  queue->held = held;
  if (!held) DeliverDue(engine_, queue);
}

void AdWorker::Run() {}

}  // namespace ame
