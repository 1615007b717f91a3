// Engine creation joins the user-data stores to the drive: a route planned on
// a drawn map puts its destination into the history positions, and a drive
// along it, fix by fix through the location update, records the track,
// announces an address-book entry with a reminder and warns of a user camera
// with a prompt of kind 7.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "drive_capture.h"
#include "guide/guide_module.h"
#include "loc/module/loc_module.h"
#include "loc/module/update_hooks.h"
#include "support/gps_input.h"
#include "tile/module/map_module.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/history/his_position_store.h"
#include "userdata/track/his_track_store.h"
#include "voice/voice.h"

#ifdef NAVI_HAVE_MAPC
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "support/drawn_map.h"
#endif

using namespace coretest;

TEST_F(CoreTest, CreationJoinsTheStoresToTheDrive) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  const TmqLocUpdateHooks& h = tmq_hc_loc_GetUpdateHooks();
  EXPECT_NE(h.record_track, nullptr);
  EXPECT_NE(h.check_off_track, nullptr);
  EXPECT_NE(h.check_reminders, nullptr);
  ASSERT_NE(h.current_track, nullptr);
  EXPECT_EQ(h.current_track(h.ctx), -1) << "no history track is selected";
  EXPECT_NE(h.follow_route, nullptr) << "guidance keeps its own hook";
  EXPECT_NE(h.voice_can_play, nullptr) << "voice keeps its own hooks";
  EXPECT_NE(tmq_ud_track_Neighbours()->voiceEnqueue, nullptr);
  EXPECT_NE(tmq_ud_track_Neighbours()->planStart, nullptr);
  EXPECT_NE(tmq_ud_cam_Neighbours()->noticeAllowed, nullptr);
  EXPECT_NE(tmq_ud_cam_Neighbours()->buildNotice, nullptr);
  // A camera added without a record stands where the map shows the vehicle.
  int32_t vehicle[2] = {};
  ASSERT_EQ(tmq_hc_map_GetCenter(2, vehicle), 0);
  ASSERT_EQ(tmq_ud_cam_Add(nullptr), 0);
  ASSERT_EQ(tmq_ud_cam_GetCount(), 1);
  EXPECT_EQ(tmq_ud_cam_GetState()->cameras[0].x, vehicle[0]);
  EXPECT_EQ(tmq_ud_cam_GetState()->cameras[0].y, vehicle[1]);
  EXPECT_EQ(tmq_ud_cam_GetState()->cameras[0].kind, 1);
  EXPECT_EQ(tmq_ud_cam_Delete(0), 0);
  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
  const TmqLocUpdateHooks& after = tmq_hc_loc_GetUpdateHooks();
  EXPECT_EQ(after.record_track, nullptr);
  EXPECT_EQ(after.check_reminders, nullptr);
  EXPECT_EQ(tmq_ud_track_Neighbours()->voiceEnqueue, nullptr);
  EXPECT_EQ(tmq_ud_cam_Neighbours()->buildNotice, nullptr);
}

#ifdef NAVI_HAVE_MAPC
namespace {

constexpr int kLeftTrackKind = 2, kCameraKind = 7, kReminderKind = 10;
constexpr int32_t kLeftTrackPhrase = 180;
constexpr int32_t kCameraSpeedPhrase = 272 + 2;  // camera kind 2
constexpr int32_t kLimit60Phrase = 210;
constexpr int32_t kTakeCarePhrase = 201;  // reminder type 3

VoiceCapture g_voice{kLeftTrackKind, kCameraKind, kReminderKind};
void take_queued() { g_voice.take_queued(); }
int heard(int kind, intptr_t id) { return g_voice.heard(kind, id); }
TmqLocInput Fix(int32_t x, int32_t y, int second) { return DriveFix(x, y, second); }

}  // namespace

TEST_F(CoreTest, DrivenRouteRecordsTheTrackRemindsAndWarnsOfAUserCamera) {
  // Main Street runs 2000 metres east from a to b.
  drawn::Options options;
  options.metres_x = 25;
  const drawn::DrawnSet set = drawn::DrawnMap(R"(
      a--------------------------------------------------------------------------------b
  )",
                                              R"(
      | nodes | name        | class   |
      | ab    | Main Street | primary |
  )",
                                              options)
                                  .compile();
  const std::string root = set.dir + "/";
  const char* savedRoot = g_dataRoot;
  g_dataRoot = root.c_str();
  const int created = Create(TMQ_CF_NO_WORKER);
  g_dataRoot = savedRoot;
  ASSERT_EQ(created, 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);

  const mapc::MapPoint a = set.at('a'), b = set.at('b');
  const double unitsPerMetre = (b.x - a.x) / 2000.0;
  const auto east = [&](double metres) { return static_cast<int32_t>(a.x + metres * unitsPerMetre); };
  const TmqMapPoint from{east(50), static_cast<int32_t>(a.y)}, to{east(1900), static_cast<int32_t>(a.y)};
  ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"D"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);

  // The plan put its destination into the history positions.
  ASSERT_EQ(tmq_ud_hispos_GetCount(), 1);
  TmqHisPosItem place{};
  ASSERT_EQ(tmq_ud_hispos_GetItem(0, &place), 0);
  EXPECT_EQ(place.flags & kHisPosKindMask, static_cast<uint32_t>(kHisPosDestination));
  EXPECT_EQ(place.x, to.x);
  EXPECT_EQ(place.y, to.y);
  EXPECT_EQ(std::u16string(place.name), u"D");

  // A speed camera (kind 2, 60 km/h, alert from 500 m) 1000 m along, and an
  // address-book entry with the reminder "请注意" 400 m along.
  TmqUserCamera camera{};
  camera.kind = 2;
  camera.x = east(1000);
  camera.y = a.y;
  camera.speedLimit = 60;
  camera.flags = kUserCameraDefaultDistance;
  std::memcpy(camera.name, u"Cam", sizeof u"Cam");
  ASSERT_EQ(tmq_ud_cam_Add(&camera), 0);
  TmqAddressEntry entry{};
  tmq_ud_addr_CopyName(entry.name, u"Office");
  entry.x = east(400);
  entry.y = a.y;
  addr_flags::set_reminder_type(entry, 3);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&entry), 0);
  ASSERT_EQ(tmq_ud_track_StartRecording(), 0);

  g_voice.clear();
  uint32_t status = 0;
  int fixes = 0;
  for (double m = 50; m <= 1500; m += 10, ++fixes) {
    const TmqLocInput in = Fix(east(m), a.y, fixes);
    ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
    tmq_hc_loc_UpdateLocked(&status);
    take_queued();
  }

  EXPECT_EQ(heard(kCameraKind, kCameraSpeedPhrase), 1) << "the camera is announced once";
  EXPECT_EQ(heard(kCameraKind, kLimit60Phrase), 1) << "with its speed limit";
  EXPECT_EQ(heard(kReminderKind, kTakeCarePhrase), 1) << "the entry is announced once";
  // Driven past: the camera is reached and not announced again until re-armed.
  ASSERT_EQ(tmq_ud_cam_GetCount(), 1);
  EXPECT_NE(tmq_ud_cam_GetState()->cameras[0].flags & kUserCameraPassed, 0u);

  // 1450 m driven at 10 m a fix, thinned to a point every 50 m.
  TmqHisTrackInfo info{};
  ASSERT_EQ(tmq_ud_track_GetInfo(-1, &info), 0);
  const int points = tmq_ud_track_InfoCount(info);
  EXPECT_GE(points, 25);
  EXPECT_LE(points, 30);
  for (int i = 1; i < points; ++i) EXPECT_GE(info.points[i].x - info.points[i - 1].x, 49 * unitsPerMetre) << i;

  // Following the recorded track: driving on beyond its end leaves it, and
  // the warning is spoken once.
  ASSERT_EQ(tmq_ud_track_FinishTrack(u"T1"), 0);
  ASSERT_EQ(tmq_ud_track_Select(0), 0);
  g_voice.clear();
  for (double m = 1400; m <= 1900; m += 10, ++fixes) {
    const TmqLocInput in = Fix(east(m), a.y, fixes);
    ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
    tmq_hc_loc_UpdateLocked(&status);
    take_queued();
  }
  EXPECT_EQ(heard(kLeftTrackKind, kLeftTrackPhrase), 1);
  TmqHisTrackInfo recorded{};
  ASSERT_EQ(tmq_ud_track_GetInfo(0, &recorded), 0);
  EXPECT_EQ(tmq_ud_track_InfoCount(recorded), points) << "no points are recorded while a track is followed";
  ASSERT_EQ(tmq_ud_track_ClearSelection(), 0);

  // A new route re-arms the camera.
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const TmqLocInput in = Fix(east(1500), a.y, fixes);
  ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
  tmq_hc_loc_UpdateLocked(&status);
  EXPECT_EQ(tmq_ud_cam_GetState()->cameras[0].flags & kUserCameraPassed, 0u);
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 1) << "the same destination is stored once";
}
TEST_F(CoreTest, PlanPutsItsWaypointsAndDestinationIntoTheHistory) {
  drawn::Options options;
  options.metres_x = 25;
  // Main Street with side roads at b, c and d: one link between each two.
  const drawn::DrawnSet set = drawn::DrawnMap(R"(
      a----------b----------c----------d----------g
                 |          |          |
                 e          f          h
  )",
                                              R"(
      | nodes | name        | class   |
      | abcdg | Main Street | primary |
      | be    | First Lane  | primary |
      | cf    | Second Lane | primary |
      | dh    | Third Lane  | primary |
  )",
                                              options)
                                  .compile();
  const std::string root = set.dir + "/";
  const char* savedRoot = g_dataRoot;
  g_dataRoot = root.c_str();
  const int created = Create(TMQ_CF_NO_WORKER);
  g_dataRoot = savedRoot;
  ASSERT_EQ(created, 0);
  const auto between = [&](char p, char q) {
    const mapc::MapPoint m = set.at(p), n = set.at(q);
    return TmqMapPoint{static_cast<int32_t>((m.x + n.x) / 2), static_cast<int32_t>(m.y)};
  };
  const TmqMapPoint from = between('a', 'b'), via1 = between('b', 'c'), via2 = between('c', 'd'),
                    to = between('d', 'g');
  ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&via1, u"W1"), 0);
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&via2, u"W2"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"D"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  // Newest first: the destination, then the waypoints from the last; the start is not kept.
  const struct {
    const char16_t* name;
    int kind, number;
    TmqMapPoint at;
  } expected[] = {
      {u"D", kHisPosDestination, 0, to}, {u"W2", kHisPosWaypoint, 1, via2}, {u"W1", kHisPosWaypoint, 0, via1}};
  ASSERT_EQ(tmq_ud_hispos_GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    TmqHisPosItem place{};
    ASSERT_EQ(tmq_ud_hispos_GetItem(static_cast<int16_t>(i), &place), 0);
    EXPECT_EQ(std::u16string(place.name), expected[i].name) << i;
    EXPECT_EQ(place.flags & kHisPosKindMask, static_cast<uint32_t>(expected[i].kind)) << i;
    EXPECT_EQ((place.flags & kHisPosSequenceMask) >> kHisPosSequenceShift, static_cast<uint32_t>(expected[i].number))
        << i;
    EXPECT_EQ(place.x, expected[i].at.x) << i;
  }
  // Saved: the file holds them for the next start.
  ASSERT_EQ(tmq_ud_hispos_Clear(), 0);
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 3);
}
#endif
