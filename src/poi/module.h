// The POI module (registry id 6): its interface table, searches and result lists.
#pragma once

// The POI module.
#include "poi/module/poi_module.h"
