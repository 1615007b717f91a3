// Alternative routes: the first route of the kind is planned normally, its
// links then go into the request as link penalties weighted by their band
// along the route (heavy in the middle, none at the ends), and each further
// route is planned against the penalties of all routes before it. The search
// charges a penalised link its cost plus its band's weight times its cost,
// so a later route leaves the earlier ones where a fair detour exists. Routes
// that overlap a cheaper one too much, or are too long or too slow, are
// dropped (overlap by shared links or shared road names, or a long run on one
// named road of the single-road class); the rest are ordered by cost,
// labelled and named.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"

int32_t tmq_hc_rp_RunAlternatives(TmqHcRpState* state);

// Labels of the held routes (bit 0 less time, 1 shorter distance, 2 fewer
// traffic lights) and their display names.
void tmq_hc_rp_LabelRoutes(TmqHcRpState* state);
void tmq_hc_rp_NameRoutes(TmqHcRpState* state, bool uses_highway);
