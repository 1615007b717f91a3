// The camera notices as other folders use them: the grid and zone tables, the
// records the camera sources share, notices and a route's camera list.
#pragma once

// Camera notices.
#include "voice/camera/camera_notices.h"

// The grid-form camera table.
#include "voice/camera/camera_table.h"

// Records shared by the camera sources.
#include "voice/camera/camera_types.h"

// The camera list that travels with a route loaded from a catalogue entry.
#include "voice/camera/route_cameras.h"

// Notices of the zone-form camera table.
#include "voice/camera/zone_notices.h"
