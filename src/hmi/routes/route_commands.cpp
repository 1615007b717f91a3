// The route commands over the route-planning module.
#include "hmi/routes/route_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "platform/script.h"
#include "util/byte_io.h"
#include "util/geodesy.h"

namespace {

namespace hs = hmi_settings;

// The configuration's four-route option (the route calculation mode 0 is
// refused while it is 0).
inline constexpr int kConfFourRoutes = 492;
// The return point: x, y, then the name.
inline constexpr int kTargetX = 0;
inline constexpr int kTargetY = 4;
inline constexpr int kTargetName = 8;
// At most 19 characters of a name are stored; the rest of the name field is filled with zeros.
inline constexpr int kTargetNameCopied = 19;

// An entry of the table may be null until the modules are joined, so the code here tests an entry
// before calling through it.
TmqHmiRouteServices& sv() { return tmq_hmi_RouteServices(); }
uint8_t* settings() { return tmq_hmi_Params().settings; }

void notice(int n) { tmq_hmi_RouteNotice(n); }
void busy(int show) { tmq_hmi_RouteBusy(show); }
int default_preference() { return settings()[hs::kRoutePreference]; }

// True when the service exists and answers 0. The point is zeroed first, so a missing service
// leaves 0,0, which tmq_hmi_PointUnset takes as unset.
bool copy_point(int (*fn)(TmqPlanPoint*), TmqPlanPoint* out) {
  *out = TmqPlanPoint{};
  return fn != nullptr && fn(out) == 0;
}

// Copies at most units - 1 characters and zeroes the rest, so the result is terminated and keeps
// no tail of an older name: with 5 units "Harbour" becomes "Harb". A null source gives an empty
// name.
void set_name(char16_t* to, int units, const char16_t* from) {
  int i = 0;
  if (from != nullptr)
    for (; i + 1 < units && from[i]; ++i) to[i] = from[i];
  for (; i < units; ++i) to[i] = 0;
}

// Describes a point into a plan point's name, at most `units` characters.
void describe_into(const TmqPlanPoint& p, char16_t* name, int units) {
  // One unit longer than a plan point's name, so `units` may be at most kPlanPointNameChars; with
  // that value set_name still cuts the last character to keep the terminator.
  char16_t text[kPlanPointNameChars + 1] = {};
  if (sv().describe) sv().describe(p.x, p.y, kHmiDescribeRadius, text, units + 1);
  text[units] = 0;
  set_name(name, kPlanPointNameChars, text);
}

// The straight length in metres from the start through the via points to
// the destination.
int64_t via_trip_length() {
  // Start, at most three via points and the destination fill the five entries, so the loop's bound
  // of 3 and this size belong together.
  TmqPlanPoint points[5];
  int n = 0;
  copy_point(sv().copyStart, &points[n++]);
  // Called without a null test: the caller, tmq_hmi_PlanRoute, has tested viaCount and found at
  // least one via point.
  const int vias = sv().viaCount();
  for (int i = 0; i < 3 && i < vias; ++i) {
    TmqPlanPoint v{};
    // A via point with a zero coordinate is left out, which covers the 0,0 placeholders that
    // tmq_hmi_PushRoutePlan appends for empty slots; counting one would add two false legs.
    if (sv().copyVia && sv().copyVia(i, &v) == 0 && v.x != 0 && v.y != 0) points[n++] = v;
  }
  copy_point(sv().copyDestination, &points[n++]);
  int64_t sum = 0;
  for (int i = 1; i < n; ++i) {
    const double d = tmq_geo_MapDistance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    // Each leg loses its fraction before it is added: 1200.9 and 800.7 give 2000.
    sum += static_cast<int64_t>(d);
  }
  return sum;
}

// Leaves start and destination in the module and drops the rest: avoid and via points, avoided
// roads and the route. tmq_hmi_PlanBetweenPoints also uses it before a run, after setting its
// destination, which therefore survives.
void clear_plan_after_failure() {
  if (sv().clearPlanParts) sv().clearPlanParts(kHmiPartAvoid | kHmiPartVia);
  tmq_hmi_ClearAvoidedRoads();
  if (sv().resetRoute) sv().resetRoute();
  if (sv().saveParams) sv().saveParams();
}

// Position kind 0 is the one tmq_hmi_StartFromVehicle reads back as the vehicle, so a later run
// from the vehicle starts at this point.
void set_vehicle(const TmqPlanPoint& p) {
  if (sv().setCenter) sv().setCenter(0, p.x, p.y);
}

// A plan point as journal fields: "NAME_lat", "NAME_lon" and "NAME_name".
std::string journal_point(const char* field, const TmqPlanPoint& p) {
  char at[96];
  // y is the latitude and x the longitude, both turned from map units into degrees.
  std::snprintf(at, sizeof at, "\"%s_lat\":%.6f,\"%s_lon\":%.6f,", field, p.y / double{kTmqUnitsPerDegree}, field,
                p.x / double{kTmqUnitsPerDegree});
  std::u16string name;
  for (int i = 0; i < kPlanPointNameChars && p.name[i] != 0; ++i) name.push_back(p.name[i]);
  return at + std::string("\"") + field + "_name\":" + plat::json_quote(name);
}

// What a run asked of the planner, for a scripted run's journal: the kind,
// the preference, the points handed to it and the planner's answer.
void journal_plan_request(int kind, int mode, int result) {
  if (!plat::journal_active()) return;
  TmqPlanPoint start{}, destination{};
  copy_point(sv().copyStart, &start);
  copy_point(sv().copyDestination, &destination);
  std::string fields = "\"run\":" + std::to_string(kind) + ",\"preference\":" + std::to_string(mode) +
                       ",\"result\":" + std::to_string(result) + "," + journal_point("start", start) + "," +
                       journal_point("dest", destination) + ",\"vias\":[";
  const int vias = sv().viaCount ? sv().viaCount() : 0;
  // `shown` counts the via points written, not those visited, so the commas stay right when one is
  // skipped: of three with the second unset, two objects and one comma are written.
  for (int i = 0, shown = 0; i < vias; ++i) {
    TmqPlanPoint v{};
    if (sv().copyVia == nullptr || sv().copyVia(i, &v) != 0 || tmq_hmi_PointUnset(v)) continue;
    fields += (shown++ ? ",{" : "{") + journal_point("via", v) + "}";
  }
  plat::journal_event("plan_request", fields + "]");
}

}  // namespace

// The run keeps the route on failure, so the driver still has the old one when the box appears;
// the home page is opened only after a planned run.
void tmq_hmi_OnClosureAvoid() {
  const int r = tmq_hmi_PlanRoute(kHmiPlanAvoidClosures, kHmiPlanKeepRoute, default_preference(), nullptr, nullptr);
  if (r != 0 && r != kHmiPlanClosedRoads) {
    if (sv().messageBox) sv().messageBox(kHmiMsgClosureAvoidFailed);
  } else if (sv().home) {
    sv().home();
  }
}

void tmq_hmi_OnClosureKeep() {
  tmq_hmi_ClearRecalcFlag();
  if (sv().home) sv().home();
}

// 126 serves both as the planning result and as the number of the question's text. The service
// takes the handlers out of `q` before it returns, so a local record is enough; 10 seconds select
// its timed box.
void tmq_hmi_AskClosureQuestion() {
  if (!sv().question) return;
  TmqHmiRouteQuestion q;
  q.message = kHmiPlanClosedRoads;
  q.seconds = 10;
  q.defaultButton = 1;
  q.first = tmq_hmi_OnClosureAvoid;
  q.second = tmq_hmi_OnClosureKeep;
  sv().question(&q);
}

// Meant for failures only: 0 would also give the general message 75. The numbers don't run in step
// with the codes (3 gives 74, 4 gives 76), so a new code needs its own case.
int tmq_hmi_PlanErrorMessageId(int code) {
  switch (code) {
    case 3:
      return 74;
    case 4:
      return 76;
    case 5:
      return 77;
    case 7:
      return 78;
    case 8:
      return 79;
    case 9:
      return 80;
    case 10:
      return 81;
    case 11:
      return 84;
    case 12:
      return 85;
    case 13:
      return 88;
    case 14:
      return 91;
    case 15:
      return 92;
    case 66:
      return 87;
    case 67:
      return 82;
    case 68:
      return 89;
    case 69:
      return 83;
    case 70:
      return 90;
    case 71:
      return 86;
    default:
      return kHmiMsgPlanFailed;
  }
}

// Changes the settings record in memory only; saving is left to the caller. Point and name are
// independent, so passing one alone pairs it with the other's old value.
void tmq_hmi_SetTargetPoint(const TmqPlanPoint* point, const char16_t* name) {
  uint8_t* t = settings() + hs::kTargetPoint;
  if (point != nullptr) {
    wr_i32(t + kTargetX, point->x);
    wr_i32(t + kTargetY, point->y);
  }
  if (name != nullptr) {
    int i = 0;
    for (; i < kTargetNameCopied && name[i]; ++i) wr_u16(t + kTargetName + 2 * i, name[i]);
    // Zeroes up to the full field, so a short name leaves nothing of a longer one behind it.
    for (; i < kPlanPointNameChars; ++i) wr_u16(t + kTargetName + 2 * i, 0);
  }
  tmq_hmi_RunState().resumePromptDone = 0;
}

TmqPlanPoint tmq_hmi_GetTargetPoint() {
  const uint8_t* t = settings() + hs::kTargetPoint;
  TmqPlanPoint p{};
  p.x = rd_i32(t + kTargetX);
  p.y = rd_i32(t + kTargetY);
  for (int i = 0; i < kPlanPointNameChars; ++i) p.name[i] = static_cast<char16_t>(rd_u16(t + kTargetName + 2 * i));
  // The name comes from raw settings bytes, so the terminator is forced here for callers that read
  // it as a string.
  p.name[kPlanPointNameChars - 1] = 0;
  return p;
}

void tmq_hmi_StartFromVehicle() {
  int32_t vx = 0, vy = 0;
  if (sv().getCenter) sv().getCenter(0, &vx, &vy);
  TmqPlanPoint start{};
  copy_point(sv().copyStart, &start);
  start.name[kPlanPointNameChars - 1] = 0;
  // The start is moved and described anew only when the vehicle has left it; at the same position
  // it keeps its name, which may be one the caller gave.
  if (start.x != vx || start.y != vy) {
    start.x = vx;
    start.y = vy;
    describe_into(start, start.name, kPlanPointNameChars);
  }
  if (start.name[0] == 0) describe_into(start, start.name, kPlanPointNameChars);
  if (sv().setStart) sv().setStart(&start, start.name);
  // The place a trip starts from becomes the return point, which tmq_hmi_PlanReturnTrip later
  // leads back to.
  tmq_hmi_SetTargetPoint(&start, start.name);
}

void tmq_hmi_SetRoutePlannedFlag(int value) { tmq_hmi_RunState().routePlanned = static_cast<uint8_t>(value); }
int tmq_hmi_GetRoutePlannedFlag() { return tmq_hmi_RunState().routePlanned; }

int tmq_hmi_HasRouteEnds() {
  TmqPlanPoint s{}, d{};
  if (!copy_point(sv().copyStart, &s) || !copy_point(sv().copyDestination, &d)) return 0;
  return tmq_hmi_PointUnset(s) || tmq_hmi_PointUnset(d) ? 0 : 1;
}

// The delete service also saves the store, so an empty store is left alone and not written again.
void tmq_hmi_ClearAvoidedRoads() {
  if (sv().avoidedRoadCount && sv().avoidedRoadCount() > 0 && sv().deleteAvoidedRoads) sv().deleteAvoidedRoads();
}

void tmq_hmi_PrepareAvoidRoads() {
  if (uint8_t* set = settings()) wr_u16(set + hs::kAvoidRoadsWord, 0);
  tmq_hmi_ClearAvoidedRoads();
}

void tmq_hmi_HandOverAvoidRoads() {
  if (uint8_t* set = settings()) wr_u16(set + hs::kAvoidRoadsWord, 0);
}

// Clears the pending closure flag but, unlike tmq_hmi_ClearRecalcFlag, leaves the planner's
// closure avoidance as it is.
void tmq_hmi_ClearPlanRunState() {
  TmqHmiRunState& run = tmq_hmi_RunState();
  run.savedRoute = 0;
  run.planResultKind = 0;
  run.routePlanned = 0;
  run.pendingClosureReplan = 0;
  run.failedAvoid = 0;
  run.manualStart = 0;
}

void tmq_hmi_ClearRecalcFlag() {
  if (sv().setClosureAvoid) sv().setClosureAvoid(0);
  tmq_hmi_RunState().pendingClosureReplan = 0;
}

// Works in a fixed order: settle the closure flag, reduce a four-route set to one route, set the
// points the kind asks for, fix the mode, check the trip length, then plan. A failure either
// restores the previous route or clears the plan, depending on kHmiPlanKeepRoute; a success saves
// and announces it. Both 0 and 126 mean a planned route, so callers must test for both.
int tmq_hmi_PlanRoute(int kind, int flags, int mode, const TmqPlanPoint* point, const char16_t* name) {
  TmqHmiRunState& run = tmq_hmi_RunState();
  uint8_t* s = settings();
  // A run that needs a point and has none changes nothing.
  if ((kind == kHmiPlanFromStart || kind == kHmiPlanNewDestination) && point == nullptr) {
    notice(kHmiNoticePlanFailed);
    return kHmiMsgPlanFailed;
  }
  if (kind == kHmiPlanAvoidClosures) {
    // The flag outlives this run: a following kind 5 run finds it and switches closure avoidance
    // on, while other kinds clear it. It also keeps the end of this run from returning 126 and
    // raising the closure question again.
    run.pendingClosureReplan = 1;
    kind = kHmiPlanPresentPoints;
  } else if (kind == kHmiPlanAvoidChanged && run.pendingClosureReplan) {
    if (sv().setClosureAvoid) sv().setClosureAvoid(1);
  } else {
    tmq_hmi_ClearRecalcFlag();
  }
  // The route chosen of a four-route set becomes the single route first.
  if (sv().planMode && sv().planMode() == kFourRouteSet && sv().selectRouteByMode) {
    const int chosen = sv().selectedMode ? sv().selectedMode() : 0;
    // 0 or 27 names no single route, so the stored preference decides, raised to 1 when it is 0. A
    // real choice, say 3, is stored and becomes the default for later runs.
    if (chosen != 0 && chosen != kFourRouteSet) {
      s[hs::kRoutePreference] = static_cast<uint8_t>(chosen & 0xFF);
      sv().selectRouteByMode(chosen & 0xFF);
    } else {
      if (s[hs::kRoutePreference] == 0) s[hs::kRoutePreference] = 1;
      sv().selectRouteByMode(s[hs::kRoutePreference]);
    }
  }
  if (kind == kHmiPlanFromStart) {
    if (sv().setStart) sv().setStart(point, name);
    set_vehicle(*point);
    tmq_hmi_SetTargetPoint(point, name);
  } else if (kind != kHmiPlanPresentPoints) {
    tmq_hmi_StartFromVehicle();
    if (kind == kHmiPlanNewDestination) {
      // Kind 6 drops the old trip's via points, avoid points and route before the new destination
      // goes in, so none of them bends the new route.
      if (sv().clearPlanParts) sv().clearPlanParts(kHmiPartAvoid | kHmiPartVia);
      tmq_hmi_ClearAvoidedRoads();
      if (sv().resetRoute) sv().resetRoute();
      if (sv().setDestination) sv().setDestination(point, name);
    }
  }
  const uint8_t* config = tmq_hmi_Params().config;
  const int fourRoutes = config ? config[kConfFourRoutes] : 0;
  // A missing configuration counts as the option being off. With it off, mode 27 and a stored
  // preference of 0 end as mode 1 through these two lines.
  if (fourRoutes == 0 && mode == kFourRouteSet) mode = s[hs::kRoutePreference];
  if (mode == 0) mode = 1;
  // Only trips with via points are measured, and exactly 5000000 metres still passes. The points
  // were already changed above, so a refusal restores the previous route.
  if (kind != kHmiPlanAvoidChanged && sv().viaCount && sv().viaCount() > 0 && via_trip_length() > kHmiViaTripLimit) {
    if (sv().restoreRoute) sv().restoreRoute();
    notice(kHmiNoticePlanFailed);
    return kHmiMsgTripTooLong;
  }
  run.lastPlanMode = mode;
  notice(kHmiNoticePlanBegins);
  // The planner runs inside this function, so the busy picture must be up before the call; it is
  // taken down whatever the result.
  busy(1);
  if (sv().hasRegionTable && sv().hasRegionTable()) flags |= kHmiPlanRegionTable;
  const int result = sv().plan ? sv().plan(mode, flags) : kRpmNoHmiState;
  busy(0);
  // Must come before the result is handled: the journal reads the points back from the module, and
  // the failure branch may clear or replace them.
  journal_plan_request(kind, mode, result);
  if (result != 0) {
    run.routePlanned = 0;
    const int message = tmq_hmi_PlanErrorMessageId(result);
    if (flags & kHmiPlanKeepRoute) {
      if (sv().restoreRoute) sv().restoreRoute();
    } else {
      clear_plan_after_failure();
    }
    notice(kHmiNoticePlanFailed);
    return message;
  }
  TmqPlanPoint start{};
  if (copy_point(sv().copyStart, &start)) set_vehicle(start);
  run.planResultKind = 1;
  run.routePlanned = 1;
  if (sv().saveParams) sv().saveParams();
  tmq_hmi_SaveNaviParams(kHmiSaveMapMode);
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  notice(kHmiNoticePlanDone);
  // Asked only for a single route with no closure re-plan pending. The route is already saved and
  // flagged as planned here, so 126 adds a question and takes nothing back.
  if (mode != kFourRouteSet && !(flags & kHmiPlanSkipClosure) && !run.pendingClosureReplan && sv().checkRouteFollowUp &&
      sv().checkRouteFollowUp() > 0)
    return kHmiPlanClosedRoads;
  return 0;
}

// Sets up the trip as driven, return point to present position, and lets the planner swap the
// ends. Afterwards, planned or not, the return point becomes the destination and the old
// destination becomes the new return point: after A to B, the first call heads for A and the next
// for B.
int tmq_hmi_PlanReturnTrip() {
  if (sv().clearPlanParts) sv().clearPlanParts(kHmiPartAvoid);
  tmq_hmi_ClearAvoidedRoads();
  tmq_hmi_ClearRecalcFlag();
  // Copied before the destination is overwritten below, as it is needed again after planning.
  TmqPlanPoint left{};
  copy_point(sv().copyDestination, &left);
  left.name[kPlanPointNameChars - 1] = 0;
  const TmqPlanPoint back = tmq_hmi_GetTargetPoint();
  if (sv().setStart) sv().setStart(&back, back.name);
  // Without a position fix the old destination stays in place and serves as the point the return
  // starts from.
  const bool fix = sv().fixValid && sv().fixValid() == 1;
  if (fix) {
    TmqPlanPoint here{};
    if (sv().getCenter) sv().getCenter(0, &here.x, &here.y);
    describe_into(here, here.name, kTargetNameCopied);
    if (sv().setDestination) sv().setDestination(&here, here.name);
  }
  notice(kHmiNoticeReturnBegins);
  busy(1);
  const int result = sv().planReverse ? sv().planReverse(default_preference()) : kRpmNoHmiState;
  busy(0);
  if (result == 0) {
    tmq_hmi_RunState().planResultKind = 2;
    notice(kHmiNoticePlanDone);
    // The question is raised here because this function returns the planner's own result and not
    // 126.
    if (sv().checkRouteFollowUp && sv().checkRouteFollowUp() > 0) tmq_hmi_AskClosureQuestion();
  } else {
    int message = tmq_hmi_PlanErrorMessageId(result);
    // Planner code 8 maps to 79; on a return trip it gets a message of its own, 141.
    if (message == 79) message = kHmiMsgReturnTooClose;
    if (sv().resetRoute) sv().resetRoute();
    notice(kHmiNoticePlanFailed);
    if (sv().messageBox) sv().messageBox(message);
  }
  // Without a destination there is no place to come back to: the vehicle,
  // the start and the return point stay as they are.
  const bool leftSet = !tmq_hmi_PointUnset(left);
  if (!fix && leftSet) {
    set_vehicle(left);
    if (sv().setStart) sv().setStart(&left, left.name);
  }
  if (sv().setDestination) sv().setDestination(&back, back.name);
  if (leftSet) tmq_hmi_SetTargetPoint(&left, left.name);
  if (sv().saveParams) sv().saveParams();
  tmq_hmi_SaveNaviParams(kHmiSaveSettings | kHmiSaveMapMode);
  return result;
}

int tmq_hmi_PlanBetweenPoints(const TmqPlanPoint* start, const char16_t* startName, const TmqPlanPoint* dest,
                              const char16_t* destName) {
  if (start == nullptr || dest == nullptr) return kHmiMsgPlanFailed;
  // The preference is stored as well as passed, so later runs with the default preference use 1
  // too.
  settings()[hs::kRoutePreference] = 1;
  if (sv().setDestination) sv().setDestination(dest, destName);
  // A kind 0 run does not remove via or avoid points itself, so those of an earlier trip are
  // cleared first.
  clear_plan_after_failure();
  const int r = tmq_hmi_PlanRoute(kHmiPlanFromStart, 0, 1, start, startName);
  // 126 is folded into 0, so closed roads on this route are not reported to the caller.
  if (r != 0 && r != kHmiPlanClosedRoads) return r;
  set_vehicle(*start);
  return 0;
}
