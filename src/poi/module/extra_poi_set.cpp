// The extra POI set of the data folder: the "extrapoi" table of the own table
// store, opened at engine creation, or the extra POI index "extrapoi.qvd",
// only marked here and opened on first use. Both close at engine destruction.
#include <cstdio>
#include <cstring>

#include "core/engine_creation.h"
#include "dal/aux_db.h"
#include "dal/base.h"
#include "poi/module/poi_module.h"
#include "poi/search_engine.h"

namespace {

constexpr char kExtraTableName[] = "extrapoi";
constexpr char kExtraTableFile[] = "extrapoi.CDT";  // the table store's data file
constexpr char kExtraIndexFile[] = "extrapoi.qvd";
constexpr uint16_t kExtraTableFlags = 7, kExtraTableReadOnly = 1;
constexpr int32_t kExtraPathBytes = 128;
// Per list-1 entry: a (value, index) pair and an index-map word.
constexpr int32_t kPairBytes = 8, kIndexMapBytes = 4;

bool readable(const char* folder, const char* name) {
  char path[kExtraPathBytes];
  if (tmq_poi_JoinPath(folder, name, path, kExtraPathBytes) <= 0 ||
      std::strlen(path) + 1 >= static_cast<size_t>(kExtraPathBytes))
    return false;
  // The data engine's opener, which knows the unit's folders: a data root
  // such as "\NaviData" is no host path.
  TmqFile* f = tmq_file_open(path, "rb");
  if (f == nullptr) return false;
  tmq_file_close(f);
  return true;
}

}  // namespace

int tmq_poi_OpenExtraPoi(const char* folder, TmqPoiModuleState* st, int index_form) {
  if (st == nullptr || folder == nullptr) return kTmqPoiModNull;
  TmqPoiSettings settings;
  tmq_poi_GetSettings(&settings);
  if (st->extra_index_state != kTmqExtraIndexNone || st->extra_work != nullptr) return 0;
  if (index_form) {
    if (!readable(folder, kExtraIndexFile)) return kTmqPoiExtraIndexMissing;
    st->extra_index_state = kTmqExtraIndexToOpen;
    return 0;
  }
  if (!readable(folder, kExtraTableFile)) return kTmqPoiExtraTableMissing;
  TmqExtraPoiTableDesc desc{};
  std::snprintf(desc.folder, sizeof desc.folder, "%s", folder);
  std::snprintf(desc.name, sizeof desc.name, "%s", kExtraTableName);
  desc.flags = kExtraTableFlags;
  desc.read_only = kExtraTableReadOnly;
  const int32_t work = tmq_dal_extra_poi_work_size(&desc);
  if (work <= 0) return kTmqPoiModFailed;
  const int32_t entries = settings.list_capacity > 0 ? settings.list_capacity : 0;
  const size_t total = static_cast<size_t>(work) + static_cast<size_t>(entries) * (kPairBytes + kIndexMapBytes);
  auto* area = static_cast<uint8_t*>(tmq_hc_Alloc(total));
  if (area == nullptr) return kTmqPoiModNoMemory;
  std::memset(area, 0, total);
  st->extra_desc = desc;
  st->extra_work = area;
  st->extra_work_size = work;
  st->extra_pairs = area + work;
  st->extra_index_map = area + work + static_cast<size_t>(entries) * kPairBytes;
  st->extra_pair_room = entries;
  // A table that does not open leaves its search empty: searches find nothing in it.
  tmq_dal_extra_poi_open(&st->extra_desc, area, work);
  return 0;
}

void tmq_poi_CloseExtraPoi(TmqPoiModuleState* st) {
  if (st == nullptr) return;
  if (st->extra_work != nullptr) {
    tmq_dal_close_extra_poi(static_cast<TmqExtraPoiSearch*>(st->extra_work));
    tmq_hc_Free(st->extra_work);
    st->extra_work = nullptr;
    st->extra_work_size = 0;
    st->extra_pairs = nullptr;
    st->extra_pair_room = 0;
    st->extra_index_map = nullptr;
  }
  // The index form is opened by the searches; nothing here holds it open.
  if (st->extra_index_state == kTmqExtraIndexOpen) st->extra_index_state = kTmqExtraIndexNone;
}
