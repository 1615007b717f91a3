// The engine's own party in the start-up stage protocol, and the progress
// callback of the same start-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base_api.h"
#include "core/hmi_hooks.h"
#include "core/module_hooks.h"
#include "core/core_block.h"
#include "core/port_api.h"
#include "core/shell/shell.h"
#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "core/startup/machine_scheme.h"
#include "core/startup/startup.h"
#include "hml/hml_context.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "platform/config.h"
#include "util/byte_io.h"

namespace {

constexpr int kTimerId = 18;
constexpr uint32_t kDefaultDataDate = 20151201;
constexpr int kMapCheckText = 40;
constexpr int kMapPartsBuffer = 5124;
constexpr int kMapPartsWork = 5120;
// The rewrite-text host callback of the voice table.
constexpr int kVoiceSlotTextHook = 20;
constexpr int kVoiceSlotReadSettings = 0;
constexpr int kVoiceSlotApplySettings = 1;
// The voice module's slot 32 is told the first page is opening.
constexpr int kVoiceSlotFirstPage = 32;
constexpr intptr_t kVoiceFirstPageMode = 770;
// The map view's state record (host map-view table words 0 and 1): its flag
// word gets these bits set and cleared at start-up.
constexpr size_t kMapStateRoom = 64;
constexpr uint32_t kMapViewFlagsOn = 0x1187;
constexpr uint32_t kMapViewFlagsOff = 0x638;
// The POI module's display record: bits 21 to 25 of its first word, its third word.
constexpr size_t kPoiDisplayRoom = 64;
constexpr int kPoiDisplayClassShift = 21;
constexpr uint32_t kPoiDisplayClassMask = 0x1Fu << kPoiDisplayClassShift;
constexpr uint32_t kPoiDisplayThirdWord = 50;
constexpr int kServiceSlotVoiceHook = 63;
// The camera table, the voice package and the speech dictionary belong to the
// voice and notice subsystem, which is not built yet: the map-file check logs
// their absence and goes on. A missing map file still stops the start-up.
constexpr bool kVoiceDataRequired = false;

using HookFn = int (*)();
using ReadPartsFn = int (*)(void* record, int32_t size, const char* folder);
using ReadHeaderFn = int (*)(void* record, const char* folder, int part, char* name, int size);
using VoiceTextFn = int (*)(int32_t phrase, const char16_t* text, char16_t* destination, int32_t* capacityInOut);

uint8_t Flags() { return tmq_hmi_CfgU8(hmi_cfg::kStartupFlags); }
bool Deferred() { return (Flags() & hmi_cfg::kFlagDeferred) != 0; }

TmqPortApi* Port() { return tmq_hc_Module<TmqPortApi>(TMQ_ID_PORT); }

int Fail(const char* text) {
  tmq_hmi_ShowMessage(text);
  return -1;
}

uint8_t StartupState() {
  const uint8_t* s = tmq_hmi_Settings();
  return s ? s[hmi_set::kStartupState] : 0;
}

const uint8_t* ConfigLink() { return tmq_hmi_Config(); }
TmqFn HookLink(int slot) { return tmq_hmi_Hook(slot); }
int StartupStateLink() { return StartupState(); }

// Route planning's callback record (TmqRpApi slots 22 read, 21 install). Its
// first word, the table's slot 16, is the one route callback the engine calls:
// route planning raises its passed-waypoint and cancelled-route events there,
// with the (event, flag word) form of the HMI's route-event callback. The
// other words are kept for whoever set them.
constexpr int kRpSlotReadCallbacks = 22;
constexpr int kRpSlotInstallCallbacks = 21;
constexpr int kRpCallbackWords = 8;
constexpr int kRpCallbackRouteEvent = 0;

// Page manager operations of the first page and the last loads (what each
// option means is the page manager's).
enum : int {
  kPmSetHome = 2,
  kPmOpen = 4,
  kPmDrawHook = 32,
  kPmFullLastPage = 35,
  kPmFocusHighlight = 36,
  kPmLabelStyle = 37,
  kPmAlternateWindow = 44,
  kPmOption = 47,
};
constexpr intptr_t kAlternateWindowId = -1020;

// Calls a page manager slot with integer arguments; nothing without one.
template <typename... Args>
void PageManagerCall(int slot, Args... args) {
  TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
  if (pm && pm->op[slot]) reinterpret_cast<int (*)(Args...)>(pm->op[slot])(args...);
}

void SetHomePage(const char* name) { PageManagerCall(kPmSetHome, name); }

// A first page opens with the handlers of its entry in the all-pages table
// (entry words 0, 1 and 3 to 8 are the descriptor's 0 to 7); false when it
// did not open. The entries: the map page A1, the start-up warning W and the
// exit dialogs D0 (data check failed) and D05 (UI resources incomplete).
constexpr int kMapPageEntry = 1;
constexpr int kDataExitPageEntry = 25;
constexpr int kUiExitPageEntry = 29;
constexpr int kWarningPageEntry = 119;
constexpr int kDescriptorWords = 11;
bool OpenTablePage(TmqContext* context, int entry) {
  auto* table = static_cast<TmqPageTable*>(tmq_hmi_GetDataBlock(context, TMQ_HMI_BLOCK_PAGE_TABLE));
  TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
  if (table == nullptr || pm == nullptr || pm->op[kPmOpen] == nullptr) return false;
  const TmqPageTableEntry& e = table->entry[entry];
  if (e.layoutName == nullptr || e.onInit == nullptr) return false;
  const TmqFn descriptor[kDescriptorWords] = {e.layoutName,   e.onInit,      e.onActivate, e.onInput,
                                              e.onBeforeDraw, e.onAfterDraw, e.onExit,     e.pageName};
  return reinterpret_cast<void* (*)(const TmqFn*)>(pm->op[kPmOpen])(descriptor) != nullptr;
}

// The page manager's draw hook: no redraw while another program is in front.
int SkipDrawInBackground(void*, void*) { return tmq_hmi_CheckBackgroundHook(); }

// The plug-in state block (HMI data block 12), when the plug-in hung one on
// the context: its start, stop and progress operations and the volume word
// the voice module's volume is kept in while the plug-in runs.
constexpr int kPluginOpProgress = 2, kPluginOpStart = 3, kPluginOpStop = 4;
constexpr int kVoiceSlotSetVolume = 12, kVoiceSlotGetVolume = 13;
constexpr int32_t kVolumeHandedOver = 2;

void* PluginState() { return tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PLUGIN_STATE); }

TmqFn PluginOperation(int slot) {
  void* state = PluginState();
  auto op = tmq_hc_Hooks()->pluginOperation;
  return state && op ? op(state, slot) : nullptr;
}

uint32_t* PluginVolume() {
  void* state = PluginState();
  auto volume = tmq_hc_Hooks()->pluginVolume;
  return state && volume ? volume(state) : nullptr;
}

bool VolumeHandedOver() { return tmq_hmi_CfgI32(hmi_cfg::kVolumeHandOver) == kVolumeHandedOver; }

TmqProc VoiceSlot(int slot) {
  auto* voice = tmq_hc_Module<TmqHcVoiceApi>(TMQ_ID_VOICE);
  return voice ? tmq_hmi_ModuleSlot(voice->slot[slot]) : nullptr;
}

}  // namespace

// The voice module's rewrite-text hook: the plug-in's hook 55 sees the text
// first, then the hook the voice module had before answers (0, keep the text,
// when there is none).
int tmq_hmi_VoiceTextHook(int32_t phrase, const char16_t* text, char16_t* destination, int32_t* capacityInOut) {
  using Hook55 = int (*)(const char16_t*);
  if (auto h = reinterpret_cast<Hook55>(tmq_hmi_Hook(55))) h(text);
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_SERVICES));
  auto previous = services ? reinterpret_cast<VoiceTextFn>(services->slot[kServiceSlotVoiceHook]) : nullptr;
  return previous ? previous(phrase, text, destination, capacityInOut) : 0;
}

void tmq_hmi_RegisterRouteRefresh() {
  auto* rp = tmq_hc_Module<TmqRpApi>(TMQ_ID_RP);
  using RecordFn = intptr_t (*)(TmqProc * record);
  auto read = rp ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(rp->slot[kRpSlotReadCallbacks])) : nullptr;
  auto install = rp ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(rp->slot[kRpSlotInstallCallbacks])) : nullptr;
  if (!read || !install) return;
  TmqProc record[kRpCallbackWords] = {};
  // Route planning that cannot hand its record out keeps its own.
  if (read(record) != 0) return;
  record[kRpCallbackRouteEvent] = tmq_AsProc(&tmq_hmi_OnRouteEvent);
  install(record);
}

void tmq_hmi_InstallVoiceTextHook() {
  auto* voice = tmq_hc_Module<TmqHcVoiceApi>(TMQ_ID_VOICE);
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_SERVICES));
  if (!voice || !services) return;
  if (!services->slot[kServiceSlotVoiceHook])
    services->slot[kServiceSlotVoiceHook] =
        reinterpret_cast<TmqFn>(tmq_hmi_ModuleSlot(voice->slot[kVoiceSlotTextHook]));
  voice->slot[kVoiceSlotTextHook] = tmq_AsProc(&tmq_hmi_VoiceTextHook);
}

namespace {

// Route planning's control table (registry id 5): the data date and the
// stored route at start.
enum : int {
  kRpSlotClearPoints = 4,  // with 255: drop the stored route points
  kRpSlotDiscardRoute = 5,
  kRpSlotStoredRoute = 19,  // number of stored route points; 0 or less none
  kRpSlotRouteKey = 20,
  kRpSlotResumeRoute = 23,
  kRpSlotDataDate = 58,  // record {year, month, day, 0}
};

TmqHcRpApi* RouteControl() { return tmq_hc_Module<TmqHcRpApi>(TMQ_ID_HC_RP); }

intptr_t CallRoute(int slot, intptr_t argument = 0) {
  TmqHcRpApi* rp = RouteControl();
  if (!rp || !rp->slot[slot]) return -1;
  return reinterpret_cast<intptr_t (*)(intptr_t)>(rp->slot[slot])(argument);
}

int HandDataDate(uint32_t date) {
  const uint32_t record[4] = {date / 10000, date / 100 % 100, date % 100, 0};
  TmqHcRpApi* rp = RouteControl();
  if (!rp || !rp->slot[kRpSlotDataDate]) return -1;
  return static_cast<int>(reinterpret_cast<int32_t (*)(const uint32_t*)>(rp->slot[kRpSlotDataDate])(record));
}

}  // namespace

// The stored route at the first page: resumed when the configuration asks for
// it, dropped when there is none, else kept and offered.
int tmq_hmi_ResumeStoredRoute() {
  const bool stored = CallRoute(kRpSlotStoredRoute) > 0;
  int resumed = 0;
  if (tmq_hmi_CfgU8(hmi_cfg::kRouteResume) && stored) {
    CallRoute(kRpSlotResumeRoute, 0);
    resumed = 1;
  } else if (!stored) {
    CallRoute(kRpSlotDiscardRoute);
    CallRoute(kRpSlotClearPoints, 255);
  } else {
    CallRoute(kRpSlotRouteKey);
    CallRoute(kRpSlotResumeRoute);
  }
  if (TmqHmiRuntimeRecord* rt = tmq_hmi_Runtime()) {
    if (resumed) rt->resumeRequest = 1;
    rt->firstPage = 2;
  }
  return resumed;
}

namespace {

int Stage3() {
  const char* folder = tmq_port_GetProgramFolder();
  // A machine scheme with its plug-in in the program folder selects the
  // scheme's own configuration container; without one the common one is read.
  char scheme[TMQ_SCHEME_BUFFER_SIZE + 1] = {};
  const int found = tmq_sys_FindSchemePlugin(folder, scheme);
  if (found) tmq_sys_Log("machine scheme: %s", scheme);
  const int r = tmq_hmi_LoadConfig(folder, found ? scheme : "", found);
  if (r != 0) {
    tmq_sys_Log("configuration: load failed (%d) below %s", r, folder);
    return Fail(kHmiTextConfigBroken);
  }
  tmq_sys_Log("configuration: loaded; screen %ux%u, data root %s", tmq_hmi_CfgU16(hmi_cfg::kScreenWidth),
              tmq_hmi_CfgU16(hmi_cfg::kScreenHeight), tmq_hmi_CfgText(hmi_cfg::kDataRoot));
  tmq_hml_init();
  return 1;
}

int Stage6(TmqContext* context, void* argument) {
  if (!Deferred()) {
    const int m = tmq_hmi_MountCustomPackage();
    tmq_sys_Log("custom package: %d", m);
    if (m == TMQ_HMI_MOUNT_FAILED) return Fail(kHmiTextIndexFailed);
  }
  if (tmq_hmi_CreateDataBlocks(context, static_cast<TmqCreateParams*>(argument)) != 0) {
    tmq_sys_Log("data blocks: allocation failed");
    return -1;
  }
  return 1;
}

int Stage8(TmqContext* context, void* argument) {
  tmq_sys_DefaultLifeCycle(8, context, argument);
  auto* info = static_cast<TmqWindowInfo*>(argument);
  if (TmqHmiRuntimeRecord* rt = tmq_hmi_Runtime(); rt && info && info->launcherBlock)
    std::memcpy(rt->launcherBlock, info->launcherBlock, sizeof(rt->launcherBlock));
  if (TmqHmiVersionRecord* v = tmq_hmi_Version())
    std::snprintf(v->programFolder, sizeof(v->programFolder), "%s", tmq_port_GetProgramFolder());
  return 1;
}

// The resource libraries of the display resource sets: the picture service
// starts in the HMI blocks' picture area with the first library, and decodes
// large pictures into a screen-sized buffer kept until release. 0, or 10 when
// no library loaded.
int LoadMainResources() {
  TmqHmiResourceRecord* r = tmq_hmi_Resources();
  if (!r) return 10;
  const int w = tmq_hmi_CfgU16(hmi_cfg::kScreenWidth), h = tmq_hmi_CfgU16(hmi_cfg::kScreenHeight);
  const int32_t kb = tmq_hmi_CfgI16(hmi_cfg::kPictureExtraKb);
  const uint32_t need = tmq_pic_BufferSize(w, h, kb > 0 ? static_cast<uint32_t>(kb) * 1024u : 0u);
  r->sets.pictureArea = need <= r->pictureAreaSize ? r->pictureArea : nullptr;
  r->sets.pictureAreaSize = r->pictureAreaSize;
  if (!r->sets.largeBuffer) {
    r->sets.largeCapacity = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 2u;
    r->sets.largeBuffer = static_cast<uint8_t*>(tmq_sys_Alloc(r->sets.largeCapacity));
    if (!r->sets.largeBuffer) r->sets.largeCapacity = 0;
  }
  const int res = tmq_hmi_LoadMainResources(&r->sets, tmq_hmi_Config());
  tmq_sys_Log("resource libraries: %d (ids %d %d %d %d %d %d)", res, r->sets.libraryIds[0], r->sets.libraryIds[1],
              r->sets.libraryIds[2], r->sets.libraryIds[3], r->sets.libraryIds[4], r->sets.libraryIds[5]);
  return res;
}

// The picture service lives in the HMI blocks, which are freed next: it is
// closed and taken off the context with them.
void FreeMainResources() {
  TmqHmiResourceRecord* r = tmq_hmi_Resources();
  tmq_pic_Close();
  if (r && r->sets.pictureArea && tmq_pic_GetService() == reinterpret_cast<TmqPictureApi*>(r->sets.pictureArea))
    tmq_pic_Detach();
  if (!r) return;
  tmq_sys_Free(r->sets.largeBuffer);
  r->sets.largeBuffer = nullptr;
  r->sets.largeCapacity = 0;
}

// Hands a stage to the HMI commands (parameter files, reminders, the FM
// library, the closure table) at the point the stage names.
void HmiStage(int stage, int step = 0) {
  if (auto on = tmq_hc_HmiHooks()->onStage) on(stage, step);
}

int Stage11() {
  HmiStage(11);
  const int res = tmq_hmi_OpenStartupResources();
  tmq_sys_Log("start-up resources: %d", res);
  if (!Deferred() && LoadMainResources() != 0) return Fail(kHmiTextResourcesMissing);
  if (Flags() & hmi_cfg::kFlagScreenAtStage11) tmq_hmi_DrawStartupScreen();
  const char* dataRoot = tmq_hmi_CfgText(hmi_cfg::kDataRoot);
  tmq_sys_Log("package indexes: %d", tmq_hmi_MountNdzPackages(dataRoot, 0, tmq_hmi_CfgU8(hmi_cfg::kRepairIndexes)));
  if (Deferred()) {
    if (tmq_hmi_MountCustomPackage() == TMQ_HMI_MOUNT_FAILED) return Fail(kHmiTextIndexFailed);
    if (LoadMainResources() != 0) return Fail(kHmiTextResourcesMissing);
  }
  const int pro = tmq_hmi_MountProPackages();
  tmq_sys_Log("pro packages: %d", pro);
  if (pro == TMQ_HMI_MOUNT_FAILED) return Fail(kHmiTextIndexFailed);
  return 1;
}

int Stage12(void* pageManager) {
  // The layer layouts are read by the page manager's layout loader; what it
  // cannot load stays absent (the set switch then selects no layer).
  TmqHmiResourceRecord* r = tmq_hmi_Resources();
  if (pageManager && tmq_hmi_Config() && r)
    tmq_sys_Log("layer layouts: %d", tmq_hmi_LoadLayerLayouts(pageManager, tmq_hmi_Config(), &r->sets));
  if (!Deferred()) tmq_sys_Log("string resources: %d", tmq_hmi_OpenStrings());
  return 1;
}

int Stage13() {
  if (tmq_hmi_CfgU8(hmi_cfg::kFontTables) == 0) tmq_port_SetFontMode(5);
  const int16_t kb = tmq_hmi_CfgI16(hmi_cfg::kPredictionKb);
  tmq_sys_Log("engine settings: prediction buffer %d bytes", kb ? kb * 1024 : -1);
  if (auto cache = tmq_hc_HmiHooks()->setPredictionCache) cache(kb);
  if (auto settings = tmq_hc_Hooks()->glyphCacheSettings) settings();
  return 1;
}

int Stage14(void* argument) {
  auto* r = static_cast<TmqPathRecord*>(argument);
  if (r && r->fieldLength > 0) {
    const size_t n = static_cast<size_t>(r->fieldLength);
    const char* user = tmq_hmi_CfgText(hmi_cfg::kUserRoot);
    if (r->dataRoot) std::snprintf(r->dataRoot, n, "%s", tmq_hmi_CfgText(hmi_cfg::kDataRoot));
    if (r->paramFolder) std::snprintf(r->paramFolder, n, "%s%s%s", user, "\\", "NaviParamsFile");
    if (r->programRoot) std::snprintf(r->programRoot, n, "%s", tmq_hmi_CfgText(hmi_cfg::kProgramRoot));
    if (r->userDataFolder) std::snprintf(r->userDataFolder, n, "%s%s%s", user, "\\", "NaviParamsFile");
    if (r->cameraFile) std::snprintf(r->cameraFile, 16, "%s", "vavidede.qvd");
    if (r->paramsRoot) std::snprintf(r->paramsRoot, n, "%s", user);
  }
  const int m = tmq_hmi_MountDataPackages();
  tmq_sys_Log("data packages: %d", m);
  if (m == TMQ_HMI_MOUNT_FAILED) return Fail(kHmiTextIndexFailed);
  TmqHmiVersionRecord* v = tmq_hmi_Version();
  if (v && v->totalKb == 0) v->totalKb = tmq_hmi_CheckDataPaths();
  char text[kMapCheckText] = {};
  if (tmq_hmi_CheckMapFiles(text, sizeof(text), nullptr, kVoiceDataRequired) == TMQ_HMI_MAP_FILES_MISSING) {
    char caption[16];
    tmq_hmi_ToGbk(kHmiTextCaption, caption, sizeof(caption));
    tmq_sys_MessageBox(nullptr, text, caption, 0);
    return -1;
  }
  if (!(Flags() & hmi_cfg::kFlagScreenAtStage11)) tmq_hmi_DrawStartupScreen();
  return 1;
}

int Stage15(void* argument) {
  TmqHmiVersionRecord* v = tmq_hmi_Version();
  if (!v) return 1;
  std::memset(v->patchVersion, 0, sizeof(v->patchVersion));
  v->patchCount = v->patchSize = 0;
  tmq_hmi_ReadVersionFile("patches.ver", v->patchVersion, &v->patchCount, &v->patchSize);
  v->totalKb += static_cast<uint32_t>(v->patchSize) >> 10;
  // The data engine is not open yet: without a data version the patch level
  // is compared with the version the data set's version file holds.
  char fileVersion[TMQ_VERSION_TEXT] = {};
  const char* dataVersion = v->dataVersion;
  if (dataVersion[0] == 0) {
    tmq_hmi_ReadDataVersion(fileVersion);
    dataVersion = fileVersion;
  }
  if (auto* word = static_cast<int32_t*>(argument))
    *word = v->patchCount > 0 && std::memcmp(v->patchVersion, dataVersion, 7) == 0 ? 0 : 1;
  tmq_sys_Log("patch level: version \"%s\", %d patches", v->patchVersion, v->patchCount);
  return 1;
}

int Stage16() {
  if (TmqPortApi* port = Port(); port && port->setScreenSize)
    port->setScreenSize(tmq_hmi_CfgU16(hmi_cfg::kScreenWidth), tmq_hmi_CfgU16(hmi_cfg::kScreenHeight));
  tmq_hmi_ApplyMapViewSettings();
  tmq_hmi_ApplyVoiceSettings();
  if (tmq_hmi_CfgU8(hmi_cfg::kPoiDisplay)) tmq_hmi_ApplyPoiDisplay();
  // The search pages' POI hooks and category tables.
  HmiStage(16);
  if (auto hook = reinterpret_cast<HookFn>(tmq_hmi_Hook(51))) hook();
  return 1;
}

constexpr int kGlRenderMode = 2;  // GL drawn from buffer objects

int Stage17(TmqContext* context, void* argument) {
  uint8_t* s = tmq_hmi_Settings();
  TmqHmiGlRecord* gl = tmq_hmi_Gl();
  if (!s || !gl || s[hmi_set::kStartupState] == 2) return 1;
  s[hmi_set::kTransitionEffects] = 0;
  gl->ready = 0;
  if (tmq_hmi_CfgU8(hmi_cfg::kGlLevel) < 2) {
    tmq_sys_Log("GL: not configured; software rendering");
    return 1;
  }
  // The map's render mode is the GL kind the GL start sizes its context for:
  // the map windows draw through GL buffer objects, or in software again when
  // GL does not start.
  auto setMode = tmq_hc_Hooks()->rendererSetMode;
  if (setMode) setMode(kGlRenderMode);
  if (tmq_hmi_StartGl(context, reinterpret_cast<TmqGlInitFn>(argument)) != 0) {
    if (setMode) setMode(0);
    tmq_sys_Log("GL: renderer not started; software rendering");
    return 1;
  }
  if (!tmq_hmi_AllocGlSurface(&tmq_sys_Alloc, tmq_hmi_CfgU16(hmi_cfg::kScreenWidth),
                              tmq_hmi_CfgU16(hmi_cfg::kScreenHeight)))
    tmq_sys_Log("GL: no memory for the surface; the GL surface stays off");
  tmq_sys_Log("GL: renderer started");
  return 1;
}

void DeferredLoads() { tmq_hmi_FilterSettingsMenu(); }

// History positions (registry id 13): slot 14 reads its add-callback record,
// slot 15 writes it back; the first word is the HMI's callback.
constexpr int kHisPosSlotReadCallback = 14, kHisPosSlotWriteCallback = 15;
constexpr int kHisPosCallbackWords = 3;

int RegisterHistoryCallback() {
  auto* his = tmq_hc_Module<TmqHisPosApi>(TMQ_ID_HIS_POS);
  using RecordFn = intptr_t (*)(TmqProc * record);
  auto read = his ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(his->slot[kHisPosSlotReadCallback])) : nullptr;
  auto write = his ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(his->slot[kHisPosSlotWriteCallback])) : nullptr;
  if (!read || !write) return -1;
  TmqProc record[kHisPosCallbackWords] = {};
  if (const intptr_t r = read(record); r != 0) return static_cast<int>(r);
  record[0] = tmq_AsProc(&tmq_hmi_OnHistoryPosition);
  return static_cast<int>(write(record));
}

int Stage18() {
  HmiStage(18);
  tmq_sys_Log("help layout: %d", tmq_hmi_LoadHelpConfig());
  tmq_sys_Log("history-position callback: %d", RegisterHistoryCallback());
  tmq_sys_Log("route traffic: %d", tmq_hmi_StartRouteTraffic());
  // Without overlay items on the map there is no route to show.
  TmqHostApp* host = tmq_sys_HostApp();
  using HasItems = int (*)();
  auto has = host ? reinterpret_cast<HasItems>(host->mapTable[TMQ_MAPW_HAS_OVERLAY_ITEMS]) : nullptr;
  if (TmqHmiVersionRecord* v = tmq_hmi_Version(); v && has && has() == 0) v->routeFlag = 0;
  return 1;
}

int CheckMapParts() {
  auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  if (!base || !base->readFolderMapParts || !base->readFolderMapHeader) return 0;
  auto* buffer = static_cast<uint8_t*>(tmq_sys_Alloc(kMapPartsBuffer));
  if (!buffer) return 0;
  static const char* folder;
  static uint8_t* record;
  folder = tmq_hmi_CfgText(hmi_cfg::kDataRoot);
  record = buffer;
  const int count = reinterpret_cast<ReadPartsFn>(base->readFolderMapParts)(buffer, kMapPartsWork, folder);
  static ReadHeaderFn header;
  header = reinterpret_cast<ReadHeaderFn>(base->readFolderMapHeader);
  const int r = tmq_hmi_CheckMapParts(count, [](int i, char name[64]) { return header(record, folder, i, name, 64); });
  tmq_sys_Free(buffer);
  return r;
}

int Stage19() {
  TmqHmiVersionRecord* v = tmq_hmi_Version();
  uint8_t* s = tmq_hmi_Settings();
  if (!v || !s) return 1;
  if (uint32_t* volume = PluginVolume(); volume && VolumeHandedOver())
    if (auto get = reinterpret_cast<uint32_t (*)()>(VoiceSlot(kVoiceSlotGetVolume))) *volume = get();
  char camera[TMQ_VERSION_TEXT] = {};
  if (tmq_hmi_ReadVersionFile("camera.ver", camera, &v->cameraCount, &v->cameraSize) > 0)
    v->keptCameraVersion = static_cast<int32_t>(std::strtol(camera, nullptr, 10));
  tmq_hmi_ReadVersionFile("closure.ver", v->closureVersion, &v->closureCount, &v->closureSize);
  v->totalKb += static_cast<uint32_t>(v->closureSize) >> 10;
  // System information record 2 is the camera data's version word (0 without camera data).
  if (auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE); base && base->getSystemInfo) {
    uint32_t camera_version = 0;
    if (base->getSystemInfo(2, &camera_version) == 0) v->cameraVersion = static_cast<int32_t>(camera_version);
    // Record 1 is the data set's version text: its first 7 characters are the
    // data version the update files are compared with.
    char text[64] = {};
    if (v->dataVersion[0] == 0 && base->getSystemInfo(1, text) == 0) std::memcpy(v->dataVersion, text, strnlen(text, 7));
  }
  HmiStage(19, 0);
  tmq_hmi_CompareDataVersions();
  HmiStage(19, 1);
  if (!Deferred()) DeferredLoads();
  if (s[hmi_set::kStartupState] != 0 && tmq_hmi_CfgU8(hmi_cfg::kMapPartCheck)) {
    if (CheckMapParts() != 0) {
      s[hmi_set::kStartupState] = 2;
      tmq_sys_Log("map-part check failed: only the exit dialog runs");
      return 1;
    }
    s[hmi_set::kStartupState] = 0;
    if (auto save = tmq_hc_HmiHooks()->saveSettings) save();
  }
  PageManagerCall(kPmFullLastPage, intptr_t{0});
  if (tmq_hmi_CfgU8(hmi_cfg::kExtraHmiBlock)) PageManagerCall(kPmAlternateWindow, kAlternateWindowId);
  tmq_hmi_ClearRouteOption();
  if (auto start = reinterpret_cast<HookFn>(PluginOperation(kPluginOpStart))) start();
  if (TmqHmiRuntimeRecord* rt = tmq_hmi_Runtime()) {
    std::memset(rt->trackBytes, 0, sizeof(rt->trackBytes));
    std::memset(rt->trackRecord, 0, sizeof(rt->trackRecord));
  }
  tmq_hmi_ApplyInputParams();
  // The display resource set of the settings, with its styles; then the
  // symbol pictures.
  TmqResourceSetRequest set{s[hmi_set::kResourceSet], 1, 0, 0};
  tmq_sys_Log("resource set %d: %d", set.index, tmq_hmi_SwitchResourceSet(&set));
  tmq_sys_Log("symbol pictures: %d", tmq_hmi_LoadPictureResources());
  if (rd_u32(s + hmi_set::kDataDate) == 0) wr_u32(s + hmi_set::kDataDate, kDefaultDataDate);
  const uint32_t date = rd_u32(s + hmi_set::kDataDate);
  tmq_sys_Log("data date %u-%02u-%02u (route planning: %d); data size %u KB; update code %u", date / 10000,
              date / 100 % 100, date % 100, HandDataDate(date), v->totalKb, v->updateCode);
  return 1;
}

int Stage20(TmqContext* context, void*) {
  if (auto* voice = tmq_hc_Module<TmqHcVoiceApi>(TMQ_ID_VOICE)) {
    using VoiceModeFn = intptr_t (*)(intptr_t, intptr_t);
    if (auto mode = reinterpret_cast<VoiceModeFn>(tmq_hmi_ModuleSlot(voice->slot[kVoiceSlotFirstPage])))
      mode(kVoiceFirstPageMode, 0);
  }
  tmq_hmi_OpenStrings();
  PageManagerCall(kPmFocusHighlight, static_cast<intptr_t>(tmq_hmi_CfgU8(hmi_cfg::kButtonImages)));
  PageManagerCall(kPmOption, intptr_t{3}, intptr_t{4});
  PageManagerCall(kPmOption, intptr_t{4}, intptr_t{5});
  PageManagerCall(kPmLabelStyle, intptr_t{1});
  if (StartupState() == 2) {
    SetHomePage("D0");
    OpenTablePage(context, kDataExitPageEntry);
    tmq_sys_SetStartupNotice("The data set failed its check: only the exit dialog D0 runs.");
    tmq_sys_PageRedraw(1);
    return 1;
  }
  // The UI resources the pages need: UI package 0 must hold "D04.lay" and the
  // picture service the check picture. A page manager that cannot tell checks
  // nothing.
  if (tmq_hmi_CheckUiResources(tmq_sys_PageManagerOps()) == 0) {
    if (uint8_t* s = tmq_hmi_Settings()) s[hmi_set::kStartupState] = 2;
    SetHomePage("D05");
    OpenTablePage(context, kUiExitPageEntry);
    tmq_sys_SetStartupNotice("The UI resources are incomplete: only the exit dialog D05 runs.");
    tmq_sys_PageRedraw(1);
    return 1;
  }
  HmiStage(20);
  const uint8_t period = tmq_hmi_CfgU8(hmi_cfg::kTimerPeriod);
  TmqPortApi* port = Port();
  if (period && port && port->setTimer) port->setTimer(tmq_sys_GetMainWindow(), kTimerId, period * 1000u, nullptr);
  TmqHmiRuntimeRecord* rt = tmq_hmi_Runtime();
  if (rt) rt->firstPage = 1;
  PageManagerCall(kPmDrawHook, &SkipDrawInBackground);
  tmq_sys_BroadcastState(1);
  SetHomePage("A1");
  if (tmq_hmi_CfgU8(hmi_cfg::kWidgetLog)) tmq_hmi_WriteWidgetLog();
  uint8_t* s = tmq_hmi_Settings();
  const char16_t* title = tmq_hmi_StartupText(0, 0);
  const std::string product = title && title[0] ? ": " + plat::utf16_to_utf8(title) : std::string();
  char note[256];
  // The safety warning comes first when the configuration does not let it be
  // skipped or the driver has not ticked it off; accepting it opens the map
  // page with the warning page's own steps. Without a warning page the map
  // page opens at once.
  const bool warningDue = tmq_hmi_CfgU8(hmi_cfg::kWarningSwitch) == 0 || (s && s[hmi_set::kWarningShown] != 0);
  if (warningDue && OpenTablePage(context, kWarningPageEntry)) {
    std::snprintf(note, sizeof(note), "Start-up complete%s. The start-up warning W is open.", product.c_str());
  } else {
    if (s && s[hmi_set::kStartCounter] < 3) {
      ++s[hmi_set::kStartCounter];
      if (rt) rt->firstStarts = 1;
      if (auto save = tmq_hc_HmiHooks()->saveSettings) save();
    }
    tmq_sys_Log("stored route: %s", tmq_hmi_ResumeStoredRoute() ? "resumed" : "not resumed");
    // The map page A1 is the first page; when the UI package lacks it the
    // start screen shows the map (or, without one, the state of the start-up).
    const bool mapPage = OpenTablePage(context, kMapPageEntry);
    std::snprintf(note, sizeof(note), "Start-up complete%s. %s", product.c_str(),
                  mapPage ? "The map page A1 is open." : "The map page A1 did not open: the start screen shows the map.");
  }
  tmq_sys_SetStartupNotice(note);
  tmq_sys_Log("%s", note);
  tmq_sys_PageRedraw(1);
  if (Deferred()) {
    HmiStage(20, 1);  // what stage 19 left for later
    DeferredLoads();
  }
  return 1;
}

int Stage21() {
  if (auto stop = reinterpret_cast<HookFn>(PluginOperation(kPluginOpStop))) {
    stop();
    uint32_t* volume = PluginVolume();
    auto set = reinterpret_cast<int (*)(uint32_t)>(VoiceSlot(kVoiceSlotSetVolume));
    if (volume && set && VolumeHandedOver()) set(*volume);
  }
  TmqPortApi* port = Port();
  if (port && port->killTimer) port->killTimer(tmq_sys_GetMainWindow(), 0, kTimerId);
  HmiStage(21);
  if (auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE); base && base->closeRoadEventTable)
    reinterpret_cast<int (*)()>(base->closeRoadEventTable)();
  tmq_hmi_CloseStrings();
  return 1;
}

int Stage22(TmqContext* context, void* argument) {
  HmiStage(22);
  tmq_hmi_CloseStartupResources();
  FreeMainResources();
  tmq_hmi_UnloadGl();
  tmq_sys_DefaultLifeCycle(22, context, argument);  // end broadcast, plug-in unloaded
  tmq_hmi_FreeDataBlocks(context);
  return 1;
}

}  // namespace

int tmq_hmi_AllocGlSurface(void* (*alloc)(size_t), int width, int height) {
  TmqHmiGlRecord* gl = tmq_hmi_Gl();
  uint8_t* s = tmq_hmi_Settings();
  if (!gl || !s || !alloc || width <= 0 || height <= 0) return 0;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  auto* surface = static_cast<uint8_t*>(alloc(w * h * 4));
  // The record is marked ready only with a surface behind it.
  if (!surface) return 0;
  gl->surface = surface;
  gl->surfaceCopy = surface + w * h * 2;
  gl->ready = 1;
  s[hmi_set::kTransitionEffects] = 1;
  return 1;
}

// Module settings written at start-up: each reads the module's record, changes
// the fields named and writes it back; a module without the operations is
// skipped.

int tmq_hmi_ApplyMapViewSettings() {
  TmqFn* table = tmq_sys_GetMapTable();
  auto get = table ? reinterpret_cast<TmqMapStatePairFn>(table[TMQ_MAPW_GET_STATE]) : nullptr;
  auto set = table ? reinterpret_cast<TmqMapStatePairFn>(table[TMQ_MAPW_SET_STATE]) : nullptr;
  if (!get || !set) return -1;
  // The state head's flags word changes; the map-state record goes back as read.
  uint32_t head[kMapStateRoom] = {}, record[kMapStateRoom] = {};
  if (int r = get(head, record); r != 0) return r;
  head[0] = (head[0] | kMapViewFlagsOn) & ~kMapViewFlagsOff;
  return set(head, record);
}

int tmq_hmi_ApplyVoiceSettings() {
  auto* voice = tmq_hc_Module<TmqHcVoiceApi>(TMQ_ID_VOICE);
  using RecordFn = int (*)(TmqVoiceSettings*);
  auto read = voice ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(voice->slot[kVoiceSlotReadSettings])) : nullptr;
  auto write = voice ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(voice->slot[kVoiceSlotApplySettings])) : nullptr;
  if (!read || !write) return -1;
  TmqVoiceSettings v{};
  if (int r = read(&v); r != 0) return r;
  // A divisor of 0 in the configuration leaves the module's value.
  if (const uint16_t d = tmq_hmi_CfgU16(hmi_cfg::kVoiceDivisor); d != 0) v.speed = static_cast<int16_t>(32767 / d);
  v.volume = static_cast<int16_t>(tmq_hmi_CfgU16(hmi_cfg::kVoiceSecond));
  v.speakerBufferSize = static_cast<int32_t>(static_cast<int64_t>(tmq_hmi_CfgI32(hmi_cfg::kVoiceBufferKb)) * 1024);
  return write(&v);
}

int tmq_hmi_ApplyPoiDisplay() {
  auto* poi = tmq_hc_Module<TmqHcPoiApi>(TMQ_ID_POI);
  using RecordFn = int (*)(uint32_t*);
  auto read = poi ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(poi->slot[0])) : nullptr;
  auto write = poi ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(poi->slot[1])) : nullptr;
  if (!read || !write) return -1;
  uint32_t record[kPoiDisplayRoom] = {};
  if (int r = read(record); r != 0) return r;
  record[0] = (record[0] & ~kPoiDisplayClassMask) | (3u << kPoiDisplayClassShift);
  record[2] = kPoiDisplayThirdWord;
  return write(record);
}

int tmq_hmi_OnHistoryPosition() {
  constexpr int kHookEvent = 50;
  using EventHook = int (*)(int, int);
  if (auto hook = reinterpret_cast<EventHook>(tmq_hmi_Hook(kHookEvent))) hook(1, 0);
  return 0;
}

int tmq_hmi_ClearRouteOption() {
  // Route planning's option record (registry id 2: slot 7 reads it, slot 8
  // writes it back); a module that cannot hand it out keeps its own.
  constexpr int kRpSlotReadOptions = 7, kRpSlotWriteOptions = 8, kRpOptionWords = 64;  // room for the record
  constexpr uint32_t kRpOptionStoredRoute = 0x2000;
  auto* rp = tmq_hc_Module<TmqRpApi>(TMQ_ID_RP);
  using RecordFn = intptr_t (*)(uint32_t * record);
  auto read = rp ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(rp->slot[kRpSlotReadOptions])) : nullptr;
  auto write = rp ? reinterpret_cast<RecordFn>(tmq_hmi_ModuleSlot(rp->slot[kRpSlotWriteOptions])) : nullptr;
  if (!read || !write) return -1;
  uint32_t record[kRpOptionWords] = {};
  if (const intptr_t r = read(record); r != 0) return static_cast<int>(r);
  record[0] &= ~kRpOptionStoredRoute;
  return static_cast<int>(write(record));
}

int tmq_hmi_OnLifeCycle(int stage, TmqContext* context, void* argument) {
  if (stage < 0 || stage > 22) return 0;
  switch (stage) {
    case 3:
      return Stage3();
    case 4:
    case 5:
    case 10:
      return tmq_sys_DefaultLifeCycle(stage, context, argument);
    case 7:
      tmq_sys_DefaultLifeCycle(7, context, argument);  // broadcasts registered, start announced
      // A drawing facade without its callback record is skipped; the map
      // view's host callbacks come from the HMI.
      tmq_sys_Log("drawing facade callbacks: %s", tmq_hmi_RegisterRenderCallbacks() ? "installed" : "no facade");
      tmq_hmi_RegisterRouteRefresh();
      tmq_hmi_InstallVoiceTextHook();
      if (auto map_callbacks = tmq_hc_HmiHooks()->registerMapCallbacks)
        tmq_sys_Log("map-view callbacks: %d", map_callbacks());
      return 1;
    case 6:
      return Stage6(context, argument);
    case 8:
      return Stage8(context, argument);
    case 11:
      return Stage11();
    case 12:
      return Stage12(argument);
    case 13:
      return Stage13();
    case 14:
      return Stage14(argument);
    case 15:
      return Stage15(argument);
    case 16:
      return Stage16();
    case 17:
      return Stage17(context, argument);
    case 18:
      return Stage18();
    case 19:
      return Stage19();
    case 20:
      return Stage20(context, argument);
    case 21:
      return Stage21();
    case 22:
      return Stage22(context, argument);
    default:
      return 1;
  }
}

bool tmq_hmi_ProgressCells(int step, int flags, int* first, int* end) {
  if (step == 12) step = 11;
  if (flags & hmi_cfg::kFlagScreenAtStage11) {
    if (step == 0) {
      *first = 0;
      *end = 1;
      return true;
    }
    *first = (step - 1) * 4;
    *end = step == 11 ? 44 : step * 4;
    return true;
  }
  if (step == 4) {
    *first = 0;
    *end = 1;
    return true;
  }
  if (step < 4) return false;
  *first = static_cast<int>((step - 5) * 5.5);
  *end = step == 11 ? 44 : static_cast<int>((step - 4) * 5.5);
  return true;
}

void tmq_hmi_OnStartProgress(int step, TmqContext* context, void* argument) {
  if (tmq_hmi_CfgI16(hmi_cfg::kProgressX) == 0 && tmq_hmi_CfgI16(hmi_cfg::kProgressY) == 0) {
    const uint8_t delay = tmq_hmi_CfgU8(hmi_cfg::kStartupDelay);
    if (delay > 0) tmq_port_Sleep(delay);
    return;
  }
  using ProgressFn = void (*)(int, TmqContext*, void*);
  if (auto hook = reinterpret_cast<ProgressFn>(PluginOperation(kPluginOpProgress))) {
    hook(step, context, argument);
    return;
  }
  int first = 0, end = 0;
  if (tmq_hmi_ProgressCells(step, Flags(), &first, &end)) tmq_hmi_DrawProgress(first, end);
}

void tmq_hmi_InstallShell() {
  TmqStartupLinks* l = tmq_sys_StartupLinks();
  l->lifeCycle = &tmq_hmi_OnLifeCycle;
  l->progress = &tmq_hmi_OnStartProgress;
  l->freeConfig = &tmq_hmi_FreeConfig;
  l->config = &ConfigLink;
  l->pluginHook = &HookLink;
  l->startupState = &StartupStateLink;
  // External commands and hardware keys go to the HMI commands.
  l->onCopyData = tmq_hc_HmiHooks()->onCopyData;
  l->mapHardwareKey = tmq_hc_HmiHooks()->mapHardwareKey;
  // The HMI timer, the position event and the one-key messages too.
  l->onTimer = tmq_hc_HmiHooks()->onTimer;
  l->handlePositionEvent = tmq_hc_HmiHooks()->onPositionEvent;
  l->oneKeyService = tmq_hc_HmiHooks()->onOneKeyMessage;
}
