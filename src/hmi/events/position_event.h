// The two handlers that tie the pages to position and time: the position
// event the head unit's fix announcement runs, and the HMI timer tick every
// timer message of the main window runs.
#pragma once

#include <cstdint>

// Bits of the per-fix status word of the positioning update.
namespace hmi_fix_status {
inline constexpr uint32_t kReroute = 1u << 1;
inline constexpr int kDoubtShift = 2;
inline constexpr uint32_t kDoubtMask = 0x7;
}  // namespace hmi_fix_status

inline constexpr int kHmiFirstFixCount = 5;
inline constexpr int kHmiClockSetLimit = 5;
inline constexpr int kHmiQuestionMs = 10000;
inline constexpr int32_t kHmiStopSearchRadius = 300;
inline constexpr int32_t kHmiStopPointRange = 1000;
inline constexpr uint8_t kHmiStopRoadClass = 7;  // high nibble of the nearest road's class byte

struct TmqHmiFix {
  int valid;
  int32_t date;  // yyyymmdd
  uint16_t hour, minute, second;
};

struct TmqHmiQuestion {
  const char* text;
  int boxKind;
  void (*first)();
  void (*second)();
  int defaultButton;
  int timeoutMs;
};

// What the two handlers read and drive; a null word is skipped (a null
// reader answers 0).
struct TmqHmiEventServices {
  int (*topPageName)(char* buffer, int size);  // 0 without a page
  void (*redraw)(int full);
  int (*positionPaused)();
  int (*dayNightSelector)();
  void (*startDayNightTimer)();
  void (*copyPluginState)();  // run-state byte from the plug-in state, when the source selector allows
  int (*commandBusy)();       // the command state's 16-bit word is 1
  int (*fix)(TmqHmiFix* out);
  int (*clockFromFix)();   // configuration: set the system clock once
  int (*clockRepeated)();  // configuration: set the clock up to five times
  void (*dateReminders)(int32_t date);
  int (*setSystemTime)(const TmqHmiFix& fix);  // 1 set
  int (*closureRecheck)();                     // 1 ended the event (the question is shown)
  uint32_t (*locationUpdate)();
  int (*guideRefreshAllowed)();  // plan-result kind 0, start-up phase above 1
  int (*fmFeature)();
  void (*refreshGuide)();
  void (*playVoice)();
  int (*resumePromptDone)();
  void (*refreshReturnPoint)();
  void (*thematicStartup)();
  void (*keywordStartup)();
  // Stop detection.
  int (*nearestRoadClass)(int32_t radius, uint8_t* classByte);  // 1 found
  int (*vehicle)(int32_t* x, int32_t* y, double* speed, uint32_t* state);
  int (*stopPoint)(int32_t* x, int32_t* y);  // 1 stored
  void (*setStopPoint)(int set, int32_t x, int32_t y);
  int32_t (*distance)(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void (*tripDate)(int32_t date);                                        // to the route module
  int (*pluginReplanHook)(const char* page, int mask, uint32_t status);  // hook 21: 0 ends; -1 none
  void (*askQuestion)(const TmqHmiQuestion& question);
  int (*replanStep)(int onRoad, int force, int ask);
  int (*fmFollowsVehicle)();
  void (*setFmDistrict)();
  void (*goBack)();
  // Timer tick.
  void (*pageB1Tick)();
  int (*satelliteClockOn)();  // page M3's clock switch and its clock running
  void (*accumulateTravel)(const char* page);
  int (*statusExportMode)();
  int (*tickWeight)();
};
TmqHmiEventServices& tmq_hmi_EventServices();
void tmq_hmi_ResetEventServices();
// Joins the services that reach positioning, the map data, the clock, the
// route module and the settings record.
void tmq_hmi_JoinPositionServices();

// Kept between events.
struct TmqHmiEventState {
  int dayNightStarted;
  int systemTimeSet;
  int clockSetCount;
  int firstFixCount;
  int firstFixDone;
  int32_t tripDate;
  int questionShown;
  int satHour, satMinute, satSecond;
  int statusCounter;
};
TmqHmiEventState& tmq_hmi_EventState();

int tmq_hmi_HandlePositionEvent();
int tmq_hmi_OnTimerTick();
void tmq_hmi_OnRoadAnswerYes();
void tmq_hmi_OnRoadAnswerNo();
// The road-position question of a doubt code (1 to 4); false for another code.
bool tmq_hmi_RoadQuestion(uint32_t doubt, TmqHmiQuestion* out);
