#include "platform/engine/builtin.h"

#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

void ShowTarget::VisitFields(FieldVisitor& f) { f.Ref("target", target, /*required=*/true); }

void RegisterBuiltins(ComponentRegistry& components, HandlerRegistry& handlers) {
  components.Register(ShowTarget::kTypeName, [] { return std::make_unique<ShowTarget>(); });
  components.Register(AudioSource::kTypeName, [] { return std::make_unique<AudioSource>(); });
  handlers.Register("Show", ShowTarget::kTypeName, [](Element& control) {
    if (auto* s = control.GetComponent<ShowTarget>(); s && s->target) s->target->SetActive(true);
  });
  handlers.Register("Hide", ShowTarget::kTypeName, [](Element& control) {
    if (auto* s = control.GetComponent<ShowTarget>(); s && s->target) s->target->SetActive(false);
  });
}

}  // namespace ame
