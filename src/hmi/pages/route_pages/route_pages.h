// The route pages over the map: the route choice B03, the route overview and
// start page B04, the avoid-road confirmation B02 and the result browse page
// B01 with its list and map markers. They share one services record (what
// they ask of route planning, the avoided-roads and favourite-route stores,
// the map view and the page manager) and one state record (the words the
// openers and the pages exchange).
#pragma once

#include <cstdint>
#include <string>

#include "hmi/pages/page_hooks.h"
#include "rp/module.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "userdata/route.h"
#include "util/geo_types.h"

// Entries of the all-pages table.
inline constexpr int TMQ_B01_PAGE_ENTRY = 6;
inline constexpr int TMQ_B03_PAGE_ENTRY = 7;
inline constexpr int TMQ_B04_PAGE_ENTRY = 8;
inline constexpr int TMQ_B02_PAGE_ENTRY = 19;
// 'B', '0', '1' as one word: the result browse page's id while it is shown.
inline constexpr uint32_t TMQ_B01_PAGE_ID = 0x00423031;

// Route preferences and the four-route set.
inline constexpr int32_t kRoutePrefRecommended = 1, kRoutePrefHighway = 2, kRoutePrefShortest = 8,
                         kRoutePrefFewerHighways = 16, kRoutePrefAllFour = 27;

// What the pages ask of the engine's modules; a null word answers 0 (or the
// stated failure) and does nothing.
struct TmqRoutePageServices {
  // Route planning.
  int32_t (*routeFigures)(int32_t preference, int32_t* metres, int32_t* seconds);  // 0 filled
  int32_t (*routeFlagged)(int32_t preference);                                     // 1: the badge of that planned route
  int32_t (*selectRoute)(int32_t preference);  // guidance follows that planned route
  int32_t (*showRouteKind)(int32_t kind);      // the map shows that planned route (27 all four)
  int32_t (*planKind)();                       // the planner's kind word, 27 for the four-route set
  int32_t (*shownKind)();                      // the kind the map displays
  int32_t (*segmentCount)();                   // below 1: no route
  int32_t (*copyStart)(TmqPlanPoint* out);     // 0 filled
  int32_t (*copyDestination)(TmqPlanPoint* out);
  int32_t (*copyVia)(int32_t n, TmqPlanPoint* out);
  int32_t (*planRoute)(int32_t kind, int32_t flags, int32_t preference);  // 0, 126 or a message number
  int32_t (*checkRouteFollowUp)();                                        // above 0: the route passes closed roads
  void (*clearRecalcFlag)();
  void (*tellClosureNotAvoidable)();
  void (*rebuildRouteText)();
  void (*finishTrackAndShowMap)();
  int32_t (*restoreRoute)();  // drops the detour, the route before it comes back
  int32_t (*detourFigures)(int32_t* lengthDiff, int32_t* timeDiff, TmqMapRect* box, TmqMapPoint* centre);
  int32_t (*detourShown)();
  int32_t (*showDetour)(int32_t on);
  // The road just put on the avoided-road list drawn on the map (1) or not (0).
  int32_t (*showAvoidedRoad)(int32_t on);
  // Avoided-roads store.
  int32_t (*commitAvoidedRoad)();    // the pending road becomes an entry
  int32_t (*discardAvoidedRoads)();  // the pending roads go
  int32_t (*applyAvoidedRoads)();  // the list is applied and saved
  int32_t (*avoidedRoadCount)();
  int32_t (*deleteAvoidedRoad)(int32_t index);
  // Favourite-route store (new entries come first).
  int32_t (*favouriteCount)();
  int32_t (*readFavourite)(int32_t index, TmqRouteScheme* out);  // 0 filled
  int32_t (*addFavourite)(const TmqRouteScheme* scheme);         // 0 added
  int32_t (*deleteFavourite)(int32_t index);
  // Map view.
  int32_t (*setBrowseMode)(int32_t mode);
  int32_t (*getBrowseMode)();
  int32_t (*setViewKind)(int32_t kind);
  int32_t (*getViewKind)();
  int32_t (*setScaleLevel)(int32_t level);
  int32_t (*getScaleLevel)();
  int32_t (*getCenter)(int32_t type, int32_t* point);  // 0 vehicle, 1 browse, 2 map centre
  int32_t (*setCenter)(int32_t type, const int32_t* point);
  int32_t (*fitScaleLevel)(const int32_t* rect, int32_t width, int32_t height);
  void (*setMapArea)(int32_t width, int32_t height);  // 0, 0: the full screen
  void (*redrawMap)(int32_t a, int32_t b);
  // Pages and prompts.
  int32_t (*openPage)(const char* name);
  int32_t (*back)();
  int32_t (*home)();
  // The name of the page below the named page ("" none), its layout name
  // without ".lay".
  int32_t (*pageBelow)(const char* name, char* out, int32_t size);
  void (*speak)(const char16_t* sentence);
  void (*showTip)(const char16_t* text);
  const char16_t* (*text)(int32_t number);  // the string resource's text
  void (*saveSettings)();                   // the settings are marked for saving
  void (*refreshClock)();                   // the clock label of the page on top
  // Message boxes: the text number, the confirm and cancel handlers.
  void (*closureQuestion)(int32_t textNumber, void (*confirm)(), void (*cancel)());
  void (*messageBox)(int32_t textNumber, void (*onOk)());
};
TmqRoutePageServices& tmq_hmi_RoutePageServices();

// The words the openers and the route pages share.
struct TmqRoutePagesState {
  // Route choice B03.
  int32_t routeChoiceLayout = 1;  // 1 four-route panel with countdown, 2 compact panel
  int32_t routeChoiceCountdown = 0;
  uint32_t savedLabelColour = 0;
  uint8_t routeChoiceOrigin = 0;  // 1 opened from the map screen, 2 normal flow, 0 chosen
  uint8_t mapAreaFlags = 0;       // bit 0 narrowed for B03, bit 1 for B04, bit 7 hand over to B03
  uint8_t mapDrag = 0;            // 1 while the map is dragged
  // Route overview B04.
  int32_t startCountdown = 0;
  int32_t favouriteFlag = 0;
  int32_t favouriteIndex = -2;
  uint8_t viaPointsDropped = 0;
  uint32_t returnMarker = 0;  // the tag of the page that opened the next one
  // The route plan: 0 start, 1-5 via points, 6 destination, 7 the via point
  // waiting to be placed.
  TmqPlanPoint plan[10] = {};
  // Avoid-road confirmation B02.
  int32_t avoidOutcome = 0;  // 0 none yet, 1 Avoid, 2 Return
  int32_t savedScale = 0, savedView = 0;
  uint8_t roadQuestionSuppressed = 0, roadNameHint = 0;
};
TmqRoutePagesState& tmq_hmi_RoutePagesState();
// Empties the services and the state (tests).
void tmq_hmi_ResetRoutePages();

// Settings bytes the route pages read and write.
namespace route_set {
inline constexpr int kRouteChoicePrompt = 0;  // 0 this page, 1 ask before planning, 2 do not ask
inline constexpr int kRoutePreference = 1;    // 1, 2, 8, 16; 0 counts as 1
inline constexpr int kStartPrompt = 2;        // 0 the overview, 1 start at once
}  // namespace route_set

// The route figures as the choice and overview pages show them: "km" from
// 1000 m on, whole numbers above 100 and one decimal (truncated) otherwise;
// the time as hours and minutes, at least one minute. A length below 0 (no
// figures) reads "--".
std::u16string tmq_hmi_B03_FormatLength(int32_t metres);
std::u16string tmq_hmi_B03_FormatTime(int32_t seconds);
// A route's time as the choice and the overview show it: "--" while the route
// has no figures (its length or time below 0).
std::u16string tmq_hmi_B03_RouteTimeText(int32_t metres, int32_t seconds);
// The page tag of a layout name as one word (its first four bytes).
uint32_t tmq_hmi_PageTagWord(const char* layout);

// ---- route choice B03 ----
TMQ_HMI_PAGE_HOOKS(B03);
TMQ_HMI_PAGE_DRAW_HOOKS(B03);
void tmq_hmi_B03_ShowRouteFigures();
void tmq_hmi_B03_OnCountdownTimer();
void tmq_hmi_B03_OnClosureAvoid();
void tmq_hmi_B03_OnClosureKeep();
void tmq_hmi_B03_OnReplanFailedOk();

// ---- route overview B04 ----
TMQ_HMI_PAGE_HOOKS(B04);
TMQ_HMI_PAGE_DRAW_HOOKS(B04);
void tmq_hmi_B04_OnCountdownTimer();
// The index of the current route in the favourite-route store; not found:
// with `add` it is added (-1, or -2 when the store refuses it), else -2.
int32_t tmq_hmi_B04_FindFavourite(const char16_t* name, int32_t add);
// The preference's words on the overview ("" for other values).
const char16_t* tmq_hmi_RoutePreferenceName(int32_t preference);

// ---- avoid-road confirmation B02 ----
TMQ_HMI_PAGE_HOOKS(B02);
TMQ_HMI_PAGE_DRAW_HOOKS(B02);
// The time and length changes of the detour as the page shows and speaks them.
std::u16string tmq_hmi_B02_FormatTimeChange(int32_t seconds);
void tmq_hmi_B02_FormatLengthChange(int32_t metres, std::u16string* label, std::u16string* sentence);

// Gives the all-pages table entries of B01, B02, B03 and B04 their handlers
// and fills the services the engine modules serve.
void tmq_hmi_JoinRoutePages();
