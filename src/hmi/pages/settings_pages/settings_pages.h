// The settings pages: the settings menu M7 with its four tabs, the value list
// M71 of one settings item, the POI display categories M70, the value dialogs
// M711 (custom day period), M73 (volume), M75 (route preference used without
// asking), the overspeed list M76, and the text input page M9 that other
// pages open to edit a name.
//
// The rows come from the settings model (hmi/settings/settings_menu.h); the
// pages keep their working values in one state record and reach the engine's
// modules through one services record. A null service answers 0 or does
// nothing, so a page without its module still opens and closes.
#pragma once

#include <cstdint>
#include <string>

#include "hmi/pages/page_hooks.h"
#include "hmi/settings/settings_menu.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "userdata/avoid.h"
#include "userdata/camera.h"

// Page-table entries.
enum : int {
  kSetEntryM7 = 72,
  kSetEntryM70 = 73,
  kSetEntryM71 = 74,
  kSetEntryM711 = 75,
  kSetEntryM73 = 76,
  kSetEntryM75 = 77,
  kSetEntryM76 = 78,
  kSetEntryM8 = 79,
  kSetEntryM81 = 80,
  kSetEntryM6 = 65,
  kSetEntryM60 = 66,
  kSetEntryM61 = 67,
  kSetEntryM62 = 68,
  kSetEntryM63 = 69,
  kSetEntryM631 = 70,
  kSetEntryM64 = 71,
  kSetEntryM9 = 81,
};

// Row pictures of M7 and M71.
enum : uint32_t {
  kSetPicCheckOn = 63010,
  kSetPicCheckOff = 63020,
  kSetPicOpens = 63030,
  kSetPicRadioOn = 55320,
  kSetPicRadioOff = 55330,
};

// The fields of an avoided-roads entry the avoided-roads page reads.
namespace hmi_avoid_entry {
inline constexpr size_t kTextA = avoid_entry::kPrevNumber;  // 8 UTF-16 characters
inline constexpr size_t kTextB = avoid_entry::kPrevName;    // 20 characters
inline constexpr size_t kNumber = avoid_entry::kNumber;     // 8 characters
inline constexpr size_t kName = avoid_entry::kName;         // 20 characters
inline constexpr size_t kTextC = avoid_entry::kPrevMore;    // the exit's direction, 20 characters
inline constexpr size_t kSignNames = avoid_entry::kMore;    // 3 x 20 characters
inline constexpr size_t kSignWord = avoid_entry::kNameCounts;
inline constexpr size_t kDistance = avoid_entry::kDistance;
inline constexpr size_t kFlags = avoid_entry::kFlags;
inline constexpr uint32_t kExitRoad = 1u << 0;
inline constexpr int kRoadKindShift = 11;  // 1 side road
inline constexpr int kSourceShift = 13;    // 2 added by hand
inline constexpr uint32_t kSideRoad = 1, kSourceByHand = 2;
}  // namespace hmi_avoid_entry
inline constexpr int32_t kSetMarks = 500;
inline constexpr size_t kSetAvoidEntrySize = kAvoidEntrySize;

// A POI display category as M70 lists it.
struct TmqSetPoiCategory {
  int32_t classId;
  int32_t shown;
  uint32_t picture;
  char16_t name[32];
};

// The text-input request an opener leaves for M9: its tag, the callback that
// takes the finished text (0 accepts, non-zero keeps M9 open) and the text
// before editing (at most 21 characters).
inline constexpr int32_t kTextInputChars = 21;
struct TmqTextInputRequest {
  int32_t kind;
  int32_t (*onDone)(const char16_t* text, void* inputState);
  char16_t initial[kTextInputChars + 1];
};

// The exits-ahead page's view: scroll level, first exit of the lowest slot,
// slot count, the three check marks, the change count, the front and after
// flags and the number of exits copied into the mark array.
struct TmqSetExitsState {
  int32_t level, first, slots;
  uint8_t marks[3];
  int32_t changes, front, after, taken;
};

// What the settings pages keep between handlers.
struct TmqSettingsPagesState {
  int32_t scheme = 3;  // machine scheme of the build (3: D003G004)
  uint8_t styleChanged;  // the driver chose another display style this run
  // M70
  int32_t poiCount, poiShown;
  uint8_t poiAllShown;
  // M711: day start, night start
  int32_t dayHour, dayMinute, nightHour, nightMinute;
  // M73
  int32_t pendingVolume, pendingMute;
  // M75
  int32_t pendingPreference;
  // M76: road class option, lowest speed, speed rows, switch, limit
  int32_t overspeedOption, lowestSpeed, speedRows, overspeedSwitch, overspeedLimit;
  // M9
  TmqTextInputRequest request;
  char16_t input[kTextInputChars + 1];
  int32_t cursor;
  // The list pages' marks (one byte a row), M8's shown rows and whether M8
  // lies over the exits page.
  uint8_t marks[kSetMarks];
  int32_t avoidShown, avoidFromExits;
  TmqSetExitsState exits;
  // The alert point being edited: the work record, its index (-1 none, the
  // count for a new point), the map-browse mode handed to the map pages.
  TmqUserCamera camera;
  int16_t cameraIndex = -1, cameraRow;
  uint8_t browseMode, mapPreview;
  int32_t scrollingRow = -1;
  int32_t allMarked, pointCount, markedCount;  // M60
  // M61's saved map view.
  int32_t viewSaved, savedScale, savedView, saved2dScale, savedBrowse, savedX, savedY;
  // M62, M63, M631.
  int32_t kindRow, speed, distanceStep;
  // The search-page hooks M6 sets before opening the keyword search.
  int32_t (*mapHook)();
  int32_t (*resultHook)(const TmqUserCamera* point);
  void (*widgetHook)(const char* name);
};
TmqSettingsPagesState& tmq_hmi_SettingsPagesState();

struct TmqSettingsPagesServices {
  const char16_t* (*loadString)(int32_t number);  // HMI text n
  void (*saveParams)(uint32_t parts);             // tmq_hmi_SaveNaviParams
  // The data deletion of item 16, one step each in its order.
  void (*clearOftenUsed)();
  void (*clearTrackTable)();
  void (*clearHistoryPositions)();
  void (*clearAddressBook)();
  void (*clearHistoryTracks)();
  void (*clearUserCameras)();
  void (*clearRouteFiles)();
  void (*eventHook)(int32_t event, int32_t value);
  // The settings reset of item 17.
  void (*clearRoutePoints)();
  void (*prepareAvoidRoads)();
  int32_t (*routePointCount)();  // route module slot 19
  void (*cancelRoute)();         // slot 5
  void (*broadcastState)(int32_t event);
  void (*saveRouteParams)();     // slot 37
  void (*closeRecordingTrack)();  // the current track's bit 14 cleared and handed to recording
  int32_t (*refreshDayNight)();
  void (*resetSettings)();
  int32_t (*installedStyles)();
  // M71
  void (*redrawMapAll)();
  // M70
  int32_t (*rebuildPoiCategories)();
  int32_t (*poiCategory)(int32_t index, TmqSetPoiCategory* out);  // 0 filled
  void (*setPoiCategoryState)(int32_t index, int32_t state);
  int32_t (*listShownPoiClasses)(uint32_t* classes, int32_t capacity);  // the count
  int32_t (*poiClassLevel)(uint32_t classId);
  int32_t (*poiSubClasses)(uint32_t classId, uint32_t* out, int32_t capacity);  // the count
  void (*setShownPoiClasses)(const uint32_t* classes, int32_t count);
  void (*drawPoiPicture)(uint32_t picture, const TmqUiRect* rect);
  // M73
  void (*setMute)(int32_t mute);
  void (*setVolume)(int32_t volume);
  void (*playClick)();
  // M75
  int32_t (*planRoute)(int32_t kind, int32_t flags, int32_t preference);
  // M8: the avoided-roads store and the re-plan around it
  int32_t (*avoidCount)();
  int32_t (*avoidEntry)(int32_t index, uint8_t* entry);  // 0 read
  void (*avoidDelete)(int32_t index);
  void (*avoidSave)();
  void (*clearRecalcFlag)();
  void (*rebuildRoutePrompt)();
  void (*tellClosureNotAvoidable)();
  // M81: the exits ahead on the route (the avoided-roads store's route exits).
  int32_t (*routeExit)(int32_t index, uint8_t* entry);             // 0, '=', '>', '%', '/' or a failure
  int32_t (*setRouteExit)(int32_t index, const uint8_t* entry);    // 0, or 37 when the store is full
  void (*rebuildExits)();
  // The exits marked avoided become pending avoided roads before the plan
  // around them (the detour page keeps or drops them); a failed plan drops them.
  void (*pendRouteExits)();
  void (*discardPendingRoads)();
  int32_t (*fitChars)(const char16_t* text, int32_t length);       // characters the slot's first line takes
  void (*drawRoadSign)(const char16_t* number, const TmqUiRect* rect);
  void (*killUiTimer)();
  // The alert points (the user-camera store) and the map view beside them.
  int32_t (*camCount)();
  int32_t (*camGet)(int32_t index, TmqUserCamera* out);  // 0, 22 for a bad index
  int32_t (*camUpdate)(int32_t index, const TmqUserCamera* point);
  void (*camAdd)(const TmqUserCamera* point);
  void (*camDelete)(int32_t index);
  void (*camSave)();
  int32_t (*camFindByName)(const char16_t* name);            // index or -1
  int32_t (*camFindByPosition)(int32_t x, int32_t y);        // within 50 m: index or -1
  void (*describePosition)(int32_t x, int32_t y, char16_t* out, int32_t capacity);
  int32_t (*openPage)(const char* name);                      // a page outside this room
  int32_t (*browseMode)();
  void (*setBrowseMode)(int32_t mode);
  void (*centre)(int32_t type, int32_t* x, int32_t* y);
  void (*setCentre)(int32_t type, int32_t x, int32_t y);
  int32_t (*scaleLevel)();
  void (*setScaleLevel)(int32_t level);
  int32_t (*viewKind)();
  void (*setViewKind)(int32_t kind);
  void (*backToPage)(const char* name);
  // M9: the search pages' keyboards
  int32_t (*handleKeyboardKey)(TmqUiHandle widget);  // 0 when the key was the keyboard's
};
TmqSettingsPagesServices& tmq_hmi_SettingsPagesServices();
void tmq_hmi_ResetSettingsPages();

// Gives the all-pages table entries their handlers and the services and the
// settings model their modules.
void tmq_hmi_JoinSettingsPages();
// The handlers alone.
void tmq_hmi_JoinSettingsPageHandlers();

// ---- M7 ----
TMQ_HMI_PAGE_HOOKS(M7);
void tmq_hmi_M7_OnExit(TmqUiHandle page);
int32_t tmq_hmi_M7_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M7_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_DeleteUserData(TmqUiHandle button);
int32_t tmq_hmi_InitialiseAllSettings(TmqUiHandle button);
// The list M7 shows for the current group: "lstSystemList1" below 6 rows.
const char* tmq_hmi_M7_ListName();

// ---- M71 ----
TMQ_HMI_PAGE_HOOKS(M71);
void tmq_hmi_M71_OnExit(TmqUiHandle page);
int32_t tmq_hmi_M71_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M71_OnListItem(TmqUiHandle list, TmqUiHandle row, int32_t index);

// ---- M70 ----
void tmq_hmi_M70_OnInit(TmqUiHandle page);
void tmq_hmi_M70_OnExit(TmqUiHandle page);
int32_t tmq_hmi_M70_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M70_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M70_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index);

// ---- value dialogs ----
void tmq_hmi_JoinValueDialogs();
void tmq_hmi_JoinOverspeedPage();
void tmq_hmi_JoinTextInputPage();
int32_t tmq_hmi_M711_OnCommand(TmqUiHandle widget);
void tmq_hmi_M711_Refresh();
int32_t tmq_hmi_M73_OnCommand(TmqUiHandle widget);
void tmq_hmi_M73_Refresh(TmqUiHandle page);
void tmq_hmi_M73_OnSliderChange(int32_t position);
int32_t tmq_hmi_M75_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M76_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M76_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M76_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index);

// ---- M8 ----
// A row's text from an avoided-roads entry.
std::u16string tmq_hmi_M8_RowText(const uint8_t* entry);
int32_t tmq_hmi_M8_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M8_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M8_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M8_CancelAvoid(TmqUiHandle button);
void tmq_hmi_JoinAvoidedRoadsPage();

// ---- M81 ----
std::u16string tmq_hmi_M81_ExitText(const uint8_t* entry);
void tmq_hmi_M81_FillSlots();
void tmq_hmi_M81_FillSlot(int32_t k, const uint8_t* entry);
void tmq_hmi_M81_Refresh();
void tmq_hmi_M81_CollectMarks();
// Every exit below the number taken whose mark is set gets its avoided bit
// set (1) or cleared (0).
void tmq_hmi_M81_ApplyMarks(int32_t avoid);
int32_t tmq_hmi_M81_DrawSign(TmqUiHandle widget);
int32_t tmq_hmi_M81_OnCommand(TmqUiHandle widget);
void tmq_hmi_JoinAvoidExitsPage();

// ---- alert points ----
void tmq_hmi_JoinAlertPointPages();
void tmq_hmi_JoinAlertOptionPages();
int32_t tmq_hmi_M6_GetCount();
int32_t tmq_hmi_M6_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M6_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M6_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M6_OpenMapPicker();
int32_t tmq_hmi_M6_OnSearchResult(const TmqUserCamera* point);
void tmq_hmi_M6_MarkResultIcon(const char* name);
int32_t tmq_hmi_M60_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M60_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M60_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M60_DeleteMarked(TmqUiHandle button);
int32_t tmq_hmi_M61_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M61_OnNameEdited(const char16_t* text, void* inputState);
int32_t tmq_hmi_M61_DeleteCamera(TmqUiHandle button);
int32_t tmq_hmi_M64_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M64_OnNameEdited(const char16_t* text, void* inputState);
void tmq_hmi_M61_FillTexts();
int32_t tmq_hmi_M62_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M62_FillRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M62_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M63_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M631_OnCommand(TmqUiHandle widget);
// Whether the work record is a stored point (its index below the count).
bool tmq_hmi_CameraIsStored();

// ---- M9 ----
// Clears the request and fills it (the initial text cut to 21 characters).
void tmq_hmi_SetTextInputRequest(int32_t kind, int32_t (*onDone)(const char16_t*, void*), const char16_t* initial);
int32_t tmq_hmi_M9_OnCommand(TmqUiHandle widget);
void tmq_hmi_M9_LoadText();
// Opens a page by its all-pages table entry (named after its layout).
int32_t tmq_hmi_OpenSettingsEntry(int entry);
// The settings page `name` ("M7", "M71" or "M73"), when it is on top, fills
// itself again from the settings and is redrawn: 1; 0 when another page is on top.
int tmq_hmi_RefreshSettingsPage(const char* name);
