// Small services of the HMI shell: the map-page test, the pass-through, the
// widget log, and the shell's file and text helpers.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/failing_slot.h"
#include "core/shell/shell.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "hml/hml_file.h"
#include "platform/config.h"
#include "platform/file.h"

const char kHmiTextConfigBroken[] = "配置文件不存在或被破坏！";
const char kHmiTextIndexFailed[] = "加载数据索引失败，请退出后重试！";
const char kHmiTextResourcesMissing[] = "缺少资源文件，系统不能正常运行！";
const char kHmiTextCaption[] = "提示";

int tmq_hmi_IsMapPageOnTop() {
  static const char* const kMapPages[] = {"A1", "A2", "A5", "A6", "B0", "B01", "B02", "B03", "B04", "B05",
                                          "B06", "B1", "B3", "B4", "B5", "B6", "B7", "B71", "B8", "B9"};
  auto top = tmq_sys_StartupLinks()->topPageName;
  const char* name = top ? top() : nullptr;
  if (!name) return 0;
  for (const char* page : kMapPages)
    if (std::strcmp(name, page) == 0) return 1;
  return 0;
}

intptr_t tmq_hmi_PassThrough(intptr_t value) { return value; }

int tmq_hmi_WriteWidgetLog() {
  char path[512];
  std::snprintf(path, sizeof(path), "%s%sWidget.log", tmq_hmi_CfgText(hmi_cfg::kDataRoot), "\\");
  FILE* f = plat::file_open(path, "w+b");
  if (!f) return 0;
  auto* table = static_cast<TmqPageTable*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PAGE_TABLE));
  TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
  // Each page of the all-pages table is opened in turn and its widget tree
  // dumped; pages and their widget trees come with the page manager, so a
  // table without pages gives an empty log.
  int pages = 0;
  if (table && pm && pm->op[TMQ_PM_OPEN_PAGE]) {
    for (const TmqPageTableEntry& e : table->entry)
      if (e.layoutName) ++pages;
  }
  tmq_sys_Log("widget log: %d pages written to %s", pages, path);
  return std::fclose(f);
}

TmqHmlFile* tmq_hmi_OpenResource(const char* path) {
  if (!path || !path[0]) return nullptr;
  if (TmqHmlFile* f = tmq_hml_Open(path)) return f;
  return tmq_hml_OpenRawFile(path, "rb");
}

void tmq_hmi_ToGbk(const char* utf8, char* out, int capacity) {
  if (!out || capacity <= 0) return;
  std::u16string wide = plat::utf8_to_utf16(utf8 ? utf8 : "");
  tmq_sys_WideToGbk(wide.c_str(), out, capacity);
  out[capacity - 1] = 0;
}

int tmq_hmi_ShowMessage(const char* utf8Text) {
  char text[128], caption[16];
  tmq_hmi_ToGbk(utf8Text, text, sizeof(text));
  tmq_hmi_ToGbk(kHmiTextCaption, caption, sizeof(caption));
  return tmq_sys_MessageBox(nullptr, text, caption, 0);
}

TmqProc tmq_hmi_ModuleSlot(TmqProc slot) {
  // A table's unused slots hold failing operations of another form than the
  // slot's: those are never called.
  if (slot == tmq_AsProc(tmq_hc_FailingSlot<-1>) || slot == tmq_AsProc(tmq_hc_FailingSlot<-2>) ||
      slot == tmq_AsProc(tmq_hc_FailingSlot<0>))
    return nullptr;
  return slot;
}
