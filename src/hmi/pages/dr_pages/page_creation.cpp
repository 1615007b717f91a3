// The page-creation step of the plug-in: the new page's name through its own
// operations, then the additions that match it.
#include "plugin/page_creation.h"

#include <cstring>

#include "hmi/pages/dr_pages/dr_page_access.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "plugin/plugin_variant.h"

namespace {
constexpr int16_t kPageNameSize = 32;
}  // namespace

int tmq_plugin_TopPageIs(const char* name) {
  TmqUiHandle page = drp::TopPage();
  if (!page || !page->GetName || !name) return 0;
  char top[kPageNameSize] = {};
  page->GetName(page, top, kPageNameSize);
  top[kPageNameSize - 1] = 0;
  return std::strcmp(top, name) == 0 ? 1 : 0;
}

void tmq_plugin_HookNewPage() {
  // The page manager has put the new page on top before it reports it.
  TmqUiHandle page = drp::TopPage();
  if (!page || !page->GetName) return;
  char name[kPageNameSize] = {};
  page->GetName(page, name, kPageNameSize);
  name[kPageNameSize - 1] = 0;
  tmq_plugin_HookConfirmPage(name, page);
  // Only the dead-reckoning build adds to the menu and map pages.
  if (tmq_plugin_Variant().drPageAdditions) tmq_plugin_HookMenuPages(name, page);
}
