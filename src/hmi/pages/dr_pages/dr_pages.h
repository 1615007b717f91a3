// The dead-reckoning pages and the head unit's additions to engine pages.
//
// The pages run inside the head-unit plug-in, which reaches the engine only
// through the context handed to its Init: the page objects' own operation
// tables, the page manager, the all-pages table (HMI block 11) and the HMI
// service table (HMI block 7). When the page manager creates a page the
// plug-in replaces chosen handlers of it with wrappers that run the page's own
// handler and add the head unit's extras:
// - start page "W": the choice not to show it again, saved at once;
// - map page "A1": the running speed, steering wheel and car state fed by the
//   dead-reckoning sensors, and a cancel-navigation button;
// - menu page "M3": a gyroscope button that opens the dead-reckoning
//   information page "F1" (driving state, turn direction, learning progress,
//   and the clearing of the learned sensor parameters).
//
// One function here is the engine's: tmq_hmi_InstallDrPageServices fills the
// service slots the additions call.
#pragma once

#include <cstdint>
#include <string>

#include "ui/model.h"
#include "ui/pages.h"

// Slots of the HMI service table that the additions call.
inline constexpr int kDrServiceButtonImages = 20;   // (id, name, picture)
inline constexpr int kDrServiceWidgetEnabled = 23;  // (id, name, flag)
inline constexpr int kDrServiceBindWidget = 26;     // (id, page, name, click, visible, enabled)
inline constexpr int kDrServiceSaveParams = 30;     // (part bits)
inline constexpr int kDrServiceMessageBox = 33;     // (icon, owner, kind, title, text, focus, four handlers)

// Engine side: fills those slots of the HMI service table that are empty.
void tmq_hmi_InstallDrPageServices();

// ---- the plug-in side ----

// Entries of the all-pages table whose handlers the additions call.
inline constexpr int kDrEntryM3 = 51;
inline constexpr int kDrEntryW = 119;

// Widget ids given at binding.
enum : uint32_t {
  kDrIdAccept = 101,
  kDrIdNoPrompt = 103,
  kDrIdGyroscope = 117,
  kDrIdCancelNavi = 118,
  kDrIdReturn = 101,
  kDrIdExit = 102,
  kDrIdClearLearning = 109,
  kDrIdGps = 110,
};

// Page creation: (page name, page) -> 0. The name is compared exactly.
int tmq_plugin_HookConfirmPage(const char* name, TmqUiHandle page);
int tmq_plugin_HookMenuPages(const char* name, TmqUiHandle page);

// Page W.
void tmq_plugin_ConfirmPageHandler(TmqUiHandle page);
int32_t tmq_plugin_OnConfirmAccept(TmqUiHandle widget);

// Page A1: its own handlers kept, OnInit and OnBeforeDraw wrapped.
void tmq_plugin_WrapMapPage(TmqUiHandle page);
void tmq_plugin_BindCancelButton(TmqUiHandle page);
int32_t tmq_plugin_SpeedPageHandler(TmqUiHandle page);
int32_t tmq_plugin_OnCancelNavi(TmqUiHandle widget);
// The steering-wheel picture of a steering angle in degrees: one of 72
// pictures from 60740 in steps of 10.
uint32_t tmq_plugin_SteeringPicture(int16_t angle);
// The car-state picture of the driving state, turn direction and third state.
uint32_t tmq_plugin_CarStatePicture(int16_t driving, int16_t turn, int16_t third);
// "%dkm/h" of a speed in metres per hour (its absolute value).
std::u16string tmq_plugin_SpeedText(int32_t metresPerHour);

// Page M3.
void tmq_plugin_M3OnInit(TmqUiHandle page);
int32_t tmq_plugin_M3OnBeforeDraw(TmqUiHandle page);
int32_t tmq_plugin_OnGyroscopeButton(TmqUiHandle widget);
// The gyroscope button's rule: dead reckoning active, its state above 0 and
// both learned flags set.
bool tmq_plugin_GyroscopeUsable();

// The dead-reckoning information page "F1".
const char* tmq_plugin_DrPageLayout();
void tmq_plugin_InitDrPage(TmqUiHandle page);
int32_t tmq_plugin_DrInfoPage(TmqUiHandle page);
int32_t tmq_plugin_OnDrPageButton(TmqUiHandle widget);
// The page's descriptor of seven handlers.
const TmqPageDescriptor* tmq_plugin_DrPageDescriptor();
// The texts of the driving state and the turn direction.
const char16_t* tmq_plugin_DrivingText(int16_t driving);
const char16_t* tmq_plugin_TurnText(int16_t turn);

// The clearing question's text.
inline constexpr char16_t kDrClearQuestion[] =
    u"是否清除陀螺学习参数,如删除,陀螺将暂不能使用,需要重新学习,具体参见说明书。";
