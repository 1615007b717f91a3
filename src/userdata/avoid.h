// The avoided-roads store.
#pragma once

// The avoided-roads store.
#include "userdata/avoid/avoided_roads.h"

// The exits ahead on the held route.
#include "userdata/avoid/route_exits.h"
