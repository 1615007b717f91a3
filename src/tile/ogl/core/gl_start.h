// Start and release of GL for an engine: the context allocation, its filling
// by the outside wrapper and the GL core's start-up.
#pragma once

#include "platform/gl.h"

struct TmqEngine;

// Writes the HMI's configuration into a fresh context and has the wrapper
// fill it (qgl_enable); 0 on success.
using TmqGlFillerFn = int (*)(TmqGlContext* context, void* hostRecord);

// Allocates the zero-filled context with its state, fills it, starts the GL
// core and hangs the context on the engine. 0; 3 out of memory; 22 without
// engine or filler; else the filler's or the start-up's failure (GL stays off).
int tmq_ui_StartGl(TmqEngine* engine, TmqGlFillerFn filler, void* hostRecord);
// Tears the GL core down (the wrapper releases its GL), takes the GL hooks out
// of the renderer and frees the context.
void tmq_ui_GlTeardown(TmqEngine* engine);
