// The position sender thread.
#include "plugin/position_sender.h"

#include <atomic>
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/startup.h"
#include "platform/thread.h"
#include "plugin/plugin_access.h"
#include "plugin/sentence_parser.h"
#include "util/util_api.h"

namespace {

constexpr int kMaxPerStep = 5;
constexpr int kScaleLevelNoSplit = 3;
constexpr int kViewKindNoSplit = 2;
constexpr double kSplitDistanceMax = 500.0;
constexpr int kHostMapScaleLevel = 29;  // the host's copy of the map-view table
constexpr int kHostMapViewKind = 12;
constexpr int kRpSlotRouteStatus = 19;
constexpr int kLocSlotAuxFlag = 14;
constexpr int kLocSlotRawInput = 9;
constexpr uint32_t kTakeWaitMs = 100;
constexpr uint32_t kRoundMs = 50;
constexpr uint32_t kSlowRoundMs = 1000;
constexpr uint32_t kPauseStepMs = 50;

// Each sender runs while the generation it started with is current; a stop or
// a restart moves the generation on and waits for the old thread.
std::atomic<uint32_t> g_generation{0};

bool sender_pause(uint32_t mine, uint32_t ms) {
  while (ms > 0 && g_generation.load() == mine) {
    const uint32_t step = ms < kPauseStepMs ? ms : kPauseStepMs;
    plat::sleep_ms(step);
    ms -= step;
  }
  return g_generation.load() == mine;
}

TmqGpsFix fix_of(const TmqLocInput& in) {
  TmqGpsFix f;
  std::memcpy(&f, in.payload, sizeof f);
  return f;
}
void set_fix(TmqLocInput* in, const TmqGpsFix& f) { std::memcpy(in->payload, &f, sizeof f); }

int tens_digit(const uint8_t* config) { return (tmq_plugin_ConfigU8(config, plugin_cfg::kProtocolFlags) / 10) % 10; }

int host_map_call(int slot) {
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  TmqFn* table = host && host->getMapTable ? host->getMapTable() : nullptr;
  return table && table[slot] ? reinterpret_cast<int (*)()>(table[slot])() : 0;
}

bool route_exists() {
  auto* rp = static_cast<TmqHcRpApi*>(tmq_plugin_GetInterface(TMQ_ID_HC_RP));
  return rp && rp->slot[kRpSlotRouteStatus] && reinterpret_cast<int (*)()>(rp->slot[kRpSlotRouteStatus])() > 0;
}

bool in_tunnel() {
  TmqHcLocApi* loc = tmq_plugin_LocApi();
  return loc && loc->slot[kLocSlotAuxFlag] && reinterpret_cast<int (*)()>(loc->slot[kLocSlotAuxFlag])() == 1;
}

double distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto* util = static_cast<TmqHcUtilApi*>(tmq_plugin_GetInterface(TMQ_ID_UTIL));
  return util && util->MapDistance ? util->MapDistance(x1, y1, x2, y2) : kSplitDistanceMax;
}

// Hands one position over through a receiver copy that points at it.
void hand_over(const TmqPluginReceiver* shared, TmqLocInput* position, int flag) {
  TmqPluginReceiver copy;
  TmqSatBlock view = *shared->satellites;
  copy.viewFinished = shared->viewFinished;
  copy.usedCount = shared->usedCount;
  std::memcpy(copy.used, shared->used, sizeof copy.used);
  copy.satellites = &view;
  copy.position = position;
  tmq_plugin_QueuePosition(&copy, tmq_plugin_Config(), tmq_plugin_LocApi(), nullptr, flag);
}

uint32_t sender_thread(void* parameter) {
  const auto mine = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter));
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  TmqPluginWork* w = tmq_plugin_Work();
  TmqPortApi* port = tmq_plugin_PortApi();
  const uint8_t* config = tmq_plugin_Config();
  if (!r || !w || !port || !w->positionLock || !r->position || !r->satellites) return 0;
  int perStep = tens_digit(config);
  TmqLocInput current{}, previous{};
  TmqSplitEntry split[kSplitEntries] = {};
  bool pending = false;
  uint32_t splitTime = 0;
  int invalidCount = 0;
  auto round_end = [&](uint32_t ms) {
    tmq_plugin_ReleaseLock(w->positionLock);
    return sender_pause(mine, ms);
  };
  while (g_generation.load() == mine) {
    if (!tmq_plugin_TakeLock(w->positionLock, kTakeWaitMs)) {
      if (!sender_pause(mine, kRoundMs)) break;
      continue;
    }
    const TmqGpsFix shared = fix_of(*r->position);
    const TmqGpsFix cur = fix_of(current);
    if (shared.x == cur.x && shared.y == cur.y) {
      if (pending) {
        const uint32_t elapsed = port->tickCount() - splitTime;
        for (int i = 0; i < perStep && i < kSplitEntries; ++i) {
          if (split[i].handedOver) continue;
          if (elapsed < static_cast<uint32_t>(i * 1000 / perStep)) break;
          if (route_exists() && in_tunnel()) {
            tmq_plugin_Log("isTunnel stop send splitGpsData[i]!!");
            pending = false;
            break;
          }
          hand_over(r, &split[i].position, w->newData.load());
          split[i].handedOver = 1;
          if (i == perStep - 1) {
            tmq_plugin_Log("SendOK!!!!!!!!!!");
            pending = false;
          }
        }
      }
      if (!round_end(kRoundMs)) break;
      continue;
    }
    current = *r->position;
    tmq_plugin_Log("[pre.x=%d,pre.y=%d, angle=%d]--[cur.x=%d,cur.y=%d, angle=%d]--[time=%d:%d:%d]");
    const TmqGpsFix c = fix_of(current), p = fix_of(previous);
    if (c.x == p.x && c.y == p.y && c.x != 0 && c.y != 0) {
      previous = current;
      if (!round_end(kRoundMs)) break;
      continue;
    }
    if (route_exists() && in_tunnel()) {
      tmq_plugin_Log("is Tunnel, send data one time per sec!!!");
      hand_over(r, r->position, 0);
      previous = current;
      if (!round_end(kSlowRoundMs)) break;
      continue;
    }
    if (c.x == 0 || c.y == 0 || p.x == 0 || p.y == 0 || current.valid != 1 || previous.valid != 1) {
      if (route_exists()) {
        hand_over(r, r->position, 0);
      } else if (invalidCount == 0) {
        hand_over(r, r->position, 0);
        invalidCount = 1;
      }
      previous = current;
      if (!round_end(kSlowRoundMs)) break;
      continue;
    }
    const int32_t pxy[2] = {p.x, p.y}, cxy[2] = {c.x, c.y};
    perStep = tmq_plugin_TunnelSendCount(pxy, cxy, perStep);
    w->positionsPerStep.exchange(perStep);
    invalidCount = 0;
    if (perStep <= 1) {
      hand_over(r, r->position, 0);
    } else {
      splitTime = port->tickCount();
      std::memset(split, 0, sizeof split);
      tmq_plugin_InterpolatePositions(&previous, &current, split, perStep);
      pending = true;
    }
    previous = current;
    if (!round_end(kRoundMs)) break;
  }
  return 0;
}

}  // namespace

int tmq_plugin_TunnelSendCount(const int32_t* previous, const int32_t* current, int k) {
  if (k > kMaxPerStep) k = kMaxPerStep;
  if (!previous || !current || (previous[0] == 0 && previous[1] == 0) || (current[0] == 0 && current[1] == 0)) return 1;
  if (host_map_call(kHostMapScaleLevel) > kScaleLevelNoSplit) return 1;
  if (host_map_call(kHostMapViewKind) == kViewKindNoSplit) return 1;
  if (distance(previous[0], previous[1], current[0], current[1]) >= kSplitDistanceMax) return 1;
  return k < tens_digit(tmq_plugin_Config()) ? k + 1 : k;
}

void tmq_plugin_InterpolatePositions(const TmqLocInput* previous, const TmqLocInput* current, TmqSplitEntry* out,
                                     int k) {
  if (!previous || !current || !out || k <= 0) return;
  if (k > kSplitEntries) k = kSplitEntries;
  const TmqGpsFix p = fix_of(*previous), c = fix_of(*current);
  const int32_t dx = (c.x - p.x) / k, dy = (c.y - p.y) / k, dz = (c.altitude - p.altitude) / k;
  const int hi = c.course > p.course ? c.course : p.course;
  const int lo = c.course > p.course ? p.course : c.course;
  const bool across = hi - lo > 180;
  const int da = across ? (lo - hi + 360) / k : (hi - lo) / k;
  const bool currentLarger = c.course >= p.course;
  for (int i = 0; i < k; ++i) {
    const int back = k - 1 - i;
    TmqGpsFix f = c;
    f.x = c.x - dx * back;
    f.y = c.y - dy * back;
    f.altitude = c.altitude - dz * back;
    f.rawX = f.x;
    f.rawY = f.y;
    f.rawAltitude = f.altitude;
    int angle;
    if (!across)
      angle = currentLarger ? c.course - da * back : c.course + da * back;
    else
      angle = currentLarger ? c.course + da * back : c.course - da * back;
    angle %= 360;
    if (angle < 0) angle += 360;
    f.course = static_cast<int16_t>(angle);
    out[i].position = *current;
    set_fix(&out[i].position, f);
    out[i].handedOver = 0;
  }
}

void tmq_plugin_StartSendThread() {
  TmqPluginWork* w = tmq_plugin_Work();
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!w || !port || !port->createEvent || !port->createThread || w->senderThread) return;
  // The lock is a binary semaphore: an auto-reset event that starts signalled.
  if (!w->positionLock) w->positionLock = port->createEvent(1, 0);
  const uint32_t generation = g_generation.load();
  w->senderThread = port->createThread(sender_thread, reinterpret_cast<void*>(uintptr_t{generation}));
}

void tmq_plugin_StopSendThread() {
  TmqPluginWork* w = tmq_plugin_Work();
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!w || !port) return;
  if (w->senderThread) {
    // The thread is waited for rather than killed while it may hold the lock.
    g_generation.fetch_add(1);
    port->wait(w->senderThread, 0xFFFFFFFFu);
    port->closeThread(w->senderThread);
    w->senderThread = nullptr;
  }
  if (w->positionLock) {
    port->closeEvent(w->positionLock);
    w->positionLock = nullptr;
  }
}

void tmq_plugin_RestartSendThread() {
  TmqPluginWork* w = tmq_plugin_Work();
  if (!w) return;
  tmq_plugin_StopSendThread();
  tmq_plugin_StartSendThread();
}
