// The transit reading primitives: records, lists, id lookups and names of the
// selected city's file, each read when asked for and decoded field by field.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/port_api.h"
#include "poi/transit/bus_context.h"
#include "poi/transit/bus_layout.h"
#include "util/byte_io.h"

namespace {

// Folds the readiness test and the context into one pointer, so a helper checks once for null and
// can then use the file and block behind it.
TmqBusContext* ready() { return tmq_bus_Ready() ? tmq_bus_Context() : nullptr; }

// Reads `length` bytes at `offset` from the block base: false for an offset
// outside the file's 32-bit range, a failed seek or a short read.
bool read_at(const TmqBusContext* c, int64_t offset, uint8_t* out, size_t length) {
  // The sum is made in 64 bits so that an overrun is seen instead of wrapping: base 2,000,000,000
  // plus offset 200,000,000 gives 2,200,000,000, above INT32_MAX, and is refused before the
  // narrowing cast below.
  const int64_t at = int64_t{c->city.blockBase} + offset;
  // A negative offset is refused even when the sum would still be a valid file position, so no
  // read reaches data in front of the block.
  if (offset < 0 || at < 0 || at > INT32_MAX) return false;
  if (tmq_port_FileSeek(c->cityFile, static_cast<int32_t>(at), SEEK_SET) != 0) return false;
  // A zero length succeeds on the seek alone and never touches `out`, which may then be null.
  return length == 0 || tmq_port_FileRead(out, 1, length, c->cityFile) == length;
}

// Record `index` of a table: `part` bytes of it at table + index x stride.
// -2 not ready, -1 an index outside the count (a negative count skips the
// test), a stride shorter than the part or a failed read.
int read_record(int32_t index, int64_t count, int32_t table, int16_t stride, uint8_t* out, size_t part) {
  const TmqBusContext* c = ready();
  if (c == nullptr) return kBusNotReady;
  // The stride may be longer than the part, since trailing bytes are skipped: with table 1000 and
  // stride 100, record 3 is read at 1300. A shorter stride would decode bytes of the next record
  // as this one's.
  if (index < 0 || (count >= 0 && index >= count) || stride < static_cast<int64_t>(part)) return -1;
  return read_at(c, int64_t{table} + int64_t{index} * stride, out, part) ? 0 : -1;
}

// Takes the id from the first four bytes of a record, so it suits only tables that keep their id
// there. `id` is written only on success.
int id_of(int32_t index, int64_t count, int32_t table, int16_t stride, int32_t* id) {
  uint8_t b[4];
  if (id == nullptr) return -1;
  if (const int r = read_record(index, count, table, stride, b, sizeof b); r != 0) return r;
  *id = rd_i32(b);
  return 0;
}

// Binary search over an id index of `count` entries, one probe per read.
int find_index(int32_t id, int64_t count, int32_t table, int32_t* index) {
  const TmqBusContext* c = ready();
  if (c == nullptr) return kBusNotReady;
  if (index == nullptr) return -1;
  // The search keeps the half-open range [lo, hi) and relies on entries sorted by ascending signed
  // id. With 5 entries it probes 2 first; a smaller id leaves [0, 2) and probes 1. A count of 0
  // skips the loop.
  int64_t lo = 0, hi = count;
  while (lo < hi) {
    const int64_t mid = (lo + hi) / 2;
    uint8_t b[bus_id_entry::kSize];
    // A failed probe ends the search with the same -1 as an id that is not there, so callers can't
    // tell the two apart.
    if (!read_at(c, int64_t{table} + mid * static_cast<int64_t>(bus_id_entry::kSize), b, sizeof b)) return -1;
    const int32_t found = rd_i32(b + bus_id_entry::kId);
    if (found < id) {
      lo = mid + 1;
    } else if (found == id) {
      *index = rd_i16(b + bus_id_entry::kIndex);
      return 0;
    } else {
      // `mid` has been ruled out, and `hi` is exclusive, so `mid` itself is the new bound; the
      // range shrinks on each pass and the loop ends.
      hi = mid;
    }
  }
  return -1;
}

// A name table is `count` fixed-size entries followed by the name bytes. The entry gives an
// offset, counted from the end of the entries, and a length in bytes. A wrong `count` would
// therefore shift every name, not just loosen the index test.
int read_name(int32_t index, int64_t count, int32_t table, uint8_t* buffer, int32_t size) {
  const TmqBusContext* c = ready();
  if (c == nullptr) return kBusNotReady;
  if (buffer == nullptr || size < 1) return kBusBadList;
  if (index < 0 || index >= count) return -1;
  uint8_t e[bus_name_entry::kSize];
  if (!read_at(c, int64_t{table} + int64_t{index} * static_cast<int64_t>(bus_name_entry::kSize), e, sizeof e))
    return -1;
  const int32_t offset = rd_i32(e + bus_name_entry::kOffset), length = rd_i32(e + bus_name_entry::kLength);
  // The length must be tested before the minimum below, because a negative one would become a huge
  // size in the cast. A size of 1 has no room for the two-byte terminator.
  if (length < 0 || size < 2) return -1;
  // A long name is cut, not refused: a 40-byte name in a 20-byte buffer keeps 18 bytes at most,
  // and the last two are left for the terminator.
  const int32_t k = std::min({length, bus_name_entry::kMaxBytes, size - 2});
  const int64_t at = int64_t{table} + count * static_cast<int64_t>(bus_name_entry::kSize) + offset;
  if (!read_at(c, at, buffer, static_cast<size_t>(k))) return -1;
  // Two zero bytes make one zero UTF-16 unit. `k` is at most size - 2, so both land inside the
  // buffer.
  buffer[k] = buffer[k + 1] = 0;
  return 0;
}

// Reads `n` packed entries of `size` bytes in one go, then has `decode` turn each into an element
// of `out`. The elements are written only after the whole read has succeeded, so a failure leaves
// `out` and `count` as they were.
template <typename T, typename Decode>
int read_list(int64_t offset, int32_t n, size_t size, T* out, int32_t capacity, int32_t* count, Decode decode) {
  const TmqBusContext* c = ready();
  if (c == nullptr) return kBusNotReady;
  if (out == nullptr || capacity < 1) return kBusBadList;
  if (n < 0) return -1;
  // An empty list is a success that writes nothing, so callers should set their count to 0
  // beforehand or they will see its old value.
  if (n == 0) return 0;  // the count stays as it was
  // A list that does not fit is refused whole instead of being cut: 130 entries with a capacity of
  // 128 write nothing.
  if (n > capacity) return kBusBadList;
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * size);
  if (!read_at(c, offset, bytes.data(), bytes.size())) return -1;
  for (int32_t i = 0; i < n; ++i) decode(ByteSpan(bytes.data() + static_cast<size_t>(i) * size, size), &out[i]);
  if (count != nullptr) *count = n;
  return 0;
}

// Dereferences the context without a test, so it may be called only after tmq_bus_Ready() has
// returned true.
const TmqBusCityBlock& block() { return tmq_bus_Context()->block; }

}  // namespace

namespace {
// The next little-endian value of the open city file; -1 without one.
template <typename T>
int read_value(T* out, T (*decode)(const uint8_t*)) {
  // Needs only an open file, not a ready city, and reads from the current file position. Record
  // reads elsewhere here seek the same file, so they must not come between sequential values.
  const TmqBusContext* c = tmq_bus_Context();
  uint8_t b[sizeof(T)];
  if (c == nullptr || c->cityFile == nullptr || out == nullptr ||
      tmq_port_FileRead(b, 1, sizeof b, c->cityFile) != sizeof b)
    return -1;
  *out = decode(b);
  return 0;
}
}  // namespace

int tmq_bus_ReadInt16(int16_t* out) { return read_value(out, rd_i16); }

int tmq_bus_ReadInt32(int32_t* out) { return read_value(out, rd_i32); }

// The public readers test readiness before the output pointer, so without a city a null output
// still reports kBusNotReady.
int tmq_bus_ReadStop(int32_t index, TmqBusStopRecord* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return -1;
  const TmqBusCityBlock& k = block();
  uint8_t b[bus_stop::kSize];
  if (const int r = read_record(index, k.stopCount, k.stops, k.stopSize, b, sizeof b); r != 0) return r;
  namespace f = bus_stop;
  const ByteSpan s(b, sizeof b);
  out->id = s.i32(f::kId);
  out->kind = s.i16(f::kKind);
  // The stored byte is taken as signed and then limited to the array: 0xFF becomes -1 and ends as
  // 0, while a count above the maximum ends as the maximum. Loops up to the count thus stay inside
  // the record's arrays.
  out->linkedCount = static_cast<int8_t>(std::clamp<int>(static_cast<int8_t>(s.u8(f::kLinkedCount)), 0, f::kMaxLinked));
  out->platformCount =
      static_cast<int8_t>(std::clamp<int>(static_cast<int8_t>(s.u8(f::kPlatformCount)), 0, f::kMaxPlatforms));
  // All slots are decoded whatever the counts say; only the first `linkedCount` and
  // `platformCount` entries are meant to be used.
  for (int i = 0; i < f::kMaxLinked; ++i) out->linked[i] = s.u16(f::kLinked + 2 * i);
  for (int i = 0; i < f::kMaxPlatforms; ++i) out->platforms[i] = s.u16(f::kPlatforms + 2 * i);
  out->x = s.i32(f::kX);
  out->y = s.i32(f::kY);
  return 0;
}

int tmq_bus_ReadPlatform(int32_t index, TmqBusPlatformRecord* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return -1;
  const TmqBusCityBlock& k = block();
  uint8_t b[bus_platform::kSize];
  if (const int r = read_record(index, k.platformCount, k.platforms, k.platformSize, b, sizeof b); r != 0) return r;
  namespace f = bus_platform;
  const ByteSpan s(b, sizeof b);
  out->id = s.i32(f::kId);
  out->stop = s.u16(f::kStop);
  // Only the upper end is limited here. A negative stored count is passed on, and
  // tmq_bus_ReadIndexList refuses such a count.
  out->lineCount = std::min<int16_t>(s.i16(f::kLineCount), f::kMaxLines);
  out->value1 = s.i32(f::kValue1);
  out->value2 = s.i32(f::kValue2);
  out->lineList = s.i32(f::kLineList);
  return 0;
}

int tmq_bus_ReadLineAttr(int32_t index, TmqBusLineAttr* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return -1;
  const TmqBusCityBlock& k = block();
  // The raw bytes go straight into `out`, so a failed read may leave them partly changed while
  // `kind` and `hours` keep their old values.
  if (const int r = read_record(index, k.lineCount, k.lineAttrs, k.lineAttrSize, out->bytes, sizeof out->bytes); r != 0)
    return r;
  out->kind = rd_u16(out->bytes + bus_line_attr::kKind);
  out->hours = rd_i16(out->bytes + bus_line_attr::kHours);
  return 0;
}

int tmq_bus_ReadSegment(int32_t index, TmqBusSegmentRecord* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return -1;
  const TmqBusCityBlock& k = block();
  uint8_t b[bus_segment::kSize];
  if (const int r = read_record(index, k.segmentCount, k.segments, k.segmentSize, b, sizeof b); r != 0) return r;
  namespace f = bus_segment;
  const ByteSpan s(b, sizeof b);
  out->firstStop = s.u16(f::kFirstStop);
  out->secondStop = s.u16(f::kSecondStop);
  out->haltsFirst = s.u8(f::kHaltsFirst);
  out->haltsSecond = s.u8(f::kHaltsSecond);
  // Read as unsigned, so a shape may have up to 65535 points and the count handed to read_list is
  // never negative.
  out->pointCount = s.u16(f::kPointCount);
  out->pointOffset = s.i32(f::kPointOffset);
  return 0;
}

int tmq_bus_GetStopId(int32_t index, int32_t* id) {
  // The test can't be left to id_of: the block() arguments are evaluated before its body runs, and
  // they need a ready context.
  if (!tmq_bus_Ready()) return kBusNotReady;
  return id_of(index, block().stopCount, block().stops, block().stopSize, id);
}
int tmq_bus_GetPlatformId(int32_t index, int32_t* id) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  return id_of(index, block().platformCount, block().platforms, block().platformSize, id);
}
int tmq_bus_GetLineId(int32_t index, int32_t* id) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  return id_of(index, block().lineCount, block().lines, block().lineSize, id);
}

int tmq_bus_GetStopPosition(int32_t index, int32_t* x, int32_t* y) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (x == nullptr || y == nullptr) return -1;
  const TmqBusCityBlock& k = block();
  // The bounds are checked by hand because the read starts in the middle of a record, which
  // read_record can't do.
  if (index < 0 || index >= k.stopCount || k.stopSize < static_cast<int16_t>(bus_stop::kSize)) return -1;
  // One eight-byte read serves both coordinates, which works only while kY lies no more than four
  // bytes after kX.
  uint8_t b[8];
  if (!read_at(tmq_bus_Context(), int64_t{k.stops} + int64_t{index} * k.stopSize + bus_stop::kX, b, sizeof b))
    return -1;
  *x = rd_i32(b);
  *y = rd_i32(b + (bus_stop::kY - bus_stop::kX));
  return 0;
}

int tmq_bus_GetStopKind(int32_t index, int16_t* kind) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (kind == nullptr) return -1;
  const TmqBusCityBlock& k = block();
  // Reads only the front of the record, up to the end of the kind, so the stride need cover no
  // more than that.
  uint8_t b[bus_stop::kKind + 2];
  if (const int r = read_record(index, k.stopCount, k.stops, k.stopSize, b, sizeof b); r != 0) return r;
  *kind = rd_i16(b + bus_stop::kKind);
  return 0;
}

int tmq_bus_GetServiceHours(int32_t index, int32_t* first, int32_t* last) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (first == nullptr || last == nullptr) return -1;
  TmqBusLineAttr attr{};
  if (const int r = tmq_bus_ReadLineAttr(index, &attr); r != 0) return r;
  const TmqBusCityBlock& k = block();
  // Index 0 stands for the default hours, so record 0 of the hours table is never read through
  // here. A negative index goes on to read_record, which returns -1.
  if (attr.hours == 0) {
    *first = bus_hours::kDefaultFirst;
    *last = bus_hours::kDefaultLast;
    return 0;
  }
  uint8_t b[bus_hours::kSize];
  if (const int r = read_record(attr.hours, k.hoursCount, k.hours, k.hoursSize, b, sizeof b); r != 0) return r;
  *first = rd_u16(b + bus_hours::kFirst);
  *last = rd_u16(b + bus_hours::kLast);
  return 0;
}

int tmq_bus_ReadBlockBytes(int64_t offset, uint8_t* out, size_t length) {
  const TmqBusContext* c = ready();
  if (c == nullptr) return kBusNotReady;
  // A null output is accepted with length 0, where the call only tests that the offset can be
  // sought.
  if (out == nullptr && length > 0) return -1;
  return read_at(c, offset, out, length) ? 0 : -1;
}

int tmq_bus_ReadArea(int32_t index, TmqBusAreaRecord* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return -1;
  uint8_t b[bus_area::kSize];
  // The count of -1 switches off the upper index test, so the caller answers for the index being
  // inside the table; the place reader does the same.
  if (const int r = read_record(index, -1, block().areas, block().areaSize, b, sizeof b); r != 0) return r;
  out->value = rd_i16(b + bus_area::kValue);
  std::memcpy(out->text, b + bus_area::kText, sizeof out->text);
  for (int i = 0; i < 4; ++i) out->values[i] = rd_i32(b + bus_area::kValues + 4 * i);
  return 0;
}

int tmq_bus_ReadPlace(int32_t index, TmqBusPlaceRecord* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return -1;
  namespace f = bus_place;
  uint8_t b[f::kSize];
  if (const int r = read_record(index, -1, block().places, block().placeSize, b, sizeof b); r != 0) return r;
  out->area = rd_i16(b + f::kArea);
  out->index = rd_i16(b + f::kIndex);
  for (int i = 0; i < f::kNameUnits; ++i) out->name[i] = rd_u16(b + f::kName + 2 * i);
  // The terminator replaces the last stored unit, so a name that fills the whole field loses its
  // final unit but can be scanned as zero-terminated text.
  out->name[f::kNameUnits - 1] = 0;
  for (int i = 0; i < 4; ++i) out->values[i] = rd_i16(b + f::kValues + 2 * i);
  std::memcpy(out->text1, b + f::kText1, f::kText1Size);
  std::memcpy(out->text2, b + f::kText2, f::kText2Size);
  std::memcpy(out->text3, b + f::kText3, f::kText3Size);
  return 0;
}

int tmq_bus_GetLineSegmentRefs(int32_t line, TmqBusSegmentRef* out, int32_t capacity, int32_t* count,
                               int32_t* stopRefOffset) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr || capacity < 1) return kBusBadList;
  const TmqBusCityBlock& k = block();
  uint8_t b[bus_line::kSize];
  if (const int r = read_record(line, k.lineCount, k.lines, k.lineSize, b, sizeof b); r != 0) return r;
  // Set before the list is read, so it holds the line's value even if the list is empty, too long
  // or unreadable. It is a byte offset from the start of the stop reference table.
  if (stopRefOffset != nullptr) *stopRefOffset = rd_i32(b + bus_line::kStopRefOffset);
  const int64_t at = int64_t{k.segmentRefs} + rd_i32(b + bus_line::kSegmentRefOffset);
  // A line without segments returns 0 and leaves `count` untouched, as read_list does for any
  // empty list.
  return read_list(at, rd_i16(b + bus_line::kSegmentRefCount), bus_segment_ref::kSize, out, capacity, count,
                   [](ByteSpan s, TmqBusSegmentRef* r) {
                     r->segment = s.i32(bus_segment_ref::kSegment);
                     r->direction = s.i16(bus_segment_ref::kDirection);
                     r->reserved = 0;
                   });
}

int tmq_bus_GetLineStopRefs(int32_t line, TmqBusStopRef* out, int32_t capacity, int32_t* count) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr || capacity < 1) return kBusBadList;
  const TmqBusCityBlock& k = block();
  uint8_t b[bus_line::kSize];
  if (const int r = read_record(line, k.lineCount, k.lines, k.lineSize, b, sizeof b); r != 0) return r;
  // The stored offset counts bytes, not entries, so it is added to the table start without scaling
  // by the entry size.
  const int64_t at = int64_t{k.stopRefs} + rd_i32(b + bus_line::kStopRefOffset);
  return read_list(at, rd_i16(b + bus_line::kStopRefCount), bus_stop_ref::kSize, out, capacity, count,
                   [](ByteSpan s, TmqBusStopRef* r) {
                     namespace f = bus_stop_ref;
                     r->stop = s.u16(f::kStop);
                     r->platform = s.u16(f::kPlatform);
                     r->inService = s.u16(f::kInService);
                     r->ordinal = s.i16(f::kOrdinal);
                     r->distance = s.i32(f::kDistance);
                   });
}

int tmq_bus_ReadIndexList(int32_t byteOffset, uint16_t* out, int32_t count) {
  const TmqBusContext* c = ready();
  if (c == nullptr) return kBusNotReady;
  // A negative count gives kBusBadList here, whereas read_list answers -1 for one. Zero is allowed
  // and succeeds if the offset can be sought.
  if (out == nullptr || count < 0) return kBusBadList;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  if (!read_at(c, int64_t{c->block.indexLists} + byteOffset, bytes.data(), bytes.size())) return -1;
  for (int32_t i = 0; i < count; ++i) out[i] = rd_u16(bytes.data() + 2 * i);
  return 0;
}

int tmq_bus_GetSegmentPoints(int32_t segment, TmqBusPoint* out, int32_t capacity, int32_t* count) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr || capacity < 1) return kBusBadList;
  TmqBusSegmentRecord s{};
  // Two reads are needed: the segment record gives the count and byte offset of its points, then
  // the shape table gives the points. `capacity` must hold the whole shape, as nothing is cut.
  if (const int r = tmq_bus_ReadSegment(segment, &s); r != 0) return r;
  return read_list(int64_t{block().shapes} + s.pointOffset, s.pointCount, bus_segment::kPointSize, out, capacity,
                   count, [](ByteSpan b, TmqBusPoint* p) {
                     p->x = b.i32(bus_segment::kPointX);
                     p->y = b.i32(bus_segment::kPointY);
                   });
}

int tmq_bus_FindStopIndex(int32_t id, int32_t* index) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  // Goes from id to index through a separate sorted table, the reverse of tmq_bus_GetStopId. The
  // index found is what the record and name readers take.
  return find_index(id, block().stopCount, block().stopIds, index);
}
int tmq_bus_FindPlatformIndex(int32_t id, int32_t* index) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  return find_index(id, block().platformCount, block().platformIds, index);
}
int tmq_bus_FindLineIndex(int32_t id, int32_t* index) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  return find_index(id, block().lineCount, block().lineIds, index);
}

int tmq_bus_ReadStopName(int32_t index, uint8_t* buffer, int32_t size) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  // Names share the index of the stop records, so the stop count both limits the index and locates
  // the name bytes after the entries.
  return read_name(index, block().stopCount, block().stopNames, buffer, size);
}
int tmq_bus_ReadPlatformName(int32_t index, uint8_t* buffer, int32_t size) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  return read_name(index, block().platformCount, block().platformNames, buffer, size);
}
int tmq_bus_ReadLineName(int32_t index, uint8_t* buffer, int32_t size) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  return read_name(index, block().lineCount, block().lineNames, buffer, size);
}
