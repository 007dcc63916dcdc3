#include "platform/render/damage.h"

#include <unordered_map>

namespace ame {

namespace {

// Past these the bookkeeping costs more than painting the window once.
constexpr size_t kMaxRects = 256;
constexpr int64_t kMaxAreaPercent = 55;

int64_t Area(const SDL_Rect& r) { return static_cast<int64_t>(r.w) * r.h; }

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

class Collector {
 public:
  explicit Collector(const SDL_Rect& area) : area_(area) {}

  void Add(SDL_Rect r) {
    SDL_Rect clipped;
    if (Empty(r) || !SDL_IntersectRect(&r, &area_, &clipped)) return;
    // Fold into a rectangle it overlaps when the union is no larger than the two apart.
    for (SDL_Rect& existing : rects_) {
      if (!SDL_HasIntersection(&existing, &clipped)) continue;
      const SDL_Rect u = Union(existing, clipped);
      if (Area(u) <= Area(existing) + Area(clipped)) {
        existing = u;
        return;
      }
    }
    rects_.push_back(clipped);
  }

  // Old and new place of one step: one rectangle when they mostly overlap.
  void AddPair(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a)) return Add(b);
    if (Empty(b)) return Add(a);
    const SDL_Rect u = Union(a, b);
    if (Area(u) <= Area(a) + Area(b)) return Add(u);
    Add(a);
    Add(b);
  }

  Damage Finish() const {
    Damage d;
    int64_t total = 0;
    for (const SDL_Rect& r : rects_) total += Area(r);
    if (rects_.size() > kMaxRects || total * 100 > Area(area_) * kMaxAreaPercent) {
      d.everything = true;
      return d;
    }
    d.rects = rects_;
    return d;
  }

 private:
  SDL_Rect area_;
  std::vector<SDL_Rect> rects_;
};

bool SameStep(const StepSummary& a, const StepSummary& b) {
  return a.signature == b.signature && SDL_RectEquals(&a.bounds, &b.bounds);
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
