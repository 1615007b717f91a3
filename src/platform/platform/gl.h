// The GL side of the platform layer (libqgl): the context record the core and
// the renderer's GL side share.
#pragma once

// The GL context record and its table of OpenGL ES entry points.
#include "platform/gl/gl_context.h"
