// Stand-in for the porting layer, text code conversion, the pinyin table, the
// engine data catalogue, the utility table and the modules' option handling
// until they are built: start-up steps succeed; conversions report failure.
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

int ok(TmqContext*) { return 0; }
void nothing(TmqContext*) {}
void release() {}
int no_utf16_to_gbk(const char16_t*, char*) { return 0; }
int no_gbk_to_utf16(const char*, char16_t*) { return 0; }
int option(int, intptr_t) { return 33; }
void reset(uint32_t, intptr_t) {}
int parse(const void*, int, int*, void*) { return 0; }

}  // namespace

void tmq_util_FillCoreHooks(TmqModuleHooks* h) {
  h->portingStart = ok;
  h->portingRelease = release;
  h->pinyinLoad = nothing;
  h->catalogueStart = ok;
  h->utf16ToGbk = no_utf16_to_gbk;
  h->gbkToUtf16 = no_gbk_to_utf16;
  h->moduleOption = option;
  h->moduleOption2 = option;
  h->resetModules = reset;
  h->parseItems = parse;
}

void tmq_hc_util_InstallApi(TmqHcUtilApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
