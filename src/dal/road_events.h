// The road-event table "DEVEVADE": its readers and its build.
#pragma once

// The road-event table "DEVEVADE" and the small queries about the data set as a whole.
#include "dal/road_events/road_event_table.h"

// Build of the road-event table "DEVEVADE" from an input file of 48-byte dated road-event records.
#include "dal/road_events/road_event_table_build.h"
