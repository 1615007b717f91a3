// Lumora: the boot-logo tool program: the driver installed, the dialog run,
// the driver deactivated at the end.
#include <cstdio>

#include "logo/lumora.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/window.h"

int main() {
  if (Lumora_RegisterDriver("Nandora", "NDF", "Nandora.dll", 12, 2, 1) == 0) {
    std::fputs("LoadDriverDLL fail !\r\n", stderr);
    plat::MessageBox(nullptr, u"LoadDriverDLL fail", u"Lumora", 0);
    return 0;
  }
  std::fputs("LoadDriverDLL success! \r\n", stderr);
  if (CLumoraDlg_Create() != nullptr) {
    plat::MSG msg;
    while (plat::GetMessage(&msg, nullptr, 0, 0) > 0) {
      plat::TranslateMessage(&msg);
      plat::DispatchMessage(&msg);
    }
  }
  Lumora_UnloadDriver();
  return 0;
}
