// Stored routes and the route shape buffer: the catalogue of route data files
// (route_catalog.h), the shape buffer (shape_buffer.h), the cell operations of
// the engine instance (cell_items.h) and the route data file layout
// (route_file_layout.h).
#pragma once

#include "core/routes/cell_items.h"
#include "core/routes/route_catalog.h"
#include "core/routes/route_file_layout.h"
#include "core/routes/shape_buffer.h"
