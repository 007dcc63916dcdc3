// Name-to-code tables that screen files refer to: component types and control handlers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/component.h"

namespace ame {

class Element;

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  void Register(std::string type_name, Factory factory);
  bool Has(std::string_view type_name) const;
  std::unique_ptr<Component> Create(std::string_view type_name) const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

// A handler runs when a control is pressed (or a slider moves). Every handler names
// the component type that its control must carry, so the loader can check the wiring.
class HandlerRegistry {
 public:
  struct Handler {
    std::string required_component;
    std::function<void(Element&)> run;
  };
  void Register(std::string name, std::string required_component, std::function<void(Element&)> run);
  const Handler* Find(std::string_view name) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace ame
