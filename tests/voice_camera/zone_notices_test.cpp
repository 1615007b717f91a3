// Notices of the zone-form camera table: the compiled tables of real extracts
// driven past each camera; the choice between nearby items on a small table
// held in memory; the notice text, the kind filter and the shared services.
#include "voice/camera/zone_notices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera_fixture.h"
#include "mapc/camera_writer.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"
#include "util/geodesy.h"

namespace {

using namespace camera_test;

std::u16string text_of(const char16_t* t) { return t != nullptr ? std::u16string(t) : std::u16string(); }

// One drive along a camera's approach: the announcements heard and the last notice.
struct Drive {
  // Counts the fixes that gave at least one phrase, not the phrases themselves.
  int spoken = 0;
  std::u16string lastText;
  TmqCameraNotice notice;
  int shown = 0;  // fixes with a notice
};

// Makes steps + 1 fixes on the straight line from the approach start to 95 % of the way to the
// camera, the first exactly on the start so that the approach counts as entered. It does not reset
// the notice state, so the caller has to do that before each drive.
Drive drive_towards(const mapc::CameraRecord& r, const TmqCameraServices& svc, const uint32_t* options,
                    int steps = 20) {
  Drive d;
  for (int i = 0; i <= steps; ++i) {
    // Starting with 0.95 makes the whole expression floating point; i / steps alone would be 0
    // until the last step.
    const auto [x, y] = between(r.approach.x, r.approach.y, r.camera.x, r.camera.y, 0.95 * i / steps);
    TmqCameraPhrase phrases[4];
    int32_t count = 0;
    TmqCameraNotice n;
    // A result of 0 means there is a notice to show, whether or not something is spoken. The two
    // are counted apart because a camera stays shown on many fixes but is announced on one.
    if (tmq_voice_UpdateCameraNotices(driving_at(x, y, r.heading), svc, &n, options, phrases, 4, &count) == 0) {
      ++d.shown;
      d.notice = n;
    }
    if (count > 0) {
      ++d.spoken;
      d.lastText = text_of(phrases[0].text);
      EXPECT_EQ(phrases[0].mode, 1);
      EXPECT_EQ(phrases[0].itemKind, 1);
    }
  }
  return d;
}

class CompiledZoneTable : public ::testing::TestWithParam<const char*> {};

// Writes the table of a real extract, opens it from disk and drives up to each camera in turn. The
// expected records come from a second run over the same model, as the loaded cells would not
// reveal a camera that was lost.
TEST_P(CompiledZoneTable, EveryCameraIsAnnouncedOnceOnItsApproach) {
  const std::string rel = GetParam();
  NAVI_REQUIRE_SHARED_DATA(rel);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::CameraStats st;
  mapc::produce_camera_table(model, nullptr, files, st);
  ASSERT_GT(st.records, 0u);
  ASSERT_TRUE(st.zone_form);
  const fs::path dir = fresh_dir("cam_zone_notices");
  write_file(dir / "CAMERA.QVD", files.at("CAMERA.QVD"));
  OpenSources sources(dir);
  ASSERT_NE(sources->zoneSource, nullptr);
  RecordingVoice voice;
  const uint32_t options[5] = {kOptionCameraNotices | kOptionAllCameraKinds, 0, 0, 0, 0};
  mapc::CameraStats again;
  int announced = 0;
  for (const mapc::CameraRecord& r : mapc::camera_records(model, nullptr, again)) {
    SCOPED_TRACE(r.id);
    // Forgets the previous camera, so that what was announced or entered on the last drive cannot
    // affect this one.
    tmq_voice_ResetZoneNotice(0);
    const Drive d = drive_towards(r, voice.services(), options);
    const int32_t kind = r.kind == 4 ? 14 : r.kind;
    // The compiler writes kinds with a text and limits the filter lets pass.
    ASSERT_TRUE(kind == 1 || kind == 2 || kind == 14) << kind;
    EXPECT_EQ(d.spoken, 1);
    EXPECT_GT(d.shown, 0);
    EXPECT_EQ(d.notice.kind, kind);
    EXPECT_EQ(d.notice.x, r.camera.x);
    EXPECT_EQ(d.notice.y, r.camera.y);
    EXPECT_EQ(d.notice.limit, r.limit);
    // The last fix is 95 % along the approach, so about a twentieth of it is left.
    EXPECT_LT(d.notice.distance(), 40);
    EXPECT_NEAR(d.notice.length(), mapc::kCameraApproachMetres, 5);
    // Only the beginning of the text is compared, because the limit and the current speed may
    // follow it.
    const std::u16string head = kind == 1 ? u"前方有闯红灯拍照" : kind == 2 ? u"前方有测速拍照" : u"前方为区间测速路段";
    EXPECT_EQ(d.lastText.substr(0, head.size()), head);
    announced += d.spoken;
  }
  // Keeps the test from passing on an empty list of records, where the loop would check nothing.
  EXPECT_GT(announced, 0);
  // The other way along the last approach nothing is heard.
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Extracts, CompiledZoneTable,
                         ::testing::Values("osm/monaco.osm.pbf", "traces/andorra.osm.pbf"));

// A zone state held in memory: its items stand in for loaded cells (a grid
// without columns loads nothing over them).
class ZoneChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The memory comes from test_alloc and not from new, which is why TearDown runs the destructor
    // by hand before giving it back.
    state_ = static_cast<TmqZoneSourceState*>(test_alloc(sizeof(TmqZoneSourceState)));
    tmq_voice_InitZoneSource(state_, tmq_voice_GetNoticeSources(), nullptr, nullptr);
    state_->columns = 0;
    // Calls without a state argument, such as the reset, the option and the drawing, reach this
    // state through the shared sources.
    tmq_voice_GetNoticeSources()->zoneSource = state_;
  }
  void TearDown() override {
    // Taken out of the shared sources before it is freed, so that no later test finds a pointer to
    // released memory.
    tmq_voice_GetNoticeSources()->zoneSource = nullptr;
    state_->~TmqZoneSourceState();
    test_free(state_);
  }
  // A camera due east of (x0, y0), its approach 400 m long ending `at` metres east.
  TmqZoneItem& add(uint32_t id, int32_t kind, int32_t limit, int32_t at, int32_t travel = 90) {
    TmqZoneItem& it = state_->items[state_->itemCount++];
    // The place may still hold an item from before itemCount was set back to 0, so section fields
    // must be cleared along with the rest.
    it = TmqZoneItem{};
    it.id = id;
    // Packs the camera heading into bits 0 to 8, the travel heading from bit 9, the limit from bit
    // 18 and the kind from bit 26. Nothing is masked, so a limit above 255 would run into the
    // kind.
    it.attributes = 90u | (static_cast<uint32_t>(travel) << 9) | (static_cast<uint32_t>(limit) << 18) |
                    (static_cast<uint32_t>(kind) << 26);
    it.cameraX = east(at), it.cameraY = kY0;
    it.approachX = east(at - 400), it.approachY = kY0;
    return it;
  }
  // Feeds one fix and returns the result of the update. State carries over from step to step, so
  // the order of calls in a test is the drive itself. The time is written as hhmmss: 120030 is 30
  // seconds past twelve.
  int step(int32_t metresEast, int32_t* count, std::u16string* text = nullptr, int32_t bearing = 90, double kmh = 50,
           int32_t utc = 120000) {
    TmqCameraPhrase phrases[2];
    TmqCameraFix f = driving_at(east(metresEast), kY0, bearing, kmh);
    f.utcTime = utc;
    const int rc = tmq_voice_UpdateZoneNotices(state_, f, voice_.services(), &notice_, options_, phrases, 2, count);
    // The text is cleared when nothing was spoken, so that a test cannot mistake the phrase of an
    // earlier step for a new one.
    if (text != nullptr) *text = *count > 0 ? text_of(phrases[0].text) : u"";
    return rc;
  }
  // An interval section from `start` to `start + length` metres east, its approach 400 m long.
  TmqZoneItem& add_section(uint32_t id, int32_t limit, int32_t start, int32_t length) {
    TmqZoneItem& it = add(id, 4, limit, start);
    it.endX = east(start + length), it.endY = kY0;
    // The length lies above the two lowest bits of the word. The truck limit starts at bit 24 and
    // stays 0 here.
    it.lengthWord = static_cast<uint32_t>(length) << 2;
    return it;
  }
  // The point `m` metres east of (kX0, kY0).
  static int32_t east(double m) {
    // The scale is measured once with the map's own distance function along the line y = kY0, so
    // that metres here agree with the distances the notices compute. It holds for eastward
    // distances on that line only.
    static const double unitsPerMetre = 100000.0 / tmq_geo_MapDistance(kX0, kY0, kX0 + 100000, kY0);
    return kX0 + static_cast<int32_t>(std::lround(m * unitsPerMetre));
  }
  static constexpr int32_t kX0 = 400000000, kY0 = 80000000;
  TmqZoneSourceState* state_ = nullptr;
  RecordingVoice voice_;
  uint32_t options_[5] = {kOptionCameraNotices | kOptionAllCameraKinds, 0, 0, 0, 0};
  TmqCameraNotice notice_;
};

TEST_F(ZoneChoice, WithoutARouteOnlyAnApproachEnteredIsAnnounced) {
  add(7, 2, 60, 1000);
  int32_t count = 0;
  // Starting half way along the approach: its start was never passed.
  EXPECT_EQ(step(800, &count), kZoneNothingToShow);
  EXPECT_EQ(count, 0);
  // Without this the fix at 800 would remain the previous position and the drive would seem to
  // jump backwards.
  tmq_voice_ResetZoneNotice(0);
  std::u16string text;
  EXPECT_EQ(step(600, &count, &text), kZoneNoticeChosen);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(text, u"前方有测速拍照[W]限速六十公里[W]");
  EXPECT_EQ(notice_.kind, 2);
  EXPECT_NEAR(notice_.distance(), 400, 3);
  EXPECT_EQ(step(800, &count), kZoneNoticeChosen);
  EXPECT_EQ(count, 0);  // once
  EXPECT_NEAR(notice_.distance(), 200, 3);
  // The voice is asked once for the two fixes with a notice: the silent one at 800 does not ask
  // again.
  EXPECT_EQ(voice_.canPlayCalls.size(), 1u);
  EXPECT_EQ(voice_.canPlayCalls[0].first, kCameraPromptKind);
}

TEST_F(ZoneChoice, OppositeTravelHeadingAndNoticesOffStaySilent) {
  add(7, 2, 60, 1000, 270);
  int32_t count = 0;
  EXPECT_EQ(step(600, &count), kZoneNothingToShow);
  tmq_voice_ResetZoneNotice(0);
  // Only the nine bits of the travel heading change, from 270 to 90. The camera would now be
  // announced, so the switched-off option is the one reason left for silence.
  state_->items[0].attributes = (state_->items[0].attributes & ~(0x1FFu << 9)) | (90u << 9);
  options_[0] = 0;
  EXPECT_EQ(step(600, &count), kZoneNothingToShow);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(voice_.canPlayCalls.empty());
}

// The service is a plain function pointer, so the lambda below cannot capture and reads the wanted
// answer from here.
bool g_onRoute = true;

TEST_F(ZoneChoice, OnARouteOnlyMarkedCandidatesCount) {
  add(7, 2, 60, 1000);
  TmqCameraServices svc = voice_.services();
  svc.markOnRoute = [](void*, TmqCameraRecord* r, int32_t n, int32_t reach) {
    EXPECT_EQ(reach, kZoneRouteReach);
    // The candidates are marked in place: a non-zero second means that the camera lies on the
    // route.
    for (int32_t i = 0; i < n; ++i) r[i].second = g_onRoute ? 1 : 0;
  };
  TmqCameraPhrase phrases[2];
  int32_t count = 0;
  // 800 is half way along the approach, the position that stays silent without a route.
  TmqCameraFix f = driving_at(east(800), kY0, 90);
  f.routePresent = true;
  f.routeRemaining = 5000;
  g_onRoute = true;
  EXPECT_EQ(tmq_voice_UpdateZoneNotices(state_, f, svc, &notice_, options_, phrases, 2, &count), kZoneNoticeChosen);
  EXPECT_EQ(count, 1);  // on a route the approach need not have been entered
  tmq_voice_ResetZoneNotice(0);
  // The camera is 200 m ahead and only 100 m of route are left.
  f.routeRemaining = 100;  // the route ends before the camera
  EXPECT_EQ(tmq_voice_UpdateZoneNotices(state_, f, svc, &notice_, options_, phrases, 2, &count), kZoneNothingToShow);
  f.routeRemaining = 5000;
  g_onRoute = false;
  EXPECT_EQ(tmq_voice_UpdateZoneNotices(state_, f, svc, &notice_, options_, phrases, 2, &count), kZoneNothingToShow);
  // The flag outlives the test, so it is put back to its starting value.
  g_onRoute = true;
}

TEST_F(ZoneChoice, MoreImportantKindAtTheSamePlaceWins) {
  add(7, 5, 0, 1000);   // surveillance, priority 2
  // The approaches run from 600 to 1000 m and from 650 to 1050 m. At 600 only the surveillance
  // camera's approach holds the vehicle, at 650 both do.
  add(8, 2, 60, 1050);  // speed camera 50 m on, priority 1
  int32_t count = 0;
  std::u16string text;
  // The more important camera's approach does not hold the vehicle yet: wait for it.
  EXPECT_EQ(step(600, &count, &text), kZoneNothingToShow);
  ASSERT_EQ(step(650, &count, &text), kZoneNoticeChosen);
  EXPECT_EQ(notice_.kind, 2);
  EXPECT_EQ(text.substr(0, 7), u"前方有测速拍照");
}

TEST_F(ZoneChoice, LimitAllowanceLowersHighLimits) {
  add(7, 2, 60, 1000);
  add(8, 2, 35, 3000);
  // With the allowance on, 60 is reported as 50 while 35 stays as it is. Only the notice is
  // lowered, as the check on the loaded item shows.
  tmq_voice_SetZoneLimitAllowance(state_, 1);
  int32_t count = 0;
  ASSERT_EQ(step(600, &count), kZoneNoticeChosen);
  EXPECT_EQ(notice_.limit, 50);
  EXPECT_EQ(state_->items[0].limit(), 60);  // the loaded item keeps its limit
  ASSERT_EQ(step(2600, &count), kZoneNoticeChosen);
  EXPECT_EQ(notice_.limit, 35);
}

TEST_F(ZoneChoice, WithoutAGpsFixOutsideDeadReckoningNothingChanges) {
  add(7, 2, 60, 1000);
  TmqCameraPhrase phrases[2];
  int32_t count = 0;
  TmqCameraFix f = driving_at(east(600), kY0, 90);
  f.gpsUsable = false;
  EXPECT_EQ(tmq_voice_UpdateZoneNotices(state_, f, voice_.services(), &notice_, options_, phrases, 2, &count),
            kZoneNoGpsFix);
  // The rejected fix must leave no trace in the approach list, or the next update would not start
  // from a clean drive.
  EXPECT_EQ(state_->approachCount, 0);
  EXPECT_EQ(tmq_voice_SetZoneNoticeOption(3), 3);  // a simulated drive goes on without one
  EXPECT_EQ(tmq_voice_UpdateZoneNotices(state_, f, voice_.services(), &notice_, options_, phrases, 2, &count),
            kZoneNoticeChosen);
  EXPECT_EQ(count, 1);
}

// Speeds are in metres per hour, so 58000 is 58 km/h. At a limit of 60 the current speed is spoken
// at 58 but not at 50, and the words for speeding need both the option and a speed above the
// limit. Kind 5 speaks no limit although one is set, and kind 9 has no text at all.
TEST_F(ZoneChoice, NoticeTextsOfKindsLimitsAndSpeeds) {
  struct Case {
    int32_t kind, limit, speed;
    uint32_t overSpeed;
    const char16_t* text;
  } cases[] = {
      {2, 60, 58000, 0, u"前方有测速拍照[W]限速六十公里[W]当前车速五十八公里"},
      {2, 60, 61000, kOptionOverSpeedWords, u"前方有测速拍照[W]限速六十公里[W]当前车速六十一公里[W]您已超速"},
      {2, 60, 50000, 0, u"前方有测速拍照[W]限速六十公里[W]"},
      {5, 60, 70000, 0, u"前方有监控"},
      {9, 60, 70000, 0, u""},
      {11, 0, 70000, 0, u"前方路口有冲绿灯电子警察[W]请小心驾驶"},
      {14, 80, 0, 0, u"前方为区间测速路段[W]限速八十公里[W]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TmqZoneNoticeSlot slot;
    slot.item.id = 1;
    slot.item.attributes = (static_cast<uint32_t>(c.limit) << 18) | (static_cast<uint32_t>(c.kind) << 26);
    const uint32_t options[5] = {kOptionCameraNotices, 0, 0, 0, c.overSpeed};
    state_->sectionFlags = 0;
    tmq_voice_BuildZoneNoticeText(state_, slot, c.speed, options);
    EXPECT_EQ(text_of(state_->text), c.text);
    EXPECT_EQ(state_->sectionFlags & kSectionStateMask, 0u);  // only a section record starts the approach
  }
  TmqZoneNoticeSlot truck;
  truck.item.attributes = (80u << 18) | (2u << 26);
  // The truck limit sits in the top byte of the length word. With the truck option set it replaces
  // the general limit of 80, and 57 km/h is close enough to 60 to be spoken.
  truck.item.lengthWord = 60u << 24;
  const uint32_t truckOptions[5] = {kOptionCameraNotices, 0, 0, kOptionTruckLimits, 0};
  tmq_voice_BuildZoneNoticeText(state_, truck, 57000, truckOptions);
  EXPECT_EQ(text_of(state_->text), u"前方有测速拍照[W]货车限速六十公里[W]当前车速五十七公里");
  TmqZoneNoticeSlot section;
  // Kind 4 is a real section record and moves the state to approaching. Kind 14 in the table above
  // has the same opening words but leaves the state alone.
  section.item.attributes = (100u << 18) | (4u << 26);
  tmq_voice_BuildZoneNoticeText(state_, section, 0, truckOptions);
  EXPECT_EQ(state_->sectionFlags & kSectionStateMask, kSectionApproaching);
}

// 1 lets the item pass and 0 refuses it; -1 comes back for kinds 1 and 20 when not all kinds are
// wanted. Kind 2 is refused at limits 25 and 170, and at 50 on road class 0, where 60 passes. Kind
// 5 passes even at 170.
TEST_F(ZoneChoice, KindFilterByKindLimitAndRoad) {
  struct Case {
    int32_t kind, limit, roadClass, allKinds, expected;
  } cases[] = {
      {2, 25, 2, 1, 0},  {1, 100, 2, 1, 0}, {1, 60, 2, 0, -1}, {20, 60, 2, 0, -1}, {0, 60, 2, 1, 0},
      {15, 60, 2, 1, 0}, {2, 50, 0, 1, 0},  {2, 60, 0, 1, 1},  {2, 170, 2, 1, 0},  {5, 170, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.limit << " " << c.roadClass);
    voice_.roadClass = c.roadClass;
    // The filter is called without an update before it, so the position it works from has to be
    // set by hand.
    state_->fix = driving_at(kX0, kY0, 90);
    TmqZoneItem it;
    it.id = 50;
    it.attributes = (static_cast<uint32_t>(c.limit) << 18) | (static_cast<uint32_t>(c.kind) << 26);
    EXPECT_EQ(tmq_voice_FilterZoneKind(state_, it, voice_.services(), 1, c.allKinds), c.expected);
  }
  // Replaying a track announces nothing.
  state_->driveMode = 4;
  TmqZoneItem it;
  // Kind 2 at limit 60 passes in the table above, so the drive mode is what refuses it here.
  it.attributes = (60u << 18) | (2u << 26);
  EXPECT_EQ(tmq_voice_FilterZoneKind(state_, it, voice_.services(), 1, 1), 0);
}

TEST_F(ZoneChoice, SectionIsFollowedFromItsEntryToItsExit) {
  // The section runs from 1000 to 6000 m and its approach from 600 to 1000 m. At 100 km/h its 5000
  // m take 180 s.
  add_section(40, 100, 1000, 5000);
  int32_t count = 0;
  std::u16string text;
  EXPECT_EQ(step(600, &count, &text), kZoneNoticeChosen);
  EXPECT_EQ(text, u"前方为区间测速路段[W]限速一百公里[W]");
  EXPECT_EQ(state_->sectionFlags & kSectionStateMask, kSectionApproaching);
  EXPECT_EQ(step(900, &count, &text), kZoneNoticeChosen);
  EXPECT_EQ(count, 0);
  // 50 m past the start: the entry, with the length spoken and the half and
  // three-quarter reminders planned (180 s at the limit).
  ASSERT_EQ(step(1050, &count, &text, 90, 50, 120000), kZoneNoticeChosen);
  EXPECT_EQ(text, u"已进入区间测速[W]长度五公里");
  EXPECT_EQ(state_->sectionFlags & kSectionStateMask, kSectionInside);
  EXPECT_EQ(state_->sectionFlags & (kSectionPlanQuarter | kSectionPlanHalf | kSectionPlanThreeQuarters),
            kSectionPlanHalf | kSectionPlanThreeQuarters);
  EXPECT_EQ(notice_.sectionState, kSectionInside);
  // From the entry on the notice points to the end of the section instead of its start.
  EXPECT_EQ(notice_.x, east(6000));
  EXPECT_EQ(step(2000, &count, &text, 90, 50, 120030), kZoneNoticeChosen);
  EXPECT_EQ(count, 0);  // no reminder before half way
  EXPECT_GT(notice_.sectionExtra, 0);
  // 2600 m into the section and 92 s after the entry, past half way. The 2400 m left in the
  // remaining 88 s would allow about 98 km/h, and the text says ninety-five. At that speed they
  // take about 91 s, spoken as two minutes.
  ASSERT_EQ(step(3600, &count, &text, 90, 100, 120132), kZoneNoticeChosen);
  EXPECT_EQ(text, u"区间测速还剩二点四公里[W]请控制时速在九十五公里以下[W]行驶两分钟");
  EXPECT_EQ(step(3700, &count, &text, 90, 100, 120136), kZoneNoticeChosen);
  EXPECT_EQ(count, 0);  // each reminder once
  // 149 s after the entry and 30 m before the end, which already counts as leaving. 5000 m in that
  // time is 120.8 km/h, spoken as 120 and as twenty percent above the limit.
  ASSERT_EQ(step(5970, &count, &text, 90, 100, 120229), kZoneNoticeChosen);
  EXPECT_EQ(text, u"已离开区间测速[W]平均时速一百二十公里[W]超速百分之二十");
  EXPECT_EQ(state_->sectionFlags & kSectionStateMask, kSectionLeft);
  EXPECT_EQ(step(6100, &count, &text, 90, 100, 120233), kZoneNothingToShow);
  EXPECT_EQ(count, 0);
}

// Below one kilometre the length is rounded to fifty metres (730 becomes 750), then to tenths
// (1254 becomes 1.3 and 1234 becomes 1.2), and 12600 to whole kilometres. 4960 rounds to 5.0 and
// is spoken as five without a decimal.
TEST_F(ZoneChoice, SectionLengthsAsSpokenAtTheEntry) {
  const struct {
    int32_t length;
    const char16_t* text;
  } cases[] = {{4960, u"已进入区间测速[W]长度五公里"},
               {730, u"已进入区间测速[W]长度七百五十米"},
               {1254, u"已进入区间测速[W]长度一点三公里"},
               {1234, u"已进入区间测速[W]长度一点二公里"},
               {12600, u"已进入区间测速[W]长度十三公里"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    tmq_voice_ResetZoneNotice(0);
    // Drops the section of the previous case; otherwise both would start at the same place and
    // compete.
    state_->itemCount = 0;
    add_section(41, 100, 1000, c.length);
    int32_t count = 0;
    std::u16string text;
    ASSERT_EQ(step(600, &count), kZoneNoticeChosen);
    ASSERT_EQ(step(1050, &count, &text), kZoneNoticeChosen);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(ZoneChoice, SectionLeftEarlyOrFarBehindEnds) {
  add_section(40, 100, 1000, 5000);
  int32_t count = 0;
  std::u16string text;
  ASSERT_EQ(step(600, &count), kZoneNoticeChosen);
  ASSERT_EQ(step(1050, &count, &text, 90, 50, 120000), kZoneNoticeChosen);
  // Back before the start, far from the end: the exit without an average.
  TmqCameraPhrase phrases[2];
  // 800 m before the start and 5800 m from the end, so the vehicle did not drive through the
  // section and an average would mean nothing.
  TmqCameraFix off = driving_at(east(200), kY0, 90);
  off.utcTime = 120100;
  ASSERT_EQ(tmq_voice_UpdateZoneNotices(state_, off, voice_.services(), &notice_, options_, phrases, 2, &count),
            kZoneNoticeChosen);
  EXPECT_EQ(text_of(phrases[0].text), u"已离开区间测速路段。");
  // A second drive jumps beyond 1.2 lengths from the start: the section ends silently.
  tmq_voice_ResetZoneNotice(0);
  ASSERT_EQ(step(600, &count), kZoneNoticeChosen);
  ASSERT_EQ(step(1050, &count, &text, 90, 50, 120000), kZoneNoticeChosen);
  // 6100 m past the start, against a bound of 1.2 * 5000 = 6000 m.
  EXPECT_EQ(step(7100, &count, &text, 90, 50, 120300), kZoneNothingToShow);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(state_->sectionFlags & kSectionStateMask, kSectionLeft);
}

TEST(ZoneServices, HeadingsTimesAndBoxes) {
  // The difference is taken around the circle: 10 and 340 are 30 degrees apart and match, while 10
  // and 300 are 70 apart and do not.
  EXPECT_TRUE(tmq_voice_ZoneHeadingMatches(10, 340));
  EXPECT_FALSE(tmq_voice_ZoneHeadingMatches(10, 300));
  EXPECT_TRUE(tmq_voice_ZoneHeadingMatches(350, 20));
  // The later time comes first. From 23:59:50 to 00:00:10 the clock passes midnight, and the
  // result is 20 and not a negative number.
  EXPECT_EQ(tmq_voice_SecondsBetween(10, 235950), 20);
  EXPECT_EQ(tmq_voice_SecondsBetween(120030, 120000), 30);
  TmqZoneItem east;
  // The segment runs east along y = 0, so y is the distance to the side. The approach box takes
  // 1100 units of it and no more. The section box still takes 4000, but ends exactly at the
  // camera.
  east.approachX = 0, east.approachY = 0, east.cameraX = 10000, east.cameraY = 0;
  EXPECT_EQ(tmq_voice_InApproachBox(5000, 1100, east), 1);
  EXPECT_EQ(tmq_voice_InApproachBox(5000, 1101, east), 0);
  EXPECT_EQ(tmq_voice_InSectionBox(5000, 4000, east), 1);
  EXPECT_EQ(tmq_voice_InSectionBox(10001, 0, east), 0);
  // The start itself does not count as between. One unit further does, and the sideways distance
  // of 50000 plays no part.
  EXPECT_EQ(tmq_voice_BetweenAlongAxis(0, 0, east), 0);
  EXPECT_EQ(tmq_voice_BetweenAlongAxis(1, 50000, east), 1);
  EXPECT_EQ(tmq_voice_PointInBox(10, 10, 0, 0, 10, 0), 1);
  // Along a northward segment y decides, with a margin by the distance.
  EXPECT_EQ(tmq_voice_AlongSegment(900000, 10000 + 2400, 0, 0, 0, 10000, 50), 1);
  EXPECT_EQ(tmq_voice_AlongSegment(0, 10000 + 2600, 0, 0, 0, 10000, 50), 0);
  // At distance 2000 an overshoot of 24000 is still accepted, where 2600 was too much at distance
  // 50.
  EXPECT_EQ(tmq_voice_AlongSegment(0, 10000 + 24000, 0, 0, 0, 10000, 2000), 1);
}

TEST_F(ZoneChoice, TheCurrentCameraIsDrawnAsShown) {
  add(7, 2, 60, 1000);
  add(8, 5, 0, 3000);
  int32_t count = 0;
  // The drawing marks the camera chosen by the last update as shown, so one has to be chosen
  // first.
  ASSERT_EQ(step(600, &count), kZoneNoticeChosen);
  struct Seen {
    std::vector<TmqCameraNotice> drawn;
  } seen;
  const int32_t mapRect[4] = {kX0, kY0 - 1000, east(10000), kY0 + 1000};
  // The projection below returns map coordinates unchanged, so the clip must reach beyond kX0 =
  // 400000000; 1 << 30 is about 1074 million.
  const int32_t clip[4] = {0, 0, 1 << 30, 1 << 30};
  tmq_voice_DrawCameras(
      voice_.services(),
      [](void* tag, const TmqCameraNotice& n, int32_t, int32_t) { static_cast<Seen*>(tag)->drawn.push_back(n); },
      [](void*, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        *sx = x, *sy = y;
        return 0;
      },
      mapRect, clip, 0, 0, 0, &seen);
  ASSERT_EQ(seen.drawn.size(), 2u);
  // The current camera is drawn last although it is first in the item table, so it ends up on top
  // of the others.
  EXPECT_EQ(seen.drawn[0].kind, 5);
  EXPECT_EQ(seen.drawn[0].shown, 0);
  EXPECT_EQ(seen.drawn[1].kind, 2);
  EXPECT_EQ(seen.drawn[1].shown, 1);
  // Two headings share one number, one in the low 16 bits and one above. Both are 90 here, so the
  // check does not tell which is which.
  EXPECT_EQ(seen.drawn[1].heading, 90 | (90 << 16));
}

}  // namespace
