// The HMI commands' and pages' slots of the HMI service table (data block 7),
// which the head-unit plug-in and the pages call: transitions, the update
// information, prompts and the busy picture, planning, keys, screenshots, the
// FM stations, guidance symbols and digits, texts of regions, going home.
#include "hmi/services/hmi_service_slots.h"

#include "core/context.h"
#include "core/shell.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/commands/page_access.h"
#include "hmi/commands/place_actions.h"
#include "hmi/debug/debug_tools.h"
#include "hmi/events/page_refresh.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/input/keyword_history.h"
#include "hmi/lifecycle/hmi_lifecycle.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_symbol_pictures.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/params/param_files.h"
#include "hmi/qr/qr_bitmap.h"
#include "hmi/reminders/update_reminder.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/texts/regional_texts.h"
#include "hml/porting.h"
#include "ui/draw.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "util/strings.h"
#include "util/textconv.h"

namespace {

// Slots of the table.
enum : int {
  kSlotDateStamp = 12,
  kSlotPageTransition = 14,
  kSlotSaveUpdateInfo = 32,
  kSlotTimedMessageBox = 34,
  kSlotPlayPromptText = 35,
  kSlotShowBusyPicture = 36,
  kSlotHideBusyPicture = 37,
  kSlotPlanRoute = 38,
  kSlotPlaceName = 39,
  kSlotMapHardwareKey = 42,
  kSlotScreenshot = 44,
  kSlotLoadParams = 45,
  kSlotHistoryName = 46,
  kSlotTuneFmStation = 47,
  kSlotGuideSymbol = 48,
  kSlotBusyText = 49,
  kSlotHistoryCount = 52,
  kSlotPlanFromResult = 53,
  kSlotPlanFromMap = 54,
  kSlotFmStations = 55,
  kSlotParamFile = 56,
  kSlotPagePoint = 62,
  kSlotFormatPlaceName = 64,
  kSlotDrawDigit = 65,
  kSlotDrawQrCode = 67,
  kSlotConvertHkMoText = 68,
  kSlotGoHome = 69,
  kSlotHideMapTips = 70,
};

// The local date as yyyymmdd.
int32_t date_stamp() {
  TmqDateTime t{};
  tmq_port_GetLocalTime(&t);
  return static_cast<int32_t>(t.year) * 10000 + static_cast<int32_t>(t.month) * 100 + static_cast<int32_t>(t.day);
}

int save_update_info() { return tmq_hmi_SaveUpdateInfo(&tmq_hmi_UpdateInfo()); }

// The name of the road or place at a map point; 0 when there is none.
int place_name(int32_t x, int32_t y, char16_t* out, int units) {
  const auto describe = tmq_hmi_PlaceServices().describePlace;
  return describe != nullptr && out != nullptr ? describe(x, y, out, units) : 0;
}

int screenshot(int number) { return tmq_hmi_SaveScreenshotBmp(tmq_hmi_Config(), number); }

// The route markers (kind 1, 2, other) and the road-notice symbols (kind 0
// object ahead, 1 announced, 2 camera, 3 the notice shown) of the map.
int32_t guide_symbol(int32_t type, int32_t kind) {
  if (type == 0) return kPictureMarkerFirst + (kind == 1 ? 0 : kind == 2 ? 1 : 2) * kPictureIdStep;
  static constexpr int32_t kNotices[] = {kPictureNoticeObject, kPictureNoticeAnnounced, kPictureNoticeCamera,
                                         kPictureNoticeMarker};
  return type == 1 && kind >= 0 && kind < 4 ? kNotices[kind] : 0;
}

void busy_text(int32_t textNumber) {
  if (const auto f = tmq_hmi_RouteServices().busyText) f(textNumber);
}

// Planning to a point of a result list (kind 0) and to a point picked on the
// map (kind 6): 0 planned, 126 over closed roads, else the message number.
constexpr int kPlanFromResult = 0;
constexpr int kPlanFromMap = 6;
int plan_from_result(const TmqPlanPoint* point, const char16_t* name) {
  return tmq_hmi_PlanRoute(kPlanFromResult, 0, 0, point, name);
}
int plan_from_map(const TmqPlanPoint* point, const char16_t* name) {
  return tmq_hmi_PlanRoute(kPlanFromMap, 0, 0, point, name);
}

// A share link's QR code drawn on the main window at (x, y); its width, 0 when
// the text cannot be encoded.
constexpr int kMainWindow = -1023;
int draw_qr_code(const char* text, int32_t x, int32_t y, int32_t moduleSize) {
  int width = 0;
  uint16_t* pixels = tmq_hmi_QrEncodeToBitmap(moduleSize, kHmiQrDefaultMargin, 0, text, &width);
  if (pixels == nullptr || width <= 0) return 0;
  tmq_ui_BlitBitmap565(x, y, width, width, pixels, kMainWindow);
  tmq_hmi_QrFreeBitmap(&pixels);
  tmq_hmi_QrClearCache();
  return width;
}

// The parameter file of that name in the parameter folder, opened for reading.
void* param_file(const char* name) {
  char path[300];
  const TmqHmiParams& p = tmq_hmi_Params();
  if (name == nullptr || !tmq_hmi_ParamPath(path, sizeof path, p.root, name)) return nullptr;
  int32_t size = 0;
  return tmq_port_FileOpenSized(path, 1, &size);
}

int32_t page_point(const char* page, int32_t* point, char16_t* name) {
  TmqSharedServices* s = tmq_ui_SharedServices();
  TmqSharedPoint p{};
  if (s->pagePoint == nullptr || point == nullptr || s->pagePoint(page, &p, name) != 1) return 0;
  point[0] = p.x;
  point[1] = p.y;
  return 1;
}

int go_home() { return tmq_hmi_GoHome(); }

template <typename Table, typename Fn>
void put(Table* t, int slot, Fn fn) {
  if (t->slot[slot] == nullptr) t->slot[slot] = reinterpret_cast<TmqFn>(fn);
}

// UTF-16 to UTF-8 into a buffer of `size` bytes; the bytes written.
int32_t wide_to_utf8(const char16_t* text, char* destination, int32_t size) {
  if (text == nullptr || destination == nullptr || size <= 0) return 0;
  tmq_port_WcsToUtf8N(text, size, destination);
  int32_t n = 0;
  while (n < size && destination[n] != 0) ++n;
  return n;
}

// The widget toolkit's string services, slots 0 to 15 of the string table.
void fill_string_slots() {
  auto* t = static_cast<TmqHmiStringApi*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_STRINGS));
  if (t == nullptr) return;
  put(t, 0, &tmq_ui_StrLen);
  put(t, 1, &tmq_ui_StrCompare);
  put(t, 2, &tmq_ui_StrCopy);
  put(t, 3, &tmq_ui_StrAppend);
  put(t, 4, &tmq_ui_WideLength);
  put(t, 5, &tmq_ui_WideCompare);
  put(t, 6, &tmq_ui_WideAppend);
  put(t, 7, &tmq_ui_WideCopy);
  put(t, 8, &tmq_ui_WideCopyN);
  put(t, 9, &tmq_ui_WideFind);
  put(t, 10, &tmq_ui_FormatGbk);
  put(t, 11, &tmq_ui_FormatWide);
  put(t, 12, &tmq_ui_FormatToWide);
  put(t, 13, &tmq_ui_WideToGbk);
  put(t, 14, &tmq_ui_GbkToWide);
  put(t, 15, &wide_to_utf8);
}

}  // namespace

void tmq_hmi_FillServiceSlots() {
  auto* t = static_cast<TmqHmiServiceApi*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_SERVICES));
  if (t == nullptr) return;
  put(t, kSlotDateStamp, &date_stamp);
  put(t, kSlotPageTransition, &tmq_hmi_SetPageTransition);
  put(t, kSlotSaveUpdateInfo, &save_update_info);
  put(t, kSlotTimedMessageBox, &tmq_ui_ShowTimedMessageBox);
  put(t, kSlotPlayPromptText, &tmq_ui_PlayPromptText);
  put(t, kSlotShowBusyPicture, &tmq_ui_ShowCentredPicture);
  put(t, kSlotHideBusyPicture, &tmq_ui_HideCentredPicture);
  put(t, kSlotPlanRoute, &tmq_hmi_PlanRoute);
  put(t, kSlotPlaceName, &place_name);
  put(t, kSlotMapHardwareKey, &tmq_hmi_MapHardwareKey);
  put(t, kSlotScreenshot, &screenshot);
  put(t, kSlotLoadParams, &tmq_hmi_LoadNaviParams);
  put(t, kSlotHistoryName, &tmq_hmi_GetHistoryItem);
  put(t, kSlotTuneFmStation, &tmq_hmi_TuneFmStation);
  put(t, kSlotGuideSymbol, &guide_symbol);
  put(t, kSlotBusyText, &busy_text);
  put(t, kSlotHistoryCount, &tmq_hmi_GetHistoryCount);
  put(t, kSlotPlanFromResult, &plan_from_result);
  put(t, kSlotPlanFromMap, &plan_from_map);
  put(t, kSlotFmStations, &tmq_hmi_GetFmStations);
  put(t, kSlotParamFile, &param_file);
  put(t, kSlotPagePoint, &page_point);
  put(t, kSlotFormatPlaceName, &tmq_hmi_FormatRegionNotInstalled);
  put(t, kSlotDrawDigit, &tmq_hmi_DrawDigit);
  put(t, kSlotDrawQrCode, &draw_qr_code);
  put(t, kSlotConvertHkMoText, &tmq_hmi_ConvertHkMoText);
  put(t, kSlotGoHome, &go_home);
  put(t, kSlotHideMapTips, &tmq_hmi_HideMapTips);
  fill_string_slots();
}
