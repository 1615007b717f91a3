// The avoided-roads store.
#pragma once

// The avoided-roads store.
#include "userdata/avoid/avoided_roads.h"
