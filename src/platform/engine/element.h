// An element of a screen: a named node with a rectangle, an optional drawable,
// components, and children. Elements belong to their screen and are discarded with it,
// unless they are marked to survive screen loads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/drawable.h"
#include "platform/engine/types.h"

namespace ame {

class Engine;

class Element {
 public:
  Element(Engine& engine, std::string name);
  ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& name() const { return name_; }
  Element* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Element>>& children() const { return children_; }
  Engine& engine() const { return *engine_; }

  // Path from the screen root, names joined by '/'.
  std::string Path() const;
  // Child path lookup below this element ("Shop/Botoru1"); dead elements are skipped.
  Element* FindChildPath(std::string_view path) const;

  bool active_self() const { return active_; }
  bool ActiveInHierarchy() const;
  // Shows or hides the element. Components that become live run Setup (the first time)
  // and OnEnable at once; those that stop being live run OnDisable.
  void SetActive(bool active);

  bool dead() const { return dead_; }
  bool survives() const { return survives_; }

  RectTransform rect;

  Drawable* drawable() const { return drawable_.get(); }
  TextLabel* label() const;
  SliderDrawable* slider() const;
  ImageDrawable* image() const;
  void SetDrawable(std::unique_ptr<Drawable> drawable) { drawable_ = std::move(drawable); }

  // Controls: the handlers run on a press (in order), the handler run when a slider's
  // value changes.
  std::vector<std::string> on_press;
  std::string on_change;
  bool RunsOnPress(std::string_view handler) const {
    for (const auto& h : on_press)
      if (h == handler) return true;
    return false;
  }
  bool IsControl() const { return !on_press.empty() || (slider() && slider()->interactive); }
  // A panel or dialog: a press inside its box that no control drawn above it takes is
  // swallowed here, so it never reaches what lies under the panel.
  bool blocks_taps = false;

  Element* AddChild(std::unique_ptr<Element> child);

  // Components. Adding to a live element runs the new component's hooks at once.
  Component* AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  Component* GetComponentByType(std::string_view type_name) const;
  // On this element or its descendants, depth first; only active ones unless asked.
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    if (!include_inactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_) {
      if (child->dead_) continue;
      if (auto* t = child->GetComponentInChildren<T>(include_inactive)) return t;
    }
    return nullptr;
  }

  // Depth-first walk over this element and its live (not dead) descendants.
  void Walk(const std::function<void(Element&)>& visit);

 private:
  friend class Engine;
  friend class Component;
  // Brings every component's hooks in line with the current activity of the subtree.
  void RefreshLiveness();
  void MarkDead();
  std::unique_ptr<Element> DetachChild(Element* child);

  Engine* engine_;
  std::string name_;
  Element* parent_ = nullptr;
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::unique_ptr<Drawable> drawable_;
  bool active_ = true;
  bool dead_ = false;
  bool survives_ = false;
  bool attached_ = false;  // part of the live scene (screen or survivors), so hooks may run
};

}  // namespace ame
