// Square models: prebuilt textured models the map data attaches to map squares
// (landmarks; flat ground models drawn in pass 10, 3-D models in pass 11). The
// renderer keeps sixteen slots; a square takes the first free slot or the least
// recently used one out of view. The model file a slot is given is checked
// against its block, re-projected for ground models and turned into the slot's
// sub-meshes; the GL objects are made and deleted through the caller's
// operations.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

inline constexpr int32_t kTmqSquareSlotCount = 16;
inline constexpr int32_t kTmqSquareMaxSubMeshes = 32;
inline constexpr int32_t kTmqSquareNameLength = 20;
inline constexpr int32_t kTmqSquarePassGround = 10;
inline constexpr int32_t kTmqSquarePassModels = 11;

// Slot flags.
inline constexpr uint32_t kTmqSquareVisible = 1u << 12;
inline constexpr uint32_t kTmqSquareLoaded = 1u << 13;
inline uint32_t tmq_gl_SquareSubKind(uint32_t flags) { return flags & 0xF; }
inline int32_t tmq_gl_SquareSubMeshCount(uint32_t flags) { return static_cast<int32_t>((flags >> 4) & 0xFF); }
inline int32_t tmq_gl_SquareStride(uint32_t flags) { return static_cast<int32_t>((flags >> 14) & 0x3F); }
inline int32_t tmq_gl_SquarePassKind(uint32_t flags) { return static_cast<int32_t>((flags >> 20) & 0xFF); }

// Sub-mesh: texture name (0 untextured) and bits 0-14 triangle count, bit 15
// style-coloured, bits 16-31 first triangle.
struct TmqSquareSubMesh {
  uint32_t texture = 0;
  uint32_t packed = 0;
};
inline constexpr uint32_t kTmqSquareStyleColoured = 1u << 15;

struct TmqSquareModelSlot {
  int32_t key = 0;  // square record id; 0 = free
  uint32_t groupWord = 0;
  uint32_t lastUse = 0;
  uint16_t name[kTmqSquareNameLength] = {};
  TmqMapRect rect{0, 0, 0, 0};
  uint32_t flags = 0;
  double originX = 0, originY = 0;
  float labelHeight = 0;
  uint32_t vertexBuffer = 0, indexBuffer = 0;
  TmqSquareSubMesh subMeshes[kTmqSquareMaxSubMeshes] = {};
};

// The square record of the map data, and what its data group gives.
struct TmqSquareRecord {
  int32_t id = 0;
  int32_t lon = 0, lat = 0;  // origin, map units
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  uint32_t subKindWord = 0;  // bits 0-3 the sub-kind
};
struct TmqSquareGroup {
  uint32_t groupWord = 0;
  int32_t passKind = 0;
};
// What the origin needs of the view: its flag word (bits 16-17 projection mode)
// and linear scales.
struct TmqSquareView {
  uint32_t flags = 0;
  double xScale = 1, yScale = 1;
};

// GL objects of the slots, made and deleted by the caller (names 0 = failed).
struct TmqSquareModelGlOps {
  void* context = nullptr;
  uint32_t (*createBuffer)(void* context, bool indices, const uint8_t* data, uint32_t size) = nullptr;
  uint32_t (*createTexture)(void* context, int32_t pixelType, int32_t width, int32_t height, const uint8_t* pixels,
                            uint32_t size) = nullptr;
  void (*deleteBuffer)(void* context, uint32_t name) = nullptr;
  void (*deleteTexture)(void* context, uint32_t name) = nullptr;
};

// Takes a slot for the square (0, also when it is already held; -1 when every
// slot is in view); `taken` (may be null) receives the slot index or -1.
int tmq_gl_AddSquareModel(TmqSquareModelSlot slots[kTmqSquareSlotCount], const TmqSquareGroup* group,
                          const TmqSquareRecord* square, const TmqSquareView* view, const TmqSquareModelGlOps* gl,
                          int32_t* taken);
// Loads a model file block into the slot (the block is changed in place when a
// ground model is re-projected). `modelSet` picks a material's first or second
// texture. 0, or -1 for a block whose header or arrays do not fit it.
int tmq_gl_LoadSquareModel(uint8_t* block, int32_t size, TmqSquareModelSlot* slot, int32_t modelSet,
                           const TmqSquareModelGlOps* gl);
// The slot drawn in this frame: the renderer's use counter is stepped on when the
// slot already carries its value.
void tmq_gl_StampSquareModel(TmqSquareModelSlot* slot, uint32_t* useCounter);
// Map point of the slot's name label: the centre of its rectangle.
TmqMapPoint tmq_gl_SquareLabelPoint(const TmqSquareModelSlot* slot);
// Colour (r, g, b, a in 0..1) of a style-coloured sub-mesh: from the colour word
// of the style of feature class 30000 when there is one (lowest byte red; each
// channel kept above a floor) with the renderer's model alpha, else a grey.
void tmq_gl_SquareStyleColour(bool haveStyle, uint32_t colour, uint8_t modelAlpha, float out[4]);
// Deletes the GL objects of every slot and clears the slots.
int tmq_gl_FreeSquareModels(TmqSquareModelSlot slots[kTmqSquareSlotCount], const TmqSquareModelGlOps* gl);
