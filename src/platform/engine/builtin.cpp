/*
 * Registers factories for the built-in components and the "Show" and "Hide" handlers, which look
 * up the ShowTarget on the control they are given and switch its targets on or off.
 */
#include "platform/engine/builtin.h"

#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

void ShowTarget::VisitFields(FieldVisitor& f) {
  f.Ref("target", target, /*required=*/true);
  f.Ref("target2", target2);
  f.Ref("target3", target3);
}

void ShowTarget::SetAll(bool active) {
  // The second and third targets are optional, so null entries are skipped.
  for (Element* e : {target, target2, target3})
    if (e) e->SetActive(active);
}

void RegisterBuiltins(ComponentRegistry& components, HandlerRegistry& handlers) {
  components.Register(ShowTarget::kTypeName, [] { return std::make_unique<ShowTarget>(); });
  components.Register(AudioSource::kTypeName, [] { return std::make_unique<AudioSource>(); });
  // Does nothing when the control has no ShowTarget.
  handlers.Register("Show", ShowTarget::kTypeName, [](Element& control) {
    if (auto* s = control.GetComponent<ShowTarget>()) s->SetAll(true);
  });
  handlers.Register("Hide", ShowTarget::kTypeName, [](Element& control) {
    if (auto* s = control.GetComponent<ShowTarget>()) s->SetAll(false);
  });
}

}  // namespace ame
