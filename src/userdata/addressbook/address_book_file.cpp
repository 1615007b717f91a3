// The address book's layout, loading (current, earlier and older file
// forms), saving, clearing and restoring.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "userdata/addressbook/address_book.h"
#include "userdata/often/often_used.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// The one book that loading, saving, clearing and restoring work on. It starts without arrays:
// tmq_ud_addr_SetupList must hand it a buffer before Load can read the file or WriteFile can write
// it, and tmq_ud_addr_LaidOut is the test for that. The dirty marks and section bits kept in it
// decide how much of the file the next save touches.
TmqAddressBookState g_book;

constexpr int kMaxPerEntryLimit = 8;
// Counts above these limits refuse an older file as a whole instead of being cut down. The check
// comes before a count is used to size a section.
constexpr int kOldEntryLimit = 2000;
constexpr int kOldCategoryLimit = 20;
constexpr int kOldFrequentLimit = 8;
constexpr size_t kOldHeadSize = 160;
constexpr const char* kOldHeaderName = "Quelvard AddrParams";
constexpr uint32_t kOldHeaderVersion = 1;

// Older header form: descriptors after the 60-byte old header.
namespace old_head {
constexpr size_t kEntryCount = 64, kEntryOffset = 72, kEntryDigest = 80;
constexpr size_t kCategoryCount = 96, kCategoryOffset = 104, kCategoryDigest = 112;
constexpr size_t kFrequentCount = 128, kFrequentOffset = 136, kFrequentDigest = 144;
}  // namespace old_head
// Dated form: a name, the date version, then a 36-byte directory at 48.
namespace dated {
constexpr size_t kNameSize = 44, kDateVersion = 44, kDirectory = 48;
// The fields are positions from the start of the file: entry count at 52, entry offset at 60,
// category count at 68, category offset at 76 and category section size at 80. The last ends at
// 84, which is kDirectoryEnd.
constexpr size_t kEntryCount = kDirectory + 4, kEntryOffset = kDirectory + 12, kCategoryCount = kDirectory + 20,
                 kCategoryOffset = kDirectory + 28, kCategorySectionSize = kDirectory + 32;
// Fewer frequent-place records than this after the categories: none is taken.
constexpr int32_t kFrequentMinimum = 4;
constexpr size_t kDirectoryEnd = kDirectory + 36;
constexpr const char* kNames[] = {"Quelvard Parameters Address", "Quelvard AddressBook parameter file"};
constexpr int32_t kVersions[] = {20080912, 20081009, 20101201};
}  // namespace dated

// Dated-form reminder types that map to current ones.
constexpr int kDatedType13 = 13, kDatedType14 = 14, kDatedType15 = 15;
// These values sit in the same field as the reminder type. 999 and 1000 are recognised in both
// older forms, 10 in the dated form alone.
constexpr int kOldTypeNoText = 999, kOldTypeOwnText = 1000, kDatedTypeNoText = 10;

const char16_t kDefaultCategory0[] = u"吃喝玩乐";
const char16_t kDefaultCategory1[] = u"加油停车";

// Rounds up to a multiple of four and leaves exact multiples alone: 5 gives 8, and 8 stays 8.
size_t align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// The work buffer's arrays in their order, each started on a 4-byte boundary.
struct Layout {
  // Byte offsets from the start of the buffer, except total, which is the size the buffer needs.
  size_t entries, categories, deletedEntries, deletedCategories, view, viewKeys, filtered, match, total;
};
// The order of the take calls is the order in memory. Each call returns the current position and
// then moves it on, rounded up: with 3 entries the view needs 6 bytes, so the view keys start 8
// bytes after it. tmq_ud_addr_SetupList uses this both to report the size and to place the
// pointers, so the two cannot disagree.
Layout layout_of(int32_t e, int32_t c) {
  Layout l{};
  size_t at = 0;
  auto take = [&at](size_t bytes) {
    const size_t here = at;
    at = align4(at + bytes);
    return here;
  };
  l.entries = take(static_cast<size_t>(e) * sizeof(TmqAddressEntry));
  l.categories = take(static_cast<size_t>(c) * sizeof(TmqAddressCategory));
  l.deletedEntries = take(static_cast<size_t>(e) * 4);
  l.deletedCategories = take(static_cast<size_t>(c) * 4);
  l.view = take(static_cast<size_t>(e) * 2);
  l.viewKeys = take(static_cast<size_t>(e) * 8);
  l.filtered = take(static_cast<size_t>(c) * 2);
  l.match = take(static_cast<size_t>(c) * 4);
  l.total = at;
  return l;
}

// Offsets follow from the capacities, not the counts, so adding or deleting records never moves a
// section and a single run of entries can be rewritten in place. Per category there are 4 bytes
// for a deleted id and 72 for a record. With 2 categories and 10 entries, the categories start 8
// bytes after the header, the deleted entries 152 and the entries 192.
uint32_t section_offset(const TmqAddressBookState& s, addr_file::Section which) {
  const uint32_t c = static_cast<uint32_t>(s.categoryCapacity), e = static_cast<uint32_t>(s.entryCapacity);
  switch (which) {
    case addr_file::kDeletedCategories:
      return kAddrHeaderLength;
    case addr_file::kCategories:
      return kAddrHeaderLength + 4 * c;
    case addr_file::kDeletedEntries:
      return kAddrHeaderLength + 76 * c;
    default:
      return kAddrHeaderLength + 76 * c + 4 * e;
  }
}
// An entry takes 4 bytes for a deleted id and 256 for its record. With 2 categories and 10 entries
// that is the header plus 152 plus 2600 bytes.
uint32_t file_length(const TmqAddressBookState& s) {
  return kAddrHeaderLength + 76u * static_cast<uint32_t>(s.categoryCapacity) +
         260u * static_cast<uint32_t>(s.entryCapacity);
}

// A section's descriptor: its count, capacity, offset, size and the digest of
// its encoded valid records.
void put_descriptor(uint8_t* header, addr_file::Section which, int16_t count, int16_t capacity, uint32_t offset,
                    uint32_t recordSize, const std::vector<uint8_t>& valid) {
  uint8_t* d = header + addr_file::descriptor(which);
  wr_i16(d + addr_file::kCount, count);
  wr_i16(d + addr_file::kCapacity, capacity);
  wr_u32(d + addr_file::kOffset, offset);
  // This is the room reserved for the whole capacity, whereas the digest below covers the encoded
  // records alone.
  wr_u32(d + addr_file::kBytes, static_cast<uint32_t>(capacity) * recordSize);
  // An empty section gets a zeroed digest. read_section accepts a count of 0 before it looks at
  // the digest, so these zeros are never compared.
  if (valid.empty())
    std::memset(d + addr_file::kDigest, 0, 16);
  else
    tmq_util_Md5(valid.data(), static_cast<int32_t>(valid.size()), d + addr_file::kDigest);
}

// ---- reading a current or earlier file ----

// One section of k records of `size` bytes at the offset its descriptor
// gives, kept up to `capacity`: the records' bytes, or false when the
// section does not verify.
bool read_section(ByteSpan file, const uint8_t* header, addr_file::Section which, size_t size, int32_t capacity,
                  ByteSpan* records, int32_t* count) {
  const uint8_t* d = header + addr_file::descriptor(which);
  const int32_t k = rd_i16(d + addr_file::kCount);
  const uint32_t offset = rd_u32(d + addr_file::kOffset);
  *count = 0;
  *records = ByteSpan();
  if (k < 0) return false;
  // An empty section is valid as it stands: neither its offset nor its digest is looked at.
  if (k == 0) return true;
  const ByteSpan all = file.sub(offset, static_cast<int64_t>(k) * static_cast<int64_t>(size));
  if (all.size == 0) return false;
  // The digest covers all k records, so it must be checked before the cut to capacity. A section
  // of 300 records read into room for 200 is digested over 300 and then keeps the first 200.
  if (tmq_util_Md5Check(all.data, static_cast<int32_t>(all.size), d + addr_file::kDigest) == 0) return false;
  *count = std::min(k, capacity);
  *records = all.sub(0, static_cast<int64_t>(*count) * static_cast<int64_t>(size));
  return true;
}

// Fills the state section by section and stops at the first one that does not verify, with the
// earlier ones already stored. On false the caller therefore has to empty the lists. The record
// sizes are parameters so that earlier files with other record lengths pass through the same
// steps.
bool read_sections(TmqAddressBookState& s, ByteSpan file, const uint8_t* header, size_t entrySize,
                   size_t categorySize) {
  ByteSpan span;
  int32_t n = 0;
  // With a category capacity of 0 the count comes back as 0, so the loops never touch the null
  // category arrays.
  if (!read_section(file, header, addr_file::kDeletedCategories, 4, s.categoryCapacity, &span, &n)) return false;
  for (int32_t i = 0; i < n; ++i) s.deletedCategoryIds[i] = span.u32(4 * i);
  s.deletedCategoryCount = static_cast<int16_t>(n);
  if (!read_section(file, header, addr_file::kCategories, categorySize, s.categoryCapacity, &span, &n)) return false;
  for (int32_t i = 0; i < n; ++i)
    tmq_ud_addr_DecodeCategory(span.data + categorySize * i, categorySize, &s.categories[i]);
  s.categoryCount = static_cast<int16_t>(n);
  // The one section whose failure is tolerated: the list of deleted entries.
  if (read_section(file, header, addr_file::kDeletedEntries, 4, s.entryCapacity, &span, &n)) {
    for (int32_t i = 0; i < n; ++i) s.deletedEntryIds[i] = span.u32(4 * i);
    // If this section fails, the count stays at the zero that tmq_ud_addr_Load set before reading.
    s.deletedEntryCount = static_cast<int16_t>(n);
  }
  if (!read_section(file, header, addr_file::kEntries, entrySize, s.entryCapacity, &span, &n)) return false;
  for (int32_t i = 0; i < n; ++i) tmq_ud_addr_DecodeEntry(span.data + entrySize * i, entrySize, &s.entries[i]);
  s.entryCount = static_cast<int16_t>(n);
  return true;
}

// Only the counts go to zero. The records stay in the buffer, but nothing up to a count of 0 is
// read from them.
void empty_lists(TmqAddressBookState& s) {
  s.entryCount = s.categoryCount = 0;
  s.deletedEntryCount = s.deletedCategoryCount = 0;
}

// ---- the older forms ----

struct OldCategory {
  int32_t id;
  char16_t name[kAddrNameUnits];
  int newIndex;  // -1: skipped
};

// A null name list skips nothing, whatever the count says.
bool skipped(const TmqAddressBookState& s, const char16_t* name) {
  for (int i = 0; i < s.skippedCount && s.skippedNames != nullptr; ++i)
    if (tmq_ud_addr_SameName(s.skippedNames[i], name)) return true;
  return false;
}

// Merges the old categories into the current table by name and notes in newIndex where each one
// went. A name already present, from the reset or from an earlier old category, shares that index
// instead of getting a second record. The entries are converted afterwards and depend on these
// indexes.
void convert_categories(TmqAddressBookState& s, std::vector<OldCategory>& old) {
  tmq_ud_addr_ResetCategories();
  for (OldCategory& c : old) {
    c.newIndex = -1;
    if (skipped(s, c.name)) continue;
    for (int32_t i = 0; i < s.categoryCount; ++i)
      if (tmq_ud_addr_SameName(s.categories[i].name, c.name)) c.newIndex = i;
    // When the table is full, a category without a match keeps newIndex -1, and its entries are
    // converted without a category.
    if (c.newIndex >= 0 || s.categoryCount >= s.categoryCapacity) continue;
    TmqAddressCategory& n = s.categories[s.categoryCount];
    std::memset(&n, 0, sizeof n);
    tmq_ud_addr_CopyName(n.name, c.name);
    c.newIndex = s.categoryCount++;
  }
}

// Old entries name their category by id, current ones by index into the table. The lookup passed
// on below bridges the two, so convert_categories must have filled newIndex first.
void convert_entries(TmqAddressBookState& s, ByteSpan entries, int32_t count, const std::vector<OldCategory>& old,
                     bool datedForm) {
  auto category_of = [&old](int16_t categoryId) {
    // Searching from the back makes the last of several categories with the same id win. An
    // unknown id gives -1, the same answer as a skipped category.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
      if (it->id == categoryId) return it->newIndex;
    return -1;
  };
  s.entryCount = static_cast<int16_t>(
      tmq_ud_addr_ConvertOldEntries(entries.data, count, datedForm, category_of, s.entries, s.entryCapacity));
}

std::vector<OldCategory> read_old_categories(ByteSpan span, int32_t count) {
  std::vector<OldCategory> out(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* b = span.data + kAddrOldCategorySize * i;
    out[i].id = rd_i32(b + addr_old_category_field::kId);
    tmq_ud_addr_ReadText(b + addr_old_category_field::kName, out[i].name);
  }
  return out;
}

// The header form: a checked old header and three digested sections.
bool load_old_header_form(TmqAddressBookState& s, ByteSpan file) {
  const TmqUdOldExpected expected{kOldHeaderVersion, kOldHeaderName};
  // The size is tested first because the counts, offsets and digests below are read from the head;
  // the last digest starts at 144 and its 16 bytes end exactly at 160.
  if (file.size < kOldHeadSize || tmq_ud_CheckOldHeader(file.data, file.size, &expected) == 0) return false;
  const int32_t entries = file.i32(old_head::kEntryCount), categories = file.i32(old_head::kCategoryCount);
  const int32_t frequent = file.i32(old_head::kFrequentCount);
  if (entries < 0 || entries > kOldEntryLimit || categories < 0 || categories > kOldCategoryLimit || frequent < 0 ||
      frequent > kOldFrequentLimit)
    return false;
  // An empty section passes unchecked and leaves the span empty. Any other must lie in the file
  // and match its digest.
  auto section = [&](int32_t n, size_t size, size_t offsetField, size_t digestField, ByteSpan* out) {
    if (n == 0) return true;
    *out = file.sub(file.u32(offsetField), static_cast<int64_t>(n) * static_cast<int64_t>(size));
    return out->size != 0 && tmq_util_Md5Check(out->data, static_cast<int32_t>(out->size), file.data + digestField);
  };
  ByteSpan entrySpan, categorySpan;
  if (!section(entries, kAddrOldEntrySize, old_head::kEntryOffset, old_head::kEntryDigest, &entrySpan) ||
      !section(categories, kAddrOldCategorySize, old_head::kCategoryOffset, old_head::kCategoryDigest, &categorySpan))
    return false;
  ByteSpan frequentSpan;
  if (!section(frequent, kAddrOldFrequentSize, old_head::kFrequentOffset, old_head::kFrequentDigest, &frequentSpan))
    return false;
  // All three sections have been verified by now and the state has not been touched, so a refusal
  // above leaves the book as it was. A damaged frequent section thus refuses the entries and
  // categories as well.
  std::vector<OldCategory> old = read_old_categories(categorySpan, categories);
  convert_categories(s, old);
  convert_entries(s, entrySpan, entries, old, false);
  // The frequent places the older file carried go to their own store.
  if (frequent > 0) tmq_ud_often_ImportOld(frequentSpan.data, frequent);
  return true;
}

// The dated form: a name and date version, a directory, no digests.
bool load_old_dated_form(TmqAddressBookState& s, ByteSpan file) {
  if (file.size < dated::kDirectoryEnd) return false;
  const char* name = reinterpret_cast<const char*>(file.data);
  // The name must end within its 44 bytes. Without this test the strcmp below could run on past
  // the field.
  const size_t length = strnlen(name, dated::kNameSize);
  if (length == dated::kNameSize) return false;
  if (std::none_of(std::begin(dated::kNames), std::end(dated::kNames),
                   [&](const char* n) { return std::strcmp(n, name) == 0; }))
    return false;
  const int32_t version = file.i32(dated::kDateVersion);
  if (std::find(std::begin(dated::kVersions), std::end(dated::kVersions), version) == std::end(dated::kVersions))
    return false;
  const int32_t entries = file.i32(dated::kEntryCount), categories = file.i32(dated::kCategoryCount);
  // Unlike the header form, this one needs at least one category. With no digests in it, the name,
  // the version and these bounds are what a file is judged by.
  if (entries < 0 || entries > kOldEntryLimit || categories < 1 || categories > kOldCategoryLimit) return false;
  const ByteSpan entrySpan = file.sub(file.u32(dated::kEntryOffset), static_cast<int64_t>(entries) * kAddrOldEntrySize);
  const ByteSpan categorySpan =
      file.sub(file.u32(dated::kCategoryOffset), static_cast<int64_t>(categories) * kAddrOldCategorySize);
  // An empty span is normal for zero entries, so it counts as a failure only when entries were
  // announced.
  if ((entries > 0 && entrySpan.size == 0) || categorySpan.size == 0) return false;
  std::vector<OldCategory> old = read_old_categories(categorySpan, categories);
  convert_categories(s, old);
  convert_entries(s, entrySpan, entries, old, true);
  // Up to 8 frequent places follow the category section; fewer than 4 are not taken.
  const uint64_t after =
      static_cast<uint64_t>(file.u32(dated::kCategoryOffset)) + file.u32(dated::kCategorySectionSize);
  // The sum is made in 64 bits so that two large 32-bit fields cannot wrap round to a small
  // position. The test also keeps the subtraction below from going under zero.
  if (after < file.size) {
    // The number of places is worked out from the bytes left, counting whole records. Room for 20
    // is cut to 8, and room for 3 falls below the minimum and imports nothing.
    const int32_t readable = static_cast<int32_t>(
        std::min<uint64_t>((file.size - after) / kAddrOldFrequentSize, static_cast<uint64_t>(kOldFrequentLimit)));
    if (readable >= dated::kFrequentMinimum) tmq_ud_often_ImportOld(file.data + after, readable);
  }
  return true;
}

// The whole file, read through the file layer.
bool read_all(TmqUdFile* f, std::vector<uint8_t>* out) {
  // Collects the file in pieces until a read delivers nothing. The result is always true; whether
  // the bytes are complete is settled later by the bounds and digest checks.
  out->clear();
  uint8_t chunk[4096];
  size_t n;
  while ((n = tmq_ud_Read(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  return true;
}

// Reads the sync words, changes one and puts them all back, so the others keep their values. A
// converted book with at least one entry or category gets 1, an empty one 0.
void set_next_change_if_any(TmqAddressBookState& s) {
  TmqUdSyncWords w = tmq_ud_GetSyncWords(&s.sync.job);
  w.word[kUdWordNextChange] = (s.entryCount > 0 || s.categoryCount > 0) ? 1 : 0;
  tmq_ud_SetSyncWords(&s.sync.job, w);
}

}  // namespace

int32_t tmq_ud_addr_ConvertOldEntries(const uint8_t* entries, int32_t count, bool datedForm,
                                      const std::function<int(int16_t)>& categoryOf, TmqAddressEntry* out,
                                      int32_t capacity) {
  namespace f = addr_old_entry_field;
  // Extra entries beyond the capacity are dropped, and a negative count converts nothing.
  const int32_t n = std::max(std::min<int32_t>(count, capacity), 0);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* b = entries + kAddrOldEntrySize * i;
    TmqAddressEntry& e = out[i];
    // Zeroing first gives every field without an older counterpart a defined value. The flags
    // below are added to it bit by bit, so it must stay ahead of them.
    std::memset(&e, 0, sizeof e);
    e.x = rd_i32(b + f::kX);
    e.y = rd_i32(b + f::kY);
    e.ref = rd_i32(b + f::kRef);
    tmq_ud_addr_ReadText(b + f::kName, e.name);
    tmq_ud_addr_ReadText(b + f::kText1, e.extra1);
    tmq_ud_addr_ReadText(b + f::kText2, e.extra2);
    tmq_ud_addr_ReadText(b + f::kText3, e.extra3);
    const int category = categoryOf(rd_i16(b + f::kCategoryId));
    // A negative index, for an unknown or skipped category, leaves the entry with a category count
    // of 0.
    if (category >= 0) {
      e.categories[0] = static_cast<int16_t>(category);
      addr_flags::set_category_count(e, 1);
    }
    const int t = rd_i16(b + f::kType);
    int type = 0;
    // The header form keeps the low seven bits, so 130 becomes 2. The dated form maps 13 to 9, 14
    // to 10 and 15 to 1, and anything else to 0.
    if (!datedForm)
      type = t & 0x7F;
    else
      type = t == kDatedType13 ? 9 : t == kDatedType14 ? 10 : t == kDatedType15 ? 1 : 0;
    // The no-text values override the type worked out above with 1 and leave the reminder text
    // empty. That is why the type is stored only after this branch.
    if (t == kOldTypeNoText || (datedForm && t == kDatedTypeNoText)) {
      type = 1;
      e.flags &= ~addr_flags::kOwnText;
    } else {
      tmq_ud_addr_ReadText(b + f::kReminderText, e.reminderText);
      if (t == kOldTypeOwnText) e.flags |= addr_flags::kOwnText;
    }
    addr_flags::set_reminder_type(e, type);
    // Every converted entry counts as changed, whatever its older record held.
    e.changeStamp = 1;
    e.flags |= addr_flags::kChanged;
  }
  return n;
}

std::vector<uint8_t> tmq_ud_addr_EncodeCategories(const TmqAddressBookState& s) {
  std::vector<uint8_t> out(static_cast<size_t>(s.categoryCount) * kAddrCategorySize);
  for (int32_t i = 0; i < s.categoryCount; ++i)
    tmq_ud_addr_EncodeCategory(s.categories[i], out.data() + kAddrCategorySize * i);
  return out;
}
// Encodes all the entries even when only a run of them will be written, because the digest in the
// descriptor covers the whole section.
std::vector<uint8_t> tmq_ud_addr_EncodeEntries(const TmqAddressBookState& s) {
  std::vector<uint8_t> out(static_cast<size_t>(s.entryCount) * kAddrEntrySize);
  for (int32_t i = 0; i < s.entryCount; ++i) tmq_ud_addr_EncodeEntry(s.entries[i], out.data() + kAddrEntrySize * i);
  return out;
}

TmqAddressBookState* tmq_ud_addr_GetState() { return &g_book; }

// Room for categories alone is not enough: with an entry capacity of 0 the setup leaves the arrays
// unset and this stays false.
bool tmq_ud_addr_LaidOut() { return g_book.entryCapacity > 0 && g_book.entries != nullptr; }

// Meant to be called twice: with a null buffer it changes nothing and returns the bytes needed,
// then with a buffer of at least that size it lays the arrays out and returns 0. The state keeps
// pointers into the buffer, so the buffer must outlive its use. Negative capacities count as 0,
// and null params mean the default ones.
int32_t tmq_ud_addr_SetupList(TmqAddressBookState* state, void* buffer, const TmqAddressBookParams* params) {
  const TmqAddressBookParams p = params ? *params : TmqAddressBookParams{};
  const int32_t e = std::max<int32_t>(p.entryCapacity, 0), c = std::max<int32_t>(p.categoryCapacity, 0);
  const Layout l = layout_of(e, c);
  if (buffer == nullptr || state == nullptr) return static_cast<int32_t>(l.total);
  TmqAddressBookState& s = *state;
  // Whatever an earlier setup still holds is let go before the fields are overwritten, since the
  // assignment below drops the pointers to it. The map items belong to g_book, so another state
  // must not free them.
  tmq_ud_ReleaseStoreSync(&s.sync);
  if (s.importFile != nullptr) tmq_ud_Close(s.importFile);
  if (state == &g_book) tmq_ud_addr_FreeMapItems();
  static_cast<TmqAddressBookFields&>(s) = TmqAddressBookFields{};
  s.entryCapacity = static_cast<int16_t>(e);
  s.categoryCapacity = static_cast<int16_t>(c);
  // The limit is clamped to 0 through 8 before it is shifted into its bits, so a wild value cannot
  // spill into neighbouring flags.
  s.flags =
      (static_cast<uint32_t>(std::clamp<int>(p.categoriesPerEntry, 0, kMaxPerEntryLimit)) << addr_state::kLimitShift) &
      addr_state::kLimitMask;
  if (e > 0) {
    uint8_t* b = static_cast<uint8_t*>(buffer);
    s.entries = reinterpret_cast<TmqAddressEntry*>(b + l.entries);
    s.deletedEntryIds = reinterpret_cast<uint32_t*>(b + l.deletedEntries);
    s.view = reinterpret_cast<int16_t*>(b + l.view);
    s.viewKeys = b + l.viewKeys;
    if (c > 0) {
      s.categories = reinterpret_cast<TmqAddressCategory*>(b + l.categories);
      s.deletedCategoryIds = reinterpret_cast<uint32_t*>(b + l.deletedCategories);
      s.filtered = reinterpret_cast<int16_t*>(b + l.filtered);
      s.categoryMatch = reinterpret_cast<uint32_t*>(b + l.match);
    }
  } else {
    s.categoryCapacity = 0;
  }
  s.dirtyStart = kAddrDirtyClean;
  // The sync is given the addresses of the state and of its entry count, so the state must not
  // move while the sync is set up.
  tmq_ud_SetupStoreSync(&s.sync, &s, tmq_ud_addr_SyncOps(), kUdSyncAddressBook, &s.entryCount);
  return 0;
}

// The import, the sync and the map items go first, because resetting the fields loses what refers
// to them. The buffer given at setup is not freed here.
void tmq_ud_addr_Release() {
  tmq_ud_addr_ImportOldFile(nullptr);
  tmq_ud_ReleaseStoreSync(&g_book.sync);
  tmq_ud_addr_FreeMapItems();
  static_cast<TmqAddressBookFields&>(g_book) = TmqAddressBookFields{};
}

int tmq_ud_addr_GetEntry(int32_t index, TmqAddressEntry* out) {
  if (out == nullptr || index < 0 || index >= g_book.entryCount) return kUdFull;
  // Copies kAddrEntryReadBytes bytes; anything in the output beyond them stays as the caller left
  // it.
  std::memcpy(out, &g_book.entries[index], kAddrEntryReadBytes);
  return kUdOk;
}

// Tracks changed entries as one run, dirtyStart and dirtyRun. A dirtyStart equal to the capacity,
// which no entry index can be, means that all entries are to be written. The start argument also
// takes special values, and their meaning differs from that of the same constants stored in
// dirtyStart.
void tmq_ud_addr_MarkDirty(TmqAddressBookState* state, int32_t start, int32_t run) {
  TmqAddressBookState& s = *state;
  const int16_t all = s.entryCapacity;
  auto everything = [&] {
    s.dirtyStart = all;
    s.dirtyRun = 0;
  };
  if (start == kAddrMarkEverything) {
    everything();
    s.flags |= addr_state::kSectionBits;
    return;
  }
  // As an argument this asks for the header alone to be rewritten. If something is already marked,
  // nothing changes, since the header is written with it anyway.
  if (start == kAddrDirtyClean) {
    if (s.dirtyStart == kAddrDirtyClean) s.dirtyStart = kAddrDirtyHeaderOnly;
    return;
  }
  // As an argument this clears all marks, the section bits included.
  if (start == kAddrDirtyHeaderOnly) {
    s.dirtyStart = kAddrDirtyClean;
    s.dirtyRun = 0;
    s.flags &= ~addr_state::kSectionBits;
    return;
  }
  if (all == 1 || start == all) return everything();
  // The first run is taken as it is; later ones are joined if they start alike or touch. From
  // start 10 and run 3, marking 8 with run 2 gives 8 and 5, and marking 13 with run 1 gives 10 and
  // 4.
  if (s.dirtyStart == kAddrDirtyClean || s.dirtyStart == kAddrDirtyHeaderOnly) {
    s.dirtyStart = static_cast<int16_t>(start);
    s.dirtyRun = static_cast<int16_t>(run);
  } else if (s.dirtyStart == all) {
  } else if (s.dirtyStart == start) {
    s.dirtyRun = static_cast<int16_t>(std::max<int32_t>(s.dirtyRun, run));
  } else if (start + run == s.dirtyStart) {
    s.dirtyStart = static_cast<int16_t>(start);
    s.dirtyRun = static_cast<int16_t>(run + s.dirtyRun);
  } else if (s.dirtyStart + s.dirtyRun == start) {
    s.dirtyRun = static_cast<int16_t>(s.dirtyRun + run);
  } else {
    // Any other position, even one inside the marked run such as 11 within 10 to 12, falls back to
    // writing all entries. That costs a larger write but never misses a change.
    everything();
  }
}

// Empties the book but keeps its capacities and arrays, and marks all sections so that the next
// write cannot be passed over as unchanged.
void tmq_ud_addr_ResetState(TmqAddressBookState* state) {
  TmqAddressBookState& s = *state;
  if (state == &g_book) tmq_ud_addr_FreeMapItems();
  empty_lists(s);
  // The mask clears bits 13 to 22 and leaves the other flags alone.
  s.flags = (s.flags & ~0x7FE000u) | addr_state::kSectionBits;
  s.lastReminded = -1;
  s.filteredCount = -1;
  s.viewCount = -1;
  s.dirtyStart = s.entryCapacity;
  s.dirtyRun = 0;
  tmq_ud_SetSyncWords(&s.sync.job, TmqUdSyncWords{});
  s.sync.job.jobState = -1;
  s.sync.job.resultState = -1;
}

void tmq_ud_addr_Load() {
  TmqAddressBookState& s = g_book;
  empty_lists(s);
  s.flags |= addr_state::kAscending | addr_state::kViewAscending;
  s.viewCount = -1;
  s.filteredCount = -1;
  // Everything counts as changed until a current file has been read whole. The branches that build
  // or convert a book rely on this to get it written in full.
  tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
  if (!tmq_ud_addr_LaidOut()) return;
  TmqUdFile* f = tmq_ud_Open(kAddrFileName, "rb");
  // With no file to open, a book with the reset categories is written straight away.
  if (f == nullptr) {
    tmq_ud_addr_ResetCategories();
    tmq_ud_addr_WriteFile(nullptr);
    return;
  }
  std::vector<uint8_t> bytes;
  read_all(f, &bytes);
  tmq_ud_Close(f);
  const ByteSpan file(bytes.data(), bytes.size());
  const uint8_t* header = bytes.size() >= kAddrHeaderLength ? bytes.data() : nullptr;
  const char* kind = tmq_ud_KindInfo(kUdKindAddressBook).name;
  // False for a file shorter than the header, so a short file falls through to the branches below.
  auto accepted = [&](uint32_t a, uint32_t b) {
    return header != nullptr && tmq_ud_CheckHeader(header, kind, kAddrHeaderLength, a, b) == 1;
  };
  bool damaged = false;
  // A file that does not read whole gives the default book, written over it.
  auto default_book = [&] {
    empty_lists(s);
    tmq_ud_addr_ResetCategories();
    damaged = true;
  };
  if (accepted(1, 2) || accepted(1, 6)) {
    if (read_sections(s, file, header, kAddrEntrySize, kAddrCategorySize)) {
      TmqUdSyncWords w{};
      // The sync words are taken over only after the sections have verified, so a damaged file
      // does not pass its words on to the default book.
      tmq_ud_HeaderSyncWords(header, w.word);
      tmq_ud_SetSyncWords(&s.sync.job, w);
      // Memory and file now agree, so the marks set at the top are cleared and the function
      // returns without writing.
      s.dirtyStart = kAddrDirtyClean;
      s.dirtyRun = 0;
      s.flags &= ~addr_state::kSectionBits;
      return;
    }
    default_book();
  } else if (accepted(1, 0) || accepted(1, 1)) {
    // The two earlier versions share the entry record size and differ in the category record size.
    const size_t categorySize = accepted(1, 0) ? kAddrCategorySizeV10 : kAddrCategorySize;
    if (read_sections(s, file, header, kAddrEntrySizeV10, categorySize))
      set_next_change_if_any(s);
    else
      default_book();
    tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
  } else if (file.u32(kUdHeaderMagic) != kUdMagic) {
    bool converted = load_old_header_form(s, file);
    if (!converted) {
      // The dated form starts from empty lists, whatever the first attempt left.
      empty_lists(s);
      converted = load_old_dated_form(s, file);
    }
    if (converted)
      set_next_change_if_any(s);
    else
      default_book();
    tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
  } else {
    // The current magic with a kind or version this store does not read: the
    // book stays empty, without categories.
    damaged = true;
  }
  // What is written over now is kept aside first.
  if (damaged) tmq_ud_SetAsideInUserFolder(kAddrFileName);
  // Converted, default and empty books all arrive here and replace the file in the current form.
  tmq_ud_addr_WriteFile(nullptr);
}

int tmq_ud_addr_Save() {
  if (!tmq_ud_addr_LaidOut()) return kUdNotReady;
  return tmq_ud_addr_WriteFile(nullptr);
}

// A null path saves to the book's own file and writes only what is marked. A given path gets a
// complete copy and leaves the marks alone, since the own file still lacks those changes.
int tmq_ud_addr_WriteFile(const char* path, uint8_t* headerOut) {
  TmqAddressBookState& s = g_book;
  if (!tmq_ud_addr_LaidOut()) return kUdNotReady;
  const bool own = path == nullptr;
  // With nothing marked the file is not even opened, and headerOut is left unfilled although the
  // result is kUdOk.
  if (own && (s.flags & addr_state::kSectionBits) == 0 && s.dirtyStart == kAddrDirtyClean) return kUdOk;
  uint8_t header[kAddrHeaderLength] = {};
  TmqUdFile* f = own ? tmq_ud_OpenOrCreate(kAddrFileName, header) : tmq_ud_OpenPath(path, "wb+");
  if (f == nullptr) return kUdOpenFailed;
  // All four sections are encoded whatever the flags say, because each descriptor needs the count
  // and digest of its section.
  const std::vector<uint8_t> deletedCategories = tmq_ud_EncodeIds(s.deletedCategoryIds, s.deletedCategoryCount);
  const std::vector<uint8_t> categories = tmq_ud_addr_EncodeCategories(s);
  const std::vector<uint8_t> deletedEntries = tmq_ud_EncodeIds(s.deletedEntryIds, s.deletedEntryCount);
  const std::vector<uint8_t> entries = tmq_ud_addr_EncodeEntries(s);
  const int16_t e = s.entryCapacity, c = s.categoryCapacity;
  // Only the book's own part is cleared. The common fields before it stay as they were after
  // opening.
  std::memset(header + kUdHeaderOwnFields, 0, kAddrHeaderLength - kUdHeaderOwnFields);
  put_descriptor(header, addr_file::kDeletedCategories, s.deletedCategoryCount, c,
                 section_offset(s, addr_file::kDeletedCategories), 4, deletedCategories);
  put_descriptor(header, addr_file::kCategories, s.categoryCount, c, section_offset(s, addr_file::kCategories),
                 kAddrCategorySize, categories);
  put_descriptor(header, addr_file::kDeletedEntries, s.deletedEntryCount, e,
                 section_offset(s, addr_file::kDeletedEntries), 4, deletedEntries);
  put_descriptor(header, addr_file::kEntries, s.entryCount, e, section_offset(s, addr_file::kEntries), kAddrEntrySize,
                 entries);
  int status = kUdOk;
  // After one failure the remaining calls do nothing, so status keeps the first error. An empty
  // section writes nothing and is no error.
  auto put = [&](uint32_t offset, const uint8_t* data, size_t size) {
    if (status != kUdOk || size == 0) return;
    if (tmq_ud_Seek(f, static_cast<int32_t>(offset), SEEK_SET) != 0)
      status = kUdSeekFailed;
    else if (tmq_ud_Write(data, 1, size, f) != size)
      status = kUdWriteFailed;
  };
  const uint32_t flags = own ? s.flags : addr_state::kSectionBits;
  if (flags & addr_state::kDeletedCategoriesChanged)
    put(section_offset(s, addr_file::kDeletedCategories), deletedCategories.data(), deletedCategories.size());
  if (flags & addr_state::kCategoriesChanged)
    put(section_offset(s, addr_file::kCategories), categories.data(), categories.size());
  if (flags & addr_state::kDeletedEntriesChanged)
    put(section_offset(s, addr_file::kDeletedEntries), deletedEntries.data(), deletedEntries.size());
  const uint32_t entryOffset = section_offset(s, addr_file::kEntries);
  if (!own || s.dirtyStart == s.entryCapacity) {
    put(entryOffset, entries.data(), entries.size());
  } else if (s.dirtyStart >= 0 && s.dirtyStart < s.entryCount) {
    // A run marked before later entries were deleted can reach past the
    // count; the entries inside it still changed and are written, or the
    // digest would no longer match what the file holds.
    const int32_t run = std::min<int32_t>(s.dirtyRun, s.entryCount - s.dirtyStart);
    put(entryOffset + kAddrEntrySize * static_cast<uint32_t>(s.dirtyStart),
        entries.data() + kAddrEntrySize * static_cast<size_t>(s.dirtyStart), kAddrEntrySize * static_cast<size_t>(run));
  }
  // Every section has room for its whole capacity.
  if (status == kUdOk && tmq_ud_Length(f) < static_cast<int32_t>(file_length(s))) {
    // One byte at the last position brings the file to full length. It is written only when the
    // file is shorter, so it cannot land on a stored record.
    const uint8_t zero = 0;
    put(file_length(s) - 1, &zero, 1);
  }
  if (status != kUdOk) {
    tmq_ud_Abandon(f);
    return status;
  }
  // The header goes last, once every section has been written, because its digests describe those
  // bytes.
  status = tmq_ud_WriteStoreHeader(f, header, kUdKindAddressBook, &s.sync.job);
  if (status != kUdOk) return status;  // not committed: what changed stays marked for the next save
  if (own) {
    s.dirtyStart = kAddrDirtyClean;
    s.dirtyRun = 0;
    s.flags &= ~addr_state::kSectionBits;
  }
  if (headerOut != nullptr) std::memcpy(headerOut, header + kUdHeaderCreated, 32);
  return status;
}

// Writes an empty book over the file. The reset marks everything, so the write cannot take the
// early return for an unchanged book.
int tmq_ud_addr_Reset() {
  tmq_ud_ResetStoreSync(&g_book.sync);
  tmq_ud_addr_ResetState(&g_book);
  return tmq_ud_addr_WriteFile(nullptr);
}

// Drops the book in memory and then reads the file again, so unlike tmq_ud_addr_Reset it brings
// back what the file holds. The result is kUdOk even when the load ends in a default book.
int tmq_ud_addr_Clear() {
  tmq_ud_ResetStoreSync(&g_book.sync);
  tmq_ud_addr_FreeMapItems();
  tmq_ud_addr_ResetState(&g_book);
  tmq_ud_addr_Load();
  return kUdOk;
}

int tmq_ud_addr_RestoreBackup() {
  const int status = tmq_ud_BackupOrRestore(kAddrFileName, kUdBackupAddressBook, 0);
  // The book in memory is replaced only after the file has been restored; on failure it stays as
  // it is. Loading again also converts a restored file of an older form.
  if (status == kUdOk) {
    tmq_ud_addr_ResetState(&g_book);
    tmq_ud_addr_Load();
  }
  return status;
}
