// Routes of an online answer taken into the held set: each received route's
// data file in the catalogue becomes one route-scheme record, and the set is
// held only when every received route made it in (the routes held before
// stay otherwise). The online plan from a caller's parameter block (slot 103)
// ends here when it asks for a route set.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"
#include "rp/module/online_plan.h"

// Catalogue key of an online route descriptor: its kind, flag word and kind
// mask, and bits 1-2 of word 52 as the backup kind.
uint32_t tmq_hc_rp_DescriptorCatalogKey(const uint8_t* descriptor);

// Which received routes an import takes (slot 103): the vehicle kind the
// descriptor's kind mask must equal or share a bit with, flag bit 4 equal to
// `option10`, and for the first route the requested kind.
struct TmqOnlineImportFilter {
  uint32_t vehicleKind = 0;
  bool option10 = false;
  uint32_t kind = 0;
};

// Imports the received routes into the scheme records: 0 with the route
// count set and the engine's route cleared; 80 when fewer routes were taken
// than received (the earlier held set and its count come back); 22 no state.
int32_t tmq_hc_rp_ImportOnlineRoutes(TmqHcRpState* state, const TmqOnlineImportFilter* filter);

// Makes received route `index` the current route's kind and label: the
// request's kind from its descriptor and the route rebuilt from the
// catalogue. 0; the catalogue's status; -1 no descriptor there.
int32_t tmq_hc_rp_SelectOnlineRoute(TmqHcRpState* state, int32_t index);

// Slot 103: an online plan from the caller's block; `b` at least 1.
int32_t tmq_hc_rp_PlanOnline(const TmqOnlineParams* params, int32_t a, int32_t b);
