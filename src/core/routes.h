// The core's route records other folders use: cell operations of the engine
// instance, the stored-route catalogue, the held route and the route shape buffer.
#pragma once

// Cell operations of the engine instance.
#include "core/routes/cell_items.h"

// The stored-route catalogue.
#include "core/routes/route_catalog.h"

// The route module's held route as route display reads it.
#include "core/routes/route_holder.h"

// The route shape buffer.
#include "core/routes/shape_buffer.h"
