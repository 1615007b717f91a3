// The dead-reckoning debug report over the map page: the values of the
// positioning module and of the sensor box as text lines on the screen
// window, and the reckoned position as a mark on the map.
#include "plugin/dead_reckoning/dr_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/api_tables.h"
#include "core/core_block.h"
#include "core/shell.h"
#include "core/startup.h"
#include "core/startup_links.h"
#include "hml/picture.h"
#include "loc/engine.h"
#include "platform/clock.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/dead_reckoning/ins_frames.h"
#include "plugin/loc_slots.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_records.h"

namespace {

namespace rp = dr_report;

// A page's operation that answers non-zero while the page has its map area.
constexpr int kPageSlotMapArea = 26;
// The driving state of the display record while the car reverses.
constexpr int16_t kDrivingReverse = 2;
// Positioning's last GPS record (slot 9) and its parameter copy (slot 18).
constexpr int kLocSlotRawInput = 9;
// The drawing interface: the UTF-16 text operation and the picture operation.
constexpr int kGfxSlotText = 13;
constexpr int kGfxSlotPicture = 20;
// The host application's second operation answers the map conversions; the
// first of them turns a map point into screen pixels in the current view.
constexpr int kMapConvertToScreen = 0;

using RawInputFn = int (*)(int16_t*, int16_t*, plat::SystemTime*, TmqSatBlock*, TmqGpsFix*, TmqSensorSample*);
using CopyParamsFn = int (*)(void*);
using TextFn = void (*)(int, const char16_t*, const TmqRect16*, uint32_t, uint32_t, int32_t, uint32_t);
using PictureFn = int (*)(int32_t, int32_t, const void*, int32_t, int);
using ToScreenFn = int (*)(intptr_t point, intptr_t out);
using PageQueryFn = int32_t (*)(void* page);

std::atomic<int16_t> g_overlay{0};

std::u16string widen(const char* ascii) {
  std::u16string out;
  for (const char* c = ascii; *c; ++c) out += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return out;
}

template <typename... Args>
std::u16string line(const char16_t* label, const char* format, Args... args) {
  char number[64];
  std::snprintf(number, sizeof number, format, args...);
  return std::u16string(label) + widen(number);
}

void* gfx_slot(int slot) {
  auto* gfx = static_cast<TmqGfxApi*>(tmq_plugin_GetInterface(TMQ_ID_GFX));
  return gfx ? reinterpret_cast<void*>(gfx->slot[slot]) : nullptr;
}

bool top_page_has_map_area() {
  auto* pm = static_cast<TmqPageManagerOps*>(tmq_plugin_GetInterface(TMQ_ID_PAGE_MANAGER));
  auto top = pm ? reinterpret_cast<TmqPmTopPageFn>(pm->op[TMQ_PM_TOP_PAGE]) : nullptr;
  void* page = top ? top() : nullptr;
  if (!page) return false;
  // A page handle is its table of operations.
  auto query = reinterpret_cast<PageQueryFn const*>(page)[kPageSlotMapArea];
  return query && query(page) != 0;
}

// The mark at the reckoned position, when it falls inside the screen.
void draw_mark(const TmqDrReportValues& v) {
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  TmqFn* conversions = host && host->getMapTable2 ? host->getMapTable2() : nullptr;
  auto toScreen = conversions ? reinterpret_cast<ToScreenFn>(conversions[kMapConvertToScreen]) : nullptr;
  auto draw = reinterpret_cast<PictureFn>(gfx_slot(kGfxSlotPicture));
  auto* pictures = static_cast<TmqPictureApi*>(tmq_plugin_GetInterface(TMQ_ID_PICTURE));
  if (!toScreen || !draw || !pictures || !pictures->ops.get_picture) return;
  int32_t point[2] = {v.reckonedX, v.reckonedY};
  int16_t screen[2] = {0, 0};
  if (toScreen(reinterpret_cast<intptr_t>(point), reinterpret_cast<intptr_t>(screen)) != 0) return;
  const uint8_t* config = tmq_plugin_Config();
  const int width = tmq_plugin_ConfigU16(config, plugin_cfg::kScreenWidth);
  const int height = tmq_plugin_ConfigU16(config, plugin_cfg::kScreenHeight);
  if (screen[0] <= 0 || screen[1] <= 0 || screen[0] >= width || screen[1] >= height) return;
  TmqPicDescriptor picture{};
  int32_t index = 0;
  if (pictures->ops.get_picture(rp::kMarkPicture, &index, 1, &picture) != 0 || !picture.data) return;
  draw(screen[0] - picture.width / 2, screen[1] - picture.height / 2, picture.data, static_cast<int32_t>(picture.size),
       rp::kScreenWindow);
}

}  // namespace

int16_t tmq_plugin_DrOverlay() { return g_overlay.load(); }
void tmq_plugin_SetDrOverlay(int16_t value) { g_overlay.store(value); }
int16_t tmq_plugin_ToggleDrOverlay() {
  const int16_t next = g_overlay.load() == 0 ? 1 : 0;
  g_overlay.store(next);
  return next;
}

std::vector<std::u16string> tmq_plugin_DrReportLines(const TmqDrReportValues& v) {
  std::vector<std::u16string> lines;
  lines.push_back(line(u"时间:  ", "%02d:%02d:%02d", v.hour, v.minute, v.second));
  lines.push_back(line(u"偏航角:", "%0.1f", v.yaw));
  lines.push_back(line(u"倾斜角:", "%d", v.tilt));
  lines.push_back(line(u"车脉冲:", "%d", v.pulses));
  lines.push_back(line(v.pulseLearned ? u"脉冲学习:可用" : u"脉冲学习:不可用", "(%f)", v.pulseValue));
  lines.push_back(line(v.angleLearned ? u"角度学习:可用" : u"角度学习:不可用", "(%f)", v.angleValue));
  lines.push_back(line(u"倒车标示:", "%d", v.reversing));
  lines.push_back(line(u"推算角:", "%0.1f", v.reckonedAngle));
  lines.push_back(line(u"道路角:", "%0.1f", v.roadAngle));
  lines.push_back(widen(v.frameText));
  return lines;
}

TmqDrReportValues tmq_plugin_DrReportValues() {
  TmqDrReportValues v;
  TmqHcLocApi* loc = tmq_plugin_LocApi();
  if (auto raw = tmq_plugin_LocSlot<RawInputFn>(loc, kLocSlotRawInput)) {
    plat::SystemTime time{};
    if (raw(nullptr, nullptr, &time, nullptr, nullptr, nullptr) == 0) {
      v.hour = time.hour;
      v.minute = time.minute;
      v.second = time.second;
    }
  }
  // Positioning's parameter block: the per-fix detail of the fusion.
  TmqLocFixDetail detail{};
  if (auto copy = tmq_plugin_LocSlot<CopyParamsFn>(loc, kLocSlotCopyParams); !copy || copy(&detail) != 0)
    detail = TmqLocFixDetail{};
  const TmqLocFixStatus d = tmq_plugin_DrDisplay();
  v.yaw = detail.gyro_turn;
  v.tilt = detail.sensor_state;
  v.pulses = detail.pulses;
  v.pulseLearned = d.odo_ok != 0;
  v.pulseValue = detail.odo_stat;
  v.angleLearned = d.gyro_ok != 0;
  v.angleValue = detail.gyro_scale;
  v.reversing = d.motion == kDrivingReverse ? 1 : 0;
  v.reckonedAngle = detail.sensor_heading;
  v.roadAngle = detail.road_bearing;
  v.reckonedX = detail.fused_x;
  v.reckonedY = detail.fused_y;
  // Copied only while no writer holds it; the line stays empty otherwise.
  if (!tmq_plugin_CopyDrFrameText(v.frameText, sizeof v.frameText)) v.frameText[0] = 0;
  v.frameText[sizeof v.frameText - 1] = 0;
  return v;
}

int tmq_plugin_DrTextReport() {
  if (tmq_plugin_DrOverlay() == 0 || !tmq_plugin_MapPageUp() || !top_page_has_map_area()) return 0;
  auto text = reinterpret_cast<TextFn>(gfx_slot(kGfxSlotText));
  if (!text) return 0;
  const TmqDrReportValues v = tmq_plugin_DrReportValues();
  const std::vector<std::u16string> lines = tmq_plugin_DrReportLines(v);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int down = static_cast<int>(i) * rp::kLineStep;
    const TmqRect16 area{static_cast<int16_t>(rp::kLeft), static_cast<int16_t>(rp::kTop + down),
                         static_cast<int16_t>(rp::kRight), static_cast<int16_t>(rp::kBottom + down)};
    text(rp::kScreenWindow, lines[i].c_str(), &area, rp::kColour, rp::kBackground, rp::kTextSize, rp::kTextFlags);
  }
  if (tmq_plugin_ConfigU8(tmq_plugin_Config(), plugin_cfg::kGpsInputMode) != kGpsInputReplay) draw_mark(v);
  return 1;
}
