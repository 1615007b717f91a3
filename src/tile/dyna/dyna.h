// The label lists of the renderer (the dyna text) and what works on them: the
// placement collision test, the class-priority sort and the re-projection between
// frames (dyna_lists.cpp); text fitting and label boxes (label_fitting.cpp);
// road-number shields and road names (road_labels.cpp); POI labels
// (poi_labels.cpp); road labels of GL windows (gl_road_labels.cpp); the drawing
// pass (dyna_draw.cpp); the label class of a feature kind (label_class.cpp). UI
// thread only, inside the renderer's busy guard.
#pragma once

#include <cstdint>

#include "tile/dyna/dyna_text.h"
#include "tile/renderer.h"
#include "util/geo_types.h"

struct TmqTileView;
struct TmqTextStyle;
struct TmqDalCell;
struct TmqLabelRule;
struct TmqStyleTables;

// ---- Lists and collision tests ----

// Answers of the collision test.
inline constexpr int kDynaPlace = 0;    // no record in the way (index -1)
inline constexpr int kDynaReplace = 1;  // the new label takes the record at the index
inline constexpr int kDynaDrop = 2;     // the record at the index keeps the place

// Tests a new label's box against the placed records the kind mask selects.
int tmq_tile_TestDynaTextCollision(const TmqTileRenderer* renderer, const TmqDynaBox& box, int32_t classCode,
                                   uint32_t kindMask, int* outIndex);
// The class order of two POI records (negative: a first); 0 when either is missing.
int tmq_tile_CompareDynaTextClass(const TmqTileRenderer* renderer, const TmqDynaText* a, const TmqDynaText* b);
// Sorts the POI list by class priority; records of equal rank keep their order.
void tmq_tile_SortPoiDynaText(TmqTileRenderer* renderer);
// Clears the drawn-in-this-pass mark of every record.
void tmq_tile_ClearDynaTextDrawn(TmqTileRenderer* renderer);
// Zeroes every record and the three counts.
void tmq_tile_ClearDynaTextLists(TmqTileRenderer* renderer);
// Moves the kept records to the view of a new pass and drops those that cannot be
// projected or left the view; keepRoadNames 0 empties the road-name list first.
void tmq_tile_ReprojectDynaText(TmqTileRenderer* renderer, const TmqTileView* view, int keepRoadNames);
// The free slot at the end of a list, or null when the list is full.
TmqDynaText* tmq_tile_DynaFreeSlot(TmqTileRenderer* renderer, int list);
// Puts the record `record` (usually the free slot itself) into the list by the
// collision answer: appended for kDynaPlace, copied over the record at `index` for
// kDynaReplace. The placed record, or null.
TmqDynaText* tmq_tile_CommitDynaText(TmqTileRenderer* renderer, int list, const TmqDynaText& record, int answer,
                                     int index);
bool tmq_tile_DynaBoxesOverlap(const TmqDynaBox& a, const TmqDynaBox& b);

// ---- Text fitting and label boxes ----

inline constexpr int kLabelTextBufferUnits = 41;  // 82 bytes: 40 units and a terminator

// Advance width of a unit 0..255 at a pixel size from the glyph-width table; -1
// without a table, outside its sizes, or when the host measures texts.
int tmq_tile_GetGlyphWidth(const TmqTileRenderer* renderer, char16_t unit, int pixelSize);
// Width of a text at a pixel size; the height is the pixel size. Always 1.
int tmq_tile_MeasureLabelText(const TmqTileRenderer* renderer, const char16_t* text, int pixelSize, int sizeCode,
                              int32_t* outWidth, int32_t* outHeight);
// Copies the text into the zero-filled buffer (as many units as fit before a
// terminator) and measures the copy at the code's pixel size: 1, or 0 for a buffer
// under 2 bytes. A missing text gives an empty buffer and size 0.
int tmq_tile_CopyMeasureLabelText(const TmqTileRenderer* renderer, const char16_t* text, int sizeCode, char16_t* buffer,
                                  int bufferBytes, int32_t* outWidth, int32_t* outHeight);
// The box of a text of width x height hung on an anchor; with the icon flag the
// class icon is centred on the anchor and the text hangs below it.
TmqDynaBox tmq_tile_LabelBoxAtAnchor(int32_t width, int32_t height, int32_t anchorX, int32_t anchorY,
                                     int32_t iconHeight, int iconFlag);
// The font size code of a band: the code's pixel size less the band's reduction,
// mapped back to a code.
int tmq_tile_BandFontSizeCode(const TmqTileRenderer* renderer, int sizeCode, int band);
// Box of the frame template that holds a text of width x height, standing on the
// anchor: 0, or -1 when no template fits.
int tmq_tile_FrameBoxAtAnchor(const TmqTileRenderer* renderer, int32_t anchorX, int32_t anchorY, int ratio, int band,
                              int secondSet, int32_t width, int32_t height, TmqDynaBox* outBox);
int tmq_tile_FrameBoxAtAnchorAlt(const TmqTileRenderer* renderer, int32_t anchorX, int32_t anchorY, int ratio, int band,
                                 int32_t width, int32_t height, TmqDynaBox* outBox);
// Width-to-height ratio a frame template is chosen by.
int tmq_tile_FrameRatio(int32_t width, int32_t height);
void tmq_tile_MidPoint3(const int32_t a[3], const int32_t b[3], int32_t* outX, int32_t* outY, int32_t* outZ);

// The label style of a class for a view: the label rule's first style number, or
// its second when `second` is set; null when there is no style.
const TmqTextStyle* tmq_tile_DynaLabelStyle(const TmqTileRenderer* renderer, const TmqTileView* view, int32_t classCode,
                                            int buildingFlag, bool second);
// The band of a label outside perspective views (the renderer's band setting).
int tmq_tile_DynaSettingBand(const TmqTileRenderer* renderer);
// The pixel reduction of a band (band 2 none).
int tmq_tile_BandReduction(const TmqTileRenderer* renderer, int band);

// A label text cut, measured and padded for its frame.
struct TmqDynaFittedText {
  char16_t text[kLabelTextBufferUnits] = {};
  int32_t width = 0;
  int32_t height = 0;
};
// Cut (perspective views), measurement and frame padding of a label text.
void tmq_tile_FitLabelText(const TmqTileRenderer* renderer, const char16_t* text, bool perspective, int sizeCode,
                           int frameKind, int iconRecord, TmqDynaFittedText* out);
// Text colour and frame of a record from a label style.
void tmq_tile_SetDynaStyleColours(const TmqTileRenderer* renderer, const TmqTextStyle* style, TmqDynaText* record);
// Copies at most 19 units of a text into a record, always terminated.
void tmq_tile_SetDynaText(TmqDynaText* record, const char16_t* text);
bool tmq_tile_DynaPerspective(const TmqTileView* view);

// ---- Label class of a feature kind ----

struct TmqLabelEngine;
// Comparator of the kind table: the key less the entry's kind.
int tmq_tile_CompareKindEntry(void* context, const void* key, const void* entry);
// Label class of a feature by its kind code (the first word of the feature record,
// or of the point record when no feature is given).
int32_t tmq_tile_LabelClassOfKind(const TmqTileRenderer* renderer, const TmqLabelEngine* engine,
                                  const int32_t* featureRecord, const int32_t* pointRecord);

// ---- Road-number shields and road names ----

// The resolved label style of a road.
struct TmqRoadLabelStyle {
  int16_t frameKind = 0;
  int16_t fontCode = 0;
  int32_t iconRecord = 0;
  uint32_t frameColour = 0;
  uint32_t textColour = 0;
};

inline constexpr int kDynaListFull = -7;
inline constexpr int kDynaNoStyle = -10;
inline constexpr int kShieldKindS = 1;        // leading "S" or "s"
inline constexpr int kShieldKindG = 2;        // leading "G" or "g"
inline constexpr int kRoadKindFirstSet = 66;  // roads of this kind use the first shield set

// The display's road-number mode (display word 0 bits 2-3) is 1: roads that
// carry a number are numbered.
bool tmq_tile_RoadNumbersOn(const TmqTileRenderer* renderer);
// The display's road-name mode (display word 0 bits 0-1) is 1: named roads are
// labelled with their names.
bool tmq_tile_RoadNamesOn(const TmqTileRenderer* renderer);
// Shield kind of a road number (1 or 2), or -1 when the text is no road number.
int tmq_tile_RoadNumberKind(const char16_t* number);
// Road kind of a road code: its last two decimal digits.
int tmq_tile_RoadKind(int32_t roadCode);
// Size of a road-number shield: 0, or -1 when the text is no road number or a
// character has no glyph in the set.
int tmq_tile_LayoutRoadShield(const TmqTileRenderer* renderer, int perspective, int secondSet, int band,
                              const char16_t* number, int32_t* outWidth, int32_t* outHeight);
// A road-number shield at a screen point: 0 handled (placed or dropped), -7 list
// full, -1 no road number.
int tmq_tile_AddShieldDynaText(TmqTileRenderer* renderer, const TmqTileView* view, int32_t classCode, int32_t roadCode,
                               const TmqRoadLabelStyle& style, int32_t screenX, int32_t screenY, int32_t mapX,
                               int32_t mapY, const char16_t* number);
// A road name at a screen point: 0 handled, -7 list full.
int tmq_tile_AddRoadNameDynaText(TmqTileRenderer* renderer, const TmqTileView* view, int32_t classCode,
                                 int32_t roadCode, const TmqRoadLabelStyle& style, int32_t screenX, int32_t screenY,
                                 int32_t mapX, int32_t mapY, const char16_t* name);
// The segments that carry the name (first third of the Manhattan length) and the
// shield (second third) of a polyline of (x, y) pairs; false for fewer than 2 points.
bool tmq_tile_PickLabelSegment(const int32_t* points, int count, int* outFirst, int* outSecond);
// Index of the longest segment by Manhattan length (the first of equal ones).
int tmq_tile_LongestSegment(const int32_t* points, int count);
// The points of the name and the shield on a polyline of (x, y) pairs: with a
// number the thirds of the length, else the longest segment's midpoint. A clip
// rectangle (min x, min y, max x, max y), when given, cuts the chosen segments first.
struct TmqRoadLabelPoints {
  int32_t nameX = 0, nameY = 0;
  int32_t shieldX = 0, shieldY = 0;
};
bool tmq_tile_RoadLabelPoints(const int32_t* points, int count, bool numbered, TmqRoadLabelPoints* out,
                              const int32_t* clip = nullptr);
// Perspective band table: true when the road's kind is below a row's limit and
// the screen row is not below the row's.
bool tmq_tile_PerspectiveBandRemoves(const TmqTileRenderer* renderer, int32_t roadCode, int32_t screenY);
// Labels one named road polyline of a 2-D window: points are (x, y) map pairs
// and the bounding box is in map units (min x, min y, max x, max y). 0 (or the
// road name's answer).
int tmq_tile_PlaceRoadLabel(TmqTileRenderer* renderer, const TmqTileView* view, const char16_t* name,
                            const char16_t* number, const int32_t* points, int count, const int32_t box[4],
                            int32_t roadCode, int32_t height, const TmqRoadLabelStyle& style);
// The same for the road record under a cell's cursor, as the 2-D road drawing
// offers it: its cell-relative points (16-bit pairs), its map bounding box, and
// its road number from the record when road numbers are on.
inline constexpr int kRoadLabelMaxPoints = 2002;
int tmq_tile_PlaceRoadLabel(TmqTileRenderer* renderer, const TmqTileView* view, const TmqDalCell* cursor,
                            const char16_t* name, const uint8_t* points, int count, const int32_t box[4],
                            int32_t roadCode, int32_t height, const TmqRoadLabelStyle& style);
// The label style of a road from its label rule: the rule's text style for the
// view kind (style 0 without a rule).
TmqRoadLabelStyle tmq_tile_RoadLabelStyleOf(const TmqTileRenderer* renderer, const TmqTileView* view,
                                            const TmqLabelRule* rule);
// Shield size and drawing for the label engine's own shields (plain form, band 0).
int tmq_tile_MeasureShieldCallback(const TmqTileRenderer* renderer, int32_t roadCode, const char16_t* number,
                                   int32_t* outWidth, int32_t* outHeight);
int tmq_tile_DrawShieldCallback(TmqTileRenderer* renderer, int32_t roadCode, const char16_t* number, int length,
                                int32_t x, int32_t y, int window);

// A shield glyph or cap as the shield drawing reads it.
struct TmqShieldPiece {
  int32_t width = 0;
  int32_t height = 0;
  int32_t image = 0;
};
// The pieces of a road-number shield, left cap first, then each character's
// glyph, then the right cap; for perspective sets also the stem.
struct TmqShieldPieces {
  int count = 0;  // left cap, glyphs, right cap
  TmqShieldPiece pieces[10];
  bool hasStem = false;
  TmqShieldPiece stem;
  int32_t stemOverlap = 0;
};
int tmq_tile_ShieldPieces(const TmqTileRenderer* renderer, int perspective, int secondSet, int band,
                          const char16_t* number, TmqShieldPieces* out);

// ---- POI labels ----

inline constexpr int kDynaClassStyleFailed = -1;
inline constexpr int32_t kBuildingClassBase = 1000000;     // building POIs of the 3-D city
inline constexpr int32_t kPlainViewNoTestScale = 2000000;  // from here plain-view POI labels are not tested
inline constexpr int32_t kUnframedIconHeight = 12;

// Labels one POI found and projected by the caller: 0 handled (placed, replaced,
// dropped, or a second label of the same point), -7 list full, -10 no label
// style or class entry, -1 the class label style failed.
int tmq_gl_MakePoiLabel(TmqTileRenderer* renderer, const TmqTileView* view, int32_t classCode, int buildingFlag,
                        int32_t screenX, int32_t screenY, int32_t mapX, int32_t mapY, const char16_t* text);
// Labels the POIs of one map cell (POI layer 1) that show in a GL map window;
// with a corridor polyline (map points) and a corridor width of 0 or more only
// those near it. 0, or the error of the cell query.
int tmq_gl_AddWindowPoiLabels(TmqTileRenderer* renderer, int32_t cellId, int32_t corridorWidth,
                              const TmqMapPoint* corridor, int32_t corridorCount, int window);
// True when a kind-4 record of the POI list labels that map point.
bool tmq_tile_PoiLabelAt(const TmqTileRenderer* renderer, int32_t mapX, int32_t mapY);

// ---- Road labels of GL windows ----

inline constexpr int32_t kRouteRoadClassBase = 5000000;
inline constexpr int32_t kOtherRoadClassBase = 4000000;

// Places the name and the shield of one road of a GL window. The caller writes
// the name (with the road code) and the number into the scratch records, which
// are normally the free slots at the end of the road-name and shield lists;
// points are (x, y) map pairs. 0 handled, -1 no label style or the perspective
// band table removes the road.
int tmq_gl_PlaceRoadLabels(TmqTileRenderer* renderer, TmqDynaText* nameRecord, TmqDynaText* shieldRecord,
                           const int32_t* points, int count, int routeFlag, int window);

// ---- Drawing the label lists ----

struct TmqTileViewRect;
// Draws the lists of one window by the kind mask (4 POI labels, 8 perspective
// and building POI labels, 2 shields, 1 road names, 0x800 clears the drawn marks
// afterwards); placement is the window's placement rectangle and (mapX, mapY)
// the view's reference point at placement.
void tmq_tile_DrawWindowDynaText(TmqTileRenderer* renderer, int32_t mapX, int32_t mapY, const TmqTileView* view,
                                 const TmqTileViewRect& placement, uint32_t mask, int window);
// Draws one list with the records' boxes moved back by the offsets.
void tmq_tile_DrawDynaTextList(TmqTileRenderer* renderer, const TmqTileView* view, int list, const TmqDynaBox& clip,
                               int32_t xOffset, int32_t yOffset, uint32_t mask, int window);
// The same without offsets, always testing overlaps (the 2-D window render driver).
void tmq_tile_DrawDynaTextListClipped(TmqTileRenderer* renderer, int list, const TmqDynaBox& clip, uint32_t mask,
                                      int window);
// 1-based position (in its list) of the first record drawn in this pass whose box
// overlaps; 0 when none.
int tmq_tile_FindDrawnOverlap(const TmqTileRenderer* renderer, const TmqDynaBox& box, const TmqTileView* view,
                              int32_t xOffset, int32_t yOffset, uint32_t kinds);
// 1 when the text repeats a drawn label that outranks the record at index.
int tmq_tile_IsDuplicateDynaText(const TmqTileRenderer* renderer, const char16_t* text, int index, uint32_t mask);
void tmq_tile_DrawPoiDynaText(TmqTileRenderer* renderer, const TmqDynaText& record, const TmqDynaBox& box,
                              int32_t textOffset, int window);
// Frame-template drawers: the template is requested and the text position written;
// -1 when the text goes plain at the box's top-left.
int tmq_tile_DrawRoadNameOnFrame(TmqTileRenderer* renderer, const TmqDynaText& record, const TmqDynaBox& box,
                                 int window, int32_t* outX, int32_t* outY);
int tmq_tile_DrawPoiOnFrame(TmqTileRenderer* renderer, const TmqDynaText& record, const TmqDynaBox& box, int window,
                            int32_t* outX, int32_t* outY);
void tmq_tile_DrawShield(TmqTileRenderer* renderer, const TmqTileView* view, const TmqDynaText& record,
                         const TmqDynaBox& box, int window);

// ---- The lists of a frame ----

// Empties the lists for the builders of a frame of the view's window and ties
// them to that view.
void tmq_tile_StartFrameDynaText(TmqTileRenderer* renderer, const TmqTileView* view);
// The window draw preparation of a 2-D pass: with `keep` the lists are
// re-projected to the view (road names only with keepRoadNames), unless they
// were placed for another window; else they are emptied. Either way they are
// then the view's, for its road drawing to fill.
void tmq_tile_PrepareWindowDynaText(TmqTileRenderer* renderer, const TmqTileView* view, bool keep, int keepRoadNames);
// Whether the lists were placed for a view of this window with the view's
// scale, rotation, projection kind and day or night.
bool tmq_tile_DynaTextPlacedForLook(const TmqTileRenderer* renderer, const TmqTileView* view);
// A scripted run hears what the last preparation kept and what the road
// drawing placed since (a "dyna_road_pass" entry), whenever it changes.
void tmq_tile_JournalDynaRoadPass(const TmqTileRenderer* renderer, const TmqTileView* view);
// Draws the lists over the frame's picture in the window: the POI labels, then
// the perspective and building labels, the shields and the road names. Lists
// filled for another view (another centre, scale, rotation, pitch or projection)
// are emptied and nothing is drawn; with glFrameOnly so are lists a 2-D pass
// prepared (a GL window frame labels its roads itself). The number of labels
// drawn; a scripted run hears the counts and the drawn labels whenever they change.
int tmq_tile_DrawFrameDynaText(TmqTileRenderer* renderer, const TmqTileView* view, int window, bool glFrameOnly);
// Whether a window's frame draws its labels from the lists: perspective views
// always; flat views unless the label engine labels them (point data of the
// newer format while the label collection mode is 1).
bool tmq_tile_WindowLabelsFromLists(const TmqTileRenderer* renderer, const TmqTileView* view);
// The label collection of a drawn frame: the lists of the window's view drawn
// into the target window, when the frame takes its labels from them. 0; -8 a
// bad window; -3 a window without a prepared view.
int tmq_tile_CollectLabelsInWindow(TmqTileRenderer* renderer, int window, int target);
