/*
 * Acts once at set-up, either loading the next screen or deactivating the owning element.
 */
#include "core/flow_components.h"

#include "core/screens.h"
#include "platform/engine/element.h"

namespace ame {

void StartMae::Setup() { LoadScreen(game(), Screen::Title2); }

void DebugOnly::Setup() {
  if (!game().config.debug_controls) owner().SetActive(false);
}

}  // namespace ame
