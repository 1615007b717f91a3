// The system pages: the start-up warning and the exit dialogs, the message
// boxes' host pages, the main menus, the share dialogs with their QR codes,
// the version and data pages, the reminder and progress dialogs, the upgrade
// and 3-D demonstration menus and the help layer.
//
// The pages keep the values they share in one state record and reach the
// engine's modules through one services record; a null service answers 0 or
// does nothing, so a page without a module still opens and closes.
#pragma once

#include <cstdint>

#include "hmi/pages/page_hooks.h"
#include "ui/model.h"
#include "ui/pages.h"

// Page-table entries of the system pages.
enum : int {
  kSysEntryC = 20,
  kSysEntryC1 = 21,
  kSysEntryC2 = 22,
  kSysEntryC21 = 23,
  kSysEntryC22 = 24,
  kSysEntryD0 = 25,
  kSysEntryD01 = 26,
  kSysEntryD02 = 27,
  kSysEntryD03 = 28,
  kSysEntryD05 = 29,
  kSysEntryD1 = 30,
  kSysEntryD2 = 31,
  kSysEntryD21 = 32,
  kSysEntryD3 = 33,
  kSysEntryD4 = 34,
  kSysEntryD5 = 35,
  kSysEntryD6 = 36,
  kSysEntryD7 = 37,
  kSysEntryD71 = 38,
  kSysEntryD9 = 39,
  kSysEntryH1 = 40,
  kSysEntryM = 42,
  kSysEntryM0 = 43,
  kSysEntryM1 = 44,
  kSysEntryM11 = 45,
  kSysEntryM12 = 46,
  kSysEntryM121 = 47,
  kSysEntryM13 = 48,
  kSysEntryM01 = 82,
  kSysEntryW = 119,
};

// Drawing windows of the dialogs' saved background.
inline constexpr int32_t kSysScreenWindow = -1023;
inline constexpr int32_t kSysSavedWindow = -1022;

// A map point with its name as a page hands it on (the page point record).
struct TmqSysPlace {
  int32_t x, y;
  char16_t name[32];
};
// The route planner's points the share link of the route reads.
struct TmqSysRouteShare {
  TmqSysPlace start, destination;
  int32_t viaCount;
  TmqSysPlace via[4];
  int32_t avoidedCount;  // at most 32
  int32_t avoidedRoads[32];
  int32_t routeMode, routeOption;
};

// The values the system pages read and write (the configuration's flags, the
// settings' fields, the update information, the run-block words).
struct TmqSysPagesState {
  // The machine scheme of the build (1..4; 3 is D003G004, whose dialogs
  // take touches where the others take keys).
  int32_t scheme = 3;
  // configuration
  uint8_t warningSkippable, resumeRouteFlag, keyFocus, dialogRedraw;
  uint8_t thematicFeature, mapTipFlag, upgradeFlag;
  uint16_t shopSearch;
  uint8_t largeScreen;  // the configured screen is 1024 x 600
  int16_t helpMarkers[2];
  // settings
  uint8_t warningAgain = 1, startCounter, dataCheck = 1;
  uint8_t peakRestriction = 1, mapPackageSeen, cameraPackageSeen, closurePackageSeen;
  uint8_t routePreference, resourceSet;
  int32_t searchDistrict;
  uint32_t currentDate;  // packed year, month, day
  uint8_t upgradeDue, backupDue, backupCounter;
  uint32_t backupDate;  // packed; year -1 switches the reminder off
  // HMI state
  uint8_t settingsChanged, startupByte, routeResume;
  // update information
  int8_t patchCount;
  char mapVersion[8];
  char secondVersion[8];
  int32_t closureCount;
  uint32_t cameraCount, cameraSizeKb, dataSizeKb;
  uint8_t updateTip[4];
  uint32_t upgradeDate;  // packed
  int8_t upgradeCounter;
  uint8_t upgradeShown, backupChecked;
  // map data description
  char16_t systemName[32];
  int32_t dataYear, dataMonth;
  // command and search input state
  int16_t requestKind, progress;
  char returnTag[4];
  int16_t dotCounter;
  char16_t keyword[32];
  // run block
  int32_t settingsDirty, helpLayer, mapTipStarted, resourceSetChanged;
  int32_t upgradeWay, demoCity, demoView, demoFlag;
  int32_t packageKind, packageAvailable, searchResult;
  int32_t taskRunning;
  int32_t (*pointProvider)(int32_t value, TmqSysPlace* out);
  int32_t pointProviderValue;
  // main menu positions
  int32_t savedSet;
  int16_t groupCorner[3][2];  // thematic, shop, shut-down places
};
TmqSysPagesState& tmq_hmi_SysPagesState();

struct TmqSysPagesServices {
  void (*pullRecords)();                  // the shared fields from the HMI records, at every OnInit
  int32_t (*openPage)(const char* name);  // with the handlers of its page-table entry
  void (*closeProgram)();                 // WM_CLOSE to the main window
  void (*saveSettings)();
  void (*saveUpdateTip)();
  void (*saveUpdateInfo)();
  void (*setTransition)(int32_t kind);
  void (*playTransition)();
  const char16_t* (*loadString)(int32_t number);
  // start-up
  int32_t (*drawWarningPicture)();
  int32_t (*routeHeld)();
  int32_t (*routeOption)();
  void (*suspendRoute)(int32_t option);
  // The run state's start-up byte and, when the stored route was resumed, its
  // route-resume flag (the map page asks whether to go on with the route).
  void (*enterMap)(uint8_t startupByte, uint8_t routeResume);
  void (*runDebugBatches)();
  // share links
  int32_t (*mapCentre)(TmqSysPlace* out);                    // browse centre; 0 filled
  int32_t (*pagePoint)(const char* page, TmqSysPlace* out);  // 0 filled
  void (*describePosition)(const TmqSysPlace* place, char16_t* out, int32_t capacity);
  int32_t (*zcodeOf)(int32_t x, int32_t y, char* out);  // 9 characters; 0 filled
  int32_t (*districtOf)(int32_t x, int32_t y, int32_t level);
  void (*placePath)(int32_t district, char16_t* out, int32_t capacity);
  int32_t (*scaleLevel)();
  int32_t (*routeShare)(TmqSysRouteShare* out);                                    // 0 filled
  void (*drawBitmap)(int32_t x, int32_t y, int32_t side, const uint16_t* pixels);  // into the screen window
  const char* linkHost;                                                            // the share service's host
  // version pages
  int32_t (*readDescription)(const char* file, char16_t* out, int32_t capacity);  // characters read
  const char* (*pluginVersion)(int32_t slot);
  int32_t (*engineVersion)();
  int32_t (*safetyCode)(char* out, int32_t capacity);  // 1 with a code
  // reminders and progress
  int32_t (*requestKind)();    // the one-key request now carried out
  int32_t (*progressValue)();  // 0..100
  void (*clearProgress)();
  const char16_t* (*upgradeChannel)();
  void (*startGps)();
  void (*stopGps)();
  int32_t (*taskFinished)();
  void (*joinTask)();
  void (*reopenClosureIndex)();
  void (*redrawTop)();
  int32_t (*startTimer)(uintptr_t id, uint32_t ms, void (*proc)());
  void (*killTimer)(uintptr_t id);
  // demonstration
  int32_t (*has3d)();
  int32_t (*keepRoute)(int32_t onlyHeld);  // 1 kept (only a route the module holds, with onlyHeld)
  void (*restoreRoute)();
  int32_t (*vehicleCentre)(int32_t* x, int32_t* y);
  void (*setVehicleCentre)(int32_t x, int32_t y);
  int32_t (*planBetween)(const TmqSysPlace* start, const TmqSysPlace* destination);  // 0 or a text number
  int32_t (*regionMissing)(int32_t region);
  void (*provinceName)(int32_t region, char16_t* out, int32_t capacity);
  void (*showBuilding)(int32_t button, int32_t city, int32_t x, int32_t y);
  // help layer
  void (*switchResourceSet)(int32_t set);
  void (*fillVersionLabel)(TmqUiHandle label);
  int32_t (*startDemoRoute)(const char* button);
  void (*selectMapTips)(uint32_t mask);
  void (*hideMapTips)();
  void (*stopMapTipTimers)();
  int32_t (*drawBubble)(TmqUiHandle bubble, TmqUiHandle owner);
};
TmqSysPagesServices& tmq_hmi_SysPagesServices();
// Clears the state record and the services.
void tmq_hmi_ResetSysPages();

// Gives the all-pages table entries of the system pages their handlers, the
// message boxes their host pages, and the services the engine's modules.
void tmq_hmi_JoinSystemPages();
// The handlers alone (the services stay as they are).
void tmq_hmi_JoinSystemPageHandlers();
void tmq_hmi_JoinStartupDialogs();
void tmq_hmi_JoinMessageBoxHosts();
void tmq_hmi_JoinMainMenus();
void tmq_hmi_JoinShareDialogs();
void tmq_hmi_JoinVersionPages();
// Stores the upgrade reminder's date (packed) and day counter in the update
// information and writes its file: 0, or -1 when the file cannot be written.
int tmq_hmi_SaveUpgradeReminder(uint32_t date, int8_t counter);
// A date (yyyymmdd) seen on the first fix of a run moves the day counters of
// the update reminder and the backup prompt (kept in the settings and the
// update information, saved when they change) and tells the map page which
// reminder is due.
void tmq_hmi_CountReminderDate(int32_t yyyymmdd);
// The reminders' day counters as stored, for the map page's notices of a run
// before its first fix counts the day (start-up, after the settings load).
void tmq_hmi_LoadReminderDays();
void tmq_hmi_JoinReminderDialogs();
void tmq_hmi_JoinUpgradeDemoPages();
void tmq_hmi_JoinHelpLayer();

// ---- W, D0, D05 ----
TMQ_HMI_PAGE_HOOKS(W);
const char* tmq_hmi_W_GetPageName();
const char* tmq_hmi_D0_GetLayoutName();
void tmq_hmi_D0_OnInit(TmqUiHandle page);
int32_t tmq_hmi_D0_OnCommand(TmqUiHandle widget);
const char* tmq_hmi_D05_GetLayoutName();
void tmq_hmi_D05_OnInit(TmqUiHandle page);

// ---- message-box hosts ----
const char* tmq_hmi_D1_GetPageName();
const char* tmq_hmi_D2_GetPageName();
// The image reset of a timed box's buttons on a key press (D2 also on a touch
// in the D003G004 build).
int32_t tmq_hmi_D2_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_D21_OnInput(TmqUiHandle page, const TmqUiEvent* event);

// ---- M, M0 ----
TMQ_HMI_PAGE_HOOKS(M);
void tmq_hmi_M0_OnInit(TmqUiHandle page);
int32_t tmq_hmi_M0_OnCommand(TmqUiHandle widget);
// Opens the help layer at its first page.
void tmq_hmi_OpenHelpLayer();

// ---- share dialogs ----
// Each byte as "%" and two upper-case hexadecimal digits, then a zero byte;
// the bytes written (an empty text writes nothing).
int32_t tmq_hmi_PercentEncode(const char* utf8, char* out);
void tmq_hmi_D01_SetPointProvider(int32_t (*provider)(int32_t, TmqSysPlace*), int32_t value);
void tmq_hmi_D01_GetPointProvider(int32_t (**provider)(int32_t, TmqSysPlace*), int32_t* value);
int32_t tmq_hmi_D01_OnCommand(TmqUiHandle widget);
const char* tmq_hmi_D03_GetPageName();
// The share links into out; each answers the QR module size for its link.
int32_t tmq_hmi_D01_Link(const char* zcode, int32_t scale, const char16_t* name, char* out, int32_t capacity);
int32_t tmq_hmi_D02_Link(const TmqSysRouteShare& route, char* out, int32_t capacity);
int32_t tmq_hmi_D03_Link(const char16_t* keyword, int32_t district, char* out, int32_t capacity);
int32_t tmq_hmi_D01_DrawQrCode(TmqUiHandle image);
int32_t tmq_hmi_D02_DrawQrCode(TmqUiHandle image);
int32_t tmq_hmi_D03_DrawQrCode(TmqUiHandle image);

// ---- version pages ----
// A package size as "%dMB" (1024 KB and more), "%dKB" or empty (0).
void tmq_hmi_FormatPackageSize(uint32_t kb, char16_t* out, int32_t capacity);
// Wraps the description into lines of at most 50 characters, as many as
// `fit` takes of the rest (ending a line at its last carriage return); the
// number of lines, at most maxLines.
int32_t tmq_hmi_WrapDescription(const char16_t* text, int32_t (*fit)(const char16_t* from, int32_t most),
                                char16_t (*lines)[51], int32_t maxLines);

// ---- reminders ----
// The period without an update as "%d个月", "%d年%d个月" or "%d年".
void tmq_hmi_FormatUpdatePeriod(int32_t months, char16_t* out, int32_t capacity);
const char* tmq_hmi_D7_GetPageName();

// ---- upgrade and demonstration ----
// M012 has no entry of its own in the all-pages table.
const TmqPageDescriptor* tmq_hmi_M012_Descriptor();

// ---- help layer ----
// The first help page: layout "H1.lay", focus back on "btnReturn".
void tmq_hmi_HelpLayerStart();
// Opens a help page of the current layout over the page on top.
void tmq_hmi_OpenHelpPage();
TMQ_HMI_PAGE_HOOKS(H1);
int32_t tmq_hmi_H1_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_HelpBubbleCount();
const char* tmq_hmi_HelpReturnWidget();
