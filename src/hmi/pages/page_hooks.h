// The four hooks a page family's header declares for each of its pages,
// under the page's name: the layout-name getter, the init and activate hooks
// and the command handler. The page's other hooks (page name, input, draws,
// exit) are declared beside them where the page has them.
#pragma once

#include <cstdint>

#include "ui/model.h"

#define TMQ_HMI_PAGE_HOOKS(P)                      \
  const char* tmq_hmi_##P##_GetLayoutName();       \
  void tmq_hmi_##P##_OnInit(TmqUiHandle page);     \
  void tmq_hmi_##P##_OnActivate(TmqUiHandle page); \
  int32_t tmq_hmi_##P##_OnCommand(TmqUiHandle widget)
