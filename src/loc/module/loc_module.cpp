// Life cycle of the location module and its place in the engine core.
#include "loc/module/loc_module.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/module_hooks.h"
#include "core/task_api.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/match/match_driver.h"
#include "loc/module/loc_params.h"
#include "loc/nmea/nmea_sentences.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "tile/module.h"
#include "util/byte_io.h"

namespace {

TmqHcLocState* g_state = nullptr;

constexpr int32_t kCheckLimit = 5000;
constexpr char kGpsPortKey[] = "gps.port";
constexpr char kGpsDefaultPort[] = "COM2:";
constexpr char kGpsBaudKey[] = "gps.baud";
constexpr char kSensorReplayKey[] = "sensor.replay";
constexpr char kSensorSpeedKey[] = "sensor.speed";

// Runs one per-fix update for a fix the reader pushed: directly under the module's
// locks, or as the core worker's task when the engine has one.
void update_after_push(void* context) {
  TmqHcLocState* L = static_cast<TmqHcLocState*>(context);
  int result = 0;
  TmqGpsFix fix;
  TmqLocOutput matched;
  if (L->useWorker) {
    tmq_hc_PostTask(TMQ_TASK_LOC_UPDATE, 0, 0);
    std::lock_guard<std::recursive_mutex> lock(L->input.locationLock);
    fix = L->input.lastFix;
    matched = L->matched.output;
  } else {
    uint32_t status = 0;
    tmq_hc_loc_Lock(L);
    result = tmq_hc_loc_Update(&status);
    fix = L->input.lastFix;
    matched = L->matched.output;
    tmq_hc_loc_Unlock(L);
  }
  L->readerUpdates.fetch_add(1);
  if (L->fixObserver != nullptr) L->fixObserver(L->fixObserverContext, &fix, &matched, result);
}

}  // namespace

TmqHcLocState* tmq_hc_loc_GetState() { return g_state; }
TmqMatchedPos* tmq_hc_loc_GetMatchedPos() { return g_state != nullptr ? &g_state->matched : nullptr; }
void tmq_hc_loc_SetState(TmqHcLocState* L) { g_state = L; }

int tmq_hc_loc_Lock(TmqHcLocState* L) {
  if (L != nullptr) L->input.locationLock.lock();
  return 0;
}

int tmq_hc_loc_Unlock(TmqHcLocState* L) {
  if (L != nullptr) L->input.locationLock.unlock();
  return 0;
}

int tmq_hc_loc_Init(TmqHcLocState* L, TmqLocState* positioning, uint32_t create_flags, const std::string& params_path) {
  if (L == nullptr || positioning == nullptr) return kLocErrQueues;
  L->positioning = positioning;
  L->createFlags = create_flags;
  L->paramsPath = params_path;
  L->matched.navMode = kNavModeUnset;
  L->matched.output.roadClass = -1;  // the word after the cell id starts at -1
  tmq_loc_Init(positioning);
  tmq_loc_SetCheckLimit(positioning, kCheckLimit);
  tmq_loc_SetGpsOnlyMode(positioning, 1);
  tmq_hc_loc_LoadParams(L);
  const bool sensors = (create_flags & TMQ_CF_SENSOR_QUEUE) != 0;
  if (tmq_hc_loc_InputInit(&L->input, sensors) != 0) return kLocErrQueues;
  tmq_loc_SetQueue(positioning, &L->input.gpsQueue, 0);
  if (sensors) {
    tmq_loc_SetQueue(positioning, &L->input.sensorQueue, 1);
    tmq_loc_SetGpsOnlyMode(positioning, 0);
  }
  tmq_hc_loc_ConfigureTrackRings(L);
  // Each fix is matched against the map's roads.
  if (L->matcher == nullptr) L->matcher = new TmqLocMatcher();
  tmq_loc_MatcherInit(L->matcher);
  tmq_loc_InstallMatcher(positioning, L->matcher);
  L->useWorker = (create_flags & TMQ_CF_NO_WORKER) == 0;
  L->input.flags |= kLocFlagFollowRoute;
  return 0;
}

void tmq_hc_loc_Uninit(TmqHcLocState* L) {
  if (L == nullptr) return;
  // Everything that pushes or reads from another thread stops first, so no thread
  // touches the queues or rings once they are freed.
  tmq_hc_loc_StopGpsReader(L);
  tmq_hc_loc_StopSensorReplay(L);
  tmq_hc_loc_StopTrackRings(L);
  tmq_hc_loc_SaveParams();
  tmq_hc_loc_Lock(L);
  if (L->positioning != nullptr) {
    tmq_loc_SetQueue(L->positioning, nullptr, 0);
    tmq_loc_SetQueue(L->positioning, nullptr, 1);
    tmq_loc_InstallMatcher(L->positioning, nullptr);
  }
  delete L->matcher;
  L->matcher = nullptr;
  tmq_hc_loc_Unlock(L);
  tmq_hc_loc_InputRelease(&L->input);
  if (L->nearby.event != nullptr) {
    plat::close_handle(L->nearby.event);
    L->nearby.event = nullptr;
  }
}

int tmq_hc_loc_StartGpsReader(TmqHcLocState* L, const char* port, uint32_t baud) {
  if (L == nullptr || port == nullptr || L->readerRunning) return kGpsReaderOpenFailed;
  L->reader.afterPush = update_after_push;
  L->reader.afterPushContext = L;
  const int r = tmq_hc_loc_GpsReaderStart(&L->reader, port, baud, &L->input);
  L->readerRunning = r == 0;
  return r;
}

void tmq_hc_loc_StopGpsReader(TmqHcLocState* L) {
  if (L == nullptr || !L->readerRunning) return;
  tmq_hc_loc_GpsReaderStop(&L->reader);
  L->readerRunning = false;
}

int tmq_hc_loc_StartSensorReplay(TmqHcLocState* L, const std::string& path, double speed) {
  if (L == nullptr || !(L->input.flags & kLocFlagSensorQueue)) return kLocErrQueues;
  tmq_hc_loc_StopSensorReplay(L);
  TmqSensorPlayer& p = L->sensorPlayer;
  p.samples.clear();
  int bad_line = 0;
  const int r = tmq_hc_loc_LoadSensorReplay(path, &p.samples, &bad_line);
  if (r != kSensorReplayOk) {
    tmq_loc_LogNull("[tmq_hc_loc_StartSensorReplay] %s refused (%d) at line %d", path.c_str(), r, bad_line);
    p.samples.clear();
    return r;
  }
  p.speed = speed < 0 ? 0 : speed;
  tmq_hc_loc_SensorPlayerStart(&p, &L->input);
  return 0;
}

void tmq_hc_loc_StopSensorReplay(TmqHcLocState* L) {
  if (L != nullptr) tmq_hc_loc_SensorPlayerStop(&L->sensorPlayer);
}

// ---- The module's hooks in the engine core -----------------------------------------

namespace {

uint32_t positioning_state_size() { return static_cast<uint32_t>(tmq_loc_GetStateSize()); }

std::string params_path_of(const TmqHcState* s) {
  return s != nullptr ? plat::host_path_in(s->userDataFolder, kLocParamsFileName) : std::string();
}

int start(TmqContext* context, const TmqCreateParams* params) {
  if (context == nullptr || context->engine == nullptr || params == nullptr) return kLocErrQueues;
  void* block = tmq_hc_Alloc(sizeof(TmqHcLocState));
  if (block == nullptr) return kLocErrQueues;
  TmqHcLocState* L = new (block) TmqHcLocState;
  g_state = L;
  tmq_hc_loc_SetNmeaIds("$GP", nullptr, nullptr, nullptr, nullptr);
  const TmqHcState* hs = context->core != nullptr ? context->core->state : nullptr;
  const int r = tmq_hc_loc_Init(L, static_cast<TmqLocState*>(context->engine->positioningState), params->createFlags,
                                params_path_of(hs));
  if (r != 0) return r;
  // The map module follows the matched position and places the vehicle on the
  // route by the matched link.
  tmq_hc_map_SetPositionSource(tmq_hc_loc_MapPosition);
  tmq_hc_map_SetMatchedLinkSource(tmq_hc_loc_MatchedLink);
  // The map's navigation state is the matched position's navigation mode.
  tmq_hc_map_SetNaviStateSink(tmq_hc_loc_SetNavigationMode);
  // The receiver's port, when the unit has one mapped and no head-unit plug-in
  // reads it: the plug-in's reader pushes its fixes itself, and two readers on
  // one port would split its bytes between them.
  const bool pluginReads = context->pluginState != nullptr;
  const std::string port = plat::config_value(kGpsPortKey, kGpsDefaultPort);
  if (!pluginReads && !port.empty() && (port[0] == '/' || !plat::serial_host_path(port.c_str()).empty())) {
    const std::string baud_text = plat::config_value(kGpsBaudKey, "");
    const unsigned long asked = std::strtoul(baud_text.c_str(), nullptr, 10);
    const uint32_t baud = asked > 0 && asked <= UINT32_MAX ? static_cast<uint32_t>(asked) : kGpsReaderDefaultBaud;
    if (tmq_hc_loc_StartGpsReader(L, port.c_str(), baud) != 0) {
      tmq_loc_LogNull("[tmq_hc_loc_Init] GPS port %s cannot be opened", port.c_str());
    }
  }
  // Dead-reckoning samples from a replay file, when one is configured.
  const std::string sensors = plat::config_value(kSensorReplayKey, "");
  if (!sensors.empty()) {
    const std::string speed = plat::config_value(kSensorSpeedKey, "1");
    tmq_hc_loc_StartSensorReplay(L, sensors, std::strtod(speed.c_str(), nullptr));
  }
  return 0;
}

int update() {
  uint32_t status = 0;
  TmqHcLocState* L = g_state;
  if (L == nullptr) return kLocResultNotReady;
  tmq_hc_loc_Lock(L);
  const int r = tmq_hc_loc_Update(&status);
  tmq_hc_loc_Unlock(L);
  return r;
}

void release(TmqContext*) {
  TmqHcLocState* L = g_state;
  if (L == nullptr) return;
  tmq_hc_map_SetNaviStateSink(nullptr);
  tmq_hc_map_SetMatchedLinkSource(nullptr);
  tmq_hc_map_SetPositionSource(nullptr);
  tmq_hc_loc_Uninit(L);
  g_state = nullptr;
  L->~TmqHcLocState();
  tmq_hc_Free(L);
}

// The module reset after the map data changed: the matched road and the roads
// the matcher holds name cells and links of the data that was, so matching
// starts afresh on the next fix.
void reset(int) {
  TmqHcLocState* L = g_state;
  if (L == nullptr || L->positioning == nullptr) return;
  tmq_hc_loc_Lock(L);
  if (L->matcher != nullptr) tmq_loc_MatcherInit(L->matcher);
  TmqLocState* s = L->positioning;
  s->match_cell = -1;
  s->match_link = -1;
  if (s->matching_state != 0) s->matching_state = kMatchStart;
  tmq_hc_loc_Unlock(L);
}

// Core option 9: the track settings (ring B interval and factor, ring A
// interval and factor, four 16-bit values), and the rings reconfigured.
int set_record(const uint8_t bytes[8]) {
  if (bytes == nullptr) return kLocResultBadArgument;
  ByteSpan r(bytes, 8);
  const int16_t settings[4] = {r.i16(0), r.i16(2), r.i16(4), r.i16(6)};
  return tmq_hc_loc_SetTrackSettings(settings);
}

}  // namespace

void tmq_loc_FillCoreHooks(TmqModuleHooks* h) {
  h->locReset = reset;
  h->locSetRecord = set_record;
  h->positioningStateSize = positioning_state_size;
  h->locStart = start;
  h->locUpdate = update;
  h->locRelease = release;
}
