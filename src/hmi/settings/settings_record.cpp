// Defaults, range test, reset and apply of the settings record.
#include "hmi/settings/settings_record.h"

#include <cstring>

#include "core/shell.h"
#include "dal/base.h"
#include "hmi/config_fields.h"
#include "util/byte_io.h"

namespace {

namespace hs = hmi_settings;

// Builds the default settings record and map mode record, tests loaded ones against their ranges
// and hands both to the engine modules through one process-wide table of function pointers. A
// reset reads the live mode words, writes defaults, settles position and district, and ends in the
// apply, so the modules receive the finished values. The apply also writes back into both records,
// so callers should read them again afterwards. Each table entry is tested for null before its
// call, so the table has to be filled before a reset or apply can reach a module.
TmqHmiSettingsServices g_services{};

// A null configuration reads as 0 in every field, so the default functions below also work without
// one.
uint8_t cfg_u8(const uint8_t* c, int at) { return c ? c[at] : 0; }
uint16_t cfg_u16(const uint8_t* c, int at) { return c ? rd_u16(c + at) : 0; }
int32_t cfg_i32(const uint8_t* c, int at) { return c ? rd_i32(c + at) : 0; }

// Both coordinates of the configured start position positive.
bool configured_start(const uint8_t* c) {
  return cfg_i32(c, hmi_conf::kStartX) > 0 && cfg_i32(c, hmi_conf::kStartY) > 0;
}

// Vehicle position and browse centre on the start position.
void place_start(TmqHmiMapMode* mode, uint8_t* config) {
  const TmqHmiSettingsServices& s = g_services;
  int32_t x = mode->x, y = mode->y;
  // The configured position replaces the mode record's only when both coordinates are positive;
  // otherwise the record's own x and y stand.
  if (configured_start(config)) {
    x = cfg_i32(config, hmi_conf::kStartX);
    y = cfg_i32(config, hmi_conf::kStartY);
  }
  // The data set's position is asked for last and so wins over the configured one.
  if (s.usesDataSetPosition && s.usesDataSetPosition() && s.dataSetPosition) {
    s.dataSetPosition(&x, &y);
    if (config) {
      // Clearing the coordinates also makes the second configured_start test below fail, so the
      // configured name is not attached to the data set's position.
      wr_i32(config + hmi_conf::kStartX, 0);
      wr_i32(config + hmi_conf::kStartY, 0);
    }
  }
  mode->x = x;
  mode->y = y;
  if (s.setPosition) {
    s.setPosition(0, x, y);
    s.setPosition(1, x, y);
  }
  if (configured_start(config) && s.setStartName) {
    char16_t name[32] = {};
    // At most 31 units are copied into the zeroed buffer, so the name stays terminated even when
    // the configured text fills its field.
    for (int i = 0; i < 31; ++i) {
      name[i] = static_cast<char16_t>(rd_u16(config + hmi_conf::kStartName + 2 * i));
      if (name[i] == 0) break;
    }
    s.setStartName(x, y, name);
  }
}

}  // namespace

TmqHmiSettingsServices& tmq_hmi_SettingsServices() { return g_services; }
void tmq_hmi_ResetSettingsServices() { g_services = TmqHmiSettingsServices{}; }

int tmq_hmi_DefaultStyle(const uint8_t* config) {
  const uint16_t bits = cfg_u16(config, hmi_conf::kStyleBits);
  // Bits are tried from 0 upwards: 0x14 has bits 2 and 4 set and gives 2.
  for (int i = 0; i < 5; ++i)
    if (bits & (1u << i)) return i;
  return 0;
}

int tmq_hmi_DefaultVolume(const uint8_t* config) {
  const double minimum = cfg_u16(config, hmi_conf::kVolumeMinimum);
  const double maximum = cfg_u16(config, hmi_conf::kVolumeMaximum);
  const double percent = cfg_u16(config, hmi_conf::kVolumePercent);
  // The 0.5 rounds to the nearest step before the cast truncates. A range of 10 to 30 at 33
  // percent is 16.6, becomes 17.1 and gives 17.
  return static_cast<int>((maximum - minimum) * percent * 0.01 + 0.5 + minimum);
}

int tmq_hmi_DefaultDetail3d(const uint8_t* config) {
  const uint8_t level = cfg_u8(config, hmi_cfg::kGlLevel);
  if (level >= 5) return 3;
  if (level == 4) return 2;
  if (level == 2 || level == 3) return 1;
  return 0;
}

void tmq_hmi_FillDefaultSettings(uint8_t* s, const uint8_t* config, int threeDAvailable) {
  const bool multiRoute = cfg_u8(config, hmi_cfg::kMultiRoute) != 0;
  // Only the low byte of the configured word counts, so 0x0100 reads as mode 0.
  uint8_t calc = static_cast<uint8_t>(cfg_u16(config, hmi_conf::kRouteCalcMode) & 0xFF);
  // Mode 0 is kept only with the multi-route feature; without it the record gets 1.
  if (calc == 0 && !multiRoute) calc = 1;
  s[hs::kRouteCalcMode] = calc;
  s[hs::kRoutePreference] = 1;
  s[hs::kDirectGuidance] = 0;
  s[hs::kByte3] = 0;
  s[hs::kAskSearchRange] = 1;
  s[hs::kByte5] = 3;
  s[hs::kPoiDisplayMode] = 0;
  s[hs::kRouteOptionSet] = 1;
  s[hs::kTrackRecording] = 0;
  s[hs::kUiStyle] = static_cast<uint8_t>(tmq_hmi_DefaultStyle(config));
  s[hs::kDialect] = 0;
  s[hs::kMute] = 0;
  wr_i16(s + hs::kVolume, static_cast<int16_t>(tmq_hmi_DefaultVolume(config)));
  s[hs::kByte14] = 1;
  std::memset(s + hs::kOverspeedWarnings, 1, 3);
  wr_i16(s + hs::kHighwayLimit, 120);
  wr_i16(s + hs::kExpresswayLimit, 90);
  wr_i16(s + hs::kOrdinaryLimit, 60);
  std::memset(s + hs::kPoiClasses, 0, 4 * hs::kPoiClassCapacity);
  wr_i32(s + hs::kPoiClassCount, 0);
  wr_i32(s + hs::kDistrict, hs::kDistrictMin);
  s[hs::kTransitions] = 1;
  s[hs::kStartupNotice] = 1;
  s[hs::kScale2d] = 2;
  s[hs::kScale3d] = 2;
  s[hs::kViewKind] = threeDAvailable ? 2 : 0;
  s[hs::kBookReminder] = 1;
  wr_i16(s + hs::kBookReminderDistance, 100);
  wr_i32(s + hs::kDistrict2, hs::kDistrictMin);
  s[hs::kFmNoPanel] = 0;
  s[hs::kFmAutoTune] = 0;
  s[hs::kDayChoice] = 1;
  s[hs::kDayNightMode] = cfg_u8(config, hmi_cfg::kHeadlight) ? 2 : 3;
  std::memset(s + hs::kTipCounters, 0, hs::kTipCounterCount);
  std::memset(s + hs::kTargetPoint, 0, hs::kTargetPointSize);
  s[hs::kUpgradeDue] = 0;
  // Written only when the configuration asks for it; otherwise this byte keeps its value through a
  // reset.
  if (cfg_u8(config, hmi_conf::kResetDayNight)) s[hs::kByte2154] = 2;
  s[hs::kBackupDue] = 0;
  wr_i16(s + hs::kBackupYear, 0);
  s[hs::kWarningState] = 1;
  s[hs::kTravelReached] = 0;
  wr_i16(s + hs::kTravelSteps, 0);
  wr_i32(s + hs::kTravelSum, 0);
  s[hs::kUserCameraPrompts] = 1;
  s[hs::kDetail3d] = static_cast<uint8_t>(tmq_hmi_DefaultDetail3d(config));
  s[hs::kKeyboardLayout] = 1;
  s[hs::kByte6184] = 1;
  // The sense is inverted: a configuration with map dragging stores 0 here.
  s[hs::kMapMoving] = cfg_u8(config, hmi_cfg::kMapDragging) ? 0 : 1;
  std::memset(s + hs::kBytes6188, 0, 4);
}

TmqHmiMapMode tmq_hmi_DefaultMapMode(const TmqHmiMapMode& current, const uint8_t* config) {
  TmqHmiMapMode m = current;
  // Of the current word only the navigation state survives; the rest is rebuilt from the day/night
  // start bits and two configuration bits. The position comes over with the copy above.
  m.word1 = (current.word1 & hmi_mode::kNavStateMask) | hmi_mode::kDayNightStarts |
            (static_cast<uint32_t>(cfg_u8(config, hmi_conf::kPassedRouteMode) & 3u) << hmi_mode::kConfigBitsShift);
  m.word2 = hmi_mode::kDefaultWord2;
  return m;
}

bool tmq_hmi_SettingsInRange(const uint8_t* s, const TmqHmiMapMode& mode) {
  const int32_t district = rd_i32(s + hs::kDistrict);
  // All limits are inclusive, and one value outside them rejects the whole record.
  return s[hs::kScale2d] <= hs::kScale2dMax && s[hs::kScale3d] <= hs::kScale3dMax &&
         s[hs::kViewKind] <= hs::kViewKindMax && s[hs::kRouteOptionSet] >= 1 && s[hs::kRouteOptionSet] <= 3 &&
         mode.x >= kTmqWorldMinX && mode.x <= kTmqWorldMaxX && mode.y >= kTmqWorldMinY && mode.y <= kTmqWorldMaxY &&
         district >= hs::kDistrictMin && district <= hs::kDistrictMax;
}

int tmq_hmi_ResetSettingsRecord(uint8_t* s, TmqHmiMapMode* mode, uint8_t* config, int selector, int threeDAvailable) {
  const TmqHmiSettingsServices& sv = g_services;
  TmqHmiMapMode current = *mode;
  // The live mode words take precedence over the caller's record, because the default mode carries
  // their navigation state over.
  if (sv.getModeWords) sv.getModeWords(&current);
  // Must be read before the fill overwrites it; the comparison further down decides whether
  // resources are reloaded.
  const uint8_t styleBefore = s[hs::kUiStyle];
  tmq_hmi_FillDefaultSettings(s, config, threeDAvailable);
  *mode = tmq_hmi_DefaultMapMode(current, config);
  if (selector != 0) {
    place_start(mode, config);
  } else if (sv.getPosition && sv.setPosition) {
    int32_t x = mode->x, y = mode->y;
    if (sv.getPosition(0, &x, &y) == 0) sv.setPosition(1, x, y);
  }
  // The district of the start position where the default one has no data;
  // none found there keeps the default, which a later load still accepts.
  if (sv.regionMissing && sv.regionMissing(rd_i32(s + hs::kDistrict)) == 1 && sv.districtAt) {
    // The lookup uses the position settled just above, so it has to follow place_start. Both
    // district fields take the code together.
    const int32_t code = sv.districtAt(mode->x, mode->y);
    if (code >= hs::kDistrictMin && code <= hs::kDistrictMax) {
      wr_i32(s + hs::kDistrict, code);
      wr_i32(s + hs::kDistrict2, code);
    }
  }
  if (selector == -1 && sv.clearQueryHistory) sv.clearQueryHistory();
  if (s[hs::kUiStyle] != styleBefore && sv.raiseResourceReload) sv.raiseResourceReload();
  if (cfg_u8(config, hmi_cfg::kMapDragging) && sv.limitHostOptions) sv.limitHostOptions();
  // Runs after the district and position are settled, since it pushes exactly these values to the
  // modules.
  tmq_hmi_ApplySettings(s, mode, config);
  if (sv.resetPoiClassOrder) sv.resetPoiClassOrder();
  return 0;
}

int tmq_hmi_ApplySettings(uint8_t* s, TmqHmiMapMode* mode, const uint8_t* config) {
  const TmqHmiSettingsServices& sv = g_services;
  if (sv.setRouteOptions) sv.setRouteOptions(s[hs::kUserCameraPrompts] != 0);
  if (sv.setMapPoiClasses) {
    int32_t count = rd_i32(s + hs::kPoiClassCount);
    // The range test does not look at this count, so it is bounded here before it drives the loop
    // over the fixed array. A negative count hands over an empty list.
    if (count < 0) count = 0;
    if (count > hs::kPoiClassCapacity) count = hs::kPoiClassCapacity;
    uint32_t ids[hs::kPoiClassCapacity];
    for (int32_t i = 0; i < count; ++i) ids[i] = rd_u32(s + hs::kPoiClasses + 4 * i);
    sv.setMapPoiClasses(ids, count);
  }
  if (sv.applyRouteOptionSet) sv.applyRouteOptionSet(s[hs::kRouteOptionSet]);
  if (sv.setPoiDisplayMode) sv.setPoiDisplayMode(s[hs::kPoiDisplayMode]);
  if (sv.setPoiDistrict) sv.setPoiDistrict(rd_i32(s + hs::kDistrict));
  if (sv.setDialect) sv.setDialect(s[hs::kDialect]);
  if (sv.setSpeechParameter) sv.setSpeechParameter(770, 0);
  if (sv.setMute) sv.setMute(s[hs::kMute]);
  // Without volume hand-over the voice module's current volume replaces the record's, including a
  // default just written by a reset. A null configuration takes this path too.
  if (cfg_i32(config, hmi_cfg::kVolumeHandOver) == 0 && sv.getVolume)
    wr_i16(s + hs::kVolume, static_cast<int16_t>(sv.getVolume()));
  if (sv.setVolume) sv.setVolume(rd_i16(s + hs::kVolume));
  // The two configuration bits are cleared first, so a loaded mode record follows the present
  // configuration and not the one it was saved under.
  mode->word1 = (mode->word1 & ~(3u << hmi_mode::kConfigBitsShift)) |
                (static_cast<uint32_t>(cfg_u8(config, hmi_conf::kPassedRouteMode) & 3u) << hmi_mode::kConfigBitsShift);
  // Has to come before the words are handed over, so that the map view is not put back into
  // simulation.
  if ((mode->word1 & hmi_mode::kNavStateMask) == hmi_mode::kNavSimulation) mode->word1 &= ~hmi_mode::kNavStateMask;
  if (sv.setModeWords) sv.setModeWords(mode);
  if (sv.setDayNight) {
    sv.setDayNight(s[hs::kDayChoice] == 1 ? 1 : 2);
    // Mode 4 ends in automatic, so this call must follow the fixed day or night choice, which
    // would otherwise override it.
    if (s[hs::kDayNightMode] == 4) sv.setDayNight(0);
  }
  if (sv.setPosition) {
    sv.setPosition(0, mode->x, mode->y);
    sv.setPosition(1, mode->x, mode->y);
  }
  if (sv.setViewKind && sv.setScaleLevel) {
    // Each scale level is sent while its own view kind is selected, 2 for the 3-D scale and 0 for
    // the 2-D one. The record's kind goes last so that it is the one left in force.
    sv.setViewKind(2);
    sv.setScaleLevel(s[hs::kScale3d]);
    sv.setViewKind(0);
    sv.setScaleLevel(s[hs::kScale2d]);
    sv.setViewKind(s[hs::kViewKind]);
  }
  return 0;
}
