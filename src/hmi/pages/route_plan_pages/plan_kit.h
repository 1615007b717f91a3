// What the route-plan pages share: the state and services records, the
// settings bytes they read, the planning-result handling, the question about
// a start away from the vehicle, the pick request handed to the keyword
// search, the plan labels of R1 and R14 and the message boxes.
#pragma once

#include <cstdint>
#include <string>

#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/system_pages/page_kit.h"
#include "ui/controls.h"

namespace plan_page {

using namespace sys_page;

inline TmqRoutePlanPagesState& St() { return tmq_hmi_RoutePlanPagesState(); }
inline TmqRoutePlanPageServices& Svc() { return tmq_hmi_RoutePlanPageServices(); }
inline TmqRoutePlan& Plan() { return tmq_hmi_RoutePlan(); }

inline constexpr int32_t kIconStop = 16, kIconInfo = 32, kIconQuestion = 48;
inline constexpr int32_t kTextPlanFallback = 58, kTextClosure = 126, kTextClosureFailed = 146;
inline constexpr char16_t kUnsetText[] = u"未设定";
inline constexpr char16_t kDistantStart[] = u"出发地不是当前位置，是否切换后开始导航？";

// The settings bytes the pages read and write.
uint8_t Setting(int offset);
void SetSetting(int offset, uint8_t value);

// A box of one button that goes back.
inline void Note(int32_t icon, const char16_t* text) { NoteText(icon, text); }
// Event hook of the plug-in; the answer is not used.
void Event(int32_t event, int32_t value);


// The vehicle position (0 filled).
int32_t Vehicle(TmqPlanPoint* out);
// The vehicle position named after the nearest road or place (at most `most`).
TmqPlanPoint VehiclePlace(int32_t most);
// True when the last fix is valid and the vehicle lies 100 m or more (whole
// metres) from the point.
bool StartIsAway(const TmqPlanPoint& start);
// The route module's route exists (point count at least 1).
bool HasRoute();

// Before a new plan: the module's avoid and via lists cleared, the
// avoided-roads list handed over, the route dropped, the route parameters
// saved and the planning part of the run state cleared.
void PrepareNewPlan();

// Opens the keyword search with a pick request: who asks, the slot, the page
// on top as the page to come back to.
void OpenPick(int32_t kind, int32_t slot);
void ClearPick();

// The plan labels of R1 and R14 (pressed: the button whose label scrolls).
// With `startAddress` an empty start shows the vehicle's address.
void FillPlanLabels(const char* pressed, bool startAddress);
// The radio button of the mode checked.
void CheckMode(int32_t mode);
// The plan buttons' ids on R1 and R14, for the labels' press handling.
const char* PlanButtonAt(const TmqUiEvent* event);

// The list of the top page: set up, its child widgets.
void SetupList(int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle), TmqListSelectFn select, int32_t flag);
TmqUiHandle Child(TmqUiHandle row, const char* name);
void ChildText(TmqUiHandle row, const char* name, const char16_t* text);

// Back to the page of that name (with or without ".lay").
void BackTo(const char* page);
// The name of the page below the top page, without ".lay" ("" none).
std::string BelowTop();

}  // namespace plan_page
