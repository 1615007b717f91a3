// Interface tables embedded in the core block for modules whose typed tables
// are declared by the modules themselves. Each is a fixed array of slots; the
// module's own header gives the typed view of the same layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/util_api.h"

// A slot of a table whose operation types the owning module declares (the
// generic function-pointer type; callers cast it to the slot's real type).
using TmqProc = void (*)();

// Casts any function to a table slot.
template <typename F>
inline TmqProc tmq_AsProc(F* f) {
  return reinterpret_cast<TmqProc>(f);
}

namespace tmq_api {
// Puts a function into a slot of an interface table.
template <typename Table, typename F>
inline void put(Table* t, int slot, F* f) {
  t->slot[slot] = tmq_AsProc(f);
}
}  // namespace tmq_api

template <size_t N>
struct TmqProcTable {
  TmqProc slot[N];
};

// Map-view control module (id 0): slots 75 to 100 hold the module's host
// parameter record instead of operations: 26 callback words (104 bytes on the
// 32-bit unit), one slot each, so the record keeps the slots' positions.
inline constexpr int kTmqMapHostParamWords = 26;
struct TmqHcMapApi {
  TmqProc slot[75];
  TmqProc hostParams[kTmqMapHostParamWords];  // slots 75 to 100
  TmqProc slotHigh[23];                       // slots 101 to 123
};
static_assert(sizeof(TmqHcMapApi) == 124 * sizeof(TmqProc), "TmqHcMapApi has 124 slots");

struct TmqGlApi : TmqProcTable<22> {};           // id 1
// The GL message record of TmqGlApi's slots 18 and 19: text (GBK, may be
// null), the flag word (kind in bits 12 up, bit 0: the GL route overlay is
// not used for the frame) and three values, the first two the references of
// the overlay zoom; then the overlay zoom's three pitches and three scales.
struct TmqGlMessage {
  const char* text;
  uint32_t flags;
  int16_t value[3];
  int16_t pitch[3];
  int32_t scale[3];
};
struct TmqRpApi : TmqProcTable<55> {};           // id 2
struct TmqHcLocApi : TmqProcTable<36> {};        // id 3
struct TmqSimDriveApi : TmqProcTable<12> {};     // id 4
struct TmqHcRpApi : TmqProcTable<114> {};        // id 5
struct TmqHcPoiApi : TmqProcTable<94> {};        // id 6
struct TmqAddressBookApi : TmqProcTable<56> {};  // id 7
struct TmqHisTrackApi : TmqProcTable<32> {};     // id 8
struct TmqUserCameraApi : TmqProcTable<17> {};   // id 9
struct TmqHcTrafficApi : TmqProcTable<13> {};    // id 10
struct TmqGestureApi : TmqProcTable<1> {};       // id 11
struct TmqUdFileApi : TmqProcTable<9> {};        // id 12
struct TmqHisPosApi : TmqProcTable<26> {};       // id 13
struct TmqHcVoiceApi : TmqProcTable<37> {};      // id 14
struct TmqOftenUsedApi : TmqProcTable<20> {};    // id 15
// id 18, TmqHcUtilApi, is typed by the shared utilities (util/util_api.h);
// the core fills its slot 9.
static_assert(sizeof(TmqHcUtilApi) == 22 * sizeof(void*), "TmqHcUtilApi has 22 slots");
struct TmqGfxApi : TmqProcTable<66> {};          // id 19
struct TmqBusApi : TmqProcTable<31> {};          // id 24
struct TmqAvoidRoadApi : TmqProcTable<15> {};    // id 28
struct TmqDataSvcApi : TmqProcTable<19> {};      // id 29
struct TmqItineraryApi : TmqProcTable<20> {};    // id 30

// Installers, one per module, in the registry's installer order. flag 1 writes
// the direct operations; flag 0 overwrites the module's chosen slots with
// wrappers that hold the core lock (installers of ids 7, 8, 9, 11, 13, 15 and
// 30 take no flag and write their direct operations again).
void tmq_hc_map_InstallApi(TmqHcMapApi* table, int flag);
void tmq_ui_InstallGlApi(TmqGlApi* table, int flag);
// The GL message record the GL facade holds (slots 18 and 19 copy it out and
// in), for the map update to read and to clear bit 0 in place; null without
// the core.
TmqGlMessage* tmq_ui_GetGlMessageRecord(struct TmqCore* core);
// The GL facade's GL start, handed to start-up stage 17 (ui/gl.h).
int tmq_ui_CoreGlInit(intptr_t coreWord, int (*request)(void*), struct TmqContext* context, void* glRecord);
// The GL view the HMI sets up after the GL start (ui/gl.h): the GL
// configuration's depth option, its view byte and the GL surface memory in MB.
struct TmqGlViewSetup {
  uint8_t depthOption;
  uint8_t viewFlag;
  uint8_t surfaceMb;
  uint8_t buildingSource;  // 0: the 3-D city draws the buildings; 1-3 chosen by a run
};
int tmq_ui_SetupGlView(const TmqGlViewSetup* setup);
void tmq_hc_rp_InstallFollowApi(TmqRpApi* table, int flag);
void tmq_hc_loc_InstallApi(TmqHcLocApi* table, int flag);
void tmq_sim_InstallApi(TmqSimDriveApi* table, int flag);
void tmq_hc_rp_InstallApi(TmqHcRpApi* table, int flag);
void tmq_hc_poi_InstallApi(TmqHcPoiApi* table, int flag);
void tmq_ud_InstallAddressBookApi(TmqAddressBookApi* table);
void tmq_ud_InstallHisTrackApi(TmqHisTrackApi* table);
void tmq_ud_InstallUserCameraApi(TmqUserCameraApi* table);
void tmq_hc_traffic_InstallApi(TmqHcTrafficApi* table, int flag);
void tmq_ui_InstallGestureApi(TmqGestureApi* table);
void tmq_ud_InstallUdFileApi(TmqUdFileApi* table, int flag);
void tmq_ud_InstallHisPosApi(TmqHisPosApi* table);
void tmq_hc_voice_InstallApi(TmqHcVoiceApi* table, int flag);
void tmq_ud_InstallOftenUsedApi(TmqOftenUsedApi* table);
// (id 18: tmq_hc_util_InstallApi, util/util_api.h)
void tmq_gfx_InstallApi(TmqGfxApi* table, int flag);
void tmq_bus_InstallApi(TmqBusApi* table, int flag);
void tmq_ud_InstallAvoidRoadApi(TmqAvoidRoadApi* table, int flag);
void tmq_dal_InstallDataSvcApi(TmqDataSvcApi* table, int flag);
void tmq_ud_InstallItineraryApi(TmqItineraryApi* table);
