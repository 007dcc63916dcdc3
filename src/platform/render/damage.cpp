#include "platform/render/damage.h"

#include <algorithm>
#include <unordered_map>

namespace ame {

namespace {

// Past these the bookkeeping costs more than painting the window once.
constexpr size_t kMaxRects = 256;
constexpr int64_t kMaxAreaPercent = 55;

int64_t Area(const SDL_Rect& r) { return static_cast<int64_t>(r.w) * r.h; }

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

class Collector {
 public:
  explicit Collector(const SDL_Rect& area) : area_(area) {}

  void Add(const SDL_Rect& r) {
    SDL_Rect clipped;
    if (!Empty(r) && ClipRect(r, area_, &clipped)) rects_.push_back(clipped);
  }

  // Old and new place of one step: one rectangle when they overlap (a falling drop).
  void AddPair(const SDL_Rect& a, const SDL_Rect& b) {
    if (!Empty(a) && !Empty(b) && RectsOverlap(a, b)) return Add(RectUnion(a, b));
    Add(a);
    Add(b);
  }

  Damage Finish() {
    Damage d;
    if (rects_.size() > kMaxRects * 2) {
      d.everything = true;
      return d;
    }
    MakeDisjoint();
    int64_t total = 0;
    for (const SDL_Rect& r : rects_) total += Area(r);
    if (rects_.size() > kMaxRects || total * 100 > Area(area_) * kMaxAreaPercent) {
      d.everything = true;
      return d;
    }
    d.rects = std::move(rects_);
    return d;
  }

 private:
  // Overlapping rectangles become their union, until none overlap: a pixel is then in at
  // most one rectangle, so each step is painted on it once.
  void MakeDisjoint() {
    for (bool merged = true; merged;) {
      merged = false;
      std::sort(rects_.begin(), rects_.end(), [](const SDL_Rect& a, const SDL_Rect& b) { return a.y < b.y; });
      for (size_t i = 0; i < rects_.size(); ++i) {
        if (Empty(rects_[i])) continue;
        // Sorted by top edge: once a rectangle starts below this one, so do the rest.
        for (size_t j = i + 1; j < rects_.size() && rects_[j].y < rects_[i].y + rects_[i].h; ++j) {
          if (Empty(rects_[j]) || !RectsOverlap(rects_[i], rects_[j])) continue;
          rects_[i] = RectUnion(rects_[i], rects_[j]);
          rects_[j].w = 0;  // taken in; dropped below
          merged = true;
          j = i;  // the grown rectangle may now reach ones already passed
        }
      }
      rects_.erase(std::remove_if(rects_.begin(), rects_.end(), Empty), rects_.end());
    }
  }

  SDL_Rect area_;
  std::vector<SDL_Rect> rects_;
};

bool SameStep(const StepSummary& a, const StepSummary& b) {
  return a.signature == b.signature && a.bounds.x == b.bounds.x && a.bounds.y == b.bounds.y &&
         a.bounds.w == b.bounds.w && a.bounds.h == b.bounds.h;
}

}  // namespace

Damage FindDamage(const std::vector<StepSummary>& before, const std::vector<StepSummary>& after,
                  const SDL_Rect& area) {
  Collector collector(area);
  // The usual frame: the same steps in the same order, some of them moved.
  bool same_keys = before.size() == after.size();
  for (size_t i = 0; same_keys && i < after.size(); ++i) same_keys = before[i].key == after[i].key;
  if (same_keys) {
    for (size_t i = 0; i < after.size(); ++i)
      if (!SameStep(before[i], after[i])) collector.AddPair(before[i].bounds, after[i].bounds);
    return collector.Finish();
  }

  std::unordered_map<uint64_t, size_t> old_index;
  old_index.reserve(before.size());
  for (size_t i = 0; i < before.size(); ++i) old_index.emplace(before[i].key, i);
  std::vector<bool> matched(before.size(), false);
  size_t last_old = 0;
  bool first = true;
  for (const StepSummary& step : after) {
    auto it = old_index.find(step.key);
    if (it == old_index.end() || matched[it->second]) {
      collector.Add(step.bounds);
      continue;
    }
    const size_t i = it->second;
    // A step painted in a new order relative to the others can change any pixel they share.
    if (!first && i < last_old) {
      Damage d;
      d.everything = true;
      return d;
    }
    first = false;
    last_old = i;
    matched[i] = true;
    if (!SameStep(before[i], step)) collector.AddPair(before[i].bounds, step.bounds);
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!matched[i]) collector.Add(before[i].bounds);
  return collector.Finish();
}

}  // namespace ame
