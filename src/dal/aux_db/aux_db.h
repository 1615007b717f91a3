// The auxiliary databases beside the map data.
//
//   district_db.h       the district database: the administrative tree
//   district_queries.h  the district at a point, districts meeting a rectangle
//   aux_tables.h        "NAVIPRON" pronunciations and "NAVICOOR" coordinates
//   pron_text.h         the pronunciation text of a key
//   tolls.h             toll classes and prices
//   extra_poi.h         the add-on POI set and its search
//   pictures.h          pictures by id
//   picture_files.h     the picture files and picture records
#pragma once

#include "dal/aux_db/aux_tables.h"
#include "dal/aux_db/district_db.h"
#include "dal/aux_db/district_queries.h"
#include "dal/aux_db/extra_poi.h"
#include "dal/aux_db/picture_files.h"
#include "dal/aux_db/pictures.h"
#include "dal/aux_db/pron_text.h"
#include "dal/aux_db/tolls.h"
