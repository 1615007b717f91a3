// Route sets: several routes of different kinds for the same plan points,
// each exported into a route-scheme record, and the choice of one of them.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"

// Stores the engine's route as scheme record `index` with its kind: 1 stored,
// 0 when the record or its buffer cannot hold it.
int32_t tmq_hc_rp_StoreScheme(TmqHcRpState* state, int32_t index, uint32_t kind);
// Whether the held set answers the current request (same request digest and a
// valid record): true with the route count set.
bool tmq_hc_rp_SetCacheHit(TmqHcRpState* state);

// The set of a type-set entry; the fixed set of kinds 1, 2, 16 and 8.
int32_t tmq_hc_rp_RunTypeSet(TmqHcRpState* state);
int32_t tmq_hc_rp_RunFixedSet(TmqHcRpState* state);

int32_t tmq_hc_rp_ChooseAlternative(int32_t code);                      // slot 79
int32_t tmq_hc_rp_SetTypeSets(const TmqTypeSet* table, int16_t count);  // slot 80
// Makes held scheme `index` the engine's route and sets the current route's
// label: taken from the record when alternatives were planned, else cleared.
// 0; -1 none held there.
int32_t tmq_hc_rp_SelectScheme(TmqHcRpState* state, int32_t index);
// The label of held route i (from 1) or of the current route (-1): its name
// (20 characters), value and label bits (each out may be null). 0; -3 none.
int32_t tmq_hc_rp_GetHeldRouteLabel(int32_t i, char16_t* name, int32_t* value, uint32_t* bits);  // slot 112
