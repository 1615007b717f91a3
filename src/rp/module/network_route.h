// The planned route as the road network reads it: the route module offers its
// held route through the road network's route service, so positioning, guidance
// and the road-network queries see the route's links and legs, the vehicle's
// place and the expansions of the route's links (kept until the route changes)
// that tell which of two passes over one link the vehicle is on.
#pragma once

#include "util/geo_types.h"

struct TmqRouteStore;

// Where the vehicle is: 0 and the point, or -1 when it is not known.
using TmqNetworkPositionFn = int (*)(TmqMapPoint* out);

// Installs the service over `store` (kept by address); null removes it. The
// vehicle's place comes from `position`, by default from positioning's
// matched position.
void tmq_hc_rp_OfferRouteToNetwork(const TmqRouteStore* store, TmqNetworkPositionFn position = nullptr);
// The route changed: the service's records are built again on their next read.
void tmq_hc_rp_NetworkRouteChanged();
