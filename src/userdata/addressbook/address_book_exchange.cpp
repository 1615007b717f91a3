// The address book's exchange: address-book files of other origins opened for
// import and read entry by entry, copies written at a path, the compact image
// of the whole book, and the cloud-sync hooks (export of local changes, merge
// of what the service sends or of an address-book file of any origin).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "userdata/addressbook/address_book.h"
#include "userdata/store/exchange_image.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

constexpr uint32_t kVersionA = 1, kVersionV10 = 0, kVersionV11 = 1, kVersionStamped = 2, kVersionSync = 6;
constexpr int kNoImport = 1;
constexpr int kCategoriesFull = 79;
// What a record identifier is made over: an entry's first 232 bytes, a
// category's name.
constexpr uint32_t kEntryIdCovered = addr_entry_field::kRecordId;
constexpr uint32_t kCategoryIdCovered = addr_category_field::kSeq;
constexpr int32_t kSamePlaceUnits = 1000;

// The older import forms. The named form: a name, a magic, a count and an
// offset, no digest. The header form: an older header and the digest of the
// entries.
constexpr size_t kOldFormHead = 100;
constexpr const char* kNamedFormName = "Quelvard Navi Address";
constexpr size_t kNamedFormNameSize = 44;
constexpr size_t kNamedFormMagic = 44;  // uint32
constexpr uint32_t kNamedFormMagicValue = 0xBF4EE53u;
constexpr size_t kNamedFormCount = 56;   // int32
constexpr size_t kNamedFormOffset = 60;  // uint32
constexpr uint32_t kHeaderFormVersion = 1;
constexpr size_t kHeaderFormCount = 72;   // int32
constexpr size_t kHeaderFormOffset = 76;  // uint32
constexpr size_t kHeaderFormDigest = 84;  // MD5 of the entries

TmqAddressBookState& book() { return *tmq_ud_addr_GetState(); }
const char* kind_name() { return tmq_ud_KindInfo(kUdKindAddressBook).name; }

int per_entry_limit(const TmqAddressBookState& s) {
  return static_cast<int>((s.flags & addr_state::kLimitMask) >> addr_state::kLimitShift);
}
bool older(const char* local, const char* incoming) {
  return tmq_ud_IncomingIsNewer(reinterpret_cast<const uint8_t*>(local), reinterpret_cast<const uint8_t*>(incoming));
}
void now(char modified[16]) { tmq_ud_TimeText(reinterpret_cast<uint8_t*>(modified)); }

size_t entry_size(int format) { return format == kAddrImportCurrent ? kAddrEntrySize : kAddrEntrySizeV10; }
size_t category_size(int format) { return format == kAddrImportV10 ? kAddrCategorySizeV10 : kAddrCategorySize; }
// The import form of a current-kind header version; -1 for another version.
int format_of_version(uint32_t versionB) {
  switch (versionB) {
    case kVersionStamped:
    case kVersionSync:
      return kAddrImportCurrent;
    case kVersionV11:
      return kAddrImportV11;
    case kVersionV10:
      return kAddrImportV10;
    default:
      return -1;
  }
}
uint32_t version_of(const uint8_t* header) {
  for (uint32_t v : {kVersionV10, kVersionV11, kVersionStamped, kVersionSync})
    if (tmq_ud_CheckHeader(header, kind_name(), kAddrHeaderLength, kVersionA, v) == 1) return v;
  return 0xFFFFFFFFu;
}

// ---- the import file ----

void close_import(TmqAddressBookState& s) {
  if (s.importFile != nullptr) tmq_ud_Close(s.importFile);
  s.importFile = nullptr;
  s.importEntries = s.importCategories = 0;
  s.importCount = s.importCategoryCount = 0;
  s.importFormat = kAddrImportCurrent;
}

// Takes a current-kind import file of the given form: 0, or 40 when its
// categories or entries fail their digests (the file stays open with no
// records).
int take_current(TmqAddressBookState& s, TmqUdFile* f, const uint8_t* header, int format) {
  s.importFile = f;
  s.importFormat = format;
  const TmqUdSection c = tmq_ud_ReadSection(header, kAddrHeaderLength, addr_file::descriptor(addr_file::kCategories));
  const TmqUdSection e = tmq_ud_ReadSection(header, kAddrHeaderLength, addr_file::descriptor(addr_file::kEntries));
  const auto nc = static_cast<int16_t>(c.count), ne = static_cast<int16_t>(e.count);
  if (nc < 0 || ne < 0) return kUdNotOfKind;
  if ((nc > 0 && !tmq_ud_FileDigestMatches(f, c.offset, uint64_t(nc) * category_size(format), c.digest)) ||
      (ne > 0 && !tmq_ud_FileDigestMatches(f, e.offset, uint64_t(ne) * entry_size(format), e.digest)))
    return kUdNotOfKind;
  s.importCategoryCount = nc;
  s.importCount = ne;
  s.importCategories = c.offset;
  s.importEntries = e.offset;
  return kUdOk;
}

bool read_head(TmqUdFile* f, uint8_t* bytes, size_t length) {
  std::memset(bytes, 0, length);
  if (tmq_ud_Seek(f, 0, SEEK_SET) != 0) return false;
  tmq_ud_Read(bytes, 1, length, f);
  return true;
}

// An older-form file: its entries read whole and converted, the file written
// over in the current form (through a new copy that replaces it only when
// complete) and opened again for import.
int take_older(TmqAddressBookState& s, TmqUdFile* f, const char* path) {
  uint8_t head[kOldFormHead];
  if (tmq_ud_Seek(f, 0, SEEK_SET) != 0) return kUdSeekFailed;
  if (tmq_ud_Read(head, 1, sizeof head, f) != sizeof head) return kUdReadFailed;
  const ByteSpan h(head, sizeof head);
  bool datedRules = false;
  int32_t number = 0;
  uint32_t offset = 0;
  const uint8_t* digest = nullptr;
  const TmqUdOldExpected expected{kHeaderFormVersion, ""};
  if (strnlen(reinterpret_cast<const char*>(head), kNamedFormNameSize) < kNamedFormNameSize &&
      std::strcmp(reinterpret_cast<const char*>(head), kNamedFormName) == 0 &&
      h.u32(kNamedFormMagic) == kNamedFormMagicValue) {
    datedRules = true;
    number = h.i32(kNamedFormCount);
    offset = h.u32(kNamedFormOffset);
  } else if (tmq_ud_CheckOldHeader(head, sizeof head, &expected) == 1) {
    number = h.i32(kHeaderFormCount);
    offset = h.u32(kHeaderFormOffset);
    digest = head + kHeaderFormDigest;
  } else {
    return kUdNotOfKind;
  }
  const int32_t fileLength = tmq_ud_Length(f);
  if (number < 0 || fileLength < 0 || uint64_t(number) * kAddrOldEntrySize > uint64_t(fileLength))
    return kUdReadFailed;  // a count the file cannot hold is never allocated
  if (digest != nullptr && !tmq_ud_FileDigestMatches(f, offset, uint64_t(number) * kAddrOldEntrySize, digest))
    return kUdNotOfKind;
  std::vector<uint8_t> old;
  if (!tmq_ud_ReadAt(f, offset, &old, size_t(number) * kAddrOldEntrySize)) return kUdReadFailed;
  tmq_ud_Close(s.importFile);
  s.importFile = nullptr;
  // No category table: an older id that is an index of the book's own
  // categories stays that category.
  const int16_t categories = s.categoryCount;
  std::vector<TmqAddressEntry> converted(static_cast<size_t>(std::max<int16_t>(s.entryCapacity, 1)));
  const int32_t n = tmq_ud_addr_ConvertOldEntries(
      old.data(), number, datedRules, [categories](int16_t id) { return id >= 0 && id < categories ? id : -1; },
      converted.data(), s.entryCapacity);
  // The book's own lists and categories with the converted entries.
  TmqAddressEntry* const ownEntries = s.entries;
  const int16_t ownCount = s.entryCount;
  s.entries = converted.data();
  s.entryCount = static_cast<int16_t>(n);
  const int written = tmq_ud_addr_WriteFile(path);
  s.entries = ownEntries;
  s.entryCount = ownCount;
  if (written != kUdOk) return written;
  f = tmq_ud_OpenPath(path, "rb");
  if (f == nullptr) return kUdOpenFailed;
  uint8_t header[kAddrHeaderLength];
  read_head(f, header, sizeof header);
  const uint32_t v = version_of(header);
  if (v != kVersionStamped && v != kVersionSync) {
    tmq_ud_Close(f);
    return kUdReadFailed;
  }
  return take_current(s, f, header, kAddrImportCurrent);
}

// ---- images ----

// An image of the book's kind with its sections checked against it.
struct Image {
  const uint8_t* header = nullptr;
  uint32_t versionB = 0;
  std::vector<uint32_t> deletedCategories, live;  // the third section: the other side's entries
  std::vector<TmqAddressCategory> categories;
  std::vector<TmqAddressEntry> entries;
  bool lives(uint32_t id) const { return std::find(live.begin(), live.end(), id) != live.end(); }
};

// 0, 40 (kind or version not read) or 203 (a section's digest). `sections`:
// the four sections are read, else only the categories and entries.
int read_image(const uint8_t* bytes, size_t length, std::initializer_list<uint32_t> versions, bool allSections,
               Image* out) {
  const uint32_t v = version_of(bytes);
  if (std::find(versions.begin(), versions.end(), v) == versions.end()) return kUdNotOfKind;
  const int format = format_of_version(v);
  out->header = bytes;
  out->versionB = v;
  const ByteSpan f(bytes, length);
  auto section = [&](addr_file::Section which, size_t size, ByteSpan* records) {
    const TmqUdSection d = tmq_ud_ReadSection(bytes, kAddrHeaderLength, addr_file::descriptor(which));
    const auto n = static_cast<int16_t>(d.count);
    if (n <= 0) return kUdOk;
    *records = f.sub(d.offset, int64_t{n} * static_cast<int64_t>(size));
    if (records->size == 0 || !tmq_util_Md5Check(records->data, static_cast<int32_t>(records->size), d.digest))
      return kUdCheckFailed;
    return kUdOk;
  };
  auto ids = [](ByteSpan span, std::vector<uint32_t>* list) {
    for (size_t i = 0; i + 4 <= span.size; i += 4) list->push_back(span.u32(i));
  };
  ByteSpan span;
  if (allSections) {
    if (const int r = section(addr_file::kDeletedCategories, 4, &span); r != kUdOk) return r;
    ids(span, &out->deletedCategories);
    span = ByteSpan();
    if (const int r = section(addr_file::kDeletedEntries, 4, &span); r != kUdOk) return r;
    ids(span, &out->live);
  }
  span = ByteSpan();
  const size_t cs = category_size(format), es = entry_size(format);
  if (const int r = section(addr_file::kCategories, cs, &span); r != kUdOk) return r;
  out->categories.resize(span.size / cs);
  for (size_t i = 0; i < out->categories.size(); ++i)
    tmq_ud_addr_DecodeCategory(span.data + cs * i, cs, &out->categories[i]);
  span = ByteSpan();
  if (const int r = section(addr_file::kEntries, es, &span); r != kUdOk) return r;
  out->entries.resize(span.size / es);
  for (size_t i = 0; i < out->entries.size(); ++i) tmq_ud_addr_DecodeEntry(span.data + es * i, es, &out->entries[i]);
  return kUdOk;
}

int32_t category_by_id(const TmqAddressBookState& s, uint32_t id, int32_t among) {
  if (id == 0) return -1;
  for (int32_t i = 0; i < among; ++i)
    if (s.categories[i].recordId == id) return i;
  return -1;
}
int32_t category_by_name(const TmqAddressBookState& s, const char16_t* name, int32_t among) {
  for (int32_t i = 0; i < among; ++i)
    if (tmq_ud_addr_SameName(s.categories[i].name, name)) return i;
  return -1;
}
int32_t entry_by_id(const TmqAddressBookState& s, uint32_t id, int32_t among) {
  if (id == 0) return -1;
  for (int32_t i = 0; i < among; ++i)
    if (s.entries[i].recordId == id) return i;
  return -1;
}
int32_t entry_by_name_and_place(const TmqAddressBookState& s, const TmqAddressEntry& e, int32_t among) {
  for (int32_t i = 0; i < among; ++i) {
    const TmqAddressEntry& l = s.entries[i];
    if (tmq_ud_addr_SameName(l.name, e.name) && std::abs(int64_t{l.x} - e.x) <= kSamePlaceUnits &&
        std::abs(int64_t{l.y} - e.y) <= kSamePlaceUnits)
      return i;
  }
  return -1;
}
bool listed(const uint32_t* ids, int16_t count, uint32_t id) {
  return id != 0 && ids != nullptr && std::find(ids, ids + count, id) != ids + count;
}

// A new slot at the end for an incoming category or entry: -1 when the book
// deleted the record of that identifier or has no room left.
int32_t new_category_slot(TmqAddressBookState& s, uint32_t id) {
  if (listed(s.deletedCategoryIds, s.deletedCategoryCount, id) || s.categoryCount >= s.categoryCapacity) return -1;
  return s.categoryCount++;
}
int32_t new_entry_slot(TmqAddressBookState& s, uint32_t id) {
  if (listed(s.deletedEntryIds, s.deletedEntryCount, id) || s.entryCount >= s.entryCapacity) return -1;
  return s.entryCount++;
}

// An entry's category list rebuilt through the remembered local indexes of
// the incoming categories: indexes not taken drop out; at most the per-entry
// limit, ascending, each once.
void rebuild_categories(const TmqAddressBookState& s, TmqAddressEntry& e, const std::vector<int32_t>& local) {
  const int n = std::clamp(addr_flags::category_count(e), 0, kAddrMaxEntryCategories);
  std::vector<int16_t> mapped;
  for (int i = 0; i < n; ++i) {
    const int16_t c = e.categories[i];
    if (c >= 0 && static_cast<size_t>(c) < local.size() && local[static_cast<size_t>(c)] >= 0)
      mapped.push_back(static_cast<int16_t>(local[static_cast<size_t>(c)]));
  }
  std::sort(mapped.begin(), mapped.end());
  mapped.erase(std::unique(mapped.begin(), mapped.end()), mapped.end());
  if (static_cast<int>(mapped.size()) > per_entry_limit(s)) mapped.resize(static_cast<size_t>(per_entry_limit(s)));
  std::fill(e.categories, e.categories + kAddrMaxEntryCategories, int16_t{0});
  std::copy(mapped.begin(), mapped.end(), e.categories);
  addr_flags::set_category_count(e, static_cast<int>(mapped.size()));
}

// Empties both lists of deleted identifiers; answers whether they held any.
bool empty_deleted_lists(TmqAddressBookState& s) {
  const bool held = s.deletedCategoryCount > 0 || s.deletedEntryCount > 0;
  if (s.deletedCategoryCount > 0) s.flags |= addr_state::kDeletedCategoriesChanged;
  if (s.deletedEntryCount > 0) s.flags |= addr_state::kDeletedEntriesChanged;
  s.deletedCategoryCount = s.deletedEntryCount = 0;
  return held;
}

// Removes local category i: every entry drops it (entries that held it are
// changed), later indexes move down.
void remove_category_for_merge(TmqAddressBookState& s, int32_t i) {
  for (int32_t k = 0; k < s.entryCount; ++k) {
    TmqAddressEntry& e = s.entries[k];
    const int n = addr_flags::category_count(e);
    int kept = 0;
    bool held = false, moved = false;
    for (int j = 0; j < n; ++j) {
      int16_t c = e.categories[j];
      if (c == i) {
        held = true;
        continue;
      }
      if (c > i) {
        --c;
        moved = true;
      }
      e.categories[kept++] = c;
    }
    for (int j = kept; j < kAddrMaxEntryCategories; ++j) e.categories[j] = 0;
    addr_flags::set_category_count(e, kept);
    if (held) {
      e.flags |= addr_flags::kChanged;
      now(e.modified);
    }
    if (held || moved) tmq_ud_addr_MarkDirty(&s, k, 1);
  }
  std::memmove(&s.categories[i], &s.categories[i + 1],
               sizeof(TmqAddressCategory) * static_cast<size_t>(s.categoryCount - i - 1));
  --s.categoryCount;
  s.flags |= addr_state::kCategoriesChanged;
}

// Whether a service image fits: 0, 79 (categories) or 37 (entries).
int check_merge_room(const TmqAddressBookState& s, const Image& in) {
  const auto incomingCategories = static_cast<int32_t>(in.categories.size());
  if (s.categoryCount + incomingCategories > s.categoryCapacity) {
    int32_t deleted = 0, unmatched = 0;
    for (int32_t i = 0; i < s.categoryCount; ++i) {
      const TmqAddressCategory& c = s.categories[i];
      if (c.recordId != 0 && std::none_of(in.categories.begin(), in.categories.end(), [&](const auto& x) {
            return x.recordId == c.recordId || tmq_ud_addr_SameName(x.name, c.name);
          }))
        ++deleted;
    }
    for (const TmqAddressCategory& c : in.categories)
      if (category_by_id(s, c.recordId, s.categoryCount) < 0 && category_by_name(s, c.name, s.categoryCount) < 0 &&
          !listed(s.deletedCategoryIds, s.deletedCategoryCount, c.recordId))
        ++unmatched;
    if (!tmq_ud_MergeFits(s.categoryCapacity - s.categoryCount, deleted, unmatched)) return kCategoriesFull;
  }
  const auto incomingEntries = static_cast<int32_t>(in.entries.size());
  if (s.entryCount + incomingEntries > s.entryCapacity) {
    int32_t deleted = 0, unmatched = 0;
    for (int32_t i = 0; i < s.entryCount; ++i)
      if (s.entries[i].recordId != 0 && !in.lives(s.entries[i].recordId)) ++deleted;
    for (const TmqAddressEntry& e : in.entries)
      if (entry_by_id(s, e.recordId, s.entryCount) < 0 && entry_by_name_and_place(s, e, s.entryCount) < 0 &&
          !listed(s.deletedEntryIds, s.deletedEntryCount, e.recordId))
        ++unmatched;
    if (!tmq_ud_MergeFits(s.entryCapacity - s.entryCount, deleted, unmatched)) return kUdFull;
  }
  return kUdOk;
}

template <typename MakeEntryId, typename MakeCategoryId>
void give_identifiers(TmqAddressBookState& s, MakeEntryId entryId, MakeCategoryId categoryId, bool clearChanged) {
  for (int32_t i = 0; i < s.entryCount; ++i) {
    TmqAddressEntry& e = s.entries[i];
    if (e.recordId != 0) continue;
    uint8_t bytes[kAddrEntrySize];
    tmq_ud_addr_EncodeEntry(e, bytes);
    e.recordId = entryId(e.modified, bytes);
    if (clearChanged) e.flags &= ~addr_flags::kChanged;
    tmq_ud_addr_MarkDirty(&s, i, 1);
  }
  for (int32_t i = 0; i < s.categoryCount; ++i) {
    TmqAddressCategory& c = s.categories[i];
    if (c.recordId != 0) continue;
    uint8_t bytes[kAddrCategorySize];
    tmq_ud_addr_EncodeCategory(c, bytes);
    c.recordId = categoryId(c.modified, bytes);
    s.flags |= addr_state::kCategoriesChanged;
  }
}

// A record identifier made now: the record's time text becomes now.
template <uint32_t Covered>
uint32_t id_made_now(char modified[16], const uint8_t* bytes) {
  return tmq_ud_MakeStampedId(reinterpret_cast<uint8_t*>(modified), bytes, Covered);
}
// A record identifier made over the record's own time text.
template <uint32_t Covered>
uint32_t id_of_stamp(char modified[16], const uint8_t* bytes) {
  return tmq_ud_MakeIdAtStamp(reinterpret_cast<const uint8_t*>(modified), bytes, Covered);
}

bool laid_out() { return tmq_ud_addr_LaidOut(); }

}  // namespace

// ---- import files and copies ----

int tmq_ud_addr_ImportOldFile(const char* path) {
  TmqAddressBookState& s = book();
  close_import(s);
  if (path == nullptr) return kUdOk;
  TmqUdFile* f = tmq_ud_OpenPath(path, "rb");
  if (f == nullptr) return kUdOpenFailed;
  s.importFile = f;
  uint8_t header[kAddrHeaderLength];
  read_head(f, header, sizeof header);
  const int format = format_of_version(version_of(header));
  if (format >= 0) return take_current(s, f, header, format);
  if (rd_u32(header + kUdHeaderMagic) == kUdMagic) return kUdNotOfKind;
  if (!laid_out()) return kUdNotReady;
  return take_older(s, f, path);
}

int32_t tmq_ud_addr_GetImportCount() {
  const TmqAddressBookState& s = book();
  return s.importFile == nullptr ? -1 : s.importCount;
}
int32_t tmq_ud_addr_GetImportCategoryCount() {
  const TmqAddressBookState& s = book();
  return s.importFile == nullptr ? -1 : s.importCategoryCount;
}

int tmq_ud_addr_ReadImportEntry(int32_t mapCategories, int16_t index, TmqAddressEntry* out) {
  TmqAddressBookState& s = book();
  if (s.importFile == nullptr) return kNoImport;
  if (index < 0 || index >= s.importCount || out == nullptr) return kUdBadArgument;
  const size_t es = entry_size(s.importFormat);
  std::vector<uint8_t> bytes;
  if (!tmq_ud_ReadAt(s.importFile, s.importEntries + static_cast<uint32_t>(index) * static_cast<uint32_t>(es), &bytes,
                     es))
    return kUdReadFailed;
  TmqAddressEntry& e = s.importScratch;
  tmq_ud_addr_DecodeEntry(bytes.data(), es, &e);
  const int n = std::clamp(addr_flags::category_count(e), 0, kAddrMaxEntryCategories);
  if (n > 0 && mapCategories != 0) {
    const size_t cs = category_size(s.importFormat);
    std::vector<uint8_t> all;
    if (!tmq_ud_ReadAt(s.importFile, s.importCategories, &all, cs * static_cast<size_t>(s.importCategoryCount)))
      return kUdReadFailed;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      const int16_t c = e.categories[i];
      if (c < 0 || c >= s.importCategoryCount) continue;
      TmqAddressCategory theirs{};
      tmq_ud_addr_DecodeCategory(all.data() + cs * static_cast<size_t>(c), cs, &theirs);
      const int32_t ours = tmq_ud_addr_FindCategory(theirs.name);
      if (ours >= 0) e.categories[kept++] = static_cast<int16_t>(ours);
    }
    std::sort(e.categories, e.categories + kept);
    for (int i = kept; i < kAddrMaxEntryCategories; ++i) e.categories[i] = 0;
    addr_flags::set_category_count(e, kept);
  } else {
    std::fill(e.categories, e.categories + kAddrMaxEntryCategories, int16_t{0});
    addr_flags::set_category_count(e, 0);
  }
  std::memcpy(out, &e, kAddrEntryReadBytes);
  return kUdOk;
}

int tmq_ud_addr_ReadImportCategory(int16_t index, char16_t* name, int32_t maxUnits) {
  TmqAddressBookState& s = book();
  if (s.importFile == nullptr) return kNoImport;
  if (index < 0 || index >= s.importCategoryCount || name == nullptr || maxUnits <= 0) return kUdBadArgument;
  const size_t cs = category_size(s.importFormat);
  std::vector<uint8_t> bytes;
  if (!tmq_ud_ReadAt(s.importFile, s.importCategories + static_cast<uint32_t>(index) * static_cast<uint32_t>(cs),
                     &bytes, cs))
    return kUdReadFailed;
  TmqAddressCategory c{};
  tmq_ud_addr_DecodeCategory(bytes.data(), cs, &c);
  tmq_ud_addr_CopyName(name, c.name, std::min<int32_t>(maxUnits, kAddrNameUnits));
  return kUdOk;
}

int tmq_ud_addr_SaveAs(const char* path) {
  close_import(book());
  if (path == nullptr) return kUdOpenFailed;
  return tmq_ud_addr_WriteFile(path);
}

// ---- the compact image ----

int32_t tmq_ud_addr_GetFileSize() {
  const TmqAddressBookState& s = book();
  return static_cast<int32_t>(kAddrHeaderLength + kAddrCategorySize * static_cast<size_t>(s.categoryCount) +
                              kAddrEntrySize * static_cast<size_t>(s.entryCount));
}

int tmq_ud_addr_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crc) {
  TmqAddressBookState& s = book();
  if (!laid_out()) return kUdNotReady;
  const bool fill = buffer != nullptr && size != nullptr && *size >= tmq_ud_addr_GetFileSize();
  if (!fill && crc == nullptr) return kUdBadArgument;
  if (fill) give_identifiers(s, id_made_now<kEntryIdCovered>, id_made_now<kCategoryIdCovered>, true);
  uint8_t header[kAddrHeaderLength] = {};
  uint32_t versionB = 0;
  TmqUdFile* f = nullptr;
  if (tmq_ud_OpenStoreFile(kAddrFileName, kUdKindAddressBook, header, &versionB, &f, false) != kUdHeaderValid ||
      versionB != kVersionStamped)
    std::memset(header, 0, sizeof header);
  if (f != nullptr) tmq_ud_Close(f);
  const std::vector<uint8_t> categories = tmq_ud_addr_EncodeCategories(s), entries = tmq_ud_addr_EncodeEntries(s);
  auto digest_matches = [&](addr_file::Section which, const std::vector<uint8_t>& records) {
    uint8_t d[16] = {};
    if (!records.empty()) tmq_util_Md5(records.data(), static_cast<int32_t>(records.size()), d);
    return std::memcmp(d, header + addr_file::descriptor(which) + addr_file::kDigest, 16) == 0;
  };
  const bool matches =
      digest_matches(addr_file::kEntries, entries) && digest_matches(addr_file::kCategories, categories);
  std::memset(header + addr_file::kSectionsStart, 0, kAddrHeaderLength - addr_file::kSectionsStart);
  const auto categoryBytes = static_cast<uint32_t>(categories.size());
  tmq_ud_WriteSection(header, addr_file::descriptor(addr_file::kDeletedCategories), 0, 0, kAddrHeaderLength, 0, nullptr,
                      0);
  tmq_ud_WriteSection(header, addr_file::descriptor(addr_file::kCategories), static_cast<uint16_t>(s.categoryCount),
                      static_cast<uint16_t>(s.categoryCapacity), kAddrHeaderLength, categoryBytes, categories.data(),
                      categories.size());
  tmq_ud_WriteSection(header, addr_file::descriptor(addr_file::kDeletedEntries), 0, 0,
                      kAddrHeaderLength + categoryBytes, 0, nullptr, 0);
  tmq_ud_WriteSection(header, addr_file::descriptor(addr_file::kEntries), static_cast<uint16_t>(s.entryCount),
                      static_cast<uint16_t>(s.entryCapacity), kAddrHeaderLength + categoryBytes,
                      static_cast<uint32_t>(entries.size()), entries.data(), entries.size());
  const bool listedIds = fill && empty_deleted_lists(s);
  const bool pending = (s.flags & addr_state::kSectionBits) != 0 || s.dirtyStart != kAddrDirtyClean;
  const int result = tmq_ud_StampCompactImage(header, fill, !matches || listedIds, kAddrFileName, kUdBackupAddressBook,
                                              pending, 2 * kUdTimeTextSize,
                                              [](uint8_t* written) { return tmq_ud_addr_WriteFile(nullptr, written); });
  tmq_ud_BuildHeader(header, kind_name(), kAddrHeaderLength, kVersionA, kVersionStamped);
  std::vector<uint8_t> body(categories);
  body.insert(body.end(), entries.begin(), entries.end());
  tmq_ud_EmitCompactImage(header, sizeof header, body, fill ? buffer : nullptr, size, crc);
  return result;
}

int tmq_ud_addr_LoadFromBuffer(const uint8_t* image, uint32_t size) {
  TmqAddressBookState& s = book();
  if (image == nullptr || size < kAddrHeaderLength) return kUdBadArgument;
  if (!laid_out()) return kUdNotReady;
  Image in;
  if (const int r = read_image(image, size, {kVersionStamped, kVersionV11, kVersionV10}, false, &in); r != kUdOk)
    return r;
  // The image is the authority: entries and categories it no longer carries go.
  for (int32_t i = s.entryCount - 1; i >= 0; --i) {
    const uint32_t id = s.entries[i].recordId;
    if (id != 0 && std::none_of(in.entries.begin(), in.entries.end(), [&](const auto& e) { return e.recordId == id; }))
      tmq_ud_addr_DropUnlisted(&s, i);
  }
  for (int32_t i = s.categoryCount - 1; i >= 0; --i) {
    const uint32_t id = s.categories[i].recordId;
    if (id != 0 &&
        std::none_of(in.categories.begin(), in.categories.end(), [&](const auto& c) { return c.recordId == id; }))
      tmq_ud_addr_DeleteCategory(i);
  }
  const int32_t categoriesBefore = s.categoryCount;
  std::vector<int32_t> local(in.categories.size(), -1);
  for (size_t k = 0; k < in.categories.size(); ++k) {
    const TmqAddressCategory& c = in.categories[k];
    int32_t at = category_by_id(s, c.recordId, categoriesBefore);
    bool replace = at >= 0 && older(s.categories[at].modified, c.modified);
    if (at < 0 && (at = category_by_name(s, c.name, categoriesBefore)) >= 0) replace = true;
    if (at < 0) {
      if ((at = new_category_slot(s, c.recordId)) < 0) continue;
      replace = true;
    }
    if (replace) {
      s.categories[at] = c;
      s.flags |= addr_state::kCategoriesChanged;
    }
    local[k] = at;
  }
  const int32_t entriesBefore = s.entryCount;
  for (TmqAddressEntry e : in.entries) {
    int32_t at = entry_by_id(s, e.recordId, entriesBefore);
    if (at < 0) {
      if ((at = new_entry_slot(s, e.recordId)) < 0) continue;
    } else if (!older(s.entries[at].modified, e.modified)) {
      continue;
    }
    rebuild_categories(s, e, local);
    e.flags &= ~addr_flags::kChanged;
    s.entries[at] = e;
    tmq_ud_addr_MarkDirty(&s, at, 1);
  }
  s.flags |= addr_state::kDeletedEntriesChanged;
  s.viewCount = -1;
  s.filteredCount = -1;
  return kUdOk;
}

// ---- the cloud-sync hooks ----

int tmq_ud_addr_GetSyncStamp(uint32_t* out) { return tmq_ud_ReportSyncStamp(&book().sync, laid_out(), out); }

uint32_t tmq_ud_addr_GetExportSize(int flag) {
  const TmqAddressBookState& s = book();
  const auto c = static_cast<uint32_t>(s.categoryCapacity), e = static_cast<uint32_t>(s.entryCapacity);
  if (flag == 1) return kAddrHeaderLength + 76u * c + 260u * e;
  return kAddrHeaderLength + 256u * static_cast<uint32_t>(s.entryCount) + 72u * static_cast<uint32_t>(s.categoryCount) +
         4u * c + 4u * e;
}

int tmq_ud_addr_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  TmqAddressBookState& s = book();
  if (!laid_out()) return kUdNotSetUp;
  if (image == nullptr && size == nullptr) return tmq_ud_CheckExportRange(&s.sync.job, since, selector, nullptr);
  if (image == nullptr || size == nullptr || *size < tmq_ud_addr_GetExportSize(0)) return kUdBadArgument;
  *size = 0;
  const bool selective = since != 0 || selector != nullptr;
  uint32_t threshold = 0;
  if (selective) {
    if (tmq_ud_CheckExportRange(&s.sync.job, since, selector, &threshold) != kUdOk) return kUdNothing;
    if (const int r = tmq_ud_addr_WriteFile(nullptr); r != kUdOk) return r;
    give_identifiers(s, id_of_stamp<kEntryIdCovered>, id_of_stamp<kCategoryIdCovered>, false);
  }
  std::memset(image, 0, kAddrHeaderLength);
  uint32_t at = kAddrHeaderLength;
  auto put_ids = [&](addr_file::Section which, const uint32_t* ids, int16_t count, int16_t capacity) {
    const uint32_t start = at;
    for (int16_t i = 0; i < count; ++i, at += 4) wr_u32(image + at, ids[i]);
    tmq_ud_WriteSection(image, addr_file::descriptor(which), static_cast<uint16_t>(count),
                        static_cast<uint16_t>(capacity), start, at - start, image + start, at - start);
  };
  put_ids(addr_file::kDeletedCategories, s.deletedCategoryIds, s.deletedCategoryCount, s.categoryCapacity);
  const uint32_t categoriesAt = at;
  for (int32_t i = 0; i < s.categoryCount; ++i, at += kAddrCategorySize)
    tmq_ud_addr_EncodeCategory(s.categories[i], image + at);
  tmq_ud_WriteSection(image, addr_file::descriptor(addr_file::kCategories), static_cast<uint16_t>(s.categoryCount),
                      static_cast<uint16_t>(s.categoryCapacity), categoriesAt, at - categoriesAt, image + categoriesAt,
                      at - categoriesAt);
  put_ids(addr_file::kDeletedEntries, s.deletedEntryIds, s.deletedEntryCount, s.entryCapacity);
  const uint32_t entriesAt = at;
  uint16_t n = 0;
  for (int32_t i = 0; i < s.entryCount; ++i) {
    TmqAddressEntry& e = s.entries[i];
    const bool flagged = (e.flags & addr_flags::kChanged) != 0;
    if (selective && flagged) {
      e.flags &= ~addr_flags::kChanged;
      tmq_ud_addr_MarkDirty(&s, i, 1);
    }
    if (selective && !tmq_ud_RecordExported(flagged, e.changeStamp, threshold)) continue;
    tmq_ud_addr_EncodeEntry(e, image + at);
    at += kAddrEntrySize;
    ++n;
  }
  tmq_ud_WriteSection(image, addr_file::descriptor(addr_file::kEntries), n, static_cast<uint16_t>(s.entryCapacity),
                      entriesAt, at - entriesAt, image + entriesAt, at - entriesAt);
  tmq_ud_PutSyncWords(image, &s.sync.job);
  tmq_ud_BuildHeader(image, kind_name(), kAddrHeaderLength, kVersionA, kVersionSync);
  if (selective) empty_deleted_lists(s);
  *size = at;
  return kUdOk;
}

int tmq_ud_addr_SetSyncState(int flag) {
  TmqAddressBookState& s = book();
  if (!laid_out()) return kUdNotSetUp;
  if (flag == 0) {
    // A failed upload: what the file holds comes back, the job runs on.
    tmq_ud_addr_FreeMapItems();
    tmq_ud_addr_Load();
    return kUdOk;
  }
  tmq_ud_EndUploadWords(&s.sync.job, 1);
  tmq_ud_addr_MarkDirty(&s, kAddrDirtyClean, 0);
  return tmq_ud_addr_WriteFile(nullptr);
}

int tmq_ud_addr_ImportMerge(const void* data, int32_t size) {
  TmqAddressBookState& s = book();
  if (!laid_out()) return kUdNotSetUp;
  if (size == 0) return tmq_ud_TakeServerStamp(&s.sync.job, data);
  const bool fromFile = size == -1;
  std::vector<uint8_t> bytes;
  if (const int r = tmq_ud_MergeInput(data, size, &bytes); r != kUdOk) return r;
  if (bytes.size() < kAddrHeaderLength) return kUdNotOfKind;
  Image in;
  if (const int r = read_image(bytes.data(), bytes.size(), {kVersionStamped, kVersionSync, kVersionV11}, true, &in);
      r != kUdOk)
    return r;

  if (fromFile) {
    // Any origin: names decide, identifiers are not used.
    const int32_t categoriesBefore = s.categoryCount;
    std::vector<int32_t> local(in.categories.size(), -1);
    for (size_t k = 0; k < in.categories.size(); ++k) {
      const TmqAddressCategory& c = in.categories[k];
      int32_t at = category_by_name(s, c.name, categoriesBefore);
      if (at >= 0 && !older(s.categories[at].modified, c.modified)) {
        local[k] = at;
        continue;
      }
      if (at < 0) {
        if (s.categoryCount >= s.categoryCapacity) continue;
        at = s.categoryCount++;
        std::memset(&s.categories[at], 0, sizeof(TmqAddressCategory));
      }
      TmqAddressCategory& l = s.categories[at];
      tmq_ud_addr_CopyName(l.name, c.name);
      l.seq = c.seq;
      std::memcpy(l.modified, c.modified, sizeof l.modified);
      tmq_ud_NextChangeNumber(&s.sync.job);
      s.flags |= addr_state::kCategoriesChanged;
      local[k] = at;
    }
    const int32_t entriesBefore = s.entryCount;
    for (TmqAddressEntry e : in.entries) {
      int32_t at = entry_by_name_and_place(s, e, entriesBefore);
      if (at >= 0) {
        if (!older(s.entries[at].modified, e.modified)) continue;
        e.recordId = s.entries[at].recordId;
      } else {
        if (s.entryCount >= s.entryCapacity) continue;
        at = s.entryCount++;
        e.recordId = 0;
      }
      rebuild_categories(s, e, local);
      e.flags |= addr_flags::kChanged;
      e.changeStamp = tmq_ud_NextChangeNumber(&s.sync.job);
      s.entries[at] = e;
      tmq_ud_addr_MarkDirty(&s, at, 1);
    }
    tmq_ud_addr_MakeNamesUnique(2);
    s.viewCount = -1;
    s.filteredCount = -1;
    return tmq_ud_addr_WriteFile(nullptr);
  }

  if (const int r = check_merge_room(s, in); r != kUdOk) return r;
  for (int32_t i = s.entryCount - 1; i >= 0; --i)
    if (s.entries[i].recordId != 0 && !in.lives(s.entries[i].recordId)) tmq_ud_addr_DropUnlisted(&s, i);
  for (int32_t i = s.categoryCount - 1; i >= 0; --i) {
    const TmqAddressCategory& c = s.categories[i];
    if (c.recordId != 0 && std::none_of(in.categories.begin(), in.categories.end(), [&](const auto& x) {
          return x.recordId == c.recordId || tmq_ud_addr_SameName(x.name, c.name);
        }))
      remove_category_for_merge(s, i);
  }
  std::vector<int32_t> local(in.categories.size(), -1);
  for (size_t k = 0; k < in.categories.size(); ++k) {
    const TmqAddressCategory& c = in.categories[k];
    int32_t at = category_by_id(s, c.recordId, s.categoryCount);
    if (at < 0) at = category_by_name(s, c.name, s.categoryCount);
    if (at < 0) {
      if ((at = new_category_slot(s, c.recordId)) < 0) continue;
      s.categories[at] = c;
      s.flags |= addr_state::kCategoriesChanged;
    } else if (older(s.categories[at].modified, c.modified)) {
      s.categories[at] = c;
      s.flags |= addr_state::kCategoriesChanged;
    }
    local[k] = at;
  }
  const int32_t entriesBefore = s.entryCount;
  for (TmqAddressEntry e : in.entries) {
    int32_t at = entry_by_id(s, e.recordId, entriesBefore);
    if (at < 0) at = entry_by_name_and_place(s, e, entriesBefore);
    if (at < 0) {
      if ((at = new_entry_slot(s, e.recordId)) < 0) continue;
    } else if (!older(s.entries[at].modified, e.modified)) {
      continue;
    }
    const int incoming = addr_flags::category_count(e);
    rebuild_categories(s, e, local);
    if (addr_flags::category_count(e) < incoming) {
      e.flags |= addr_flags::kChanged;
      now(e.modified);
    }
    s.entries[at] = e;
    tmq_ud_addr_MarkDirty(&s, at, 1);
  }
  tmq_ud_addr_MakeNamesUnique(1);
  const uint32_t g = tmq_ud_MergeImageWords(&s.sync.job, in.header);
  for (int32_t i = 0; i < s.entryCount; ++i)
    if (s.entries[i].flags & addr_flags::kChanged) {
      tmq_ud_MergeFlaggedRecord(&s.sync.job, g, &s.entries[i].changeStamp);
      tmq_ud_addr_MarkDirty(&s, i, 1);
    }
  s.viewCount = -1;
  s.filteredCount = -1;
  return tmq_ud_addr_WriteFile(nullptr);
}

void tmq_ud_addr_MakeNamesUnique(int mode) {
  TmqAddressBookState& s = book();
  auto taken = [&](const char16_t* name, int32_t except) {
    for (int32_t k = 0; k < s.entryCount; ++k)
      if (k != except && tmq_ud_addr_SameName(s.entries[k].name, name)) return true;
    return false;
  };
  for (int32_t i = 0; i < s.entryCount; ++i) {
    char16_t base[kAddrNameUnits];
    tmq_ud_addr_CopyName(base, s.entries[i].name);
    int k = 0;
    for (int32_t j = i + 1; j < s.entryCount; ++j) {
      TmqAddressEntry& e = s.entries[j];
      if (!tmq_ud_addr_SameName(e.name, base)) continue;
      const size_t length = std::char_traits<char16_t>::length(base);
      char16_t renamed[kAddrNameUnits];
      do {
        const std::string digits = std::to_string(++k);
        std::u16string suffix = u"(";
        for (char d : digits) suffix += static_cast<char16_t>(d);
        suffix += u')';
        // Appended when the name, the suffix and the terminator fit, else
        // written over the end of the name so the terminator ends the field.
        const size_t from = length + suffix.size() + 1 <= kAddrNameUnits
                                ? length
                                : static_cast<size_t>(std::max<int>(0, 17 - static_cast<int>(digits.size())));
        std::fill(renamed, renamed + kAddrNameUnits, char16_t{0});
        std::copy(base, base + std::min(from, length), renamed);
        std::copy(suffix.begin(), suffix.end(), renamed + from);
      } while (taken(renamed, j));
      tmq_ud_addr_CopyName(e.name, renamed);
      now(e.modified);
      e.flags |= addr_flags::kChanged;
      if (mode == 2) {
        e.changeStamp = tmq_ud_NextChangeNumber(&s.sync.job);
        tmq_ud_addr_MarkDirty(&s, j, 1);
      }
    }
  }
}

const TmqUdStoreOps* tmq_ud_addr_SyncOps() {
  return &TmqUdStoreHooks<tmq_ud_addr_GetExportSize, tmq_ud_addr_ExportPart, tmq_ud_addr_SetSyncState,
                          tmq_ud_addr_ImportMerge>::ops;
}
