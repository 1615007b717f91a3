// GL layer records: the mesh of one map cell at one view scale for one
// cell-mesh group (32 roads, 64 areas, 128 live roads, 256 plus blocks), with
// its vertices, the layer-wide ground list, the table of index batches and the
// buffer-object names, and the batch records the builders fill and the drawer
// draws.
//
// While a record is built its geometry lives in one block of the scene pool:
// the line-end set at the start (and, for group 256, a scratch area), then the
// vertex area growing upward; the index lists grow downward from the end of the
// block: the ground list lowest, then the batches from the last to the first,
// each as its border list followed directly by its fill list, so that batch 0
// ends at the end of the block. New indices always go in at the front of a list.
#pragma once

#include <cstdint>

// Vertices (TmqGlVertex) and the texture records of the style textures
// (TmqGlImageSlot, use stamp in the stamp word's bits 4-31) are the GL core's.
#include "tile/ogl/core/gl_scene_parts.h"

// Kind flags of a batch.
inline constexpr uint8_t kGlBatchOwnSymbol = 0x01;    // a class-49 line drawn from its own symbol
inline constexpr uint8_t kGlBatchRepeatS = 0x02;      // texture coordinates generated, wrap S repeats
inline constexpr uint8_t kGlBatchRepeatT = 0x04;      // wrap T repeats
inline constexpr uint8_t kGlBatchUnshared = 0x08;     // never shared by the ordered search
inline constexpr uint8_t kGlBatchArea = 0x10;         // triangulated polygons
inline constexpr uint8_t kGlBatchPointQuad = 0x20;    // point quads
inline constexpr uint8_t kGlBatchPlainColour = 0x40;  // a plain colour from the style, shaded
inline constexpr uint8_t kGlBatchSecondKind = 0x80;   // drawn in draw kind 3 instead of 2
inline constexpr int32_t kGlBatchNoBorder = -1;       // cap split of a batch without border

struct TmqGlLayerBatch {
  uint32_t* borderList;
  uint32_t borderBuffer;
  int32_t borderCount;
  TmqGlImageSlot* borderTexture;  // the border pass's texture, made when first needed
  uint32_t* fillList;
  uint32_t fillBuffer;
  int32_t fillCount;
  TmqGlImageSlot* fillTexture;
  // -1 without border; else the number of leading fill-list indices that are
  // caps (drawn by the fill pass alone; the border pass draws the rest again).
  int32_t capSplit;
  int8_t level;  // a multiple of 10 from -100 to 100
  uint8_t kind;
  uint16_t featureClass;
  const void* style;  // the drawing rule, class style or symbol the texture is made from
};

inline constexpr int kGlLevelGroups = 10;

// State word of a layer record.
inline constexpr uint32_t kGlLayerBatchCountMask = 0xFFu;
inline constexpr int kGlLayerCapacityShift = 8;
inline constexpr uint32_t kGlLayerCapacityMask = 0xFFu << kGlLayerCapacityShift;
inline constexpr uint32_t kGlLayerReady = 1u << 16;
inline constexpr uint32_t kGlLayerHasGeometry = 1u << 17;
inline constexpr int kGlLayerGroupShift = 18;
inline constexpr uint32_t kGlLayerGroupMask = 0x3FFu << kGlLayerGroupShift;
inline constexpr uint32_t kGlLayerWanted = 1u << 28;
inline constexpr uint32_t kGlLayerStencil = 1u << 29;
inline constexpr uint32_t kGlLayerDataTime = 1u << 30;
inline constexpr uint32_t kGlLayerTilted = 1u << 31;  // built for a tilted view

// The cell-mesh groups.
inline constexpr uint32_t kGlGroupRoads = 32;
inline constexpr uint32_t kGlGroupAreas = 64;
inline constexpr uint32_t kGlGroupLive = 128;
inline constexpr uint32_t kGlGroupPlus = 256;
// Batch storage of a record by group, and of a worker's copy.
inline constexpr int kGlRoadBatches = 64;
inline constexpr int kGlAreaBatches = 32;
inline constexpr int kGlLiveBatches = 16;
inline constexpr int kGlPlusBatches = 128;
inline constexpr int kGlWorkerBatches = 128;
// Levels of a fresh record: the range is empty until features widen it.
inline constexpr int8_t kGlFreshLowestLevel = 100;
inline constexpr int8_t kGlFreshHighestLevel = -100;

struct TmqGlLayer {
  uint8_t* poolBlock;  // the build's scene-pool blocks, null once handed over
  uint32_t poolSize;
  double originX, originY;          // web-Mercator metres of the cell centre
  double resolutionX, resolutionY;  // metres per pixel the mesh was built for
  uint32_t key;                     // the cell id; 0: empty record
  int32_t scale;
  uint32_t drawnStamp;  // the draw clock at the last draw
  uint32_t timeStamp;   // group 128: seconds of the data
  int8_t lowestLevel, highestLevel;
  TmqGlVertex* vertices;
  uint32_t vertexBuffer;
  int32_t vertexCount;
  uint32_t* groundList;
  uint32_t groundBuffer;
  int32_t groundCount;
  TmqGlImageSlot* groundTexture;
  uint32_t levelGroupStart[kGlLevelGroups];
  uint32_t levelGroupCount[kGlLevelGroups];
  TmqGlLayerBatch* batches;  // storage owned by the array, not by the contents
  uint32_t state;

  int BatchCount() const { return static_cast<int>(state & kGlLayerBatchCountMask); }
  int BatchCapacity() const { return static_cast<int>((state & kGlLayerCapacityMask) >> kGlLayerCapacityShift); }
  uint32_t Group() const { return (state & kGlLayerGroupMask) >> kGlLayerGroupShift; }
  void SetBatchCount(int n) {
    state = (state & ~kGlLayerBatchCountMask) | (static_cast<uint32_t>(n) & kGlLayerBatchCountMask);
  }
  void SetBatchCapacity(int n) {
    state =
        (state & ~kGlLayerCapacityMask) | ((static_cast<uint32_t>(n) << kGlLayerCapacityShift) & kGlLayerCapacityMask);
  }
  void SetGroup(uint32_t group) {
    state = (state & ~kGlLayerGroupMask) | ((group << kGlLayerGroupShift) & kGlLayerGroupMask);
  }
};

// One entry of the line-end set (8 bytes in the layer block).
struct TmqGlLineEnd {
  int32_t key;
  int16_t style;
  uint8_t used;
  uint8_t spare;
};
static_assert(sizeof(TmqGlLineEnd) == 8, "line-end entries are 8 bytes");
