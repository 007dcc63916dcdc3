#include "core/btn.h"

#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

void Btn::VisitFields(FieldVisitor& f) {
  f.Ref("Obj1", Obj1);
  f.Ref("Obj2", Obj2);
  f.Ref("Obj3", Obj3);
  f.Ref("Obj4", Obj4);
  f.Ref("Obj5", Obj5);
  f.Ref("Obj6", Obj6);
  f.Label("Txt1", Txt1);
  // The novel's reveal is a story component; any component named so in the screen data
  // fits, and the next-page handler only completes it (disables it).
  f.ComponentRef("TextFader", TextFader, "TextFader",
                 [](Component* c) { return c->TypeName() == std::string_view("TextFader"); }, false);
}

void RegisterBtnHandler(HandlerRegistry& handlers, const std::string& name,
                        std::function<void(Btn& btn, Element& control)> action) {
  handlers.Register(name, Btn::kTypeName, [action = std::move(action)](Element& control) {
    if (Btn* btn = control.GetComponent<Btn>()) action(*btn, control);
  });
}

void RegisterBtnHandler(HandlerRegistry& handlers, const std::string& name, void (Btn::*method)()) {
  RegisterBtnHandler(handlers, name, [method](Btn& btn, Element&) { (btn.*method)(); });
}

}  // namespace ame
