// Around a planning run that is not simply planned anew: the re-plan step
// after the vehicle left its route or the driver answered a road-position
// question, the question to give up avoided roads that keep failing, the
// choice of the via point a new point replaces, and the confirmation of a
// point put on a special road with the label that tells where it went.
#pragma once

#include <cstdint>

#include "hmi/routes/route_services.h"

// Special road kinds of the confirmation.
inline constexpr int kHmiRoadHighway = 1;
inline constexpr int kHmiRoadBridge = 2;
inline constexpr int kHmiRoadElevated = 3;
inline constexpr int kHmiRoadSunken = 4;
inline constexpr int kHmiRoadTunnel = 5;
// Confirmation kinds.
inline constexpr int kHmiConfirmDestination = 1;
inline constexpr int kHmiConfirmVia = 2;
// Failed automatic re-plans before the give-up question.
inline constexpr int kHmiGiveUpAfter = 4;
// The set-on-road label timer.
inline constexpr int kHmiSetOnRoadTimer = 27;
inline constexpr int kHmiSetOnRoadMs = 5000;
// Radius of the special-road search around the map's centre.
inline constexpr int32_t kHmiSpecialRoadRadius = 50;
// Units a road-kind or point-kind name needs with its terminating 0.
inline constexpr int kHmiKindNameUnits = 5;

// `answer`: 1 yes or main road, 0 no or side road; `automatic` 1 from the
// position event; `ask` non-zero allows the busy text and the give-up question.
void tmq_hmi_ReplanStep(int answer, int automatic, int ask);
void tmq_hmi_OnGiveUpAvoidYes();
void tmq_hmi_OpenThroughPointChoice(const TmqPlanPoint* point, const char16_t* name);
// 0 when no question was needed, else the road kind (the question is shown).
int tmq_hmi_ConfirmSetPoint(int kind);
void tmq_hmi_OnSetOnRoadYes();
void tmq_hmi_OnSetOnRoadNo();
int tmq_hmi_IsPointConfirmed();
// The road kind's name into `out` (kHmiKindNameUnits units); `out`, or null
// when `out` is null.
char16_t* tmq_hmi_RoadKindName(int kind, char16_t* out);
void tmq_hmi_AfterSetOnRoad(int widgetId, const char* widgetName);
void tmq_hmi_ShowSetOnRoadLabel(int widgetId, const char* widgetName);
void tmq_hmi_SetOnRoadLabelVisible(int widgetId, const char* widgetName);
// Timer 27: hides the label.
void tmq_hmi_OnSetOnRoadTimer();
void tmq_hmi_ClearRoadQuestionArea();
