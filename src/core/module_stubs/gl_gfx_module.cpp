// Stand-in for the GL core, the 2-D drawing facade and the gesture recogniser
// until they are built: their tables answer -1.
#include "core/module_stubs/stub_table.h"

void tmq_gl_InstallApi(TmqGlApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
void tmq_gfx_InstallApi(TmqGfxApi* t, int flag) {
  if (!t || flag != 1) return;
  tmq_stub_FillTable<-1>(t);
  // Slots 39, 40 and 43 are filled from outside the installer.
  t->slot[39] = t->slot[40] = t->slot[43] = nullptr;
}
void tmq_ui_InstallGestureApi(TmqGestureApi* t) {
  if (t) tmq_stub_FillTable<-1>(t);
}
