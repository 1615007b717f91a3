// Stand-in for the porting layer, text code conversion, the pinyin table, the
// engine data catalogue, the utility table and the modules' option handling
// until they are built: start-up steps succeed. Text conversion uses the shared
// utilities when they are part of the build (GBK fails without them).
#include <cstring>
#include <string>

#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"
#include "platform/config.h"
#ifdef NAVI_HAVE_UTIL
#include "util/textconv.h"
#endif

namespace {

int ok(TmqContext*) { return 0; }
void nothing(TmqContext*) {}
void release() {}
#ifdef NAVI_HAVE_UTIL
// The shared utilities convert text by the engine's own tables.
int utf16_to_gbk(const char16_t* s, char* d, int n) { return tmq_port_WcsToGbk(s, d, n) != nullptr; }
int gbk_to_utf16(const char* s, char16_t* d, int n) { return tmq_port_GbkToWcs(s, d, n) != nullptr; }
int utf16_to_utf8(const char16_t* s, char* d, int n) { return tmq_port_WcsToUtf8N(s, n, d) != nullptr; }
int utf8_to_utf16(const char* s, char16_t* d, int n) { return tmq_port_Utf8ToWcsN(s, n, d) != nullptr; }
#else
int utf16_to_gbk(const char16_t*, char*, int) { return 0; }
int gbk_to_utf16(const char*, char16_t*, int) { return 0; }
// UTF-8 and UTF-16 through the platform layer, whole or not at all.
int utf16_to_utf8(const char16_t* s, char* d, int n) {
  std::string u = plat::utf16_to_utf8(s);
  if (u.size() + 1 > static_cast<size_t>(n)) return 0;
  std::memcpy(d, u.c_str(), u.size() + 1);
  return 1;
}
int utf8_to_utf16(const char* s, char16_t* d, int n) {
  std::u16string u = plat::utf8_to_utf16(s);
  if (u.size() + 1 > static_cast<size_t>(n)) return 0;
  std::memcpy(d, u.c_str(), (u.size() + 1) * sizeof(char16_t));
  return 1;
}
#endif
int option(int, intptr_t) { return 33; }
void reset(uint32_t, intptr_t) {}
int parse(const void*, int, int*, void*) { return 0; }

}  // namespace

void tmq_util_FillCoreHooks(TmqModuleHooks* h) {
  h->portingStart = ok;
  h->portingRelease = release;
  h->pinyinLoad = nothing;
  h->catalogueStart = ok;
  h->utf16ToGbk = utf16_to_gbk;
  h->gbkToUtf16 = gbk_to_utf16;
  h->utf16ToUtf8 = utf16_to_utf8;
  h->utf8ToUtf16 = utf8_to_utf16;
  h->moduleOption = option;
  h->moduleOption2 = option;
  h->resetModules = reset;
  h->parseItems = parse;
}

#ifndef NAVI_HAVE_UTIL
void tmq_hc_util_InstallApi(TmqHcUtilApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
#endif
