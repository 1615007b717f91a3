// The search pages: the keyword search S1 with its result rows, the search
// menu S, the district picker S0 and the area search S01, the location-code
// page K1 and the code keyboard K2, the configured category search S3 and
// the history points S2.
//
// The pages build on the input core (typed text, keyboards, keyword history,
// search runs) and share one hand-over record and one services record; a
// null service answers 0 (or "not found") and an action without one is left
// out, so a page without its module still opens and closes.
#pragma once

#include <cstdint>

#include "dal/aux_db.h"
#include "hmi/pages/page_hooks.h"
#include "poi/module.h"
#include "poi/search_types.h"
#include "ui/model.h"
#include "ui/pages.h"

// Entries of the all-pages table.
inline constexpr int kSearchEntryS = 103, kSearchEntryS0 = 104, kSearchEntryS01 = 105, kSearchEntryS1 = 106;
inline constexpr int kSearchEntryS2 = 107, kSearchEntryS3 = 108, kSearchEntryK1 = 120, kSearchEntryK2 = 121;

// Page ids: the letters of the page name as one value.
inline constexpr uint32_t kS1PageId = 21297, kS3PageId = 21299;

// Search kinds the pages set.
enum : uint8_t {
  kSearchKindKeyword = 1,
  kSearchKindDistricts = 3,
  kSearchKindDistrictList = 4,
  kSearchKindRoads = 8,
  kSearchKindAddressBook = 9,
  kSearchKindHistory = 16,
  kSearchKindThematicDistricts = 22,
};

// Map centre kinds: the vehicle (the map centre without one), the browse
// centre, the centre by the browse mode.
enum : int32_t { kSearchCentreVehicle = 0, kSearchCentreBrowse = 1, kSearchCentreByMode = 2 };

inline constexpr int kSearchNameUnits = 32;
inline constexpr int kSearchThematicDistricts = 200;

// A point with its name, as the share dialog of a location code reads it.
struct TmqSearchPlace {
  int32_t x, y;
  char16_t name[kSearchNameUnits];
};

// The words the search pages leave for each other and for the pages they
// open, and the callbacks of the pages that opened them.
struct TmqSearchHandover {
  // The route commands' pick callback: a page asking for a point takes the
  // chosen result itself (called with 0).
  int32_t (*pick)(int32_t zero);
  // The district picker's opener takes the chosen district itself: non-zero
  // when it did (the thematic page, the category page).
  int32_t (*districtChosen)(const TmqDistrictInfo* district);
  // Replaces the picker's own history provider when set (called with 0).
  void (*providerHook)(int32_t zero);
  char openerTag[4];             // first four bytes of the name of the page that opened the next one
  int16_t chosenIndex;           // the chosen result
  uint8_t keywordReset;          // S1 starts afresh when it is on top again
  uint8_t recordsTab;            // the tab the records page opens with
  int32_t keywordListFlag;       // 1 while S1's list is the active keyword list
  int32_t searchKeyFlag;         // 1 after the search key was pressed
  int32_t thematicOffset;        // the thematic point record handed to P3
  int32_t shareWord;             // cleared when the search-result share dialog opens
  int32_t focusDistrict;         // the district to focus in the picker's grid (0 none)
  int32_t savedFocusDistrict;    // its copy, put back on the picker's activation
  int32_t minRows;               // the picker's least number of list rows
  int32_t inBook[3];             // K1's lines: 1 while the line's point is in the address book
  uint8_t currentAreaIndex = 5;  // the vehicle's district in the recent list, 5 absent
  int32_t currentAreaCode;
  int32_t thematicCount;
  TmqDistrictInfo thematic[kSearchThematicDistricts];
};
TmqSearchHandover& tmq_hmi_SearchHandover();

struct TmqSearchServices {
  // ---- the POI module ----
  int32_t (*searchDistrict)();
  void (*setSearchDistrict)(int32_t code);
  int32_t (*resultCount)(int32_t kind);
  void (*clearResults)(int32_t kind);
  void (*freeResults)();
  // Keyword result i with its place record; 0 read.
  int32_t (*result)(int32_t index, TmqPoiResult* out, TmqPoiResultDetail* place);
  // The detail read of result i: -1 failed, 0 read without an address, 1 with
  // the address in out.
  int32_t (*resultAddress)(int32_t index, char16_t* out, int32_t units);
  int32_t (*districtInfo)(int32_t code, TmqDistrictInfo* out);     // 0 read
  int32_t (*districtResult)(int32_t index, TmqDistrictInfo* out);  // kind 3; 0 read
  int32_t (*listSubDistricts)(int32_t parent);                     // into kind 3; their number
  int32_t (*districtAt)(const int32_t* point);                     // the district at the point
  int32_t (*containingDistrict)(int32_t code, int32_t level);      // 0 or less: none
  uint32_t (*searchOptions)();
  void (*setSearchOptions)(uint32_t word);
  // The points of a category with the text in the district, near the point; their number.
  int32_t (*categorySearch)(int32_t category, const char16_t* text, const int32_t* at, int32_t district);
  int32_t (*thematicDistricts)(int32_t parent, TmqDistrictInfo* out, int32_t capacity);
  // The thematic point of result i: 1 with its id and first detail text.
  int32_t (*thematicPoint)(int32_t index, int32_t* id, char16_t* text, int32_t units);
  // The add-on detail text at a point: 1 found.
  int32_t (*detailAt)(const int32_t* point, char16_t* out, int32_t units);

  // ---- the map and places ----
  int32_t (*centre)(int32_t kind, int32_t* point);  // 0 filled
  void (*setCentre)(int32_t kind, const int32_t* point);
  int32_t (*browseMode)();
  void (*setBrowseMode)(int32_t mode);
  int32_t (*fixValid)();
  // The place description of a point (POI and road radii of the place names).
  void (*describe)(const int32_t* point, char16_t* out, int32_t units);
  // The district path from the province down, ".." marking a cut.
  void (*placePath)(int32_t district, char16_t* out, int32_t units);
  // The display name of a district (mode 1 the switch-city labels, 0 list texts).
  void (*districtText)(int32_t mode, int32_t code, char16_t* out, int32_t units);
  // The point the page of that name shows, and its name: 1 found.
  int32_t (*pagePoint)(const char* page, int32_t* point, char16_t* name);
  int32_t (*encodeZcode)(const int32_t* point, char* out);   // nine characters and a terminator; 0 done
  int32_t (*decodeZcode)(const char* code, int32_t* point);  // 0 decoded

  // ---- the address book ----
  // Prepares the entry (no point: the reference point): 0 when it may be
  // added, 1 when the book is full (after its own message) or holds it.
  int32_t (*prepareAddressEntry)(const int32_t* point, const char16_t* name);
  void (*addAddressEntry)();  // adds the prepared entry and saves the book
  int32_t (*findAddressEntry)(const int32_t* point, const char16_t* name);  // index, negative none
  void (*deleteAddressEntry)(int32_t index);                                // and saves the book

  // ---- the history positions ----
  int32_t (*historyCount)();
  int32_t (*historyPoint)(int32_t index, uint32_t* flags, char16_t* name, int32_t units);  // 0 read

  // ---- pages and the rest of the HMI ----
  int32_t (*openPage)(const char* name);  // with the handlers of its page-table entry; 1 opened
  void (*back)();
  void (*home)();
  void (*setTransition)(int32_t kind);  // the animation of the next page change
  void (*saveParams)();
  const char16_t* (*loadString)(int32_t number);
  void (*showTip)(const char16_t* text);  // the result tip for two seconds
  void (*eventHook)(int32_t event, int32_t value);
  void (*messageBox)(const char16_t* text);
  void (*refusalPrompt)();
  void (*drawBitmap)(int32_t x, int32_t y, int32_t side, const uint16_t* pixels);
  void (*setPredictCity)(int32_t code);
  void (*showBusy)(int32_t shown);
  void (*redraw)();
  // The plug-in's hooks: the result click of the category page (0 handled)
  // and the keyword page's empty search.
  int32_t (*categoryClickHook)(TmqUiHandle list, TmqUiHandle row, int32_t index);
  // The share dialog of a location code: the line reader and the line.
  void (*setCodeSource)(int32_t (*reader)(int32_t line, TmqSearchPlace* out), int32_t line);
};
TmqSearchServices& tmq_hmi_SearchServices();
// Drops every service and clears the hand-over record.
void tmq_hmi_ResetSearchPages();

// Fills the services from the engine's modules and gives the all-pages table
// entries of the search pages their handlers.
void tmq_hmi_JoinSearchPages();
// The input core's services over the page on top and the POI module, with
// the vehicle's place as the point results are measured from.
void tmq_hmi_JoinSearchInput();
// The keyboard, input-selector and keyword-page services of the shared key
// dispatcher, the input core and the handwriting pad.
void tmq_hmi_JoinSearchSlots();
// The district services alone, over the POI module: the result count, its
// clearing, a district's record, the results' records and a level's listing.
void tmq_hmi_JoinSearchDistricts(TmqSearchServices& s);
// The handlers alone (the services stay as they are).
void tmq_hmi_JoinSearchPageHandlers();
// The descriptor a search page opens another page with: the entry whose
// layout is "<name>.lay" (else whose page name is), with its seven
// handlers, or for a page without an entry the category pages' own. The
// page-name getter is kept where it names the page itself (S42, S81, and
// K1, K2 under their variant names), so that a page whose table name is
// another page's ("S2" is listed as "S.lay") does not pop back to that page.
bool tmq_hmi_SearchPageDescriptor(const TmqPageTable* table, const char* name, TmqPageDescriptor* out);

// Asks the main window to draw the map and the page on top anew once the
// input in hand is handled (a page opened from inside a list's touch).
void tmq_hmi_PostWindowRedraw();

// ---- shared texts ----
// "%d%s" with "m" below 1000 m, else "%d.%d%s" with "km" and truncated tenths.
void tmq_hmi_FormatSearchDistance(int32_t metres, char16_t* out, int32_t units);
// 1 "东" .. 8 "西南"; any other code "".
const char16_t* tmq_hmi_SearchDirectionText(uint32_t code);
// The grid text of a district: a province record (no parent) keeps its first
// two characters, except 150000 and 230000.
void tmq_hmi_DistrictGridText(const TmqDistrictInfo& district, char16_t* out, int32_t units);
// The switch-city labels of the page on top: the search district's name.
void tmq_hmi_UpdateSwitchCityLabels();
// The label's four images become the button's image of its current state.
void tmq_hmi_MirrorButtonImages(const char* label, const char* button);
// The same for widget handles.
void tmq_hmi_MirrorWidgetImages(TmqUiHandle label, TmqUiHandle button);
void tmq_hmi_MirrorSwitchCityButtons();

// ---- S1: the keyword search ----
TMQ_HMI_PAGE_HOOKS(S1);
const char* tmq_hmi_S1_GetPageName();
TMQ_HMI_PAGE_DRAW_HOOKS(S1);
void tmq_hmi_S1_SetSearchOptions(int32_t on);
// The vehicle's city becomes the search district when it changed.
void tmq_hmi_FollowCurrentCity();
int32_t tmq_hmi_S1_OnClearKeyword(TmqUiHandle box, int32_t* out);
int32_t tmq_hmi_S1_DrawShareCode(TmqUiHandle image);
// The share link of the typed keyword and its QR module size.
int32_t tmq_hmi_S1_ShareLink(char* out, int32_t capacity);
// The rows.
int32_t tmq_hmi_S1_GetRowCount();
int32_t tmq_hmi_S1_DrawResultRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S1_OnResultItem(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_S1_OnMoreResults(TmqUiHandle button);
int32_t tmq_hmi_S1_OnDetails(TmqUiHandle button);

// ---- S: the search menu ----
TMQ_HMI_PAGE_HOOKS(S);
void tmq_hmi_S_OnAfterDraw(TmqUiHandle page);

// ---- S0: the district picker ----
TMQ_HMI_PAGE_HOOKS(S0);
int32_t tmq_hmi_S0_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_S0_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_S0_OnAfterDraw(TmqUiHandle page);
int32_t tmq_hmi_S0_HasWholeEntry(int32_t code);
// Makes the page on top the owner of the recent-districts provider (with or
// without the picker's own pick).
void tmq_hmi_S0_InstallProvider(bool withPick);
void tmq_hmi_S0_UpdateLevelLabels();
void tmq_hmi_S0_FocusDistrict(int32_t code);
void tmq_hmi_S0_LocateCurrentArea();
int32_t tmq_hmi_S0_GetRecentText(int32_t row, char16_t* out, int32_t units);
void tmq_hmi_S0_PickRecent(int32_t row);
void tmq_hmi_S0_AddRecent();
// The recent district of a slot (0..4): its name and code; 0 when the slot is empty.
int32_t tmq_hmi_S0_RecentEntry(int32_t slot, char16_t* name, int32_t* code);
int32_t tmq_hmi_S0_OnClearText(TmqUiHandle box, int32_t* out);
int32_t tmq_hmi_S0_GetRowCount();
int32_t tmq_hmi_S0_DrawRow(int32_t row, TmqUiHandle widget);
int32_t tmq_hmi_S0_OnDistrict(TmqUiHandle button);
// The whole-district entry's text for the shown parent.
void tmq_hmi_S0_WholeText(int32_t parent, char16_t* out, int32_t units);

// ---- S01: the area search ----
TMQ_HMI_PAGE_HOOKS(S01);
int32_t tmq_hmi_S01_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_S01_GetRowCount();
int32_t tmq_hmi_S01_DrawRow(int32_t row, TmqUiHandle widget);
int32_t tmq_hmi_S01_OnDistrict(TmqUiHandle button);
int32_t tmq_hmi_S01_OnClearText(TmqUiHandle box, int32_t* out);

// ---- K1: the location-code page ----
TMQ_HMI_PAGE_HOOKS(K1);
const char* tmq_hmi_K1_GetPageName();
void tmq_hmi_K1_Refresh();
void tmq_hmi_K1_UpdateAddressBookButtons(const int32_t* vehicle, const char16_t* vehicleName, const int32_t* reference,
                                         const char16_t* referenceName);
// Line 8, 9 or 10 (the share buttons' ids): 0 with the code record, else -1.
int32_t tmq_hmi_K1_ReadLine(int32_t line, TmqSearchPlace* out);
int32_t tmq_hmi_K1_AddToAddressBook(int32_t line);
int32_t tmq_hmi_K1_RemoveFromAddressBook(int32_t line);
// The site text of a place path and name: "%s %s" with " 附近", or the path alone.
void tmq_hmi_K1_SiteText(const char16_t* path, const char16_t* name, char16_t* out, int32_t units);

// ---- K2: the code keyboard ----
TMQ_HMI_PAGE_HOOKS(K2);
const char* tmq_hmi_K2_GetPageName();
int32_t tmq_hmi_K2_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_K2_ShowTypedCode();
void tmq_hmi_K2_UpdateKeys();
void tmq_hmi_K2_UpdateConfirm();
void tmq_hmi_K2_ShowZcodeOnMap();
int32_t tmq_hmi_K2_GetHistoryText(int32_t row, char16_t* out, int32_t units);
void tmq_hmi_K2_PickHistory(int32_t row);
int32_t tmq_hmi_K2_OnDeleteHeld(TmqUiHandle widget, int32_t* out);
// 1 when a typed code can be a place: nine characters, not "100000000" and
// not starting with "1" to "4".
int32_t tmq_hmi_K2_CodeAcceptable(const char* typed, const char* reencoded);

// ---- S3: the configured category search ----
TMQ_HMI_PAGE_HOOKS(S3);
int32_t tmq_hmi_S3_OnInput(TmqUiHandle page, const TmqUiEvent* event);
void tmq_hmi_S3_OnExit(TmqUiHandle page);
int32_t tmq_hmi_S3_RunSearch();
int32_t tmq_hmi_S3_GetRowCount();
int32_t tmq_hmi_S3_DrawResultRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S3_OnResultItem(TmqUiHandle list, TmqUiHandle row, int32_t index);
int32_t tmq_hmi_S3_OnTextChanged(TmqUiHandle box);
void tmq_hmi_S3_OnSearchTimer();
int32_t tmq_hmi_S3_OnClearText(TmqUiHandle box, int32_t* out);
int32_t tmq_hmi_S3_OnDistrictChosen(const TmqDistrictInfo* district);
// The city of a district: a county becomes its containing city.
int32_t tmq_hmi_S3_CityLevel(int32_t code);

// ---- S2: the history points ----
TMQ_HMI_PAGE_HOOKS(S2);
const char* tmq_hmi_S2_GetPageName();
void tmq_hmi_S2_UpdateDeleteButton();
int32_t tmq_hmi_S2_GetRowCount();
int32_t tmq_hmi_S2_DrawRow(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S2_OnItem(TmqUiHandle list, TmqUiHandle row, int32_t index);
// The kind icon of a history point's flags word.
uint32_t tmq_hmi_S2_KindIcon(uint32_t flags);
