// Behaviour attached to an element. The engine calls the hooks:
//   Setup     once, the first time the component is active and enabled
//   OnEnable  every time it becomes active and enabled (after Setup the first time)
//   OnDisable every time it stops being active and enabled
//   Tick      once per frame while active and enabled
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ame {

class Element;
class Engine;
class FieldVisitor;

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // The type name used in screen files and in the component registry.
  virtual std::string_view TypeName() const = 0;

  // Declares the fields that screen files may set. The loader calls it to assign values,
  // to resolve references after the tree is built, and to reject unknown fields.
  virtual void VisitFields(FieldVisitor&) {}

  virtual void Setup() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Tick(float /*dt*/) {}

  // Runs an operation by name (delayed calls). Returns false for a name it does not know.
  virtual bool InvokeMethod(std::string_view /*method*/) { return false; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Active in the hierarchy and enabled: what decides whether hooks run.
  bool IsLive() const;

  Element& owner() const { return *owner_; }
  Engine& engine() const;
  uint64_t id() const { return id_; }
  bool set_up() const { return set_up_; }

 private:
  friend class Element;
  friend class Engine;
  Element* owner_ = nullptr;
  uint64_t id_ = 0;
  bool enabled_ = true;
  bool set_up_ = false;
  bool live_ = false;  // the last state the hooks were told about
};

}  // namespace ame
