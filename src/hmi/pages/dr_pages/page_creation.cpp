// The page-creation step of the plug-in: the new page's name through its own
// operations, then the additions that match it.
#include "plugin/page_creation.h"

#include "hmi/pages/dr_pages/dr_page_access.h"
#include "hmi/pages/dr_pages/dr_pages.h"

namespace {
constexpr int16_t kPageNameSize = 32;
}  // namespace

void tmq_plugin_HookNewPage() {
  // The page manager has put the new page on top before it reports it.
  TmqUiHandle page = drp::TopPage();
  if (!page || !page->GetName) return;
  char name[kPageNameSize] = {};
  page->GetName(page, name, kPageNameSize);
  name[kPageNameSize - 1] = 0;
  tmq_plugin_HookConfirmPage(name, page);
  tmq_plugin_HookMenuPages(name, page);
}
