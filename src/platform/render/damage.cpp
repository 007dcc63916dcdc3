#include "platform/render/damage.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace ame {

namespace {

// Past these the bookkeeping costs more than painting the window once.
constexpr size_t kMaxRects = 256;
constexpr int64_t kMaxAreaPercent = 55;

int64_t Area(const SDL_Rect& r) { return static_cast<int64_t>(r.w) * r.h; }

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

// The rectangles of one frame's changes. Each comes from a step, at its place in the
// list before, after, or both; a step that stayed exactly as it was and is opaque all over
// a part of its rectangle hides whatever changed under that part (earlier in both lists),
// so it is neither painted nor sent: a rain drop passing behind a banner or a button.
class Collector {
 public:
  Collector(const std::vector<StepSummary>& before, const std::vector<StepSummary>& after, const SDL_Rect& area)
      : before_(before), after_(after), area_(area) {}

  void Came(size_t j) { Add(after_[j].bounds, kNone, static_cast<uint32_t>(j)); }
  void Went(size_t i) { Add(before_[i].bounds, static_cast<uint32_t>(i), kNone); }
  // Old and new place of one step: one rectangle when they overlap (a falling drop).
  void Changed(size_t i, size_t j) {
    const SDL_Rect &a = before_[i].bounds, &b = after_[j].bounds;
    if (!Empty(a) && !Empty(b) && RectsOverlap(a, b)) return Add(RectUnion(a, b), static_cast<uint32_t>(i), static_cast<uint32_t>(j));
    Went(i);
    Came(j);
  }
  // A step that stayed as it was: the part it paints opaque in both frames hides what
  // changes under it.
  void Same(size_t i, size_t j) {
    const SDL_Rect& is = after_[j].cover;
    if (!Empty(is) && SameRect(before_[i].cover, is)) covers_.push_back({is, static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
  }

  Damage Finish() {
    Damage d;
    if (!covers_.empty()) d.hidden = HideUnderCovers();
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
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Cover {
    SDL_Rect bounds;
    uint32_t before, after;  // its places in the two lists
  };

  void Add(const SDL_Rect& r, uint32_t before, uint32_t after) {
    SDL_Rect clipped;
    if (Empty(r) || !ClipRect(r, area_, &clipped)) return;
    rects_.push_back(clipped);
    from_.push_back({before, after});
  }

  // Every change loses what a cover above it in both lists hides, as long as what is left
  // is one rectangle (a cover across its whole width or height cuts off one end).
  int HideUnderCovers() {
    int hidden = 0;
    for (size_t k = 0; k < rects_.size(); ++k) {
      SDL_Rect& r = rects_[k];
      const SDL_Rect was = r;
      const auto [before, after] = from_[k];
      // Covers come in painting order in both lists: from the topmost down to the first
      // that is not above this change.
      for (size_t ci = covers_.size(); ci-- > 0;) {
        const Cover& c = covers_[ci];
        if ((before != kNone && c.before <= before) || (after != kNone && c.after <= after)) break;
        CutAway(&r, c.bounds);
        if (Empty(r)) break;
      }
      hidden += Empty(r) || r.w != was.w || r.h != was.h;
    }
    rects_.erase(std::remove_if(rects_.begin(), rects_.end(), Empty), rects_.end());
    return hidden;
  }

  static void CutAway(SDL_Rect* r, const SDL_Rect& c) {
    if (!RectsOverlap(*r, c)) return;
    if (RectInside(*r, c)) {
      r->w = 0;
      return;
    }
    const int r_right = r->x + r->w, r_bottom = r->y + r->h, c_right = c.x + c.w, c_bottom = c.y + c.h;
    if (c.x <= r->x && c_right >= r_right) {  // across its width: the top or the bottom goes
      if (c.y <= r->y) *r = {r->x, c_bottom, r->w, r_bottom - c_bottom};
      else if (c_bottom >= r_bottom) r->h = c.y - r->y;
    } else if (c.y <= r->y && c_bottom >= r_bottom) {  // across its height: one side goes
      if (c.x <= r->x) *r = {c_right, r->y, r_right - c_right, r->h};
      else if (c_right >= r_right) r->w = c.x - r->x;
    }
  }

  // Overlapping rectangles become their union, until none overlap: a pixel is then in at
  // most one rectangle, so each step is painted on it once. Sorted by top edge, a rectangle
  // only takes in ones that start no higher, so its top edge, and the order, stay as they
  // are; and it can meet only the ones that start above its bottom, or, earlier in the
  // order, reach below its top.
  void MakeDisjoint() {
    // The sweep runs down the window; for rectangles narrower than they are tall (rain
    // streaks) it runs across instead, the rectangles mirrored about the diagonal and back:
    // each then meets a few neighbours' worth of others on the way, not a column's.
    int64_t widths = 0, heights = 0;
    for (const SDL_Rect& r : rects_) widths += r.w, heights += r.h;
    const bool across = widths * area_.h < heights * area_.w;
    if (across) Mirror();
    Sweep();
    if (across) Mirror();
  }

  void Mirror() {
    std::swap(area_.x, area_.y);
    std::swap(area_.w, area_.h);
    for (SDL_Rect& r : rects_) r = {r.y, r.x, r.h, r.w};
  }

  void Sweep() {
    SortByTop();
    const size_t n = rects_.size();
    grown_.assign(n, 0);
    tallest_ = 0;
    for (const SDL_Rect& r : rects_) tallest_ = std::max(tallest_, r.h);
    // Each rectangle takes in the later ones it meets. One that grew may then meet an
    // earlier one it had passed: only those that grew are looked at again.
    bool grew = false;
    for (size_t i = 0; i < n; ++i) grew |= TakeInLater(i);
    while (grew) {
      grew = false;
      for (size_t i = 0; i < n; ++i) {
        if (!grown_[i] || Empty(rects_[i])) continue;
        grown_[i] = 0;
        grew |= JoinEarlier(i) || TakeInLater(i);
      }
    }
    rects_.erase(std::remove_if(rects_.begin(), rects_.end(), Empty), rects_.end());
  }

  // rects_[i] takes in every later rectangle it meets, and those the grown one meets.
  bool TakeInLater(size_t i) {
    if (Empty(rects_[i])) return false;
    bool took = false;
    for (size_t j = i + 1; j < rects_.size() && rects_[j].y < rects_[i].y + rects_[i].h; ++j) {
      if (Empty(rects_[j]) || !RectsOverlap(rects_[i], rects_[j])) continue;
      Merge(i, j);
      took = true;
      j = i;  // the grown rectangle may now reach ones already passed
    }
    return took;
  }

  // rects_[i] is taken in by the first earlier rectangle it meets.
  bool JoinEarlier(size_t i) {
    for (size_t k = i; k-- > 0 && rects_[k].y + tallest_ > rects_[i].y;) {
      if (Empty(rects_[k]) || !RectsOverlap(rects_[k], rects_[i])) continue;
      Merge(k, i);
      return true;
    }
    return false;
  }

  void Merge(size_t into, size_t from) {
    rects_[into] = RectUnion(rects_[into], rects_[from]);
    rects_[from].w = 0;  // taken in; dropped at the end
    grown_[into] = 1;
    tallest_ = std::max(tallest_, rects_[into].h);
  }

  // By top edge. The tops lie in the window (every rectangle is clipped to it): two passes
  // of a radix sort on them, where comparing random tops would mispredict every other branch.
  void SortByTop() {
    const size_t n = rects_.size();
    if (area_.h > 0x10000 || n < 16) {
      std::sort(rects_.begin(), rects_.end(), [](const SDL_Rect& a, const SDL_Rect& b) { return a.y < b.y; });
      return;
    }
    sorted_.resize(n);
    for (int shift = 0; shift < 16; shift += 8) {
      size_t counts[257] = {};
      for (const SDL_Rect& r : rects_) ++counts[((static_cast<unsigned>(r.y - area_.y) >> shift) & 0xFFu) + 1];
      for (size_t b = 1; b < 257; ++b) counts[b] += counts[b - 1];
      for (const SDL_Rect& r : rects_) sorted_[counts[(static_cast<unsigned>(r.y - area_.y) >> shift) & 0xFFu]++] = r;
      rects_.swap(sorted_);
    }
  }

  const std::vector<StepSummary>& before_;
  const std::vector<StepSummary>& after_;
  SDL_Rect area_;
  std::vector<SDL_Rect> rects_;
  std::vector<std::pair<uint32_t, uint32_t>> from_;  // each rectangle's step, before and after
  std::vector<Cover> covers_;
  std::vector<SDL_Rect> sorted_;  // the radix sort's other half
  std::vector<char> grown_;       // grew since it was last compared with the others
  int tallest_ = 0;
};

bool SameStep(const StepSummary& a, const StepSummary& b) {
  return a.signature == b.signature && SameRect(a.bounds, b.bounds);
}

// Matches the steps of before[i..] and after[j..] by key; false when two of them are
// painted in a new order relative to each other, which can change any pixel they share.
bool MatchByKey(const std::vector<StepSummary>& before, size_t i, const std::vector<StepSummary>& after, size_t j,
                Collector* collector) {
  std::unordered_map<uint64_t, size_t> old_index;
  old_index.reserve(before.size() - i);
  for (size_t k = i; k < before.size(); ++k) old_index.emplace(before[k].key, k);
  std::vector<bool> matched(before.size(), false);
  size_t last_old = 0;
  bool first = true;
  for (size_t k = j; k < after.size(); ++k) {
    const StepSummary& step = after[k];
    auto it = old_index.find(step.key);
    if (it == old_index.end() || matched[it->second]) {
      collector->Came(k);
      continue;
    }
    const size_t o = it->second;
    if (!first && o < last_old) return false;
    first = false;
    last_old = o;
    matched[o] = true;
    if (SameStep(before[o], step)) collector->Same(o, k);
    else collector->Changed(o, k);
  }
  for (size_t k = i; k < before.size(); ++k)
    if (!matched[k]) collector->Went(k);
  return true;
}

// Where `key` is among list[from..from+kLookahead), or SIZE_MAX.
size_t FindNear(const std::vector<StepSummary>& list, size_t from, uint64_t key) {
  constexpr size_t kLookahead = 8;
  for (size_t k = from; k < list.size() && k < from + kLookahead; ++k)
    if (list[k].key == key) return k;
  return SIZE_MAX;
}

}  // namespace

Damage FindDamage(const std::vector<StepSummary>& before, const std::vector<StepSummary>& after,
                  const SDL_Rect& area) {
  Collector collector(before, after, area);
  // The usual frame: the same steps in the same order, some moved, and a few gone or come
  // (rain drops leave the window and enter it again). Walked side by side; steps matched
  // this way keep their order in both lists, and every unmatched one marks its rectangle.
  size_t i = 0, j = 0;
  while (i < before.size() && j < after.size()) {
    if (before[i].key == after[j].key) {
      if (SameStep(before[i], after[j])) collector.Same(i, j);
      else collector.Changed(i, j);
      ++i;
      ++j;
      continue;
    }
    const size_t gone_to = FindNear(before, i + 1, after[j].key);  // before[i..gone_to) went
    const size_t came_to = FindNear(after, j + 1, before[i].key);  // after[j..came_to) came
    if (gone_to == SIZE_MAX && came_to == SIZE_MAX) {
      // A larger change (a panel shown, a screen loaded): matched by key from here.
      if (!MatchByKey(before, i, after, j, &collector)) {
        Damage d;
        d.everything = true;
        return d;
      }
      return collector.Finish();
    }
    if (gone_to != SIZE_MAX && (came_to == SIZE_MAX || gone_to - i <= came_to - j)) {
      for (; i < gone_to; ++i) collector.Went(i);
    } else {
      for (; j < came_to; ++j) collector.Came(j);
    }
  }
  for (; i < before.size(); ++i) collector.Went(i);
  for (; j < after.size(); ++j) collector.Came(j);
  return collector.Finish();
}

}  // namespace ame
