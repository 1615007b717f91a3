// The POI module's state block, its settings, hook record and search
// parameters, start-up and shutdown.
#include <cstring>
#include <new>

#include "core/core_block.h"
#include "core/engine_creation.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/online_module.h"
#include "poi/poi_index.h"
#include "poi/search_engine.h"
#include "poi/transit/bus_context.h"

namespace {

TmqPoiModuleState g_module;

// Bits 1-14 and 26-31 are the caller's; the defaults set bits 0, 15, 16, 17
// and 21 (online page size 8, keyword engine on) and clear the rest.
constexpr uint32_t kKeptOptions = 0x00007FFEu | 0xFC000000u;
constexpr uint32_t kDefaultOptions = 0x238001u;
constexpr int32_t kStartDistrict = 10000;

void apply_defaults(TmqPoiModuleState* s) {
  if (s->flags & kTmqPoiFlagSettingsSet) return;
  const uint32_t options = s->settings.options;
  s->settings = TmqPoiSettings{};
  s->settings.options = (options & kKeptOptions) | kDefaultOptions;
  s->flags |= kTmqPoiFlagSettingsSet;
}

void fill_params(TmqPoiModuleState* s) {
  s->params = TmqPoiSearchParams{};
  s->params.max_results = s->settings.list_capacity;
  s->params.options[0] = s->params.options[1] = s->params.options[2] = 1;
  s->params.matcher = kTmqPoiMatchVariants;
  s->params_by_caller = false;
}

}  // namespace

TmqPoiModuleState* tmq_poi_GetState() { return &g_module; }

void tmq_poi_SetField(uint32_t* word, int shift, uint32_t mask, uint32_t value) {
  *word = (*word & ~(mask << shift)) | ((value & mask) << shift);
}

void tmq_poi_NotifyHost(int offset, intptr_t a, intptr_t b) {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr || core->state == nullptr || core->portApi.postMessage == nullptr) return;
  core->portApi.postMessage(core->notifyWindow, core->state->messageBase + static_cast<uint32_t>(offset),
                            static_cast<uintptr_t>(a), b);
}

int tmq_poi_GetSettings(TmqPoiSettings* out) {
  apply_defaults(&g_module);
  if (out == nullptr) return kTmqPoiModNull;
  *out = g_module.settings;
  return 0;
}

int tmq_poi_SetSettings(const TmqPoiSettings* in) {
  if (in == nullptr) return kTmqPoiModNull;
  // The result area is sized once, at start-up: capacities must stay usable.
  if (in->list_capacity <= 0 || in->list_capacity > 0x7FFF || in->crossing_capacity < 0 ||
      in->crossing_capacity > in->list_capacity || in->list2_capacity < 0 || in->list2_capacity > 0x7FFF ||
      in->district_capacity < 0 || in->district_capacity > 0x7FFF || in->detail_text_bytes < 0 ||
      in->detail_text_bytes > 0x10000 || in->member_limit < -0x7FFF || in->member_limit > 0x7FFF) {
    return kTmqPoiModNull;
  }
  if (g_module.ready) {
    // Only the option word changes after start-up: the capacities are those of the arrays.
    g_module.settings.options = in->options;
    return 0;
  }
  g_module.settings = *in;
  g_module.flags |= kTmqPoiFlagSettingsSet;
  return 0;
}

int tmq_poi_SetSearchDistrict(int32_t code) {
  if (!g_module.ready) return kTmqPoiModNoState;
  if (code <= 0) return kTmqPoiModNull;
  tmq_poi_FreeResults();
  g_module.search_district = code;
  return 0;
}

int32_t tmq_poi_GetSearchDistrict() { return g_module.ready ? g_module.search_district : -1; }

// Online search needs the request blocks that start-up creates when online
// search is on.
int tmq_poi_SetOnlineOptions(uint32_t value) {
  if (!tmq_poi_OnlineBlocksPresent()) return kTmqPoiModNoState;
  const uint32_t current = (g_module.settings.options >> kTmqPoiOptOnlineValueShift) & kTmqPoiOptOnlineValueMask;
  if ((value & kTmqPoiOptOnlineValueMask) == current) return kTmqPoiModUnchanged;
  tmq_poi_SetField(&g_module.settings.options, kTmqPoiOptOnlineValueShift, kTmqPoiOptOnlineValueMask, value);
  return 0;
}

uint32_t tmq_poi_GetOnlineOptions() {
  return (g_module.settings.options >> kTmqPoiOptOnlineValueShift) & kTmqPoiOptOnlineValueMask;
}

bool tmq_poi_OnlineBlocksPresent() { return tmq_poi_OnlineReady(); }

void tmq_poi_SetHooks(const TmqPoiHooks* in) {
  if (in != nullptr) g_module.hooks = *in;
}

void tmq_poi_GetHooks(TmqPoiHooks* out) {
  if (out != nullptr) *out = g_module.hooks;
}

int tmq_poi_GetSearchParams(TmqPoiSearchParams* out) {
  if (!g_module.ready) return kTmqPoiModNoState;
  if (out == nullptr) return kTmqPoiModNull;
  *out = g_module.params;
  return 0;
}

int tmq_poi_SetSearchParams(const TmqPoiSearchParams* in) {
  if (!g_module.ready) return kTmqPoiModNoState;
  if (in == nullptr) return kTmqPoiModNull;
  g_module.params = *in;
  // The arrays hold at most the list capacity.
  if (g_module.params.max_results <= 0 || g_module.params.max_results > g_module.settings.list_capacity)
    g_module.params.max_results = g_module.settings.list_capacity;
  g_module.params_by_caller = true;
  return 0;
}

int tmq_poi_Init() {
  TmqPoiModuleState* s = &g_module;
  if (s->ready) return 0;
  tmq_poi_GetSettings(nullptr);
  const TmqPoiSettings& st = s->settings;
  int32_t reserve = 0;
  if (st.options & kTmqPoiOptIndexEngine) reserve = st.member_limit < 0 ? -st.member_limit : st.member_limit;
  s->list1_room = st.list_capacity + reserve;
  const int64_t list1_bytes = int64_t{s->list1_room} * static_cast<int64_t>(sizeof(TmqPoiResult));
  const int64_t list2_bytes = int64_t{st.list2_capacity} * static_cast<int64_t>(sizeof(TmqPoiResult));
  const int64_t district_bytes = int64_t{st.district_capacity} * static_cast<int64_t>(sizeof(TmqDistrictInfo));
  const int64_t order_bytes = int64_t{st.list_capacity} * 2;
  const int64_t total = district_bytes + list1_bytes + list2_bytes + order_bytes;
  // The core's allocator aligns to 4; the district records hold a pointer.
  auto* raw = static_cast<uint8_t*>(tmq_hc_Alloc(static_cast<size_t>(total) + 8));
  if (raw == nullptr) return kTmqPoiModNoMemory;
  s->result_area = raw;
  auto* area = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 7) & ~uintptr_t{7});
  std::memset(area, 0, static_cast<size_t>(total));
  s->districts = reinterpret_cast<TmqDistrictInfo*>(area);
  s->list1 = new (area + district_bytes) TmqPoiResult[s->list1_room];
  s->list2 = new (area + district_bytes + list1_bytes) TmqPoiResult[st.list2_capacity];
  s->order = reinterpret_cast<uint16_t*>(area + district_bytes + list1_bytes + list2_bytes);
  fill_params(s);
  s->search_district = kStartDistrict;
  s->selected_road = -1;
  s->list1_count = s->list2_count = s->road_count = s->district_count = 0;
  s->reference = s->list2_reference = TmqMapPoint{};
  if (s->current_list == nullptr) s->current_list = &s->lists[0];
  // The online area (request blocks, point-query slots, the district table):
  // only when online search is on now; its failure leaves the module offline.
  tmq_poi_InitOnline();
  for (int i = 1; i < 4; ++i)
    if (s->lists[i].count > 0) tmq_poi_PrepareDistrictList(&s->lists[i]);
  s->ready = true;
  return 0;
}

void tmq_poi_Release() {
  TmqPoiModuleState* s = &g_module;
  if (!s->ready) return;
  tmq_poi_ReleaseOnline();
  tmq_poi_ClearResults();
  // The letter index and its POI file stay open from a keyword search until
  // its results are freed while the index engine is on; the search pages
  // turn the engine off when they close, so whatever is still open goes now.
  tmq_poi_CloseIndex();
  // The bus data the transit pages opened stays open for the run.
  tmq_bus_ReleaseAll(tmq_hc_GetEngine());
  tmq_poi_FreeRequest();
  tmq_poi_FreeDetailBuffer();
  tmq_hc_Free(s->result_area);
  tmq_poi_FreeDistrictLists();
  const TmqPoiHooks hooks = s->hooks;
  // Settings given before start-up stay for the next one; lists must be handed in again.
  const TmqPoiSettings settings = s->settings;
  const uint32_t settings_flag = s->flags & kTmqPoiFlagSettingsSet;
  // The extra POI set lives from engine creation to destruction, which closes it.
  TmqPoiModuleState extra;
  extra.extra_work = s->extra_work;
  extra.extra_work_size = s->extra_work_size;
  extra.extra_pairs = s->extra_pairs;
  extra.extra_pair_room = s->extra_pair_room;
  extra.extra_index_map = s->extra_index_map;
  extra.extra_desc = s->extra_desc;
  extra.extra_index_state = s->extra_index_state;
  *s = extra;
  s->hooks = hooks;
  s->settings = settings;
  s->flags = settings_flag;
}
