// The host's drawing step of the GL map frame, and whether an overlay camera is in force.
#include "tile/ogl/scene/frame_host_drawing.h"

#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/scene/gl_map_scene.h"

TmqGlHostDrawFn tmq_gl_SetFrameHostDrawing(TmqEngine* engine, TmqGlHostDrawFn fn) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr) return nullptr;
  const TmqGlHostDrawFn before = scene->frame.hostDraw;
  scene->frame.hostDraw = fn;
  return before;
}

int tmq_gl_OverlayCameraInForce(const TmqEngine* engine) {
  const TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  return scene != nullptr && (scene->camera.word & kGlOverlayCamera) != 0 ? 1 : 0;
}
