// Picture service of the location-code module (registry id 27): picture
// packages with an MD5-checked index, a read window and a small cache, and
// the coded-picture file with its code-id mapping.
#pragma once

#include <cstdint>

constexpr int32_t kPicMaxPackages = 10;
constexpr uint32_t kPicWindowBytes = 65536;
constexpr int32_t kPicCacheItems = 400;
constexpr int32_t kPicCodedSlots = 50;
constexpr uint32_t kPicCodedSlotBytes = 5000;
constexpr int32_t kPicCodedTables = 15;

enum : int32_t {
  TQPIC_ERR_BUFFER = 200001,
  TQPIC_ERR_NO_TARGET = 200003,
  TQPIC_ERR_OPEN = 200004,
  TQPIC_ERR_DIGEST = 200005,
  TQPIC_ERR_CODED_KEY = 200006,
  TQPIC_ERR_LOAD = 200007,
  TQPIC_ERR_INFLATE = 200008,
};

// Descriptor filled for callers.
struct TmqPicDescriptor {
  int16_t width;
  int16_t height;
  uint32_t offset;  // 0 for coded pictures
  uint32_t size;
  uint8_t f0, f1, f2, reserved;
  uint8_t* data;
};

// Request descriptor of operation 2.
struct TmqPicRequest {
  int32_t code;
  int8_t kind;
  int8_t a, b, c;
};

struct TmqPicIndexEntry {
  uint32_t id;
  int16_t width;
  int16_t height;
  uint32_t offset;
  uint32_t size;
  uint8_t f0, f1, f2;
};

struct TmqPicCacheItem {
  uint32_t id;
  uint32_t age;
  uint8_t* data;
  uint32_t size;
};

struct TmqPicCodedSlot {
  int32_t type;
  int32_t age;
  int32_t code;
  int16_t width;
  int16_t height;
  uint32_t size;
  uint8_t* data;
};

struct TmqPicCodedState {
  int32_t format;
  void* file;
  uint32_t descriptors[kPicCodedTables][3];
  uint8_t* entries;
  uint32_t entries_capacity;  // entries the buffer holds
  uint8_t* tables[kPicCodedTables];
  int32_t counts[kPicCodedTables];
  uint32_t file_size;
  TmqPicCodedSlot slots[kPicCodedSlots];
  uint8_t* slot_data;
  uint8_t* picture_buffer[2];
  uint32_t capacity;
};

struct TmqPictureApi;
struct TmqPictureOps {
  int32_t (*get_info)(uint8_t** buffer_a, uint8_t** buffer_b, uint32_t* size);
  int32_t (*get_picture)(int32_t id, int32_t* index, int32_t want_data, TmqPicDescriptor* out);
  int32_t (*get_picture_by_desc)(const TmqPicRequest* request, int32_t* id_out, int32_t* index, int32_t want_data,
                                 TmqPicDescriptor* out);
  int32_t (*empty)();
  int32_t (*add_item)(const int32_t* pair);
};

struct TmqPictureApi {
  TmqPictureOps ops;
  int32_t entry_counts[kPicMaxPackages];
  void* files[kPicMaxPackages];
  uint32_t sizes[kPicMaxPackages];
  int32_t package_count;
  int32_t current_package;
  TmqPicIndexEntry* indexes[kPicMaxPackages];
  uint8_t reserved[16];
  uint8_t window[kPicWindowBytes];
  uint32_t window_capacity;
  uint32_t window_loaded;
  int64_t window_offset;  // -1: none
  int32_t read_index;
  uint8_t* large_buffer;
  uint32_t large_capacity;
  uint8_t* picture_buffer[2];
  uint32_t picture_buffer_size;
  uint8_t* cache_data;
  uint32_t cache_size;
  TmqPicCacheItem* cache_index;
  uint32_t current_id;
  uint32_t cache_items;
  uint32_t cache_words_used;
  int32_t registered_count;
  int32_t registered[16][2];
  TmqPicCodedState coded;
};

// Map-view module services the coded-picture file uses (null: absent).
struct TmqPicMapOps {
  uint32_t (*load_key)();
  int32_t* (*get_picture_kinds)(uint32_t key);
  int32_t (*reload_render_resources)(void* file, const int32_t* positions);
  int32_t (*set_code_mapper)(int32_t (*mapper)(int32_t code));
};
void tmq_pic_SetMapOps(const TmqPicMapOps* ops);

uint32_t tmq_pic_BufferSize(int32_t screen_width, int32_t screen_height, uint32_t cache_bytes);
// large_capacity: bytes the large buffer holds; pictures or compressed data
// that do not fit it are refused with 200007.
int32_t tmq_pic_Init(int32_t screen_width, int32_t screen_height, const char* first_package, uint8_t* buffer,
                     uint32_t buffer_length, uint8_t* large_buffer, uint32_t large_capacity);
int32_t tmq_pic_OpenAnotherPackage(const char* path);
int32_t tmq_pic_SelectPackage(int32_t index);
void tmq_pic_Close();
uint8_t* tmq_pic_GetBuffer();
// The service record as registered under id 27 (null before tmq_pic_Init).
TmqPictureApi* tmq_pic_GetService();
// Drops the service record (tests; shutdown after tmq_pic_Close).
void tmq_pic_Detach();

int32_t tmq_pic_GetInfo(uint8_t** buffer_a, uint8_t** buffer_b, uint32_t* size);
int32_t tmq_pic_GetPicture(int32_t id, int32_t* index, int32_t want_data, TmqPicDescriptor* out);
int32_t tmq_pic_GetPictureByDesc(const TmqPicRequest* request, int32_t* id_out, int32_t* index, int32_t want_data,
                                 TmqPicDescriptor* out);
int32_t tmq_pic_AddItem(const int32_t* pair);

// Coded pictures and code-id mapping.
int32_t tmq_pic_OpenCodedPackage(const char* path);
int32_t tmq_pic_OpenCodedFile(TmqPicCodedState* state, const char* path);
int32_t tmq_pic_LookupCoded(TmqPicCodedState* state, int32_t key, int32_t category, int32_t kind, int32_t variant,
                            int32_t want_data, TmqPicDescriptor* out);
uint8_t* tmq_pic_FindCoded(TmqPicCodedState* state, int32_t type, int32_t code, int16_t* width, int16_t* height,
                           uint32_t* size);
int32_t tmq_pic_CloseCoded(TmqPicCodedState* state);
int32_t tmq_pic_OpenCodeIdFile(const char* path);
int32_t tmq_pic_MapId(int32_t code);
int32_t tmq_pic_FreeCodeIds();
// Coded-file reads so far (tests of the slot cache).
uint32_t tmq_pic_CodedFileReads();

