// The route record as other folders read it: the route store with its segments
// and link entries, and the stored route of the catalogue.
#pragma once

// The route record.
#include "rp/record/route_record.h"

// The route record's side of the core's stored-route catalogue.
#include "rp/record/stored_route.h"
