// The auxiliary data-file service: feature-key makers and splitters, the
// received-block table "NaviDBuf" (presence, store, size, read), received
// packages and "QVDSV01" blocks, and the names of tile and picture files.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"
#include "dal/base/records.h"

inline constexpr int32_t kTmqDbufCapacity = 1000000;
inline constexpr int32_t kTmqDbufMaxBlock = 8192000;
inline constexpr int32_t kTmqPackageWorkBuffer = 819200;

// Creates an empty table of stored units in the work area: rows keyed by
// {cell id, layer code} with the stored data and its unpacked size (the layout
// of "NaviDBuf" and "DEVEVADE"). The table store's status; its bad-argument
// code when the folder or name does not fit.
int tmq_dal_create_unit_block_table(const char* folder, const char* name, int32_t capacity, void* area,
                                    int32_t size);

// Opens (creating when absent) "NaviDBuf" in the folder, its work area taken
// from the heap; 0 or a status. The reset closes it and gives the room back.
int tmq_dal_open_dbuf(TmqDalWork* work, const char* folder);
void tmq_dal_reset_dbuf(TmqDalWork* work);

int tmq_dal_make_key1(int32_t id, int p3, int p2, int p1, TmqFeatureKey* key);
int tmq_dal_make_key2(int32_t id, int p1, int p2, TmqFeatureKey* key);
int tmq_dal_make_key3(int32_t id, TmqFeatureKey* key);
int tmq_dal_make_key7(int32_t id, int p1, TmqFeatureKey* key);
int tmq_dal_make_key8(int32_t id, int p2, int p1, TmqFeatureKey* key);
int tmq_dal_make_toll_key(int32_t id, TmqFeatureKey* key);
int tmq_dal_make_key18(int32_t provider, int p1, int p2, TmqFeatureKey* key);
int tmq_dal_make_key18_ex(int32_t provider, int p1, int p3, int p2, TmqFeatureKey* key);
int tmq_dal_make_quad_key(const char* digits, TmqFeatureKey* key);
int tmq_dal_make_quad_key16(const char* digits, TmqFeatureKey* key);
int tmq_dal_get_quad_key_string(const TmqFeatureKey* key, char* buffer, int size);
int tmq_dal_split_key8(const TmqFeatureKey* key, int32_t* id, int* p1, int* p2);
int tmq_dal_split_key7(const TmqFeatureKey* key, int32_t* id, int* p1);
int tmq_dal_split_key18(const TmqFeatureKey* key, int32_t* provider, int* p1, int* p3, int* p2);

int tmq_dal_dbuf_has_block(TmqDalWork* work, int32_t id, uint32_t code);
int tmq_dal_dbuf_store(TmqDalWork* work, int32_t id, uint32_t code, const uint8_t* data, int32_t length, int mode,
                       uint8_t* work_buffer, int32_t unpacked);
int32_t tmq_dal_dbuf_read(TmqDalWork* work, int32_t id, uint32_t code, uint8_t* buffer, int32_t size,
                          int32_t* unpacked);
void tmq_dal_delete_key_block(TmqDalWork* work, const TmqFeatureKey* key);

// Layer codes of a package kind (at most 24); their number.
int tmq_dal_package_layers(const TmqDalWork* work, int kind, int32_t out[24]);
int tmq_dal_has_package_layers(int32_t id, int kind);
int tmq_dal_store_package(int kind, const uint8_t* package, int32_t length);
int tmq_dal_block_present(int32_t id, uint32_t code);
int tmq_dal_store_raw_block(int32_t id, uint32_t code, const uint8_t* data, int32_t length);
int tmq_dal_key_block_present(const TmqFeatureKey* key);
int tmq_dal_store_key_block(const TmqFeatureKey* key, const uint8_t* data, int32_t length);
int32_t tmq_dal_get_block_size(int32_t id, uint32_t code, int32_t* unpacked);
int tmq_dal_read_block_data(int32_t id, uint32_t code, uint8_t* buffer, int32_t size);
int32_t tmq_dal_get_key_block_size(const TmqFeatureKey* key);
int tmq_dal_read_key_block_data(const TmqFeatureKey* key, uint8_t* buffer, int32_t size);

using TmqDalFolderFn = void (*)(const char* folder);
int tmq_dal_tile_file_name(const char* folder, int32_t layer, int32_t cell, TmqDalFolderFn callback, char* buffer,
                           int size);
int tmq_dal_picture_file_name(const char* folder, int style, int format, int32_t picture, int sub_index,
                              TmqDalFolderFn callback, char* buffer, int size);
int tmq_dal_tfv_folder_name(const char* path, char* buffer, int size);
