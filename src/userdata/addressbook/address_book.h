// The address book store: the user's named places and their categories in
// "AddrParams.qvd". One book per engine, laid out at engine creation in one
// work buffer (entries, categories, deleted-id lists, view and filter lists),
// loaded from its file (current, earlier and older forms), changed in memory
// by the entry and category operations and written by a save: only what
// changed (the flagged sections and the dirty run of entries), the header
// last, through the user-data file layer's safe replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "userdata/addressbook/address_records.h"
#include "userdata/store/store_framework.h"

inline constexpr const char* kAddrFileName = "AddrParams.qvd";
inline constexpr uint32_t kAddrHeaderLength = 212;

// Header fields of "AddrParams.qvd": four 28-byte section descriptors.
namespace addr_file {
inline constexpr size_t kSectionsStart = 100;
inline constexpr size_t kSectionSize = 28;
// Within a descriptor.
inline constexpr size_t kCount = 0;     // int16 valid records
inline constexpr size_t kCapacity = 2;  // int16
inline constexpr size_t kOffset = 4;    // uint32 from the start of the file
inline constexpr size_t kBytes = 8;     // uint32 section size
inline constexpr size_t kDigest = 12;   // MD5 of the valid records
enum Section : int { kDeletedCategories = 0, kCategories, kDeletedEntries, kEntries, kSectionCount };
inline constexpr size_t descriptor(Section s) { return kSectionsStart + kSectionSize * static_cast<size_t>(s); }
}  // namespace addr_file

// Dirty range markers of the entry section.
inline constexpr int16_t kAddrDirtyClean = -2;       // nothing to write
inline constexpr int16_t kAddrDirtyHeaderOnly = -1;  // the header and the flagged sections
inline constexpr int32_t kAddrMarkEverything = -3;   // MarkDirty argument: write everything

// State flag bits.
namespace addr_state {
inline constexpr uint32_t kCategoriesChanged = 1u << 0;
inline constexpr uint32_t kDeletedEntriesChanged = 1u << 1;
inline constexpr uint32_t kDeletedCategoriesChanged = 1u << 2;
inline constexpr uint32_t kSectionBits = 0x7;
inline constexpr int kLimitShift = 3;  // bits 3-12 categories per entry
inline constexpr uint32_t kLimitMask = 0x3FFu << kLimitShift;
inline constexpr uint32_t kAscending = 1u << 17;
inline constexpr uint32_t kViewAscending = 1u << 22;
inline constexpr uint32_t kViewBits = 0x7FE000u;  // bits 13-22: requested and current sort
}  // namespace addr_state

// Everything of the book but its sync job (which the core holds on to).
struct TmqAddressBookFields {
  int16_t entryCapacity = 0;
  int16_t entryCount = 0;
  int16_t categoryCapacity = 0;
  int16_t categoryCount = 0;
  TmqAddressEntry* entries = nullptr;
  TmqAddressCategory* categories = nullptr;
  uint32_t* deletedEntryIds = nullptr;
  uint32_t* deletedCategoryIds = nullptr;
  int16_t deletedEntryCount = 0;
  int16_t deletedCategoryCount = 0;
  uint32_t flags = 0;
  const char16_t (*skippedNames)[kAddrNameUnits] = nullptr;
  int skippedCount = 0;
  int16_t lastReminded = -1;
  int16_t filteredCount = -1;  // -1: no category filter
  int16_t* filtered = nullptr;
  int16_t dirtyRun = 0;
  int16_t dirtyStart = kAddrDirtyClean;
  int16_t viewCount = -1;  // -1: no view
  int16_t* view = nullptr;
  int32_t referenceX = 0, referenceY = 0;
  uint8_t* viewKeys = nullptr;
  uint32_t* categoryMatch = nullptr;
  // The icons the map drew: entry indexes and screen rectangles (4 each).
  int32_t mapCount = 0;
  int32_t* mapIndexes = nullptr;
  int32_t* mapRects = nullptr;
  // An address-book file opened for import (another origin, a storage card).
  TmqUdFile* importFile = nullptr;
  uint32_t importEntries = 0, importCategories = 0;  // offsets in the file
  int16_t importCount = 0, importCategoryCount = 0;
  int importFormat = 0;  // kAddrImportCurrent, kAddrImportV11 or kAddrImportV10
  TmqAddressEntry importScratch{};
};
struct TmqAddressBookState : TmqAddressBookFields {
  TmqUdStoreSync sync;
};

// Forms of an import file: record sizes as the file versions give them.
inline constexpr int kAddrImportCurrent = 0, kAddrImportV11 = 11, kAddrImportV10 = 10;

// The engine's book.
TmqAddressBookState* tmq_ud_addr_GetState();

// Creation parameters the book is laid out from.
struct TmqAddressBookParams {
  int16_t entryCapacity = 500;
  int16_t categoryCapacity = 20;
  int16_t categoriesPerEntry = 5;
};
// Null buffer: the work buffer's size. With the buffer (zero-filled, that
// size): lays out the arrays and initialises the state.
int32_t tmq_ud_addr_SetupList(TmqAddressBookState* state, void* buffer, const TmqAddressBookParams* params);
// Drops the state's arrays and sync job (engine shutdown, tests).
void tmq_ud_addr_Release();
bool tmq_ud_addr_LaidOut();

// Loads "AddrParams.qvd" (or writes a new book with the default categories).
void tmq_ud_addr_Load();
// Copies the first 236 bytes of entry `index`; 37 when out of range.
int tmq_ud_addr_GetEntry(int32_t index, TmqAddressEntry* out);

void tmq_ud_addr_MarkDirty(TmqAddressBookState* state, int32_t start, int32_t run);

// 0, 33 (not laid out), 201, 34 or 35.
int tmq_ud_addr_Save();
// Writes the book to `path` (all sections) or, with null, to its own file
// (what changed). The header bytes 64..95 are copied to headerOut when given.
int tmq_ud_addr_WriteFile(const char* path, uint8_t* headerOut = nullptr);
int tmq_ud_addr_Reset();
int tmq_ud_addr_Clear();
int tmq_ud_addr_RestoreBackup();
// Empties the in-memory book (counts, lists, view, filter, sync words).
void tmq_ud_addr_ResetState(TmqAddressBookState* state);

// ---- entries and categories ----
int tmq_ud_addr_AddEntry(TmqAddressEntry* entry);
int tmq_ud_addr_EditEntry(int32_t position, const TmqAddressEntry* entry);
int tmq_ud_addr_GetViewEntry(int32_t position, TmqAddressEntry* out);
int32_t tmq_ud_addr_DeleteEntry(int32_t position);
int32_t tmq_ud_addr_FindByPosition(const int32_t point[2], int16_t index);
int32_t tmq_ud_addr_FindByName(const char16_t* name, int16_t index);
int32_t tmq_ud_addr_FindByNameAndPosition(const char16_t* name, const int32_t point[2]);
int32_t tmq_ud_addr_FindByRecordId(uint32_t id);
int32_t tmq_ud_addr_GetCount(int32_t flag);
int32_t tmq_ud_addr_GetCapacity();

int tmq_ud_addr_ResetCategories();
int32_t tmq_ud_addr_FindCategory(const char16_t* name);
int32_t tmq_ud_addr_FindCategoryByRecordId(uint32_t id);
int tmq_ud_addr_AddCategory(const char16_t* name, int16_t* index);
int32_t tmq_ud_addr_GetCategoryCount();
int32_t tmq_ud_addr_GetCategoryCapacity();
int tmq_ud_addr_GetCategory(int32_t position, char16_t* name, int32_t maxUnits, uint32_t* recordId);
int tmq_ud_addr_GetCategorySeq(int32_t position, int32_t* out);
int tmq_ud_addr_SetCategorySeq(int32_t position, int32_t value);
int tmq_ud_addr_RenameCategory(int32_t index, const char16_t* name);
int tmq_ud_addr_DeleteCategory(int32_t index);
int tmq_ud_addr_DeleteCategoryEntries(int32_t category, int32_t alsoCategory);
int tmq_ud_addr_MoveEntries(int32_t from, int32_t to);
int tmq_ud_addr_ReorderCategories(const char16_t* const* names, int32_t count);
int tmq_ud_addr_SetSkippedCategories(const char16_t (*names)[kAddrNameUnits], int32_t count);
// ---- the view and the category filter ----
// Selects the entries of a category (-1 all, -2 without one) whose names
// match the pattern, sorted by the requested mode; the view count.
int32_t tmq_ud_addr_Search(int16_t category, const char16_t* pattern, int32_t type, const int32_t point[2]);
// 0, 22 (an unsupported mode) or 54 (a distance sort without a reference point).
int tmq_ud_addr_SortEntries(int32_t mode, int32_t order);
int32_t tmq_ud_addr_GetSortMode();
int32_t tmq_ud_addr_ViewToIndex(int16_t position);
int32_t tmq_ud_addr_FilterCategories(const char16_t* pattern, int32_t type);
int32_t tmq_ud_addr_GetFilteredCategoryCount();
int32_t tmq_ud_addr_FilteredToCategory(int16_t position);

// ---- the map's icons ----
void tmq_ud_addr_PrepareMapItems();
void tmq_ud_addr_FreeMapItems();
void tmq_ud_addr_BeginMapItems();
// 0, 22 (null rectangle, index out of range), 3 (no list yet) or 37 (full).
int tmq_ud_addr_GetMapItem(int32_t index, const int32_t rect[4]);
// The entry index of the first icon holding the point; -1 null point, -2 no list, -3 none.
int32_t tmq_ud_addr_HitTestMapItem(const int32_t point[2], TmqAddressEntry* out, int32_t rect[4]);
int32_t tmq_ud_addr_HitTestMapItems(const int32_t point[2], int32_t* indexes, int32_t* rects, int32_t max);

// ---- reminders while driving ----
inline constexpr int32_t kAddrReminderTypeCount = 11;
// Route options bit that switches the reminders on.
inline constexpr uint32_t kAddrRemindersOn = 0x400000;
// A phrase as the voice queue takes it: a text (the value points at UTF-16)
// or a phrase code.
inline constexpr uint16_t kAddrTextPhrase = 1, kAddrCodePhrase = 0xFC00;
struct TmqAddressReminderPhrase {
  uint16_t mode;
  uint8_t itemKind;
  uint8_t optional;
  intptr_t value;
};
// What the check needs of positioning, route planning and voice.
struct TmqAddressReminderServices {
  int (*vehicle)(void* engine, int32_t* x, int32_t* y);  // 0 with the current position
  // The first word of the route options and the reminder distance in metres.
  void (*options)(void* engine, uint32_t* word, uint16_t* distance);
  int (*canPlay)(int kind, int sameKind);  // 0: a prompt of that kind may not play now
  int (*enqueue)(const TmqAddressReminderPhrase* phrases, int count, int kind);
  // 1 with the plan's start and destination (x, y, x, y) while a route is loaded.
  int (*routeEnds)(void* engine, int32_t ends[4]);
};
void tmq_ud_addr_SetReminderServices(const TmqAddressReminderServices* services);
int32_t tmq_ud_addr_GetReminderTypeCount();
int tmq_ud_addr_GetReminderPhrase(int32_t type, int32_t* code, char16_t* text, int32_t maxUnits);
// Per fix; with a null engine forgets the last announced entry.
void tmq_ud_addr_CheckReminders(void* engine);

// ---- exchange: import files, copies, the compact image, cloud sync ----
int tmq_ud_addr_ImportOldFile(const char* path);
int32_t tmq_ud_addr_GetImportCount();
int32_t tmq_ud_addr_GetImportCategoryCount();
int tmq_ud_addr_ReadImportEntry(int32_t mapCategories, int16_t index, TmqAddressEntry* out);
int tmq_ud_addr_ReadImportCategory(int16_t index, char16_t* name, int32_t maxUnits);
int tmq_ud_addr_SaveAs(const char* path);
int tmq_ud_addr_LoadFromBuffer(const uint8_t* image, uint32_t size);
int32_t tmq_ud_addr_GetFileSize();
int tmq_ud_addr_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crc);
int tmq_ud_addr_GetSyncStamp(uint32_t* out);
uint32_t tmq_ud_addr_GetExportSize(int flag);
int tmq_ud_addr_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size);
int tmq_ud_addr_SetSyncState(int flag);
int tmq_ud_addr_ImportMerge(const void* data, int32_t size);
// Gives repeated names a "(k)" suffix; mode 2 also takes change numbers.
void tmq_ud_addr_MakeNamesUnique(int mode);
// The cloud-sync hooks of the book.
const TmqUdStoreOps* tmq_ud_addr_SyncOps();

// Converts older-form entries (216 bytes each) into `out`, at most
// `capacity`; categoryOf maps an older category id to a category index (-1:
// none). The number converted.
int32_t tmq_ud_addr_ConvertOldEntries(const uint8_t* entries, int32_t count, bool datedForm,
                                      const std::function<int(int16_t)>& categoryOf, TmqAddressEntry* out,
                                      int32_t capacity);
// The valid categories and entries in their stored form.
std::vector<uint8_t> tmq_ud_addr_EncodeCategories(const TmqAddressBookState& state);
std::vector<uint8_t> tmq_ud_addr_EncodeEntries(const TmqAddressBookState& state);
// Removes entry `index` without listing its identifier (the other side no
// longer has it), keeping the marks of what the next save writes.
void tmq_ud_addr_DropUnlisted(TmqAddressBookState* state, int32_t index);

// Removes category i from one entry's list (renumber: later indexes drop by 1).
void tmq_ud_addr_DropCategoryFromEntry(int32_t entry, int32_t category, bool renumber);

// Fills the address book's table (registry id 7) with its operations, each
// under the user-data lock.
struct TmqAddressBookApi;
void tmq_ud_InstallAddressBookApi(TmqAddressBookApi* table);
