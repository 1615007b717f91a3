// Zip archives of stored members, mounted once and read through sub-files;
// the archive reader and the string hash table that the mount uses.
#pragma once

#include <cstdint>

#include "hml/hml_context.h"

struct TmqHmlReader;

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
