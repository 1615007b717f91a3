// The module's traffic overlay: bound to the module state at start-up (its
// refresh interval, its reply buffers when the engine has online traffic, the
// core main window's timers) and released at shutdown; route drops and
// re-plans stop the query in flight and clear the route's segment styles.
#pragma once

#include <cstdint>

#include "core/port_api.h"
#include "rp/module/module_state.h"

// Binds the state's overlay: interval from `options` bits 14-25, reply
// buffers when the creation flags 0x4000000 and 0x4000 are both set, and the
// platform timers of the core's main window.
void tmq_hc_rp_AttachTraffic(TmqHcRpState* state);
// Sets the refresh interval in seconds (`options` bits 14-25, negative gives
// 0) and the overlay's copy, which the next refresh timer arms with; 0.
int32_t tmq_hc_rp_SetRefreshInterval(TmqHcRpState* state, intptr_t seconds);
// Stops both timers and the query in flight.
void tmq_hc_rp_DetachTraffic(TmqHcRpState* state);
// Cancels the query in flight and clears the route's segment styles.
void tmq_hc_rp_StopRouteTraffic(TmqHcRpState* state);
// The route number the overlay queries: the current route's while no scheme
// is selected, else 0 (not an online route).
int32_t tmq_hc_rp_TrafficRouteNumber(const TmqHcRpState* state);
// The platform timer procedure of both overlay timers (ids 75897 and 75898):
// runs the matching step on the module state's overlay.
void tmq_hc_rp_TrafficTimerProc(TmqWnd window, uint32_t message, uintptr_t id, uint32_t time);

// Traffic routing: with it on, a plan weighs every link by the traffic
// provider's level of it and refuses the links it reports closed. On when the
// traffic module hands it over (its state word's planner bit) or the run's
// setting "config.traffic_route" is 1.
void tmq_hc_rp_SetTrafficRouting(bool on);
bool tmq_hc_rp_TrafficRouting();
// The planner's traffic words of a road-network cell from the provider's link
// levels: one word a link and one before them (unused), or none (success 0)
// when the provider has no levels for the cell or cannot be asked.
void tmq_hc_rp_FetchTrafficWords(void* context, int32_t cellId, const uint32_t** words, int32_t* count,
                                 int32_t* success);
