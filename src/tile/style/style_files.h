// Loading the symbol and render files into the style tables, and the built-in
// defaults that stand in when a file is missing or refused. A file is read whole
// and parsed from memory; every count, offset and table size is checked against
// the file and the table, so a damaged file loads partly or is refused, never
// read or written out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tile/style/style_tables.h"

// Symbol file results.
inline constexpr int kSymbolFileRefused = -1;      // cannot open, or unknown stamp
inline constexpr int kSymbolFileNoTables = -2;     // no style tables
inline constexpr int kSymbolFileNoDirectory = -4;  // directory unreadable
// Render file results.
inline constexpr int kRenderFileNoTables = -1;
inline constexpr int kRenderFileCannotOpen = -2;
inline constexpr int kRenderFileBadStamp = -3;
inline constexpr int kRenderFileNoDirectory = -4;
inline constexpr int kRenderFileFewerSteps = -5;  // fewer 2-D than 3-D scale steps
// Combined load.
inline constexpr int kStyleFilesDefaults = -1;  // a file failed; the built-in defaults were applied

// Parsers of an image of a whole file, by stamp (the caller checked the stamp).
// The full parsers serve the stamps 201012221 and 201211131, the V2 parsers 201106131.
int tmq_tile_ParseSymbolFile(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t stamp);
int tmq_tile_ParseSymbolFileV2(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t stamp);
int tmq_tile_ParseRenderFile(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t stamp);
int tmq_tile_ParseRenderFileV2(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t stamp);

// Loads a symbol or render file image: header, stamp, sections and the derived
// limits. Results as the file loads below.
int tmq_tile_LoadSymbolImage(TmqStyleTables* tables, const uint8_t* file, size_t size);
int tmq_tile_LoadRenderImage(TmqStyleTables* tables, const uint8_t* file, size_t size);

// Loads the file at path; a null path takes the default name, then the fallback
// name, in the data root ("<root>\<name>").
int tmq_tile_LoadSymbolFile(TmqStyleTables* tables, const char* path, const char* data_root);
int tmq_tile_LoadRenderFile(TmqStyleTables* tables, const char* path, const char* data_root);

// Both files, the symbol file first: 0 when both loaded, else -1 with the built-in
// defaults applied. Both paths are required. Marks the style changed on success.
int tmq_tile_LoadStyleFiles(TmqStyleTables* tables, const char* symbol_path, const char* render_path);
// The start-up load by the default names in the data root: 0 (also when the
// defaults had to stand in), -1 without tables.
int tmq_tile_LoadDefaultStyleFiles(TmqStyleTables* tables, const char* data_root);

// File offsets of the seven section entries of a coded-picture file's tables;
// the seventh is -1 when the file has no icon records.
struct TmqStyleLocations {
  int32_t offsets[7] = {};
};

// Loads the class records, both shield glyph sets and frame sets, the 72-byte
// records and the icon records from a coded-picture file image; afterwards the
// style loads keep those tables. 0, or -1 (bad argument, unreadable or negative
// entry, or a table with more records than it holds or the file gives).
int tmq_tile_ReloadResources(TmqStyleTables* tables, const uint8_t* file, size_t size,
                             const TmqStyleLocations* locations);

// The built-in defaults; they overwrite only their own entries.
void tmq_tile_SetDefaultSymbolTables(TmqStyleTables* tables);
void tmq_tile_SetDefaultRenderTables(TmqStyleTables* tables);
