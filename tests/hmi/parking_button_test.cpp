// The map page's parking button rule: when it shows, when it hides and when
// it leaves the button as it is; the car parks are looked up once per
// destination.
#include "hmi/pages/map_pages/parking_button.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct World {
  int32_t destination[2] = {1000, 2000};
  bool hasDestination = true;
  int32_t nearCarParks = 3;  // within a kilometre
  int32_t atCarParks = 0;    // at the destination itself
  int32_t routeStatus = 1;
  int32_t remaining = 400;
  int32_t routeView = 0;
  int32_t highwayCovers = 0;
  std::vector<int32_t> radii;  // the searches made
};
World g_world;

TmqParkingButtonServices Services() {
  TmqParkingButtonServices s{};
  s.destination = [](int32_t* p) {
    if (!g_world.hasDestination) return -1;
    p[0] = g_world.destination[0];
    p[1] = g_world.destination[1];
    return 0;
  };
  s.countCarParks = [](const int32_t*, int32_t radius) {
    g_world.radii.push_back(radius);
    return radius <= 10 ? g_world.atCarParks : g_world.nearCarParks;
  };
  s.routeStatus = [] { return g_world.routeStatus; };
  s.remainingDistance = [] { return g_world.remaining; };
  s.routeViewOn = [] { return g_world.routeView; };
  s.highwayPanelCovers = [] { return g_world.highwayCovers; };
  return s;
}

TEST(ParkingButton, DecidesFromTheDestinationTheRouteAndThePanels) {
  struct Case {
    const char* what;
    void (*set)(World&);
    int32_t expected;
  };
  const Case cases[] = {
      {"near a destination with car parks", [](World&) {}, kTmqParkingShow},
      {"exactly a kilometre left", [](World& w) { w.remaining = 1000; }, kTmqParkingShow},
      {"more than a kilometre left", [](World& w) { w.remaining = 1001; }, kTmqParkingHide},
      {"no car park around", [](World& w) { w.nearCarParks = 0; }, kTmqParkingHide},
      {"the destination is a car park", [](World& w) { w.atCarParks = 1; }, kTmqParkingHide},
      {"no destination", [](World& w) { w.hasDestination = false; }, kTmqParkingHide},
      {"a destination at 0, 0 is none", [](World& w) { w.destination[0] = w.destination[1] = 0; }, kTmqParkingHide},
      {"the route view is on", [](World& w) { w.routeView = 1; }, kTmqParkingHide},
      {"the highway panel covers it", [](World& w) { w.highwayCovers = 1; }, kTmqParkingHide},
      {"no route yet", [](World& w) { w.routeStatus = 0; }, kTmqParkingLeave},
  };
  for (const Case& c : cases) {
    g_world = World{};
    c.set(g_world);
    TmqParkingButtonState state{};
    EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, Services()), c.expected) << c.what;
  }
}

TEST(ParkingButton, LooksTheCarParksUpOncePerDestination) {
  g_world = World{};
  TmqParkingButtonState state{};
  const TmqParkingButtonServices s = Services();
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, s), kTmqParkingShow);
  EXPECT_EQ(g_world.radii, (std::vector<int32_t>{10, 1000}));
  EXPECT_EQ(state.parkingCount, 3);
  g_world.nearCarParks = 0;  // not asked again for the same destination
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, s), kTmqParkingShow);
  EXPECT_EQ(g_world.radii.size(), 2u);
  g_world.destination[0] = 1500;  // a new destination is looked at afresh
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, s), kTmqParkingHide);
  EXPECT_EQ(g_world.radii.size(), 4u);
}

// The showing time over, the button hides once; a new destination shows it again.
TEST(ParkingButton, AHideRequestHidesOnceUntilTheDestinationChanges) {
  g_world = World{};
  TmqParkingButtonState state{};
  const TmqParkingButtonServices s = Services();
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, s), kTmqParkingShow);
  state.hideRequest = 1;
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, s), kTmqParkingHide);
  EXPECT_EQ(state.hideRequest, 0);
  state.hideRequest = 1;
  g_world.destination[1] = 2500;
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, s), kTmqParkingShow);
}

// Opening the map page decides on the button's own state: the refreshes that
// follow take the car parks it looked up, and a hide request pending for the
// same destination stays for them.
TEST(ParkingButton, APageOpenLooksTheCarParksUpOnce) {
  const TmqParkingButtonServices saved = tmq_hmi_ParkingButtonServices();
  const TmqParkingButtonState saved_state = tmq_hmi_ParkingButtonState();
  g_world = World{};
  tmq_hmi_ParkingButtonServices() = Services();
  tmq_hmi_ParkingButtonState() = TmqParkingButtonState{};
  tmq_hmi_StartParkingButton();
  tmq_hmi_UpdateParkingButton(0);
  tmq_hmi_UpdateParkingButton(0);
  EXPECT_EQ(g_world.radii, (std::vector<int32_t>{10, 1000}));
  EXPECT_EQ(tmq_hmi_ParkingButtonState().parkingCount, 3);
  tmq_hmi_ParkingButtonState().hideRequest = 1;
  tmq_hmi_StartParkingButton();
  EXPECT_EQ(tmq_hmi_ParkingButtonState().hideRequest, 1);
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(tmq_hmi_ParkingButtonState(), Services()), kTmqParkingHide);
  g_world.destination[0] = 1500;  // a new destination: looked up afresh, no hide pending
  tmq_hmi_ParkingButtonState().hideRequest = 1;
  tmq_hmi_StartParkingButton();
  EXPECT_EQ(tmq_hmi_ParkingButtonState().hideRequest, 0);
  EXPECT_EQ(g_world.radii.size(), 4u);
  tmq_hmi_ParkingButtonServices() = saved;
  tmq_hmi_ParkingButtonState() = saved_state;
}

TEST(ParkingButton, WithoutItsServicesTheButtonHides) {
  TmqParkingButtonState state{};
  EXPECT_EQ(tmq_hmi_ParkingButtonDecision(state, TmqParkingButtonServices{}), kTmqParkingHide);
}

}  // namespace
