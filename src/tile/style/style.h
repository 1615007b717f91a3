// Map styles. This room offers:
//  - style_tables.h: the style tables (colours by day and night, line, fill and
//    text styles, shield glyphs and frames, scale steps, class records, drawing
//    and label rules, class styles, symbol records) and the loaders' state;
//  - style_format.h: the layout of the symbol and render files;
//  - style_files.h: loading both files, with the built-in defaults;
//  - style_lookup.h: the lookups by kind, index, class and scale step.
#pragma once

#include "tile/style/style_files.h"
#include "tile/style/style_format.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
