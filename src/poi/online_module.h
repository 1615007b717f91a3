// What the POI module's rooms call of its online side: the online area made
// at start-up (two search request blocks, the point-query slots, the wait
// event and the online district table), the point queries, the category
// requests of list 2 and the online district table.
#pragma once

#include <cstdint>

#include "dal/aux_db.h"
#include "poi/module.h"
#include "poi/online_service.h"

// Status codes of the point queries (negated) and of the online area.
inline constexpr int32_t kTmqOnlineNothing = -2, kTmqOnlineServiceFailed = -3, kTmqOnlineTimedOut = -59,
                         kTmqOnlineNoSlot = -37, kTmqOnlineSwitchedOff = -33, kTmqOnlineNoService = -1,
                         kTmqOnlineNoOutput = -22;
inline constexpr int32_t kTmqOnlineSlots = 128;
// Option bit 5: no online point queries.
inline constexpr uint32_t kTmqPoiOptNoPointQueries = 1u << 5;
inline constexpr int kTmqPoiOptPageShift = 16;
inline constexpr uint32_t kTmqPoiOptPageMask = 0x1Fu;
// Host message of the online district table.
inline constexpr int kTmqPoiMsgDistricts = 8;

// Start-up and shutdown of the online area: 33 online search off, 3 no
// memory, -1 no event, else 0.
int tmq_poi_InitOnline();
void tmq_poi_ReleaseOnline();
// The online area exists (online search was on at start-up).
bool tmq_poi_OnlineReady();
// Online search on (option bit 2) with the area and a service.
bool tmq_poi_OnlineSearchOn();
// How long a waiting point query waits (ms).
void tmq_poi_SetOnlineWaitTimeout(uint32_t ms);
uint32_t tmq_poi_GetOnlineWaitTimeout();

// What a district point query (kind 1) writes into its output: the district
// and, when the answer names them, its province and city.
struct TmqPoiOnlinePlace {
  int32_t code = 0;
  int32_t level = 0;
  int32_t value = 0;
  char16_t name[32] = {};
  int32_t province_code = 0;
  char16_t province[32] = {};
  int32_t city_code = 0;
  char16_t city[32] = {};
};

// A point query. Callback mode: 0 taken (the callback gets the answer), or
// minus the service's error. Waiting mode: the answer (a distance, 0, -2
// nothing, -3 the service failed) or -59 timed out. -33 point queries off,
// -1 no service, -22 neither output nor callback, -37 every slot busy.
// radii: low 16 bits the name radius, high 16 bits the POI radius.
using TmqPoiPointCallback = void (*)(int32_t value, intptr_t user, const char16_t* name, int32_t code);
int32_t tmq_poi_PointQuery(int32_t kind, const TmqMapPoint* point, uint32_t radii, void* output, int32_t output_bytes,
                           TmqPoiPointCallback callback, intptr_t user);
int32_t tmq_poi_OnPointQuery(int32_t status, const TmqPoiOnlineReply* reply);
// What a point-query reply's data says: 0 with the place (and its name) when
// it names a district; else the nearest of its name, road and POI parts
// within the radii (the name, its distance), or -2 when none is.
int32_t tmq_poi_ReadPointReply(ByteSpan data, uint32_t radii, TmqPoiOnlinePlace* place, char16_t* name,
                               int32_t units);

// Category searches of list 2 (modes 6 and 9): the service's answer (non-zero)
// or -60 refused, or the preparation's status.
int32_t tmq_poi_OnlineCategoryRequest(const TmqPoiCategoryKey* key, const char16_t* keyword,
                                      const TmqMapPoint* point, int32_t value, int mode);
int32_t tmq_poi_OnOnlineCategory(int32_t status, const TmqPoiOnlineReply* reply);
// Along the route ahead (modes 7 and 10): the route's points from the route
// source, the vehicle's position; 0 without a route ahead, else as above.
int32_t tmq_poi_OnlineRouteCategoryRequest(const TmqPoiCategoryKey* key, const char16_t* keyword, int32_t value,
                                           int32_t ahead, int mode);
int32_t tmq_poi_OnOnlineRouteCategory(int32_t status, const TmqPoiOnlineReply* reply);
// Stops request 2: list-2 count 0, the block idle.
void tmq_poi_StopOnlineList2();
bool tmq_poi_OnlineList2Active();
// The page check of list 2: 37 the index is beyond the count; 60 the next
// page is asked for (the host hears when it arrives); 0 the result is there.
int tmq_poi_CheckOnlinePage2(int32_t index);
// The same for list 1 and request 1, and the online keyword search of
// list 1 (modes 1 and 5): the service's answer (non-zero), -60 refused.
int tmq_poi_CheckOnlinePage1(int32_t index);
bool tmq_poi_OnlineList1Active();
void tmq_poi_StopOnlineList1();
int32_t tmq_poi_OnlineKeywordRequest(const char16_t* keyword, int mode, const TmqMapPoint* point, int32_t district,
                                     const int32_t* codes, int32_t code_count);
int32_t tmq_poi_OnOnlineList1(int32_t status, const TmqPoiOnlineReply* reply);
// Waits until the first answer to request 2 came (or failed) or ms passed:
// the list-2 count then (below 0 when the request failed).
int32_t tmq_poi_WaitOnlineList2(uint32_t ms);
// A list's count read under the lock of its online request (list 1 or 2).
int32_t tmq_poi_OnlineListCount(int list, const int32_t* count);
// The same for request 1: the list-1 count then.
int32_t tmq_poi_WaitOnlineList1(uint32_t ms);

// ---- the online district table ----
inline constexpr int32_t kTmqOnlineDistrictMax = 3300;
inline constexpr int32_t kTmqOnlineDistrictBody = 501600;
inline constexpr int kTmqOnlineDistrictEntry = 88;
struct TmqOnlineDistrict {
  int32_t code = 0;
  int16_t level = 0;
  int16_t kind = 0;
  int32_t parent = 0;
  char16_t name[34] = {};
  const char16_t* second = nullptr;  // the entry's second text, null when none
  int16_t name_bytes = 0;
  int16_t second_bytes = 0;
};
struct TmqOnlineDistrictTable {
  bool used = false;     // the data set has no district data: the table is kept
  bool pending = false;  // a request is out
  int32_t count = 0;
  int32_t groups[3] = {};
  TmqOnlineDistrict* entries = nullptr;
  TmqMapPoint* points = nullptr;
  char16_t (*seconds)[20] = nullptr;
  TmqPoiListKey* codes = nullptr;    // (entry, code), sorted by code then entry
  TmqPoiListKey* parents = nullptr;  // (entry, parent), sorted by parent then entry
};
TmqOnlineDistrictTable* tmq_poi_OnlineDistricts();
// 0 loaded; 28 a request is out (also after a taken submission); 33 no
// service or no table; 3 no storage; the service's refusal.
int tmq_poi_RequestOnlineDistricts();
int32_t tmq_poi_OnOnlineDistricts(int32_t status, const TmqPoiOnlineReply* reply);
// Fills the table from reply data: false when it is not a readable table.
bool tmq_poi_ReadOnlineDistrictReply(TmqOnlineDistrictTable* table, ByteSpan data);
// The file "OnlineDisTable.qvd" in the folder: save 0, 201 open, 34 write;
// load 0, 201 open, 202 read, 203 bad header, size or digest, 204 another
// map version.
inline constexpr const char* kTmqOnlineDistrictFile = "OnlineDisTable.qvd";
int tmq_poi_SaveOnlineDistricts(const TmqOnlineDistrictTable* table, const char* folder, const char* map_version);
int tmq_poi_LoadOnlineDistricts(TmqOnlineDistrictTable* table, const char* folder, const char* map_version);
// The same from and into bytes (the whole file).
int tmq_poi_ParseOnlineDistrictFile(TmqOnlineDistrictTable* table, ByteSpan file, const char* map_version);
// The two steps of the parse: the file's checks (header, size, map version,
// body digest), then the table filled from a file that passed them (203 when
// its counts do not add up).
int tmq_poi_CheckOnlineDistrictFile(ByteSpan file, const char* map_version);
int tmq_poi_ReadOnlineDistrictFile(TmqOnlineDistrictTable* table, ByteSpan file);
void tmq_poi_WriteOnlineDistrictFile(const TmqOnlineDistrictTable* table, const char* map_version,
                                     std::vector<uint8_t>* out);
// The position of a pair whose key equals key in pairs sorted by key, or -1.
int32_t tmq_poi_FindIndexPair(int32_t key, const TmqPoiListKey* pairs, int32_t count);
// The online table's part of a district search, for a data set whose
// district database finds nothing: the table is asked for first when it is
// not here (its status returned while it is on its way). parent: -1 group 1, -2 all, -3 group 3, else a code. 210 bad arguments,
// 213 a parent no entry has, else 0 with count the entries copied.
int tmq_poi_FindDistrictsOnline(int32_t parent, const char16_t* text, int matcher, int point_rule, int32_t* count,
                                TmqOnlineDistrict* out);
// The engine's data root folder and the open map set's version text.
const char* tmq_poi_DataRootFolder();
const char* tmq_poi_MapVersionText();
// Storage for a table (the file body's size) and its release, for tests.
bool tmq_poi_AllocOnlineDistricts(TmqOnlineDistrictTable* table);
void tmq_poi_FreeOnlineDistricts(TmqOnlineDistrictTable* table);

// Online search for a run that asks for it: the link to the local online
// server made and online search turned on before the module starts; the
// link closed (what it owes failed) before the module stops.
void tmq_poi_StartOnline();
void tmq_poi_StopOnline();
