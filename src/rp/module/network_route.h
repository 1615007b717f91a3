// The planned route as the road network reads it: the route module offers its
// held route through the road network's route service, so positioning and the
// road-network queries see the route's links and legs.
#pragma once

struct TmqRouteStore;

// Installs the service over `store` (kept by address); null removes it.
void tmq_hc_rp_OfferRouteToNetwork(const TmqRouteStore* store);
// The route changed: the service's records are built again on their next read.
void tmq_hc_rp_NetworkRouteChanged();
