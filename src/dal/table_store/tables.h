// The data engine's table store: the keyed tables it keeps on disk and the
// tables built on them.
//
//   table_store.h    the ".CDX"/".CDT" keyed tables: create, open, find, insert,
//                    update and delete rows, page through them
//   unit_tables.h    the read window over a data file, tables of map units by
//                    8-byte key
//   update_tables.h  the map update tables "NVRANGE", "NVCELL" and "NV%c_%d"
#pragma once

#include "dal/table_store/table_store.h"
#include "dal/table_store/unit_tables.h"
#include "dal/table_store/update_tables.h"
