// The itinerary store: the user's saved itineraries in six kinds, one file
// per kind, each synchronised with the cloud service through its own job.
// It exists in the user-data catalogue mode only. Records have varying
// lengths and are kept in a record-table body: a deletion list of cloud
// identifiers, an index of {offset, size, CRC-32} entries, then the records.
// Indexes count from the newest record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "userdata/itinerary/itinerary_records.h"

struct TmqItineraryApi;

inline constexpr int kItineraryKinds = 6;
inline constexpr uint32_t kItineraryHeaderLength = 156;
// Records longer than the read window of the smallest size class are refused.
inline constexpr size_t kItineraryMaxRecord = 6 * 1604;

namespace itinerary_file {
inline constexpr size_t kDeletedCount = 100;
inline constexpr size_t kDeletedRoom = 102;
inline constexpr size_t kDeletedOffset = 104;
inline constexpr size_t kDeletedSize = 108;
inline constexpr size_t kDeletedDigest = 112;
inline constexpr size_t kRecordCount = 128;
inline constexpr size_t kRecordRoom = 130;
inline constexpr size_t kIndexOffset = 132;
inline constexpr size_t kIndexSize = 136;
inline constexpr size_t kIndexDigest = 140;
}  // namespace itinerary_file

// The file of a kind.
const char* tmq_ud_it_FileName(int kind);

// Sets the kinds up (capacity 0: no such kind) and makes kind 0 current.
void tmq_ud_it_Setup(const int16_t capacities[kItineraryKinds]);
void tmq_ud_it_Load();
void tmq_ud_it_Release();

int32_t tmq_ud_it_FindByName(const char16_t* name);
int32_t tmq_ud_it_Add(const TmqItinerary* record);
int32_t tmq_ud_it_GetCount();
int32_t tmq_ud_it_Get(int32_t index, TmqItinerary* record);
int32_t tmq_ud_it_Update(int32_t index, const TmqItinerary* record);
int32_t tmq_ud_it_Delete(int32_t index);
int32_t tmq_ud_it_FindByCloudId(uint32_t id);
int32_t tmq_ud_it_CloseFile();
int32_t tmq_ud_it_Flush();
int32_t tmq_ud_it_SelectKind(int32_t kind);
int32_t tmq_ud_it_GetKind();
int32_t tmq_ud_it_GetSyncStamp(uint32_t* out);
uint32_t tmq_ud_it_GetExportSize();
int32_t tmq_ud_it_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size);
int32_t tmq_ud_it_SetSyncState(int32_t success);
int32_t tmq_ud_it_ImportMerge(const void* data, int32_t length);
int32_t tmq_ud_it_GetRecordBufferSize(int32_t index);
int32_t tmq_ud_it_GetInPlace(int32_t index, TmqItinerary** out, uint8_t* buffer, int32_t size);
int32_t tmq_ud_it_Clear();
int32_t tmq_ud_it_Reload();

// Every slot takes the user-data lock, whatever the flag.
void tmq_ud_it_InstallApi(TmqItineraryApi* table);
