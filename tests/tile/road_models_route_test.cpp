// Road-model entries of kind-17 cells (damaged ones included) and the planned
// route built on them: links chained into runs with round joints, cuts at the
// segment ends and at the vehicle, the passed-route modes, visible cells and
// refused routes. The cells come from a small writer of the 20-byte sorted
// entry table with drawn road polylines and heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/routes/route_holder.h"
#include "core/routes/shape_buffer.h"
#include "road_models_gl_fixture.h"
#include "tile/ogl/road_models/road_model_entries.h"
#include "tile/ogl/road_models/suggest_route.h"
#include "tile/ogl/road_models/vehicle_placement.h"
#include "tile/ogl/road_models/vehicle_revision.h"
#include "tile/ogl/road_models/model_route_link.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "tile/route/route.h"
#include "util/byte_io.h"
#include "util/geodesy.h"

namespace {

using road_models::Fx;
using road_models::M;
using road_models::StateRig;

// A drawn road model: link, points (metres from the cell centre: x, y, height)
// and the marked range.
struct DrawnModel {
  int16_t link;
  std::vector<std::array<double, 3>> points;
  int16_t first = -1, last = -1;
};

// The kind-17 block of a cell: count at 52, entry table offset at 56, entries
// sorted by link, each entry's points behind the table.
std::vector<uint8_t> WriteRoadModelCell(std::vector<DrawnModel> models) {
  std::sort(models.begin(), models.end(), [](const DrawnModel& a, const DrawnModel& b) { return a.link < b.link; });
  constexpr size_t kTable = 64;
  size_t pointsAt = kTable + kRoadModelEntrySize * models.size();
  size_t total = pointsAt;
  for (const auto& m : models) total += kRoadModelPointSize * m.points.size();
  std::vector<uint8_t> b(total, 0);
  wr_u16(&b[52], static_cast<uint16_t>(models.size()));
  wr_i32(&b[56], static_cast<int32_t>(kTable));
  for (size_t i = 0; i < models.size(); ++i) {
    const size_t e = kTable + kRoadModelEntrySize * i;
    wr_i16(&b[e + kRoadModelLink], models[i].link);
    wr_u16(&b[e + kRoadModelPointCount], static_cast<uint16_t>(models[i].points.size()));
    wr_u32(&b[e + kRoadModelBlockId], 9000u + models[i].link);
    wr_i32(&b[e + kRoadModelPointOffset], static_cast<int32_t>(pointsAt - e));
    wr_i16(&b[e + kRoadModelRangeFirst], models[i].first);
    wr_i16(&b[e + kRoadModelRangeLast], models[i].last);
    for (const auto& p : models[i].points) {
      for (int k = 0; k < 3; ++k) wr_i32(&b[pointsAt + 4 * k], Fx(p[k]));
      pointsAt += kRoadModelPointSize;
    }
  }
  return b;
}

TmqDalCell CellOf(const std::vector<uint8_t>& b) {
  TmqDalCell c{};
  c.kind = 17;
  c.data = b.data();
  c.size = static_cast<int32_t>(b.size());
  return c;
}

TEST(RoadModelEntries, ModelsAreReadWithTheirPointsAndRange) {
  const auto block = WriteRoadModelCell({{7, {{0, 0, 1}, {10, 0, 2}, {20, 5, 3}}, 2, 1}, {3, {{1, 1, 0}, {2, 2, 0}}}});
  const TmqDalCell cell = CellOf(block);
  TmqRoadModel m;
  ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, 7, &m), 0);
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.blockId, 9007u);
  EXPECT_EQ(m.first, 1);  // ordered
  EXPECT_EQ(m.last, 2);
  EXPECT_EQ(m.Point(2).y, Fx(5));
  EXPECT_EQ(m.Point(2).z, Fx(3));
  ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, 3, &m), 0);
  EXPECT_FALSE(m.HasRange());
  EXPECT_EQ(tmq_gl_ReadRoadModel(&cell, 4, &m), kTmqRoadModelNone);
  TmqScenePoint out[3];
  ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, 7, &m), 0);
  EXPECT_EQ(tmq_gl_CopyRoadModel(&m, false, Fx(100), 0, out, 3), 3);
  EXPECT_EQ(out[0].x, Fx(120));
  EXPECT_EQ(out[2].x, Fx(100));
  EXPECT_EQ(tmq_gl_CopyRoadModel(&m, true, 0, 0, out, 2), 2);
  // Moved past the ends of the 32-bit range, a point stays at the end it passed.
  EXPECT_EQ(tmq_gl_CopyRoadModel(&m, true, INT32_MAX, INT32_MIN, out, 3), 3);
  EXPECT_EQ(out[0].x, INT32_MAX);
  EXPECT_EQ(out[2].x, INT32_MAX);
  EXPECT_EQ(out[2].y, INT32_MIN + Fx(5));
  EXPECT_EQ(out[0].y, INT32_MIN);
  EXPECT_EQ(tmq_gl_CopyRoadModel(&m, true, INT32_MIN, INT32_MAX, out, 3), 3);
  EXPECT_EQ(out[2].x, INT32_MIN + Fx(20));
  EXPECT_EQ(out[2].y, INT32_MAX);
}

TEST(RoadModelEntries, OffsetPointsStopAtTheEndsOfTheRange) {
  auto block = WriteRoadModelCell({{7, {{0, 0, 0}, {10, 0, 0}}}});
  // The two points sit behind the table's one entry.
  const size_t points = 64 + kRoadModelEntrySize;
  wr_i32(&block[points], INT32_MIN);
  wr_i32(&block[points + kRoadModelPointSize + 4], INT32_MAX);
  const TmqDalCell cell = CellOf(block);
  TmqRoadModel m;
  ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, 7, &m), 0);
  TmqScenePoint out[2];
  ASSERT_EQ(tmq_gl_CopyRoadModel(&m, true, -Fx(1), Fx(1), out, 2), 2);
  EXPECT_EQ(out[0].x, INT32_MIN);
  EXPECT_EQ(out[0].y, Fx(1));
  EXPECT_EQ(out[1].x, Fx(9));
  EXPECT_EQ(out[1].y, INT32_MAX);
  ASSERT_EQ(tmq_gl_CopyRoadModel(&m, false, Fx(1), -Fx(1), out, 2), 2);
  EXPECT_EQ(out[0].y, INT32_MAX - Fx(1));
  EXPECT_EQ(out[1].x, INT32_MIN + Fx(1));
}

TEST(RoadModelEntries, DamagedEntriesAreRefused) {
  const struct {
    const char* name;
    int64_t field;
    int32_t value;
    int size;  // 2 or 4 bytes
    int result;
    bool range;
  } cases[] = {
      {"points beyond the block", kRoadModelPointOffset, 4000, 4, kTmqRoadModelBad, false},
      {"points before the block", kRoadModelPointOffset, -100, 4, kTmqRoadModelBad, false},
      {"more points than the block holds", kRoadModelPointCount, 60000, 2, kTmqRoadModelBad, false},
      {"a range past the last point", kRoadModelRangeLast, 3, 2, 0, false},
      {"a range of one missing end", kRoadModelRangeFirst, -1, 2, 0, false},
      {"a sound range", kRoadModelRangeLast, 2, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = WriteRoadModelCell({{5, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, 1}});
    uint8_t* entry = &block[64];
    if (c.size == 4)
      wr_i32(entry + c.field, c.value);
    else
      wr_i16(entry + c.field, static_cast<int16_t>(c.value));
    const TmqDalCell cell = CellOf(block);
    TmqRoadModel m;
    EXPECT_EQ(tmq_gl_ReadRoadModel(&cell, 5, &m), c.result);
    EXPECT_EQ(m.HasRange(), c.range);
    if (c.result != 0) {
      EXPECT_EQ(m.count, 0);
    }
  }
  // A table that does not fit its block.
  auto block = WriteRoadModelCell({{5, {{0, 0, 0}, {1, 0, 0}}}});
  wr_u16(&block[52], 40);
  const TmqDalCell cell = CellOf(block);
  TmqRoadModel m;
  EXPECT_EQ(tmq_gl_ReadRoadModel(&cell, 5, &m), kTmqRoadModelNone);
}

// ---- the route on the road models ----

// Map units are metres (one world unit per map unit, origin at map (0, 0)).
// Cells are 200 m squares; cell c has its centre at (1000 (c - 100), 0).
struct DrawnLink {
  int32_t cell;
  int16_t link;
  bool reversed = false;
  std::vector<TmqMapPoint> shape;  // map points in digitised order
};

struct RouteRig : StateRig {
  std::map<int32_t, std::vector<uint8_t>> cells;  // kind-17 blocks by cell id
  std::vector<int32_t> visible;
  std::vector<DrawnLink> links;  // the route links in route order, one shape link each
  std::vector<TmqRouteLegView> legs;
  std::vector<uint8_t> shapeBlock;
  TmqRouteHolderView holder;
  TmqRouteDisplay display;
  TmqGlRoadModelSource source;
  TmqSugRouteWork work;
  int holds = 0, releases = 0;
  bool haveFinder = true;
  // The cells' centre row; away from 0 the models are laid out as the
  // compiler writes them, in mercator metres from their cell's centre.
  int32_t cellY = 0;
  int16_t finderSegment = -1, finderLink = -1;

  static RouteRig*& Current() {
    static RouteRig* r = nullptr;
    return r;
  }

  RouteRig() {
    Current() = this;
    state->display.centreX = state->display.centreY = 0;
    state->display.projectionKind = 0;
    const int32_t everything[4] = {-100000, -100000, 100000, 100000};
    std::copy(everything, everything + 4, state->display.visibleRect);
    source.context = this;
    source.hold = [](void* c, int32_t id, TmqDalCell* out) {
      auto* r = static_cast<RouteRig*>(c);
      auto it = r->cells.find(id);
      if (it == r->cells.end()) return 205;
      *out = CellOf(it->second);
      out->cell_id = id;
      const int32_t cx = 1000 * (id - 100);
      out->x0 = cx - 100, out->x1 = cx + 100, out->y0 = r->cellY - 100, out->y1 = r->cellY + 100;
      ++r->holds;
      return 0;
    };
    source.release = [](void* c, TmqDalCell*) { ++static_cast<RouteRig*>(c)->releases; };
    source.listVisible = [](void* c, const TmqGlState*, int32_t* out, int32_t capacity) {
      auto* r = static_cast<RouteRig*>(c);
      const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(r->visible.size()));
      std::copy(r->visible.begin(), r->visible.begin() + n, out);
      return n;
    };
    source.cellLevel = [](void*, int32_t) { return 1; };
    source.cellAtLevel = [](void*, int32_t, int32_t id) { return id; };
    source.findRouteLink = [](void* c, int32_t, int32_t, int32_t, int16_t* s, int16_t* l) {
      auto* r = static_cast<RouteRig*>(c);
      *s = r->finderSegment;
      *l = r->finderLink;
      return r->finderSegment >= 0 ? 0 : -1;
    };
    display.linkShape = [](int32_t link, int32_t cell, int32_t, TmqMapPoint* pts, int32_t* count, int16_t*,
                           int16_t*) {
      for (const DrawnLink& l : Current()->links)
        if (l.link == link && l.cell == cell) {
          const int32_t n = std::min<int32_t>(*count, static_cast<int32_t>(l.shape.size()));
          std::copy(l.shape.begin(), l.shape.begin() + n, pts);
          *count = n;
          return 0;
        }
      return -1;
    };
  }
  ~RouteRig() {
    tmq_gl_FreeArrowModel(context.get(), &work.arrows);
    tmq_gl_FreeSugRoute(&work);
    Current() = nullptr;
  }

  // A link of cell `cell` whose model is its map shape (relative to the cell
  // centre) at the given heights.
  void AddLink(int32_t cell, int16_t link, std::vector<TmqMapPoint> shape, double z0 = 0, double z1 = 0,
               bool reversed = false, double shiftModel = 0) {
    links.push_back({cell, link, reversed, shape});
    DrawnModel m{link, {}};
    const double cx = 1000.0 * (cell - 100);
    auto model = [&](const TmqMapPoint& p, double z) -> std::array<double, 3> {
      if (cellY == 0) return {p.x - cx, static_cast<double>(p.y), z};
      double mx = 0, my = 0, ox = 0, oy = 0;
      tmq_tile_DegToWebMercator(p.x / 3600000.0, p.y / 3600000.0, &mx, &my);
      tmq_tile_DegToWebMercator(cx / 3600000.0, cellY / 3600000.0, &ox, &oy);
      return {mx - ox, my - oy, z};
    };
    for (size_t i = 0; i < shape.size(); ++i) {
      const double t = shape.size() > 1 ? static_cast<double>(i) / (shape.size() - 1) : 0;
      const auto q = model(shape[i], z0 + (z1 - z0) * t);
      m.points.push_back({q[0] + shiftModel, q[1], q[2]});
    }
    std::vector<DrawnModel> all;
    if (cells.count(cell)) {
      // Rebuild the cell with every model of its links.
      for (const DrawnLink& l : links)
        if (l.cell == cell && l.link != link) {
          DrawnModel o{l.link, {}};
          for (const auto& p : l.shape) {
            const auto q = model(p, z0);
            o.points.push_back({q[0], q[1], q[2]});
          }
          all.push_back(o);
        }
    }
    all.push_back(m);
    cells[cell] = WriteRoadModelCell(all);
    if (std::find(visible.begin(), visible.end(), cell) == visible.end()) visible.push_back(cell);
  }
  void Leg(TmqMapPoint start, TmqMapPoint end, int32_t linkCount, bool completed = false) {
    TmqRouteLegView v;
    v.startX = start.x, v.startY = start.y, v.endX = end.x, v.endY = end.y;
    v.linkWord = (static_cast<uint32_t>(linkCount) << kRouteLegCountShift) | (completed ? kRouteLegDoneBits : 0);
    legs.push_back(v);
  }
  // Shape links per route link, in order (empty: one each).
  std::vector<int> grouping;
  void Finish(uint32_t passedMode = 2) {
    shapeBlock.assign(64 * 1024, 0);
    auto* b = tmq_hc_ShapeBufferInit(shapeBlock.data(), static_cast<uint32_t>(shapeBlock.size()));
    TmqShapeWriter writer(b);
    std::vector<int> groups = grouping;
    if (groups.empty()) groups.assign(links.size(), 1);
    uint32_t points = 0;
    for (const auto& l : links) points += static_cast<uint32_t>(l.shape.size());
    ASSERT_TRUE(writer.Begin(static_cast<uint32_t>(groups.size()), points, static_cast<uint32_t>(links.size())));
    size_t next = 0;
    for (const int n : groups) {
      std::vector<TmqShapeRecord> records;
      std::vector<TmqMapPoint> travel;
      for (int k = 0; k < n; ++k, ++next) {
        const DrawnLink& l = links[next];
        records.push_back(TmqShapeRecord{0, static_cast<uint32_t>(l.link) | (l.reversed ? 1u << 16 : 0u) | (1u << 19),
                                         static_cast<uint32_t>(l.cell)});
        std::vector<TmqMapPoint> pts = l.shape;
        if (l.reversed) std::reverse(pts.begin(), pts.end());
        for (const auto& p : pts)
          if (travel.empty() || travel.back().x != p.x || travel.back().y != p.y) travel.push_back(p);
      }
      ASSERT_TRUE(writer.AddLink(static_cast<uint16_t>(records[0].word1 & 0xFFFF), records.data(),
                                 static_cast<uint32_t>(records.size()), travel.data(),
                                 static_cast<uint32_t>(travel.size())));
    }
    ASSERT_TRUE(writer.Finish());
    holder.state = 1;
    holder.segmentCount = static_cast<int16_t>(legs.size());
    holder.segments = legs.data();
    holder.linkCount = static_cast<int32_t>(groups.size());
    display.route = &holder;
    display.shapes = b;
    display.drawingMode = passedMode << 4;
    if (!haveFinder) source.findRouteLink = nullptr;
  }
  int Build() { return tmq_gl_BuildSuggestRoad(&engine, &display, 10009, 10001, &source, &work); }
  std::vector<TmqScenePoint> Run() const { return {work.polyline, work.polyline + work.pointCount}; }
};

// Caps in the batch: vertex count minus the slab's 4 per section point.
int CapsOf(const TmqSugRouteWork& w, int slabPoints) { return (w.vertexCount - 4 * slabPoints) / 32; }

TEST(SuggestRoute, ConsecutiveLinksMeetInOneRun) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-50, 0}, {0, 0}}, 0, 2);
  rig.AddLink(101, 2, {{0, 0}, {40, 0}, {40, 30}}, 2, 2);
  rig.Leg({-50, 0}, {40, 30}, 2);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  const auto run = rig.Run();
  ASSERT_EQ(run.size(), 4u);
  const double xs[4] = {-50, 0, 40, 40}, ys[4] = {0, 0, 0, 30};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(M(run[i].x), xs[i], 0.01) << i;
    EXPECT_NEAR(M(run[i].y), ys[i], 0.01) << i;
  }
  EXPECT_EQ(run[0].z, kTmqSlabLift);  // raised above the model
  EXPECT_EQ(CapsOf(rig.work, 2 + 3), 3);
  EXPECT_EQ(rig.holds, rig.releases);
  EXPECT_EQ(rig.work.styleIds[1], 10001);
}

TEST(SuggestRoute, AGapOfTwoCentimetresStartsANewRun) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
  rig.AddLink(101, 2, {{0, 0}, {40, 0}}, 0, 0, false, 0.02);
  rig.Leg({-50, 0}, {40, 0}, 2);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  EXPECT_EQ(rig.work.pointCount, 2);
  EXPECT_NEAR(M(rig.work.polyline[0].x), 0.02, 0.001);
  EXPECT_EQ(CapsOf(rig.work, 4), 4);
}

TEST(SuggestRoute, ReversedLinksAreDrawnInTravelOrder) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
  rig.AddLink(101, 2, {{40, 0}, {0, 0}}, 0, 0, true);
  rig.Leg({-50, 0}, {40, 0}, 2);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  ASSERT_EQ(rig.work.pointCount, 3);
  EXPECT_NEAR(M(rig.work.polyline[2].x), 40, 0.01);
}

TEST(SuggestRoute, TheFirstAndLastLinksAreCutAtTheSegmentEnds) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-100, 0}, {0, 0}});
  rig.AddLink(101, 2, {{0, 0}, {100, 0}});
  rig.Leg({-25, 3}, {60, -2}, 2);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  const auto run = rig.Run();
  ASSERT_EQ(run.size(), 3u);
  EXPECT_NEAR(M(run.front().x), -25, 0.01);
  EXPECT_NEAR(M(run.back().x), 60, 0.01);
}

TEST(SuggestRoute, ASegmentOnOneLinkIsCutAtBothEnds) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-100, 0}, {0, 0}, {100, 0}});
  rig.Leg({-60, 0}, {70, 0}, 1);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  const auto run = rig.Run();
  ASSERT_EQ(run.size(), 3u);
  EXPECT_NEAR(M(run.front().x), -60, 0.01);
  EXPECT_NEAR(M(run[1].x), 0, 0.01);
  EXPECT_NEAR(M(run.back().x), 70, 0.01);
}

TEST(SuggestRoute, PassedRouteModes) {
  const struct {
    const char* name;
    uint32_t mode;
    bool firstDone;
    double firstX;  // where the run starts
    int runPoints;
  } cases[] = {
      {"mode 2 draws everything", 2, true, -50, 4},
      {"mode 0 leaves a completed segment out", 0, true, 0, 3},
      {"mode 0 draws a segment not completed", 0, false, -50, 4},
      {"mode 1 starts at the vehicle", 1, false, 20, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.AddLink(101, 2, {{0, 0}, {40, 0}, {40, 30}});
    rig.Leg({-50, 0}, {0, 0}, 1, c.firstDone);
    rig.Leg({0, 0}, {40, 30}, 1);
    // The vehicle on the second link, 20 m along it.
    rig.display.vehicle.x = 20;
    rig.display.vehicle.y = 1;
    rig.display.vehicle.state = 1u << 24;
    rig.finderSegment = 1;
    rig.finderLink = 0;
    rig.Finish(c.mode);
    ASSERT_EQ(rig.Build(), 0);
    ASSERT_EQ(rig.work.pointCount, c.runPoints);
    EXPECT_NEAR(M(rig.work.polyline[0].x), c.firstX, 0.01);
    EXPECT_EQ(rig.work.vehicleSegment, 1);
  }
}

TEST(SuggestRoute, TheVehicleOnTheStartPointIsOnTheFirstLink) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
  rig.Leg({-50, 0}, {0, 0}, 1);
  rig.display.vehicle.x = -50;
  rig.display.vehicle.state = 2u << 24;
  rig.Finish(1);
  ASSERT_EQ(rig.Build(), 0);
  EXPECT_EQ(rig.work.vehicleSegment, 0);
  EXPECT_EQ(rig.work.vehicleLink, 0);
}

TEST(SuggestRoute, LinksOutsideTheVisibleCellsOrWithoutModelsAddNothing) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
  rig.AddLink(101, 2, {{0, 0}, {40, 0}});
  rig.AddLink(102, 3, {{40, 0}, {80, 0}});
  rig.visible = {100, 102};
  rig.cells.erase(102);  // no models in that cell
  rig.Leg({-50, 0}, {80, 0}, 3);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  EXPECT_EQ(rig.work.pointCount, 2);
  EXPECT_NEAR(M(rig.work.polyline[1].x), 0, 0.01);
  EXPECT_EQ(rig.holds, rig.releases);
}

TEST(SuggestRoute, ADamagedModelIsLeftOut) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
  rig.AddLink(101, 2, {{0, 0}, {40, 0}});
  wr_i32(&rig.cells[101][64 + kRoadModelPointOffset], 1 << 20);
  rig.Leg({-50, 0}, {40, 0}, 2);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  EXPECT_EQ(rig.work.pointCount, 2);
  EXPECT_EQ(rig.holds, rig.releases);
}

TEST(SuggestRoute, RefusedRoutes) {
  {
    SCOPED_TRACE("last segment without links");
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.Leg({-50, 0}, {0, 0}, 1);
    rig.Leg({0, 0}, {0, 0}, 0);
    rig.Finish();
    EXPECT_EQ(rig.Build(), kTmqRouteMissing);
    EXPECT_EQ(rig.ErrorSource(), "tmq_gl_SuggestRoute");
    EXPECT_EQ(rig.work.buffer, nullptr);
  }
  {
    SCOPED_TRACE("no route present");
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.Leg({-50, 0}, {0, 0}, 1);
    rig.Finish();
    rig.holder.state = 0;
    EXPECT_EQ(rig.Build(), 0);
    EXPECT_EQ(rig.work.buffer, nullptr);
  }
  {
    SCOPED_TRACE("more route links than the shape buffer holds");
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.Leg({-50, 0}, {0, 0}, 3);
    rig.Finish();
    EXPECT_EQ(rig.Build(), -7);
    EXPECT_EQ(rig.work.buffer, nullptr);
  }
  {
    SCOPED_TRACE("a shape buffer not built");
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.Leg({-50, 0}, {0, 0}, 1);
    rig.Finish();
    rig.display.shapes->built = 0;
    EXPECT_EQ(rig.Build(), kTmqRouteMissing);
  }
  {
    SCOPED_TRACE("a shape buffer whose record area passes its end");
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.Leg({-50, 0}, {0, 0}, 1);
    rig.Finish();
    rig.display.shapes->recordCount = 1u << 20;
    EXPECT_EQ(rig.Build(), kTmqRouteMissing);
  }
  {
    SCOPED_TRACE("an on-route vehicle without the route-link finder");
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.Leg({-50, 0}, {0, 0}, 1);
    rig.haveFinder = false;
    rig.display.vehicle.x = -20;
    rig.display.vehicle.state = 1u << 24;
    rig.Finish();
    EXPECT_EQ(rig.Build(), -2);
  }
}

// ---- the vehicle revised onto the road models ----

// One straight link of 500 m along x in cell 100 (points every 50 m, heights 0
// to 10 m), with points 4..6 (x 200..300) marked; the vehicle on it at x.
struct RevisionRig : RouteRig {
  explicit RevisionRig(double x, bool forward = true) {
    std::vector<TmqMapPoint> shape;
    for (int i = 0; i <= 10; ++i) shape.push_back({50 * i, 0});
    AddLink(100, 1, shape, 0, 10);
    wr_i16(&cells[100][64 + kRoadModelRangeFirst], 4);
    wr_i16(&cells[100][64 + kRoadModelRangeLast], 6);
    Leg({0, 0}, {500, 0}, 1);
    display.vehicle.x = static_cast<int32_t>(x);
    display.vehicle.y = 0;
    display.vehicle.link = 1;
    display.vehicle.cellId = 100;
    display.vehicle.state = (1u << 24) | (forward ? kVehicleDirectionBit : 0);
    finderSegment = 0;
    finderLink = 0;
    Finish();
  }
  int Revise() { return tmq_gl_GetSugRouteRevizeParam(&engine, &display, &source); }
  const TmqSugRouteRevision& R() { return state->revision; }
};

TEST(VehicleRevision, RangeStatesAlongTheRoute) {
  const struct {
    const char* name;
    double x;
    uint8_t state;
  } cases[] = {
      {"in the middle of the range", 250, kTmqRangeOn},
      {"50 m before the range", 150, kTmqRangeAhead},
      {"30 m past the range, nothing ahead", 330, kTmqRangeBehind},
      {"150 m from the range", 50, kTmqRangeNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RevisionRig rig(c.x);
    ASSERT_EQ(rig.Revise(), 0);
    EXPECT_EQ(rig.R().valid, 1);
    EXPECT_EQ(rig.R().rangeState, c.state);
    EXPECT_EQ(rig.holds, rig.releases);
  }
}

TEST(VehicleRevision, ThePositionHeightAndHeadingComeFromTheModel) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward);
    RevisionRig rig(250, forward);
    ASSERT_EQ(rig.Revise(), 0);
    double sx = 0, sy = 0;
    ASSERT_EQ(tmq_geo_LatScaleD(250, 0, &sx, &sy), 0);
    EXPECT_NEAR(rig.R().x, 250 / sx, 1.5);
    EXPECT_EQ(rig.R().y, 0);
    EXPECT_NEAR(rig.R().height, 5 / sx, 1.5);
    EXPECT_EQ(rig.R().heading, forward ? 0 : 180);
    EXPECT_EQ(rig.R().modelSegment, 4);
    EXPECT_EQ(rig.R().cell, 100);
  }
  RevisionRig start(0);
  ASSERT_EQ(start.Revise(), 0);
  EXPECT_EQ(start.R().x, 0);
  EXPECT_EQ(start.R().modelSegment, 0);
}

TEST(VehicleRevision, NoRevisionWithoutAMatchAModelOrWhenExcluded) {
  {
    RevisionRig rig(250);
    rig.display.vehicle.state = 2u << 24;
    rig.S()->revision.rangeState = 2;
    EXPECT_EQ(rig.Revise(), -1);
    EXPECT_EQ(rig.R().valid, 0);
    EXPECT_EQ(rig.R().rangeState, 0);
  }
  {
    RevisionRig rig(250);
    rig.S()->control.excludedCount = 1;
    rig.S()->control.excluded[0] = kTmqRevisionExcludedId;
    EXPECT_EQ(rig.Revise(), -1);
    EXPECT_EQ(rig.R().valid, 0);
  }
  {
    RevisionRig rig(250);
    rig.cells.erase(100);
    EXPECT_EQ(rig.Revise(), -1);
    EXPECT_EQ(rig.R().valid, 0);
  }
  {
    RevisionRig rig(250);
    wr_u16(&rig.cells[100][64 + kRoadModelPointCount], 1);
    EXPECT_EQ(rig.Revise(), -1);
    EXPECT_EQ(rig.ErrorSource(), "tmq_gl_SuggestRoute");
    EXPECT_EQ(rig.holds, rig.releases);
  }
}

// ---- shape links of the GL route line over the road models ----

struct LineRig : RouteRig {
  TmqTileView view;
  std::vector<TmqFloatPoint3> out = std::vector<TmqFloatPoint3>(16);
  LineRig() {
    view.metresPerUnitX = view.metresPerUnitY = 1;
    view.centreMetresX = 10;
    view.centreMetresY = -5;
    std::vector<TmqMapPoint> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({10 * i, 0});
    AddLink(100, 1, ten, 0, 9);
    AddLink(101, 2, {{90, 0}, {90, 40}}, 9, 9, true);
    Leg({0, 0}, {90, 40}, 2);
    Finish();
  }
  int32_t Get(int32_t shapeLink, bool before, const TmqMapPoint* cut, int32_t capacity = 16) {
    return tmq_gl_GetModelRouteLink(&engine, &display, &source, &view, shapeLink, before, cut, out.data(), capacity);
  }
};

TEST(ModelRouteLink, WholeLinksInTravelOrderLiftedOverTheModel) {
  LineRig rig;
  ASSERT_EQ(rig.Get(0, false, nullptr), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(rig.out[i].x, 10 * i - 10, 0.001) << i;
    EXPECT_NEAR(rig.out[i].y, 5, 0.001);
    EXPECT_NEAR(rig.out[i].z, i + 0.3, 0.001);  // heights 0 .. 9 m
  }
  // The reversed link runs from its last model point (90, 40) to its first.
  ASSERT_EQ(rig.Get(1, false, nullptr), 2);
  EXPECT_NEAR(rig.out[0].y, 45, 0.001);
  EXPECT_NEAR(rig.out[1].y, 5, 0.001);
  EXPECT_EQ(rig.Get(0, false, nullptr, 3), 3);
  EXPECT_EQ(rig.holds, rig.releases);
}

TEST(ModelRouteLink, CutAtAPoint) {
  LineRig rig;
  const TmqMapPoint start{0, 0}, mid{45, 2};
  ASSERT_EQ(rig.Get(0, true, &start), 2);
  EXPECT_NEAR(rig.out[0].x, -10, 0.001);
  EXPECT_NEAR(rig.out[1].x, -10, 0.001);
  ASSERT_EQ(rig.Get(0, false, &start), 10);
  EXPECT_NEAR(rig.out[0].x, -10, 0.001);
  EXPECT_NEAR(rig.out[9].x, 80, 0.001);
  ASSERT_EQ(rig.Get(0, true, &mid), 6);  // points 0..4 and the cut at x 45
  EXPECT_NEAR(rig.out[5].x, 35, 0.01);
  EXPECT_NEAR(rig.out[5].z, 4.8, 0.01);
  ASSERT_EQ(rig.Get(0, false, &mid), 6);  // the cut and points 5..9
  EXPECT_NEAR(rig.out[0].x, 35, 0.01);
  EXPECT_NEAR(rig.out[1].x, 40, 0.01);
  // On the reversed link, the part before the cut in travel order comes from its end.
  const TmqMapPoint onSecond{90, 30};
  ASSERT_EQ(rig.Get(1, true, &onSecond), 2);
  EXPECT_NEAR(rig.out[0].y, 45, 0.001);
  EXPECT_NEAR(rig.out[1].y, 35, 0.01);
  EXPECT_EQ(rig.holds, rig.releases);
}

TEST(ModelRouteLink, NoPointsWithoutARoadCellOrAModel) {
  LineRig rig;
  // A road cell of level 2 holds its links' models as a level-1 cell does.
  rig.source.cellLevel = [](void*, int32_t id) { return id == 101 ? 2 : 1; };
  EXPECT_EQ(rig.Get(1, false, nullptr), 2);
  rig.source.cellLevel = [](void*, int32_t id) { return id == 101 ? 3 : 1; };
  EXPECT_EQ(rig.Get(1, false, nullptr), 0);
  rig.cells.erase(100);
  EXPECT_EQ(rig.Get(0, false, nullptr), 0);
  EXPECT_EQ(rig.Get(7, false, nullptr), 0);
  EXPECT_EQ(rig.Get(-1, false, nullptr), 0);
}

TEST(SuggestRoute, ARouteLinkOfTwoShapeLinks) {
  for (const uint32_t mode : {2u, 1u}) {
    SCOPED_TRACE(mode);
    RouteRig rig;
    rig.AddLink(100, 1, {{-50, 0}, {0, 0}});
    rig.AddLink(101, 2, {{0, 0}, {40, 0}});
    rig.grouping = {2};
    rig.Leg({-50, 0}, {40, 0}, 1);
    rig.display.vehicle.x = 20;
    rig.display.vehicle.state = 1u << 24;
    rig.finderSegment = 0;
    rig.finderLink = 0;
    rig.Finish(mode);
    ASSERT_EQ(rig.Build(), 0);
    const auto run = rig.Run();
    if (mode == 2) {
      ASSERT_EQ(run.size(), 3u);  // both shape links, joined
      EXPECT_NEAR(M(run[0].x), -50, 0.01);
    } else {
      // The vehicle's route link gathered over both models and cut at the vehicle.
      ASSERT_EQ(run.size(), 2u);
      EXPECT_NEAR(M(run[0].x), 20, 0.01);
      EXPECT_NEAR(M(run[1].x), 40, 0.01);
    }
    EXPECT_EQ(rig.holds, rig.releases);
  }
}

// A road cell of the parent level that holds its links' models itself (as
// the compiler writes them) gives the model with no fine cell in view.
TEST(SuggestRoute, ALinkOfAParentLevelCellTakesTheModelOfItsOwnCell) {
  RouteRig rig;
  rig.AddLink(100, 1, {{-50, 0}, {0, 0}, {0, 30}});
  rig.Leg({-50, 0}, {0, 30}, 1);
  rig.Finish();
  ASSERT_EQ(rig.Build(), 0);
  rig.source.cellLevel = [](void*, int32_t) { return 2; };
  rig.work.visibleCells = 0;
  rig.work.pointCount = 0;
  ASSERT_EQ(tmq_gl_AddDetailLinkModel(&rig.engine, &rig.display, 100, 1, true, &rig.work, &rig.source), 0);
  EXPECT_EQ(rig.work.pointCount, 3);
  rig.work.pointCount = 0;
  rig.cells.erase(100);
  ASSERT_EQ(tmq_gl_AddDetailLinkModel(&rig.engine, &rig.display, 100, 1, true, &rig.work, &rig.source), 0);
  EXPECT_EQ(rig.work.pointCount, 0);
  EXPECT_EQ(rig.holds, rig.releases);
}

TEST(SuggestRoute, CellsOfAnotherLevelAreComparedAtTheCoarserLevel) {
  StateRig rig;
  TmqSugRouteWork w;
  ASSERT_EQ(tmq_gl_InitSugRoute(&rig.engine, &w), 0);
  w.visibleCells = 2;
  w.cells[0] = 11, w.levels[0] = 1;
  w.cells[1] = 12, w.levels[1] = 1;
  TmqGlRoadModelSource source;
  source.cellAtLevel = [](void*, int32_t level, int32_t id) { return level == 2 && id == 12 ? 2000 : id; };
  EXPECT_EQ(tmq_gl_IsCellVisible(11, 1, &w, &source), 1);
  EXPECT_EQ(tmq_gl_IsCellVisible(13, 1, &w, &source), 0);
  EXPECT_EQ(tmq_gl_IsCellVisible(2000, 2, &w, &source), 1);
  EXPECT_EQ(tmq_gl_IsCellVisible(2001, 2, &w, &source), 0);
  w.visibleCells = 0;
  EXPECT_EQ(tmq_gl_IsCellVisible(11, 1, &w, &source), 0);
  tmq_gl_FreeSugRoute(&w);
}

TEST(VehicleRevision, ARangeOnTheNextLinkIsApproached) {
  const struct {
    const char* name;
    double x;
    bool reversed;
    uint8_t state;
  } cases[] = {
      {"80 m ahead", 50, false, kTmqRangeAhead},
      {"80 m ahead on a link travelled against its digitising", 50, true, kTmqRangeAhead},
      {"130 m ahead", 0, false, kTmqRangeNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouteRig rig;
    rig.AddLink(100, 1, {{0, 0}, {100, 0}});
    std::vector<TmqMapPoint> next = {{100, 0}, {130, 0}, {200, 0}, {250, 0}};
    if (c.reversed) std::reverse(next.begin(), next.end());
    rig.AddLink(101, 2, next, 0, 0, c.reversed);
    // The range 130..200: points 1..2 either way.
    wr_i16(&rig.cells[101][64 + kRoadModelRangeFirst], 1);
    wr_i16(&rig.cells[101][64 + kRoadModelRangeLast], 2);
    rig.Leg({0, 0}, {250, 0}, 2);
    rig.display.vehicle = TmqRouteVehicle{static_cast<int32_t>(c.x), 0, 1, 100, (1u << 24) | kVehicleDirectionBit};
    rig.finderSegment = 0;
    rig.finderLink = 0;
    rig.Finish();
    ASSERT_EQ(tmq_gl_GetSugRouteRevizeParam(&rig.engine, &rig.display, &rig.source), 0);
    EXPECT_EQ(rig.S()->revision.rangeState, c.state);
    if (c.state == kTmqRangeAhead) {
      EXPECT_EQ(rig.S()->revision.rangeLink, 2);
      EXPECT_EQ(rig.S()->revision.rangeCell, 101);
      EXPECT_EQ(rig.S()->revision.rangeDirection, c.reversed ? 1 : 0);
    }
    EXPECT_EQ(rig.holds, rig.releases);
  }
}

// A route link of two shape links (cells 100 and 101, 0..100 and 100..200 m
// along x), the range on points 1..2 of one of them: the searches take the
// vehicle's route link from its own shape link on, in the direction they walk.
TEST(VehicleRevision, TheShapeLinksOfTheVehiclesRouteLinkAreWalkedFromTheVehicle) {
  const struct {
    const char* name;
    int32_t rangeCell;
    double x;
    uint8_t state;
  } cases[] = {
      {"the range on the shape link passed, 50 m behind", 100, 130, kTmqRangeBehind},
      {"the range on the next shape link, 50 m ahead", 101, 50, kTmqRangeAhead},
      {"the range on the next shape link, 130 m ahead", 101, 20, kTmqRangeNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouteRig rig;
    rig.AddLink(100, 1, {{0, 0}, {20, 0}, {80, 0}, {100, 0}});
    rig.AddLink(101, 2, {{100, 0}, {150, 0}, {180, 0}, {200, 0}});
    wr_i16(&rig.cells[c.rangeCell][64 + kRoadModelRangeFirst], 1);
    wr_i16(&rig.cells[c.rangeCell][64 + kRoadModelRangeLast], 2);
    rig.grouping = {2};
    rig.Leg({0, 0}, {200, 0}, 1);
    const bool second = c.x >= 100;
    rig.display.vehicle = TmqRouteVehicle{static_cast<int32_t>(c.x), 0, static_cast<uint16_t>(second ? 2 : 1),
                                          second ? 101 : 100, (1u << 24) | kVehicleDirectionBit};
    rig.finderSegment = 0;
    rig.finderLink = 0;
    rig.Finish();
    ASSERT_EQ(tmq_gl_GetSugRouteRevizeParam(&rig.engine, &rig.display, &rig.source), 0);
    EXPECT_EQ(rig.S()->revision.rangeState, c.state);
    EXPECT_EQ(rig.holds, rig.releases);
  }
}

// ---- the whole drawing on a GL context ----

TEST(SuggestRoutePixels, TheRouteIsDrawnAsOneSlabOverTwoLinks) {
  for (const int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    SCOPED_TRACE(api);
    gl_rig::Rig gl;
    gl_rig::Options o;
    o.api = api;
    o.width = o.height = road_models::kSize;
    GL_RIG_START(gl, o);
    road_models::LookDown(gl);
    RouteRig rig;
    rig.engine.glContext = gl.C();
    rig.engine.rendererRecord = gl.renderer.get();
    TmqGlState* s = gl.S();
    s->display.projectionKind = 0;
    const int32_t everything[4] = {-100000, -100000, 100000, 100000};
    std::copy(everything, everything + 4, s->display.visibleRect);
    road_models::ArrowHost host;
    rig.source.arrowTexture = {&road_models::ArrowHost::Hook, &host};
    rig.AddLink(100, 1, {{4, 16}, {16, 16}});
    rig.AddLink(101, 2, {{16, 16}, {28, 16}});
    rig.Leg({4, 16}, {28, 16}, 2);
    rig.Finish();
    gl.ClearTo(0, 0, 0, 1);
    ASSERT_EQ(tmq_gl_RenderSuggestRoad(&rig.engine, &rig.display, 10009, 10001, &rig.source), 0);
    const std::array<int, 3> slab = {240, 64, 240}, none = {0, 0, 0};
    for (const double x : {1.5, 10.0, 16.0, 22.0, 30.5}) gl_rig::ExpectRgb(road_models::At(gl, x, 16), slab);
    gl_rig::ExpectRgb(road_models::At(gl, 16, 22), none);
    gl_rig::ExpectRgb(road_models::At(gl, 16, 10), none);
    EXPECT_EQ(gl::GetError(gl.C()), gl_enum::kNoError);
    EXPECT_EQ(rig.holds, rig.releases);
    rig.engine.glContext = nullptr;  // the rig's own state again for its teardown
  }
}

}  // namespace

// ---- the vehicle placed on the road models by the map update ----

TEST(VehiclePlacement, TheStateFollowsTheDistancesToTheRanges) {
  // Default distances: approach 100, leave 100, gap 250.
  const struct {
    const char* name;
    float ahead, behind;
    uint8_t previous;
    uint8_t state;
    uint16_t distance;
    int result;
  } cases[] = {
      {"a range 80 m ahead", 80, -1, 0, kTmqPlacementApproaching, 80, 0},
      {"a range 120 m ahead", 120, -1, 0, kTmqPlacementNone, 0, 1},
      {"a range 40 m behind, none near ahead", 300, 40, 0, kTmqPlacementJustPast, 40, 0},
      {"a range 120 m behind", -1, 120, 0, kTmqPlacementNone, 0, 1},
      {"between two close ranges, already placed", 110, 40, kTmqPlacementOnRange, kTmqPlacementOnRange, 0, 0},
      {"between two close ranges, approaching the next", 60, 40, 0, kTmqPlacementApproaching, 60, 0},
      {"between two close ranges, neither near", 150, 95, 0, kTmqPlacementNone, 0, 1},
      {"nothing either way", -1, -1, kTmqPlacementJustPast, kTmqPlacementNone, 0, 1},
      {"a distance rounded to whole metres", 79.6f, -1, 0, kTmqPlacementApproaching, 80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TmqPlacementDecision d = tmq_gl_DecidePlacementState(c.ahead, c.behind, 100, 100, 250, c.previous);
    EXPECT_EQ(d.state, c.state);
    EXPECT_EQ(d.distance, c.distance);
    EXPECT_EQ(d.result, c.result);
  }
}

TEST(VehiclePlacement, LevelHeightsAddUpTheTableByTenths) {
  const float table[kTmqLevelHeightCount] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_FLOAT_EQ(tmq_gl_LevelHeight(table, 0), 0.0f);
  EXPECT_FLOAT_EQ(tmq_gl_LevelHeight(table, 5), 1.5f);
  EXPECT_FLOAT_EQ(tmq_gl_LevelHeight(table, 25), 7.5f);
  EXPECT_FLOAT_EQ(tmq_gl_LevelHeight(table, -25), -7.5f);
  EXPECT_FLOAT_EQ(tmq_gl_LevelHeight(table, 100), 30.0f);  // beyond the table: no tenths of an eleventh level
  EXPECT_FLOAT_EQ(tmq_gl_LevelHeight(table, 107), 32.1f);
}

// The route along x over two links: link 1 of cell 100 from 0 to 400 m
// (points every 50 m, heights 0 to 8 m), link 2 of cell 101 from 400 to
// 1000 m (points every 50 m, flat), each with an optional marked range; the
// vehicle on link 1 at x, in a tilted GL view of buffer objects whose stencil
// passes are allowed.
//
//   link 1 (cell 100)                 link 2 (cell 101)
//   0 --50--100-- ... --400 ------------ 450 -- ... -- 1000
//        range1 [first1, last1]          range2 [first2, last2]
struct PlacementRig : RouteRig {
  static void Gl() {}
  TmqPlacementView view;
  // Two links along the row y (a step apart: 50 units, the models in metres
  // of the same numbers, on the row 0; else the compiler's mercator models).
  explicit PlacementRig(double x, int16_t first1, int16_t last1, int16_t first2 = -1, int16_t last2 = -1,
                        int32_t y = 0, int32_t step = 50) {
    cellY = y;
    std::vector<TmqMapPoint> one, two;
    for (int i = 0; i <= 8; ++i) one.push_back({step * i, y});
    for (int i = 0; i <= 12; ++i) two.push_back({8 * step + step * i, y});
    AddLink(100, 1, one, 0, 8);
    AddLink(101, 2, two);
    wr_i16(&cells[100][64 + kRoadModelRangeFirst], first1);
    wr_i16(&cells[100][64 + kRoadModelRangeLast], last1);
    wr_i16(&cells[101][64 + kRoadModelRangeFirst], first2);
    wr_i16(&cells[101][64 + kRoadModelRangeLast], last2);
    Leg({0, y}, {20 * step, y}, 2);
    display.vehicle = TmqRouteVehicle{static_cast<int32_t>(x), y, 1, 100, (1u << 24) | (1u << 30) | kVehicleDirectionBit};
    Finish();
    // The shape links' points come from the link-shape service.
    TmqShapeRecord* records = tmq_hc_ShapeRecordArea(display.shapes);
    for (uint32_t i = 0; i < display.shapes->recordCount; ++i) records[i].word0 = kShapeFetchFlag;
    TmqGlState* s = S();
    s->placement.distances[0] = 100, s->placement.distances[1] = 100, s->placement.distances[2] = 250;
    s->placement.word = kGlPlacementOn | kGlPlacementSameDataSet;
    view.renderMode = kTmqRenderModeBuffers;
    TiltedStencilView(true);
  }
  void TiltedStencilView(bool on) {
    TmqGlState* s = S();
    s->display.projectionKind = on ? 2 : 0;
    s->display.mapScale = 1000;
    s->control.options |= kGlOptStencil;
    for (const int slot : {60, 78, 80}) context->funcs.slot[slot] = &Gl;
  }
  int Place(TmqRevisedPosition* out) { return tmq_gl_PlaceVehicleOnModels(&engine, &display, &source, view, out); }
  uint32_t State() { return S()->placement.word & kGlPlacementStateMask; }
  uint32_t Distance() { return (S()->placement.word & kGlPlacementDistanceMask) >> kGlPlacementDistanceShift; }
};

TEST(VehiclePlacement, StatesOnTheRouteOverTheModels) {
  const struct {
    const char* name;
    double x;
    int16_t first1, last1, first2, last2;
    uint8_t previous;
    uint32_t state, distance;
  } cases[] = {
      {"inside the range of its own link", 250, 4, 6, -1, -1, 0, kTmqPlacementOnRange, 0},
      {"80 m before a range", 120, 4, 6, -1, -1, 0, kTmqPlacementApproaching, 80},
      {"120 m before a range", 80, 4, 6, -1, -1, 0, kTmqPlacementNone, 0},
      {"40 m past a range, the next one 300 m ahead", 340, 4, 6, 5, 7, 0, kTmqPlacementJustPast, 40},
      {"between ranges 150 m apart, placed on one before", 340, 4, 6, 1, 3, kTmqPlacementOnRange,
       kTmqPlacementOnRange, 0},
      {"a range on the next link 110 m ahead", 340, -1, -1, 1, 3, 0, kTmqPlacementNone, 0},
      {"a range on the next link 60 m ahead", 390, -1, -1, 1, 3, 0, kTmqPlacementApproaching, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlacementRig rig(c.x, c.first1, c.last1, c.first2, c.last2);
    rig.S()->placement.word |= c.previous;
    TmqRevisedPosition out{};
    ASSERT_EQ(rig.Place(&out), 0);
    EXPECT_EQ(out.valid, 1);
    EXPECT_EQ(rig.State(), c.state);
    EXPECT_EQ(rig.Distance(), c.distance);
    EXPECT_EQ(out.state, c.state);
    EXPECT_EQ(out.flags & 0xFFFFu, c.distance);
    EXPECT_NE(rig.S()->placement.word & kGlPlacementOnModel, 0u);
    EXPECT_EQ(rig.holds, rig.releases);
    EXPECT_EQ(tmq_gl_Is3DActive(&rig.engine), c.state != 0 ? 1 : 0);
  }
}

TEST(VehiclePlacement, ThePlacedPointHeightAndHeadingComeFromTheModel) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward);
    PlacementRig rig(200, -1, -1);
    if (!forward) {
      // The same link travelled against its digitising: a route of it reversed.
      RouteRig& base = rig;
      base.links.clear();
      base.cells.clear();
      base.legs.clear();
      std::vector<TmqMapPoint> one;
      for (int i = 0; i <= 8; ++i) one.push_back({50 * i, 0});
      base.AddLink(100, 1, one, 0, 8, true);
      base.Leg({400, 0}, {0, 0}, 1);
      base.display.vehicle.state = (1u << 24) | (1u << 30);
      base.Finish();
      TmqShapeRecord* records = tmq_hc_ShapeRecordArea(base.display.shapes);
      for (uint32_t i = 0; i < base.display.shapes->recordCount; ++i) records[i].word0 = kShapeFetchFlag;
    }
    TmqRevisedPosition out{};
    ASSERT_EQ(rig.Place(&out), 0);
    double sx = 0, sy = 0;
    ASSERT_EQ(tmq_geo_LatScaleD(0, 0, &sx, &sy), 0);
    EXPECT_NEAR(out.x, 200 / sx, 1.5);
    EXPECT_EQ(out.y, 0);
    EXPECT_NEAR(rig.S()->placement.heightMetres, 4.0, 0.01);
    EXPECT_NEAR(out.height, 4 / sx, 1.5);
    EXPECT_EQ(out.heading, forward ? 0 : 180);
  }
}

// The compiler lays the road models out in mercator metres from their cell's
// centre: the vehicle placed on its link's model stands on its own map point,
// at any latitude and however far from the cell's centre (the latitude's
// ground metres would move it by the secant: 8 % of that distance at Sha Tin,
// 23 m for a vehicle 290 m from the centre).
TEST(VehiclePlacement, ThePlacedPointIsTheVehiclesOwnMapPoint) {
  const struct {
    double latitude;
    int32_t x;  // map units east of the cell's centre
  } cases[] = {{22.38, 10000}, {22.38, 15000}, {48.2, 6000}, {35.7, 12000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << " degrees, " << c.x << " units");
    const int32_t y = static_cast<int32_t>(c.latitude * 3600000);
    PlacementRig rig(c.x, -1, -1, -1, -1, y, 2000);
    TmqRevisedPosition out{};
    ASSERT_EQ(rig.Place(&out), 0);
    EXPECT_NEAR(out.x, c.x, 3);
    EXPECT_NEAR(out.y, y, 3);
  }
}

TEST(VehiclePlacement, NotPlacedWithoutItsConditions) {
  {
    SCOPED_TRACE("no range near and no tilted stencil view");
    PlacementRig rig(80, 4, 6);
    rig.TiltedStencilView(false);
    TmqRevisedPosition out{};
    out.valid = 1;
    EXPECT_EQ(rig.Place(&out), 1);
    EXPECT_EQ(out.valid, 0);
    EXPECT_EQ(rig.S()->placement.word & (kGlPlacementValid | kGlPlacementOnModel), 0u);
  }
  {
    SCOPED_TRACE("placement switched off: -9 though it was placed");
    PlacementRig rig(250, 4, 6);
    ASSERT_EQ(tmq_gl_Set3DMode(&rig.engine, 0), 0);
    TmqRevisedPosition out{};
    EXPECT_EQ(rig.Place(&out), TMQ_GL_PLACEMENT_OFF);
    EXPECT_EQ(out.valid, 1);
    EXPECT_EQ(tmq_gl_Is3DActive(&rig.engine), 0);
  }
  {
    SCOPED_TRACE("parameters of another data set");
    PlacementRig rig(250, 4, 6);
    ASSERT_EQ(tmq_gl_SetPlacementParams(&rig.engine, "other", "this", 2000, 100, 100, 250), 0);
    EXPECT_EQ(rig.S()->placement.word & kGlPlacementSameDataSet, 0u);
    TmqRevisedPosition out{};
    EXPECT_EQ(rig.Place(&out), TMQ_GL_PLACEMENT_OFF);
    EXPECT_EQ(out.valid, 0);
  }
  {
    SCOPED_TRACE("model blocks ahead missing");
    PlacementRig rig(250, 4, 6);
    rig.S()->placement.word |= kGlPlacementBlocksMissing;
    TmqRevisedPosition out{};
    EXPECT_EQ(rig.Place(&out), TMQ_GL_PLACEMENT_OFF);
  }
  {
    SCOPED_TRACE("matched off any road");
    PlacementRig rig(250, 4, 6);
    rig.display.vehicle.state = 2u << 24;
    TmqRevisedPosition out{};
    EXPECT_EQ(rig.Place(&out), -1);
  }
  {
    SCOPED_TRACE("a state cleared by the HMI");
    PlacementRig rig(250, 4, 6);
    TmqRevisedPosition out{};
    ASSERT_EQ(rig.Place(&out), 0);
    ASSERT_EQ(tmq_gl_Is3DActive(&rig.engine), 1);
    EXPECT_EQ(tmq_gl_ClearPlacementState(&rig.engine), 0);
    EXPECT_EQ(tmq_gl_Is3DActive(&rig.engine), 0);
  }
}

TEST(VehiclePlacement, NewParametersOfTheSameDataSetAreStored) {
  PlacementRig rig(250, 4, 6);
  rig.S()->placement.word |= kTmqPlacementJustPast;
  ASSERT_EQ(tmq_gl_SetPlacementParams(&rig.engine, "shatin", "shatin", 1550, 80, 90, 300), 0);
  const TmqGlPlacement& p = rig.S()->placement;
  EXPECT_EQ(p.distances[0], 80);
  EXPECT_EQ(p.distances[1], 90);
  EXPECT_EQ(p.distances[2], 300);
  EXPECT_EQ(p.distances[3], 15);  // hundreds of metres
  EXPECT_NE(p.word & kGlPlacementSameDataSet, 0u);
  EXPECT_EQ(p.word & kGlPlacementStateMask, 0u);
  EXPECT_EQ(tmq_gl_SetPlacementParams(nullptr, "a", "a", 0, 0, 0, 0), TMQ_GL_PLACEMENT_MISSING);
}

// A link without a model whose height levels are 0 and 25 (7.5 m at the
// default level heights): the vehicle at its middle stands 3.75 m high.
TEST(VehiclePlacement, ALinkWithoutAModelTakesTheProfileOfItsHeightLevels) {
  PlacementRig rig(200, -1, -1);
  rig.cells.erase(100);
  rig.display.linkShape = [](int32_t, int32_t, int32_t, TmqMapPoint* pts, int32_t* count, int16_t* sh,
                             int16_t* eh) {
    const TmqMapPoint shape[] = {{0, 0}, {100, 0}, {400, 0}};
    *count = 3;
    std::copy(shape, shape + 3, pts);
    if (sh != nullptr) *sh = 0;
    if (eh != nullptr) *eh = 25;
    return 0;
  };
  rig.view.heading = 90;
  TmqRevisedPosition out{};
  ASSERT_EQ(rig.Place(&out), 0);
  EXPECT_NEAR(rig.S()->placement.heightMetres, 3.75, 0.05);
  EXPECT_EQ(rig.S()->placement.segment, -1);
  EXPECT_EQ(rig.S()->placement.word & kGlPlacementOnModel, 0u);
  EXPECT_EQ(out.heading, 90);
  rig.TiltedStencilView(false);  // a flat view: no profile
  EXPECT_NE(rig.Place(&out), 0);
}

TEST(VehiclePlacement, ModelBlocksAheadAreChecked) {
  // The models' blocks (ids 9001 and 9002) present or not.
  static bool present = false;
  static int asked = 0;
  PlacementRig rig(250, 4, 6);
  rig.source.modelBlockPresent = [](void*, uint32_t) {
    ++asked;
    return present ? 1 : 0;
  };
  TmqGlPlacement& p = rig.S()->placement;
  p.distances[3] = 20;
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there);
    present = there;
    asked = 0;
    tmq_gl_CheckModelsAhead(&rig.engine, &rig.display, &rig.source);
    EXPECT_EQ((p.word & kGlPlacementBlocksMissing) != 0, !there);
    EXPECT_EQ(asked, 2);
  }
  p.distances[3] = 0;
  asked = 0;
  tmq_gl_CheckModelsAhead(&rig.engine, &rig.display, &rig.source);
  EXPECT_NE(p.word & kGlPlacementBlocksMissing, 0u) << "without a preload distance nothing is checked";
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(rig.holds, rig.releases);
}
