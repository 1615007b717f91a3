// Public transit (registry id 24): the transit files' context, its queries,
// journey planning and the timetables that time a journey on a day.
#pragma once

#include "poi/transit/bus_context.h"
#include "poi/transit/bus_journey.h"
#include "poi/transit/bus_queries.h"
#include "poi/transit/bus_timetable.h"
