// The overlay feature layer (map layer 32): areas, lines and labelled points that
// the host styles at draw time through its style hooks, drawn into software
// windows, or with their areas and lines through the GL scene; every drawn
// point label is recorded in the label hit list. Records and
// their two optional parts (map points, UTF-16 name) are read through the
// bounds-checked reader: counts, offsets and name lengths are checked against the
// block before use.
#pragma once

#include <cstdint>

#include "tile/overlay/label_hits.h"
#include "tile/overlay/label_text.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

// Overlay record (32 bytes) with its two optional parts.
inline constexpr int32_t kOverlayRecordSize = 32;
inline constexpr int32_t kOverlayPointCount = 0;   // signed 16-bit
inline constexpr int32_t kOverlayNameBytes = 2;    // signed 16-bit
inline constexpr int32_t kOverlayId = 4;
inline constexpr int32_t kOverlayId2 = 8;
inline constexpr int32_t kOverlayAttr = 12;        // low byte: feature type
inline constexpr int32_t kOverlayPointsAt = 16;    // from the block start, -1 absent
inline constexpr int32_t kOverlayNameAt = 20;      // from the block start, -1 absent
inline constexpr int32_t kOverlayMaxPoints = 2002;
inline constexpr int32_t kOverlayNameChars = 39;
inline constexpr int kOverlayLayer = 32;
inline constexpr int kOverlayEmptyBox = -7;

inline constexpr uint32_t kOverlayArea = 1;
inline constexpr uint32_t kOverlayLine = 2;
inline constexpr uint32_t kOverlayPoint = 3;

struct TmqOverlayRecord {
  int32_t pointCount = 0;  // points that lie inside the block (0 when the part is absent or damaged)
  int32_t nameBytes = 0;   // name bytes inside the block
  int32_t id = 0;
  int32_t id2 = 0;
  uint32_t attr = 0;
  int32_t pointsAt = -1;
  int32_t nameAt = -1;
  int32_t statedPoints = 0;

  uint32_t Type() const { return attr & 0xFF; }
};

// Reads the record at `offset`; false when the record leaves the block. Its parts
// are kept only when they lie whole inside the block.
bool tmq_tile_ReadOverlayRecord(ByteSpan block, int64_t offset, TmqOverlayRecord* out);
TmqMapPoint tmq_tile_OverlayPoint(ByteSpan block, const TmqOverlayRecord& record, int32_t i);
// Copies up to maxChars characters of the name (terminated); the count copied.
int32_t tmq_tile_OverlayName(ByteSpan block, const TmqOverlayRecord& record, char16_t* out, int32_t maxChars);

struct TmqOverlayFeatureInfo {
  int32_t scale = 0;
  int32_t classCode = 0;
  int32_t id = 0;
  int32_t id2 = 0;
  uint32_t flags = 0;
  int32_t word = 0;
  const TmqMapPoint* screenPoints = nullptr;
};

struct TmqOverlayStyle {
  uint32_t colourA = 0;
  uint32_t colourB = 0;
  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t hostWords[4] = {};
  int16_t imageWidth = 0;
  int16_t imageHeight = 0;
  int32_t imageId = -1;
  int32_t imageFormat = 0;
};

// Label layout of a point feature: the label box and the text block's top left.
struct TmqOverlayLabelBox {
  TmqWindowRect box;
  int32_t textLeft = 0;
  int32_t textTop = 0;
};
// (x, y) the feature's screen point, w x h the icon box, W x F the text block.
void tmq_tile_PlaceOverlayLabel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t W, int32_t F, int32_t placement,
                                TmqOverlayLabelBox* out);

using TmqOverlayStyleHook = int (*)(const TmqOverlayFeatureInfo* info, TmqOverlayStyle* style);

struct TmqEngine;

// Group kinds of the layer, as the rounds' skip flags name them.
inline constexpr uint32_t kOverlaySkipAreas = 0x08;   // kind 31
inline constexpr uint32_t kOverlaySkipLines = 0x10;   // kind 32
inline constexpr uint32_t kOverlaySkipPoints = 0x20;  // kind 33

using TmqOverlayRecordFn = int (*)(void* ctx, ByteSpan block, int64_t offset, int32_t groupKind, int32_t classCode);

// One cell of the layer as the layer query hands it to the pass.
struct TmqOverlayCell {
  uint32_t id = 0;       // the key of the cell's cached GL mesh; 0: none is kept
  TmqMapPoint centre{};  // the centre of the cell's rectangle
  // A digest of the cell's data where its source can replace it in place: a
  // mesh built from other data is built again (0 where a data change marks
  // the renderer dirty instead).
  uint32_t dataStamp = 0;
  // Calls record(ctx, ...) for each record of the cell whose group kind the
  // flags keep (kOverlaySkip*): the last record result; *complete is false when
  // some of the cell's data is not there yet.
  int (*walk)(const TmqOverlayCell* cell, uint32_t skipFlags, TmqOverlayRecordFn record, void* ctx,
              bool* complete) = nullptr;
  const void* source = nullptr;  // what the query's walk reads
};
using TmqOverlayCellFn = int (*)(void* ctx, const TmqOverlayCell* cell);

// What the GL rounds did with the cells' line meshes: built and kept, drawn
// from the cache, drawn directly for want of a mesh, drawn in screen pixels
// as the view is tilted.
enum TmqOverlayMeshUse { kOverlayMeshBuilt, kOverlayMeshCached, kOverlayMeshDirect, kOverlayMeshTilted };

struct TmqOverlayContext {
  TmqTileRenderer* renderer = nullptr;
  const TmqTileView* view = nullptr;
  int window = 0;
  TmqLabelHitList* hits = nullptr;
  TmqOverlayStyleHook areaStyleHook = nullptr;
  TmqOverlayStyleHook lineStyleHook = nullptr;
  TmqOverlayStyleHook pointStyleHook = nullptr;
  // Renderer services (Part of the renderer API) the layer draws with.
  int (*drawPolyline)(void* user, const TmqMapPoint* screenPoints, int32_t count, uint32_t colour, uint32_t border,
                      int32_t width, int32_t borderWidth, int window) = nullptr;
  // Icon pixels of an image id: 0 and the pixels (kept by the host), their format.
  int (*loadImage)(void* user, int32_t imageId, int32_t width, int32_t height, const uint8_t** pixels,
                   int32_t* format) = nullptr;
  int (*drawStyledText)(void* user, int32_t frameKind, int32_t left, int32_t top, const char16_t* text,
                        uint32_t colour, uint32_t haloA, uint32_t haloB, int32_t fontCode, int window) = nullptr;
  TmqFontWidthsFn fontWidths = nullptr;
  // The layer query of the pass infrastructure: calls cell(ctx, &cell) for each
  // cell of the layer that the view shows and whose data is there, one at a
  // time; the last cell result, or the query's own failure. ctx is this
  // context.
  int (*queryCells)(void* user, const TmqTileView* view, int layer, TmqOverlayCellFn cell, void* ctx) = nullptr;
  void* user = nullptr;
  // A GL window: the engine whose GL scene draws the areas and lines, in screen
  // pixels with the 2-D projection on; null draws them in software.
  TmqEngine* glEngine = nullptr;
  // Group kinds the layer leaves out (kOverlaySkip*).
  uint32_t skipKinds = 0;
  // What the last draw of the layer drew: areas, lines, point labels.
  int32_t drawn[3] = {0, 0, 0};
  // Cells by what became of their line meshes (TmqOverlayMeshUse).
  int32_t meshes[4] = {0, 0, 0, 0};
  // The round being drawn: the group kinds it skips; whether it draws a GL
  // window's lines by their cells' meshes.
  uint32_t roundSkip = 0;
  bool roundGlLines = false;
};

// One record: 0 skipped or drawn, a hook's non-zero answer, -1 an area of fewer
// than 3 points, -7 an empty label box.
int tmq_tile_OnOverlayFeature(TmqOverlayContext* ctx, ByteSpan block, int64_t offset, int32_t groupKind,
                              int32_t classCode);
// The three rounds (kinds 31, 32, 33) over the layer, but those of the
// context's skipped kinds: the last query result. A GL window's lines are
// drawn cell by cell from the cell's cached mesh, built when missing.
int tmq_tile_DrawOverlayLayer(TmqOverlayContext* ctx);
