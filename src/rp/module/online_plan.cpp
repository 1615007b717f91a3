// Online route planning through the host's route service.
#include "rp/module/online_plan.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "rp/module/catalog_routes.h"
#include "rp/module/route_options.h"
#include "util/byte_io.h"

namespace {

// The channel between the planning thread and the service's thread. The
// in-flight and answered marks live here, under the channel lock, rather than
// in the module's flag word, which the planning thread changes without it.
struct Channel {
  std::mutex lock;
  std::condition_variable event;
  bool signalled = false;
  bool onlineMode = false;
  bool inFlight = false;
  bool answered = false;
  bool cancelled = false;  // the plan in flight was cancelled: its answer is ignored
  uint32_t serial = 0;
  int32_t runStatus = 0;
  int32_t received = 0;
  uint8_t descriptors[kOnlineRoutesMax][online_descriptor::kSize] = {};
  uint8_t info[kReplyInfoSize] = {};
  // Taken over from descriptor 0 of a complete first answer.
  int32_t routeId = 0;
  int32_t routeValue = 0;
  uint8_t byte60 = 0;
  uint32_t backupKind = 0;
  char dataSetName[online_descriptor::kDataSetSize + 1] = {};
};

Channel g_channel;
const TmqOnlineService* g_service = nullptr;
uint32_t g_timeoutMs = 30000;

int32_t map_status(int32_t status) {
  if (status == 0) return kOnlineNoRoute;
  if (status >= 101 && status <= 108) return status - 94;  // 7-14
  if (status >= 109 && status <= 114) return status - 43;  // 66-71
  return status;
}

// Waits for the answer (no lock held while waiting): the run status.
int32_t wait_answer(std::unique_lock<std::mutex>& held) {
  const bool signalled =
      g_channel.event.wait_for(held, std::chrono::milliseconds(g_timeoutMs), [] { return g_channel.signalled; });
  if (!signalled) {
    held.unlock();
    if (g_service != nullptr && g_service->stop != nullptr) g_service->stop(g_service->context, 3);
    held.lock();
    g_channel.runStatus = kOnlineTimedOut;
    g_channel.answered = true;
  }
  return g_channel.runStatus;
}

}  // namespace

void tmq_hc_rp_SetOnlineService(const TmqOnlineService* service) { g_service = service; }
void tmq_hc_rp_SetOnlineTimeout(uint32_t ms) { g_timeoutMs = ms; }
bool tmq_hc_rp_HasOnlineService() { return g_service != nullptr && g_service->submitPlan != nullptr; }
void tmq_hc_rp_SetServiceMode(int32_t flag) {
  if (g_service != nullptr && g_service->setMode != nullptr) g_service->setMode(g_service->context, flag);
}

int32_t tmq_hc_rp_OnlineReply(int32_t type, const TmqOnlineReply* reply) {
  if (reply == nullptr) return kRpmBadArgument;
  std::lock_guard<std::mutex> held(g_channel.lock);
  Channel& c = g_channel;
  if (reply->serial != c.serial || !c.onlineMode || c.cancelled) return -1;
  if (reply->recordCount > 0 && reply->records != nullptr && !c.answered && type != 1 && type != 2) {
    const int32_t n = std::min(reply->recordCount, kOnlineRoutesMax);
    const int32_t keep = std::clamp(reply->recordSize, 0, online_descriptor::kSize);
    for (int32_t i = 0; i < n; ++i) {
      std::memset(c.descriptors[i], 0, online_descriptor::kSize);
      std::memcpy(c.descriptors[i], reply->records + static_cast<size_t>(i) * reply->recordSize, keep);
    }
    c.received = n;
  }
  if ((type == 0 && reply->status != 0) || type == 1 || type == 2) {
    c.answered = true;
  } else if (type != 0 && reply->status == 0) {
    return 0;  // a part of the answer; more follows
  }
  if (c.answered) {
    c.runStatus = map_status(reply->status);
  } else {
    if (c.received > 0) {
      const ByteSpan d(c.descriptors[0], online_descriptor::kSize);
      c.routeId = d.i32(online_descriptor::kRouteId);
      c.routeValue = d.i32(online_descriptor::kValue);
      c.byte60 = d.u8(online_descriptor::kByte60);
      c.backupKind = d.u32(online_descriptor::kWord52) & 7u;
      // The name field need not be terminated: at most its size is taken.
      for (int k = 0; k < online_descriptor::kDataSetSize; ++k) {
        c.dataSetName[k] = static_cast<char>(d.u8(online_descriptor::kDataSet + k));
        if (c.dataSetName[k] == 0) break;
      }
      c.dataSetName[online_descriptor::kDataSetSize] = 0;
    }
    c.runStatus = 0;
  }
  std::memcpy(c.info, reply->info, kReplyInfoSize);
  c.signalled = true;
  c.event.notify_all();
  return reply->status;
}

uint32_t tmq_hc_rp_OnlineRequestCode(const TmqHcRpState& s) {
  uint32_t code = 0x18F7;
  if (s.request.vehicle.kind != 0) code |= 0x200;
  if (s.flags & kRpfOption20) code |= 0x400;
  const uint32_t list = tmq_hc_rp_GetListFlags();
  if (list & kListFlagPlanSwitch1) code |= 0x6000;
  if (list & kListFlagPlanSwitch2) code |= 0xA000;
  return code & 0xFFFF;
}

int32_t tmq_hc_rp_RunOnlinePlan(TmqHcRpState* s, bool firstTry) {
  if (s == nullptr || g_service == nullptr || g_service->submitPlan == nullptr) return kRpmNoHmiState;
  std::unique_lock<std::mutex> held(g_channel.lock);
  Channel& c = g_channel;
  c.signalled = false;
  c.answered = false;
  c.cancelled = false;
  c.received = 0;
  c.inFlight = true;
  const uint32_t serial = ++c.serial;
  c.runStatus = 0;
  // A request without its own third or fourth vehicle dimension takes the
  // alternate vehicle's for the service, and gets its own back afterwards.
  const TmqRouteVehicleProfile own = s->request.vehicle;
  TmqRouteVehicleProfile alt{};
  for (int k = 0; k < 4; ++k) alt.dims[k] = rd_i16(s->altVehicleRecord + 2 * k);
  if (s->request.vehicle.dims[2] < 2) s->request.vehicle.dims[2] = alt.dims[2];
  if (s->request.vehicle.dims[3] < 2) s->request.vehicle.dims[3] = alt.dims[3];
  const uint32_t code = tmq_hc_rp_OnlineRequestCode(*s);
  held.unlock();
  const int32_t submitted = g_service->submitPlan(g_service->context, &s->request, serial, code);
  held.lock();
  s->request.vehicle = own;
  if (!firstTry) s->request.preferenceFlags = 0;
  if (submitted != 0) c.runStatus = submitted;
  else wait_answer(held);
  const int32_t status = c.runStatus;
  if (status != 0) c.inFlight = false;
  // What the answer's first route says of its data file.
  if (status == 0 && c.received > 0) s->avoidKind = (s->avoidKind & ~(7u << 5)) | (c.backupKind << 5);
  held.unlock();
  // The received route is the data catalogue's: it becomes the module's
  // route (the catalogue takes its own lock, so the channel's is let go).
  if (status == 0 && firstTry) tmq_hc_rp_ReloadCatalogRoute(s, s->request);
  return status;
}

int32_t tmq_hc_rp_CancelOnlinePlan() {
  Channel& c = g_channel;
  {
    std::lock_guard<std::mutex> held(c.lock);
    if (!c.inFlight || c.answered) return 0;
  }
  if (g_service != nullptr && g_service->stop != nullptr) g_service->stop(g_service->context, 3);
  std::lock_guard<std::mutex> held(c.lock);
  if (c.answered) return 0;
  c.runStatus = kOnlineNoRoute;
  c.answered = true;
  c.cancelled = true;
  c.signalled = true;
  c.event.notify_all();
  return 0;
}

void tmq_hc_rp_BuildOnlineRequest(const TmqHcRpState& s, const TmqOnlineParams& p, uint8_t* out) {
  namespace r = online_request;
  std::memset(out, 0, r::kSize);
  const uint8_t* vehicle = p.vehicle;
  uint8_t own[r::kVehicleSize] = {};
  if (vehicle == nullptr) {
    for (int k = 0; k < 4; ++k) wr_i16(own + r::kVehicleDims + 2 * k, s.request.vehicle.dims[k]);
    wr_u32(own + r::kVehicleFlags, s.request.vehicle.flags);
    wr_u16(own + r::kVehicleKind, s.request.vehicle.kind);
    vehicle = own;
  }
  const uint16_t vehicleKind = rd_u16(vehicle + r::kVehicleKind);
  wr_u32(out + 0, 2003);
  wr_u32(out + 4, 28120);
  wr_u32(out + 8, 3);
  uint32_t code = 0x18F7;
  if (vehicleKind != 0) code |= 0x200 | 0x2000;
  if (p.options & 4) code |= 0x400;
  wr_u32(out + r::kCode, code);
  const TmqPlanPoint& start = p.start != nullptr ? *p.start : s.start;
  wr_i32(out + r::kStart, start.x);
  wr_i32(out + r::kStart + 4, start.y);
  wr_i16(out + r::kWord, p.word);
  const bool set = (p.options & 8) != 0;
  wr_i16(out + r::kRouteSet, static_cast<int16_t>(set ? (vehicleKind != 0 ? 2 : 1) : 0));
  const uint32_t kind = (p.options >> 4) & 0xFF;
  wr_u32(out + r::kTransition, kind == 1 || kind == 2 ? 60000u : (kind == 8 || kind == 16 ? 30000u : 0u));
  wr_u32(out + r::kKind, kind);
  wr_u32(out + r::kKindBits, (kind == 16 ? 1u : 0u) | 2u | ((p.options & 2) ? 16u : 0u));
  std::memcpy(out + r::kVehicle, vehicle, r::kVehicleSize);
  // Area items: the avoid points, then the road ids, 128 in all.
  int32_t area = 0;
  for (int16_t i = 0; p.avoidPoints != nullptr && i < p.avoidCount && area < r::kMaxAreaItems; ++i, ++area) {
    uint8_t* item = out + r::kAreaItems + area * r::kAreaItemSize;
    wr_i32(item, p.avoidPoints[i].x);
    wr_i32(item + 4, p.avoidPoints[i].y);
  }
  for (int16_t i = 0; p.roadItems != nullptr && i < p.roadItemCount && area < r::kMaxAreaItems; ++i, ++area)
    wr_u32(out + r::kAreaItems + area * r::kAreaItemSize + 8, p.roadItems[2 * i + 1]);
  wr_u32(out + r::kAreaCount, static_cast<uint32_t>(area));
  // Route points: the waypoints, then the destination.
  int32_t points = 0;
  const int16_t waypoints = std::min<int16_t>(p.waypoints != nullptr ? p.waypointCount : 0, r::kMaxWaypoints);
  for (int16_t i = 0; i < waypoints; ++i, ++points) {
    wr_i32(out + r::kRoutePoints + 8 * points, p.waypoints[i].x);
    wr_i32(out + r::kRoutePoints + 8 * points + 4, p.waypoints[i].y);
  }
  const TmqPlanPoint& destination = p.destination != nullptr ? *p.destination : s.destination;
  wr_i32(out + r::kRoutePoints + 8 * points, destination.x);
  wr_i32(out + r::kRoutePoints + 8 * points + 4, destination.y);
  ++points;
  wr_u32(out + r::kPointCount, static_cast<uint32_t>(points));
  wr_u32(out + r::kTail, 1);
}

int32_t tmq_hc_rp_SendOnlineRequest(const TmqOnlineParams* params, uint8_t* out, int32_t* outSize) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || g_service == nullptr || g_service->submitRequest == nullptr) return kRpmNoHmiState;
  if (params == nullptr || out == nullptr || outSize == nullptr || *outSize < 1) return kRpmBadArgument;
  std::vector<uint8_t> record(online_request::kSize);
  tmq_hc_rp_BuildOnlineRequest(*s, *params, record.data());
  g_service->submitRequest(g_service->context, record.data(), online_request::kSize, out, outSize);
  return 0;
}

int32_t tmq_hc_rp_SetOnlineMode(int32_t on) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (s->store.valid != 0) return -1;
  s->flags = on ? (s->flags | kRpfOnline) : (s->flags & ~kRpfOnline);
  std::lock_guard<std::mutex> held(g_channel.lock);
  g_channel.onlineMode = on != 0;
  return 0;
}

void tmq_hc_rp_RestoreOnlineMode(TmqHcRpState* s, bool on, const char* data_set) {
  s->flags = on ? (s->flags | kRpfOnline) : (s->flags & ~kRpfOnline);
  std::lock_guard<std::mutex> held(g_channel.lock);
  g_channel.onlineMode = on;
  if (data_set != nullptr) {
    std::strncpy(g_channel.dataSetName, data_set, online_descriptor::kDataSetSize);
    g_channel.dataSetName[online_descriptor::kDataSetSize] = 0;
  }
}

int32_t tmq_hc_rp_GetOnlineMode() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return 0;
  if (s->store.valid != 0) return s->linkServices.catalogMode != nullptr ? s->linkServices.catalogMode() : 0;
  return (s->flags & kRpfOnline) ? 1 : 0;
}

std::string tmq_hc_rp_GetDataSetName(int32_t flag) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  const std::string engine = s != nullptr ? s->dataSetName : std::string();
  if (s == nullptr || (s->flags & kRpfOnline) == 0) return engine;
  std::lock_guard<std::mutex> held(g_channel.lock);
  if (g_channel.dataSetName[0] != 0) return g_channel.dataSetName;
  return flag != 0 ? std::string() : engine;
}

int32_t tmq_hc_rp_NoOp() { return -1; }

uint8_t* tmq_hc_rp_GetReplyInfo(uint8_t* out, int32_t size) {
  if (out == nullptr || size < kReplyInfoSize) return nullptr;
  std::lock_guard<std::mutex> held(g_channel.lock);
  std::memcpy(out, g_channel.info, kReplyInfoSize);
  return out;
}

int32_t tmq_hc_rp_GetRouteId(int32_t index) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->flags & kRpfOnline) == 0) return 0;
  std::lock_guard<std::mutex> held(g_channel.lock);
  if (s->store.valid != 0) return g_channel.routeId;
  if (index < 1 || index > g_channel.received) return 0;
  return ByteSpan(g_channel.descriptors[index - 1], online_descriptor::kSize).i32(online_descriptor::kRouteId);
}

int32_t tmq_hc_rp_GetRouteFlag(int32_t index) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->flags & kRpfOnline) == 0) return 0;
  std::lock_guard<std::mutex> held(g_channel.lock);
  if (s->store.valid != 0) return static_cast<int32_t>(g_channel.backupKind & 1u);
  if (index < 1 || index > g_channel.received) return 0;
  return static_cast<int32_t>(
      ByteSpan(g_channel.descriptors[index - 1], online_descriptor::kSize).u32(online_descriptor::kWord52) & 1u);
}

int32_t tmq_hc_rp_ServiceRequest(int32_t a, int32_t b) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || g_service == nullptr || g_service->passThrough == nullptr) return kRpmNoHmiState;
  std::fill(std::begin(s->requestDigest), std::end(s->requestDigest), 0);
  return g_service->passThrough(g_service->context, a, b);
}

int32_t tmq_hc_rp_ReportRoadChoice(int32_t a, int32_t b) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->schemes.empty()) return -1;
  if (g_service != nullptr && g_service->roadChoice != nullptr) g_service->roadChoice(g_service->context, a, b);
  return 0;
}

int32_t tmq_hc_rp_ReceivedRouteCount() {
  std::lock_guard<std::mutex> held(g_channel.lock);
  return g_channel.received;
}

bool tmq_hc_rp_OnlineRequestInFlight() {
  std::lock_guard<std::mutex> held(g_channel.lock);
  return g_channel.inFlight;
}

bool tmq_hc_rp_GetOnlineDescriptor(int32_t index, uint8_t* out) {
  std::lock_guard<std::mutex> held(g_channel.lock);
  if (out == nullptr || index < 0 || index >= g_channel.received) return false;
  std::memcpy(out, g_channel.descriptors[index], online_descriptor::kSize);
  return true;
}

void tmq_hc_rp_EndOnlineRequest() {
  std::lock_guard<std::mutex> held(g_channel.lock);
  g_channel.inFlight = false;
}
