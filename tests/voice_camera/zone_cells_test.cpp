// The zone form of the camera table: the compiler's table of a real extract
// read back through the cell loader; which cells load around the vehicle;
// point and section records with their shape points; a full item table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "camera_fixture.h"
#include "mapc/byte_buf.h"
#include "mapc/camera_writer.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"
#include "util/byte_io.h"
#include "voice/camera/camera_format.h"

namespace {

using namespace camera_test;
namespace cf = camera_file;

// A zone-form file written field by field: cells of point and section records.
struct ZonePoint {
  uint32_t id = 1;
  int32_t ax = 0, ay = 0, cx = 0, cy = 0;  // relative to the cell corner (approach may be negative)
  // The defaults form a plain camera of kind 2, so a test names just the fields it checks.
  // truckSteps counts in fives: a stored 12 is read back as a truck limit of 60.
  uint32_t travel = 90, limit = 60, kind = 2, truckSteps = 0, heading = 90;
};
// A section has no kind field because its place in the section list decides the kind: the loader
// gives it 4. Start and approach are offsets from the cell corner, while the end and the shape are
// map coordinates, so tests add the corner to those themselves.
struct ZoneSection {
  uint32_t id = 100;
  int32_t ax = 0, ay = 0, sx = 0, sy = 0;  // relative to the cell corner
  int32_t ex = 0, ey = 0;                  // absolute
  uint32_t length = 0, travel = 90, limit = 100, truckSteps = 0, heading = 90;
  std::vector<std::pair<int32_t, int32_t>> shape;  // absolute
};
// Points are written ahead of sections, but the loader puts the sections first in its item table.
// Tests that index items must count in the loaded order.
struct ZoneCellContent {
  std::vector<ZonePoint> points;
  std::vector<ZoneSection> sections;
};

constexpr int32_t kOriginX = 10000000, kOriginY = 20000000;
// A cell's number is row * 10 + column, so kColumns + 1 = 11 is cell (1, 1) and 2 is cell (2, 0).
constexpr int16_t kColumns = 10;

// Builds the whole file in one buffer: header, a table of 100 cell offsets, then for each cell its
// header, points, sections and shapes. The key of the map is the cell number and must stay below
// 100, or its offset would be written past the table. A cell left out keeps the offset 0 and holds
// no records.
std::vector<uint8_t> zone_file(const std::map<int32_t, ZoneCellContent>& cells, int32_t width = cf::kCellWidth,
                               int32_t height = cf::kCellHeight) {
  mapc::ByteBuf b;
  b.zeros(cf::zone_header::kCellTable + 4 * 100);
  b.put_raw(0, cf::kZoneTag, cf::kZoneTagLength);
  b.put_i32(cf::zone_header::kFormVersion, cf::kZoneFormVersion);
  b.put_u32(cf::zone_header::kDataVersion, 20260101);
  b.put_i32(cf::zone_header::kOriginX, kOriginX);
  b.put_i32(cf::zone_header::kOriginY, kOriginY);
  b.put_i32(cf::zone_header::kCellWidth, width);
  b.put_i32(cf::zone_header::kCellHeight, height);
  b.put_i16(cf::zone_header::kColumns, kColumns);
  // Signed offsets are stored as a magnitude and a separate bit that is set for zero and above. So
  // -5000 becomes 5000 with the bit clear, and 1000 becomes 1000 with the bit set. Nothing is
  // masked, so a magnitude must stay below the fields shifted in above it.
  const auto mag = [](int32_t v, uint32_t plus) { return static_cast<uint32_t>(std::abs(v)) | (v >= 0 ? plus : 0); };
  for (const auto& [cell, c] : cells) {
    // The position is taken before the header is appended, since the table entry and the counts
    // are filled in through it afterwards.
    const std::size_t header = b.size();
    b.zeros(cf::zone_cell::kSize);
    b.put_u32(cf::zone_header::kCellTable + static_cast<std::size_t>(cell) * 4, static_cast<uint32_t>(header));
    b.put_u32(header + cf::zone_cell::kCounts, static_cast<uint32_t>(c.points.size()));
    b.put_u32(header + cf::zone_cell::kSections, static_cast<uint32_t>(c.sections.size()));
    // The buffer now ends right behind the cell header, which is where the first point record will
    // go.
    b.put_u32(header + cf::zone_cell::kRecords, static_cast<uint32_t>(b.size()));
    for (const ZonePoint& p : c.points) {
      b.u32(p.id);
      b.u32(mag(p.ax, cf::kPlusBit) | (p.travel << cf::kTravelHeadingShift));
      b.u32(mag(p.ay, cf::kPlusBit) | (p.limit << cf::kLimitShift));
      // The camera offset has no sign bit, unlike the approach, so cx and cy must not be negative:
      // a negative value would fill the bits of kind and truck limit.
      b.u32(static_cast<uint32_t>(p.cx) | (p.kind << cf::kKindShift) | (p.truckSteps << cf::kTruckShift));
      b.u32(static_cast<uint32_t>(p.cy) | (p.heading << cf::kCameraHeadingShift));
    }
    // Shapes follow after all section records of the cell, so their offsets are unknown while the
    // records are written. The place of each offset field is kept here and filled in by the loop
    // below.
    std::vector<std::size_t> shapeOffsetAt;
    for (const ZoneSection& s : c.sections) {
      b.u32(s.id);
      b.u32(mag(s.ax, cf::kSectionPlusX) | (s.travel << cf::kSectionHeadingShift));
      b.u32(mag(s.ay, cf::kPlusBit) | (s.limit << cf::kLimitShift));
      b.u32(static_cast<uint32_t>(s.sx) | (s.truckSteps << cf::kTruckShift));
      b.u32(static_cast<uint32_t>(s.sy) | (s.heading << cf::kCameraHeadingShift));
      b.i32(s.ex);
      b.i32(s.ey);
      // Length and number of shape points share one word, so a length that reached the count's
      // bits would change the number of points read.
      b.u32(s.length | (static_cast<uint32_t>(s.shape.size()) << cf::kShapeCountShift));
      shapeOffsetAt.push_back(b.size());
      b.u32(0);
    }
    for (std::size_t i = 0; i < c.sections.size(); ++i) {
      // A section without shape points gets an offset too, but its count of 0 means that nothing
      // belongs to it.
      b.put_u32(shapeOffsetAt[i], static_cast<uint32_t>(b.size()));
      for (const auto& [x, y] : c.sections[i].shape) b.i32(x), b.i32(y);
    }
  }
  return std::move(b.bytes());
}

// The corner of cell (column, row) of the test grid.
std::pair<int32_t, int32_t> corner(int32_t column, int32_t row) {
  // This uses the standard cell size and so fits only files made with zone_file's default width
  // and height.
  return {kOriginX + column * cf::kCellWidth, kOriginY + row * cf::kCellHeight};
}

// Gives each test its own directory with a camera file and the sources opened from it. The state
// handed out by open() is reached through sources_, so it must not be used after TearDown.
class ZoneFile : public ::testing::Test {
 protected:
  TmqZoneSourceState* open(const std::vector<uint8_t>& bytes) {
    dir_ = fresh_dir("cam_zone");
    write_file(dir_ / "CAMERA.QVD", bytes);
    // Assigning over an open sources_ would build the new sources before the old ones are closed.
    // Tests that open a second file therefore call TearDown first.
    sources_ = std::make_unique<OpenSources>(dir_);
    return (*sources_)->zoneSource;
  }
  // Tests also call this between two files, so it has to bear being run twice: resetting an empty
  // pointer does nothing, and removing a directory that is gone is no error. The path is still
  // empty when a test was skipped before open().
  void TearDown() override {
    sources_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
  std::unique_ptr<OpenSources> sources_;
};

TEST_F(ZoneFile, MonacoCamerasReadBackFromTheirCells) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, rs, err)) << err;
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::CameraStats st;
  mapc::produce_camera_table(model, nullptr, files, st);
  ASSERT_GT(st.records, 0u);
  ASSERT_TRUE(st.zone_form);  // Monaco lies outside the fixed grid
  TmqZoneSourceState* z = open(files.at("CAMERA.QVD"));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(tmq_voice_GetNoticeSources()->cameraTable, nullptr);
  // The expected records are produced a second time from the same model, with their own counters
  // so that those of the written table stay as they were.
  mapc::CameraStats again;
  for (const mapc::CameraRecord& w : mapc::camera_records(model, nullptr, again)) {
    SCOPED_TRACE(w.id);
    // Placing the vehicle on the camera itself makes the camera's own cell one of those loaded.
    // The return value is the number of items now held, which bounds the search below.
    const int32_t n = tmq_voice_UpdateLoadedCells(w.camera.x, w.camera.y, z);
    const TmqZoneItem* it = std::find_if(z->items, z->items + n, [&](const TmqZoneItem& i) { return i.id == w.id; });
    ASSERT_NE(it, z->items + n);
    EXPECT_EQ(it->kind(), w.kind == cf::kKindIntervalSection ? 14 : w.kind);
    EXPECT_EQ(it->limit(), w.limit);
    EXPECT_EQ(it->travelHeading(), w.heading);
    EXPECT_EQ(it->cameraHeading(), w.heading);
    EXPECT_EQ(it->cameraX, w.camera.x);
    EXPECT_EQ(it->cameraY, w.camera.y);
    EXPECT_EQ(it->approachX, w.approach.x);
    EXPECT_EQ(it->approachY, w.approach.y);
    // This word holds section length and truck limit. These records are written as points without
    // a truck limit, even those of the interval kind, so it must be zero.
    EXPECT_EQ(it->lengthWord, 0u);
  }
}

TEST_F(ZoneFile, PointRecordsTakeTheirFieldsFromTheCellCorner) {
  ZonePoint speed;
  // The approach starts 5000 units left of the cell, which only comes out right if the sign bit is
  // honoured. The camera itself lies inside the cell.
  speed.id = 7, speed.ax = -5000, speed.ay = 1000, speed.cx = 2000, speed.cy = 1000;
  // Travel heading 270 and camera heading 271 differ by one so that mixing up the two fields would
  // show.
  speed.travel = 270, speed.heading = 271, speed.limit = 80, speed.truckSteps = 12;
  ZonePoint interval = speed;
  interval.id = 8, interval.kind = 4;
  ZonePoint green = speed;
  // The stored limit is 60 on purpose: reading 0 below then proves that the loader drops it, not
  // that the file had none.
  green.id = 9, green.kind = 11, green.limit = 60;
  TmqZoneSourceState* z = open(zone_file({{kColumns + 1, {{speed, interval, green}, {}}}}));
  ASSERT_NE(z, nullptr);
  uint32_t version = 0;
  ASSERT_EQ(tmq_voice_GetCameraDataVersion(&version), 0);
  EXPECT_EQ(version, 20260101u);
  const auto [gx, gy] = corner(1, 1);
  // No other cell of this file has records, so the 3 items are those of cell (1, 1), in the order
  // in which they were written.
  ASSERT_EQ(tmq_voice_UpdateLoadedCells(gx + 200000, gy + 150000, z), 3);
  const TmqZoneItem& a = z->items[0];
  EXPECT_EQ(a.id, 7u);
  EXPECT_EQ(a.approachX, gx - 5000);
  EXPECT_EQ(a.approachY, gy + 1000);
  EXPECT_EQ(a.cameraX, gx + 2000);
  EXPECT_EQ(a.travelHeading(), 270);
  EXPECT_EQ(a.cameraHeading(), 271);
  EXPECT_EQ(a.limit(), 80);
  EXPECT_EQ(a.kind(), 2);
  EXPECT_EQ(a.truckLimit(), 60);
  EXPECT_EQ(z->items[1].kind(), 14);  // a stored kind 4 is loaded as 14
  EXPECT_EQ(z->items[2].kind(), 11);
  EXPECT_EQ(z->items[2].limit(), 0);  // kind 11 has no limit
}

TEST_F(ZoneFile, SectionWithThreeShapePointsEndsAtTheSectionEnd) {
  const auto [gx, gy] = corner(2, 0);
  ZoneSection s;
  s.id = 50, s.ax = 1000, s.ay = -2000, s.sx = 3000, s.sy = 4000, s.ex = gx + 9000, s.ey = gy + 9500;
  s.length = 5000, s.limit = 100, s.truckSteps = 16;
  // The third point is deliberately not the section end (8999, 9000 against 9000, 9500), so that
  // its replacement by the end can be seen.
  s.shape = {{gx + 3000, gy + 4000}, {gx + 6000, gy + 7000}, {gx + 8999, gy + 9000}};
  ZonePoint p;
  p.cx = 100, p.cy = 100;
  TmqZoneSourceState* z = open(zone_file({{2, {{p}, {s}}}}));
  ASSERT_EQ(tmq_voice_UpdateLoadedCells(gx + 200000, gy + 150000, z), 2);
  const TmqZoneItem& it = z->items[0];  // sections come first
  EXPECT_EQ(it.id, 50u);
  EXPECT_EQ(it.kind(), 4);
  EXPECT_EQ(it.sectionLength(), 5000);
  EXPECT_EQ(it.truckLimit(), 80);
  EXPECT_EQ(it.approachX, gx + 1000);
  EXPECT_EQ(it.approachY, gy - 2000);
  EXPECT_EQ(it.cameraX, gx + 3000);
  EXPECT_EQ(it.endX, gx + 9000);
  ASSERT_EQ(it.shapeCount, 3);
  // The state keeps the shape points of all loaded sections in one array, and an item finds its
  // own from shapeFirst on. With one section loaded both counts are 3.
  EXPECT_EQ(z->shapeCount, 3);
  EXPECT_EQ(z->shape[it.shapeFirst + 1].x, gx + 6000);
  EXPECT_EQ(z->shape[it.shapeFirst + 2].x, gx + 9000);  // the last point is the section end
  EXPECT_EQ(z->shape[it.shapeFirst + 2].y, gy + 9500);
  EXPECT_EQ(z->items[1].sectionLength(), 0);  // a point has no section fields
  EXPECT_EQ(z->items[1].shapeCount, 0);
}

TEST_F(ZoneFile, CellsToLoadAroundTheVehicle) {
  TmqZoneSourceState* z = open(zone_file({}));
  ASSERT_NE(z, nullptr);
  // Row 3, column 4 gives cell 34, which has neighbours on all sides. Near its lowest corner the
  // expected list is 34, 23, 24, 33.
  const int32_t cell = 3 * kColumns + 4;
  const auto [gx, gy] = corner(4, 3);
  const int32_t w = cf::kCellWidth, h = cf::kCellHeight;
  struct Case {
    int32_t x, y;
    std::vector<int32_t> cells;
  } cases[] = {
      {gx + w / 2, gy + h / 2, {cell}},
      {gx + 10000, gy + 10000, {cell, cell - kColumns - 1, cell - kColumns, cell - 1}},
      {gx + 10000, gy + h - 10000, {cell, cell - 1, cell + kColumns - 1, cell + kColumns}},
      {gx + w - 10000, gy + 10000, {cell, cell - kColumns, cell - kColumns + 1, cell + 1}},
      {gx + w - 10000, gy + h - 10000, {cell, cell + kColumns, cell + kColumns + 1, cell + 1}},
      {gx + 10000, gy + h / 2, {cell, cell - 1}},
      {gx + w / 2, gy + h - 10000, {cell, cell + kColumns}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x - gx) + ", " + std::to_string(c.y - gy));
    int32_t out[4] = {};
    ASSERT_EQ(tmq_voice_CellIndex(z, c.x, c.y), cell);
    const int32_t n = tmq_voice_NeighbourCells(z, cell, out, c.x, c.y);
    // The vectors are compared in order, so the cell itself must come first and the neighbours in
    // the sequence given in the table.
    EXPECT_EQ(std::vector<int32_t>(out, out + n), c.cells);
  }
  // Outside the grid: no cell, and neighbours beyond its edge are none either.
  EXPECT_EQ(tmq_voice_CellIndex(z, kOriginX - 1, kOriginY), kZoneNoCell);
  // Without a check of the column this point would be numbered 0 * 10 + 10 = 10, which is the
  // first cell of row 1.
  EXPECT_EQ(tmq_voice_CellIndex(z, kOriginX + kColumns * w, kOriginY), kZoneNoCell);
  int32_t out[4] = {};
  // In the corner of the grid the count is still 4: neighbours that do not exist keep their slots
  // and are marked there. Callers therefore have to test each entry.
  ASSERT_EQ(tmq_voice_NeighbourCells(z, 0, out, kOriginX + 100, kOriginY + 100), 4);
  EXPECT_EQ(out[1], kZoneNoCell);
}

// A single zero is enough to replace both sizes: 0 and 5000 give the default height as well, not
// 5000.
TEST(ZoneGrid, ZeroWidthOrHeightTakesBothDefaults) {
  for (const auto& [w, h] : {std::pair<int32_t, int32_t>{0, 0}, {0, 5000}, {5000, 0}}) {
    const std::vector<uint8_t> file = zone_file({}, w, h);
    TmqZoneSourceState* z = new TmqZoneSourceState;
    tmq_voice_InitZoneSource(z, nullptr, nullptr, file.data());
    EXPECT_EQ(z->cellWidth, kZoneDefaultWidth);
    EXPECT_EQ(z->cellHeight, kZoneDefaultHeight);
    delete z;
  }
  const std::vector<uint8_t> file = zone_file({}, 1000, 2000);
  TmqZoneSourceState* z = new TmqZoneSourceState;
  tmq_voice_InitZoneSource(z, nullptr, nullptr, file.data());
  EXPECT_EQ(z->cellWidth, 1000);
  EXPECT_EQ(z->cellHeight, 2000);
  delete z;
}

TEST_F(ZoneFile, AFullItemTableCutsTheCellShort) {
  std::vector<ZonePoint> twenty(20);
  for (uint32_t i = 0; i < 20; ++i) twenty[i].id = i + 1, twenty[i].cx = static_cast<int32_t>(i) * 10;
  TmqZoneSourceState* z = open(zone_file({{0, {twenty, {}}}}));
  // Ten places are left, so of the 20 points those with ids 1 to 10 fit and id 10 lands in the
  // last place.
  z->itemCount = 15990;
  TmqZoneCell e;
  e.cell = 0;
  tmq_voice_LoadCell(z, &e);
  EXPECT_EQ(z->itemCount, kZoneItemRoom);
  EXPECT_EQ(e.state, kZoneCellCutShort);
  EXPECT_EQ(z->items[kZoneItemRoom - 1].id, 10u);
  // The header now comes from the cache.
  TmqZoneCell again;
  again.cell = 0;
  // Emptying the table makes room again. All 20 points then load, so the earlier cut must not have
  // been kept in the cached header.
  z->itemCount = 0;
  tmq_voice_LoadCell(z, &again);
  EXPECT_EQ(again.state, kZoneCellFromCache);
  EXPECT_EQ(z->itemCount, 20);
}

TEST_F(ZoneFile, MovingBetweenLoadedCellsReloadsNothing) {
  ZonePoint p;
  // Cell 11 holds one point and cell 12 two, so a count of 3 means that both are loaded.
  TmqZoneSourceState* z = open(zone_file({{kColumns + 1, {{p}, {}}}, {kColumns + 2, {{p, p}, {}}}}));
  const auto [gx, gy] = corner(2, 1);
  // Near the left edge of cell (2, 1): it and (1, 1) load.
  ASSERT_EQ(tmq_voice_UpdateLoadedCells(gx + 10000, gy + 150000, z), 3);
  // The changed id serves as a marker: loading the cells again would write the id from the file
  // over it.
  z->items[0].id = 999;
  // Across the edge, near the right edge of (1, 1): the same two cells.
  EXPECT_EQ(tmq_voice_UpdateLoadedCells(gx - 10000, gy + 150000, z), 3);
  EXPECT_EQ(z->items[0].id, 999u);
  // Far into (1, 1): only that cell, loaded already.
  EXPECT_EQ(tmq_voice_UpdateLoadedCells(gx - 200000, gy + 150000, z), 3);
  EXPECT_EQ(z->items[0].id, 999u);
  // Into the empty cell (3, 1): a reload.
  EXPECT_EQ(tmq_voice_UpdateLoadedCells(gx + cf::kCellWidth + 200000, gy + 150000, z), 0);
}

// Cell 0 is a cell like any other: the first fix in it loads it.
TEST_F(ZoneFile, FirstFixInCellZeroLoadsIt) {
  ZonePoint p;
  TmqZoneSourceState* z = open(zone_file({{0, {{p, p}, {}}}}));
  // A fresh state must not look as if cell 0 had been loaded already, or this fix would find
  // nothing to do and return 0.
  EXPECT_EQ(tmq_voice_UpdateLoadedCells(kOriginX + 200000, kOriginY + 150000, z), 2);
}

TEST_F(ZoneFile, DamagedZoneFilesLoadNothingBadly) {
  ZonePoint p;
  std::vector<uint8_t> file = zone_file({{0, {{p}, {}}}});
  // A grid without columns numbers no cell: the source is not opened.
  std::vector<uint8_t> noColumns = file;
  wr_u16(noColumns.data() + cf::zone_header::kColumns, 0);
  EXPECT_EQ(open(noColumns), nullptr);
  TearDown();
  // Counts far beyond the file: only the records the file holds are taken, no
  // camera is made of the bytes past its end.
  std::vector<uint8_t> many = file;
  // Entry 0 of the table is the offset of cell 0's header, where both counts are now overwritten.
  const uint32_t header = rd_u32(many.data() + cf::zone_header::kCellTable);
  wr_u32(many.data() + header + cf::zone_cell::kCounts, 0xFFFFFFFFu);
  wr_u32(many.data() + header + cf::zone_cell::kSections, 0xFF);
  TmqZoneSourceState* z = open(many);
  ASSERT_NE(z, nullptr);
  tmq_voice_UpdateLoadedCells(kOriginX + 100000, kOriginY + 100000, z);
  EXPECT_EQ(z->itemCount, 1);
  EXPECT_EQ(z->items[0].id, p.id);
  EXPECT_EQ(z->shapeCount, 0);
  // A section whose shape lies past the end keeps its two ends and no shape.
  TearDown();
  ZoneSection section;
  section.shape = {{1, 2}, {3, 4}, {5, 6}};
  std::vector<uint8_t> shapeCut = zone_file({{0, {{}, {section}}}});
  // The shape is the last thing in the file, 3 points of 8 bytes each. Cutting 8 bytes removes
  // just the third point, yet the loader drops the whole shape and not only the missing part.
  shapeCut.resize(shapeCut.size() - 8);
  z = open(shapeCut);
  ASSERT_NE(z, nullptr);
  tmq_voice_UpdateLoadedCells(kOriginX + 100000, kOriginY + 100000, z);
  ASSERT_EQ(z->itemCount, 1);
  EXPECT_EQ(z->items[0].shapeCount, 0);
  // A cell table cut off: the cell reads as empty.
  TearDown();
  // Only the header is left, so the entry of cell 0 already lies past the end of the data.
  std::vector<uint8_t> cut(file.begin(), file.begin() + cf::kHeaderSize);
  z = open(cut);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(tmq_voice_UpdateLoadedCells(kOriginX + 100000, kOriginY + 100000, z), 0);
}

}  // namespace
