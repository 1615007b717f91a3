// The category and list search pages: the POI category page S4 with its
// sub-category pages S42 and S412 and the category keyword search S41, the
// scenic-spot search S9, the city list S5, the address-book search S7 with
// its group choice S71, and the crossroad search S8 with the crossing roads
// S81.
//
// The pages build on the input core and the search pages' kit (hand-over
// record, page steps, result texts) and have one services record of their
// own for the class tree, roads, districts and the address book; a null
// service answers 0 (or "not found"), so a page without its module still
// opens and closes.
#pragma once

#include <cstdint>

#include "dal/aux_db.h"
#include "hmi/pages/page_hooks.h"
#include "poi/module.h"
#include "poi/search_types.h"
#include "ui/model.h"
#include "ui/pages.h"

// Entries of the all-pages table.
inline constexpr int kCatEntryS4 = 109, kCatEntryS41 = 110, kCatEntryS42 = 111, kCatEntryS5 = 113;
inline constexpr int kCatEntryS7 = 114, kCatEntryS71 = 115, kCatEntryS8 = 116, kCatEntryS81 = 117;
inline constexpr int kCatEntryS9 = 118;

// The letters of "S41" as one number; the keyboard's sort key and the result
// name clean-up test it.
inline constexpr uint32_t kS41PageId = 5452849;
// The class whose icon the configured add-on category shows, and the parent
// of the level-3 entries that stand for their first sub-entry.
inline constexpr int32_t kAddOnIconClass = 20160000;

// Search kinds of these pages.
enum : uint8_t {
  kCatKindKeyword = 1,
  kCatKindSubCategories = 2,
  kCatKindDistrictList = 4,
  kCatKindScenic = 5,
  kCatKindRoads = 8,
  kCatKindAddressBook = 9,
  kCatKindGroups = 12,
};

// Address-book groups beside the group indexes.
inline constexpr int16_t kGroupAll = -1, kGroupNone = -2;

// What the pages leave for each other.
struct TmqCategoryHandover {
  int32_t categoryPage;      // S4: the page of six top-level categories shown
  int32_t chosenCategory;    // S4: the top-level category whose sub-categories are listed
  int32_t chosenClassCode;   // the S4 row's class code when it led to S42, else 0
  int32_t chosenEntryIndex;  // the chosen entry of the POI module's current list
  int32_t subCategoryCode;   // the S42 row that opened S412
  int32_t firstRoad = -1;    // S8: the chosen first road, -1 none
  int32_t subRows;           // S4's list rows
  int32_t districtS42, districtS412;  // the search district when a row was chosen there
  int32_t keyboardAtRoad;             // the keyboard shown when the first road was chosen (4 none)
  int32_t focusDistrict;              // S5: the district whose cell takes the focus next (0 none)
  int32_t lowestRows;                 // S5: the least number of rows
  int32_t focusedId;                  // S7: the focused widget at the last draw
  int16_t lastGroup;                  // S7: the group of its last search
  int32_t cells, allCell, ungroupedCell;  // S71: cells, "全部" and "未分组" shown
  char callingPage[17];                   // S7's name when it opened the point page
};
TmqCategoryHandover& tmq_hmi_CategoryHandover();

struct TmqAddressEntry;

struct TmqCategoryServices {
  // ---- the POI module's class tree ----
  // The entries of a level of the active table become the current list; their number.
  int32_t (*classLevel)(int32_t level);
  // Entry i of the active table's top level (fromTable 1) or of the current
  // list (0); 0 read.
  int32_t (*classEntry)(int32_t fromTable, int32_t index, TmqDistrictInfo* out);
  // The sub-entries of a code whose names hold the text become the current list.
  int32_t (*classChildren)(int32_t code, const char16_t* text);
  // The POIs of a class entry with the text near the point in the district (kind 1).
  int32_t (*classSearch)(const TmqDistrictInfo* entry, const char16_t* text, const int32_t* at, int32_t district);
  void (*setOrdering)(int32_t order);
  // The picture of a class icon: 0 delivered, with its size; and its drawing.
  int32_t (*classPicture)(int32_t picture, uint16_t* width, uint16_t* height);
  void (*drawClassPicture)(int32_t picture, int32_t x, int32_t y);

  // ---- roads and their crossings (kind 8) ----
  int32_t (*searchRoads)(const char16_t* text, int32_t district);
  int32_t (*leaveCrossings)();  // the road results back in place of the crossings
  int32_t (*searchCrossings)(int32_t road, const char16_t* text);

  // ---- districts (kind 4) ----
  int32_t (*listDistricts)(const char16_t* text, int32_t parent);
  int32_t (*parentDistrict)(int32_t code);

  // ---- the address book ----
  int32_t (*bookSearch)(int16_t group, const char16_t* text);  // the view count
  int32_t (*bookCount)();
  void (*bookOrder)(int32_t mode);
  int32_t (*bookEntry)(int32_t index, int32_t* point, char16_t* name, int32_t units);  // 0 read
  int32_t (*groupCount)();
  int32_t (*groupFilter)(const char16_t* text);  // the groups whose names hold it; their number
  int32_t (*groupName)(int32_t index, char16_t* out, int32_t units);  // 0 read
  int32_t (*groupOfFiltered)(int32_t index);

  // ---- places ----
  int32_t (*vehicle)(int32_t* point);  // 0 filled
  // The name of a point: 0 or more named, negative not.
  int32_t (*describe)(const int32_t* point, char16_t* out, int32_t units);
  int32_t (*distance)(const int32_t* from, const int32_t* to);  // metres
  int32_t (*direction)(const int32_t* from, const int32_t* to);  // 1..8, 0 none

  // ---- pages ----
  int32_t (*openDescriptor)(const TmqPageDescriptor* descriptor);  // 1 opened
};
TmqCategoryServices& tmq_hmi_CategoryServices();
void tmq_hmi_ResetCategoryPages();

// Fills the services from the engine's modules and the all-pages entries.
void tmq_hmi_JoinCategoryPages();
void tmq_hmi_JoinCategoryPageServices();
void tmq_hmi_JoinCategoryPageHandlers();
// The descriptors the pages open each other with (S42, S412 and S81 with
// their page-name getters).
TmqPageDescriptor tmq_hmi_CategoryPageDescriptor(const char* name);

// The texts of the result rows.
// "a" then "b", cut to the room and terminated.
void tmq_hmi_JoinTexts(char16_t* out, int32_t units, const char16_t* a, const char16_t* b);

// ---- S4: the POI category page ----
TMQ_HMI_PAGE_HOOKS(S4);
const char* tmq_hmi_S4_GetPageName();
TMQ_HMI_PAGE_DRAW_HOOKS(S4);
int32_t tmq_hmi_S4_TopCount();
void tmq_hmi_S4_FillTypeButtons(int32_t page);
void tmq_hmi_S4_UpdatePageButtons(int32_t page);
int32_t tmq_hmi_S4_CountClassList();
int32_t tmq_hmi_S4_GetListCount();
int32_t tmq_hmi_S4_FillListItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S4_OnListItem(int32_t index);
void tmq_hmi_S4_HighlightTypeButton(int32_t id);
int32_t tmq_hmi_DrawPoiClassIcon(TmqUiHandle image);
// The picture an icon of the class shows.
int32_t tmq_hmi_PoiClassPicture(int32_t code);

// ---- S9: the scenic-spot search ----
TMQ_HMI_PAGE_HOOKS(S9);
const char* tmq_hmi_S9_GetPageName();
int32_t tmq_hmi_S9_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_S9_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_S9_OnAfterDraw(TmqUiHandle page);
int32_t tmq_hmi_S9_GetListCount();
int32_t tmq_hmi_S9_FillListItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S9_OnResultItem(int32_t index);
int32_t tmq_hmi_S9_OnClearKeyword(TmqUiHandle button, int32_t* out);

// ---- S41: the category keyword search ----
TMQ_HMI_PAGE_HOOKS(S41);
const char* tmq_hmi_S41_GetPageName();
int32_t tmq_hmi_S41_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_S41_OnBeforeDraw(TmqUiHandle page);
int32_t tmq_hmi_S41_RunSearch();
int32_t tmq_hmi_S41_GetListCount();
int32_t tmq_hmi_S41_OnResultItem(int32_t index);
int32_t tmq_hmi_S41_OnTextChanged(TmqUiHandle box);
void tmq_hmi_S41_OnSearchTimer();
int32_t tmq_hmi_S41_OnClearKeyword(TmqUiHandle button, int32_t* out);
// The POI module's list that the chosen entry index refers to, rebuilt by
// the page under the one on top.
void tmq_hmi_S41_RebuildEntryList();

// ---- S42 and S412: the sub-category lists ----
TMQ_HMI_PAGE_HOOKS(S42);
const char* tmq_hmi_S42_GetPageName();
const char* tmq_hmi_S412_GetPageName();
void tmq_hmi_S412_OnInit(TmqUiHandle page);
void tmq_hmi_S412_OnActivate(TmqUiHandle page);
int32_t tmq_hmi_S42_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_S42_OnBeforeDraw(TmqUiHandle page);
int32_t tmq_hmi_S42_RunSearch();
int32_t tmq_hmi_S412_RunSearch();
int32_t tmq_hmi_S42_GetListCount();
int32_t tmq_hmi_S412_GetListCount();
int32_t tmq_hmi_S42_FillListItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S412_FillListItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S42_OnListItem(int32_t index);
int32_t tmq_hmi_S412_OnListItem(int32_t index);
int32_t tmq_hmi_S42_OnTextChanged(TmqUiHandle box);
int32_t tmq_hmi_S412_OnTextChanged(TmqUiHandle box);

// ---- S5: the city list ----
TMQ_HMI_PAGE_HOOKS(S5);
const char* tmq_hmi_S5_GetPageName();
int32_t tmq_hmi_S5_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_S5_OnBeforeDraw(TmqUiHandle page);
int32_t tmq_hmi_S5_GetRowCount();
int32_t tmq_hmi_S5_FillRow(int32_t row, TmqUiHandle widget);
int32_t tmq_hmi_S5_OnDistrictCell(TmqUiHandle button);
void tmq_hmi_S5_UpdateLevelLabels();
void tmq_hmi_S5_ScrollToDistrict(int32_t code);
int32_t tmq_hmi_S5_OnClearKeyword(TmqUiHandle button, int32_t* out);
// The list indexes a cell id can carry.
inline constexpr int32_t kS5MaxCells = 999;

// ---- S7 and S71: the address-book search and its groups ----
TMQ_HMI_PAGE_HOOKS(S7);
const char* tmq_hmi_S7_GetPageName();
int32_t tmq_hmi_S7_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_S7_OnBeforeDraw(TmqUiHandle page);
int32_t tmq_hmi_S7_GetListCount();
int32_t tmq_hmi_S7_FillListItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S7_OnResultItem(int32_t index);
void tmq_hmi_S7_UpdateGroupLabels();
int32_t tmq_hmi_S7_OnClearKeyword(TmqUiHandle button, int32_t* out);
int32_t tmq_hmi_S7_OnTextChanged(TmqUiHandle box);
// Searches the group with the text (null or empty: the whole group).
void tmq_hmi_S7_SearchGroup(const char16_t* text);
TMQ_HMI_PAGE_HOOKS(S71);
const char* tmq_hmi_S71_GetPageName();
int32_t tmq_hmi_S71_OnBeforeDraw(TmqUiHandle page);
int32_t tmq_hmi_S71_GetRowCount();
int32_t tmq_hmi_S71_FillRow(int32_t row, TmqUiHandle widget);
int32_t tmq_hmi_S71_OnGroupCell(TmqUiHandle button);
int32_t tmq_hmi_S71_OnClearKeyword(TmqUiHandle button, int32_t* out);
int32_t tmq_hmi_S71_OnTextChanged(TmqUiHandle box);

// ---- S8 and S81: the crossroad search ----
TMQ_HMI_PAGE_HOOKS(S8);
const char* tmq_hmi_S8_GetPageName();
const char* tmq_hmi_S81_GetPageName();
void tmq_hmi_S81_OnInit(TmqUiHandle page);
void tmq_hmi_S81_OnActivate(TmqUiHandle page);
int32_t tmq_hmi_S8_OnBeforeDraw(TmqUiHandle page);
int32_t tmq_hmi_S81_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_S8_RunSearch();
int32_t tmq_hmi_S81_RunSearch();
int32_t tmq_hmi_S8_GetListCount();
int32_t tmq_hmi_S8_FillListItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S81_FillListItem(int32_t index, TmqUiHandle row);
int32_t tmq_hmi_S8_OnListItem(int32_t index);
int32_t tmq_hmi_S81_OnResultItem(int32_t index);
int32_t tmq_hmi_S8_OnTextChanged(TmqUiHandle box);
int32_t tmq_hmi_S81_OnTextChanged(TmqUiHandle box);
void tmq_hmi_S8_OnSearchTimer();
void tmq_hmi_S81_OnSearchTimer();
int32_t tmq_hmi_S8_OnClearKeyword(TmqUiHandle button, int32_t* out);
int32_t tmq_hmi_S81_OnClearKeyword(TmqUiHandle button, int32_t* out);
