// The road network as other folders read it: link and road records, the
// nearest-road searches, border crossing, link expansion and side tables, the
// route service and the links around guidance's place on the route.
#pragma once

// Link records of the road network and the link reference every module uses to name a road link.
#include "dal/road_network/link_records.h"

// Searches for roads and point records near a position.
#include "dal/road_network/near_roads.h"

// Stepping across cell borders.
#include "dal/road_network/border_crossing.h"

// The route module's service record as the road network reads it.
#include "dal/road_network/route_service.h"

// Readers of the display-road cells (request kind 12.
#include "dal/road_network/road_records.h"

// Field layout of the road network's records as they lie in a cell's blocks.
#include "dal/road_network/link_layout.h"

// Link expansion across levels.
#include "dal/road_network/link_expansion.h"

// Side tables keyed by road link and the searches built on the road cells beside them.
#include "dal/road_network/link_side_tables.h"

// Road-network services that guidance and drawing call through the road network's operation table.
#include "dal/road_network/route_link_services.h"

// Where guidance stands on the route and the links around it.
#include "dal/road_network/links_ahead.h"

// Road chains.
#include "dal/road_network/road_chain.h"

// Geometry of a list of link references (a route, a detour, an avoided road).
#include "dal/road_network/link_polylines.h"

// Link mapping of coarse cells (request kind 24).
#include "dal/road_network/link_mapping.h"

// The expansion cache.
#include "dal/road_network/expansion_cache.h"

// Cross roads ahead of a link.
#include "dal/road_network/cross_roads.h"

// Preparation of road-network cells and the layer callbacks of the cell fetch.
#include "dal/road_network/cell_preparation.h"
