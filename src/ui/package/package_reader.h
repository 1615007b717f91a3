// The UI resource package reader: up to 6 package files ("NaviLayer.lay" ...),
// their indexes loaded into the page manager's arena, the selected package,
// named layout blobs checked by their MD5 digest, loose-file packages, and the
// day/night id table of the selected package.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmq_pkg {

constexpr int32_t kMaxPackages = 6;
constexpr int32_t kPathSize = 256;

// Package file.
constexpr int32_t kHeaderAt = 100;
constexpr int32_t kHeaderSize = 68;
constexpr int32_t kSectionsAt = 168;
constexpr int32_t kSectionEntrySize = 16;
// Package header.
constexpr int32_t kHdrDesignWidth = 52;
constexpr int32_t kHdrDesignHeight = 54;
constexpr int32_t kHdrEntryTable = 56;
constexpr int32_t kHdrEntryCount = 60;
constexpr int32_t kHdrFlags = 64;
constexpr uint32_t kFlagEntryTable = 1u << 0;
constexpr uint32_t kFlagSectionShift = 1;
constexpr uint32_t kFlagSectionMask = 0xF << 1;
// Section entry.
constexpr int32_t kSecKind = 0;
constexpr int32_t kSecItems = 4;
constexpr int32_t kSecCount = 8;
constexpr uint32_t kSectionDayNight = 1;
// Day/night item.
constexpr int32_t kItemSize = 12;
constexpr int32_t kItemKey = 0;
constexpr int32_t kItemDay = 4;
constexpr int32_t kItemNight = 8;
// Entry.
constexpr int32_t kEntrySize = 68;
constexpr int32_t kEntName = 4;
constexpr int32_t kEntNameSize = 32;
constexpr int32_t kEntData = 36;
constexpr int32_t kEntSize = 40;
constexpr int32_t kEntDigestAt = 44;
constexpr int32_t kEntDigestLength = 48;
constexpr int32_t kEntDigest = 52;
constexpr int32_t kDigestSize = 16;

}  // namespace tmq_pkg

// Memory kinds of a loaded blob.
enum : int32_t { TMQ_UI_BLOB_DATA_HEAP = 1, TMQ_UI_BLOB_PLATFORM = 2 };

// One section of the in-memory index.
struct TmqUiSection {
  uint32_t kind;
  const uint8_t* items;  // count items of 12 bytes
  uint32_t count;
};

struct TmqUiPackageRow {
  char path[tmq_pkg::kPathSize];
  void* file;  // open from the index load on
  uint16_t entryCount;
  const uint8_t* entries;  // entryCount entries of 68 bytes, null without a table
  uint32_t flags;          // bit 0 entry table, bits 1-4 section count
  const TmqUiSection* sections;
};

struct TmqUiPackageReader;
struct TmqUiPackageReaderOps {
  int32_t (*AddPackage)(TmqUiPackageReader* reader, const char* path);                                         // 0
  uint8_t* (*LoadLayoutBlob)(TmqUiPackageReader* reader, const char* name, int32_t* kind, uint32_t* size);     // 1
  int32_t (*LoadPackageIndex)(TmqUiPackageReader* reader, void* destination, int32_t* size, uint8_t* header);  // 2
  int32_t (*SelectPackage)(TmqUiPackageReader* reader, int32_t index);                                         // 3
};

struct TmqUiPackageReader {
  TmqUiPackageReaderOps ops;
  TmqUiPackageRow rows[tmq_pkg::kMaxPackages];
  uint8_t* indexStart;
  uint16_t packageCount;
  uint16_t totalEntries;
  uint16_t selected;
};

int32_t tmq_ui_CreatePackageReader(TmqUiPackageReader* reader);
int32_t tmq_ui_AddPackage(TmqUiPackageReader* reader, const char* path);
// The blob (size written to *size when given) or null; release it with
// tmq_ui_ReleaseBlob and the kind written to *kind.
uint8_t* tmq_ui_LoadLayoutBlob(TmqUiPackageReader* reader, const char* name, int32_t* kind, uint32_t* size);
int32_t tmq_ui_LoadPackageIndex(TmqUiPackageReader* reader, void* destination, int32_t* size, uint8_t* header);
int32_t tmq_ui_SelectPackage(TmqUiPackageReader* reader, int32_t index);
int32_t tmq_ui_ClosePackages(TmqUiPackageReader* reader);
int32_t tmq_ui_GetSelectedPackage(const TmqUiPackageReader* reader);
int32_t tmq_ui_ReadPackageHeader(TmqUiPackageReader* reader, uint8_t* out);
uint8_t* tmq_ui_LoadBlobFromPackage(TmqUiPackageReader* reader, int32_t package, const char* name, int32_t* kind,
                                    uint32_t* size);
int32_t tmq_ui_FindEntry(TmqUiPackageReader* reader, int32_t package, const char* name);
int32_t tmq_ui_HasLooseBlob(TmqUiPackageReader* reader, int32_t package, const char* name);
int32_t tmq_ui_HasLayout(TmqUiPackageReader* reader, int32_t package, const char* layout, const char* control);
int32_t tmq_ui_MapThemedId(const TmqUiPackageReader* reader, uint32_t* id, int32_t mode);

// Blob memory: the data engine's heap (kind 1) or, failing that, the platform
// allocator (kind 2); kind -1 when both fail.
void* tmq_ui_AllocBlob(uint32_t bytes, int32_t* kind);
void tmq_ui_ReleaseBlob(void* memory, int32_t kind);
