// Stand-in for the GL facade until it is built: its table answers -1.
#include "core/module_stubs/stub_table.h"

void tmq_gl_InstallApi(TmqGlApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
