// The per-fix step of the objects ahead on a straight route: x is metres along
// the route, notices off the road have y other than 0. What is announced,
// when, with which text; grouping, holding back, passing; the preloaded
// list of a catalogue route; the drawing the map view asks for.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "voice/objects_ahead.h"

namespace {

// Drives a simulated vehicle past roadside notices and checks which texts the objects-ahead step
// announces, and where. Fake services stand in for the map: FindNotices serves g_notices, and
// RouteDistance measures from g_vehicleX, which has to be set before each live step. The AheadStep
// fixture owns the state that carries over between fixes, and Drive feeds it one fix every 10 m.
// AheadPreload instead loads records from g_item and walks them by the fix's routeDriven. The last
// test draws the candidates left by such a drive.
std::string ascii(const char16_t* t) {
  std::string s;
  for (; t != nullptr && *t != 0; ++t) s += static_cast<char>(*t);
  return s;
}

// Phrase numbers are the notice type minus 713, so type 1008 asks for phrase 295. The [W] marks
// split a text into opening, object name and closing advice; the step joins several objects by
// recombining these parts. A type not listed has no text.
const char16_t* Texts(int32_t phrase) {
  switch (phrase + 713) {
    case 1005:
      return u"Ahead[W]signals[W]watch the lights";
    case 1007:
      return u"Ahead[W]never[W]said";
    case 1008:
      return u"Ahead[W]level crossing[W]slow down";
    case 1010:
      return u"Ahead[W]narrow road[W]take care";
    case 1020:
      return u"Ahead[W]falling rocks[W]keep going";
    case 1006:
      return u"No mark at all";
    default:
      return nullptr;
  }
}
int Playable(int, int) { return 1; }

// The notices of the test road, as the notice layer would find them.
std::vector<TmqNoticeHit> g_notices;

// Makes a notice whose value12 depends on its position: the sign at 1000 m gets 1100. OwnRoad
// returns that same number to put the vehicle on this sign's road.
TmqNoticeHit Sign(int32_t type, int32_t x, int32_t y = 0) {
  TmqNoticeHit h{};
  notice_hit::set_type(h, type);
  h.x = x;
  h.y = y;
  h.road_cell = 5;
  h.value12 = 100 + x;
  return h;
}

// On entry count is the capacity of hits, on return the number written. Distance is the sum of the
// x and y offsets, and anything beyond 1200 m is left out. Hits keep the order of g_notices; they
// are not sorted by distance.
int FindNotices(void*, int32_t x, int32_t, int32_t, TmqNoticeHit* hits, int32_t* count) {
  int32_t n = 0;
  for (const TmqNoticeHit& h : g_notices) {
    const int32_t d = std::abs(h.x - x) + std::abs(h.y);
    if (d > 1200 || n >= *count) continue;
    hits[n] = h;
    hits[n].distance = d;
    ++n;
  }
  *count = n;
  return 0;
}
int g_vehicleX = 0;
// The route is the x axis, so the distance along it is x minus g_vehicleX. It gives 0 for a point
// behind the vehicle, beyond the limit or outside the corridor, and leaves distance untouched
// then.
int RouteDistance(void*, int32_t x, int32_t y, int32_t corridor, int32_t limit, int32_t* distance) {
  const int32_t d = x - g_vehicleX;
  if (std::abs(y) > corridor || d < 0 || d > limit) return 0;
  *distance = d;
  return 1;
}
int OnRoute(void*, const TmqNoticeHit& n) { return n.y == 0 ? 1 : 0; }

// The callbacks shared by all tests; linkRoadIds is set only by the test that drives without a
// route.
TmqAheadServices Services() {
  TmqAheadServices svc;
  svc.findNotices = FindNotices;
  svc.routeDistance = RouteDistance;
  svc.onRoute = OnRoute;
  return svc;
}

// A fix on a route that started at x = 0, so route position and x agree. Tests change single
// fields to separate the two or to close a gate. The default 36 km/h is 10 m/s, which makes one 10
// m step a second of driving.
TmqAheadFix At(int32_t x, int32_t kmh = 36) {
  TmqAheadFix f;
  f.x = x;
  f.matchClass = 1;
  f.speedKmh = kmh;
  f.gpsUsable = true;
  f.routePresent = true;
  f.routeDriven = x;
  return f;
}

// One announcement: the vehicle position at the fix that gave it, not the object's position, and
// its text.
struct Heard {
  int32_t x;
  std::string text;
};

// Holds the step's state and what the drives observed. Several tests call SetUp again to start a
// second scenario; that renews the state and empties g_notices, but keeps shownAt_ and last_.
class AheadStep : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_unique<TmqAheadState>();
    // Clearing comes first: done later, it would wipe the reset search area and the two callbacks
    // set below.
    std::memset(static_cast<void*>(state_.get()), 0, sizeof(TmqAheadState));
    tmq_voice_ResetAheadArea(&state_->search);
    state_->search.phraseText = Texts;
    state_->search.canPlay = Playable;
    g_notices.clear();
  }
  // Drives from `from` to `to` in 10 m steps: what was announced where, and
  // the type shown at each fix (0 none).
  std::vector<Heard> Drive(int32_t from, int32_t to, uint32_t options = kTmqAheadOptionOn) {
    std::vector<Heard> heard;
    for (int32_t x = from; x <= to; x += 10) {
      // RouteDistance reads this during the update, so it has to match the fix.
      g_vehicleX = x;
      TmqNoticeHit shown{};
      TmqPhraseCode codes[4];
      int32_t count = 4;
      const int r =
          tmq_voice_UpdateObjectsAhead(state_.get(), At(x), Services(), &shown, options, codes, &count, false);
      // One entry is added for every fix, even when nothing is shown, so the index gives the
      // position: from + 10 * i.
      shownAt_.push_back(r == 0 ? notice_hit::type(shown) : 0);
      if (r == 0) last_ = shown;
      // Result 0 with count 0 means an object is shown but not spoken at this fix.
      if (r == 0 && count == 1) {
        EXPECT_EQ(codes[0].mode, TMQ_PHRASE_TEXT);
        EXPECT_EQ(codes[0].itemKind, TMQ_ITEM_TEXT);
        // The code's value is a pointer to UTF-16 text; ascii copies it at once, before another
        // update can run.
        heard.push_back({x, ascii(reinterpret_cast<const char16_t*>(codes[0].value))});
      }
    }
    return heard;
  }
  std::unique_ptr<TmqAheadState> state_;
  std::vector<int32_t> shownAt_;
  TmqNoticeHit last_{};
};

TEST_F(AheadStep, AnObjectIsAnnouncedOnceAtItsDistanceAndDroppedOncePassed) {
  g_notices = {Sign(1008, 1000)};
  const std::vector<Heard> heard = Drive(0, 1300);
  ASSERT_EQ(heard.size(), 1u);
  // The live search drops the first [W] and keeps the second. The preloaded list keeps both, as
  // its tests below expect.
  EXPECT_EQ(heard[0].text, "Aheadlevel crossing[W]slow down");
  // 36 km/h: the limit is 100 m; the first fix within it announces.
  EXPECT_EQ(heard[0].x, 900);
  EXPECT_EQ(notice_hit::limit(last_), 100);
  // Shown from 900 m until it is passed, nothing after.
  for (size_t i = 0; i < shownAt_.size(); ++i) {
    // The drive began at 0, so index 90 is the fix at 900 m.
    const int32_t x = static_cast<int32_t>(i) * 10;
    if (x >= 900 && x < 1000) {
      EXPECT_EQ(shownAt_[i], 1008) << x;
    }
    // The fix exactly at 1000 m is left open: neither condition covers it.
    if (x < 900 || x > 1000) {
      EXPECT_EQ(shownAt_[i], 0) << x;
    }
  }
}

TEST_F(AheadStep, TheOptionBitAndTheVehicleGateTheStep) {
  g_notices = {Sign(1008, 1000)};
  EXPECT_TRUE(Drive(0, 1100, 0).empty()) << "objects ahead switched off";
  TmqNoticeHit shown{};
  TmqPhraseCode codes[2];
  int32_t count = 2;
  // From here each fix closes a different gate, and every call must return -1 although the option
  // bit is set.
  TmqAheadFix noGps = At(950);
  noGps.gpsUsable = false;
  EXPECT_EQ(tmq_voice_UpdateObjectsAhead(state_.get(), noGps, Services(), &shown, kTmqAheadOptionOn, codes, &count,
                                         false),
            -1);
  // Speed 0 together with run mode 2.
  TmqAheadFix standing = At(950, 0);
  standing.runMode = 2;
  standing.gpsUsable = true;
  EXPECT_EQ(tmq_voice_UpdateObjectsAhead(state_.get(), standing, Services(), &shown, kTmqAheadOptionOn, codes,
                                         &count, false),
            -1);
  TmqAheadFix dead = At(950);
  dead.auxFlag = true;
  EXPECT_EQ(tmq_voice_UpdateObjectsAhead(state_.get(), dead, Services(), &shown, kTmqAheadOptionOn, codes, &count,
                                         false),
            -1);
}

TEST_F(AheadStep, ObjectsTwentyMetresApartAreOneTextLedByTheLowerWeight) {
  // Narrow road (weight 4) and falling rocks (weight 2) 20 m beyond it; a
  // level crossing 30 m beyond the narrow road is not grouped.
  g_notices = {Sign(1010, 1000), Sign(1020, 1020)};
  std::vector<Heard> heard = Drive(0, 1200);
  ASSERT_EQ(heard.size(), 1u);
  // The nearer object supplies the opening and its own name; the tracked one adds its name and the
  // closing advice. "take care" of the narrow road is lost.
  EXPECT_EQ(heard[0].text, "Aheadnarrow road[W]falling rocks[W]keep going")
      << "one text; the weight-2 object is the one tracked and closes it";
  EXPECT_EQ(notice_hit::type(last_), 1020);
  // Needed before the second scenario, and before g_notices is filled, because SetUp empties that
  // list.
  SetUp();
  g_notices = {Sign(1010, 1000), Sign(1008, 1030)};
  heard = Drive(0, 1200);
  // 30 m apart is too far to group, so each object gets a full text with its own advice.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].text, "Aheadnarrow road[W]take care");
  EXPECT_EQ(heard[1].text, "Aheadlevel crossing[W]slow down");
}

TEST_F(AheadStep, AnAnnouncedUrgentObjectHoldsBackTheNextUntilPassed) {
  // Falling rocks (class 3) at 1000 m, a narrow road (class 5) 60 m beyond.
  g_notices = {Sign(1020, 1000), Sign(1010, 1060)};
  const std::vector<Heard> heard = Drive(0, 1200);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].text, "Aheadfalling rocks[W]keep going");
  EXPECT_EQ(heard[0].x, 900);
  EXPECT_EQ(heard[1].text, "Aheadnarrow road[W]take care");
  // With a 100 m limit the narrow road would fall due at 960 m, while the rocks are still ahead.
  EXPECT_GE(heard[1].x, 1000) << "held back until the falling rocks were passed";
}

TEST_F(AheadStep, NeverAnnouncedOffTheRouteTypeSevenOrWithoutSpeech) {
  // Signals 40 m beside the route, an object of type 1007 on it, a type
  // outside the warning signs.
  g_notices = {Sign(1005, 600, 40), Sign(1007, 800), Sign(1030, 1000)};
  EXPECT_TRUE(Drive(0, 1200).empty());
  SetUp();
  // Replaces the callback that SetUp has just installed, so it must come after it.
  state_->search.canPlay = [](int, int) { return 0; };
  g_notices = {Sign(1008, 1000)};
  EXPECT_TRUE(Drive(0, 1200).empty()) << "speech not possible: the object is dropped, not kept for later";
}

TEST_F(AheadStep, TheAliasOf1001IsAnnouncedWithItsText) {
  // Answers only for phrase 288, which is type 1001. A lookup by the original type 1900 would get
  // no text and nothing would be heard.
  state_->search.phraseText = [](int32_t phrase) -> const char16_t* {
    return phrase == 1001 - 713 ? u"Ahead[W]sharp bend[W]slow" : nullptr;
  };
  g_notices = {Sign(1900, 1000)};
  const std::vector<Heard> heard = Drive(0, 1100);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].text, "Aheadsharp bend");
  EXPECT_EQ(notice_hit::type(last_), 1001);
  // The type is replaced by 1001, while the mark still records the 1900 the notice came with.
  EXPECT_EQ(notice_hit::mark(last_), 1900);
}

TEST_F(AheadStep, TheNoticeCarriesItsRoutePositionLimitAndDistanceAhead) {
  g_notices = {Sign(1008, 1000)};
  for (int32_t x = 0; x <= 950; x += 10) {
    g_vehicleX = x;
    TmqNoticeHit shown{};
    TmqPhraseCode codes[2];
    int32_t count = 2;
    TmqAheadFix f = At(x);
    // Shifts the route position away from x, so a mix-up of the two would show in the checks
    // below.
    f.routeDriven = x + 5000;  // the route started 5 km before this road
    if (tmq_voice_UpdateObjectsAhead(state_.get(), f, Services(), &shown, kTmqAheadOptionOn, codes, &count, false) !=
        0)
      continue;
    EXPECT_EQ(notice_hit::ahead(shown), 1000 - x);
    // Route position is the distance driven plus the distance ahead, and so the same at every fix:
    // at x = 900 it is 5900 + 100 = 6000.
    EXPECT_EQ(notice_hit::route_position(shown), 6000);
    EXPECT_EQ(shown.x, 1000);
  }
}

TEST_F(AheadStep, UpdateOnlyTracksWithoutNotice) {
  g_notices = {Sign(1008, 1000)};
  for (int32_t x = 0; x <= 1100; x += 10) {
    g_vehicleX = x;
    TmqNoticeHit shown{};
    TmqPhraseCode codes[2];
    int32_t count = 2;
    // The last argument, true here, makes the step follow the object without reporting it: the
    // result is -1 and count drops from 2 to 0.
    EXPECT_EQ(tmq_voice_UpdateObjectsAhead(state_.get(), At(x), Services(), &shown, kTmqAheadOptionOn, codes,
                                           &count, true),
              -1);
    EXPECT_EQ(count, 0);
  }
  // Driven past while the cameras spoke: it is not announced afterwards.
  EXPECT_TRUE(Drive(1100, 1200).empty());
}

// Without a route only notices within 20 m on the vehicle's own road and in
// its direction are announced.
int32_t OwnRoad(void*, int32_t cell, int32_t, TmqCellRoadId* pairs, int32_t capacity) {
  if (capacity < 1) return 0;
  pairs[0] = {cell, 100 + 1000};  // the road of the sign at 1000 m
  return 1;
}

TEST_F(AheadStep, WithoutARouteOnlyNearSignsOnTheOwnRoadAndDirection) {
  // Its value12 is 1400, which OwnRoad never returns.
  TmqNoticeHit other = Sign(1005, 1300);  // another road
  TmqNoticeHit against = Sign(1010, 1150);
  against.value12 = 100 + 1000;  // on the own road, for the other direction
  against.direction = 1;
  g_notices = {Sign(1008, 1000), other, against};
  std::vector<Heard> heard;
  for (int32_t x = 0; x <= 1500; x += 10) {
    g_vehicleX = x;
    TmqAheadFix f = At(x);
    f.routePresent = false;
    f.alongLink = true;
    // The same cell number that Sign stores in road_cell; OwnRoad passes it on with the road
    // number.
    f.cellId = 5;
    f.linkIndex = 1;
    TmqAheadServices svc = Services();
    svc.linkRoadIds = OwnRoad;
    TmqNoticeHit shown{};
    TmqPhraseCode codes[2];
    int32_t count = 2;
    if (tmq_voice_UpdateObjectsAhead(state_.get(), f, svc, &shown, kTmqAheadOptionOn, codes, &count, false) == 0 &&
        count == 1)
      heard.push_back({x, ascii(reinterpret_cast<const char16_t*>(codes[0].value))});
  }
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].text, "Aheadlevel crossing[W]slow down");
  // On a route the same sign was announced from 900 m; here the limit is 20 m, whatever the speed
  // allows.
  EXPECT_EQ(heard[0].x, 980) << "20 m before it";
}

// ---- preload mode ----
std::vector<uint8_t> g_item;
// Stands in for the catalogue reader: it returns the bytes copied, or -1 for another item type or
// a buffer that is too small. An empty item gives 0, which is not a failure.
int32_t ReadItem(uint32_t type, int32_t capacity, void* buffer) {
  if (type != kTmqAheadCatalogItem) return -1;
  if (static_cast<int32_t>(g_item.size()) > capacity) return -1;  // the catalogue refuses a smaller buffer
  if (!g_item.empty()) std::memcpy(buffer, g_item.data(), g_item.size());
  return static_cast<int32_t>(g_item.size());
}
// Appends one record with the position at byte 0, x at 4 and the type at 12, the rest zero. x is
// made to differ from the position (500 gives 1250), so a walk by x would announce at the wrong
// place.
void AddRecord(int32_t position, int32_t type) {
  const size_t at = g_item.size();
  g_item.resize(at + kTmqAheadRecordBytes, 0);
  wr_i32(g_item.data() + at, position);
  wr_i32(g_item.data() + at + 4, position / 2 + 1000);  // x
  wr_i32(g_item.data() + at + 12, type);
}

// Adds a catalogue item to the fixture. Records and settings have to be in place before Load; a
// second SetUp empties the item again.
class AheadPreload : public AheadStep {
 protected:
  void SetUp() override {
    AheadStep::SetUp();
    g_item.clear();
  }
  void Load() {
    *tmq_voice_GetAheadState() = *state_;
    // The loader works on the state behind tmq_voice_GetAheadState, so the fixture's state is
    // copied there first and back afterwards. This also carries the callbacks and settings
    // through.
    ASSERT_EQ(tmq_voice_LoadAheadList(ReadItem), 0);
    *state_ = *tmq_voice_GetAheadState();
    EXPECT_EQ(state_->mode, 1);
  }
  // Like Drive, but the position reaches the step through routeDriven alone; g_vehicleX is not
  // updated here.
  std::vector<Heard> DriveList(int32_t from, int32_t to) {
    std::vector<Heard> heard;
    for (int32_t v = from; v <= to; v += 10) {
      TmqNoticeHit shown{};
      TmqPhraseCode codes[2];
      int32_t count = 2;
      const int r = tmq_voice_UpdateObjectsAhead(state_.get(), At(v), Services(), &shown, kTmqAheadOptionOn, codes,
                                                 &count, false);
      if (r == 0 && count == 1) heard.push_back({v, ascii(reinterpret_cast<const char16_t*>(codes[0].value))});
    }
    return heard;
  }
};

TEST_F(AheadPreload, TheListIsWalkedByRoutePosition) {
  AddRecord(500, 1010);
  AddRecord(520, 1020);
  AddRecord(2000, 1008);
  Load();
  ASSERT_EQ(state_->preload.count, 3);
  const std::vector<Heard> heard = DriveList(0, 2100);
  ASSERT_EQ(heard.size(), 2u);
  // 100 m before the first record of the group; the record at 520 is spoken with it.
  EXPECT_EQ(heard[0].x, 400);
  EXPECT_EQ(heard[0].text, "Ahead[W]falling rocks[W]narrow road[W]take care")
      << "the group in sort order, the last type closing it";
  EXPECT_EQ(heard[1].x, 1900);
  EXPECT_EQ(heard[1].text, "Ahead[W]level crossing[W]slow down");
}

TEST_F(AheadPreload, TheSameTypeSoonAfterIsNotAnnouncedAgain) {
  AddRecord(500, 1008);
  AddRecord(534, 1008);  // 34 m after: one group, one announcement
  Load();
  EXPECT_EQ(DriveList(0, 700).size(), 1u);
  SetUp();
  AddRecord(500, 1008);
  AddRecord(700, 1008);
  Load();
  EXPECT_EQ(DriveList(0, 800).size(), 2u);
  // With a 20 m limit a second crossing 36 m after the first is a group of its own.
  SetUp();
  // Has to follow SetUp, which clears the settings, and precede Load, which copies them along.
  state_->search.settings.limit = [](int32_t) { return 20; };
  AddRecord(500, 1008);
  AddRecord(536, 1008);
  Load();
  const std::vector<Heard> heard = DriveList(0, 700);
  ASSERT_EQ(heard.size(), 2u);
  // The second crossing falls due at 536 - 20 = 516, and 520 is the first 10 m step past that.
  EXPECT_EQ(heard[1].x, 520);
}

TEST_F(AheadPreload, AnEmptyOrOversizedListAnnouncesNothing) {
  Load();
  TmqNoticeHit shown{};
  TmqPhraseCode codes[2];
  int32_t count = 2;
  // An empty list is still a loaded one: the step answers 1, neither the 0 of a shown object nor
  // the -1 of a closed gate.
  EXPECT_EQ(tmq_voice_UpdateObjectsAhead(state_.get(), At(0), Services(), &shown, kTmqAheadOptionOn, codes, &count,
                                         false),
            1);
  SetUp();
  // The bound is inclusive, which makes 513 records, one more than fit. Load still expects the
  // loader to return 0, so a refused read ends as an empty list in preload mode.
  for (int i = 0; i <= kTmqAheadRecords; ++i) AddRecord(100 + i * 10, 1008);
  Load();
  EXPECT_EQ(state_->preload.count, 0) << "more than 512 records: the catalogue refuses the read";
  EXPECT_TRUE(DriveList(0, 3000).empty());
  // A list whose bytes end inside a record keeps only its whole records.
  SetUp();
  AddRecord(500, 1008);
  // Adds 20 zero bytes, less than a whole record.
  g_item.resize(g_item.size() + 20, 0);
  Load();
  EXPECT_EQ(state_->preload.count, 1);
}

TEST_F(AheadPreload, RecordsAtTheEndsOfTheRangeAreWalkedSafely) {
  // Route positions are the catalogue's bytes: the extremes neither wrap
  // nor announce.
  AddRecord(INT32_MIN, 1008);
  AddRecord(INT32_MAX - 10, 1008);
  AddRecord(INT32_MAX, 1010);
  Load();
  EXPECT_TRUE(DriveList(0, 300).empty());
  std::vector<Heard> heard;
  for (const int32_t v : {INT32_MAX - 100, INT32_MAX - 50, INT32_MAX - 20}) {
    TmqNoticeHit shown{};
    TmqPhraseCode codes[2];
    int32_t count = 2;
    TmqAheadFix f = At(0);
    // Overrides the position set by At, so the vehicle is near the top of the range while x stays
    // 0.
    f.routeDriven = v;
    if (tmq_voice_UpdateObjectsAhead(state_.get(), f, Services(), &shown, kTmqAheadOptionOn, codes, &count, false) ==
            0 &&
        count == 1)
      heard.push_back({v, ascii(reinterpret_cast<const char16_t*>(codes[0].value))});
  }
  // At INT32_MAX - 100 the crossing is 90 m ahead and the narrow road 10 m beyond it. Both go into
  // one text, and the two later fixes add nothing.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].text, "Ahead[W]level crossing[W]narrow road[W]take care");
}

TEST_F(AheadPreload, APhraseWithoutPauseMarkGivesNoText) {
  AddRecord(500, 1006);  // class 5, its text has no mark
  Load();
  EXPECT_TRUE(DriveList(0, 600).empty());
}

// ---- drawing ----
struct Drawn {
  int32_t x;
  int highlight;
  uint32_t point;
};
std::vector<Drawn> g_drawn;
void Draw(const TmqNoticeHit& n, uint32_t point, int highlight, void*) { g_drawn.push_back({n.x, highlight, point}); }
// Scales 10 m to one pixel and puts the vehicle at column 400, row 240. With the vehicle at 920, a
// notice at 1000 lands on column 80 / 10 + 400 = 408.
int Project(void*, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  *sx = (x - g_vehicleX) / 10 + 400;
  *sy = 240 - y;
  return 0;
}

TEST_F(AheadStep, TheMapViewDrawsTheCandidatesAndTheAnnouncedOnesHighlighted) {
  g_notices = {Sign(1008, 1000), Sign(1005, 1300), Sign(1010, 5000)};
  // Ends between the announcement at 900 m and the object at 1000 m, so the crossing is still
  // tracked and counts as announced.
  Drive(0, 920);
  // Ends at 1250 m: the signals at 1300 are within the 1200 m search but outside this rectangle.
  const int32_t mapRect[4] = {0, -100, 1250, 100};
  const int32_t clip[4] = {0, 0, 799, 479};
  g_drawn.clear();
  tmq_voice_DrawObjectsAhead(state_.get(), At(920), Services(), Draw, Project, mapRect, clip, 0, 0, 0, nullptr);
  ASSERT_EQ(g_drawn.size(), 1u) << "only candidates inside the map rectangle";
  EXPECT_EQ(g_drawn[0].x, 1000);
  EXPECT_EQ(g_drawn[0].highlight, 1);
  EXPECT_EQ(g_drawn[0].point, static_cast<uint32_t>(((1000 - 920) / 10 + 400) | (240 << 16)));
  // Offset and margin: a point moved off the screen is left out unless the margin takes it.
  g_drawn.clear();
  // The offset moves the point to 408 + 400 = 808, beyond the right edge at 799.
  tmq_voice_DrawObjectsAhead(state_.get(), At(920), Services(), Draw, Project, mapRect, clip, 400, 0, 0, nullptr);
  EXPECT_TRUE(g_drawn.empty());
  // A margin of 10 widens the edge to 809, which takes the point at 808 back in.
  tmq_voice_DrawObjectsAhead(state_.get(), At(920), Services(), Draw, Project, mapRect, clip, 400, 0, 10, nullptr);
  EXPECT_EQ(g_drawn.size(), 1u);
  // No candidates: a fresh search, none highlighted.
  tmq_voice_ResetAheadArea(&state_->search);
  g_drawn.clear();
  const int32_t all[4] = {-100000, -100000, 100000, 100000};
  const int32_t wide[4] = {-10000, -10000, 10000, 10000};
  tmq_voice_DrawObjectsAhead(state_.get(), At(920), Services(), Draw, Project, all, wide, 0, 0, 0, nullptr);
  // The crossing is 80 m away and the signals 380 m; the narrow road at 5000 is out of reach of
  // the search, although the rectangle would include it.
  ASSERT_EQ(g_drawn.size(), 2u) << "the two notices within 1200 m";
  for (const Drawn& d : g_drawn) EXPECT_EQ(d.highlight, 0);
}

}  // namespace
