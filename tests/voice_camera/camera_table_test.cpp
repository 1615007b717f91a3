// The grid-form camera table: tables the map compiler writes from drawn maps
// and from a real extract read back record by record; the search around the
// vehicle picks the camera ahead on its way and announces it once; damaged
// files are refused or read as far as they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "camera_fixture.h"
#include "mapc/camera_writer.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/sketch_map.h"
#include "support/shared_data.h"
#include "util/byte_io.h"
#include "voice/camera/camera_format.h"

namespace {

using namespace camera_test;
namespace cf = camera_file;

// Every record the compiler made comes back from the cell of its camera.
void expect_records_read_back(const std::vector<mapc::CameraRecord>& want) {
  TmqCameraTableState* t = tmq_voice_GetCameraTable();
  ASSERT_NE(t, nullptr);
  for (const mapc::CameraRecord& w : want) {
    SCOPED_TRACE(w.id);
    t->fill = 0;
    const int32_t n = tmq_voice_LoadCameraCell(t, w.camera.x, w.camera.y);
    ASSERT_GT(n, 0);
    const TmqCameraRecord* got =
        std::find_if(t->records, t->records + n, [&](const TmqCameraRecord& r) { return r.id == w.id; });
    ASSERT_NE(got, t->records + n);
    EXPECT_EQ(got->kind, w.kind);
    EXPECT_EQ(got->limit(), w.limit);
    EXPECT_EQ(got->heading1, w.heading);
    EXPECT_EQ(got->heading2, w.heading);
    EXPECT_EQ(got->cameraX, w.camera.x);
    EXPECT_EQ(got->cameraY, w.camera.y);
    EXPECT_EQ(got->approachX, w.approach.x);
    EXPECT_EQ(got->approachY, w.approach.y);
  }
}

// A straight main road drawn eastwards with a 60 km/h camera facing east
// 800 m along it, and a side road with a camera of no stated direction.
std::string drawn_cameras() {
  const std::string below(63, ' ');
  return "scale 20 20\nmap:\n  A" + std::string(40, '-') + "M" + std::string(19, '-') + "B\n" + below + "|\n" + below +
         "K\n" + below + "|\n" + below + "C\n" +
         "roads:\n  AMB name=Main class=primary\n  BKC name=Side class=secondary\n"
         "node M highway=speed_camera direction=90 maxspeed=60\nnode K highway=speed_camera\n";
}

struct DrawnSet {
  fs::path dir;
  mapc::SketchMap sketch;
  std::vector<mapc::CameraRecord> records;
};

DrawnSet compile_drawn(const std::string& name) {
  DrawnSet d;
  d.dir = fresh_dir(name);
  std::string err;
  EXPECT_TRUE(mapc::compile_sketch(drawn_cameras(), d.dir.string(), d.sketch, err)) << err;
  mapc::CameraStats st;
  d.records = mapc::camera_records(d.sketch.model, nullptr, st);
  return d;
}

TEST(CameraGrid, DrawnCamerasReadBackFromTheCompiledTable) {
  DrawnSet d = compile_drawn("cam_drawn");
  ASSERT_TRUE(fs::exists(d.dir / "CAMERA.QVD"));
  // One record for the camera facing east, two for the one of no direction on a two-way road.
  ASSERT_EQ(d.records.size(), 3u);
  EXPECT_EQ(d.records[0].heading, 90);
  EXPECT_EQ(d.records[0].limit, 60);
  EXPECT_EQ(d.records[0].kind, cf::kKindSpeed);
  EXPECT_EQ(d.records[1].heading, 180);  // Side is drawn southwards
  EXPECT_EQ(d.records[2].heading, 0);
  const std::vector<uint8_t> file = read_file(d.dir / "CAMERA.QVD");
  EXPECT_EQ(tmq_voice_CameraFormOf(file.data(), file.size()), TmqCameraForm::kGrid);
  OpenSources sources(d.dir);
  ASSERT_NE(sources->cameraTable, nullptr);
  EXPECT_EQ(sources->zoneSource, nullptr);
  expect_records_read_back(d.records);
  fs::remove_all(d.dir);
}

// A map without cameras still gets a table: empty, with the data's version, so
// the unit does not take the data for camera data still to be installed (a
// version of 0 brings the update notice at every start).
TEST(CameraGrid, AMapWithoutCamerasGetsAnEmptyTableWithItsVersion) {
  const fs::path dir = fresh_dir("cam_none");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch("scale 20 20\nmap:\n  A----B\nroads:\n  AB name=Main class=primary\n", dir.string(),
                                   sketch, err))
      << err;
  ASSERT_TRUE(fs::exists(dir / "CAMERA.QVD"));
  {
    OpenSources sources(dir);
    uint32_t version = 0;
    ASSERT_EQ(tmq_voice_GetCameraDataVersion(&version), 0);
    EXPECT_NE(version, 0u);
    const TmqCameraTableState* t = tmq_voice_GetCameraTable();
    const TmqNoticeSources* s = tmq_voice_GetNoticeSources();
    EXPECT_TRUE(t != nullptr || s->zoneSource != nullptr);
  }
  fs::remove_all(dir);
}

// Andorra moved by 112 degrees of longitude lies inside the fixed grid.
TEST(CameraGrid, ShiftedAndorraCamerasReadBack) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra.osm.pbf");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("traces/andorra.osm.pbf"), model, rs, err)) << err;
  constexpr int32_t kShift = 112 * 3600000;
  for (auto& r : model.roads)
    for (auto& p : r.points) p.x += kShift;
  for (auto& n : model.notices) n.pos.x += kShift, n.from.x += kShift, n.to.x += kShift;
  model.areas.clear(), model.lines.clear(), model.pois.clear(), model.places.clear(), model.boundaries.clear();
  const fs::path dir = fresh_dir("cam_andorra");
  mapc::WriteOptions opt;
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  ASSERT_GT(cs.cameras.cameras, 0u);
  EXPECT_FALSE(cs.cameras.zone_form);
  mapc::CameraStats st;
  const std::vector<mapc::CameraRecord> records = mapc::camera_records(model, nullptr, st);
  EXPECT_EQ(records.size(), cs.cameras.records);
  OpenSources sources(dir);
  expect_records_read_back(records);
  // Half way along each camera's approach, travelling its way: that camera is announced.
  RecordingVoice voice;
  const uint32_t options[5] = {kOptionCameraNotices | kOptionAllCameraKinds, 0, 0, 0, 0};
  for (const mapc::CameraRecord& r : records) {
    SCOPED_TRACE(r.id);
    tmq_voice_ResetCameraSources();
    const auto [x, y] = between(r.approach.x, r.approach.y, r.camera.x, r.camera.y, 0.5);
    TmqCameraNotice notice;
    TmqCameraPhrase phrases[4];
    int32_t count = 0;
    ASSERT_EQ(tmq_voice_UpdateCameraNotices(driving_at(x, y, r.heading), voice.services(), &notice, options, phrases, 4,
                                            &count),
              0);
    EXPECT_EQ(notice.x, r.camera.x);
    EXPECT_EQ(notice.y, r.camera.y);
    EXPECT_NEAR(notice.distance(), mapc::kCameraApproachMetres / 2, 5);
    EXPECT_GE(count, 1);
  }
  fs::remove_all(dir);
}

// The vehicle on the main road of the drawn map.
class DrawnSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    set_ = compile_drawn("cam_search");
    sources_ = std::make_unique<OpenSources>(set_.dir);
    table_ = tmq_voice_GetCameraTable();
    ASSERT_NE(table_, nullptr);
    cam_ = set_.records[0];
  }
  void TearDown() override {
    sources_.reset();
    fs::remove_all(set_.dir);
  }
  // A fix `metres` before the camera along its approach (negative: past it).
  TmqCameraFix before_camera(double metres, int32_t bearing) {
    const double t = 1.0 - metres / mapc::kCameraApproachMetres;
    const auto [x, y] = between(cam_.approach.x, cam_.approach.y, cam_.camera.x, cam_.camera.y, t);
    return driving_at(x, y, bearing);
  }
  int step(const TmqCameraFix& fix) {
    count_ = -1;
    notice_ = {};
    return tmq_voice_UpdateTableCameras(table_, fix, voice_.services(), &notice_, options_, phrases_, 32, &count_);
  }

  DrawnSet set_;
  std::unique_ptr<OpenSources> sources_;
  TmqCameraTableState* table_ = nullptr;
  mapc::CameraRecord cam_;
  RecordingVoice voice_;
  uint32_t options_[5] = {kOptionCameraNotices, 0, 0, 0, 0};
  TmqCameraNotice notice_;
  TmqCameraPhrase phrases_[32];
  int32_t count_ = -1;
};

TEST_F(DrawnSearch, CameraAheadIsAnnouncedOnceWithKindAndLimit) {
  ASSERT_EQ(step(before_camera(200, 90)), 0);
  EXPECT_EQ(notice_.kind, cf::kKindSpeed);
  EXPECT_EQ(notice_.limit, 60);
  EXPECT_EQ(notice_.x, cam_.camera.x);
  EXPECT_NEAR(notice_.distance(), 200, 3);
  EXPECT_NEAR(notice_.length(), 400, 3);
  ASSERT_EQ(count_, 2);  // recorded clips: the kind phrase, then the 60 km/h phrase
  EXPECT_EQ(phrases_[0].id, cf::kKindSpeed + 272);
  EXPECT_EQ(phrases_[1].id, 210);
  EXPECT_EQ(phrases_[0].itemKind, 0);
  ASSERT_EQ(voice_.canPlayCalls.size(), 1u);
  EXPECT_EQ(voice_.canPlayCalls[0], (std::pair<int32_t, int32_t>(kCameraPromptKind, 1)));
  // Nearer on the next fix: still shown, not spoken again.
  ASSERT_EQ(step(before_camera(150, 90)), 0);
  EXPECT_EQ(count_, 0);
  EXPECT_NEAR(notice_.distance(), 150, 3);
}

TEST_F(DrawnSearch, NothingForTheOtherDirectionOrBehindOrWithoutNotices) {
  EXPECT_EQ(step(before_camera(200, 270)), -1);
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(step(before_camera(-100, 90)), -1);
  options_[0] = 0;
  EXPECT_EQ(tmq_voice_UpdateCameraNotices(before_camera(200, 90), voice_.services(), &notice_, options_, phrases_, 32,
                                          &count_),
            -1);
  options_[0] = kOptionCameraNotices;
  EXPECT_EQ(tmq_voice_UpdateCameraNotices(before_camera(200, 90), voice_.services(), &notice_, options_, phrases_, 32,
                                          &count_),
            0);
  EXPECT_EQ(count_, 2);
}

TEST_F(DrawnSearch, DeadReckoningWithoutGpsOrOffTheLinkStaysSilent) {
  TmqCameraFix f = before_camera(200, 90);
  f.gpsUsable = false;
  EXPECT_EQ(step(f), -1);
  f = before_camera(200, 90);
  f.linkIndex = -1;
  EXPECT_EQ(step(f), -1);
  EXPECT_TRUE(voice_.canPlayCalls.empty());
}

TEST_F(DrawnSearch, ShownDistanceLagsBehindUpTo30Metres) {
  ASSERT_EQ(step(before_camera(250, 90)), 0);
  const int32_t shown = notice_.distance();
  ASSERT_EQ(step(before_camera(265, 90)), 0);
  EXPECT_EQ(notice_.distance(), shown);
  ASSERT_EQ(step(before_camera(285, 90)), 0);
  EXPECT_NEAR(notice_.distance(), 285, 3);
}

// Hand-made tables at a point inside the grid, through the compiler's writer.
class TableCameras : public ::testing::Test {
 protected:
  static constexpr int32_t kX = 114 * 3600000 + 1800000, kY = 22 * 3600000 + 1800000;
  // About 27.5 map units to the metre here: 400 m is 11,000 units.
  static constexpr int32_t kApproachUnits = 11000;

  static mapc::CameraRecord east(uint32_t id, int32_t kind, int32_t x, int32_t limit = 60) {
    mapc::CameraRecord r;
    r.id = id, r.kind = kind, r.limit = limit, r.heading = 90;
    r.camera = {x, kY};
    r.approach = {x - kApproachUnits, kY};
    return r;
  }
  void open(const std::vector<mapc::CameraRecord>& records) {
    dir_ = fresh_dir("cam_table");
    write_file(dir_ / "CAMERA.QVD", mapc::write_camera_grid(records, 7));
    sources_ = std::make_unique<OpenSources>(dir_);
    table_ = tmq_voice_GetCameraTable();
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    sources_.reset();
    fs::remove_all(dir_);
  }
  int step(int32_t x, uint32_t option0 = kOptionCameraNotices | kOptionAllCameraKinds) {
    uint32_t options[5] = {option0, 0, 0, 0, 0};
    count_ = -1;
    notice_ = {};
    return tmq_voice_UpdateTableCameras(table_, driving_at(x, kY, 90), voice_.services(), &notice_, options, phrases_,
                                        32, &count_);
  }

  fs::path dir_;
  std::unique_ptr<OpenSources> sources_;
  TmqCameraTableState* table_ = nullptr;
  RecordingVoice voice_;
  TmqCameraNotice notice_;
  TmqCameraPhrase phrases_[32];
  int32_t count_ = -1;
};

TEST_F(TableCameras, MoreImportantKindAtTheSamePointIsAnnounced) {
  open({east(1, cf::kKindRedLight, kX), east(2, cf::kKindSpeed, kX)});
  ASSERT_EQ(step(kX - 4000), 0);
  EXPECT_EQ(notice_.kind, cf::kKindSpeed);
  // The other way round in the file gives the same.
  TearDown();
  open({east(2, cf::kKindSpeed, kX), east(1, cf::kKindRedLight, kX)});
  ASSERT_EQ(step(kX - 4000), 0);
  EXPECT_EQ(notice_.kind, cf::kKindSpeed);
}

TEST_F(TableCameras, SecondCameraWithin100MetresIsNotAnnouncedInTheNextFix) {
  open({east(1, cf::kKindSpeed, kX), east(2, cf::kKindSpeed, kX + 2200)});  // 80 m apart
  ASSERT_EQ(step(kX - 4000), 0);
  EXPECT_EQ(notice_.x, kX);
  EXPECT_EQ(step(kX + 500), -1);
  EXPECT_EQ(count_, 0);
}

TEST_F(TableCameras, ExcludedKindsNeedTheAllKindsOption) {
  open({east(1, cf::kKindRedLight, kX)});
  EXPECT_EQ(step(kX - 4000, kOptionCameraNotices), -1);
  EXPECT_EQ(step(kX - 4000), 0);
}

TEST_F(TableCameras, LoadedCamerasBesideTheCurrentOneAreDrawn) {
  open({east(1, cf::kKindSpeed, kX), east(2, cf::kKindSpeed, kX + 40000), east(3, cf::kKindSpeed, kX + 80000)});
  ASSERT_EQ(step(kX - 4000), 0);
  struct Drawn {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> calls;  // x, screen x, screen y
  } drawn;
  const int32_t clipRect[4] = {-1000000, -1000000, 1000000, 1000000};
  // The map frame gives its rectangle top edge first; either order is the same rectangle.
  const int32_t rects[2][4] = {{kX - 100000, kY - 100000, kX + 60000, kY + 100000},
                               {kX - 100000, kY + 100000, kX + 60000, kY - 100000}};
  for (const auto& mapRect : rects) {
    drawn.calls.clear();
    tmq_voice_DrawCameras(
        voice_.services(),
        [](void* tag, const TmqCameraNotice& n, int32_t sx, int32_t sy) {
          static_cast<Drawn*>(tag)->calls.push_back({n.cameraX, sx, sy});
        },
        [](void*, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
          *sx = (x - kX) / 100, *sy = (y - kY) / 100;
          return 0;
        },
        mapRect, clipRect, 5, 7, 0, &drawn);
    // The current camera is not drawn, the third lies outside the map rectangle.
    ASSERT_EQ(drawn.calls.size(), 1u) << mapRect[1];
    EXPECT_EQ(drawn.calls[0], std::make_tuple(kX + 40000, 405, 7));
  }
}

// A jump from near the right edge of one cell to near the left edge of the
// cell two columns on: the cell between is the neighbour both times, and its
// cameras must be in the buffer after the jump too.
TEST_F(TableCameras, NeighbourIsReadAgainAfterAJumpOverIt) {
  const int32_t column = (kX - cf::kGridMinX) / cf::kCellWidth;
  const int32_t middle = cf::kGridMinX + (column + 1) * cf::kCellWidth + cf::kCellWidth / 2;
  open({east(5, cf::kKindSpeed, middle)});
  const int32_t rightEdgeOfFirst = cf::kGridMinX + (column + 1) * cf::kCellWidth - 1000;
  const int32_t leftEdgeOfThird = cf::kGridMinX + (column + 2) * cf::kCellWidth + 1000;
  bool changed = false;
  tmq_voice_LoadCamerasAround(table_, driving_at(rightEdgeOfFirst, kY, 90), voice_.services(), &changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(table_->loadedCount, 1);
  tmq_voice_LoadCamerasAround(table_, driving_at(leftEdgeOfThird, kY, 90), voice_.services(), &changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(table_->loadedCount, 1);
  EXPECT_EQ(table_->records[0].id, 5u);
  // In the middle of the third cell the neighbour is dropped.
  tmq_voice_LoadCamerasAround(table_, driving_at(leftEdgeOfThird + 200000, kY, 90), voice_.services(), &changed);
  EXPECT_EQ(table_->loadedCount, 0);
}

// The approach of a camera on an east-west road is a thin segment; the
// vehicle a few metres beside it is still on its approach.
TEST(CameraApproach, ApproachOfAnEastWestCameraIsWidenedAcrossTheRoad) {
  TmqCameraRecord r;
  r.approachX = 1000000, r.approachY = 500000;
  r.cameraX = 1011000, r.cameraY = 500000;
  EXPECT_TRUE(tmq_voice_InCameraApproach(r, 1005000, 500000 + 150));  // about 5 m north
  EXPECT_TRUE(tmq_voice_InCameraApproach(r, 1005000, 500000 - 1100));
  EXPECT_FALSE(tmq_voice_InCameraApproach(r, 1005000, 500000 + 1101));
  EXPECT_FALSE(tmq_voice_InCameraApproach(r, 1011001, 500000));  // past the camera
  // A north-south camera is widened in x.
  std::swap(r.approachX, r.approachY), std::swap(r.cameraX, r.cameraY);
  EXPECT_TRUE(tmq_voice_InCameraApproach(r, 500000 + 1000, 1005000));
  EXPECT_FALSE(tmq_voice_InCameraApproach(r, 500000, 1011001));
}

TEST(CameraRouteMarks, CandidatesOnRouteLinksWithinReachAreMarked) {
  TmqCameraRecord c[4];
  TmqCameraLinkSegment seg[4];
  // Candidate 0 on a level-1 link 3 of cell 10; 1 on level-2 link 8 of cell 20;
  // 2 on a link past the reach; 3 without a road.
  seg[0].valid = true, seg[0].cellIds[0] = 10, seg[0].links[0] = 3;
  seg[1].valid = true, seg[1].cellIds[1] = 20, seg[1].links[1] = 8, seg[1].cellIds[0] = 10, seg[1].links[0] = 4;
  seg[2].valid = true, seg[2].cellIds[0] = 10, seg[2].links[0] = 9;
  const TmqCameraRouteLink ahead[] = {
      {10, 3, 1, 700}, {20, 8, 2, 900}, {10, 4, 3, 100}, {10, 5, 1, 500}, {10, 9, 1, 10}};
  tmq_voice_MarkCamerasOnRoute(c, 4, seg, ahead, 5, 2000);
  EXPECT_EQ(c[0].second, 1);
  EXPECT_EQ(c[1].second, 1);  // by its level-2 link; the level-3 code marks nothing
  EXPECT_EQ(c[2].second, 0);  // 2200 m ahead
  EXPECT_EQ(c[3].second, 0);
}

TEST(CameraHeading, ThirtyFiveDegreesPassAndTheCircleWraps) {
  TmqCameraTableState* s = new TmqCameraTableState{};
  s->headingSelector = 1;
  struct Case {
    int16_t record;
    int32_t bearing;
    bool passes;
  } cases[] = {{90, 125, true}, {90, 126, false}, {90, 55, true}, {90, 54, false}, {10, 340, true},
               {350, 20, true}, {355, 31, false}, {0, 325, true}, {0, 324, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record) + " at " + std::to_string(c.bearing));
    TmqCameraRecord r;
    r.id = 9;
    r.heading1 = c.record;
    EXPECT_EQ(tmq_voice_CameraHeadingMatches(*s, r, driving_at(0, 0, c.bearing)), c.passes);
  }
  // The camera last announced passes whatever its heading.
  TmqCameraRecord r;
  r.id = 9, r.heading1 = 270;
  s->lastAnnouncedId = 9;
  EXPECT_TRUE(tmq_voice_CameraHeadingMatches(*s, r, driving_at(0, 0, 90)));
  // With a route and a heading selector other than 1 the second heading counts.
  s->lastAnnouncedId = 0xFFFFFFFFu;
  s->headingSelector = 0;
  r.heading1 = 270, r.heading2 = 90;
  TmqCameraFix f = driving_at(0, 0, 90);
  EXPECT_FALSE(tmq_voice_CameraHeadingMatches(*s, r, f));
  f.routePresent = true;
  EXPECT_TRUE(tmq_voice_CameraHeadingMatches(*s, r, f));
  delete s;
}

// Damaged tables: refused at opening, or read as far as they hold.
class DamagedTable : public ::testing::Test {
 protected:
  static constexpr int32_t kX = 114 * 3600000 + 1800000, kY = 22 * 3600000 + 1800000;
  void SetUp() override {
    dir_ = fresh_dir("cam_damaged");
    mapc::CameraRecord r;
    r.id = 1, r.kind = 2, r.limit = 80, r.heading = 90;
    r.camera = {kX, kY}, r.approach = {kX - 11000, kY};
    good_ = mapc::write_camera_grid({r}, 3);
    const int32_t row = (kY - cf::kGridMinY) / cf::kCellHeight, col = (kX - cf::kGridMinX) / cf::kCellWidth;
    entry_ = cf::kHeaderSize + static_cast<std::size_t>(row) * cf::kRowIndexSize + static_cast<std::size_t>(col) * 4;
    block_ = rd_u32(good_.data() + entry_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  TmqCameraTableState* open(const std::vector<uint8_t>& bytes) {
    write_file(dir_ / "CAMERA.QVD", bytes);
    sources_ = std::make_unique<OpenSources>(dir_);
    return tmq_voice_GetCameraTable();
  }

  fs::path dir_;
  std::vector<uint8_t> good_;
  std::size_t entry_ = 0;
  uint32_t block_ = 0;
  std::unique_ptr<OpenSources> sources_;
};

TEST_F(DamagedTable, HeadersOfNeitherFormGiveNoTable) {
  std::vector<uint8_t> shortHeader(good_.begin(), good_.begin() + 100);
  EXPECT_EQ(open(shortHeader), nullptr);
  sources_.reset();
  // The zone tag with another form version and no grid name.
  std::vector<uint8_t> other(cf::kHeaderSize, 0);
  std::memcpy(other.data(), cf::kZoneTag, cf::kZoneTagLength);
  wr_u32(other.data() + cf::zone_header::kFormVersion, 201406);
  EXPECT_EQ(open(other), nullptr);
  EXPECT_EQ(tmq_voice_GetNoticeSources()->zoneSource, nullptr);
  uint32_t version = 0;
  EXPECT_EQ(tmq_voice_GetCameraDataVersion(&version), 1);
}

TEST_F(DamagedTable, RowIndexCutOffFailsAndClosesTheFileAfterFourFailures) {
  std::vector<uint8_t> cut(good_.begin(), good_.begin() + entry_);
  TmqCameraTableState* t = open(cut);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, kY), -1);
  RecordingVoice voice;
  bool changed = false;
  int32_t rc = 0;
  for (int i = 0; i < 4; ++i) rc = tmq_voice_LoadCamerasAround(t, driving_at(kX, kY, 90), voice.services(), &changed);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(t->file, nullptr);
  // Closed: every later step is silent, and reopening reads the file again.
  EXPECT_EQ(tmq_voice_LoadCamerasAround(t, driving_at(kX, kY, 90), voice.services(), &changed), -1);
  write_file(dir_ / "CAMERA.QVD", good_);
  EXPECT_EQ(tmq_voice_ReopenCameraTable(), 0);
  t = tmq_voice_GetCameraTable();
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, kY), 1);
}

TEST_F(DamagedTable, CellBlocksAndRecordsOutsideTheFile) {
  std::vector<uint8_t> far = good_;
  wr_u32(far.data() + entry_, static_cast<uint32_t>(good_.size() + 100));
  TmqCameraTableState* t = open(far);
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, kY), -1);
  sources_.reset();
  // A stated count far beyond the buffer is cut to the room before reading;
  // the records then run past the file's end: nothing is stored.
  std::vector<uint8_t> many = good_;
  wr_u32(many.data() + block_ + cf::grid_cell::kRecordCount, 0xFFFFFFFFu);
  t = open(many);
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, kY), 0);
  sources_.reset();
  // Records offset past the end: a short read stores nothing.
  std::vector<uint8_t> gone = good_;
  wr_u32(gone.data() + block_ + cf::grid_cell::kRecordsOffset, 0x7FFFFFF0u);
  t = open(gone);
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, kY), 0);
  // Outside the grid nothing is read.
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, cf::kGridMinX - 1, kY), 0);
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, cf::kGridMaxY + 1), 0);
}

TEST_F(DamagedTable, ACellLoadsOnlyWhatFitsInTheBuffer) {
  std::vector<mapc::CameraRecord> twenty;
  for (uint32_t i = 1; i <= 20; ++i) {
    mapc::CameraRecord r;
    r.id = i, r.kind = 2, r.heading = 90;
    r.camera = {kX + static_cast<int32_t>(i), kY}, r.approach = {kX - 11000, kY};
    twenty.push_back(r);
  }
  TmqCameraTableState* t = open(mapc::write_camera_grid(twenty, 3));
  t->fill = kCameraBufferRecords - 10;
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, kY), 10);
  EXPECT_EQ(t->fill, kCameraBufferRecords);
  EXPECT_EQ(t->records[kCameraBufferRecords - 1].id, 10u);
  EXPECT_EQ(tmq_voice_LoadCameraCell(t, kX, kY), 0);
}

TEST_F(DamagedTable, FailedAllocationLeavesEverySourceAbsent) {
  write_file(dir_ / "CAMERA.QVD", good_);
  tmq_voice_InitCameraNotices(
      dir_.string().c_str(), [](std::size_t) -> void* { return nullptr; }, test_free, kCreateRouteCameraList);
  EXPECT_EQ(tmq_voice_GetCameraTable(), nullptr);
  EXPECT_EQ(tmq_voice_GetNoticeSources()->routeCameras, nullptr);
  EXPECT_EQ(tmq_voice_ReopenCameraTable(), kCameraNoState);
  tmq_voice_ShutdownCameraNotices(test_free);
  // A missing file leaves them absent too.
  fs::remove(dir_ / "CAMERA.QVD");
  OpenSources none(dir_);
  EXPECT_EQ(tmq_voice_GetCameraTable(), nullptr);
  uint32_t version = 0;
  EXPECT_EQ(tmq_voice_GetCameraDataVersion(&version), 1);
}

TEST_F(DamagedTable, ReopenAnswersWhatItFound) {
  TmqCameraTableState* t = open(good_);
  ASSERT_NE(t, nullptr);
  uint32_t version = 0;
  ASSERT_EQ(tmq_voice_GetCameraDataVersion(&version), 0);
  EXPECT_EQ(version, 3u);
  EXPECT_EQ(tmq_voice_CloseCameraTable(), kCameraNoState);
  EXPECT_EQ(t->file, nullptr);
  fs::remove(dir_ / "CAMERA.QVD");
  EXPECT_EQ(tmq_voice_ReopenCameraTable(), kCameraFileNotOpened);
  std::vector<uint8_t> renamed = good_;
  renamed[cf::grid_header::kName] = 'X';
  write_file(dir_ / "CAMERA.QVD", renamed);
  EXPECT_EQ(tmq_voice_ReopenCameraTable(), kCameraNotGridForm);
  write_file(dir_ / "CAMERA.QVD", good_);
  EXPECT_EQ(tmq_voice_ReopenCameraTable(), 0);
  EXPECT_NE(tmq_voice_GetCameraTable()->file, nullptr);
}

}  // namespace
