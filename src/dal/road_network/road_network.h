// The road network: link and node records of the road cells and the readers and
// searches built on them.
//
//   link_records.h      link, node and topology records; the link reference
//   cell_preparation.h  preparing network cells and the layer callbacks
//   border_crossing.h   stepping across cell borders
//   road_chain.h        every link of one road
//   road_records.h      display-road cells: shapes, names, road and number
//   link_polylines.h    shapes and corridors of a list of links
//   link_side_tables.h  side tables keyed by link, nearest-link search
//   near_roads.h        roads and point records near a position
//   cross_roads.h       named major roads crossing ahead of a link
//   link_expansion.h    links of a lower level that make up a coarse link
//   expansion_cache.h   expansions of route links kept for guidance
//   link_mapping.h      the finer links of a coarse cell's links (kind 24)
//   junction_items.h    junction-view items and their exits (kind 9)
//   route_service.h     the route module's service record (route shape)
//   route_link_services.h  link shape and rectangle match for guidance and drawing
#pragma once

#include "dal/road_network/border_crossing.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/cross_roads.h"
#include "dal/road_network/expansion_cache.h"
#include "dal/road_network/junction_items.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_network/link_mapping.h"
#include "dal/road_network/link_polylines.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/link_side_tables.h"
#include "dal/road_network/near_roads.h"
#include "dal/road_network/road_chain.h"
#include "dal/road_network/road_records.h"
#include "dal/road_network/route_link_services.h"
#include "dal/road_network/route_service.h"
