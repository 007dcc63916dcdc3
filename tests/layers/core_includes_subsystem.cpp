// Must not compile: core cannot see a subsystem.
#include "story/story_script.h"
