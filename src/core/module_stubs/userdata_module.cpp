// Stand-in for the user-data stores until they are built: no store exists;
// their tables answer -1. The file table, the route schemes, the avoided roads,
// the itineraries, the address book, the history tracks and positions, the
// frequently used places and the stores' creation hooks are the real ones
// (userdata/).
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

void tmq_ud_InstallUserCameraApi(TmqUserCameraApi* t) { if (t) tmq_stub_FillTable<-1>(t); }
