// The tile squares of the GL frame: square tiles of the label set's scratch
// side on a spherical-Mercator grid (zoom, column, row counting northward, quad
// key). Each frame the squares the camera sees are found or added to a fixed
// list and the map data each needs is requested (its quad-key data tiles, the
// layers of the map cells under it, the 3-D building data); squares out of view
// age and are reused, oldest first.
#pragma once

#include <cstdint>

#include "tile/view/tile_grid.h"
#include "tile/view/view.h"

struct TmqGlLabelOps;
struct TmqRequestList;

// state word of a square: bit 0 in view this frame; bits 1-4 raster, 5-8
// overlay and 9-12 third work state (0 none, 1 pending, 2 done).
namespace square_state {
inline constexpr uint32_t kInView = 1u << 0;
inline constexpr int kRasterShift = 1, kOverlayShift = 5, kThirdShift = 9;
inline uint32_t work(uint32_t s, int shift) { return (s >> shift) & 0xFu; }
}  // namespace square_state

// A texture of a square: size word (bits 0-3 kept flags, 4-17 width, 18-31
// height) and GL texture name (0 none).
struct TmqSquareTexture {
  uint32_t sizeWord = 0;
  uint32_t name = 0;
};

inline constexpr int kSquareKeyBytes = 32;
inline constexpr int kSquareKeyDigits = 20;
struct TmqTmsSquare {
  uint32_t state = 0;
  uint32_t lastDrawn = 0;
  int32_t zoom = 0;
  int32_t column = 0, row = 0;
  uint32_t age = 0;
  char quadKey[kSquareKeyBytes] = {};
  uint8_t work[32] = {};
  TmqSquareTexture rasterTexture, overlayTexture;
  uint32_t extra = 0;
};

// A building record of the GL scene: identifier (0 none), map rectangle, flag
// word (bit 12 in view, bits 20-27 the building kind).
inline constexpr int kSquareBuildingRecords = 16;
inline constexpr uint32_t kBuildingInView = 1u << 12;
inline constexpr int kBuildingKindShift = 20;
struct TmqSquareBuilding {
  int32_t id = 0;
  int32_t rect[4] = {};
  uint32_t flags = 0;
  int Kind() const { return static_cast<int>((flags >> kBuildingKindShift) & 0xFF); }
};

// labelOptions bits read by the squares.
inline constexpr uint32_t kSquareBuildingZoomMask = 0x1Fu;   // bits 0-4 lowest zoom with 3-D and building data
inline constexpr int kSquareSubTileShift = 5;                // bits 5-9 sub-tile zoom limit
inline constexpr uint32_t kSquareLoading = 1u << 10;         // square loading on
inline constexpr uint32_t kSquareBuildingLevels = 1u << 11;  // layers 28 and 29 of the building level
// The fifth display-flag word's bit 9: no kind-16 key of a square's own.
inline constexpr uint32_t kSquareNoOwnTileKey = 1u << 9;

inline constexpr int kSquareNoRoom = -4;

// What the squares use of the GL side and the data engine (all optional but the
// grids): the GL projection of a square's box, the request list of the frame,
// the GL state's exclusion test, landmark conditions, and the host's walk over
// the building records of a cell's layer (27 or 17, record groups of type 20).
struct TmqSquareBuildingRecord {
  int32_t keyId = 0;  // the kind-3 key's block id
  int32_t rect[4] = {};
  int kind = 0;
  const uint8_t* record = nullptr;
};
struct TmqTileSquares {
  uint16_t scratchSide = 256;
  int16_t squareCount = 0, squareCapacity = 0;
  TmqTmsSquare* squares = nullptr;
  TmqSquareBuilding buildingRecords[kSquareBuildingRecords];
  TmqTileGrid squareGrid{}, dataGrid{};
  const TmqTileGrid* rendererGrid = nullptr;  // the grid `scale` is turned into a zoom on
  int32_t scale = 0;                          // map scale of the current frame
  int32_t centre[2] = {};                     // map point at the frame's centre
  int32_t centreTile[2] = {};
  int32_t centreOffset[2] = {};
  int32_t frameRect[4] = {};
  int32_t requestZoom = 0;
  int32_t unplaced = 0;  // squares in view the full list had no room for in the frame
  // The squares loaded by their own map box since the owner last cleared the
  // count, and those boxes' union (map units: x0, y0, x1, y1).
  int32_t loadedSquares = 0;
  int32_t loadedBox[4] = {};
  intptr_t hostTextObjects = 0;              // nonzero: the label set keeps its own building records
  const TmqTileView* currentView = nullptr;  // the view of the current window (set by the frame update)
  // The view's GL size factors (scene units per grid pixel) in x and y.
  float unitX = 1, unitY = 1;
  const TmqGlLabelOps* gl = nullptr;
  // A square's box on the screen as the GL label operations' projection
  // answers it (null: theirs), for a camera whose depths are not the camera
  // block's.
  int (*projectSquare)(void* host, float x, float y, float width, float height, int32_t box[4]) = nullptr;
  TmqRequestList* requests = nullptr;
  void* host = nullptr;
  bool (*idExcluded)(void* host, int32_t id) = nullptr;
  // Landmarks of a perspective view: allowed by the GL state and the scene (scale
  // at most 4777, flag bit 11, stencil functions), and with a route only when the
  // GL state's flag bit 21 says so.
  bool (*landmarksAllowed)(void* host, const TmqTileView* view) = nullptr;
  // Hands each building record of the cell's layer to `visit`: 0, or the fetch's error.
  int (*walkBuildings)(void* host, int32_t cellId, int layer, void (*visit)(void* ctx, const TmqSquareBuildingRecord&),
                       void* ctx) = nullptr;
  // Registers a building record with the GL scene (the label set's own records).
  void (*addBuildingRecord)(void* host, int32_t cellId, const TmqSquareBuildingRecord& record,
                            const TmqTileView* view) = nullptr;
  int buildingLevelOffset = 1;
  // Cell listing of the data engine (null: tmq_dal_list_cells_in_rect).
  int (*listCells)(void* host, int kind, int level, const int32_t rect[4], int* count, int32_t* ids) = nullptr;
  void (*error)(void* host, int code, int line) = nullptr;
};

struct TmqLabelSet;
// The frame update: the centre's quad key, every square aged and out of view,
// building records' in-view bits, then the visible squares. 0, or the key's
// error (kTileBadQuadKey above zoom 21, recorded).
int tmq_tile_tmssquare_Update(TmqLabelSet* set, const TmqTileView* view);
int tmq_tile_tmssquare_UpdateVisible(TmqLabelSet* set, const TmqTileView* view, const char* centreKey, int32_t offsetX,
                                     int32_t offsetY);
// The number of squares at the set's zoom the camera sees over the frame; the list is not touched.
int tmq_tile_tmssquare_CountVisible(const TmqLabelSet* set, const TmqTileView* view);
// The data of one square, or (square null) of the whole view. 0.
int tmq_tile_tmssquare_LoadSquare(TmqLabelSet* set, TmqTmsSquare* square, const TmqTileView* view);
int tmq_tile_tmssquare_LoadView(TmqLabelSet* set, const TmqTileView* view);
// Corner positions of a square in map units. 0.
int tmq_tile_tmssquare_SquareMapRect(const TmqTileGrid* grid, const TmqTmsSquare* square, int32_t* x0, int32_t* y0,
                                     int32_t* x1, int32_t* y1);
// The square at (zoom, column, row): found, made in the next free slot, or a reused one; null when all are in view.
struct TmqSquareRequest {
  int32_t zoom = 0, column = 0, row = 0;
};
TmqTmsSquare* tmq_tile_tmssquare_FindOrAdd(TmqLabelSet* set, const TmqSquareRequest& request);
TmqTmsSquare* tmq_tile_tmssquare_Reuse(TmqLabelSet* set, const TmqSquareRequest& request);
// The 256-pixel data tiles of a square, column by column: their number, or kSquareNoRoom (recorded).
int tmq_tile_tmssquare_ListSubTiles(TmqLabelSet* set, const TmqTmsSquare* square, int room, TmqTmsSquare* out);
// The loaded lower-zoom square whose key is a prefix of the square's, the closest in zoom; null when none.
const TmqTmsSquare* tmq_tile_tmssquare_FindAncestor(const TmqLabelSet* set, const TmqTmsSquare* square);
