// Must not compile: the platform layer cannot see game code.
#include "core/keys.h"
