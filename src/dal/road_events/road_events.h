// Road events: the road-event table "DEVEVADE".
//
//   road_event_table.h        its readers, and the small queries about the data
//                             set as a whole
//   road_event_table_build.h  building it from a file of dated road-event records
#pragma once

#include "dal/road_events/road_event_table.h"
#include "dal/road_events/road_event_table_build.h"
