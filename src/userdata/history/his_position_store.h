// The history positions store: the starts, waypoints and destinations of
// planned routes, newest last in memory and newest first in the list view,
// each place once. Kept in "HisPositionParams.qvd" of the user-data folder;
// takes over "OldDest.qvd" of an earlier release once when its own file does
// not exist. Reached through TmqHisPosApi (registry id 13).
#pragma once

#include <cstddef>
#include <cstdint>

#include "userdata/store/store_framework.h"

struct TmqCreateParams;
struct TmqHisPosApi;

// ---- one place: the same layout in memory and in the file ----
inline constexpr int kHisPosNameUnits = 32;  // at most 31 units of text and the terminator
namespace his_pos_item {
inline constexpr size_t kFlags = 0;
inline constexpr size_t kX = 4;
inline constexpr size_t kY = 8;
inline constexpr size_t kName = 12;
inline constexpr size_t kText = 76;
inline constexpr size_t kCloudId = 140;
inline constexpr size_t kStamp = 144;
inline constexpr size_t kChange = 160;
inline constexpr size_t kListed = 160;  // what a caller's item buffer receives: all but the change number
inline constexpr size_t kSize = 164;
}  // namespace his_pos_item
// The 96-byte place of version 1/0.
namespace his_pos_item_v0 {
inline constexpr size_t kFlags = 0;
inline constexpr size_t kX = 4;
inline constexpr size_t kY = 8;
inline constexpr size_t kName = 12;
inline constexpr size_t kCloudId = 76;
inline constexpr size_t kStamp = 80;
inline constexpr size_t kSize = 96;
}  // namespace his_pos_item_v0

// Flag word: bits 0-2 the kind, 3-17 the sequence number, 18 changed since
// the last export, 19-23 attributes.
enum TmqHisPosKind : uint32_t {
  kHisPosNone = 0,  // converted from old files
  kHisPosStart = 1,
  kHisPosWaypoint = 2,
  kHisPosDestination = 3,
};
inline constexpr uint32_t kHisPosKindMask = 0x7u;
inline constexpr int kHisPosSequenceShift = 3;
inline constexpr uint32_t kHisPosSequenceMask = 0x7FFFu << kHisPosSequenceShift;
inline constexpr uint32_t kHisPosChanged = 1u << 18;
inline constexpr uint32_t kHisPosAdded = 1u << 19;  // added through AddDestination, or widened from 1/0
inline constexpr uint32_t kHisPosAttributeMask = 0x1Fu << 19;
inline uint32_t tmq_ud_hispos_Kind(uint32_t flags) { return flags & kHisPosKindMask; }
inline uint32_t tmq_ud_hispos_Sequence(uint32_t flags) { return (flags & kHisPosSequenceMask) >> kHisPosSequenceShift; }

struct TmqHisPosPoint {
  int32_t x, y;
};
struct TmqHisPosItem {
  uint32_t flags;
  int32_t x, y;
  char16_t name[kHisPosNameUnits];
  char16_t text[kHisPosNameUnits];
  uint32_t cloudId;
  uint8_t stamp[kUdTimeTextSize];
  uint32_t changeNumber;
};
static_assert(sizeof(TmqHisPosItem) == his_pos_item::kSize, "TmqHisPosItem is one file record");

// Decodes a 164-byte record (names terminated within their fields); encodes one.
void tmq_ud_hispos_DecodeItem(const uint8_t* bytes, TmqHisPosItem* out);
void tmq_ud_hispos_EncodeItem(const TmqHisPosItem& item, uint8_t* out);
// Widens a 96-byte record of version 1/0.
void tmq_ud_hispos_WidenItem(const uint8_t* bytes, TmqHisPosItem* out);

// ---- the file "HisPositionParams.qvd" ----
inline constexpr const char* kHisPosFileName = "HisPositionParams.qvd";
inline constexpr size_t kHisPosPinnedStamp = 100;  // 16 bytes
inline constexpr size_t kHisPosDeletionBlock = 116;
inline constexpr size_t kHisPosEntryBlock = 144;
// Both blocks are framework sections (ud_section); the size is the bytes reserved.
inline constexpr size_t kHisPosBlockCount = ud_section::kCount;
inline constexpr size_t kHisPosBlockCapacity = ud_section::kCapacity;
inline constexpr size_t kHisPosBlockOffset = ud_section::kOffset;
inline constexpr size_t kHisPosBlockSize = ud_section::kSize;
inline constexpr size_t kHisPosBlockDigest = ud_section::kDigest;
inline constexpr size_t kHisPosHeaderLength = 172;
inline constexpr uint32_t kHisPosDeletionOffset = 172;
inline uint32_t tmq_ud_hispos_EntryOffset(int capacity) {
  return kHisPosDeletionOffset + 4u * static_cast<uint32_t>(capacity);
}

// ---- "OldDest.qvd" of an earlier release ----
inline constexpr const char* kHisPosOldDestFileName = "OldDest.qvd";
namespace old_dest {
inline constexpr size_t kRecordSize = 52;
inline constexpr size_t kType = 0;  // uint32: 1, 3 and 4 are known
inline constexpr size_t kX = 4;
inline constexpr size_t kY = 8;
inline constexpr size_t kName = 12;  // 20 UTF-16 units; unit 19 ends it
inline constexpr int kNameUnits = 20;
inline constexpr int kMaxRecords = 200;
// Header form: an old header of 84 bytes.
inline constexpr size_t kHeaderSize = 84;
inline constexpr const char* kHeaderName = "Quelvard OldDestParams";
inline constexpr uint32_t kHeaderVersion = 1;
inline constexpr size_t kHeaderCount = 64;   // int16
inline constexpr size_t kHeaderDigest = 68;  // MD5 of the records
// Short form: a 12-byte header.
inline constexpr size_t kShortSize = 12;
inline constexpr size_t kShortMagic = 0;  // uint32
inline constexpr uint32_t kShortMagicValue = 0x77CF1EA5u;
inline constexpr size_t kShortWord = 4;  // uint32
inline constexpr size_t kShortMark = 8;  // uint16
inline constexpr uint16_t kShortMarkValue = 100;
inline constexpr size_t kShortCount = 10;  // int16
}  // namespace old_dest

// ---- the store state ----
// The add callback: a record of three words whose first is the function the
// store calls after each addition; the other two belong to its owner.
using TmqHisPosAddFn = void (*)(int kind, const char16_t* name, int sequence, const TmqHisPosPoint* position);
inline constexpr int kHisPosCallbackWords = 3;

struct TmqHisPosState {
  int16_t capacity = 0;
  int16_t count = 0;
  // Which places the next write puts into the file (first == capacity: all
  // of them); headerPending: the header alone (a shorter list).
  TmqUdDirtyRange dirty;
  bool headerPending = false;
  bool deletionsDirty = false;
  bool refreshOnReAdd = true;                  // re-adding a stored place refreshes it
  bool replaceAttributes = true;               // re-adding takes the new attribute bits
  bool addingOff = false;                      // adding is switched off
  TmqUdDeletedIds deletions;                   // cloud identifiers of places removed since the last export
  TmqHisPosItem* entries = nullptr;            // oldest first
  uint8_t pinnedStamp[kUdTimeTextSize] = {};   // last change to a pinned first entry; in the file
  uint8_t lastAddition[kUdTimeTextSize] = {};  // 14 digits, the sequence byte; memory only
  TmqUdStoreSync sync;
};

TmqHisPosState* tmq_ud_hispos_GetState();
// With a null block: capacity x 168 bytes for the creation parameters'
// capacity (0 when it is 0 or less). With a zeroed block of that size: places
// the entries and the deletion list and sets up the state; answers the size.
uint32_t tmq_ud_hispos_SetupList(TmqHisPosState* state, void* block, const TmqCreateParams* params);
// Takes the job off the core and forgets the block (the caller frees it).
void tmq_ud_hispos_Release(TmqHisPosState* state);

// How loading went.
enum TmqHisPosLoad : int {
  kHisPosLoaded = 0,  // the file was read as it stands
  kHisPosNoStore,     // the store is not set up
  kHisPosCreated,     // no file: the store (with the places of "OldDest.qvd", if any) was written
  kHisPosRewritten,   // an older version, or a pinned first entry removed: written back
  kHisPosRefused,     // not a store file: kept aside as ".bad", the empty store written
  kHisPosDamaged,     // a block was short or failed its digest: the file kept aside as ".bad",
                      // what did check was kept and written back
};
TmqHisPosLoad tmq_ud_hispos_Load();
// Takes over "OldDest.qvd": 1 when places were taken, else 0.
int tmq_ud_hispos_ImportOldDest(TmqHisPosState* state);
// Writes what is pending; 0 (also when nothing was pending), 33, 34 or 35.
// Bytes 64 to 95 of the written header go to headerOut when given.
int tmq_ud_hispos_WriteFile(TmqHisPosState* state, uint8_t* headerOut);
// The dirty range: -3 clean, -2 the header when nothing is pending, the
// capacity the whole list, else a run of k places from index.
void tmq_ud_hispos_MarkDirty(TmqHisPosState* state, int index, int k);
// The entry behind a view position (newest first, a pinned first entry at
// position 0); -1 when the position is outside the list.
int tmq_ud_hispos_EntryOfView(const TmqHisPosState* state, int position);

// Whether the first entry is a pinned start point.
bool tmq_ud_hispos_PinnedFirst(const TmqHisPosState* state);
// The stored place at the record's position under its name; -1 for none (an
// empty name matches nothing).
int tmq_ud_hispos_FindEntry(const TmqHisPosState* state, const TmqHisPosItem& record);
// A removed place's identifier goes to the deletion list while it has room;
// a place never exported (0) is not listed.
void tmq_ud_hispos_ListDeleted(TmqHisPosState* state, const TmqHisPosItem& entry);
// Moves the entries behind index i down one place (the count is the caller's).
void tmq_ud_hispos_RemoveAt(TmqHisPosState* state, int i);

// ---- operations (unlocked; the table's slots take the user-data lock) ----
int tmq_ud_hispos_GetCount();
int tmq_ud_hispos_Delete(int16_t position);
int tmq_ud_hispos_Save();
int tmq_ud_hispos_GetItem(int16_t position, void* buffer);
int tmq_ud_hispos_GetFileSize();
int tmq_ud_hispos_Reset();
int tmq_ud_hispos_Clear();
int tmq_ud_hispos_RestoreBackup();
int tmq_ud_hispos_GetAddCallback(void* record);
int tmq_ud_hispos_SetAddCallback(const void* record);
int tmq_ud_hispos_FindById(uint32_t cloudId);
int tmq_ud_hispos_AddEntry(const TmqHisPosItem* record);
int tmq_ud_hispos_SetRefreshOnReAdd(int flag);
int tmq_ud_hispos_SetReplaceAttributes(int flag);
int tmq_ud_hispos_SetEnabled(int flag);
// Adds a place of a successful plan under the user-data lock: 0, -1, 22, 33.
// Start points (kind 1) are refused with 22.
int tmq_ud_hispos_AddDestination(int kind, const char16_t* name, int sequence, const TmqHisPosPoint* position);

// ---- exchange: the compact image and the cloud-sync hooks ----
// Merges a compact image (versions 1/0 and 1/1) into the store: 0, 22, 33,
// 40, 203. The caller writes the file.
int tmq_ud_hispos_LoadFromBuffer(const uint8_t* image, uint32_t size);
// The compact image of every place into buffer (null: only the CRC), with
// the file written first; 0, 22, 33 or a write status.
int tmq_ud_hispos_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crc);
int tmq_ud_hispos_GetSyncStamp(uint32_t* out);
// Flag 1: the largest export image; flag 0: 172 + 4 x capacity + 164 x count.
uint32_t tmq_ud_hispos_GetExportSize(int flag);
int tmq_ud_hispos_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size);
int tmq_ud_hispos_SetSyncState(int flag);
// Length 0: data carries the server's stamp; -1: a positions file's path;
// else an image from the service.
int tmq_ud_hispos_ImportMerge(const void* data, int32_t size);
const TmqUdStoreOps* tmq_ud_hispos_SyncOps();

void tmq_ud_InstallHisPosApi(TmqHisPosApi* table);
