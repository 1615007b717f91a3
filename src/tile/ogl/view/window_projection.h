// Projections of a GL window: the flat screen projection for overlays and
// labels, the window's 3-D camera, and where a labelled box lands on screen.
#pragma once

#include <cstdint>

struct TmqEngine;

void tmq_gl_Begin2DProjection(TmqEngine* engine);
// Loads the window's projection and model-view matrices (the normal camera).
void tmq_gl_Begin3DProjection(TmqEngine* engine);
// Corners of a width x height box centred on (x, y, z) outside the depth
// range (0-3), -1 when all four are; the screen bounds (y down) go to out.
int tmq_gl_ProjectLabelRect(TmqEngine* engine, float x, float y, float z, float width, float height, int32_t out[4]);
