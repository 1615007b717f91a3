#include "dal/base/records.h"

#include <cstring>

#include "util/byte_io.h"
#include "dal/base/unit_index_layout.h"
#include "dal/base/data_files.h"
#include "dal/table_store/table_store.h"

int32_t tmq_dal_kind_to_layer(int kind) {
  static const int8_t table[31] = {0, 1, 2, 6, 3, 2, 5, 4, 8, 7, 18, 5, 2, 8, 6, 2,
                                   3, 20, -1, 28, 29, 22, 23, 24, 30, 33, 38, 40, 39, 3, 41};
  if (kind < 0 || kind > 30) return -1;
  return table[kind];
}

int32_t tmq_dal_split_feature_key(const TmqFeatureKey* key, int32_t* id, uint32_t* code) {
  if (key == nullptr) return 0;
  uint32_t c = key->kind == 8 ? (8u << 24 | uint32_t{key->p6} << 16 | uint32_t{key->p5} << 8 | key->p7)
                              : (uint32_t{key->kind} << 24 | uint32_t{key->p5} << 16 | uint32_t{key->p6} << 8 | key->p7);
  if (id) *id = key->id;
  if (code) *code = c;
  return key->id;
}

int tmq_dal_unpack_feature_key(int32_t id, uint32_t code, TmqFeatureKey* key) {
  if (key == nullptr) return -1;
  key->id = id;
  key->kind = static_cast<uint8_t>(code >> 24);
  key->p7 = static_cast<uint8_t>(code);
  uint8_t hi = static_cast<uint8_t>(code >> 16), mid = static_cast<uint8_t>(code >> 8);
  if (key->kind == 8) {
    key->p6 = hi;
    key->p5 = mid;
  } else {
    key->p5 = hi;
    key->p6 = mid;
  }
  return key->kind;
}

// The inverse of the quad-key makers: parameter 1 digits, the first sixteen
// from the id word (most significant first), the rest from parameter 3.
void tmq_dal_quad_key_string(const TmqFeatureKey* key, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (key == nullptr) return;
  const int n = key->p5 < 20 ? key->p5 : 20;
  const int head = n < 16 ? n : 16, tail = n - head;
  const uint32_t id = static_cast<uint32_t>(key->id);
  int out = 0;
  for (int i = head - 1; i >= 0 && out < size - 1; --i) buffer[out++] = static_cast<char>('1' + ((id >> (2 * i)) & 3u));
  for (int i = tail - 1; i >= 0 && out < size - 1; --i)
    buffer[out++] = static_cast<char>('1' + ((key->p7 >> (2 * i)) & 3u));
}

namespace {

const uint32_t kFlagRows[16] = {0x00000007, 0x00000008, 0x00000010, 0x00000020, 0x00000040, 0x00000380,
                                0x00000C00, 0x00003000, 0x0000C000, 0x00030000, 0x00040000, 0x00180000,
                                0x00600000, 0x00800000, 0x01000000, 0xFE000000};

}  // namespace

int32_t tmq_dal_flags16_to_32(int16_t flags) {
  if (flags == -1) return -1;
  uint32_t out = 0;
  for (int b = 0; b < 16; ++b)
    if (static_cast<uint16_t>(flags) & (1u << b)) out |= kFlagRows[b];
  return static_cast<int32_t>(out);
}

int32_t tmq_dal_flags32_to_16(int32_t flags) {
  if (flags == -1) return -1;
  uint32_t out = 0;
  for (int b = 0; b < 16; ++b)
    if (static_cast<uint32_t>(flags) & kFlagRows[b]) out |= 1u << b;
  return static_cast<int32_t>(out);
}

void tmq_dal_decode_point_steps(uint16_t u, uint16_t v, const TmqDalLevelStep* table, int level, int32_t x0,
                                int32_t y0, int32_t x_far, int32_t y_far, int32_t* x, int32_t* y) {
  if (table == nullptr || level < 0 || level > 7) return;
  const TmqDalLevelStep& st = table[level];
  int shift = st.shift < 0 ? 0 : (st.shift > 31 ? 31 : st.shift);
  if (x) *x = u == 0xFFFF ? x_far : static_cast<int32_t>(x0 + ((static_cast<int64_t>(u) * st.x_step) >> shift));
  if (y) *y = v == 0xFFFF ? y_far : static_cast<int32_t>(y0 + ((static_cast<int64_t>(v) * st.y_step) >> shift));
}

uint8_t* tmq_dal_insert_sorted_record(int32_t key, uint8_t* records, int count, int capacity) {
  if (records == nullptr || capacity <= 0 || count < 0) return nullptr;
  if (count > capacity) count = capacity;
  constexpr int kKey = 8;  // 32-bit key of a sorted record
  auto key_of = [&](int i) { return rd_i32(records + static_cast<size_t>(i) * kTmqSortedRecordSize + kKey); };
  int lo = 0, hi = count - 1, place = count;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int32_t k = key_of(mid);
    if (k == key) {
      place = mid;
      break;
    }
    if (k < key) lo = mid + 1;
    else hi = mid - 1;
    place = lo;
  }
  if (place >= capacity) return nullptr;
  int moving = (count < capacity ? count : capacity - 1) - place;
  uint8_t* at = records + static_cast<size_t>(place) * kTmqSortedRecordSize;
  if (moving > 0) std::memmove(at + kTmqSortedRecordSize, at, static_cast<size_t>(moving) * kTmqSortedRecordSize);
  std::memset(at, 0, kTmqSortedRecordSize);
  wr_i32(at + kKey, key);
  return at;
}

int tmq_dal_find_sorted_ptr(int32_t value, int32_t* array, int capacity, int* count) {
  if (array == nullptr || count == nullptr || *count < 0) return 0;
  int n = *count > capacity ? capacity : *count;
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (array[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  if (lo < n && array[lo] == value) return 2;
  if (n >= capacity) return 0;
  std::memmove(&array[lo + 1], &array[lo], sizeof(int32_t) * static_cast<size_t>(n - lo));
  array[lo] = value;
  *count = n + 1;
  return 1;
}

int tmq_dal_district_code_matches(int32_t listed, int32_t code) {
  if (listed % 10000 == 0) return listed / 10000 == code / 10000 ? 1 : 0;
  if (listed % 100 != 0) return listed == code ? 1 : 0;
  if (listed % 1000 == 0) return listed / 1000 == code / 1000 ? 1 : 0;
  return listed / 100 == code / 100 ? 1 : 0;
}

int tmq_dal_region_covers_district(const TmqDalRegion* regions, int count, int32_t code) {
  for (int i = 0; regions != nullptr && i < count; ++i)
    if (regions[i].kind == 1 && tmq_dal_district_code_matches(regions[i].code, code)) return 1;
  return 0;
}

int32_t tmq_dal_unit_buffer_size(int32_t size) {
  if (size < 81920) return 655360;
  if (size > 512000) return size > INT32_MAX / 4 ? INT32_MAX : 4 * size;
  if (size < 307201) return 8 * size;
  return 6 * size;
}

int32_t tmq_dal_district_work_size(TmqFile* file) {
  uint8_t head[52];
  if (file == nullptr || !tmq_dal_read_at(head, file, 0, 52)) return 0;
  int64_t total = 0;
  for (int off : {16, 48}) {
    int32_t v = rd_i32(head + off);
    if (v > 0) total += (static_cast<int64_t>(v) + 3) / 4 * 4;
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t tmq_dal_get_table_work_size_a() { return tmq_cdt_get_work_size(100000, 28, 8); }
int32_t tmq_dal_get_table_work_size_b() { return tmq_cdt_get_work_size(1000000, 20, 8); }

void tmq_dal_get_item_pair(const uint8_t* table, int i, int32_t* low, int32_t* high, int32_t* next) {
  if (table == nullptr || i < 0) return;
  // The items are the unit entries of a group record: {layer | stored << 8, unpacked}.
  const uint8_t* item = unit_entry::at(group_record::entries(table), i);
  if (low) *low = unit_entry::layer(item);
  if (high) *high = unit_entry::stored(item);
  if (next) *next = unit_entry::unpacked(item);
}

void tmq_dal_reset_record_marker(int32_t* marker) {
  if (marker) *marker = -1;
}

int tmq_dal_is_record_marker_reset(const int32_t* marker) { return (marker == nullptr || *marker == -1) ? 1 : 0; }

int tmq_dal_init_hook() { return 0; }

int tmq_dal_has_cell_index(TmqDalState* state) {
  if (state == nullptr) return 0;
  if (state->has_cell_index == 0 || state->has_cell_index == 1) return state->has_cell_index;
  state->has_cell_index = state->index_detail1.file != nullptr ? 1 : 0;
  return state->has_cell_index;
}
