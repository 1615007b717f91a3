// Stand-in for the GL facade and the gesture recogniser until they are built:
// their tables answer -1.
#include "core/module_stubs/stub_table.h"

void tmq_gl_InstallApi(TmqGlApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
void tmq_ui_InstallGestureApi(TmqGestureApi* t) {
  if (t) tmq_stub_FillTable<-1>(t);
}
