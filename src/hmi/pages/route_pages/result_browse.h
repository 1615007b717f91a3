// The result browse page B01: one keyword-search result with sub-points of
// its own on the map, a list of the result and its sub-points beside it, a
// page of rows at a time, numbered badges in the list and on the map, and the
// actions that set a row (or the map centre after a drag) as destination,
// start or via point or add it to the address book.
#pragma once

#include <cstdint>
#include <string>

#include "hmi/pages/page_hooks.h"
#include "poi/module.h"
#include "poi/search_types.h"
#include "ui/model.h"
#include "util/geo_types.h"

// The result's sub-point count, name and area.
struct TmqResultBrowseDetail {
  int32_t subPoints = 0;
  const char16_t* name = nullptr;
  int32_t areaPoints = 0;
  const TmqMapPoint* area = nullptr;
};
inline constexpr int32_t kResultDetailComplete = 0, kResultDetailNotLoaded = 3;

// What the page asks of the POI module, the address book and the map; a
// null word answers "not available".
struct TmqResultBrowseServices {
  // Row 0 (the result) and row k (sub-point k-1): 0 filled.
  int32_t (*result)(int32_t index, TmqPoiResult* out, TmqPoiResultDetail* place);
  int32_t (*subPoint)(int32_t index, int32_t k, TmqPoiResult* out, TmqPoiResultDetail* place);
  // 0 complete, 3 when the sub-points are not loaded yet.
  int32_t (*detail)(int32_t index, TmqResultBrowseDetail* out);
  // Searches the sub-points again: the text around the point.
  void (*searchAgain)(const char16_t* text, const TmqMapPoint* centre);
  // Planning with a row's point: destination, start, via point.
  void (*planToPoint)(const TmqMapPoint* point, const char16_t* name);
  void (*planFromPoint)(const TmqMapPoint* point, const char16_t* name);
  void (*addViaPoint)(const TmqMapPoint* point, const char16_t* name);
  // 0 when the address-book entry was prepared and added.
  int32_t (*addToAddressBook)(const TmqMapPoint* point, const char16_t* name);
  // Map drawing: the view rectangle, map to screen (false: not visible),
  // a filled outlined polygon and a picture by its bottom-left corner.
  bool (*viewRect)(TmqMapRect* out);
  bool (*toScreen)(const TmqMapPoint& map, int32_t* x, int32_t* y);
  bool (*toMap)(int32_t x, int32_t y, TmqMapPoint* out);
  void (*drawPolygon)(void* window, const TmqMapPoint* points, int32_t count);
  void (*drawPicture)(void* window, uint32_t picture, int32_t x, int32_t y);
  bool (*pictureSize)(uint32_t picture, int32_t* width, int32_t* height);
  // The HMI's map drawing area (left, top, right, bottom); null: the screen.
  bool (*drawingArea)(int32_t* area);
  // The height of the sky band of the 3-D view at a scale level.
  int32_t (*skyBand)(int32_t scaleLevel);
  // The place text of the map's reference point, "place(city district)".
  bool (*placeText)(char16_t* out, int32_t units);
  // The location code of a point (0 filled).
  int32_t (*locationCode)(const TmqMapPoint& point, char* out, int32_t size);
};
TmqResultBrowseServices& tmq_hmi_ResultBrowseServices();

// The page's words (the input state's fields of the page).
struct TmqResultBrowseState {
  int16_t resultIndex = 0;
  uint32_t restoreFlags = 0;  // 1 centre, 2 browse mode, 4 view and scale, 8 view, 0x10 2-D scale
  int32_t saved2dScale = 0;
  TmqMapPoint savedCentre{};
  int32_t currentRow = 0;  // 0 the result, k sub-point k-1, -1 none
  int32_t savedBrowseMode = 0, savedScale = 0, savedView = 0;
  int32_t buttonSet = 0;  // 0 none, 1 first set, 2 second set
  TmqMapPoint movedCentre{};
  int32_t layoutMode = 1;  // 1 list, else code tip
  int32_t pageScale = 0;
  int32_t returnMarker = 0;
  char16_t searchText[64] = {};
  char16_t parentName[32] = {};
  int32_t rowCount = 1;
  int32_t firstRow = 0, rowsPerPage = 5;
  TmqUiHandle highlightedRow = nullptr;
  int32_t pagingState = 0;  // 0 single page, 1 first, 2 middle, 3 last
  // The point last handed to planning.
  TmqMapPoint startFromResult[2]{}, destinationFromResult[2]{}, viaFromResult{};
};
TmqResultBrowseState& tmq_hmi_ResultBrowseState();
void tmq_hmi_ResetResultBrowse();

// The list's texts.
std::u16string tmq_hmi_B01_FormatDistance(int32_t metres);
const char16_t* tmq_hmi_B01_DirectionText(uint32_t code);
// A sub-point's name with a leading parent name replaced by "..", within
// `units` (the name's room, the terminator included).
void tmq_hmi_B01_ShortenChildName(char16_t* name, int32_t units, const char16_t* parent);
// The badge picture of a row's position on the page.
uint32_t tmq_hmi_B01_BadgeBitmap(int32_t position);
// The row's point record, zero when there is no current row.
void tmq_hmi_B01_GetPoint(TmqPoiResult* out);
// The clipped area of the result in the view rectangle (at most `room`
// points); the number of points.
int32_t tmq_hmi_B01_ClipArea(const TmqMapPoint* area, int32_t count, const TmqMapRect& view, TmqMapPoint* out,
                             int32_t room);

TMQ_HMI_PAGE_HOOKS(B01);
TMQ_HMI_PAGE_DRAW_HOOKS(B01);
// After every map frame: the area and the badges while B01 is on top.
void tmq_hmi_B01_DrawMapMarkers(void* window);
int32_t tmq_hmi_B01_OnRowClick(int32_t row);

void tmq_hmi_JoinResultBrowse();
