// The widget toolkit's GL facade: the HMI's operations of the GL renderer and
// the engine's GL start.
#pragma once

// The GL facade (registry id 1).
#include "ui/gl/gl_facade.h"
