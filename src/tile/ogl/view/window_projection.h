// Window views of the GL map: a window's view record turned into the GL
// display parameters, the frame's viewport and background, the 3-D camera and
// the overlay camera that replaces it for a while, the flat screen projection
// for overlays and labels, screen points turned back into map points, and where
// a labelled box lands on the screen.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlContext;
struct TmqGlState;
struct TmqGlDisplayParams;
struct TmqGlSceneParts;
struct TmqTileView;
struct TmqGlViewport;
struct TmqGlView;

void tmq_gl_ViewToDisplayParams(const TmqTileView* view, TmqGlDisplayParams* out);
// Clears colour, depth and stencil to the main window's map background.
void tmq_gl_ClearBackground(TmqEngine* engine);
// Display parameters, viewport and matrices of window `window`, an overlay
// camera ended and the window's pitch and rotation kept in the scene; 0 or
// the display-parameter failure (recorded in the tile error record).
int tmq_gl_BeginWindowView(TmqEngine* engine, int32_t window);
// The same for the map GL composes into a software frame (composed true):
// the view's metres are the meshes' (tmq_gl_MercatorUnitsOfGroundView).
int tmq_gl_BeginComposedWindowView(TmqEngine* engine, int32_t window, bool composed);
// The GL scene lays its meshes out in mercator metres: the display parameters
// of a view of ground metres (a software window's flat view, whose map GL
// composes) take the mercator metres of its map units at its centre, else the
// GL picture would be larger by the secant of the latitude. A mercator view
// keeps its own.
void tmq_gl_MercatorUnitsOfGroundView(const TmqTileView* view, TmqGlDisplayParams* params);
// The camera of a tilted software view for GL, which draws its ground where
// the software frame does: the model-view takes ground metres (the meshes'
// mercator metres from the view's centre; planeMetres of them a pixel of the
// view plane) to the view's eye coordinates, the projection those to the
// viewport. The metres a screen pixel covers at the view's centre go to
// groundMetres. False for other views or a view behind its camera.
bool tmq_gl_ComposedTiltedCamera(const TmqTileView* view, const float planeMetres[2], const TmqGlViewport& viewport,
                                 float modelView[16], float projection[16], float groundMetres[2]);
// The GL view record of that camera (map mode: metresPerUnit of the meshes'
// metres a map unit, groundMetres those of a pixel at the view's centre): its
// conversions between map and screen are the software view's. False, with the
// record left invalid, for other views.
bool tmq_gl_ComposedViewRecord(const TmqTileView* view, const float metresPerUnit[2], const TmqGlViewport& viewport,
                               const float modelView[16], const float projection[16], const float groundMetres[2],
                               TmqGlView* out);
// Anchor row, camera and visible quadrilateral of a GL window's view; 0.
int tmq_gl_UpdateWindowView(TmqEngine* engine, TmqTileView* view);
void tmq_gl_BeginWindowFrame(TmqEngine* engine);
void tmq_gl_Begin2DProjection(TmqEngine* engine);
// Loads the window's matrices: with a pitch the overlay camera at that pitch
// (below 1: the scene's pitch), with 0 the normal camera again.
void tmq_gl_Begin3DProjection(TmqEngine* engine, int32_t pitch = 0);
// The overlay camera: no rotation, the given pitch; ignored while one is in force.
void tmq_gl_SetOverlayCamera(TmqGlContext* context, TmqGlState* state, TmqGlSceneParts* scene, int32_t pitch);
// Back to the camera saved by the overlay camera and the scene's pitch and
// rotation (GL itself is not touched).
void tmq_gl_RestoreCamera(TmqGlState* state, TmqGlSceneParts* scene);
// Map point under a screen point of the view; the ground conversion's result (0, -9 empty viewport).
int tmq_gl_ScreenToMapInView(TmqEngine* engine, const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX,
                             int32_t* outY);
// The GL window conversion of the screen-to-map dispatch: the same conversion
// for a GL window's view.
int tmq_gl_WindowScreenToMap(TmqEngine* engine, const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX,
                             int32_t* outY);
// Corners of a width x height box centred on (x, y, z) outside the depth
// range (0-3), -1 when all four are; the screen bounds (y down) go to out.
int tmq_gl_ProjectLabelRect(TmqEngine* engine, float x, float y, float z, float width, float height, int32_t out[4]);
// The same for a box on the ground (z 0) against the frustum of the loaded
// matrices themselves, whatever camera built them: a corner is outside before
// the near plane, beyond the far one or behind the eye; a box reaching behind
// the eye spans the screen's width and its bottom.
int tmq_gl_ProjectGroundRect(TmqEngine* engine, float x, float y, float width, float height, int32_t out[4]);
