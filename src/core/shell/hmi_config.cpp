// The configuration record and its container.
#include "core/shell/hmi_config.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/config.h"
#include "platform/file.h"
#include "util/byte_io.h"
#include "util/des.h"
#include "util/md5.h"

namespace {

uint8_t* g_config = nullptr;

// The text fields of the record that are read as C strings; each is terminated
// inside its field after the load so that no reader runs into the next one.
struct TextField {
  int offset;
  int size;
};
constexpr TextField kTextFields[] = {
    {hmi_cfg::kSchemeName, hmi_cfg::kSchemeNameSize}, {hmi_cfg::kProgramRoot, hmi_cfg::kRootSize},
    {hmi_cfg::kUserRoot, hmi_cfg::kRootSize},         {hmi_cfg::kDataRoot, hmi_cfg::kRootSize},
    {hmi_cfg::kRouteText1, 32},                       {hmi_cfg::kRouteTextOther, 32},
    {hmi_cfg::kRouteText3, 32},
};

void WriteScheme(uint8_t* record, const char* scheme, int schemeSwitch) {
  record[hmi_cfg::kSchemeSwitch] = static_cast<uint8_t>(schemeSwitch);
  if (schemeSwitch && scheme && scheme[0]) {
    std::memset(record + hmi_cfg::kSchemeName, 0, hmi_cfg::kSchemeNameSize);
    std::memcpy(record + hmi_cfg::kSchemeName, scheme, strnlen(scheme, hmi_cfg::kSchemeNameSize - 1));
  }
}

FILE* OpenFirst(const char* a, const char* b) {
  FILE* f = a ? plat::file_open(a, "rb") : nullptr;
  if (!f && b) f = plat::file_open(b, "rb");
  return f;
}

// A run's numeric setting within [low, high]; false when it is not set or
// not such a number.
bool SettingNumber(const char* name, long low, long high, long* out) {
  const std::string text = plat::config_value(name);
  if (text.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace

uint8_t* tmq_hmi_Config() { return g_config; }

void tmq_hmi_FreeConfig() {
  std::free(g_config);
  g_config = nullptr;
}

int tmq_hmi_ParseConfigContainer(const uint8_t* data, size_t size, uint8_t* record) {
  if (!data || !record) return -1;
  ByteSpan file(data, size);
  if (!file.has(0, hmi_cfg::kHeaderSize)) return -1;
  const int32_t version = file.i32(hmi_cfg::kHdrVersion);
  const int32_t recordLength = file.i32(hmi_cfg::kHdrRecordLength);
  const int32_t payloadLength = file.i32(hmi_cfg::kHdrPayloadLength);
  const int32_t limit = file.i32(hmi_cfg::kHdrLimit);
  if (version <= hmi_cfg::kMinVersion || limit > hmi_cfg::kMaxLimit) return -1;
  if (payloadLength <= 0 || payloadLength > hmi_cfg::kMaxPayload) return -1;
  // The record receives only deciphered bytes, and never more than its size.
  if (recordLength < 0 || recordLength > hmi_cfg::kRecordSize || recordLength > payloadLength) return -1;
  ByteSpan payload = file.sub(hmi_cfg::kHeaderSize, payloadLength);
  if (payload.size != static_cast<size_t>(payloadLength)) return -1;
  if (!tmq_util_Md5Check(payload.data, payloadLength, data + hmi_cfg::kHdrDigest)) return -1;
  // The cipher works on whole 8-byte blocks: both buffers are rounded up, the
  // tail of the last block zero.
  const size_t blocks = (static_cast<size_t>(payloadLength) + 7) / 8 * 8;
  std::vector<uint8_t> work(blocks, 0), out(blocks, 0);
  std::memcpy(work.data(), payload.data, payload.size);
  if (!tmq_des_Cipher(out.data(), work.data(), static_cast<int32_t>(blocks))) return -1;
  std::memcpy(record, out.data(), static_cast<size_t>(recordLength));
  return 0;
}

int tmq_hmi_ReadConfigContainer(FILE* file, uint8_t* record) {
  if (!file || !record) return -1;
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  uint8_t header[hmi_cfg::kHeaderSize];
  if (std::fread(header, 1, sizeof(header), file) != sizeof(header)) return -1;
  const int32_t payloadLength = rd_i32(header + hmi_cfg::kHdrPayloadLength);
  if (payloadLength <= 0 || payloadLength > hmi_cfg::kMaxPayload) return -1;
  std::vector<uint8_t> whole(hmi_cfg::kHeaderSize + static_cast<size_t>(payloadLength));
  std::memcpy(whole.data(), header, sizeof(header));
  const size_t got = std::fread(whole.data() + sizeof(header), 1, static_cast<size_t>(payloadLength), file);
  whole.resize(sizeof(header) + got);
  return tmq_hmi_ParseConfigContainer(whole.data(), whole.size(), record);
}

int tmq_hmi_ReadConfigPath(char* buffer, int capacity, const char* programFolder) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  char path[512];
  std::snprintf(path, sizeof(path), "%s%s%s", programFolder ? programFolder : "", "\\", "NaviConfig.qvd");
  FILE* f = plat::file_open(path, "rb");
  if (!f) return 0;
  int n = 0;
  int ch;
  while (n < capacity - 1 && (ch = std::fgetc(f)) != EOF) {
    if (ch == '\r' || ch == '\n') break;  // the path is the first line
    buffer[n++] = static_cast<char>(ch);
  }
  buffer[n] = 0;
  std::fclose(f);
  return n > 0 ? 1 : 0;
}

int tmq_hmi_LoadConfigFile(const char* programFolder, uint8_t* record) {
  if (!record) return -1;
  const char* folder = programFolder ? programFolder : "";
  char common[512];
  std::snprintf(common, sizeof(common), "%s%s%s%s%s", folder, "\\", "NaviResFile", "\\", "NaviConfig.dll");
  FILE* f = nullptr;
  if (record[hmi_cfg::kSchemeSwitch]) {
    char scheme[hmi_cfg::kSchemeNameSize + 1] = {};
    std::memcpy(scheme, record + hmi_cfg::kSchemeName, hmi_cfg::kSchemeNameSize);
    char own[512];
    std::snprintf(own, sizeof(own), "%s%sCFG%s.dll", folder, "\\", scheme);
    f = OpenFirst(own, common);
  } else {
    char named[hmi_cfg::kRootSize];
    f = tmq_hmi_ReadConfigPath(named, sizeof(named), folder) ? plat::file_open(named, "rb")
                                                             : plat::file_open(common, "rb");
  }
  if (!f) return -1;
  const int r = tmq_hmi_ReadConfigContainer(f, record);
  std::fclose(f);
  return r;
}

void tmq_hmi_NormaliseConfig(uint8_t* r, const char* programFolder) {
  using namespace hmi_cfg;
  for (const TextField& t : kTextFields) r[t.offset + t.size - 1] = 0;
  for (int root : {kProgramRoot, kUserRoot, kDataRoot}) {
    if (r[root] == 0) std::snprintf(reinterpret_cast<char*>(r + root), kRootSize, "%s", programFolder ? programFolder : "");
  }
  const uint8_t depth = r[kColourDepth];
  if (depth != 16 && depth != 24 && depth != 32) r[kColourDepth] = 0;
  if (rd_i32(r + kVolumeHandOver) == 3) r[kVolumeFlag] = 1;
  if (r[kTimerDigit] / 10 != 0 || r[kTimerForce] != 0) r[kTimerPeriod] = 1;
  for (int field : {kKbSize1, kKbSize2, kKbSize3}) {
    const int32_t v = rd_i32(r + field);
    if (v != 0) wr_u32(r + field, static_cast<uint32_t>(v) * 1024u);
  }
  if (r[kPageTimerFactor] == 0) r[kPageTimerFactor] = 100;
  // The flag byte is stored as a decimal number whose digits are binary digits.
  char digits[8];
  std::snprintf(digits, sizeof(digits), "%d", r[kStartupFlags]);
  uint8_t flags = 0;
  for (const char* p = digits; *p == '0' || *p == '1'; ++p) flags = static_cast<uint8_t>(flags * 2 + (*p - '0'));
  r[kStartupFlags] = flags;
  if (r[kWarningSwitch]) r[kStartupFlags] = static_cast<uint8_t>(r[kStartupFlags] & ~kFlagDeferred);
  const uint8_t sensor = r[kSensorMode];
  if ((sensor % 100) / 10 > 5) r[kSensorMode] = static_cast<uint8_t>(sensor % 10 + 50);
}

int tmq_hmi_LoadConfig(const char* programFolder, const char* schemeName, int schemeSwitch) {
  tmq_hmi_FreeConfig();
  g_config = static_cast<uint8_t*>(std::calloc(1, hmi_cfg::kRecordSize));
  if (!g_config) return TMQ_HMI_CONFIG_NO_MEMORY;
  WriteScheme(g_config, schemeName, schemeSwitch);
  if (tmq_hmi_LoadConfigFile(programFolder, g_config) != 0) {
    std::memset(g_config, 0, hmi_cfg::kRecordSize);
    WriteScheme(g_config, schemeName, schemeSwitch);
    return TMQ_HMI_CONFIG_INVALID;
  }
  WriteScheme(g_config, schemeName, schemeSwitch);
  tmq_hmi_NormaliseConfig(g_config, programFolder);
  // A run may choose the renderer's GL level (setting config.gl_level, 0-255)
  // over the unit's configuration.
  const std::string glLevel = plat::config_value("config.gl_level");
  if (!glLevel.empty()) {
    char* end = nullptr;
    const long level = std::strtol(glLevel.c_str(), &end, 10);
    if (end != glLevel.c_str() && *end == '\0' && level >= 0 && level <= 255)
      g_config[hmi_cfg::kGlLevel] = static_cast<uint8_t>(level);
  }
  // And the FM transmitter's mode (setting config.fm_module, 0-2).
  const std::string fm = plat::config_value("config.fm_module");
  if (fm == "0" || fm == "1" || fm == "2") g_config[hmi_cfg::kFmModule] = static_cast<uint8_t>(fm[0] - '0');
  // And whether the topics pages read the thematic data file (setting
  // config.thematic_data, 0 or 1).
  const std::string thematic = plat::config_value("config.thematic_data");
  if (thematic == "0" || thematic == "1") g_config[hmi_cfg::kThematicData] = static_cast<uint8_t>(thematic[0] - '0');
  // And the forms of external navigation requests (setting
  // config.request_protocol, 1-32767; it turns the requests on).
  const std::string protocol = plat::config_value("config.request_protocol");
  if (!protocol.empty()) {
    char* end = nullptr;
    const long code = std::strtol(protocol.c_str(), &end, 10);
    if (end != protocol.c_str() && *end == '\0' && code > 0 && code <= INT16_MAX) {
      wr_u16(g_config + hmi_cfg::kRequestSwitch, 1);
      wr_u16(g_config + hmi_cfg::kRequestProtocol, static_cast<uint16_t>(code));
    }
  }
  // And the plug-in's watch of the storage card (setting config.card_watch,
  // -1 off, else the setting word: units the notice, thousands the detector).
  long value = 0;
  if (SettingNumber("config.card_watch", -1, 999999, &value))
    wr_u32(g_config + hmi_cfg::kCardWatchWord, static_cast<uint32_t>(static_cast<int32_t>(value)));
  // And the silence the plug-in pads prompts with (setting config.voice_padding,
  // 0-9999: units digit where, the rest the 10,240-byte blocks).
  if (SettingNumber("config.voice_padding", 0, 9999, &value))
    wr_u32(g_config + hmi_cfg::kVoicePadding, static_cast<uint32_t>(value));
  // And whether the stored route is resumed at start-up with the question
  // whether to go on with it (setting config.route_resume, 0 or 1).
  const std::string resume = plat::config_value("config.route_resume");
  if (resume == "0" || resume == "1") g_config[hmi_cfg::kRouteResume] = static_cast<uint8_t>(resume[0] - '0');
  // And the map page's upgrade reminder (setting config.upgrade_reminder, 0 or 1).
  const std::string upgrade = plat::config_value("config.upgrade_reminder");
  if (upgrade == "0" || upgrade == "1") g_config[hmi_cfg::kUpgradeReminder] = static_cast<uint8_t>(upgrade[0] - '0');
  // And whether the clock follows the receiver's time (setting config.gps_time:
  // 0 not, 1 the system time, 2 the local time); the first fix of a run then
  // also counts the reminders' days.
  const std::string gpsTime = plat::config_value("config.gps_time");
  if (gpsTime == "0" || gpsTime == "1" || gpsTime == "2")
    g_config[hmi_cfg::kGpsTimeMode] = static_cast<uint8_t>((g_config[hmi_cfg::kGpsTimeMode] / 10) * 10 + (gpsTime[0] - '0'));
  // And the satellite page's frozen fix time (setting config.frozen_time, 0 or 1).
  const std::string frozen = plat::config_value("config.frozen_time");
  if (frozen == "0" || frozen == "1") g_config[hmi_cfg::kFrozenTime] = static_cast<uint8_t>(frozen[0] - '0');
  // And the form of the external command records (setting
  // config.command_form: 2 the long form with its second argument, 1 short).
  const std::string commandForm = plat::config_value("config.command_form");
  if (commandForm == "1" || commandForm == "2")
    g_config[hmi_cfg::kCommandForm] = static_cast<uint8_t>(commandForm[0] - '0');
  // And the service tools' lane screenshot run over the saved routes
  // (setting config.lane_run, 0 or 1: bit 1 of the screenshot-run byte).
  constexpr uint8_t kLaneRunBit = 2;
  const std::string laneRun = plat::config_value("config.lane_run");
  if (laneRun == "1") g_config[hmi_cfg::kScreenshotRuns] |= kLaneRunBit;
  if (laneRun == "0") g_config[hmi_cfg::kScreenshotRuns] &= static_cast<uint8_t>(~kLaneRunBit);
  // And the map's passed-route mode (setting config.passed_route: 0 the whole
  // route, 1 none of it behind the vehicle, 2 that part in its own style).
  if (SettingNumber("config.passed_route", 0, 2, &value))
    g_config[hmi_cfg::kPassedRouteMode] = static_cast<uint8_t>(value);
  // And the add-on category's mode (setting config.addon_mode, 0-99: units
  // digit 2 draws its points on the map, tens digit 1 lets its file answer
  // the category's searches).
  if (SettingNumber("config.addon_mode", 0, 99, &value))
    wr_u16(g_config + hmi_cfg::kExtraConfigArea, static_cast<uint16_t>(value));
  return TMQ_HMI_CONFIG_OK;
}

uint8_t tmq_hmi_CfgU8(int offset) {
  return g_config && offset >= 0 && offset < hmi_cfg::kRecordSize ? g_config[offset] : 0;
}
uint16_t tmq_hmi_CfgU16(int offset) {
  return g_config && offset >= 0 && offset + 2 <= hmi_cfg::kRecordSize ? rd_u16(g_config + offset) : 0;
}
int16_t tmq_hmi_CfgI16(int offset) { return static_cast<int16_t>(tmq_hmi_CfgU16(offset)); }
int32_t tmq_hmi_CfgI32(int offset) {
  return g_config && offset >= 0 && offset + 4 <= hmi_cfg::kRecordSize ? rd_i32(g_config + offset) : 0;
}
const char* tmq_hmi_CfgText(int offset) {
  if (!g_config || offset < 0 || offset >= hmi_cfg::kRecordSize) return "";
  return reinterpret_cast<const char*>(g_config + offset);
}
