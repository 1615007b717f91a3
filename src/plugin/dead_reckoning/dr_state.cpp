// The dead-reckoning state of the plug-in. The locator file is written whole
// into a neighbour file and moved over the old one, so a power cut while
// saving leaves the previous record readable.
#include "plugin/dead_reckoning/dr_state.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/startup.h"
#include "core/startup_links.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "platform/message.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "plugin/dead_reckoning/ins_input.h"
#include "plugin/head_unit.h"
#include "plugin/loc_slots.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_variant.h"
#include "plugin/shell_exit.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "util/md5.h"

namespace L = dr_locator;

namespace {

// The head units' model codes (the text of "dwVersion" before its first '-')
// with their odometer calibration factors.
struct ModelFactor {
  const char* code;
  double factor;
};
constexpr ModelFactor kModelFactors[] = {
    {"QZ6001", 0.4033}, {"QZ6002", 0.1815}, {"QZ6003", 0.3997}, {"QZ6004", 0.4026}, {"QZ6005", 0.3962},
};
constexpr size_t kVersionValueSize = 128;
constexpr size_t kModelCodeSize = 15;

constexpr int kPulseFaultRun = 5;
constexpr double kPulseFaultKmh = 20;
constexpr double kSaveAfterMetres = 500;
constexpr int16_t kCounterLimitAtStart = 0;
constexpr int16_t kOffsetPairA = 200, kOffsetPairB = 500;
constexpr uintptr_t kEngineTimer = 18;
constexpr int kCfgWakeDelaySeconds = 483;  // u8
constexpr uint32_t kMouseFirst = 0x200, kMouseLast = 0x20A;

std::mutex g_displayLock;
TmqLocFixStatus g_display{};
std::atomic<int16_t> g_pulseFault{0};
std::atomic<int16_t> g_topmost{0};
// Where the locator was last saved. A card loss saves from the watcher thread
// while the fix step reads and saves on the UI thread: one lock for both.
std::mutex g_savedLock;
bool g_haveSavedAt = false;
int32_t g_savedX = 0, g_savedY = 0;

void note_saved_at(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> hold(g_savedLock);
  g_savedX = x;
  g_savedY = y;
  g_haveSavedAt = true;
}

// True when nothing was saved yet or the position lies farther than `metres` from it.
bool far_from_saved(int32_t x, int32_t y, double metres) {
  std::lock_guard<std::mutex> hold(g_savedLock);
  return !g_haveSavedAt || tmq_geo_MapDistance(x, y, g_savedX, g_savedY) > metres;
}

TmqHostApp* host() { return static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP)); }
plat::HWND main_window() {
  TmqHostApp* h = host();
  return h && h->getMainWindow ? static_cast<plat::HWND>(h->getMainWindow()) : nullptr;
}

std::string data_root() {
  return tmq_plugin_ConfigText(tmq_plugin_Config(), plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize);
}

double rd_f64(const uint8_t* p) {
  const uint64_t bits = rd_u64(p);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
void wr_f64(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  wr_u32(p, static_cast<uint32_t>(bits));
  wr_u32(p + 4, static_cast<uint32_t>(bits >> 32));
}

bool has_tag(const uint8_t* data) { return std::memcmp(data, L::kTag, sizeof L::kTag) == 0; }

bool digest_matches(const uint8_t* digest, const uint8_t* data, size_t size) {
  return tmq_util_Md5Check(data, static_cast<int32_t>(size), digest) != 0;
}

// A record of the older 112-byte form widened to the current one.
TmqLocInfo read_old(const uint8_t* record) {
  uint8_t wide[L::kRecordSize] = {};
  std::memcpy(wide, record, L::kOldRecordSize);
  return tmq_plugin_ReadLocateRecord(wide, nullptr);
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::FILE* f = plat::file_open(path.c_str(), "rb");
  if (!f) return false;
  out->assign(L::kFileSize + 1, 0);
  const size_t n = std::fread(out->data(), 1, out->size(), f);
  std::fclose(f);
  out->resize(n);
  return true;
}

void write_whole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string folder = path.substr(0, path.find_last_of('\\'));
  if (!plat::directory_exists(folder.c_str())) plat::create_directories(folder.c_str());
  const std::string next = path + ".new";
  std::FILE* f = plat::file_open(next.c_str(), "wb");
  if (!f) return;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) == 0 && ok)
    plat::rename_file_replace(next.c_str(), path.c_str());
  else
    plat::delete_file(next.c_str());
}

TmqHcLocApi* loc() { return tmq_plugin_LocApi(); }

bool locate_info(TmqLocInfo* info) {
  auto get = tmq_plugin_LocSlot<TmqLocGetLocateInfoFn>(loc(), kLocSlotGetLocateInfo);
  return get && get(info) == 0;
}

void set_start(const TmqLocInfo& info) {
  if (auto set = tmq_plugin_LocSlot<TmqLocSetStartPositionFn>(loc(), kLocSlotSetStartPosition)) set(&info);
}

void redraw() {
  auto* pm = static_cast<TmqPageManagerOps*>(tmq_plugin_GetInterface(TMQ_ID_PAGE_MANAGER));
  if (pm && pm->op[TMQ_PM_REDRAW]) reinterpret_cast<TmqPmRedrawFn>(pm->op[TMQ_PM_REDRAW])(1);
}

}  // namespace

void tmq_plugin_WriteLocateRecord(const TmqLocInfo& info, int16_t pulseFault, uint8_t* r) {
  std::memset(r, 0, L::kRecordSize);
  wr_i32(r + L::kX, info.x);
  wr_i32(r + L::kY, info.y);
  wr_i32(r + L::kFusedX, info.fused_x);
  wr_i32(r + L::kFusedY, info.fused_y);
  wr_i16(r + L::kLink, info.link);
  wr_i16(r + L::kHeading, info.heading);
  wr_i16(r + L::kGyroCalStarted, info.gyro_cal_started);
  wr_i16(r + L::kOdoCalStarted, info.odo_cal_started);
  wr_f64(r + L::kFusedHeading, info.fused_heading);
  wr_f64(r + L::kSensorHeading, info.sensor_heading);
  wr_f64(r + L::kUnitsPerPulse, info.odo_units_per_pulse);
  wr_f64(r + L::kMetresPerPulse, info.odo_metres_per_pulse);
  for (size_t i = 0; i < 4; ++i) wr_f64(r + L::kOdoStats + 8 * i, info.odo_stats[i]);
  wr_f64(r + L::kGyroZero, info.gyro_zero);
  wr_f64(r + L::kGyroScale, info.gyro_scale);
  wr_f64(r + L::kGyroQuality, info.gyro_quality);
  wr_i16(r + L::kOdoTrusted, info.odo_cal_trusted);
  wr_i16(r + L::kPulseFault, pulseFault);
}

TmqLocInfo tmq_plugin_ReadLocateRecord(const uint8_t* r, int16_t* pulseFault) {
  TmqLocInfo info{};
  info.x = rd_i32(r + L::kX);
  info.y = rd_i32(r + L::kY);
  info.fused_x = rd_i32(r + L::kFusedX);
  info.fused_y = rd_i32(r + L::kFusedY);
  info.link = rd_i16(r + L::kLink);
  info.heading = rd_i16(r + L::kHeading);
  info.gyro_cal_started = rd_i16(r + L::kGyroCalStarted);
  info.odo_cal_started = rd_i16(r + L::kOdoCalStarted);
  info.fused_heading = rd_f64(r + L::kFusedHeading);
  info.sensor_heading = rd_f64(r + L::kSensorHeading);
  info.odo_units_per_pulse = rd_f64(r + L::kUnitsPerPulse);
  info.odo_metres_per_pulse = rd_f64(r + L::kMetresPerPulse);
  for (size_t i = 0; i < 4; ++i) info.odo_stats[i] = rd_f64(r + L::kOdoStats + 8 * i);
  info.gyro_zero = rd_f64(r + L::kGyroZero);
  info.gyro_scale = rd_f64(r + L::kGyroScale);
  info.gyro_quality = rd_f64(r + L::kGyroQuality);
  info.odo_cal_trusted = rd_i16(r + L::kOdoTrusted);
  if (pulseFault) *pulseFault = rd_i16(r + L::kPulseFault);
  return info;
}

std::vector<uint8_t> tmq_plugin_LocatorFile(const TmqLocInfo& info, int16_t pulseFault) {
  std::vector<uint8_t> f(L::kFileSize, 0);
  std::memcpy(f.data(), L::kTag, sizeof L::kTag);
  std::memcpy(f.data() + L::kDateAt, L::kDate, sizeof L::kDate);
  tmq_plugin_WriteLocateRecord(info, pulseFault, f.data() + L::kRecordAt);
  tmq_util_Md5(f.data() + L::kRecordAt, static_cast<int32_t>(L::kRecordSize), f.data() + L::kDigestAt);
  return f;
}

bool tmq_plugin_ParseLocatorFile(const uint8_t* data, size_t size, TmqLocInfo* info, int16_t* pulseFault) {
  if (data == nullptr || info == nullptr) return false;
  switch (size) {
    case L::kBareSize:
      *info = read_old(data);
      return true;
    case L::kDigestedSize:
      if (!digest_matches(data, data + L::kDigestSize, L::kOldRecordSize)) return false;
      *info = read_old(data + L::kDigestSize);
      return true;
    case L::kHeaderedSize:
      if (!has_tag(data) || !digest_matches(data + L::kDigestAt, data + L::kRecordAt, L::kOldRecordSize)) return false;
      *info = read_old(data + L::kRecordAt);
      return true;
    case L::kFileSize:
      if (!has_tag(data) || !digest_matches(data + L::kDigestAt, data + L::kRecordAt, L::kRecordSize)) return false;
      *info = tmq_plugin_ReadLocateRecord(data + L::kRecordAt, pulseFault);
      return true;
    default:
      return false;
  }
}

std::string tmq_plugin_FlashLocatorPath() {
  return std::string(kResidentFlashRoot) + "\\" + kDrFolder + "\\" + kDrLocatorFileName;
}
std::string tmq_plugin_CardLocatorPath() { return data_root() + "\\" + kDrFolder + "\\" + kDrLocatorFileName; }

void tmq_plugin_LoadDrLocator(TmqLocInfo* out) {
  if (out == nullptr) return;
  for (const std::string& path : {tmq_plugin_FlashLocatorPath(), tmq_plugin_CardLocatorPath()}) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, &bytes)) continue;
    int16_t fault = g_pulseFault.load();
    if (!tmq_plugin_ParseLocatorFile(bytes.data(), bytes.size(), out, &fault)) break;
    g_pulseFault.store(fault);
    return;
  }
  // A missing, unknown or damaged file leaves positioning's own record.
  *out = TmqLocInfo{};
  locate_info(out);
}

void tmq_plugin_SaveDrLocator(bool both) {
  TmqLocInfo info{};
  if (!locate_info(&info)) return;
  const std::vector<uint8_t> file = tmq_plugin_LocatorFile(info, g_pulseFault.load());
  write_whole(tmq_plugin_FlashLocatorPath(), file);
  if (both) write_whole(tmq_plugin_CardLocatorPath(), file);
  note_saved_at(info.x, info.y);
}

double tmq_plugin_CheckModel() {
  uint8_t raw[kVersionValueSize] = {};
  uint32_t type = 0;
  size_t size = sizeof raw;
  if (plat::reg_query_value(plat::RegRoot::kCurrentUser, kHeadUnitNaviKey, "dwVersion", &type, raw, &size) !=
      plat::kErrorSuccess)
    return 0;
  // A text value is UTF-16; model codes are plain ASCII.
  std::string value;
  const ByteSpan bytes{raw, size < sizeof raw ? size : sizeof raw};
  if (type == plat::kRegString) {
    for (int64_t at = 0; bytes.has(at, 2) && bytes.u16(at) != 0; at += 2)
      value.push_back(bytes.u16(at) < 0x80 ? static_cast<char>(bytes.u16(at)) : '?');
  } else {
    for (int64_t at = 0; bytes.has(at, 1) && bytes.u8(at) != 0; ++at) value.push_back(static_cast<char>(bytes.u8(at)));
  }
  const size_t dash = value.find('-');
  if (dash == std::string::npos || dash > kModelCodeSize) return 0;
  const std::string code = value.substr(0, dash);
  for (const ModelFactor& m : kModelFactors)
    if (code == m.code) return m.factor;
  return 0;
}

void tmq_plugin_ClearDrLearning() {
  tmq_plugin_StopHeartbeat();
  TmqLocInfo info{};
  locate_info(&info);
  uint8_t r[L::kRecordSize];
  int16_t fault = g_pulseFault.load();
  tmq_plugin_WriteLocateRecord(info, fault, r);
  std::memset(r + L::kGyroCalStarted, 0, 4);
  std::memset(r + L::kUnitsPerPulse, 0, 32);
  std::memset(r + L::kOdoStats + 24, 0, 16);
  std::memset(r + L::kGyroQuality, 0, 8);
  wr_f64(r + L::kGyroScale, 1.0);
  const double factor = tmq_plugin_CheckModel();
  if (factor > 0) wr_f64(r + L::kMetresPerPulse, factor);
  wr_i16(r + L::kOdoTrusted, factor > 0 ? 1 : 0);
  set_start(tmq_plugin_ReadLocateRecord(r, nullptr));
  plat::delete_file(tmq_plugin_FlashLocatorPath().c_str());
  plat::delete_file(tmq_plugin_CardLocatorPath().c_str());
  tmq_plugin_ClearDrDisplay();
  tmq_plugin_StartHeartbeat();
}

void tmq_plugin_StartDr() {
  tmq_plugin_ReadTopmost();
  tmq_plugin_StartIns();
  tmq_plugin_StartHeartbeat();
  TmqLocInfo info{};
  tmq_plugin_LoadDrLocator(&info);
  set_start(info);
  note_saved_at(info.x, info.y);
  if (auto f = tmq_plugin_LocSlot<TmqLocSetCounterLimitFn>(loc(), kLocSlotSetCounterLimit)) f(kCounterLimitAtStart);
  if (auto f = tmq_plugin_LocSlot<TmqLocSetOffsetPairFn>(loc(), kLocSlotSetOffsetPair)) f(kOffsetPairA, kOffsetPairB);
  if (auto f = tmq_plugin_LocSlot<TmqLocSetGpsOnlyFn>(loc(), kLocSlotSetGpsOnly)) f(1);
  // A flag block brought back from an older run may hold 0: the saves stay open.
  tmq_plugin_SetDrFlag(1);
}

void tmq_plugin_StopDr() {
  tmq_plugin_SaveDrLocator(true);
  tmq_plugin_SetDrFlag(1);
  tmq_plugin_SaveNaviParams(kSaveAllParamParts);
  tmq_plugin_StopIns();
  tmq_plugin_StopHeartbeat();
}

uint8_t tmq_plugin_GetDrFlag() {
  const uint8_t* flags = tmq_plugin_Flags();
  return flags ? flags[kFlagDeadReckoning] : 0;
}

uint8_t tmq_plugin_SetDrFlag(uint8_t value) {
  uint8_t* flags = tmq_plugin_Flags();
  if (!flags) return 0;
  const uint8_t before = flags[kFlagDeadReckoning];
  flags[kFlagDeadReckoning] = value;
  return before;
}

TmqLocFixStatus tmq_plugin_DrDisplay() {
  std::lock_guard<std::mutex> hold(g_displayLock);
  return g_display;
}
void tmq_plugin_SetDrDisplay(const TmqLocFixStatus& status) {
  std::lock_guard<std::mutex> hold(g_displayLock);
  g_display = status;
}
void tmq_plugin_ClearDrDisplay() { tmq_plugin_SetDrDisplay(TmqLocFixStatus{}); }

bool tmq_plugin_IsDrLearned() {
  const TmqLocFixStatus d = tmq_plugin_DrDisplay();
  return d.gyro_ok != 0 && d.odo_ok != 0;
}

int16_t tmq_plugin_PulseFault() { return g_pulseFault.load(); }
void tmq_plugin_SetPulseFault(int16_t value) { g_pulseFault.store(value); }

void tmq_plugin_OnDrPosition(double gpsKmh) {
  TmqLocFixStatus status{};
  if (auto get = tmq_plugin_LocSlot<TmqLocGetFixStatusFn>(loc(), kLocSlotGetFixStatus); get && get(&status) == 0) {
    // Without pending sensor input the third state means nothing.
    auto pending = tmq_plugin_LocSlot<TmqLocHasPendingFn>(loc(), kLocSlotHasPending);
    if (pending && pending() == 0) status.sensor_class = 0;
    tmq_plugin_SetDrDisplay(status);
  }
  TmqLocInfo info{};
  if (locate_info(&info) && far_from_saved(info.x, info.y, kSaveAfterMetres))
    tmq_plugin_SaveDrLocator(true);
  // An odometer that reports standstill while the GPS says the car drives has
  // lost its signal; motion from it again clears the fault.
  if (g_pulseFault.load() == 0) {
    if (tmq_plugin_StandingCount() >= kPulseFaultRun && gpsKmh > kPulseFaultKmh) {
      g_pulseFault.store(1);
      tmq_plugin_ClearStandstillCounts();
    }
  } else if (tmq_plugin_MovingCount() >= kPulseFaultRun) {
    g_pulseFault.store(0);
    tmq_plugin_ClearStandstillCounts();
  }
}

namespace {

// The dead-reckoning build keeps the flag in its own word; the family that
// keeps it in the flag block has byte 5 for it.
void store_topmost(int16_t value) {
  if (tmq_plugin_Variant().topmost != TmqTopmostStore::kFlagByte5) {
    g_topmost.store(value);
  } else if (uint8_t* flags = tmq_plugin_Flags()) {
    flags[kFlagTopmost] = static_cast<uint8_t>(value);
  }
}

}  // namespace

int16_t tmq_plugin_Topmost() {
  if (tmq_plugin_Variant().topmost != TmqTopmostStore::kFlagByte5) return g_topmost.load();
  const uint8_t* flags = tmq_plugin_Flags();
  return flags ? flags[kFlagTopmost] : 0;
}

void tmq_plugin_ReadTopmost() {
  // The flag-block family counts as top-most unless the head unit says otherwise.
  if (tmq_plugin_Variant().topmost == TmqTopmostStore::kFlagByte5) store_topmost(1);
  uint32_t value = 0;
  if (plat::reg_get_dword(plat::RegRoot::kCurrentUser, kHeadUnitNaviKey, "NAVI_TOPMOST", &value))
    store_topmost(static_cast<int16_t>(value));
}

int tmq_plugin_CanWriteCard() {
  const std::string path = data_root() + "\\temp.qvd";
  std::FILE* f = plat::file_open(path.c_str(), "w+");
  if (!f) return 0;
  const bool ok = std::fputc('1', f) != EOF;
  std::fclose(f);
  plat::delete_file(path.c_str());
  return ok ? 1 : 0;
}

int tmq_plugin_OnStandbyTopmost(uint32_t message, uintptr_t wParam, intptr_t) {
  const TmqPluginVariant& variant = tmq_plugin_Variant();
  if (variant.topmost == TmqTopmostStore::kNone) return 0;
  static const plat::UINT topmost = plat::RegisterWindowMessage(u"QZ_NAVI_TOPMOST");
  static const plat::UINT standby = plat::RegisterWindowMessage(u"QZ_STANDBY_STATE");
  if (message == topmost) {
    store_topmost(static_cast<int16_t>(wParam));
    if (wParam != 0) {
      if (plat::HWND w = main_window()) {
        plat::MSG dropped;
        while (plat::PeekMessage(&dropped, w, kMouseFirst, kMouseLast, plat::PM_REMOVE)) {
        }
        plat::SetForegroundWindow(w);
      }
      redraw();
    }
    return 1;
  }
  if (message == standby) {
    if (wParam == 0) {
      if (!tmq_plugin_CanWriteCard()) {
        // The card went while the unit slept: navigation cannot go on.
        tmq_plugin_SaveAndExitToShell(0);
        return 1;
      }
      TmqPortApi* port = tmq_plugin_PortApi();
      TmqWnd w = main_window();
      if (port && port->killTimer && port->setTimer && w) {
        port->killTimer(w, 0, kEngineTimer);
        port->setTimer(w, kEngineTimer, tmq_plugin_ConfigU8(tmq_plugin_Config(), kCfgWakeDelaySeconds) * 1000u, nullptr);
      }
      // The flag-block family reads the top-most value with the day/night mode.
      tmq_plugin_ApplyDayNight();
      if (variant.topmost == TmqTopmostStore::kDrGlobal) tmq_plugin_ReadTopmost();
      redraw();
    } else if (wParam == 1 && variant.deadReckoning) {
      tmq_plugin_SaveDrLocator(true);
    }
    return 1;
  }
  if (message == kMsgDrSave && variant.deadReckoning) {
    tmq_plugin_SaveDrLocator(true);
    return 1;
  }
  return 0;
}
