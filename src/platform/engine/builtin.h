// Engine built-ins that screen data can use without game code.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace ame {

// Pressing the control shows (or hides) other elements: handler "Show" / "Hide".
class ShowTarget : public Component {
 public:
  static constexpr const char* kTypeName = "ShowTarget";
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void SetAll(bool active);
  Element* target = nullptr;
  Element* target2 = nullptr;
  Element* target3 = nullptr;
};

void RegisterBuiltins(ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
