// The data engine's table store as other folders use it: the unit tables.
#pragma once

// The read window over a data file and the unit tables (map units by 8-byte key).
#include "dal/table_store/unit_tables.h"
