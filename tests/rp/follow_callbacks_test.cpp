// The host's route callbacks (set, read back, the route-planning module's
// events and guidance's object reports relayed in order) and the notice and
// restriction markers of the map overlay.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "guide/guide_objects.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/host_callbacks.h"
#include "rp/module/waypoint_marks.h"
#include "rp_module_fixture.h"
#include "util/byte_io.h"

namespace {

struct Event {
  int32_t event;
  uint32_t word;  // the event word, or the entry's flags
  bool withRecord;
  std::u16string name;
  int32_t distance;
};
std::vector<Event> g_events;

// The word comes from a different place for each event. An object event brings a road name entry
// as its record and the entry's flags in word1; another event's record is read as one 32-bit word.
// Without a record the word stays 0, so withRecord is what tells a missing record from a word of
// 0.
int32_t record_event(int32_t event, void* record, intptr_t word1, intptr_t) {
  Event e{event, 0, record != nullptr, u"", 0};
  if (event == kRouteEventObject && record != nullptr) {
    const auto* entry = static_cast<const TmqRoadNameEntry*>(record);
    e.word = static_cast<uint32_t>(word1);
    e.name = entry->name;
    e.distance = entry->distance;
    EXPECT_EQ(entry->viewStartDistance, -1);
  } else if (record != nullptr) {
    e.word = *static_cast<uint32_t*>(record);
  }
  g_events.push_back(e);
  return 0;
}

class FollowCallbacks : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InitCore();
    g_events.clear();
    // The fixture owns the state and the module is only given its address. gtest runs TearDown
    // before it destroys the fixture, so the address is replaced by null before unique_ptr frees
    // the state.
    state = std::make_unique<TmqHcFollowState>();
    tmq_hc_rp_SetFollowState(state.get());
  }
  void TearDown() override {
    tmq_hc_rp_SetMarkerServices(nullptr);
    tmq_hc_rp_SetFollowState(nullptr);
    CoreTest::TearDown();
  }
  std::unique_ptr<TmqHcFollowState> state;
};

// Gives the further callbacks a distinct non-null address to be stored and compared.
void other_callback() {}

TEST_F(FollowCallbacks, SetAndGetKeepTheFiveWordsInSlotsSixteenToTwenty) {
  TmqRouteCallbacks cb{};
  cb.onRouteEvent = record_event;
  for (int i = 0; i < 4; ++i) cb.further[i] = reinterpret_cast<void*>(&other_callback);
  // onRouteEvent takes slot 16 and further[0] to further[3] take slots 17 to 20, so the null at
  // index 2 must turn up in slot 19. It also shows that a null in the middle is kept as it is.
  cb.further[2] = nullptr;
  ASSERT_EQ(tmq_hc_rp_SetRouteCallbacks(&cb), 0);
  EXPECT_EQ(core_->rpApi.slot[16], tmq_AsProc(record_event));
  EXPECT_EQ(core_->rpApi.slot[19], nullptr);
  TmqRouteCallbacks back{};
  ASSERT_EQ(tmq_hc_rp_GetRouteCallbacks(&back), 0);
  EXPECT_EQ(std::memcmp(&back, &cb, sizeof cb), 0);
  EXPECT_EQ(tmq_hc_rp_SetRouteCallbacks(nullptr), 22);
  EXPECT_EQ(tmq_hc_rp_GetRouteCallbacks(nullptr), 22);
}

TEST_F(FollowCallbacks, RouteEventsReachTheHostInOrder) {
  rp_module_test::ModuleState rp;
  TmqGuideCommon head{};
  head.x = 100;
  head.y = 200;
  head.distanceAhead = 350;
  head.maneuver = 1;
  head.direction = 5;
  std::u16string name = u"沙田路";
  // Only the characters are copied, without a terminator. The name still ends correctly because
  // head was zero-initialised and the array's remaining elements are 0.
  std::copy(name.begin(), name.end(), head.roadName);
  // Without callbacks nothing is raised.
  EXPECT_EQ(tmq_hc_rp_ReportObject(&head), 0);
  EXPECT_TRUE(g_events.empty());

  TmqRouteCallbacks cb{};
  cb.onRouteEvent = record_event;
  ASSERT_EQ(tmq_hc_rp_SetRouteCallbacks(&cb), 0);
  EXPECT_EQ(tmq_hc_rp_ReportObject(&head), 0);
  tmq_hc_rp_CancelRoute();  // the route-planning module's cancel event
  // One event comes from the second report and two from the cancel call: first the cancel event
  // with its word as record, then the same event with no record. The first report came before the
  // callbacks were set and adds nothing.
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].event, kRouteEventObject);
  EXPECT_EQ(g_events[0].name, name);
  EXPECT_EQ(g_events[0].distance, 350);
  EXPECT_EQ(g_events[0].word, road_name::kActive | (5u << road_name::kClassShift));
  EXPECT_EQ(g_events[1].event, kRouteEventCancelled);
  EXPECT_TRUE(g_events[1].withRecord);
  EXPECT_EQ(g_events[1].word, 2u);  // a driven route's cancel word
  EXPECT_EQ(g_events[2].event, kRouteEventCancelled);
  EXPECT_FALSE(g_events[2].withRecord);
}

// Screen points are map points / 10; the screen is 0..80 x 0..48.
int to_screen(int, const int32_t p[2], int32_t s[2]) {
  s[0] = p[0] / 10;
  s[1] = p[1] / 10;
  return 0;
}
std::vector<std::vector<int32_t>> g_drawn;
// Keeps source, x and y of each drawn marker. The point is expected in map units, not screen
// units, and the tag must be the 7 handed to the draw call.
void draw_notice(const TmqNoticeSummary* summary, const uint8_t*, const int32_t point[2], intptr_t tag) {
  EXPECT_EQ(tag, 7);
  g_drawn.push_back({static_cast<int32_t>(summary->noticeWord & kNoticeSourceMask), point[0], point[1]});
}
void draw_restriction(const void* item, const int32_t point[2], intptr_t tag) {
  EXPECT_EQ(tag, 9);
  g_drawn.push_back({rd_i32(static_cast<const uint8_t*>(item)), point[0], point[1]});
}

void put_notice(TmqHcFollowState& s, int pair, uint32_t source, int32_t x, int32_t y) {
  s.noticeSummary[pair].noticeWord = source;
  uint8_t* r = s.noticeRecord[pair];
  // Object notices keep their first point first, camera notices after the kind.
  const size_t at = source == kNoticeObject ? 0 : 4;
  wr_u32(r + at, static_cast<uint32_t>(x));
  wr_u32(r + at + 4, static_cast<uint32_t>(y));
}

TEST_F(FollowCallbacks, NoticeMarkersInsideTheRectanglesAreDrawn) {
  TmqMarkerServices m = tmq_hc_rp_DefaultMarkerServices();
  m.pointToScreen = to_screen;
  tmq_hc_rp_SetMarkerServices(&m);
  const int32_t mapRect[4] = {0, 480, 800, 0};  // corners in either order
  const int32_t screenRect[4] = {0, 0, 80, 48};
  // The point is (80, 10) on the screen, so it lies on the right edge of both rectangles. It is
  // drawn further down, which makes the edges inclusive.
  put_notice(*state, 0, kNoticeCamera, 800, 100);  // on the map rectangle's edge
  put_notice(*state, 1, kNoticeObject, 300, 300);
  put_notice(*state, 2, kNoticeCamera, 400, 400);  // a section: never drawn as a marker with count 0
  g_drawn.clear();
  tmq_hc_rp_DrawNoticeMarkers(draw_notice, 0, mapRect, screenRect, 0, 0, 0, 7);
  EXPECT_TRUE(g_drawn.empty());

  // With a count of 2 the first two pairs are drawn. Pair 2 lies inside both rectangles as well,
  // at (40, 40) on the screen, so only the count keeps it out.
  tmq_hc_rp_SetNoticeCountOf(*state, 2);
  tmq_hc_rp_DrawNoticeMarkers(draw_notice, 0, mapRect, screenRect, 0, 0, 0, 7);
  EXPECT_EQ(g_drawn, (std::vector<std::vector<int32_t>>{{1, 800, 100}, {2, 300, 300}}));
  // Shifted right by 5 the edge point leaves the screen, unless the margin
  // widens it.
  g_drawn.clear();
  // The shift is in screen units: 80 + 5 = 85 lies beyond the edge at 80, while 30 + 5 = 35 stays
  // inside. With a margin of 5 the edge moves to 85 and the first point counts again.
  tmq_hc_rp_DrawNoticeMarkers(draw_notice, 0, mapRect, screenRect, 5, 0, 0, 7);
  EXPECT_EQ(g_drawn, (std::vector<std::vector<int32_t>>{{2, 300, 300}}));
  g_drawn.clear();
  tmq_hc_rp_DrawNoticeMarkers(draw_notice, 0, mapRect, screenRect, 5, 0, 5, 7);
  EXPECT_EQ(g_drawn.size(), 2u);
  // A pair without a source is passed over; a point outside the map rectangle too.
  state->noticeSummary[0].noticeWord = kNoticeNone;
  // On the screen x is 90, well within the margin of 100 used below. The map rectangle ending at
  // 800 is therefore what excludes the point: the margin does not widen it.
  put_notice(*state, 1, kNoticeObject, 900, 300);
  g_drawn.clear();
  tmq_hc_rp_DrawNoticeMarkers(draw_notice, 0, mapRect, screenRect, 0, 0, 100, 7);
  EXPECT_TRUE(g_drawn.empty());
}

int32_t g_asked[2];
int restriction_item(int32_t index, void* item, int32_t* segment, int32_t* link) {
  if (index != 4) return -1;
  wr_u32(static_cast<uint8_t*>(item), 0xABCD);
  *segment = 1;
  *link = 3;
  return 0;
}
int link_point(int32_t segment, int32_t link, int32_t point[2]) {
  g_asked[0] = segment;
  g_asked[1] = link;
  point[0] = 200;
  point[1] = 250;
  return 0;
}

TEST_F(FollowCallbacks, RestrictionMarkerStandsOnTheLinkBeforeTheItem) {
  TmqMarkerServices m = tmq_hc_rp_DefaultMarkerServices();
  m.pointToScreen = to_screen;
  m.restrictionItem = restriction_item;
  m.routeLinkPoint = link_point;
  tmq_hc_rp_SetMarkerServices(&m);
  const int32_t mapRect[4] = {0, 0, 800, 480};
  const int32_t screenRect[4] = {0, 0, 80, 48};
  auto set_index = [&](int32_t i) {
    // The index of the restriction item is held in the last four bytes of the restriction block.
    wr_u32(state->guide.restriction + sizeof state->guide.restriction - 4, static_cast<uint32_t>(i));
  };
  g_drawn.clear();
  set_index(-1);
  tmq_hc_rp_DrawRestrictionMarker(draw_restriction, 0, mapRect, screenRect, 0, 0, 0, 9);
  set_index(3);  // the store has no item 3
  tmq_hc_rp_DrawRestrictionMarker(draw_restriction, 0, mapRect, screenRect, 0, 0, 0, 9);
  EXPECT_TRUE(g_drawn.empty());
  set_index(4);
  tmq_hc_rp_DrawRestrictionMarker(draw_restriction, 0, mapRect, screenRect, 0, 0, 0, 9);
  EXPECT_EQ(g_drawn, (std::vector<std::vector<int32_t>>{{0xABCD, 200, 250}}));
  EXPECT_EQ(g_asked[0], 1);
  // The item names link 3 of segment 1, and the point is asked for link 3 - 1 = 2 of the same
  // segment.
  EXPECT_EQ(g_asked[1], 2);
}

}  // namespace
