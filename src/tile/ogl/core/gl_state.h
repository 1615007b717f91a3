// The GL state record: everything the GL side keeps between calls. It lies in
// the GL context's allocation, directly behind the context record.
#pragma once

#include <cstdint>

#include "platform/gl.h"
#include "tile/ogl/gl_label_ops.h"

struct TmqEngine;
struct TmqMapWindow;
struct TmqTileView;
struct TmqGlSceneParts;
struct TmqGlTexRef;
struct TmqGlUIImage;

// GL result codes shared by the GL operations.
enum : int {
  TMQ_GL_OK = 0,
  TMQ_GL_BAD_VALUE = -1,      // a value out of its set, or a GL object that failed to build
  TMQ_GL_MISSING = -2,        // a missing argument, engine, context or state
  TMQ_GL_OUT_OF_RANGE = -3,   // a size, index or range out of bounds
  TMQ_GL_CREATE_FAILED = -4,  // creating a GL object failed, or nothing could be evicted
  TMQ_GL_NO_ENTRY = -6,       // the table lacks a needed entry point
  TMQ_GL_FULL = -7,           // a table full, a budget exceeded, a caller's buffer too small
  TMQ_GL_NOT_READY = -9,      // the surface exceeds the largest texture; 3-D data not ready
  TMQ_GL_INVALID = -10,       // a control record with invalid values; no context for deletions
};

inline constexpr int kGlNameChars = 256;

struct TmqGlErrorRecord {
  int16_t set;  // 1 while an error is held
  int32_t code;
  int32_t line;
  char function[kGlNameChars];
  char source[kGlNameChars];
};

inline constexpr int kGlStageTimers = 5;  // stages 0, 1, 2, 3 and 5
inline constexpr uint32_t kGlTimerMinimumReset = 0x8FFFFFFFu;
struct TmqGlStageTimer {
  uint8_t running;
  uint32_t start;
  uint32_t runs;
  uint32_t minimum;
  uint32_t maximum;
  uint32_t total;
};

struct TmqGlViewport {
  int16_t x, y, width, height;
};

// Camera block: field of view, aspect and the three eye values (the second the
// eye distance, the third the depth range).
struct TmqGlCameraBlock {
  float fieldOfView;
  float aspect;
  float eye[3];
};

// The camera record of the GL scene: mode 0 computed from the display
// parameters, 1 explicit with pitch, 2 explicit.
struct TmqGlCameraRecord {
  uint8_t mode;
  int16_t one;
  float eye[3];
  float centre[3];
  float up[3];
  float factors[2];
};

// Display parameters of the window being drawn.
struct TmqGlDisplayState {
  uint8_t projectionKind;  // 0 plain, 1 rotated, 2 perspective
  uint8_t coordinateMode;  // 1 spherical mercator
  uint8_t renderKind;
  int16_t pitchSin, pitchCos;        // x 1024
  int16_t rotationSin, rotationCos;  // x 1024
  int32_t centreX, centreY;
  int32_t anchorX, anchorY;
  int32_t mapScale;
  int32_t pitch, rotation;  // 16.16 degrees
  int32_t shift[3];         // 16.16 model-view shift
  float mapUnitsPerPixel[2];
  float worldUnitsPerPixel[2];
  float worldUnitsPerMapUnit[2];
  int16_t clip[4];         // left, top, right, bottom
  int32_t visibleRect[4];  // min x, min y, max x, max y
  int32_t polygon[10];
  int32_t detailRects[5][4];
};

// Option word bits of the control values.
inline constexpr uint32_t kGlOptShaderSourceMask = 0x3;     // 0 host binaries, 1 built-in sources
inline constexpr uint32_t kGlOptProfilingMask = 0x3u << 2;  // 1: stage timers run
inline constexpr uint32_t kGlOptProfilingOn = 0x1u << 2;
inline constexpr uint32_t kGlOptLightingMask = 0x3u << 4;
inline constexpr uint32_t kGlOptWallTextureMask = 0x3u << 6;
inline constexpr uint32_t kGlOptBuildingSourceMask = 0x3u << 8;
inline constexpr uint32_t kGlOptDeferredDelete = 1u << 10;
inline constexpr uint32_t kGlOptStencil = 1u << 11;

inline constexpr int kGlRowBands = 5;
inline constexpr int kGlExcludedIds = 64;
inline constexpr int kGlDetailRings = 5;
inline constexpr int kGlClassRows = 5;

struct TmqGlClassRow {
  uint8_t highestClass;
  int16_t row;
};

struct TmqGlControlValues {
  uint8_t windowFilter;    // 0 plain, 1 rotated, 2 perspective, 3 any, 4 none
  uint8_t readBackFormat;  // 1 RGBA8, 2 RGB565
  int8_t mipmapMode;       // texture filter mode 0..6
  uint8_t bufferObjectsOn;
  uint32_t options;
  int16_t bottomCutRow;  // negative: off
  int16_t labelRowLimit;
  int32_t largest3DScale;
  int32_t modelSet;        // 1 or 2
  int32_t flushThreshold;  // triangles
  float ribbonWidth;       // metres
  float modelLift;         // metres
  int16_t rowBandCount;
  int16_t rowBands[kGlRowBands];
  int16_t excludedCount;
  int32_t excluded[kGlExcludedIds];
  int16_t ringCount;
  uint32_t rings[kGlDetailRings];  // bits 0-5 highest class, 6-19 half-size in world units
  int16_t classRowCount;
  TmqGlClassRow classRows[kGlClassRows];
};

struct TmqGlLighting {
  uint8_t globalAmbient[4];
  uint8_t materialAmbient[4];
  uint8_t materialDiffuse[4];
};

struct TmqGlTiling {
  int16_t repeat[4];
  int16_t heightPercent;
  float lengths[6];
};

// The host's frame sink of the 3-D UI read-back: the rectangle and the pixel
// format the buffer holds (GL_RGBA, 8-8-8-8, or GL_RGB, 5-6-5).
using TmqGlNotifyFn = void (*)(void* pixels, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t format);
struct TmqGlUiReadBack {
  int16_t x, y, width, height;
  void* pixels;
  TmqGlNotifyFn notify;
};

struct TmqGlLight {
  uint32_t id;
  float position[3];
  uint8_t ambient[4];
  uint8_t diffuse[4];
  uint8_t specular[4];
};

// The one program of the shader path and its locations (-1: not used).
struct TmqGlShaderProgram {
  int32_t program;
  int32_t mvpMatrix, mvMatrix, mvITMatrix, useTexture, useLighting, color, lightPosition, globalAmbient, lightAmbient,
      lightDiffuse, frontMatAmbient, frontMatDiffuse;
  int32_t position, normal, texCoord0;
  int32_t texture0;
};

// Texture manager entry; flag bits 0 bound this frame, 1 refreshed this frame,
// 10-25 the pixel format.
inline constexpr int kGlManagedTextures = 256;
struct TmqGlTexEntry {
  uint32_t flags;
  uint16_t width, height;
  int32_t sourceKey;
  uint32_t name;
  uint32_t size;
  uint32_t useCount;
};
struct TmqGlTexManager {
  int16_t count;
  uint32_t bytesInUse;
  uint32_t budget;
  TmqGlTexEntry entries[kGlManagedTextures];
  // GL names of the entries evicted in this frame: the frame may still draw
  // with them, so they are deleted when its bindings are cleared.
  int16_t retiredCount;
  uint32_t retired[kGlManagedTextures];
};

// UI texture manager: textures of the 2-D UI pictures. Slot flag bits: 0 holds a
// texture, 2-9 eviction weight, 10-25 pixel kind (bits 1 and 26-31 left alone).
inline constexpr int kGlUITextures = 128;
struct TmqGlUITexSlot {
  uint32_t flags;
  int16_t width, height;  // texture size
  int32_t key;
  uint32_t texture;
  int32_t bytes;
  uint32_t useCount;
};
// The widget toolkit's check of a host-image upload, given a record of
// pixel kind 4 naming the host image (its handle in the texture word, the
// picture's size in the format word), the picture's size and the picture: 0
// ends the upload there; any other answer lets the upload write the picture.
using TmqGlUITextureCheckFn = int (*)(const TmqGlTexRef* record, int32_t width, int32_t height,
                                      const TmqGlUIImage* picture);
struct TmqGlUITexManager {
  int16_t count;
  int32_t bytesInUse;
  int32_t budget;
  TmqGlUITexSlot slots[kGlUITextures];
  intptr_t hostImages[kGlUITextures];
  TmqGlUITextureCheckFn check;
};

// Managed vertex/index buffer pairs of the models; flag bit 0 used this frame,
// bits 1-4 the model kind, bits 5-16 the age in frames.
inline constexpr int kGlManagedBuffers = 128;
struct TmqGlBufferEntry {
  uint32_t flags;
  uint32_t vertexBuffer;
  uint32_t vertexBytes;
  uint32_t vertexCapacity;
  uint32_t indexBuffer;
  uint32_t indexBytes;
  uint32_t indexCapacity;
  int32_t key;
  // The model whose data the buffers hold (its id and its model object's
  // group key): a key names a model object slot, which another model takes
  // when the sorted model objects shift.
  int32_t modelId;
  int32_t groupKey;
};
struct TmqGlBufferTable {
  int16_t count;
  uint32_t vertexTotal;
  uint32_t indexTotal;
  uint32_t budget;
  TmqGlBufferEntry entries[kGlManagedBuffers];
};

// Model object buffer: the models placed in the current scene, grouped entries
// first (by group key, then model id), then the ungrouped ones by model id; the
// order list holds entry positions in the order they were placed.
inline constexpr int kGlModelObjects = 512;
struct TmqGlModelObject {
  uint8_t used;  // used in this frame
  uint8_t ungrouped;
  int16_t value;
  int32_t modelId;
  int32_t groupKey;  // -1 for ungrouped entries
};
struct TmqGlModelObjects {
  int16_t count;
  int16_t order[kGlModelObjects];
  TmqGlModelObject entries[kGlModelObjects];
};

// 2-D UI rectangle slot.
inline constexpr int kGl2DUIRects = 16;
struct TmqGl2DUIRect {
  uint32_t use;
  int32_t imageKey;  // -1 none
  uint8_t colour[4];
  int16_t geometry[4];
};
struct TmqGl2DUI {
  uint8_t ready;
  uint8_t sharingMode;  // 0 none, 1 layer by layer, 2 buffer objects
  int16_t rectCount;
  TmqGl2DUIRect rects[kGl2DUIRects];
};

inline constexpr int kGlOverPassRecords = 20;
inline constexpr int kGlOverPassBytes = 36;

// Sorted point object entry.
inline constexpr int kGlPointObjects = 128;
struct TmqGlPointObject {
  int16_t value;
  uint32_t kind;
  float key;
  int32_t x, y;
  int16_t extra[2];
};

inline constexpr int kGlDeferredTextures = 2048;
struct TmqGlDeferredDeletes {
  uint32_t ids[kGlDeferredTextures];
  int16_t pending;
  int16_t deferral;
};

// Vehicle placement record on the road models: the placement word's bits.
inline constexpr uint32_t kGlPlacementStateMask = 0xF;
inline constexpr uint32_t kGlPlacementOn = 0x100000;
inline constexpr uint32_t kGlPlacementValid = 0x1000000;
struct TmqGlPlacement {
  uint16_t distances[4];  // approach, leave, search (metres), preload (hundreds of metres)
  uint32_t word;
  int16_t segment;
  int16_t heading;
  int32_t x, y, height;
  float heightMetres;
  char dataSet[32];
};

// The revision block of the vehicle placed on the 3-D road models.
struct TmqSugRouteRevision {
  uint8_t valid;
  uint8_t rangeState;  // 0 none, 1 on a marked range, 2 one ahead, 3 one behind
  int16_t firstPoint, lastPoint;
  int16_t modelSegment;
  int16_t heading;  // degrees counter-clockwise from east
  int16_t routeSegment, linkInSegment;
  int16_t link;
  int16_t rangeLink, rangeDirection;
  int32_t cell, rangeCell;
  int32_t x, y, height;
};
// The revised vehicle position handed to the renderer.
struct TmqRevisedPosition {
  uint8_t valid;
  uint8_t state;
  int16_t heading;
  uint32_t flags;
  int32_t x, y, height;
};
// The revision query of the road models: 0 when the revision block is up to date.
using TmqGlRevisionQueryFn = int (*)(TmqEngine* engine);

// Layer pools of the buffer-object drawing mode, laid out in the layer arena.
inline constexpr int kGlLayerWorkAreas = 4;
struct TmqGlLayerPools {
  uint8_t* records64;   // 8 layer records of 64 items
  uint8_t* records32;   // 8 of 32
  uint8_t* records16;   // 32 of 16
  uint8_t* records128;  // 4 of 128, null without the large pool
  uint8_t* work[kGlLayerWorkAreas];
  uint8_t* items;
};

struct TmqGlState {
  uint8_t ready;
  uint8_t displayParamsValid;
  uint8_t class10Visible;
  int16_t surfaceWidth, surfaceHeight;
  int16_t pointObjectCount, overPassCount, buildingPoiCount;
  int32_t trianglesSinceFlush;
  uint8_t modelBuffersBound;  // the drawn model's vertices come from its buffer objects
  int32_t modelsFromBuffers;  // models of the 3-D city frame drawn from their buffer objects
  float fixedToFloat;
  float colour[4];
  TmqGlErrorRecord error;
  TmqGlStageTimer timers[kGlStageTimers];
  float modelView[16];
  float projection[16];
  float objectModelView[16];
  float normalMatrix[16];
  float mvp[16];
  TmqGlViewport viewport;
  TmqGlCameraBlock camera;
  TmqGlCameraRecord cameraRecord;
  TmqGlDisplayState display;
  TmqGlControlValues control;
  TmqGlLighting lighting;
  TmqGlTiling tiling;
  TmqGlUiReadBack uiReadBack;
  uint8_t buildingColours[3][4];
  uint8_t npotAllowed;
  uint8_t sharedImages;
  int32_t maxTextureSize;
  float heightFactor;      // tiling percentage / 100
  int32_t reciprocals[6];  // 16.16 reciprocals of the tiling lengths
  TmqGlTexManager textures;
  TmqGlUITexManager uiTextures;
  TmqGlShaderProgram shader;
  TmqGlModelObjects models;
  TmqGlBufferTable buffers;
  TmqGl2DUI ui;
  TmqGlLight light;
  uint8_t overPass[kGlOverPassRecords][kGlOverPassBytes];
  TmqGlPointObject pointObjects[kGlPointObjects];
  TmqMapWindow* currentWindow;
  const TmqTileView* currentView;
  TmqGlDeferredDeletes deletes;
  TmqGlPlacement placement;
  TmqGlLabelOpsHost labelOps;  // the label operations handed to the renderer
  TmqSugRouteRevision revision;
  TmqGlRevisionQueryFn revisionQuery = nullptr;  // filled by the road models
  TmqGlLayerPools layerPools;
  TmqGlSceneParts* scene = nullptr;  // what the GL core keeps for the GL map scene (null: no scene)
};

// The context of an engine and its state: null when either is missing.
struct TmqEngine;
TmqGlContext* tmq_gl_ContextOf(const TmqEngine* engine);
TmqGlState* tmq_gl_StateOf(const TmqEngine* engine);
inline bool tmq_gl_IsEs2(const TmqGlContext* c) { return c->kind >= kGlKindShaders; }
