// The UI package reader: registration, index load, selection, blob loads from
// the entry table (digest-checked) or from loose files, and the day/night ids.
#include "ui/package/package_reader.h"

#include <cstdio>
#include <cstring>

#include "core/base_api.h"
#include "core/digest.h"
#include "core/port_api.h"
#include "ui/model/ui_types.h"
#include "ui/package/layout_blob.h"
#include "util/byte_io.h"

using namespace tmq_pkg;

namespace {

bool valid_package(const TmqUiPackageReader* r, int32_t package) {
  return r != nullptr && package >= 0 && package < r->packageCount;
}

bool read_at(void* file, uint32_t offset, void* out, size_t size) {
  if (file == nullptr || offset > INT32_MAX) return false;
  if (tmq_port_FileSeek(file, static_cast<int32_t>(offset), SEEK_SET) != 0) return false;
  return size == 0 || tmq_port_FileRead(out, size, 1, file) == 1;
}

int64_t file_length(void* file) {
  if (tmq_port_FileSeek(file, 0, SEEK_END) != 0) return -1;
  return tmq_port_FileTell(file);
}

// The wanted name up to its first ".", at most 32 characters.
void entry_name_of(const char* name, char out[kEntNameSize + 1]) {
  size_t n = 0;
  while (n < static_cast<size_t>(kEntNameSize) && name[n] != 0 && name[n] != '.') {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
}

ByteSpan entry(const TmqUiPackageRow& row, int32_t i) {
  return ByteSpan(row.entries + static_cast<size_t>(i) * kEntrySize, kEntrySize);
}

// The folder part of a package path with the name appended; false when it does
// not fit.
bool loose_path(const TmqUiPackageRow& row, const char* name, char out[kPathSize]) {
  const char* cut = std::strrchr(row.path, '\\');
  if (cut == nullptr) cut = std::strrchr(row.path, '/');
  const size_t dir = cut != nullptr ? static_cast<size_t>(cut - row.path) + 1 : std::strlen(row.path);
  const size_t len = std::strlen(name);
  if (dir + len >= static_cast<size_t>(kPathSize)) return false;
  std::memcpy(out, row.path, dir);
  std::memcpy(out + dir, name, len + 1);
  return true;
}

uint8_t* read_blob(void* file, uint32_t offset, uint32_t size, int32_t* kind) {
  int32_t k = -1;
  auto* blob = static_cast<uint8_t*>(tmq_ui_AllocBlob(size, &k));
  if (blob == nullptr) return nullptr;
  if (!read_at(file, offset, blob, size)) {
    tmq_ui_ReleaseBlob(blob, k);
    return nullptr;
  }
  if (kind != nullptr) *kind = k;
  return blob;
}

uint8_t* load_loose(const TmqUiPackageRow& row, const char* name, int32_t* kind, uint32_t* size) {
  char path[kPathSize];
  if (!loose_path(row, name, path)) return nullptr;
  void* f = tmq_port_FileOpen(path, "rb");
  if (f == nullptr) return nullptr;
  const int64_t length = file_length(f);
  uint8_t* blob = length > 0 && length <= INT32_MAX ? read_blob(f, 0, static_cast<uint32_t>(length), kind) : nullptr;
  tmq_port_FileClose(f);
  if (blob != nullptr && size != nullptr) *size = static_cast<uint32_t>(length);
  return blob;
}

// Takes `bytes` of the destination for the index, or fails.
uint8_t* take(uint8_t** at, int64_t* left, uint64_t bytes) {
  if (bytes > static_cast<uint64_t>(*left)) return nullptr;
  uint8_t* p = *at;
  *at += bytes;
  *left -= static_cast<int64_t>(bytes);
  return p;
}

// Aligns the destination for the in-memory section table.
bool align_for_sections(uint8_t** at, int64_t* left) {
  const uintptr_t mis = reinterpret_cast<uintptr_t>(*at) % alignof(TmqUiSection);
  const uint64_t pad = mis != 0 ? alignof(TmqUiSection) - mis : 0;
  return take(at, left, pad) != nullptr || pad == 0;
}

int32_t reader_AddPackage(TmqUiPackageReader* r, const char* path) { return tmq_ui_AddPackage(r, path); }
int32_t reader_SelectPackage(TmqUiPackageReader* r, int32_t i) { return tmq_ui_SelectPackage(r, i); }

}  // namespace

void* tmq_ui_AllocBlob(uint32_t bytes, int32_t* kind) {
  void* p = bytes != 0 ? tmq_hc_CoreAlloc(bytes, 1) : nullptr;
  int32_t k = TMQ_UI_BLOB_DATA_HEAP;
  if (p == nullptr && bytes != 0) {
    p = tmq_port_Alloc(bytes);
    k = TMQ_UI_BLOB_PLATFORM;
  }
  if (kind != nullptr) *kind = p != nullptr ? k : -1;
  return p;
}

void tmq_ui_ReleaseBlob(void* memory, int32_t kind) {
  if (memory == nullptr) return;
  if (kind == TMQ_UI_BLOB_DATA_HEAP) tmq_hc_CoreFree(memory, 1);
  if (kind == TMQ_UI_BLOB_PLATFORM) tmq_port_Free(memory);
}

int32_t tmq_ui_CreatePackageReader(TmqUiPackageReader* r) {
  if (r == nullptr) return TMQ_UI_NULL_RECORD;
  *r = TmqUiPackageReader{};
  r->ops.AddPackage = reader_AddPackage;
  r->ops.LoadLayoutBlob = tmq_ui_LoadLayoutBlob;
  r->ops.LoadPackageIndex = tmq_ui_LoadPackageIndex;
  r->ops.SelectPackage = reader_SelectPackage;
  return 0;
}

int32_t tmq_ui_AddPackage(TmqUiPackageReader* r, const char* path) {
  if (r == nullptr || path == nullptr || r->packageCount >= kMaxPackages) return -1;
  if (strnlen(path, kPathSize) >= static_cast<size_t>(kPathSize)) return -1;
  void* f = tmq_port_FileOpen(path, "rb");
  if (f == nullptr) return -1;
  tmq_port_FileClose(f);
  TmqUiPackageRow& row = r->rows[r->packageCount];
  row = TmqUiPackageRow{};
  std::snprintf(row.path, sizeof(row.path), "%s", path);
  return r->packageCount++;
}

int32_t tmq_ui_LoadPackageIndex(TmqUiPackageReader* r, void* destination, int32_t* size, uint8_t* header) {
  if (r == nullptr || size == nullptr) return TMQ_UI_BAD_STATE;
  int64_t left = *size;
  *size = 0;
  if (destination == nullptr || left <= 0) return TMQ_UI_BAD_STATE;
  if (r->packageCount == 0) return TMQ_UI_NO_PACKAGE;
  auto* at = static_cast<uint8_t*>(destination);
  r->indexStart = at;
  r->totalEntries = 0;
  for (int32_t p = 0; p < r->packageCount; ++p) {
    TmqUiPackageRow& row = r->rows[p];
    if (row.file == nullptr) row.file = tmq_port_FileOpen(row.path, "rb");
    if (row.file == nullptr) return TMQ_UI_PACKAGE_OPEN;
    uint8_t hdr[kHeaderSize];
    // A package too short for its header cannot be read.
    if (!read_at(row.file, kHeaderAt, hdr, sizeof(hdr))) return TMQ_UI_PACKAGE_OPEN;
    if (p == 0 && header != nullptr) std::memcpy(header, hdr, sizeof(hdr));
    const ByteSpan h(hdr, sizeof(hdr));
    const uint32_t flags = h.u32(kHdrFlags);
    row.entryCount = static_cast<uint16_t>(h.u32(kHdrEntryCount));
    row.flags = flags & (kFlagEntryTable | kFlagSectionMask);
    row.entries = nullptr;
    row.sections = nullptr;
    r->totalEntries = static_cast<uint16_t>(r->totalEntries + row.entryCount);
    if ((flags & kFlagEntryTable) != 0 && row.entryCount > 0) {
      const uint64_t bytes = uint64_t{row.entryCount} * kEntrySize;
      uint8_t* table = take(&at, &left, bytes);
      if (table == nullptr) return TMQ_UI_BAD_STATE;
      if (!read_at(row.file, h.u32(kHdrEntryTable), table, bytes)) return TMQ_UI_PACKAGE_OPEN;
      row.entries = table;
    }
    const uint32_t sections = (flags & kFlagSectionMask) >> kFlagSectionShift;
    if (sections > 0) {
      if (!align_for_sections(&at, &left)) return TMQ_UI_BAD_STATE;
      auto* records = reinterpret_cast<TmqUiSection*>(take(&at, &left, uint64_t{sections} * sizeof(TmqUiSection)));
      if (records == nullptr) return TMQ_UI_BAD_STATE;
      uint8_t raw[kSectionEntrySize * 15];
      if (!read_at(row.file, kSectionsAt, raw, size_t{sections} * kSectionEntrySize)) return TMQ_UI_PACKAGE_OPEN;
      for (uint32_t s = 0; s < sections; ++s) {
        const ByteSpan e(raw + s * kSectionEntrySize, kSectionEntrySize);
        if (e.u32(kSecKind) != kSectionDayNight) return -1;
        const uint32_t count = e.u32(kSecCount);
        uint8_t* items = take(&at, &left, uint64_t{count} * kItemSize);
        if (items == nullptr) return TMQ_UI_BAD_STATE;
        if (!read_at(row.file, e.u32(kSecItems), items, size_t{count} * kItemSize)) return TMQ_UI_PACKAGE_OPEN;
        records[s] = TmqUiSection{kSectionDayNight, items, count};
      }
      row.sections = records;
    }
  }
  *size = static_cast<int32_t>(at - static_cast<uint8_t*>(destination));
  return 0;
}

int32_t tmq_ui_SelectPackage(TmqUiPackageReader* r, int32_t index) {
  if (r == nullptr) return TMQ_UI_BAD_STATE;
  if (index < 0 || index >= r->packageCount) return TMQ_UI_PACKAGE_RANGE;
  r->selected = static_cast<uint16_t>(index);
  return 0;
}

int32_t tmq_ui_ClosePackages(TmqUiPackageReader* r) {
  if (r == nullptr) return TMQ_UI_BAD_STATE;
  for (TmqUiPackageRow& row : r->rows) {
    if (row.file != nullptr) tmq_port_FileClose(row.file);
    row.file = nullptr;
  }
  return 0;
}

int32_t tmq_ui_GetSelectedPackage(const TmqUiPackageReader* r) { return r != nullptr ? r->selected : 0; }

int32_t tmq_ui_ReadPackageHeader(TmqUiPackageReader* r, uint8_t* out) {
  if (r == nullptr || out == nullptr || !valid_package(r, r->selected)) return TMQ_UI_BAD_STATE;
  return read_at(r->rows[r->selected].file, kHeaderAt, out, kHeaderSize) ? 0 : TMQ_UI_PACKAGE_OPEN;
}

int32_t tmq_ui_FindEntry(TmqUiPackageReader* r, int32_t package, const char* name) {
  if (!valid_package(r, package) || name == nullptr) return -1;
  const TmqUiPackageRow& row = r->rows[package];
  if (row.entries == nullptr || row.file == nullptr) return -1;
  char wanted[kEntNameSize + 1];
  entry_name_of(name, wanted);
  for (int32_t i = 0; i < row.entryCount; ++i) {
    const ByteSpan e = entry(row, i);
    if (std::strncmp(reinterpret_cast<const char*>(e.data + kEntName), wanted, kEntNameSize) != 0) continue;
    // Only the first entry of that name is tried.
    const uint32_t from = e.u32(kEntDigestAt), length = e.u32(kEntDigestLength);
    if (e.u32(kEntSize) == 0) return -1;
    // A digest region past the end of the file is not intact.
    const int64_t file = file_length(row.file);
    if (file < 0 || uint64_t{from} + length > static_cast<uint64_t>(file)) return -1;
    if (tmq_util_Md5FileRangeCheck(row.file, static_cast<int32_t>(from), static_cast<int32_t>(length),
                                   e.data + kEntDigest) == 0)
      return -1;
    return i;
  }
  return -1;
}

int32_t tmq_ui_HasLooseBlob(TmqUiPackageReader* r, int32_t package, const char* name) {
  if (!valid_package(r, package) || name == nullptr) return -1;
  char path[kPathSize];
  if (!loose_path(r->rows[package], name, path)) return -1;
  void* f = tmq_port_FileOpen(path, "rb");
  if (f == nullptr) return -1;
  tmq_port_FileClose(f);
  return 1;
}

uint8_t* tmq_ui_LoadBlobFromPackage(TmqUiPackageReader* r, int32_t package, const char* name, int32_t* kind,
                                    uint32_t* size) {
  if (!valid_package(r, package) || name == nullptr || name[0] == 0) return nullptr;
  const TmqUiPackageRow& row = r->rows[package];
  if ((row.flags & kFlagEntryTable) == 0) return load_loose(row, name, kind, size);
  const int32_t i = tmq_ui_FindEntry(r, package, name);
  if (i < 0) return nullptr;
  const ByteSpan e = entry(row, i);
  const uint32_t offset = e.u32(kEntData), bytes = e.u32(kEntSize);
  // The blob must lie in the file: a stated size beyond it is never allocated.
  const int64_t length = file_length(row.file);
  if (length < 0 || uint64_t{offset} + bytes > static_cast<uint64_t>(length)) return nullptr;
  uint8_t* blob = read_blob(row.file, offset, bytes, kind);
  if (blob != nullptr && size != nullptr) *size = bytes;
  return blob;
}

uint8_t* tmq_ui_LoadLayoutBlob(TmqUiPackageReader* r, const char* name, int32_t* kind, uint32_t* size) {
  if (r == nullptr || name == nullptr || name[0] == 0) return nullptr;
  return tmq_ui_LoadBlobFromPackage(r, r->selected, name, kind, size);
}

int32_t tmq_ui_HasLayout(TmqUiPackageReader* r, int32_t package, const char* layout, const char* control) {
  if (r == nullptr || layout == nullptr || layout[0] == 0) return 0;
  if (package == -1) package = r->selected;
  if (!valid_package(r, package)) return 0;
  if (control != nullptr && control[0] != 0) {
    int32_t kind = -1;
    uint32_t size = 0;
    uint8_t* blob = tmq_ui_LoadBlobFromPackage(r, package, layout, &kind, &size);
    if (blob == nullptr) return 0;
    const int32_t found = tmq_ui_LayoutHasControl(blob, size, control);
    tmq_ui_ReleaseBlob(blob, kind);
    return found;
  }
  if ((r->rows[package].flags & kFlagEntryTable) == 0) return tmq_ui_HasLooseBlob(r, package, layout) == 1 ? 1 : 0;
  return tmq_ui_FindEntry(r, package, layout) >= 0 ? 1 : 0;
}

int32_t tmq_ui_MapThemedId(const TmqUiPackageReader* r, uint32_t* id, int32_t mode) {
  if (r == nullptr || id == nullptr || static_cast<int32_t>(*id) <= 0) return 0;
  if (!valid_package(r, r->selected)) return 0;
  const TmqUiPackageRow& row = r->rows[r->selected];
  if (row.sections == nullptr) return 0;
  const uint32_t sections = (row.flags & kFlagSectionMask) >> kFlagSectionShift;
  for (uint32_t s = 0; s < sections; ++s) {
    const TmqUiSection& sec = row.sections[s];
    if (sec.kind != kSectionDayNight || sec.count == 0) continue;
    int64_t low = 0, high = int64_t{sec.count} - 1;
    while (low <= high) {
      const int64_t middle = (low + high) / 2;
      const ByteSpan item(sec.items + middle * kItemSize, kItemSize);
      const uint32_t key = item.u32(kItemKey);
      if (key == *id) {
        *id = item.u32(mode != 0 ? kItemNight : kItemDay);
        return 1;
      }
      if (*id < key) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
    return 0;
  }
  return 0;
}
