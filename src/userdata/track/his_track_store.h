// The history track store: up to a configured number of finished tracks, each
// a named polyline of at most 1,000 map points, and the track being recorded.
// Kept in "HisTrackParams.qvd" of the user-data folder, written whenever it
// changes; reached through TmqHisTrackApi (registry id 8).
#pragma once

#include <cstddef>
#include <cstdint>

#include "userdata/store/store_framework.h"
#include "util/byte_io.h"

struct TmqCreateParams;
struct TmqHisTrackApi;

// ---- one track: the same layout in memory and in the file ----
inline constexpr int kHisTrackNameUnits = 20;  // at most 19 units of text and the terminator
inline constexpr int kHisTrackMaxPoints = 1000;
inline constexpr size_t kHisTrackName = 0;
inline constexpr size_t kHisTrackFlags = 40;
inline constexpr size_t kHisTrackCount = 42;
inline constexpr size_t kHisTrackPoints = 44;
inline constexpr size_t kHisTrackPointSize = 8;
inline constexpr size_t kHisTrackCloudId = 8044;
inline constexpr size_t kHisTrackStamp = 8048;
inline constexpr size_t kHisTrackChange = 8064;
inline constexpr size_t kHisTrackRecordSize = 8068;
inline constexpr size_t kHisTrackRecordSizeV0 = 8064;  // version 1/0: no change number

enum : uint16_t {
  kHisTrackChanged = 0x2000,    // changed since the last export
  kHisTrackRecording = 0x4000,  // on the track being recorded
  kHisTrackShown = 0x8000,      // drawn on the map
  kHisTrackVisibleFlags = kHisTrackRecording | kHisTrackShown,
};

struct TmqHisTrackPoint {
  int32_t x, y;
};
struct TmqHisTrack {
  char16_t name[kHisTrackNameUnits];
  uint16_t flags;
  uint16_t count;
  TmqHisTrackPoint points[kHisTrackMaxPoints];
  uint32_t cloudId;
  uint8_t stamp[kUdTimeTextSize];
  uint32_t changeNumber;
};
static_assert(sizeof(TmqHisTrack) == kHisTrackRecordSize, "TmqHisTrack is one file record");

// Decodes a record of `size` bytes (8068, or 8064 for version 1/0, which is
// given change number 1); false when the bytes are short. Encodes 8068 bytes.
bool tmq_ud_track_DecodeRecord(const uint8_t* bytes, size_t size, size_t recordSize, TmqHisTrack* out);
void tmq_ud_track_EncodeRecord(const TmqHisTrack& track, uint8_t* out);

// What callers read and change of a track. flagsAndCount: flags in the low
// half (only 0x4000 and 0x8000 are read and written), the point count in the
// high half. `points` lies inside the store and is valid until it next changes.
struct TmqHisTrackInfo {
  char16_t name[kHisTrackNameUnits];
  uint32_t flagsAndCount;
  const TmqHisTrackPoint* points;
  uint32_t cloudId;
};
inline uint16_t tmq_ud_track_InfoCount(const TmqHisTrackInfo& i) {
  return static_cast<uint16_t>(i.flagsAndCount >> 16);
}
inline uint16_t tmq_ud_track_InfoFlags(const TmqHisTrackInfo& i) { return static_cast<uint16_t>(i.flagsAndCount); }

// ---- the file "HisTrackParams.qvd" ----
inline constexpr const char* kHisTrackFileName = "HisTrackParams.qvd";
// Three block descriptors of 28 bytes in the header's kind fields.
inline constexpr size_t kHisTrackRecordingBlock = 96;
inline constexpr size_t kHisTrackDeletionBlock = 124;
inline constexpr size_t kHisTrackTrackBlock = 152;
inline constexpr size_t kHisTrackBlockCount = 0;     // uint16 entries (0 for the recording block)
inline constexpr size_t kHisTrackBlockCapacity = 2;  // uint16
inline constexpr size_t kHisTrackBlockOffset = 4;    // uint32 file offset
inline constexpr size_t kHisTrackBlockSize = 8;      // uint32 bytes reserved
inline constexpr size_t kHisTrackBlockDigest = 12;   // MD5 of the meaningful part
inline constexpr size_t kHisTrackHeaderLength = 180;
inline constexpr uint32_t kHisTrackRecordingOffset = 180;
inline constexpr uint32_t kHisTrackDeletionOffset = kHisTrackRecordingOffset + kHisTrackRecordSize;  // 8248
inline uint32_t tmq_ud_track_TrackBlockOffset(int capacity) {
  return kHisTrackDeletionOffset + 4u * static_cast<uint32_t>(capacity);
}

// ---- the store state ----
using TmqHisTrackFullFn = int (*)(char16_t* name, int units);

struct TmqHisTrackState {
  int16_t count = 0;
  int16_t capacity = 0;
  int16_t selected = -1;
  bool recordingDirty = false;
  bool deletionsDirty = false;
  // Which finished tracks the next write puts into the file (first ==
  // capacity: all of them); headerPending: the header alone (a shorter list).
  TmqUdDirtyRange dirty;
  bool headerPending = false;
  uint16_t minPointDistance = 50;
  TmqUdDeletedIds deletions;  // cloud identifiers of finished tracks removed since the last export
  uint32_t lastDeviationWarning = 0;
  TmqHisTrack* tracks = nullptr;
  TmqHisTrack* recording = nullptr;
  TmqHisTrack* scratch = nullptr;
  TmqHisTrackFullFn trackFull = nullptr;
  // The open import file (a track file of another origin) and where its
  // tracks lie; all zero when none is open.
  TmqUdFile* importFile = nullptr;
  int16_t importCount = 0;
  int16_t importRecordSize = 0;
  uint32_t importOffset = 0;
  TmqUdStoreSync sync;
};

// What the store uses of its neighbours; null entries are absent services.
// The engine fills them when it creates the stores.
struct TmqHisTrackNeighbours {
  void (*requestRedraw)();              // the map draws the tracks again
  void (*resetFollowing)();             // route following starts over (a track is selected or released)
  void (*setNoticeOptions)(int value);  // the voice module's zone- and camera-notice options
  // The plan's start point; false when the plan has none.
  bool (*planStart)(int32_t* x, int32_t* y);
  // The time of the last GPS input record; false when there is none.
  bool (*gpsTime)(int* year, int* month, int* day, int* hour, int* minute, int* second);
  uint32_t (*tickCount)();                                         // milliseconds
  int (*voiceCanPlay)(int kind, int sameKind);                     // non-zero: a prompt of the kind may be spoken now
  void (*voiceEnqueue)(uint16_t word0, uint16_t word1, int kind);  // one phrase code
};
TmqHisTrackNeighbours* tmq_ud_track_Neighbours();
void tmq_ud_track_ResetNeighbours();

// ---- the store for the core ----
TmqHisTrackState* tmq_ud_track_GetState();
// With a null block: the bytes the store needs for the creation parameters'
// capacity (0 when it is 0 or less). With a zeroed block of that size: divides
// it and sets up the state and its sync job; answers the size.
uint32_t tmq_ud_track_SetupList(TmqHisTrackState* state, void* block, const TmqCreateParams* params);
// Takes the job off the core and forgets the block (the core frees it).
void tmq_ud_track_Release(TmqHisTrackState* state);

// How loading the file went.
enum TmqHisTrackLoad : int {
  kHisTrackLoaded = 0,  // the file was read as it stands
  kHisTrackNoStore,     // the store is not set up
  kHisTrackCreated,     // no file: the empty store was written
  kHisTrackRewritten,   // an older version was read and rewritten in the current form
  kHisTrackConverted,   // an older file form was converted: the old file kept as ".bad", the store written
  kHisTrackRefused,     // not a store file: kept aside as ".bad", the empty store written
  kHisTrackDamaged,     // a block was short or failed its digest: the file kept aside as ".bad",
                        // what did check was kept and written back
};
TmqHisTrackLoad tmq_ud_track_Load();
// Reads an older form of the file (the old header form, the parameters form)
// into the store: 1 and the number of finished tracks taken, or 0.
int tmq_ud_track_LoadOldForm(TmqUdFile* file, int* taken);
// Converts up to `capacity` 8044-byte tracks of the older forms into `out`;
// the number converted.
inline constexpr size_t kHisTrackOldRecordSize = 8044;
int tmq_ud_track_ConvertOldTracks(ByteSpan tracks, uint32_t number, TmqHisTrack* out, int capacity);
// Writes what is pending of the store's own data; 0 (also when nothing was
// pending), 33, 34, 35 or 201. Bytes 64 to 95 of the written header go to
// headerOut when given.
int tmq_ud_track_WriteFile(TmqHisTrackState* state, uint8_t* headerOut);
// Writes a whole track file at a full path: the store's recording and
// deletions with `count` finished tracks laid out for `capacity`; the
// store's pending marks stay as they are. 0, 33, 34, 35 or 201.
int tmq_ud_track_WriteFileAt(const char* path, const TmqHisTrack* finished, int count, int capacity);
// The dirty range: -3 everything, -2 the header when nothing is pending,
// -1 clean, else k tracks from index.
void tmq_ud_track_MarkDirty(TmqHisTrackState* state, int index, int k);

// ---- operations (unlocked; the table's slots take the user-data lock) ----
void tmq_ud_track_SetTrackFullCallback(TmqHisTrackFullFn callback);
int tmq_ud_track_StartRecording();
int tmq_ud_track_AddPoint(const TmqHisTrackPoint* position);
int tmq_ud_track_FinishTrack(const char16_t* name);
int tmq_ud_track_Delete(int16_t index);
int tmq_ud_track_GetCount();
int tmq_ud_track_FindByName(const char16_t* name);
int tmq_ud_track_GetInfo(int16_t index, TmqHisTrackInfo* info);
int tmq_ud_track_SetInfo(int16_t index, const TmqHisTrackInfo* info);
int tmq_ud_track_Save();
int tmq_ud_track_Select(int16_t index);
int tmq_ud_track_ClearSelection();
int tmq_ud_track_Reset();
int tmq_ud_track_Clear();
int tmq_ud_track_RestoreBackup();
int tmq_ud_track_FindById(uint32_t cloudId);
int tmq_ud_track_AddTrack(const TmqHisTrackInfo* info);
int tmq_ud_track_SetMinPointDistance(uint16_t metres);

// ---- exchange: import files, copies, the compact image, the cloud-sync hooks ----
// Opens a track file of another origin for import (an older form is first
// rewritten at its path in the current form); a null path closes it.
int tmq_ud_track_CheckFile(const char* path);
int tmq_ud_track_GetImportCount();
int tmq_ud_track_ReadImportName(int16_t index, char16_t* buffer, int units);
int tmq_ud_track_ImportTrack(int16_t index);
int tmq_ud_track_SaveAs(const char* path);
int tmq_ud_track_LoadFromBuffer(const uint8_t* image, uint32_t size);
int tmq_ud_track_GetFileSize();
int tmq_ud_track_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crc);
int tmq_ud_track_GetSyncStamp(uint32_t* out);
// Flag 1: the largest export image; flag 0: 180 + 4 x capacity + 8068 x count.
uint32_t tmq_ud_track_GetExportSize(int flag);
int tmq_ud_track_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size);
int tmq_ud_track_SetSyncState(int flag);
int tmq_ud_track_ImportMerge(const void* data, int32_t size);
const TmqUdStoreOps* tmq_ud_track_SyncOps();

// Readers for a caller that holds the user-data lock (the map drawing).
int tmq_ud_track_GetCurrentIndex(int noLock);
int tmq_ud_track_GetCountNoLock();
int tmq_ud_track_GetInfoNoLock(int16_t index, TmqHisTrackInfo* info);

// ---- recording along the drive ----
// A matched position of the location update: appended to the recording
// (thinned by the minimum distance), the file written every 128 points, a
// full track stored and a new one started. Takes the user-data lock.
void tmq_ud_track_Record(const TmqHisTrackPoint* position);
// While a track is selected: a spoken warning when the vehicle has left it,
// at most once a minute. Called with the user-data lock held.
void tmq_ud_track_CheckDeviation(const TmqHisTrackPoint* position);
// 1 when the position lies near a point of the track.
int tmq_ud_track_IsNearTrack(const TmqHisTrack* track, const TmqHisTrackPoint* position);
