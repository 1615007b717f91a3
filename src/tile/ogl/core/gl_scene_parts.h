// What the GL core keeps for the GL map scene: the camera switch of the window
// views, the image cache, the vertex batch and mesh groups, and the services of
// the scene the GL core calls (camera set-up, ground conversion, polygon
// triangulation, frame budget, layer records). The scene embeds one record,
// fills its services and hangs it on the GL state; without it the operations
// that need the scene do nothing (the image cache selects no slot, mesh groups
// are unavailable). A null service skips its step.
#pragma once

#include <cstdint>

#include "platform/gl.h"
#include "tile/ogl/core/gl_state.h"

struct TmqEngine;
struct TmqGlLayerPasses;
struct TmqGlStyleSettings;
struct TmqTileView;

// ---- Camera switch of the window views ----
inline constexpr uint32_t kGlOverlayCamera = 1u << 0;  // bits 1-15 the horizon row
inline constexpr int kGlHorizonShift = 1;
inline constexpr uint32_t kGlHorizonMask = 0x7FFFu << kGlHorizonShift;

struct TmqGlCameraSwitch {
  uint32_t word = 0;
  int16_t pitch = 0;     // degrees
  int16_t rotation = 0;  // degrees
  int32_t distance = 0;  // negative: above the ground
  float scale[2] = {1.0f, 1.0f};
  float savedModelView[16] = {};
  float savedProjection[16] = {};
  TmqGlCameraBlock savedCamera{};
  int32_t lastCentre[2] = {};  // the map centre last used by the camera
  int32_t skyHeight = 0;
  uint32_t background = 0;  // red, green, blue in the low three bytes
};

// ---- Image cache ----
// A texture: size word (bits 0-3 pixel type, 4-17 width, 18-31 height) and GL name.
struct TmqGlTexture {
  uint32_t sizeWord = 0;
  uint32_t name = 0;
};
inline constexpr int kGlImageSlots = 160;
inline constexpr uint32_t kGlImageKindMask = 0xFu;  // stamp word bits 0-3; 4-31 the use stamp
inline constexpr int kGlImageStampShift = 4;
struct TmqGlImageSlot {
  TmqGlTexture texture;
  uint32_t stamp = 0;
  uint32_t id = 0;
};
struct TmqGlImageCache {
  int16_t count = 0;
  TmqGlImageSlot slots[kGlImageSlots];
  TmqGlImageSlot* current = nullptr;
};

// ---- Vertex batches and mesh groups ----
// 20-byte vertex: position, then 16.16 texture coordinates.
struct TmqGlVertex {
  float x, y, z;
  int32_t s, t;
};
static_assert(sizeof(TmqGlVertex) == 20, "mesh vertices are 20 bytes");

inline constexpr uint32_t kGlBatchCountMask = 0xFFFFu;  // count word bits 0-15 vertex count
inline constexpr int kGlBatchCapacityShift = 16;        // bits 16-30 vertex capacity
inline constexpr uint32_t kGlBatchCallerOwned = 1u << 31;
struct TmqGlVertexBatch {
  TmqGlVertex* vertices = nullptr;
  uint16_t* indices = nullptr;
  uint32_t count = 0;
  uint16_t indexCount = 0;
  uint16_t indexCapacity = 0;
  uint16_t firstRun[2] = {};  // index count, vertex count after the line's first segment
  uint16_t lastRun[2] = {};   // before its last segment; at the end the counts of the last part
  uint32_t Vertices() const { return count & kGlBatchCountMask; }
  uint32_t Capacity() const { return (count >> kGlBatchCapacityShift) & 0x7FFFu; }
  bool CallerOwned() const { return (count & kGlBatchCallerOwned) != 0; }
  void SetVertices(uint32_t n) { count = (count & ~kGlBatchCountMask) | (n & kGlBatchCountMask); }
};

inline constexpr uint32_t kGlMeshItemProfile = 1u << 0;  // clear: strip item
struct TmqGlMeshItem {
  TmqGlImageSlot* slot = nullptr;
  uint32_t fill = 0, border = 0;           // line-profile items
  int16_t lineWidth = 0, borderWidth = 0;  // line-profile items
  int16_t stripWidth = 0, stripHeight = 0;
  int32_t patternId = 0;  // strip items
  uint32_t flags = 0;
  uint16_t indexCount = 0;
  uint32_t indexOffset = 0;  // bytes
};

inline constexpr int kGlMeshGroups = 256;
inline constexpr int kGlMeshItems = 32;
inline constexpr int kGlGroupVertices = 10922;
inline constexpr int kGlGroupIndices = 21844;
inline constexpr uint32_t kGlGroupKindMask = 0x3Fu;
inline constexpr uint32_t kGlGroupFull = 1u << 6;
inline constexpr uint32_t kGlGroupDepth = 1u << 7;
inline constexpr uint32_t kGlGroupOriginSet = 1u << 8;
inline constexpr int kGlGroupItemShift = 24;
struct TmqGlMeshGroup {
  uint32_t owner = 0;  // 0: free
  uint32_t value = 0;
  uint32_t stamp = 0;
  double origin[2] = {};  // spherical-mercator metres
  uint32_t flags = 0;
  TmqGlMeshItem items[kGlMeshItems];
  uint32_t vertexBuffer = 0, indexBuffer = 0;
  uint16_t vertexCount = 0, indexCount = 0;
  uint32_t dataStamp = 0;  // the digest of the data a cell mesh was built from
  int Items() const { return static_cast<int>(flags >> kGlGroupItemShift); }
  void SetItems(int n) { flags = (flags & 0x00FFFFFFu) | (static_cast<uint32_t>(n) << kGlGroupItemShift); }
  uint32_t Kind() const { return flags & kGlGroupKindMask; }
};
struct TmqGlMeshGroupTable {
  TmqGlMeshGroup groups[kGlMeshGroups];
};

// The cell mesh being recorded: the lines drawn meanwhile go into the mesh
// groups of (cell, scale) in scene metres about the group's origin.
struct TmqGlCellMeshRecording {
  uint32_t cell = 0;
  int32_t scale = 0;
  uint32_t kind = 0;
  uint32_t dataStamp = 0;      // the digest of the cell's data, kept with the mesh
  double origin[2] = {};       // spherical-mercator metres
  float metresPerPixel = 0;    // of the view the widths are given in
  bool active = false;
  bool failed = false;         // a line found no room: the mesh is dropped at the end
};

// ---- Services of the GL map scene ----
// A pattern image fetched for a strip item (it selects its image slot first).
struct TmqGlPatternImage {
  const uint8_t* texels = nullptr;  // width x height RGBA
  int32_t width = 0, height = 0;
  void* ownedBlock = nullptr;  // freed with releaseBlock after use
};

inline constexpr int kGlBudgetLabelTexture = 2;

struct TmqGlSceneServices {
  void* scene = nullptr;
  // Screen point to ground-plane world coordinates through the GL state's matrices; 0 or -9.
  int (*screenToGround)(TmqGlContext* context, float sx, float sy, float* x, float* y) = nullptr;
  // Camera and frustum of a GL window: -1 without horizon, else the near offset.
  int (*setupCamera)(int16_t fieldOfView, int16_t eyeHeight, int16_t pitch, int16_t rotation, const int32_t anchor[2],
                     const int32_t clip[4], int32_t corners[8], int16_t depth) = nullptr;
  int32_t (*cameraDistance)(int16_t eyeHeight, int16_t pitch, int16_t depth) = nullptr;
  void (*cameraAnchorShift)(const int32_t oldAnchor[2], const int32_t newAnchor[2], int16_t fieldOfView,
                            int16_t eyeHeight, int16_t pitch, int16_t rotation, int32_t shift[2]) = nullptr;
  // Indices of a simple polygon (three floats a vertex): their count, 0 or less on failure.
  int (*triangulatePolygon)(const float* vertices, int32_t count, int32_t first, uint16_t* out, int32_t room,
                            int16_t* scratch, int32_t scratchSize) = nullptr;
  // 1 once the frame's time budget is spent (flag 1: the short budget;
  // kGlBudgetLabelTexture: the short budget, but one label texture a frame is
  // still granted after it, so that labels come up even when every frame
  // runs past its budget).
  int (*frameTimeElapsed)(void* scene, int flag) = nullptr;
  // The pattern image of a strip item (selects its slot of kind 2); 0 when fetched.
  int (*fetchPatternImage)(void* scene, int32_t patternId, TmqGlPatternImage* out) = nullptr;
  void (*releaseBlock)(void* scene, void* block) = nullptr;
  // Clears every reference of the scene's layer records to an evicted image slot.
  void (*unlinkImageSlot)(void* scene, const TmqGlImageSlot* slot) = nullptr;
  // The vehicle's matched map position (for the visible quadrilateral of placed views).
  int (*matchedPosition)(void* scene, int32_t* x, int32_t* y) = nullptr;
};

struct TmqGlSceneParts {
  TmqGlCameraSwitch camera;
  TmqGlImageCache images;
  uint32_t useClock = 0;         // the image use clock: only ever incremented
  uint8_t bufferObjectMode = 0;  // non-zero allows cached mesh groups
  TmqGlVertexBatch batch;        // the default batch of immediate drawing
  TmqGlMeshGroupTable* groups = nullptr;
  TmqGlMeshGroup* currentGroup = nullptr;
  TmqGlCellMeshRecording cellMesh;
  int32_t lastPatternId = 0;  // the last fetched pattern image
  TmqGlSceneServices services;
  TmqGlLayerPasses* passes = nullptr;         // the layer passes of the map windows
  const TmqGlStyleSettings* style = nullptr;  // what the style textures read of the renderer
};

// The scene parts of an engine's GL state, null without a scene.
TmqGlSceneParts* tmq_gl_SceneOf(const TmqEngine* engine);
void tmq_gl_AttachScene(TmqEngine* engine, TmqGlSceneParts* parts);
// Stamps with the use clock: the clock moves on first when the stamp already equals it.
void tmq_gl_StampWithClock(TmqGlSceneParts* parts, uint32_t* stamp);
