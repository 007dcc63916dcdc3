/*
 * Hooks the story into the engine through one call that runs each part's own registration; the
 * letter effects and text fader need no game object.
 */
#include "story/story.h"

#include "story/letter_effects.h"
#include "story/novel_mode.h"
#include "story/story_fades.h"
#include "story/story_select.h"
#include "story/text_fader.h"

namespace ame {

void RegisterStory(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterLetterEffects(components);
  RegisterTextFader(components);
  RegisterStoryFades(game, components);
  RegisterStorySelect(game, components, handlers);
  RegisterNovelMode(game, components, handlers);
}

}  // namespace ame
