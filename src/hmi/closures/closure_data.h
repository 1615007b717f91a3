// Road closures as the HMI handles them: the closure file "closure.qvd" of the
// data root loaded into the road-event table on the HMI background task (its
// percentage shown by page D71), the table opened at start-up and closed at
// shutdown, the check of a new route for closed sections with the question
// whether to plan around them, its re-check at the next fix, and the export of
// the closure file as a tab-separated table "closure.xls".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kHmiClosureFile = "closure.qvd";
inline constexpr const char* kHmiClosureExportFile = "closure.xls";
inline constexpr const char* kHmiTrexTableFile = "DEVEVADE.CDT";
inline constexpr const char* kHmiTrexIndexFile = "DEVEVADE.CDX";

// Closure file header (128 bytes).
namespace hmi_closure_header {
inline constexpr size_t kFirstValue = 8;    // i32
inline constexpr size_t kSecondValue = 12;  // i32
inline constexpr size_t kRecordCount = 32;  // i32
inline constexpr size_t kSize = 128;
}  // namespace hmi_closure_header

// Closure file record (48 bytes behind the header).
namespace hmi_closure_record {
inline constexpr size_t kCell = 0;         // i32
inline constexpr size_t kUid = 4;          // i32
inline constexpr size_t kStartYear = 8;    // i16
inline constexpr size_t kStartMonth = 10;  // u8
inline constexpr size_t kStartDay = 11;    // u8
inline constexpr size_t kEndYear = 12;     // i16
inline constexpr size_t kEndMonth = 14;    // u8
inline constexpr size_t kEndDay = 15;      // u8
inline constexpr size_t kReason = 16;      // i32
inline constexpr size_t kStartX = 20;      // i32
inline constexpr size_t kStartY = 24;      // i32
inline constexpr size_t kEndX = 28;        // i32
inline constexpr size_t kEndY = 32;        // i32
inline constexpr size_t kEvent = 36;       // i32
inline constexpr size_t kSize = 48;
}  // namespace hmi_closure_record

inline constexpr int kHmiClosureHitCapacity = 500;  // route items of the closure-hit list
inline constexpr int kHmiClosureItemSelector = 4;   // the route module's closure items
inline constexpr int kHmiClosureQuestionBox = 8;
inline constexpr int kHmiClosureQuestionMessage = 126;
inline constexpr int kHmiClosureLoadFirstShare = 5;  // percent of the first pass (records); the cells take the rest

struct TmqHmiClosureRecord {
  int32_t cell, uid;
  int16_t startYear, endYear;
  uint8_t startMonth, startDay, endMonth, endDay;
  int32_t reason;
  int32_t startX, startY, endX, endY;
  int32_t event;
};

// One record from its 48 bytes; false when fewer are given.
bool tmq_hmi_DecodeClosureRecord(const uint8_t* bytes, size_t size, TmqHmiClosureRecord* out);

// The export text of a closure file's bytes: the header line, the title line
// and one row per record the header counts that the file holds. Rows stop at
// the first record the file does not hold completely. False (and no text) for
// a file shorter than its header.
bool tmq_hmi_ClosureExportText(const uint8_t* file, size_t size, std::string* out);

// What the closure commands reach beyond the route commands; a null word is
// skipped.
struct TmqHmiClosureServices {
  // The route module lists its items of a selector (4: closed sections of
  // the route), at most capacity of them; answers their number.
  int32_t (*listRouteItems)(int selector, int capacity);
  int (*routeExists)();                        // above 0 while a route exists
  int (*topPageName)(char* buffer, int size);  // 0 without a page
  void (*redraw)(int whole);
  // A timed two-button question: message, box kind, seconds, default button.
  void (*question)(int message, int boxKind, int seconds, int defaultButton, void (*first)(), void (*second)());
  void (*speak)(const char* text, int priority);
  // The one-button notice of a closure that cannot be planned around (null:
  // the route commands' box, which goes back one page).
  void (*notice)(int message, void (*button)());
  void (*clearRouteText)();    // the voice module's current route text
  void (*showPlannedRoute)();  // the planned-route view (overview or map)
};
TmqHmiClosureServices& tmq_hmi_ClosureServices();

// Shared with the background task: only the percentage crosses threads.
struct TmqHmiClosureState {
  int32_t known;  // closure records known to the engine; 0: no closure data
  int tableOpen;  // the road-event table was opened by the start-up
  int passes;     // load passes begun (index 0 starts a pass)
  int32_t hitCount;
};
TmqHmiClosureState& tmq_hmi_ClosureState();
void tmq_hmi_ResetClosures();
// Takes the number of known closures from the version record.
void tmq_hmi_BindClosureState();

int tmq_hmi_OpenClosureTable();
int tmq_hmi_CloseClosureTable();

// The background task's load of "closure.qvd" (state and configuration of
// the HMI data blocks); the list loader's result.
int tmq_hmi_LoadClosureData(void* state, const uint8_t* config);
int tmq_hmi_OnClosureLoadProgress(int result, uint32_t item, int32_t count, int32_t index);
uint16_t tmq_hmi_ClosureLoadPercent();

// "closure.xls" from "closure.qvd" in the data root; 0 in every case.
int tmq_hmi_ExportClosureXls(const uint8_t* config);
// The road-event table and its index deleted, the route given up, the export
// written (the debug page's command).
int tmq_hmi_DeleteTrexIndex(const uint8_t* config);

// After a planning run: the number of closed items on the new route (0
// without closure data).
int tmq_hmi_CheckRouteFollowUp();
// The re-check at a valid fix on page A1; 1 when the closure question ended
// the position event.
int tmq_hmi_ClosureRecheckAtFix();
// Yes at a fix: the start moves to the vehicle, then the closures are planned
// around; yes from the one-key service: planned around, then the planned
// route is shown.
void tmq_hmi_OnClosureAvoidAtFix();
void tmq_hmi_OnClosureAvoidThenView();
// The buttons of the not-avoidable notice: home; home with the route text
// cleared; the planned-route view with the route text cleared.
void tmq_hmi_OnNotAvoidableHome();
void tmq_hmi_OnNotAvoidableHomeClearText();
void tmq_hmi_OnNotAvoidableView();
void tmq_hmi_TellClosureNotAvoidable();
inline constexpr const char* kHmiClosureNotAvoidable = "封闭道路无法回避";

// The closure-hit list: the closed items of the route as the last check
// listed them. An item's word: bit 0 continues the closed section of the item
// before it, bit 1 the route runs against the link's direction, bits 2 and up
// the link index.
struct TmqHmiClosureHit {
  uint32_t word;
  int32_t cell;
};
inline constexpr uint32_t kHmiHitContinues = 1u, kHmiHitAgainst = 2u;
inline constexpr int kHmiHitLinkShift = 2;
// The list and its length.
int32_t tmq_hmi_ClosureHitList(const TmqHmiClosureHit** items);
// Replaces the list (at most kHmiClosureHitCapacity items are kept).
void tmq_hmi_SetClosureHits(const TmqHmiClosureHit* items, int32_t count);
// The route module's items of the current route for a selector (4: the closed
// roads) into the hit list, at most capacity of them: their number (0 for
// another selector, without a route, or when the route cannot be read).
int32_t tmq_hmi_ListClosedRouteItems(int selector, int capacity);

// After the background load: the road-event table opened again, and the
// record count kept in the settings so that the next start loads nothing.
void tmq_hmi_OnClosureDataTaken();
// Whether the start-up comparison found closure data not yet taken in (the
// update code's hundreds digit 2).
bool tmq_hmi_ClosureUpdatePending(int updateCode);

// Joins the closure commands with the route module, the map and the pages.
void tmq_hmi_JoinClosures();
