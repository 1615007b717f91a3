// The camera list of a catalogue route: its records decoded with the loading
// rules, the next camera ahead along the route chosen and announced once,
// damaged items refused; a route loaded from the catalogue brings its list.
#include "voice/camera/route_cameras.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "camera_fixture.h"
#include "core/routes/routes.h"
#include "route_file_writer.h"
#include "rp/follow/follow_notices.h"
#include "rp/record/route_record.h"
#include "rp/record/stored_route.h"
#include "mapc/byte_buf.h"
#include "util/byte_io.h"

namespace {

using namespace camera_test;
namespace rc = route_camera_record;
namespace rs = route_section_record;

// Coordinates count 3,600,000 units to the degree, so this is 22.5 degrees and kX below is 114. A
// degree of longitude at this latitude spans about 102,850 m, which gives the 35 units per metre
// used to turn route metres into x. All three stay well within int32_t.
constexpr int32_t kY = 22 * 3600000 + 1800000;
constexpr int32_t kX = 114 * 3600000;
constexpr int32_t kUnitsPerMetre = 35;  // along x at this latitude, about

struct Cam {
  uint32_t position, id;
  // truckSteps goes into the record raw, in steps of 5 km/h, while limit is in km/h.
  // approachMetres is how far before the camera its approach point lies.
  int32_t kind, limit = 60, truckSteps = 0, approachMetres = 300;
};

// Encodes the cameras as back-to-back records of rc::kSize bytes, with no count in front, so the
// decoder has to work from the item's length. Fields not written here stay zero.
std::vector<uint8_t> camera_item(const std::vector<Cam>& cams) {
  mapc::ByteBuf b;
  for (const Cam& c : cams) {
    const std::size_t at = b.size();
    b.zeros(rc::kSize);
    // The x is derived from the route position, so distance driven and distance on the map agree:
    // position 1000 lies 35,000 units east of kX.
    const int32_t x = kX + static_cast<int32_t>(c.position) * kUnitsPerMetre;
    b.put_u32(at + rc::kRoutePosition, c.position);
    b.put_u32(at + rc::kId, c.id);
    b.put_i16(at + rc::kHeading, 90);
    b.put_u32(at + rc::kLimit, static_cast<uint32_t>(c.limit));
    b.put_u8(at + rc::kTruck, static_cast<uint8_t>(c.truckSteps));
    b.put_i32(at + rc::kKind, c.kind);
    // The vehicle heads east (90), so the approach point has the smaller x. The approach length
    // itself is not stored; it exists just as the gap between these two points.
    b.put_i32(at + rc::kApproachX, x - c.approachMetres * kUnitsPerMetre);
    b.put_i32(at + rc::kApproachY, kY);
    b.put_i32(at + rc::kCameraX, x);
    b.put_i32(at + rc::kCameraY, kY);
  }
  return std::move(b.bytes());
}

class RouteCameras : public ::testing::Test {
 protected:
  // The list has to be created by the init call before its state can be fetched. state_ is
  // borrowed from the notice module, and the fixture does not free it.
  void SetUp() override {
    dir_ = fresh_dir("cam_route");
    tmq_voice_InitCameraNotices(dir_.string().c_str(), test_alloc, test_free, kCreateRouteCameraList);
    state_ = tmq_voice_GetNoticeSources()->routeCameras;
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override {
    tmq_voice_ShutdownCameraNotices(test_free);
    fs::remove_all(dir_);
  }
  // Replaces the whole list through the real decoder. A failed ASSERT here leaves this helper but
  // not the calling test, which then runs on with whatever list is there.
  void load(const std::vector<Cam>& cams) {
    const std::vector<uint8_t> item = camera_item(cams);
    ASSERT_TRUE(tmq_voice_DecodeRouteCameras(state_, item.data(), item.size()));
  }
  // Drives to the given metre of the route and asks for a notice: 0 means a camera is reported, 1
  // that none is. The outputs are reset first, so a count_ of -1 would show that the call did not
  // write it. What was already announced lives in state_ and carries over from step to step.
  int step(int32_t driven) {
    TmqCameraFix f = driving_at(kX + driven * kUnitsPerMetre, kY, 90);
    f.routeDriven = driven;
    f.routePresent = true;
    count_ = -1;
    notice_ = {};
    return tmq_voice_UpdateRouteCameras(state_, f, voice_.services(), &notice_, options_, phrases_, 4, &count_);
  }

  fs::path dir_;
  TmqRouteCameraState* state_ = nullptr;
  RecordingVoice voice_;
  uint32_t options_[5] = {kOptionCameraNotices | kOptionAllCameraKinds, 0, 0, 0, 0};
  TmqCameraNotice notice_;
  TmqCameraPhrase phrases_[4];
  int32_t count_ = -1;
};

TEST_F(RouteCameras, LoadingRulesOfTheRecords) {
  load({{1000, 1, 2, 80, 12}, {2000, 2, 4}, {3000, 3, 11, 60}});
  ASSERT_EQ(state_->cameraCount, 3);
  // Twelve steps of 5 km/h make 60, independent of the general limit of 80.
  EXPECT_EQ(state_->cameras[0].truckLimit, 60);
  EXPECT_EQ(state_->cameras[0].limit, 80);
  EXPECT_EQ(state_->cameras[1].kind, 14);  // a stored kind 4 becomes 14
  EXPECT_EQ(state_->cameras[2].limit, 0);  // kind 11 has no limit
  EXPECT_EQ(state_->cameras[2].cameraX, kX + 3000 * kUnitsPerMetre);
  // More records than the list holds: the list stays empty.
  std::vector<uint8_t> many((kRouteCameraRoom + 1) * rc::kSize);
  EXPECT_FALSE(tmq_voice_DecodeRouteCameras(state_, many.data(), many.size()));
  // The three cameras loaded above are gone as well: a refused item clears the old list instead of
  // leaving it in force.
  EXPECT_EQ(state_->cameraCount, 0);
}

TEST_F(RouteCameras, NextCameraAheadIsAnnouncedOnceWithItsDistance) {
  load({{1000, 1, 2}, {2000, 2, 2}});
  EXPECT_EQ(step(500), 1);  // 500 m before the first: beyond its 300 m approach
  // 1000 - 800 = 200 m, now inside the 300 m approach.
  ASSERT_EQ(step(800), 0);
  EXPECT_EQ(notice_.kind, 2);
  EXPECT_EQ(notice_.distance(), 200);
  // The length is checked with a tolerance because the record holds coordinates, and 35 units per
  // metre is a rounded figure.
  EXPECT_NEAR(notice_.length(), 300, 10);
  EXPECT_EQ(count_, 2);
  ASSERT_EQ(step(900), 0);
  // The call still returns 0 and the distance keeps falling; just the phrases stop. Silence and
  // the absence of a notice are separate results.
  EXPECT_EQ(count_, 0);  // said once
  EXPECT_EQ(notice_.distance(), 100);
  // The first camera is now 800 m behind, so the search moves on to the second, 200 m ahead, which
  // has not been said yet.
  ASSERT_EQ(step(1800), 0);
  EXPECT_EQ(notice_.x, kX + 2000 * kUnitsPerMetre);
  EXPECT_EQ(count_, 2);
  // The reset forgets what was announced but keeps the decoded list, since the next step finds the
  // camera without another load.
  tmq_voice_ResetCameraSources();  // a new route says it again
  ASSERT_EQ(step(1800), 0);
  EXPECT_EQ(count_, 2);
}

TEST_F(RouteCameras, MoreImportantKindWithin100MetresWins) {
  // Kind 2 outranks kind 1 and lies 50 m past the nearest camera, so it is taken. The camera at
  // 1200 is 200 m past the nearest and does not compete.
  load({{1000, 1, 1}, {1050, 2, 2}, {1200, 3, 2}});
  ASSERT_EQ(step(900), 0);
  EXPECT_EQ(notice_.x, kX + 1050 * kUnitsPerMetre);
  load({{1000, 1, 1}, {1100, 2, 2}});  // 100 m beyond: the search ends at it
  ASSERT_EQ(step(900), 0);
  EXPECT_EQ(notice_.x, kX + 1000 * kUnitsPerMetre);
}

TEST_F(RouteCameras, SectionCamerasAndExcludedKindsStaySilent) {
  // A stored kind 4 is decoded as 14, and that kind gives no notice here even with all kinds
  // switched on and the camera 100 m ahead.
  load({{1000, 1, 4}});
  EXPECT_EQ(step(900), 1);
  // Without the all-kinds bit, kind 8 is left out. count_ must come back as 0, not the -1 set by
  // step, so the count is written even when there is no notice.
  options_[0] = kOptionCameraNotices;
  load({{1000, 1, 8}});
  EXPECT_EQ(step(900), 1);
  EXPECT_EQ(count_, 0);
}

TEST_F(RouteCameras, DispatchTakesTheListInCatalogueModeOnTheRoute) {
  load({{1000, 1, 2}});
  // Works on a copy of the services, so the catalogue mode set here does not reach the shared
  // recorder.
  TmqCameraServices svc = voice_.services();
  svc.catalogMode = [](void*) { return 1; };
  TmqCameraFix f = driving_at(kX + 900 * kUnitsPerMetre, kY, 90);
  f.routeDriven = 900, f.routePresent = true;
  EXPECT_EQ(tmq_voice_UpdateCameraNotices(f, svc, &notice_, options_, phrases_, 4, &count_), 0);
  EXPECT_EQ(notice_.distance(), 100);
  // Nothing but the match class changes from the call above, so the same camera 100 m ahead is
  // dropped because of it. The dispatcher answers -1 here, not the 1 of the list's own update.
  f.matchClass = 2;  // off the route
  EXPECT_EQ(tmq_voice_UpdateCameraNotices(f, svc, &notice_, options_, phrases_, 4, &count_), -1);
}

TEST_F(RouteCameras, SectionsItemIsBoundedAndItsShapeChecked) {
  // Item layout: section count, point count, the section records, then x and y pairs shared by the
  // sections through a first index and a count.
  mapc::ByteBuf b;
  b.i32(2);
  b.i32(3);
  for (int i = 0; i < 2; ++i) {
    const std::size_t at = b.size();
    b.zeros(rs::kSize);
    b.put_u32(at + rs::kId, 10 + i);
    b.put_u32(at + rs::kPacked, 90u | (100u << 18) | (7u << 26));
    // The stated length sits from bit 2 and the truck limit from bit 24, again in steps of 5 km/h:
    // 16 steps are read back as 80.
    b.put_u32(at + rs::kLengthWord, (5000u << 2) | (16u << 24));
    b.put_i16(at + rs::kShapeCount, static_cast<int16_t>(i == 0 ? 3 : 4));
    b.put_i16(at + rs::kShapeFirst, 0);
  }
  for (int i = 0; i < 3; ++i) b.i32(kX + i), b.i32(kY + i);
  ASSERT_TRUE(tmq_voice_DecodeRouteSections(state_, b.bytes().data(), b.size()));
  ASSERT_EQ(state_->sectionCount, 2);
  EXPECT_EQ(state_->pointCount, 3);
  EXPECT_EQ(state_->sections[0].kind, 4);
  EXPECT_EQ(state_->sections[0].limit, 100);
  EXPECT_EQ(state_->sections[0].statedLength, 5000);
  EXPECT_EQ(state_->sections[0].truckLimit, 80);
  EXPECT_EQ(state_->sections[0].shapeCount, 3);
  // A shape range that runs past the shared points costs the section its shape, not its place in
  // the list: sectionCount is still 2.
  EXPECT_EQ(state_->sections[1].shapeCount, 0);  // four points of three
  EXPECT_EQ(state_->points[2][0], kX + 2);
  // A stated count beyond the item: what is there is read; negative counts are refused.
  std::vector<uint8_t> cut(b.bytes().begin(), b.bytes().begin() + rs::kItemHead + rs::kSize + 10);
  // The cut item holds the head, one whole record and 10 bytes of the next. The partial record is
  // dropped, and no bytes remain for points, though the head still states 2 and 3.
  ASSERT_TRUE(tmq_voice_DecodeRouteSections(state_, cut.data(), cut.size()));
  EXPECT_EQ(state_->sectionCount, 1);
  EXPECT_EQ(state_->pointCount, 0);
  wr_i32(cut.data(), -1);
  EXPECT_FALSE(tmq_voice_DecodeRouteSections(state_, cut.data(), cut.size()));
  EXPECT_FALSE(tmq_voice_DecodeRouteSections(state_, cut.data(), 4));
}

TEST_F(RouteCameras, RouteLoadingReadsBothItems) {
  // The reader callback is a plain function without a context argument, so its lambda cannot
  // capture. A static vector can be reached without capturing.
  static std::vector<uint8_t> cams;
  cams = camera_item({{1000, 1, 2}, {2000, 2, 3}});
  // A leftover value from an earlier route, so that the -1 checked below proves that loading
  // resets it.
  state_->lastAnnounced = 7;
  ASSERT_EQ(tmq_voice_LoadRouteCameras(state_,
                                       [](uint32_t type, int32_t capacity, void* buffer) -> int32_t {
                                         // Answers for the camera item and reports the sections
                                         // item as absent. Loading must still succeed, with an
                                         // empty section list.
                                         if (type != kCatalogItemCameras) return -1;
                                         if (static_cast<int32_t>(cams.size()) > capacity) return -1;
                                         std::memcpy(buffer, cams.data(), cams.size());
                                         return static_cast<int32_t>(cams.size());
                                       }),
            0);
  EXPECT_EQ(state_->cameraCount, 2);
  EXPECT_EQ(state_->sectionCount, 0);
  EXPECT_EQ(state_->lastAnnounced, -1);
  tmq_voice_SetCameraNoticeOption(kDriveSimulated);
  EXPECT_EQ(state_->driveMode, kDriveSimulated);
}

}  // namespace

namespace {

// A section whose start lies `position` metres along the route, its approach `approach` metres long.
TmqRouteSection section_at(uint32_t id, uint32_t position, int32_t limit, int32_t approach = 500) {
  // Start, approach and end lie on one line eastwards, like the cameras. With start 1100 and the
  // default approach of 500, the approach begins at metre 600.
  TmqRouteSection q;
  q.id = id, q.routePosition = position, q.kind = 4, q.limit = limit, q.statedLength = 3000;
  q.startX = kX + static_cast<int32_t>(position) * kUnitsPerMetre, q.startY = kY;
  q.approachX = q.startX - approach * kUnitsPerMetre, q.approachY = kY;
  q.endX = q.startX + 3000 * kUnitsPerMetre, q.endY = kY;
  return q;
}

TEST_F(RouteCameras, NearSectionsStopAtTheFirstBeyondItsApproachAndPassTheFilter) {
  // The sections are put straight into the state, in route order. That order matters because the
  // listing stops at the first section whose approach is not yet reached.
  state_->sections[0] = section_at(1, 400, 100);
  state_->sections[1] = section_at(2, 800, 25);   // limit too low for a section
  state_->sections[2] = section_at(3, 1100, 80);  // reached within its approach
  state_->sections[3] = section_at(4, 3000, 80);  // too far: ends the list
  // Its approach of 5000 m would already cover metre 700, so it would be listed if the search went
  // on past section 4, whose approach begins at 2500.
  state_->sections[4] = section_at(5, 3100, 80, 5000);
  state_->sectionCount = 5;
  TmqCameraFix f = driving_at(kX + 700 * kUnitsPerMetre, kY, 90);
  EXPECT_EQ(tmq_voice_ListNearSections(state_, 700, f, voice_.services(), options_, 4), 1);
  EXPECT_EQ(state_->near[0].id, 3u);  // the first lies behind, the second is filtered
  // At metre 0 the approach of section 1 has begun (400 - 500 = -100), while those of sections 2
  // and 3 begin at 300 and 600.
  EXPECT_EQ(tmq_voice_ListNearSections(state_, 0, f, voice_.services(), options_, 4), 1);
  EXPECT_EQ(state_->near[0].id, 1u);
  // Dead reckoning keeps them only while a section is followed; a track replay never.
  state_->driveMode = kDriveDeadReckoning;
  EXPECT_EQ(tmq_voice_ListNearSections(state_, 700, f, voice_.services(), options_, 14), 0);
  EXPECT_EQ(tmq_voice_ListNearSections(state_, 700, f, voice_.services(), options_, 4), 1);
  state_->driveMode = kDriveTrackReplay;
  EXPECT_EQ(tmq_voice_ListNearSections(state_, 700, f, voice_.services(), options_, 4), 0);
  state_->driveMode = kDriveGps;
  // On a road of class 0 a 50 km/h section is skipped, without all kinds a kind-1 one.
  TmqRouteSection q = section_at(9, 1000, 50);
  voice_.roadClass = 0;
  EXPECT_FALSE(tmq_voice_FilterIntervalSection(state_, q, f, voice_.services(), 1, 4));
  voice_.roadClass = 2;
  EXPECT_TRUE(tmq_voice_FilterIntervalSection(state_, q, f, voice_.services(), 1, 4));
  q.kind = 1;
  EXPECT_FALSE(tmq_voice_FilterIntervalSection(state_, q, f, voice_.services(), 0, 4));
}

TEST_F(RouteCameras, CamerasAreDrawnWithTheirDistanceAndTheChosenOneShown) {
  load({{500, 1, 2}, {900, 2, 5}, {20000, 3, 2}});
  // This step must come before drawing: the draw call is given no position, so distances and the
  // chosen camera come from what the update left in the state.
  ASSERT_EQ(step(300), 0);
  struct Seen {
    std::vector<TmqCameraNotice> drawn;
  } seen;
  const int32_t mapRect[4] = {kX, kY - 1000, kX + 2000 * kUnitsPerMetre, kY + 1000};
  // The projection below passes map coordinates through unchanged, so the clip has to reach beyond
  // kX, about 410 million; 1 << 30 does.
  const int32_t clip[4] = {0, 0, 1 << 30, 1 << 30};
  TmqCameraServices svc = voice_.services();
  svc.catalogMode = [](void*) { return 1; };
  tmq_voice_DrawCameras(
      svc, [](void* tag, const TmqCameraNotice& n, int32_t, int32_t) { static_cast<Seen*>(tag)->drawn.push_back(n); },
      [](void*, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        *sx = x, *sy = y;
        return 0;
      },
      mapRect, clip, 0, 0, 0, &seen);
  ASSERT_EQ(seen.drawn.size(), 2u);  // the third lies outside the map
  // 500 - 300 = 200, measured from the last step; the second camera gives 900 - 300 = 600.
  EXPECT_EQ(seen.drawn[0].distance(), 200);
  EXPECT_EQ(seen.drawn[0].shown, 1);
  EXPECT_EQ(seen.drawn[1].distance(), 600);
  EXPECT_EQ(seen.drawn[1].shown, 0);
}

}  // namespace

namespace {

// A catalogue route of one leg whose file carries the camera list.
TmqRouteStore* g_store = nullptr;
// The route operations carry no context argument, so the store is reached through g_store, which
// must be set before any route is loaded.
int32_t load_into_store(const TmqStoredRouteImage* im) { return tmq_rp_LoadStoredRoute(g_store, im); }
int32_t mark_in_store(int32_t segment, int32_t state) { return tmq_rp_MarkSegmentState(g_store, segment, state); }

class CatalogueRouteCameras : public RouteCameras {
 protected:
  void SetUp() override {
    // The base set-up comes first: it creates the directory used for the catalogue entry and the
    // camera state that the hook fills.
    RouteCameras::SetUp();
    tmq_rp_InitRouteStore(&store_, 1);
    g_store = &store_;
    ASSERT_EQ(tmq_hc_CatalogCreateSized(1, 0), 0);
    TmqStoredRouteOps ops{load_into_store, mark_in_store};
    tmq_hc_SetStoredRouteOps(&ops);
    // Route following's hook for a route loaded from the catalogue.
    void (*const hooks[3])() = {tmq_hc_rp_LoadCatalogueRouteNotices, nullptr, nullptr};
    tmq_hc_SetRouteChangeHooks(hooks);
    // The entry holds the path without the "_0_0.qvd" ending that write_route adds to the file
    // name.
    ASSERT_EQ(tmq_hc_CatalogSetEntry(5, (dir_ / "trip").string().c_str()), 1);
  }
  // Takes down the catalogue, then its operations and hooks, and the camera state last, in reverse
  // of the set-up.
  void TearDown() override {
    tmq_hc_CatalogDestroy(nullptr);
    tmq_hc_SetStoredRouteOps(nullptr);
    tmq_hc_SetRouteChangeHooks(nullptr);
    RouteCameras::TearDown();
  }
  // Writes one segment with a single straight link of 3000 m, long enough to pass both test
  // cameras, and the camera records as block64. A second call replaces the file.
  void write_route(const std::vector<uint8_t>& cameras) {
    route_files::Route r;
    r.segments.resize(1);
    r.segments[0].startX = kX, r.segments[0].startY = kY;
    const int32_t end = kX + 3000 * kUnitsPerMetre;
    r.segments[0].links = {route_files::Link{
        11, 0x1001, end, kY, 0x100, 0, {route_files::Item{{{kX, kY}, {end, kY}}, u"Main", {1, 2, 3}}}}};
    r.block64 = cameras;
    const std::vector<uint8_t> bytes = route_files::FileOf(r);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a test loads it.
    std::ofstream((dir_ / "trip_0_0.qvd").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TmqRouteStore store_;
};

}  // namespace

TEST_F(CatalogueRouteCameras, TheRouteCameraListOfACatalogueRouteIsLoadedAndAnnounced) {
  write_route(camera_item({{1000, 1, 2}, {2000, 2, 1}}));
  // Loading the entry also runs the route change hook, which fills state_; the test does not
  // decode the list itself.
  ASSERT_EQ(tmq_hc_LoadStoredRoute(5), 0);
  ASSERT_EQ(state_->cameraCount, 2);
  EXPECT_EQ(state_->lastAnnounced, -1);
  EXPECT_EQ(step(500), 1);
  ASSERT_EQ(step(800), 0);
  EXPECT_EQ(notice_.kind, 2);
  EXPECT_EQ(notice_.distance(), 200);
  EXPECT_EQ(count_, 2) << "the camera is announced";
  // Matches the id of the camera at 1000 m, replacing the -1 that stood for none.
  EXPECT_EQ(state_->lastAnnounced, 1);

  // The next route of the catalogue without a camera list empties the list.
  write_route({});
  // Same entry, rewritten file. The two cameras of the first load must go, and metre 800, which
  // gave a notice before, now gives none.
  ASSERT_EQ(tmq_hc_LoadStoredRoute(5), 0);
  EXPECT_EQ(state_->cameraCount, 0);
  EXPECT_EQ(step(800), 1);
}
