// The route store and its flat forms.
#include "rp/record/route_record.h"

#include <algorithm>
#include <cstring>

#include "hml/porting.h"
#include "rp/record/route_layout.h"
#include "util/byte_io.h"

namespace {

// ---- field codecs ----

void put_head(ByteWriter& w, const TmqRoute& h, uint32_t segments_word) {
  // The widths add up to the 16 bytes of route_head::kSize. The order must stay the mirror of
  // get_head, since no field carries a tag.
  w.i16(h.segmentCount);
  w.i16(h.reserved2);
  w.u32(h.planFlags);
  w.u32(h.reserved8);
  w.u32(segments_word);
}

// Reads a head in put_head's order. The last word is read only to move past it, so that the reader
// has used up all 16 bytes.
TmqRoute get_head(ByteReader& r) {
  TmqRoute h;
  h.segmentCount = r.i16();
  h.reserved2 = r.i16();
  h.planFlags = r.u32();
  h.reserved8 = r.u32();
  r.u32();  // stale pointer word
  return h;
}

// Writes the 72 bytes of one segment. firstLink itself is not written: the caller passes the word
// for its place, a byte offset in tmq_rp_ExportRoute and 0 in tmq_rp_WriteRoute.
void put_segment(ByteWriter& w, const TmqRouteSegment& s, uint32_t first_link_word) {
  w.i32(s.startX), w.i32(s.startY), w.i32(s.endX), w.i32(s.endY);
  w.i32(s.startOnLinkX), w.i32(s.startOnLinkY), w.i32(s.startShapeIndex);
  w.i32(s.endOnLinkX), w.i32(s.endOnLinkY), w.i32(s.endShapeIndex);
  w.i32(s.firstLinkDriven), w.i32(s.lastLinkDriven), w.u32(s.reserved48);
  w.i32(s.startNodeX), w.i32(s.startNodeY);
  w.u8(s.startsAtNode), w.u8(s.legFlags), w.u8(s.endsAtNode), w.u8(s.reserved63);
  w.u32(s.nodeWord);
  w.u32(first_link_word);
}

// Reads back what put_segment wrote. firstLink is left at 0, so an import or read must set it from
// its own running link count before the segment is used.
TmqRouteSegment get_segment(ByteReader& r) {
  TmqRouteSegment s;
  s.startX = r.i32(), s.startY = r.i32(), s.endX = r.i32(), s.endY = r.i32();
  s.startOnLinkX = r.i32(), s.startOnLinkY = r.i32(), s.startShapeIndex = r.i32();
  s.endOnLinkX = r.i32(), s.endOnLinkY = r.i32(), s.endShapeIndex = r.i32();
  s.firstLinkDriven = r.i32(), s.lastLinkDriven = r.i32(), s.reserved48 = r.u32();
  s.startNodeX = r.i32(), s.startNodeY = r.i32();
  s.startsAtNode = r.u8(), s.legFlags = r.u8(), s.endsAtNode = r.u8(), s.reserved63 = r.u8();
  s.nodeWord = r.u32();
  r.u32();  // stale pointer word
  s.firstLink = 0;
  return s;
}

// 2 + 2 + 4 + 4 + 8 + 4 gives the 24 bytes of route_link::kSize, which the size sums and link
// offsets count on.
void put_link(ByteWriter& w, const TmqRouteLink& l) {
  w.i16(l.linkIndex), w.i16(l.nodeIndex), w.u32(l.word1), w.u32(l.word2);
  w.i32(l.nodeX), w.i32(l.nodeY), w.u32(l.cellId);
}

TmqRouteLink get_link(ByteReader& r) {
  TmqRouteLink l;
  l.linkIndex = r.i16(), l.nodeIndex = r.i16(), l.word1 = r.u32(), l.word2 = r.u32();
  l.nodeX = r.i32(), l.nodeY = r.i32(), l.cellId = r.u32();
  return l;
}

// A committed store without segments has valid set and still counts as no route, so code behind
// this test may rely on at least one segment.
bool stored_route(const TmqRouteStore* s) { return s != nullptr && s->valid != 0 && s->head.segmentCount > 0; }

int32_t segment_slots(const TmqRouteStore* s) { return static_cast<int32_t>(s->segments.size()); }

// Replaces the stored route by the staged one.
void commit_stage(TmqRouteStore* s, int32_t links_used) {
  // Swapping the vectors copies no entries and needs no memory. The old route ends up in the
  // staging area, which is why clear_stage must run before the next build.
  s->head = s->stageHead;
  std::swap(s->segments, s->stageSegments);
  std::swap(s->links, s->stageLinks);
  s->linksUsed = static_cast<int16_t>(links_used);
  s->valid = 1;
}

// Starts a staged route: empty segments and links.
void clear_stage(TmqRouteStore* s) {
  s->stageHead = TmqRoute{};
  // Entries in stageLinks keep their old values until a new route overwrites them, so go by the
  // link counts and not by the array's content.
  std::fill(s->stageSegments.begin(), s->stageSegments.end(), TmqRouteSegment{});
}

// Byte source of a block read: a memory area or an open file.
class BlockSource {
 public:
  BlockSource(const uint8_t* area, int64_t size) : reader_(area, area ? static_cast<size_t>(size) : 0) {}
  explicit BlockSource(void* file) : file_(file) {}
  // The next n bytes, or false when they are not there.
  bool take(size_t n, ByteReader* out) {
    // From memory the reader handed out is a view into the area itself; from a file it points into
    // buffer_, which the next take overwrites. Decode one piece completely before taking the next.
    if (file_ == nullptr) {
      ByteSpan span = reader_.span(n);
      if (!reader_.ok()) return false;
      *out = ByteReader(span);
      return true;
    }
    buffer_.resize(n);
    // A short read counts as missing data. With n = 0, as for a leg without links, the file is not
    // touched and the take succeeds.
    if (n != 0 && tmq_port_FileRead2(buffer_.data(), n, file_) != n) return false;
    consumed_ += n;
    *out = ByteReader(buffer_.data(), n);
    return true;
  }
  // The memory reader keeps its own position; file bytes are counted from 0, wherever the file
  // stood when the read began.
  int64_t consumed() const { return file_ == nullptr ? static_cast<int64_t>(reader_.pos()) : consumed_; }

 private:
  ByteReader reader_;
  void* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  int64_t consumed_ = 0;
};

}  // namespace

void tmq_rp_InitRouteStore(TmqRouteStore* store, int32_t waypoint_limit) {
  if (store == nullptr) return;
  // A negative limit is treated as 0, which still leaves one segment slot for a route without
  // waypoints.
  const int32_t w = std::max(waypoint_limit, 0);
  store->waypointLimit = w;
  store->linkCapacity = static_cast<int16_t>(waypoint_limit < 1 ? 2048 : waypoint_limit == 1 ? 4096 : 8192);
  store->segments.assign(static_cast<size_t>(w) + 1, TmqRouteSegment{});
  // The staging vectors must have the same sizes as the stored ones, because commit_stage swaps
  // them and the bounds checks hold for both.
  store->stageSegments.assign(static_cast<size_t>(w) + 1, TmqRouteSegment{});
  store->links.assign(static_cast<size_t>(store->linkCapacity), TmqRouteLink{});
  store->stageLinks.assign(static_cast<size_t>(store->linkCapacity), TmqRouteLink{});
  store->head = TmqRoute{};
  store->valid = 0;
  store->linksUsed = 0;
}

// A segment takes 72 bytes, the room of three links, hence the factor 3. Two segments with 10
// links give (6 + 10) * 24 + 20 = 404 bytes.
int64_t tmq_rp_ExportSize(int32_t segment_count, int32_t links) {
  return (3 * int64_t{segment_count} + links) * route_link::kSize + route_export::kHeaderSize;
}

// Must add up to what tmq_rp_WriteRoute produces. Two segments with 10 links in all give 16 + 144
// + 2 * 4 + 240 = 408 bytes; without a route the size is 0.
int32_t tmq_rp_GetRouteBlockSize(const TmqRouteStore* store) {
  if (!stored_route(store)) return 0;
  int64_t size = route_head::kSize + int64_t{route_segment::kSize} * store->head.segmentCount;
  for (int32_t i = 0; i < store->head.segmentCount; ++i)
    size += route_block::kCountSize + int64_t{route_link::kSize} * tmq_rp_SegLinkCount(store->segments[i]);
  return static_cast<int32_t>(size);
}

// Only checks the buffer and keeps nothing of it. The magic and size words are not looked at.
int32_t tmq_rp_BindRouteBuffer(const TmqRoute* head, const uint8_t* buffer, int64_t length) {
  if (head == nullptr || buffer == nullptr || length < route_export::kHeaderSize) return kRpBadArgument;
  const int32_t s = head->segmentCount;
  if (s < 0) return kRpBadArgument;
  int64_t need = route_export::kHeaderSize + int64_t{route_segment::kSize} * s;
  // Equality fails too: one segment needs 92 bytes, and a buffer of exactly 92 has no room for a
  // link.
  if (need >= length) return kRpBadArgument;
  ByteReader r(buffer + route_export::kHeaderSize, static_cast<size_t>(length - route_export::kHeaderSize));
  for (int32_t i = 0; i < s; ++i) {
    TmqRouteSegment seg = get_segment(r);
    // The sum is 64-bit and tested after each segment, so large 14-bit counts cannot wrap it.
    need += int64_t{route_link::kSize} * tmq_rp_SegLinkCount(seg);
    if (!r.ok() || need > length) return kRpBadArgument;
  }
  return kRpOk;
}

int32_t tmq_rp_ExportRoute(const TmqRouteStore* store, TmqRoute* head_out, uint8_t* buffer, int64_t size) {
  if (store == nullptr || head_out == nullptr || buffer == nullptr || !stored_route(store) || store->linksUsed <= 0)
    return kRpBadArgument;
  const int32_t s = store->head.segmentCount;
  const int64_t total = tmq_rp_ExportSize(s, store->linksUsed);
  // Tested before the first write, so a block that is too small leaves both head_out and the
  // buffer as they were.
  if (total > size) return kRpBufferTooSmall;
  *head_out = store->head;
  ByteWriter w(buffer, static_cast<size_t>(total));
  w.u32(route_export::kMagic);
  w.u32(static_cast<uint32_t>(total));
  w.u32(0);
  w.u32(static_cast<uint32_t>(total));  // end of the link entries
  w.u32(0);
  // Offset of the first link entry, counted from the start of the buffer. With two segments it is
  // 20 + 144 = 164, and a segment with firstLink 5 gets the word 164 + 5 * 24 = 284.
  const int64_t links_at = route_export::kHeaderSize + int64_t{route_segment::kSize} * s;
  for (int32_t i = 0; i < s; ++i) {
    const TmqRouteSegment& seg = store->segments[i];
    put_segment(w, seg, static_cast<uint32_t>(links_at + int64_t{route_link::kSize} * seg.firstLink));
  }
  for (int32_t i = 0; i < store->linksUsed; ++i) put_link(w, store->links[i]);
  return w.ok() ? kRpOk : kRpBufferTooSmall;
}

int32_t tmq_rp_ImportRoute(TmqRouteStore* store, const TmqRoute* head, const uint8_t* buffer, int64_t length) {
  if (store == nullptr || head == nullptr || buffer == nullptr || length < route_export::kHeaderSize)
    return kRpBadArgument;
  const int32_t s = head->segmentCount;
  // The segment count comes from the caller's head, as the buffer holds none. It must fit the
  // slots, since the staging vector is indexed by it below.
  if (s < 1 || s > segment_slots(store)) return kRpBadArgument;
  ByteReader r(buffer, static_cast<size_t>(length));
  const uint32_t magic = r.u32(), total = r.u32();
  if (magic != route_export::kMagic || total > length) return kRpBadArgument;
  // From here the reader ends at the announced size, so bytes behind the block are ignored and
  // none of them can pass for links.
  r = ByteReader(buffer, total);
  if (!r.seek(route_export::kHeaderSize)) return kRpBadArgument;
  clear_stage(store);
  store->stageHead = *head;
  for (int32_t i = 0; i < s; ++i) store->stageSegments[i] = get_segment(r);
  if (!r.ok()) return kRpBadArgument;
  int32_t t = 0;
  for (int32_t i = 0; i < s; ++i) {
    TmqRouteSegment& seg = store->stageSegments[i];
    const int32_t c = tmq_rp_SegLinkCount(seg);
    // Tested before the inner loop, which would otherwise write past the end of stageLinks. A
    // failure here leaves only the staging area changed.
    if (t + c > store->linkCapacity) return kRpStorageFull;
    // Links are numbered by a running total: counts of 3 and 4 give firstLink 0 and 3, and t ends
    // at 7.
    seg.firstLink = t;
    for (int32_t k = 0; k < c; ++k) store->stageLinks[t + k] = get_link(r);
    if (!r.ok()) return kRpBadArgument;
    t += c;
  }
  // The size word must be the size of what it announces.
  if (tmq_rp_ExportSize(s, t) != total) return kRpBadArgument;
  // Commit comes before the notification, so that callbacks find the new route in the store.
  commit_stage(store, t);
  tmq_rp_NotifyRouteChanged(store);
  return kRpOk;
}

// Builds the whole block in memory first, so an area that is too small is left untouched. When
// both file and area are given, the file is used.
int32_t tmq_rp_WriteRoute(const TmqRouteStore* store, void* file, uint8_t* area, int64_t capacity,
                          int64_t* written) {
  if (store == nullptr || (file == nullptr && area == nullptr) || !stored_route(store)) return kRpBadArgument;
  const int32_t s = store->head.segmentCount;
  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  put_head(w, store->head, 0);
  for (int32_t i = 0; i < s; ++i) put_segment(w, store->segments[i], 0);
  for (int32_t i = 0; i < s; ++i) {
    const TmqRouteSegment& seg = store->segments[i];
    const int32_t c = tmq_rp_SegLinkCount(seg);
    // The count also sits in nodeWord, but tmq_rp_ReadRoute goes by this word to find where the
    // leg's entries end.
    w.u32(static_cast<uint32_t>(c));
    for (int32_t k = 0; k < c; ++k) put_link(w, store->links[seg.firstLink + k]);
  }
  int64_t n = 0;
  if (file != nullptr) {
    n = static_cast<int64_t>(tmq_port_FileWrite2(bytes.data(), bytes.size(), file));
  } else {
    if (capacity < route_head::kSize || static_cast<int64_t>(bytes.size()) > capacity) return kRpStorageFull;
    std::memcpy(area, bytes.data(), bytes.size());
    n = static_cast<int64_t>(bytes.size());
  }
  if (written != nullptr) *written = n;
  return kRpOk;
}

int32_t tmq_rp_ReadRoute(TmqRouteStore* store, void* file, int32_t keep_index, const uint8_t* area, int64_t size,
                         int64_t* read) {
  if (store == nullptr || (file == nullptr && area == nullptr)) return kRpBadArgument;
  const bool keep = keep_index >= 0;
  // Keeping a leg needs a valid present route that has this index; the block read below must reach
  // past the index as well.
  if (keep && (store->valid == 0 || keep_index >= store->head.segmentCount)) return kRpBadArgument;
  if (file == nullptr && size < route_head::kSize) return kRpStorageFull;
  BlockSource src = file != nullptr ? BlockSource(file) : BlockSource(area, size);
  ByteReader r;
  if (!src.take(route_head::kSize, &r)) return kRpStorageFull;
  clear_stage(store);
  store->stageHead = get_head(r);
  const int32_t s = store->stageHead.segmentCount;
  if (s < 1 || s > segment_slots(store) || (keep && s <= keep_index)) return kRpBadArgument;
  if (!src.take(static_cast<size_t>(route_segment::kSize) * s, &r)) return kRpStorageFull;
  for (int32_t i = 0; i < s; ++i) store->stageSegments[i] = get_segment(r);
  int32_t used = 0;
  if (keep) {
    // The kept leg brings the links now in the store; the block's leg is skipped.
    used = store->linksUsed;
    TmqRouteSegment kept = store->segments[keep_index];
    kept.firstLink = 0;
    // The count is set to used, the number of entries copied below to the front of the staging
    // links; the links read from the block follow behind them.
    tmq_rp_SetSegLinkCount(kept, used);
    store->stageSegments[keep_index] = kept;
    std::copy(store->links.begin(), store->links.begin() + used, store->stageLinks.begin());
  }
  for (int32_t i = 0; i < s; ++i) {
    if (!src.take(route_block::kCountSize, &r)) return kRpStorageFull;
    const uint32_t c = r.u32();
    // Checked before the take, so a wild count cannot ask for a huge buffer: with capacity 8192 at
    // most 196608 bytes are requested.
    if (c > static_cast<uint32_t>(store->linkCapacity - used)) return kRpStorageFull;
    if (!src.take(static_cast<size_t>(route_link::kSize) * c, &r)) return kRpStorageFull;
    // The leg's entries have been taken already, so the source stands at the next count word. With
    // keep_index -1 this never applies.
    if (i == keep_index) continue;
    for (uint32_t k = 0; k < c; ++k) {
      TmqRouteLink l = get_link(r);
      // The mask covers every bit above the low five: word1 = 0x1F is refused, while 0x20, a
      // length of 1 metre, passes.
      if ((l.word1 & route_link::kLengthBits) == 0) return kRpBadArgument;
      store->stageLinks[used + k] = l;
    }
    store->stageSegments[i].firstLink = used;
    // The count word read above replaces the count in nodeWord; the start node id and leg state in
    // the lower 18 bits stay as read.
    tmq_rp_SetSegLinkCount(store->stageSegments[i], static_cast<int32_t>(c));
    used += static_cast<int32_t>(c);
  }
  commit_stage(store, used);
  if (read != nullptr) *read = src.consumed();
  // A read that keeps a leg does not run the callbacks; a caller that needs them told has to call
  // tmq_rp_NotifyRouteChanged itself.
  if (!keep) tmq_rp_NotifyRouteChanged(store);
  return kRpOk;
}

// Folds status and size into one value: 0 for any failure, else the byte count reported by the
// file write.
int32_t tmq_rp_SaveRouteBlock(const TmqRouteStore* store, void* file) {
  int64_t n = 0;
  return file != nullptr && tmq_rp_WriteRoute(store, file, nullptr, 0, &n) == kRpOk ? static_cast<int32_t>(n) : 0;
}

int32_t tmq_rp_LoadRouteBlock(TmqRouteStore* store, void* file) {
  int64_t n = 0;
  return file != nullptr && tmq_rp_ReadRoute(store, file, -1, nullptr, 0, &n) == kRpOk ? static_cast<int32_t>(n)
                                                                                        : 0;
}

// Import and block read use the same staging area, so neither may run between this call and the
// commit.
void tmq_rp_BeginStagedRoute(TmqRouteStore* store, uint32_t plan_flags) {
  if (store == nullptr) return;
  clear_stage(store);
  store->stageHead.planFlags = plan_flags;
  store->stageLinksUsed = 0;
}

void tmq_rp_CommitStagedRoute(TmqRouteStore* store) {
  if (store == nullptr) return;
  // Takes the staged head and link count as they stand. If no segment was added, valid becomes 1
  // but stored_route still reports no route.
  commit_stage(store, store->stageLinksUsed);
  tmq_rp_NotifyRouteChanged(store);
}

int32_t tmq_rp_ClearRoute(TmqRouteStore* store) {
  if (store == nullptr) return kRpOk;
  // Runs over all slots, not just the used ones. Coordinates stay in them, and the vectors keep
  // their size for the next route.
  for (TmqRouteSegment& seg : store->segments) {
    tmq_rp_SetSegLegState(seg, 0);
    tmq_rp_SetSegLinkCount(seg, 0);
    seg.legFlags = 0;
  }
  store->valid = 0;
  store->head.segmentCount = 0;
  std::fill(store->links.begin(), store->links.end(), TmqRouteLink{});
  store->linksUsed = 0;
  tmq_rp_NotifyRouteChanged(store);
  return kRpOk;
}

int32_t tmq_rp_NotifyRouteChanged(const TmqRouteStore* store) {
  if (store == nullptr) return kRpBadArgument;
  // Callbacks run one after the other inside this call and get no arguments; empty slots are
  // skipped.
  for (TmqRouteChangedFn fn : store->changedCallbacks)
    if (fn != nullptr) fn();
  return kRpOk;
}

uint32_t tmq_rp_GetRouteCost(const TmqRouteStore* store) { return stored_route(store) ? store->routeCost : 0; }

int32_t tmq_rp_HasFlaggedLinkAhead(const TmqRouteStore* store) {
  if (!stored_route(store)) return 0;
  for (int32_t i = 0; i < store->head.segmentCount; ++i) {
    const TmqRouteSegment& seg = store->segments[i];
    // Only legs in state 0 are searched, so a leg given another state by tmq_rp_MarkSegmentState
    // no longer counts.
    if (tmq_rp_SegLegState(seg) != 0) continue;
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k)
      if (tmq_rp_LinkFlagged(store->links[seg.firstLink + k])) return 1;
  }
  return 0;
}
