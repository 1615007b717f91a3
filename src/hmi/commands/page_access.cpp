// The page manager as the commands use it.
#include "hmi/commands/page_access.h"

#include "ui/pages.h"

TmqUiHandle tmq_hmi_TopPage() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  return m ? tmq_ui_GetTopPage(m) : nullptr;
}

// The size is narrowed to 16 bits for the toolkit, so it must not exceed 32767. Without a page on
// top the result is 0 and the buffer is left untouched.
int tmq_hmi_TopPageName(char* buffer, int size) {
  TmqUiHandle top = tmq_hmi_TopPage();
  return top ? tmq_ui_PageOps(top)->item.GetName(top, buffer, static_cast<int16_t>(size)) : 0;
}

// "AB" gives 0x4142 and "MAP1" gives 0x4D415031. Names that agree in their first four characters
// share one id.
uint32_t tmq_hmi_PageIdOfName(const char* name) {
  uint32_t id = 0;
  for (int i = 0; name != nullptr && name[i] != 0 && i < 4; ++i) id = id << 8 | static_cast<uint8_t>(name[i]);
  return id;
}

int tmq_hmi_OpenPage(const TmqPageDescriptor* descriptor) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  return m && tmq_ui_OpenPage(m, descriptor) ? 1 : 0;
}

int tmq_hmi_GoHome() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  return m && tmq_ui_Home(m) ? 1 : 0;
}

int tmq_hmi_GoBack() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  return m && tmq_ui_Back(m) ? 1 : 0;
}

int tmq_hmi_RedrawTopPage() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  return m ? tmq_ui_RedrawAndPresent(m, 1) : 0;
}

int tmq_hmi_SetHomePage(const char* name) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  return m ? tmq_ui_SetHomePageName(m, name) : 0;
}

// A null widget or one without a handler gives 0. tmq_hmi_PressWidget relies on this, as it passes
// on the result of its name search unchecked.
int tmq_hmi_ClickWidget(TmqUiHandle w) {
  TmqUiClickFn click = w ? tmq_ui_Ops(w)->GetClickHandler(w) : nullptr;
  if (click == nullptr) return 0;
  click(w);
  return 1;
}

int tmq_hmi_PressWidget(const char* name) {
  TmqUiHandle top = tmq_hmi_TopPage();
  return top ? tmq_hmi_ClickWidget(tmq_ui_PageOps(top)->FindWidgetByName(top, name)) : 0;
}
