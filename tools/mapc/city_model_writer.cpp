/*
 * Turns a map model's tall buildings, squares, woods and trees into one block of 3-D models for
 * each finest-level cell that has something to show. build_city_models first sorts the items into
 * cells by their anchor or point, then has a geometry function make a self-contained byte model or
 * file for each building or square. A building is tried in up to three forms, and an empty result
 * passes it on to the next. The block is then written front to back: header and group table,
 * records, model table, model bodies, square files and fetched landmark models. Offsets known only
 * later are patched into space reserved earlier, so the order of the writes is part of the format.
 */
#include "mapc/city_model_writer.h"

#include <algorithm>
#include <cmath>

#include "mapc/building_heights.h"
#include "mapc/byte_buf.h"
#include "mapc/city_set_writer.h"
#include "mapc/map_grid.h"
#include "mapc/road_surface_writer.h"

namespace mapc {

namespace {

// Equatorial radius in metres, as spherical mercator uses it.
constexpr double kEarthRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kStorey = 3.5;  // metres of a storey of the drawn walls
// One metre in 16.16 fixed point, the form of the coordinates, normals and texture positions
// written here.
constexpr double kFixed = 65536.0;
// Face-set bits of a part's first word: bit 5 face set 2 (roof at the points' height),
// bit 6 face set 4 (outer walls).
constexpr uint32_t kFaceRoofAtPoints = 1u << 5, kFaceOuterWalls = 1u << 6;

double mercator_x(int64_t x) { return kEarthRadius * (static_cast<double>(x) / kUnitsPerDegree) * kPi / 180.0; }
// The logarithm grows without bound towards the poles, so y has to stay short of 90 degrees.
double mercator_y(int64_t y) {
  const double lat = (static_cast<double>(y) / kUnitsPerDegree) * kPi / 180.0;
  return kEarthRadius * std::log(std::tan(kPi / 4 + lat / 2));
}

// Rounds to 16.16 fixed point: 3.5 becomes 229376. The clamp comes before the cast because a
// double outside the int32 range has no defined conversion; values beyond about 32768 metres stick
// at the limit.
int32_t fixed(double v) {
  const double f = std::round(v * kFixed);
  return static_cast<int32_t>(std::clamp(f, -2147483647.0, 2147483647.0));
}

// Twice the signed area of triangle a, b, c: positive when c lies left of the line from a to b.
// For (0,0), (1,0), (0,1) it gives 1, a counter-clockwise turn.
double cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// A position and its normal, written by put_point in this order as six 4-byte values, so 24 bytes
// a point.
struct Point {
  double x, y, z, nx, ny, nz;
};

void put_point(ByteBuf& b, const Point& p) {
  for (double v : {p.x, p.y, p.z, p.nx, p.ny, p.nz}) b.i32(fixed(v));
}

// The outline in spherical-mercator metres from (ox, oy), repeated points
// and the closing point left out.
void mercator_outline(const Area& a, double ox, double oy, std::vector<double>& xs, std::vector<double>& ys) {
  // Appends to xs and ys, so callers pass them empty.
  for (const MapPoint& p : a.ring) {
    const double x = mercator_x(p.x) - ox, y = mercator_y(p.y) - oy;
    // Exact comparison is enough: equal map units go through the same arithmetic and give equal
    // doubles. A repeated point would make an edge of no length, which has no normal.
    if (!xs.empty() && x == xs.back() && y == ys.back()) continue;
    xs.push_back(x);
    ys.push_back(y);
  }
  while (xs.size() > 1 && xs.front() == xs.back() && ys.front() == ys.back()) xs.pop_back(), ys.pop_back();
}

// The landmark flag wins over the name, so a named landmark still gets the landmark class.
uint8_t building_class(const Area& a) {
  if (a.landmark) return kCityClassLandmark;
  return a.name.empty() ? kCityClassPlain : kCityClassNamed;
}

}  // namespace

// Cuts a simple ring into triangles by ear clipping. The result holds three indices a triangle
// into the caller's points, counter-clockwise whatever way the ring runs: n points give n - 2
// triangles, so 5 points give 9 indices. An empty result means failure, and callers then drop the
// model.
std::vector<uint16_t> triangulate_ring(const std::vector<double>& xs, const std::vector<double>& ys) {
  const std::size_t n = xs.size();
  std::vector<uint16_t> out;
  // The indices are 16 bits wide, which bounds the number of points.
  if (n < 3 || ys.size() != n || n > 0xFFFF) return out;
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    // Shoelace sum, twice the signed area; only its sign and whether it is zero matter below.
    area += xs[i] * ys[j] - xs[j] * ys[i];
  }
  if (area == 0) return out;
  std::vector<uint16_t> left(n);
  // A clockwise ring is walked backwards, for 4 points as 3, 2, 1, 0. Only the visiting order
  // changes; the numbers still name the caller's points.
  for (std::size_t i = 0; i < n; ++i) left[i] = static_cast<uint16_t>(area > 0 ? i : n - 1 - i);
  // Counter-clockwise from here: an ear is a convex corner with no other point inside.
  std::size_t guard = 0;
  // Each pass either cuts one corner off or gives up, so n - 3 passes leave the last triangle.
  while (left.size() > 3 && guard < 4 * n * n) {
    bool clipped = false;
    const std::size_t m = left.size();
    for (std::size_t k = 0; k < m && !clipped; ++k, ++guard) {
      const uint16_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
      // Skips reflex and straight corners. A straight one would give a triangle without area; it
      // stays in the ring until a neighbouring corner uses it.
      if (cross(xs[a], ys[a], xs[b], ys[b], xs[c], ys[c]) <= 0) continue;
      bool inside = false;
      for (uint16_t p : left) {
        if (p == a || p == b || p == c) continue;
        // The comparisons include zero, so a point lying on the edge of the triangle blocks the
        // ear as well.
        if (cross(xs[a], ys[a], xs[b], ys[b], xs[p], ys[p]) >= 0 &&
            cross(xs[b], ys[b], xs[c], ys[c], xs[p], ys[p]) >= 0 &&
            cross(xs[c], ys[c], xs[a], ys[a], xs[p], ys[p]) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.insert(out.end(), {a, b, c});
      // Removing b makes a and c neighbours, which can turn a corner tested before into an ear, so
      // the next pass starts from the first corner again.
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
      clipped = true;
    }
    // The triangles found so far are thrown away too: callers get a whole surface or none.
    if (!clipped) return {};  // no ear: not a simple ring
  }
  if (left.size() != 3) return {};
  out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

namespace {

// A building's outline counter-clockwise (so that the edge normals face out)
// in spherical-mercator metres from its anchor, and the secant of the
// anchor's latitude that scales its heights alike: false when it has no
// height or no outline to stand on.
bool building_outline(const Area& a, int32_t ax, int32_t ay, std::vector<double>& xs, std::vector<double>& ys,
                      double& secant) {
  // The limit is checked on the ring as given, before repeated points are dropped; the count is
  // checked again after that.
  if (a.height <= 0 || a.ring.size() < 3 || a.ring.size() > static_cast<std::size_t>(kCityMaxOutline)) return false;
  const double lat = (static_cast<double>(ay) / kUnitsPerDegree) * kPi / 180.0;
  // Mercator stretches lengths by 1 / cos(latitude), so heights need the same factor to keep a
  // building's proportions: at 60 degrees it is 2 and a 10 m house gets 20. The floor of 0.1 caps
  // the factor at 10 near the poles.
  secant = 1.0 / std::max(std::cos(lat), 0.1);
  mercator_outline(a, mercator_x(ax), mercator_y(ay), xs, ys);
  const std::size_t n = xs.size();
  if (n < 3) return false;
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) area += xs[i] * ys[(i + 1) % n] - xs[(i + 1) % n] * ys[i];
  // Both arrays are reversed together to keep each x with its y. This has to happen before any
  // index into them is made.
  if (area < 0) {
    std::reverse(xs.begin(), xs.end());
    std::reverse(ys.begin(), ys.end());
  }
  return true;
}

}  // namespace

// Lays out one building as header, name, texture table, parts, indices and points, with offsets
// counted from the model's own start. build_city_models later splits the header from the rest and
// moves those offsets. An empty result means that the building can't be drawn this way.
std::vector<uint8_t> city_source_model(const Area& a, int32_t ax, int32_t ay) {
  std::vector<uint8_t> none;
  std::vector<double> xs, ys;
  double secant = 1;
  if (!building_outline(a, ax, ay, xs, ys, secant)) return none;
  const std::size_t n = xs.size();
  const double top = a.height * secant;
  // Counted from the stretched height: 10 m at the equator gives ceil(10 / 3.5) = 3 storeys, at 60
  // degrees 20 gives 6. The limit of 255 keeps the count within bits 10-17 of the part word, below
  // the index count that starts at bit 18.
  const int storeys = std::clamp(static_cast<int>(std::ceil(top / kStorey)), 1, 255);
  const bool pointed = a.roof == kRoofPointed;
  std::vector<uint16_t> roof;
  // A flat roof needs a real triangulation, so a ring that crosses itself ends here.
  if (!pointed) {
    roof = triangulate_ring(xs, ys);
    if (roof.empty()) return none;
  } else {
    // A pointed roof is a fan: one triangle from each edge to the apex. The indices count from the
    // roof part's own first point, where the ring is 0 to n - 1 and the apex is n.
    for (std::size_t i = 0; i < n; ++i)
      roof.insert(roof.end(), {static_cast<uint16_t>(i), static_cast<uint16_t>((i + 1) % n), static_cast<uint16_t>(n)});
  }
  // A flat roof has 3(n - 2) indices and so passes up to 343 points, a pointed one has 3n and
  // passes up to 341. This also keeps n below bit 10 of the point-count word, where the inner
  // points are counted.
  if (roof.size() > 1023) return none;  // a part's index count has 10 bits
  double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
  for (std::size_t i = 0; i < n; ++i) {
    minX = std::min(minX, xs[i]), maxX = std::max(maxX, xs[i]);
    minY = std::min(minY, ys[i]), maxY = std::max(maxY, ys[i]);
  }
  double roofHeight = a.roof_metres * secant;
  // Without a given roof height the smallest of three bounds is used: for a box of 10 by 20 with
  // walls of 12 they are 3, 6 and 15, so the roof rises 3.
  if (pointed && roofHeight <= 0) roofHeight = std::min({0.3 * std::min(maxX - minX, maxY - minY), 0.5 * top, 15.0});

  const std::string name = cut_utf8(utf16_to_utf8(a.name), kCityNameBytes);
  // Rounds up to a whole 4-byte word: a name of 5 bytes takes 8.
  const std::size_t nameBytes = (name.size() + 3) & ~std::size_t{3};
  const uint32_t parts = pointed ? 2 : 1;
  // The offsets are worked out before anything is written, so this order and these sizes must
  // match the writes below: two texture entries of 8 bytes, 16 bytes a part, 2 bytes an index,
  // then padding to a word for the points.
  const std::size_t textureAt = kCityModelHeaderSize + nameBytes;
  const std::size_t partAt = textureAt + 16;
  const std::size_t indexAt = partAt + 16 * parts;
  const std::size_t pointAt = (indexAt + 2 * roof.size() + 3) & ~std::size_t{3};
  ByteBuf b;
  b.zeros(kCityModelHeaderSize);
  b.put_i32(8, fixed(top));
  // Name length from bit 1, name offset from bit 7. An unnamed building keeps offset 0, and
  // build_city_models relies on the zero length to leave it alone.
  b.put_u32(12, static_cast<uint32_t>(name.size()) << 1 | static_cast<uint32_t>(name.empty() ? 0 : kCityModelHeaderSize) << 7);
  // The part count starts at bit 5 and the building class at bit 12.
  b.put_u32(20, 2u | parts << 5 | static_cast<uint32_t>(building_class(a)) << 12);
  b.put_u32(24, static_cast<uint32_t>(textureAt));
  b.put_u32(28, static_cast<uint32_t>(partAt));
  b.put_u32(32, static_cast<uint32_t>(indexAt));
  b.put_u32(36, static_cast<uint32_t>(pointAt));
  b.raw(name.data(), name.size());
  b.zeros(nameBytes - name.size());
  // The texture table: id 1 the walls, id 2 the roofs (word, id each).
  for (uint32_t id : {1u, 2u}) {
    b.u32(0);
    b.u32(id);
  }
  // The values are positions in the texture table, not ids: 1 picks the roof texture (id 2) for
  // face sets 1 and 2, 0 the wall texture (id 1) for 4 and 8.
  const uint8_t faceTextures[4] = {1, 1, 0, 0};  // face sets 1, 2, 4, 8
  // Part 0: the walls, and the flat roof when there is no pointed one.
  const uint32_t walls = static_cast<uint32_t>(storeys) << 10;
  // One part draws walls and roof from the same ring. For 4 points and 3 storeys the roof has 6
  // indices and the word is 6 << 18 | 3 << 10 | 0x60 = 0x180C60.
  if (!pointed) {
    b.u32(kFaceRoofAtPoints | kFaceOuterWalls | walls | static_cast<uint32_t>(roof.size()) << 18);
  } else {
    // The index count stays 0 here, as the roof triangles belong to part 1.
    b.u32(kFaceOuterWalls | walls);
  }
  b.u32(static_cast<uint32_t>(n));
  b.raw(faceTextures, 4);
  b.u16(0);  // first point
  b.u16(0);  // first index
  if (pointed) {
    b.u32(kFaceRoofAtPoints | static_cast<uint32_t>(roof.size()) << 18);
    b.u32(static_cast<uint32_t>(n) | 1u << 10);  // the ring, then the apex as the one inner point
    b.raw(faceTextures, 4);
    // Skips the n wall points in front; the roof has a ring of its own behind them.
    b.u16(static_cast<uint16_t>(n));
    b.u16(0);
  }
  for (uint16_t i : roof) b.u16(i);
  b.zeros(pointAt - b.size());
  // The wall ring is stored at roof height only; the storey count in the part word takes the walls
  // down.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const double dx = xs[j] - xs[i], dy = ys[j] - ys[i], len = std::hypot(dx, dy);
    // Turning the edge direction clockwise gives the outward normal of a counter-clockwise ring:
    // an edge running east, (10, 0), gets (0, -1), away from a building to its north.
    put_point(b, {xs[i], ys[i], top, len > 0 ? dy / len : 0, len > 0 ? -dx / len : 0, 0});
  }
  if (pointed) {
    // The ring is repeated because the same corners need upward normals for the roof, while the
    // wall ring holds edge normals.
    for (std::size_t i = 0; i < n; ++i) put_point(b, {xs[i], ys[i], top, 0, 0, 1});
    // The apex stands over the middle of the bounding box, which for an L-shaped outline need not
    // be its centre of area.
    put_point(b, {(minX + maxX) / 2, (minY + maxY) / 2, top + roofHeight, 0, 0, 1});
  }
  return std::move(b.bytes());
}

// Makes a tree around the origin, in the same layout as a building with a pointed roof: 8 trunk
// points, 8 crown points and the apex, 17 in all. It is scaled for one latitude, and a cell's
// trees share it.
std::vector<uint8_t> city_tree_model(int32_t lat_units) {
  const double lat = (static_cast<double>(lat_units) / kUnitsPerDegree) * kPi / 180.0;
  const double k = 1.0 / std::max(std::cos(lat), 0.1);  // metres to mercator metres
  constexpr int kSides = 8;
  constexpr double kTrunkRadius = 0.4, kTrunkTop = 3.0, kCrownRadius = 2.6, kCrownTop = 10.0;
  const double trunkTop = kTrunkTop * k;
  std::vector<uint16_t> crown;
  // The same fan as a pointed roof: 8 triangles, 24 indices, with index 8 as the apex.
  for (int i = 0; i < kSides; ++i)
    crown.insert(crown.end(), {static_cast<uint16_t>(i), static_cast<uint16_t>((i + 1) % kSides),
                               static_cast<uint16_t>(kSides)});
  // There is no name, so the texture table follows the header directly.
  const std::size_t textureAt = kCityModelHeaderSize;
  const std::size_t partAt = textureAt + 16;
  const std::size_t indexAt = partAt + 32;
  const std::size_t pointAt = (indexAt + 2 * crown.size() + 3) & ~std::size_t{3};
  ByteBuf b;
  b.zeros(kCityModelHeaderSize);
  b.put_i32(8, fixed(kCrownTop * k));
  b.put_u32(12, 0);  // no name
  b.put_u32(20, 2u | 2u << 5 | 12u << 12);  // two parts, model class 12 (faces the viewer)
  b.put_u32(24, static_cast<uint32_t>(textureAt));
  b.put_u32(28, static_cast<uint32_t>(partAt));
  b.put_u32(32, static_cast<uint32_t>(indexAt));
  b.put_u32(36, static_cast<uint32_t>(pointAt));
  // The texture table: id 3 the trunk, id 4 the crown.
  for (uint32_t id : {3u, 4u}) {
    b.u32(0);
    b.u32(id);
  }
  const uint8_t faceTextures[4] = {1, 1, 0, 0};  // face sets 1, 2, 4, 8
  // Part 0: the trunk's walls, one storey down to the ground.
  b.u32(kFaceOuterWalls | 1u << 10);
  b.u32(kSides);
  b.raw(faceTextures, 4);
  b.u16(0);
  b.u16(0);
  // Part 1: the crown, a cone over a wider ring at the trunk's top.
  b.u32(kFaceRoofAtPoints | static_cast<uint32_t>(crown.size()) << 18);
  b.u32(static_cast<uint32_t>(kSides) | 1u << 10);
  b.raw(faceTextures, 4);
  // The crown's points start behind the 8 of the trunk.
  b.u16(kSides);
  b.u16(0);
  for (uint16_t i : crown) b.u16(i);
  b.zeros(pointAt - b.size());
  for (int i = 0; i < kSides; ++i) {
    const double a = 2 * kPi * i / kSides;
    // The normals point straight out from the axis at each corner, not square to an edge as on a
    // building.
    put_point(b, {kTrunkRadius * k * std::cos(a), kTrunkRadius * k * std::sin(a), trunkTop, std::cos(a), std::sin(a), 0});
  }
  for (int i = 0; i < kSides; ++i) {
    const double a = 2 * kPi * i / kSides;
    put_point(b, {kCrownRadius * k * std::cos(a), kCrownRadius * k * std::sin(a), trunkTop, 0, 0, 1});
  }
  put_point(b, {0, 0, kCrownTop * k, 0, 0, 1});
  return std::move(b.bytes());
}

// Writes a stand-alone file with one sub-mesh: header, zero-terminated UTF-16 name, sub-mesh
// entry, indices and vertices, with offsets from the file's start. It checks nothing itself: xs
// must not be empty, ys and zs must be as long as xs, the indices must lie within them and their
// count must fit 16 bits.
std::vector<uint8_t> city_square_file(const std::u16string& name, double labelHeight, uint32_t material,
                                      const std::vector<double>& xs, const std::vector<double>& ys,
                                      const std::vector<double>& zs, const std::vector<uint16_t>& tris) {
  constexpr std::size_t kHeader = 44, kSubMesh = 16;
  const std::size_t nameAt = kHeader;
  // The added 1 is the terminator: an empty name takes 2 bytes, so the sub-mesh entry starts at
  // 48.
  const std::size_t subAt = (nameAt + 2 * (name.size() + 1) + 3) & ~std::size_t{3};
  const std::size_t indexAt = subAt + kSubMesh;
  const std::size_t vertexAt = (indexAt + 2 * tris.size() + 3) & ~std::size_t{3};
  ByteBuf b;
  b.zeros(kHeader);
  b.put_i32(8, fixed(labelHeight));
  b.put_u32(12, 1u | static_cast<uint32_t>(nameAt) << 7);
  b.put_u16(18, 1);
  b.put_i32(20, static_cast<int32_t>(tris.size()));
  b.put_i32(24, static_cast<int32_t>(xs.size()));
  b.put_i32(32, static_cast<int32_t>(indexAt));
  b.put_i32(36, static_cast<int32_t>(subAt));
  b.put_i32(40, static_cast<int32_t>(vertexAt));
  for (char16_t c : name) b.u16(static_cast<uint16_t>(c));
  b.u16(0);
  b.zeros(subAt - b.size());
  b.u32(0);
  b.i32(0);  // no material record
  b.u16(static_cast<uint16_t>(tris.size()));
  b.u16(0);  // first triangle
  b.u32(material);
  for (uint16_t i : tris) b.u16(i);
  b.zeros(vertexAt - b.size());
  double minX = xs[0], minY = ys[0], maxX = xs[0], maxY = ys[0];
  for (std::size_t i = 0; i < xs.size(); ++i) {
    minX = std::min(minX, xs[i]), maxX = std::max(maxX, xs[i]);
    minY = std::min(minY, ys[i]), maxY = std::max(maxY, ys[i]);
  }
  // The floor of one metre avoids a division by zero for a box without width or height.
  const double w = std::max(maxX - minX, 1.0), h = std::max(maxY - minY, 1.0);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    b.i32(fixed(xs[i]));
    b.i32(fixed(ys[i]));
    b.i32(fixed(zs[i]));
    // These 12 bytes lie where city_landmark_drawable's vertices hold their normal; a vertex is 32
    // bytes in both.
    b.zeros(12);
    // The texture position runs from 0 to 1 across the bounding box, so the image is laid once
    // over the whole surface, if that is at least a metre wide.
    b.i32(fixed((xs[i] - minX) / w));
    b.i32(fixed((ys[i] - minY) / h));
  }
  return std::move(b.bytes());
}

// Makes the flat surface of a square. Unlike the buildings it is measured in true metres around
// the origin, with one cosine for the whole ring, so no height needs stretching.
std::vector<uint8_t> city_square_model(const Area& a, int32_t ox, int32_t oy) {
  std::vector<uint8_t> none;
  if (a.ring.size() < 3 || a.ring.size() > static_cast<std::size_t>(kCityMaxOutline)) return none;
  // Metres east and north of the origin.
  const double lat = (static_cast<double>(oy) / kUnitsPerDegree) * kPi / 180.0;
  const double perUnit = kEarthRadius * kPi / 180.0 / kUnitsPerDegree;
  std::vector<double> xs, ys;
  for (const MapPoint& p : a.ring) {
    // The origin is converted to double first, so that the difference of two distant coordinates
    // can't overflow 32 bits.
    const double x = (p.x - static_cast<double>(ox)) * perUnit * std::cos(lat);
    const double y = (p.y - static_cast<double>(oy)) * perUnit;
    if (!xs.empty() && x == xs.back() && y == ys.back()) continue;
    xs.push_back(x);
    ys.push_back(y);
  }
  while (xs.size() > 1 && xs.front() == xs.back() && ys.front() == ys.back()) xs.pop_back(), ys.pop_back();
  if (xs.size() < 3) return none;
  const std::vector<uint16_t> tris = triangulate_ring(xs, ys);
  if (tris.empty() || tris.size() / 3 > 0x7FFF) return none;
  const std::vector<double> zs(xs.size(), 0.2);  // just over the ground
  return city_square_file(cut_utf16(a.name, 19), 2.0, kCitySquareStyleColoured, xs, ys, zs, tris);
}

// Makes a landmark as a single-coloured block in the square file format. build_city_models uses it
// for landmarks that city_landmark_drawable has not taken.
std::vector<uint8_t> city_landmark_model(const Area& a, int32_t ax, int32_t ay) {
  std::vector<uint8_t> none;
  if (a.height <= 0 || a.ring.size() < 3 || a.ring.size() > static_cast<std::size_t>(kCityMaxOutline)) return none;
  // Spherical-mercator metres from the anchor, heights scaled alike, as the
  // building models.
  const double ox = mercator_x(ax), oy = mercator_y(ay);
  const double lat = (static_cast<double>(ay) / kUnitsPerDegree) * kPi / 180.0;
  const double top = a.height / std::max(std::cos(lat), 0.1);
  std::vector<double> xs, ys;
  mercator_outline(a, ox, oy, xs, ys);
  const std::size_t n = xs.size();
  if (n < 3) return none;
  // The roof has to be cut before the ground ring is appended below, or the triangulation would
  // take both rings for one outline.
  std::vector<uint16_t> tris = triangulate_ring(xs, ys);
  if (tris.empty()) return none;
  // The roof ring (0..n-1) at the top, the ground ring (n..2n-1) under it,
  // each edge a wall of two triangles.
  std::vector<double> zs(n, top);
  // Runs to the n taken before, as the arrays grow inside the loop.
  for (std::size_t i = 0; i < n; ++i) {
    xs.push_back(xs[i]);
    ys.push_back(ys[i]);
    zs.push_back(0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto t = static_cast<uint16_t>(i), u = static_cast<uint16_t>((i + 1) % n);
    const auto bt = static_cast<uint16_t>(t + n), bu = static_cast<uint16_t>(u + n);
    // Two triangles fill the wall between roof edge t-u and ground edge bt-bu. For n = 4 and the
    // first edge these are 0, 4, 5 and 5, 1, 0.
    tris.insert(tris.end(), {t, bt, bu, bu, u, t});
  }
  // The count is 3(n - 2) + 6n, so at most 7282 points pass. A ring big enough to wrap the 16-bit
  // ground indices above exceeds this too and is dropped.
  if (tris.size() > 0xFFFF) return none;  // a sub-mesh's index count has 16 bits
  return city_square_file(cut_utf16(a.name, 19), top, kCitySquareBuildingColour, xs, ys, zs, tris);
}

namespace {

// The texture images of the landmark models: one storey of facade with a
// window (8 x 8) and a roof (4 x 4), RGB 8-8-8.
constexpr int kFacadeSide = 8, kRoofSide = 4;

// Returns the pixels row by row, 3 bytes each: 192 bytes for the facade, 48 for the roof.
std::vector<uint8_t> landmark_image(int side, bool facade) {
  std::vector<uint8_t> px;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // The window is the middle 4 x 4 of the 8 x 8 facade, leaving a border of 2 pixels; these
      // bounds are fixed and don't follow `side`.
      const bool window = facade && x >= 2 && x < 6 && y >= 2 && y < 6;
      const uint8_t rgb[3] = {static_cast<uint8_t>(window ? 70 : facade ? 214 : 150),
                              static_cast<uint8_t>(window ? 96 : facade ? 190 : 84),
                              static_cast<uint8_t>(window ? 128 : facade ? 150 : 70)};
      px.insert(px.end(), rgb, rgb + 3);
    }
  return px;
}

}  // namespace

// Makes a textured landmark that records refer to by id, so the id must be positive. Name,
// entries, indices, vertices, texture records and images follow the header in that order. On an
// empty result build_city_models falls back to city_landmark_model.
std::vector<uint8_t> city_landmark_drawable(const Area& a, int32_t ax, int32_t ay, int32_t model_id) {
  std::vector<uint8_t> none;
  std::vector<double> xs, ys;
  double secant = 1;
  if (model_id <= 0 || !building_outline(a, ax, ay, xs, ys, secant)) return none;
  const std::size_t n = xs.size();
  const double top = a.height * secant;
  const std::vector<uint16_t> roof = triangulate_ring(xs, ys);
  if (roof.empty()) return none;
  // Vertices: four a wall (its top edge, then its foot), then the roof ring.
  struct Vertex {
    double x, y, z, nx, ny, nz, s, t;
  };
  std::vector<Vertex> vs;
  std::vector<uint16_t> walls;
  double along = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const double dx = xs[j] - xs[i], dy = ys[j] - ys[i], len = std::hypot(dx, dy);
    const double nx = len > 0 ? dy / len : 0, ny = len > 0 ? -dx / len : 0;
    // `along` carries on from wall to wall, so the facade pattern runs around corners instead of
    // starting afresh at each one.
    const double s0 = along / kCityLandmarkFacadeMetres, s1 = (along + len) / kCityLandmarkFacadeMetres;
    // One image height is one storey: a top of 10.5 gives 3 rows of windows.
    const double t = top / kStorey;
    // Each wall has four vertices of its own, since neighbouring walls differ in normal at their
    // shared corner.
    const auto k = static_cast<uint16_t>(vs.size());
    vs.push_back({xs[i], ys[i], top, nx, ny, 0, s0, t});
    vs.push_back({xs[j], ys[j], top, nx, ny, 0, s1, t});
    vs.push_back({xs[j], ys[j], 0, nx, ny, 0, s1, 0});
    vs.push_back({xs[i], ys[i], 0, nx, ny, 0, s0, 0});
    // Top, foot, foot and back again: counter-clockwise seen from outside, as the outline itself
    // runs counter-clockwise.
    walls.insert(walls.end(), {k, static_cast<uint16_t>(k + 3), static_cast<uint16_t>(k + 2),
                               static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 1), k});
    along += len;
  }
  const std::size_t roofAt = vs.size();
  // The roof texture repeats by distance from the anchor, whatever the roof's size.
  for (std::size_t i = 0; i < n; ++i)
    vs.push_back({xs[i], ys[i], top, 0, 0, 1, xs[i] / kCityLandmarkRoofMetres, ys[i] / kCityLandmarkRoofMetres});
  // Walls take 6 indices an edge and are the first to reach the limit, at more than 10922 points.
  if (vs.size() > 0xFFFF || walls.size() > 0xFFFF || roof.size() > 0xFFFF) return none;
  const std::string name = cut_utf8(utf16_to_utf8(a.name), kCityNameBytes);
  const std::size_t nameBytes = (name.size() + 3) & ~std::size_t{3};
  const std::size_t entryAt = kCityModelHeaderSize + nameBytes;
  const std::size_t indexAt = entryAt + 2 * kCityLandmarkEntrySize;
  const std::size_t indexCount = walls.size() + roof.size();
  const std::size_t vertexAt = (indexAt + 2 * indexCount + 3) & ~std::size_t{3};
  const std::size_t recordAt = vertexAt + 32 * vs.size();
  ByteBuf b;
  b.zeros(kCityModelHeaderSize);
  b.put_i32(0, model_id);
  b.put_i32(8, fixed(top));
  b.put_u32(12, 1u | static_cast<uint32_t>(name.size()) << 1 |
                    static_cast<uint32_t>(name.empty() ? 0 : kCityModelHeaderSize) << 7);
  b.put_u16(16, static_cast<uint16_t>(kCityLandmarkModelClass));
  b.put_u16(18, 2);
  b.put_i32(20, static_cast<int32_t>(indexCount));
  b.put_i32(24, static_cast<int32_t>(vs.size()));
  b.put_i32(28, -1);
  b.put_u32(32, static_cast<uint32_t>(indexAt));
  b.put_u32(36, static_cast<uint32_t>(entryAt));
  b.put_u32(40, static_cast<uint32_t>(vertexAt));
  b.raw(name.data(), name.size());
  b.zeros(nameBytes - name.size());
  // Entry 0 the walls with the facade, entry 1 the roof; each names its texture record.
  const std::size_t facadeRecord = recordAt, roofRecord = recordAt + kCityLandmarkRecordSize;
  for (int e = 0; e < 2; ++e) {
    b.u32(0);
    b.u32(static_cast<uint32_t>(e == 0 ? facadeRecord : roofRecord));
    b.u16(static_cast<uint16_t>(e == 0 ? walls.size() : roof.size()));
    // The first triangle, not the first index: four walls have 24 indices, so the roof starts at
    // triangle 8.
    b.u16(static_cast<uint16_t>(e == 0 ? 0 : walls.size() / 3));
    b.u32(0);
  }
  for (uint16_t i : walls) b.u16(i);
  // triangulate_ring counts from 0, but the roof's vertices lie behind the 4n of the walls.
  for (uint16_t i : roof) b.u16(static_cast<uint16_t>(i + roofAt));
  b.zeros(vertexAt - b.size());
  for (const Vertex& v : vs)
    for (double f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.s, v.t}) b.i32(fixed(f));
  // The two texture records (one image each, for either model set), then the images.
  const std::vector<uint8_t> facade = landmark_image(kFacadeSide, true), roofImage = landmark_image(kRoofSide, false);
  const std::size_t facadeImage = recordAt + 2 * kCityLandmarkRecordSize;
  // Each image has 12 bytes in front of its pixels (id, format word, size), as put_image writes
  // them; the two must agree.
  const std::size_t roofImageAt = facadeImage + 12 + facade.size();
  for (std::size_t image : {facadeImage, roofImageAt}) {
    b.u32(0);
    b.u16(1);
    b.u16(0);
    b.u32(static_cast<uint32_t>(image));
    b.i32(-1);
  }
  auto put_image = [&](uint32_t id, int side, const std::vector<uint8_t>& px) {
    b.u32(id);
    // The side length goes in twice, from bit 7 and from bit 19, as the images are square.
    b.u32(0u | static_cast<uint32_t>(side) << 7 | static_cast<uint32_t>(side) << 19);  // RGB 8-8-8
    b.u32(static_cast<uint32_t>(px.size()));
    b.raw(px);
  };
  put_image(kCityLandmarkFacadeTexture, kFacadeSide, facade);
  put_image(kCityLandmarkRoofTexture, kRoofSide, roofImage);
  b.align(4);
  return std::move(b.bytes());
}

// Returns the points of a regular grid that lie inside a ring. Rows are filled from the south and
// the search stops at `limit`, so a large ring may be covered in its southern part only.
std::vector<MapPoint> points_inside(const std::vector<MapPoint>& ring, double spacing, std::size_t limit) {
  std::vector<MapPoint> out;
  if (ring.size() < 3 || spacing <= 0) return out;
  int32_t x0 = ring[0].x, x1 = x0, y0 = ring[0].y, y1 = y0;
  for (const MapPoint& p : ring) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const double lat = ((y0 + static_cast<double>(y1)) / 2 / kUnitsPerDegree) * kPi / 180.0;
  const double perUnit = kEarthRadius * kPi / 180.0 / kUnitsPerDegree;
  // A degree of longitude gets shorter away from the equator, so the step in x is widened to keep
  // the spacing even on the ground: at 60 degrees it is twice the step in y.
  const double dy = spacing / perUnit, dx = spacing / (perUnit * std::max(std::cos(lat), 0.1));
  // Starts half a step in, so a ring whose box is no more than half a step wide or high gets no
  // points.
  for (double y = y0 + dy / 2; y < y1 && out.size() < limit; y += dy) {
    for (double x = x0 + dx / 2; x < x1 && out.size() < limit; x += dx) {
      bool inside = false;
      for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
        // Even-odd test: each edge crossed to the right of the point flips the answer. Taking one
        // end as above and the other as not above counts a shared corner once and skips level
        // edges, which would divide by zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
      }
      if (inside) out.push_back(MapPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
  }
  return out;
}

// Gives the bounding box, ordered min x, max x, min y, max y, and its centre as the anchor. False
// means that the area has no usable outline or its anchor is outside the world, and the caller
// leaves it out.
bool city_box_of(const Area& a, int32_t box[4], int32_t& ax, int32_t& ay) {
  if (a.ring.size() < 3) return false;
  int32_t x0 = a.ring[0].x, x1 = x0, y0 = a.ring[0].y, y1 = y0;
  for (const MapPoint& p : a.ring) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // Added in 64 bits, as the sum of two coordinates can exceed 32.
  ax = static_cast<int32_t>((int64_t{x0} + x1) / 2), ay = static_cast<int32_t>((int64_t{y0} + y1) / 2);
  box[0] = x0, box[1] = x1, box[2] = y0, box[3] = y1;
  return ax >= kWorldMinX && ax < kWorldMaxX && ay >= kWorldMinY && ay < kWorldMaxY;
}

// An item belongs to the cell of its anchor or point alone, even when its outline reaches into the
// next one.
CellKey city_finest_cell(int32_t x, int32_t y) {
  return CellKey{kFinestLevel, cell_column(kFinestLevel, x), cell_row(kFinestLevel, y)};
}

namespace {

// Points into the model's area list without owning it, so that list must stay unchanged while the
// cells are built.
struct Anchored {
  const Area* area;
  int32_t ax, ay, box[4];
};

struct CellContent {
  std::vector<Anchored> buildings, squares;
  std::vector<MapPoint> trees;
};

// The upper bounds are excluded, so a point on the far edge has no cell and is left out.
bool in_world(const MapPoint& p) {
  return p.x >= kWorldMinX && p.x < kWorldMaxX && p.y >= kWorldMinY && p.y < kWorldMaxY;
}

}  // namespace

// Without `surfaces` it makes the city layer of each cell that has content. With them it makes
// only the cells they name, from the same areas and trees, and replaces a layer built there
// before.
void build_city_models(const MapModel& model, std::map<CellKey, CellBlocks>& cells, CityStats& stats,
                       const RoadSurfaces* surfaces) {
  std::map<CellKey, CellContent> by_cell;
  static const std::vector<RoadSurface> kNoSurfaces;
  // Makes an entry for each cell with road structures, so that one without any building, square or
  // tree is still visited below.
  if (surfaces != nullptr)
    for (const auto& [key, list] : surfaces->by_cell) by_cell[key];
  for (const Area& a : model.areas) {
    int32_t box[4], ax = 0, ay = 0;
    const bool building = a.height > 0;
    const bool square = a.display_class == kCitySquareClass;
    // Class 103 areas get trees scattered over them. The order of the tests decides mixed cases: a
    // tall area of the square class becomes a building, while a tall one of class 103 gets trees.
    if (!building && !square && a.display_class != 103) continue;
    if (building && city_set_takes(a)) continue;  // the 3-D city set's (city_set_writer.h)
    if (!city_box_of(a, box, ax, ay)) continue;
    if (a.display_class == 103) {
      // The limit here holds for one wood, whose points may fall into several cells; the cell's
      // own limit is applied further down.
      for (const MapPoint& p : points_inside(a.ring, kCityWoodTreeSpacing, kCityTreesPerCell))
        if (in_world(p)) by_cell[city_finest_cell(p.x, p.y)].trees.push_back(p);
      continue;
    }
    Anchored m{&a, ax, ay, {box[0], box[1], box[2], box[3]}};
    (building ? by_cell[city_finest_cell(ax, ay)].buildings : by_cell[city_finest_cell(ax, ay)].squares).push_back(m);
  }
  for (const MapPoint& p : model.trees)
    if (in_world(p)) by_cell[city_finest_cell(p.x, p.y)].trees.push_back(p);
  // With road structures only the cells that hold them are made (again).
  if (surfaces != nullptr)
    for (auto it = by_cell.begin(); it != by_cell.end();)
      it = surfaces->by_cell.count(it->first) != 0 ? std::next(it) : by_cell.erase(it);
  for (auto& [key, content] : by_cell) {
    std::vector<std::vector<uint8_t>> models;
    // Grows in step with `models`: kept[i] is the building of models[i].
    std::vector<const Anchored*> kept;
    std::vector<std::pair<const Anchored*, std::vector<uint8_t>>> squares, landmarks, fetched;
    for (const Anchored& m : content.buildings) {
      // A landmark by its kind stands as a textured model fetched by its id.
      if (m.area->landmark && m.area->notable_kind) {
        // The id is cut to 31 bits to stay positive as an int32; if that leaves 0, the model is
        // refused and the next form is tried.
        std::vector<uint8_t> model =
            city_landmark_drawable(*m.area, m.ax, m.ay, static_cast<int32_t>(m.area->source_id & 0x7FFFFFFF));
        if (!model.empty()) {
          fetched.emplace_back(&m, std::move(model));
          continue;
        }
      }
      // Another landmark stands as a 3-D square model of its own, named over its top.
      if (m.area->landmark) {
        std::vector<uint8_t> file = city_landmark_model(*m.area, m.ax, m.ay);
        if (!file.empty()) {
          landmarks.emplace_back(&m, std::move(file));
          continue;
        }
      }
      std::vector<uint8_t> bytes = city_source_model(*m.area, m.ax, m.ay);
      // Only a building that no form could draw counts as skipped.
      if (bytes.empty()) {
        ++stats.skipped;
        continue;
      }
      models.push_back(std::move(bytes));
      kept.push_back(&m);
    }
    std::vector<MapPoint>& trees = content.trees;
    // Sorting brings equal points together, which std::unique needs, and makes the cut below
    // independent of the order in which trees were found.
    std::sort(trees.begin(), trees.end(), [](const MapPoint& a, const MapPoint& b) {
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    trees.erase(std::unique(trees.begin(), trees.end(),
                            [](const MapPoint& a, const MapPoint& b) { return a.x == b.x && a.y == b.y; }),
                trees.end());
    // The trees are sorted from the south, so the northernmost are dropped.
    if (trees.size() > kCityTreesPerCell) trees.resize(kCityTreesPerCell);
    int32_t treeModel = 0;
    if (!trees.empty()) {
      // Added after the buildings, so their ids stay 1 to kept.size() and the tree gets the next
      // one. The southernmost tree gives the latitude.
      models.push_back(city_tree_model(trees.front().y));
      treeModel = static_cast<int32_t>(models.size());
    }
    for (const Anchored& m : content.squares) {
      std::vector<uint8_t> file = city_square_model(*m.area, m.ax, m.ay);
      if (file.empty()) {
        ++stats.skipped;
        continue;
      }
      squares.emplace_back(&m, std::move(file));
    }
    const std::vector<RoadSurface>* deckList = &kNoSurfaces;
    if (surfaces != nullptr)
      if (const auto it = surfaces->by_cell.find(key); it != surfaces->by_cell.end()) deckList = &it->second;
    const std::vector<RoadSurface>& decks = *deckList;
    if (models.empty() && squares.empty() && decks.empty() && landmarks.empty() && fetched.empty()) continue;
    const std::size_t grounds = squares.size() + decks.size();
    // This must equal the number of put_group calls below, since write_block_header reserves
    // exactly that many entries. Squares and road structures share one group.
    const std::size_t groups = (kept.empty() ? 0 : 1) + (trees.empty() ? 0 : 1) + (grounds == 0 ? 0 : 1) +
                               (landmarks.empty() ? 0 : 1) + (fetched.empty() ? 0 : 1);
    ByteBuf b;
    write_block_header(b, key, kLayerCityModels, groups, kCityModelReserved);
    std::size_t group = 0;
    // Fills the next reserved entry, so the calls set the order of the table. `first` is where the
    // group's records start, so a call that passes b.size() must come before they are written.
    auto put_group = [&](int32_t cls, int16_t kind, std::size_t count, int32_t value, std::size_t first) {
      const std::size_t at = kBlockHeaderSize + kCityModelReserved + kGroupEntrySize * group++;
      b.put_i32(at, cls);  // the group: class, kind, scale bands, count, value, first
      b.put_i16(at + 4, kind);
      b.put_u16(at + 6, 0xFFFF);
      b.put_u32(at + 8, static_cast<uint32_t>(count));
      b.put_i32(at + 12, value);
      b.put_u32(at + 16, static_cast<uint32_t>(first));
    };
    // 32 bytes: id, anchor, box, class, two zero bytes and the source.
    auto put_record = [&](const Anchored& m, int32_t id, uint8_t source) {
      b.i32(id);
      b.i32(m.ax);
      b.i32(m.ay);
      for (int32_t v : m.box) b.i32(v);
      b.u8(building_class(*m.area));
      b.zeros(2);
      b.u8(source);
    };
    const std::size_t first = b.size();
    // The id is the model's place in the model table, counted from 1.
    for (std::size_t i = 0; i < kept.size(); ++i) put_record(*kept[i], static_cast<int32_t>(i + 1), 0);
    if (!kept.empty()) put_group(kBuildingAreaClass, kGroupCityModels, kept.size(), kBuildingAreaClass, first);
    if (!fetched.empty()) {
      put_group(kCityLandmarkGroupClass, kGroupCityModels, fetched.size(), kCityLandmarkGroupClass, b.size());
      for (const auto& [m, model] : fetched)
        put_record(*m, static_cast<int32_t>(m->area->source_id & 0x7FFFFFFF), kCitySourceFetched);
    }
    if (!trees.empty()) {
      // The group counts one record, which holds the model id and the number of trees, followed by
      // 12 bytes for each tree.
      put_group(kCityTreeClass, kGroupCityTrees, 1, kCityTreeClass, b.size());
      b.i32(treeModel);
      b.u32(static_cast<uint32_t>(trees.size()));
      b.u32(0);
      for (const MapPoint& p : trees) {
        b.i32(p.x);
        b.i32(p.y);
        b.u32(0);
      }
    }
    std::size_t squareRecords = 0, landmarkRecords = 0;
    if (grounds != 0) {
      put_group(kCitySquarePassGround, kGroupCitySquares, grounds, kCitySquarePassGround, b.size());
      squareRecords = b.size();
      // Reserves the records; the files' offsets are known only once the models have been written.
      b.zeros(kCitySquareRecordSize * grounds);
    }
    if (!landmarks.empty()) {
      put_group(kCitySquarePassModels, kGroupCitySquares, landmarks.size(), kCitySquarePassModels, b.size());
      landmarkRecords = b.size();
      b.zeros(kCitySquareRecordSize * landmarks.size());
    }
    // The model table, then each model's tables behind it.
    const std::size_t table = b.size();
    // All headers stand together as a table, with the bodies behind them in the same order, so the
    // first body starts after the last header.
    std::size_t at = table + kCityModelHeaderSize * models.size();
    std::vector<std::size_t> starts;
    for (const auto& m : models) {
      starts.push_back(at);
      at += m.size() - kCityModelHeaderSize;
    }
    for (std::size_t i = 0; i < models.size(); ++i) {
      // The header's offsets move from the model's own layout to the table's.
      ByteBuf h;
      h.raw(models[i].data(), kCityModelHeaderSize);
      const std::size_t model_at = table + kCityModelHeaderSize * i;
      // Offsets count from the model's own header, and the body no longer follows it directly.
      // With two models whose first body is 200 bytes, the first shift is one header size and the
      // second is 200.
      const uint32_t shift = static_cast<uint32_t>(starts[i] - model_at - kCityModelHeaderSize);
      // The offsets of the textures, parts, indices and points.
      for (std::size_t w : {std::size_t{24}, std::size_t{28}, std::size_t{32}, std::size_t{36}}) {
        uint32_t v = 0;
        ByteView(h.bytes().data(), h.size()).u32(w, v);
        h.put_u32(w, v + shift);
      }
      uint32_t nameWord = 0;
      ByteView(h.bytes().data(), h.size()).u32(12, nameWord);
      // The name offset shares its word with the length, so it is taken out, moved and put back
      // above the low 7 bits. Without a name it stays 0.
      if ((nameWord >> 1 & 63u) != 0) h.put_u32(12, (nameWord & 127u) | ((nameWord >> 7) + shift) << 7);
      b.raw(h.bytes());
    }
    for (const auto& m : models) b.raw(m.data() + kCityModelHeaderSize, m.size() - kCityModelHeaderSize);
    // The square models' files, each on a word boundary.
    auto put_squares = [&](const std::vector<std::pair<const Anchored*, std::vector<uint8_t>>>& list,
                           std::size_t records, uint32_t subKind) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        // The padding must come before b.size() is stored as the file's offset.
        b.zeros(((b.size() + 3) & ~std::size_t{3}) - b.size());
        const Anchored& m = *list[i].first;
        const std::size_t r = records + kCitySquareRecordSize * i;
        // A square record is id, anchor, box, sub-kind, then the file's offset in the block and
        // its size: 40 bytes.
        b.put_i32(r, static_cast<int32_t>(m.area->source_id & 0x7FFFFFFF));
        b.put_i32(r + 4, m.ax);
        b.put_i32(r + 8, m.ay);
        b.put_i32(r + 12, m.box[0]);
        b.put_i32(r + 16, m.box[1]);
        b.put_i32(r + 20, m.box[2]);
        b.put_i32(r + 24, m.box[3]);
        b.put_u32(r + 28, subKind);
        b.put_u32(r + 32, static_cast<uint32_t>(b.size()));
        b.put_u32(r + 36, static_cast<uint32_t>(list[i].second.size()));
        b.raw(list[i].second);
      }
    };
    put_squares(squares, squareRecords, kCitySubKindSquare);
    // The road structures' squares after the other ground models.
    for (std::size_t i = 0; i < decks.size(); ++i) {
      b.align(4);
      const RoadSurface& d = decks[i];
      // Their records follow those of the squares in the shared reserved space.
      const std::size_t r = squareRecords + kCitySquareRecordSize * (squares.size() + i);
      b.put_u32(r, d.id);
      b.put_i32(r + 4, d.ax);
      b.put_i32(r + 8, d.ay);
      for (int k = 0; k < 4; ++k) b.put_i32(r + 12 + 4 * k, d.box[k]);
      b.put_u32(r + 28, kCitySubKindRoadSurface);
      b.put_u32(r + 32, static_cast<uint32_t>(b.size()));
      b.put_u32(r + 36, static_cast<uint32_t>(d.file.size()));
      b.raw(d.file);
    }
    put_squares(landmarks, landmarkRecords, kCitySubKindLandmark);
    // The fetched landmark models and their table.
    if (!fetched.empty()) {
      std::vector<std::size_t> at;
      for (const auto& [m, model] : fetched) {
        b.align(4);
        at.push_back(b.size());
        b.raw(model);
      }
      b.align(4);
      // The count has 16 bits; the table loop below stops at the same number so that both agree.
      b.put_u16(kCityLandmarkCountAt, static_cast<uint16_t>(std::min<std::size_t>(fetched.size(), 0xFFFF)));
      b.put_u32(kCityLandmarkTableAt, static_cast<uint32_t>(b.size()));
      for (std::size_t i = 0; i < fetched.size() && i < 0xFFFF; ++i) {
        // The same masked id as in the group's record, which is how a record finds its model's
        // offset and size.
        b.i32(static_cast<int32_t>(fetched[i].first->area->source_id & 0x7FFFFFFF));
        b.u32(static_cast<uint32_t>(at[i]));
        b.u32(static_cast<uint32_t>(fetched[i].second.size()));
      }
    }
    b.put_u32(kCityModelTableWord, static_cast<uint32_t>(table));
    b.put_u32(28, static_cast<uint32_t>(first));
    // The header field is a signed 16-bit value, so larger counts stop at 32767. It counts the
    // building records only.
    b.put_i16(kBlockItemCountAt, static_cast<int16_t>(std::min<std::size_t>(kept.size(), 32767)));
    for (const Anchored* m : kept) {
      ++stats.models;
      // Landmarks that ended up as plain models; those drawn in the other two forms are added
      // below.
      if (m->area->landmark) ++stats.landmarks;
      if (!m->area->name.empty()) ++stats.named;
      if (m->area->roof == kRoofPointed) ++stats.pointed_roofs;
    }
    stats.trees += trees.size();
    stats.squares += squares.size();
    stats.road_surfaces += decks.size();
    stats.landmarks += landmarks.size();
    stats.landmark_models += landmarks.size();
    stats.landmarks += fetched.size();
    stats.fetched_landmarks += fetched.size();
    // Replaces only this layer and leaves the cell's other layers as they are; a cell not yet in
    // the map is added.
    cells[key].layers[kLayerCityModels] = std::move(b.bytes());
  }
}

}  // namespace mapc
