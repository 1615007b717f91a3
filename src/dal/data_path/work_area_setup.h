// Setting up and closing the data engine's work area: initialisation, the path
// table, the current work area, carving regions of the block, the heap entry
// points, closing the files and the text log.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

void tmq_dal_path_reset(TmqDalPathTable* table);
// The interned copy, or null when refused (pool full, 7 strings, no free extra folder).
const char* tmq_dal_path_put(TmqDalPathTable* table, const char* text, int slot_type);

// Setup of a work area: the block (work area at its start, regions and heap
// behind it), the data root and the engine's settings.
struct TmqDalSetup {
  void* block;
  int64_t block_size;
  const char* data_root;
  const uint8_t* settings;  // 7 setting bytes, or null
  int8_t letter;            // data-set letter, used when positive
};

// Block bytes needed for the work area itself (before any region).
int64_t tmq_dal_work_size();
// Initialises the work area at the start of the block and makes it current.
int tmq_dal_init(const TmqDalSetup* setup, const char* path);
int tmq_dal_init_default(const TmqDalSetup* setup);
TmqDalWork* tmq_dal_current();
void tmq_dal_set_current(TmqDalWork* work);
int tmq_dal_set_data_path(const char* path);
int tmq_dal_close_files();
void* tmq_dal_alloc(int32_t size);
int tmq_dal_free(void* pointer);
int tmq_dal_heap_used();
int tmq_dal_check_ready();
int tmq_dal_is_ready();
// Carves a region of the block; null when it does not fit before the block end.
uint8_t* tmq_dal_carve(TmqDalWork* work, int64_t size);

// Appends a line to "dal_log.txt" in the data root.
void tmq_dal_log(const char* text, int32_t cell, int32_t type);
