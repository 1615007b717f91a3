// The parking page B06: the parking lots around the route's destination in
// a paged list beside the map and as numbered markers on it; choosing a lot
// centres the map on it and offers the actions of the result pages.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/browse_pages/result_list.h"
#include "hmi/pages/page_hooks.h"
#include "ui/model.h"

inline constexpr int TMQ_B06_PAGE_ENTRY = 10;
inline constexpr uint32_t TMQ_B06_PAGE_ID = 4337718;  // 'B', '0' and '6' packed into one word

enum : int32_t {
  kB06Return = 1,
  kB06Exit = 2,
  kB06Started = 3,
  kB06AddrBook = 4,
  kB06Passed = 5,
  kB06More = 6,
  kB06SetAs = 7,
};
inline constexpr uint32_t kB06ResultList = 2012276;

// Bits of the do-not-restore mask.
enum : uint32_t {
  kB06KeepCentre = browse::kListKeepCentre,
  kB06KeepBrowseMode = browse::kListKeepBrowseMode,
  kB06KeepScale = browse::kListKeepScale,
  kB06KeepViewKind = browse::kListKeepViewKind,
  kB06Keep2dLevel = browse::kListKeep2dLevel,
};

struct TmqParkingPage {
  uint32_t keepMask;  // the parts of the map view not put back on exit
  int32_t level2d;
  int32_t searchCentre[2];
  int32_t selected;  // -1 none
  int32_t savedBrowseMode;
  uint32_t flags;  // bit 0: parking near the destination
  int32_t savedScaleLevel;
  int32_t savedViewKind;
  int32_t detailMode;  // 0 none, 1 a lot chosen, 2 more actions
  int32_t cursor[2];   // the remembered cursor, {0, 0} none
};
TmqParkingPage& tmq_hmi_B06_State();

TMQ_HMI_PAGE_HOOKS(B06);
TMQ_HMI_PAGE_DRAW_HOOKS(B06);
TMQ_HMI_MAP_GESTURE_HOOKS(B06);

void tmq_hmi_B06_SetDetailMode(int32_t mode);
int32_t tmq_hmi_B06_GetResultCount();
int32_t tmq_hmi_B06_DrawResultItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_B06_OnResultClick(int32_t index);
void tmq_hmi_B06_UpdatePriorNext();
void tmq_hmi_B06_FitMapToResults();
// Draws the markers of the current list page while B06 is on top.
void tmq_hmi_B06_DrawResultMarkers(int32_t window);

// "%dm" below 1000 m, else "%d.%dkm" with the tenths truncated.
void tmq_hmi_B06_DistanceText(int32_t metres, char16_t* out, int32_t units);
// The compass word of a direction code 1..8, empty for other codes.
const char16_t* tmq_hmi_B06_DirectionText(int32_t code);
// The number marker of a row's place on its list page.
uint32_t tmq_hmi_B06_MarkerPicture(int32_t place);
void tmq_hmi_JoinParkingPage();
