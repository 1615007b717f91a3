// Pictures by id through the feature query: the 40-byte picture header is
// checked before anything is copied, and the cell is always given back.
#include "dal/pictures.h"

#include <zlib.h>

#include <cstring>

#include "dal/byte_io.h"
#include "dal/data_files.h"
#include "dal/data_service.h"
#include "dal/engine.h"
#include "dal/feature_query.h"
#include "dal/public_entries.h"

int tmq_dal_get_picture(int32_t cell, int32_t picture, int p1, int p2, TmqPictureInfo* info) {
  (void)cell;
  TmqFeatureKey key;
  tmq_dal_make_key1(picture, 0, p2, p1, &key);
  TmqDalCell c;
  int rc = tmq_dal_query(&key, &c, nullptr, 5);
  if (rc != 0) return rc;
  // Without an info structure the call only tells whether the query finds the picture.
  if (info == nullptr) {
    tmq_dal_free_cell(&c);
    return 0;
  }
  // The checks sit in a lambda so that each early return still passes through the release of the
  // cell below.
  rc = [&]() -> int {
    if (c.data == nullptr || c.size < kTmqPictureHeaderSize) return kTmqDalInvalidRecord;
    const uint8_t* h = c.data;
    int16_t width = rd_i16(h), height = rd_i16(h + 2), kind = rd_i16(h + 34);
    if (width < 10 || width > 4096 || height < 10 || height > 4096 || kind < 0 || kind > 10) return kTmqDalInvalidRecord;
    info->width = width;
    info->height = height;
    info->kind = kind;
    info->value12 = rd_i32(h + 12);
    info->value20 = rd_i32(h + 20);
    info->value24 = rd_i32(h + 24);
    int32_t data_size = c.size - kTmqPictureHeaderSize;
    // The room is compared with the stored size, header excluded. A larger inflated size is caught
    // by uncompress, which is given the capacity as its limit.
    if (info->buffer != nullptr && info->capacity >= data_size) {
      const uint8_t* data = h + kTmqPictureHeaderSize;
      // Kind 0 is tried as zlib data first. When it does not inflate into the room, the stored
      // bytes are copied instead, over whatever uncompress had written.
      if (kind == 0) {
        uLongf room = static_cast<uLongf>(info->capacity);
        if (uncompress(info->buffer, &room, data, static_cast<uLong>(data_size)) == Z_OK) {
          info->capacity = static_cast<int32_t>(room);
          return 0;
        }
      }
      std::memcpy(info->buffer, data, static_cast<size_t>(data_size));
      info->capacity = data_size;
      return 0;
    }
    // With no buffer and zero capacity the caller gets just the header fields and 0; otherwise the
    // buffer is missing or too small.
    return (info->buffer != nullptr || info->capacity > 0) ? kTmqDalNoMemory : 0;
  }();
  tmq_dal_free_cell(&c);
  return rc;
}

int tmq_dal_has_picture(const char* version, int32_t cell, int32_t picture, int p1, int p2) {
  (void)cell;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  const char* header = nullptr;
  tmq_dal_get_map_header(&header);
  if (tmq_dal_lock(&w->state) != 0) return 0;
  if (version != nullptr) {
    std::memset(w->picture_version, 0, sizeof w->picture_version);
    // Copies one byte less than the field holds; the cleared last byte stays as the terminator.
    std::strncpy(w->picture_version, version, sizeof w->picture_version - 1);
    w->picture_version_match = header != nullptr && std::strncmp(header, version, 32) == 0;
  } else {
    w->picture_version_match = 1;
  }
  TmqFeatureKey key;
  // Same key order as in tmq_dal_get_picture, so both calls name the same block.
  tmq_dal_make_key1(picture, 0, p2, p1, &key);
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(&key, &id, &code);
  // The cache is asked first, and a hit there skips the read. The read gets no buffer, so only its
  // return value counts.
  int available = tmq_dal_find_block(&w->cache, id, static_cast<int32_t>(code)) != nullptr ||
                  tmq_dal_dbuf_read(w, id, code, nullptr, 0, nullptr) >= 5;
  tmq_dal_unlock(&w->state);
  return available ? 1 : 0;
}
