// The census of the running engine: the registry's interface tables, the HMI
// data blocks' service tables and the core's hook tables and start-up links,
// described here, then the records of the modules above the core, which the
// HMI's part describes (tmq_hmi_CensusRecords). The walker reads the live
// words.
#include "core/census.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/api_tables.h"
#include "core/census_records.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/failing_slot.h"
#include "core/hmi_hooks.h"
#include "core/module_hooks.h"
#include "core/shell/hmi_blocks.h"
#include "core/startup/links.h"
#include "platform/script.h"

namespace {

using tmq_census::Named;
using tmq_census::Slots;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TMQ_CENSUS_ALL(TmqModuleHooks, rendererRecordSize, routeStateSize, positioningStateSize, guidanceStateSize,
               transitContextSize, makeGdiSurface, createRenderWindow, setViewSize, getViewSize, resizeRenderWindow,
               notifyLandscape, markFullRedraw, mapState, mapSetup, rendererDefaults, rendererStart, mapStateStart,
               mapStopTimer, rendererShutdown, rendererRelease, mapUpdateTick, rendererRouteChanged, mapScreenSize,
               mapPaintSource, dalInit, dalAlloc, dalFree, dalSetLockCallbacks, dalFileTest, dalReadMapParts,
               dalActiveMapHeader, dalMapVersionText, dalClose, routeStart, routeRequestCancel, routeRequest,
               routeOperation, routeAvoidManeuver, routeFollowUp, routeRelease, locStart, locUpdate, locRelease,
               simStep, simRunning, simStop, eventsStart, eventsStop, guidanceRelease, guidanceStart, poiStart,
               poiResultBuffers, poiSearch, poiIsCurrentSearch, poiResetResults, poiRelease, poiOpenExtraSet,
               poiCloseExtraSet, voiceSetParams, voiceRelease, storesSetup, storesLoad, storesRelease, storesFlush,
               storesPrepareMapItems, storesBeginMapItems, storesMapPoint, storesAddMapItem, storesTrackCurrent,
               storesTrackCount, storesTrackInfo, portingStart, portFillPolygon, portThickLine, portBlitColourKey,
               portUiOps, glyphCacheSettings, portingRelease, pinyinLoad, catalogueStart, storesFreeMapItems,
               mapResetCaches, rendererResetState, poiReset, locReset, avoidedRoadsReset, avoidedRoadsFillPlan,
               avoidedRoadsApplyToPlan, routeFacadeReset, rendererMarkDirty, rendererSetParam, rendererSetMode,
               displayFlagWord, rendererSuspendDraw, routeReceivedData, routeReset, routeSetRefreshInterval,
               routePromptsCancel, routeFollowingReset, routeStartPromptAt, routeOptionWords, routeListFlags,
               routeNoticesReset, voiceCanPlay, voiceEnqueueOne, voicePhraseText, routeStyleCount, routeStyleRecord,
               routeCollectAhead, routeWalkAhead, coordConvert, poiMergeNames, utf16ToGbk, gbkToUtf16, utf16ToUtf8,
               utf8ToUtf16, eventsPresent, eventsTrafficUpdate, eventsOptionNotice, eventsSetArea, eventsScaleStep,
               rendererListFeatures, moduleOption, locSetRecord, mapSetRecordValue, moduleOption2, systemInfoCamera,
               dbufLookupText, dalFullMapPresent, dalDistrictAt, dalDistrictInstalled, dalOpenNamedTable,
               drawingRefresh, parseItems, dumpCellPool, trexWorkSize, trexOpen, trexCollect, trexUnitCount,
               trexListUnits, trexTableOpen, trexBuildUnit, trexTableClose, trexClose, pluginOperation, pluginVolume,
               storesDrawOftenUsed, storesDrawAvoidedRoads, glMessageRender, glSetViewport)
TMQ_CENSUS_ALL(TmqHmiHooks, onCopyData, mapHardwareKey, onTimer, onPositionEvent, onOneKeyMessage, onFrameDrawn,
               saveSettings, savePending, onStage, registerMapCallbacks, setPredictionCache, loadNextCharTable,
               freeNextCharTable, loadPredictTable, freePredictTable, thematicDataSize, onScreenRefreshed)
TMQ_CENSUS_ALL(TmqStartupLinks, lifeCycle, progress, freeConfig, pageManagerSize, initPageManager, beginModalInput,
               endModalInput, getWindowArea, textToWide, config, pluginHook, stateByte, pointerRecord, topPageName,
               fillHmiTables, startupState, onCopyData, mapHardwareKey, toggleResultTip, selectMapTips, onTimer,
               debugHotspotTap, pageTapHandler, filterPopupInput, handlePositionEvent, openSimulatedDrive,
               isLayerVisible, oneKeyService, debugOverlay, currentControlType)
#pragma GCC diagnostic pop

// ---- where the records live ----
TmqCore* Core() { return tmq_hc_GetCore(); }
// Looks the block up through the current context on each call; the records below are given lambdas
// around it, not the block's address.
const void* HmiBlock(int number) { return tmq_hmi_GetDataBlock(tmq_hc_GetContext(), number); }

// One line of an ownership table: a member whose name begins with prefix belongs to owner. The
// tables below use string literals, so an owner can be returned and kept without a copy.
struct OwnerRule {
  const char* prefix;
  const char* owner;
};
// The first rule that fits wins, so a longer prefix has to stand above a shorter one that it
// begins with. In ModuleHookOwner, routeStartPromptAt matches routeStartPrompt and gives follow,
// while routeStart is too short for that rule and runs on to the plain route rule, which gives rp.
// With route moved to the top, both would give rp. N is deduced from the array, so a rule can be
// added without changing a count.
template <size_t N>
const char* OwnerByPrefix(const char* member, const OwnerRule (&rules)[N], const char* fallback) {
  // The comparison covers the prefix's length and minds case; a member shorter than the prefix
  // differs at its terminator and does not match.
  for (const OwnerRule& rule : rules)
    if (std::strncmp(member, rule.prefix, std::strlen(rule.prefix)) == 0) return rule.owner;
  // Reached when no prefix fits: glMessageRender and glSetViewport match none of the hook rules,
  // not even glyph, and so count as core's.
  return fallback;
}

// The module that fills a member of the core's hook table, by the member's name.
const char* ModuleHookOwner(const char* member) {
  // clang-format off
  static const OwnerRule kRules[] = {
      {"renderer", "tile"},
      {"map", "tile"},
      {"makeGdi", "tile"},
      {"createRender", "tile"},
      {"setView", "tile"},
      {"getView", "tile"},
      {"resizeRender", "tile"},
      {"notifyLandscape", "tile"},
      {"markFull", "tile"},
      {"displayFlag", "tile"},
      {"routeStyle", "tile"},
      {"routeCollect", "tile"},
      {"routeWalk", "tile"},
      {"drawing", "tile"},
      {"dumpCell", "dal"},
      {"dal", "dal"},
      {"trex", "dal"},
      {"parseItems", "dal"},
      {"dbuf", "dal"},
      {"routePrompts", "follow"},
      {"routeFollowing", "follow"},
      {"routeStartPrompt", "follow"},
      {"routeOption", "follow"},
      {"routeList", "follow"},
      {"routeNotices", "follow"},
      {"routeAvoid", "follow"},
      {"routeFollowUp", "follow"},
      {"route", "rp"},
      {"guidance", "guide"},
      {"loc", "loc"},
      {"positioning", "loc"},
      {"coordConvert", "loc"},
      {"sim", "simdrive"},
      {"events", "traffic"},
      {"transit", "transit"},
      {"poi", "poi"},
      {"voice", "voice"},
      {"stores", "userdata"},
      {"avoided", "userdata"},
      {"systemInfoCamera", "userdata"},
      {"port", "ui"},
      {"glyph", "ui"},
      {"pinyin", "ui"},
      {"utf", "util"},
      {"gbk", "util"},
      {"catalogue", "catalogue"},
      {"moduleOption", "catalogue"},
      {"plugin", "plugin"},
  };
  // clang-format on
  return OwnerByPrefix(member, kRules, "core");
}

// The module that fills a member of the start-up's links: the page manager's
// by the widget toolkit, the message handler's by the HMI.
const char* LinkOwner(const char* member) {
  // No prefix in this table begins another, so its order is free, unlike that of the hook rules. A
  // prefix need not be the full name: pageManager covers pageManagerSize.
  static const OwnerRule kRules[] = {
      {"lifeCycle", "shell"},       {"progress", "shell"},     {"freeConfig", "shell"},   {"config", "shell"},
      {"pageManager", "ui"},        {"initPageManager", "ui"}, {"beginModalInput", "ui"}, {"endModalInput", "ui"},
      {"getWindowArea", "ui"},      {"topPageName", "ui"},     {"fillHmiTables", "ui"},   {"isLayerVisible", "ui"},
      {"currentControlType", "ui"}, {"textToWide", "util"},    {"pluginHook", "plugin"},
  };
  // A link without a rule goes to the HMI, such as stateByte, onTimer and pageTapHandler; a new
  // link filled by another module needs a rule, or it is given to hmi.
  return OwnerByPrefix(member, kRules, "hmi");
}

// A registry table by its id (null without a core).
template <uint32_t Id>
const void* Registry() {
  // The module lookup is made only when a core exists. Id is a template argument so that each
  // instance is a function without parameters, the same form as the lambdas used for the HMI
  // blocks.
  return Core() != nullptr ? tmq_hc_GetModule(tmq_hc_GetContext(), Id) : nullptr;
}

// Slots names one owner for a whole table, so TmqRpApi belongs to follow and TmqHcRpApi to rp.
// Named takes the member names and a function that gives the owner of each member, because several
// modules fill the same table.
const std::vector<TmqCensusRecord>& CoreRecords() {
  // Built on the first call and kept, so later calls return the same list. Slots and Named receive
  // the table lookups as functions, which are not called in this list.
  static const std::vector<TmqCensusRecord> kRecords = {
      // The interface registry, by id.
      Slots<TmqHcMapApi>("TmqHcMapApi", "tile", Registry<TMQ_ID_MAP>),
      Slots<TmqGlApi>("TmqGlApi", "gl", Registry<TMQ_ID_GL>),
      Slots<TmqRpApi>("TmqRpApi", "follow", Registry<TMQ_ID_RP>),
      Slots<TmqHcLocApi>("TmqHcLocApi", "loc", Registry<TMQ_ID_LOC>),
      Slots<TmqSimDriveApi>("TmqSimDriveApi", "simdrive", Registry<TMQ_ID_SIMDRIVE>),
      Slots<TmqHcRpApi>("TmqHcRpApi", "rp", Registry<TMQ_ID_HC_RP>),
      Slots<TmqHcPoiApi>("TmqHcPoiApi", "poi", Registry<TMQ_ID_POI>),
      Slots<TmqAddressBookApi>("TmqAddressBookApi", "userdata", Registry<TMQ_ID_ADDRESS_BOOK>),
      Slots<TmqHisTrackApi>("TmqHisTrackApi", "userdata", Registry<TMQ_ID_HIS_TRACK>),
      Slots<TmqUserCameraApi>("TmqUserCameraApi", "userdata", Registry<TMQ_ID_USER_CAMERA>),
      Slots<TmqHcTrafficApi>("TmqHcTrafficApi", "traffic", Registry<TMQ_ID_TRAFFIC>),
      Slots<TmqGestureApi>("TmqGestureApi", "ui", Registry<TMQ_ID_GESTURE>),
      Slots<TmqUdFileApi>("TmqUdFileApi", "userdata", Registry<TMQ_ID_UD_FILE>),
      Slots<TmqHisPosApi>("TmqHisPosApi", "userdata", Registry<TMQ_ID_HIS_POS>),
      Slots<TmqHcVoiceApi>("TmqHcVoiceApi", "voice", Registry<TMQ_ID_VOICE>),
      Slots<TmqOftenUsedApi>("TmqOftenUsedApi", "userdata", Registry<TMQ_ID_OFTEN_USED>),
      Slots<TmqPortApi>("TmqPortApi", "core", Registry<TMQ_ID_PORT>),
      Slots<TmqHcUtilApi>("TmqHcUtilApi", "util", Registry<TMQ_ID_UTIL>),
      Slots<TmqGfxApi>("TmqGfxApi", "ui", Registry<TMQ_ID_GFX>),
      Slots<TmqHcBaseApi>("TmqHcBaseApi", "core", Registry<TMQ_ID_BASE>),
      Slots<TmqHcTaskApi>("TmqHcTaskApi", "core", Registry<TMQ_ID_TASK>),
      Slots<TmqBusApi>("TmqBusApi", "transit", Registry<TMQ_ID_BUS>),
      Slots<TmqAvoidRoadApi>("TmqAvoidRoadApi", "userdata", Registry<TMQ_ID_AVOID_ROAD>),
      Slots<TmqDataSvcApi>("TmqDataSvcApi", "dal", Registry<TMQ_ID_DATA_SVC>),
      Slots<TmqItineraryApi>("TmqItineraryApi", "userdata", Registry<TMQ_ID_ITINERARY>),
      // The HMI data blocks' service tables.
      Slots<TmqHmiServiceApi>("TmqHmiServiceApi", "hmi", [] { return HmiBlock(TMQ_HMI_BLOCK_SERVICES); }),
      Slots<TmqHmiStringApi>("TmqHmiStringApi", "ui", [] { return HmiBlock(TMQ_HMI_BLOCK_STRINGS); }),
      Slots<TmqHmiOutsideApi>("TmqHmiOutsideApi", "hmi", [] { return HmiBlock(TMQ_HMI_BLOCK_OUTSIDE); }),
      Slots<TmqPluginHooks>("TmqPluginHooks", "plugin", [] { return HmiBlock(TMQ_HMI_BLOCK_HOOKS); }),
      // The named records.
      Named(
          "TmqModuleHooks", "core", [] { return static_cast<const void*>(tmq_hc_Hooks()); }, kMembers_TmqModuleHooks,
          ModuleHookOwner),
      Named(
          "TmqStartupLinks", "hmi", [] { return static_cast<const void*>(tmq_sys_StartupLinks()); },
          kMembers_TmqStartupLinks, LinkOwner),
      TMQ_CENSUS_RECORD(TmqHmiHooks, "hmi", tmq_hc_HmiHooks()),
  };
  return kRecords;
}

// Filled words that are not joined: the failing slots and the catalogue's default answers.
std::vector<const void*> StandIns() {
  // Each template argument makes a separate function with its own address, so each failing slot in
  // use has to be listed; one left out would pass for a real operation.
  std::vector<const void*> s = {reinterpret_cast<const void*>(tmq_hc_FailingSlot<-1>),
                                reinterpret_cast<const void*>(tmq_hc_FailingSlot<-2>),
                                reinterpret_cast<const void*>(tmq_hc_FailingSlot<0>)};
  size_t n = 0;
  const TmqProc* cat = tmq_cat_DefaultAnswers(&n);
  for (size_t i = 0; i < n; ++i) s.push_back(reinterpret_cast<const void*>(cat[i]));
  return s;
}

}  // namespace

int tmq_hc_Census(FILE* out) {
  // A copy, because the list behind CoreRecords is const and shared by later calls, while this one
  // is extended below.
  std::vector<TmqCensusRecord> records = CoreRecords();
  size_t count = 0;
  const TmqCensusRecord* upper = tmq_hmi_CensusRecords(&count);
  // With a null list the core's records are walked alone; otherwise the upper records follow them
  // in the order given.
  if (upper != nullptr) records.insert(records.end(), upper, upper + count);
  const std::vector<const void*> standIns = StandIns();
  // The walker gets bare pointers and counts, so both vectors must stay alive and unchanged until
  // it returns.
  return tmq_hc_CensusWalk(out, records.data(), records.size(), standIns.data(), standIns.size());
}

// Hands the census to the script layer as a function pointer; the walk itself starts only when
// that pointer is called. The other probes keep the values a new ScriptProbes has.
void tmq_hc_InstallCensusProbe() {
  plat::ScriptProbes probes;
  probes.census = &tmq_hc_Census;
  plat::script_set_probes(probes);
}
