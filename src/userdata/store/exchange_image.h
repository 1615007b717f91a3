// The exchange images a list store shares with the cloud service and with
// files of other origins: a user-data header with a section of deleted cloud
// identifiers and a section of fixed-size records. Reading checks both
// sections against the image; writing the synchronisation form places the
// identifiers right after the header and the records after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "userdata/store/store_framework.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"

// The versions of an exchange image: A is always 1; B is 0 for the oldest
// form (narrower records), 1 for the stamped store form, 6 for the
// synchronisation form.
inline constexpr uint32_t kUdExchangeVersionA = 1;
inline constexpr uint32_t kUdExchangeOld = 0, kUdExchangeStamped = 1, kUdExchangeSync = 6;

// Where a kind keeps its sections and how large its records are.
struct TmqUdExchangeLayout {
  const char* kindName;
  size_t headerLength;
  size_t deletionBlock;  // the descriptor of the deleted identifiers
  size_t recordBlock;    // the descriptor of the records
  size_t recordSize;     // a record of the current forms
  size_t oldRecordSize;  // a record of the oldest form
  // Whether the compact image (the record digest covering the section's
  // stated size) carries deleted identifiers that are checked and read.
  bool compactListsDeletions;
};

// An image of a kind, its sections checked against it.
struct TmqUdExchangeImage {
  const uint8_t* header = nullptr;
  uint32_t versionB = 0;
  size_t unit = 0;  // the size of one record in this image
  ByteSpan ids;
  int idCount = 0;
  ByteSpan records;  // recordCount records of `unit` bytes
  int recordCount = 0;

  uint32_t id(int i) const { return rd_u32(ids.data + 4 * static_cast<size_t>(i)); }
  const uint8_t* record(int i) const { return records.data + static_cast<size_t>(i) * unit; }
  // Whether the image lists `id` among its deleted identifiers.
  bool lists(uint32_t id) const;
};

// Reads the header and the sections of an image at one of `versions`: 0,
// 22 (no header, or a section outside the image), 40 (not of the kind, or a
// version not read), 203 (a digest fails). `coverBySize`: the record digest
// covers the section's stated size (the compact image), else its records.
// Records the image states but does not hold are not read.
int tmq_ud_ReadExchangeImage(const uint8_t* bytes, size_t length, const TmqUdExchangeLayout& layout,
                             std::initializer_list<uint32_t> versions, bool coverBySize, TmqUdExchangeImage* out);

// Reads a compact image (the stamped or the oldest form) a store loads: 22
// when there is none or it is shorter than a header, 33 when the store is
// not `ready`, else as tmq_ud_ReadExchangeImage.
int tmq_ud_ReadCompactImage(const uint8_t* image, uint32_t size, const TmqUdExchangeLayout& layout, bool ready,
                            TmqUdExchangeImage* out);
// Reads an image of any form that a merge takes (as tmq_ud_MergeInput, a
// file's path when `size` is -1); `bytes` keeps what `out` points into.
int tmq_ud_ReadMergeImage(const void* data, int32_t size, const TmqUdExchangeLayout& layout,
                          std::vector<uint8_t>* bytes, TmqUdExchangeImage* out);

// A record's cloud identifier made now over `covered` bytes of its encoding;
// the making time lands in `stamp` (kUdTimeTextSize bytes, NUL-padded).
uint32_t tmq_ud_MakeStampedId(uint8_t* stamp, const uint8_t* encoded, size_t covered);
// A record's cloud identifier made over its encoding with its own stamp.
uint32_t tmq_ud_MakeIdAtStamp(const uint8_t* stamp, const uint8_t* encoded, size_t covered);

// The room an export image of the kind needs: flag 1 the whole store (every
// slot a record and a deleted identifier), else the present records with
// room for a full list of deleted identifiers.
inline uint32_t tmq_ud_ExchangeImageRoom(const TmqUdExchangeLayout& layout, int flag, int capacity, int count) {
  const uint32_t slots = static_cast<uint32_t>(capacity);
  if (flag == 1)
    return slots * static_cast<uint32_t>(layout.recordSize + 4) + static_cast<uint32_t>(layout.headerLength);
  return static_cast<uint32_t>(layout.headerLength + 4u * slots + layout.recordSize * static_cast<uint32_t>(count));
}
// Seals a change image: the job's sync words and the header of the
// synchronisation form.
void tmq_ud_SealChangeImage(uint8_t* image, const TmqUdExchangeLayout& layout, const TmqSyncJob* job);

// The arguments of a change export: true to go on (with *size zeroed), else
// false with the answer in *answer: the export range's check when neither an
// image nor a size is given, 22 when one of them is missing or the size is
// below `needed`.
bool tmq_ud_ChangeExportArgs(const TmqSyncJob* job, uint32_t since, const char* selector, const uint8_t* image,
                             uint32_t* size, uint32_t needed, int* answer);
// Ends an upload: a failed one (success 0) clears the store through `clear`;
// else the sync words record it and `writeHeader` writes the store's header.
int tmq_ud_EndChangeUpload(TmqSyncJob* job, int success, int (*clear)(), int (*writeHeader)());

// The header of a store's file when it checks as the stamped form, else zeros.
void tmq_ud_StampedStoreHeader(const char* fileName, TmqUdKind kind, uint8_t* header, size_t length);
// Whether the digest of a section descriptor is that of `body`.
bool tmq_ud_SectionHolds(const uint8_t* header, size_t block, const std::vector<uint8_t>& body);

// Empties the list of deleted identifiers, marking it for writing when it
// held any; answers whether it did.
bool tmq_ud_EmptyDeletions(TmqUdDeletedIds* deletions, bool* dirty);

// The body of a synchronisation-form image: an empty header, the deleted
// identifiers after it, then the records `put(i, at)` writes at `at` for each
// of the `count` records (true when record i went in), and both section
// descriptors. The kind's own fields, the sync words and the header itself
// are the caller's. Answers the image's length.
template <typename Put>
uint32_t tmq_ud_PlaceChangeImage(uint8_t* image, const TmqUdExchangeLayout& layout, const TmqUdDeletedIds& deletions,
                                 int capacity, int count, Put put) {
  std::memset(image, 0, layout.headerLength);
  const uint32_t idsAt = static_cast<uint32_t>(layout.headerLength);
  const uint32_t idBytes = 4u * static_cast<uint32_t>(deletions.count);
  for (int i = 0; i < deletions.count; ++i) wr_u32(image + idsAt + 4 * i, deletions.ids[i]);
  const uint32_t recordsAt = idsAt + idBytes;
  int n = 0;
  for (int i = 0; i < count; ++i)
    if (put(i, image + recordsAt + static_cast<size_t>(n) * layout.recordSize)) ++n;
  const uint32_t recordBytes = static_cast<uint32_t>(n * layout.recordSize);
  tmq_ud_WriteSection(image, layout.deletionBlock, static_cast<uint16_t>(deletions.count),
                      static_cast<uint16_t>(capacity), idsAt, idBytes, image + idsAt, idBytes);
  tmq_ud_WriteSection(image, layout.recordBlock, static_cast<uint16_t>(n), static_cast<uint16_t>(capacity), recordsAt,
                      recordBytes, image + recordsAt, recordBytes);
  return recordsAt + recordBytes;
}

// The creation and write stamps of a compact image's header. An export that
// fills its buffer (`fill`) backs the store's file up when the image differs
// from it, then writes the store through `write(written)`; when that had
// anything to write (`pending`), the image takes the file's new stamps,
// `stampBytes` from the creation stamp. A size query stamps a differing image
// now. Answers the write's result (0 for a size query).
template <typename Write>
int tmq_ud_StampCompactImage(uint8_t* header, bool fill, bool differs, const char* fileName, int backupKind,
                             bool pending, size_t stampBytes, Write write) {
  if (!fill) {
    if (differs) {
      tmq_ud_TimeText(header + kUdHeaderCreated);
      tmq_ud_TimeText(header + kUdHeaderWritten);
    }
    return kUdOk;
  }
  if (differs) tmq_ud_BackupOrRestore(fileName, backupKind, 1);
  std::vector<uint8_t> written(stampBytes);
  const int result = write(written.data());
  if (pending && result == kUdOk) std::memcpy(header + kUdHeaderCreated, written.data(), stampBytes);
  return result;
}
