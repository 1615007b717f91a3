// The parameter files over the user-data file table.
#include "hmi/params/param_files.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/context.h"
#include "core/shell.h"
#include "hmi/config_fields.h"
#include "hmi/settings/settings_record.h"
#include "platform/file.h"
#include "plugin/plugin_state.h"
#include "userdata/userdata.h"
#include "util/byte_io.h"

namespace {

namespace hs = hmi_settings;
namespace body = hmi_params_body;

constexpr size_t kPathCapacity = 260;
// The tick counter starts again from 0 above this value, so it stays bounded while
// tmq_hmi_OnParamTimer holds a save back.
constexpr uint32_t kTickWrap = 4094;
// The counter has to exceed this value: with a timer period of 2 it runs 2, 4, 6, and the third
// call saves.
constexpr uint32_t kTicksBeforeSave = 4;

// Plug-in hooks the files consult.
constexpr int kHookResetSettings = 15;  // (HMI state, selector)
constexpr int kHookParamsDamaged = 29;  // (0 missing, 1 out of range, 2 damaged): 0 handled
constexpr int kHookMaySave = 41;        // (flags): 0 refuses

// The module's single state: the parameters, and a settings record of its own for when no shared
// one is available. params.settings may point into this object, so it has to stay at one address.
struct Holder {
  TmqHmiParams params{};
  uint8_t ownSettings[hs::kSize] = {};
};
// Created on the first call and never deleted, so references and the settings pointer stay valid
// until the process ends.
Holder& holder() {
  static Holder* h = new Holder;
  return *h;
}

// Picks the settings record once and keeps the choice in params.settings: the shared record if
// there is one, else the holder's own. Later calls return the same record until that pointer is
// null again.
uint8_t* settings_record() {
  TmqHmiParams& p = holder().params;
  if (p.settings == nullptr) {
    uint8_t* shared = tmq_hmi_Settings();
    p.settings = shared ? shared : holder().ownSettings;
  }
  return p.settings;
}

// Reads one configuration byte by its offset. Without a configuration the result is 0, so options
// tested through it count as off.
uint8_t cfg_u8(int at) {
  const uint8_t* c = holder().params.config;
  return c ? c[at] : 0;
}

bool custom_enabled() { return cfg_u8(hmi_conf::kCustomParams) != 0; }

// The customer block is the head-unit plug-in's flag block, reached through
// the plug-in state (HMI data block 12); null while no plug-in hangs one.
uint8_t* custom_block() {
  auto* state = static_cast<TmqPluginState*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PLUGIN_STATE));
  return state ? state->flags : nullptr;
}

// Returns -1 when no hook is set. Callers therefore compare with 0, which only a hook that is
// present can answer: "handled" for the damage hook, "refused" for the save hook.
int call_hook(int number, intptr_t a) {
  TmqFn fn = tmq_hmi_Hook(number);
  if (fn == nullptr) return -1;
  return reinterpret_cast<int (*)(intptr_t)>(fn)(a);
}

// The struct starts zeroed and the copy stops one short of the name field, so a name that is too
// long is cut but still ends in a zero.
TmqUdFileKind make_kind(const char* name, uint32_t b) {
  TmqUdFileKind k{};
  std::strncpy(k.name, name, sizeof k.name - 1);
  k.versionA = kHmiParamVersionA;
  k.versionB = b;
  return k;
}

// Both kDamaged and kIntact come with an open handle that the caller must close or hand to
// set_aside; kMissing comes with a null handle.
enum class Found { kMissing, kDamaged, kIntact };

// Opens a file of the table for reading and tells whether its digest, name
// and versions are the expected ones.
Found open_checked(const char* path, const char* name, uint32_t versionB, void** handle) {
  TmqUdFileKind kind{};
  int32_t valid = 0;
  *handle = tmq_ud_FileOpen(path, "rb", &kind, &valid);
  if (*handle == nullptr) return Found::kMissing;
  // The digest alone is not enough: an undamaged file of another kind or version would have a
  // different body layout, so it counts as damaged too.
  const bool intact = valid == 1 && std::strncmp(kind.name, name, sizeof kind.name) == 0 &&
                      kind.versionA == kHmiParamVersionA && kind.versionB == versionB;
  return intact ? Found::kIntact : Found::kDamaged;
}

// Reads exactly `size` body bytes from `offset`; false on a short file.
bool read_body(void* handle, int offset, void* out, size_t size) {
  // The element size is 1, so the read returns a byte count and a short file shows as a smaller
  // number than asked for.
  return tmq_ud_FileSeek(handle, offset, SEEK_SET) == 0 && tmq_ud_FileRead(out, 1, size, handle) == size;
}

bool path_of(char* out, const char* name) { return tmq_hmi_ParamPath(out, kPathCapacity, holder().params.root, name); }

// Closes a damaged file unchanged and keeps it aside.
void set_aside(void* handle, const char* path) {
  // The handle may be null. It is closed first because the file is then set aside by its path.
  if (handle) tmq_ud_FileClose(handle);
  tmq_ud_SetAside(path);
}

// The open sequence of a save: keep the body, else create; when both fail,
// create the folder (and "AddrBook" beside it) and create once more.
void* open_for_save(const char* path, const char* kindName, uint32_t versionB) {
  TmqUdFileKind kind = make_kind(kindName, versionB);
  // Opening for update keeps the existing body, so a save of the map mode alone leaves the
  // settings and the class list in the file as they were.
  void* f = tmq_ud_FileOpen(path, "r+b", &kind, nullptr);
  // A file that exists but cannot be opened for update (no room for its copy)
  // is not replaced by a new one holding only the parts written now.
  if (f == nullptr && plat::file_exists(path)) return nullptr;
  if (f == nullptr) f = tmq_ud_FileOpen(path, "w+b", &kind, nullptr);
  if (f != nullptr) return f;
  const TmqHmiParams& p = holder().params;
  char folder[kPathCapacity];
  // snprintf returns the length the full text needs, so a result equal to the buffer size already
  // means a cut path.
  if (std::snprintf(folder, sizeof folder, "%s\\%s", p.root, kHmiParamFolder) >= static_cast<int>(sizeof folder))
    return nullptr;
  // Creation may fail simply because the folder is there, so only a folder that is still absent
  // ends the save.
  if (!plat::create_directory(folder) && !plat::directory_exists(folder)) return nullptr;
  char book[kPathCapacity];
  // The address book folder is a side task: whether its path fits or its creation works has no
  // effect on the file being saved.
  if (std::snprintf(book, sizeof book, "%s\\%s", p.root, kHmiAddrBookFolder) < static_cast<int>(sizeof book))
    plat::create_directory(book);
  return tmq_ud_FileOpen(path, "w+b", &kind, nullptr);
}

// Writes a whole body part at `offset` of a file opened by open_for_save.
bool write_part(void* f, int offset, const void* data, size_t size) {
  return tmq_ud_FileSeek(f, offset, SEEK_SET) == 0 && tmq_ud_FileWrite(data, 1, size, f) == size;
}

// Saves a file whose body is one block. The close runs even after a failed write, and its result
// counts: the save is good only when both succeed.
int save_whole(const char* name, const char* kindName, uint32_t versionB, const void* data, size_t size) {
  char path[kPathCapacity];
  if (!path_of(path, name)) return kHmiParamsFailed;
  void* f = open_for_save(path, kindName, versionB);
  if (f == nullptr) return kHmiParamsFailed;
  const bool ok = write_part(f, 0, data, size);
  const int closed = tmq_ud_FileClose(f);
  return ok && closed == 0 ? kHmiParamsOk : kHmiParamsFailed;
}

// Asks the module for its class list and writes a part of fixed size. Without the service the part
// is all zeros.
void write_poi_order(void* f) {
  const TmqHmiParamServices& sv = holder().params.services;
  uint8_t list[body::kPoiOrderSize] = {};
  int32_t length = 0;
  if (sv.getPoiOrder) length = sv.getPoiOrder(list, body::kPoiOrderSize);
  // The length comes from a service and is used as an index below, so it is held within 0 to
  // kPoiOrderSize. A list of 5 bytes leaves zeros from index 5 on.
  if (length < 0) length = 0;
  if (length > body::kPoiOrderSize) length = body::kPoiOrderSize;
  // The rest of the part is zero, whatever the list's length.
  std::memset(list + length, 0, body::kPoiOrderSize - length);
  write_part(f, body::kPoiOrder, list, sizeof list);
}

// Brings params.mode up to date from the services before writing it, so the file gets the present
// mode and position. A service that is not set leaves the matching fields as they are.
void write_map_mode(void* f) {
  TmqHmiParams& p = holder().params;
  if (p.services.storeLocParams) p.services.storeLocParams();
  const TmqHmiSettingsServices& ss = tmq_hmi_SettingsServices();
  if (ss.getModeWords) ss.getModeWords(&p.mode);
  if (ss.getPosition) ss.getPosition(0, &p.mode.x, &p.mode.y);
  // The position just taken becomes the stored one and the move counter starts again, so both
  // refer to this save.
  p.storedX = p.mode.x;
  p.storedY = p.mode.y;
  p.moveCounter = 0;
  // The fields are placed at fixed offsets one by one, which keeps the file layout independent of
  // the struct's padding. decode_mode must use the same offsets.
  uint8_t rec[hmi_mode::kSize];
  wr_u32(rec + hmi_mode::kWord1, p.mode.word1);
  wr_u32(rec + hmi_mode::kWord2, p.mode.word2);
  wr_u32(rec + hmi_mode::kWord3, p.mode.word3);
  wr_i32(rec + hmi_mode::kX, p.mode.x);
  wr_i32(rec + hmi_mode::kY, p.mode.y);
  write_part(f, body::kMapMode, rec, sizeof rec);
}

TmqHmiMapMode decode_mode(const uint8_t* rec) {
  TmqHmiMapMode m{};
  m.word1 = rd_u32(rec + hmi_mode::kWord1);
  m.word2 = rd_u32(rec + hmi_mode::kWord2);
  m.word3 = rd_u32(rec + hmi_mode::kWord3);
  m.x = rd_i32(rec + hmi_mode::kX);
  m.y = rd_i32(rec + hmi_mode::kY);
  return m;
}

// The reset of a missing or damaged file, unless the plug-in handles it.
void reset_and_rewrite(int reason, bool withPlan) {
  TmqHmiParams& p = holder().params;
  // Only an answer of 0 stops the reset; -1, for no hook, goes on. When the hook handles the case,
  // neither the plan nor the settings are touched and nothing is written here.
  if (call_hook(kHookParamsDamaged, reason) == 0) return;
  if (withPlan && p.services.resetPlan) p.services.resetPlan();
  // The reset comes before the save, as the save writes whatever the record holds at that moment.
  tmq_hmi_ResetSettings(-1);
  tmq_hmi_SaveNaviParams(kHmiSaveDefaults);
}

// Reads and applies the body of an intact file: 0, or -1 when it is short or
// out of range (nothing applied).
int read_navi_params_body(void* f) {
  // Everything is read into local buffers first, and the live settings are overwritten only after
  // the range check. On -1 the file is still open and the caller has to deal with it.
  TmqHmiParams& p = holder().params;
  uint8_t* settings = settings_record();
  uint8_t record[hs::kSize];
  uint8_t rec[hmi_mode::kSize];
  if (!read_body(f, body::kSettings, record, sizeof record) || !read_body(f, body::kMapMode, rec, sizeof rec))
    return -1;
  TmqHmiMapMode mode = decode_mode(rec);
  uint8_t list[body::kPoiOrderSize];
  // A missing class list does not make the file bad: the settings still apply and the module is
  // given no list.
  const bool listRead = read_body(f, body::kPoiOrder, list, sizeof list);
  int32_t x = mode.x, y = mode.y;
  uint32_t heading = 0;
  // A current position, when the service has one, replaces the stored one. The service works on
  // copies, so a failed call cannot disturb the values from the file.
  if (p.services.currentPosition && p.services.currentPosition(&x, &y, &heading) == 0) {
    mode.x = x;
    mode.y = y;
    // Only the heading bits of word2 change. The heading is divided by 256 and cut to nine bits:
    // 23040 becomes 90, which is then shifted into its place.
    mode.word2 = (mode.word2 & ~hmi_mode::kHeadingMask) | (((heading >> 8) & 0x1FFu) << hmi_mode::kHeadingShift);
  }
  // The check sees the mode with the live position already merged in, that is, exactly what would
  // be applied.
  if (!tmq_hmi_SettingsInRange(record, mode)) return -1;
  std::memcpy(settings, record, sizeof record);
  // The class list: as many bytes as the module keeps, or its default order.
  if (p.services.setPoiOrder) {
    // The call with a null buffer asks only for the length. An answer outside the part's size
    // falls back to the whole part.
    int32_t length = p.services.getPoiOrder ? p.services.getPoiOrder(nullptr, 0) : body::kPoiOrderSize;
    if (length < 0 || length > body::kPoiOrderSize) length = body::kPoiOrderSize;
    p.services.setPoiOrder(listRead ? list : nullptr, listRead ? length : 0);
  }
  p.storedX = mode.x;
  p.storedY = mode.y;
  // With the headlight option on, a nonzero day choice gives state 1 and zero gives state 2;
  // without the option the state is left alone.
  if (cfg_u8(hmi_cfg::kHeadlight)) p.dayNightState = settings[hs::kDayChoice] ? 1 : 2;
  // The mode is stored before the settings are applied, because the apply step works on
  // params.mode itself.
  p.mode = mode;
  tmq_hmi_ApplySettings(settings, &p.mode, p.config);
  return 0;
}

}  // namespace

// Settles the settings record first, so callers get parameters whose settings pointer is already
// filled in.
TmqHmiParams& tmq_hmi_Params() {
  settings_record();
  return holder().params;
}

// Puts the parameters back to their initial values and clears the holder's own record. A shared
// settings record is not cleared.
void tmq_hmi_ResetParams() {
  Holder& h = holder();
  h.params = TmqHmiParams{};
  std::memset(h.ownSettings, 0, sizeof h.ownSettings);
}

// Builds root, parameter folder and file name into one path. It must fit with its ending zero: a
// capacity of 260 allows 259 characters. After false the buffer may hold a cut path and must not
// be used.
bool tmq_hmi_ParamPath(char* out, size_t capacity, const char* root, const char* name) {
  if (out == nullptr || root == nullptr || name == nullptr || root[0] == 0) return false;
  const int n = std::snprintf(out, capacity, "%s\\%s\\%s", root, kHmiParamFolder, name);
  return n > 0 && static_cast<size_t>(n) < capacity;
}

int tmq_hmi_ResetSettings(int selector) {
  TmqHmiParams& p = holder().params;
  tmq_hmi_ResetSettingsRecord(settings_record(), &p.mode, p.config, selector, p.threeDAvailable);
  // Selector 0 leaves the stored position alone; other selectors make it follow the mode as it is
  // after the reset.
  if (selector != 0) {
    p.storedX = p.mode.x;
    p.storedY = p.mode.y;
  }
  // The hook runs last, so the plug-in sees the values after the reset. Its answer is not used.
  if (TmqFn fn = tmq_hmi_Hook(kHookResetSettings))
    reinterpret_cast<int (*)(void*, intptr_t)>(fn)(tmq_hmi_State(), selector);
  return 0;
}

// Writes the parts named by the flags. The result is 0 whether the save was carried out, refused
// or failed, so a caller cannot tell from it.
int tmq_hmi_SaveNaviParams(uint32_t flags) {
  TmqHmiParams& p = holder().params;
  const uint8_t* s = settings_record();
  // A warning state of 2 or a nonzero save lock blocks every part, the custom block and the
  // history included, before the plug-in is asked.
  if (s[hs::kWarningState] == 2 || rd_u32(s + hs::kSaveLock) != 0) return 0;
  if (tmq_hmi_Hook(kHookMaySave) && call_hook(kHookMaySave, flags) == 0) return 0;
  const bool custom = (flags & kHmiSaveCustom) && custom_enabled();
  if (custom) {
    tmq_hmi_SaveCustomParams();
    // With the custom flag alone the work is done, and the main parameter file is not opened.
    if (flags == kHmiSaveCustom) return 0;
  }
  if (flags & (kHmiSaveSettings | kHmiSavePoiOrder | kHmiSaveMapMode)) {
    char path[kPathCapacity];
    void* f =
        path_of(path, kHmiNaviParamsFile) ? open_for_save(path, kHmiNaviParamsKind, kHmiNaviParamsVersionB) : nullptr;
    if (f != nullptr) {
      if (flags & kHmiSaveSettings) {
        write_part(f, body::kSettings, s, hs::kSize);
        p.pending = 0;
      }
      // Each part seeks to its own offset, so the parts may be written in any order and in any
      // combination.
      if (flags & kHmiSaveMapMode) write_map_mode(f);
      if (flags & kHmiSavePoiOrder) write_poi_order(f);
      tmq_ud_FileClose(f);
    }
  }
  if (flags & kHmiSaveQueryHistory) tmq_hmi_SaveQueryHistory();
  if (custom) tmq_hmi_SaveCustomParams();
  // The restriction table is a file of its own but is saved along with the settings.
  if (flags & kHmiSaveSettings) tmq_hmi_SaveRestrictParams();
  return 0;
}

// Collects save flags for later and restarts the wait, so a run of quick changes ends in one save
// after the last of them. Returns the flags that were pending before.
uint32_t tmq_hmi_AddPendingFlags(uint32_t bits) {
  TmqHmiParams& p = holder().params;
  const uint32_t before = p.pending;
  p.pending |= bits;
  p.pendingTicks = 0;
  return before;
}

// Counts up by the configured period and saves the pending flags once the wait is over. With a
// period of 0 the counter does not move.
void tmq_hmi_OnParamTimer(const char* pageName) {
  TmqHmiParams& p = holder().params;
  p.pendingTicks += cfg_u8(hmi_cfg::kTimerPeriod);
  if (p.pendingTicks > kTickWrap) p.pendingTicks = 0;
  if (p.pendingTicks <= kTicksBeforeSave) return;
  // Pages whose name begins with "B0" hold the save back. The ticks are kept, so the first call
  // from another page normally saves at once; a null name holds nothing back.
  if (pageName != nullptr && std::strncmp(pageName, "B0", 2) == 0) return;
  if (p.pending) tmq_hmi_SaveNaviParams(p.pending);
  p.pending = 0;
  p.pendingTicks = 0;
}

// Saves the pending flags at once, without regard to the tick count or the page on top.
void tmq_hmi_SavePendingParams() {
  TmqHmiParams& p = holder().params;
  if (p.pending) tmq_hmi_SaveNaviParams(p.pending);
  p.pending = 0;
  p.pendingTicks = 0;
}

// Takes only the interface style from the file, without applying the rest. A damaged file is
// neither set aside nor rewritten here; tmq_hmi_LoadNaviParams does that. An unusable file gives
// the default style of the configuration.
int tmq_hmi_CheckNaviParams() {
  uint8_t* s = settings_record();
  char path[kPathCapacity];
  void* f = nullptr;
  uint8_t style = 0;
  const bool intact = path_of(path, kHmiNaviParamsFile) &&
                      open_checked(path, kHmiNaviParamsKind, kHmiNaviParamsVersionB, &f) == Found::kIntact &&
                      read_body(f, body::kSettings + hs::kUiStyle, &style, 1);
  // A damaged file also leaves an open handle, so the close depends on the handle and not on the
  // result.
  if (f) tmq_ud_FileClose(f);
  s[hs::kUiStyle] = intact ? style : static_cast<uint8_t>(tmq_hmi_DefaultStyle(holder().params.config));
  return s[hs::kUiStyle];
}

int tmq_hmi_LoadNaviParams() {
  TmqHmiParams& p = holder().params;
  uint8_t* s = settings_record();
  char path[kPathCapacity];
  void* f = nullptr;
  // Copies of the parameter files that a save killed before its commit left.
  char folder[kPathCapacity];
  // Without a root the text would name a folder outside the user data, so the sweep is skipped. It
  // runs before the file is opened.
  if (p.root[0] != 0 &&
      std::snprintf(folder, sizeof folder, "%s\\%s", p.root, kHmiParamFolder) < static_cast<int>(sizeof folder))
    plat::remove_stale_temporaries(folder);
  const Found found = path_of(path, kHmiNaviParamsFile)
                          ? open_checked(path, kHmiNaviParamsKind, kHmiNaviParamsVersionB, &f)
                          : Found::kMissing;
  if (found == Found::kMissing) {
    // For a missing file the defaults are set and written first and the hook is told afterwards;
    // its answer changes nothing here. In the other cases the hook is asked first and can prevent
    // the reset.
    tmq_hmi_ResetSettings(-1);
    tmq_hmi_SaveNaviParams(kHmiSaveDefaults);
    if (custom_enabled()) tmq_hmi_SaveCustomParams();
    call_hook(kHookParamsDamaged, 0);
  } else {
    if (found == Found::kIntact && p.mapDataChanged == 0) {
      if (read_navi_params_body(f) == 0) {
        tmq_ud_FileClose(f);
      } else {
        // Short or out of range: kept aside, then reset.
        set_aside(f, path);
        reset_and_rewrite(1, true);
      }
    } else if (found == Found::kIntact) {
      // Another data set: the settings start again from their defaults.
      tmq_ud_FileClose(f);
      reset_and_rewrite(2, true);
    } else {
      set_aside(f, path);
      reset_and_rewrite(2, true);
    }
    // Only needed on this side: with a missing main file the custom block was just written from
    // memory.
    if (custom_enabled()) tmq_hmi_LoadCustomParams();
  }
  // The FM choices are loaded in every case, so that those made in this run
  // are saved.
  tmq_hmi_LoadFmSelections();
  // Without the multi-route option a calculation mode of 0 becomes 1. This comes after the load
  // because both a file and the defaults could bring in 0.
  if (cfg_u8(hmi_cfg::kMultiRoute) == 0 && s[hs::kRouteCalcMode] == 0) s[hs::kRouteCalcMode] = 1;
  tmq_hmi_LoadRestrictParams();
  return 0;
}

// Two kinds of failure are told apart: kHmiParamsFailed when there is no block to save,
// kHmiParamsNoFile when the file could not be written.
int tmq_hmi_SaveCustomParams() {
  const uint8_t* block = custom_block();
  if (block == nullptr) return kHmiParamsFailed;
  return save_whole(kHmiCustomParamsFile, kHmiCustomParamsKind, kHmiOneVersionB, block, kHmiCustomBlockSize) ==
                 kHmiParamsOk
             ? kHmiParamsOk
             : kHmiParamsNoFile;
}

int tmq_hmi_LoadCustomParams() {
  uint8_t* target = custom_block();
  if (target == nullptr) return kHmiParamsFailed;
  char path[kPathCapacity];
  if (!path_of(path, kHmiCustomParamsFile)) return kHmiParamsNoFile;
  void* f = nullptr;
  const Found found = open_checked(path, kHmiCustomParamsKind, kHmiOneVersionB, &f);
  // A missing file is created from the block in memory, and the result is that of the save.
  if (found == Found::kMissing) return tmq_hmi_SaveCustomParams();
  // The local copy keeps a short read from leaving the plug-in's block half overwritten.
  uint8_t block[kHmiCustomBlockSize];
  if (found == Found::kIntact && read_body(f, 0, block, sizeof block)) {
    std::memcpy(target, block, sizeof block);
    tmq_ud_FileClose(f);
  } else {
    set_aside(f, path);  // the block in memory stays as it is
  }
  return kHmiParamsOk;
}

int tmq_hmi_SaveRestrictParams() {
  return save_whole(kHmiRestrictParamsFile, kHmiRestrictParamsKind, kHmiRestrictVersionB, holder().params.restrictions,
                    kHmiRestrictTableSize);
}

// Unlike the custom block, a missing file is not created here: the table in memory stays and the
// load reports failure.
int tmq_hmi_LoadRestrictParams() {
  TmqHmiParams& p = holder().params;
  char path[kPathCapacity];
  if (!path_of(path, kHmiRestrictParamsFile)) return kHmiParamsFailed;
  void* f = nullptr;
  const Found found = open_checked(path, kHmiRestrictParamsKind, kHmiRestrictVersionB, &f);
  if (found == Found::kMissing) return kHmiParamsFailed;
  uint8_t* table = new (std::nothrow) uint8_t[kHmiRestrictTableSize];
  const bool ok = table && found == Found::kIntact && read_body(f, 0, table, kHmiRestrictTableSize);
  if (ok) {
    std::memcpy(p.restrictions, table, kHmiRestrictTableSize);
    tmq_ud_FileClose(f);
  } else if (table) {
    set_aside(f, path);  // the table stays as it is
  } else {
    // Without memory for the table the body could not be read, so the file is only closed and
    // stays in its place for a later load.
    tmq_ud_FileClose(f);
  }
  delete[] table;
  return ok ? kHmiParamsOk : kHmiParamsFailed;
}

int tmq_hmi_SaveQueryHistory() {
  return save_whole(kHmiQueryHistoryFile, kHmiQueryHistoryKind, kHmiOneVersionB, holder().params.queryHistory,
                    kHmiQueryHistorySize);
}

int tmq_hmi_LoadQueryHistory() {
  TmqHmiParams& p = holder().params;
  char path[kPathCapacity];
  if (!path_of(path, kHmiQueryHistoryFile)) return kHmiParamsFailed;
  void* f = nullptr;
  const Found found = open_checked(path, kHmiQueryHistoryKind, kHmiOneVersionB, &f);
  uint8_t* table = new (std::nothrow) uint8_t[kHmiQueryHistorySize];
  const bool ok = table && found == Found::kIntact && read_body(f, 0, table, kHmiQueryHistorySize);
  if (ok) {
    std::memcpy(p.queryHistory, table, kHmiQueryHistorySize);
    tmq_ud_FileClose(f);
  } else {
    if (found != Found::kMissing) set_aside(f, path);
    // A failed load starts an empty history and writes it out at once, so the next load finds a
    // proper file.
    std::memset(p.queryHistory, 0, sizeof p.queryHistory);
    tmq_hmi_SaveQueryHistory();
  }
  delete[] table;
  return ok ? kHmiParamsOk : kHmiParamsFailed;
}

bool tmq_hmi_DecodeFmSelections(const uint8_t* b, TmqFmSelections* out) {
  const uint32_t count = rd_u32(b + hmi_fm_body::kCount);
  // The count is checked before the output is touched, so a refused body leaves it unchanged. A
  // count equal to kHmiFmEntries is still accepted.
  if (count > kHmiFmEntries) return false;
  std::memset(out, 0, sizeof *out);
  out->count = count;
  for (int i = 0; i < kHmiFmEntries; ++i) {
    const uint8_t* e = b + hmi_fm_body::kEntries + i * hmi_fm_body::kEntrySize;
    out->entry[i].key = rd_u32(e + hmi_fm_body::kKey);
    out->entry[i].value = rd_u32(e + hmi_fm_body::kValue);
  }
  return true;
}

// Writes all entry slots, also those past the count, so the body has one fixed size. The buffer
// must hold hmi_fm_body::kSize bytes.
void tmq_hmi_EncodeFmSelections(const TmqFmSelections& fm, uint8_t* b) {
  wr_u32(b + hmi_fm_body::kCount, fm.count);
  for (int i = 0; i < kHmiFmEntries; ++i) {
    uint8_t* e = b + hmi_fm_body::kEntries + i * hmi_fm_body::kEntrySize;
    wr_u32(e + hmi_fm_body::kKey, fm.entry[i].key);
    wr_u32(e + hmi_fm_body::kValue, fm.entry[i].value);
  }
}

int tmq_hmi_LoadFmSelections() {
  TmqHmiParams& p = holder().params;
  if (p.fmLoaded) return kHmiParamsOk;
  // Set before the file is tried, so it is read only once. Later calls return at once and do not
  // overwrite choices made meanwhile, even if the first load failed.
  p.fmLoaded = 1;
  char path[kPathCapacity];
  void* f = nullptr;
  const Found found = path_of(path, kHmiFmSelectionsFile)
                          ? open_checked(path, kHmiFmSelectionsKind, kHmiOneVersionB, &f)
                          : Found::kMissing;
  uint8_t b[hmi_fm_body::kSize];
  TmqFmSelections fm{};
  if (found == Found::kIntact && read_body(f, 0, b, sizeof b) && tmq_hmi_DecodeFmSelections(b, &fm)) {
    p.fm = fm;
    tmq_ud_FileClose(f);
    return kHmiParamsOk;
  }
  if (found != Found::kMissing) set_aside(f, path);
  p.fm = TmqFmSelections{};
  return kHmiParamsFailed;
}

int tmq_hmi_SaveFmSelections() {
  TmqHmiParams& p = holder().params;
  // Before the load the selections in memory do not reflect the file, and saving them would
  // replace the stored choices.
  if (!p.fmLoaded) return kHmiParamsFailed;
  uint8_t b[hmi_fm_body::kSize];
  tmq_hmi_EncodeFmSelections(p.fm, b);
  return save_whole(kHmiFmSelectionsFile, kHmiFmSelectionsKind, kHmiOneVersionB, b, sizeof b);
}

// This file is a bare four-byte word without the kind and versions the other files carry, so its
// exact length is the check. A missing or wrong file is written anew from memory; the result is 1
// in all cases.
int tmq_hmi_LoadUpdateTip() {
  TmqHmiParams& p = holder().params;
  char path[kPathCapacity];
  if (!path_of(path, kHmiUpdateTipFile)) return 1;
  TmqUdFile* f = tmq_ud_OpenPath(path, "rb");
  if (f != nullptr) {
    uint8_t word[4];
    const bool exact = tmq_ud_Length(f) == static_cast<int32_t>(sizeof word) && tmq_ud_Seek(f, 0, SEEK_SET) == 0 &&
                       tmq_ud_Read(word, 1, sizeof word, f) == sizeof word;
    tmq_ud_Close(f);
    if (exact) {
      p.updateTip = rd_u32(word);
      return 1;
    }
    tmq_ud_SetAside(path);
  }
  tmq_hmi_SaveUpdateTip();
  return 1;
}

int tmq_hmi_SaveUpdateTip() {
  TmqHmiParams& p = holder().params;
  char path[kPathCapacity];
  if (!path_of(path, kHmiUpdateTipFile)) return 1;
  TmqUdFile* f = tmq_ud_OpenPath(path, "wb");
  if (f == nullptr) {
    char folder[kPathCapacity];
    if (std::snprintf(folder, sizeof folder, "%s\\%s", p.root, kHmiParamFolder) < static_cast<int>(sizeof folder) &&
        plat::create_directory(folder))
      f = tmq_ud_OpenPath(path, "wb");
  }
  if (f == nullptr) return 1;
  uint8_t word[4];
  wr_u32(word, p.updateTip);
  // Only a completely written word is closed in the normal way; after a short write the file is
  // abandoned.
  if (tmq_ud_Write(word, 1, sizeof word, f) == sizeof word)
    tmq_ud_Close(f);
  else
    tmq_ud_Abandon(f);
  return 1;
}
