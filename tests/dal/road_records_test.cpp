// Display-road records (shape, name, road and branch numbers), road notices and
// lane records. Hand-built cells go through the outside cell provider; the
// names and road numbers of compiled data sets (the synthetic town, Monaco)
// are checked against the source roads.
#include "dal/road_network/road_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/road_network/link_records.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/road_records_fixture.h"
#include "support/shared_data.h"
#include "util/geodesy.h"
#include "util/geometry.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/osm_reader.h"
#endif

namespace {

namespace rrf = road_records_fixture;

std::vector<uint8_t> utf16(const std::u16string& s) { return road_data::utf16_bytes(s, true); }

// ---- display roads ----

struct RoadRecords : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell cell;
  void SetUp() override {
    road_data::place_cell(cell, 2, 407700000, 83100000);
    const int16_t a = cell.add_node(cell.x0 + 100, cell.y0 + 100), b = cell.add_node(cell.x1 - 100, cell.y1 - 100);
    road_fixture::Link& l1 = cell.add_link(a, b, 1, 0, 0);
    l1.name = utf16(u"Tai Po Road 大埔道");
    l1.attr = utf16(u"RouteNo=[A1234];BranchNo=[B56]");
    l1.points = {{0, 0}, {1000, 2000}, {3000, 2500}, {65535, 65535}};
    road_fixture::Link& l2 = cell.add_link(b, a, 2, 0, 0);
    l2.name = utf16(u"Lion Rock");
    l2.name_absent = true;  // length byte set, offset 0xFFFF
    l2.attr = utf16(u"BranchNo=[7]");
    cell.add_link(a, b, 3, 0, 0);  // no name, no attribute text
    cell.shuffled_records = true;  // records found through the record group
  }
  void TearDown() override { road_fixture::remove(); }

  // The display block with a patch applied, installed alone.
  void install_patched(void (*patch)(std::vector<uint8_t>&)) {
    auto blocks = road_fixture::build_blocks(cell);
    patch(blocks[2]);
    road_fixture::Blocks b;
    for (auto& [layer, bytes] : blocks) b[{cell.id, layer}] = bytes;
    road_fixture::install_blocks(b);
  }
};

TEST_F(RoadRecords, NamesAreCopiedToTheirTerminatorAndAlwaysEndTerminated) {
  road_fixture::install({cell});
  char16_t buf[64];
  ASSERT_EQ(tmq_dal_get_road_name(cell.id, 1, buf, sizeof buf), 0);
  EXPECT_EQ(std::u16string(buf), u"Tai Po Road 大埔道");
  int32_t len = sizeof buf;
  ASSERT_EQ(tmq_dal_get_road_name_len(cell.id, 1, buf, &len), 0);
  EXPECT_EQ(len, 2 * 15);
  // A short buffer holds what fits and its terminator.
  len = 10;
  ASSERT_EQ(tmq_dal_get_road_name_len(cell.id, 1, buf, &len), 0);
  EXPECT_EQ(len, 8);
  EXPECT_EQ(std::u16string(buf), u"Tai ");

  struct Case {
    int32_t cell, record;
    int want;
  } cases[] = {
      {cell.id, 2, kTmqDalNoData},        // name offset 0xFFFF whatever its length byte
      {cell.id, 3, kTmqDalNoData},        // no name
      {cell.id, 0, kTmqDalBadArgument},   // numbers run from 1
      {cell.id, 4, kTmqDalBadArgument},   // beyond the record count
      {cell.id + 1, 1, kTmqDalNoData},    // no such cell: the fetch status
  };
  for (const Case& c : cases) {
    std::fill(std::begin(buf), std::end(buf), u'x');
    EXPECT_EQ(tmq_dal_get_road_name(c.cell, c.record, buf, sizeof buf), c.want) << c.record;
    EXPECT_EQ(buf[0], 0) << "buffer cleared, record " << c.record;
  }
}

TEST_F(RoadRecords, ARecordNoLinkNumberNamesIsNotFound) {
  install_patched([](std::vector<uint8_t>& d) {
    // Record slots are in reverse order: slot 1 describes link 2; it now names link 9.
    const int32_t records = rd_i32(d.data() + 28);
    wr_i16(d.data() + records + 24, 9);
  });
  char16_t buf[32];
  EXPECT_EQ(tmq_dal_get_road_name(cell.id, 2, buf, sizeof buf), kTmqDalNotFound);
  EXPECT_EQ(tmq_dal_get_road_shape(cell.id, 2, nullptr, nullptr), -1);
  EXPECT_EQ(tmq_dal_get_road_name(cell.id, 1, buf, sizeof buf), 0);
}

TEST_F(RoadRecords, NoTextAreaMeansNoNameAndNoNumber) {
  install_patched([](std::vector<uint8_t>& d) { wr_i32(d.data() + 36, 0); });
  char16_t buf[32];
  EXPECT_EQ(tmq_dal_get_road_name(cell.id, 1, buf, sizeof buf), kTmqDalNoData);
  int32_t len = sizeof buf;
  EXPECT_EQ(tmq_dal_get_road_number(cell.id, 1, buf, &len), kTmqDalNoData);
}

TEST_F(RoadRecords, RoadNumbersAreCutToTheCapacityLessTwo) {
  road_fixture::install({cell});
  struct Case {
    int32_t record, capacity;
    int want;
    std::u16string value;
  } cases[] = {
      {1, 64, 0, u"A1234"},   // shorter than the buffer: whole
      {1, 12, 0, u"A1234"},   // 10 bytes in 12
      {1, 10, 0, u"A123"},    // as long as the buffer: capacity - 2 bytes
      {1, 6, 0, u"A1"},       // longer
      {1, 2, 0, u""},         // room for nothing but the terminator
      {1, 0, kTmqDalBadArgument, u""},
      {2, 64, kTmqDalNoData, u""},  // attribute text without the key
      {3, 64, kTmqDalNoData, u""},  // no attribute text
      {0, 64, kTmqDalBadArgument, u""},
      {4, 64, kTmqDalBadArgument, u""},
  };
  for (const Case& c : cases) {
    char16_t buf[40];
    std::fill(std::begin(buf), std::end(buf), u'x');
    int32_t len = c.capacity;
    EXPECT_EQ(tmq_dal_get_road_number(cell.id, c.record, buf, &len), c.want) << c.record << "/" << c.capacity;
    EXPECT_EQ(len, static_cast<int32_t>(2 * c.value.size())) << c.record << "/" << c.capacity;
    if (c.capacity >= 2) {
      EXPECT_EQ(std::u16string(buf, c.value.size()), c.value) << c.capacity;
      if (c.capacity >= static_cast<int32_t>(2 * c.value.size() + 2)) {
        EXPECT_EQ(buf[c.value.size()], 0);
      }
    }
  }
  char16_t attr[64];
  ASSERT_TRUE(tmq_dal_road_attr_text(cell.id, 1, attr, 64));
  EXPECT_EQ(tmq_dal_parse_branch_no(attr), 56);
  EXPECT_FALSE(tmq_dal_road_attr_text(cell.id, 3, attr, 64));
}

TEST(RoadRecordsText, BranchNumbersAreTheDigitsOfTheValue) {
  struct Case {
    const char16_t* text;
    int32_t want;
  } cases[] = {
      {u"BranchNo=[A12]", 12},
      {u"RouteNo=[G4];BranchNo=[x4y2]", 42},
      {u"BranchNo=[]", 0},
      {u"BranchNo=[ABC]", 0},
      {u"RouteNo=[12]", -1},
      {u"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(tmq_dal_parse_branch_no(c.text), c.want) << std::u16string(c.text).size();
  EXPECT_EQ(tmq_dal_parse_branch_no(nullptr), -1);
}

TEST_F(RoadRecords, ShapesAreDecodedUpToTheCapacity) {
  road_fixture::install({cell});
  TmqMapPoint pts[8];
  int32_t n = 8;
  ASSERT_EQ(tmq_dal_get_road_shape(cell.id, 1, &n, pts), 4);
  ASSERT_EQ(n, 4);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(cell.id, 12, &c), 0);
  int32_t x, y;
  tmq_dal_decode_point(&c, 1000, 2000, &x, &y);
  EXPECT_EQ(pts[1].x, x);
  EXPECT_EQ(pts[1].y, y);
  // The iterator on the group's first record (link 3, records reversed).
  ASSERT_EQ(tmq_dal_select_group(0, &c), 0);
  ASSERT_NE(tmq_dal_next_record(&c), nullptr);
  TmqMapPoint own[8];
  int32_t m = 1;
  EXPECT_EQ(tmq_dal_decode_record_points(&c, &m, own), 2);
  EXPECT_EQ(m, 1);
  tmq_dal_release_cell(&c);

  n = 2;
  EXPECT_EQ(tmq_dal_get_road_shape(cell.id, 1, &n, pts), 4);
  EXPECT_EQ(n, 2);
  n = 3;  // without a buffer only the count advances
  EXPECT_EQ(tmq_dal_get_road_shape(cell.id, 1, &n, nullptr), 4);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(tmq_dal_get_road_shape(cell.id, 1, nullptr, nullptr), 4);
  n = 8;
  EXPECT_EQ(tmq_dal_get_road_shape(cell.id, 5, &n, pts), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tmq_dal_get_road_shape(cell.id + 1, 1, &n, pts), 0);
  road_data::expect_nothing_held(engine.work);
}

// ---- road notices ----

struct Notices : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  int32_t px = 407700000, py = 83100000;
  int32_t cell = 0;
  int32_t rect[4] = {};
  int32_t kx = 0, ky = 0;  // map units per metre x 1024
  road_fixture::Cell road;
  void SetUp() override {
    cell = tmq_dal_cell_id_at(2, px, py, nullptr);
    tmq_dal_cell_rect(cell, &rect[0], &rect[1], &rect[2], &rect[3]);
    px = rect[0] + (rect[2] - rect[0]) / 2;
    py = rect[1] + (rect[3] - rect[1]) / 2;
    double sx, sy;
    ASSERT_EQ(tmq_geo_LatScaleD(px, py, &sx, &sy), 0);
    kx = static_cast<int32_t>(1024 / sx);
    ky = static_cast<int32_t>(1024 / sy);
    // Display road 1 runs from the cell's south-west to its north-east corner.
    road.id = cell;
    road.x0 = rect[0], road.y0 = rect[1], road.x1 = rect[2], road.y1 = rect[3];
    const int16_t a = road.add_node(rect[0], rect[1]), b = road.add_node(rect[2], rect[3]);
    road.add_link(a, b, 1, 0, 0).points = {{0, 0}, {65535, 65535}};
  }
  void TearDown() override { road_fixture::remove(); }
  int32_t dx(int32_t metres) const { return static_cast<int32_t>((int64_t{kx} * metres) >> 10); }
  int32_t dy(int32_t metres) const { return static_cast<int32_t>((int64_t{ky} * metres) >> 10); }
  rrf::Notice at(int32_t east, int32_t north, int32_t tag, uint16_t heading = 90) const {
    rrf::Notice n;
    n.x = px + dx(east);
    n.y = py + dy(north);
    n.value8 = tag;
    n.heading = heading;
    n.road_cell = cell;
    n.road_record = 1;
    return n;
  }
  void install(const std::vector<std::pair<int16_t, std::vector<rrf::Notice>>>& groups) {
    rrf::NoticeCell nc;
    nc.rect = {rect[0], rect[1], rect[2], rect[3]};
    nc.groups = groups;
    road_fixture::Blocks b;
    b[{cell, 33}] = rrf::write_notice_cell(nc);
    for (auto& [layer, bytes] : road_fixture::build_blocks(road)) b[{cell, layer}] = bytes;
    road_fixture::install_blocks(b);
  }
  std::vector<int32_t> find(int32_t radius, int32_t heading, int32_t tol, int32_t near, int32_t capacity,
                            int* rc = nullptr, std::vector<TmqNoticeHit>* out = nullptr) {
    std::vector<TmqNoticeHit> hits(static_cast<size_t>(capacity));
    int32_t n = capacity;
    const int r = tmq_dal_find_notices(px, py, radius, heading, tol, near, &n, hits.data());
    if (rc) *rc = r;
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < n; ++i) tags.push_back(hits[static_cast<size_t>(i)].value8);
    hits.resize(static_cast<size_t>(n));
    if (out) *out = hits;
    return tags;
  }
};

TEST_F(Notices, NearestFirstWithinTheRadiusAndHeadingTolerance) {
  install({{25, {at(100, 0, 1), at(0, 200, 2), at(-50, 0, 3), at(0, -300, 4), at(2000, 0, 5), at(150, 150, 6)}},
           {12, {at(10, 0, 99)}}});  // another group code: not notices
  std::vector<TmqNoticeHit> hits;
  int rc = -9;
  EXPECT_EQ(find(1000, 400, 0, 0, 10, &rc, &hits), (std::vector<int32_t>{3, 1, 2, 6, 4}));
  EXPECT_EQ(rc, 0);  // heading 400: no heading test, the tolerance is not checked
  EXPECT_NEAR(hits[1].distance, 100, 1);
  EXPECT_NEAR(hits[3].distance, 212, 2);
  EXPECT_EQ(hits[0].road_cell, cell);
  EXPECT_EQ(hits[0].heading, 90);
  // Heading east with 30 degrees: notices 1 (east) only; north-east (45) is outside.
  EXPECT_EQ(find(1000, 90, 30, 0, 10), (std::vector<int32_t>{1}));
  EXPECT_EQ(find(1000, 90, 45, 0, 10), (std::vector<int32_t>{1, 6}));
  // Heading north: notice 2, and notice 3 behind the vehicle within the near radius.
  EXPECT_EQ(find(1000, 0, 10, 60, 10), (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(find(1000, 360, 10, 0, 10), (std::vector<int32_t>{2}));
  // A near radius beyond the radius does not count.
  EXPECT_EQ(find(120, 0, 10, 500, 10), (std::vector<int32_t>{}));
  // The radius is clamped to 10000 m.
  EXPECT_EQ(find(50000, 400, 0, 0, 10).size(), 6u);
  EXPECT_EQ(find(0, 400, 0, 0, 10).size(), 0u);
  for (int32_t tol : {0, 180, -5}) {
    find(1000, 90, tol, 0, 10, &rc);
    EXPECT_EQ(rc, kTmqDalBadArgument) << tol;
  }
}

TEST_F(Notices, AFullListKeepsTheNearestInOrder) {
  std::vector<rrf::Notice> many;
  // Farthest first, so every later one pushes the last hit off.
  for (int k = 20; k >= 1; --k) many.push_back(at(k * 30, 0, k));
  install({{25, many}});
  std::vector<TmqNoticeHit> hits;
  EXPECT_EQ(find(5000, 400, 0, 0, 4, nullptr, &hits), (std::vector<int32_t>{1, 2, 3, 4}));
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
  EXPECT_EQ(tmq_dal_notice_insert_pos(hits.data(), 4, 0), 0);
  EXPECT_EQ(tmq_dal_notice_insert_pos(hits.data(), 4, hits[1].distance), 2);  // behind equal distances
  EXPECT_EQ(tmq_dal_notice_insert_pos(hits.data(), 4, 1000000), 4);
  EXPECT_EQ(tmq_dal_notice_insert_pos(hits.data(), 0, 5), 0);
}

TEST_F(Notices, MissingHeadingsComeFromTheRoad) {
  install({{25, {at(100, 100, 1, 0), [&] {
                   rrf::Notice n = at(-100, -100, 2, 0);
                   n.direction = 1;  // against the road
                   return n;
                 }()}}});
  std::vector<TmqNoticeHit> hits;
  // Both lie on the south-west to north-east diagonal of the cell.
  ASSERT_EQ(find(1000, 45, 80, 1000, 10, nullptr, &hits).size(), 2u);
  const int32_t along = tmq_geo_Bearing(rect[2] - rect[0], rect[3] - rect[1]);
  for (const TmqNoticeHit& h : hits) {
    const int32_t want = h.value8 == 1 ? along : (along + 180) % 360;
    EXPECT_NEAR(h.heading, want == 0 ? 360 : want, 1) << h.value8;
  }
  // Without the heading test the stored 0 stays.
  ASSERT_EQ(find(1000, 400, 0, 0, 10, nullptr, &hits).size(), 2u);
  EXPECT_EQ(hits[0].heading, 0);
  EXPECT_EQ(tmq_dal_road_bearing_at(px, py, 0, cell, 7), 0);  // no such road
}

TEST(NoticeBearing, DifferenceIsTakenAcrossNorth) {
  struct Case {
    int32_t heading, tol, dx, dy;
    int want;
  } cases[] = {
      {0, 10, 100, 10000, 1},      // just east of north
      {355, 10, 100, 10000, 1},    // across 360
      {5, 10, -100, 10000, 1},     // just west of north
      {20, 10, -100, 10000, 0},
      {90, 10, 10000, 0, 1},
      {270, 89, 10000, 0, 0},      // behind
      {180, 179, 10000, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_dal_bearing_within(c.heading, c.tol, 0, 0, c.dx, c.dy), c.want) << c.heading << " " << c.dx;
}

// ---- lanes ----

struct Lanes : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  int32_t cell = 0;
  rrf::LaneCell lc;
  void SetUp() override {
    cell = tmq_dal_cell_id_at(1, 407700000, 83100000, nullptr);
    tmq_dal_cell_rect(cell, &lc.rect[0], &lc.rect[1], &lc.rect[2], &lc.rect[3]);
    lc.link_count = 4;
    rrf::Lane a;  // record 1: link 1 at node 5
    a.value0 = -3, a.node = 5, a.value4 = 44, a.value8 = 88, a.value12 = 1212, a.lane_count = 3;
    a.value17 = 17, a.value18 = 18, a.value19 = 19, a.value24 = 24, a.value28 = -28, a.value29 = 29;
    a.data = rrf::lane_data({0x11, 0x22, 0x33}, 20, 5);
    rrf::Lane b = a;  // record 2: link 1 at node 6
    b.node = 6, b.lane_count = 2, b.data = rrf::lane_data({0x44, 0x55}, 0, 1);
    rrf::Lane c = a;  // record 3: link 2 at node 7, data length 241
    c.node = 7, c.data = rrf::lane_data({1}, 236, 2), c.data_length = 241;
    rrf::Lane d = a;  // record 4: link 3 at node 8, data outside the block
    d.node = 8, d.data_offset = 1 << 20;
    rrf::Lane e = a;  // record 5: link 4 at node 9, no lanes counted
    e.node = 9, e.lane_count = 0;
    lc.lanes = {a, b, c, d, e};
    lc.index = {{0, 0}, {1, 2}, {3, 0}, {4, 99}, {0, 5}};
  }
  void TearDown() override { road_fixture::remove(); }
  void install() { road_fixture::install_blocks({{{cell, 38}, rrf::write_lane_cell(lc)}}); }
};

TEST_F(Lanes, TheRecordOfEitherEndIsFoundByNode) {
  install();
  TmqLaneInfo info;
  ASSERT_EQ(tmq_dal_get_lane_info(cell, 1, 5, &info), 0);
  EXPECT_EQ(info.cell_id, cell);
  EXPECT_EQ(info.value0, -3);
  EXPECT_EQ(info.node, 5);
  EXPECT_EQ(info.value4, 44);
  EXPECT_EQ(info.value8, 88);
  EXPECT_EQ(info.value12, 1212);
  EXPECT_EQ(info.lane_count, 3);
  EXPECT_EQ(info.value17, 17);
  EXPECT_EQ(info.value18, 18);
  EXPECT_EQ(info.value19, 19);
  EXPECT_EQ(info.value24, 24);
  EXPECT_EQ(info.value28, -28);
  EXPECT_EQ(info.value29, 29);
  EXPECT_EQ(std::vector<uint8_t>(info.arrows, info.arrows + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0}));
  const std::vector<uint8_t> data = rrf::lane_data({0x11, 0x22, 0x33}, 20, 5);
  EXPECT_EQ(std::vector<uint8_t>(info.data, info.data + data.size()), data);
  EXPECT_EQ(info.data[data.size()], 0);

  ASSERT_EQ(tmq_dal_get_lane_info(cell, 1, 6, &info), 0);
  EXPECT_EQ(info.lane_count, 2);
  EXPECT_EQ(std::vector<uint8_t>(info.arrows, info.arrows + 3), (std::vector<uint8_t>{0x44, 0x55, 0}));

  // Record 3's data length of 241: the info without lane data or arrows.
  ASSERT_EQ(tmq_dal_get_lane_info(cell, 2, 7, &info), 0);
  EXPECT_EQ(info.lane_count, 3);
  EXPECT_EQ(info.value12, 1212);
  EXPECT_EQ(info.data[0], 0);
  EXPECT_EQ(info.arrows[0], 0);
  // Data outside the block, or no lanes counted: no lane data either.
  ASSERT_EQ(tmq_dal_get_lane_info(cell, 3, 8, &info), 0);
  EXPECT_EQ(info.data[0], 0);
  ASSERT_EQ(tmq_dal_get_lane_info(cell, 4, 9, &info), 0);
  EXPECT_EQ(info.data[0], 0);
  EXPECT_EQ(info.node, 9);

  struct Case {
    int32_t link, node;
    int want;
  } cases[] = {
      {1, 7, kTmqDalNotFound},    // neither end applies at that node
      {2, 0, kTmqDalNotFound},
      {3, 99, kTmqDalNotFound},   // a record number beyond the group is no record
      {0, 5, kTmqDalBadArgument},
      {5, 5, kTmqDalBadArgument},
  };
  for (const Case& c : cases) {
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(tmq_dal_get_lane_info(cell, c.link, c.node, &info), c.want) << c.link << "/" << c.node;
    EXPECT_EQ(info.cell_id, 0);
    EXPECT_EQ(info.lane_count, 0);
  }
  EXPECT_NE(tmq_dal_get_lane_info(cell + 1, 1, 5, &info), 0);  // no lane cell: the fetch status
  road_data::expect_nothing_held(engine.work);
}

TEST_F(Lanes, AnIndexEntryOutsideTheBlockIsNotFound) {
  for (rrf::Lane& l : lc.lanes) l.data.clear();
  lc.index.resize(2);  // the block ends behind link 1's entry
  install();
  TmqLaneInfo info;
  EXPECT_EQ(tmq_dal_get_lane_info(cell, 1, 6, &info), 0);
  EXPECT_EQ(info.data[0], 0);
  EXPECT_EQ(tmq_dal_get_lane_info(cell, 2, 7, &info), kTmqDalNotFound);
  EXPECT_EQ(tmq_dal_get_lane_info(cell, 4, 9, &info), kTmqDalNotFound);
}

TEST(LaneArrows, CountComesFromTheLowFourBits) {
  TmqLaneInfo info{};
  info.data[0] = 0xF2;  // count 2
  info.data[4] = 7, info.data[5] = 8, info.data[6] = 9;
  info.arrows[5] = 1;
  tmq_dal_lane_arrows(&info);
  EXPECT_EQ(std::vector<uint8_t>(info.arrows, info.arrows + 6), (std::vector<uint8_t>{7, 8, 0, 0, 0, 0}));
  info.data[0] = 0x0F;
  tmq_dal_lane_arrows(&info);
  EXPECT_EQ(info.arrows[14], info.data[18]);
  EXPECT_EQ(info.arrows[15], 0);
}

#ifdef NAVI_HAVE_MAPC
// ---- compiled data sets ----

// Source road segments by the squares of a coarse grid they touch.
struct SourceIndex {
  static constexpr int64_t kSquare = 4096;
  const mapc::MapModel& model;
  std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<size_t, size_t>>> squares;  // (road, segment)
  explicit SourceIndex(const mapc::MapModel& m) : model(m) {
    for (size_t r = 0; r < m.roads.size(); ++r)
      for (size_t k = 0; k + 1 < m.roads[r].points.size(); ++k) {
        const auto& a = m.roads[r].points[k];
        const auto& b = m.roads[r].points[k + 1];
        for (int64_t gx = std::min<int64_t>(a.x, b.x) / kSquare; gx <= std::max<int64_t>(a.x, b.x) / kSquare; ++gx)
          for (int64_t gy = std::min<int64_t>(a.y, b.y) / kSquare; gy <= std::max<int64_t>(a.y, b.y) / kSquare; ++gy)
            squares[{gx, gy}].push_back({r, k});
      }
  }
  // The roads passing within `tol` map units of the point.
  std::set<size_t> near(const TmqMapPoint& p, double tol) const {
    std::set<size_t> out;
    auto it = squares.find({p.x / kSquare, p.y / kSquare});
    if (it == squares.end()) return out;
    for (auto [r, k] : it->second) {
      const auto& a = model.roads[r].points[k];
      const auto& b = model.roads[r].points[k + 1];
      const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, px = double(p.x) - a.x, py = double(p.y) - a.y;
      const double l2 = dx * dx + dy * dy;
      const double t = l2 > 0 ? std::clamp((px * dx + py * dy) / l2, 0.0, 1.0) : 0.0;
      const double ex = px - t * dx, ey = py - t * dy;
      if (ex * ex + ey * ey <= tol * tol) out.insert(r);
    }
    return out;
  }
};

// Every road record of the road cells reads back the name and road number of
// the source road it was made from (found by its shape's middle point).
void check_names(const mapc::MapModel& model, const std::string& tag) {
  const std::string dir = road_data::compile_network(model, tag);
  if (::testing::Test::HasFailure()) return;
  engine_test::Engine e(dir, 48 << 20);
  const SourceIndex index(model);
  const auto [x0, y0, x1, y1] = road_data::model_box(model);
  std::set<int32_t> seen;
  size_t records = 0, checked = 0, named = 0, numbered = 0, headings = 0, headings_equal = 0;
  const int32_t w = kTmqCellWidth[1], h = kTmqCellHeight[1];
  for (int64_t y = y0 - h; y <= y1 + h; y += h)
    for (int64_t x = x0 - w; x <= x1 + w; x += w)
      for (int level : {1, 2}) {
        const int32_t id = tmq_dal_cell_id_at(level, static_cast<int32_t>(x), static_cast<int32_t>(y), nullptr);
        if (!seen.insert(id).second) continue;
        TmqDalCell c;
        if (tmq_dal_get_cell(id, 12, &c) != 0) continue;
        // A level-1 cell without road detail of its own answers with its parent's block.
        const bool own = c.cell_id == id;
        const int32_t links = own ? c.item_count : 0;
        // Shape points lie on a grid of the cell's size over 65536 steps.
        const double tol = 2.0 * (c.x1 - c.x0) / 65535.0 + 2.0;
        tmq_dal_release_cell(&c);
        for (int32_t l = 1; l <= links; ++l) {
          ++records;
          TmqMapPoint pts[2048];
          int32_t n = 2048;
          ASSERT_GE(tmq_dal_get_road_shape(id, l, &n, pts), 2) << id << " " << l;
          ASSERT_GE(n, 2);
          const TmqMapPoint mid{static_cast<int32_t>((int64_t{pts[n / 2 - 1].x} + pts[n / 2].x) / 2),
                                static_cast<int32_t>((int64_t{pts[n / 2 - 1].y} + pts[n / 2].y) / 2)};
          char16_t name[300];
          const int rc = tmq_dal_get_road_name(id, l, name, sizeof name);
          ASSERT_TRUE(rc == 0 || rc == kTmqDalNoData) << rc;
          const std::u16string got = rc == 0 ? std::u16string(name) : std::u16string();
          char16_t number[100];
          int32_t len = sizeof number;
          const int nrc = tmq_dal_get_road_number(id, l, number, &len);
          ASSERT_TRUE(nrc == 0 || nrc == kTmqDalNoData) << nrc;
          const std::u16string num = nrc == 0 ? std::u16string(number, static_cast<size_t>(len / 2)) : u"";
          named += !got.empty();
          numbered += !num.empty();
          // The road's heading at the middle of a long segment is that segment's, either way.
          for (int32_t k = 0; k + 1 < n; ++k) {
            const int32_t dx = pts[k + 1].x - pts[k].x, dy = pts[k + 1].y - pts[k].y;
            if (std::abs(dx) <= 1000 && std::abs(dy) <= 1000) continue;
            const int32_t mx = pts[k].x + dx / 2, my = pts[k].y + dy / 2;
            const int32_t along = tmq_geo_Bearing(dx, dy), against = tmq_geo_Bearing(-dx, -dy);
            ++headings;
            headings_equal += tmq_dal_road_bearing_at(mx, my, 0, id, l) == (along == 0 ? 360 : along) &&
                              tmq_dal_road_bearing_at(mx, my, 1, id, l) == (against == 0 ? 360 : against);
            break;
          }
          const std::set<size_t> roads = index.near(mid, tol);
          if (roads.empty()) continue;
          ++checked;
          bool match = false;
          for (size_t r : roads)
            match |= model.roads[r].name.substr(0, 127) == got && model.roads[r].route_no.substr(0, 60) == num;
          EXPECT_TRUE(match) << "cell " << id << " record " << l << " of " << roads.size() << " roads near";
        }
        if (::testing::Test::HasFailure()) return;
      }
  std::printf("%s: %zu road records, %zu checked against the source, %zu named, %zu numbered, %zu/%zu headings\n",
              tag.c_str(), records, checked, named, numbered, headings_equal, headings);
  EXPECT_GT(headings, 0u);
  EXPECT_EQ(headings_equal, headings);
  EXPECT_GT(records, 0u);
  EXPECT_GT(checked, records * 99 / 100);
  EXPECT_GT(named, 0u);
  EXPECT_GT(numbered, 0u);
  road_data::expect_nothing_held(e.work);
}

TEST(RoadRecordsData, SyntheticTownNames) { check_names(mapc::make_synthetic_town(1), "rr_town"); }

TEST(RoadRecordsData, MonacoNamesAndNumbers) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_names(model, "rr_monaco");
}
#endif

}  // namespace
