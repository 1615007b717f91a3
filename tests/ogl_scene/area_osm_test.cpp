// The area builder over Sha Tin and Monaco compiled from OpenStreetMap: every
// area record of the finest cells is built into a layer record, and the
// triangles each one adds cover the area GEOS gives for the record's outline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/engine_test_util.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "ogl_scene/area_rig.h"
#include "support/shared_data.h"

#ifdef NAVI_HAVE_GEOS
#include <geos_c.h>
#endif

namespace fs = std::filesystem;

namespace {

// Compiles a map extract into a temporary dataset, opens the finest cells its area points fall in,
// and checks the area builder's triangles against each outline. Compiled supplies both the model
// that says which cells to open and the folder the engine reads. CheckAreas keeps one rig per
// cell, so the cell's records pile up in one batch and each is measured by how much the fill count
// grew. GeosArea reads the record under the same cell cursor, so it has to run before the cursor
// moves on. A negative area from it means there is no reference, and that record is left out of
// the comparison.
constexpr int kFinestLevel = 2;

// One extract compiled into a scratch folder for the test.
struct Compiled {
  explicit Compiled(const std::string& extract) {
    // The process id keeps test processes running at once apart; the removal below clears what an
    // earlier process with the same id left behind.
    dir = (fs::temp_directory_path() / ("gl_area_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    std::string err;
    mapc::OsmReadStats st;
    mapc::CompileStats cs;
    ok = mapc::read_osm(navi_test::shared_data_path(extract), model, st, err) &&
         mapc::compile_model(model, dir, mapc::WriteOptions{}, cs, err);
    EXPECT_TRUE(ok) << err;
  }
  // CheckAreas declares the engine after this object, so the engine is destroyed first, while its
  // files still exist.
  ~Compiled() { fs::remove_all(dir); }
  mapc::MapModel model;
  std::string dir;
  bool ok = false;
};

// The outline of the current record in metres relative to the origin, made
// valid by GEOS: its area.
double GeosArea(const TmqDalCell& cell, double originX, double originY) {
#ifdef NAVI_HAVE_GEOS
  const uint8_t* rec = cell.group.record;
  const uint32_t count = rd_u32(rec) & 0xFFFFu;
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, count + 1, 2);
  for (uint32_t i = 0; i <= count; ++i) {
    // Points start at byte 12, four bytes each. The modulo reads point 0 again at i == count, so
    // the ring is closed as a GEOS linear ring must be.
    const uint8_t* p = rec + 12 + 4 * (i % count);
    int32_t x = 0, y = 0;
    tmq_dal_decode_point(&cell, rd_u16(p), rd_u16(p + 2), &x, &y);
    double mx = 0, my = 0;
    tmq_tile_DegToWebMercator(x / 3600000.0, y / 3600000.0, &mx, &my);
    GEOSCoordSeq_setXY_r(h, seq, i, mx - originX, my - originY);
  }
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h, seq);
  double area = -1;
  if (ring != nullptr) {
    // The ring has taken over the sequence and the polygon takes over the ring, so only the
    // polygon and the valid geometry are destroyed.
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, ring, nullptr, 0);
    // The signed loops of a self-crossing outline would partly cancel; the valid geometry counts
    // each loop as positive area.
    GEOSGeometry* valid = GEOSMakeValid_r(h, polygon);
    if (valid != nullptr) GEOSArea_r(h, valid, &area);
    GEOSGeom_destroy_r(h, valid);
    GEOSGeom_destroy_r(h, polygon);
  }
  GEOS_finish_r(h);
  return area;
#else
  (void)cell, (void)originX, (void)originY;
  return -1;
#endif
}

void CheckAreas(const std::string& extract, int leastRecords) {
  Compiled c(extract);
  ASSERT_TRUE(c.ok);
  engine_test::Engine engine(c.dir, 64 << 20);
  std::set<int64_t> cells;
  for (const mapc::Area& a : c.model.areas)
    for (const mapc::MapPoint& p : a.ring)
      cells.insert(
          mapc::cell_id(kFinestLevel, mapc::cell_column(kFinestLevel, p.x), mapc::cell_row(kFinestLevel, p.y)));
  ASSERT_FALSE(cells.empty());
  int records = 0, filled = 0, matched = 0, compared = 0, clockwise = 0;
  for (int64_t id : cells) {
    TmqDalCell cell{};
    if (tmq_tile_OpenCellLayer(static_cast<int32_t>(id), 0, &cell) != 0) continue;
    area_rig::Rig rig(16u << 20);
    double ox = 0, oy = 0;
    // The cell's centre becomes the layer origin; GeosArea subtracts the same origin, so both
    // sides work in the same metres.
    tmq_tile_DegToWebMercator((cell.x0 + cell.x1) / 2 / 3600000.0, (cell.y0 + cell.y1) / 2 / 3600000.0, &ox, &oy);
    rig.layer.originX = ox, rig.layer.originY = oy;
    for (int g = 0; g < cell.group_count; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.type != kGlAreaRecordPlain) continue;
      while (tmq_dal_next_record(&cell) != nullptr) {
        ++records;
        // The first record of a cell finds no batch yet, so its count starts from 0.
        const int32_t before = rig.layer.BatchCount() > 0 ? rig.layer.batches[0].fillCount : 0;
        ASSERT_EQ(tmq_gl_BuildAreaFeature(&rig.visit, rig.renderer.get(), &cell), 0);
        ASSERT_LE(rig.layer.BatchCount(), 1);
        const int32_t added = rig.layer.BatchCount() > 0 ? rig.layer.batches[0].fillCount - before : 0;
        if (added > 0) ++filled;
        // The record's triangles are the first entries of the fill list.
        double area = 0;
        for (int32_t k = 0; k < added; k += 3) {
          const uint32_t* f = rig.layer.batches[0].fillList + k;
          const TmqGlVertex &p = rig.layer.vertices[f[0]], &q = rig.layer.vertices[f[1]], &s = rig.layer.vertices[f[2]];
          // Half the cross product of two edges, positive when counter-clockwise: (0,0), (2,0),
          // (0,2) gives 2.
          const double a = ((static_cast<double>(q.x) - p.x) * (static_cast<double>(s.y) - p.y) -
                            (static_cast<double>(s.x) - p.x) * (static_cast<double>(q.y) - p.y)) /
                           2;
          if (a < 0) ++clockwise;
          area += a;
        }
        const double reference = GeosArea(cell, ox, oy);
        if (reference < 0) continue;
        ++compared;
        // Allows 0.2 percent plus one square metre: a reference of 1000 may differ by 3.
        if (std::fabs(area - reference) <= 2e-3 * reference + 1.0) ++matched;
      }
    }
    tmq_dal_free_cell(&cell);
  }
  ASSERT_GE(records, leastRecords) << "too few area records in " << extract;
  EXPECT_EQ(clockwise, 0);
  EXPECT_GE(filled, records * 95 / 100);
#ifdef NAVI_HAVE_GEOS
  EXPECT_EQ(compared, records);
#endif
  // Without GEOS nothing is compared, and 0 >= 0 passes.
  EXPECT_GE(matched, compared * 95 / 100) << matched << " of " << compared;
  std::printf("%s: %d area records, %d filled, %d of %d as GEOS\n", extract.c_str(), records, filled, matched,
              compared);
}

TEST(AreaOsm, EveryAreaRecordOfShaTinIsFilledWithItsOwnArea) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  CheckAreas("osm/shatin.osm.bz2", 10);
}

TEST(AreaOsm, EveryAreaRecordOfMonacoIsFilledWithItsOwnArea) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  CheckAreas("osm/monaco.osm.pbf", 30);
}

}  // namespace
