// GL start-up of the layer drawing tests: a real context whose 64 x 64
// surface is addressed in pixels, y up, with mipmaps off.
#pragma once

#include <gtest/gtest.h>

#include "ogl/gl_rig.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/view/window_projection.h"

namespace layer_surface {

// False when EGL gives no context (the caller skips).
inline bool Start(gl_rig::Rig& rig, int api) {
  gl_rig::Options o;
  o.api = api;
  if (rig.Start(o) == 1) return false;
  EXPECT_EQ(rig.started, 0);
  // These tests draw records of their own: the map scene the GL start made is put away.
  tmq_gl_DestroyMapScene(&rig.engine);
  TmqGlState* s = rig.S();
  s->control.mipmapMode = 0;
  s->display.projectionKind = 2;
  tmq_gl_MatrixIdentity(s->modelView);
  tmq_gl_MatrixOrtho(s->projection, 0, 64, 0, 64, -1, 1);
  tmq_gl_Begin3DProjection(&rig.engine);
  return true;
}

}  // namespace layer_surface
