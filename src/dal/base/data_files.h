// The engine lock, low-level file routines, verification of map-set headers and
// data files, and the names of the data set's files.
#pragma once

#include <cstdint>

#include "dal/base/dal_state.h"
#include "dal/status.h"

struct TmqFile;


// Takes the engine lock: 0, or 212 when it stayed busy for 2000 ms (213 when
// the outside lock refuses). Any thread may give it back; an unlock passes it
// at once to a thread waiting for it.
inline constexpr int kTmqDalLockWaitMs = 2000;
int tmq_dal_lock(TmqDalState* state);
int tmq_dal_unlock(TmqDalState* state);
// Tick count of the engine's log lines (32-bit wrapping milliseconds).
uint32_t tmq_dal_tick_count();

int tmq_dal_read_at(void* buffer, TmqFile* file, int64_t offset, int32_t size);
void tmq_dal_close_file(TmqFile* file);
// Reads size stored bytes at offset into temp, descrambles them with the variant
// and inflates them into out (room *out_size; the inflated length goes back there).
int tmq_dal_read_unit(int variant, TmqFile* file, int64_t offset, uint8_t* out, uint32_t* out_size, uint8_t* temp,
                      int32_t size);
void tmq_dal_descramble_unit(uint8_t* buffer, int32_t length, int, int, int variant);
const uint8_t* tmq_dal_get_set_header(const TmqDalState* state, int set);
int tmq_dal_get_scramble_type(const TmqDalState* state, int set);
int tmq_dal_read_check_block(TmqDalState* state, int set, uint8_t* out, uint32_t* out_size, TmqFile* file,
                             int64_t offset, int32_t size);
int tmq_dal_verify_set_header(TmqDalState* state, int set);
int32_t tmq_dal_file_check_value(TmqFile* file, int32_t length);

TmqFile* tmq_dal_open_on_path(const char* name, const char* mode, const char* folder, const char* subfolder,
                              const TmqDalState* state);
TmqFile* tmq_dal_open_data_file(TmqDalState* state, int kind, const char* name, const char* mode);
int tmq_dal_make_map_file_name(const TmqDalState* state, char* buffer, int size, int lower);
int tmq_dal_read_map_version(const char* folder, int set_char, char out[32]);
void tmq_dal_make_patch_name(const char* folder, char separator, const char* version, int number, char letter,
                             char* buffer, int size, int upper);
void tmq_dal_make_patch_table_name(const char* folder, char separator, const char* version, int number, char letter,
                                   char* buffer, int size, const char* suffix, int upper);
// The update-table prefix of a version text: 16 characters are cut to 4 (the
// fourth replaced by the eighth).
void tmq_dal_patch_version(const char version[32], char out[33]);

struct TmqDalUpdateTable {
  int8_t partition;
  int8_t number;
  uint8_t kind;
  char letter;
  int32_t exists;
  int32_t handle;
};
int tmq_dal_list_update_tables(const char* folder, char separator, int set_char, TmqDalUpdateTable* out, int capacity,
                               int odd_letters, int partition);
void tmq_dal_poi_file_by_province(int32_t code, char* buffer, int size, int crossings);
void tmq_dal_poi_file_by_district(int32_t code, char* buffer, int size, int crossings);
int tmq_dal_has_version_tables(const char* folder);
int32_t tmq_dal_layer_for_set(int multi, int kind, int32_t base_layer);
int tmq_dal_split_set_layer(int32_t layer, int32_t* base_layer);
// In-place ASCII case change of a path, skipping the second byte of double-byte characters.
void tmq_dal_path_to_lower(char* path);
void tmq_dal_path_to_upper(char* path);
