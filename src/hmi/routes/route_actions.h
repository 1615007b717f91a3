// The external commands that plan: navigating to an often-used place or a
// history point, the return trip, cancelling guidance and re-planning with
// another route preference.
#pragma once

#include "hmi/routes/route_services.h"

// Types 1-5, often-used item 0..4: 1 planned, 0 empty, -1 planning failed
// (the error was shown).
int tmq_hmi_ExtGoOftenUsed(int item);
// Type 73, often-used item n + 2: 1 planned, 0 empty or failed.
int tmq_hmi_ExtGoListedPlace(int n);
// Type 74: history point n; 1 planned, 0 empty or failed.
int tmq_hmi_ExtGoHistoryPoint(int n);
// Type 20: the plan and the route are cleared.
int tmq_hmi_ExtCancelNavigation();
// Types 36-39: the present points planned with preference p; 0 or 126
// planned, else the planner's message number (the error was shown).
int tmq_hmi_ExtReplanPreference(int preference);
// Type 40, the route choice committed on the page it was made on: on the
// overview B04 (page 1) the route of the mode chosen there, on the route
// choice B03 (page 2) the first mode's route becomes the route; on any page
// the main window is then closed. 1.
inline constexpr int kHmiChoiceOtherPage = 0;
inline constexpr int kHmiChoiceOverviewPage = 1;
inline constexpr int kHmiChoiceRoutePage = 2;
inline constexpr int kHmiChoiceFirstMode = 1;
int tmq_hmi_ExtCommitRouteChoice(int page);
// Types 65-67: the location code planned as the destination (kind 0), or
// with a route, added as a via point (1) or an avoid point (2). 1 planned; 0
// for a code that does not decode, no route, or a failed run (the error was
// shown).
int tmq_hmi_ExtNavigateZcode(const char* code, int kind);
// The often-used place `item` as a plan point; false when it is empty or unset.
bool tmq_hmi_ReadOftenUsedPlace(int item, TmqPlanPoint* place);
// The message of a planning error in a box, then the plan cleared of its
// destination, avoid and via points.
void tmq_hmi_ShowPlanError(int message);

// Puts these actions into the command services, and the re-plan step into
// the position event's.
void tmq_hmi_JoinRouteActions();
