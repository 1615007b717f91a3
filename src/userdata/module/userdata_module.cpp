// The user-data module's hooks of engine creation and shutdown.
#include "userdata/module/userdata_module.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/api_tables.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "platform/file.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/avoid/avoided_roads.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_file_api.h"
#include "userdata/history/his_position_store.h"
#include "userdata/itinerary/itinerary_store.h"
#include "userdata/often/often_used.h"
#include "userdata/route/online_routes.h"
#include "userdata/route/scheme_store.h"
#include "userdata/track/his_track_store.h"
#include "userdata/ud_status.h"

int16_t tmq_ud_SchemeCapacity(const TmqCreateParams* params) {
  // Count C of the creation parameters (20 by default) sizes the route schemes.
  return params != nullptr ? params->countC : 0;
}

namespace {

// The address book's, the history tracks' and the history positions' work
// buffers, laid out at creation.
std::vector<uint8_t> g_addressBookArea;
std::vector<uint8_t> g_hisTrackArea;
std::vector<uint64_t> g_hisPosArea;
std::vector<uint64_t> g_cameraArea;

void setup_his_positions(const TmqCreateParams* params) {
  TmqHisPosState* state = tmq_ud_hispos_GetState();
  const uint32_t size = tmq_ud_hispos_SetupList(state, nullptr, params);
  g_hisPosArea.assign((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
  if (size != 0) tmq_ud_hispos_SetupList(state, g_hisPosArea.data(), params);
}

void setup_his_tracks(const TmqCreateParams* params) {
  TmqHisTrackState* state = tmq_ud_track_GetState();
  g_hisTrackArea.assign(tmq_ud_track_SetupList(state, nullptr, params), 0);
  if (!g_hisTrackArea.empty()) tmq_ud_track_SetupList(state, g_hisTrackArea.data(), params);
}

void setup_user_cameras(const TmqCreateParams* params) {
  TmqUserCameraState* state = tmq_ud_cam_GetState();
  const uint32_t size = tmq_ud_cam_SetupList(state, nullptr, params);
  g_cameraArea.assign((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
  if (size != 0) tmq_ud_cam_SetupList(state, g_cameraArea.data(), params);
}

int setup_address_book(const TmqCreateParams* params) {
  TmqAddressBookParams p;
  if (params != nullptr) {
    // Entry capacity; counts C and D give the categories and categories per entry.
    p.entryCapacity = params->addressBookCapacity;
    p.categoryCapacity = params->countC;
    p.categoriesPerEntry = params->countD;
  }
  const int32_t size = tmq_ud_addr_SetupList(nullptr, nullptr, &p);
  g_addressBookArea.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
  return tmq_ud_addr_SetupList(tmq_ud_addr_GetState(), g_addressBookArea.data(), &p);
}

}  // namespace

int tmq_ud_StoresSetup(TmqContext*, const TmqCreateParams* params) {
  // In the catalogue mode itinerary kind 0 takes the route schemes' file
  // over: the route-scheme store then stays without capacity.
  const bool catalogue = params != nullptr && (params->createFlags & TMQ_CF_CATALOG_MODE) != 0;
  tmq_ud_rs_Setup(catalogue && params->itineraryCapacity[0] > 0 ? int16_t{0} : tmq_ud_SchemeCapacity(params));
  setup_address_book(params);
  setup_his_tracks(params);
  setup_his_positions(params);
  setup_user_cameras(params);
  tmq_ud_avoid_Setup(params != nullptr ? params->avoidRoadCapacity : 0);
  // The itineraries exist in the user-data catalogue mode only, each kind with
  // the capacity the creation parameters give it (0: no such kind). The size
  // classes size a read window this store does not need: it keeps its
  // records in memory.
  int16_t capacities[kItineraryKinds] = {};
  if (catalogue)
    for (int k = 0; k < kItineraryKinds; ++k) capacities[k] = params->itineraryCapacity[k] > 0 ? params->itineraryCapacity[k] : 0;
  tmq_ud_it_Setup(capacities);
  tmq_ud_often_Setup(params != nullptr ? params->oftenUsedCapacity : 0);
  return 0;
}

namespace {

// The online-route files of a user-data folder go to the catalogue while the
// core runs online (at creation, and when the folder changes).
void register_online_routes(const char* folder) {
  if (folder != nullptr) tmq_ud_rp_OpenOnlineRoutes(folder, strnlen(folder, TMQ_PATH_FIELD - 1), 0);
}

}  // namespace

void tmq_ud_StoresLoad(TmqContext* context) {
  // Copies a writer killed before its commit left beside the stores' files.
  if (const char* folder = tmq_ud_UserFolder(nullptr)) plat::remove_stale_temporaries(plat::to_host_path(folder).c_str());
  TmqCore* core = context != nullptr ? context->core : nullptr;
  if (core != nullptr && (core->flags & TMQ_CORE_ONLINE)) register_online_routes(tmq_ud_UserFolder(nullptr));
  tmq_ud_SetFolderChangedHook(register_online_routes);
  // The frequent places load before the address book, whose older file may
  // carry frequent places for them.
  tmq_ud_often_Load();
  tmq_ud_addr_Load();
  if (!g_hisTrackArea.empty()) tmq_ud_track_Load();
  if (!g_hisPosArea.empty()) tmq_ud_hispos_Load();
  if (!g_cameraArea.empty()) tmq_ud_cam_Load();
  tmq_ud_rs_Load();
  tmq_ud_avoid_Load();
  tmq_ud_it_Load();
}

namespace {

// The stores that keep changes in memory until their next write.
void write_pending() {
  if (!g_hisTrackArea.empty()) tmq_ud_track_WriteFile(tmq_ud_track_GetState(), nullptr);
  if (!g_hisPosArea.empty()) tmq_ud_hispos_WriteFile(tmq_ud_hispos_GetState(), nullptr);
  if (!g_cameraArea.empty()) tmq_ud_cam_WriteFile();
}

}  // namespace

void tmq_ud_StoresFlush() {
  // Each write does nothing when its store has nothing unwritten.
  tmq_ud_addr_Save();
  write_pending();
}

void tmq_ud_StoresRelease(TmqContext*) {
  tmq_ud_SetFolderChangedHook(nullptr);
  tmq_ud_rs_Release();
  tmq_ud_addr_Release();
  std::vector<uint8_t>().swap(g_addressBookArea);
  write_pending();
  if (!g_hisTrackArea.empty()) {
    tmq_ud_track_Release(tmq_ud_track_GetState());
    std::vector<uint8_t>().swap(g_hisTrackArea);
  }
  if (!g_hisPosArea.empty()) {
    tmq_ud_hispos_Release(tmq_ud_hispos_GetState());
    std::vector<uint64_t>().swap(g_hisPosArea);
  }
  if (!g_cameraArea.empty()) {
    tmq_ud_cam_Release(tmq_ud_cam_GetState());
    std::vector<uint64_t>().swap(g_cameraArea);
  }
  tmq_ud_avoid_Release();
  tmq_ud_it_Release();
  tmq_ud_often_Release();
  tmq_ud_ResetFileSlots();
}

namespace {

int address_map_point(int32_t index, int32_t point[2]) {
  TmqAddressEntry entry;
  const int r = tmq_ud_addr_GetEntry(index, &entry);
  if (r != kUdOk) return r;
  point[0] = entry.x;
  point[1] = entry.y;
  return kUdOk;
}

int track_info(int32_t index, uint32_t* flagsAndCount, const int32_t** points) {
  if (index < INT16_MIN || index > INT16_MAX) return kUdBadArgument;
  TmqHisTrackInfo info{};
  const int r = tmq_ud_track_GetInfoNoLock(static_cast<int16_t>(index), &info);
  if (r != kUdOk) return r;
  *flagsAndCount = info.flagsAndCount;
  static_assert(sizeof(TmqHisTrackPoint) == 2 * sizeof(int32_t), "track points are x, y pairs");
  *points = reinterpret_cast<const int32_t*>(info.points);
  return kUdOk;
}

}  // namespace

void tmq_ud_FillCoreHooks(TmqModuleHooks* h) {
  h->storesSetup = tmq_ud_StoresSetup;
  h->storesLoad = tmq_ud_StoresLoad;
  h->storesRelease = tmq_ud_StoresRelease;
  h->storesFlush = tmq_ud_StoresFlush;
  h->avoidedRoadsReset = [](int keep) { tmq_ud_avoid_Reset(keep); };
  h->avoidedRoadsFillPlan = [](void* request, int32_t maximum) {
    return tmq_ud_avoid_FillPlanRecords(static_cast<TmqRouteRequest*>(request), maximum);
  };
  h->avoidedRoadsApplyToPlan = [](const void* route, const void* request, int32_t first_pending) {
    tmq_ud_avoid_ApplyToPlan(static_cast<const TmqRouteStore*>(route), *static_cast<const TmqRouteRequest*>(request),
                             first_pending);
  };
  // The map view's address-book points and history tracks.
  h->storesFreeMapItems = tmq_ud_addr_FreeMapItems;
  h->storesPrepareMapItems = tmq_ud_addr_PrepareMapItems;
  h->storesBeginMapItems = tmq_ud_addr_BeginMapItems;
  h->storesMapPoint = address_map_point;
  h->storesAddMapItem = tmq_ud_addr_GetMapItem;
  h->storesTrackCurrent = [] { return static_cast<int32_t>(tmq_ud_track_GetCurrentIndex(1)); };
  h->storesTrackCount = [] { return static_cast<int32_t>(tmq_ud_track_GetCountNoLock()); };
  h->storesTrackInfo = track_info;
  h->storesDrawOftenUsed = tmq_ud_often_DrawOnMap;
  h->storesDrawAvoidedRoads = tmq_ud_avoid_Draw;
}

void tmq_ud_InstallAvoidRoadApi(TmqAvoidRoadApi* table, int flag) { tmq_ud_avoid_InstallApi(table, flag); }

void tmq_ud_InstallItineraryApi(TmqItineraryApi* table) { tmq_ud_it_InstallApi(table); }

void tmq_ud_InstallOftenUsedApi(TmqOftenUsedApi* table) { tmq_ud_often_InstallApi(table); }
