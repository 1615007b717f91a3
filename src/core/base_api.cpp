// The base service table: installer, the core's own operations and the
// last-error record.
#include "core/base_api.h"

#include "core/base_api_roads.h"

#include <zlib.h>

#include <cstring>

#include "core/cloud_sync.h"
#include "core/core_block.h"
#include "core/dal_services.h"
#include "core/digest.h"
#include "core/module_hooks.h"
#include "core/routes/cell_items.h"
#include "core/routes/route_catalog.h"
#include "dal/data_path.h"
#include "hml/porting.h"
#include "util/coordcode.h"
#include "util/maptext.h"
#include "util/pinyin.h"
#include "util/strings.h"
#include "util/zcode.h"

namespace {

// Slots that forward to modules not part of the core answer -1 until those
// modules fill them.
intptr_t not_available() { return -1; }

uint32_t crc32_slot(uint32_t crc, const uint8_t* data, uint32_t length) {
  if (!data) return crc;
  return static_cast<uint32_t>(crc32(crc, data, length));
}

int md5_check(const void* d, int32_t n, const uint8_t* s) { return tmq_util_Md5Check(d, n, s); }
int md5_parts_check(const void* const* b, const int32_t* l, int32_t c, const uint8_t* s) {
  return tmq_util_Md5PartsCheck(b, l, c, s);
}
int md5_range_check(void* f, int32_t o, int32_t n, const uint8_t* s) {
  return tmq_util_Md5FileRangeCheck(f, o, n, s);
}

// Location codes and scrambled coordinate codes: (code, position out) with
// the decoders' results (0, or the location decoder's negative codes with the
// position untouched); (position, text out) for the encoder.
int code_to_position(const char* code, int32_t* position) {
  if (!code || !position) return TMQ_ERR_BAD_ARGUMENT;
  return tmq_zcode_ToPlace(code, &position[0], &position[1]);
}
int position_to_code(const int32_t* position, char* text) {
  if (!position || !text) return TMQ_ERR_BAD_ARGUMENT;
  tmq_zcode_FromPlace(position[0], position[1], text);
  return 0;
}
int scrambled_map_code(const char* code, int32_t* position) {
  if (!code || !position) return TMQ_ERR_BAD_ARGUMENT;
  return tmq_hc_DecodeMapCode(kTmqMapCodeSeed, code, &position[0], &position[1]);
}
int plugin_coord_code(const char* code, int32_t* position) {
  if (!code || !position) return TMQ_ERR_BAD_ARGUMENT;
  return tmq_hc_DecodePluginCodeRaw(kTmqPluginCodeSeed, code, &position[0], &position[1]);
}

// Fixed words of the conversion record; only the host's transform reads them.
constexpr int32_t kConvTime = 0x5A1E0000;
constexpr int32_t kConvWord = 1;

}  // namespace

int tmq_hc_GpsToMapCoord(const double coords[2], int datumMode, int inputForm, int32_t out[2]) {
  if (!coords || !out) return TMQ_ERR_BAD_ARGUMENT;
  // Positions beyond the map-unit range (or not numbers) are refused rather
  // than wrapped into a wrong place.
  if (inputForm == 0 || inputForm == 1) {
    const double limit = inputForm == 1 ? 18000.0 : 180.0;
    for (int i = 0; i < 2; ++i)
      if (!(coords[i] >= -limit && coords[i] <= limit)) return TMQ_ERR_BAD_ARGUMENT;
  }
  int32_t v[2];
  if (inputForm == 0) {
    for (int i = 0; i < 2; ++i) v[i] = static_cast<int32_t>(coords[i] * 3600000.0);
  } else if (inputForm == 1) {
    for (int i = 0; i < 2; ++i) {
      double scaled = coords[i] * 0.01;
      int32_t d = static_cast<int32_t>(scaled);
      double f = scaled - d;
      v[i] = d * 3600000 - static_cast<int32_t>(f * -6000000.0);
    }
  } else {
    return 0;  // output left unchanged
  }
  int32_t record[5] = {v[0], v[1], 200, kConvTime, kConvWord};
  int r = tmq_hc_Hooks()->coordConvert(record, datumMode != 0 ? 3 : 1);
  if (r != 0) {
    out[0] = v[0];
    out[1] = v[1];
    return TMQ_ERR_CONVERSION;
  }
  out[0] = record[0];
  out[1] = record[1];
  return 0;
}

int tmq_hc_Utf16ToGbkStatus(const char16_t* source, char* destination, int capacity) {
  if (!source || !destination || capacity <= 0) return -1;
  return tmq_hc_Hooks()->utf16ToGbk(source, destination, capacity) ? 0 : -1;
}

int tmq_hc_GbkToUtf16Status(const char* source, char16_t* destination, int capacity) {
  if (!source || !destination || capacity <= 0) return -1;
  return tmq_hc_Hooks()->gbkToUtf16(source, destination, capacity) ? 0 : -1;
}

int tmq_hc_Utf16ToUtf8Status(const char16_t* source, char* destination, int capacity) {
  if (!source || !destination || capacity <= 0) return -1;
  return tmq_hc_Hooks()->utf16ToUtf8(source, destination, capacity) ? 0 : -1;
}

int tmq_hc_Utf8ToUtf16Status(const char* source, char16_t* destination, int capacity) {
  if (!source || !destination || capacity <= 0) return -1;
  return tmq_hc_Hooks()->utf8ToUtf16(source, destination, capacity) ? 0 : -1;
}

char16_t* tmq_util_WcsJoin(char16_t* output, int capacity, const char16_t* first, const char16_t* second) {
  if (!output || output == first || output == second) return nullptr;
  tmq_hc_Hooks()->poiMergeNames(output, capacity, second, first);
  return output;
}

int tmq_util_Uncompress(void* destination, uint32_t* destinationLength, const void* source,
                        uint32_t sourceLength) {
  if (!destination || !destinationLength || !source) return Z_STREAM_ERROR;
  uLongf len = *destinationLength;
  int r = uncompress(static_cast<Bytef*>(destination), &len, static_cast<const Bytef*>(source), sourceLength);
  *destinationLength = static_cast<uint32_t>(len);
  return r;
}

int tmq_hc_UncompressChecked(const void* source, uint32_t sourceLength, void* destination,
                             uint32_t* destinationLength) {
  return tmq_util_Uncompress(destination, destinationLength, source, sourceLength) == Z_OK ? 0 : -1;
}

int tmq_hc_UncompressLocked(const void* source, uint32_t sourceLength, void* destination,
                            uint32_t* destinationLength) {
  TmqCore* core = tmq_hc_GetCore();
  TmqLock lock = core && core->state ? core->state->coreLock2 : nullptr;
  if (lock) core->portApi.enterLock(lock);
  int r = tmq_hc_UncompressChecked(source, sourceLength, destination, destinationLength);
  if (lock) core->portApi.leaveLock(lock);
  return r;
}

int tmq_hc_UncompressLockedZ(void* destination, uint32_t* destinationLength, const void* source,
                             uint32_t sourceLength) {
  return tmq_hc_UncompressLocked(source, sourceLength, destination, destinationLength);
}

void* tmq_hc_CoreAlloc(uint32_t size, int keepLock) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return nullptr;
  if (keepLock == 0) tmq_hc_Lock(core);
  void* block = nullptr;
  if (core->flags & TMQ_CORE_DATA_OPEN) block = tmq_hc_Hooks()->dalAlloc(size);
  // Nothing to free later: a failed allocation must not leave the core lock
  // held.
  if (!block && keepLock == 0) tmq_hc_Unlock(core);
  return block;
}

void tmq_hc_CoreFree(void* block, int keepLock) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return;
  if (keepLock == 0) tmq_hc_Unlock(core);
  if (block) tmq_hc_Hooks()->dalFree(block);
}

int tmq_hc_GetSystemInfo(int type, void* output) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !(core->flags & TMQ_CORE_STARTED)) return TMQ_ERR_NOT_READY;
  switch (type) {
    case 0: {
      if (!output) return TMQ_ERR_BAD_ARGUMENT;
      uint32_t v = TMQ_ENGINE_VERSION_DATE;
      std::memcpy(output, &v, 4);
      return 0;
    }
    case 1: {
      const char* text = tmq_hc_Hooks()->dalMapVersionText();
      if (!text) return TMQ_ERR_NOT_READY;
      if (!output) return TMQ_ERR_BAD_ARGUMENT;
      std::strcpy(static_cast<char*>(output), text);
      return 0;
    }
    case 2: return tmq_hc_Hooks()->systemInfoCamera(output);
    case 3:
      if (!output) return TMQ_ERR_BAD_ARGUMENT;
      return tmq_hc_Hooks()->dbufLookupText(output);
    default: return -1;
  }
}

const char* tmq_hc_GetPath(int type) {
  TmqCore* core = tmq_hc_GetCore();
  TmqHcState* s = core ? core->state : nullptr;
  if (!s || type < 0 || type > 5) return nullptr;
  TmqEngine* e = core->engine;
  const char* root = e ? e->dataRoot : nullptr;
  switch (type) {
    case 0: return s->paramFolder;
    case 1: return root;
    case 2: return s->programRoot;
    case 3: return s->userDataFolder;
    case 4: return s->poiDataPath[0] ? s->poiDataPath : root;
    default: return s->extraDataPath[0] ? s->extraDataPath : root;
  }
}

int tmq_hc_LookupIdTable(int32_t id, void* itemsOut, int32_t* capacity) {
  if (id < 1) return -2;
  TmqCore* core = tmq_hc_GetCore();
  TmqHcState* s = core ? core->state : nullptr;
  if (!s || s->mapParts.count <= 0 || !s->mapParts.entries) return -1;
  for (int32_t i = 0; i < s->mapParts.count; ++i) {
    const TmqMapPartEntry& e = s->mapParts.entries[i];
    if (e.id != id) continue;
    if (itemsOut && capacity && *capacity > 0) {
      int32_t n = *capacity < e.itemCount ? *capacity : e.itemCount;
      if (n > 0) std::memcpy(itemsOut, e.items, size_t(n) * 8);
      if (*capacity >= e.itemCount) *capacity = e.itemCount;
    }
    return e.itemCount;
  }
  return 0;
}

int tmq_hc_IsPositionInData(const int32_t* position, int32_t* district) {
  TmqModuleHooks* hk = tmq_hc_Hooks();
  if (position) {
    int32_t d = 0;
    if (district) {
      if (!hk->dalDistrictAt(position, district)) return 0;
      if (hk->dalFullMapPresent()) return 1;
      return hk->dalDistrictInstalled(*district) ? 1 : 0;
    }
    if (hk->dalFullMapPresent()) return 1;
    if (!hk->dalDistrictAt(position, &d)) return 0;
    return hk->dalDistrictInstalled(d) ? 1 : 0;
  }
  if (!district) return 0;
  if (hk->dalFullMapPresent()) return 1;
  return hk->dalDistrictInstalled(*district) ? 1 : 0;
}

int tmq_hc_BuildRoadEventTable(const char* inputPath, TmqBuildProgressFn progress) {
  if (!inputPath || !inputPath[0]) return TMQ_ERR_BAD_ARGUMENT;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  void* work = tmq_hc_CoreAlloc(hk->trexWorkSize(), 1);
  if (!work) return TMQ_ERR_NO_MEMORY;
  int32_t records = 0;
  if (hk->trexOpen(work, inputPath, &records) != 0) {
    tmq_hc_CoreFree(work, 1);
    return TMQ_ERR_OPEN;
  }
  auto finish = [&](int r) {
    hk->trexClose(work);
    tmq_hc_CoreFree(work, 1);
    return r;
  };
  for (int32_t i = 0; i < records; ++i) {
    int r = hk->trexCollect(work, i);
    if (progress && progress(r, 0, records, i) == 0) return finish(r);
  }
  int32_t units = hk->trexUnitCount(work);
  if (units <= 0) return finish(TMQ_ERR_NOTHING);
  auto* ids = static_cast<uint32_t*>(tmq_hc_CoreAlloc(uint32_t(units) * 4u, 1));
  if (!ids) return finish(TMQ_ERR_NO_MEMORY);
  hk->trexListUnits(work, ids, units);
  hk->trexTableOpen();
  bool early = false;
  int last = 0;
  for (int32_t i = 0; i < units; ++i) {
    last = hk->trexBuildUnit(work, ids[i]);
    if (progress && progress(last, ids[i], units, i) == 0) {
      early = true;
      break;
    }
  }
  hk->trexTableClose();
  tmq_hc_CoreFree(ids, 1);
  if (early) return finish(last);
  return finish(0);
}

int tmq_hc_OpenNamedTable(const char* name, int mode) {
  int r = tmq_hc_Hooks()->dalOpenNamedTable(name, mode);
  if (r == 0) tmq_hc_Hooks()->drawingRefresh();
  return r;
}

int tmq_hc_ParseItems(const void* packed, int count, int* countInOut, void* output) {
  if (!countInOut || !output || count <= 0) return TMQ_ERR_BAD_ARGUMENT;
  // The packed list is a record block of `count` bytes; the capacity goes in
  // and the number of items that came out goes back.
  const int32_t items = tmq_hc_ParseRecordBlock(packed, count, *countInOut, output);
  *countInOut = items;
  return items <= 0 ? -1 : 0;
}

namespace {

int dump_cell_pool(const char* path) { return tmq_hc_Hooks()->dumpCellPool(path); }

}  // namespace

namespace {

constexpr uint32_t kDirtyTrafficOff = 512;    // map view redrawn without the traffic layer
constexpr uint32_t kDirtyReceivedData = 2;    // map view redrawn without the received blocks
constexpr uint32_t kDirtyReceivedOpen = 3;    // map view redrawn with the received blocks
constexpr uint32_t kDirtyAll = 0x7FFFFFF7;    // map view redrawn in full
constexpr uint32_t kRendererTextureAge = 33;  // renderer parameters: ages of raster tiles in seconds
constexpr uint32_t kRendererRefreshAge = 34;
// Words of the host's cloud-sync transport record (option 10).
constexpr int kTransportSync = 2;
constexpr int kTransportMerge = 3;
constexpr int kTransportTraffic = 4;  // and 5
constexpr int kTransportNotice = 7;
constexpr int kTransportWord = 10;
// HMI-core state bit: option 18 named an area for the features.
constexpr uint32_t kStateFeatureArea = 0x1;
constexpr int kMapSlotSetViewKind = 13;       // map-view table: set the view kind
constexpr int kViewKind3d = 2;
constexpr uint32_t kRendererParamBudget = 4;  // renderer parameter of option2 type 3

}  // namespace

int tmq_hc_SetOption(int type, intptr_t value) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return TMQ_ERR_NOT_READY;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  if (!(core->flags & TMQ_CORE_ONLINE) && !hk->eventsPresent()) return TMQ_ERR_NOT_READY;
  TmqHcState* s = core->state;
  switch (type) {
    case 5:
    case 6:
      if (!s) return TMQ_ERR_NO_STATE;
      s->onlineWords[type - 5] = static_cast<int32_t>(value);
      return 0;
    case 8:
      core->optionObject = reinterpret_cast<void*>(value);
      if (value) {
        if (hk->eventsPresent()) hk->eventsTrafficUpdate();
        hk->eventsOptionNotice(core->optionObject);
      }
      return 0;
    case 10: {
      // The host's transport record: sync (word 2), merge (3), the two traffic
      // requests (4, 5), the sync notice (7) and a further word (10).
      const bool trafficWasSet = core->sync.trafficRequest[0] && core->sync.trafficRequest[1];
      const intptr_t* rec = reinterpret_cast<const intptr_t*>(value);
      if (!rec) {
        core->sync.syncFn = nullptr;
        core->sync.mergeFn = nullptr;
        core->sync.trafficRequest[0] = core->sync.trafficRequest[1] = nullptr;
        core->sync.transportWord = 0;
        core->syncNotice = nullptr;
        return 0;
      }
      core->sync.syncFn = reinterpret_cast<TmqSyncFn>(rec[kTransportSync]);
      core->sync.mergeFn = reinterpret_cast<TmqMergeFn>(rec[kTransportMerge]);
      core->sync.trafficRequest[0] = reinterpret_cast<TmqProc>(rec[kTransportTraffic]);
      core->sync.trafficRequest[1] = reinterpret_cast<TmqProc>(rec[kTransportTraffic + 1]);
      core->syncNotice = reinterpret_cast<TmqSyncNoticeFn>(rec[kTransportNotice]);
      core->sync.transportWord = rec[kTransportWord];
      if (!trafficWasSet && hk->eventsPresent()) hk->eventsTrafficUpdate();
      return 0;
    }
    case 11: core->sync.optionWord = static_cast<uint32_t>(value); return 0;
    case 12: {
      uint32_t old = core->displayOptions & 3;
      core->displayOptions = (core->displayOptions & ~3u) | (static_cast<uint32_t>(value) & 3);
      // Traffic switched off: the events module drops it along the route.
      if (old != 0 && (value & 3) == 0 && hk->eventsPresent()) hk->eventsTrafficUpdate();
      if ((core->displayOptions & 3) == 0) hk->rendererMarkDirty(kDirtyTrafficOff);
      return 0;
    }
    case 14:
      if (value & 2) return hk->moduleOption(type, value);  // the renderer's query
      core->displayOptions = (core->displayOptions & ~0x3FCu) | ((static_cast<uint32_t>(value) & 0xFF) << 2);
      if (value != 0) {
        using SetViewKind = int (*)(int);
        if (TmqProc p = core->mapApi.slot[kMapSlotSetViewKind]) reinterpret_cast<SetViewKind>(p)(kViewKind3d);
      }
      return 0;
    case 15:
      if (uint32_t* word = hk->displayFlagWord())
        *word = (*word & ~0xFFFu) | (static_cast<uint32_t>(value) & 0xFFFu);
      return 0;
    case 17: return tmq_hc_SetDataClientId(static_cast<int32_t>(value));
    case 4:
      tmq_hc_DropReceivedData();
      hk->rendererMarkDirty(kDirtyReceivedData);
      return 0;
    case 7: return tmq_hc_ImportReceivedData(reinterpret_cast<const intptr_t*>(value));
    case 13:
      // The route-planning module's refresh interval (its own state).
      if (!s || !hk->routeSetRefreshInterval) return TMQ_ERR_NO_STATE;
      return hk->routeSetRefreshInterval(value);
    case 16:
      core->displayOptions = (core->displayOptions & ~0x3FFFC00u) | ((static_cast<uint32_t>(value) & 0xFFFF) << 10);
      return 0;
    case 21:
      if (!s) return TMQ_ERR_NO_STATE;
      if (!s->receivedDataEvent && core->portApi.createEvent) s->receivedDataEvent = core->portApi.createEvent(0, 0);
      s->receivedDataValue = value;
      return 0;
    case 0:
    case 2: {
      if (type == 2) {
        // The data engine then takes the core's option lock around its work.
        if (!core->optionLock && core->portApi.createLock) core->optionLock = core->portApi.createLock();
        if (core->optionLock) hk->dalSetLockCallbacks(core->optionLock, tmq_hc_LockCallback, tmq_hc_UnlockCallback);
      }
      void* object = reinterpret_cast<void*>(value);
      const int r = tmq_hc_OpenReceivedData(object);
      // The host table's slot 28 holds the received-data table while it is open.
      core->portApi.receivedDataTable = tmq_hc_ReceivedDataTable();
      hk->routeReceivedData(value);
      core->currentMapObject = object;
      if (object) hk->rendererMarkDirty(kDirtyReceivedOpen);
      return r;
    }
    case 1:
      if (!core->portApi.receivedDataTable) return TMQ_ERR_NOTHING;
      tmq_hc_CloseReceivedData();
      core->portApi.receivedDataTable = nullptr;
      hk->rendererMarkDirty(kDirtyAll);
      return 0;
    case 3: {
      if (!core->currentMapObject) return TMQ_ERR_NOT_READY;
      if (!value) {
        tmq_hc_CloseReceivedData();
        core->portApi.receivedDataTable = nullptr;
        return 0;
      }
      const int r = tmq_hc_ReopenReceivedData(core->currentMapObject);
      core->portApi.receivedDataTable = tmq_hc_ReceivedDataTable();
      hk->rendererMarkDirty(kDirtyAll);
      return r;
    }
    case 18: {
      if (!hk->eventsPresent()) return TMQ_ERR_NOT_READY;
      const int32_t* rec = reinterpret_cast<const int32_t*>(value);
      const int32_t none[3] = {0, 0, -1};
      hk->eventsSetArea(rec ? rec : none);
      hk->rendererListFeatures(rec);
      hk->markFullRedraw();
      if (s) s->stateBits = (rec && rec[0] != 0) ? (s->stateBits | kStateFeatureArea) : (s->stateBits & ~kStateFeatureArea);
      return 0;
    }
    case 9: {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value);
      if (!bytes) return TMQ_ERR_BAD_ARGUMENT;
      uint8_t record[8];
      std::memcpy(record, bytes, sizeof record);
      return hk->locSetRecord(record);
    }
    case 19:
    case 20: {
      // The texture age (19) and refresh age (20) of received tiles: the
      // current data-service object takes them when it wants them, and the
      // renderer ages its raster tiles by them.
      auto* service = static_cast<TmqDalDataService*>(core->currentMapObject);
      if (!service) return TMQ_ERR_NOT_READY;
      const auto age = type == 19 ? service->texture_age : service->refresh_age;
      if (age) age(service->self, static_cast<int32_t>(value));
      return hk->rendererSetParam(type == 19 ? kRendererTextureAge : kRendererRefreshAge, value);
    }
    default: return -1;
  }
}

int tmq_hc_SetOption2(int type, intptr_t value) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return TMQ_ERR_NOT_READY;
  if (type == 4) {
    const char16_t* name = reinterpret_cast<const char16_t*>(value);
    if (!name) return TMQ_ERR_BAD_ARGUMENT;
    if (!core->state) return TMQ_ERR_NO_STATE;
    char16_t* label = core->state->nearbyLabel;
    int i = 0;
    for (; i < TMQ_NEARBY_LABEL_CHARS && name[i]; ++i) label[i] = name[i];
    label[i] = 0;
    return 0;
  }
  if (type == 3) return tmq_hc_Hooks()->rendererSetParam(kRendererParamBudget, value);
  if (type == 0) return tmq_hc_Hooks()->mapSetRecordValue(value);
  if (type == 1 || type == 2) return tmq_hc_Hooks()->moduleOption2(type, value);
  return -1;
}

void tmq_hc_ResetModules(uint32_t selector, intptr_t value) {
  TmqModuleHooks* hk = tmq_hc_Hooks();
  auto any = [selector](uint32_t bits) { return (selector & bits) != 0; };
  if (any(0x10 | 0x2 | 0x4)) hk->rendererSuspendDraw();
  if (any(0x10 | 0x200 | 0x2 | 0x8 | 0x4)) {
    hk->storesFreeMapItems();
    hk->mapResetCaches();
    hk->rendererResetState();
  }
  if (any(~0x10u)) hk->poiReset(1);
  if (any(0x4 | 0x8 | 0x20 | 0x40 | 0x100)) hk->poiReset(2);
  if (any(0x2 | 0x8)) hk->locReset(1);
  if (any(0x10)) {
    hk->routeReset(0);
    hk->avoidedRoadsReset(0);
  } else if (any(0x8 | 0x4 | 0x20 | 0x80)) {
    hk->avoidedRoadsReset(0);
  } else if (any(0x2)) {
    hk->avoidedRoadsReset(1);
  }
  if (any(0x10 | 0x2 | 0x8 | 0x4 | 0x20)) hk->routeFacadeReset();
  (void)value;  // the renderer's suspension takes no argument here
}

void tmq_hc_SetLastError(TmqCore* core, int32_t code, const char* sourceFile, const char* functionName,
                         int32_t line) {
  if (!core) core = tmq_hc_GetCore();
  if (!core) return;
  TmqLastError& e = core->lastError;
  e.code = code;
  e.line = line;
  auto copy = [](char* dst, const char* src) {
    size_t n = src ? std::strlen(src) : 0;
    if (n > 31) n = 31;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
  };
  copy(e.functionName, functionName);
  copy(e.sourceFile, sourceFile);
  const char* msg = code == 0 ? "成功" : code == 22 ? "传入的参数错误" : code == -203 ? "无网络" : "未定义错误";
  copy(e.message, msg);
}

void tmq_hc_base_InstallApi(TmqHcBaseApi* t, int flag) {
  if (!t) return;
  if (flag == 0) {
    // The locked slots of other modules get their wrappers from those modules
    // (their direct operations are theirs); the core's own ones are wrapped here.
    t->buildRoadEventTable = TmqLocked<tmq_hc_BuildRoadEventTable>::call;
    t->isPositionInData = TmqLocked<tmq_hc_IsPositionInData>::call;
    t->setOption2 = TmqLocked<tmq_hc_SetOption2>::call;
    tmq_hc_FillDalBaseSlots(t, 0);
    tmq_hc_FillRoadBaseSlots(t, 0);
    TmqProc* slots = reinterpret_cast<TmqProc*>(t);
    for (int s : TMQ_BASE_LOCKED_SLOTS) {
      if (s == 55 || s == 65 || s == 67) continue;
      if (slots[s] == tmq_AsProc(not_available)) slots[s] = tmq_AsProc(TmqLocked<not_available>::call);
    }
    return;
  }
  TmqProc* slots = reinterpret_cast<TmqProc*>(t);
  for (int i = 0; i < 102; ++i)
    if (i != 30) slots[i] = tmq_AsProc(not_available);
  // The shared utilities' and the porting layer's operations.
  t->codeToPosition = tmq_AsProc(code_to_position);
  t->positionToCode = tmq_AsProc(position_to_code);
  t->scrambledMapCode = tmq_AsProc(scrambled_map_code);
  t->wcsLen = tmq_AsProc(tmq_util_WcsLen);
  t->wcsCopy = tmq_AsProc(tmq_util_WcsCopy);
  t->wcsCopyN = tmq_AsProc(tmq_util_WcsCopyN);
  t->wcsCompare = tmq_AsProc(tmq_util_WcsCmp);
  t->wcsFind = tmq_AsProc(tmq_util_WcsStr);
  t->pinyinInitialSearch = tmq_AsProc(tmq_util_WcsFindPinyin);
  t->pinyinMatchRanges = tmq_AsProc(tmq_util_FindMatchRanges);
  t->parseInt = tmq_AsProc(tmq_util_StrToLong);
  t->pinyinOfChar = tmq_AsProc(tmq_util_GetPinyin);
  t->wordSearch = tmq_AsProc(tmq_port_MatchWord);
  t->charPairMap1 = tmq_AsProc(tmq_util_MapWideChars1);
  t->charPairMap2 = tmq_AsProc(tmq_util_MapWideChars2);
  t->pluginCoordCode = tmq_AsProc(plugin_coord_code);
  t->matchNames = tmq_AsProc(tmq_util_MatchNameList);
  t->dateTimeToSeconds = tmq_AsProc(tmq_util_TimeToSeconds);
  t->gpsToMapCoord = tmq_hc_GpsToMapCoord;
  t->md5 = tmq_util_Md5;
  t->md5Check = md5_check;
  t->md5Parts = tmq_util_Md5Parts;
  t->md5PartsCheck = md5_parts_check;
  t->md5FileRange = tmq_util_Md5FileRange;
  t->md5FileRangeCheck = md5_range_check;
  t->crc32 = crc32_slot;
  t->utf16ToGbk = tmq_hc_Utf16ToGbkStatus;
  t->gbkToUtf16 = tmq_hc_GbkToUtf16Status;
  t->utf16ToUtf8 = tmq_hc_Utf16ToUtf8Status;
  t->utf8ToUtf16 = tmq_hc_Utf8ToUtf16Status;
  t->wcsJoin = tmq_util_WcsJoin;
  t->uncompress = tmq_hc_UncompressChecked;
  t->coreAlloc = tmq_hc_CoreAlloc;
  t->coreFree = tmq_hc_CoreFree;
  t->getSystemInfo = tmq_hc_GetSystemInfo;
  t->getPath = tmq_hc_GetPath;
  t->setOption = tmq_hc_SetOption;
  t->buildRoadEventTable = tmq_hc_BuildRoadEventTable;
  t->lookupIdTable = tmq_hc_LookupIdTable;
  t->isPositionInData = tmq_hc_IsPositionInData;
  t->setOption2 = tmq_hc_SetOption2;
  t->startCloudSync = tmq_hc_StartCloudSync;
  t->getSyncState = tmq_hc_GetSyncState;
  t->openNamedTable = tmq_hc_OpenNamedTable;
  t->dumpCellPool = dump_cell_pool;
  t->parseItems = tmq_hc_ParseItems;
  t->catalogueFileName = tmq_AsProc(tmq_hc_FormatSelectorFileName);
  // The map data engine's grid, data-service, map-header, road-event table,
  // heap and key-value table operations.
  tmq_hc_FillDalBaseSlots(t, 1);
  // The road-geometry services.
  tmq_hc_FillRoadBaseSlots(t, 1);
}
