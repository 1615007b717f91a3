// The global context and the interface registry.
#include "core/context.h"

#include <cstring>

#include "core/core_block.h"
#include "core/map_host_params.h"
#include "core/os_services.h"
#include "util/geometry.h"

namespace {
// Static data, so the load key can be read before any start-up code has run.
TmqContext g_context = {TMQ_CONTEXT_LOAD_KEY, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {}};
}  // namespace

TmqContext* tmq_hc_GetContext() { return &g_context; }

TmqEngine* tmq_hc_GetEngine() { return g_context.engine; }

TmqCore* tmq_hc_GetCore() { return g_context.core; }

// Works in two steps: ids held as context fields are answered first, even before the core exists,
// then those that live in the core block. Null can mean an unknown id, a missing core or a field
// not yet set.
void* tmq_hc_GetModule(TmqContext* context, uint32_t id) {
  if (!context) return nullptr;
  TmqCore* core = context->core;
  switch (id) {
    case TMQ_ID_HOST_APP: return context->hostApp;
    case TMQ_ID_PAGE_MANAGER: return context->pageManager;
    case TMQ_ID_PICTURE: return context->pictureApi;
    default: break;
  }
  // Embedded tables need the core; answering null without one is safer than
  // handing out an address inside a block that does not exist.
  if (!core) return nullptr;
  // These are addresses inside the core block, so they must not be used after the core is
  // released. They are non-null as soon as the core exists, even before an installer has filled
  // the table; test the slot, not just the table.
  switch (id) {
    case TMQ_ID_MAP: return &core->mapApi;
    case TMQ_ID_GL: return &core->glApi;
    case TMQ_ID_RP: return &core->rpApi;
    case TMQ_ID_LOC: return &core->locApi;
    case TMQ_ID_SIMDRIVE: return &core->simDriveApi;
    case TMQ_ID_HC_RP: return &core->hcRpApi;
    case TMQ_ID_POI: return &core->poiApi;
    case TMQ_ID_ADDRESS_BOOK: return &core->addressBookApi;
    case TMQ_ID_HIS_TRACK: return &core->hisTrackApi;
    case TMQ_ID_USER_CAMERA: return &core->userCameraApi;
    case TMQ_ID_TRAFFIC: return &core->trafficApi;
    case TMQ_ID_GESTURE: return &core->gestureApi;
    case TMQ_ID_UD_FILE: return &core->udFileApi;
    case TMQ_ID_HIS_POS: return &core->hisPosApi;
    case TMQ_ID_VOICE: return &core->voiceApi;
    case TMQ_ID_OFTEN_USED: return &core->oftenUsedApi;
    case TMQ_ID_PORT: return &core->portApi;
    case TMQ_ID_UTIL: return &core->utilApi;
    case TMQ_ID_GFX: return &core->gfxApi;
    case TMQ_ID_BASE: return &core->baseApi;
    case TMQ_ID_TASK: return &core->taskApi;
    case TMQ_ID_BUS: return &core->busApi;
    case TMQ_ID_AVOID_ROAD: return &core->avoidRoadApi;
    case TMQ_ID_DATA_SVC: return &core->dataSvcApi;
    case TMQ_ID_ITINERARY: return &core->itineraryApi;
    // Unlike the tables this is a pointer stored in the core, so it can be null while the core
    // exists.
    case TMQ_ID_OS_SERVICES: return core->osServices;
    default: return nullptr;  // 16, 22, 23 and above 31
  }
}

// Drops the engine, core and arena pointers without releasing what they point to; a test has to
// free those first.
void tmq_hc_ResetContextForTests() {
  std::memset(&g_context, 0, sizeof g_context);
  // The clearing above wiped the key as well, so it is put back to match the load state.
  g_context.loadKey = TMQ_CONTEXT_LOAD_KEY;
}

namespace {
// Kept outside the context, so resetting the context leaves the trace installed.
TmqInstallTraceFn g_installTrace = nullptr;
}  // namespace

// Set it before tmq_hc_InitApiTables runs; ids already passed are not reported again.
void tmq_hc_SetInstallTrace(TmqInstallTraceFn trace) { g_installTrace = trace; }

// Uses the variable named flag at the place of use, so it works only in a function that has one.
#define TMQ_TRACE(id) \
  if (g_installTrace) g_installTrace(id, flag)

// Fills the tables in the order in which the core block declares them, which is not the order of
// the ids: the trace reports 7, 20, 9, 4 and so on up to 30. The flag goes only to the installers
// that take one. A new table needs its trace line here and its case in tmq_hc_GetModule.
void tmq_hc_InitApiTables(TmqCore* core, int flag) {
  if (!core) return;
  TMQ_TRACE(7);
  tmq_ud_InstallAddressBookApi(&core->addressBookApi);        // 7
  TMQ_TRACE(20);
  tmq_hc_base_InstallApi(&core->baseApi, flag);               // 20
  TMQ_TRACE(9);
  tmq_ud_InstallUserCameraApi(&core->userCameraApi);          // 9
  TMQ_TRACE(4);
  tmq_sim_InstallApi(&core->simDriveApi, flag);               // 4
  TMQ_TRACE(11);
  tmq_ui_InstallGestureApi(&core->gestureApi);                // 11
  TMQ_TRACE(1);
  tmq_ui_InstallGlApi(&core->glApi, flag);                      // 1
  TMQ_TRACE(19);
  tmq_gfx_InstallApi(&core->gfxApi, flag);                    // 19
  TMQ_TRACE(2);
  tmq_hc_rp_InstallFollowApi(&core->rpApi, flag);             // 2
  TMQ_TRACE(13);
  tmq_ud_InstallHisPosApi(&core->hisPosApi);                  // 13
  TMQ_TRACE(8);
  tmq_ud_InstallHisTrackApi(&core->hisTrackApi);              // 8
  TMQ_TRACE(3);
  tmq_hc_loc_InstallApi(&core->locApi, flag);                 // 3
  TMQ_TRACE(0);
  tmq_hc_map_InstallApi(&core->mapApi, flag);                 // 0
  // Works on the table that the map installer has just handled, so it has to stay after it. It has
  // no trace line of its own, and id 0 is reported once for both calls.
  tmq_hc_InstallMapHostParams(&core->mapApi);                 // 0: the host record is the core's
  TMQ_TRACE(15);
  tmq_ud_InstallOftenUsedApi(&core->oftenUsedApi);            // 15
  TMQ_TRACE(17);
  tmq_port_InstallApi(&core->portApi, flag);                  // 17
  TMQ_TRACE(12);
  tmq_ud_InstallUdFileApi(&core->udFileApi, flag);            // 12
  TMQ_TRACE(6);
  tmq_hc_poi_InstallApi(&core->poiApi, flag);                 // 6
  TMQ_TRACE(5);
  tmq_hc_rp_InstallApi(&core->hcRpApi, flag);                 // 5
  TMQ_TRACE(21);
  tmq_hc_task_InstallApi(&core->taskApi, flag);               // 21
  TMQ_TRACE(10);
  tmq_hc_traffic_InstallApi(&core->trafficApi, flag);         // 10
  TMQ_TRACE(14);
  tmq_hc_voice_InstallApi(&core->voiceApi, flag);             // 14
  TMQ_TRACE(18);
  // Has to come before the DirectionCode assignment below, which would otherwise be open to being
  // overwritten by this installer. With flag 0 the slot keeps whatever the installer left there.
  tmq_hc_util_InstallApi(&core->utilApi, flag);               // 18
  // Slot 9, the direction code, is the core's road geometry.
  if (flag) core->utilApi.DirectionCode = tmq_geo_DirectionCode;
  TMQ_TRACE(24);
  tmq_bus_InstallApi(&core->busApi, flag);                    // 24
  TMQ_TRACE(28);
  tmq_ud_InstallAvoidRoadApi(&core->avoidRoadApi, flag);      // 28
  TMQ_TRACE(29);
  tmq_dal_InstallDataSvcApi(&core->dataSvcApi, flag);         // 29
  TMQ_TRACE(30);
  tmq_ud_InstallItineraryApi(&core->itineraryApi);            // 30
}
