/*
 * Keeps a tree of elements and the components on them in step. Changes to an element's activity or
 * a component's enabled flag lead to RefreshLiveness, which compares what IsLive now says with the
 * recorded live_ flag and runs Setup, OnEnable or OnDisable for the difference. Parents own
 * children and components, while parent_ and owner_ are plain back pointers. No component counts
 * as live until attached_ is set, by the engine or by AddChild under an attached parent.
 */
#include "platform/engine/element.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace ame {

Engine& Component::engine() const { return owner_->engine(); }

// Works out whether the component should be live now; live_ records whether its hooks have been
// told so.
bool Component::IsLive() const {
  return owner_ != nullptr && owner_->attached_ && !owner_->dead_ && enabled_ && owner_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Goes over the whole subtree, but components whose live_ already agrees with IsLive are left
  // alone.
  if (owner_ != nullptr) owner_->RefreshLiveness();
}

Element::Element(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Element::~Element() {
  // Children first, so that a component never outlives the element it points to.
  children_.clear();
  // Runs in the destructor body, while the components still exist and their ids can be read.
  for (auto& c : components_) engine_->UnregisterComponent(c.get());
}

std::string Element::Path() const {
  if (parent_ == nullptr) return name_;
  std::string parent_path = parent_->Path();
  return parent_path + "/" + name_;
}

// Takes one segment per round: "Shop/Botoru1" looks for "Shop", then for "Botoru1" below it. There
// is no backtracking, so of two live siblings with the same name only the first is searched.
// Hidden elements are found too, and an empty path gives this element.
Element* Element::FindChildPath(std::string_view path) const {
  const Element* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    const Element* next = nullptr;
    for (auto& child : at->children_) {
      if (!child->dead_ && child->name_ == segment) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Element*>(at);
}

bool Element::ActiveInHierarchy() const {
  for (const Element* e = this; e != nullptr; e = e->parent_)
    if (!e->active_) return false;
  return true;
}

void Element::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  RefreshLiveness();
}

TextLabel* Element::label() const {
  return drawable_ && drawable_->kind() == DrawKind::Text ? static_cast<TextLabel*>(drawable_.get()) : nullptr;
}
SliderDrawable* Element::slider() const {
  return drawable_ && drawable_->kind() == DrawKind::Slider ? static_cast<SliderDrawable*>(drawable_.get())
                                                            : nullptr;
}
ImageDrawable* Element::image() const {
  return drawable_ && drawable_->kind() == DrawKind::Image ? static_cast<ImageDrawable*>(drawable_.get())
                                                           : nullptr;
}

Element* Element::AddChild(std::unique_ptr<Element> child) {
  child->parent_ = this;
  Element* raw = child.get();
  children_.push_back(std::move(child));
  if (attached_) {
    // The whole subtree must be flagged before the refresh, because IsLive reads attached_.
    raw->Walk([](Element& e) { e.attached_ = true; });
    raw->RefreshLiveness();
  }
  return raw;
}

Component* Element::AddComponent(std::unique_ptr<Component> component) {
  component->owner_ = this;
  component->id_ = engine_->RegisterComponent(component.get());
  Component* raw = component.get();
  components_.push_back(std::move(component));
  if (attached_ && raw->IsLive()) {
    // Both flags are set before Setup, so a refresh triggered from inside it does not run Setup
    // again.
    raw->live_ = true;
    raw->set_up_ = true;
    raw->Setup();
    if (raw->live_) raw->OnEnable();
  }
  return raw;
}

Component* Element::GetComponentByType(std::string_view type_name) const {
  for (auto& c : components_)
    if (c->TypeName() == type_name) return c.get();
  return nullptr;
}

void Element::Walk(const std::function<void(Element&)>& visit) {
  if (dead_) return;
  visit(*this);
  // A snapshot: a visit may move or discard children.
  std::vector<Element*> kids;
  kids.reserve(children_.size());
  for (auto& child : children_) kids.push_back(child.get());
  for (Element* child : kids) child->Walk(visit);
}

void Element::RefreshLiveness() {
  // Index loops: hooks may add components; a snapshot of children: hooks may move them.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    const bool live = c->IsLive();
    if (live && !c->live_) {
      c->live_ = true;
      if (!c->set_up_) {
        c->set_up_ = true;
        c->Setup();
      }
      // A set-up may have hidden or discarded its own element.
      if (c->live_ && c->IsLive()) c->OnEnable();
    } else if (!live && c->live_) {
      c->live_ = false;
      c->OnDisable();
    }
  }
  std::vector<Element*> kids;
  kids.reserve(children_.size());
  for (auto& child : children_) kids.push_back(child.get());
  for (Element* child : kids) {
    // A child that an earlier hook moved or discarded has a different parent_ by now and is
    // skipped.
    if (child->parent_ == this) child->RefreshLiveness();
  }
}

void Element::MarkDead() {
  // Walk tests dead_ before the visit, so marking an element here does not stop the descent.
  // OnDisable hooks then find the whole subtree already dead.
  Walk([](Element& e) { e.dead_ = true; });
  // Walk skips dead elements, so tell the hooks in a second pass over everything.
  std::function<void(Element&)> notify = [&](Element& e) {
    for (size_t i = 0; i < e.components_.size(); ++i) {
      Component* c = e.components_[i].get();
      if (c->live_) {
        c->live_ = false;
        c->OnDisable();
      }
    }
    for (auto& child : e.children_) notify(*child);
  };
  notify(*this);
}

// Hands ownership to the caller, or returns null if this is not a direct child. It runs no hooks
// and leaves attached_ as it was, which MarkSurvive relies on.
std::unique_ptr<Element> Element::DetachChild(Element* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<Element> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

}  // namespace ame
