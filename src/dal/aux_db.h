// The data engine's auxiliary databases as other folders use them: districts
// and their queries, pictures, junction views, extra POIs, tolls.
#pragma once

// The district database.
#include "dal/aux_db/district_db.h"

// Spatial queries over the district outlines.
#include "dal/aux_db/district_queries.h"

// Pictures by id.
#include "dal/aux_db/pictures.h"

// Junction views.
#include "dal/aux_db/junction_views.h"

// Add-on POI set kept outside the map data.
#include "dal/aux_db/extra_poi.h"

// Toll tables.
#include "dal/aux_db/tolls.h"

// Picture files "NAVIIMG%s.QVD" and the picture records of partitioned data sets.
#include "dal/aux_db/picture_files.h"

// Field layout of the district file.
#include "dal/aux_db/district_layout.h"

// Lookups in the pronunciation table "NAVIPRON" and the coordinate table "NAVICOOR".
#include "dal/aux_db/aux_tables.h"
