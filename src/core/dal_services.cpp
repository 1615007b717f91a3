// The core's wiring of the map data engine: its start-up and shutdown, its
// heap, the data-set queries of creation and of the base service table, and
// the auxiliary data-file service table (id 29).
//
// The data engine does not know the core: creation hands it a setup record
// with the engine instance's data heap block and data root.
#include "core/dal_services.h"

#include <cstring>
#include <mutex>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "dal/base.h"
#include "dal/data_path.h"
#include "dal/aux_db.h"
#include "dal/road_network.h"
#include "dal/road_events.h"
#include "dal/table_store.h"
#include "util/coordcode.h"

namespace {

// Room behind the work area for the regions the data-set open lays out (level
// index caches, partition records, the update store) before the heap.
constexpr int64_t kRegionRoom = 0x400000;

// The work area this core initialised; the data engine's current one while
// the engine instance exists.
std::mutex g_mutex;
TmqDalWork* g_work = nullptr;
// The active map set's version text, terminated (the header holds 32 bytes
// without a terminator when the text fills them).
char g_versionText[33] = {};

// ---- start-up and shutdown ----

int dal_init(TmqContext* context, const char* paramsRoot) {
  TmqEngine* e = context ? context->engine : nullptr;
  if (!e || !e->dataHeap) return TMQ_ERR_NO_MEMORY;
  TmqDalSetup setup{};
  setup.block = e->dataHeap;
  setup.block_size = e->dataHeapSize;
  setup.data_root = e->dataRoot;
  setup.settings = nullptr;  // the engine carries no settings record
  setup.letter = 0;
  if (int r = tmq_dal_init(&setup, paramsRoot); r != 0) return r;
  // The data set opens on the first operation that needs it: in creation,
  // the active map header's fetch, once the extra search folder is known.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_work = tmq_dal_current();
  std::memset(g_versionText, 0, sizeof g_versionText);
  return 0;
}

void dal_close(TmqContext*) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_work) return;
  // Only the work area this core made is closed: its block goes back with the
  // engine instance right after.
  if (tmq_dal_current() == g_work) {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  g_work = nullptr;
  std::memset(g_versionText, 0, sizeof g_versionText);
}

// ---- heap ----

void* dal_alloc(uint32_t size) {
  if (size == 0 || size > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  return tmq_dal_alloc(static_cast<int32_t>(size));
}

void dal_free(void* block) {
  if (block) tmq_dal_free(block);
}

void dal_lock_callbacks(TmqLock lock, int (*enter)(TmqLock), int (*leave)(TmqLock)) {
  tmq_dal_set_lock_callbacks(lock, enter, leave);
}

// ---- data-set queries ----

// Whether a data file can be found in the data root or the extra search
// folders (name as given, then upper and lower case).
int dal_file_test(const char* name, int) {
  TmqDalWork* w = tmq_dal_current();
  if (!w || !name || !*name) return 0;
  tmq_dal_open_data_set(w);
  const char* root = w->paths.root ? w->paths.root : "";
  TmqFile* f = tmq_dal_open_on_path(name, "rb", root, w->paths.separator, &w->state);
  if (!f) return 0;
  tmq_dal_close_file(f);
  return 1;
}

// The map-part table of the data set: index -1 asks the count; an entry's
// id and item count, and its items when a buffer is given (as many as the
// entry has).
int dal_read_map_parts(int32_t* count, int32_t index, int32_t* id, int32_t* itemCount, uint8_t* items) {
  TmqDalWork* w = tmq_dal_current();
  if (!w) {
    if (count) *count = 0;
    return kTmqDalNoData;
  }
  tmq_dal_open_data_set(w);
  if (index < 0) {
    const int32_t n = tmq_dal_load_part_table(&w->state, nullptr, 0);
    if (count) *count = n;
    return n > 0 ? 0 : kTmqDalNoData;
  }
  int32_t partId = -1, n = -1;
  if (int r = tmq_dal_get_part_entry(&w->state, index, &partId, &n); r != 0) return r;
  if (id) *id = partId;
  if (itemCount) *itemCount = n;
  if (items && n > 0) return tmq_dal_read_part_data(&w->state, index, items, n);
  return 0;
}

void* dal_active_header() {
  const char* text = nullptr;
  tmq_dal_get_map_header(&text);
  return const_cast<char*>(text);
}

// Taken once from the open data set; it does not change while the engine runs.
const char* dal_version_text() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_work || tmq_dal_current() != g_work) return nullptr;
  if (!g_versionText[0]) {
    const char* text = nullptr;
    tmq_dal_get_map_header(&text);
    if (text) std::memcpy(g_versionText, text, 32);
  }
  return g_versionText[0] ? g_versionText : nullptr;
}

int dal_full_map_present() { return tmq_dal_has_map_file() == 1 ? 1 : 0; }

// A lock failure is no coverage.
int dal_district_installed(int32_t district) { return tmq_dal_covers_district(district) == 1 ? 1 : 0; }

// The road-event table build ("DEVEVADE") from an input file of dated events.
uint32_t trex_work_size() { return static_cast<uint32_t>(tmq_dal_trex_work_size()); }
int trex_open(void* work, const char* path, int32_t* records) {
  if (records) *records = 0;
  if (tmq_dal_trex_open(work, tmq_dal_trex_work_size(), path) == 0) return -1;
  if (records) *records = tmq_dal_trex_count(work);
  return 0;
}
// Records are read in order; the index only counts progress.
int trex_collect(void* work, int32_t) {
  int32_t unit = 0;
  return tmq_dal_trex_collect(work, &unit);
}
int32_t trex_unit_count(void* work) { return tmq_dal_trex_list_units(work, 0, nullptr); }
// The list may hold fewer units than its room: the rest stays 0, which the
// build step passes over.
void trex_list_units(void* work, uint32_t* ids, int32_t count) {
  if (ids == nullptr || count <= 0) return;
  std::memset(ids, 0, sizeof(uint32_t) * static_cast<size_t>(count));
  tmq_dal_trex_list_units(work, count, reinterpret_cast<int32_t*>(ids));
}
int trex_build_unit(void* work, uint32_t unit) {
  return unit == 0 ? 0 : tmq_dal_trex_build_unit(work, static_cast<int32_t>(unit));
}
void trex_table_close() { tmq_dal_close_trex(); }
void trex_close(void* work) { tmq_dal_trex_close(work); }

// The district whose outline holds the map position {x, y}: 1 with its code.
int dal_district_at(const int32_t* position, int32_t* district) {
  if (position == nullptr || district == nullptr) return 0;
  int32_t code = -1;
  if (tmq_dal_get_district_at_point(position[0], position[1], &code) != 0 || code <= 0) return 0;
  *district = code;
  return 1;
}

int dal_open_named_table(const char* name, int mode) { return tmq_dal_open_named_table(name, mode); }

int dal_dump_pool(const char* path) { return tmq_dal_dump_cell_pool(path, nullptr); }

// System information type 3: the output's three words are the key name, the
// text buffer and its size.
int dal_lookup_text(void* output) {
  if (!output) return TMQ_ERR_BAD_ARGUMENT;
  intptr_t words[3];
  std::memcpy(words, output, sizeof words);
  return tmq_dal_dbuf_lookup_text(reinterpret_cast<const char*>(words[0]), reinterpret_cast<char*>(words[1]),
                                  static_cast<int>(words[2]));
}

// ---- base service table ----

int grid_cell_rect_variant(int32_t id, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  int32_t a = 0, b = 0, c = 0, d = 0;
  const int level = tmq_dal_cell_to_rect_shifted(id, &a, &b, &c, &d);
  if (x0) *x0 = a;
  if (y0) *y0 = b;
  if (x1) *x1 = c;
  if (y1) *y1 = d;
  return level;
}

int grid_col_row(int32_t x, int32_t y, int32_t* column, int32_t* row) {
  int32_t c = -1, r = -1;
  tmq_dal_grid_col_row(x, y, &c, &r);
  if (column) *column = c;
  if (row) *row = r;
  return c < 0 ? -1 : 0;
}

}  // namespace

uint32_t tmq_hc_DalMinimumHeap() {
  const int64_t need = tmq_dal_work_size() + kRegionRoom + kTmqDalMinHeap;
  return static_cast<uint32_t>((need + 0xFFFF) & ~int64_t{0xFFFF});
}

int tmq_hc_SetDataClientId(int32_t value) { return tmq_dal_set_client_id(value); }

int tmq_hc_DropReceivedData() {
  tmq_dal_drop_kind8_blocks();
  tmq_dal_clean_dbuf();
  return 0;
}

int tmq_hc_ImportReceivedData(const intptr_t* record) {
  if (!record) return TMQ_ERR_BAD_ARGUMENT;
  return tmq_dal_dbuf_import(reinterpret_cast<const char*>(record[0]), reinterpret_cast<const char*>(record[1]));
}

int tmq_hc_OpenReceivedData(void* service) {
  return tmq_dal_open_dbuf_cb(static_cast<TmqDalDataService*>(service));
}

void tmq_hc_CloseReceivedData() {
  TmqDalWork* w = tmq_dal_current();
  if (!w) return;
  tmq_dal_set_data_service(nullptr);
  tmq_dal_reset_dbuf(w);
}

int tmq_hc_ReopenReceivedData(void* service) {
  tmq_hc_CloseReceivedData();
  return tmq_hc_OpenReceivedData(service);
}

void* tmq_hc_ReceivedDataTable() {
  TmqDalWork* w = tmq_dal_current();
  return w ? w->dbuf : nullptr;
}

bool tmq_hc_ReceivedDataOpen() {
  TmqDalWork* w = tmq_dal_current();
  return w && w->dbuf;
}

int tmq_hc_DalSetDataPath(const char* path) {
  if (!path || !*path || !tmq_dal_current()) return 0;
  return tmq_dal_set_data_path(path);
}

void tmq_hc_FillDalBaseSlots(TmqHcBaseApi* t, int flag) {
  if (!t) return;
  if (flag == 0) {
    t->openRoadEventTable = tmq_AsProc(TmqLocked<tmq_dal_open_trex>::call);
    t->closeRoadEventTable = tmq_AsProc(TmqLocked<tmq_dal_close_trex>::call);
    return;
  }
  t->gridLevel = tmq_AsProc(tmq_dal_get_cell_level);
  t->gridCellOp = tmq_AsProc(grid_cell_rect_variant);
  t->gridColumnRow = tmq_AsProc(grid_col_row);
  t->gridKey = tmq_AsProc(tmq_dal_grid_key);
  t->dataSvc50 = tmq_AsProc(tmq_dal_get_quad_key_string);
  t->dataSvc51 = tmq_AsProc(tmq_dal_split_key8);
  t->dataSvc52 = tmq_AsProc(tmq_dal_split_key7);
  t->mapPartCount = tmq_AsProc(tmq_dal_count_map_parts);
  t->readMapHeader = tmq_AsProc(tmq_dal_read_map_header);
  t->openRoadEventTable = tmq_AsProc(tmq_dal_open_trex);
  t->closeRoadEventTable = tmq_AsProc(tmq_dal_close_trex);
  t->dataHeapInUse = tmq_AsProc(tmq_dal_heap_used);
  t->roadEventRecord = tmq_AsProc(tmq_dal_get_tr_record);
  t->roadEventEntry = tmq_AsProc(tmq_dal_get_tr_record_entry);
  t->roadCellOp = tmq_AsProc(tmq_dal_find_cross_roads);
  t->roadName = tmq_AsProc(tmq_dal_get_road_name);
  t->roadEventData = tmq_AsProc(tmq_dal_get_tr_data);
  t->roadEventItem = tmq_AsProc(tmq_dal_get_tr_item);
  t->roadPolicyLookup = tmq_AsProc(tmq_dal_lookup_trpolicy);
  t->mapSetHeaderWords = tmq_AsProc(tmq_dal_get_header_pair);
  t->smallDataSetEntry = tmq_AsProc(tmq_dal_always_zero);
  t->readFolderMapParts = tmq_AsProc(tmq_dal_read_map_parts);
  t->readFolderMapHeader = tmq_AsProc(tmq_dal_read_map_header_ex);
  t->registerUpdateFolders = tmq_AsProc(tmq_dal_register_update_folders);
  t->getUpdateFolder = tmq_AsProc(tmq_dal_get_update_folder);
  TmqProc* kv = t->keyTable;
  kv[0] = tmq_AsProc(tmq_hc_KvGetWorkSize);
  kv[1] = tmq_AsProc(tmq_hc_KvOpen);
  kv[2] = tmq_AsProc(tmq_hc_KvClose);
  kv[3] = tmq_AsProc(tmq_hc_KvPut);
  kv[4] = tmq_AsProc(tmq_hc_KvOpenReadOnly);
  kv[5] = tmq_AsProc(tmq_hc_KvCount);
  kv[6] = tmq_AsProc(tmq_hc_KvGet);
  kv[7] = tmq_AsProc(tmq_hc_KvRewind);
  kv[8] = tmq_AsProc(tmq_hc_KvNext);
  t->openDataTable = tmq_AsProc(tmq_dal_open_named_table);
}

void tmq_dal_FillCoreHooks(TmqModuleHooks* h) {
  h->dalInit = dal_init;
  h->parseItems = tmq_hc_ParseItems;  // the route-shape item parser of the cell records
  h->dalAlloc = dal_alloc;
  h->dalFree = dal_free;
  h->dalSetLockCallbacks = dal_lock_callbacks;
  h->dalFileTest = dal_file_test;
  h->dalReadMapParts = dal_read_map_parts;
  h->dalActiveMapHeader = dal_active_header;
  h->dalMapVersionText = dal_version_text;
  h->dalClose = dal_close;
  h->dalFullMapPresent = dal_full_map_present;
  h->dalDistrictInstalled = dal_district_installed;
  h->dalDistrictAt = dal_district_at;
  h->trexWorkSize = trex_work_size;
  h->trexOpen = trex_open;
  h->trexCollect = trex_collect;
  h->trexUnitCount = trex_unit_count;
  h->trexListUnits = trex_list_units;
  h->trexTableOpen = tmq_dal_open_trex;
  h->trexBuildUnit = trex_build_unit;
  h->trexTableClose = trex_table_close;
  h->trexClose = trex_close;
  h->dalOpenNamedTable = dal_open_named_table;
  h->dumpCellPool = dal_dump_pool;
  h->dbufLookupText = dal_lookup_text;
}

// Filled on the pass with flag 1 only; the locking pass (flag 0) keeps it.
void tmq_dal_InstallDataSvcApi(TmqDataSvcApi* t, int flag) {
  if (t == nullptr || flag != 1) return;
  static_assert(sizeof(TmqDataSvcApi) / sizeof(TmqProc) == 19, "the data-file service has 19 slots");
  TmqProc* s = t->slot;
  s[0] = tmq_AsProc(tmq_dal_has_package_layers);
  s[1] = tmq_AsProc(tmq_dal_store_package);
  s[2] = tmq_AsProc(tmq_dal_block_present);
  s[3] = tmq_AsProc(tmq_dal_store_raw_block);
  s[4] = tmq_AsProc(tmq_dal_key_block_present);
  s[5] = tmq_AsProc(tmq_dal_store_key_block);
  s[6] = tmq_AsProc(tmq_dal_get_block_size);
  s[7] = tmq_AsProc(tmq_dal_read_block_data);
  s[8] = tmq_AsProc(tmq_dal_get_key_block_size);
  s[9] = tmq_AsProc(tmq_dal_read_key_block_data);
  s[10] = tmq_AsProc(tmq_dal_make_quad_key);
  s[11] = tmq_AsProc(tmq_dal_tile_file_name);
  s[12] = tmq_AsProc(tmq_dal_picture_file_name);
  s[13] = tmq_AsProc(tmq_dal_make_key7);
  s[14] = tmq_AsProc(tmq_dal_make_key8);
  s[15] = tmq_AsProc(tmq_dal_make_key3);
  s[16] = tmq_AsProc(tmq_dal_make_key2);
  s[17] = tmq_AsProc(tmq_dal_make_key1);
  s[18] = tmq_AsProc(tmq_dal_make_quad_key16);
  // Map-form place codes decode against the open data set's header.
  tmq_hc_SetMapCodeSumSource(tmq_dal_map_code_sum);
}
