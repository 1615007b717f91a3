// The core's hooks into the map data engine. The engine's start-up hooks are
// still stand-ins: it opens without a data set (no map parts, no districts)
// and serves its heap from the platform heap. The auxiliary data-file service
// table and the map-code sum source are the engine's own.
#include "core/module_hooks.h"
#include "core/api_tables.h"
#include "dal/data_service.h"
#include "dal/public_entries.h"
#include "platform/memory.h"
#include "util/coordcode.h"

namespace {

constexpr int kNoData = 205;

int dal_init(TmqContext*, const char*) { return 0; }
void* dal_alloc(uint32_t size) { return plat::heap_alloc(size, true); }
void dal_free(void* b) { plat::heap_free(b); }
void dal_lock_callbacks(TmqLock, int (*)(TmqLock), int (*)(TmqLock)) {}
int dal_file_test(const char*, int) { return 0; }
int dal_read_map_parts(int32_t* count, int32_t, int32_t*, int32_t*, uint8_t*) {
  if (count) *count = 0;
  return kNoData;
}
void* dal_header() { return nullptr; }
const char* dal_version() { return nullptr; }
void dal_close(TmqContext*) {}
int zero() { return 0; }
int district_at(const int32_t*, int32_t*) { return 0; }
int district_installed(int32_t) { return 0; }
int open_named_table(const char*, int) { return kNoData; }
int dump_pool(const char*) { return kNoData; }
int system_info(void*) { return kNoData; }
uint32_t trex_work_size() { return 64; }
int trex_open(void*, const char*, int32_t* records) {
  if (records) *records = 0;
  return -1;
}
int trex_collect(void*, int32_t) { return kNoData; }
int32_t trex_units(void*) { return 0; }
void trex_list(void*, uint32_t*, int32_t) {}
int trex_table_open() { return kNoData; }
int trex_build(void*, uint32_t) { return kNoData; }
void trex_table_close() {}
void trex_close(void*) {}

}  // namespace

void tmq_dal_FillCoreHooks(TmqModuleHooks* h) {
  h->dalInit = dal_init;
  h->dalAlloc = dal_alloc;
  h->dalFree = dal_free;
  h->dalSetLockCallbacks = dal_lock_callbacks;
  h->dalFileTest = dal_file_test;
  h->dalReadMapParts = dal_read_map_parts;
  h->dalActiveMapHeader = dal_header;
  h->dalMapVersionText = dal_version;
  h->dalClose = dal_close;
  h->dalFullMapPresent = zero;
  h->dalDistrictAt = district_at;
  h->dalDistrictInstalled = district_installed;
  h->dalOpenNamedTable = open_named_table;
  h->dumpCellPool = dump_pool;
  h->dbufLookupText = system_info;
  h->trexWorkSize = trex_work_size;
  h->trexOpen = trex_open;
  h->trexCollect = trex_collect;
  h->trexUnitCount = trex_units;
  h->trexListUnits = trex_list;
  h->trexTableOpen = trex_table_open;
  h->trexBuildUnit = trex_build;
  h->trexTableClose = trex_table_close;
  h->trexClose = trex_close;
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
