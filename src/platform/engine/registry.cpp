/*
 * Keeps two tables keyed by name, one of component factories and one of control handlers, filled
 * through Register and looked up while a screen is built.
 */
#include "platform/engine/registry.h"

namespace ame {

void ComponentRegistry::Register(std::string type_name, Factory factory) {
  // A second registration under the same name replaces the first.
  factories_[std::move(type_name)] = std::move(factory);
}

bool ComponentRegistry::Has(std::string_view type_name) const {
  return factories_.find(type_name) != factories_.end();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view type_name) const {
  auto it = factories_.find(type_name);
  if (it == factories_.end()) return nullptr;
  return it->second();
}

void HandlerRegistry::Register(std::string name, std::string required_component,
                               std::function<void(Element&)> run) {
  handlers_[std::move(name)] = Handler{std::move(required_component), std::move(run)};
}

// The pointer leads into the map, so registering other names leaves it valid.
const HandlerRegistry::Handler* HandlerRegistry::Find(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace ame
