// Transit queries by id: stops, platforms, lines, segments, their names and
// shapes, the lines at a stop or platform, and a line's path between stops.
#include "poi/transit/bus_queries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/byte_io.h"

namespace {

// Answers lookups by public id against the loaded city's tables. A typical call checks
// tmq_bus_Ready and its output pointer, turns the id into a table index, reads the record by
// index, and turns the indexes inside it back into ids for the caller. The helpers that work on
// indexes, such as tmq_bus_FillStopInfo and tmq_bus_GetPlatformLineIndexes, also serve the name
// search, the near-stop search and the planner. Functions returning int mostly report an error
// code, while those returning int16_t report a count, with 0 also standing for failure.
constexpr int32_t kNameBytes = 128;
using NameReader = int (*)(int32_t, uint8_t*, int32_t);

// Names are stored as little-endian UTF-16; `units` includes the final 0.
int read_name_units(NameReader read, int32_t index, char16_t* out, int32_t units) {
  uint8_t b[kNameBytes] = {};
  // At most 128 bytes, or 64 units, are read. The loop below fills any units beyond that with 0,
  // and the last unit is always set to 0, so a name that fills the array loses its final
  // character. units must be at least 1.
  const int32_t size = std::min(units * 2, kNameBytes);
  if (const int r = read(index, b, size); r != 0) return r;
  for (int32_t i = 0; i < units; ++i) out[i] = i * 2 + 1 < size ? rd_u16(b + 2 * i) : 0;
  out[units - 1] = 0;
  return 0;
}

// The path shared by the three name getters, which differ in their reader and id lookup. size
// counts bytes, not characters, and the name is handed over as stored, in little-endian UTF-16.
int copy_name(NameReader read, int (*find)(int32_t, int32_t*), int32_t id, uint8_t* buffer, int32_t size) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (buffer == nullptr || size < 2) return kBusBadList;
  int32_t index = 0;
  if (find(id, &index) != 0) return -1;
  uint8_t b[kNameBytes] = {};
  if (const int r = read(index, b, kNameBytes); r != 0) return r;
  const int32_t n = std::min(size, kNameBytes);
  std::memcpy(buffer, b, static_cast<size_t>(n));
  // The last two bytes become the terminator: a 40-byte buffer holds at most 19 units of name. In
  // a buffer over 128 bytes, the part beyond is not touched.
  buffer[n - 1] = buffer[n - 2] = 0;
  return 0;
}

// The kind is passed in because it belongs to the platform's stop. The name field is not set here;
// callers that need it read it separately.
int fill_platform(int32_t index, int16_t kind, TmqBusPlatformInfo* out) {
  TmqBusPlatformRecord p{};
  if (const int r = tmq_bus_ReadPlatform(index, &p); r != 0) return r;
  out->id = p.id;
  out->value1 = p.value1;
  out->value2 = p.value2;
  out->kind = kind;
  return 0;
}

}  // namespace

// out must have room for kBusRefsPerLine entries whatever the platform's real number of lines, as
// there is no capacity argument. A longer list is cut at that size without an error, and *count is
// 0 after a failure.
int tmq_bus_GetPlatformLineIndexes(int32_t platform, int16_t* out, int32_t* count) {
  TmqBusPlatformRecord p{};
  *count = 0;
  if (const int r = tmq_bus_ReadPlatform(platform, &p); r != 0) return r;
  const int32_t n = std::clamp<int32_t>(p.lineCount, 0, kBusRefsPerLine);
  uint16_t lines[kBusRefsPerLine];
  if (n > 0)
    if (const int r = tmq_bus_ReadIndexList(p.lineList, lines, n); r != 0) return r;
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(lines[i]);
  *count = n;
  return 0;
}

namespace {

// The stop references of a line, at most 128 (longer lists fail).
int line_stop_refs(int32_t line, std::vector<TmqBusStopRef>* refs) {
  // The vector is opened to full size so that the reader can write straight into it, then cut to
  // the number of entries received.
  refs->assign(kBusRefsPerLine, TmqBusStopRef{});
  int32_t n = 0;
  if (const int r = tmq_bus_GetLineStopRefs(line, refs->data(), kBusRefsPerLine, &n); r != 0) return r;
  refs->resize(static_cast<size_t>(n));
  return 0;
}

int line_segment_refs(int32_t line, std::vector<TmqBusSegmentRef>* refs) {
  refs->assign(kBusDetailSegments, TmqBusSegmentRef{});
  int32_t n = 0;
  if (const int r = tmq_bus_GetLineSegmentRefs(line, refs->data(), kBusDetailSegments, &n, nullptr); r != 0) return r;
  refs->resize(static_cast<size_t>(n));
  return 0;
}

void reverse_points(TmqBusPoint* p, int32_t n) { std::reverse(p, p + n); }

}  // namespace

// Fills everything but the names, for callers that already hold an index. A linked stop whose id
// cannot be read fails the call, while an unreadable platform is left out.
int tmq_bus_FillStopInfo(int32_t index, TmqBusStopInfo* out) {
  TmqBusStopRecord s{};
  if (const int r = tmq_bus_ReadStop(index, &s); r != 0) return r;
  out->id = s.id;
  out->kind = s.kind;
  out->x = s.x;
  out->y = s.y;
  out->linkedCount = 0;
  for (int i = 0; i < s.linkedCount; ++i) {
    if (const int r = tmq_bus_GetStopId(s.linked[i], &out->linked[i]); r != 0) return r;
    // The count rises with each id stored, so it matches the filled part of linked even if a later
    // lookup fails.
    out->linkedCount = static_cast<int8_t>(i + 1);
  }
  out->platformCount = 0;
  // The write position is the count itself, so the slot of a failed platform is used again by the
  // next one and the array has no gaps.
  for (int i = 0; i < s.platformCount; ++i)
    if (fill_platform(s.platforms[i], s.kind, &out->platforms[out->platformCount]) == 0) ++out->platformCount;
  return 0;
}

int tmq_bus_GetStop(int32_t id, TmqBusStopInfo* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return kBusBadList;
  int32_t index = 0;
  if (tmq_bus_FindStopIndex(id, &index) != 0) return -1;
  return tmq_bus_FillStopInfo(index, out);
}

int tmq_bus_GetStopName(int32_t id, uint8_t* buffer, int32_t size) {
  return copy_name(tmq_bus_ReadStopName, tmq_bus_FindStopIndex, id, buffer, size);
}
int tmq_bus_GetPlatformName(int32_t id, uint8_t* buffer, int32_t size) {
  return copy_name(tmq_bus_ReadPlatformName, tmq_bus_FindPlatformIndex, id, buffer, size);
}
int tmq_bus_GetLineName(int32_t id, uint8_t* buffer, int32_t size) {
  return copy_name(tmq_bus_ReadLineName, tmq_bus_FindLineIndex, id, buffer, size);
}

int tmq_bus_GetPlatform(int32_t id, TmqBusPlatformInfo* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return kBusBadList;
  int32_t index = 0;
  if (tmq_bus_FindPlatformIndex(id, &index) != 0) return -1;
  TmqBusPlatformRecord p{};
  if (const int r = tmq_bus_ReadPlatform(index, &p); r != 0) return r;
  if (p.lineCount <= 0) return -1;  // no line calls here
  int16_t kind = 0;
  // The platform record carries no kind that is used here, so the kind is fetched from the stop it
  // belongs to.
  if (const int r = tmq_bus_GetStopKind(p.stop, &kind); r != 0) return r;
  return fill_platform(index, kind, out);
}

int tmq_bus_GetLineServiceHours(int32_t id, int16_t* first, int16_t* last) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (first == nullptr || last == nullptr) return kBusBadList;
  int32_t index = 0, f = 0, l = 0;
  if (tmq_bus_FindLineIndex(id, &index) != 0) return -1;
  // Both hours go into locals first, so the caller's values change only when the lookup and the
  // read have succeeded.
  if (const int r = tmq_bus_GetServiceHours(index, &f, &l); r != 0) return r;
  *first = static_cast<int16_t>(f);
  *last = static_cast<int16_t>(l);
  return 0;
}

int tmq_bus_GetSegment(int32_t index, TmqBusSegmentInfo* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return kBusBadList;
  TmqBusSegmentRecord s{};
  if (const int r = tmq_bus_ReadSegment(index, &s); r != 0) return r;
  *out = {index, s.haltsFirst, s.haltsSecond, s.firstStop, s.secondStop};
  return 0;
}

// Works on indexes and returns the number of lines, or an error code in its place. A kind of 0
// accepts any stop; another kind that does not match gives 0 lines. Lines appear in the order in
// which they are first met.
int tmq_bus_CollectStopLines(int32_t stop, int16_t kind, int16_t* out, int32_t capacity) {
  TmqBusStopRecord s{};
  if (const int r = tmq_bus_ReadStop(stop, &s); r != 0) return r;
  if (kind != 0 && kind != s.kind) return 0;
  int32_t n = 0;
  for (int i = 0; i < s.platformCount && n < capacity; ++i) {
    int16_t lines[kBusRefsPerLine];
    int32_t count = 0;
    if (const int r = tmq_bus_GetPlatformLineIndexes(s.platforms[i], lines, &count); r != 0) return r;
    for (int32_t j = 0; j < count && n < capacity; ++j)
      if (std::find(out, out + n, lines[j]) == out + n) out[n++] = lines[j];
  }
  return n;
}

int16_t tmq_bus_GetStopLines(int32_t id, TmqBusLineItem* out, int32_t capacity) {
  int32_t index = 0;
  if (!tmq_bus_Ready() || out == nullptr || capacity < 1 || tmq_bus_FindStopIndex(id, &index) != 0) return 0;
  TmqBusStopRecord s{};
  if (tmq_bus_ReadStop(index, &s) != 0) return 0;
  std::vector<int16_t> lines(kBusLinesPerStop);
  int32_t written = 0;
  // Appends the lines of one stop whose ids are not written yet.
  auto add_stop = [&](int32_t stop, bool first) {
    // Kind 0 applies no filter. The lines vector is reused for each stop, so its contents must be
    // copied to out before the next call.
    const int n = tmq_bus_CollectStopLines(stop, 0, lines.data(), kBusLinesPerStop);
    if (n < 0) return false;
    for (int i = 0; i < n && written < capacity; ++i) {
      TmqBusLineItem item{};
      TmqBusLineAttr attr{};
      if (tmq_bus_GetLineId(lines[i], &item.id) != 0 || tmq_bus_ReadLineAttr(lines[i], &attr) != 0) return false;
      item.kind = static_cast<int16_t>(attr.kind);
      // The first stop's lines are already distinct, so the check starts with the linked stops. It
      // compares ids against everything written so far.
      if (!first && std::any_of(out, out + written, [&](const TmqBusLineItem& o) { return o.id == item.id; })) continue;
      out[written++] = item;
    }
    return true;
  };
  // A failure at the first stop or at a linked one ends the work, but the items already written
  // are still returned.
  if (!add_stop(index, true)) return static_cast<int16_t>(written);
  for (int i = 0; i < s.linkedCount && written < capacity; ++i)
    if (!add_stop(s.linked[i], false)) break;
  return static_cast<int16_t>(written);
}

int16_t tmq_bus_GetPlatformLines(int32_t id, TmqBusLineItem* out, int32_t capacity) {
  int32_t index = 0;
  if (!tmq_bus_Ready() || out == nullptr || capacity < 1 || tmq_bus_FindPlatformIndex(id, &index) != 0) return 0;
  // Clears every slot up to capacity, so the array must really be that long. The loop below sets
  // id and name; kind stays at its cleared value.
  std::fill(out, out + capacity, TmqBusLineItem{});
  int16_t lines[kBusRefsPerLine];
  int32_t count = 0;
  if (tmq_bus_GetPlatformLineIndexes(index, lines, &count) != 0) return 0;
  const int32_t n = std::min(count, capacity);
  for (int32_t i = 0; i < n; ++i) {
    if (tmq_bus_GetLineId(lines[i], &out[i].id) != 0) break;
    read_name_units(tmq_bus_ReadLineName, lines[i], out[i].name, 40);
  }
  return static_cast<int16_t>(n);
}

int tmq_bus_GetLineDetail(int32_t id, TmqBusLineDetail* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return kBusBadList;
  int32_t line = 0;
  if (tmq_bus_FindLineIndex(id, &line) != 0) return -1;
  // Cleared only after the id is found, so an unknown id leaves the caller's data alone. After
  // that an error can leave the detail partly filled.
  std::memset(out, 0, sizeof *out);
  TmqBusLineAttr attr{};
  if (const int r = tmq_bus_ReadLineAttr(line, &attr); r != 0) return r;
  std::memcpy(out->attr, attr.bytes, sizeof out->attr);
  int32_t segments = 0;
  if (const int r = tmq_bus_GetLineSegmentRefs(line, out->segments, kBusDetailSegments, &segments, nullptr); r != 0)
    return r;
  // A line without segments has no course to show and is reported like an unknown id.
  if (segments == 0) return -1;
  out->segmentCount = static_cast<int16_t>(segments);
  std::vector<TmqBusStopRef> refs;
  if (const int r = line_stop_refs(line, &refs); r != 0) return r;
  int n = 0;
  for (const TmqBusStopRef& ref : refs) {
    // References that are not in service do not take a slot, so positions in out->stops can differ
    // from positions in refs.
    if (!ref.inService) continue;
    if (const int r = tmq_bus_FillStopInfo(ref.stop, &out->stops[n]); r != 0) return r;
    // A stop of kind -1 or -2 is written but not counted, and the next stop overwrites it. n must
    // therefore advance after the fill, not before.
    if (out->stops[n].kind != -1 && out->stops[n].kind != -2) ++n;
  }
  out->stopCount = static_cast<int16_t>(n);
  for (int i = 0; i < n; ++i) {
    TmqBusStopInfo& s = out->stops[i];
    int32_t index = 0;
    // The stop info holds ids, not table indexes, so each id is looked up again to read its name.
    // An unreadable name fails the whole call here.
    if (const int r = tmq_bus_FindStopIndex(s.id, &index); r != 0) return r;
    if (const int r = read_name_units(tmq_bus_ReadStopName, index, s.name, 32); r != 0) return r;
    for (int k = 0; k < s.platformCount; ++k) {
      if (const int r = tmq_bus_FindPlatformIndex(s.platforms[k].id, &index); r != 0) return r;
      if (const int r = read_name_units(tmq_bus_ReadPlatformName, index, s.platforms[k].name, 32); r != 0) return r;
    }
  }
  return 0;
}

int tmq_bus_GetLinePlatforms(int32_t id, TmqBusPlatformInfo* out, int32_t capacity, int16_t* count) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr || count == nullptr || capacity < 1) return kBusBadList;
  int32_t line = 0;
  if (tmq_bus_FindLineIndex(id, &line) != 0) return -1;
  std::vector<TmqBusStopRef> refs;
  if (const int r = line_stop_refs(line, &refs); r != 0) return r;
  TmqBusLineAttr attr{};
  if (const int r = tmq_bus_ReadLineAttr(line, &attr); r != 0) return r;
  int32_t n = 0;
  // Kind 2 lines list all platforms of a stop, whichever the line uses; other lines list the one
  // platform named in each stop reference.
  if (attr.kind == 2) {
    // Stations: every platform of each stop in turn.
    TmqBusStopInfo stop{};
    for (const TmqBusStopRef& ref : refs) {
      if (n >= capacity) break;
      if (!ref.inService || tmq_bus_FillStopInfo(ref.stop, &stop) != 0) continue;
      for (int k = 0; k < stop.platformCount && n < capacity; ++k) out[n++] = stop.platforms[k];
    }
  } else {
    const size_t m = std::min(refs.size(), static_cast<size_t>(capacity));
    for (size_t i = 0; i < m; ++i) {
      if (!refs[i].inService) continue;
      int32_t platformId = 0;
      if (tmq_bus_GetPlatformId(refs[i].platform, &platformId) != 0) continue;
      // tmq_bus_GetPlatform also refuses a platform that no line calls at. n moves only on
      // success, so a refused platform leaves no gap.
      if (tmq_bus_GetPlatform(platformId, &out[n]) == 0) ++n;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t index = 0;
    if (tmq_bus_FindPlatformIndex(out[i].id, &index) == 0)
      read_name_units(tmq_bus_ReadPlatformName, index, out[i].name, 32);
  }
  *count = static_cast<int16_t>(n);
  return 0;
}

// Points are stored in one direction per segment; a reference with direction 0 runs against it, so
// the points are reversed to follow the line's travel.
int16_t tmq_bus_GetSegmentShape(const TmqBusSegmentRef* ref, TmqBusPoint* out, int32_t capacity) {
  if (!tmq_bus_Ready() || ref == nullptr || out == nullptr || capacity < 1) return 0;
  int32_t n = 0;
  if (tmq_bus_GetSegmentPoints(ref->segment, out, capacity, &n) != 0) return 0;
  if (ref->direction == 0) reverse_points(out, n);
  return static_cast<int16_t>(n);
}

// Builds the path in three stages: find the segments that leave the origin and reach the
// destination, choose the range between them, and join the points of that range. from and to are
// stop ids, and 0 is returned when no path is found.
int16_t tmq_bus_GetLinePathBetween(int32_t id, int32_t from, int32_t to, TmqBusPoint* out, int32_t capacity) {
  int32_t line = 0, origin = 0, destination = 0;
  if (!tmq_bus_Ready() || out == nullptr || capacity < 1 || tmq_bus_FindLineIndex(id, &line) != 0) return 0;
  std::vector<TmqBusSegmentRef> refs;
  if (line_segment_refs(line, &refs) != 0 || refs.empty()) return 0;
  const int32_t n = static_cast<int32_t>(refs.size());
  std::vector<TmqBusSegmentRecord> segs(refs.size());
  for (int32_t i = 0; i < n; ++i)
    if (tmq_bus_ReadSegment(refs[i].segment, &segs[i]) != 0) return 0;
  const TmqBusSegmentRecord& head = segs.front();
  const TmqBusSegmentRecord& tail = segs.back();
  // Direction 0 swaps the ends of a segment, so the line's first stop is then the second stop of
  // its first segment. A line whose two ends coincide is treated as a loop.
  const int32_t firstStop = refs.front().direction == 0 ? head.secondStop : head.firstStop;
  const int32_t lastStop = refs.back().direction == 0 ? tail.firstStop : tail.secondStop;
  const bool circular = firstStop == lastStop;
  if (tmq_bus_FindStopIndex(from, &origin) != 0 || tmq_bus_FindStopIndex(to, &destination) != 0) return 0;
  // A ride back to the same stop makes sense only on a loop.
  if (origin == destination && !circular) return 0;
  int32_t startA = -1, startB = -1, endA = -1, endB = -1;
  for (int32_t i = 0; i < n; ++i) {
    const bool forward = refs[i].direction != 0;
    const TmqBusSegmentRecord& s = segs[i];
    // a is the stop where travel enters the segment and b the one where it leaves. A stop
    // qualifies as an end of the path only if its halt flag on this segment is 1, so passing
    // through is not enough.
    const int32_t a = forward ? s.firstStop : s.secondStop, b = forward ? s.secondStop : s.firstStop;
    const bool haltA = (forward ? s.haltsFirst : s.haltsSecond) == 1;
    const bool haltB = (forward ? s.haltsSecond : s.haltsFirst) == 1;
    // startA keeps the first departure from the origin and startB the latest of any further ones,
    // for lines that pass a stop more than once.
    if (a == origin && haltA) {
      if (startA < 0)
        startA = i;
      else
        startB = i;
    }
    if (b == destination && haltB) {
      if (endA < 0)
        endA = i;
      else if (!forward)
        endB = i;
    }
  }
  if (startA < 0 || endA < 0) return 0;
  int32_t start = startA, end = endA;
  // A later departure or arrival is used when the first pair lies in the wrong order. With startA
  // 5, endA 2, endB 8 and no startB, the start stays 5 and the end moves to 8.
  if (startB >= 0 && startA > endA) start = startB;
  if (endB >= 0 && endA < start) end = endB;
  std::vector<int32_t> range;
  // A start behind the end is possible only by running through the loop's joint: with 10 segments,
  // start 8 and end 1, the range is 8, 9, 0, 1.
  if (start > end) {
    if (!circular) return 0;
    for (int32_t i = start; i < n; ++i) range.push_back(i);
    for (int32_t i = 0; i <= end; ++i) range.push_back(i);
  } else {
    for (int32_t i = start; i <= end; ++i) range.push_back(i);
  }
  int32_t written = 0;
  for (size_t k = 0; k < range.size(); ++k) {
    const int32_t i = range[k];
    int32_t got = 0;
    // Each segment is written straight after the points so far, with only the remaining room
    // offered. A segment that cannot be read is skipped, and the path continues with the next one.
    if (tmq_bus_GetSegmentPoints(refs[i].segment, out + written, capacity - written, &got) != 0) continue;
    if (refs[i].direction == 0 && got >= 2) reverse_points(out + written, got);
    written += got;
    // Checked before the shared point is taken back: two segments of 5 and 4 points give 5 - 1 + 4
    // = 8, and the last segment keeps its end point.
    if (written >= capacity) return static_cast<int16_t>(written);
    if (k + 1 < range.size() && got > 0) --written;  // the next segment repeats it
  }
  return static_cast<int16_t>(written);
}

int tmq_bus_GetArea(int16_t index, TmqBusArea* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return kBusBadList;
  if (index < 0) return -1;
  TmqBusAreaRecord a{};
  if (const int r = tmq_bus_ReadArea(index, &a); r != 0) return r;
  out->index = index;
  out->value = a.value;
  // The copy length comes from the destination field, so the field in the record must be at least
  // as large. The same holds for the copies in tmq_bus_GetPlace.
  std::memcpy(out->text, a.text, sizeof out->text);
  std::memcpy(out->values, a.values, sizeof out->values);
  return 0;
}

int tmq_bus_GetPlace(const TmqBusPlaceRef* ref, TmqBusPlace* out) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr) return kBusBadList;
  if (ref == nullptr) return -1;
  TmqBusPlaceRecord p{};
  // The record is chosen by ref->place alone; the area in the reference is not compared with it.
  if (const int r = tmq_bus_ReadPlace(ref->place, &p); r != 0) return r;
  std::memcpy(out->name, p.name, sizeof out->name);
  std::memcpy(out->values, p.values, sizeof out->values);
  std::memcpy(out->text1, p.text1, sizeof out->text1);
  std::memcpy(out->text2, p.text2, sizeof out->text2);
  std::memcpy(out->text3, p.text3, sizeof out->text3);
  return 0;
}

// Gives the other transit sources the same name decoding, with the reader chosen by the caller, so
// stop and line names end and are cut in the same way everywhere.
int tmq_bus_ReadNameUnits(int (*read)(int32_t, uint8_t*, int32_t), int32_t index, char16_t* out, int32_t units) {
  return read_name_units(read, index, out, units);
}
