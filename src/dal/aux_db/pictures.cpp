// Pictures by id: from the picture file while its version matches the map
// header, from the picture records of a partitioned data set, and last as
// kind-1 blocks of the feature query, whose 40-byte picture header is checked
// before anything is copied (the cell is always given back).
#include "dal/aux_db/pictures.h"

#include <zlib.h>

#include <cstring>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/partition_index.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/feature_query.h"
#include "dal/aux_db/picture_files.h"
#include "dal/data_path/public_entries.h"

namespace {

// Picture header of a kind-1 block (kTmqPictureHeaderSize bytes).
constexpr int kWidth = 0;     // int16
constexpr int kHeight = 2;    // int16
constexpr int kValue12 = 12;  // int32
constexpr int kValue20 = 20;  // int32
constexpr int kValue24 = 24;  // int32
constexpr int kKind = 34;     // int16, 0 deflated

bool valid_cell(int32_t cell) { return cell != 0 && cell != -1; }

// The version given last matches the map header (none given counts as a match).
bool version_matches(const TmqDalWork* w) { return w->picture_version_match != 0 || w->picture_version[0] == 0; }

// Partition holding the cell's kind-7 layer, or -2.
int32_t picture_partition(TmqDalWork* w, int32_t cell) {
  int shifted = 0;
  int32_t layer = tmq_dal_kind_layer(7, &shifted);
  if (shifted) layer = tmq_dal_layer_for_set(w->state.multi_set, 7, layer);
  if (tmq_dal_lock(&w->state) != 0) return -2;
  TmqDalUnitPlace place;
  int rc = tmq_dal_find_unit_in_index(w, cell, layer, &place);
  tmq_dal_unlock(&w->state);
  return rc == 0 && place.partition != 0 ? place.partition : -2;
}

int32_t kind7_unit_size(TmqDalWork* w, int32_t cell) {
  int shifted = 0;
  int32_t layer = tmq_dal_kind_layer(7, &shifted);
  if (shifted) layer = tmq_dal_layer_for_set(w->state.multi_set, 7, layer);
  return tmq_dal_find_cell_unit(w, cell, layer);
}

}  // namespace

int tmq_dal_get_picture(int32_t cell, int32_t picture, int p1, int p2, TmqPictureInfo* info) {
  TmqDalWork* w = tmq_dal_current();
  if (w != nullptr) tmq_dal_open_data_set(w);
  // The picture file, while the version asked for is the map header's.
  if (tmq_dal_picture_file_is_open(w)) {
    if (info == nullptr) return 0;
    int rc = tmq_dal_load_picture(picture, p2, p1, info);
    if (version_matches(w)) return rc;
  }
  // The picture records of a partitioned data set: online pictures in the
  // partition of the cell's kind-7 unit, the data set's own in the base table.
  if (w != nullptr && w->form == kTmqFormPartition && w->navists != nullptr) {
    int32_t partition = -2;
    if (picture >= kTmqOnlinePictureBase) {
      if (valid_cell(cell)) partition = picture_partition(w, cell);
    } else if (picture < kTmqPictureRecordLimit) {
      partition = -1;
    }
    if (partition != -2) {
      TmqPictureInfo probe{};
      TmqPictureInfo* target = info != nullptr ? info : &probe;
      if (tmq_dal_read_picture_record(w, partition, picture, p1, p2, target) == 0) return 0;
    }
  }
  TmqFeatureKey key;
  tmq_dal_make_key1(picture, 0, p2, p1, &key);
  TmqDalCell c;
  int rc = tmq_dal_query(&key, &c, nullptr, 5);
  if (rc != 0) return rc;
  if (info == nullptr) {
    tmq_dal_free_cell(&c);
    return 0;
  }
  rc = [&]() -> int {
    if (c.data == nullptr || c.size < kTmqPictureHeaderSize) return kTmqDalInvalidRecord;
    const uint8_t* h = c.data;
    int16_t width = rd_i16(h + kWidth), height = rd_i16(h + kHeight), kind = rd_i16(h + kKind);
    if (width < 10 || width > 4096 || height < 10 || height > 4096 || kind < 0 || kind > 10) return kTmqDalInvalidRecord;
    info->width = width;
    info->height = height;
    info->kind = kind;
    info->value12 = rd_i32(h + kValue12);
    info->value20 = rd_i32(h + kValue20);
    info->value24 = rd_i32(h + kValue24);
    int32_t data_size = c.size - kTmqPictureHeaderSize;
    if (info->buffer != nullptr && info->capacity >= data_size) {
      const uint8_t* data = h + kTmqPictureHeaderSize;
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
    return (info->buffer != nullptr || info->capacity > 0) ? kTmqDalNoMemory : 0;
  }();
  tmq_dal_free_cell(&c);
  return rc;
}

int tmq_dal_has_picture(const char* version, int32_t cell, int32_t picture, int p1, int p2) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  const char* header = nullptr;
  tmq_dal_get_map_header(&header);
  if (tmq_dal_lock(&w->state) != 0) return 0;
  w->picture_version_match = 1;
  if (version != nullptr) {
    std::memset(w->picture_version, 0, sizeof w->picture_version);
    std::strncpy(w->picture_version, version, sizeof w->picture_version - 1);
    w->picture_version_match = header != nullptr && std::strncmp(header, version, 32) == 0;
  }
  int available = 0;
  if (tmq_dal_picture_file_is_open(w) && w->picture_version_match) {
    available = 1;
  } else if (w->form == kTmqFormPartition && w->navists != nullptr) {
    if (picture >= kTmqOnlinePictureBase) {
      available = valid_cell(cell) && kind7_unit_size(w, cell) > 4;
    } else if (picture < kTmqPictureRecordLimit) {
      // The record reader takes the lock itself.
      tmq_dal_unlock(&w->state);
      TmqPictureInfo probe{};
      return tmq_dal_read_picture_record(w, -1, picture, p1, p2, &probe) == 0 ? 1 : 0;
    } else {
      available = tmq_dal_open_partition_table(w, -1, kTmqPictureTableType) >= 0;
    }
  } else {
    TmqFeatureKey key;
    tmq_dal_make_key1(picture, 0, p2, p1, &key);
    int32_t id;
    uint32_t code;
    tmq_dal_split_feature_key(&key, &id, &code);
    available = tmq_dal_find_block(&w->cache, id, static_cast<int32_t>(code)) != nullptr ||
                tmq_dal_dbuf_read(w, id, code, nullptr, 0, nullptr) >= 5;
  }
  tmq_dal_unlock(&w->state);
  return available ? 1 : 0;
}
