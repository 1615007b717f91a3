// Routes of the data catalogue: the route data file of a request's kind,
// named by its catalogue key, becomes the held route, and with it the file's
// block of route segment styles goes to the renderer. The catalogue loads
// its routes into the module's route store through the loader bound here.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"

// Loads the route of the request's kind from the catalogue: 0, or the
// catalogue's status (nothing changes then). The query of the old route's
// traffic stops; with styles the file's style block (or none) is installed.
int32_t tmq_hc_rp_LoadCatalogRoute(TmqHcRpState* state, const TmqRouteRequest& request, bool with_styles);
// The same for the data file a catalogue key names.
int32_t tmq_hc_rp_LoadCatalogKey(TmqHcRpState* state, uint32_t key, bool with_styles);
// The same with the styles.
int32_t tmq_hc_rp_ReloadCatalogRoute(TmqHcRpState* state, const TmqRouteRequest& request);
// The catalogue's route loader on the state's route store; unbound again at
// shutdown (only while the state is the bound one).
void tmq_hc_rp_BindCatalog(TmqHcRpState* state);
void tmq_hc_rp_UnbindCatalog(TmqHcRpState* state);

// The name (without its folder) of the data file that a request's route of
// catalogue kind `kind` comes from, into out (32 bytes with its terminator):
// 0, or -1 when the catalogue names no such file or the name does not fit.
int32_t tmq_hc_rp_GetDataFileName(const TmqRouteRequest& request, uint32_t kind, char out[32]);
// Backs the data file of the request's kind up into the user-data folder
// (backup true) or puts the backup back: 0 or the user data's status; -1
// when there is no data file name.
int32_t tmq_hc_rp_BackupDataFile(TmqHcRpState* state, bool backup);
