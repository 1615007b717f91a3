// POI files that a caller searches in a buffer of its own: a file of the
// province form named by its path, its search context laid out in the
// caller's buffer (the engine keeps no reference to it), searched by keyword
// and its results and detail texts read by index. The buffer's first bytes
// stand for the open file in every later call.
#pragma once

#include <cstdint>

#include "poi/detail_access.h"
#include "poi/search_types.h"

inline constexpr int32_t kTmqPoiFileCapacity = 200;

// Bytes the caller's buffer must hold for the file; -1 when it does not open
// or its header does not read.
int32_t tmq_poi_FileWorkSize(const char* path);
// Opens the file into the buffer (cleared first). 0; 205 the file does not
// open; 208 the buffer is smaller than the work size; 210 no path or buffer;
// 211 the header or the tables do not read (the file then stays open until
// tmq_poi_FileClose).
int tmq_poi_FileOpen(const char* path, void* buffer, int32_t size);
// The title text at the start of the file's header into out (cleared first,
// cut to size - 1 bytes). 0; 210 no path or out; 213 the file does not open
// or its header does not read.
int tmq_poi_FileReadTitle(const char* path, char* out, int32_t size);
// Closes the buffer's file. 0; 210 not an opened buffer.
int tmq_poi_FileClose(void* context);
// Keeps a word of the caller's with the buffer (the engine does not read it).
// 0; 210 not an opened buffer.
int tmq_poi_FileSetOwner(void* context, intptr_t word);
intptr_t tmq_poi_FileOwner(const void* context);
// Keyword search of the buffer's file: text kind 1 an 8-bit text, else
// UTF-16; optional district and class codes. The result count; -3 bad counts,
// a text longer than 30 or not an opened buffer; -1 the file's tables did not
// read.
int32_t tmq_poi_FileKeywordSearch(void* context, int kind, const void* text, int32_t district_count,
                                  const int32_t* districts, int32_t class_count, const int32_t* classes);
// Result `index` of the last search (in score order). 0; 210 a bad index,
// no output or not an opened buffer; 211 the record does not load.
int tmq_poi_FileGetResult(void* context, int32_t index, TmqPoiResult* out);
// Bytes of the detail texts of result `index`: 0 when its block does not
// load, -1 for a bad index.
int32_t tmq_poi_FileGetDetailSize(void* context, int32_t index);
// The detail texts of result `index` copied into buffer (at least the detail
// size) and the entry pointing into them. 0; 210 a bad index; 213 the block
// does not load or the record has no texts.
int tmq_poi_FileGetDetailTexts(void* context, int32_t index, TmqPoiDetailEntry* out, void* buffer);
