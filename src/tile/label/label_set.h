// The label set of a GL map: POI names, road names, road-number shields and
// building labels kept across frames with their textures. Each frame projects
// the kept labels again (dropping those that left the view, their textures
// released), collects new ones from the road records of the view, and tests
// new boxes against the labels already there. GL and style services come in
// through the set's hooks, so the lists run against fakes as well.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/label/tile_squares.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

// state word of a label item.
namespace label_state {
inline constexpr uint32_t kTextureMask = 3u;  // 0 none, 1 new, 2 built
inline constexpr uint32_t kTextureNew = 1u, kTextureBuilt = 2u;
inline constexpr uint32_t kVisibleMask = 7u << 2;  // 4 collected, 12 fading in, 16 drawn
inline constexpr uint32_t kCollected = 4u, kFading = 12u, kDrawn = 16u;
inline constexpr int kTypeShift = 5;  // 0 POI, 1 road name, 2 shield, 4 building
inline constexpr int kStyleShift = 8, kArrangeShift = 12, kIconShift = 15, kFontShift = 21, kLengthShift = 27;
inline int type(uint32_t s) { return static_cast<int>((s >> kTypeShift) & 7); }
inline uint32_t visible(uint32_t s) { return s & kVisibleMask; }
}  // namespace label_state

inline constexpr int kLabelTypePoi = 0, kLabelTypeRoad = 1, kLabelTypeShield = 2, kLabelTypeBuilding = 4;
inline constexpr int kLabelTextUnits = 20;  // 40 bytes: at most 19 characters and a 0
inline constexpr int kShieldTextUnits = 9;  // the number text's 18 bytes: at most 8 characters and a 0
inline constexpr int kLabelListFull = -4;

struct TmqLabelFrame;
struct TmqTileLabel {
  uint32_t state = 0;
  uint32_t look = 0;  // bits 0-7 opacity, bit 25 second shield style
  int16_t width = 0, height = 0;
  int32_t code = 0;
  int32_t iconId = -1;
  uint32_t textColour = 0, frameColour = 0;
  int32_t rect[4] = {};
  int32_t anchor[2] = {};
  uint32_t texSize = 0;  // bits 0-3 kept flags, 4-17 width, 18-31 height
  uint32_t texName = 0;
  char16_t text[kLabelTextUnits] = {};
  // Shields from GL label blocks: the anchor's offsets from the block origin (x, y
  // in metres) and height, and the block origin (spherical-Mercator metres).
  float glOffset[3] = {};
  double origin[2] = {};
  // POI names of the newer layout: the two-line layout and the style of a framed label.
  int16_t secondLineWidth = 0;  // 0 one line or equal lines; > 0 the second's width; < 0 minus the first's
  int16_t secondLineStart = -1;
  const void* style = nullptr;
  // Building labels: the frame template chosen, the text's screen rectangle inside
  // the frame and the anchor's height above the ground (GL scene units).
  const TmqLabelFrame* frameTemplate = nullptr;
  int32_t textRect[4] = {};
  int32_t anchorHeight = 0;
};

// A frame template of the renderer for building labels: an image and where the
// text sits in it, in two packed words.
struct TmqLabelFrame {
  int32_t imageId = 0;
  int16_t width = 0, height = 0;
  uint32_t word0 = 0;  // 0-2 image kind, 4-5 usable, 6-15 anchor x, 22-31 text-area x
  uint32_t word1 = 0;  // 0-9 text-area y, 10-19 text-area width, 20-29 text-area height
  bool Usable() const { return (word0 & 0x30u) != 0; }
  int32_t AnchorX() const { return static_cast<int32_t>((word0 >> 6) & 0x3FFu); }
  int32_t TextX() const { return static_cast<int32_t>(word0 >> 22); }
  int32_t TextY() const { return static_cast<int32_t>(word1 & 0x3FFu); }
  int32_t TextWidth() const { return static_cast<int32_t>((word1 >> 10) & 0x3FFu); }
  int32_t TextHeight() const { return static_cast<int32_t>((word1 >> 20) & 0x3FFu); }
};

// A road name of the newer layout, written character by character along its road.
inline constexpr int kRoadNameChars = 20;  // positions, sizes and boxes; at most 19 characters and a 0
struct TmqRoadNameLabel {
  uint32_t state = 0;  // 0-1 texture, 2-4 visibility, 5-7 type 1, 8-11 frame kind, 12-17 font code,
                       // 18-22 characters, 23-30 opacity, 31 placement-test mark
  uint16_t priority = 0;
  int16_t angle = -1;
  int16_t width = 0, height = 0;
  int32_t code = 0;
  uint32_t textColour = 0, frameColour = 0;
  uint32_t texSize = 0, texName = 0;
  int16_t charSizes[kRoadNameChars][2] = {};
  int32_t charRects[kRoadNameChars][4] = {};
  int32_t charPos[kRoadNameChars][2] = {};  // map coordinates
  char16_t text[kRoadNameChars] = {};
  int16_t charAngles[kRoadNameChars] = {};
  // Names from GL label blocks: the positions are offsets (x, y in metres, and z)
  // from the block origin (spherical-Mercator metres) instead of map points.
  bool fromGlBlock = false;
  double origin[2] = {};
  float glPos[kRoadNameChars][3] = {};
  // Drawn on a tilted view's ground under the depth test: where each
  // character showed (the bounds of the pixels it changed; left past right
  // where a building in front hid it all).
  bool depthSeen = false;
  int32_t seenRects[kRoadNameChars][4] = {};
  int CharCount() const { return static_cast<int>((state >> 18) & 0x1F); }
};

// Margin in pixels kept around the labels of a class (an 8-digit class or its 2-, 4- or 6-digit prefix).
struct TmqLabelClassMargin {
  int32_t code = 0;
  uint16_t margin = 0;
};

// Label style of a road group (the text style found for its label class).
struct TmqLabelSetRoadStyle {
  int kind = 0;  // 0..3
  int sizeCode = 0;
  int32_t iconValue = 0;
  uint32_t frameColour = 0, textColour = 0;
  const void* record = nullptr;  // the kind-3 style record itself (POI names of style kind 3)
};

// A POI record of the map data as the POI-name collector reads it.
struct TmqPoiRecord {
  int32_t classCode = 0;           // POI code: class, district filter and priority
  int32_t x = 0, y = 0;            // map position
  const char16_t* name = nullptr;  // zero-terminated
};
// Hands each POI record of the view to `visit` (which answers nonzero to stop the
// walk); 0, or the error of the cell listing. Cells are given back on every path.
using TmqPoiVisitFn = int (*)(void* context, const TmqPoiRecord& record);

struct TmqLabelSet;
struct TmqDalCell;
struct TmqLabelSetHooks {
  void* host = nullptr;
  // Screen point and perspective factor of a map point; false or f < 0: not shown.
  bool (*project)(void* host, const TmqTileView* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy,
                  float* f) = nullptr;
  void (*releaseTexture)(void* host, uint32_t name) = nullptr;
  int32_t (*fontSize)(void* host, int sizeCode) = nullptr;  // pixels
  // Shield box of a number text: 0 with width and height, else a failure.
  int (*shieldLayout)(void* host, const char16_t* number, int* width, int* height) = nullptr;
  void (*error)(void* host, int code, int line) = nullptr;
  // Newer layout: the text style of a mapped class (frame kind in `kind`) and the
  // icon size of a class; false when there is none.
  bool (*labelStyle)(void* host, const TmqTileView* view, int32_t classKey, TmqLabelSetRoadStyle* style) = nullptr;
  bool (*iconSize)(void* host, int32_t mappedClass, int* size) = nullptr;
  int32_t (*mapClass)(void* host, int32_t classCode) = nullptr;
  // POI names: the POI records of the view's cells (visible groups only), the
  // district filter, class priority (1 when `incoming` comes before `collected`),
  // texture upkeep and the renderer's abort flag; true when the data set carries
  // the newer label data (its own collectors take the POIs then).
  int (*walkPois)(void* host, const TmqTileView* view, TmqPoiVisitFn visit, void* context) = nullptr;
  bool (*districtShown)(void* host, int32_t poiClass) = nullptr;
  int (*comparePriority)(void* host, int32_t collected, int32_t incoming) = nullptr;
  void (*deleteTexture)(void* host, uint32_t name) = nullptr;
  void (*ensureTexture)(void* host, TmqTileLabel* item) = nullptr;  // at least the item's size
  bool (*aborted)(void* host) = nullptr;
  bool (*newerData)(void* host) = nullptr;
  // Building labels: the second text style of a class's label rule (false: none);
  // the screen point of a map point at a height through the GL camera (false when
  // it lies outside the camera's depth range); the row scale of a screen row
  // below the horizon row; the host's text measure (0 with width and height).
  bool (*buildingStyle)(void* host, const TmqTileView* view, int32_t cls, TmqLabelSetRoadStyle* style) = nullptr;
  bool (*projectHeight)(void* host, const TmqTileView* view, int32_t x, int32_t y, int32_t height, int32_t* sx,
                        int32_t* sy) = nullptr;
  float (*rowScale)(void* host, const TmqTileView* view, int32_t row, int32_t horizon) = nullptr;
  int (*measureText)(void* host, const char16_t* text, int sizeCode, int length, int* width, int* height) = nullptr;
  // Road names: the cells of the view's road records (at most *count, the listed
  // number back) and the data key's sub-kind (23 road network, else road layer),
  // 0 or the listing's error; a listed cell opened for that sub-kind (0 when it
  // can be had) and given back; whether a road group's class is shown (neither
  // hidden nor an excluded road class).
  int (*listRoadCells)(void* host, const TmqTileView* view, int32_t* cells, int* count, int* subKind) = nullptr;
  int (*openRoadCell)(void* host, int32_t cellId, int subKind, TmqDalCell* cell) = nullptr;
  void (*closeRoadCell)(void* host, TmqDalCell* cell) = nullptr;
  bool (*roadClassShown)(void* host, int groupKind, int32_t classCode) = nullptr;
  // Placement priority of a road class (smaller wins); null: 0.
  uint16_t (*roadLabelPriority)(void* host, int32_t classCode) = nullptr;
};

struct TmqLabelSet {
  std::vector<TmqTileLabel> poi, road, shield, building;
  int16_t poiCount = 0, roadCount = 0, shieldCount = 0, buildingCount = 0;
  // Road names of the newer layout (in place of `road` while it is in use).
  std::vector<TmqRoadNameLabel> lines;
  int16_t lineCount = 0;
  uint32_t statusFlags = 0;  // bits 8-15: opacity of new POI and road names
  const TmqLabelClassMargin* margins = nullptr;
  int16_t marginCount = 0;
  uint16_t defaultMargin = 0;
  uint32_t passFlags = 0;  // bit 1 revalidate, bit 2 drop all, bits 3-7 pass state, bit 16 a pass ran
  int16_t viewTilt = 0;
  uint32_t displayFlags = 0;   // bits 0-1 road names, 2-3 road-number mode, 24-29 length limit
  uint32_t displayFlags5 = 0;  // fifth display-flag word: bit 3 POI names off
  // Building labels.
  uint32_t displayFlags4 = 0;  // fourth display-flag word: bit 16 building labels on
  uint32_t labelOptions = 0;   // 0-4 lowest scale level with building labels, 12 no refresh test while settling
  uint16_t labelOptions2 = 0;  // bit 0: building labels always test collisions
  uint16_t scaleLevel = 0;     // level of the frame's map scale
  int32_t rowLimit = 0;        // GL row limit: > 0 rows from it down, < 0 rows up to its negation
  int32_t horizon = 0;         // horizon row, 0: the screen's middle row
  int32_t screenHeight = 480;
  const TmqLabelFrame* frames = nullptr;
  int frameCount = 0;
  std::vector<uint32_t> frameTextures;      // one texture name per frame template (0: none)
  std::vector<uint32_t> frameTextureSizes;  // their size words (bits 4-17 width, 18-31 height)
  int renderKind = 0;
  TmqLabelSetHooks hooks;
  // The tile squares of the GL frame and what they request.
  TmqTileSquares tiles;
};

inline constexpr uint32_t kLabelPassRan = 1u << 16;
inline constexpr uint32_t kLabelDropAll = 1u << 2;
inline constexpr int kLabelStateCollected = 40;
inline constexpr uint32_t kLabelPassStateMask = 0xF8u;         // passFlags bits 3-7
// statusFlags bit 2: label data still arriving (the last collection waited
// for them). Bit 3: set before a drawing pass, cleared while a label fades in
// or waits for its texture, so the frame draws again.
inline constexpr uint32_t kLabelStatusDataArriving = 1u << 2, kLabelStatusSettled = 1u << 3;

// Lists with `capacity` POI and road items (at least 128); shields and building
// labels a quarter of it.
void tmq_tile_label_InitSet(TmqLabelSet* set, int capacity);
// Projects every item again: keeps those still in view with a new rectangle,
// drops the others (textures released), compacts in order. The number kept.
int tmq_tile_label_Revalidate(TmqLabelSet* set, const TmqTileView* view, TmqTileLabel* items, int count, bool dropAll);
// Compacts a list in order: items without visibility are dropped (textures
// released), the others move down with their textures. The number kept.
int tmq_tile_label_Compact(TmqLabelSet* set, TmqTileLabel* items, int count);
// Refreshes the building labels, revalidates the POI, shield and road lists (drop-all
// from passFlags bit 2) and sets bit 16.
void tmq_tile_RunLabelPass(TmqLabelSet* set, const TmqTileView* view);
// Index of the first item that overlaps `rect` (touching counts) in the lists the
// type searches (0 POI; 1 roads, shields, POIs; 2 shields, POIs; 4 buildings), or -1.
int tmq_tile_label_FindOverlap(const TmqLabelSet* set, int type, const int32_t rect[4]);
// During drawing: visible items only; buildings (but `skip`), then shields (1) or POIs (0).
int tmq_tile_label_FindDrawnOverlap(const TmqLabelSet* set, int type, int skip, const int32_t rect[4]);
// Releases every texture and empties the lists. 0.
int tmq_tile_label_ReleaseAll(TmqLabelSet* set);

// Anchors of a road's labels in map units from its points: the name on the
// longest segment (`shield` null) or, in road-number mode, the name at one third
// and the shield at two thirds of the line's length. False for fewer than 2 points.
bool tmq_tile_label_RoadAnchors(const TmqMapPoint* points, int count, bool numberMode, TmqMapPoint* name,
                                TmqMapPoint* shield);
// 0, or kLabelListFull (recorded) when the road list is full.
int tmq_tile_label_AddRoadName(TmqLabelSet* set, const TmqTileView* view, int32_t groupClass, const int32_t anchor[2],
                               const char16_t* name, const TmqLabelSetRoadStyle* style);
int tmq_tile_label_AddRoadShield(TmqLabelSet* set, const TmqTileView* view, int32_t groupClass, const int32_t anchor[2],
                                 const char16_t* number, const TmqLabelSetRoadStyle* style);
// POI names. Adds the label of one POI: 0 (added, took over a slot of a lower
// class, or skipped), kLabelListFull or kLabelNoStyle (both recorded).
inline constexpr int kLabelNoStyle = -2;
int tmq_tile_label_AddPoiName(TmqLabelSet* set, const TmqTileView* view, const TmqPoiRecord& poi);
// The POI names of the view (after the road labels): every POI that passes the
// district filter, until the list is full; then every item whose texture is
// missing or smaller than the item gets a new one. 0, or the error of the cell
// listing or of adding a label.
int tmq_tile_label_CollectPoiNames(TmqLabelSet* set, const TmqTileView* view);

// The frame's collection step: with the newer label data (the newerData hook)
// the newer layout collects over the label cells of the view (`engine` its label
// engine; data still arriving or out of reach sets kLabelStatusDataArriving),
// otherwise road names and shields, then POI names, are collected into the
// lists. The pass state becomes collected (40) when the collection went through.
// 0, or the first error of the road-name or POI-name collection; the newer
// layout's failures answer 0 and keep the pass state.
struct TmqLabelEngine;
int tmq_tile_CollectLabels(TmqLabelSet* set, TmqLabelEngine* engine, const TmqTileView* view);

// Building labels of the perspective GL view.
inline constexpr int kLabelNotPlaced = -4, kLabelNoFrame = -10;
// The usable frame template closest to a text of width x height pixels, or null.
const TmqLabelFrame* tmq_tile_label_FindFrameTemplate(const TmqLabelSet* set, int32_t width, int32_t height);
// Places `item` (index `index` of the building list; a new one at the list's
// count): 0 placed, kLabelNotPlaced, kLabelNoFrame, or -1 placed with the list now full.
int tmq_tile_label_PlaceBuildingLabel(TmqLabelSet* set, const TmqTileView* view, TmqTileLabel* item, int index,
                                      bool isNew);
// Adds the label of a POI on a building: 0 (added or already there) or kLabelNoFrame.
int tmq_tile_label_AddBuildingLabel(TmqLabelSet* set, const TmqTileView* view, int32_t cls, const int32_t anchor[2],
                                    int32_t height, const char16_t* name);
// Places the building labels again at a label pass (or drops them all), compacts
// the list and releases frame textures no label uses any more.
void tmq_tile_label_RefreshBuildingLabels(TmqLabelSet* set, const TmqTileView* view);

// Road names and shields of the view: every labelled road record of the view's
// road cells (groups visible at the view's scale, shown classes with a label
// style) to tmq_tile_label_PlaceRoadLabels. 0, or the error of the cell listing
// (recorded); a full list or the abort flag ends the walk with 0. Every opened
// cell is given back.
inline constexpr int kLabelMaxRoadCells = 200;
int tmq_tile_label_CollectRoadNames(TmqLabelSet* set, const TmqTileView* view);

// The road number of a road record of group kind 5 or 17: the "RouteNo=" value of
// its attribute text (kind 5: 16-bit offset, kind 17: 32-bit offset into the text
// pool), at most 19 characters and a 0; empty without one.
struct ByteSpan;
void tmq_tile_label_RoadNumber(const TmqDalCell* cell, ByteSpan record, int groupKind, char16_t out[kLabelTextUnits]);

// Places the name (and in road-number mode the shield) of one road. 0 or kLabelListFull.
int tmq_tile_label_PlaceRoadLabels(TmqLabelSet* set, const TmqTileView* view, int32_t groupClass,
                                   const TmqMapPoint* points, int count, const char16_t* name, const char16_t* number,
                                   const TmqLabelSetRoadStyle* style);
