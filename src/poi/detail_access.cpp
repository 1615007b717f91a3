// Results of the POI index for the POI module: the code of a found posting and
// the result record of a detail-file record named by its code.
#include "poi/detail_access.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "dal/base/data_files.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_index.h"

namespace L = poi_layout;

namespace {

constexpr int32_t kMaxDetailFiles = 49;
constexpr uint32_t kSourceDetailFiles = 7;
constexpr int kNameBytes = 62;

// The block of the detail file loaded last.
struct LoadedBlock {
  int32_t file = 0;
  int32_t number = -1;
  TmqPoiBlockEntry entry;
  std::vector<uint8_t> bytes;
};
LoadedBlock g_block;

bool read_entry(TmqFile* f, int64_t at, int32_t size, uint8_t* out) {
  return at >= 0 && tmq_dal_read_at(out, f, at, size) == 1;
}

// Finds and unpacks the numbered block of the current detail file.
int load_block(TmqPoiWorkArea* wa, int32_t number) {
  if (g_block.file == wa->current_file && g_block.number == number) return 0;
  g_block.number = -1;
  TmqPoiDetailHeader h;
  if (!tmq_poi_ReadDetailHeader(ByteSpan(wa->header, sizeof wa->header), &h) || h.group_count < 0)
    return kTmqPoiNotFound;
  for (int32_t g = 0; g < h.group_count; ++g) {
    uint8_t raw[L::detail::kGroupSize];
    TmqPoiGroupEntry ge;
    if (!read_entry(wa->file, int64_t{h.group_table} + int64_t{g} * L::detail::kGroupSize, sizeof raw, raw) ||
        !tmq_poi_ReadGroupEntry(ByteSpan(raw, sizeof raw), 0, &ge)) {
      return kTmqPoiNotFound;
    }
    if (number < ge.first_block || number > ge.last_block) continue;
    for (int16_t k = 0; k < ge.blocks; ++k) {
      uint8_t braw[L::detail::kBlockSize];
      TmqPoiBlockEntry be;
      if (!read_entry(wa->file, int64_t{ge.entries} + int64_t{k} * L::detail::kBlockSize, sizeof braw, braw) ||
          !tmq_poi_ReadBlockEntry(ByteSpan(braw, sizeof braw), 0, &be)) {
        return kTmqPoiNotFound;
      }
      if (be.number != number) continue;
      if (be.unpacked == 0 || be.unpacked > L::detail::kMaxUnpacked || be.stored == 0 ||
          be.stored > L::detail::kMaxUnpacked) {
        return kTmqPoiNotFound;
      }
      std::vector<uint8_t> stored(be.stored);
      if (tmq_dal_read_at(stored.data(), wa->file, be.offset, static_cast<int32_t>(be.stored)) != 1)
        return kTmqPoiNotFound;
      g_block.bytes.assign(be.unpacked, 0);
      if (be.stored == be.unpacked) {
        g_block.bytes = std::move(stored);
      } else {
        uLongf got = be.unpacked;
        if (uncompress(g_block.bytes.data(), &got, stored.data(), be.stored) != Z_OK) return kTmqPoiNotFound;
        g_block.bytes.resize(got);
      }
      g_block.file = wa->current_file;
      g_block.number = number;
      g_block.entry = be;
      return 0;
    }
    return kTmqPoiNotFound;
  }
  return kTmqPoiNotFound;
}

}  // namespace

void tmq_poi_SplitCode(TmqPoiCode code, int32_t* file, int32_t* block, int32_t* record) {
  if (file != nullptr) *file = static_cast<int32_t>(code >> 24);
  if (block != nullptr) *block = static_cast<int32_t>((code >> 8) & 0xFFFF);
  if (record != nullptr) *record = static_cast<int32_t>(code & 0xFF);
}

TmqPoiCode tmq_poi_GetIndexResultCode(int32_t rank) {
  TmqPoiPosting p;
  const int32_t mode = tmq_poi_IndexState()->mode;
  if (mode != kTmqPoiIndexLetters && mode != kTmqPoiIndexChars) return 0;
  return tmq_poi_IndexResult(rank, &p) ? tmq_poi_PostingCode(p) : 0;
}

int tmq_poi_GetPoiByCode(TmqPoiCode code, TmqPoiResult* out) {
  if (out == nullptr) return kTmqPoiBadArgument;
  *out = TmqPoiResult{};
  if (code == 0 || code == 0xFFFFFFFFu) return kTmqPoiBadArgument;
  int32_t file = 0, block = 0, record = 0;
  tmq_poi_SplitCode(code, &file, &block, &record);
  if (file < 1 || file > kMaxDetailFiles) return kTmqPoiBadArgument;
  if (tmq_poi_LoadPoiFile(file) != 0) return kTmqPoiBadArgument;
  TmqPoiWorkArea* wa = tmq_poi_IndexState()->work;
  if (wa == nullptr || wa->file == nullptr) return kTmqPoiBadArgument;
  if (load_block(wa, block) != 0) return kTmqPoiNotFound;
  const ByteSpan b(g_block.bytes.data(), g_block.bytes.size());
  TmqPoiRecordDesc d;
  TmqPoiRecordData data;
  if (record >= g_block.entry.records || !tmq_poi_ReadRecordDesc(b, record, &d) || !tmq_poi_ReadRecordData(b, d, &data))
    return kTmqPoiNotFound;
  out->class_code = d.class_code;
  out->x = out->x2 = d.x;
  out->y = out->y2 = d.y;
  out->district = d.district;
  out->handle = block;
  out->kind = static_cast<uint32_t>(record) * 16 + kSourceDetailFiles;
  out->copy = static_cast<uint32_t>(file) * 4 | static_cast<uint32_t>(d.kind) << 24;
  char16_t name[kNameBytes / 2 + 1] = {};
  tmq_poi_CopyWide(data.name, name, kNameBytes / 2 + 1);
  std::memcpy(out->name, name, sizeof name < sizeof out->name ? sizeof name : sizeof out->name);
  if (data.child_count > 0) out->flag |= kTmqPoiMemberFlag;
  if (data.has_entry_point) {
    out->x2 = data.entry_x;
    out->y2 = data.entry_y;
  }
  return 0;
}

void tmq_poi_ForgetDetailBlock() { g_block = LoadedBlock{}; }
