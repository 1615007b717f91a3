/*
 * Reads a part file's header and item data, and builds cell descriptors from blocks that an
 * outside callback supplies. The part functions hold no open file between calls: each reads the
 * header anew through one helper, and a failed open is remembered in the state so that later reads
 * are refused at once. The cell path runs under the state's lock. It looks in the descriptor store
 * first, then turns the kind into layers, asks the callback for their blocks, checks and decodes
 * them, and writes the result back to the store.
 */
#include "dal/data_path/part_table.h"

#include <cstddef>
#include <cstring>

#include "util/byte_io.h"
#include "dal/base/cell_block_layout.h"
#include "dal/base/data_files.h"
#include "dal/base/file_access.h"
#include "dal/base/grid.h"
#include "dal/data_path/level_index.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/part_file_layout.h"

namespace {


// Reads the part-table header; false when the file is missing or short.
bool read_header(TmqDalState* s, uint8_t header[kTmqPartHeaderSize], TmqFile** keep) {
  TmqFile* f = tmq_dal_open_on_path("NAVIPART.QVD", "rb", s->base_folder ? s->base_folder : "", s->subfolder, s);
  if (f == nullptr) {
    // Set by a failed open alone; after a short read the flag stays clear and the next call tries
    // the file again.
    s->part_missing = 1;
    return false;
  }
  bool ok = tmq_dal_read_at(header, f, 0, kTmqPartHeaderSize) == 1;
  // The handle passes to the caller only after a full header read, so a caller that gets false has
  // nothing to close.
  if (keep != nullptr && ok) *keep = f;
  else tmq_file_close(f);
  return ok;
}

}  // namespace

// Without a name buffer a known positive count is returned with no file access. A count of 0 is
// not remembered as known, so the file is read again next time.
int32_t tmq_dal_load_part_table(TmqDalState* s, char* name_buffer, int size) {
  if (s == nullptr) return 0;
  if (s->part_count > 0 && name_buffer == nullptr) return s->part_count;
  if (s->part_missing) return 0;
  uint8_t header[kTmqPartHeaderSize];
  if (!read_header(s, header, nullptr)) return 0;
  int32_t count = part_file::count(header);
  if (count < 0) count = 0;
  if (name_buffer != nullptr && size > 6) {
    constexpr int kText = part_file::kNameSize;
    int n = size >= kText ? kText : size - 2;
    // Below 256 bytes the copy stops two short of the buffer and the zero fill ends the text: size
    // 100 copies 98 bytes and leaves bytes 98 and 99 zero. Size 256 copies all and then clears
    // byte 255; size 300 clears byte 256.
    std::memset(name_buffer, 0, static_cast<size_t>(size));
    std::memcpy(name_buffer, header + part_file::kName, static_cast<size_t>(n));
    if (size >= kText) name_buffer[size > kText ? kText : kText - 1] = 0;  // the stored text may lack its terminator
  }
  s->part_count = count;
  // part_count keeps the header's number even above 32, while part_ids is filled for 32 at most; a
  // loop over the ids needs both limits.
  int kept = count < kTmqPartIdsKept ? count : kTmqPartIdsKept;
  for (int i = 0; i < kept; ++i) s->part_ids[i] = part_file::id(part_file::record(header, i));
  return count;
}

// Both outputs are -1 after a refusal. The size reported counts items of 8 bytes, so 10 stands for
// 80 bytes of data.
int tmq_dal_get_part_entry(TmqDalState* s, int i, int32_t* id, int32_t* size) {
  if (id) *id = -1;
  if (size) *size = -1;
  if (s == nullptr || s->part_missing) return kTmqDalRefused;
  uint8_t header[kTmqPartHeaderSize];
  if (!read_header(s, header, nullptr)) return kTmqDalRefused;
  int32_t count = part_file::count(header);
  // Only the 32 records of the header exist, whatever the count says.
  if (i < 0 || i >= count || i >= kTmqPartIdsKept) return kTmqDalRefused;
  if (id) *id = part_file::id(part_file::record(header, i));
  if (size) *size = part_file::item_count(part_file::record(header, i));
  return 0;
}

// Here size also counts 8-byte items, so the buffer must hold size * 8 bytes. For a part of 10
// items and size 4, the first 32 bytes are read and kTmqDalNoMemory is returned with the buffer
// filled.
int tmq_dal_read_part_data(TmqDalState* s, int i, void* buffer, int32_t size) {
  if (s == nullptr || s->part_missing) return kTmqDalRefused;
  if (buffer == nullptr || size <= 0) return kTmqDalBadArgument;
  uint8_t header[kTmqPartHeaderSize];
  TmqFile* f = nullptr;
  if (!read_header(s, header, &f)) return kTmqDalRefused;
  int32_t count = part_file::count(header);
  if (i < 0 || i >= count || i >= kTmqPartIdsKept) {
    tmq_file_close(f);
    return kTmqDalRefused;
  }
  const uint8_t* record = part_file::record(header, i);
  // Item indexes count from the end of the header: first item 5 lies at 1192 + 40 = 1232.
  int64_t offset = kTmqPartHeaderSize + part_file::kItemSize * static_cast<int64_t>(part_file::first_item(record));
  int32_t units = part_file::item_count(record);
  int rc = 0;
  int64_t want = static_cast<int64_t>(units) * part_file::kItemSize;
  if (units > size) {
    want = static_cast<int64_t>(size) * part_file::kItemSize;
    rc = kTmqDalNoMemory;
  }
  // The range tests stand before the read because its length is passed as 32 bits. A refusal here
  // replaces the kTmqDalNoMemory set above.
  if (units < 0 || offset < kTmqPartHeaderSize || want > INT32_MAX ||
      !tmq_dal_read_at(buffer, f, offset, static_cast<int32_t>(want)))
    rc = kTmqDalRefused;
  tmq_file_close(f);
  return rc;
}

// ---- outside cell provider ----

namespace {

// Indexed by grid level, so the order of the rows matters: x step, y step and shift for levels 0
// to 7.
const TmqDalLevelStep kProviderSteps[8] = {{14062, 9375, 15}, {14062, 9375, 13}, {14062, 9375, 11},
                                           {14062, 9375, 9},  {14062, 9375, 7},  {14062, 9375, 5},
                                           {17578, 11718, 3}, {19775, 8789, 0}};

// A layer of -1 means no block is wanted; ask() answers it with an empty block without calling the
// provider.
struct KindLayers {
  int32_t primary;
  int32_t secondary[3];
};

bool layers_of_kind(int32_t kind, int level, KindLayers* out) {
  *out = KindLayers{-1, {-1, -1, -1}};
  switch (kind) {
    case 0: out->primary = 0; return true;
    case 1: out->primary = 1; return true;
    case 2: case 5: case 12: case 15: out->primary = 2; return true;
    case 3: case 14: out->primary = 6; return true;
    case 4: *out = KindLayers{3, {39, 42, 47}}; return true;
    case 6:
      // Kind 6 exists on levels 0 to 2 only; the caller reports kTmqDalNoData above that.
      if (level > 2) return false;
      *out = KindLayers{3, {2, 5, -1}};
      return true;
    case 7: out->primary = 4; return true;
    case 8: case 13: out->primary = 8; return true;
    case 9: out->primary = 7; return true;
    case 10: out->primary = 18; return true;
    case 11: out->primary = 5; return true;
    case 16: out->primary = 3; return true;
    case 17: out->primary = 20; return true;
    case 19: out->primary = 28; return true;
    case 20: out->primary = 29; return true;
    case 21: out->primary = 22; return true;
    case 22: out->primary = 23; return true;
    case 23: out->primary = 24; return true;
    case 24: out->primary = 30; return true;
    case 25: out->primary = 33; return true;
    case 26: out->primary = 38; return true;
    case 27: out->primary = 40; return true;
    case 28: out->primary = 39; return true;
    case 29: *out = KindLayers{3, {39, 42, -1}}; return true;
    case 30: out->primary = 41; return true;
    case 31: out->primary = 42; return true;
    case 47: out->primary = 47; return true;
    case 48: out->primary = 48; return true;
    default: return false;
  }
}

struct Block {
  const uint8_t* data;
  int32_t size;
};

bool has_extended_header(const Block& b) {
  // The size is compared before the flag is read, so a block too short to reach the flag counts as
  // having no extended header.
  return b.data != nullptr && b.size > cell_block::kHasExtended && cell_block::has_extended(b.data);
}

Block ask(TmqDalState* s, int32_t cell, int32_t layer) {
  Block b{nullptr, 0};
  if (layer < 0) return b;
  s->cell_provider(cell, layer, &b.data, &b.size);
  // A null pointer and a size of 0 or less both become the empty block, so callers need to test
  // data alone.
  if (b.data == nullptr || b.size <= 0) b = {nullptr, 0};
  return b;
}

void store(uint8_t* slot, const TmqDalCell* cell) {
  if (slot != nullptr) std::memcpy(slot, cell, sizeof *cell);
}

}  // namespace

int tmq_dal_get_cell_from_provider(TmqDalState* s, int32_t cell_id, int32_t kind, TmqDalCell* cell,
                                   TmqDalCellPrepareFn prepare) {
  if (cell == nullptr || s == nullptr) return kTmqDalBadArgument;
  std::memset(cell, 0, sizeof *cell);
  if (cell_id == 0 || cell_id == -1) return kTmqDalBadArgument;
  if (s->cell_provider == nullptr) return kTmqDalNoData;
  int rc = tmq_dal_lock(s);
  if (rc != 0) return rc;
  uint8_t* slot = nullptr;
  if (s->descriptor_store != nullptr && s->descriptor_store(cell_id, kind + 108, &slot, kTmqDalCellSlotSize) == 0 &&
      slot != nullptr) {
    int32_t stored_id, stored_kind;
    std::memcpy(&stored_id, slot + offsetof(TmqDalCell, cell_id), sizeof stored_id);
    std::memcpy(&stored_kind, slot + offsetof(TmqDalCell, kind), sizeof stored_kind);
    // The slot may still hold another cell, so its id and kind must match before it is used. A
    // remembered failure has no data and comes back as kTmqDalNoData, whatever status it had at
    // first.
    if (stored_id == cell_id && stored_kind == kind) {
      std::memcpy(cell, slot, sizeof *cell);
      tmq_dal_unlock(s);
      return (cell->data != nullptr && cell->size > 0) ? 0 : kTmqDalNoData;
    }
  } else {
    // Without a usable slot, store() at the end does nothing.
    slot = nullptr;
  }
  KindLayers layers;
  int status = 0;
  int32_t minx = 0, miny = 0, maxx = 0, maxy = 0;
  int level = tmq_dal_get_cell_rect(s, cell_id, &minx, &miny, &maxx, &maxy);
  Block blocks[4] = {};
  if (level < 0 || !layers_of_kind(kind, level, &layers)) {
    status = kTmqDalNoData;
  } else {
    blocks[0] = ask(s, cell_id, layers.primary);
    // Layer 33 of a level-0 or level-1 cell falls back to the level-2 cell that holds its minimum
    // corner.
    if (blocks[0].data == nullptr && kind == 25 && level <= 1) {
      int32_t level2 = tmq_dal_get_cell_id(s, 2, minx, miny, nullptr);
      blocks[0] = ask(s, level2, 33);
    }
    if (blocks[0].data == nullptr) {
      status = kTmqDalNoData;
    } else if ((kind == 4 || kind == 6) && !has_extended_header(blocks[0])) {
      status = kTmqDalBadData;
    } else {
      for (int i = 0; i < 3; ++i) blocks[i + 1] = ask(s, cell_id, layers.secondary[i]);
      if (kind == 6) {
        // Kind 6 needs both of its further layers, 2 and 5, and the layer-5 block must carry the
        // extended header.
        if (blocks[1].data == nullptr || blocks[2].data == nullptr) status = kTmqDalNoData;
        else if (!has_extended_header(blocks[2])) status = kTmqDalBadData;
      }
      if (status == 0 && (kind == 26 || kind == 28 || kind == 31)) {
        if (!has_extended_header(blocks[0])) status = kTmqDalBadData;
      }
    }
  }
  if (status == 0) {
    const uint8_t* data[4];
    int32_t size[4];
    for (int i = 0; i < 4; ++i) data[i] = blocks[i].data, size[i] = blocks[i].size;
    tmq_dal_fill_cell_from_blocks(cell, kind, data, size);
  }
  // The grid gives the rectangle and the fixed provider steps the decoding.
  cell->cell_id = cell_id;
  cell->kind = kind;
  cell->x0 = minx, cell->y0 = miny, cell->x1 = maxx, cell->y1 = maxy;
  cell->level = level;
  // An unknown level leaves the steps and shift at the zeros set on entry.
  if (level >= 0 && level < 8) {
    cell->x_step = kProviderSteps[level].x_step;
    cell->y_step = kProviderSteps[level].y_step;
    cell->shift = static_cast<int16_t>(kProviderSteps[level].shift);
  }
  // Runs before the store, so the stored copy is already prepared and a later hit does not call it
  // again.
  if (status == 0 && prepare != nullptr) prepare(kind, cell);
  store(slot, cell);  // misses are remembered too
  tmq_dal_unlock(s);
  return status;
}
