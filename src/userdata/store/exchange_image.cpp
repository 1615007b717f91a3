/*
 * Parses exchange images into spans over the caller's bytes and supplies the helpers stores use to
 * write them. Compact and merge loads both funnel into one reader, which matches the header, then
 * bounds and digests the deleted identifiers, then the records. On the way out, identifiers are
 * made from encoded records, the argument check precedes the image being placed, and sealing
 * follows it. Nothing is kept between calls; state lives in the caller's image, job and deletion
 * list.
 */
#include "userdata/store/exchange_image.h"

#include <algorithm>
#include <cstring>

#include "core/digest.h"
#include "userdata/ud_status.h"
#include "util/md5.h"

bool TmqUdExchangeImage::lists(uint32_t wanted) const {
  for (int i = 0; i < idCount; ++i)
    if (id(i) == wanted) return true;
  return false;
}

// Fields of out are set as the checks proceed, so after a nonzero answer it may be half filled.
// Its pointers reach into bytes, which must outlive it.
int tmq_ud_ReadExchangeImage(const uint8_t* bytes, size_t length, const TmqUdExchangeLayout& layout,
                             std::initializer_list<uint32_t> versions, bool coverBySize, TmqUdExchangeImage* out) {
  if (bytes == nullptr || length < layout.headerLength) return kUdBadArgument;
  bool known = false;
  for (uint32_t v : versions)
    if (tmq_ud_CheckHeader(bytes, layout.kindName, static_cast<uint32_t>(layout.headerLength), kUdExchangeVersionA,
                           v)) {
      out->versionB = v;
      known = true;
    }
  if (!known) return kUdNotOfKind;
  const ByteSpan f(bytes, length);
  out->header = bytes;
  out->unit = out->versionB == kUdExchangeOld ? layout.oldRecordSize : layout.recordSize;

  const TmqUdSection del = tmq_ud_ReadSection(bytes, layout.headerLength, layout.deletionBlock);
  // A compact image of a kind that does not list deletions skips this digest and reports no
  // identifiers, though its section must still lie inside the image.
  const bool readIds = !coverBySize || layout.compactListsDeletions;
  out->ids = f.sub(del.offset, int64_t{del.count} * 4);
  if (del.count > 0 && out->ids.size == 0) return kUdBadArgument;
  if (del.count > 0 && readIds && !tmq_util_Md5Check(out->ids.data, del.count * 4, del.digest)) return kUdCheckFailed;
  out->idCount = readIds ? del.count : 0;

  const TmqUdSection rec = tmq_ud_ReadSection(bytes, layout.headerLength, layout.recordBlock);
  // With room for 10 records of 100 bytes and 3 in use, a compact digest covers 1000 bytes, any
  // other 300. The 64-bit product keeps a large count from wrapping before the bounds check.
  const int64_t covered = coverBySize ? int64_t{rec.size} : int64_t{rec.count} * static_cast<int64_t>(out->unit);
  const ByteSpan checked = f.sub(rec.offset, covered);
  if (covered > 0 && checked.size == 0) return kUdBadArgument;
  // A compact image is digested even when its section is empty; the other forms skip the check at
  // count 0.
  if ((coverBySize || rec.count > 0) && !tmq_util_Md5Check(checked.data, static_cast<int32_t>(covered), rec.digest))
    return kUdCheckFailed;
  // The records themselves must lie in the image too.
  const int64_t held = static_cast<int64_t>(checked.size / out->unit);
  // Only the compact form can be cut here: a count of 3 over 250 checked bytes at 100 each yields
  // 2 records.
  out->recordCount = static_cast<int>(std::min<int64_t>(rec.count, held));
  out->records = f.sub(rec.offset, int64_t{out->recordCount} * static_cast<int64_t>(out->unit));
  return kUdOk;
}

int tmq_ud_ReadCompactImage(const uint8_t* image, uint32_t size, const TmqUdExchangeLayout& layout, bool ready,
                            TmqUdExchangeImage* out) {
  if (image == nullptr || size < layout.headerLength) return kUdBadArgument;
  if (!ready) return kUdNotReady;
  return tmq_ud_ReadExchangeImage(image, size, layout, {kUdExchangeOld, kUdExchangeStamped}, /*coverBySize=*/true, out);
}

int tmq_ud_ReadMergeImage(const void* data, int32_t size, const TmqUdExchangeLayout& layout,
                          std::vector<uint8_t>* bytes, TmqUdExchangeImage* out) {
  if (const int r = tmq_ud_MergeInput(data, size, bytes); r != kUdOk) return r;
  return tmq_ud_ReadExchangeImage(bytes->data(), bytes->size(), layout,
                                  {kUdExchangeOld, kUdExchangeStamped, kUdExchangeSync}, /*coverBySize=*/false, out);
}

uint32_t tmq_ud_MakeStampedId(uint8_t* stamp, const uint8_t* encoded, size_t covered) {
  char now[kUdTimeTextSize] = {};
  // The encoding was made before this stamp, so the identifier covers the record's earlier stamp
  // wherever the covered bytes include it.
  const uint32_t id = tmq_hc_MakeRecordId(now, encoded, static_cast<uint32_t>(covered));
  std::memset(stamp, 0, kUdTimeTextSize);
  std::memcpy(stamp, now, 14);
  return id;
}

uint32_t tmq_ud_MakeIdAtStamp(const uint8_t* stamp, const uint8_t* encoded, size_t covered) {
  // The extra byte ends the text even when the stamp fills its whole field.
  char text[kUdTimeTextSize + 1] = {};
  std::memcpy(text, stamp, kUdTimeTextSize);
  return tmq_hc_MakeRecordId2(text, encoded, static_cast<uint32_t>(covered));
}

// Must run after tmq_ud_PlaceChangeImage, which zeroes the header area.
void tmq_ud_SealChangeImage(uint8_t* image, const TmqUdExchangeLayout& layout, const TmqSyncJob* job) {
  tmq_ud_PutSyncWords(image, job);
  tmq_ud_BuildHeader(image, layout.kindName, static_cast<uint32_t>(layout.headerLength), kUdExchangeVersionA,
                     kUdExchangeSync);
}

bool tmq_ud_ChangeExportArgs(const TmqSyncJob* job, uint32_t since, const char* selector, const uint8_t* image,
                             uint32_t* size, uint32_t needed, int* answer) {
  if (image == nullptr && size == nullptr) {
    *answer = tmq_ud_CheckExportRange(job, since, selector, nullptr);
    return false;
  }
  // A refusal leaves *size as the caller gave it.
  if (image == nullptr || size == nullptr || *size < needed) {
    *answer = kUdBadArgument;
    return false;
  }
  *size = 0;
  return true;
}

int tmq_ud_EndChangeUpload(TmqSyncJob* job, int success, int (*clear)(), int (*writeHeader)()) {
  if (success == 0) return clear();
  tmq_ud_EndUploadWords(job, 1);
  return writeHeader();
}

void tmq_ud_StampedStoreHeader(const char* fileName, TmqUdKind kind, uint8_t* header, size_t length) {
  uint32_t versionB = 0;
  TmqUdFile* f = nullptr;
  // Zeroing wipes whatever the open left in the header, and the file is closed on either outcome.
  if (tmq_ud_OpenStoreFile(fileName, kind, header, &versionB, &f, false) != kUdHeaderValid ||
      versionB != kUdExchangeStamped)
    std::memset(header, 0, length);
  if (f != nullptr) tmq_ud_Close(f);
}

// A zeroed header does not match even an empty body, whose MD5 is not zero.
bool tmq_ud_SectionHolds(const uint8_t* header, size_t block, const std::vector<uint8_t>& body) {
  uint8_t digest[16] = {};
  tmq_util_Md5(body.data(), static_cast<int32_t>(body.size()), digest);
  return std::memcmp(digest, header + block + ud_section::kDigest, 16) == 0;
}

// The flag is only ever raised, so an earlier pending write survives an empty list.
bool tmq_ud_EmptyDeletions(TmqUdDeletedIds* deletions, bool* dirty) {
  const bool held = deletions->count > 0;
  if (held) *dirty = true;
  deletions->count = 0;
  return held;
}
