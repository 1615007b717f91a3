// External commands that plan over the route commands.
#include "hmi/routes/route_actions.h"

#include "core/shell.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/events/position_event.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/one_key_join.h"
#include "hmi/routes/replan.h"
#include "hmi/routes/route_commands.h"
#include "userdata/history.h"
#include "userdata/often.h"
#include "util/byte_io.h"
#include "util/zcode.h"
#include "voice/voice.h"

namespace {

inline constexpr int kMsgNoPlace = 122;
inline constexpr int kNoPlacePriority = 12;
inline constexpr int kMsgNoText = 58;
inline constexpr int kFirstListedPlace = 2;  // type 73 counts from the third item

TmqHmiRouteServices& sv() { return tmq_hmi_RouteServices(); }

// Shared ending for a place that cannot be read or has no position: it speaks the message and
// gives 0, the "not planned" result.
int no_place() {
  if (sv().speak) sv().speak(kMsgNoPlace, kNoPlacePriority);
  return 0;
}

// Reads a point from a raw record by byte offsets; name units are two bytes apart, so unit 3 sits
// at name + 6. Copying ends at a 0 or one unit short of the array, where the zeroed point supplies
// the terminator.
TmqPlanPoint point_of(const uint8_t* rec, size_t x, size_t y, size_t name, int units) {
  TmqPlanPoint p{};
  p.x = rd_i32(rec + x);
  p.y = rd_i32(rec + y);
  for (int i = 0; i < units && i + 1 < kPlanPointNameChars; ++i) {
    p.name[i] = static_cast<char16_t>(rd_u16(rec + name + 2 * i));
    if (p.name[i] == 0) break;
  }
  return p;
}

// Plans to the place; 1 planned, else the planning error is shown.
int plan_to(const TmqPlanPoint& p, int failed) {
  const int mode = sv().planMode ? sv().planMode() : 1;
  const int r = tmq_hmi_PlanRoute(kHmiPlanNewDestination, kHmiPlanKeepRoute, mode, &p, p.name);
  // Closed roads on the way still count as planned; only other non-zero results go to the error
  // message, which also empties the plan.
  if (r == 0 || r == kHmiPlanClosedRoads) return 1;
  tmq_hmi_ShowPlanError(r);
  return failed;
}

// Types 1-5 come after the return to the map page and yield -1 for a failed
// run; type 73 returns to the map page once the place is found and yields 0.
int go_often_used(int item, bool listed) {
  TmqPlanPoint p{};
  if (!tmq_hmi_ReadOftenUsedPlace(item, &p)) return no_place();
  // The page changes only after the place has been read, so an unusable listed place leaves the
  // driver where he was.
  if (listed) tmq_hmi_ReturnToMapPage();
  return plan_to(p, listed ? 0 : -1);
}
// n counts from 0, so 0 reads item 2 and 3 reads item 5. A negative or too large n gives 0 without
// the spoken message.
int go_often_used_n(int n) { return n < 0 || n > INT16_MAX ? 0 : go_often_used(n + kFirstListedPlace, true); }
int plan_return_trip() { return tmq_hmi_PlanReturnTrip(); }
int replan_step(int onRoad, int automatic, int ask) {
  tmq_hmi_ReplanStep(onRoad, automatic, ask);
  return 0;
}

}  // namespace

// `place` must not be null and is overwritten even on failure, so only the return value tells
// whether it may be used. False covers a negative item, a failed read, the unset flag and an unset
// position.
bool tmq_hmi_ReadOftenUsedPlace(int item, TmqPlanPoint* place) {
  *place = TmqPlanPoint{};
  uint8_t rec[kOftenUsedCallerSize] = {};
  if (item < 0 || tmq_ud_often_GetItem(item, rec) != 0) return false;
  *place = point_of(rec, often_item::kX, often_item::kY, often_item::kName, kOftenUsedTextUnits);
  return !(rd_u32(rec + often_item::kFlags) & often_item::kUnset) && !tmq_hmi_PointUnset(*place);
}

void tmq_hmi_ShowPlanError(int message) {
  // A message number without a string falls back to message 58.
  if (sv().messageBox) sv().messageBox(tmq_hmi_LoadString(message) ? message : kMsgNoText);
  // Destination, avoided parts and via points go while the start stays. Saving comes last, after
  // the route has been reset.
  if (sv().clearPlanParts) sv().clearPlanParts(kHmiPartDestination | kHmiPartAvoid | kHmiPartVia);
  tmq_hmi_ClearAvoidedRoads();
  if (sv().resetRoute) sv().resetRoute();
  if (sv().saveParams) sv().saveParams();
}

int tmq_hmi_ExtGoOftenUsed(int item) { return go_often_used(item, false); }
int tmq_hmi_ExtGoListedPlace(int n) { return go_often_used_n(n); }

int tmq_hmi_ExtGoHistoryPoint(int n) {
  // The index is checked against the list and INT16_MAX before the narrowing cast below, which
  // could otherwise turn a large number into a different entry.
  if (n < 0 || n >= tmq_ud_hispos_GetCount() || n > INT16_MAX) return 0;
  uint8_t rec[his_pos_item::kSize] = {};
  if (tmq_ud_hispos_GetItem(static_cast<int16_t>(n), rec) != 0) return no_place();
  const TmqPlanPoint p = point_of(rec, his_pos_item::kX, his_pos_item::kY, his_pos_item::kName, kHisPosNameUnits);
  if (tmq_hmi_PointUnset(p)) return no_place();
  tmq_hmi_ReturnToMapPage();
  return plan_to(p, 0);
}

// `kind` says what the decoded place becomes: 0 the destination, 1 a via point, 2 a point to
// avoid. Kinds 1 and 2 need a present route. The result is 1 for a planned route, else 0.
int tmq_hmi_ExtNavigateZcode(const char* code, int kind) {
  if (code == nullptr || kind < 0 || kind > 2) return 0;
  TmqPlanPoint p{};
  if (tmq_zcode_ToPlace(code, &p.x, &p.y) != 0) return 0;
  if (sv().clearPlanParts) sv().clearPlanParts(kHmiPartAvoid | kHmiPartVia);
  tmq_hmi_ClearAvoidedRoads();
  if (sv().describe) sv().describe(p.x, p.y, kHmiDescribeRadius, p.name, kPlanPointNameChars);
  // Forces an end to the name, whatever the describe service wrote into the last unit.
  p.name[kPlanPointNameChars - 1] = 0;
  int r = 0;
  if (kind == 0) {
    const int mode = sv().planMode ? sv().planMode() : 1;
    r = tmq_hmi_PlanRoute(kHmiPlanNewDestination, 0, mode, &p, p.name);
  } else {
    if (!sv().routeStatus || sv().routeStatus() <= 0) return 0;
    const int mode = tmq_hmi_Params().settings[hmi_settings::kRoutePreference];
    if (kind == 1) {
      if (sv().appendVia) sv().appendVia(&p, p.name);
      r = tmq_hmi_PlanRoute(kHmiPlanAgain, 0, mode, nullptr, nullptr);
    } else {
      if (sv().addAvoidPoint) sv().addAvoidPoint(&p, p.name);
      r = tmq_hmi_PlanRoute(kHmiPlanAvoidChanged, 0, mode, nullptr, nullptr);
    }
  }
  if (r == 0 || r == kHmiPlanClosedRoads) return 1;
  tmq_hmi_ShowPlanError(r);
  return 0;
}

// Unlike tmq_hmi_ShowPlanError this clears with kHmiPartAll. The notice goes out last, when the
// route is already reset and the parameters are saved.
int tmq_hmi_ExtCancelNavigation() {
  if (sv().clearPlanParts) sv().clearPlanParts(kHmiPartAll);
  tmq_hmi_ClearAvoidedRoads();
  if (sv().resetRoute) sv().resetRoute();
  if (sv().saveParams) sv().saveParams();
  if (sv().broadcast) sv().broadcast(kHmiNoticePlanEnded);
  return 1;
}

// Hands back the planning result itself, so here 0 means success and kHmiPlanClosedRoads comes
// back without an error being shown; the neighbouring commands answer 1 for success.
int tmq_hmi_ExtReplanPreference(int preference) {
  const int r = tmq_hmi_PlanRoute(kHmiPlanPresentPoints, kHmiPlanKeepRoute, preference, nullptr, nullptr);
  if (r != 0 && r != kHmiPlanClosedRoads) tmq_hmi_ShowPlanError(r);
  return r;
}

// The overview page commits the mode selected there, the choice page the first mode; from another
// page no route is selected, but the window is closed and 1 returned all the same.
int tmq_hmi_ExtCommitRouteChoice(int page) {
  if (page == kHmiChoiceOverviewPage && sv().selectRouteByMode && sv().selectedMode)
    sv().selectRouteByMode(sv().selectedMode());
  if (page == kHmiChoiceRoutePage && sv().selectRouteByMode) sv().selectRouteByMode(kHmiChoiceFirstMode);
  // The head unit takes the navigation off the screen once the route is chosen.
  const TmqHmiKeyServices& keys = tmq_hmi_KeyServices();
  if (keys.closeMainWindow) keys.closeMainWindow();
  return 1;
}

// Assigns the slots outright, replacing whatever an earlier join put there, so the order of joins
// matters for these commands and events.
void tmq_hmi_JoinRouteActions() {
  TmqHmiCommandServices& c = tmq_hmi_CommandServices();
  c.goOftenUsed = tmq_hmi_ExtGoOftenUsed;
  c.goOftenUsedN = tmq_hmi_ExtGoListedPlace;
  c.goHistoryPoint = tmq_hmi_ExtGoHistoryPoint;
  c.planReturnTrip = plan_return_trip;
  c.cancelNavigation = tmq_hmi_ExtCancelNavigation;
  c.replan = tmq_hmi_ExtReplanPreference;
  c.commitRouteChoice = tmq_hmi_ExtCommitRouteChoice;
  c.zcode = tmq_hmi_ExtNavigateZcode;
  TmqHmiEventServices& e = tmq_hmi_EventServices();
  e.replanStep = replan_step;
  // A fix of a guided drive: the guidance copy of the pages, then the prompt
  // route following queued on it.
  e.refreshGuide = [] { tmq_hmi_RefreshGuideCopy(); };
  e.playVoice = [] { tmq_hc_voice_Play(); };
  tmq_hmi_JoinOneKey();
}
