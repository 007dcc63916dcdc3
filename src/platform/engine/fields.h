// Fields that a component exposes to screen files. A component lists them in
// VisitFields; the loader uses the same list to set values, to resolve references
// (element paths from the screen root) and to reject names it does not know.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ame {

class Component;
class Element;
class TextLabel;
class SliderDrawable;

enum class AssetKind { Image, Audio };

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Int(const std::string& name, int& value) = 0;
  virtual void Float(const std::string& name, float& value) = 0;
  virtual void Bool(const std::string& name, bool& value) = 0;
  virtual void Text(const std::string& name, std::string& value) = 0;
  virtual void Asset(const std::string& name, std::string& path, AssetKind kind) = 0;
  // References; `required` makes a screen file that leaves them out fail to load.
  virtual void Ref(const std::string& name, Element*& element, bool required = false) = 0;
  virtual void Label(const std::string& name, TextLabel*& label, bool required = false) = 0;
  virtual void Slider(const std::string& name, SliderDrawable*& slider, bool required = false) = 0;
  // A component of a given kind on the referenced element or its descendants.
  virtual void ComponentRef(const std::string& name, Component*& component, std::string_view type_name,
                            const std::function<bool(Component*)>& matches, bool required) = 0;

  template <class T>
  void Comp(const std::string& name, T*& component, bool required = false) {
    Component* c = component;
    ComponentRef(name, c, T::kTypeName, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; },
                 required);
    component = static_cast<T*>(c);
  }
};

}  // namespace ame
