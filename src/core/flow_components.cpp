/*
 * Both components do all their work in Setup and hold no state.
 */
#include "core/flow_components.h"

#include "platform/engine/element.h"

namespace ame {

void StartMae::Setup() { game().engine.LoadScreen("Title2"); }

void DebugOnly::Setup() {
  if (!game().config.debug_controls) owner().SetActive(false);
}

}  // namespace ame
