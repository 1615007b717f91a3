// The browse result point page B3: one item of the result set a search page
// left behind, on the map with its name and location code; the driver steps
// through the set and uses the item (or the point the map was dragged to).
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/page_hooks.h"
#include "poi/search_types.h"
#include "ui/model.h"

inline constexpr int TMQ_B3_PAGE_ENTRY = 12;

enum : int32_t {
  kB3Started = 0,
  kB3AddrBook = 1,
  kB3Started1 = 2,
  kB3AddrBook1 = 3,
  kB3Passed = 4,
  kB3Avoided = 5,
  kB3Return = 6,
  kB3Exit = 7,
  kB3Prior = 8,
  kB3Next = 9,
  kB3NearBy = 10,
  kB3More = 11,
  kB3SetAs = 12,
  kB3SetAs1 = 13,
  kB3SetAs2 = 14,
};

// Plug-in hooks asked before the page's own item sources: 0 = handled.
inline constexpr int32_t kB3HookItemCount = 63, kB3HookItem = 49;
using TmqB3CountHook = int32_t (*)(int32_t* count);
using TmqB3ItemHook = int32_t (*)(int32_t index, TmqPoiResult* out);

struct TmqResultPointPage {
  int32_t savedScaleLevel;
  int32_t savedViewKind;
  int16_t savedItemIndex;
  uint8_t savedSearchKind;
  // The last destination chosen from a result: its position and access point.
  int32_t lastDestination[4];
};
TmqResultPointPage& tmq_hmi_B3_State();

TMQ_HMI_PAGE_HOOKS(B3);
TMQ_HMI_PAGE_DRAW_HOOKS(B3);
TMQ_HMI_MAP_GESTURE_HOOKS(B3);
// The items of the set named by the search kind, and the current one (an
// empty record outside the set).
int32_t tmq_hmi_B3_GetItemCount();
TmqPoiResult tmq_hmi_B3_GetPoint();
// Centres the map on the current item (kept where it is for an item without
// a position or a point from the map), enables `btnPrior` and `btnNext` by
// the index and the count, and fills the item tip.
void tmq_hmi_B3_CentreOnItem();
void tmq_hmi_B3_UpdatePriorNext();
void tmq_hmi_B3_ShowPointTip();
// The index one step back (never below 0) or on (never past the last item).
int16_t tmq_hmi_B3_PriorIndex(int16_t index);
int16_t tmq_hmi_B3_NextIndex(int16_t index);
void tmq_hmi_JoinResultPointPage();
