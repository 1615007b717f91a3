// Building blocks: the buildings of one map cell extruded into one set of
// block geometry arrays (a bottom ring at the ground and a top ring at three
// times the building's height, walls shared out between two index lists, a
// triangulated roof), with vertices relative to the centre of the cell. The
// background worker fills the arrays; the drawing thread uploads them into the
// GL buffers of a block slot and scales the block's height when it draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/ogl/geometry/float_point.h"
#include "util/byte_io.h"

inline constexpr int kTmqBlockSlotCount = 8;
// Slot flags: wanted (its cell covers the view), origin set (while building),
// geometry present, and the growth 0..1000 in bits 3-12.
inline constexpr uint32_t kTmqBlockWanted = 1u << 0;
inline constexpr uint32_t kTmqBlockOriginSet = 1u << 1;
inline constexpr uint32_t kTmqBlockGeometry = 1u << 2;
inline constexpr int kTmqBlockGrowthShift = 3;
inline constexpr uint32_t kTmqBlockGrowthMask = 0x3FFu << kTmqBlockGrowthShift;
inline constexpr int32_t kTmqBlockFullGrowth = 1000;
// Vertex z of a building: this many times its height; the frame scales it back.
inline constexpr float kTmqBlockHeightScale = 3.0f;

// One block slot, and the payload of a block request (the same 64 bytes).
struct TmqBuildingBlockSlot {
  uint32_t flags = 0;
  uint32_t lastUse = 0;
  double originX = 0, originY = 0;  // spherical-mercator metres of the cell's centre
  int32_t key = 0;                  // cell id, 0 = free
  int32_t levelScale = 0;           // map scale the block was built for
  uint32_t vertexBuffer = 0, roofBuffer = 0, wallABuffer = 0, wallBBuffer = 0;
  uint16_t vertexCount = 0, roofCount = 0;
  uint32_t wallACount = 0, wallBCount = 0;

  int32_t Growth() const { return static_cast<int32_t>((flags & kTmqBlockGrowthMask) >> kTmqBlockGrowthShift); }
  void SetGrowth(int32_t g) {
    flags = (flags & ~kTmqBlockGrowthMask) | (static_cast<uint32_t>(g) << kTmqBlockGrowthShift & kTmqBlockGrowthMask);
  }
};
static_assert(sizeof(TmqBuildingBlockSlot) == 64, "a block slot is the 64-byte payload of its request");

// The geometry of one block between the worker's build and the frame's
// upload: capacity C points; 2C vertices; roof, wall A and wall B lists of 3C
// indices; a triangulation scratch of C entries.
struct TmqBlockGeometry {
  int32_t capacity = 0;
  std::vector<TmqGlFloatPoint> vertices;
  std::vector<uint16_t> roof, wallA, wallB;
  std::vector<uint16_t> scratch;
};
// Sizes the arrays for a work area of `bytes` (44 bytes a point, at most 0x7FFF points).
void tmq_gl_SizeBlockGeometry(TmqBlockGeometry* geometry, uint32_t bytes);

// What the block extrusion needs of the cell it reads.
struct TmqBlockExtrusionEnv {
  void* context = nullptr;
  // Cell point to map units (the cell's decoder).
  void (*decodePoint)(void* context, uint16_t u, uint16_t v, int32_t* x, int32_t* y) = nullptr;
  // Roof triangulation, as for the footprint extrusion: indices written, 0 or less on failure.
  int32_t (*triangulate)(void* context, const TmqGlFloatPoint* ring, int32_t count, int32_t firstIndex, uint16_t* out,
                         int32_t room, uint16_t* scratch, int32_t scratchEntries) = nullptr;
  // Records a failure of one footprint (-3 too few points, -4 arrays full).
  void (*recordError)(void* context, int32_t code) = nullptr;
  int32_t cellRect[4] = {0, 0, 0, 0};  // the cell's rectangle in map units: x0, y0, x1, y1
  bool showFlagged = true;
  int32_t lowestLevel = 0, levelAbove = 15;
};

// Extrudes one footprint record (the layer-30 layout) into the block: 0 (also
// for skipped and dropped buildings), -3 for fewer than 4 points, -4 when the
// arrays are full (*stop set: the cell's query ends), -10 a record shorter than
// its points. The first call sets the payload's origin to the cell's centre.
int32_t tmq_gl_ExtrudeBlockFeature(const TmqBlockExtrusionEnv* env, TmqBuildingBlockSlot* payload,
                                   TmqBlockGeometry* geometry, ByteSpan record, bool* stop);

// The z scale of a block drawn with the height factor (hundredths) and the
// slot's growth, which a frame advances by a tenth until it is full: 1e-7
// (flat) below a factor of 31; *grew tells whether this frame advanced it.
float tmq_gl_BlockHeightScale(int32_t heightFactor, TmqBuildingBlockSlot* slot, bool* grew);
