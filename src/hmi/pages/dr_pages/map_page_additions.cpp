// The map page "A1" of the head unit: the running speed, the steering wheel
// and the car state fed by the dead-reckoning sensors, drawn over the page's
// own drawing, and a button that cancels the navigation.
#include <cstdio>
#include <cstdlib>

#include "core/api_tables.h"
#include "core/context.h"
#include "hmi/pages/dr_pages/dr_page_access.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/dead_reckoning.h"
#include "plugin/plugin_access.h"

namespace {

// Zero-based indexes into the slot arrays of three interface tables. Each goes with the function
// type written at its slot_of call, so change an index and its type together.
constexpr int kRpSlotClearPoints = 4;
constexpr int kRpSlotDropRoute = 5;
constexpr int kRpSlotRouteHeld = 19;
constexpr int kRpSlotWriteParams = 37;
constexpr int kAvoidSlotCount = 6;
constexpr int kAvoidSlotClear = 9;
constexpr int kAvoidSlotSave = 10;
constexpr int kLocSlotMatchFlag = 15;
constexpr int kAllPoints = 255;

// With 72 pictures the ids run from 60740 to 61450 in steps of ten, just below the car-state ids.
constexpr uint32_t kSteeringFirst = 6074;  // picture ids / 10
constexpr int kSteeringPictures = 72;
constexpr uint32_t kCarUnknown = 61480, kCarTurning = 61490, kCarStraight = 61500, kCarReversing = 61510,
                   kCarLeft = 61520, kCarRight = 61530;
constexpr int16_t kDrivingReversing = 2;
constexpr int16_t kTurnLeft = 1, kTurnRight = 2;

// Hidden at every draw before the conditions are tested, so a widget whose condition has lapsed
// does not stay on screen.
const char* const kHidden[] = {"lblGrunningSpeed", "btnCancelNavi2", "imgSteeringWheel", "imgCarState",
                               "imgBGrunningSpeed"};

// A slot of the interface table registered under id, by the table's own type.
template <typename Table, typename Fn>
Fn slot_of(int id, size_t slot) {
  // Gives null for an unregistered table or a slot past its end, so callers test the result before
  // calling. The cast checks nothing: Fn must be the slot's real signature.
  auto* t = static_cast<Table*>(tmq_plugin_GetInterface(id));
  return t && slot < sizeof t->slot / sizeof t->slot[0] ? reinterpret_cast<Fn>(t->slot[slot]) : nullptr;
}

bool route_held() {
  auto held = slot_of<TmqHcRpApi, int (*)()>(TMQ_ID_HC_RP, kRpSlotRouteHeld);
  return held && held() > 0;
}

// Tests the lowest bit alone. A missing slot reads as false, which leaves the cancel button to
// route_held.
bool matched_off_road() {
  auto flag = slot_of<TmqHcLocApi, int (*)()>(TMQ_ID_LOC, kLocSlotMatchFlag);
  return flag && (flag() & 1) == 1;
}

TmqPageDescriptor g_keptA1{};  // page A1's own handlers

}  // namespace

// Keeps the page's descriptor before replacing two handlers in the copy; the rest go back as read.
// The page must still carry its own handlers here, because the replacements call the kept ones and
// would otherwise call themselves.
void tmq_plugin_WrapMapPage(TmqUiHandle page) {
  TmqPageDescriptor d{};
  tmq_ui_PageOps(page)->GetDescriptor(page, &d);
  g_keptA1 = d;
  d.OnInit = &tmq_plugin_BindCancelButton;
  d.OnBeforeDraw = &tmq_plugin_SpeedPageHandler;
  tmq_ui_PageOps(page)->SetDescriptor(page, &d);
}

// Rounds to the nearest of 72 steps of 5 degrees, counted down from 90. Angle 90 gives step 0,
// picture 60740; angle 0 gives 90, then 18.5 cut to 18, picture 60920. Angle 91 gives 359 and step
// 72, which the modulo wraps back to 0.
uint32_t tmq_plugin_SteeringPicture(int16_t angle) {
  const int k = static_cast<int>(((std::abs(450 - angle) % 360) + 2.5) * 0.2);
  return (static_cast<uint32_t>(k % kSteeringPictures) + kSteeringFirst) * 10;
}

// The order of the tests decides: driving 2 with turn 1 gives the reversing picture, not the left
// one. Turn and third both at -1 win over everything, reversing included.
uint32_t tmq_plugin_CarStatePicture(int16_t driving, int16_t turn, int16_t third) {
  if (turn == -1 && third == -1) return kCarUnknown;
  if (driving == kDrivingReversing) return kCarReversing;
  if (turn == kTurnLeft) return kCarLeft;
  if (turn == kTurnRight) return kCarRight;
  if (third == 1 || third == 2) return kCarTurning;
  return kCarStraight;
}

std::u16string tmq_plugin_SpeedText(int32_t metresPerHour) {
  // Whole kilometres, cut towards zero and without sign: -35900 gives 35.
  const int kmh = std::abs(static_cast<int16_t>(metresPerHour / 1000));
  char text[16];
  std::snprintf(text, sizeof text, "%dkm/h", kmh);
  std::u16string out;
  for (const char* c = text; *c; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

void tmq_plugin_BindCancelButton(TmqUiHandle page) {
  if (g_keptA1.OnInit) g_keptA1.OnInit(page);
  drp::BindWidget(kDrIdCancelNavi, page, "btnCancelNavi2", &tmq_plugin_OnCancelNavi, 1, 1);
}

int32_t tmq_plugin_SpeedPageHandler(TmqUiHandle page) {
  // The page's own drawing comes first, and its result is returned on both paths below.
  const int32_t own = g_keptA1.OnBeforeDraw ? g_keptA1.OnBeforeDraw(page) : 0;
  for (const char* name : kHidden) drp::Show(drp::Widget(page, name), false);
  // Decided before the sensor test, so the button can show without dead reckoning.
  if (route_held() && !matched_off_road()) drp::Show(drp::Widget(page, "btnCancelNavi2"), true);
  const TmqLocFixStatus d = tmq_plugin_DrDisplay();
  if (!tmq_plugin_IsDrActive() || d.source < 1) return own;
  if (!drp::Visible(drp::Widget(page, "btnTheParkingLot"))) {
    drp::SetImages(0, "imgSteeringWheel", tmq_plugin_SteeringPicture(d.heading));
    drp::Show(drp::Widget(page, "imgSteeringWheel"), true);
  }
  drp::SetImages(0, "imgCarState", tmq_plugin_CarStatePicture(d.motion, d.turn, d.sensor_class));
  drp::Show(drp::Widget(page, "imgCarState"), true);
  const std::u16string speed = tmq_plugin_SpeedText(d.speed);
  TmqUiHandle label = drp::Widget(page, "lblGrunningSpeed");
  drp::SetText(label, speed.c_str());
  drp::Show(label, true);
  drp::Show(drp::Widget(page, "imgBGrunningSpeed"), true);
  return own;
}

// Each step is skipped when its slot is missing, so one absent interface does not stop the others.
int32_t tmq_plugin_OnCancelNavi(TmqUiHandle) {
  if (auto clear = slot_of<TmqHcRpApi, int (*)(int)>(TMQ_ID_HC_RP, kRpSlotClearPoints)) clear(kAllPoints);
  auto count = slot_of<TmqAvoidRoadApi, int (*)()>(TMQ_ID_AVOID_ROAD, kAvoidSlotCount);
  if (count && count() > 0) {
    if (auto clear = slot_of<TmqAvoidRoadApi, int (*)(int)>(TMQ_ID_AVOID_ROAD, kAvoidSlotClear)) clear(-1);
    if (auto save = slot_of<TmqAvoidRoadApi, int (*)()>(TMQ_ID_AVOID_ROAD, kAvoidSlotSave)) save();
  }
  if (auto drop = slot_of<TmqHcRpApi, int (*)()>(TMQ_ID_HC_RP, kRpSlotDropRoute)) drop();
  if (auto write = slot_of<TmqHcRpApi, int (*)()>(TMQ_ID_HC_RP, kRpSlotWriteParams)) write();
  // Registration returns 0 on failure, and then nothing is posted. Programs that register the same
  // text get the same message number; posting does not wait for them.
  if (const plat::UINT message = plat::RegisterWindowMessage(u"NAVI_PLAN_ROAD_END"))
    plat::PostMessage(plat::HWND_BROADCAST, message, 0, 0);
  return -1;
}
