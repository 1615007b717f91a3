// The position event and the HMI timer tick.
#include "hmi/events/position_event.h"

#include <cstring>

#include "core/shell.h"
#include "hmi/events/page_refresh.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/params/param_files.h"
#include "hmi/status/image_share.h"
#include "hmi/status/status_export.h"

namespace {

uint8_t conf_u8(int at) {
  const uint8_t* c = tmq_hmi_Params().config;
  return c ? c[at] : 0;
}

TmqHmiEventServices defaults() {
  TmqHmiEventServices s{};
  s.statusExportMode = [] { return static_cast<int>(conf_u8(hmi_cfg::kTimerDigit)); };
  s.tickWeight = [] { return static_cast<int>(conf_u8(hmi_cfg::kTimerPeriod)); };
  return s;
}

TmqHmiEventServices g_services = defaults();
TmqHmiEventState g_state{};

template <typename F, typename... A>
int ask(F f, A... a) {
  return f ? f(a...) : 0;
}

template <typename F, typename... A>
void run(F f, A... a) {
  if (f) f(a...);
}

int page_name(char (&name)[33]) {
  std::memset(name, 0, sizeof name);
  return g_services.topPageName ? g_services.topPageName(name, 33) : 0;
}

// Step 5: clock, date reminders and the closure re-check of a valid fix.
// True when the closure question ended the event.
bool first_fix_duties(const TmqHmiFix& fix, const char* page) {
  if (!fix.valid) return false;
  if (ask(g_services.clockFromFix) && !g_state.systemTimeSet) {
    run(g_services.dateReminders, fix.date);
    g_state.systemTimeSet = 1;
  }
  if (ask(g_services.clockRepeated) && g_state.clockSetCount < kHmiClockSetLimit) {
    if (g_services.setSystemTime && g_services.setSystemTime(fix) == 1)
      ++g_state.clockSetCount;
    else
      g_state.clockSetCount = kHmiClockSetLimit;
  }
  return std::strcmp(page, "A1") == 0 && ask(g_services.closureRecheck) == 1;
}

// Step 8: after five valid fixes in a row, the return point and the search
// pages' start-up operations, once.
void count_valid_fixes(const TmqHmiFix& fix, const char* page) {
  if (ask(g_services.resumePromptDone) && g_state.firstFixDone) return;
  if (!fix.valid) {
    g_state.firstFixCount = 0;
    return;
  }
  if (g_state.firstFixCount < kHmiFirstFixCount) ++g_state.firstFixCount;
  if (g_state.firstFixCount != kHmiFirstFixCount || g_state.firstFixDone) return;
  run(g_services.refreshReturnPoint);
  if (page[0] != 'P') run(g_services.thematicStartup);
  if (page[0] != 'S') run(g_services.keywordStartup);
  g_state.firstFixDone = 1;
}

// Step 9: a stop on a class-7 road becomes the stop point; near it no
// re-planning, far from it the point is forgotten.
int stop_detection(int mask) {
  int32_t x = 0, y = 0;
  double speed = 0;
  uint32_t state = 0;
  uint8_t classByte = 0;
  const bool haveVehicle = ask(g_services.vehicle, &x, &y, &speed, &state) != 0;
  const bool stopped = haveVehicle && ask(g_services.nearestRoadClass, kHmiStopSearchRadius, &classByte) &&
                       (classByte >> 4) == kHmiStopRoadClass && speed < 10.0 && (state & ((1u << 17) | (1u << 18)));
  if (stopped) {
    run(g_services.setStopPoint, 1, x, y);
    tmq_hmi_AddPendingFlags(kHmiSaveSettings);
    return mask;
  }
  int32_t sx = 0, sy = 0;
  if (!haveVehicle || !ask(g_services.stopPoint, &sx, &sy) || !g_services.distance) return mask;
  if (g_services.distance(x, y, sx, sy) < kHmiStopPointRange) return mask & ~kHmiRefreshReplan;
  run(g_services.setStopPoint, 0, 0, 0);
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  return mask;
}

}  // namespace

TmqHmiEventServices& tmq_hmi_EventServices() { return g_services; }
void tmq_hmi_ResetEventServices() {
  g_services = defaults();
  g_state = TmqHmiEventState{};
}
TmqHmiEventState& tmq_hmi_EventState() { return g_state; }

bool tmq_hmi_RoadQuestion(uint32_t doubt, TmqHmiQuestion* out) {
  *out = TmqHmiQuestion{};
  out->timeoutMs = kHmiQuestionMs;
  switch (doubt) {
    case 1:
      out->text = "您是否在高架桥上?";
      out->boxKind = 7;
      break;
    case 2:
      out->text = "您是否在高速路上?";
      out->boxKind = 7;
      break;
    case 3:
    case 4:
      out->text = "您是在主道还是辅道上?";
      out->boxKind = 6;
      break;
    default:
      return false;  // no question is known for the other codes
  }
  // The time-out answers yes: the default button is the yes button.
  if (doubt == 4) {
    out->first = tmq_hmi_OnRoadAnswerNo;
    out->second = tmq_hmi_OnRoadAnswerYes;
    out->defaultButton = 2;
  } else {
    out->first = tmq_hmi_OnRoadAnswerYes;
    out->second = tmq_hmi_OnRoadAnswerNo;
    out->defaultButton = 1;
  }
  return true;
}

void tmq_hmi_OnRoadAnswerYes() {
  run(g_services.goBack);
  if (g_services.replanStep) g_services.replanStep(1, 0, 1);
}

void tmq_hmi_OnRoadAnswerNo() {
  run(g_services.goBack);
  if (g_services.replanStep) g_services.replanStep(0, 0, 1);
}

int tmq_hmi_HandlePositionEvent() {
  char page[33];
  if (page_name(page) <= 0 || ask(g_services.positionPaused)) return 0;
  int mask = tmq_ui_GetPageRefreshMask(page);
  if (ask(g_services.dayNightSelector) == 3 && !g_state.dayNightStarted) {
    run(g_services.startDayNightTimer);
    g_state.dayNightStarted = 1;
  }
  run(g_services.copyPluginState);
  if (ask(g_services.commandBusy) == 1 || mask == 0) return 0;

  TmqHmiFix fix{};
  if (!g_services.fix || !g_services.fix(&fix)) fix = TmqHmiFix{};
  if (first_fix_duties(fix, page)) return 0;

  const uint32_t status = g_services.locationUpdate ? g_services.locationUpdate() : 0;
  // The map pages' overlays draw from the HMI's copy of the guidance state.
  tmq_hmi_RefreshGuideCopy();
  if (ask(g_services.guideRefreshAllowed) && (std::strcmp(page, "A1") != 0 || ask(g_services.fmFeature))) {
    run(g_services.refreshGuide);
    run(g_services.playVoice);
  }
  count_valid_fixes(fix, page);
  mask = stop_detection(mask);
  if (fix.valid && fix.date > g_state.tripDate) {
    g_state.tripDate = fix.date;
    run(g_services.tripDate, fix.date);
    tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  }

  if ((status & hmi_fix_status::kReroute) && (mask & kHmiRefreshReplan)) {
    if (g_services.pluginReplanHook && g_services.pluginReplanHook(page, mask, status) == 0) return 0;
    const uint32_t doubt = (status >> hmi_fix_status::kDoubtShift) & hmi_fix_status::kDoubtMask;
    TmqHmiQuestion question;
    if ((mask & kHmiRefreshRoadQuestions) && tmq_hmi_RoadQuestion(doubt, &question)) {
      tmq_ui_PlayPromptText(question.text, 0);
      run(g_services.askQuestion, question);
      g_state.questionShown = 1;
      run(g_services.redraw, 0);
      return 0;
    }
    const int askMode = (mask & kHmiRefreshRedraw) && std::strcmp(page, "M3") != 0 ? 2 : 0;
    if (g_services.replanStep) g_services.replanStep(0, 1, askMode);
    return 0;
  }
  if (ask(g_services.fmFeature)) {
    if (ask(g_services.fmFollowsVehicle)) run(g_services.setFmDistrict);
  } else if (mask & kHmiRefreshRedraw) {
    run(g_services.redraw, 1);
  }
  return 0;
}

int tmq_hmi_OnTimerTick() {
  char page[33];
  page_name(page);
  run(g_services.pageB1Tick);
  if (std::strcmp(page, "M3") == 0 && ask(g_services.satelliteClockOn)) {
    run(g_services.redraw, 1);
    if (++g_state.satSecond >= 60) {
      g_state.satSecond = 0;
      if (++g_state.satMinute >= 60) {
        g_state.satMinute = 0;
        if (++g_state.satHour >= 24) g_state.satHour = 0;
      }
    }
  }
  if (tmq_ui_ClockMinuteChanged(page)) run(g_services.redraw, 1);
  if (tmq_hmi_Params().pending) tmq_hmi_OnParamTimer(page);
  run(g_services.accumulateTravel, static_cast<const char*>(page));
  const int mode = g_services.statusExportMode ? g_services.statusExportMode() : 0;
  const int weight = g_services.tickWeight ? g_services.tickWeight() : 1;
  if (tmq_hmi_StatusCycleDue(mode, weight, &g_state.statusCounter)) tmq_hmi_CollectStatus();
  return 0;
}
