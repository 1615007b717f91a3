// Lookups in the pronunciation table "NAVIPRON" and the coordinate table
// "NAVICOOR" of the data root, each opened read-only on first use.
#pragma once

#include <cstdint>

int tmq_dal_lookup_pron(int32_t key1, int32_t key2, void* buffer, int32_t* size);
int tmq_dal_lookup_coor(int32_t key, int32_t* value1, int32_t* value2);
void tmq_dal_close_aux_tables();
