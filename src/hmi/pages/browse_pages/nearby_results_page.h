// The nearby results page B4: a nearby search by category or keyword, its
// results in a paged list beside the map and as numbered markers on it, the
// map fitted to the search point and the results of the list page; choosing
// a result centres the map on it and offers the actions of the result pages.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/browse_pages/result_list.h"
#include "hmi/pages/page_hooks.h"
#include "poi/search_types.h"
#include "ui/model.h"

inline constexpr int TMQ_B4_PAGE_ENTRY = 13;
inline constexpr uint32_t TMQ_B4_PAGE_ID = 16948;  // 'B' and '4' packed into 16 bits

enum : int32_t {
  kB4Return = 1,
  kB4Exit = 2,
  kB4Prior = 3,
  kB4Next = 4,
  kB4Started = 5,
  kB4AddrBook = 6,
  kB4Passed = 7,
  kB4More = 8,
  kB4SetAs = 9,
};

// Bits of the do-not-restore mask.
enum : uint32_t {
  kB4KeepCentre = browse::kListKeepCentre,
  kB4KeepBrowseMode = browse::kListKeepBrowseMode,
  kB4KeepScale = browse::kListKeepScale,
  kB4KeepViewKind = browse::kListKeepViewKind,
  kB4Keep2dLevel = browse::kListKeep2dLevel,
};
// Bits of the page's flags.
enum : uint32_t { kB4ParkingNearDestination = 1u << 0, kB4OwnCategoryTitle = 1u << 1 };

// The saved map view and the page's selection, in the order the result
// pages keep them.
struct TmqNearbyResultsPage {
  uint32_t keepMask;  // the parts of the map view not put back on exit
  int32_t level2d;    // the scale level of the 2-D north-up view
  int32_t searchCentre[2];
  int32_t selected;  // -1 none
  int32_t savedBrowseMode;
  uint32_t flags;
  int32_t savedScaleLevel;
  int32_t savedViewKind;
  int32_t detailMode;  // 0 none, 1 a result chosen, 2 more actions
  int32_t cursor[2];   // the remembered cursor, {0, 0} none
  // Not part of the saved view.
  TmqUiHandle currentRow;  // the highlighted row widget
  int32_t lastCode;        // the category code searched last
  int32_t pagePosition;    // 0 only page, 1 first, 2 middle, 3 last of several
};
TmqNearbyResultsPage& tmq_hmi_B4_State();

TMQ_HMI_PAGE_HOOKS(B4);
TMQ_HMI_PAGE_DRAW_HOOKS(B4);
int tmq_hmi_B4_OnBrowseTap(const TmqPoint16* point);
int tmq_hmi_B4_OnTouch(const TmqUiEvent* event);
int tmq_hmi_B4_OnDragStart(int kind);
int tmq_hmi_B4_OnDragEnd(int zero, int a, int b, int c);

// The selected result for the page-point query (zeros when none).
TmqPoiResult tmq_hmi_B4_GetPoint();
// The nearby search by the chosen category (also run for the parking page):
// the number of results.
int32_t tmq_hmi_B4_SearchByCategory();
int32_t tmq_hmi_B4_SearchByKeyword(const char16_t* keyword);
// The category-list hook of the car-repair search: the repair classes, then
// the add-on class table, never more than `capacity` codes.
int32_t tmq_hmi_B4_RepairClassFilter(int32_t* out, int32_t* count, int32_t capacity);
void tmq_hmi_B4_GetSearchCentre(int32_t* point);
void tmq_hmi_B4_ShowTitle();
void tmq_hmi_B4_SetDetailMode(int32_t mode);
int32_t tmq_hmi_B4_GetResultCount();
int32_t tmq_hmi_B4_DrawResultItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_B4_OnResultClick(int32_t index);
void tmq_hmi_B4_OnListPage(int32_t page, int32_t pages);
void tmq_hmi_B4_UpdatePriorNext();
void tmq_hmi_B4_FitMapToResults();
void tmq_hmi_B4_DrawResultMarkers(int32_t window);
void tmq_hmi_JoinNearbyResultsPage();
