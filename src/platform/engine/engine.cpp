/*
 * Owns the element trees of the scene and advances them one frame at a time. Requests such as
 * loads, presses, delayed calls and posted callbacks are only queued when made, and Step works
 * them off in a fixed order. Layout, drawing order, hit testing and ticking all start from the
 * same list of roots: the screen, then survivors, then overlays. Discarded elements leave the tree
 * at once but stay in memory until Step ends, so pointers held by a running tick or handler stay
 * valid. Component ids link timers to their targets, so a target may vanish before its call is
 * due.
 */
#include "platform/engine/engine.h"

#include <algorithm>

#include "platform/engine/screen_loader.h"

namespace ame {

namespace {

// Gives the point of the parent's box that an anchor refers to, as fractions of width and height,
// with y growing downwards. ChildBox handles Fill before it gets here.
Vec2 AnchorFraction(Anchor anchor) {
  switch (anchor) {
    case Anchor::Center: return {0.5f, 0.5f};
    case Anchor::Top: return {0.5f, 0.0f};
    case Anchor::Bottom: return {0.5f, 1.0f};
    case Anchor::Left: return {0.0f, 0.5f};
    case Anchor::Right: return {1.0f, 0.5f};
    case Anchor::TopLeft: return {0.0f, 0.0f};
    case Anchor::TopRight: return {1.0f, 0.0f};
    case Anchor::BottomLeft: return {0.0f, 1.0f};
    case Anchor::BottomRight: return {1.0f, 1.0f};
    case Anchor::Fill: return {0.0f, 0.0f};
  }
  return {0.5f, 0.5f};
}

// An inactive element hides its whole subtree from this search. A parent is tested before its
// children, so the outermost match on a branch wins.
Element* FindIn(Element* root, std::string_view name) {
  if (root == nullptr || root->dead() || !root->active_self()) return nullptr;
  if (root->name() == name) return root;
  for (auto& child : root->children()) {
    if (Element* hit = FindIn(child.get(), name)) return hit;
  }
  return nullptr;
}

// Same order as FindIn, but hidden elements count too; only dead ones are skipped.
Element* FindAnyIn(Element* root, std::string_view name) {
  if (root == nullptr || root->dead()) return nullptr;
  if (root->name() == name) return root;
  for (auto& child : root->children()) {
    if (Element* hit = FindAnyIn(child.get(), name)) return hit;
  }
  return nullptr;
}

// Compares addresses and never reads through wanted, so it can be asked about a pointer whose
// element may already be freed.
bool Contains(Element* root, const Element* wanted) {
  if (root == nullptr || root->dead()) return false;
  if (root == wanted) return true;
  for (auto& child : root->children())
    if (Contains(child.get(), wanted)) return true;
  return false;
}

}  // namespace

Engine::Engine(Services& services, const ComponentRegistry& components, const HandlerRegistry& handlers,
               const ScreenLoader& loader)
    : services_(services), components_(components), handlers_(handlers), loader_(loader) {}

// live_components_ is declared last and would be destroyed first, before the trees whose
// components still have to erase themselves from it.
Engine::~Engine() {
  // Tear down while the engine is still whole: components unregister themselves.
  screen_.reset();
  survivors_.clear();
  graveyard_.clear();
}

void Engine::LoadScreen(std::string name) { pending_load_ = std::move(name); }

void Engine::PrepareScreenAhead(const std::string& name) {
  if (renderer_ == nullptr) return;
  // Components seed their own randomness from their id: the tree built here, gone before
  // anything saw it, must leave the ids of the real load as they would have been.
  const uint64_t next_id = next_component_id_;
  std::string error;
  // A screen that cannot be built says so when it is loaded.
  std::unique_ptr<Element> tree = loader_.Build(*this, name, &error);
  if (tree) renderer_->PrepareAhead(*tree);
  // The tree must go before the counter is set back: its components are registered under ids that
  // the next components will receive again.
  tree.reset();
  next_component_id_ = next_id;
}

// The order is the drawing order, so a later root covers an earlier one. An overlay without a root
// at the moment is left out.
std::vector<Element*> Engine::Roots() const {
  std::vector<Element*> roots;
  roots.reserve(1 + survivors_.size() + overlays_.size());
  if (screen_) roots.push_back(screen_.get());
  for (auto& s : survivors_) roots.push_back(s.get());
  for (Overlay* o : overlays_)
    if (Element* root = o->OverlayRoot()) roots.push_back(root);
  return roots;
}

Element* Engine::Find(std::string_view name) const {
  for (auto& s : survivors_)
    if (Element* hit = FindIn(s.get(), name)) return hit;
  if (Element* hit = FindIn(screen_.get(), name)) return hit;
  // Last, what the services draw above every screen (an ad's skip control).
  for (Overlay* o : overlays_)
    if (Element* hit = FindIn(o->OverlayRoot(), name)) return hit;
  return nullptr;
}

Element* Engine::FindPath(std::string_view path) const {
  if (path.find('/') == std::string_view::npos) {
    // An active match anywhere beats a hidden one, so the wider search runs only after Find fails.
    // On the screen that search starts at the root's children, so a hidden screen root is not
    // returned itself.
    if (Element* active = Find(path)) return active;
    for (auto& s : survivors_)
      if (Element* hit = FindAnyIn(s.get(), path)) return hit;
    if (screen_)
      for (auto& child : screen_->children())
        if (Element* hit = FindAnyIn(child.get(), path)) return hit;
    for (Overlay* o : overlays_)
      if (Element* hit = FindAnyIn(o->OverlayRoot(), path)) return hit;
    return nullptr;
  }
  if (screen_)
    if (Element* hit = screen_->FindChildPath(path)) return hit;
  // Screen paths leave out the root's name, but a survivor is addressed by its own name first:
  // "A/B/C" looks for "B/C" below the survivor "A". The first living survivor with that name
  // settles the answer, even if it is null.
  const std::string_view first = path.substr(0, path.find('/'));
  for (auto& s : survivors_)
    if (!s->dead() && s->name() == first) return s->FindChildPath(path.substr(first.size() + 1));
  for (Overlay* o : overlays_)
    if (Element* root = o->OverlayRoot())
      if (Element* hit = root->FindChildPath(path)) return hit;
  return nullptr;
}

// Marks first, then moves ownership to the graveyard, so the caller's pointer stays readable until
// FreeDead. An overlay's root is owned elsewhere, so it is only marked dead.
void Engine::Discard(Element* element) {
  if (element == nullptr || element->dead()) return;
  element->MarkDead();
  std::unique_ptr<Element> owned;
  if (element->parent()) {
    owned = element->parent()->DetachChild(element);
  } else {
    auto it = std::find_if(survivors_.begin(), survivors_.end(), [&](auto& s) { return s.get() == element; });
    if (it != survivors_.end()) {
      owned = std::move(*it);
      survivors_.erase(it);
    } else if (screen_.get() == element) {
      owned = std::move(screen_);
    }
  }
  if (owned) graveyard_.push_back(std::move(owned));
}

void Engine::MarkSurvive(Element* element) {
  if (element == nullptr || element->dead() || element->survives()) return;
  Element* parent = element->parent();
  if (parent == nullptr) return;  // a screen root cannot survive its own screen
  std::unique_ptr<Element> owned = parent->DetachChild(element);
  if (!owned) return;
  owned->Walk([](Element& e) { e.survives_ = true; });
  // Hooks may run only for elements already in the scene; a tree still being built is not attached
  // and gets no refresh here.
  const bool was_live_context = owned->attached_;
  survivors_.push_back(std::move(owned));
  // Leaving a hidden parent can wake the element's components up.
  if (was_live_context) element->RefreshLiveness();
}

// Keeps the target's id instead of a pointer, so a component that is gone when the call falls due
// is simply not found. The delay counts from the start of the current frame.
void Engine::Invoke(Component& target, std::string method, float delay_seconds) {
  delayed_.push_back({target.id(), std::move(method), time_ + static_cast<double>(delay_seconds)});
}

void Engine::AddTween(Component& target, float duration_seconds, std::function<void(float)> apply) {
  tweens_.push_back({target.id(), duration_seconds, 0.0f, std::move(apply)});
}

void Engine::AddFrameService(std::function<void(float)> update) { frame_services_.push_back(std::move(update)); }

void Engine::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(posted_mutex_);
  posted_.push_back(std::move(fn));
}

// The counter is read before the queue. A worker that posts its result before calling EndWork is
// therefore seen in one or the other, with no gap between them.
bool Engine::HasPendingWork() const {
  if (pending_work_.load() > 0) return true;
  std::lock_guard<std::mutex> lock(posted_mutex_);
  return !posted_.empty();
}

void Engine::Press(Element* control) { presses_.push_back({control, std::nullopt}); }
void Engine::PressAt(Vec2 layout_point) { presses_.push_back({nullptr, layout_point}); }

// Adding the same overlay twice has no effect. The pointer is not owned, so the overlay must stay
// alive until RemoveOverlay.
void Engine::AddOverlay(Overlay* overlay) {
  if (std::find(overlays_.begin(), overlays_.end(), overlay) != overlays_.end()) return;
  overlays_.push_back(overlay);
  if (Element* root = overlay->OverlayRoot()) {
    root->Walk([](Element& e) { e.attached_ = true; });
    root->RefreshLiveness();
  }
}

void Engine::RemoveOverlay(Overlay* overlay) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

uint64_t Engine::RegisterComponent(Component* component) {
  const uint64_t id = next_component_id_++;
  live_components_[id] = component;
  return id;
}

void Engine::UnregisterComponent(Component* component) { live_components_.erase(component->id()); }

// Here a component counts as live unless its owner is dead; one on a hidden element is still
// returned, so its delayed calls and tweens go on.
Component* Engine::LiveComponent(uint64_t id) const {
  auto it = live_components_.find(id);
  if (it == live_components_.end()) return nullptr;
  if (it->second->owner().dead()) return nullptr;
  return it->second;
}

size_t Engine::ElementCount() const {
  size_t count = 0;
  for (Element* root : Roots()) root->Walk([&](Element&) { ++count; });
  return count;
}

Box ChildBox(const Box& parent, const RectTransform& r) {
  // For Fill, size is the margin on each side and not an extent. A 100 by 50 parent at the origin
  // with size (10, 5) and pos (0, 0) gives a box at (10, 5), 80 by 40.
  if (r.anchor == Anchor::Fill) {
    return {parent.x + r.size.x + r.pos.x, parent.y + r.size.y + r.pos.y, parent.w - 2.0f * r.size.x,
            parent.h - 2.0f * r.size.y};
  }
  // The same fraction picks the point in the parent and the point of the child laid on it.
  // BottomRight in a 100 by 50 parent at the origin, with size (20, 10) and pos (-5, -5), gives x
  // = 100 - 5 - 20 = 75 and y = 50 - 5 - 10 = 35.
  const Vec2 f = AnchorFraction(r.anchor);
  return {parent.x + f.x * parent.w + r.pos.x - f.x * r.size.x, parent.y + f.y * parent.h + r.pos.y - f.y * r.size.y,
          r.size.x, r.size.y};
}

namespace {

// The last (topmost) active control under p in draw order, boxes worked out on the way
// down; hidden subtrees are skipped whole.
void HitTest(Element& e, const Box& parent_box, Vec2 p, Element** hit) {
  if (e.dead() || !e.active_self()) return;
  const Box box = ChildBox(parent_box, e.rect);
  // Each match overwrites the one before, so a panel cancels controls drawn earlier and its own
  // children can take the press back. Children are tested even when p is outside this box, since
  // they may stick out of it.
  if ((e.IsControl() || e.blocks_taps) && box.Contains(p)) *hit = &e;
  for (auto& child : e.children()) HitTest(*child, box, p, hit);
}

}  // namespace

Box Engine::WorldBox(const Element& element) const {
  Box parent{0.0f, 0.0f, kLayoutWidth, kLayoutHeight};
  if (element.parent() != nullptr) parent = WorldBox(*element.parent());
  return ChildBox(parent, element.rect);
}

bool Engine::OnScreen(const Element& element) const {
  const Box b = WorldBox(element);
  // The comparisons are strict: a box that only touches an edge of the layout area is off screen.
  return b.x < kLayoutWidth && b.y < kLayoutHeight && b.x + b.w > 0.0f && b.y + b.h > 0.0f;
}

Element* Engine::ControlAt(Vec2 p) const {
  Element* target = PressTargetAt(p);
  return target != nullptr && target->IsControl() ? target : nullptr;
}

Element* Engine::PressTargetAt(Vec2 p) const {
  const Box screen{0.0f, 0.0f, kLayoutWidth, kLayoutHeight};
  // Searched from the overlay added last, so with several blocking overlays the topmost one takes
  // the press.
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
    if ((*it)->BlocksInput()) {
      Element* hit = nullptr;
      if (Element* root = (*it)->OverlayRoot()) HitTest(*root, screen, p, &hit);
      return hit;  // nothing below a blocking overlay gets the press
    }
  }
  Element* hit = nullptr;
  for (Element* root : Roots()) HitTest(*root, screen, p, &hit);
  return hit;
}

bool Engine::RunHandler(std::string_view handler, Element& control) {
  const HandlerRegistry::Handler* h = handlers_.Find(handler);
  if (h == nullptr) return false;
  h->run(control);
  return true;
}

void Engine::SetSliderValue(Element* element, float value) {
  SliderDrawable* s = element ? element->slider() : nullptr;
  if (s == nullptr) return;
  const float clamped = std::clamp(value, s->min_value, s->max_value);
  // No change means no handler call, so a handler that sets the same value again does not loop.
  // The comparison comes after clamping: with a maximum of 1, setting 1.3 on a slider already at 1
  // does nothing.
  if (clamped == s->value) return;
  s->value = clamped;
  if (!element->on_change.empty()) RunHandler(element->on_change, *element);
}

void Engine::ApplyPendingLoad() {
  if (!pending_load_) return;
  const std::string name = std::move(*pending_load_);
  // Cleared before building, so a load requested while the new screen is built or set up is kept
  // for the next frame.
  pending_load_.reset();
  std::string error;
  // Built while the old screen still stands, so a failed load leaves the current screen in place.
  std::unique_ptr<Element> next = loader_.Build(*this, name, &error);
  if (!next) {
    services_.log->Line("screen load failed: " + error);
    return;
  }
  if (screen_) {
    screen_->MarkDead();
    screen_.reset();
  }
  // Presses aimed at the old screen are lost with it, as a real tap would be.
  presses_.erase(std::remove_if(presses_.begin(), presses_.end(),
                                [&](const PendingPress& p) {
                                  // Presses by point stay queued and are resolved against the new
                                  // screen. screen_ is empty at this moment, so only presses on
                                  // survivors and overlays pass the check below.
                                  if (!p.control) return false;
                                  for (Element* root : Roots())
                                    if (Contains(root, p.control)) return false;
                                  return true;
                                }),
                 presses_.end());
  screen_ = std::move(next);
  screen_name_ = name;
  ++loads_;
  // The whole tree must be attached before the refresh, because hooks run only on attached
  // elements. The name and load count are already updated, so set-up code sees the new values.
  screen_->Walk([](Element& e) { e.attached_ = true; });
  screen_->RefreshLiveness();
}

// The live components in tree order. Nothing under a hidden element is live, so hidden
// panels are passed over whole.
void Engine::CollectLive(const Element& e, std::vector<Component*>* out) {
  if (e.dead() || !e.active_self()) return;
  for (const auto& c : e.components())
    if (c->live_) out->push_back(c.get());
  for (const auto& child : e.children()) CollectLive(*child, out);
}

void Engine::RunTicks() {
  // Taken before any tick runs: a tick may change the tree.
  std::vector<Component*> ticking;
  ticking.reserve(256);
  for (Element* root : Roots()) CollectLive(*root, &ticking);
  for (Component* c : ticking)
    if (c->live_ && c->IsLive()) c->Tick(dt_);
}

void Engine::DeliverInput() {
  std::vector<PendingPress> presses;
  // Presses queued by a handler go into the emptied list and wait for the next frame.
  presses.swap(presses_);
  for (const PendingPress& p : presses) {
    Element* control = p.control;
    if (p.point) {
      control = PressTargetAt(*p.point);
      if (control != nullptr && !control->IsControl()) continue;  // a panel swallowed it
      if (control != nullptr && control->slider() && control->slider()->interactive && control->on_press.empty()) {
        const Box b = WorldBox(*control);
        SliderDrawable* s = control->slider();
        // A tap moves the slider to the tapped spot: with a box at x = 100, 200 wide, a tap at 150
        // gives f = 0.25, which is 2.5 on a range of 0 to 10. A box without width gives the
        // minimum.
        const float f = b.w > 0.0f ? std::clamp((p.point->x - b.x) / b.w, 0.0f, 1.0f) : 0.0f;
        SetSliderValue(control, s->min_value + f * (s->max_value - s->min_value));
        continue;
      }
    } else {
      // The element may have been freed since the press was queued, so it is looked up by address
      // before anything reads it.
      bool present = false;
      for (Element* root : Roots()) present = present || Contains(root, control);
      if (!present) continue;
    }
    if (control == nullptr || control->dead() || !control->ActiveInHierarchy()) continue;
    // Copied: a handler may reload the screen, but the element lives to the frame's end.
    const std::vector<std::string> handlers = control->on_press;
    for (const std::string& handler : handlers) {
      if (control->dead()) break;
      RunHandler(handler, *control);
    }
  }
}

void Engine::RunPosted() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    // Taken under the lock but run without it, so a callback can call Post without deadlock; what
    // it posts runs in a later frame.
    batch.swap(posted_);
  }
  for (auto& fn : batch) fn();
}

void Engine::RunTimers(float dt) {
  // time_ still holds the frame's start, so this is its end. With dt = 0.25, a call made at time 0
  // with a delay of 0.5 runs in the second frame; the small tolerance below absorbs rounding in
  // the summed times.
  const double now = time_ + static_cast<double>(dt);
  // Delayed calls: those due by the end of this frame, in the order they were made.
  std::vector<DelayedCall> due;
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    if (it->due <= now + 1e-9) {
      due.push_back(std::move(*it));
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  for (const DelayedCall& call : due) {
    Component* c = LiveComponent(call.target);
    if (c == nullptr) continue;
    if (!c->InvokeMethod(call.method))
      services_.log->Line("delayed call to unknown operation " + std::string(c->TypeName()) + "." + call.method);
  }
  // Goes by index because apply may grow the vector; a tween added that way is reached in this
  // same pass. After an erase, i already points to the next one.
  for (size_t i = 0; i < tweens_.size();) {
    Tween& t = tweens_[i];
    if (LiveComponent(t.target) == nullptr) {
      tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    t.elapsed += dt;
    // With a duration of 0.5 and dt = 0.25, apply gets 0.5, then 1, and the tween is removed. A
    // duration of zero gives 1 at once.
    const float f = t.duration > 0.0f ? std::min(1.0f, t.elapsed / t.duration) : 1.0f;
    auto apply = t.apply;  // the call may add tweens and move the vector
    apply(f);
    // Tests f and not t, because t may refer to moved storage once apply has run.
    if (f >= 1.0f) {
      tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  for (auto& service : frame_services_) service(dt);
}

void Engine::Draw() {
  if (renderer_ != nullptr) renderer_->Draw(Roots());
}

void Engine::FreeDead() { graveyard_.clear(); }

void Engine::Step(float dt) {
  dt_ = dt;
  // A queued jump is down for exactly one step; one queued during this step shows up in the next.
  jump_down_ = jump_queued_;
  jump_queued_ = false;
  ApplyPendingLoad();  // 1
  RunTicks();          // 2
  DeliverInput();      // 3
  RunPosted();         // 4
  RunTimers(dt);       // 5
  // Comes after all five steps, since any of them may still use an element discarded earlier in
  // the frame.
  FreeDead();
  time_ += static_cast<double>(dt);
  ++frames_;
}

void Engine::Frame(float dt) {
  Step(dt);
  Draw();  // 6
}

}  // namespace ame
