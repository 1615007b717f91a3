// The restriction notices of the planned route.
#pragma once

// Restriction notices of the planned route.
#include "userdata/restriction/restrict_notices.h"
