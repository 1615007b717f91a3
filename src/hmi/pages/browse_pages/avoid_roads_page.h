// The avoidable-roads page B9: steps through the roads of the route the
// avoid list offers, one at a time, each highlighted and fitted on the map;
// the shown road can be avoided at once (a planning around it, then the
// detour confirmation) or the avoid list managed. The map does not move
// under touches while the page is shown.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/page_hooks.h"
#include "ui/model.h"

inline constexpr int TMQ_B9_PAGE_ENTRY = 18;

enum : int32_t { kB9Return = 0, kB9Prior = 1, kB9Next = 2, kB9AvoidedManage = 3, kB9SetAs = 4 };

// Results of an avoid-list read.
inline constexpr int32_t kAvoidEntryFirst = 61, kAvoidEntryLast = 62, kAvoidEntryOther = 0;
inline constexpr int32_t kAvoidListFull = 37;
// Flags of an avoid-list entry.
enum : uint32_t { kAvoidEntryShown = 1u << 1, kAvoidEntryChosen = 1u << 2 };
inline constexpr int kAvoidEntryKindShift = 3;
inline constexpr uint32_t kAvoidEntryKindMask = 0xFFu << kAvoidEntryKindShift;

struct TmqAvoidRoadsPage {
  int32_t index;  // the entry shown, from 0
  int32_t savedScaleLevel;
  int32_t savedViewKind;
  int32_t savedCentre[2];
};
TmqAvoidRoadsPage& tmq_hmi_B9_State();

TMQ_HMI_PAGE_HOOKS(B9);
TMQ_HMI_PAGE_DRAW_HOOKS(B9);
// Consumes every touch: the map is not dragged under this page.
int tmq_hmi_B9_OnTouch(const TmqUiEvent* event);
// Shows the previous (-1), the first (0) or the next (+1) entry.
void tmq_hmi_B9_ShowEntry(int32_t step);
void tmq_hmi_JoinAvoidRoadsPage();
