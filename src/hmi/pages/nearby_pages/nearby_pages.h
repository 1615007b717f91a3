// The nearby pages: the category page N (the entry of the nearby search),
// the search range page N1, the POI type list page N2, and the result tip
// that several map and result pages show after an action. N and N2 hand the
// chosen category to the nearby results page B4, which runs the search.
//
// The pages keep what they share in one state record and reach the other
// modules through one services record; a null service answers 0 (or "not
// found") or does nothing, so a page without a module still opens and closes.
#pragma once

#include <cstdint>

#include "hmi/pages/page_hooks.h"
#include "ui/model.h"

// Page-table entries of the nearby pages.
enum : int { kNearbyEntryN = 84, kNearbyEntryN1 = 85, kNearbyEntryN2 = 86 };

// Page ids: the characters of the page names packed ("N", "N1", "N2").
inline constexpr uint32_t kNearbyPageIdN = 78, kNearbyPageIdN1 = 20017, kNearbyPageIdN2 = 20018;

// The nearby search range byte of the settings record: 0 near the car (near
// the browse cursor while browsing), 1 near the destination, 2 along the route.
inline constexpr int32_t kNearbyRangeAround = 0, kNearbyRangeDestination = 1, kNearbyRangeRoute = 2;
// The ask-for-range byte: 1 the nearby pages open N1 first; N adds this mark
// before it opens N1 so that N1 hides its check box.
inline constexpr uint8_t kNearbyFromNMark = 10;

// The result tip: its timer and period.
inline constexpr uintptr_t kResultTipTimer = 28;
inline constexpr uint32_t kResultTipMs = 2000;

// A POI category record of the category tables and of a type search: its
// code, level, child count, parent and name (always terminated).
inline constexpr int kNearbyNameUnits = 32;
struct TmqNearbyClassEntry {
  int32_t code;
  int16_t level;
  int16_t childCount;
  int32_t parent;
  char16_t name[kNearbyNameUnits];
};

// The destination plan point as the route module hands it out.
inline constexpr int kNearbyPlanNameUnits = 20;
struct TmqNearbyPlanPoint {
  int32_t x, y;
  char16_t name[kNearbyPlanNameUnits];
};

// What the nearby pages keep between their handlers.
struct TmqNearbyPagesState {
  int32_t classPage = 0;       // N2: the shown page of six class buttons
  int32_t chosenClass = 0;     // N2: the chosen top-level class
  int32_t chosenTypeCode = 0;  // N2: the type last opened from the list
  int32_t typesFound = 0;      // N2: the item count of the type list
  uint32_t normalColour = 0;   // N2: the class buttons' normal text colour
  uint8_t typedTextReset = 0;  // set by N2; the city list clears its text when it sees it
  uint8_t pressImage = 0;      // N1: 1 while the range background shows a press
};
TmqNearbyPagesState& tmq_hmi_NearbyPagesState();

struct TmqNearbyPagesServices {
  // ---- pages ----
  int32_t (*openPage)(const char* name);  // 1 opened
  void (*setTransition)(int32_t kind);
  void (*playTransition)();
  void (*goBack)();
  void (*goHome)();
  int32_t (*pollInput)(TmqUiEvent* out);  // the lists' input reader
  // ---- the settings record ----
  void (*saveSettings)();      // written at once
  void (*saveListParams)();    // the list part of the parameter file
  void (*markSettingsDirty)();  // saved with the next deferred save
  // ---- route planning and the map view ----
  int32_t (*segmentCount)();
  int32_t (*destination)(TmqNearbyPlanPoint* out);  // 0 filled
  int32_t (*browseMode)();
  int32_t (*mapCentre)(int32_t* point);  // the centre by the browse mode; 0 filled
  // ---- the POI category tables and the type search ----
  void (*selectCategoryTable)(int32_t table);  // 1 the first add-on table, 2 the second
  // The entries of the active table: all (kind 0) or the top-level classes (kind 1).
  int32_t (*categoryCount)(int32_t kind);
  // Entry `index` of the active table's kind-1 list (table flag 1), or of
  // the last type search (table flag 0); 0 filled.
  int32_t (*categoryEntry)(int32_t tableFlag, int32_t kind, int32_t index, TmqNearbyClassEntry* out);
  // The POI types below the class found around the point or along the route
  // ahead: their number (0 or below: none).
  int32_t (*searchTypesNear)(int32_t code, const int32_t* point, int32_t radius);
  int32_t (*searchTypesAlongRoute)(int32_t code, int32_t width, int32_t length);
  // Draws a POI type's icon into its image box, whose image reference holds
  // the type's code.
  int32_t (*classIcon)(TmqUiHandle image);
  // ---- the result tip ----
  bool (*startupComplete)();
};
TmqNearbyPagesServices& tmq_hmi_NearbyPagesServices();
// Drops every service and clears the state.
void tmq_hmi_ResetNearbyPages();

// The settings' nearby search range (0, 1, 2) and ask-for-range byte.
int32_t tmq_hmi_NearbyRange();
void tmq_hmi_SetNearbyRange(int32_t range);
uint8_t tmq_hmi_AskForRange();
void tmq_hmi_SetAskForRange(uint8_t value);

// ---- the result tip ----
void tmq_hmi_SetResultTipText(const char16_t* text);
// Without an event: shows or hides the tip and (re)starts its timer; with a
// press event: hides a shown tip; with any other event: restarts the timer.
void tmq_hmi_ToggleResultTip(const TmqUiEvent* event, int32_t show);
void tmq_hmi_RestartResultTipTimer();
void tmq_hmi_OnResultTipTimer();
// Whether the page on top is one of the pages that carry the tip.
bool tmq_hmi_ResultTipPage();

// ---- N ----
TMQ_HMI_PAGE_HOOKS(N);
void tmq_hmi_N_OnExit(TmqUiHandle page);
void tmq_hmi_N_ShowRange();
void tmq_hmi_N_ShowSiteNames();

// ---- N1 ----
TMQ_HMI_PAGE_HOOKS(N1);
int32_t tmq_hmi_N1_OnInput(TmqUiHandle page, const TmqUiEvent* event);
void tmq_hmi_N1_OnExit(TmqUiHandle page);
void tmq_hmi_N1_SetupWidgets(TmqUiHandle page);
// N1's mark in the return marker word: the first four bytes of "N1.lay".
uint32_t tmq_hmi_N1_Marker();

// ---- N2 ----
TMQ_HMI_PAGE_HOOKS(N2);
void tmq_hmi_N2_OnExit(TmqUiHandle page);
int32_t tmq_hmi_N2_ClassCount();
void tmq_hmi_N2_FillClassButtons(int32_t page);
void tmq_hmi_N2_UpdatePaging();
void tmq_hmi_N2_HighlightClass(uint32_t buttonId);
int32_t tmq_hmi_N2_SearchTypes();
int32_t tmq_hmi_N2_GetTypeCount();
int32_t tmq_hmi_N2_DrawTypeItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_N2_OpenType(int32_t index);

// The pages' entries of the all-pages table (handlers only).
void tmq_hmi_JoinNearbyPageHandlers();
// Fills the services from the engine's modules, gives the nearby results
// page its range and category sources and the main window its tip hook,
// then joins the handlers.
void tmq_hmi_JoinNearbyPages();
