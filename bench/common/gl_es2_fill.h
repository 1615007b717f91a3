// The GL context of a bench: filled by the wrapper library (libqgl) with
// OpenGL ES 2 on an off-screen surface of the unit's screen size.
#pragma once

#include "platform/gl/gl_context.h"

extern "C" int qgl_enable(TmqGlContext* context, void* hostRecord);

namespace bench {

inline constexpr int kGlSurfaceWidth = 800, kGlSurfaceHeight = 480;

// The fill handed to the GL start: 0, or -100 when EGL gives no context.
inline int FillEs2Context(TmqGlContext* c, void*) {
  c->configValue = 0;  // OpenGL ES 2
  c->surfaceWidth = kGlSurfaceWidth;
  c->surfaceHeight = kGlSurfaceHeight;
  qgl_enable(c, nullptr);
  return c->mode != 0 ? 0 : -100;
}

}  // namespace bench
