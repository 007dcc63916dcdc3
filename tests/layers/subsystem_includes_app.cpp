// Must not compile: a subsystem cannot see the composition root.
#include "app/game_app.h"
