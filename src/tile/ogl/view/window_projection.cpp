// Window views of the GL map: display parameters, frame set-up, cameras and
// the conversions between screen and map.
#include "tile/ogl/view/window_projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/core_block.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/road_models/vehicle_placement.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/scene/gl_camera_matrices.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr const char* kSourceFile = "tmq_tile_oglapi";
constexpr const char* kFunctionText = "undefine __FUNCTION__";
constexpr int32_t kViewErrorLine = 163;
constexpr uint32_t kClearAll = 0x4500;  // colour, depth and stencil

TmqTileRenderer* RendererOf(const TmqEngine* engine) {
  return engine == nullptr ? nullptr : static_cast<TmqTileRenderer*>(engine->rendererRecord);
}

void LoadMatrices(TmqGlContext* c, TmqGlState* s) {
  if (tmq_gl_IsEs2(c)) {
    float mvp[16];
    tmq_gl_MatrixCopy(s->projection, mvp);
    tmq_gl_MatrixMultiply(s->modelView, mvp);
    tmq_gl_MatrixCopy(mvp, s->mvp);
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, mvp);
    return;
  }
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, s->projection);
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, s->modelView);
}

void RebuildProjection(TmqGlContext* c) {
  float m[16];
  tmq_gl_MatrixIdentity(m);
  tmq_gl_SetProjectionMatrix(c, m);
}

void RebuildModelView(TmqGlContext* c, TmqGlState* s) {
  float m[16];
  tmq_gl_MatrixIdentity(m);
  tmq_gl_SetModelViewMatrix(c, m);
  tmq_gl_MatrixCopy(m, s->modelView);
}

int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// A point of mercator metres in map units.
void MercatorToMap(double mx, double my, int32_t* x, int32_t* y) {
  double lon = 0, lat = 0;
  tmq_tile_WebMercatorToDeg(mx, my, &lon, &lat);
  *x = Trunc(lon * kTmqUnitsPerDegree);
  *y = Trunc(lat * kTmqUnitsPerDegree);
}

// Mercator metres per map unit at a point, east and north.
void MercatorMetresPerUnit(int32_t x, int32_t y, double* perX, double* perY) {
  constexpr double kStep = 3600.0;  // one second of arc either side
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  tmq_tile_DegToWebMercator((x - kStep) / kTmqUnitsPerDegree, (y - kStep) / kTmqUnitsPerDegree, &x0, &y0);
  tmq_tile_DegToWebMercator((x + kStep) / kTmqUnitsPerDegree, (y + kStep) / kTmqUnitsPerDegree, &x1, &y1);
  *perX = (x1 - x0) / (2 * kStep);
  *perY = (y1 - y0) / (2 * kStep);
}

// Depth range of the composed tilted camera, in focal lengths from the eye.
constexpr double kComposedNear = 0.05, kComposedFar = 1000.0;

}  // namespace

bool tmq_gl_ComposedTiltedCamera(const TmqTileView* v, const float planeMetres[2], const TmqGlViewport& port,
                                 float modelView[16], float projection[16], float groundMetres[2]) {
  if (v == nullptr || v->Kind() != kViewKindPerspective || v->focalLength == 0 || port.width <= 0 ||
      port.height <= 0 || !(planeMetres[0] > 0) || !(planeMetres[1] > 0))
    return false;
  // The software view: a ground point (X, Y) in metres from the view's centre
  // lies on the view plane at (px, py) pixels, turned by the rotation and
  // shifted by the plane origin; the camera sees the plane at the distance d,
  // turned by the pitch: h = cos p * py - s * z, g = s * py + cos p * z (s the
  // negative sine, z = d on the ground), the screen point (cx + f px / g,
  // cy - f h / g). Heights come towards the camera. The same camera in metres
  // is a look-at camera over the ground.
  const double cr = v->rotCos / 1024.0, sr = v->rotSin / 1024.0;
  const double pc = v->pitchCos / 1024.0, ps = v->pitchSinNeg / 1024.0;
  const double d = v->cameraDistance, focal = std::fabs(static_cast<double>(v->focalLength));
  const double metres = planeMetres[0];
  // The view's sines come from tables of 1/1024: each pair is a rotation
  // scaled by its length (within 1/1000 of 1). The look-at camera takes the
  // rotations, the lengths stay scales, so GL meets the software's pixels.
  const double pitchLength = std::hypot(pc, ps), turnLength = std::hypot(cr, sr);
  if (pitchLength == 0 || turnLength == 0) return false;
  const double cosT = pc / pitchLength, sinT = ps / pitchLength;
  const double cosR = cr / turnLength, sinR = sr / turnLength;
  // The view's centre seen from the eye, in metres of the unturned plane.
  const double ox = metres * v->planeOriginX, oy = metres * v->planeOriginY, oz = metres * d;
  // The eye looks at the point of its axis as deep as the view's centre (the
  // ground where the axis meets it can lie far off, where single floats lose
  // the picture); the ground moves so that this point is the origin.
  const double centreDepth = -(sinT * oy + cosT * oz);
  const double distance = centreDepth > 0 ? centreDepth : std::max(std::fabs(oz), 1.0);
  const float toAxis[3] = {static_cast<float>(cosR * ox + sinR * oy + distance * sinR * sinT),
                           static_cast<float>(-sinR * ox + cosR * oy + distance * cosR * sinT),
                           static_cast<float>(oz + distance * cosT)};
  // The eye counts in the view plane's pixels, as the software camera does.
  const float eyeScale[3] = {static_cast<float>(1.0 / metres), static_cast<float>(pitchLength / metres),
                             static_cast<float>(pitchLength / metres)};
  const float groundScale[3] = {static_cast<float>(turnLength),
                                static_cast<float>(turnLength * metres / planeMetres[1]), d < 0 ? 1.0f : -1.0f};
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  tmq_gl_MatrixIdentity(modelView);
  tmq_gl_MatrixScale(eyeScale, modelView);
  tmq_gl_SetViewCamera(modelView, static_cast<float>(distance), static_cast<float>(std::atan2(sinT, cosT) * kDegrees),
                       static_cast<float>(std::atan2(sinR, cosR) * kDegrees));
  tmq_gl_MatrixTranslate(toAxis, modelView);
  tmq_gl_MatrixScale(groundScale, modelView);
  // The frustum of the focal length on the viewport, taking the eye's pixels
  // back to metres: w is the depth in metres and z runs from minus the near to
  // the far distance in metres (the label passes compare their depths with the
  // camera's metres). The view record's frustum puts its axis one pixel right
  // of and below the point it is given; the software's axis is its projection
  // centre itself.
  const float nearZ = static_cast<float>(kComposedNear * focal * metres);
  const float farZ = static_cast<float>(kComposedFar * focal * metres);
  tmq_gl_SetViewFrustum(projection, v->projCentreX - port.x - 1, v->projCentreY - port.y - 1,
                        static_cast<int32_t>(focal), port.width, port.height, nearZ, farZ);
  const float eyeMetres[3] = {static_cast<float>(metres), static_cast<float>(metres), static_cast<float>(metres)};
  tmq_gl_MatrixScale(eyeMetres, projection);
  // Metres of ground a screen pixel covers at the view's centre (py = plane origin).
  const double g0 = ps * v->planeOriginY + pc * d;
  const double f = v->focalLength;
  for (int i = 0; i < 2; ++i) groundMetres[i] = static_cast<float>(planeMetres[i] * std::fabs(g0 / f));
  return g0 / f > 0;
}

bool tmq_gl_ComposedViewRecord(const TmqTileView* v, const float metresPerUnit[2], const TmqGlViewport& port,
                               const float modelView[16], const float projection[16], const float groundMetres[2],
                               TmqGlView* out) {
  if (out == nullptr) return false;
  out->flags &= ~kGlViewValid;
  if (v == nullptr || v->Kind() != kViewKindPerspective || v->pitchSinNeg == 0 || !(metresPerUnit[0] > 0) ||
      !(metresPerUnit[1] > 0) || !(groundMetres[0] > 0) || !(groundMetres[1] > 0))
    return false;
  // Map mode: the ground is in the meshes' metres from the view's centre,
  // linear in map units as the software view's plane is.
  out->viewportX = port.x, out->viewportY = port.y, out->width = port.width, out->height = port.height;
  std::memset(&out->centre, 0, sizeof(out->centre));
  out->centre.map.x = v->centreX;
  out->centre.map.y = v->centreY;
  out->pixelSizeX = groundMetres[0];
  out->pixelSizeY = groundMetres[1];
  out->distanceUnit = out->pixelSizeX;
  out->unitX = metresPerUnit[0];
  out->unitY = metresPerUnit[1];
  out->pixelToMapX = out->pixelSizeX / out->unitX;
  out->pixelToMapY = out->pixelSizeY / out->unitY;
  for (int i = 0; i < kGlViewPolygonPoints; ++i) out->polygon[i] = {v->groundQuad[i].x, v->groundQuad[i].y};
  tmq_gl_PointsBounds(&out->polygon[0].x, kGlViewPolygonPoints, out->bounds);
  std::memcpy(out->modelView, modelView, sizeof(out->modelView));
  std::memcpy(out->projection, projection, sizeof(out->projection));
  // The depth range of the frustum in metres: the projection takes the eye's
  // pixels back to metres by -projection[11] metres a pixel.
  const float k = -projection[11];
  if (!(k > 0) || projection[10] == k || projection[10] == -k) return false;
  out->nearDistance = projection[14] * k / (projection[10] - k);
  out->farDistance = projection[14] * k / (projection[10] + k);
  // The first row below the horizon, where the software camera's rows meet the ground.
  const double horizon = v->projCentreY - static_cast<double>(v->focalLength) * v->pitchCos / v->pitchSinNeg;
  const int32_t row = std::clamp(static_cast<int32_t>(std::floor(horizon)) + 1, 0, static_cast<int32_t>(port.height));
  out->flags = (out->flags & ~(kGlViewModeMask | kGlViewRebuiltBits)) | kGlViewPerspectivePolygon |
               ((static_cast<uint32_t>(row) << kGlViewHorizonShift) & kGlViewHorizonMask) | kGlViewValid;
  return true;
}

void tmq_gl_ViewToDisplayParams(const TmqTileView* v, TmqGlDisplayParams* p) {
  if (v == nullptr || p == nullptr) return;
  *p = TmqGlDisplayParams{};
  const uint32_t kind = v->Kind();
  p->cameraMode = 0;
  p->projectionKind = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? 1 : 2);
  p->coordinateMode = static_cast<uint8_t>((v->flags >> kViewMercatorShift) & 3u);
  p->pitch = p->projectionKind == 2 ? v->pitch : 0;
  p->rotation = v->rotation;
  p->fieldOfView = v->fieldOfView;
  // The view's eye triple is focal length, near offset (farDepth) and eye
  // height (cameraDistance); the display parameters take first, third, second.
  p->eye[0] = v->focalLength;
  p->eye[1] = v->cameraDistance;
  p->eye[2] = v->farDepth;
  p->anchorX = v->projCentreX;
  p->anchorY = v->projCentreY;
  p->centreX = v->centreX;
  p->centreY = v->centreY;
  p->mapScale = v->scale;
  p->mapUnitsPerPixel[0] = v->unitsPerPixelXf;
  p->mapUnitsPerPixel[1] = v->unitsPerPixelYf;
  p->worldUnitsPerPixel[0] = static_cast<float>(v->metresPerPixelX);
  p->worldUnitsPerPixel[1] = static_cast<float>(v->metresPerPixelY);
  p->worldUnitsPerMapUnit[0] = static_cast<float>(v->metresPerUnitX);
  p->worldUnitsPerMapUnit[1] = static_cast<float>(v->metresPerUnitY);
  p->clip[0] = v->screenRect.left, p->clip[1] = v->screenRect.top;
  p->clip[2] = v->screenRect.right, p->clip[3] = v->screenRect.bottom;
  const TmqViewMapRect& r = v->mapRect;
  p->visibleRect[0] = r.minX, p->visibleRect[1] = r.minY, p->visibleRect[2] = r.maxX, p->visibleRect[3] = r.maxY;
  if (p->projectionKind == 2) {
    for (int i = 0; i < 5; ++i) p->polygon[2 * i] = v->groundQuad[i].x, p->polygon[2 * i + 1] = v->groundQuad[i].y;
  } else {
    const int32_t ring[10] = {r.minX, r.minY, r.maxX, r.minY, r.maxX, r.maxY, r.minX, r.maxY, r.minX, r.minY};
    std::memcpy(p->polygon, ring, sizeof(ring));
  }
}

void tmq_gl_MercatorUnitsOfGroundView(const TmqTileView* v, TmqGlDisplayParams* p) {
  if (v == nullptr || p == nullptr || v->Mercator()) return;
  double perUnitX = 0, perUnitY = 0;
  MercatorMetresPerUnit(v->centreX, v->centreY, &perUnitX, &perUnitY);
  p->worldUnitsPerPixel[0] = static_cast<float>(perUnitX * v->unitsPerPixelXf);
  p->worldUnitsPerPixel[1] = static_cast<float>(perUnitY * v->unitsPerPixelYf);
  p->worldUnitsPerMapUnit[0] = static_cast<float>(perUnitX);
  p->worldUnitsPerMapUnit[1] = static_cast<float>(perUnitY);
}

void tmq_gl_ClearBackground(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqTileRenderer* r = RendererOf(engine);
  if (c == nullptr || c->state == nullptr || r == nullptr) return;
  const uint32_t colour = tmq_tile_GetBackgroundColour(r, r->mainWindow);
  if (TmqGlSceneParts* scene = c->state->scene) scene->camera.background = colour;
  const float red = static_cast<float>(colour & 0xFF) / 255.0f,
              green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
              blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  if (tmq_gl_IsEs2(c))
    gl::ClearColor(c, red, green, blue, 1.0f);
  else
    gl::ClearColorx(c, static_cast<int32_t>(red * 65536.0f), static_cast<int32_t>(green * 65536.0f),
                    static_cast<int32_t>(blue * 65536.0f), 0x10000);
  gl::Clear(c, gl::Enum(c, kClearAll));
}

int tmq_gl_BeginWindowView(TmqEngine* engine, int32_t window) {
  return tmq_gl_BeginComposedWindowView(engine, window, false);
}

int tmq_gl_BeginComposedWindowView(TmqEngine* engine, int32_t window, bool composed) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqTileRenderer* r = RendererOf(engine);
  if (c == nullptr || c->state == nullptr || r == nullptr) return TMQ_GL_MISSING;
  if (window < 0 || window >= kMapWindowCount || r->windows[window].view == nullptr) return TMQ_GL_OUT_OF_RANGE;
  TmqGlState* s = c->state;
  const TmqMapWindow& w = r->windows[window];
  s->currentView = w.view;
  s->currentWindow = &r->windows[window];
  TmqGlDisplayParams p;
  tmq_gl_ViewToDisplayParams(w.view, &p);
  // The meshes lie in mercator metres: a view in plain metres (a software
  // frame's window whose map GL composes, or a GL window set up as the
  // software view) is taken into them, so GL draws what the software view shows.
  tmq_gl_MercatorUnitsOfGroundView(w.view, &p);
  const int result = tmq_gl_InitDisplayParams(s, &p, static_cast<int>(w.RenderKind()));
  if (result != 0) {
    tmq_tile_SetError(r, result, kViewErrorLine, kFunctionText, kSourceFile);
    return result;
  }
  gl::Viewport(c, s->viewport.x, s->viewport.y, s->viewport.width, s->viewport.height);
  RebuildProjection(c);
  RebuildModelView(c, s);
  // The scene keeps the window's camera angles: an overlay camera gives them
  // back when it is restored.
  if (s->scene != nullptr) {
    s->scene->camera.word &= ~kGlOverlayCamera;
    s->scene->camera.pitch = p.pitch;
    s->scene->camera.rotation = p.rotation;
  }
  // A tilted software window whose map GL composes takes the software view's
  // own camera, so that the picture lies under the software frame's labels
  // and marks; its meshes are built for the ground metres at its centre.
  float ground[2] = {};
  TmqGlMapScene* mapScene = tmq_gl_MapSceneOf(engine);
  if (mapScene != nullptr) mapScene->view.flags &= ~kGlViewValid;
  if (composed &&
      tmq_gl_ComposedTiltedCamera(w.view, p.worldUnitsPerPixel, s->viewport, s->modelView, s->projection, ground)) {
    s->display.worldUnitsPerPixel[0] = ground[0];
    s->display.worldUnitsPerPixel[1] = ground[1];
    LoadMatrices(c, s);
    // The window's view record converts between its map and its screen with this camera.
    if (mapScene != nullptr)
      tmq_gl_ComposedViewRecord(w.view, p.worldUnitsPerMapUnit, s->viewport, s->modelView, s->projection, ground,
                                &mapScene->view);
  }
  return TMQ_GL_OK;
}

void tmq_gl_BeginWindowFrame(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr) return;
  const TmqGlViewport& v = c->state->viewport;
  gl::Viewport(c, v.x, v.y, v.width, v.height);
  tmq_gl_ClearBackground(engine);
  tmq_gl_Begin3DProjection(engine, 0);
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::Disable(c, gl::Enum(c, gl_enum::kScissorTest));
  gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
}

void tmq_gl_Begin2DProjection(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return;
  tmq_gl_RestoreCamera(s, s->scene);
  float ortho[16];
  tmq_gl_MatrixIdentity(ortho);
  tmq_gl_Ortho(ortho, 0.0f, s->surfaceWidth, 0.0f, s->surfaceHeight, 0.0f, 100.0f);
  tmq_gl_MatrixCopy(ortho, s->mvp);
  if (tmq_gl_IsEs2(c)) {
    // The shader path has no fixed texturing switch (u_useTexture does that).
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, ortho);
    return;
  }
  gl::Enable(c, gl::Enum(c, gl_enum::kTexture2D));
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, ortho);
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
  gl::LoadIdentity(c);
}

void tmq_gl_Begin3DProjection(TmqEngine* engine, int32_t pitch) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return;
  if (pitch != 0)
    tmq_gl_SetOverlayCamera(c, s, s->scene, pitch);
  else
    tmq_gl_RestoreCamera(s, s->scene);
  LoadMatrices(c, s);
}

void tmq_gl_SetOverlayCamera(TmqGlContext* c, TmqGlState* s, TmqGlSceneParts* scene, int32_t pitch) {
  if (c == nullptr || s == nullptr || scene == nullptr) return;
  TmqGlCameraSwitch& cam = scene->camera;
  if ((cam.word & kGlOverlayCamera) != 0) return;
  if (cam.distance != 0) {
    tmq_gl_MatrixCopy(s->projection, cam.savedProjection);
    cam.savedCamera = s->camera;
    const float v = static_cast<float>(-cam.distance) * s->display.worldUnitsPerPixel[0];
    s->camera.eye[0] = s->camera.eye[1] = v;
    s->cameraRecord.eye[2] = v;
    s->camera.eye[2] = 16.0f * v;
    RebuildProjection(c);
  }
  tmq_gl_MatrixCopy(s->modelView, cam.savedModelView);
  s->display.pitch = (pitch < 1 ? cam.pitch : pitch) * 65536;
  s->display.rotation = 0;
  RebuildModelView(c, s);
  cam.word |= kGlOverlayCamera;
}

void tmq_gl_RestoreCamera(TmqGlState* s, TmqGlSceneParts* scene) {
  if (s == nullptr || scene == nullptr) return;
  TmqGlCameraSwitch& cam = scene->camera;
  if ((cam.word & kGlOverlayCamera) == 0) return;
  s->display.pitch = cam.pitch * 65536;
  s->display.rotation = cam.rotation * 65536;
  tmq_gl_MatrixCopy(cam.savedModelView, s->modelView);
  if (cam.distance != 0) {
    tmq_gl_MatrixCopy(cam.savedProjection, s->projection);
    s->camera = cam.savedCamera;
    s->cameraRecord.eye[2] = s->camera.eye[1];
  }
  cam.word &= ~kGlOverlayCamera;
}

int tmq_gl_UpdateWindowView(TmqEngine* engine, TmqTileView* view) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqTileRenderer* r = RendererOf(engine);
  if (c == nullptr || c->state == nullptr || r == nullptr || view == nullptr) return TMQ_GL_MISSING;
  TmqGlState* s = c->state;
  TmqGlSceneParts* scene = s->scene;
  if (scene == nullptr) return TMQ_GL_OK;
  const TmqGlSceneServices& sv = scene->services;
  const TmqGlCameraSwitch& cam = scene->camera;
  int32_t clip[4] = {std::max(0, view->screenRect.left), std::max(0, view->screenRect.top),
                     std::min(r->screenWidth - 1, view->screenRect.right),
                     std::min(r->screenHeight - 1, view->screenRect.bottom)};
  const int32_t window = std::clamp(view->windowIndex, 0, kMapWindowCount - 1);
  const uint32_t kind = r->windows[window].RenderKind();
  const uint32_t placement = s->placement.word;
  const bool placed = tmq_gl_Is3DActive(engine) != 0;
  const int16_t eyeHeight = static_cast<int16_t>(-view->cameraDistance);
  const int16_t nearOffset = static_cast<int16_t>(view->farDepth);
  const int16_t depth = static_cast<int16_t>(eyeHeight - nearOffset);
  const bool mercator = view->Mercator();
  if (r->centreRow >= 0 &&
      (kind == 2 || (kind == 1 && (placement & kGlPlacementOn) == 0 && (placement & kGlPlacementStateMask) == 0))) {
    int32_t row = r->centreRow != 0 ? r->centreRow : (r->screenHeight - 1) / 2;
    const uint32_t mainKind = r->windows[std::clamp(r->mainWindow, 0, kMapWindowCount - 1)].RenderKind();
    if ((mainKind == 1 && row <= (clip[3] + 4 * clip[1]) / 5) || (mainKind == 2 && row <= clip[1]))
      row = (clip[1] + clip[3]) / 2;
    const int32_t oldAnchor[2] = {view->screenCentreX, view->screenCentreY};
    view->screenCentreY = row;
    view->projCentreY = row;
    const int32_t newAnchor[2] = {view->screenCentreX, row};
    int32_t shift[2] = {};
    if (sv.cameraAnchorShift != nullptr)
      sv.cameraAnchorShift(oldAnchor, newAnchor, view->fieldOfView, eyeHeight, cam.pitch, cam.rotation, shift);
    if (!mercator) {
      view->centreX -= Trunc(shift[0] * static_cast<double>(view->unitsPerPixelXf));
      view->centreY -= Trunc(shift[1] * static_cast<double>(view->unitsPerPixelYf));
      view->centreMetresX = view->centreX * view->metresPerUnitX;
      view->centreMetresY = view->centreY * view->metresPerUnitY;
    } else {
      view->centreMetresX -= shift[0] * view->metresPerPixelX;
      view->centreMetresY -= shift[1] * view->metresPerPixelY;
      MercatorToMap(view->centreMetresX, view->centreMetresY, &view->centreX, &view->centreY);
      double ex = 0, ey = 0;
      tmq_tile_DegToWebMercator((view->centreX + view->scale) / kTmqUnitsPerDegree,
                                (view->centreY + view->scale) / kTmqUnitsPerDegree, &ex, &ey);
      if (view->scale != 0) {
        view->metresPerUnitX = (ex - view->centreMetresX) / view->scale;
        view->metresPerUnitY = (ey - view->centreMetresY) / view->scale;
      }
      if (view->metresPerUnitX != 0 && view->metresPerUnitY != 0) {
        view->unitsPerPixelXf = static_cast<float>(view->metresPerPixelX / view->metresPerUnitX);
        view->unitsPerPixelYf = static_cast<float>(view->metresPerPixelY / view->metresPerUnitY);
        view->unitsPerPixelX = Trunc(view->unitsPerPixelXf + 0.5);
        view->unitsPerPixelY = Trunc(view->unitsPerPixelYf + 0.5);
      }
    }
  }
  scene->camera.lastCentre[0] = view->centreX;
  scene->camera.lastCentre[1] = view->centreY;
  const int32_t anchor[2] = {view->screenCentreX, view->screenCentreY};
  int32_t corners[8] = {};
  const int result = sv.setupCamera != nullptr ? sv.setupCamera(view->fieldOfView, eyeHeight, cam.pitch, cam.rotation,
                                                                anchor, clip, corners, depth)
                                               : -1;
  uint32_t horizon = 0;
  if (result == -1) {
    const int32_t d = sv.cameraDistance != nullptr ? sv.cameraDistance(eyeHeight, cam.pitch, depth) : 0;
    if (d > 0 && d < anchor[1]) horizon = static_cast<uint32_t>(anchor[1] - d);
  } else {
    view->farDepth = eyeHeight - result;
    horizon = static_cast<uint32_t>(std::max(0, cam.skyHeight));
  }
  scene->camera.word = (scene->camera.word & ~kGlHorizonMask) | ((horizon << kGlHorizonShift) & kGlHorizonMask);
  // The visible quadrilateral around the vehicle (placed views) or the map centre.
  int32_t baseX = view->centreX, baseY = view->centreY;
  double originX = view->centreMetresX, originY = view->centreMetresY;
  if (kind == 1 && placed && sv.matchedPosition != nullptr && sv.matchedPosition(sv.scene, &baseX, &baseY) == 0 &&
      mercator)
    tmq_tile_DegToWebMercator(baseX / kTmqUnitsPerDegree, baseY / kTmqUnitsPerDegree, &originX, &originY);
  for (int i = 0; i < 4; ++i) {
    const double ox = corners[2 * i], oy = corners[2 * i + 1];
    if (!mercator) {
      view->groundQuad[i].x = baseX + Trunc(ox * view->unitsPerPixelXf);
      view->groundQuad[i].y = baseY + Trunc(oy * view->unitsPerPixelYf);
    } else {
      MercatorToMap(originX + ox * view->metresPerPixelX, originY + oy * view->metresPerPixelY, &view->groundQuad[i].x,
                    &view->groundQuad[i].y);
    }
  }
  view->groundQuad[4] = view->groundQuad[0];
  TmqViewMapRect box{view->groundQuad[0].x, view->groundQuad[0].y, view->groundQuad[0].x, view->groundQuad[0].y};
  for (int i = 1; i < 4; ++i) {
    box.minX = std::min(box.minX, view->groundQuad[i].x), box.maxX = std::max(box.maxX, view->groundQuad[i].x);
    box.minY = std::min(box.minY, view->groundQuad[i].y), box.maxY = std::max(box.maxY, view->groundQuad[i].y);
  }
  view->mapRect = view->drawMapRect = view->marginMapRect = box;
  for (int i = 0; i < 5; ++i)
    s->display.polygon[2 * i] = view->groundQuad[i].x, s->display.polygon[2 * i + 1] = view->groundQuad[i].y;
  return TMQ_GL_OK;
}

int tmq_gl_ScreenToMapInView(TmqEngine* engine, const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX,
                             int32_t* outY) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr || view == nullptr || outX == nullptr || outY == nullptr)
    return TMQ_GL_MISSING;
  const TmqGlSceneParts* scene = c->state->scene;
  float gx = 0, gy = 0;
  int result = TMQ_GL_NOT_READY;
  if (c->state->viewport.width > 0 && c->state->viewport.height > 0 && scene != nullptr &&
      scene->services.screenToGround != nullptr)
    result = scene->services.screenToGround(c, static_cast<float>(sx), static_cast<float>(sy), &gx, &gy);
  if (result != 0) gx = gy = 0;
  // The scene works in mercator metres around the view's centre whatever the
  // view's own metres, so the ground point goes back through the mercator.
  double ox = view->centreMetresX, oy = view->centreMetresY;
  if (!view->Mercator())
    tmq_tile_DegToWebMercator(view->centreX / kTmqUnitsPerDegree, view->centreY / kTmqUnitsPerDegree, &ox, &oy);
  MercatorToMap(gx + ox, gy + oy, outX, outY);
  return result;
}

int tmq_gl_WindowScreenToMap(TmqEngine* engine, const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX,
                             int32_t* outY) {
  return tmq_gl_ScreenToMapInView(engine, view, sx, sy, outX, outY);
}

int tmq_gl_ProjectLabelRect(TmqEngine* engine, float x, float y, float z, float w, float h, int32_t out[4]) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || out == nullptr) return -1;
  const float corners[4][2] = {
      {x - w / 2, y - h / 2}, {x + w / 2, y - h / 2}, {x + w / 2, y + h / 2}, {x - w / 2, y + h / 2}};
  int outside = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    int16_t sx = 0, sy = 0, depth = 0;
    const float clipZ = tmq_gl_ProjectPoint(corners[i][0], corners[i][1], z, s->modelView, s->projection, &s->viewport,
                                            &sx, &sy, &depth);
    if (5.0f * clipZ < s->camera.eye[1] || clipZ > s->camera.eye[2]) ++outside;
    if (i == 0) minX = maxX = sx, minY = maxY = sy;
    minX = std::min<int32_t>(minX, sx), maxX = std::max<int32_t>(maxX, sx);
    minY = std::min<int32_t>(minY, sy), maxY = std::max<int32_t>(maxY, sy);
  }
  out[0] = minX;
  out[2] = maxX;
  out[1] = s->surfaceHeight - maxY;
  out[3] = s->surfaceHeight - minY;
  return outside == 4 ? -1 : outside;
}

int tmq_gl_ProjectGroundRect(TmqEngine* engine, float x, float y, float w, float h, int32_t out[4]) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || out == nullptr) return -1;
  float mvp[16];
  tmq_gl_MatrixCopy(s->projection, mvp);
  tmq_gl_MatrixMultiply(s->modelView, mvp);
  const float corners[4][2] = {
      {x - w / 2, y - h / 2}, {x + w / 2, y - h / 2}, {x + w / 2, y + h / 2}, {x - w / 2, y + h / 2}};
  int outside = 0, behind = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  for (const auto& c : corners) {
    double clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = mvp[r] * c[0] + mvp[4 + r] * c[1] + mvp[12 + r];
    if (clip[3] <= 1e-7) {
      ++outside, ++behind;
      continue;
    }
    if (clip[2] < -clip[3] || clip[2] > clip[3]) ++outside;
    const double sx = s->viewport.x + s->viewport.width * (clip[0] / clip[3] + 1) * 0.5;
    const double sy = s->viewport.y + s->viewport.height * (clip[1] / clip[3] + 1) * 0.5;
    minX = any ? std::min(minX, sx) : sx, maxX = any ? std::max(maxX, sx) : sx;
    minY = any ? std::min(minY, sy) : sy, maxY = any ? std::max(maxY, sy) : sy;
    any = true;
  }
  if (outside == 4) return -1;
  // A box reaching behind the eye runs off the screen's bottom edge: it may
  // cover any of it.
  if (behind > 0) minX = -1e6, maxX = 1e6, minY = -1e6;
  auto clamp = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e6, 1e6)); };
  out[0] = clamp(std::floor(minX));
  out[2] = clamp(std::ceil(maxX));
  out[1] = s->surfaceHeight - clamp(std::ceil(maxY));
  out[3] = s->surfaceHeight - clamp(std::floor(minY));
  return outside;
}

TmqGlSceneParts* tmq_gl_SceneOf(const TmqEngine* engine) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  return s == nullptr ? nullptr : s->scene;
}

void tmq_gl_AttachScene(TmqEngine* engine, TmqGlSceneParts* parts) {
  if (TmqGlState* s = tmq_gl_StateOf(engine)) s->scene = parts;
}

void tmq_gl_StampWithClock(TmqGlSceneParts* parts, uint32_t* stamp) {
  if (parts == nullptr || stamp == nullptr) return;
  if (*stamp == parts->useClock) ++parts->useClock;
  *stamp = parts->useClock;
}
