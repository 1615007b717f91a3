// 2-D map drawing: the feature passes that turn the cells of the data engine into
// the pixels of a software map window, and the frame that runs them in order.
//  - draw_settings.h: settings, host hooks and the stop flag of the drawing;
//  - feature_records.h: the record fields the passes read, bounds-checked;
//  - pass preparation (window, view, scale step, rule rows), cells of a view,
//    group filters, layer feature queries, near-edge clipping;
//  - arrows along a polyline, the line pass, the road pass with road and line
//    features, area features, the area layer pass, coded lines, class-style areas,
//    point symbols and point passes;
//  - the window's layer order, the background, the software frame of a window and
//    the record sizes the data engine asks for.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/feature_records.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

// Status codes of the drawing.
inline constexpr int32_t kDrawCancelled = -100;
inline constexpr int32_t kDrawNoWorkArea = -4;
inline constexpr int32_t kDrawBadWindow = -8;
inline constexpr int32_t kWideNoPixelBuffer = -10;
inline constexpr int32_t kDrawWorkAreaFailed = -5;
inline constexpr int32_t kGlReadBackFailed = -6;
inline constexpr int32_t kDrawTooManyPoints = static_cast<int32_t>(0x80041002u);
inline constexpr int32_t kDrawCellListFailed = static_cast<int32_t>(0x80041003u);
inline constexpr int32_t kDrawFrameStopped = static_cast<int32_t>(0x80041005u);
inline constexpr int32_t kDrawNoFillWorkArea = static_cast<int32_t>(0x80041006u);
inline constexpr int32_t kDrawMaxGroups = 3000;
inline constexpr int32_t kDepthScaleLimit = 9554;  // finest scale drawn without per-group depth

// ---- Pass preparation ----
int tmq_tile_PrepareWindowDraw(TmqTileRenderer* renderer, int windowIndex, int32_t centreX, int32_t centreY,
                               const TmqTileViewRect* screenRect, int32_t scale, int32_t rotation, int32_t labelMode,
                               int32_t refreshLabels, TmqTileView* view);
int tmq_tile_FindScaleStep(const TmqTileRenderer* renderer, int32_t scale, int32_t use3d);
int tmq_tile_FindNearestScaleStep(const TmqTileRenderer* renderer, int32_t scale, int32_t use3d);
int tmq_tile_FindRuleRow16(const TmqTileRenderer* renderer, int stepIndex);
int tmq_tile_FindRuleRow12(const TmqTileRenderer* renderer, int stepIndex);
// The scale the groups of a view are filtered at: the step's scale in perspective views.
int32_t tmq_tile_FilterScale(const TmqTileRenderer* renderer, const TmqTileView* view);

// ---- Cells of a view ----
inline constexpr int kCellKindAreas = 0;
inline constexpr int kCellKindRoads = 1;
inline constexpr int kCellKindPoints = 2;
inline constexpr int kCellKindOverlay = 3;
inline constexpr int kCellKindRoadNet = 8;
inline constexpr int kCellKindTraffic = 24;
inline constexpr int kCellKindSymbols = 25;  // data kind 1 at level 1
int tmq_tile_ListViewCells(const TmqTileRenderer* renderer, int kind, const TmqTileView* view, int32_t* cells,
                           int32_t* count);
// The first step of a pass over a window: 0 with the cells of `kind` the view
// shows listed into the window's cell list (*cells, *count), kDrawBadWindow
// without a renderer or view or for a window out of range, kDrawNoWorkArea
// for a window without its cell list, or the listing's failure.
int tmq_tile_ListPassCells(TmqTileRenderer* renderer, const TmqTileView* view, int window, int kind, int32_t** cells,
                           int32_t* count);

// ---- Group filters ----
int tmq_tile_IsInScaleBand(uint32_t mask32, int32_t scale);
int tmq_tile_IsVisibleAtZoom(uint16_t mask16, int32_t scale, int32_t classCode);
int tmq_tile_IsClassShown(const TmqTileRenderer* renderer, int geometryKind, int32_t classCode);
int tmq_tile_IsClassSuffixShown(const TmqTileRenderer* renderer, int32_t classCode);
int tmq_tile_CheckWindowClassList(const TmqTileRenderer* renderer, int32_t classCode, int windowIndex);
int tmq_tile_IsPointClassShown(const TmqTileRenderer* renderer, int32_t classCode);
int tmq_tile_ScaleToZoomBand(int32_t scale);

// ---- Layer feature queries ----
struct TmqTileFeatureQuery;
using TmqGroupFilter = int (*)(TmqTileFeatureQuery* query, TmqTileRenderer* renderer, int32_t classCode);
using TmqCellCallback = int (*)(TmqTileFeatureQuery* query, TmqTileRenderer* renderer, TmqDalCell* cell);
inline constexpr uint32_t kQuerySkipGroup = 1u << 0;
inline constexpr uint32_t kQueryStop = 1u << 1;
inline constexpr uint32_t kQueryIncomplete = 1u << 2;
// The walk skips a listed cell whose data is the block an earlier listed cell
// of the walk brought (a coarser block serving finer cells), so that each
// record is visited once.
inline constexpr uint32_t kQueryDistinctBlocks = 1u << 3;
inline constexpr uint32_t kQueryNoScaleFilter = 1u << 6;
inline constexpr uint32_t kQueryNoClassFilter = 1u << 7;
struct TmqTileFeatureQuery {
  void* userData = nullptr;
  int16_t windowIndex = 0;
  uint8_t scratch = 0;
  uint32_t flags = 0;
  TmqGroupFilter groupFilter = nullptr;
  TmqCellCallback groupStart = nullptr;
  TmqCellCallback onRecord = nullptr;
};
int tmq_tile_QueryLayerFeatures(TmqTileRenderer* renderer, const int32_t* cells, int32_t count, int layer,
                                TmqTileFeatureQuery* query, const TmqTileView* view);
int tmq_tile_QueryWindowLayer(TmqTileRenderer* renderer, int32_t* cells, int32_t count, int layer,
                              TmqTileFeatureQuery* query);
int tmq_tile_SkipAllButClass22(TmqTileFeatureQuery* query, TmqTileRenderer* renderer, int32_t classCode);
// Opens the block of (cell, layer) through the data engine: 0, 216/218 data being
// or not to be fetched, or another failure.
int tmq_tile_OpenCellLayer(int32_t cellId, int layer, TmqDalCell* cell);
// Opens a listed cell's layer for a feature pass: 1 with the cell open and a group
// count the passes accept (the caller frees it), 0 when the pass skips the cell,
// or -1 with *status the data engine's request status that ends the pass.
int tmq_tile_OpenPassCell(int32_t cellId, int layer, TmqDalCell* cell, int* status);
// Runs `group(cell)` over the selected groups of an opened pass cell that hold
// records, then frees the cell. `group` answers false for a group it passes
// over, true for one it drew, after which a cancelled draw ends the walk:
// kDrawCancelled, else 0.
template <typename Group>
int tmq_tile_DrawCellGroups(const TmqTileRenderer* r, TmqDalCell* cell, Group group) {
  for (int g = 0; g < cell->group_count; ++g) {
    if (tmq_dal_select_group(g, cell) != 0 || cell->group.count <= 0) continue;
    if (!group(*cell)) continue;
    if (tmq_tile_DrawCancelled(r)) {
      tmq_dal_free_cell(cell);
      return kDrawCancelled;
    }
  }
  tmq_dal_free_cell(cell);
  return 0;
}
// The same over the listed cells of a layer, each opened as a pass cell: 0,
// kDrawCancelled, or the data engine's status that ended the pass.
template <typename Group>
int tmq_tile_DrawPassCells(const TmqTileRenderer* r, const int32_t* cells, int32_t count, int layer, Group group) {
  for (int32_t i = 0; i < count; ++i) {
    TmqDalCell cell;
    int status = 0;
    const int open = tmq_tile_OpenPassCell(cells[i], layer, &cell, &status);
    if (open < 0) return status;
    if (open == 0) continue;
    if (tmq_tile_DrawCellGroups(r, &cell, group) == kDrawCancelled) return kDrawCancelled;
  }
  return 0;
}
// Opens (cell, layer) for a layer query through the settings' cell source, else
// through the data engine; the close gives it back the same way.
int tmq_tile_OpenQueryCell(const TmqTileRenderer* renderer, int32_t cellId, int layer, TmqDalCell* cell);
void tmq_tile_CloseQueryCell(const TmqTileRenderer* renderer, TmqDalCell* cell);
// Holds the renderer's polygon-fill work area for a pass: allocated when absent and
// freed by the destructor of the holder that allocated it.
struct TmqFillAreaHold {
  explicit TmqFillAreaHold(TmqTileRenderer* renderer);
  ~TmqFillAreaHold();
  TmqFillAreaHold(const TmqFillAreaHold&) = delete;
  TmqFillAreaHold& operator=(const TmqFillAreaHold&) = delete;
  bool ok() const;
  TmqTileRenderer* renderer;
  bool owned = false;
};

// ---- Near-edge clipping and projected bounds ----
int tmq_tile_ClipPolylineNear(const TmqTileView* view, const TmqDalCell* cursor, const void* points, int32_t count,
                              int inputKind, int32_t* out, int16_t* runLengths, int16_t* runCount);
void tmq_tile_ProjectRectBounds(const TmqTileView* view, const int32_t rect[4], int32_t levelA, int32_t levelB,
                                int32_t box[4]);

// ---- Arrows along a polyline ----
using TmqArrowHook = int (*)(void* host, int32_t x, int32_t y, int32_t size, int32_t length, int32_t sinA,
                             int32_t cosA, int32_t window);
int tmq_tile_DrawArrowsAlongPolyline(TmqTileRenderer* renderer, int windowIndex, const int32_t* points, int32_t count,
                                     int32_t size, int32_t length, int32_t spacing, int32_t firstOffset, int32_t xyz,
                                     TmqArrowHook hook);
int tmq_tile_DrawRouteArrows(TmqTileRenderer* renderer, int windowIndex, const int32_t* points, int32_t count,
                             int32_t size, int32_t length, int32_t mode, int32_t xyz);

// ---- Line pass ----
struct TmqVisibleRun {
  int16_t count;
  int16_t first;
};
int tmq_tile_SplitVisibleRuns(const TmqTileView* view, const int32_t* points, int32_t count, int32_t withHeights,
                              TmqVisibleRun* runs, int32_t maxRuns);
// Strokes (x, y, z) triples (window pixels, or view-plane points in a perspective view)
// with the window pen.
int tmq_tile_DrawPolyline3D(TmqTileRenderer* renderer, const TmqTileView* view, int32_t* points, int32_t count,
                            int windowIndex, int32_t arrowDirection);
// Draws (x, y) window points as a ribbon with the window pen, joints at the kept
// points; an interior point within 2 pixels (in x and y) of the last kept one is
// passed over. Drawing modes 1-3 draw nothing. 0, or kWideNoPixelBuffer.
int tmq_tile_DrawWidePolyline(TmqTileRenderer* renderer, const int32_t* points, int32_t count, int32_t direction,
                              int windowIndex);
int tmq_tile_DrawLinePass(TmqTileRenderer* renderer, int windowIndex, const TmqTileView* view, const int32_t* points,
                          int32_t count, int32_t withHeights, int32_t* out, int32_t direction,
                          const TmqLineStyle* style);
int tmq_tile_DrawRouteArrowPass(TmqTileRenderer* renderer, int windowIndex, const TmqTileView* view,
                                const int32_t* points, int32_t count, int32_t withHeights, int32_t* out,
                                int32_t markValue);

// ---- Road pass, road and line features ----
const TmqDrawRule* tmq_tile_GetRoadRule(const TmqTileRenderer* renderer, const TmqTileView* view, int32_t* classCode);
int tmq_tile_SetupRoadStyle(TmqTileRenderer* renderer, const TmqTileView* view, int32_t classCode,
                            const TmqLineStyle* translucentStyle, const TmqDrawRule* translucentRule,
                            const TmqLineStyle** outStyle, const TmqLabelRule** labelStyle);
int tmq_tile_DrawRoadPass(TmqTileRenderer* renderer, TmqTileView* view, int32_t passMode, int32_t labelMode,
                          int windowIndex);
// The label rule of a road class (that of its rule's class + 1,000,000, through
// the renderer's class mapping), or null.
const TmqLabelRule* tmq_tile_RoadLabelRule(const TmqTileRenderer* renderer, const TmqTileView* view,
                                           int32_t classCode);
// Strokes a road record and offers its name to the road-name labels of the dyna
// text (labelStyle: the road's label rule, null to look it up).
int tmq_tile_DrawRoadFeature(TmqTileRenderer* renderer, int windowIndex, TmqDalCell* cursor, TmqTileView* view,
                             const TmqLineStyle** style, int32_t passMode, int32_t labelMode, int32_t classCode,
                             int32_t* out, const TmqLabelRule* labelStyle);
int tmq_tile_DrawLineFeature(TmqTileRenderer* renderer, int windowIndex, TmqDalCell* cursor, const TmqTileView* view,
                             const TmqLineStyle* style, int32_t* out);
int tmq_tile_StrokeFeatureFlat(TmqTileRenderer* renderer, int windowIndex, const TmqTileView* view,
                               const TmqDalCell* cursor, const uint8_t* points, int32_t count, int32_t* out,
                               int32_t direction, const TmqLineStyle* style);
int tmq_tile_StrokeFeatureLevels(TmqTileRenderer* renderer, int windowIndex, const TmqTileView* view,
                                 const TmqDalCell* cursor, const uint8_t* points, int32_t count, int32_t* out,
                                 int32_t arrowDirection, const TmqLineStyle* style, int32_t startLevel,
                                 int32_t endLevel);
// Tick marks across a window polyline of (x, y, z) triples, lineWidth long, every
// tickSpacing pixels; 0, or -1 without a pattern or for a spacing of 0 or less
// (nothing drawn).
int tmq_tile_DrawTickMarks(TmqTileRenderer* renderer, const TmqTileView* view, int windowIndex, const int32_t* points,
                           int32_t count, const TmqTickPattern* pattern, int32_t lineWidth);

// ---- Area features and passes ----
int tmq_tile_DrawAreaFeature(TmqTileRenderer* renderer, int windowIndex, TmqDalCell* cursor, const TmqTileView* view,
                             const TmqFillStyle* classStyle, int32_t classCode, int32_t* out, int32_t* clipOut);
// Keeps the part of the closed polygon of (x, y) pairs in[0..n) with y >= edge; the
// points written to out (room for 2 n).
int32_t tmq_tile_ClipPolygonBelowEdge(const int32_t* in, int32_t n, int32_t edge, int32_t* out);
int tmq_tile_FillAreaShape(TmqTileRenderer* renderer, const int32_t* points, int32_t count,
                           const TmqFillStyle* classStyle, int32_t classCode, int windowIndex);
int tmq_tile_DrawAreaLayer(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
int tmq_tile_DrawCodedLinePass(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
int tmq_tile_DrawAreaOverlayPass(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
int tmq_tile_DrawClass22Pass(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
// The 32-bit code of the current record (line records of kinds 1 and 2 with band
// bits and code kind 4), or -1.
int32_t tmq_tile_GetFeatureCode(const TmqDalCell* cursor);
int tmq_tile_OnClassStyle(TmqTileFeatureQuery* query, TmqTileRenderer* renderer, TmqDalCell* cell);

// ---- Point symbols and passes ----
int tmq_tile_ProjectIfVisible(const TmqTileView* view, const int32_t mapPoint[2], int32_t screenPoint[2]);
int tmq_tile_DrawPointSymbol(TmqTileRenderer* renderer, int windowIndex, TmqDalCell* cursor, const TmqTileView* view,
                             int32_t checkIconSpace, int32_t drawOwnName);
int tmq_tile_DrawPoiName(TmqTileRenderer* renderer, int windowIndex, TmqDalCell* cursor, const TmqTileView* view);
// The symbol of a POI class (style symbol record keyed by class): a disc, square
// or diamond in the symbol's colour on a ring. 0 drawn, -1 no symbol.
int tmq_tile_DrawPoiSymbol(TmqTileRenderer* renderer, int windowIndex, int32_t x, int32_t y, int32_t classCode);
// Near cells of a tilted view at the finest level (unless clipFlags bit 16): the
// point cells of level 1 under the ground quadrilateral, 0 for those without data.
// Their number (0..capacity).
int32_t tmq_tile_ListNearPointCells(const TmqTileRenderer* renderer, const TmqTileView* view, int32_t* cells,
                                    int32_t capacity);
// Whether the point pass draws cells[i] of the listed cells cells[0..listed) and the
// near cells behind them: with fewer than 32 near cells a listed cell of level 1
// that is also a near cell is drawn as a near cell, and every cell is drawn once.
bool tmq_tile_DrawsPointCell(const int32_t* cells, int32_t listed, int32_t near, int32_t i);
int tmq_tile_DrawPointFeaturePass(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
int tmq_tile_DrawMarkPass(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);

// ---- Symbol layer ----
inline constexpr int kSymbolLayer = 47;
// Hands the layer-47 symbols inside the window to the host's map-symbol drawer when
// option bit 0 is set; first and second are not read. The window check's error, -4
// without a work area, the cell listing's error, or the query's result.
int tmq_tile_DrawSymbolLayer(TmqTileRenderer* renderer, int32_t first, int32_t second, uint16_t options,
                             int windowIndex);
// The layer-47 symbols of the given cells inside the view, each offered to the
// host's map-symbol drawer; the query's result.
int tmq_tile_QuerySymbolLayer(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* cells, int32_t count,
                              uint16_t options);
// Record callback of the symbol layer: -1 without a record or outside the view, the
// projection's error, or 0 when the symbol was offered.
int tmq_tile_OnPointFeature(TmqTileFeatureQuery* query, TmqTileRenderer* renderer, TmqDalCell* cell);

// ---- Layers of the map-view control over a frame ----
// Each runs the context the settings hold (nothing when none) with the drawing's own
// cell listing, layer query and strokes in the seams the context leaves null.
int tmq_tile_DrawFrameOnlineTiles(TmqTileRenderer* renderer, const char* quadKey, TmqTileView* view, int windowIndex);
int tmq_tile_DrawFrameTraffic(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
int tmq_tile_DrawFrameOverlay(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
// The overlay layer of a window drawn by GL: its areas and lines through the
// engine's GL scene inside the GL frame (2-D projection on), and its point
// labels in software over the picture read back.
struct TmqEngine;
int tmq_tile_DrawFrameOverlayShapesGl(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex,
                                      TmqEngine* glEngine);
int tmq_tile_DrawFrameOverlayPoints(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);

// ---- Window layer order ----
int16_t tmq_tile_FixedRoadDepth(const TmqTileView* view, int32_t depthBias);
int tmq_tile_map_DrawWindow(TmqTileRenderer* renderer, TmqTileMapPass* pass, int32_t centreX, int32_t centreY,
                            const int32_t screenRect[4], int32_t screenX, int32_t screenY, int32_t scale,
                            int32_t rotation, int32_t pitch);
void tmq_tile_map_SetPassParams(TmqTileRenderer* renderer, TmqTileMapPass* pass, int32_t centreX, int32_t centreY,
                                const int32_t screenRect[4], int32_t screenX, int32_t screenY, int32_t scale,
                                int32_t rotation, int32_t pitch);
void tmq_tile_map_EndWindow(TmqTileRenderer* renderer);
int tmq_tile_DrawFeatureLayers(TmqTileRenderer* renderer, const char* quadKey, int windowIndex);
int tmq_tile_map_LoadCanvasFeatures(TmqTileRenderer* renderer, const TmqTileView* view);

// ---- Background ----
int tmq_tile_FillWindowBackground(TmqTileRenderer* renderer, const TmqTileView* view, int windowIndex);
int tmq_tile_FillHostSurface(const TmqTileRenderer* renderer, int32_t centreX, int32_t centreY,
                             const TmqTileViewRect* screenRect, const TmqTileView* view, TmqHostSurface* surface,
                             int windowIndex);
uint32_t tmq_tile_GetBackgroundColour(const TmqTileRenderer* renderer, int windowIndex);

// ---- Software frame ----
int tmq_tile_DrawRouteOnMap(TmqTileRenderer* renderer, int32_t x, int32_t y, const TmqTileViewRect* screenRect,
                            int32_t scale, int32_t rotation, int32_t labelMode, int windowIndex);
int tmq_tile_DrawPointFeaturesClassic(TmqTileRenderer* renderer, TmqTileView* view, int windowIndex);
int32_t tmq_tile_WorldScaleForWidth(int32_t width);
// The GL picture of a window that GL drew (a render kind other than 0) read
// back over its 16-bit pixels, for what the pages draw over the map in
// software: 0, -1 for a window GL did not draw or without pixels, or
// kGlReadBackFailed when the GL picture could not be read back.
int tmq_tile_ReadBackGlWindow(TmqTileRenderer* renderer, int window);
// The POIs' class symbols over a GL picture read back into the window: a
// symbol that would cover a name the GL labels drew is left out. The pass's
// answer.
int tmq_tile_DrawSymbolsOverGlPicture(TmqTileRenderer* renderer, TmqTileView* view, int window);
// Draws one frame of a window for a view request: prepares the window and runs the
// software frame. The renderer's drawWindow entry.
int tmq_tile_DrawMapWindow(TmqTileRenderer* renderer, int window, int displayMode);

// ---- Record sizes for the data engine ----
int32_t tmq_tile_RecordSizeHook(int32_t layer, int32_t recordKind, const uint8_t* record);
// Opens the data set and installs the record-size hook into the current data engine.
int tmq_tile_InstallRecordSizeHook();

// ---- Mesh and model lookups of loaded cells ----
// The 20-byte mesh entry of id in a layer-17 cell (kind 17): 0 with *out, -1 when
// absent, for another kind, without out, or for a table outside the cell's block.
int tmq_tile_FindMeshEntry(const TmqDalCell* cell, int32_t id, const uint8_t** out);
// What the GL layer code knows of a layer record: its block and its model reference
// (flag bits 0-1: 0 inline in the block's model table, 1 or 2 held from the data
// engine, 3 none; the model number counts from 1).
struct TmqGlLayerRecord {
  const uint8_t* blockData = nullptr;
  int32_t blockSize = 0;
  bool hasModel = false;
  uint8_t modelFlags = 0;
  int32_t modelNumber = 0;
};
struct TmqDalBlockRef;
// The data reference of the record's 3-D model: 0, 210 for a null argument, -1
// without block or model (or an inline model outside the block), else the data
// engine's result.
int tmq_tile_GetModelBlockRef(const TmqGlLayerRecord* record, TmqDalBlockRef* out);
