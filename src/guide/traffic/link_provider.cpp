// The provider's operations over the traffic link.
#include "guide/traffic/link_provider.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/traffic_link.h"
#include "util/byte_io.h"

namespace {

static_assert(traffic_segment_reply::kRecordSize == kTrafficSegmentBytes);
static_assert(traffic_road_event::kSize == kTrafficRoadEventBytes);
static_assert(traffic_road_event::kText == traffic_road_event_record::kText &&
              traffic_road_event::kDistance == traffic_road_event_record::kDistance &&
              traffic_road_event::kKind == traffic_road_event_record::kKind);

struct LinkProvider {
  TmqTrafficProvider provider;
  std::mutex lock;
  std::string address;
  uint32_t timeoutMs = 300;
  intptr_t registration[kTrafficRegistrationWords] = {};
  // The route's segments of the last request, as the data callback left
  // them (located on the route and ordered along it).
  std::vector<uint8_t> segments;
};

LinkProvider& Self() {
  static LinkProvider p;
  return p;
}

// One operation: the reply's status (its value and payload filled), or the link's failure code.
int32_t Call(int32_t op, int32_t set, int32_t index, int32_t argument, plat::TrafficLinkReply* reply) {
  LinkProvider& p = Self();
  std::string address;
  uint32_t timeout;
  {
    std::lock_guard<std::mutex> hold(p.lock);
    address = p.address.empty() ? plat::traffic_link_address() : p.address;
    timeout = p.timeoutMs;
  }
  const int32_t r = plat::traffic_link_call(address, op, set, index, argument, timeout, reply);
  return r != 0 ? r : reply->status;
}

int32_t CountOf(int32_t op, int32_t set) {
  plat::TrafficLinkReply reply;
  return Call(op, set, 0, 0, &reply) == 0 ? std::max(reply.value, 0) : 0;
}

// A record of `size` bytes from a reply that carries at least that many.
int ReadRecord(int32_t op, int32_t set, int32_t index, uint8_t* record, size_t size) {
  if (record == nullptr) return kTrafficLinkBadArgument;
  plat::TrafficLinkReply reply;
  const int32_t r = Call(op, set, index, 0, &reply);
  if (r != 0) return r;
  if (reply.payload.size() < size) return kTrafficLinkBadReply;
  std::memcpy(record, reply.payload.data(), size);
  return 0;
}

int GetRegistration(TmqTrafficProvider*, intptr_t* record, void*) {
  if (record == nullptr) return kTrafficLinkBadArgument;
  std::lock_guard<std::mutex> hold(Self().lock);
  std::memcpy(record, Self().registration, sizeof Self().registration);
  return 0;
}
int SetRegistration(TmqTrafficProvider*, const intptr_t* record, void*) {
  if (record == nullptr) return kTrafficLinkBadArgument;
  std::lock_guard<std::mutex> hold(Self().lock);
  std::memcpy(Self().registration, record, sizeof Self().registration);
  return 0;
}
// The server's segments with their links: each record's key becomes its
// index in `links` (pairs of cell id and link index). False when the server
// cannot be asked.
bool FetchSegments(std::vector<uint8_t>* segments, std::vector<int32_t>* links) {
  plat::TrafficLinkReply reply;
  if (Call(kTrafficOpSegmentCount, 1, 0, 0, &reply) != 0) return false;
  const int32_t n = std::clamp(reply.value, 0, kTrafficMaxSegments);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t record[kTrafficSegmentBytes];
    int32_t cell = 0, link = 0;
    const int32_t r = Call(kTrafficOpReadSegment, 1, i, 0, &reply);
    if (r == kTrafficLinkPending || r == kTrafficLinkUnreachable) return false;
    if (r != 0 || !plat::traffic_link_parse_segment(reply.payload.data(), reply.payload.size(), record, &cell, &link))
      continue;  // a segment that cannot be read is left out
    wr_u32(record + traffic_segment::kKey, static_cast<uint32_t>(links->size() / 2));
    links->push_back(cell);
    links->push_back(link);
    segments->insert(segments->end(), record, record + kTrafficSegmentBytes);
  }
  return true;
}

// A request for the route's data fetches its segments and hands them to the
// registered data callback, which locates them on the route in place; they
// are kept for the segment reads. A request that fails keeps none.
int Request(TmqTrafficProvider*, int set, int a, int b, int) {
  plat::TrafficLinkReply reply;
  const int32_t r = Call(kTrafficOpRequest, set, a, b, &reply);
  std::vector<uint8_t> segments;
  std::vector<int32_t> links;
  if (r == 0 && set == 1 && !FetchSegments(&segments, &links)) segments.clear();
  TmqTrafficDataFn callback = nullptr;
  {
    std::lock_guard<std::mutex> hold(Self().lock);
    if (set == 1) Self().segments.clear();
    callback = reinterpret_cast<TmqTrafficDataFn>(Self().registration[kTrafficRegistrationWords - 1]);
  }
  if (r != 0 || set != 1) return r;
  const int32_t count = static_cast<int32_t>(segments.size() / kTrafficSegmentBytes);
  if (callback != nullptr) callback(segments.data(), count, links.data(), count);
  std::lock_guard<std::mutex> hold(Self().lock);
  Self().segments = std::move(segments);
  return 0;
}
// The feed has no road events: a report is taken and answered with none.
// The position record: x, y, heading, search distance, radius, search
// distance again, event count; the server takes the point and the radius.
constexpr int kReportX = 0, kReportY = 1, kReportRadius = 4;
int ReportPosition(TmqTrafficProvider*, const int32_t* record) {
  if (record == nullptr) return kTrafficLinkBadArgument;
  plat::TrafficLinkReply reply;
  return Call(kTrafficOpReportPosition, record[kReportRadius], record[kReportX], record[kReportY], &reply);
}
int Status(TmqTrafficProvider*, int set, int32_t* out) {
  if (out == nullptr) return kTrafficLinkBadArgument;
  plat::TrafficLinkReply reply;
  const int32_t r = Call(kTrafficOpStatus, set, 0, 0, &reply);
  if (r == 0) *out = reply.value;
  return r;
}
int Bracket(TmqTrafficProvider*, int) { return 0; }
int32_t Count(TmqTrafficProvider*, int set, int) { return CountOf(kTrafficOpCount, set); }
int ReadItem(TmqTrafficProvider*, int set, int32_t index, uint8_t* record) {
  return ReadRecord(kTrafficOpReadItem, set, index, record, kTrafficItemBytes);
}
int32_t RoadEventCount(TmqTrafficProvider*, void*) { return CountOf(kTrafficOpRoadEventCount, 0); }
int ReadRoadEvent(TmqTrafficProvider*, int32_t index, uint8_t* record) {
  return ReadRecord(kTrafficOpReadRoadEvent, 0, index, record, kTrafficRoadEventBytes);
}
int32_t SegmentCount(TmqTrafficProvider*) {
  std::lock_guard<std::mutex> hold(Self().lock);
  return static_cast<int32_t>(Self().segments.size() / kTrafficSegmentBytes);
}
int ReadSegment(TmqTrafficProvider*, int32_t index, uint8_t* record) {
  if (record == nullptr) return kTrafficLinkBadArgument;
  std::lock_guard<std::mutex> hold(Self().lock);
  const std::vector<uint8_t>& all = Self().segments;
  if (index < 0 || static_cast<size_t>(index) >= all.size() / kTrafficSegmentBytes) return -1;
  std::memcpy(record, all.data() + static_cast<size_t>(index) * kTrafficSegmentBytes, kTrafficSegmentBytes);
  return 0;
}
int ItemText(TmqTrafficProvider*, uint32_t, char*, int32_t) { return -1; }

const TmqTrafficProviderOps kOps = [] {
  TmqTrafficProviderOps o{};
  o.getRegistration = GetRegistration;
  o.setRegistration = SetRegistration;
  o.request = Request;
  o.reportPosition = ReportPosition;
  o.status = Status;
  o.begin = Bracket;
  o.end = Bracket;
  o.count = Count;
  o.readItem = ReadItem;
  o.roadEventCount = RoadEventCount;
  o.readRoadEvent = ReadRoadEvent;
  o.segmentCount = SegmentCount;
  o.readSegment = ReadSegment;
  o.itemText = ItemText;
  return o;
}();

}  // namespace

TmqTrafficProvider* tmq_traffic_LinkProvider() {
  LinkProvider& p = Self();
  p.provider.ops = &kOps;
  return &p.provider;
}

void tmq_traffic_ConfigureLinkProvider(const std::string& address, uint32_t timeoutMs) {
  std::lock_guard<std::mutex> hold(Self().lock);
  Self().address = address;
  Self().timeoutMs = timeoutMs;
}
