// Stored forms of the module's records.
#include "rp/module/stored_forms.h"

#include <cstdlib>

#include "util/md5.h"

namespace {

// Converts plan points, avoid items, link penalties and the request head to and from fixed byte
// layouts, field by field at named offsets. A waypoint's mark has no field of its own: the encode
// and decode pair folds it into the coordinates, and the point readers and writers go through that
// pair. The request digest is built on the same writers, so a change to a layout also changes the
// digests. The functions keep no state, and callers must supply buffers of the full record size.
void write_name(uint8_t* out, const char16_t* name) {
  // The whole fixed length is written, including what follows the terminator.
  for (int i = 0; i < kPlanPointNameChars; ++i) wr_u16(out + 2 * i, static_cast<uint16_t>(name[i]));
}
void read_name(const uint8_t* in, char16_t* name) {
  for (int i = 0; i < kPlanPointNameChars; ++i) name[i] = static_cast<char16_t>(rd_u16(in + 2 * i));
  // The last unit is forced to 0, so a name that fills the whole field still ends inside the
  // array.
  name[kPlanPointNameChars - 1] = 0;
}

// Marks in the signs, as the stored forms have always carried them: x < 0 a
// passed waypoint, x and y < 0 a dropped one. Coordinates that are negative
// themselves (west of Greenwich, south of the equator) are moved outside the
// range of map coordinates (|x| <= 648,000,000, |y| <= 324,000,000) so that
// they neither read as marks nor lose their sign; files of earlier writers
// hold only values inside the range and read as before.
constexpr int32_t kMaxX = 648000000, kMaxY = 324000000;
// Each shift is more than twice its maximum, so a shifted value always lands outside the plain
// range: x = -648,000,000 becomes 652,000,000, still above 648,000,000. The largest shifted
// magnitude, 1,948,000,000, still fits an int32_t.
constexpr int32_t kShiftX = 1300000000, kShiftY = 700000000;

}  // namespace

// Coordinates must lie within the map range, or the decoder cannot tell shifted values from plain
// ones. For an x of -5, a point ahead stores 1,299,999,995 and a passed one stores -1,300,000,005.
// A passed x of 0 is shifted too, to -1,300,000,000, because a plain 0 has no sign to carry the
// mark.
void tmq_hc_rp_EncodeMarkedPoint(int32_t x, int32_t y, uint8_t mark, int32_t* sx, int32_t* sy) {
  if (mark == kWaypointAhead) {
    *sx = x >= 0 ? x : x + kShiftX;
    *sy = y;
    return;
  }
  *sx = x > 0 ? -x : x - kShiftX;
  // The sign of y separates dropped from passed. For y = -5 a dropped point stores -700,000,005
  // and a passed one 699,999,995; a dropped y of 0 becomes -700,000,000.
  if (mark == kWaypointDropped) *sy = y > 0 ? -y : y - kShiftY;
  else *sy = y >= 0 ? y : y + kShiftY;
}

void tmq_hc_rp_DecodeMarkedPoint(int32_t sx, int32_t sy, int32_t* x, int32_t* y, uint8_t* mark) {
  // For a point ahead only x can have been shifted; y is stored as it is, so a negative y here is
  // a real coordinate and not a mark.
  if (sx >= 0) {
    *x = sx > kMaxX ? sx - kShiftX : sx;
    *y = sy;
    *mark = kWaypointAhead;
    return;
  }
  *x = sx < -kMaxX ? sx + kShiftX : -sx;
  // With x negative, the sign of y alone decides the mark, and its size then tells whether the
  // shift has to be undone. -700,000,005 gives y = -5 and dropped; 699,999,995 gives y = -5 and
  // passed.
  if (sy < 0) {
    *y = sy < -kMaxY ? sy + kShiftY : -sy;
    *mark = kWaypointDropped;
  } else {
    *y = sy > kMaxY ? sy - kShiftY : sy;
    *mark = kWaypointPassed;
  }
}

// Without `marks` the raw coordinates are stored and the mark is not. The reader must be given the
// same flag, or shifted values would be taken as coordinates.
void tmq_hc_rp_WritePlanPoint(uint8_t* out, const TmqPlanPoint& p, bool marks) {
  int32_t x = p.x, y = p.y;
  if (marks) tmq_hc_rp_EncodeMarkedPoint(p.x, p.y, p.mark, &x, &y);
  wr_i32(out + plan_point_form::kX, x);
  wr_i32(out + plan_point_form::kY, y);
  write_name(out + plan_point_form::kName, p.name);
}

TmqPlanPoint tmq_hc_rp_ReadPlanPoint(const uint8_t* in, bool marks) {
  TmqPlanPoint p;
  p.x = rd_i32(in + plan_point_form::kX);
  p.y = rd_i32(in + plan_point_form::kY);
  read_name(in + plan_point_form::kName, p.name);
  // The coordinates go in by value and come back through pointers to the same fields, so decoding
  // in place does not disturb its own input.
  if (marks) tmq_hc_rp_DecodeMarkedPoint(p.x, p.y, &p.x, &p.y, &p.mark);
  return p;
}

void tmq_hc_rp_WriteRequestPoint(uint8_t* out, const TmqRequestPoint& p) {
  int32_t x = 0, y = 0;
  // A request point knows only ahead and passed, so the dropped form is not written here.
  tmq_hc_rp_EncodeMarkedPoint(p.x, p.y, p.passed ? kWaypointPassed : kWaypointAhead, &x, &y);
  wr_i32(out + request_point_form::kX, x);
  wr_i32(out + request_point_form::kY, y);
}

TmqRequestPoint tmq_hc_rp_ReadRequestPoint(const uint8_t* in) {
  TmqRequestPoint p;
  uint8_t mark = 0;
  tmq_hc_rp_DecodeMarkedPoint(rd_i32(in + request_point_form::kX), rd_i32(in + request_point_form::kY), &p.x, &p.y,
                              &mark);
  // A point stored as dropped also reads as passed.
  p.passed = mark != kWaypointAhead ? 1 : 0;
  return p;
}

void tmq_hc_rp_WriteAvoidItem(uint8_t* out, const TmqAvoidItem& item) {
  using namespace avoid_item_form;
  // Each kind fills only some of the fields. Clearing the record first gives the rest a fixed
  // value, so the digest does not depend on what the caller's buffer held.
  std::fill(out, out + kSize, 0);
  out[kKind] = item.kind;
  out[kFilled] = item.filled;
  wr_i16(out + kPenalty, item.penalty);
  // The kind selects which fields follow, and the reader must branch in the same way. Every kind
  // other than point and road uses the four cell and link pairs.
  if (item.kind == kAvoidPoint) {
    wr_i32(out + kPointX, item.x);
    wr_i32(out + kPointY, item.y);
  } else if (item.kind == kAvoidRoad) {
    wr_i32(out + kRoadId, item.roadId);
    wr_i32(out + kRoadCell, item.roadCell);
  } else {
    for (int k = 0; k < 4; ++k) {
      wr_i32(out + kCells + 4 * k, item.cells[k]);
      wr_i16(out + kLinks + 2 * k, item.links[k]);
    }
  }
  write_name(out + kName, item.name);
}

TmqAvoidItem tmq_hc_rp_ReadAvoidItem(const uint8_t* in, bool old_order) {
  using namespace avoid_item_form;
  TmqAvoidItem item;
  // The old order has its own offsets and reads the four cell and link pairs whatever the kind,
  // then returns before the branch on kind below.
  if (old_order) {
    for (int k = 0; k < 4; ++k) {
      item.cells[k] = rd_i32(in + kOldCells + 4 * k);
      item.links[k] = rd_i16(in + kOldLinks + 2 * k);
    }
    read_name(in + kOldName, item.name);
    item.penalty = rd_i16(in + kOldPenalty);
    item.filled = in[kOldFilled];
    item.kind = in[kOldKind];
    return item;
  }
  // The kind has to be known before the body can be read. Fields that belong to other kinds keep
  // the defaults of a new item.
  item.kind = in[kKind];
  item.filled = in[kFilled];
  item.penalty = rd_i16(in + kPenalty);
  if (item.kind == kAvoidPoint) {
    item.x = rd_i32(in + kPointX);
    item.y = rd_i32(in + kPointY);
  } else if (item.kind == kAvoidRoad) {
    item.roadId = rd_i32(in + kRoadId);
    item.roadCell = rd_i32(in + kRoadCell);
  } else {
    for (int k = 0; k < 4; ++k) {
      item.cells[k] = rd_i32(in + kCells + 4 * k);
      item.links[k] = rd_i16(in + kLinks + 2 * k);
    }
  }
  read_name(in + kName, item.name);
  return item;
}

void tmq_hc_rp_WriteLinkPenalty(uint8_t* out, const TmqLinkPenalty& p) {
  using namespace link_penalty_form;
  // Four 4-byte cells, four 2-byte links and 4 bytes of attributes add up to the 28 bytes a
  // penalty takes in a snapshot.
  for (int k = 0; k < 4; ++k) {
    wr_i32(out + kCells + 4 * k, p.cells[k]);
    wr_i16(out + kLinks + 2 * k, p.links[k]);
  }
  wr_u32(out + kAttributes, p.attributes);
}

TmqLinkPenalty tmq_hc_rp_ReadLinkPenalty(const uint8_t* in) {
  using namespace link_penalty_form;
  TmqLinkPenalty p;
  for (int k = 0; k < 4; ++k) {
    p.cells[k] = rd_i32(in + kCells + 4 * k);
    p.links[k] = rd_i16(in + kLinks + 2 * k);
  }
  p.attributes = rd_u32(in + kAttributes);
  return p;
}

void tmq_hc_rp_WriteRequestHead(uint8_t* out, const TmqRouteRequest& r) {
  using namespace request_form;
  // Any gap between the fields becomes 0, so equal requests give equal bytes.
  std::fill(out, out + kSize, 0);
  wr_i32(out + kStartX, r.startX);
  wr_i32(out + kStartY, r.startY);
  // The point and penalty counts come from the vectors, but the avoid count is the request's own
  // field, since r.items may be longer than its used part.
  wr_i16(out + kPointCount, static_cast<int16_t>(r.points.size()));
  wr_i16(out + kAvoidCount, r.avoidCount);
  wr_u32(out + kPreference, r.preferenceFlags);
  wr_u32(out + kOption1, r.option1);
  wr_u32(out + kOption2, r.option2);
  wr_u32(out + kReserved, r.reserved);
  for (int k = 0; k < 4; ++k) wr_i16(out + kVehicleDims + 2 * k, r.vehicle.dims[k]);
  wr_u32(out + kVehicleFlags, r.vehicle.flags);
  wr_u16(out + kVehicleKind, r.vehicle.kind);
  wr_u16(out + kVehicleSpare, r.vehicle.spare);
  wr_u16(out + kRouteSet, r.routeSetRequest);
  wr_i16(out + kPenaltyCount, static_cast<int16_t>(r.penalties.size()));
  wr_i32(out + kFirstLength, r.firstRouteLength);
  wr_i32(out + kFirstRef, r.firstRouteRef);
  wr_u32(out + kCurrentKind, r.currentKind);
}

// The counts go back to the caller and are not applied: the request's points, items, penalties and
// avoidCount stay as they were until the caller reads those records.
void tmq_hc_rp_ReadRequestHead(const uint8_t* in, TmqRouteRequest* r, int16_t* point_count, int16_t* avoid_count,
                               int16_t* penalty_count) {
  using namespace request_form;
  r->startX = rd_i32(in + kStartX);
  r->startY = rd_i32(in + kStartY);
  *point_count = rd_i16(in + kPointCount);
  *avoid_count = rd_i16(in + kAvoidCount);
  r->preferenceFlags = rd_u32(in + kPreference);
  r->option1 = rd_u32(in + kOption1);
  r->option2 = rd_u32(in + kOption2);
  r->reserved = rd_u32(in + kReserved);
  for (int k = 0; k < 4; ++k) r->vehicle.dims[k] = rd_i16(in + kVehicleDims + 2 * k);
  r->vehicle.flags = rd_u32(in + kVehicleFlags);
  r->vehicle.kind = rd_u16(in + kVehicleKind);
  r->vehicle.spare = rd_u16(in + kVehicleSpare);
  r->routeSetRequest = rd_u16(in + kRouteSet);
  *penalty_count = rd_i16(in + kPenaltyCount);
  r->firstRouteLength = rd_i32(in + kFirstLength);
  r->firstRouteRef = rd_i32(in + kFirstRef);
  r->currentKind = rd_u32(in + kCurrentKind);
}

// Joins the head, points, avoid items and penalties, in the order a snapshot lays out its
// sections. The order matters because the digest is taken over the result.
std::vector<uint8_t> tmq_hc_rp_RequestBytes(const TmqRouteRequest& r) {
  std::vector<uint8_t> out(request_form::kSize);
  tmq_hc_rp_WriteRequestHead(out.data(), r);
  for (const TmqRequestPoint& p : r.points) {
    uint8_t b[8];
    tmq_hc_rp_WriteRequestPoint(b, p);
    out.insert(out.end(), b, b + 8);
  }
  // The loop stops at the shorter of avoidCount and the vector, so a count beyond the held items
  // reads nothing past the end.
  for (int32_t i = 0; i < r.avoidCount && i < static_cast<int32_t>(r.items.size()); ++i) {
    uint8_t b[avoid_item_form::kSize];
    tmq_hc_rp_WriteAvoidItem(b, r.items[i]);
    out.insert(out.end(), b, b + sizeof b);
  }
  for (const TmqLinkPenalty& p : r.penalties) {
    uint8_t b[link_penalty_form::kSize];
    tmq_hc_rp_WriteLinkPenalty(b, p);
    out.insert(out.end(), b, b + sizeof b);
  }
  return out;
}

// The digest covers everything the writers store, so passing a waypoint or renaming an avoid item
// changes it too.
void tmq_hc_rp_RequestDigest(const TmqRouteRequest& r, uint8_t digest[16]) {
  const std::vector<uint8_t> bytes = tmq_hc_rp_RequestBytes(r);
  tmq_util_Md5(bytes.data(), static_cast<int32_t>(bytes.size()), digest);
}
