// The map module's host parameter record, kept in the core (the map-view
// table's slots 75 to 100). The host hands it in before creation; once creation
// has begun (core flag TMQ_CORE_HOST_PARAMS_FIXED) it can no longer be replaced,
// and the map module takes its copy when it attaches at creation.
#pragma once

#include "core/api_tables.h"

struct TmqCore;

// Map-view table slot 101: copies the record into the core under the core lock
// unless creation has begun. 25 when the record's first word is empty (also for
// a null record), else 0.
int tmq_hc_SetMapHostParams(const TmqProc* record);
// Map-view table slot 102: copies the record out under the core lock. 22 for a
// null record, 33 without a core, else 0.
int tmq_hc_GetMapHostParams(TmqProc* record);
// Puts the two operations into the map-view table (after the module's installer).
void tmq_hc_InstallMapHostParams(TmqHcMapApi* table);
