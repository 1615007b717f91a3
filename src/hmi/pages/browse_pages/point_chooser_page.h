// The point chooser B7: another page obtains a point from the map. The page
// steps through the caller's item set (or shows the map itself) and hands
// the point under the map centre to the caller's chooser callback.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/page_hooks.h"
#include "poi/search_types.h"
#include "ui/model.h"

inline constexpr int TMQ_B7_PAGE_ENTRY = 16;

enum : int32_t { kB7Return = 1, kB7Exit = 2, kB7SetAs = 3, kB7Prior = 4, kB7Next = 5, kB7NearBy = 6 };

struct TmqPointChooserPage {
  int16_t savedItemIndex;
  int32_t savedViewKind;
  int32_t savedScaleLevel;
};
TmqPointChooserPage& tmq_hmi_B7_State();

TMQ_HMI_PAGE_HOOKS(B7);
TMQ_HMI_PAGE_DRAW_HOOKS(B7);
int tmq_hmi_B7_OnBrowseTap(const TmqPoint16* point);
int tmq_hmi_B7_OnDragStart(int kind);
int tmq_hmi_B7_OnDragEnd(int zero, int a, int b, int c);
// The record handed to the chooser: the browse centre, named by the item
// when the item lies exactly there and has a name, else by the place there.
TmqPoiResult tmq_hmi_B7_ChosenPoint();
void tmq_hmi_B7_UpdateButtons();
void tmq_hmi_JoinPointChooserPage();
