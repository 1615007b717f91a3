// Prompts that belong to the route itself: the route-start sentence, the
// walking deviation and wrong-direction warnings, the next object's prompt
// with the side of the road the destination or waypoint lies on, and the
// prompt kind it is queued under.
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"

struct TmqGuideEngine;
struct TmqPhraseCode;
struct TmqPlanPoint;

// Phrase ids.
namespace route_phrase {
inline constexpr int32_t kWayWord = 20;
inline constexpr int32_t kLaneChange = 156;
inline constexpr int32_t kStart = 178;
inline constexpr int32_t kNameChange = 184;
inline constexpr int32_t kLaneSpecial = 234;
inline constexpr int32_t kStartFlagged = 318;
inline constexpr int32_t kLeftSide = 321;
inline constexpr int32_t kRightSide = 322;
inline constexpr int32_t kMayHaveLeftRoute = 353;
inline constexpr int32_t kWalkStart = 354;
inline constexpr int32_t kAlong = 355;
inline constexpr int32_t kTowards = 356;
inline constexpr int32_t kSetOff = 357;
inline constexpr int32_t kWrongDirection = 358;  // + direction code 1-8: the direction
}  // namespace route_phrase

// The kinds route prompts are queued under.
inline constexpr int kRoutePromptKind = 2;
inline constexpr int kPointPromptKind = 5;
inline constexpr int kNameChangePromptKind = 12;

// The driver's prompt step; `codes` is room for `capacity` phrase codes.
// With null `heads` only the route-start prompt is tried.
void tmq_hc_rp_FillPromptText(TmqHcFollowState* state, TmqGuideEngine* engine, const void* heads, TmqPhraseCode* codes,
                              int32_t capacity);
// The route-start prompt for the vehicle at (x, y).
void tmq_hc_rp_SpeakRouteStart(TmqGuideEngine* engine, TmqHcFollowState* state, int32_t x, int32_t y);
// Cancels a queued route-start prompt; with `allow` the start prompt may come
// again, else it stays silent.
void tmq_hc_rp_CancelRoutePromptsNow(int32_t allow);
// Re-arms the start prompt and speaks it at the matched position, or at a
// given point.
void tmq_hc_rp_RestartRouteStartPrompt(TmqGuideEngine* engine);
void tmq_hc_rp_RestartRouteStartPromptAtPoint(TmqGuideEngine* engine, int32_t x, int32_t y);
// 0 no side, 2 the next route point is the destination, 8 a waypoint; `side`
// (in -1) 1 left, 0 right; `point` the route point.
int32_t tmq_hc_rp_FindDestinationSide(TmqGuideEngine* engine, int16_t* side, TmqPlanPoint* point);
// The walking direction window test: 1 when `heading` (same convention as
// `bearing`) lies within bearing ± halfWidth, ends included, wrapped.
int32_t tmq_hc_rp_InDirectionWindow(int32_t bearing, int32_t halfWidth, int32_t heading);
