// The core's wiring of the shared utilities, the resource layer, the porting
// layer and the picture service: what the core hands them (memory, files,
// locked inflation, the clock, the global context) and what it calls of them
// (text conversion, the pinyin table, the porting layer's start and release).
#pragma once

struct TmqContext;
struct TmqModuleHooks;

// At core initialisation: the resource layer takes the platform service
// table's memory, file and locked-inflation operations, the picture service
// is published on the context (registry id 27) once tmq_pic_Init has run, and
// the shared utilities' time stamps follow the table's clock.
void tmq_hc_ConnectSharedServices(TmqContext* context);
// At core release: the resource layer returns to its own defaults (blocks
// handed out before still go back to the free that made them); the utilities'
// time stamps follow the platform clock directly.
void tmq_hc_DisconnectSharedServices(TmqContext* context);

// The core hooks served by these modules: text conversion, the pinyin load,
// the porting layer's start and release.
void tmq_hc_FillSharedHooks(TmqModuleHooks* hooks);
