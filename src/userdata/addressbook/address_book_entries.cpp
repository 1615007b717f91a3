// The address book's entry and category operations: they change the book in
// memory, keep every entry's category indexes consistent with the category
// array, list the cloud identifiers of what is deleted and mark what the next
// save writes.
#include <algorithm>
#include <cstring>

#include "userdata/addressbook/address_book.h"
#include "userdata/ud_status.h"

namespace {

// Two points count as one place within this many map units on each axis.
constexpr int32_t kSamePlaceUnits = 1000;

// All operations here share this one book. Its arrays stay dense by shifting, so an index or
// reference obtained before a deletion may mean another record afterwards.
TmqAddressBookState& book() { return *tmq_ud_addr_GetState(); }

// The limit sits in bits 3 to 12 of the flags: a limit of 5 is stored as 40 and shifted back to 5.
int per_entry_limit(const TmqAddressBookState& s) {
  return static_cast<int>((s.flags & addr_state::kLimitMask) >> addr_state::kLimitShift);
}

void cancel_sync(TmqAddressBookState& s) { tmq_ud_ResetStoreSync(&s.sync); }
// Operations that stamp no entry with the number, such as deletions and category changes, still
// call this and ignore the result.
uint32_t take_change_number(TmqAddressBookState& s) { return tmq_ud_NextChangeNumber(&s.sync.job); }
void stamp(char modified[16]) { tmq_ud_TimeText(reinterpret_cast<uint8_t*>(modified)); }

// With -1 there is no view, and caller positions are plain entry indexes again; 0 would instead
// mean a view that selected nothing.
void drop_view(TmqAddressBookState& s) { s.viewCount = -1; }
void drop_filter(TmqAddressBookState& s) { s.filteredCount = -1; }

bool empty_name(const char16_t* name) { return name == nullptr || name[0] == 0; }

void list_deleted(TmqAddressBookState& s, uint32_t id, bool entry) {
  // Zero means the record has no cloud identifier, as with a newly added entry, so there is
  // nothing to report as deleted.
  if (id == 0) return;
  uint32_t* ids = entry ? s.deletedEntryIds : s.deletedCategoryIds;
  int16_t& n = entry ? s.deletedEntryCount : s.deletedCategoryCount;
  const int16_t capacity = entry ? s.entryCapacity : s.categoryCapacity;
  if (ids == nullptr || n >= capacity) return;  // a full list drops further ids
  ids[n++] = id;
  s.flags |= entry ? addr_state::kDeletedEntriesChanged : addr_state::kDeletedCategoriesChanged;
}

// A position of the caller: through the view when one exists. -1 when out of range.
int32_t entry_of_position(const TmqAddressBookState& s, int32_t position) {
  if (position < 0) return -1;
  // An empty view (count 0) still counts as a view and rejects every position; only -1 falls back
  // to entry indexes.
  if (s.viewCount >= 0) {
    if (position >= s.viewCount) return -1;
    const int32_t index = s.view[position];
    // Checked against the book as well, so a view index past the current entries is refused rather
    // than read.
    return index >= 0 && index < s.entryCount ? index : -1;
  }
  return position < s.entryCount ? position : -1;
}
int32_t category_of_position(const TmqAddressBookState& s, int32_t position) {
  if (position < 0) return -1;
  // A filter position is translated first; the final range check then covers both translated and
  // plain positions.
  if (s.filteredCount >= 0) {
    if (position >= s.filteredCount) return -1;
    position = s.filtered[position];
  }
  return position >= 0 && position < s.categoryCount ? position : -1;
}

// The caller's first 232 bytes into slot `index`, with a clean category list.
void store_entry(TmqAddressBookState& s, int32_t index, const TmqAddressEntry& from) {
  TmqAddressEntry& e = s.entries[index];
  int16_t wanted[kAddrMaxEntryCategories];
  // The caller's count is clamped before it is used to read the array.
  const int n = std::clamp(addr_flags::category_count(from), 0, kAddrMaxEntryCategories);
  std::copy(from.categories, from.categories + n, wanted);
  std::sort(wanted, wanted + n);
  std::memcpy(&e, &from, kAddrEntryCallerBytes);
  int kept = 0;
  // Keeps valid, distinct categories in ascending order up to the book's limit. With 5 categories
  // and a limit of 5, {3, 1, 3, 7} is sorted to {1, 3, 3, 7} and stored as {1, 3}. Sorting puts
  // duplicates side by side, so comparing with the last kept one is enough.
  for (int i = 0; i < n && kept < per_entry_limit(s); ++i) {
    const int16_t c = wanted[i];
    if (c < 0 || c >= s.categoryCount || (kept > 0 && e.categories[kept - 1] == c)) continue;
    e.categories[kept++] = c;
  }
  // Zero is also a valid category index; the count alone tells which places are in use.
  for (int i = kept; i < kAddrMaxEntryCategories; ++i) e.categories[i] = 0;
  // Set after the copy, because the kept number can be lower than the caller's.
  addr_flags::set_category_count(e, kept);
  stamp(e.modified);
  e.changeStamp = take_change_number(s);
}

// Does for an in-place change what store_entry and its callers do for a whole record: marks it for
// saving, stamps time and change number, and flags it as changed.
void entry_changed(TmqAddressBookState& s, int32_t index) {
  TmqAddressEntry& e = s.entries[index];
  tmq_ud_addr_MarkDirty(&s, index, 1);
  stamp(e.modified);
  e.changeStamp = take_change_number(s);
  e.flags |= addr_flags::kChanged;
}

// Looks only at the counted places; searching the zeroed rest would make every entry with a free
// place seem to hold category 0.
bool holds(const TmqAddressEntry& e, int16_t c) {
  const int n = addr_flags::category_count(e);
  return std::find(e.categories, e.categories + n, c) != e.categories + n;
}

// Removes entry `index` (its id listed) and shifts the later ones down.
void remove_entry(TmqAddressBookState& s, int32_t index) {
  // The identifier must be read before the shift overwrites the record. Nothing is marked dirty
  // here; that is left to the caller, which knows the whole affected range.
  list_deleted(s, s.entries[index].recordId, true);
  std::memmove(&s.entries[index], &s.entries[index + 1],
               sizeof(TmqAddressEntry) * static_cast<size_t>(s.entryCount - index - 1));
  --s.entryCount;
}

// Leaves the entries' category indexes alone. Callers first run tmq_ud_addr_DropCategoryFromEntry
// over the entries, or later indexes would point one category too far.
void remove_category(TmqAddressBookState& s, int32_t index) {
  list_deleted(s, s.categories[index].recordId, false);
  std::memmove(&s.categories[index], &s.categories[index + 1],
               sizeof(TmqAddressCategory) * static_cast<size_t>(s.categoryCount - index - 1));
  --s.categoryCount;
  s.flags |= addr_state::kCategoriesChanged;
}

int32_t delete_one(TmqAddressBookState& s, int32_t index) {
  cancel_sync(s);
  // Both tests and the run length need the count from before the removal.
  const bool only = s.entryCount == 1, last = index == s.entryCount - 1;
  // The number of entries that slide down and must be rewritten: deleting index 3 of 10 leaves 9,
  // of which the 6 at indexes 3 to 8 have moved.
  const int32_t after = s.entryCount - index - 1;
  remove_entry(s, index);
  if (only)
    tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
  else if (last)
    tmq_ud_addr_MarkDirty(&s, kAddrDirtyClean, 0);
  else
    tmq_ud_addr_MarkDirty(&s, index, after);
  take_change_number(s);
  return s.entryCount;
}

}  // namespace

// Unlike delete_one, this neither resets the sync state nor takes a change number. It also drops
// the view instead of adjusting it, since view indexes past the removed entry would be one too
// high.
void tmq_ud_addr_DropUnlisted(TmqAddressBookState* state, int32_t index) {
  TmqAddressBookState& s = *state;
  if (index < 0 || index >= s.entryCount) return;
  const bool last = index == s.entryCount - 1;
  const int32_t after = s.entryCount - index - 1;
  std::memmove(&s.entries[index], &s.entries[index + 1], sizeof(TmqAddressEntry) * static_cast<size_t>(after));
  --s.entryCount;
  if (s.entryCount == 0)
    tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
  else if (last)
    tmq_ud_addr_MarkDirty(&s, kAddrDirtyClean, 0);
  else
    tmq_ud_addr_MarkDirty(&s, index, after);
  drop_view(s);
  drop_filter(s);
}

namespace {

// A square test with inclusive edges: offsets of 1000 on both axes still match, 1001 on either
// does not. The subtraction is done in 64 bits because two distant 32-bit coordinates could
// overflow.
bool near_point(const TmqAddressEntry& e, const int32_t p[2]) {
  return std::abs(static_cast<int64_t>(e.x) - p[0]) <= kSamePlaceUnits &&
         std::abs(static_cast<int64_t>(e.y) - p[1]) <= kSamePlaceUnits;
}

// With index -1 scans the book and returns the first match. With another index only that entry is
// tested, and the answer is the index itself or -1. The index counts entries, not view positions.
template <typename Test>
int32_t find_entry(int16_t index, Test test) {
  const TmqAddressBookState& s = book();
  if (index != -1) return index >= 0 && index < s.entryCount && test(s.entries[index]) ? index : -1;
  for (int32_t i = 0; i < s.entryCount; ++i)
    if (test(s.entries[i])) return i;
  return -1;
}

// The caller must have checked for a free slot. Clearing the whole record removes what an earlier
// category left there, including its cloud identifier.
void add_named_category(TmqAddressBookState& s, const char16_t* name) {
  TmqAddressCategory& c = s.categories[s.categoryCount];
  std::memset(&c, 0, sizeof c);
  tmq_ud_addr_CopyName(c.name, name);
  stamp(c.modified);
  take_change_number(s);
  s.flags |= addr_state::kCategoriesChanged;
  ++s.categoryCount;
}

}  // namespace

// ---- entries ----

int tmq_ud_addr_AddEntry(TmqAddressEntry* entry) {
  TmqAddressBookState& s = book();
  if (entry == nullptr) return kUdBadArgument;
  // The layout check comes before any access, since the entry array does not exist until the book
  // is laid out.
  if (!tmq_ud_addr_LaidOut() || s.entryCount >= s.entryCapacity) return kUdFull;
  cancel_sync(s);
  const int32_t index = s.entryCount;
  store_entry(s, index, *entry);
  // Whatever identifier the caller passed is discarded: a new entry has none yet, so deleting it
  // again lists nothing.
  s.entries[index].recordId = 0;
  s.entries[index].flags |= addr_flags::kChanged;
  tmq_ud_addr_MarkDirty(&s, index, 1);
  // An existing view is not extended, so the new entry cannot be reached by position until the
  // view is rebuilt or dropped.
  ++s.entryCount;
  return kUdOk;
}

int tmq_ud_addr_EditEntry(int32_t position, const TmqAddressEntry* entry) {
  TmqAddressBookState& s = book();
  if (entry == nullptr || position < 0) return kUdBadArgument;
  const int32_t index = entry_of_position(s, position);
  if (index < 0) return kUdBadArgument;
  tmq_ud_addr_MarkDirty(&s, index, 1);
  // Identical data returns before the sync reset and the stamps, so storing an unchanged entry
  // takes no change number.
  if (std::memcmp(&s.entries[index], entry, kAddrEntryCallerBytes) == 0) return kUdOk;
  cancel_sync(s);
  // Carried across the store so that an edit cannot replace the entry's cloud identifier with the
  // caller's value.
  const uint32_t id = s.entries[index].recordId;
  store_entry(s, index, *entry);
  s.entries[index].recordId = id;
  s.entries[index].flags |= addr_flags::kChanged;
  return kUdOk;
}

int tmq_ud_addr_GetViewEntry(int32_t position, TmqAddressEntry* out) {
  const TmqAddressBookState& s = book();
  if (out == nullptr || position < 0) return kUdBadArgument;
  const int32_t index = entry_of_position(s, position);
  if (index < 0) return kUdBadArgument;
  // Only the readable part is copied; the rest of the caller's record stays as it was.
  std::memcpy(out, &s.entries[index], kAddrEntryReadBytes);
  return kUdOk;
}

// Position -1 deletes everything in the view, or the whole book without one. The result is the
// number left in the view if there is one, otherwise in the book; -1 means a bad position.
int32_t tmq_ud_addr_DeleteEntry(int32_t position) {
  TmqAddressBookState& s = book();
  if (s.viewCount >= 0) {
    if (position == -1) {
      // Going backwards removes the last view position each time, so the positions still to come
      // do not move. The view remains, with count 0.
      for (int32_t p = s.viewCount - 1; p >= 0; --p) tmq_ud_addr_DeleteEntry(p);
      return 0;
    }
    const int32_t index = entry_of_position(s, position);
    if (index < 0) return -1;
    delete_one(s, index);
    std::memmove(&s.view[position], &s.view[position + 1],
                 sizeof(int16_t) * static_cast<size_t>(s.viewCount - position - 1));
    --s.viewCount;
    // Entries behind the deleted one moved down, so their view indexes follow. Deleting position 1
    // of view {4, 1, 6} removes entry 1, leaving {4, 6}, which becomes {3, 5}.
    for (int32_t i = 0; i < s.viewCount; ++i)
      if (s.view[i] > index) --s.view[i];
    return s.viewCount;
  }
  if (position == -1) {
    cancel_sync(s);
    // The identifiers are collected while the count still covers the entries.
    for (int32_t i = 0; i < s.entryCount; ++i) list_deleted(s, s.entries[i].recordId, true);
    s.entryCount = 0;
    tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
    take_change_number(s);
    return 0;
  }
  if (position < 0 || position >= s.entryCount) return -1;
  return delete_one(s, position);
}

int32_t tmq_ud_addr_FindByPosition(const int32_t point[2], int16_t index) {
  if (point == nullptr) return -1;
  return find_entry(index, [&](const TmqAddressEntry& e) { return near_point(e, point); });
}

int32_t tmq_ud_addr_FindByName(const char16_t* name, int16_t index) {
  if (name == nullptr) return -1;
  return find_entry(index, [&](const TmqAddressEntry& e) { return tmq_ud_addr_SameName(e.name, name); });
}

int32_t tmq_ud_addr_FindByNameAndPosition(const char16_t* name, const int32_t point[2]) {
  if (name == nullptr || point == nullptr) return -1;
  return find_entry(
      -1, [&](const TmqAddressEntry& e) { return tmq_ud_addr_SameName(e.name, name) && near_point(e, point); });
}

int32_t tmq_ud_addr_FindByRecordId(uint32_t id) {
  // Entries without a cloud identifier all carry 0, so a search for 0 would hit an unrelated one;
  // -2 separates this from not found.
  if (id == 0) return -2;
  return find_entry(-1, [&](const TmqAddressEntry& e) { return e.recordId == id; });
}

// Zero asks for the view's count, which is -1 when there is no view.
int32_t tmq_ud_addr_GetCount(int32_t flag) { return flag != 0 ? book().entryCount : book().viewCount; }
int32_t tmq_ud_addr_GetCapacity() { return book().entryCapacity; }

// ---- categories ----

int tmq_ud_addr_ResetCategories() {
  TmqAddressBookState& s = book();
  // The count is cleared first so that the defaults below are not taken for duplicates and start
  // at index 0.
  s.categoryCount = 0;
  s.flags |= addr_state::kCategoriesChanged;
  // Before the book is laid out only the count and the flag change.
  if (s.categories == nullptr) return kUdOk;
  std::memset(s.categories, 0, sizeof(TmqAddressCategory) * static_cast<size_t>(s.categoryCapacity));
  tmq_ud_addr_AddCategory(u"吃喝玩乐", nullptr);
  tmq_ud_addr_AddCategory(u"加油停车", nullptr);
  return kUdOk;
}

int32_t tmq_ud_addr_FindCategory(const char16_t* name) {
  const TmqAddressBookState& s = book();
  if (empty_name(name)) return -1;
  char16_t wanted[kAddrNameUnits];
  // The searched name goes through the same copy as stored names, so it is compared in the form it
  // would have in the book.
  tmq_ud_addr_CopyName(wanted, name);
  for (int32_t i = 0; i < s.categoryCount; ++i)
    if (tmq_ud_addr_SameName(s.categories[i].name, wanted)) return i;
  return -1;
}

int32_t tmq_ud_addr_FindCategoryByRecordId(uint32_t id) {
  const TmqAddressBookState& s = book();
  // New categories carry 0 as well, so 0 cannot identify one.
  if (id == 0) return -2;
  for (int32_t i = 0; i < s.categoryCount; ++i)
    if (s.categories[i].recordId == id) return i;
  return -1;
}

int tmq_ud_addr_AddCategory(const char16_t* name, int16_t* index) {
  TmqAddressBookState& s = book();
  if (empty_name(name)) return kUdBadArgument;
  // Checked before the search for duplicates: in a full book even an existing name answers
  // kUdFull, and index is not written.
  if (s.categoryCount >= s.categoryCapacity) return kUdFull;
  const int32_t existing = tmq_ud_addr_FindCategory(name);
  if (existing >= 0) {
    if (index) *index = static_cast<int16_t>(existing);
    // Tells the caller that the name already exists; its index has been delivered and the book is
    // unchanged.
    return 38;
  }
  cancel_sync(s);
  // Taken before the count grows, so it is the slot the new category gets.
  if (index) *index = s.categoryCount;
  add_named_category(s, name);
  return kUdOk;
}

int32_t tmq_ud_addr_GetCategoryCount() { return book().categoryCount; }
int32_t tmq_ud_addr_GetCategoryCapacity() { return book().categoryCapacity; }

// Both outputs are optional. The copy is limited to the smaller of the caller's room and the
// stored name's size.
int tmq_ud_addr_GetCategory(int32_t position, char16_t* name, int32_t maxUnits, uint32_t* recordId) {
  const TmqAddressBookState& s = book();
  const int32_t index = category_of_position(s, position);
  if (index < 0) return kUdBadArgument;
  if (name != nullptr && maxUnits > 0)
    tmq_ud_addr_CopyName(name, s.categories[index].name, std::min(maxUnits, kAddrNameUnits));
  if (recordId != nullptr) *recordId = s.categories[index].recordId;
  return kUdOk;
}

int tmq_ud_addr_GetCategorySeq(int32_t position, int32_t* out) {
  const TmqAddressBookState& s = book();
  const int32_t index = category_of_position(s, position);
  if (index < 0 || out == nullptr) return kUdBadArgument;
  *out = s.categories[index].seq;
  return kUdOk;
}

int tmq_ud_addr_SetCategorySeq(int32_t position, int32_t value) {
  TmqAddressBookState& s = book();
  const int32_t index = category_of_position(s, position);
  if (index < 0) return kUdBadArgument;
  TmqAddressCategory& c = s.categories[index];
  // An equal value returns early and causes neither a sync reset nor a category save.
  if (c.seq == value) return kUdOk;
  cancel_sync(s);
  c.seq = value;
  stamp(c.modified);
  take_change_number(s);
  s.flags |= addr_state::kCategoriesChanged;
  return kUdOk;
}

// Takes a category index, not a filter position. The duplicate check includes the category itself,
// so renaming it to its present name also answers 38.
int tmq_ud_addr_RenameCategory(int32_t index, const char16_t* name) {
  TmqAddressBookState& s = book();
  if (index < 0 || index >= s.categoryCount || empty_name(name)) return kUdBadArgument;
  if (tmq_ud_addr_FindCategory(name) >= 0) return 38;
  cancel_sync(s);
  TmqAddressCategory& c = s.categories[index];
  tmq_ud_addr_CopyName(c.name, name);
  stamp(c.modified);
  take_change_number(s);
  s.flags |= addr_state::kCategoriesChanged;
  drop_view(s);
  // The filter selects categories by name, so its old selection may no longer fit.
  drop_filter(s);
  return kUdOk;
}

// The entry index is not checked and the sync state is not reset; both are up to the caller.
// Dropping category 3 from {1, 3, 4} gives {1, 3} with renumber, because old category 4 moves to
// 3, and {1, 4} without. The list stays ascending either way.
void tmq_ud_addr_DropCategoryFromEntry(int32_t entry, int32_t category, bool renumber) {
  TmqAddressBookState& s = book();
  TmqAddressEntry& e = s.entries[entry];
  const int n = addr_flags::category_count(e);
  int kept = 0;
  bool changed = false;
  for (int i = 0; i < n; ++i) {
    int16_t c = e.categories[i];
    if (c == category) {
      changed = true;
      continue;
    }
    if (renumber && c > category) {
      --c;
      changed = true;
    }
    e.categories[kept++] = c;
  }
  // An entry that neither held the category nor a later one keeps its stamps and is not marked for
  // saving.
  if (!changed) return;
  for (int i = kept; i < kAddrMaxEntryCategories; ++i) e.categories[i] = 0;
  addr_flags::set_category_count(e, kept);
  entry_changed(s, entry);
}

// Deletes one category, or all of them with -1, and keeps the entries, which merely lose the
// assignment. An index out of range answers 39 but still drops the view.
int tmq_ud_addr_DeleteCategory(int32_t index) {
  TmqAddressBookState& s = book();
  if (index < -1 || index >= s.categoryCount) {
    drop_view(s);
    return 39;
  }
  cancel_sync(s);
  if (index == -1) {
    for (int32_t i = 0; i < s.categoryCount; ++i) list_deleted(s, s.categories[i].recordId, false);
    s.categoryCount = 0;
    // Clearing the counts is enough, since readers of the list stop at the count.
    for (int32_t i = 0; i < s.entryCount; ++i) addr_flags::set_category_count(s.entries[i], 0);
  } else {
    // Must go together with the removal: when category 2 goes, an entry in category 4 has to say 3
    // to stay in the same one.
    for (int32_t i = 0; i < s.entryCount; ++i) tmq_ud_addr_DropCategoryFromEntry(i, index, true);
    remove_category(s, index);
  }
  tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
  drop_view(s);
  drop_filter(s);
  take_change_number(s);
  return kUdOk;
}

// Deletes every entry that holds the category, even if it belongs to others too. With -1 it
// deletes all entries, including those without a category.
int tmq_ud_addr_DeleteCategoryEntries(int32_t category, int32_t alsoCategory) {
  TmqAddressBookState& s = book();
  if (category < -1 || category >= s.categoryCount) {
    drop_view(s);
    return 39;
  }
  cancel_sync(s);
  if (category == -1) {
    for (int32_t i = 0; i < s.entryCount; ++i) list_deleted(s, s.entries[i].recordId, true);
    s.entryCount = 0;
    tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
    if (alsoCategory) {
      for (int32_t i = 0; i < s.categoryCount; ++i) list_deleted(s, s.categories[i].recordId, false);
      s.categoryCount = 0;
      s.flags |= addr_state::kCategoriesChanged;
      drop_filter(s);
    }
  } else {
    const int16_t c = static_cast<int16_t>(category);
    // Remembers the lowest removed index: entries before it stay put, and everything from it on
    // has shifted.
    int32_t first = -1;
    for (int32_t i = 0; i < s.entryCount;) {
      if (holds(s.entries[i], c)) {
        if (first < 0) first = i;
        // The index does not advance, because the next entry has just slid into this place.
        remove_entry(s, i);
      } else {
        ++i;
      }
    }
    if (first >= 0) {
      // Removing entries 2 and 4 of 6 leaves 4, so the run starts at 2 with length 2. If first
      // equals the new count, only the tail was cut and no remaining entry moved.
      if (first < s.entryCount)
        tmq_ud_addr_MarkDirty(&s, first, s.entryCount - first);
      else
        tmq_ud_addr_MarkDirty(&s, kAddrDirtyClean, 0);
    }
    if (alsoCategory) {
      // No remaining entry holds the category any more, so this pass only lowers later category
      // indexes by one.
      for (int32_t i = 0; i < s.entryCount; ++i) tmq_ud_addr_DropCategoryFromEntry(i, category, true);
      remove_category(s, category);
      drop_filter(s);
    }
  }
  drop_view(s);
  take_change_number(s);
  return kUdOk;
}

// Reassigns entries from one category to another. As source, -1 means entries without a category;
// as target, -1 just takes the source category away. Moving nothing still counts as success.
int tmq_ud_addr_MoveEntries(int32_t from, int32_t to) {
  TmqAddressBookState& s = book();
  if (from < -1 || from >= s.categoryCount || to < -1 || to >= s.categoryCount) return kUdBadArgument;
  if (from == to) return kUdOk;
  cancel_sync(s);
  bool any = false;
  for (int32_t i = 0; i < s.entryCount; ++i) {
    TmqAddressEntry& e = s.entries[i];
    int n = addr_flags::category_count(e);
    bool changed = false;
    if (from == -1) {
      if (n == 0 && to >= 0) {
        e.categories[0] = static_cast<int16_t>(to);
        n = 1;
        changed = true;
      }
    } else if (holds(e, static_cast<int16_t>(from))) {
      // Moving 3 to 0 in {1, 3, 5} first closes the gap to {1, 5}, then inserts in order to give
      // {0, 1, 5}. If the target is already in the list it is not added twice.
      int16_t* end = std::remove(e.categories, e.categories + n, static_cast<int16_t>(from));
      n = static_cast<int>(end - e.categories);
      const int16_t target = static_cast<int16_t>(to);
      if (to >= 0 && n < kAddrMaxEntryCategories &&
          std::find(e.categories, e.categories + n, target) == e.categories + n) {
        // Relies on the ascending order that store_entry sets up, and keeps it.
        int16_t* at = std::lower_bound(e.categories, e.categories + n, target);
        std::memmove(at + 1, at, sizeof(int16_t) * static_cast<size_t>(e.categories + n - at));
        *at = target;
        ++n;
      }
      for (int k = n; k < kAddrMaxEntryCategories; ++k) e.categories[k] = 0;
      changed = true;
    }
    if (!changed) continue;
    addr_flags::set_category_count(e, n);
    stamp(e.modified);
    // Each moved entry gets its own number; the operation takes one more at the end if anything
    // moved.
    e.changeStamp = tmq_ud_NextChangeNumber(&s.sync.job);
    e.flags |= addr_flags::kChanged;
    tmq_ud_addr_MarkDirty(&s, i, 1);
    any = true;
  }
  drop_view(s);
  drop_filter(s);
  if (any) take_change_number(s);
  return kUdOk;
}

// Puts the named categories at the front in the given order by swapping. For A, B, C and names {C,
// A}, step 0 gives C, B, A and step 1 gives C, A, B. A null or unknown name leaves its place as it
// is.
int tmq_ud_addr_ReorderCategories(const char16_t* const* names, int32_t count) {
  TmqAddressBookState& s = book();
  bool changed = false;
  for (int32_t i = 0; names != nullptr && i < count && i < s.categoryCount; ++i) {
    if (names[i] == nullptr) continue;
    char16_t wanted[kAddrNameUnits];
    tmq_ud_addr_CopyName(wanted, names[i]);
    // Searching from i on leaves the places already settled untouched.
    int32_t j = i;
    while (j < s.categoryCount && !tmq_ud_addr_SameName(s.categories[j].name, wanted)) ++j;
    if (j >= s.categoryCount || j == i) continue;
    std::swap(s.categories[i], s.categories[j]);
    // Entries refer to categories by index, so both numbers must be exchanged along with the
    // records. The either-or test keeps an index just changed to j from being turned back.
    for (int32_t k = 0; k < s.entryCount; ++k) {
      TmqAddressEntry& e = s.entries[k];
      const int n = addr_flags::category_count(e);
      for (int m = 0; m < n; ++m) {
        if (e.categories[m] == i)
          e.categories[m] = static_cast<int16_t>(j);
        else if (e.categories[m] == j)
          e.categories[m] = static_cast<int16_t>(i);
      }
      // The exchange can break the ascending order that tmq_ud_addr_MoveEntries depends on.
      std::sort(e.categories, e.categories + n);
    }
    s.flags |= addr_state::kCategoriesChanged;
    tmq_ud_addr_MarkDirty(&s, kAddrMarkEverything, 0);
    changed = true;
  }
  drop_view(s);
  drop_filter(s);
  if (changed) take_change_number(s);
  return kUdOk;
}

int tmq_ud_addr_SetSkippedCategories(const char16_t (*names)[kAddrNameUnits], int32_t count) {
  TmqAddressBookState& s = book();
  if (names == nullptr || count == 0) return kUdBadArgument;
  // Only the pointer is kept, so the caller's array must outlive its use by the book.
  s.skippedNames = names;
  // Only the low 8 bits of the count are kept: 300 becomes 44.
  s.skippedCount = count & 0xFF;
  return kUdOk;
}
