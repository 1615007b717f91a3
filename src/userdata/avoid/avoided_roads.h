// The avoided-roads store: roads route planning must avoid on the loaded map
// data set, each a 396-byte entry with its texts, box, midpoint and a run of
// map links, in "AvoidedRoads.qvd" (kind "AvoidedRoads Rp", header 288,
// version 1/0). It does not take part in cloud synchronisation, and its table
// (registry id 28) takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqAvoidRoadApi;
struct TmqRouteRequest;
struct TmqRouteStore;

inline constexpr const char* kAvoidFileName = "AvoidedRoads.qvd";
inline constexpr uint32_t kAvoidHeaderLength = 288;
inline constexpr size_t kAvoidEntrySize = 396;
inline constexpr size_t kAvoidLinkSize = 8;  // a map link: cell id, link id
inline constexpr size_t kAvoidLinkCell = 0;
inline constexpr size_t kAvoidLinkId = 4;
inline constexpr int32_t kAvoidLinksPerEntry = 64;

// Entry fields.
namespace avoid_entry {
inline constexpr size_t kPrevNumber = 0;  // 8 UTF-16 characters
inline constexpr size_t kPrevName = 16;   // 20 characters
inline constexpr size_t kNumber = 56;     // 8 characters
inline constexpr size_t kName = 72;       // 20 characters
inline constexpr int kNameChars = 20;
inline constexpr size_t kBox = 112;         // int32 min x, min y, max x, max y
inline constexpr size_t kMidpoint = 128;    // int32 x, y
inline constexpr size_t kPrevMore = 136;    // 3 x 40 bytes
inline constexpr size_t kMore = 256;        // 3 x 40 bytes
inline constexpr size_t kNameCounts = 376;  // bits 0-2, 3-5; bits 6-10 a section value
inline constexpr size_t kDistance = 380;
inline constexpr size_t kFlags = 384;
inline constexpr size_t kZero = 388;
inline constexpr size_t kFirstLink = 392;
}  // namespace avoid_entry

// Flag word bits.
enum : uint32_t {
  kAvoidFromSection = 1u << 0,
  kAvoidMarked = 1u << 1,
  kAvoidAvoided = 1u << 2,
  kAvoidPlannerPoint5 = 1u << 5,
  kAvoidMeetsRouteEnd = 1u << 6,
  kAvoidPlannerPoint = 1u << 13,
  kAvoidSingleLink = 1u << 14,
  kAvoidLinkCountShift = 16,
  kAvoidLinkCountMask = 0x7FFFu << 16,
  kAvoidComplete = 1u << 31,
};

// Header fields of the file.
namespace avoid_file {
inline constexpr size_t kDataSet = 100;  // 128 bytes, 8-bit, NUL-terminated
inline constexpr size_t kDataSetSize = 128;
inline constexpr size_t kCount = 228;     // int16
inline constexpr size_t kCapacity = 230;  // int16
inline constexpr size_t kEntryOffset = 232;
inline constexpr size_t kEntrySize = 236;
inline constexpr size_t kEntryDigest = 240;
inline constexpr size_t kLinksUsed = 256;
inline constexpr size_t kLinkCapacity = 260;
inline constexpr size_t kLinkOffset = 264;
inline constexpr size_t kLinkSize = 268;
inline constexpr size_t kLinkDigest = 272;
}  // namespace avoid_file

struct TmqAvoidRoadOptions {
  int32_t sectionLimit;  // 500000 by default
  uint32_t bits;         // 0x1E by default
};
enum : uint32_t {
  kAvoidOptionOneMarked = 1u << 2,
  kAvoidOptionSingleLinks = 1u << 3,
  kAvoidOptionPlannerPoints = 1u << 4,
};

// Status codes of the store beyond the common ones.
inline constexpr int32_t kAvoidNotAvoided = 16;
inline constexpr int32_t kAvoidOtherDataSet = 204;

// Set-up at engine creation (capacity 0: no store), load, release.
void tmq_ud_avoid_Setup(int16_t capacity);
int32_t tmq_ud_avoid_Load();
void tmq_ud_avoid_Release();
// Ends the candidate selection (the exits ahead): kept, each exit marked
// avoided that the store does not hold yet becomes a pending entry; either
// way the marks go. 0, or the status of the first entry that found no room.
int32_t tmq_ud_avoid_Reset(int keep);

int32_t tmq_ud_avoid_GetOptions(TmqAvoidRoadOptions* out);
int32_t tmq_ud_avoid_SetOptions(const TmqAvoidRoadOptions* in);
int32_t tmq_ud_avoid_CommitPending();
// Appends a pending entry behind all entries: the record's texts (396 bytes,
// its exit and mark bits kept) with the one map link (cell id, link number),
// its box and midpoint from the link's shape, marked avoided. Not written:
// the pending entries join the next plan and are committed or discarded after
// it. 0; 37 when the list or the link area is full; 29 without a store.
int32_t tmq_ud_avoid_AppendPending(const uint8_t* record, int32_t cell, int32_t link);
// The number of pending entries (behind the committed ones).
int32_t tmq_ud_avoid_GetPendingCount();
int32_t tmq_ud_avoid_DiscardPending();
int32_t tmq_ud_avoid_GetCount();
int32_t tmq_ud_avoid_GetEntry(int32_t index, uint8_t* entry);
// The number of entries the store can keep (0 when it is not set up).
int32_t tmq_ud_avoid_GetCapacity();
// Whether an entry's run holds the map link (cell id, link number).
bool tmq_ud_avoid_HasLink(int32_t cell, int32_t link);
int32_t tmq_ud_avoid_ChangeEntry(int32_t index, const uint8_t* entry);
int32_t tmq_ud_avoid_Delete(int32_t index);
int32_t tmq_ud_avoid_Save();
int32_t tmq_ud_avoid_GetEntryLinkCount(int32_t index, int32_t* count);
int32_t tmq_ud_avoid_Backup();
int32_t tmq_ud_avoid_Restore();
// Adds one map link (cell id, link number) as an avoided road of its own,
// named by `name` (a field of 20 UTF-16 characters; the character behind the
// name's end, 6 or 8, tells the road's kind), its box and midpoint from the link's shape, and
// writes the file: the save status. 29 unless single links are allowed (option
// bit 3) and the store is set up, 37 when the list or its links are full.
// (-1, -1, null) only tells whether an addition is possible (0, 37 or 29).
int32_t tmq_ud_avoid_AddLink(int32_t cell, int32_t link, const char16_t* name);
// The box (minimum x, y, maximum x, y) and the display midpoint of a shape of
// `count` map points (count > 0), as the store keeps them for its entries.
void tmq_ud_avoid_ShapeBox(const int32_t* xy, int32_t count, int32_t box[4], int32_t midpoint[2]);
// Route planning's request takes one link item per avoided road (the last link
// of its run), committed entries first, then pending ones, behind the items it
// holds, until it holds `maximum`. Entries whose link cannot be resolved are
// skipped. When the request fills up among the committed entries, the list is
// cut behind the entry reached and the pending entries go; among the pending
// ones only those reached stay pending. The index of the first item made for
// a pending entry, or -1.
int32_t tmq_ud_avoid_FillPlanRecords(TmqRouteRequest* request, int32_t maximum);
// After a plan: a pending entry whose item the new route still uses stops
// being pending (it is dropped), and the last entry, when it was added as a
// single link whose link the route still uses, is deleted and the file saved.
void tmq_ud_avoid_ApplyToPlan(const TmqRouteStore* route, const TmqRouteRequest& request, int32_t first_pending);
// The map's drawing of the avoided roads: the marked entry when one is
// marked, else every entry with the mark bit, each link of its run handed to
// `line` as a run of map points (x, y pairs; 0 drawn). A null `line` only
// answers whether there is anything to draw (1) or not (0); else the number
// of runs drawn.
int32_t tmq_ud_avoid_Draw(int (*line)(void* context, const int32_t* xy, int32_t count), void* context);
// Flag 1 fills the fifteen slots; 0 changes nothing.
void tmq_ud_avoid_InstallApi(TmqAvoidRoadApi* table, int flag);
