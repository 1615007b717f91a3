// The route-scheme store: saved plans (name, start, destination, two point
// lists, a kind and two values), newest first, in "RPRouteSchemeParams.qvd".
// The store imports the older "RPParams.qvd" when its own file is missing,
// offers an export image and merges such an image by cloud identifier and
// time stamp, keeping the identifiers of deleted schemes for that merge.
//
// The store holds its schemes and points in memory and writes the whole file
// after each change (safely replaced: temporary file, fsync, rename).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "userdata/route/scheme_records.h"

inline constexpr const char* kSchemeFileName = "RPRouteSchemeParams.qvd";
inline constexpr const char* kSchemeOldFileName = "RPParams.qvd";
inline constexpr uint32_t kSchemeHeaderLength = 148;

// Header fields of the store's file and of its export image.
namespace scheme_file {
inline constexpr size_t kDeletedCount = 100;    // int16
inline constexpr size_t kDeletedRoom = 102;     // int16 (= capacity)
inline constexpr size_t kDeletedOffset = 104;   // uint32, 148
inline constexpr size_t kDeletedSize = 108;     // uint32, capacity x 4
inline constexpr size_t kDeletedDigest = 112;   // MD5 of count x 4 bytes
inline constexpr size_t kSchemeCount = 128;     // int16
inline constexpr size_t kSchemeCapacity = 130;  // int16
inline constexpr size_t kSchemeOffset = 132;    // uint32
inline constexpr size_t kSchemeSize = 136;      // uint32, capacity x 292
inline constexpr size_t kPointOffset = 140;     // uint32
inline constexpr size_t kPointCount = 144;      // uint32
}  // namespace scheme_file

// Sets the store up at engine creation (capacity 0: no store) and loads it.
void tmq_ud_rs_Setup(int16_t capacity);
int32_t tmq_ud_rs_Load();
void tmq_ud_rs_Release();
bool tmq_ud_rs_Active();

int32_t tmq_ud_rs_FindByName(const char16_t* name);
int32_t tmq_ud_rs_Add(const TmqRouteScheme* scheme);
int32_t tmq_ud_rs_GetCount();
int32_t tmq_ud_rs_Get(int32_t index, TmqRouteScheme* scheme);
int32_t tmq_ud_rs_Update(int32_t index, const TmqRouteScheme* scheme);
int32_t tmq_ud_rs_Delete(int32_t index);
int32_t tmq_ud_rs_Merge(const uint8_t* image, int32_t length);
int32_t tmq_ud_rs_GetExportSize();
int32_t tmq_ud_rs_Export(uint8_t* buffer, int32_t size, uint32_t* crc);
int32_t tmq_ud_rs_Clear();
int32_t tmq_ud_rs_Reload();
int32_t tmq_ud_rs_RestoreBackup();

// Fills a point's district code from its position when it has none.
void tmq_ud_rs_FillDistrict(TmqSchemePoint* point);

// Reads a scheme file or image (for the itinerary store, which takes the file
// over): 0 with its schemes (at most `room`; -1 no cap) and its deletion list;
// 40 when it is not a scheme file, 203 when its records fail their checks.
int32_t tmq_ud_rs_ReadSchemes(const uint8_t* bytes, size_t size, int32_t room, std::vector<TmqSchemeEntry>* schemes,
                              std::vector<uint32_t>* deleted);

// The deletion list (cloud identifiers of deleted schemes not yet exported).
int32_t tmq_ud_rs_DeletedCount();
