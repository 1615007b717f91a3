// Reading road links for guidance.
#include "guide/link_info.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/routes.h"
#include "dal/data_path.h"
#include "dal/road_network.h"
#include "util/geodesy.h"

namespace {

// Bits of the link's network entry (its attribute record).
constexpr uint32_t kRecordGroupsSpecial[] = {167, 168, 169, 170, 172, 173, 174, 175, 176, 177, 178, 179, 180};

// Converts 1/64 degrees to whole degrees by way of tenths, rounding halves up for headings from
// zero upwards: 5792 (90.5) gives 91. The result is not wrapped, so 23008 (359.5) gives 360.
int16_t whole_degrees(int16_t raw64) { return static_cast<int16_t>((raw64 * 10 / 64 + 5) / 10); }

// Positions count from 1. The result can be null, so callers test it before reading a field.
const uint8_t* record_at(const TmqRoadCell& r, int32_t position) {
  return tmq_dal_span_in(r.road_block, r.road_size, r.records, int64_t{position - 1} * road_rec::kSize,
                         road_rec::kSize);
}

// Unlike record positions, point indices count from 0. On failure x and y keep their old values.
bool decode_shape_point(const TmqDalCell& cell, const TmqRoadCell& r, int32_t index, int32_t* x, int32_t* y) {
  const uint8_t* p =
      tmq_dal_span_in(r.road_block, r.road_size, r.points, int64_t{index} * shape_point::kSize, shape_point::kSize);
  if (p == nullptr) return false;
  tmq_dal_decode_point(&cell, shape_point::x(p), shape_point::y(p), x, y);
  return true;
}

// Packs a class into bits 0 and 1 and a value into bits 2 to 5. A value field of 9 becomes value 1
// of class 1, giving 5; a record in one of the listed groups becomes value 1 of class 2, giving 6.
// The group is looked up only when neither earlier case applies, and without a match the raw value
// stays with class 0.
uint32_t special_road(uint32_t cellId, int32_t position, uint32_t w1, uint32_t w2) {
  uint32_t value = (w2 >> 12) & 0xF, cls = 0;
  if ((w1 & 0xF) == 4 && ((w2 >> 4) & 0xF) == 2) {
    value = 1, cls = 1;
  } else if (value >= 8 && value <= 10) {
    value -= 8, cls = 1;
  } else {
    const int32_t group = tmq_dal_get_record_group_id(static_cast<int32_t>(cellId), position);
    for (uint32_t g : kRecordGroupsSpecial)
      if (group == static_cast<int32_t>(g)) value = 1, cls = 2;
  }
  return cls | ((value & 0xF) << 2);
}

// Fetches the road cell of a link: 0; -1 for a cell without data or a link
// outside 1..link count; the fetch status.
int hold_link_cell(uint32_t cellId, int32_t linkIndex, TmqDalHeldCell* f, TmqRoadCell* r) {
  // The caller supplies the held cell because `r`, and the pointers later taken from it, are used
  // after this function returns.
  const int st = f->get(static_cast<int32_t>(cellId), 6);
  if (st != 0) return st;
  if (f->cell.data == nullptr || !tmq_dal_road_cell(&f->cell, r) || linkIndex < 1 || linkIndex > r->link_count)
    return -1;
  return 0;
}

}  // namespace

// Finds the one-based position of a link's display record. The position equal to the link number
// is tried first; if the record there names another link, all positions are scanned. A caller must
// use the returned position, not the link number, to address the record.
int32_t tmq_gd_LinkRecordIndex(const TmqRoadCell* cell, int32_t linkIndex) {
  if (cell == nullptr) return -1;
  if (linkIndex >= 1 && linkIndex <= cell->link_count) {
    const uint8_t* direct = record_at(*cell, linkIndex);
    if (direct != nullptr && road_rec::link(direct) == linkIndex) return linkIndex;
  }
  for (int32_t p = 1; p <= cell->link_count; ++p) {
    const uint8_t* rec = record_at(*cell, p);
    if (rec != nullptr && road_rec::link(rec) == linkIndex) return p;
  }
  return -1;
}

int tmq_gd_ReadLinkInfo(uint32_t cellId, int32_t linkIndex, TmqGuideLinkInfo* info) {
  if (info == nullptr) return -1;
  TmqDalHeldCell f;
  TmqRoadCell r;
  if (const int st = hold_link_cell(cellId, linkIndex, &f, &r); st != 0) return st;
  const uint8_t* net = tmq_dal_link_net(&r, linkIndex);
  TmqLinkTopo topo{};
  if (net == nullptr || !tmq_dal_link_topo(&r, linkIndex, &topo)) return -1;
  // Cleared only once the network entry and topology have been read, so an earlier failure leaves
  // the caller's struct as it was.
  std::memset(info, 0, sizeof *info);
  info->cellId = cellId;
  info->startNode = topo.start_node;
  info->endNode = topo.end_node;
  info->startHeading = whole_degrees(topo.start_heading);
  info->endHeading = whole_degrees(topo.end_heading);
  info->level2Index = topo.level2_id;
  info->level4Index = topo.level4_id;
  info->level5Index = topo.level5_id;
  info->roadId = static_cast<uint32_t>(topo.road_id);
  tmq_dal_get_link_extra(&f.cell, linkIndex, &info->extra1, &info->extra2);
  // Topology flag bits 12 and 13 move to bits 2 and 6 of wordC; the lines below add the remaining
  // fields with OR.
  info->wordC = (((topo.flags >> 12) & 1u) << 2) | (((topo.flags >> 13) & 1u) << 6);
  const uint32_t w0 = net_entry::word0(net), w1 = net_entry::word1(net), w2 = net_entry::word2(net);
  uint32_t speed = w1 >> 24;
  // A link without a stored speed counts as 60, which tmq_gd_LevelBySpeed places in level 2.
  if (speed == 0) speed = 60;
  // Bits 5 to 23 of w1 shift down to 4 to 22, leaving the top byte for the speed. The skipped bit
  // 4 goes into bit 16 of wordA. tmq_gd_ReadEntryInfo relies on this layout when it replaces the
  // speed.
  info->wordB = (w1 & 0xF) | (((w1 >> 5) & 0x7FFFF) << 4) | (speed << 24);
  // The upper 15 bits of w0 stay in place, while its smaller fields are regrouped below them. Bits
  // 7 and 8 are left clear here for the two record flags added further down.
  info->wordA = ((w0 >> 6) & 0xF) | ((w0 & 7) << 4) | (((w0 >> 14) & 7) << 9) | ((topo.flags & 0xF) << 12) |
                (((w1 >> 4) & 1) << 16) | (w0 & 0xFFFE0000u);
  info->wordC |= w2 & 3;
  const int32_t position = tmq_gd_LinkRecordIndex(&r, linkIndex);
  // A link without a display record still succeeds; its point count, level1Index, specialRoad and
  // end coordinates then stay zero.
  if (position > 0) {
    const uint8_t* rec = record_at(r, position);
    info->wordA |= ((road_rec::flags(rec) >> 20) & 3) << 7;
    const int32_t points = road_rec::point_count(rec);
    // The count fills bits 10 to 25, so the level flags below start at bit 26.
    info->wordC |= (static_cast<uint32_t>(points) & 0xFFFF) << 10;
    info->level1Index = road_rec::link(rec);
    // This reads the network entry at the record's position, which differs from linkIndex when the
    // record was found by the scan.
    if (const uint8_t* at = tmq_dal_link_net(&r, position)) {
      const uint32_t level = (net_entry::word2(at) >> 12) & 0xF;
      if (level == 2) info->wordC |= 1u << 26;
      if (level == 3) info->wordC |= 1u << 27;
    }
    info->specialRoad = special_road(cellId, position, w1, w2);
    const int32_t first = road_rec::first_point(rec);
    if (points > 0) {
      decode_shape_point(f.cell, r, first, &info->startX, &info->startY);
      // With a single point, start and end get the same coordinates.
      decode_shape_point(f.cell, r, first + points - 1, &info->endX, &info->endY);
    }
  }
  return 0;
}

int tmq_gd_ReadListLinkInfo(const TmqGuideExpansion* list, int32_t entryIndex, TmqGuideLinkInfo* info) {
  if (list == nullptr || entryIndex < 0 || entryIndex >= list->entryCount) return -1;
  const TmqShapeRecord& e = list->entries[entryIndex];
  // In catalog mode the entry index selects the record; otherwise the cell and link stored in the
  // entry do.
  if (tmq_hc_GetCatalogMode() != 0) return tmq_gd_ReadCatalogLinkInfo(list, entryIndex, info);
  return tmq_gd_ReadLinkInfo(static_cast<uint32_t>(tmq_gd_EntryCell(e)), tmq_gd_EntryLink(e), info);
}

int tmq_gd_ReadEntryInfo(TmqGuideEngine* engine, int32_t segment, int32_t routeLink, int32_t entryIndex,
                         TmqGuideLinkInfo* info) {
  // Cleared before the expansion is fetched, so a caller sees zeros when there is none.
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  TmqGuideExpansion list;
  if (!tmq_gd_GetExpansion(&list)) return -1;
  const int r = tmq_gd_ReadListLinkInfo(&list, entryIndex, info);
  // A stored route knows how fast its own links are driven.
  if (r == 0 && info != nullptr && tmq_hc_GetCatalogMode() != 0 && segment != -1 && routeLink != -1) {
    const int32_t speed = tmq_gd_RouteLinkSpeed(engine, segment, routeLink);
    // Only the top byte of wordB changes. A speed of 0 means none could be worked out, and the
    // speed already read is kept.
    if (speed > 0) info->wordB = (info->wordB & 0x00FFFFFFu) | (static_cast<uint32_t>(speed & 0xFF) << 24);
  }
  return r;
}

// Returns 0 when there is no usable route link or no travel time. The link index counts from the
// segment's first link. A length of 500 with a travel time of 300 gives 500 * 36 / 300 = 60.
int32_t tmq_gd_RouteLinkSpeed(TmqGuideEngine* engine, int32_t segment, int32_t routeLink) {
  if (!tmq_gd_HasRoute(engine) || segment < 0 || segment >= engine->route->head.segmentCount) return 0;
  const TmqRouteSegment& s = engine->route->segments[static_cast<size_t>(segment)];
  if (routeLink < 0 || routeLink >= tmq_rp_SegLinkCount(s)) return 0;
  const TmqRouteLink& l = engine->route->links[static_cast<size_t>(s.firstLink + routeLink)];
  const int32_t t = tmq_rp_LinkTravelTime(l);
  if (t == 0) return 0;
  return static_cast<int32_t>(static_cast<float>(tmq_rp_LinkLength(l)) * 36.0f / static_cast<float>(t));
}

int tmq_gd_ReadNodeRecord(uint32_t cellId, int32_t nodeIndex, TmqGuideNode* node) {
  if (node == nullptr) return -1;
  TmqDalHeldCell f;
  if (f.get(static_cast<int32_t>(cellId), 6) != 0) return -1;
  TmqRoadCell r;
  TmqNodeRec rec;
  // Node numbers start at 1. The order matters: the cell must be decoded before its node count and
  // records can be used.
  if (!tmq_dal_road_cell(&f.cell, &r) || nodeIndex < 1 || nodeIndex > r.node_count ||
      !tmq_dal_node_rec(&r, nodeIndex, &rec))
    return -1;
  *node = TmqGuideNode{cellId, rec.x, rec.y, rec.flags};
  return 0;
}

// The bounds belong to the upper level: 49 gives 1, 50 gives 2, 79 gives 2 and 80 gives 3.
int tmq_gd_LevelBySpeed(int32_t speed) { return speed >= 80 ? 3 : speed < 50 ? 1 : 2; }

// The link's own level flags outrank its speed, and level 4 outranks level 3.
// tmq_gd_RingEntryLevel keeps the same order, so the two must be changed together.
int tmq_gd_LinkLevel(const TmqGuideLinkInfo* info) {
  if (link_info::level4(*info)) return 4;
  if (link_info::level3(*info)) return 3;
  return tmq_gd_LevelBySpeed(link_info::speed(*info));
}

int tmq_gd_RingEntryLevel(const TmqRouteRingEntry* e) {
  if (ring_entry::level4(*e)) return 4;
  if (ring_entry::level3(*e)) return 3;
  return tmq_gd_LevelBySpeed(ring_entry::speed(*e));
}

namespace {
// Works like tmq_gd_RouteLinkSpeed in integers, except that a missing travel time gives 60 instead
// of 0, so such a link lands in level 2 rather than level 1.
int32_t route_link_speed(const TmqRouteLink& l) {
  const int32_t t = tmq_rp_LinkTravelTime(l);
  return t != 0 ? tmq_rp_LinkLength(l) * 36 / t : 60;
}
}  // namespace

// Only level 4 has a flag here; level 3 comes from the speed alone.
int tmq_gd_RouteLinkLevel(const TmqRouteLink* l) {
  if ((l->word2 >> 22) & 1) return 4;
  return tmq_gd_LevelBySpeed(route_link_speed(*l));
}

// Extends the levels with class 5 for record groups 172 to 174, numbering them 0 to 2 in *sub, so
// group 173 gives sub 1. For other classes *sub is not written, so a caller must look at the class
// first.
int tmq_gd_RouteLinkClass(const TmqRouteLink* l, int32_t* sub) {
  if ((l->word2 >> 22) & 1) return 4;
  const int32_t group = tmq_dal_get_record_group_id(static_cast<int32_t>(l->cellId), l->linkIndex);
  if (group >= 172 && group <= 174) {
    if (sub != nullptr) *sub = group - 172;
    return 5;
  }
  return tmq_gd_LevelBySpeed(route_link_speed(*l));
}

int32_t tmq_gd_ClassSpeed(int32_t c) {
  static constexpr int32_t kSpeeds[] = {100, 80, 60, 50, 40, 20, 10};
  // A class outside the table gets 8, below the slowest entry.
  return c >= 0 && c < 7 ? kSpeeds[c] : 8;
}

// Headings point from a link's end into the link, so the first one is turned by 180 degrees to get
// the direction of travel into the junction. A first heading of 180 means arriving at 0; leaving
// at 90 then gives 90, a left turn, since angles grow to the left.
int32_t tmq_gd_TurnAngleOf(int32_t firstStart, int32_t firstEnd, int firstAtEnd, int32_t secondStart, int32_t secondEnd,
                           int secondAtEnd) {
  int32_t arriving = firstAtEnd ? firstEnd : firstStart;
  arriving = arriving < 180 ? arriving + 180 : arriving - 180;
  const int32_t leaving = secondAtEnd ? secondEnd : secondStart;
  // The remainder of a negative difference is negative in C++, hence the second step: arriving at
  // 350 and leaving at 10 gives -340, then 20.
  return ((leaving - arriving) % 360 + 360) % 360;
}

int32_t tmq_gd_TurnAngle(const TmqGuideLinkInfo* a, int firstAtEnd, const TmqGuideLinkInfo* b, int secondAtEnd) {
  return tmq_gd_TurnAngleOf(a->startHeading, a->endHeading, firstAtEnd, b->startHeading, b->endHeading, secondAtEnd);
}

// Takes an angle from tmq_gd_TurnAngleOf and folds it so that left is positive and right negative:
// 300 becomes -60, a right turn. The order of the tests matters, since the later ones rely on
// ranges already ruled out. The two sides differ at the back: 159 to 180 is kTurnU, while 181 to
// 201 folds to -179 to -159 and gives kTurnSharpRight.
int tmq_gd_TurnClass(int32_t angle) {
  if (angle < 0 || angle > 360) return kTurnNone;
  if (angle > 180) angle -= 360;
  if (angle >= -10 && angle <= 10) return kTurnStraight;
  if (angle > 10 && angle <= 45) return kTurnSlightLeft;
  if (angle > 45 && angle <= 158) return kTurnLeft;
  if (angle > 158) return kTurnU;
  if (angle >= -45) return kTurnSlightRight;
  if (angle >= -158) return kTurnRight;
  return kTurnSharpRight;
}

void tmq_gd_TurnBetween(const TmqGuideLinkInfo* a, int firstAtEnd, const TmqGuideLinkInfo* b, int secondAtEnd,
                        int32_t* angleOut, int* classOut, int* sideOut) {
  const int32_t angle = tmq_gd_TurnAngle(a, firstAtEnd, b, secondAtEnd);
  if (angleOut) *angleOut = angle;
  if (classOut) *classOut = tmq_gd_TurnClass(angle);
  // The side comes from the raw angle, not the class: 355 is classed as straight but still reports
  // side 1.
  if (sideOut) *sideOut = angle > 180 ? 1 : 0;
}

// Sorts a heading into eight sectors centred near multiples of 45 degrees; the first one wraps, so
// both 10 and 350 give 1. One turn is added to a negative heading, making -90 into 270 and so 2.
// Headings still outside 0 to 360 give 0.
int tmq_gd_DirectionClass(int32_t h) {
  if (h < 0) h += 360;
  if (h < 0) return 0;
  if (h <= 21) return 1;
  if (h <= 68) return 6;
  if (h <= 111) return 4;
  if (h <= 158) return 7;
  if (h <= 201) return 3;
  if (h <= 248) return 8;
  if (h <= 291) return 2;
  if (h <= 338) return 5;
  if (h <= 360) return 1;
  return 0;
}

int tmq_gd_GetRouteLinkAngle(TmqGuideEngine* engine, int32_t entryIndex, int* classOut, int32_t* headingOut) {
  TmqGuideExpansion list;
  TmqGuideLinkInfo info;
  if (!tmq_gd_GetExpansion(&list) || entryIndex < 0 || entryIndex >= list.entryCount ||
      tmq_gd_ReadEntryInfo(engine, -1, -1, entryIndex, &info) != 0)
    return -1;
  // Picks the heading at the end where travel enters the link, which is the link's end when it is
  // driven against its direction.
  const int32_t h = tmq_gd_EntryAgainst(list.entries[entryIndex]) ? info.endHeading : info.startHeading;
  if (headingOut) *headingOut = h;
  if (classOut) *classOut = tmq_gd_DirectionClass(h);
  return 0;
}

// The size is in bytes, not characters. The result is 0 for any usable buffer, so an empty name
// has to be recognised from the text.
int tmq_gd_GetLinkName(uint32_t cellId, int32_t linkIndex, char16_t* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return -1;
  std::memset(buffer, 0, static_cast<size_t>(size));
  // An unnamed link, or one the reader cannot find, reads as an empty name.
  if (size >= 2) tmq_dal_get_road_name(static_cast<int32_t>(cellId), linkIndex, buffer, size);
  return 0;
}

int tmq_gd_GetEntryName(const TmqGuideExpansion* list, int32_t entryIndex, char16_t* buffer, int32_t size) {
  if (list == nullptr || entryIndex < 0 || entryIndex >= list->entryCount) return -1;
  if (tmq_hc_GetCatalogMode() != 0) {
    if (buffer == nullptr || size < 2) return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    // The record's name, ended within the buffer; a record without one reads as an empty name.
    tmq_hc_ReadCatalogName(entryIndex, buffer, size / 2);
    buffer[size / 2 - 1] = 0;
    return 0;
  }
  const TmqShapeRecord& e = list->entries[entryIndex];
  return tmq_gd_GetLinkName(static_cast<uint32_t>(tmq_gd_EntryCell(e)), tmq_gd_EntryLink(e), buffer, size);
}

// The full name is read into a larger local buffer first, so that tmq_gd_FitRoadName shortens the
// whole name and not one already cut to the field's size.
int tmq_gd_GetLinkFieldName(uint32_t cellId, int32_t linkIndex, char16_t* field, int32_t size) {
  if (field == nullptr || size <= 0) return -1;
  char16_t whole[kGuideFitSourceUnits + 1];
  tmq_gd_GetLinkName(cellId, linkIndex, whole, sizeof whole);
  tmq_gd_FitRoadName(field, whole, size / 2);
  return 0;
}

int tmq_gd_GetEntryFieldName(const TmqGuideExpansion* list, int32_t entryIndex, char16_t* field, int32_t size) {
  if (field == nullptr || size <= 0) return -1;
  char16_t whole[kGuideFitSourceUnits + 1];
  const int r = tmq_gd_GetEntryName(list, entryIndex, whole, sizeof whole);
  // An unreadable entry leaves the field as it was.
  if (r != 0) return r;
  tmq_gd_FitRoadName(field, whole, size / 2);
  return 0;
}

// Reads one part of a link's extra text into a buffer of `size` bytes. Part 0 is what precedes the
// star and any other part what follows it, so "A12*B" gives "A12" or "B".
int tmq_gd_ReadLinkText(uint32_t cellId, int32_t linkIndex, int part, char16_t* out, int32_t size) {
  if (out == nullptr || size < 2) return -1;
  TmqDalHeldCell f;
  if (f.get(static_cast<int32_t>(cellId), 6) != 0) return -1;
  TmqRoadCell r;
  if (!tmq_dal_road_cell(&f.cell, &r) || linkIndex < 1 || linkIndex > r.link_count) return -1;
  // From here on a failure leaves an empty string; the failures above do not touch the buffer.
  out[0] = 0;
  TmqLinkTopo topo{};
  const uint8_t* net = tmq_dal_link_net(&r, linkIndex);
  if (net == nullptr || !tmq_dal_link_topo(&r, linkIndex, &topo) || ((topo.flags >> 12) & 1) == 0 ||
      topo.extra_index <= 0)
    return -1;
  const uint8_t* p = tmq_dal_get_link_extra_text(&f.cell, linkIndex);
  if (p == nullptr) return -1;
  // The text runs to its terminator inside the display block.
  const uint8_t* end = r.road_block + r.road_size;
  std::u16string text;
  // Both bytes of a character must lie inside the block, so an unterminated text stops at the
  // block's end.
  for (; p + 1 < end; p += 2) {
    const char16_t c = static_cast<char16_t>(rd_u16(p));
    if (c == 0) break;
    text.push_back(c);
  }
  std::u16string piece;
  // With either low bit of word 2 set the text is not divided, and each part returns all of it.
  if ((net_entry::word2(net) & 3) != 0) {
    piece = text;
  } else if (const size_t star = text.find(u'*'); star != std::u16string::npos) {
    piece = part == 0 ? text.substr(0, star) : text.substr(star + 1);
  } else {
    // Without a star, part 0 is empty and the other part drops the first character. The empty test
    // is needed because substr(1) throws on an empty string.
    piece = part == 0 || text.empty() ? std::u16string() : text.substr(1);
  }
  const int32_t room = size / 2;
  // One unit is kept for the terminator. A size of at least 2 makes room at least 1, so the
  // subtraction cannot go negative.
  const size_t n = std::min<size_t>(piece.size(), static_cast<size_t>(room - 1));
  std::memcpy(out, piece.data(), n * sizeof(char16_t));
  out[n] = 0;
  return 0;
}

bool tmq_gd_BorderNodePartner(const TmqRoadCell* cell, int32_t nodeIndex, int32_t* cellOut, int32_t* nodeOut) {
  TmqNodeRec n;
  // The node record has to be read before its border test, so the order of these conditions
  // matters.
  if (cell == nullptr || !tmq_dal_node_rec(cell, nodeIndex, &n) || !tmq_node_on_border(n)) return false;
  return tmq_dal_resolve_border(cell, tmq_node_side(n), nodeIndex, true, cellOut, nodeOut);
}

int tmq_gd_GetLinkAttrField(uint32_t cellId, int32_t linkIndex, int which, int32_t* out) {
  if (out == nullptr) return -1;
  TmqDalHeldCell f;
  TmqRoadCell r;
  if (const int st = hold_link_cell(cellId, linkIndex, &f, &r); st != 0) return st;
  const uint8_t* net = tmq_dal_link_net(&r, linkIndex);
  if (net == nullptr) return -1;
  // The same four bits that tmq_gd_ReadLinkInfo puts lowest in wordA, and for field 1 lowest in
  // wordB. Any other field number leaves *out unchanged and still returns 0.
  if (which == 0) *out = static_cast<int32_t>((net_entry::word0(net) >> 6) & 0xF);
  if (which == 1) *out = static_cast<int32_t>(net_entry::word1(net) & 0xF);
  return 0;
}

// Returns a block from tmq_dal_alloc that the caller must release with tmq_dal_free, or null with
// a count of 0. The info must come from a link with a display record, since its point count and
// level1Index both depend on one.
TmqMapPoint* tmq_gd_ReadLinkShape(const TmqGuideLinkInfo* info, int32_t* countOut) {
  if (countOut) *countOut = 0;
  if (info == nullptr || link_info::point_count(*info) <= 0) return nullptr;
  const int32_t capacity = link_info::point_count(*info);
  auto* points = static_cast<TmqMapPoint*>(tmq_dal_alloc(capacity * static_cast<int32_t>(sizeof(TmqMapPoint))));
  if (points == nullptr) return nullptr;
  // Goes in as the capacity and comes back as the number of points read.
  int32_t n = capacity;
  if (tmq_dal_read_link(info->level1Index, static_cast<int32_t>(info->cellId), nullptr, 0, points, &n) != 0 || n <= 0) {
    tmq_dal_free(points);
    return nullptr;
  }
  if (countOut) *countOut = n;
  return points;
}

int32_t tmq_gd_ReadEntryShape(const TmqGuideExpansion* list, int32_t entryIndex, TmqMapPoint** pointsOut) {
  if (pointsOut) *pointsOut = nullptr;
  if (list == nullptr || entryIndex < 0 || entryIndex >= list->entryCount) return 0;
  auto* points =
      static_cast<TmqMapPoint*>(tmq_dal_alloc(kGuideShapeBlockPoints * static_cast<int32_t>(sizeof(TmqMapPoint))));
  if (points == nullptr) return 0;
  const TmqShapeRecord& e = list->entries[entryIndex];
  int32_t n = kGuideShapeBlockPoints;
  const int read = tmq_hc_GetCatalogMode() != 0
                       ? tmq_hc_ReadCatalogRecord(entryIndex, nullptr, nullptr, nullptr, 0, points, &n)
                       : tmq_dal_read_link(tmq_gd_EntryLink(e), tmq_gd_EntryCell(e), nullptr, 0, points, &n);
  // A single point has no direction or length, so it is treated as no shape.
  if (read != 0 || n <= 1) {
    tmq_dal_free(points);
    return 0;
  }
  if (pointsOut) *pointsOut = points;
  return n;
}

double tmq_gd_PolylineLength(int32_t count, const TmqMapPoint* p, int32_t from, int32_t to) {
  // A `to` outside the polyline, such as -1, means up to the last point. With no points it becomes
  // -1 and the next test returns 0.
  if (to < 0 || to >= count) to = count - 1;
  if (from < 0 || from >= to) return 0;
  double sum = 0;
  for (int32_t i = from; i < to; ++i) sum += tmq_geo_MapDistance(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
  return sum;
}

// Newton's method in integers, rounding down. The estimate starts at the value and falls until it
// stops shrinking: for 10 it goes 10, 5, 3 and stays at 3.
int64_t tmq_gd_ISqrt(int64_t value) {
  if (value <= 0) return 0;
  int64_t b = value, r = (b + value / b) / 2;
  while (r < b) {
    b = r;
    r = (b + value / b) / 2;
  }
  return b;
}

// Large differences are shifted down before squaring to keep the sum within 64 bits, and the root
// is shifted back. Up to 32768 no shift is made. Beyond that the result is coarser: 40000 by 30000
// shifts by 5 to 1250 by 937, whose root 1562 gives 49984 instead of 50000.
int32_t tmq_gd_PointDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = std::llabs(int64_t{x2} - x1), dy = std::llabs(int64_t{y2} - y1);
  const int64_t m = dx > dy ? dx : dy;
  const int shift = m > 0x40000000 ? 20 : m > 0x2000000 ? 15 : m > 0x100000 ? 10 : m <= 32768 ? 0 : 5;
  const int64_t sx = dx >> shift, sy = dy >> shift;
  return static_cast<int32_t>(tmq_gd_ISqrt(sx * sx + sy * sy) << shift);
}

// Gives radians from 0 up to a full turn, measured from the positive x axis towards positive y.
// The dx == 0 case avoids a division by zero and gives 0 for two equal points.
double tmq_gd_Atan2Heading(double dx, double dy) {
  constexpr double kPi = 3.14159265358979323846;
  if (dx == 0) return dy > 0 ? kPi / 2 : dy < 0 ? 3 * kPi / 2 : 0;
  const double r = std::atan(std::fabs(dy) / std::fabs(dx));
  if (dx > 0) return dy >= 0 ? r : 2 * kPi - r;
  return dy >= 0 ? kPi - r : kPi + r;
}

// Shortens the polyline in place by moving the point where the length runs out, and returns the
// new count. For points at x 0, 1000 and 3000 with length 2200, the second piece has 1200 left, so
// the last point moves to 2200 and the count is 3. A shorter polyline is left unchanged.
int32_t tmq_gd_ClipPolylineAtLength(int32_t count, TmqMapPoint* p, double length) {
  double sum = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const double piece = tmq_gd_PointDistance(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    if (sum + piece >= length) {
      const double left = length - sum;
      const double a = tmq_gd_Atan2Heading(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
      p[i + 1].x = p[i].x + static_cast<int32_t>(left * std::cos(a));
      p[i + 1].y = p[i].y + static_cast<int32_t>(left * std::sin(a));
      return i + 2;
    }
    sum += piece;
  }
  return count;
}

// Averages the directions from the first point to each later one, weighted by the piece that ends
// there. The caller's points may be changed by the clipping. A result of 0 can also mean that
// there was no length to measure.
double tmq_gd_PolylineHeading(int32_t count, TmqMapPoint* p) {
  if (count > 256) count = 256;
  if (count < 2) return 0;
  count = tmq_gd_ClipPolylineAtLength(count, p, 2200.0);
  double total = 0;
  // Measured after clipping, so that the weights refer to the shortened shape.
  for (int32_t i = 1; i < count; ++i) total += tmq_gd_PointDistance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  if (total == 0) return 0;
  // Whole degrees, truncated; the small allowance keeps exact headings (a
  // shape due north) from truncating to the degree below through rounding.
  auto angle_to = [&](int32_t i) {
    return static_cast<int32_t>(tmq_gd_Atan2Heading(p[i].x - p[0].x, p[i].y - p[0].y) * 57.29577951308 + 1e-6);
  };
  const int32_t first = angle_to(1);
  double result = first;
  for (int32_t i = 2; i < count; ++i) {
    int32_t d = angle_to(i) - first;
    // Averaging offsets from the first direction avoids the jump at 360. With a first direction of
    // 350 and a second of 10, -340 becomes 20; for two pieces of equal length that adds 10, and
    // the resulting 360 is reduced to 0 at the end.
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    result += d * tmq_gd_PointDistance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y) / total;
  }
  if (result < 0) result += 360;
  return static_cast<double>(static_cast<int32_t>(result) % 360);
}
