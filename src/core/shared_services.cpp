// The core's wiring of the shared utilities, the resource layer, the porting
// layer and the picture service.
#include "core/shared_services.h"

#include "core/base_api.h"
#include "core/core_block.h"
#include "core/hmi_hooks.h"
#include "core/module_hooks.h"
#include "core/port_api.h"
#include "hml/hml_host.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "util/pinyin.h"
#include "util/strings.h"
#include "util/textconv.h"

namespace {

// ---- what the resource layer takes of the platform service table ----

// A block from the current table's allocator, with the free of the same pair:
// a memory model installed by creation changes the pair, and blocks made
// before must still go back where they came from.
// Without a core (or its pair) the platform heap serves.
void* hml_alloc(uint32_t size, void (**release)(void*)) {
  if (!release) return nullptr;
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->portApi.alloc || !core->portApi.free) {
    *release = tmq_port_HeapFree;
    return tmq_port_HeapAlloc(size);
  }
  *release = core->portApi.free;
  return core->portApi.alloc(size);
}

// Engine files: the table's file slots (the host's functions after core
// initialisation, the C library's before).
void* hml_open(const char* path, const char* mode) { return tmq_port_FileOpen(path, mode); }
size_t hml_read(void* buffer, size_t size, size_t count, void* file) {
  return tmq_port_FileRead(buffer, size, count, file);
}
size_t hml_write(const void* buffer, size_t size, size_t count, void* file) {
  return tmq_port_FileWrite(buffer, size, count, file);
}
int32_t hml_seek(void* file, int32_t offset, int32_t origin) { return tmq_port_FileSeek(file, offset, origin); }
int32_t hml_tell(void* file) { return tmq_port_FileTell(file); }
int32_t hml_close(void* file) { return tmq_port_FileClose(file); }

// zlib's one-call inflation under the second core lock (when it exists),
// answering zlib's own status.
int32_t hml_uncompress(uint8_t* dest, uint32_t* destLen, const uint8_t* src, uint32_t srcLen) {
  TmqCore* core = tmq_hc_GetCore();
  TmqLock lock = core && core->state ? core->state->coreLock2 : nullptr;
  if (lock) core->portApi.enterLock(lock);
  const int32_t r = tmq_util_Uncompress(dest, destLen, src, srcLen);
  if (lock) core->portApi.leaveLock(lock);
  return r;
}

void publish_picture_service(TmqPictureApi* service) { tmq_hc_GetContext()->pictureApi = service; }

// Time stamps of the shared utilities follow the platform table's clock, and
// the platform's (with its set-time offset) while there is no core.
void util_local_time(TmqDateTime* out) {
  if (!out) return;
  TmqCore* c = tmq_hc_GetCore();
  if (c && c->portApi.localTime) {
    TmqSystemTime t{};
    c->portApi.localTime(&t);
    *out = TmqDateTime{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
    return;
  }
  plat::SystemTime t{};
  plat::get_local_time(&t);
  *out = TmqDateTime{t.year, t.month, t.day_of_week, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// ---- core hooks served by the utilities and the porting layer ----

// The engine's own GBK tables and the bounded UTF-8 forms; each converter
// stays inside the destination's capacity (a character that does not fit
// whole is left out) and always terminates.
int utf16_to_gbk(const char16_t* s, char* d, int n) { return tmq_port_WcsToGbk(s, d, n) != nullptr; }
int gbk_to_utf16(const char* s, char16_t* d, int n) { return tmq_port_GbkToWcs(s, d, n) != nullptr; }
int utf16_to_utf8(const char16_t* s, char* d, int n) { return tmq_port_WcsToUtf8N(s, n, d) != nullptr; }
int utf8_to_utf16(const char* s, char16_t* d, int n) { return tmq_port_Utf8ToWcsN(s, n, d) != nullptr; }

// The pinyin table "NAVIPY.QVD" from the engine's data folder, once.
void pinyin_load(TmqContext* context) {
  TmqEngine* e = context ? context->engine : nullptr;
  if (!e) return;
  // The utilities read the file with the C library: give them the host path
  // of the unit's data folder.
  tmq_util_SetPinyinDataDir(plat::to_host_path(e->dataRoot).c_str());
  tmq_util_LoadPinyinData();
}

// The porting layer has been told the surface and the window by the engine
// set-up; it loads its fonts and tables now. Missing files leave them absent.
// Its polygon fill, wide line and colour-key blit are the renderer's, and its
// surface set and bitmap fonts the UI layer's, for as long as the porting
// layer is started.
int porting_start(TmqContext*) {
  const TmqModuleHooks* h = tmq_hc_Hooks();
  const TmqPortDrawOps draw{h->portFillPolygon, h->portThickLine, h->portBlitColourKey};
  tmq_port_SetDrawOps(&draw);
  TmqPortUiOps ui{};
  if (h->portUiOps) h->portUiOps(&ui);
  // The next-character corpus belongs to the search pages' input.
  const TmqHmiHooks* hmi = tmq_hc_HmiHooks();
  ui.load_next_char_table = hmi->loadNextCharTable;
  ui.free_next_char_table = hmi->freeNextCharTable;
  ui.load_predict_table = hmi->loadPredictTable;
  ui.free_predict_table = hmi->freePredictTable;
  tmq_port_SetUiOps(&ui);
  return tmq_port_Init();
}
void porting_release() {
  tmq_port_Release();
  tmq_port_SetUiOps(nullptr);
  tmq_port_SetDrawOps(nullptr);
}

}  // namespace

void tmq_hc_ConnectSharedServices(TmqContext* context) {
  TmqHmlHostOps ops{};
  ops.alloc_with_release = hml_alloc;
  ops.file_open = hml_open;
  ops.file_read = hml_read;
  ops.file_write = hml_write;
  ops.file_seek = hml_seek;
  ops.file_tell = hml_tell;
  ops.file_close = hml_close;
  ops.uncompress_locked = hml_uncompress;
  ops.publish_picture_service = publish_picture_service;
  tmq_hml_SetHostOps(&ops);
  // A picture service made before the core existed is published now.
  if (context && !context->pictureApi) context->pictureApi = tmq_pic_GetService();
  tmq_util_SetLocalTimeSource(util_local_time);
}

void tmq_hc_DisconnectSharedServices(TmqContext*) {
  tmq_hml_SetHostOps(nullptr);
  // The utilities' clock stays the platform's (util_local_time without a core).
}

void tmq_hc_FillSharedHooks(TmqModuleHooks* h) {
  h->portingStart = porting_start;
  h->portingRelease = porting_release;
  h->pinyinLoad = pinyin_load;
  h->utf16ToGbk = utf16_to_gbk;
  h->gbkToUtf16 = gbk_to_utf16;
  h->utf16ToUtf8 = utf16_to_utf8;
  h->utf8ToUtf16 = utf8_to_utf16;
}
