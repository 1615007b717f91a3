// Zip archives of stored members, mounted once and read through sub-files;
// the archive reader and the string hash table that the mount uses.
#pragma once

#include <cstdint>

#include "hml/hml_context.h"

struct TmqHmlReader;

// Field offsets of the zip records the mount, the member open and the companion
// index read; signatures are the four bytes at offset 0.
namespace hml_zip {
inline constexpr uint8_t kLocalSignature[4] = {'P', 'K', 3, 4};
inline constexpr uint32_t kLocalHeaderSize = 30, kLocalNameLength = 26, kLocalExtraLength = 28;
inline constexpr uint8_t kCentralSignature[4] = {'P', 'K', 1, 2};
inline constexpr uint32_t kCentralHeaderSize = 46, kCentralMethod = 10, kCentralCrc = 16, kCentralCompressedSize = 20,
                          kCentralSize = 24, kCentralNameLength = 28, kCentralExtraLength = 30,
                          kCentralCommentLength = 32, kCentralLocalHeader = 42;
inline constexpr uint8_t kEndSignature[4] = {'P', 'K', 5, 6};
inline constexpr uint32_t kEndSize = 22, kEndDisk = 4, kEndDirectoryDisk = 6, kEndDiskEntries = 8, kEndEntries = 10,
                          kEndDirectorySize = 12, kEndDirectoryOffset = 16;
// The companion index: "ZIDX", the archive's size and the companion's own size,
// then a copy of the archive from its central directory on.
inline constexpr uint32_t kCompanionHeaderSize = 12, kCompanionArchiveSize = 4, kCompanionSize = 8;
}  // namespace hml_zip

// The archive offset of a member's data from its local header (read at
// local_header_offset); false when the header is not one.
bool tmq_hml_LocalDataOffset(const uint8_t (&local_header)[hml_zip::kLocalHeaderSize], uint32_t local_header_offset,
                             uint64_t* data_offset);

struct TmqHmlMember {
  uint32_t data_offset;  // 0: not resolved yet
  uint32_t size;
  uint32_t crc32;
  uint32_t local_header_offset;
  char* name;  // as stored in the archive
};

struct TmqHmlHashTable;
using TmqHmlCompare = int32_t (*)(const char* a, const char* b);
using TmqHmlHash = uint32_t (*)(const char* text);

int32_t tmq_hml_MountArchive(const char* path, const char* companion, int32_t lazy);
int32_t tmq_hml_MountArchiveWithCompanion(const char* path, const char* companion);
int32_t tmq_hml_MountArchiveFile(const char* path);

TmqHmlReader* tmq_hml_BrOpen(TmqHmlAllocator* parent, const char* path, uint32_t buffer_size);
int32_t tmq_hml_BrClose(TmqHmlReader* r);
int32_t tmq_hml_BrSeek(TmqHmlReader* r, int64_t offset, int32_t origin);
uint32_t tmq_hml_BrRead(TmqHmlReader* r, void* buffer, uint32_t count);
int64_t tmq_hml_BrSize(TmqHmlReader* r);

uint32_t tmq_hml_HashTableBytes(uint32_t expected);
uint32_t tmq_hml_HashBuckets(uint32_t expected);
TmqHmlHashTable* tmq_hml_NewHashTable(TmqHmlAllocator* parent, uint32_t expected, TmqHmlCompare compare,
                                      TmqHmlHash hash);
int32_t tmq_hml_HashInsert(TmqHmlHashTable* t, const char* key, void* value);
void* tmq_hml_HashFind(TmqHmlHashTable* t, const char* key, uint32_t hash);
int32_t tmq_hml_HashForEach(TmqHmlHashTable* t,
                            int32_t (*callback)(TmqHmlHashTable* t, const char* key, void* value, void* user),
                            void* user);
int32_t tmq_hml_FreeHashTable(TmqHmlHashTable* t);
uint32_t tmq_hml_HashCount(const TmqHmlHashTable* t);
uint32_t tmq_hml_StrHash(const char* text);
int32_t tmq_hml_StrCompare(const char* a, const char* b);

// Bytes an archive's arena takes for each directory entry (entry and two name copies).
uint32_t tmq_hml_ArchiveBytesPerEntry();
