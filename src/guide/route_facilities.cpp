// Facilities along the route.
#include "guide/route_facilities.h"

#include <algorithm>
#include <cstring>

#include "core/routes.h"
#include "dal/base.h"
#include "dal/data_path.h"
#include "dal/road_network.h"
#include "guide/link_info.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kLocatePoints = 256;
constexpr int32_t kNodeLinks = 32;
constexpr int32_t kNodeNameChars = 15;
constexpr int32_t kExitTextBytes = 256;

bool level4(const TmqRouteLink& l) { return ((l.word2 >> 22) & 1) != 0; }
// Road-record attribute bits 6-7 of a link read by tmq_dal_read_link.
bool marked_road(const TmqLinkInfo& i) { return ((i.attr_a >> 6) & 3) != 0; }
int link_kind(const TmqLinkInfo& i) { return static_cast<int>(i.attr_a & 0xF); }

// chars is the room in dst including the terminator, so at most chars - 1 are copied and the
// result is terminated even when src is longer.
void copy_name(char16_t* dst, const char16_t* src, int32_t chars) {
  int32_t n = 0;
  while (n < chars - 1 && src[n] != 0) ++n;
  std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(char16_t));
  dst[n] = 0;
}

}  // namespace

// A link matches by its own cell and number or, when the given cell is of level 2, 4 or 5, by the
// number it has on that level. The second way also needs the link's cell to map to the given one
// at that level.
int tmq_gd_LinkIsRef(const TmqLinkInfo* link, uint32_t cellId, int32_t linkIndex) {
  if (link == nullptr) return 0;
  // A link of the given cell itself.
  if (static_cast<uint32_t>(link->cell_id) == cellId && link->link == linkIndex) return 1;
  const int level = tmq_dal_get_cell_level(static_cast<int32_t>(cellId));
  if (level != 2 && level != 4 && level != 5) return 0;
  if (tmq_hc_CellAtLevel(level, link->cell_id, nullptr) != static_cast<int32_t>(cellId)) return 0;
  const int16_t id = level == 2 ? link->level2_id : level == 4 ? link->level4_id : link->level5_id;
  return id == linkIndex ? 1 : 0;
}

// Answers null for every node, so the collector adds no name to kind 0 records.
char16_t* tmq_gd_ReadNodeNameAt(uint32_t, int32_t, char16_t* buffer, int32_t size) {
  // The road cells of this system's data sets carry no node name table.
  if (buffer != nullptr && size >= 2) buffer[0] = 0;
  return nullptr;
}

// Searches the route links in order, and within each the base links of its expansion, for the
// first one with this cell, number and direction. The outputs are written only on success.
int tmq_gd_LocateOnRouteLinks(uint32_t cellId, int32_t linkIndex, int direction, int32_t piece,
                              const TmqMapPoint* position, int32_t* segmentOut, int32_t* linkOut,
                              int32_t* distanceOut) {
  TmqGuideEngine* engine = tmq_gd_GetEngine();
  TmqGuideExpansion list;
  if (!tmq_gd_HasRoute(engine) || position == nullptr || !tmq_gd_GetExpansion(&list)) return -1;
  auto* points = static_cast<TmqMapPoint*>(tmq_dal_alloc(kLocatePoints * static_cast<int32_t>(sizeof(TmqMapPoint))));
  if (points == nullptr) return -1;
  const TmqRouteStore& store = *engine->route;
  int result = -1;
  // Index of the segment's first route link in the expansion, which numbers the links of all
  // segments in one run; it advances past skipped segments too.
  int32_t global = 0;
  for (int32_t s = 0; s < store.head.segmentCount && result != 0; ++s) {
    const TmqRouteSegment& seg = store.segments[static_cast<size_t>(s)];
    const int32_t n = tmq_rp_SegLinkCount(seg);
    for (int32_t k = 0; k < n && result != 0; ++k) {
      const int32_t g = global + k;
      if (tmq_rp_SegLegState(seg) != 0 || g >= list.linkCount) continue;
      const TmqShapeLinkEntry& l = list.links[g];
      for (int32_t e = l.firstRecord; e < l.firstRecord + l.recordCount && e < list.entryCount; ++e) {
        const TmqShapeRecord& r = list.entries[e];
        if (tmq_gd_EntryCell(r) != static_cast<int32_t>(cellId) || tmq_gd_EntryLink(r) != (linkIndex & 0xFFFF) ||
            tmq_gd_EntryAgainst(r) != (direction == 1 ? 1 : 0))
          continue;
        TmqLinkInfo info;
        int32_t count = kLocatePoints;
        // count goes in as the room in points and is used afterwards as the number of points. A
        // failed read gives up this route link only; the search goes on with the next.
        if (tmq_dal_read_link(linkIndex, static_cast<int32_t>(cellId), &info, 0, points, &count) != 0) break;
        int32_t p = piece;
        // A position on the last point has no piece after it, so it is assigned to the piece
        // before.
        if (p == count - 1) --p;
        double metres = info.length;
        if (p >= 0 && p + 1 < count) {
          // ahead runs from the position to the link's digitised end. Driven against the link, the
          // rest lies on the other side: with 100 m of length and 30 m ahead it is 70 m. A piece
          // out of range counts the whole link.
          double ahead = tmq_geo_MapDistance(position->x, position->y, points[p + 1].x, points[p + 1].y);
          for (int32_t i = p + 1; i + 1 < count; ++i)
            ahead += tmq_geo_MapDistance(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
          metres = direction == 1 ? info.length - ahead : ahead;
        }
        int32_t distance = static_cast<int32_t>(metres + 0.5);
        // The base links after the match belong to the same route link and are added whole; one
        // that cannot be read adds nothing.
        for (int32_t f = e + 1; f < l.firstRecord + l.recordCount && f < list.entryCount; ++f) {
          TmqLinkInfo next;
          if (tmq_dal_read_link(tmq_gd_EntryLink(list.entries[f]), tmq_gd_EntryCell(list.entries[f]), &next, 0, nullptr,
                                nullptr) == 0)
            distance += next.length;
        }
        *segmentOut = s, *linkOut = k, *distanceOut = distance;
        result = 0;
        break;
      }
    }
    global += n;
  }
  // Every path after a successful allocation comes through here, as the loops are left by result
  // and break and not by a return.
  tmq_dal_free(points);
  return result;
}

int32_t tmq_gd_CollectRouteFacilities(TmqGuideEngine* engine, uint32_t kinds, int32_t limit, int32_t segment,
                                      int32_t routeLink, int32_t distance, TmqRouteFacility* records,
                                      int32_t capacity) {
  if (!tmq_gd_HasRoute(engine) || records == nullptr || capacity <= 0) return 0;
  const TmqRouteStore& store = *engine->route;
  const int32_t segments = store.head.segmentCount;
  int32_t filled = 0;
  // Kept in 64 bits so that adding link lengths does not overflow; the record gets it limited to
  // INT32_MAX.
  int64_t running = distance;
  for (int32_t s = segment; s < segments; ++s) {
    const TmqRouteSegment& seg = store.segments[static_cast<size_t>(s)];
    const int32_t n = tmq_rp_SegLinkCount(seg);
    // A later segment's first link continues the last one's unless the
    // segment starts on a shape point.
    const int32_t from = s == segment ? routeLink : (seg.startsAtNode ? 0 : 1);
    for (int32_t k = from; k < n; ++k) {
      // The last route link ends at the destination, whose node is not listed.
      if (s == segments - 1 && k == n - 1) return filled;
      const TmqRouteLink& l = store.links[static_cast<size_t>(seg.firstLink + k)];
      // distance already reaches the end of the starting link, so its length must not be added
      // again.
      if (!(s == segment && k == routeLink)) running += tmq_rp_LinkLength(l);
      if (!level4(l) || limit < 0 || filled >= capacity) return filled;
      const int type = tmq_rp_LinkEndNodeType(l);
      int16_t kind = -1;
      if (type == 7 && (kinds & 1)) kind = 0;
      if (type == 5 && (kinds & 2)) kind = 1;
      if (type == 3 && (kinds & 2)) kind = 2;
      if (kind < 0) continue;
      TmqRouteFacility& f = records[filled++];
      f.kind = kind;
      f.distance = static_cast<int32_t>(std::min<int64_t>(running, INT32_MAX));
      f.segment = static_cast<int16_t>(s);
      f.routeLink = static_cast<int16_t>(k);
      f.cellId = l.cellId;
      f.linkIndex = l.linkIndex;
      char16_t road[kFacilityNameChars] = {};
      tmq_gd_GetLinkName(l.cellId, l.linkIndex, road, sizeof road);
      copy_name(f.roadName, road, kFacilityNameChars);
      if (kind == 0) {
        char16_t name[kNodeNameChars + 1] = {};
        if (tmq_gd_ReadNodeNameAt(l.cellId, l.nodeIndex, name, sizeof name) != nullptr) {
          copy_name(f.names[0], name, kNodeNameChars + 1);
          f.nameCount = 1;
        }
        continue;
      }
      // The road that leaves the route at the node names the facility.
      TmqLinkRef refs[kNodeLinks];
      int32_t count = 0;
      // A failed call is still used when the table is full with 32 links. Otherwise the record,
      // already counted, stays without a name.
      if (tmq_dal_get_connected_links(static_cast<int32_t>(l.cellId), l.nodeIndex, kNodeLinks, &count, refs) != 0 &&
          count < kNodeLinks)
        continue;
      const TmqRouteLink* next = nullptr;
      if (k + 1 < n) {
        next = &store.links[static_cast<size_t>(seg.firstLink + k + 1)];
      } else if (s + 1 < segments) {
        const TmqRouteSegment& ns = store.segments[static_cast<size_t>(s + 1)];
        // The first link of a segment that does not start at a node continues the current one, so
        // the following road is its second link, if it has one.
        const int32_t at = ns.startsAtNode ? 0 : (tmq_rp_SegLinkCount(ns) >= 2 ? 1 : -1);
        if (at >= 0) next = &store.links[static_cast<size_t>(ns.firstLink + at)];
      }
      bool found_route = false, found_other = false;
      for (int32_t i = 0; i < count && !(found_route && found_other); ++i) {
        TmqLinkInfo info;
        const int32_t cell = refs[i].cell_id, link = tmq_link_ref_link(refs[i]);
        if (tmq_dal_read_link(link, cell, &info, 0, nullptr, nullptr) != 0) continue;
        if (tmq_gd_LinkIsRef(&info, l.cellId, l.linkIndex)) {
          found_route = true;
          continue;
        }
        if (found_other) continue;
        // Kind 1 takes a link of kind 5 or one without the road mark. Kind 2 takes any link but
        // the route's own next one.
        if (kind == 1 && !(link_kind(info) == 5 || !marked_road(info))) continue;
        if (kind == 2 && next != nullptr && tmq_gd_LinkIsRef(&info, next->cellId, next->linkIndex)) continue;
        // Set before the text is read: the first suitable link decides, and if it has no text the
        // record gets no name.
        found_other = true;
        char16_t text[kExitTextBytes / 2];
        if (tmq_gd_ReadLinkText(static_cast<uint32_t>(cell), link, 0, text, kExitTextBytes) == 0 && text[0] != 0) {
          copy_name(f.names[0], text, kFacilityNameChars);
          f.nameCount = 1;
        }
      }
    }
  }
  return filled;
}

int32_t tmq_gd_ListRouteFacilities(uint32_t kinds, int32_t limit, TmqRouteFacility* records, int32_t capacity) {
  TmqGuideEngine* engine = tmq_gd_GetEngine();
  if (!tmq_gd_HasRoute(engine) || engine->matched == nullptr || records == nullptr || capacity <= 0) return 0;
  const TmqLocOutput& v = engine->matched->output;
  if (((v.status & kOutKindMask) >> kOutKindShift) != 1) return 0;
  TmqLinkInfo info;
  if (tmq_dal_read_link(v.linkId, v.cellId, &info, 0, nullptr, nullptr) != 0 || !marked_road(info)) return 0;
  // Cleared only after the vehicle is found on a marked road; earlier returns leave the records
  // untouched. The collector depends on it, as it sets nameCount only where a name is found.
  for (int32_t i = 0; i < capacity; ++i) records[i] = TmqRouteFacility{};
  int32_t segment = 0, link = 0, distance = 0;
  const TmqMapPoint position{v.x, v.y};
  const int direction = (v.status & kOutAlongLink) ? 0 : 1;
  if (tmq_gd_LocateOnRouteLinks(static_cast<uint32_t>(v.cellId), v.linkId, direction, v.segment, &position, &segment,
                                &link, &distance) != 0)
    return 0;
  return tmq_gd_CollectRouteFacilities(engine, kinds, limit, segment, link, distance, records, capacity);
}
