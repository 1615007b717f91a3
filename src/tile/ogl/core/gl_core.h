// The GL core: the function-table check and error record, start-up and
// teardown, control parameters, frame set-up and the 2-D UI, matrices and
// projection, shaders and the read-back of the GL picture. Every operation
// reaches GL through the context's entry-point table.
#pragma once

#include <cstdint>

#include "platform/gl.h"
#include "tile/ogl/core/gl_state.h"

struct TmqEngine;
struct TmqMapWindow;
struct TmqTileRenderer;

// ---- Function table and error record ----
int tmq_gl_CheckGlFuncPoints(TmqGlContext* context);
// The check with buffer objects counted as on, whatever the control value says.
int tmq_gl_CheckGlFuncPointsWith(TmqGlContext* context, bool bufferObjects);
void tmq_gl_SetError(TmqGlState* state, int32_t code, int32_t line, const char* function, const char* source);
int tmq_gl_GetLastError(const TmqEngine* engine, int32_t* code, int32_t* line, char* second, char* name,
                        int32_t length);

// ---- Start-up, re-initialisation, teardown ----
// Bytes of one context allocation: the context record and the state behind it.
uint32_t tmq_gl_ContextBytes();
int tmq_gl_Init(TmqEngine* engine);
int tmq_gl_ReInit(TmqEngine* engine);
int tmq_gl_Free(TmqEngine* engine);
void tmq_gl_SetDefaultState(TmqGlContext* context);
int tmq_gl_InitLightEffect(TmqGlContext* context, uint32_t lightId);
int tmq_gl_FindExcludedId(TmqEngine* engine, int32_t id);
// The vehicle revised onto the road models: 0; -1 not ready; -2 missing; or the revision query's failure.
int tmq_gl_GetRouteReviseInfo(TmqEngine* engine, TmqRevisedPosition* out);
void tmq_gl_InitCameraRecord(TmqGlCameraRecord* record);

// ---- Control parameters ----
struct TmqGlControlParams {
  uint8_t windowFilter;
  uint8_t readBackFormat;
  int8_t textureFilterMode;
  uint8_t bufferObjectsOn;
  uint32_t options;
  int16_t bottomCutDistance;
  int16_t labelRowLimit;
  int32_t largest3DScale;
  int32_t memoryBudget;
  int32_t modelSet;
  int32_t flushThreshold;
  float ribbonWidth;
  float modelLift;
  int16_t rowBandCount;
  int16_t rowBands[kGlRowBands];
  int16_t excludedCount;
  int32_t excluded[kGlExcludedIds];
  int16_t ringCount;
  uint32_t rings[kGlDetailRings];
  int16_t classRowCount;
  TmqGlClassRow classRows[kGlClassRows];
  uint8_t globalAmbient[4];
  TmqGlLight light;
  uint8_t materialAmbient[4];
  uint8_t materialDiffuse[4];
  TmqGlTiling tiling;
  TmqGlUiReadBack uiReadBack;
  uint8_t buildingColours[3][4];
};

// Selector bits: each names one group of the control record.
enum : uint32_t {
  TMQ_GL_SEL_EXCLUDED = 0x1,
  TMQ_GL_SEL_WINDOW_FILTER = 0x2,
  TMQ_GL_SEL_READ_BACK = 0x4,
  TMQ_GL_SEL_TEXTURE_FILTER = 0x8,
  TMQ_GL_SEL_ROW_BANDS = 0x10,
  TMQ_GL_SEL_LARGEST_SCALE = 0x20,
  TMQ_GL_SEL_BUFFER_OBJECTS = 0x40,
  TMQ_GL_SEL_SHADER_SOURCE = 0x80,
  TMQ_GL_SEL_CLASS_ROWS = 0x100,
  TMQ_GL_SEL_MEMORY_BUDGET = 0x200,
  TMQ_GL_SEL_UI_READ_BACK = 0x400,
  TMQ_GL_SEL_DETAIL_RINGS = 0x800,
  TMQ_GL_SEL_BOTTOM_CUT = 0x1000,
  TMQ_GL_SEL_MODEL_SET = 0x2000,
  TMQ_GL_SEL_LABEL_ROW = 0x4000,
  TMQ_GL_SEL_RIBBON_WIDTH = 0x8000,
  TMQ_GL_SEL_MODEL_LIFT = 0x10000,
  TMQ_GL_SEL_FLUSH_THRESHOLD = 0x20000,
  TMQ_GL_SEL_MODEL_LIGHTING = 0x40000,
  TMQ_GL_SEL_LIGHTING = 0x80000,
  TMQ_GL_SEL_WALL_TEXTURE = 0x100000,
  TMQ_GL_SEL_BUILDING_SOURCE = 0x200000,
  TMQ_GL_SEL_DEFERRED_DELETE = 0x400000,
  TMQ_GL_SEL_BUILDING_COLOURS = 0x800000,
  TMQ_GL_SEL_STENCIL = 0x1000000,
  TMQ_GL_SEL_PROFILING = 0x10000000,
  TMQ_GL_SEL_TILING = 0x80000000u,
};

int tmq_gl_SetContrlParam(TmqEngine* engine, const TmqGlControlParams* params, uint32_t selector);
int tmq_gl_IsIdExcluded(const TmqGlState* state, int32_t id);

// ---- Frame set-up and 2-D UI ----
// The display parameters of a window, as the window view fills them.
struct TmqGlDisplayParams {
  uint8_t cameraMode;
  uint8_t projectionKind;
  uint8_t coordinateMode;
  int16_t pitch;
  int16_t rotation;
  int16_t fieldOfView;
  int32_t eye[3];
  int32_t anchorX, anchorY;
  int32_t shift[3];
  int32_t centreX, centreY;
  int32_t mapScale;
  float mapUnitsPerPixel[2];
  float worldUnitsPerPixel[2];
  float worldUnitsPerMapUnit[2];
  int32_t clip[4];
  int32_t visibleRect[4];
  int32_t polygon[10];
};

// A 2-D UI element of the UI drawing: geometry, colour and an image reference.
struct TmqGlUiElement {
  int32_t geometry[4];  // x, y, width, height
  uint8_t colour[4];
  int32_t imageKey;  // -1 none
  const void* imageData;
};

// Stage timers (stages 0, 1, 2, 3, 5).
void tmq_gl_ProfileBegin(TmqGlState* state, int stage);
void tmq_gl_ProfileEnd(TmqGlState* state, int stage);

int tmq_gl_InitDisplayParams(TmqGlState* state, const TmqGlDisplayParams* params, int renderKind);
void tmq_gl_SetProjectionMatrix(TmqGlContext* context, float m[16]);
void tmq_gl_SetModelViewMatrix(TmqGlContext* context, float m[16]);
int tmq_gl_SetViewport(TmqEngine* engine, int32_t x, int32_t y, int32_t width, int32_t height);
int tmq_gl_ClearSurface(TmqEngine* engine);
int tmq_gl_ReleaseContext(TmqEngine* engine);
int tmq_gl_DeleteTexture(TmqGlContext* context, uint32_t* id);
int tmq_gl_SetDeferredDelete(TmqGlContext* context, uint32_t on);
int tmq_gl_FlushTextureDeletes(TmqEngine* engine);
int tmq_gl_FlushContextDeletes(TmqGlContext* context);
int tmq_gl_GetProfileStats(TmqEngine* engine, TmqGlStageTimer out[kGlStageTimers]);
int tmq_gl_GetInfoString(TmqEngine* engine, uint8_t* buffer, int32_t capacity);
int tmq_gl_Init2DUIRender(TmqEngine* engine);
int tmq_gl_Release2DUIRender(TmqEngine* engine);
int tmq_gl_Get2DUIRectIdx(TmqGlState* state, const TmqGlUiElement* element);
int tmq_gl_Draw2DUI(TmqEngine* engine, int32_t count, const TmqGlUiElement* elements);

// ---- Matrices (column-major: row r, column c at 4c + r) ----
void tmq_gl_MatrixZero(float m[16]);
void tmq_gl_MatrixZeroFixed(int32_t m[16]);
void tmq_gl_MatrixIdentity(float m[16]);
void tmq_gl_MatrixIdentityFixed(int32_t m[16]);
void tmq_gl_MatrixCopy(const float source[16], float target[16]);
void tmq_gl_MatrixFixedToFloat(const int32_t source[16], float target[16]);
void tmq_gl_MatrixFloatToFixed(const float source[16], int32_t* target);
void tmq_gl_MatrixFloatToDouble(const float source[16], double target[16]);
// B becomes B x A.
void tmq_gl_MatrixMultiply(const float a[16], float b[16]);
void tmq_gl_MatrixMultiplyFixed(const int32_t a[16], int32_t b[16]);
void tmq_gl_MatrixMultiplyDouble(const double a[16], double b[16]);
void tmq_gl_MatrixTranslate(const float v[3], float m[16]);
// Draws what follows shifted by t scene metres from the camera: OpenGL ES 2
// loads the shifted model-view-projection product into the program, ES 1
// pushes the model-view matrix and translates it. The pop puts the camera back.
void tmq_gl_PushModelShift(TmqGlContext* context, const float t[3]);
// The same with what follows scaled by zScale along z (heights); the pop is the same.
void tmq_gl_PushModelShiftScaled(TmqGlContext* context, const float t[3], float zScale);
void tmq_gl_PopModelShift(TmqGlContext* context);
void tmq_gl_MatrixRotate(float degrees, float x, float y, float z, float m[16]);
void tmq_gl_MatrixScale(const float v[3], float m[16]);
void tmq_gl_MatrixScaleFixed(const int32_t v[3], int32_t m[16]);
// Camera matrices of the GL scene.
void tmq_gl_MatrixOrtho(float m[16], float left, float right, float bottom, float top, float nearZ, float farZ);
void tmq_gl_MatrixPerspective(float m[16], float fieldOfView, float aspect, float nearZ, float farZ);
void tmq_gl_MatrixLookAt(float m[16], float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                         float upX, float upY, float upZ);
float tmq_gl_ProjectPoint(float x, float y, float z, const float modelView[16], const float projection[16],
                          const TmqGlViewport* viewport, int16_t* outX, int16_t* outY, int16_t* outDepth);
float tmq_gl_ProjectToScreen(const TmqGlState* state, float x, float y, float z, int16_t* outX, int16_t* outY);
void tmq_gl_MapToScene(const TmqGlState* state, int32_t x, int32_t y, float* outX, float* outY);
void tmq_gl_MapDeltaToScene(const TmqGlState* state, int32_t x1, int32_t y1, int32_t x0, int32_t y0, double xFactor,
                            double yFactor, float* outX, float* outY);
void tmq_gl_PointsBounds16(const int32_t* points, int32_t count, int16_t rect[4]);
void tmq_gl_PointsBounds(const int32_t* points, int32_t count, int32_t rect[4]);
// A building footprint in map units: x range and y range.
struct TmqGlFootprint {
  int32_t minX, maxX, minY, maxY;
};
// Screen boxes (left, top, right, bottom) of a footprint's four corners in the
// state's window view. 2-D: on the view plane at the view's base height and,
// with a height, at its roof; a zero box when a ground corner cannot be projected.
void tmq_gl_BuildingScreenBox2D(const TmqGlState* state, const TmqGlFootprint* footprint, float height, int16_t box[4]);
// Bounds of the corners on the view plane (perspective) or the screen (else);
// -1 when the view is missing or of an unknown kind.
int tmq_gl_BuildingMapBox(const TmqGlState* state, const TmqGlFootprint* footprint, int32_t box[4]);
// A box of tmq_gl_BuildingMapBox on the screen: a perspective view's plane box
// cut at its far line and projected at ground and roof height; other views'
// boxes are already screen boxes. All -1 and false when nothing can be projected.
bool tmq_gl_BuildingScreenBoxPerspective(const TmqGlState* state, const int32_t box[4], float height,
                                         int16_t screen[4]);
// Through the GL matrices at ground height; false when a corner lies at or
// behind the camera, whose box then says nothing of what the window shows.
bool tmq_gl_BuildingScreenBoxGL(const TmqGlState* state, const TmqGlFootprint* footprint, int16_t box[4]);
// A building whose ground box is this may show in the window (left, top,
// right, bottom): its walls rise from the ground box upwards, so one whose
// ground lies below the window may still reach into it.
bool tmq_gl_BuildingBoxMeetsWindow(const int16_t box[4], const int16_t window[4]);
struct TmqGlPointObjectIn {
  int32_t x, y;
  int16_t extra[2];
};
// The point-object limit row comes from the renderer; the point is projected
// by the caller's view projection (screen row out).
using TmqGlProjectRowFn = int (*)(const TmqTileView* view, int32_t x, int32_t y, int32_t* row);
int tmq_gl_AddToSortedPointObj(TmqGlState* state, uint32_t kind, int16_t value, const TmqGlPointObjectIn* object,
                               int32_t limitRow, TmqGlProjectRowFn project);
void tmq_gl_LogText(const char* text);

// ---- Shaders ----
int tmq_gl_ShaderInit(TmqGlContext* context, TmqGlShaderProgram* record);
uint32_t tmq_gl_LoadProgram(TmqGlContext* context, bool binary, const void* vertex, int32_t vertexLength,
                            const void* fragment, int32_t fragmentLength);
uint32_t tmq_gl_LoadSourceShader(TmqGlContext* context, uint32_t type, const char* source, int32_t length);
uint32_t tmq_gl_LoadBinaryShader(TmqGlContext* context, uint32_t type, const void* binary, int32_t length);

// ---- Read-back and blending ----
struct TmqGlBlendTarget {
  uint8_t blend;  // 255 nothing, 0 copy (16-bit) or source alpha (32-bit), else weight of the target
  uint8_t kind;   // 1 RGBA bytes, 2 RGB565, 5 BGRA bytes
  int16_t width, height;
  int16_t anchorX, anchorY;
  int32_t left, top, right, bottom;
  uint8_t* buffer;
};
int tmq_gl_GetAndBlendGLBuffer(TmqEngine* engine, TmqGlBlendTarget* target);
int tmq_gl_BlendRGB565WithRGB565(TmqGlContext* context, int32_t, int32_t, int32_t width, int32_t height,
                                 const uint16_t* pixels, TmqGlBlendTarget* target);
int tmq_gl_BlendRGBA8WithRGB565(TmqGlContext* context, int32_t, int32_t, int32_t width, int32_t height,
                                const uint8_t* pixels, TmqGlBlendTarget* target);
int tmq_gl_BlendRGBA8WithRGBA8(TmqGlContext* context, int32_t, int32_t, int32_t width, int32_t height,
                               const uint8_t* pixels, TmqGlBlendTarget* target);
