// Map labels: the label engine that places the names, POI icons and road-number
// shields of one map cell without overlap and caches the result per cell and view.
//  - label_engine.h: the engine record, items, candidate groups, options, the
//    renderer-side inputs, visibility by scale band and label priority;
//  - label_records.h: layer-22 label data (classic and newer layouts) and its
//    bounds-checked reader, the normalised label record;
//  - label_cache.h: the cache of placement results inside one memory block;
//  - label_pool.h: label options and the label pool (the cache seen from the
//    drawing side), its entries and the work buffer;
//  - label_passes.h: the collection passes of a cell and the label-pool entry
//    `tmq_tile_CacheCellLabels` the frame calls per visible cell;
//  - point_candidates.h, line_candidates.h: candidate placements;
//  - label_selection.h: the selection and the cached result with its readers;
//  - label_text.h, label_geometry.h: text and geometry helpers.
//  - styled_text.h: styled map text (halo, shadow, box) blitted into map windows;
//  - label_set.h: the GL map's label lists kept across frames, road names, shields,
//    POI names and the building labels of the perspective view;
//  - newer_layout.h: the newer layout's placement test and collectors of a cell.
#pragma once

#include "tile/label/label_cache.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_geometry.h"
#include "tile/label/label_passes.h"
#include "tile/label/label_pool.h"
#include "tile/label/label_records.h"
#include "tile/label/label_selection.h"
#include "tile/label/label_set.h"
#include "tile/label/newer_layout.h"
#include "tile/label/label_text.h"
#include "tile/label/line_candidates.h"
#include "tile/label/point_candidates.h"
#include "tile/label/styled_text.h"
