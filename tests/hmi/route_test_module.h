// A scripted route-planning module for the route command tests: it keeps the
// plan points, answers the planner from a script and records what the
// commands asked of it and of the pages.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "hmi_fixture.h"

namespace hmitest {

// Keeps one global record, g_rm, behind the route services. JoinRouteModule clears it, resets the
// service table and fills the table with lambdas that read and write the record. A test joins
// first, then puts points, a route state or scripted results into g_rm, runs a command and reads
// the counters and lists back. The planner entries change the record as well as count calls, so a
// later status query sees what an earlier plan did.
struct RouteModule {
  TmqPlanPoint start{}, destination{};
  std::vector<TmqPlanPoint> vias;
  int avoidPoints = 0;
  // Doubles as the answer of routeStatus: 0 after a join or a reset, 5 after a successful plan, or
  // whatever a test puts here.
  int routeSegments = 0;
  int planMode = 1, selectedMode = 0, selectedBy = -1;
  // Consumed from the front, one result per call. With {7, 0} the first plan fails with 7 and
  // leaves the route alone, the second succeeds.
  std::deque<int> planResults;  // empty: 0
  std::deque<int> rerouteResults;
  int plans = 0, lastMode = -1, lastFlags = -1, reroutes = 0, restores = 0, resets = 0;
  int avoidedRoads = 0, followUp = 0, scheme = 0, match = 0;
  bool fix = false;
  int32_t vx = kShaTinX, vy = kShaTinY;
  std::vector<int> notices;
  std::vector<std::u16string> questions;
  TmqHmiRouteQuestion lastQuestion{};
  std::vector<int> messages;
  std::vector<std::string> pages;
  int homes = 0, backs = 0, planAndShows = 0;
  std::string currentPage = "A1";
  // Special road around the map's centre: kind and the points a and b.
  int roadKind = 0;
  int32_t a[2] = {}, b[2] = {};
  std::u16string label;
  int labelVisible = -1, timerStarted = 0;
};
inline RouteModule g_rm;

// Zeroes the whole array first, so a short name leaves no tail of a longer one. The copy stops one
// unit early to keep the terminator; a null name gives an empty one.
inline void set_name(TmqPlanPoint* p, const char16_t* name) {
  for (int i = 0; i < kPlanPointNameChars; ++i) p->name[i] = 0;
  for (int i = 0; name && name[i] && i + 1 < kPlanPointNameChars; ++i) p->name[i] = name[i];
}
inline TmqPlanPoint Point(int32_t x, int32_t y, const char16_t* name = u"") {
  TmqPlanPoint p{};
  p.x = x;
  p.y = y;
  set_name(&p, name);
  return p;
}

inline void JoinRouteModule() {
  // The record is replaced as a whole, so no counter or queued result of an earlier test survives
  // the join.
  g_rm = RouteModule{};
  tmq_hmi_ResetRouteServices();
  TmqHmiRouteServices& s = tmq_hmi_RouteServices();
  // The stored name comes from the second argument; a name inside the point itself is dropped.
  s.setStart = [](const TmqPlanPoint* p, const char16_t* n) {
    g_rm.start = Point(p->x, p->y, n);
    return 0;
  };
  s.setDestination = [](const TmqPlanPoint* p, const char16_t* n) {
    g_rm.destination = Point(p->x, p->y, n);
    return 0;
  };
  s.appendVia = [](const TmqPlanPoint* p, const char16_t* n) {
    g_rm.vias.push_back(Point(p->x, p->y, n));
    return 0;
  };
  // The parts are bits, so one call can clear several. The planned route and the avoided roads
  // stay as they are.
  s.clearPlanParts = [](uint32_t parts) {
    if (parts & kHmiPartStart) g_rm.start = {};
    if (parts & kHmiPartDestination) g_rm.destination = {};
    if (parts & kHmiPartAvoid) g_rm.avoidPoints = 0;
    if (parts & kHmiPartVia) g_rm.vias.clear();
    return 0;
  };
  s.resetRoute = [] {
    ++g_rm.resets;
    g_rm.routeSegments = 0;
    return 0;
  };
  s.copyStart = [](TmqPlanPoint* out) {
    *out = g_rm.start;
    return 0;
  };
  s.copyDestination = [](TmqPlanPoint* out) {
    *out = g_rm.destination;
    return 0;
  };
  s.viaCount = [] { return static_cast<int>(g_rm.vias.size()); };
  s.copyVia = [](int i, TmqPlanPoint* out) {
    // An index outside the list returns 22 and leaves the output untouched.
    if (i < 0 || i >= static_cast<int>(g_rm.vias.size())) return 22;
    *out = g_rm.vias[i];
    return 0;
  };
  s.routeStatus = [] { return g_rm.routeSegments; };
  s.planMode = [] { return g_rm.planMode; };
  s.selectedMode = [] { return g_rm.selectedMode; };
  // Changes planMode but not selectedMode, which keeps the value the test gave it.
  s.selectRouteByMode = [](int m) {
    g_rm.selectedBy = m;
    g_rm.planMode = m;
    return 0;
  };
  s.plan = [](int mode, int flags) {
    ++g_rm.plans;
    g_rm.lastMode = mode;
    g_rm.lastFlags = flags;
    int r = 0;
    if (!g_rm.planResults.empty()) {
      r = g_rm.planResults.front();
      g_rm.planResults.pop_front();
    }
    // Only result 0 makes a route and takes over the mode. After a failure the previous segments
    // and planMode remain, while lastMode and lastFlags already show the failed call.
    if (r == 0) {
      g_rm.routeSegments = 5;
      g_rm.planMode = mode;
    }
    return r;
  };
  // Has its own result queue and, unlike plan, changes neither the segments nor the mode.
  s.reroute = [](int) {
    ++g_rm.reroutes;
    int r = 0;
    if (!g_rm.rerouteResults.empty()) {
      r = g_rm.rerouteResults.front();
      g_rm.rerouteResults.pop_front();
    }
    return r;
  };
  s.planReverse = [](int mode) {
    std::swap(g_rm.start, g_rm.destination);
    // Goes through the table's plan entry, so a reverse plan also counts in plans and uses up the
    // next scripted result. The swapped points stay swapped if that result is a failure.
    return tmq_hmi_RouteServices().plan(mode, 0);
  };
  s.restoreRoute = [] {
    ++g_rm.restores;
    return 0;
  };
  s.saveParams = [] { return 0; };
  s.getCenter = [](int, int32_t* x, int32_t* y) {
    *x = g_rm.vx;
    *y = g_rm.vy;
    return 0;
  };
  s.setCenter = [](int, int32_t x, int32_t y) {
    g_rm.vx = x;
    g_rm.vy = y;
    return 0;
  };
  s.describe = [](int32_t, int32_t, int32_t, char16_t* name, int units) {
    const std::u16string text = u"沙田正街";
    // One unit is kept for the terminator, so the caller must pass a size of at least 1.
    const int n = static_cast<int>(text.copy(name, units - 1));
    name[n] = 0;
    return n;
  };
  s.fixValid = [] { return g_rm.fix ? 1 : 0; };
  s.matchClass = [] { return g_rm.match; };
  // Kind 0 means no road and returns -1, but the outputs are written in either case.
  s.nearestRoadPoint = [](int32_t, int32_t, int32_t, int32_t* kind, int32_t* a, int32_t* b) {
    *kind = g_rm.roadKind;
    a[0] = g_rm.a[0];
    a[1] = g_rm.a[1];
    b[0] = g_rm.b[0];
    b[1] = g_rm.b[1];
    return g_rm.roadKind ? 0 : -1;
  };
  s.avoidedRoadCount = [] { return g_rm.avoidedRoads; };
  s.deleteAvoidedRoads = [] {
    g_rm.avoidedRoads = 0;
    return 0;
  };
  s.broadcast = [](int n) {
    g_rm.notices.push_back(n);
    return 0;
  };
  s.checkRouteFollowUp = [] { return g_rm.followUp; };
  s.question = [](const TmqHmiRouteQuestion* q) {
    g_rm.lastQuestion = *q;
    // A question without text is recorded as "#" plus its message number as a single character, so
    // message 65 becomes "#A".
    g_rm.questions.push_back(q->text ? std::u16string(q->text) : u"#" + std::u16string(1, char16_t(q->message)));
  };
  s.messageBox = [](int m) { g_rm.messages.push_back(m); };
  s.home = [] { return ++g_rm.homes; };
  s.back = [] { return ++g_rm.backs; };
  s.openPage = [](const char* name) {
    g_rm.pages.emplace_back(name);
    return 1;
  };
  s.planAndShow = [] { ++g_rm.planAndShows; };
  // Does not call plan: the plans counter stays unchanged and only the destination and the planned
  // flag show the call.
  s.setDestinationAndPlan = [](const TmqPlanPoint* p, const char16_t* n) {
    g_rm.destination = Point(p->x, p->y, n);
    tmq_hmi_SetRoutePlannedFlag(1);
  };
  s.engineScheme = [] { return g_rm.scheme; };
  s.currentPageName = [](char* buffer, int size) {
    const int n = static_cast<int>(g_rm.currentPage.copy(buffer, size - 1));
    buffer[n] = 0;
    return n;
  };
  s.setLabelText = [](int, const char*, const char16_t* text) { g_rm.label = text; };
  s.setWidgetVisible = [](int, const char*, int visible) { g_rm.labelVisible = visible; };
  s.startTimer = [](int id, int) { g_rm.timerStarted = id; };
  s.killTimer = [](int id) {
    // Only the last started timer is remembered; killing another id leaves it running.
    if (g_rm.timerStarted == id) g_rm.timerStarted = 0;
  };
}

}  // namespace hmitest
