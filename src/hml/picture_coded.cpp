// Coded pictures (sorted tables of small pictures keyed by code) and the
// code-id mapping of "codeid.qvd".
#include <cstdlib>
#include <cstring>
#include <string>

#include "hml/hml_host.h"
#include "hml/picture.h"
#include "util/byte_io.h"

namespace {

TmqPicMapOps g_map{};
bool g_codeid_tried = false;
uint8_t* g_codeid = nullptr;  // body of codeid.qvd
uint32_t g_codeid_size = 0;
uint32_t g_pair_count = 0;
uint32_t g_coded_reads = 0;

constexpr uint32_t kMarkFormat1 = 0x0BFB2C55, kMarkFormat2 = 0x0BFE1D43, kMarkFormat3 = 0x0BFE3CFB;

// Coded-picture file: a 48-byte header whose format mark sits at kCodedMark,
// 12-byte table descriptors (id, count, offset) from kDescriptorsAt (format 3 has
// one more at kFormat3DescriptorAt) and tables of 16-byte entries.
constexpr uint32_t kCodedHeaderSize = 48, kCodedMark = 44;
constexpr uint32_t kDescriptorsAt = 60, kFormat3DescriptorAt = 288;
constexpr uint32_t kDescriptorSize = 12, kDescriptorId = 0, kDescriptorCount = 4, kDescriptorOffset = 8;
constexpr uint32_t kEntrySize = 16, kEntryCode = 0, kEntryWidth = 4, kEntryHeight = 6, kEntryDataSize = 8,
                   kEntryOffset = 12;
// codeid.qvd: a 48-byte header ("Quelvard Code ID", body size at kCodeIdBodySize),
// then the body: the pair count at kCodeIdPairCount and 8-byte pairs (source, stored) from kCodeIdPairs.
constexpr uint32_t kCodeIdHeaderSize = 48, kCodeIdBodySize = 40;
constexpr uint32_t kCodeIdPairCount = 8, kCodeIdPairs = 20, kPairSize = 8, kPairSource = 0, kPairStored = 4;

const TmqHmlHostOps& H() { return tmq_hml_Host(); }

bool read_at(void* file, uint32_t offset, void* dst, uint32_t n) {
  if (H().file_seek(file, int32_t(offset), 0) != 0) return false;
  return n == 0 || H().file_read(dst, n, 1, file) == 1;
}

// Table (0-based) searched by a picture type, and whether only its second half counts.
int32_t table_of_type(int32_t type, bool* second_half) {
  *second_half = false;
  switch (type) {
    case 16: return 0;
    case 10: return 1;
    case 11: return 2;
    case 12: return 3;
    case 13: return 4;
    case 1: return 5;
    case 14: return 6;
    case 15: *second_half = true; return 6;
    case 6: return 7;
    case 7: return 8;
    case 8: return 9;
    case 9: return 10;
    case 4: return 11;
    case 5: *second_half = true; return 11;
    case 2: return 12;
    case 3: return 13;
    case 17: return 14;
    default: return -1;
  }
}

ByteSpan codeid_pair(uint32_t i) {
  return ByteSpan(g_codeid, g_codeid_size).sub(kCodeIdPairs + int64_t(i) * kPairSize, kPairSize);
}
int32_t pair_source(uint32_t i) { return codeid_pair(i).i32(kPairSource); }
int32_t pair_stored(uint32_t i) { return codeid_pair(i).i32(kPairStored); }

bool find_pair(int32_t code, int32_t* stored) {
  int64_t lo = 0, hi = int64_t(g_pair_count) - 1;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    int32_t s = pair_source(uint32_t(mid));
    if (s == code) {
      *stored = pair_stored(uint32_t(mid));
      return true;
    }
    if (s < code) lo = mid + 1; else hi = mid - 1;
  }
  return false;
}

}  // namespace

void tmq_pic_SetMapOps(const TmqPicMapOps* ops) { g_map = ops ? *ops : TmqPicMapOps{}; }
uint32_t tmq_pic_CodedFileReads() { return g_coded_reads; }

int32_t tmq_pic_OpenCodedPackage(const char* path) {
  TmqPictureApi* s = tmq_pic_GetService();
  if (s == nullptr || s->picture_buffer[0] == nullptr) return TQPIC_ERR_BUFFER;
  if (g_map.get_picture_kinds != nullptr) {
    int32_t* kinds = g_map.get_picture_kinds(g_map.load_key ? g_map.load_key() : 0);
    if (kinds != nullptr) {
      const int32_t values[7] = {4604, 4602, 4603, 4608, 4608, 4608, 4191};
      std::memcpy(kinds, values, sizeof values);
    }
  }
  return tmq_pic_OpenCodedFile(&s->coded, path);
}

int32_t tmq_pic_OpenCodedFile(TmqPicCodedState* st, const char* path) {
  if (st == nullptr || path == nullptr) return -1;
  if (st->file) {
    H().file_close(st->file);
    st->file = nullptr;
  }
  st->format = 0;
  for (auto& t : st->tables) t = nullptr;
  for (auto& n : st->counts) n = 0;
  void* f = H().file_open(path, "rb");
  if (f == nullptr) return -1;
  int32_t size = -1;
  if (H().file_seek(f, 0, 2) == 0) size = H().file_tell(f);
  uint8_t hdr[kCodedHeaderSize];
  if (size < int32_t(kCodedHeaderSize) || !read_at(f, 0, hdr, sizeof hdr)) {
    H().file_close(f);
    return -1;
  }
  const uint32_t mark = ByteSpan(hdr, sizeof hdr).u32(kCodedMark);
  int32_t format = mark == kMarkFormat1 ? 1 : mark == kMarkFormat2 ? 2 : mark == kMarkFormat3 ? 3 : 0;
  if (format == 0) {
    H().file_close(f);
    return -1;
  }
  if (format >= 2 && g_map.reload_render_resources != nullptr) {
    const int32_t positions[7] = {216, 228, 240, 252, 264, 276, format == 3 ? 300 : -1};
    if (g_map.reload_render_resources(f, positions) != 0) {
      H().file_close(f);
      return -1;
    }
  }
  for (auto& slot : st->slots) slot = TmqPicCodedSlot{};
  if (st->slot_data == nullptr) {
    st->slot_data = static_cast<uint8_t*>(H().alloc(kPicCodedSlots * kPicCodedSlotBytes));
    if (st->slot_data == nullptr) {
      H().file_close(f);
      return -1;
    }
  }
  std::memset(st->slot_data, 0, kPicCodedSlots * kPicCodedSlotBytes);
  for (int32_t k = 0; k < kPicCodedSlots; ++k) st->slots[k].data = st->slot_data + size_t(k) * kPicCodedSlotBytes;

  // Descriptors in file order: which of the 14 descriptors are present per format.
  std::memset(st->descriptors, 0, sizeof st->descriptors);
  uint8_t d[kDescriptorSize];
  uint32_t raw[14][3] = {};
  auto read_desc = [&](uint32_t at, int32_t n) {
    if (!read_at(f, at, d, sizeof d)) return false;
    const ByteSpan desc(d, sizeof d);
    raw[n][0] = desc.u32(kDescriptorId);
    raw[n][1] = desc.u32(kDescriptorCount);
    raw[n][2] = desc.u32(kDescriptorOffset);
    return true;
  };
  bool ok = true;
  if (format == 1) {
    const int32_t present[6] = {0, 2, 3, 4, 5, 6};
    for (int32_t i = 0; i < 6 && ok; ++i) ok = read_desc(kDescriptorsAt + kDescriptorSize * uint32_t(i), present[i]);
  } else {
    for (int32_t i = 0; i < 13 && ok; ++i) ok = read_desc(kDescriptorsAt + kDescriptorSize * uint32_t(i), i);
    if (ok && format == 3) ok = read_desc(kFormat3DescriptorAt, 13);
  }
  if (!ok) {
    H().file_close(f);
    return -1;
  }
  // Tables 1..12 from descriptors 1..12, tables 13 and 14 from the halves of
  // descriptor 13, table 15 from descriptor 14.
  int32_t counts[kPicCodedTables];
  uint32_t offsets[kPicCodedTables];
  for (int32_t t = 0; t < 12; ++t) {
    counts[t] = int32_t(raw[t][1]);
    offsets[t] = raw[t][2];
  }
  const int32_t half = int32_t(raw[12][1]) > 0 ? int32_t(raw[12][1]) / 2 : 0;
  counts[12] = half;
  offsets[12] = raw[12][2];
  counts[13] = half;
  offsets[13] = raw[12][2] + uint32_t(half) * kEntrySize;
  counts[14] = int32_t(raw[13][1]);
  offsets[14] = raw[13][2];
  uint64_t total = 0;
  for (int32_t t = 0; t < kPicCodedTables; ++t) {
    st->descriptors[t][0] = t < 12 ? raw[t][0] : (t < 14 ? raw[12][0] : raw[13][0]);
    st->descriptors[t][1] = uint32_t(counts[t]);
    st->descriptors[t][2] = offsets[t];
    // A table that does not lie inside the file is not used.
    if (counts[t] <= 0 || uint64_t(offsets[t]) + uint64_t(counts[t]) * kEntrySize > uint64_t(size)) counts[t] = 0;
    total += uint64_t(counts[t]) * kEntrySize;
  }
  if (total / kEntrySize > st->entries_capacity || st->entries == nullptr) {
    if (st->entries) H().free(st->entries);
    st->entries = total ? static_cast<uint8_t*>(H().alloc(uint32_t(total))) : nullptr;
    st->entries_capacity = st->entries ? uint32_t(total / kEntrySize) : 0;
    if (total && st->entries == nullptr) {
      H().file_close(f);
      return -1;
    }
  }
  // Each table is read whole into its part of the entries, and a table whose
  // read fails is not used and its part taken by the next: no entry is read
  // before it is written, so the area (megabytes for a large file) is not cleared.
  static const int32_t kOrder[kPicCodedTables] = {0, 1, 7, 8, 9, 10, 2, 3, 4, 6, 5, 12, 13, 11, 14};
  uint64_t at = 0;
  for (int32_t t : kOrder) {
    st->counts[t] = counts[t];
    if (counts[t] <= 0) continue;
    st->tables[t] = st->entries + at;
    if (!read_at(f, offsets[t], st->tables[t], uint32_t(counts[t]) * kEntrySize)) {
      st->counts[t] = 0;
      st->tables[t] = nullptr;
      continue;
    }
    at += uint64_t(counts[t]) * kEntrySize;
  }
  st->file = f;
  st->file_size = uint32_t(size);
  st->format = format;
  if (!g_codeid_tried) {
    g_codeid_tried = true;
    tmq_pic_OpenCodeIdFile(path);
  }
  return 0;
}

uint8_t* tmq_pic_FindCoded(TmqPicCodedState* st, int32_t type, int32_t code, int16_t* width, int16_t* height,
                           uint32_t* size) {
  if (st == nullptr || st->picture_buffer[1] == nullptr) return nullptr;
  uint8_t* out = st->picture_buffer[1];
  for (auto& slot : st->slots) {
    if (slot.code == 0 || slot.type != type || slot.code != code) continue;
    slot.age = 0;
    if (width) *width = slot.width;
    if (height) *height = slot.height;
    uint32_t n = slot.size < st->capacity ? slot.size : st->capacity;
    std::memcpy(out, slot.data, n);
    if (size) *size = n;
    return out;
  }
  bool second = false;
  int32_t t = table_of_type(type, &second);
  if (t < 0 || st->file == nullptr || st->tables[t] == nullptr || st->counts[t] <= 0) return nullptr;
  ByteSpan table(st->tables[t], size_t(st->counts[t]) * kEntrySize);
  int32_t count = st->counts[t];
  if (second) {
    table = table.sub(int64_t(count / 2) * kEntrySize, int64_t(count - count / 2) * kEntrySize);
    count = count / 2;
  }
  int32_t lo = 0, hi = count - 1, found = -1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t c = table.i32(int64_t(mid) * kEntrySize + kEntryCode);
    if (c == code) { found = mid; break; }
    if (c < code) lo = mid + 1; else hi = mid - 1;
  }
  if (found < 0) return nullptr;
  const ByteSpan e = table.sub(int64_t(found) * kEntrySize, kEntrySize);
  const int16_t w = e.i16(kEntryWidth), h = e.i16(kEntryHeight);
  const uint32_t data_size = e.u32(kEntryDataSize), offset = e.u32(kEntryOffset);
  const uint32_t n = data_size < st->capacity ? data_size : st->capacity;
  if (uint64_t(offset) + n > st->file_size) return nullptr;
  g_coded_reads++;
  if (!read_at(st->file, offset, out, n)) return nullptr;
  if (data_size < kPicCodedSlotBytes) {
    int32_t chosen = -1, best = 0;
    int32_t best_age = st->slots[0].age;
    for (int32_t k = 1; k < kPicCodedSlots; ++k) {
      if (st->slots[k].code == 0) {
        chosen = k;
        break;
      }
      if (st->slots[k].age > best_age) {
        best_age = st->slots[k].age;
        best = k;
      }
      st->slots[k].age++;
    }
    if (chosen < 0) chosen = best;
    // The slot keeps what was read: a picture larger than the picture buffer
    // was cut to its capacity, and only those bytes are in the buffer.
    TmqPicCodedSlot& s = st->slots[chosen];
    std::memset(s.data, 0, kPicCodedSlotBytes);
    std::memcpy(s.data, out, n);
    s.type = type;
    s.code = code;
    s.width = w;
    s.height = h;
    s.size = n;
    s.age = 0;
  }
  if (width) *width = w;
  if (height) *height = h;
  if (size) *size = n;
  return out;
}

int32_t tmq_pic_LookupCoded(TmqPicCodedState* st, int32_t key, int32_t category, int32_t kind, int32_t variant,
                            int32_t want_data, TmqPicDescriptor* out) {
  int32_t type;
  switch (category) {
    case 1:
      key = tmq_pic_MapId(key);
      type = kind == 4 ? variant + 11 : kind == 2 ? 4 : kind == 3 ? 5 : 10;
      break;
    case 2: type = kind == 0 ? 1 : variant + 2; break;
    case 4: type = kind == 0 ? 14 : 15; break;
    case 6: type = kind == 0 ? 6 : variant + 7; break;
    case 7: type = 17; break;
    default: return TQPIC_ERR_CODED_KEY;
  }
  if (type < 0 || key < 0) return TQPIC_ERR_CODED_KEY;
  int16_t w = 0, h = 0;
  uint32_t size = 0;
  uint8_t* data = tmq_pic_FindCoded(st, type, key, &w, &h, &size);
  if (data == nullptr) return TQPIC_ERR_LOAD;
  if (out) {
    out->width = w;
    out->height = h;
    out->size = size;
    out->offset = 0;
    out->f0 = 2;
    out->f1 = 0;
    out->f2 = 1;
    out->reserved = 0;
    if (want_data) out->data = st->picture_buffer[0];
  }
  return 0;
}

int32_t tmq_pic_CloseCoded(TmqPicCodedState* st) {
  if (st == nullptr) return 0;
  if (st->entries) H().free(st->entries);
  st->entries = nullptr;
  st->entries_capacity = 0;
  for (auto& t : st->tables) t = nullptr;
  for (auto& n : st->counts) n = 0;
  if (st->file) H().file_close(st->file);
  st->file = nullptr;
  st->format = 0;
  if (st->slot_data) H().free(st->slot_data);
  st->slot_data = nullptr;
  for (auto& slot : st->slots) slot = TmqPicCodedSlot{};
  tmq_pic_FreeCodeIds();
  g_codeid_tried = false;
  return 0;
}

int32_t tmq_pic_OpenCodeIdFile(const char* path) {
  if (path == nullptr) return -1;
  std::string p(path);
  size_t cut = p.find_last_of("\\/");
  p = cut == std::string::npos ? std::string("codeid.qvd") : p.substr(0, cut + 1) + "codeid.qvd";
  void* f = H().file_open(p.c_str(), "rb");
  if (f == nullptr) return -1;
  uint8_t hdr[kCodeIdHeaderSize];
  uint32_t body = 0;
  bool ok = read_at(f, 0, hdr, sizeof hdr) && std::memcmp(hdr, "Quelvard Code ID", 16) == 0;
  if (ok) body = ByteSpan(hdr, sizeof hdr).u32(kCodeIdBodySize);
  if (!ok || body < 68 || body > 0x10000000u) {
    H().file_close(f);
    return -1;
  }
  tmq_pic_FreeCodeIds();
  auto* data = static_cast<uint8_t*>(std::calloc(size_t(body) + 68, 1));
  if (data == nullptr || H().file_read(data, body, 1, f) != 1) {
    std::free(data);
    H().file_close(f);
    return -1;
  }
  H().file_close(f);
  // The pair count must agree with the body that was loaded.
  const uint32_t pairs = ByteSpan(data, body).u32(kCodeIdPairCount);
  if (uint64_t(pairs) * kPairSize + kCodeIdPairs > body) {
    std::free(data);
    return -1;
  }
  g_codeid = data;
  g_codeid_size = body;
  g_pair_count = pairs;
  if (g_map.set_code_mapper) g_map.set_code_mapper(tmq_pic_MapId);
  return 0;
}

int32_t tmq_pic_MapId(int32_t code) {
  if (g_codeid == nullptr || code <= 9999999) return code;
  int32_t stored;
  if (find_pair(code, &stored)) return stored;
  if (find_pair(code / 10000 * 10000, &stored)) return stored;
  return code / 10000;
}

int32_t tmq_pic_FreeCodeIds() {
  std::free(g_codeid);
  g_codeid = nullptr;
  g_codeid_size = 0;
  g_pair_count = 0;
  return 0;
}
