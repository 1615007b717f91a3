// The extra POI set of the data folder: the "extrapoi" table of the own table
// store, opened at engine creation, and the extra POI index "extrapoi.qvd",
// only marked here and opened on first use. Both close at engine destruction.
#include <cstdio>
#include <cstring>

#include "core/engine_creation.h"
#include "dal/aux_db.h"
#include "dal/base.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/module/poi_module.h"
#include "poi/online_module.h"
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
  // The index form is marked first (the table form's opening looks for it
  // too), and opened on first use.
  const bool indexed = st->extra_index_state != kTmqExtraIndexNone || readable(folder, kExtraIndexFile);
  if (indexed && st->extra_index_state == kTmqExtraIndexNone) st->extra_index_state = kTmqExtraIndexToOpen;
  if (index_form) return indexed ? 0 : kTmqPoiExtraIndexMissing;
  if (st->extra_work != nullptr) return 0;
  if (!readable(folder, kExtraTableFile)) return indexed ? 0 : kTmqPoiExtraTableMissing;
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
  // The index form is opened by the searches and closed here with the set.
  tmq_poi_CloseExtraIndex();
  st->extra_index_state = kTmqExtraIndexNone;
}

int tmq_poi_EnsureExtraIndex() {
  TmqPoiModuleState* st = tmq_poi_GetState();
  if (st->extra_index_state == kTmqExtraIndexNone) return kTmqPoiModRefused;
  if (st->extra_index_state == kTmqExtraIndexOpen) return 0;
  // A file reopened by name serves as it is.
  const int rc = tmq_poi_State()->extra != nullptr ? 0 : tmq_poi_OpenExtraIndex(kExtraIndexFile);
  if (rc == 0) st->extra_index_state = kTmqExtraIndexOpen;
  return rc;
}

int tmq_poi_ReopenExtraIndex(const char* name) {
  TmqPoiModuleState* st = tmq_poi_GetState();
  if (st->extra_index_state == kTmqExtraIndexOpen) {
    tmq_poi_CloseExtraIndex();
    st->extra_index_state = kTmqExtraIndexToOpen;
  }
  return tmq_poi_OpenExtraIndex(name);
}

void tmq_poi_CloseExtraIndexState() {
  TmqPoiModuleState* st = tmq_poi_GetState();
  tmq_poi_CloseExtraIndex();
  if (st->extra_index_state == kTmqExtraIndexOpen) st->extra_index_state = kTmqExtraIndexToOpen;
}

int32_t tmq_poi_SearchExtraKeyword(const void* keyword, int narrow, int32_t district_count, const int32_t* districts,
                                   int32_t class_count, const int32_t* codes) {
  if (tmq_poi_OnlineList1Active()) tmq_poi_StopOnlineList1();
  int32_t n = 0;
  if (keyword != nullptr && tmq_poi_EnsureExtraIndex() == 0)
    n = tmq_poi_ExtraKeywordSearch(keyword, narrow != 0 ? 1 : 0, district_count, districts, class_count, codes);
  if (n < 0) n = 0;
  tmq_poi_NotifyHost(kTmqPoiMsgList1, n, n);
  return n;
}

const int32_t* tmq_poi_ExtraSearchDescriptor(int32_t kind) {
  // The classes of the compiled extra POIs: parks and gardens (2201), sports
  // grounds (2202), and room for more of the family.
  static const int32_t kExtraClasses[kTmqPoiExtraDescriptorCodes] = {2201, 2299};
  return kind == kTmqPoiExtraSearchKind ? kExtraClasses : nullptr;
}
