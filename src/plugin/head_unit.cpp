/*
 * Carries requests between the head unit and the navigation engine. Window messages, registry
 * values, key codes and small files on the disk come in and leave as calls through the engine's
 * slot tables or as messages to its main window. tmq_plugin_OnWindowMessage sorts the messages:
 * first day and night, then the console's notices, then keys, with the rest going to the standby
 * handling. The day and night message is recognized only after tmq_plugin_InitSharedMessages has
 * registered it. A destination file is read, marked as used, converted to UTF-16 and sent on as
 * WM_COPYDATA.
 */
#include "plugin/head_unit.h"

#include <cstdio>
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/udp.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_variant.h"
#include "plugin/request_intake.h"
#include "util/byte_io.h"

namespace {

const char* const kNaviKey = kHeadUnitNaviKey;
const char kSoundKey[] = "Software\\DRAVOUNE\\NaviSound";
constexpr uint32_t kDayNightDay = 0;
constexpr uint32_t kDayNightNight = 1;
constexpr int kHostDay = 1;
constexpr int kHostNight = 2;

constexpr int kCfgResourceRoot = 640;
constexpr int kCfgResourceRootSize = 128;
constexpr int kCfgMuteKey = 1512;
constexpr int kCfgUnmuteKey = 1524;
constexpr int kSettingsMute = 11;  // u8 of the settings record: 1 muted
constexpr int kSettingsClearedOnCheck = 5;  // u8 of the settings record the plain build clears

constexpr int kOutsideDayNight = 0;
constexpr int kOutsideCommand = 2;
constexpr int kServiceMapKey = 42;
constexpr int kVoiceSetMute = 28;

// The head unit's console notices (wParam 23) and push-to-talk files.
constexpr uintptr_t kConsoleNotice = 23;
constexpr intptr_t kConsolePtt = 1;
constexpr intptr_t kConsoleUpgradeDone = 2;
constexpr int kFamilyPlainDest = 2;
constexpr int kFamilyConsole = 4;
constexpr uintptr_t kPttCopyDataKind = 1;

// The scheme record ("SYSINFO.qvd"): a 16-bit kind and the scheme name.
constexpr size_t kSchemeRecordSize = 18;
constexpr int kSchemeKind = 0;
constexpr uint16_t kSchemeKeep = 1;
constexpr int kRunStateSettingsReady = 32;  // byte of the run-state record
constexpr uint8_t kRunStateReselect = 2;
constexpr int kFlagDrConfirm = kFlagDrConfirmPage;

// The external command the keys 198..210 become.
constexpr uintptr_t kFirstCommandKey = 198;
// Indexed by key - 198: key 201 gives index 3 and command 44. The count is taken from the table
// and sets the end of the key range, so a new entry also claims the next key.
constexpr int32_t kKeyCommands[] = {62, 121, 122, 44, 45, 47, 52, 51, 49, 48, 46, 50, 123};
constexpr int kKeyCommandCount = sizeof kKeyCommands / sizeof kKeyCommands[0];
struct ExtCommandBody {
  char version[4];
  int32_t type;
  uint8_t rest[64];
};
static_assert(sizeof(ExtCommandBody) == 72, "the command body is 72 bytes");
// Same field order as the COPYDATASTRUCT of WM_COPYDATA: kind, byte count, data pointer.
struct ExtCommandRecord {
  uintptr_t dwData;
  uint32_t cbData;
  const void* body;
};

// Null when the block or the slot is missing, so callers test the result before casting it to the
// slot's real signature.
TmqFn outside(int slot) {
  auto* table = static_cast<TmqHmiOutsideApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_OUTSIDE));
  return table ? table->slot[slot] : nullptr;
}

void day_night_from_host(int state) {
  if (TmqFn fn = outside(kOutsideDayNight)) reinterpret_cast<int (*)(int)>(fn)(state);
}

uint8_t* settings() { return const_cast<uint8_t*>(tmq_plugin_Settings()); }

bool muted() {
  const uint8_t* s = tmq_plugin_Settings();
  return s && s[kSettingsMute] != 0;
}

int map_key(uintptr_t key, intptr_t lParam) {
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_SERVICES));
  TmqFn fn = services ? services->slot[kServiceMapKey] : nullptr;
  return fn ? reinterpret_cast<int (*)(int32_t, intptr_t)>(fn)(static_cast<int32_t>(key), lParam) : 0;
}

std::string scheme_folder() {
  return tmq_plugin_ConfigText(tmq_plugin_Config(), kCfgResourceRoot, kCfgResourceRootSize) + "\\NaviResFile\\";
}

const uint8_t kLocalNotice[] = {0xFF, 0x55, 0x00, 0x00, 0x00};
constexpr uint16_t kLocalNoticePort = 7000;

}  // namespace

void tmq_plugin_SendLocalNotice() {
  plat::udp_send_datagram("127.0.0.1", kLocalNoticePort, kLocalNotice, sizeof kLocalNotice);
}

void tmq_plugin_InitSharedMessages() {
  TmqPluginWork* work = tmq_plugin_Work();
  if (!work) return;
  // Windows gives each process that registers the same string the same number, but that number is
  // known only at run time.
  work->dayNightMessage = plat::RegisterWindowMessage(tmq_plugin_Variant().dayNightMessage);
  work->consoleMessage = plat::RegisterWindowMessage(u"APPCONSOLE2TPA");
}

void tmq_plugin_ApplyDayNight() {
  if (tmq_plugin_Variant().topmost == TmqTopmostStore::kFlagByte5) tmq_plugin_ReadTopmost();
  uint32_t value = 0;
  // A missing value leaves the engine's state alone, and so does a number other than 0 or 1. The
  // host counts differently: 0 becomes 1 for day, 1 becomes 2 for night.
  if (!plat::reg_get_dword(plat::RegRoot::kCurrentUser, kNaviKey, "DAYNIGHT_MODE", &value)) return;
  if (value == kDayNightDay) day_night_from_host(kHostDay);
  if (value == kDayNightNight) day_night_from_host(kHostNight);
}

void tmq_plugin_ApplyMute() {
  uint32_t value = 0;
  plat::reg_create_key(plat::RegRoot::kCurrentUser, kSoundKey);
  const bool on = plat::reg_get_dword(plat::RegRoot::kCurrentUser, kSoundKey, "Mute", &value) && value != 0;
  // A missing value counts as not muted. The settings byte, which muted() reads, and the voice
  // module are set from the same result so that they agree.
  if (uint8_t* s = settings()) s[kSettingsMute] = on ? 1 : 0;
  auto* voice = static_cast<TmqHcVoiceApi*>(tmq_plugin_GetInterface(TMQ_ID_VOICE));
  if (voice && voice->slot[kVoiceSetMute]) reinterpret_cast<int (*)(int)>(voice->slot[kVoiceSetMute])(on ? 1 : 0);
}

int tmq_plugin_OnKeyCommand(uintptr_t key, intptr_t lParam) {
  const uint8_t* config = tmq_plugin_Config();
  const uint16_t muteKey = tmq_plugin_ConfigU16(config, kCfgMuteKey);
  const uint16_t unmuteKey = tmq_plugin_ConfigU16(config, kCfgUnmuteKey);
  // A key that would change nothing is swallowed; the un-mute key while muted
  // acts as the mute key, which the engine's key handler toggles.
  if (muteKey != 0 && key == muteKey && muted()) return 1;
  if (unmuteKey != 0 && key == unmuteKey && !muted()) return 1;
  // Must follow the two tests above: rewritten earlier, the key would be swallowed as a mute key
  // while muted. With mute on 173 and un-mute on 174, a 174 while muted goes on as 173.
  if (key == unmuteKey && muted()) key = muteKey;
  if (key >= kFirstCommandKey && key < kFirstCommandKey + kKeyCommandCount) {
    ExtCommandBody body{};
    std::memcpy(body.version, "V2.0", sizeof body.version);
    body.type = kKeyCommands[key - kFirstCommandKey];
    // The record counts the body's bytes: the command entry reads no more than it is told.
    const ExtCommandRecord record{0, static_cast<uint32_t>(sizeof body), &body};
    // Both structures live on this stack frame, so the record is good only during the call. The
    // key counts as handled even when there is no entry to call.
    if (TmqFn fn = outside(kOutsideCommand)) reinterpret_cast<int (*)(int, const void*)>(fn)(0, &record);
    return 1;
  }
  return map_key(key, lParam);
}

int tmq_plugin_OnWindowMessage(TmqWnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  TmqPluginWork* work = tmq_plugin_Work();
  // The test for 0 matters: a number that was never registered may be 0, which is also the value
  // of WM_NULL.
  if (work && work->dayNightMessage != 0 && message == work->dayNightMessage) {
    if (wParam == kDayNightDay) day_night_from_host(kHostDay);
    if (wParam == kDayNightNight) day_night_from_host(kHostNight);
    return 1;
  }
  // The console's notices, known by their parameters alone.
  const uint8_t* config = tmq_plugin_Config();
  // Only the units digit of the protocol code counts here, so 4, 14 and 24 all mean the console
  // family.
  if (wParam == kConsoleNotice && tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolEnable) != 0 &&
      tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolCode) % 10 == kFamilyConsole) {
    if (lParam == kConsolePtt) {
      tmq_plugin_SendPttDestination();
      return 1;
    }
    if (lParam == kConsoleUpgradeDone) {
      tmq_plugin_OnUpgradeDone();
      return 1;
    }
  }
  // Without key commands the keys go on to the engine's own key handling.
  if ((message == plat::WM_KEYDOWN || message == plat::WM_CHAR) && tmq_plugin_Variant().keysToPlugin)
    return tmq_plugin_OnKeyCommand(wParam, lParam);
  return tmq_plugin_OnStandbyTopmost(message, wParam, lParam);
}

int tmq_plugin_StartVariantSelector(const std::string& path) {
  plat::Handle process = plat::process_start(path.c_str(), {"ZMT_NAVI_INIT"});
  if (!process) return 0;
  // Closing the handle does not end the process; nothing here waits for it.
  plat::close_handle(process);
  return 1;
}

int tmq_plugin_ReselectVariant() {
  const std::string folder = scheme_folder();
  const std::string scheme = folder + "SYSINFO.qvd";
  uint8_t record[kSchemeRecordSize] = {};
  FILE* f = plat::file_open(scheme.c_str(), "rb");
  if (!f) return 0;
  const size_t n = std::fread(record, 1, sizeof record, f);
  std::fclose(f);
  const ByteSpan span(record, n);
  // A record too short to hold its kind keeps the scheme too.
  if (!span.has(kSchemeKind, 2) || span.u16(kSchemeKind) == kSchemeKeep) return 0;
  // Deleted before the selector starts, so a later check finds no record and does not start it
  // again until a new one appears.
  plat::delete_file(scheme.c_str());
  if (!tmq_plugin_StartVariantSelector(folder + "Hwpicker.exe")) return 0;
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  TmqPortApi* port = tmq_plugin_PortApi();
  // Posted rather than sent, so this call need not wait for the window to close.
  if (host && host->getMainWindow && port && port->postMessage)
    port->postMessage(host->getMainWindow(), plat::WM_CLOSE, 0, 0);
  if (uint8_t* flags = tmq_plugin_Flags()) {
    flags[kFlagVoiceOff] = 1;
    flags[kFlagVoiceOff + 1] = 0;
  }
  return 1;
}

intptr_t tmq_plugin_OnVariantCheck(void* state, int kind) {
  if (uint8_t* flags = tmq_plugin_Flags()) flags[kFlagDrConfirm] = 1;
  if (tmq_plugin_Variant().variantCheckClearsSettings5) {
    if (uint8_t* s = settings()) s[kSettingsClearedOnCheck] = 0;
  }
  const uint8_t* run = tmq_plugin_StateEntry(TMQ_HMI_ENTRY_PAGE_10, state);
  // Kind 1 alone is not enough: byte 32 of the run state must hold 2. The answer is -1 whether or
  // not a reselection ran.
  if (kind == 1 && run && run[kRunStateSettingsReady] == kRunStateReselect) tmq_plugin_ReselectVariant();
  return -1;
}

std::string tmq_plugin_ProgramRoot() {
  // The root the HMI state keeps; before it exists, the running program's folder.
  const auto* version = reinterpret_cast<const TmqHmiVersionRecord*>(tmq_plugin_StateEntry(TMQ_HMI_ENTRY_VERSION));
  if (!version) {
    const std::string program = plat::module_file_name(nullptr);
    const size_t cut = program.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : program.substr(0, cut);
  }
  // The length is bounded by the field, so a name that fills it without a zero is still read
  // correctly.
  return std::string(version->programFolder, strnlen(version->programFolder, sizeof version->programFolder));
}

std::string tmq_plugin_GetProgramFolder() {
  const std::string root = tmq_plugin_ProgramRoot();
  // Cuts the last part off the root, so the answer is its parent folder: "D:\Navi\App" gives
  // "D:\Navi". A root without a backslash gives an empty string.
  const size_t cut = root.find_last_of('\\');
  return cut == std::string::npos ? std::string() : root.substr(0, cut);
}

namespace {

// Up to max bytes of a file from its start.
std::string read_start(FILE* f, size_t max) {
  std::string bytes(max, '\0');
  // Shrinks to the bytes really read, so callers see a short file by its size. Reading starts at
  // the file's current position, which lets a second call continue after a length prefix.
  bytes.resize(std::fread(bytes.data(), 1, max, f));
  return bytes;
}

// The GBK text (cut at its first zero) as UTF-16 into out, terminated.
int to_destination(const std::string& gbk, char16_t out[kPttOutChars]) {
  const TmqRequestServices strings = tmq_plugin_RequestServices();
  if (!strings.gbkToUtf16) return 0;
  std::memset(out, 0, sizeof(char16_t) * kPttOutChars);
  const std::string text = gbk.substr(0, gbk.find('\0'));
  if (text.empty()) return 0;
  strings.gbkToUtf16(text.c_str(), out, kPttOutChars);
  // A text that fills all 512 bytes leaves no room for the terminator: the last character goes.
  out[kPttOutChars - 1] = 0;
  return out[0] != 0 ? 1 : 0;
}

}  // namespace

int tmq_plugin_ReadPttFlag() {
  const std::string path = tmq_plugin_GetProgramFolder() + "\\LBSInfo\\KxPtt.flg";
  FILE* f = plat::file_open(path.c_str(), "rb");
  if (!f) return 0;
  const std::string word = read_start(f, 4);
  std::fclose(f);
  const ByteSpan span(reinterpret_cast<const uint8_t*>(word.data()), word.size());
  // A file shorter than 4 bytes sets the flag to 0 but still counts as present, since the answer
  // only tells that the file could be opened.
  if (TmqPluginWork* work = tmq_plugin_Work()) work->pttFlag = span.has(0, 4) ? span.i32(0) : 0;
  plat::delete_file(path.c_str());
  return 1;
}

int tmq_plugin_ReadPttDestination(char16_t out[kPttOutChars]) {
  if (!out) return 0;
  const int family = tmq_plugin_ConfigU16(tmq_plugin_Config(), plugin_cfg::kProtocolCode) % 10;
  const std::string dest = tmq_plugin_ProgramRoot() + "\\dest.qvd";
  if (family == kFamilyPlainDest || family == kFamilyConsole) {
    // The flag file has to be there before the text is touched; without it the text file stays for
    // a later notice.
    if (family == kFamilyConsole && !tmq_plugin_ReadPttFlag()) return 0;
    const std::string path = family == kFamilyConsole ? tmq_plugin_GetProgramFolder() + "\\LBSInfo\\PttInfo.txt" : dest;
    FILE* f = plat::file_open(path.c_str(), "rb");
    if (!f) return 0;
    const std::string text = read_start(f, kPttTextMax);
    std::fclose(f);
    // Deleted before the conversion, so a text that cannot be converted is used up as well.
    plat::delete_file(path.c_str());
    return to_destination(text, out);
  }
  // The length-prefixed file: read, then marked consumed by a zero length;
  // a length out of range leaves the file as it is.
  FILE* f = plat::file_open(dest.c_str(), "r+b");
  if (!f) return 0;
  const std::string head = read_start(f, 4);
  const ByteSpan span(reinterpret_cast<const uint8_t*>(head.data()), head.size());
  const int32_t length = span.has(0, 4) ? span.i32(0) : 0;
  // Tested while still signed: a negative length turned into size_t would ask for a huge buffer.
  if (length < 1 || length > kPttTextMax) {
    std::fclose(f);
    return 0;
  }
  const std::string text = read_start(f, static_cast<size_t>(length));
  // Fewer bytes than announced: the prefix stays, and the file can be read again later.
  if (text.size() != static_cast<size_t>(length)) {
    std::fclose(f);
    return 0;
  }
  uint8_t zero[4] = {};
  // Besides going back to the prefix, the seek is required by the C library between reading and
  // writing one stream.
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(zero, 1, sizeof zero, f);
  std::fclose(f);
  return to_destination(text, out);
}

int tmq_plugin_SendPttDestination() {
  char16_t text[kPttOutChars];
  if (!tmq_plugin_ReadPttDestination(text)) return 0;
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  TmqWnd window = host && host->getMainWindow ? host->getMainWindow() : nullptr;
  if (!window) return 0;
  plat::COPYDATASTRUCT data;
  data.dwData = kPttCopyDataKind;
  // The text's own length: a fixed size would cut a long destination or
  // send bytes past its end.
  data.cbData = static_cast<uint32_t>(2 * std::char_traits<char16_t>::length(text));
  // The count above leaves out the terminator, three characters giving 6 bytes, so the receiver
  // has to go by cbData.
  data.lpData = text;
  // SendMessage returns only after the window has handled the message, so the text may live on
  // this stack.
  plat::SendMessage(static_cast<plat::HWND>(window), plat::WM_COPYDATA, 0, reinterpret_cast<plat::LPARAM>(&data));
  return 1;
}

void tmq_plugin_OnUpgradeDone() {
  const std::string folder = tmq_plugin_GetProgramFolder();
  plat::copy_file((folder + "\\NaviUpgrade").c_str(), (folder + "\\Wendrolix").c_str(), false);
  // The box holds this call until it is closed, and with it the console notice that led here.
  plat::MessageBox(nullptr, u"\u5347\u7EA7\u5B8C\u6210\uFF01", u"Navigator", plat::MB_OK);
}
