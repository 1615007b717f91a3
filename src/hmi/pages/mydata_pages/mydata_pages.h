// The my-data pages: the address book (menu, groups, entries, entry details
// and editing, reminder settings, import and export, deletion), the
// satellite information page, the track record pages and the hidden
// settings page.
//
// The pages keep no user data of their own: the address book and the tracks
// are read and changed through the stores' tables (registry ids 7 and 8).
// What the pages share between handlers lives in one state record; what
// they ask of other modules goes through one services record, where a null
// service answers 0 or does nothing.
#pragma once

#include <cstdint>

#include "hmi/debug/debug_tools.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "userdata/addressbook.h"

struct TmqAddressBookApi;
struct TmqHisTrackApi;

// Page-table entries of the my-data pages.
enum : int {
  kMyEntryM2 = 49,
  kMyEntryM21 = 50,
  kMyEntryM3 = 51,
  kMyEntryM4 = 52,
  kMyEntryM5 = 53,
  kMyEntryM51 = 54,
  kMyEntryM511 = 55,
  kMyEntryM58 = 56,
  kMyEntryM52 = 57,
  kMyEntryM53 = 58,
  kMyEntryM54 = 59,
  kMyEntryM55 = 60,
  kMyEntryM551 = 61,
  kMyEntryM552 = 62,
  kMyEntryM56 = 63,
  kMyEntryM57 = 64,
};

inline constexpr uint32_t kMyListId = 2012276;
inline constexpr uint32_t kMyMapId = 2012293;
// Rows the selection lists can mark.
inline constexpr int kMyMarkRows = 500;
// Groups the import map can hold.
inline constexpr int kMyMapGroups = 64;
// Group filters.
inline constexpr int16_t kMyAllEntries = -1, kMyUngrouped = -2;
// Text-input modes the pages ask for.
inline constexpr int32_t kMyInputNewGroup = 3, kMyInputRename = 4, kMyInputRenameGroup = 5;

// Configuration and settings fields the pages read and write.
namespace mydata_field {
inline constexpr int kGpsLog = 198;            // config u8
inline constexpr int kGpsReception = 199;      // config u8
inline constexpr int kSatelliteSystem = 213;   // config u8: 0 GPS, 1 automatic, 2 manual
inline constexpr int kVolumeMode = 368;        // config i32
inline constexpr int kFrozenTime = 479;        // config u8
inline constexpr int kSatelliteDisplay = 2154; // settings u8
}  // namespace mydata_field

// The map view's state a page with an embedded map keeps while it is open.
struct TmqMyDataSavedView {
  int32_t browseMode, centre[2], scale, viewKind, scale2d;
};

// A text the pages ask the text-input page for, and the answer's callback
// (non-zero keeps the input page open).
struct TmqMyDataTextRequest {
  int32_t mode;
  int32_t (*done)(int32_t mode, const char16_t* text);
  char16_t initial[22];
};

struct TmqMyDataState {
  int32_t scheme = 3;  // the machine scheme of the build; 3 is D003G004
  // address book
  int16_t groupFilter = kMyAllEntries, currentGroup, currentEntry;
  TmqAddressEntry edited;
  char opener[17];
  uint8_t marks[kMyMarkRows];
  int16_t groupMap[kMyMapGroups];
  uint8_t m551FromM55, m552FromM55;
  int32_t reminderOn, reminderDistance;
  int32_t importAll, importNext, importAllowance, importCount, importSelected;
  int32_t deleteAll, deleteCount, deleteSelected;
  TmqMyDataSavedView m55View, m56View, m21View;
  uint8_t embeddedMap;
  uint8_t browseMode;  // the map-browse mode byte the browse pages read
  TmqMyDataTextRequest textRequest;
  int32_t recordsKind;  // what the records management page R0 lists
  // tracks
  int16_t trackCount;
  uint8_t currentTrack = 255, trackDisplay;
  // satellites
  uint8_t satelliteMode, satelliteApplied;  // the run state's display mode and the mode on the widgets
  int32_t textHeight;
  // The frozen fix time: captured (1) while the configuration asks; the clock it
  // shows is the satellite-page clock of the event state, which the HMI timer runs.
  uint8_t frozenCaptured;
  int32_t frozenRefreshes;
  // hidden settings
  uint8_t closureExported;
};
TmqMyDataState& tmq_hmi_MyDataState();

// The positioning data of one refresh.
struct TmqMyDataGps {
  int32_t valid;
  uint16_t time[8];  // year, month, day of week, day, hour, minute, second, ms
  uint8_t satellites[276];
  int32_t speed;  // knots x 3600
};

struct TmqMyDataServices {
  uint8_t* (*settings)();
  uint8_t* (*config)();
  int32_t (*eventHook)(int32_t event, int32_t value);
  int32_t (*planTo)(int32_t x, int32_t y, const char16_t* name);
  int32_t (*vehicle)(int32_t* x, int32_t* y);  // 0 with the position
  double (*distance)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t (*direction)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // 0 none, 1..8
  void (*zcode)(int32_t x, int32_t y, char out[10]);
  void (*playPrompt)(int32_t code);
  void (*speak)(const char16_t* text);
  void (*routeOptions)(uint32_t* word, uint16_t* distance);
  void (*setRouteOptions)(uint32_t word, uint16_t distance);
  void (*saveParams)(uint32_t part);
  void (*addPending)(uint32_t bits);
  void (*districtName)(int32_t x, int32_t y, int32_t radius, char16_t* out, int32_t capacity);
  int32_t (*nearestPoiName)(int32_t x, int32_t y, int32_t radius, char16_t* out, int32_t capacity);  // 1 found
  // map view
  int32_t (*browseMode)();
  void (*setBrowseMode)(int32_t mode);
  int32_t (*viewKind)();
  void (*setViewKind)(int32_t kind);
  int32_t (*scaleLevel)();
  void (*setScaleLevel)(int32_t level);
  int32_t (*centre)(int32_t type, int32_t out[2]);  // 0 filled
  void (*setCentre)(int32_t type, const int32_t at[2]);
  int32_t (*fitScale)(const int32_t rect[4], int32_t width, int32_t height);
  void (*setViewMode)(int32_t kind);  // the settings' view mode
  uint8_t* (*runState)();             // the HMI run-state record
  void (*setHomePage)(const char* name);
  // positioning and route
  int32_t (*gps)(TmqMyDataGps* out);  // 0 filled
  int32_t (*routePoints)();
  int32_t (*routeBackup)();  // the run state's route-backup flag
  void (*restoreRoute)();
  void (*applyRoutePlan)();
  // hidden settings
  TmqDebugOptions* (*debugOptions)();
  int32_t (*fileInDataRoot)(const char* name);  // 1 present
  void (*exportClosures)();
  void (*setOption2)(int32_t type, intptr_t value);
  void (*pluginNotify)();
  // drawing (satellite page)
  void (*drawImage)(int32_t x, int32_t y, uint32_t picture);
  void (*fillRect)(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
  void (*drawNumber)(const char16_t* text, const TmqUiRect* area, uint32_t colour, int32_t height);
  uint32_t (*savedColour)(int32_t entry);
  int32_t (*imageSize)(uint32_t image, int32_t* width, int32_t* height);  // 0 filled
  int32_t (*textWidth)(TmqUiHandle label, const char16_t* text);
};
TmqMyDataServices& tmq_hmi_MyDataServices();
// The stores' tables the pages use (the join hands the registry's).
void tmq_hmi_MyDataUseStores(const TmqAddressBookApi* book, const TmqHisTrackApi* tracks);
// Clears the state record and the services.
void tmq_hmi_ResetMyDataPages();

// Gives the all-pages table entries of the my-data pages their handlers and
// the services the engine's modules.
void tmq_hmi_JoinMyDataPages();
// The handlers alone.
void tmq_hmi_JoinMyDataPageHandlers();

// ---- address-book menu and groups ----
// The entry row of M5, M58 and M57 for view position index.
int32_t tmq_hmi_AddressRow(int32_t index, TmqUiHandle row);
// The group row of M51 (row 0 all entries, 1 ungrouped, r >= 2 group r - 2).
int32_t tmq_hmi_GroupRow(int32_t index, TmqUiHandle row);
// The badge of a count: its pictures left to right.
int32_t tmq_hmi_BadgePictures(int32_t count, uint32_t out[4]);
// Distance as "%dm" or "%d.%dkm".
void tmq_hmi_FormatDistance(double metres, char16_t* out, int32_t capacity);
int32_t tmq_hmi_M5_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M51_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M51_Select(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M51_DetailsRow(int32_t row);
int32_t tmq_hmi_M511_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_M58_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_AddressSelect(TmqUiHandle list, TmqUiHandle row, int32_t index);

// ---- entry pages ----
const char* tmq_hmi_M55_GetPageName();
int32_t tmq_hmi_M551_Select(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M551_Row(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M552_Select(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M552_Row(int32_t index, TmqUiHandle row);

// ---- data management, reminders, deletion ----
// The exchange file's path; false when it does not fit.
bool tmq_hmi_ExchangeFilePath(char* out, int32_t capacity);
int32_t tmq_hmi_M54_Row(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M54_Select(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_M57_Row(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M57_Select(TmqUiHandle list, TmqUiHandle row, int32_t index);
// The import loop (also the timer's continuation).
void tmq_hmi_M54_ImportLoop();

// ---- satellites ----
int32_t tmq_hmi_M3_DrawBar(TmqUiHandle bar);
int32_t tmq_hmi_M3_DrawSky(TmqUiHandle image);
// The sky-plot point of a satellite around the centre with radius r.
void tmq_hmi_SkyPoint(int32_t cx, int32_t cy, int32_t r, int32_t azimuth, int32_t elevation, int32_t* x, int32_t* y);
// Speed field (knots x 3600) as "%d.%d公里/小时".
void tmq_hmi_FormatSpeed(int32_t speed, char16_t* out, int32_t capacity);

// ---- tracks ----
int32_t tmq_hmi_TrackRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M2_Select(TmqUiHandle list, TmqUiHandle row, int32_t index);
// The fitted rectangle of a track's points (left, top, right, bottom).
void tmq_hmi_FitTrack(const int32_t* xy, int32_t points, int32_t rect[4]);

// ---- hidden settings ----
int32_t tmq_hmi_M4_Row(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_M4_Select(TmqUiHandle list, TmqUiHandle row, int32_t index);
