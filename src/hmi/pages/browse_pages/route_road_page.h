// The route road page B6: the maneuver items of the planned route shown one
// at a time on the map, starting at the item chosen in the route detail
// list; from any point on the map it offers the result actions and the
// nearby search. After a planning started here succeeds, coming back to
// the page returns to the home page.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/page_hooks.h"
#include "poi/search_types.h"
#include "ui/model.h"

inline constexpr int TMQ_B6_PAGE_ENTRY = 15;

enum : int32_t {
  kB6Return = 1,
  kB6Exit = 2,
  kB6Started = 3,
  kB6AddrBook = 4,
  kB6Started1 = 5,
  kB6AddrBook1 = 6,
  kB6Passed = 7,
  kB6Prior = 8,
  kB6Next = 9,
  kB6NearBy = 10,
  kB6More = 11,
  kB6SetAs1 = 12,
  kB6SetAs2 = 13,
};

struct TmqRouteRoadPage {
  int32_t index;        // the maneuver item shown
  int32_t planStarted;  // 1 after a start, via or destination action
  int32_t savedViewKind;
  int32_t savedScaleLevel;
};
TmqRouteRoadPage& tmq_hmi_B6_State();

TMQ_HMI_PAGE_HOOKS(B6);
TMQ_HMI_PAGE_DRAW_HOOKS(B6);
int tmq_hmi_B6_OnBrowseTap(const TmqPoint16* point);
int tmq_hmi_B6_OnTouch(const TmqUiEvent* event);
int tmq_hmi_B6_OnDragStart(int kind);
int tmq_hmi_B6_OnDragEnd(int zero, int a, int b, int c);

// The shown item as a point: its position and its texts joined, a side road
// marked as such (zeros without an item).
TmqPoiResult tmq_hmi_B6_GetPoint();
void tmq_hmi_B6_CentreOnItem();
void tmq_hmi_B6_UpdatePrevNext();
void tmq_hmi_JoinRouteRoadPage();
