// Re-planning, the give-up question, via-point choice and the set-on-road
// confirmation with its label.
#include "hmi/routes/replan.h"

#include <cstring>
#include <string>

#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "ui/shared.h"

namespace {

namespace hs = hmi_settings;

inline constexpr int kMsgReplanning = 64;
inline constexpr int kPromptReplan = 2;
inline constexpr int kPromptPriority = 2;
inline constexpr int kGiveUpBoxKind = 7;
inline constexpr int kQuestionSeconds = 10;
// Re-plan result that the builds of schemes 2 and 4 take as success.
inline constexpr int kReplanKept = 34;
inline constexpr int kMaxVias = 3;
inline constexpr int kDescribeUnits = 32;

TmqHmiRouteServices& sv() { return tmq_hmi_RouteServices(); }
TmqHmiRunState& run() { return tmq_hmi_RunState(); }

void notice(int n) { tmq_hmi_RouteNotice(n); }
void busy(int show) { tmq_hmi_RouteBusy(show); }
void back() {
  if (sv().back) sv().back();
}

// Two-way choice: kHmiConfirmVia gives the via-point word, and a cleared kind of 0 falls to the
// destination word like kHmiConfirmDestination does.
const char16_t* point_kind_name(int kind) { return kind == kHmiConfirmVia ? u"经由地" : u"目的地"; }

// An unknown kind gives an empty string, which tmq_hmi_ShowSetOnRoadLabel takes as the sign to
// hide the label.
std::u16string road_name(int kind) {
  char16_t name[kHmiKindNameUnits];
  return tmq_hmi_RoadKindName(kind, name);
}

bool in_service_area(int32_t x, int32_t y) {
  return x >= hs::kAreaXMin && x <= hs::kAreaXMax && y >= hs::kAreaYMin && y <= hs::kAreaYMax;
}

void back_one_page() { back(); }

// Start := the vehicle position with its place description.
void start_at_vehicle() {
  TmqPlanPoint start{};
  if (sv().getCenter) sv().getCenter(0, &start.x, &start.y);
  char16_t text[kDescribeUnits + 1] = {};
  if (sv().describe) sv().describe(start.x, start.y, kHmiDescribeRadius, text, kDescribeUnits + 1);
  // The copy stops one unit short of the array, and the zeroed start supplies the terminator, so a
  // long description is cut rather than left open.
  for (int i = 0; i + 1 < kPlanPointNameChars && text[i]; ++i) start.name[i] = text[i];
  if (sv().setStart) sv().setStart(&start, start.name);
}

// Slots can be present but empty, so viaCount alone is not the answer: with three slots of which
// one reads 0,0 the result is 2, and the caller then opens R41.
int set_via_count() {
  const int n = sv().viaCount ? sv().viaCount() : 0;
  int set = 0;
  for (int i = 0; i < n; ++i) {
    TmqPlanPoint v{};
    if (sv().copyVia && sv().copyVia(i, &v) == 0 && v.x > 0 && v.y > 0) ++set;
  }
  return set;
}

bool same_point(const TmqPlanPoint& p, const int32_t* q) { return p.x == q[0] && p.y == q[1]; }

}  // namespace

char16_t* tmq_hmi_RoadKindName(int kind, char16_t* out) {
  if (out == nullptr) return nullptr;
  const char16_t* name = u"";
  switch (kind) {
    case kHmiRoadHighway:
      name = u"高速道路";
      break;
    case kHmiRoadBridge:
      name = u"桥梁";
      break;
    case kHmiRoadElevated:
      name = u"高架路";
      break;
    case kHmiRoadSunken:
      name = u"下沉路";
      break;
    case kHmiRoadTunnel:
      name = u"隧道";
      break;
    default:
      break;
  }
  int i = 0;
  // At most four units are copied, since i + 1 must stay below 5; the longest name, the four
  // characters of the highway, fits exactly and out[4] takes the 0.
  for (; i + 1 < kHmiKindNameUnits && name[i]; ++i) out[i] = name[i];
  out[i] = 0;
  return out;
}

void tmq_hmi_ReplanStep(int answer, int automatic, int ask) {
  if (sv().matchClass && sv().matchClass() == 1) return;
  if (ask != 0 && sv().busyText) sv().busyText(kMsgReplanning);
  // A missing hook counts as -1 and lets the prompt play; a hook that returns another value
  // suppresses it.
  const int hook = sv().pluginReplanHook ? sv().pluginReplanHook(answer, automatic, ask) : -1;
  if (hook == -1 && sv().playPrompt) sv().playPrompt(kPromptReplan, kPromptPriority);
  notice(kHmiNoticePlanBegins);
  busy(1);
  // Set on every run before reroute, with 0 as well as 1, so that an avoidance chosen for an
  // earlier re-plan does not carry over.
  if (sv().setClosureAvoid) sv().setClosureAvoid(run().pendingClosureReplan ? 1 : 0);
  int result = sv().reroute ? sv().reroute(answer) : kRpmNoHmiState;
  const int scheme = sv().engineScheme ? sv().engineScheme() : 0;
  // Must come before the failure test below, otherwise a kept route under schemes 2 and 4 would
  // add to failedAvoid and bring the give-up question nearer.
  if (result == kReplanKept && (scheme == 2 || scheme == 4)) result = 0;
  if (result != 0 && automatic == 1) {
    if (run().failedAvoid < 255) ++run().failedAvoid;
    busy(0);
    notice(kHmiNoticePlanFailed);
    // Failures are counted in a row, as the other branch resets the count: the fourth one asks,
    // provided roads are avoided and `ask` allows it. A "no" leaves the count standing, so the
    // next automatic failure asks again.
    if (run().failedAvoid >= kHmiGiveUpAfter && sv().avoidedRoadCount && sv().avoidedRoadCount() > 0 && ask != 0) {
      if (sv().question) {
        TmqHmiRouteQuestion q;
        q.text = u"无法回避，是否取消回避路段？";
        q.seconds = kQuestionSeconds;
        q.boxKind = kGiveUpBoxKind;
        q.defaultButton = 1;
        q.first = tmq_hmi_OnGiveUpAvoidYes;
        q.second = back_one_page;
        sv().question(&q);
      }
      if (sv().redraw) sv().redraw(0);
      // Leaves before the recheck flags, the saving and the travel count below; an armed closure
      // recheck therefore stays armed for a later run.
      return;
    }
  } else {
    busy(0);
    notice(kHmiNoticePlanDone);
    run().failedAvoid = 0;
    if (sv().voicePlay) sv().voicePlay();
    start_at_vehicle();
  }
  // Turns the armed flag into a due one exactly once, after the run has ended.
  if (run().closureRecheckArmed == 1) {
    run().closureRecheckArmed = 0;
    run().closureRecheckDue = 1;
  }
  if (sv().saveParams) sv().saveParams();
  if (sv().accumulateTravel) sv().accumulateTravel("A1", 1);
}

// The roads are deleted before planning, so that the new run is no longer bound by them, and the
// failure count starts again from 0.
void tmq_hmi_OnGiveUpAvoidYes() {
  if (sv().deleteAvoidedRoads) sv().deleteAvoidedRoads();
  run().failedAvoid = 0;
  tmq_hmi_PlanRoute(kHmiPlanAvoidGivenUp, 0, tmq_hmi_Params().settings[hs::kRoutePreference], nullptr, nullptr);
  if (sv().home) sv().home();
}

void tmq_hmi_OpenThroughPointChoice(const TmqPlanPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  const int set = set_via_count();
  if (set == 1 || set == 2) {
    TmqPlanPoint& pending = run().pendingVia;
    // Emptied first, because a shorter name copied over an earlier pending one would otherwise
    // keep the old tail.
    pending = TmqPlanPoint{};
    pending.x = point->x;
    pending.y = point->y;
    if (name != nullptr)
      for (int i = 0; i + 1 < kPlanPointNameChars && name[i]; ++i) pending.name[i] = name[i];
    if (sv().openPage) sv().openPage(set == 1 ? "R4" : "R41");
    return;
  }
  // A fourth via point is dropped; the route is planned again unchanged.
  if (set < kMaxVias && sv().appendVia) sv().appendVia(point, name);
  // Reached with no via point set, where the new one has just been appended, or with three. With
  // one or two the page opened above takes over and nothing is planned here.
  if (sv().planAndShow) sv().planAndShow();
}

// Run at the start of each confirmation, so the answers cannot act on the kind or points of an
// earlier question. The answer and label flags are left alone.
void tmq_hmi_ClearRoadQuestionArea() {
  TmqHmiRunState& r = run();
  r.confirmKind = 0;
  r.roadKind = 0;
  r.pointA[0] = r.pointA[1] = 0;
  r.pointB[0] = r.pointB[1] = 0;
}

// Tells whether the map centre is a point the driver already picked, which makes the road question
// needless. Off page B1 the page's own point decides; without one, pages starting with 'B' count
// as unconfirmed and others as confirmed. On B1 a typed code must match the centre, with a page
// below.
int tmq_hmi_IsPointConfirmed() {
  int32_t cx = 0, cy = 0;
  if (sv().getCenter) sv().getCenter(2, &cx, &cy);
  char page[40] = {};
  if (sv().currentPageName) sv().currentPageName(page, 33);
  page[32] = 0;
  if (std::strcmp(page, "B1") != 0) {
    int32_t px = 0, py = 0;
    if (sv().pagePoint && sv().pagePoint(&px, &py) == 1) return px == cx && py == cy ? 1 : 0;
    return page[0] == 'B' ? 0 : 1;
  }
  if (!sv().hasPageBelow || sv().hasPageBelow() == 0) return 0;
  int32_t zx = 0, zy = 0;
  if (sv().typedCodePoint && sv().typedCodePoint(&zx, &zy) == 1 && zx == cx && zy == cy) return 1;
  return 0;
}

// Callers stop on a non-zero result, because the question's answers carry the flow on. Near a
// tunnel, for example, it returns 5 and tmq_hmi_OnSetOnRoadYes or tmq_hmi_OnSetOnRoadNo does the
// planning; with 0 the caller plans itself.
int tmq_hmi_ConfirmSetPoint(int kind) {
  tmq_hmi_ClearRoadQuestionArea();
  if (tmq_hmi_IsPointConfirmed() == 1) return 0;
  TmqHmiRunState& r = run();
  int32_t cx = 0, cy = 0;
  if (sv().getCenter) sv().getCenter(2, &cx, &cy);
  r.confirmKind = kind;
  int32_t roadKind = 0;
  if (!sv().nearestRoadPoint ||
      sv().nearestRoadPoint(cx, cy, kHmiSpecialRoadRadius, &roadKind, r.pointA, r.pointB) != 0 || roadKind == 0)
    return 0;
  r.roadKind = roadKind;
  // pointB is the place a "yes" would use, so the question is dropped when that place lies outside
  // the service area.
  if (!in_service_area(r.pointB[0], r.pointB[1])) return 0;
  const std::u16string text =
      u"是否将" + std::u16string(point_kind_name(kind)) + u"设置在" + road_name(roadKind) + u"上？";
  if (sv().question) {
    TmqHmiRouteQuestion q;
    q.text = text.c_str();
    q.first = tmq_hmi_OnSetOnRoadYes;
    q.second = tmq_hmi_OnSetOnRoadNo;
    sv().question(&q);
  }
  return roadKind;
}

namespace {
// Continues the flow that asked, chosen by the stored confirmKind. The destination goes to the
// variant without the confirmation, so the same question does not come up again.
void set_on_road(const int32_t* p) {
  TmqPlanPoint point{};
  point.x = p[0];
  point.y = p[1];
  if (run().confirmKind == kHmiConfirmVia) {
    tmq_hmi_OpenThroughPointChoice(&point, nullptr);
  } else if (sv().setDestinationAndPlan) {
    sv().setDestinationAndPlan(&point, nullptr);
  }
}
}  // namespace

void tmq_hmi_OnSetOnRoadYes() {
  back();
  // Set before planning goes on; tmq_hmi_AfterSetOnRoad does nothing unless it finds this flag.
  run().answer = 1;
  set_on_road(run().pointB);
}

void tmq_hmi_OnSetOnRoadNo() {
  back();
  run().answer = 0;
  run().labelShown = 0;
  run().routePlanned = 0;
  set_on_road(run().pointA);
}

// Shows the label only if the plan really holds pointB, compared by exact coordinates. Both flags
// are cleared at the end whether or not it matched, so one answer yields at most one label.
void tmq_hmi_AfterSetOnRoad(int widgetId, const char* widgetName) {
  TmqHmiRunState& r = run();
  if (!r.answer) return;
  bool placed = false;
  if (r.routePlanned) {
    if (r.confirmKind == kHmiConfirmVia) {
      const int n = sv().viaCount ? sv().viaCount() : 0;
      for (int i = 0; i < n && !placed; ++i) {
        TmqPlanPoint v{};
        if (sv().copyVia && sv().copyVia(i, &v) == 0 && (v.x != 0 || v.y != 0)) placed = same_point(v, r.pointB);
      }
    } else {
      TmqPlanPoint d{};
      placed = sv().copyDestination && sv().copyDestination(&d) == 0 && same_point(d, r.pointB);
    }
  }
  if (placed) {
    r.labelShown = 1;
    // Stopping the timer first gives a repeated label its full 5000 ms instead of the rest of the
    // previous one.
    if (sv().killTimer) sv().killTimer(kHmiSetOnRoadTimer);
    if (sv().startTimer) sv().startTimer(kHmiSetOnRoadTimer, kHmiSetOnRoadMs);
    tmq_hmi_ShowSetOnRoadLabel(widgetId, widgetName);
  }
  r.answer = 0;
  r.routePlanned = 0;
}

// Builds the sentence from the stored kinds: destination and kind 5 give "目的地已设置在隧道上".
void tmq_hmi_ShowSetOnRoadLabel(int widgetId, const char* widgetName) {
  const std::u16string road = road_name(run().roadKind);
  if (road.empty()) {
    run().labelShown = 0;
    return;
  }
  const std::u16string text = std::u16string(point_kind_name(run().confirmKind)) + u"已设置在" + road + u"上";
  if (sv().setLabelText) sv().setLabelText(widgetId, widgetName, text.c_str());
}

void tmq_hmi_SetOnRoadLabelVisible(int widgetId, const char* widgetName) {
  if (sv().setWidgetVisible) sv().setWidgetVisible(widgetId, widgetName, run().labelShown);
}

void tmq_hmi_OnSetOnRoadTimer() {
  if (sv().killTimer) sv().killTimer(kHmiSetOnRoadTimer);
  run().labelShown = 0;
  char page[40] = {};
  if (sv().currentPageName) sv().currentPageName(page, 33);
  // Only page A1 is drawn anew here; elsewhere the cleared flag takes effect when the visibility
  // is next set.
  if (std::strcmp(page, "A1") == 0 && sv().redraw) sv().redraw(0);
}
