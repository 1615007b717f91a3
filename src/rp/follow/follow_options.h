// Route options as pages set them: the 20-byte record turned into guidance
// parameters, the view switches, ring references of road names and the
// guidance options with slots of their own.
#pragma once

#include <cstdint>

#include "rp/module/route_options.h"

struct TmqHcFollowState;

// Bits of the options record that route following reads itself.
namespace route_option {
inline constexpr uint32_t kTraffic = 1u << 28;
inline constexpr uint32_t kCamerasFirst = 1u << 29;
inline constexpr uint32_t kRestrictions = 1u << 30;
inline constexpr uint32_t kPromptTrafficAtStart = 1u << 7;  // optPrompt
// Walking checks in optPrompt and optWalk.
inline constexpr int kWindowShift = 9;         // half width in degrees, 8 bits
inline constexpr int kWalkDistanceShift = 17;  // metres, 8 bits
inline constexpr int kWalkSecondsShift = 25;   // seconds, 7 bits
inline uint32_t window_half_width(const TmqRouteOptions& o) { return (o.optPrompt >> kWindowShift) & 0xFF; }
inline uint32_t walk_distance(const TmqRouteOptions& o) { return (o.optPrompt >> kWalkDistanceShift) & 0xFF; }
inline uint32_t walk_seconds(const TmqRouteOptions& o) { return (o.optPrompt >> kWalkSecondsShift) & 0x7F; }
inline uint32_t walk_start_limit(const TmqRouteOptions& o) { return o.optWalk & 0xFF; }
}  // namespace route_option

// Fills `options` with the start-up record.
void tmq_hc_rp_DefaultOptions(TmqRouteOptions* options);
// Slot 7: 0, 22 null dst, 33 without the module.
int32_t tmq_hc_rp_GetOptions(TmqRouteOptions* dst);
// Slot 8: stores a changed record (the next driver run rebuilds), sets the
// guidance parameters and, for a record other than the module's own,
// rebuilds the guidance objects. 0, 22, 33.
int32_t tmq_hc_rp_SetOptions(const TmqRouteOptions* options);
// Slots 13 and 14: the three view switches (bits 0-2).
int32_t tmq_hc_rp_SetViewSwitches(const uint32_t* bits);
int32_t tmq_hc_rp_GetViewSwitches(uint32_t* bits);
// Slot 29: road names per object carry ring references.
int32_t tmq_hc_rp_SetRingReferences(int32_t on);
// Slot 41: 0-3 and 6 guidance parameters 423, 4, 424, 425 and 427 (under the
// route-record lock, the setter's result); 4 and 5 the planning switches; -1
// for any other.
int32_t tmq_hc_rp_SetGuideOption(int32_t which, intptr_t value);
// Slot 42.
int32_t tmq_hc_rp_Unsupported();
