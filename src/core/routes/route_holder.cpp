/*
 * Forwards each held-route read to one registered callback and caches no result.
 */
#include "core/routes/route_holder.h"

namespace {

TmqRouteHolderSourceFn g_holderSource = nullptr;

}  // namespace

// Passing null detaches the source; reads then return null.
void tmq_hc_SetRouteHolderSource(TmqRouteHolderSourceFn source) { g_holderSource = source; }

const TmqRouteHolderView* tmq_hc_GetHeldRoute() { return g_holderSource != nullptr ? g_holderSource() : nullptr; }
