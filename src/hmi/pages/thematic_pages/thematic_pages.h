// The thematic pages: the topics of the thematic district (P), the points of
// one topic (P1), one topic's picture and description (P2) and one point
// with its ZCode, phones, address, picture and description (P3). They browse
// the thematic data (hmi/thematic/thematic_data.h) and lay their long texts
// out with the detail-text lines (hmi/texts/detail_lines.h).
//
// The pages keep what they share in one state record and reach the other
// modules through one services record; a null service answers 0 or does
// nothing, so a page without a module still opens and closes.
#pragma once

#include <cstdint>

#include "hmi/pages/page_hooks.h"
#include "hmi/thematic/thematic_data.h"
#include "poi/search_types.h"
#include "ui/model.h"
#include "ui/pages.h"

struct TmqDistrictInfo;
struct TmqRect16;

// Page-table entries of the thematic pages.
enum : int { kThematicEntryP = 87, kThematicEntryP1 = 88, kThematicEntryP2 = 89, kThematicEntryP3 = 90 };

// Search kinds the pages set in the input state.
inline constexpr uint8_t kThematicKindPointOnB3 = 20, kThematicKindPointOnB5 = 21, kThematicKindDistricts = 22;

// The drawing windows of the detail pages: the screen, the scratch buffer
// the picture is read and decoded in, and the picture's target.
inline constexpr int kThematicTextWindow = -1023, kThematicScratchWindow = -1022, kThematicPictureWindow = -1021;
// The scratch buffer: the JPEG file at its start, the decoded pixels behind it.
inline constexpr int32_t kThematicPictureFileLimit = 384000, kThematicPictureCapacity = 768000;

// What the thematic pages write and read between them.
struct TmqThematicPagesState {
  int32_t selectedProjectRow = 0;  // row of P chosen last
  int32_t selectedPointRow = 0;    // row of P1 chosen last
  // The file offset of the point P3 shows (the keyword result list's details
  // button sets it); 0 or less: the point of the selected point row.
  int32_t pointOffset = 0;
  char returnPage[16] = {};  // the page later flows go back to, set when P2 opens
  TmqThematicPoint currentPoint;
  int32_t pageCount = 0, lineCount = 0;
  int16_t firstPageLines = 0, pageLines = 0;
  int32_t phoneLines = 0;
  int16_t addressLines = 0, phoneLabelWidth = 0;
  // The district picker's hooks while it runs for P: the history provider
  // and the callback of a chosen district (1 handled, 0 the picker goes on).
  void (*pickerProvider)() = nullptr;
  int32_t (*pickerChosen)(const TmqDistrictInfo* district) = nullptr;
};
TmqThematicPagesState& tmq_hmi_ThematicPagesState();

struct TmqThematicPagesServices {
  int32_t (*openPage)(const char* name);  // 1 opened
  void (*setTransition)(int32_t kind);
  void (*playTransition)();
  void (*saveSettings)();
  // The district record of a code; false when there is none.
  bool (*districtInfo)(int32_t code, TmqDistrictInfo* out);
  // The vehicle position; 0 when known.
  int32_t (*vehiclePoint)(int32_t* point);
  // The district holding a point at a level (10 the finest); 0 or -1 none.
  int32_t (*districtAtPoint)(const int32_t* point, int32_t level);
  // The district of a level holding the code; 0 or -1 none.
  int32_t (*districtAtLevel)(int32_t code, int32_t level);
  int32_t (*searchDistrict)();
  // The label takes the button's current state image.
  void (*mirrorButtonImages)(TmqUiHandle label, TmqUiHandle button);
  // Distance in metres and direction code (1..8) from the vehicle.
  int32_t (*distanceTo)(const TmqPoiResult* point);
  int32_t (*directionTo)(const TmqPoiResult* point);
  bool (*zcodeToPlace)(const char* zcode, int32_t* x, int32_t* y);
  void (*setBrowseMode)(int32_t mode);
  void (*setCentre)(int32_t kind, const int32_t* point);
  // Plans to the point and opens the route pages, or shows the error.
  void (*planRoute)(const int32_t* point, const char16_t* name);
  void (*drawText)(int window, const char16_t* text, const TmqRect16* area, int32_t size, uint32_t flags);
  // RGB565 pixels into the picture window.
  void (*blitPicture)(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* pixels);
  int32_t (*screenWidth)();
  int32_t (*screenHeight)();
};
TmqThematicPagesServices& tmq_hmi_ThematicPagesServices();
// Drops every service and clears the state.
void tmq_hmi_ResetThematicPages();

// ---- P ----
TMQ_HMI_PAGE_HOOKS(P);
int32_t tmq_hmi_P_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_P_OnExit(TmqUiHandle page);
int32_t tmq_hmi_P_GetProjectCount();
int32_t tmq_hmi_P_FillProjectRow(int32_t row, TmqUiHandle rowWidget);
int32_t tmq_hmi_P_OnProjectRow(int32_t row);
int32_t tmq_hmi_P_OnDetailsButton(TmqUiHandle button);
// The district picker's callbacks while it runs for P.
void tmq_hmi_P_InstallHistoryProvider();
int32_t tmq_hmi_P_PickRecentDistrict(int32_t row);
int32_t tmq_hmi_P_AddRecentDistrict();
int32_t tmq_hmi_P_OnDistrictChosen(const TmqDistrictInfo* district);
// The vehicle's city becomes the thematic district (once per run, from the
// position handler).
void tmq_hmi_FollowVehicleThematicCity();

// ---- P1 ----
TMQ_HMI_PAGE_HOOKS(P1);
int32_t tmq_hmi_P1_GetPointCount();
int32_t tmq_hmi_P1_FillPointRow(int32_t row, TmqUiHandle rowWidget);
int32_t tmq_hmi_P1_OnPointRow(int32_t row);
int32_t tmq_hmi_P1_OnDetailsButton(TmqUiHandle button);
const char16_t* tmq_hmi_P1_DirectionText(int32_t code);

// ---- P2 ----
TMQ_HMI_PAGE_HOOKS(P2);
void tmq_hmi_P2_LayoutDetails(TmqUiHandle page);
int32_t tmq_hmi_P2_GetPageCount();
int32_t tmq_hmi_P2_DrawTextPage(TmqUiHandle rowWidget, int32_t page);
int32_t tmq_hmi_P2_DrawImage(TmqUiHandle widget);

// ---- P3 ----
TMQ_HMI_PAGE_HOOKS(P3);
void tmq_hmi_P3_LayoutDetails(TmqUiHandle page);
int32_t tmq_hmi_P3_GetPageCount();
int32_t tmq_hmi_P3_DrawTextPage(TmqUiHandle rowWidget, int32_t page);
int32_t tmq_hmi_P3_DrawImage(TmqUiHandle widget);
// The current point as a point result (for the point browse page).
int32_t tmq_hmi_P3_CurrentPointResult(TmqPoiResult* out);
// A message box's button that only goes back.
int32_t tmq_hmi_MessageBoxBack(TmqUiHandle button);

// The page count of a detail text: 1 when it fits the first page, else one
// more per later page begun; later pages that hold no line give 1.
int32_t tmq_hmi_ThematicPageCount(int32_t lines, int32_t firstPageLines, int32_t pageLines);

// The pages' entries of the all-pages table (handlers only).
void tmq_hmi_JoinThematicPageHandlers();
// Fills the services from the engine's modules, then joins the handlers.
void tmq_hmi_JoinThematicPages();
