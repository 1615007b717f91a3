// Route snapshots.
#include "rp/module/snapshot.h"

#include <zlib.h>

#include <climits>
#include <cstring>

#include "rp/module/avoid_items.h"
#include "rp/module/params_file.h"
#include "rp/module/stored_forms.h"
#include "rp/record/route_layout.h"
#include "util/byte_io.h"

namespace {

using namespace snapshot_form;

// Packs the held plan and its route into one block in the caller's buffer and turns such a block
// back into a plan. A block is a fixed head followed by avoid items, points, penalties and the
// exported route; the head holds a descriptor for each section. Readers first run the same check,
// which fills a Checked with section views into the buffer, and then decode from those views, so
// the buffer must outlive the call. Loading replaces the shared module state under the guidance
// lock; the other readers leave that state alone. Functions that take a writable buffer also
// record its current address in it.
TmqDrawRouteFn g_drawer = nullptr;

// The length is narrowed to zlib's uInt. Callers here pass lengths that fit an int32_t buffer
// size, so nothing is cut.
uint32_t crc(const uint8_t* data, int64_t n) {
  return static_cast<uint32_t>(::crc32(0L, data, static_cast<uInt>(n)));
}

// The count is stored twice, and section() refuses a descriptor whose two copies differ. The
// offset counts from the start of the buffer, not from the data area.
void put_entry(uint8_t* h, int at, int32_t count, uint32_t offset, uint32_t size) {
  wr_i16(h + at + kEntryCount, static_cast<int16_t>(count));
  wr_i16(h + at + kEntryCount2, static_cast<int16_t>(count));
  wr_u32(h + at + kEntryOffset, offset);
  wr_u32(h + at + kEntrySize, size);
}

// The data checksum must be written first, because the head checksum covers bytes 4 to 379 and so
// includes it. kDataSize must already be right, since it sets how many bytes are hashed.
void seal(uint8_t* buffer) {
  const uint32_t data = rd_u32(buffer + kDataSize);
  wr_u32(buffer + kDataCrc, crc(buffer + kHeadSize, data));
  wr_u32(buffer + kHeadCrc, crc(buffer + 4, kHeadSize - 4));
}

// A section of a snapshot, checked to lie inside the caller's bytes and inside
// the data area, with a size that matches its count.
struct Section {
  int32_t count = 0;
  ByteSpan bytes;
};

// `record` is the fixed size of one entry, or 0 for the route, whose size does not follow from its
// count. With record 68, a count of 2 must come with a size of 136.
bool section(ByteSpan data_area, const uint8_t* head, int at, int record, Section* out) {
  out->count = rd_i16(head + at + kEntryCount);
  // Stored offsets include the head, so 380 becomes 0 in the data area. The signed 64-bit
  // subtraction turns an offset below 380 into a negative number instead of a huge one.
  const int64_t offset = int64_t{rd_u32(head + at + kEntryOffset)} - kHeadSize;
  const int64_t size = rd_u32(head + at + kEntrySize);
  if (out->count < 0 || rd_i16(head + at + kEntryCount2) != out->count) return false;
  if (record > 0 && size != int64_t{out->count} * record) return false;
  if (!data_area.has(offset, size)) return false;
  out->bytes = data_area.sub(offset, size);
  return true;
}

// The checks every reader runs, and the route read into `route`.
struct Checked {
  // These spans point into the caller's buffer and own nothing.
  Section items, points, penalties, route;
  TmqRoute head;
};

// Returns 0 or the status to hand on. The buffer may be longer than the snapshot; bytes after the
// claimed data area are ignored.
int32_t check(const TmqHcRpState* s, const uint8_t* buffer, int32_t size, Checked* c) {
  if (buffer == nullptr || size < kHeadSize) return kRpmNoMemory;
  // This size is read before any checksum is known to match, so it has to be compared with the
  // buffer length before it can serve as the length of the data checksum.
  const uint32_t data = rd_u32(buffer + kDataSize);
  // The data area the head claims must lie inside the caller's buffer.
  if (data > static_cast<uint32_t>(size - kHeadSize)) return kSnapshotChecksum;
  if (crc(buffer + 4, kHeadSize - 4) != rd_u32(buffer + kHeadCrc) ||
      crc(buffer + kHeadSize, data) != rd_u32(buffer + kDataCrc))
    return kSnapshotChecksum;
  // The name is compared as a C string, so a terminator must first be found within its 128 bytes.
  if (std::memchr(buffer + kDataSet, 0, 128) == nullptr ||
      s->dataSetName != reinterpret_cast<const char*>(buffer + kDataSet))
    return kSnapshotOtherDataSet;
  const ByteSpan area(buffer + kHeadSize, data);
  if (!section(area, buffer, kAvoidItems, 68, &c->items) || !section(area, buffer, kRoutePoints, 8, &c->points) ||
      !section(area, buffer, kPenalties, 28, &c->penalties) || !section(area, buffer, kRoute, 0, &c->route))
    return kSnapshotChecksum;
  // Avoid items are later written by index into a vector that already has its size, so their count
  // must not exceed that size. A snapshot carries exactly one route.
  if (c->items.count > static_cast<int32_t>(s->request.items.size()) || c->points.count > s->pointLimit ||
      c->penalties.count > kLinkPenaltyCapacity || c->route.count != 1)
    return kSnapshotChecksum;
  // The four scalar fields of the route head are stored apart from the route bytes, and binding
  // needs both.
  const uint8_t* h = buffer + kRouteHead;
  c->head.segmentCount = rd_i16(h + route_head::kSegmentCount);
  c->head.reserved2 = rd_i16(h + route_head::kReserved2);
  c->head.planFlags = rd_u32(h + route_head::kPlanFlags);
  c->head.reserved8 = rd_u32(h + route_head::kReserved8);
  if (tmq_rp_BindRouteBuffer(&c->head, c->route.bytes.data, static_cast<int64_t>(c->route.bytes.size)) != kRpOk)
    return kSnapshotChecksum;
  return 0;
}

// A snapshot moved to another address takes its new address and is sealed again.
void rebind(uint8_t* buffer) {
  // Only the low 32 bits of the address are kept. The field lies within the head checksum, so
  // changing it without sealing would make the next check fail. Call this only after check() has
  // passed, because seal() hashes as many bytes as kDataSize says.
  const uint32_t here = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
  if (rd_u32(buffer + kAddress) == here) return;
  wr_u32(buffer + kAddress, here);
  seal(buffer);
}

// The store is set up with the module's own waypoint limit before the import. An import that
// succeeds but leaves the store not valid also counts as failure.
bool read_route(const TmqHcRpState* s, const Checked& c, TmqRouteStore* out) {
  tmq_rp_InitRouteStore(out, s->store.waypointLimit);
  return tmq_rp_ImportRoute(out, &c.head, c.route.bytes.data, static_cast<int64_t>(c.route.bytes.size)) == kRpOk &&
         out->valid != 0;
}

// The plan request a checked snapshot carries: its head, avoided items,
// points and link penalties.
void read_request(const uint8_t* buffer, const Checked& c, TmqRouteRequest* request) {
  TmqRouteRequest& r = *request;
  int16_t points = 0, items = 0, penalties = 0;
  // The three counts in the request head are read but not used; the loops below run on the section
  // counts, which check() has already bounded.
  tmq_hc_rp_ReadRequestHead(buffer + kRequest, &r, &points, &items, &penalties);
  // Items are overwritten in place, so r.items must already be as long as the current request's.
  // Entries past the count keep their old content, and avoidCount marks where the used ones end.
  for (int32_t i = 0; i < c.items.count; ++i) r.items[i] = tmq_hc_rp_ReadAvoidItem(c.items.bytes.data + 68 * i, false);
  r.avoidCount = static_cast<int16_t>(c.items.count);
  r.points.clear();
  for (int32_t i = 0; i < c.points.count; ++i) r.points.push_back(tmq_hc_rp_ReadRequestPoint(c.points.bytes.data + 8 * i));
  r.penalties.clear();
  for (int32_t i = 0; i < c.penalties.count; ++i)
    r.penalties.push_back(tmq_hc_rp_ReadLinkPenalty(c.penalties.bytes.data + 28 * i));
}

}  // namespace

bool tmq_hc_rp_RouteBox(const TmqRouteStore& r, TmqMapRect* box) {
  // On false the box is left untouched.
  if (box == nullptr || r.valid == 0 || r.head.segmentCount <= 0) return false;
  *box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto grow = [box](int32_t x, int32_t y) {
    box->xmin = std::min(box->xmin, x), box->ymin = std::min(box->ymin, y);
    box->xmax = std::max(box->xmax, x), box->ymax = std::max(box->ymax, y);
  };
  // Segment ends are added as well as link nodes, so a segment without links still counts towards
  // the box.
  for (int32_t g = 0; g < r.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = r.segments[g];
    grow(seg.startX, seg.startY);
    grow(seg.endX, seg.endY);
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = r.links[seg.firstLink + k];
      grow(l.nodeX, l.nodeY);
    }
  }
  return true;
}

// A negative result is a negated status: without a route this gives -17, which a caller can tell
// from a size.
int32_t tmq_hc_rp_GetSnapshotSize() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return -kSnapshotNoRoute;
  return static_cast<int32_t>(kHeadSize + s->request.avoidCount * 68 + s->request.penalties.size() * 28 +
                              s->request.points.size() * 8 +
                              tmq_rp_ExportSize(s->store.head.segmentCount, s->store.linksUsed));
}

int32_t tmq_hc_rp_WriteSnapshot(uint8_t* buffer, int32_t size) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || buffer == nullptr || size < kHeadSize) return kRpmNoMemory;
  if (s->store.valid == 0) return kSnapshotNoRoute;
  const TmqRouteRequest& r = s->request;
  // Each section starts where the one before ends. With 2 avoid items, 3 points and 1 penalty the
  // offsets are 380, 516, 540 and 568, and the differences between them give the section sizes
  // 136, 24 and 28.
  const uint32_t items_at = kHeadSize;
  const uint32_t points_at = items_at + r.avoidCount * 68;
  const uint32_t penalties_at = points_at + static_cast<uint32_t>(r.points.size()) * 8;
  const uint32_t route_at = penalties_at + static_cast<uint32_t>(r.penalties.size()) * 28;
  const int64_t route_size = tmq_rp_ExportSize(s->store.head.segmentCount, s->store.linksUsed);
  if (route_at + route_size > size) return kRpmNoMemory;
  tmq_hc_rp_GuidanceLock();
  // Clearing the head gives 0 in the fields not written below and ends the data set name, of which
  // strncpy copies at most 127 characters.
  std::memset(buffer, 0, kHeadSize);
  wr_u32(buffer + kAddress, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)));
  put_entry(buffer, kAvoidItems, r.avoidCount, items_at, points_at - items_at);
  put_entry(buffer, kRoutePoints, static_cast<int32_t>(r.points.size()), points_at, penalties_at - points_at);
  put_entry(buffer, kPenalties, static_cast<int32_t>(r.penalties.size()), penalties_at, route_at - penalties_at);
  put_entry(buffer, kRoute, 1, route_at, static_cast<uint32_t>(route_size));
  wr_u32(buffer + kDataSize, static_cast<uint32_t>(route_at + route_size - kHeadSize));
  std::strncpy(reinterpret_cast<char*>(buffer + kDataSet), s->dataSetName.c_str(), 127);
  buffer[kPlanType] = s->planType;
  buffer[kKindBits] = s->producedTypes;
  tmq_hc_rp_WriteRequestHead(buffer + kRequest, r);
  for (int32_t i = 0; i < r.avoidCount; ++i) tmq_hc_rp_WriteAvoidItem(buffer + items_at + 68 * i, r.items[i]);
  for (size_t i = 0; i < r.points.size(); ++i) tmq_hc_rp_WriteRequestPoint(buffer + points_at + 8 * i, r.points[i]);
  for (size_t i = 0; i < r.penalties.size(); ++i) tmq_hc_rp_WriteLinkPenalty(buffer + penalties_at + 28 * i, r.penalties[i]);
  TmqRoute head;
  const int32_t st = tmq_rp_ExportRoute(&s->store, &head, buffer + route_at, route_size);
  // The block is sealed only once the route has been exported. After a failed export both checksum
  // fields still hold 0 and the export's status is returned.
  if (st == kRpOk) {
    uint8_t* h = buffer + kRouteHead;
    wr_i16(h + route_head::kSegmentCount, head.segmentCount);
    wr_i16(h + route_head::kReserved2, head.reserved2);
    wr_u32(h + route_head::kPlanFlags, head.planFlags);
    wr_u32(h + route_head::kReserved8, head.reserved8);
    seal(buffer);
  }
  tmq_hc_rp_GuidanceUnlock();
  return st;
}

int32_t tmq_hc_rp_LoadSnapshot(uint8_t* buffer, int32_t size) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  Checked c;
  // Checking and decoding into a local store come before any change to the state, so a refused
  // snapshot leaves the current plan and route as they were.
  if (int32_t r = check(s, buffer, size, &c); r != 0) return r;
  TmqRouteStore route;
  if (!read_route(s, c, &route)) return kSnapshotNoRoute;
  tmq_hc_rp_GuidanceLock();
  s->planType = s->heldPlanType = buffer[kPlanType];
  s->producedTypes = buffer[kKindBits];
  TmqRouteRequest& r = s->request;
  read_request(buffer, c, &r);
  tmq_hc_rp_PushPlanSettings(s);
  // The callbacks belong to the running module and not to the snapshot, so they are carried over
  // before the swap; otherwise the new store would lose them.
  for (int k = 0; k < 4; ++k) route.changedCallbacks[k] = s->store.changedCallbacks[k];
  // The former route moves into the local store and goes away with it on return.
  std::swap(s->store, route);
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_SaveParamsFile(s);
  rebind(buffer);
  // Recomputed so that the stored digest belongs to the request just loaded.
  tmq_hc_rp_RequestDigest(s->request, s->requestDigest);
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}

// The buffer is const here, so a moved snapshot keeps its old address field. If the route cannot
// be read, out->route may already have been changed, while the other fields of `out` have not.
int32_t tmq_hc_rp_ReadSnapshot(const uint8_t* buffer, int32_t size, TmqSnapshotPlan* out) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (out == nullptr) return kRpmBadArgument;
  Checked c;
  if (int32_t r = check(s, buffer, size, &c); r != 0) return r;
  if (!read_route(s, c, &out->route)) return kSnapshotNoRoute;
  out->planType = buffer[kPlanType];
  out->kindBits = buffer[kKindBits];
  TmqRouteRequest& r = out->request;
  // Starting from the current request gives r.items the length that check() compared the count
  // with, which the indexed writes in read_request need.
  r = s->request;
  read_request(buffer, c, &r);
  return 0;
}

int32_t tmq_hc_rp_GetSnapshotBox(uint8_t* buffer, int32_t size, TmqMapRect* box) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  Checked c;
  if (int32_t r = check(s, buffer, size, &c); r != 0) return r;
  TmqRouteStore route;
  if (!read_route(s, c, &route)) return kSnapshotNoRoute;
  // A null box is accepted; the snapshot is still checked and rebound.
  if (box != nullptr) tmq_hc_rp_RouteBox(route, box);
  rebind(buffer);
  return 0;
}

void tmq_hc_rp_SetRouteDrawer(TmqDrawRouteFn fn) { g_drawer = fn; }

int32_t tmq_hc_rp_DrawRouteInWindow(uint8_t* buffer, int32_t size, int32_t window, int32_t a, int32_t b, int32_t c) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  Checked ch;
  if (int32_t r = check(s, buffer, size, &ch); r != 0) return r;
  TmqRouteStore route;
  if (!read_route(s, ch, &route)) return kSnapshotNoRoute;
  // Without a drawer the result is -1, but only after the snapshot has passed its checks; the
  // buffer is rebound either way.
  const int32_t r = g_drawer != nullptr ? g_drawer(&route, window, a, b, c) : -1;
  rebind(buffer);
  return r;
}
