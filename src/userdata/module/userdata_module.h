// The user-data module's part of engine creation and shutdown: the stores
// that exist are set up from the creation parameters, loaded after the
// engine is created, and released at shutdown.
#pragma once

#include "core/engine_creation.h"

struct TmqModuleHooks;

// The route-scheme store's capacity among the creation parameters.
int16_t tmq_ud_SchemeCapacity(const TmqCreateParams* params);
int tmq_ud_StoresSetup(TmqContext* context, const TmqCreateParams* params);
void tmq_ud_StoresLoad(TmqContext* context);
void tmq_ud_StoresRelease(TmqContext* context);
// Writes what the stores hold unwritten, as the release would, and keeps them.
void tmq_ud_StoresFlush();
