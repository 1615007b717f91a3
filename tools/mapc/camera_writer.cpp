/*
 * Turns the camera notices of the map model into one binary table stored in the caller's file map.
 * Control starts at produce_camera_table: camera_records settles the headings each camera applies
 * to and makes one flat record per heading, then one of two writers sorts those records into
 * cells. Both writers put down a zeroed header and cell index first, append a block for each
 * occupied cell and patch its offset into the index, so the entry of a cell without cameras stays
 * zero. Positions remain integer map units throughout; only distances and bearings are worked out
 * in metres, through Scale.
 */
#include "mapc/camera_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "mapc/byte_buf.h"
#include "mapc/osm_tags.h"
#include "voice/camera/camera_format.h"

namespace mapc {
namespace {

namespace cf = camera_file;

// With 3600000 units to a degree, one unit of latitude is about 0.031 m.
constexpr double kMetresPerDegree = 111319.49;
constexpr double kUnitsPerDegree = 3600000.0;
constexpr double kRoadReach = 30.0;  // metres from a camera to the road it watches

// Metres per map unit near a latitude.
struct Scale {
  double kx, ky;
  // Meridians draw together by the cosine of the latitude: at 60 degrees north an x unit covers
  // half the metres of a y unit. Flat geometry with these factors holds only close to `y`.
  explicit Scale(int32_t y) {
    ky = kMetresPerDegree / kUnitsPerDegree;
    kx = ky * std::cos(y / kUnitsPerDegree * M_PI / 180.0);
  }
};

// 0 says the notice is no camera; camera_records skips it on that value.
int32_t camera_kind(int32_t notice_type) {
  switch (notice_type) {
    case kNoticeSpeedCamera:
      return cf::kKindSpeed;
    case kNoticeRedLightCamera:
      return cf::kKindRedLight;
    case kNoticeAverageSpeedCheck:
      return cf::kKindIntervalSection;
    default:
      return 0;
  }
}

// Degrees clockwise from north, 0..359, or -1 when both points coincide and there is no direction.
// atan2 takes east before north here, which turns its usual counter-clockwise angle from east into
// a compass bearing: due west gives -90, wrapped to 270.
int32_t bearing(const Scale& sc, const MapPoint& a, const MapPoint& b) {
  const double dx = (b.x - a.x) * sc.kx, dy = (b.y - a.y) * sc.ky;
  if (dx == 0 && dy == 0) return -1;
  int32_t d = static_cast<int32_t>(std::lround(std::atan2(dx, dy) * 180.0 / M_PI));
  return ((d % 360) + 360) % 360;
}

// The point `metres` before `at` for traffic heading along `heading`.
MapPoint approach_start(const MapPoint& at, int32_t heading) {
  // The scale is that of the camera's own latitude. Heading 90 on the equator moves the start 400
  // / 0.0309, about 12936 units, to the west and leaves y as it is.
  const Scale sc(at.y);
  const double r = heading * M_PI / 180.0;
  const double dx = -std::sin(r) * kCameraApproachMetres / sc.kx, dy = -std::cos(r) * kCameraApproachMetres / sc.ky;
  return {static_cast<int32_t>(std::lround(at.x + dx)), static_cast<int32_t>(std::lround(at.y + dy))};
}

// Directions of travel along the nearest road (digitised direction first); empty without a road in reach.
std::vector<int32_t> road_directions(const MapModel& model, const MapPoint& at) {
  // Distances are measured with the camera as origin, so the road points become metre offsets from
  // it.
  const Scale sc(at.y);
  double best = kRoadReach;
  const Road* road = nullptr;
  std::size_t seg = 0;
  for (const Road& r : model.roads)
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
      const double ax = (r.points[i].x - at.x) * sc.kx, ay = (r.points[i].y - at.y) * sc.ky;
      const double bx = (r.points[i + 1].x - at.x) * sc.kx, by = (r.points[i + 1].y - at.y) * sc.ky;
      const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      // How far along the segment the point nearest the camera lies, held to 0..1 so that a road's
      // extension beyond its ends does not count. A segment of no length would divide by zero and
      // is measured to its first point instead.
      const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
      const double d = std::hypot(ax + t * dx, ay + t * dy);
      // Starting `best` at the reach makes this one test serve as both limit and minimum; a road
      // exactly 30 m away still counts.
      if (d <= best) best = d, road = &r, seg = i;
    }
  if (road == nullptr) return {};
  const int32_t along = bearing(sc, road->points[seg], road->points[seg + 1]);
  if (along < 0) return {};
  const int32_t against = (along + 180) % 360;
  if (road->oneway == kOneWayForward) return {along};
  if (road->oneway == kOneWayBackward) return {against};
  return {along, against};
}

// Sources are tried from the most to the least specific, and the first that yields a direction
// wins. A `from` that coincides with its other point gives bearing -1 and falls through to the
// next source.
std::vector<int32_t> travel_directions(const MapModel& model, const Notice& n) {
  const Scale sc(n.pos.y);
  if (n.has_from) {
    const int32_t b = n.has_to ? bearing(sc, n.from, n.to) : bearing(sc, n.from, n.pos);
    if (b >= 0) return {b};
  }
  // 0 stands for no heading given; 360 passes this test and becomes 0, north.
  if (n.heading != 0) return {n.heading % 360};
  return road_directions(model, n.pos);
}

// Takes the first run of digits, at most nine so that the value fits 32 bits: "2024-05-01" gives
// 2024, and text without digits gives 1.
uint32_t data_version_of(const std::string& text) {
  uint32_t v = 0;
  int digits = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) && digits < 9)
      v = v * 10 + static_cast<uint32_t>(c - '0'), ++digits;
    else if (digits > 0)
      break;
  }
  return digits > 0 ? v : 1;
}

bool in_grid(const MapPoint& p) {
  return p.x >= cf::kGridMinX && p.x <= cf::kGridMaxX && p.y >= cf::kGridMinY && p.y <= cf::kGridMaxY;
}

void common_header(ByteBuf& b) { b.zeros(cf::kHeaderSize); }

// Sign and magnitude in one word: the distance from `base`, capped at kOffsetMask, with `plus_bit`
// set for zero and above. Value 500 against base 800 gives 300 without the bit.
uint32_t offset_word(int64_t value, int64_t base, uint32_t plus_bit) {
  const int64_t d = value - base;
  const uint32_t mag = static_cast<uint32_t>(std::min<int64_t>(std::llabs(d), cf::kOffsetMask));
  return mag | (d >= 0 ? plus_bit : 0);
}

}  // namespace

std::vector<CameraRecord> camera_records(const MapModel& model, const NetworkLinks* /*links*/, CameraStats& stats) {
  std::vector<CameraRecord> out;
  for (const Notice& n : model.notices) {
    const int32_t kind = camera_kind(n.type);
    if (kind == 0) continue;
    ++stats.cameras;
    const std::vector<int32_t> dirs = travel_directions(model, n);
    if (dirs.empty()) {
      ++stats.no_direction;
      continue;
    }
    if (dirs.size() > 1) ++stats.both_directions;
    for (int32_t h : dirs) {
      CameraRecord r;
      // Ids run from 1 in output order, so a camera with two directions takes two ids in a row.
      r.id = static_cast<uint32_t>(out.size() + 1);
      r.kind = kind;
      r.limit = n.maxspeed;
      r.heading = h;
      r.camera = n.pos;
      r.approach = approach_start(n.pos, h);
      out.push_back(r);
    }
  }
  stats.records = out.size();
  return out;
}

std::vector<uint8_t> write_camera_grid(const std::vector<CameraRecord>& records, uint32_t data_version) {
  // The cells hold pointers into `records`, which must stay unchanged until the table is written.
  // The map's order also fixes the order of the blocks: row by row, then by column.
  std::map<std::pair<int32_t, int32_t>, std::vector<const CameraRecord*>> cells;  // (row, column)
  for (const CameraRecord& r : records)
    if (in_grid(r.camera))
      cells[{(r.camera.y - cf::kGridMinY) / cf::kCellHeight, (r.camera.x - cf::kGridMinX) / cf::kCellWidth}].push_back(
          &r);
  ByteBuf b;
  common_header(b);
  b.put_u32(cf::grid_header::kKeyWord, kCameraRecordKey);
  b.put_i32(cf::grid_header::kHeadingSelector, 1);
  b.put_u32(cf::grid_header::kDataVersion, data_version);
  b.put_raw(cf::grid_header::kName, cf::kFileName, cf::grid_header::kNameLength);
  const std::size_t index = b.size();
  b.zeros(static_cast<std::size_t>(cf::kGridRows) * cf::kRowIndexSize);
  // Offsets are absolute, counted from the start of the table. The put calls throw outside the
  // buffer, so space is zeroed before its fields are filled in.
  for (const auto& [cell, list] : cells) {
    const std::size_t block = b.size();
    b.zeros(cf::grid_cell::kSize);
    b.put_u32(index + static_cast<std::size_t>(cell.first) * cf::kRowIndexSize +
                  static_cast<std::size_t>(cell.second) * cf::kRowEntrySize,
              static_cast<uint32_t>(block));
    b.put_u32(block + cf::grid_cell::kRecordsOffset, static_cast<uint32_t>(b.size()));
    b.put_u32(block + cf::grid_cell::kRecordCount, static_cast<uint32_t>(list.size()));
    for (const CameraRecord* r : list) {
      const std::size_t at = b.size();
      b.zeros(cf::grid_record::kSize);
      b.put_u32(at + cf::grid_record::kId, r->id);
      b.put_i16(at + cf::grid_record::kFirstHeading, static_cast<int16_t>(r->heading));
      b.put_i16(at + cf::grid_record::kSecondHeading, static_cast<int16_t>(r->heading));
      b.put_u32(at + cf::grid_record::kLimit, static_cast<uint32_t>(std::clamp(r->limit, 0, 0xFFFFFF)));
      b.put_u8(at + cf::grid_record::kTruckLimit, 0);
      b.put_i32(at + cf::grid_record::kKind, r->kind);
      b.put_i32(at + cf::grid_record::kApproachX, r->approach.x);
      b.put_i32(at + cf::grid_record::kApproachY, r->approach.y);
      b.put_i32(at + cf::grid_record::kCameraX, r->camera.x);
      b.put_i32(at + cf::grid_record::kCameraY, r->camera.y);
      // Comes after the last field, since a later put would leave plain bytes. It covers the gaps
      // between fields too, while the index and the cell's own header stay unmasked.
      for (std::size_t i = 0; i < cf::grid_record::kSize; ++i) b.bytes()[at + i] ^= kCameraRecordKey;
    }
  }
  // bytes() returns a reference, so without the move the whole buffer would be copied.
  return std::move(b.bytes());
}

std::vector<uint8_t> write_camera_zones(const std::vector<CameraRecord>& records, uint32_t data_version) {
  // 64-bit bounds leave room to step a cell beyond the smallest coordinate without overflow.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const CameraRecord& r : records) {
    x0 = std::min<int64_t>(x0, r.camera.x), y0 = std::min<int64_t>(y0, r.camera.y);
    x1 = std::max<int64_t>(x1, r.camera.x), y1 = std::max<int64_t>(y1, r.camera.y);
  }
  if (records.empty()) x0 = y0 = x1 = y1 = 0;
  const int64_t w = cf::kCellWidth, h = cf::kCellHeight;
  // A cell of room before the first cameras, so that a vehicle on their
  // approach from the west or south is inside the grid.
  if (!records.empty()) x0 -= w, y0 -= h;
  // The 1 counts the cell that holds the largest coordinate. A lone camera lies exactly one cell
  // from the shifted origin, so the grid is 2 by 2 and the camera falls in cell 1 * 2 + 1 = 3; no
  // records give a single empty cell.
  const int32_t columns = static_cast<int32_t>((x1 - x0) / w + 1), rows = static_cast<int32_t>((y1 - y0) / h + 1);
  std::map<int32_t, std::vector<const CameraRecord*>> cells;
  for (const CameraRecord& r : records)
    cells[static_cast<int32_t>((r.camera.y - y0) / h) * columns + static_cast<int32_t>((r.camera.x - x0) / w)]
        .push_back(&r);
  ByteBuf b;
  common_header(b);
  b.put_raw(0, cf::kZoneTag, cf::kZoneTagLength);
  b.put_i32(cf::zone_header::kFormVersion, cf::kZoneFormVersion);
  b.put_u32(cf::zone_header::kDataVersion, data_version);
  b.put_i32(cf::zone_header::kOriginX, static_cast<int32_t>(x0));
  b.put_i32(cf::zone_header::kOriginY, static_cast<int32_t>(y0));
  b.put_i32(cf::zone_header::kCellWidth, cf::kCellWidth);
  b.put_i32(cf::zone_header::kCellHeight, cf::kCellHeight);
  b.put_i16(cf::zone_header::kColumns, static_cast<int16_t>(columns));
  // The cell offset table runs on past the header when the grid has more cells than it holds.
  const std::size_t table_end =
      cf::zone_header::kCellTable + static_cast<std::size_t>(columns) * rows * cf::zone_header::kCellEntrySize;
  // The table must have its full length before the first cell is appended, as cells go at the end
  // of the buffer.
  if (table_end > b.size()) b.zeros(table_end - b.size());
  for (const auto& [cell, list] : cells) {
    const std::size_t header = b.size();
    b.zeros(cf::zone_cell::kSize);
    b.put_u32(cf::zone_header::kCellTable + static_cast<std::size_t>(cell) * cf::zone_header::kCellEntrySize,
              static_cast<uint32_t>(header));
    b.put_u32(header + cf::zone_cell::kCounts, static_cast<uint32_t>(list.size()) & cf::zone_cell::kPointMask);
    b.put_u32(header + cf::zone_cell::kRecords, static_cast<uint32_t>(b.size()));
    // South-west corner of the cell, the base its records' positions are relative to.
    const int64_t gx = x0 + int64_t{cell % columns} * w, gy = y0 + int64_t{cell / columns} * h;
    for (const CameraRecord* r : list) {
      const uint32_t heading = static_cast<uint32_t>(r->heading) & 0x1FF;
      const uint32_t limit = static_cast<uint32_t>(std::clamp(r->limit, 0, 0xFF));
      b.u32(r->id);
      // An approach may start in a neighbouring cell, on either side of the corner, hence the
      // signed form. The camera lies inside its cell, so its offsets below are plain and not
      // negative.
      b.u32(offset_word(r->approach.x, gx, cf::kPlusBit) | (heading << cf::kTravelHeadingShift));
      b.u32(offset_word(r->approach.y, gy, cf::kPlusBit) | (limit << cf::kLimitShift));
      b.u32(static_cast<uint32_t>(r->camera.x - gx) | (static_cast<uint32_t>(r->kind) << cf::kKindShift));
      b.u32(static_cast<uint32_t>(r->camera.y - gy) | (heading << cf::kCameraHeadingShift));
    }
  }
  return std::move(b.bytes());
}

void produce_camera_table(const MapModel& model, const NetworkLinks* links,
                          std::map<std::string, std::vector<uint8_t>>& files, CameraStats& stats) {
  const std::vector<CameraRecord> records = camera_records(model, links, stats);
  const uint32_t version = data_version_of(model.version);
  // A source without cameras still gets a table, empty, with the data's
  // version: the unit reads a missing table's version as 0, which it takes for
  // camera data still to be installed and announces at every start.
  if (records.empty()) {
    files[cf::kFileName] = write_camera_zones(records, version);
    return;
  }
  // One camera outside the fixed grid moves the whole table to the zone form, because
  // write_camera_grid leaves such records out.
  stats.zone_form =
      !std::all_of(records.begin(), records.end(), [](const CameraRecord& r) { return in_grid(r.camera); });
  files[cf::kFileName] = stats.zone_form ? write_camera_zones(records, version) : write_camera_grid(records, version);
}

}  // namespace mapc
