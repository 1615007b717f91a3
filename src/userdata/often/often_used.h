// The store of frequently used places: a fixed row of places (home, office
// and further places), one per slot, in "OffenUsedParams.qvd". A place is set
// (it has a position) or unset (it shows only its slot's title). The store is
// synchronised with the cloud service through its own job; the slot number
// is a place's key.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqOftenUsedApi;

inline constexpr const char* kOftenUsedFileName = "OffenUsedParams.qvd";
inline constexpr uint32_t kOftenUsedHeaderLength = 128;
inline constexpr size_t kOftenUsedItemSize = 116;
inline constexpr size_t kOftenUsedOldItemSize = 112;  // version 1/0: no change number
inline constexpr size_t kOftenUsedCallerSize = 92;    // what callers hand in and receive
inline constexpr size_t kOftenUsedAddressBookSize = 88;
inline constexpr int kOftenUsedTextUnits = 20;

// Fields of one place (TmqOftenUsedItem), little-endian.
namespace often_item {
inline constexpr size_t kX = 0;              // int32
inline constexpr size_t kY = 4;              // int32
inline constexpr size_t kName = 8;           // 20 UTF-16 units
inline constexpr size_t kTitle = 48;         // 20 UTF-16 units
inline constexpr size_t kFlags = 88;         // uint32
inline constexpr size_t kNumber = 92;        // uint32, slot + 1
inline constexpr size_t kModified = 96;      // 16-byte time text
inline constexpr size_t kChangeStamp = 112;  // uint32
inline constexpr uint32_t kChanged = 1u << 0;
inline constexpr uint32_t kUnset = 1u << 1;
}  // namespace often_item

// Fields of a place of an older address-book file.
namespace often_old_item {
inline constexpr size_t kX = 0;
inline constexpr size_t kY = 4;
inline constexpr size_t kName = 8;
inline constexpr size_t kTitle = 48;
}  // namespace often_old_item

// Engine creation: lays the store out (capacity 0: no store) and loads it.
void tmq_ud_often_Setup(int16_t capacity);
void tmq_ud_often_Load();
void tmq_ud_often_Release();

int32_t tmq_ud_often_GetCount();
int32_t tmq_ud_often_BuildView();
int32_t tmq_ud_often_GetItem(int32_t index, uint8_t* out);
int32_t tmq_ud_often_SetItem(int32_t index, const uint8_t* in);
int32_t tmq_ud_often_Swap(int32_t a, int32_t b);
int32_t tmq_ud_often_Delete(int32_t index);
int32_t tmq_ud_often_WriteFile();
int32_t tmq_ud_often_LoadFromBuffer(const uint8_t* image, int32_t length);
int32_t tmq_ud_often_GetFileSize();
int32_t tmq_ud_often_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crc);
int32_t tmq_ud_often_Reset();
int32_t tmq_ud_often_Clear();
int32_t tmq_ud_often_RestoreBackup();
int32_t tmq_ud_often_GetSyncStamp(uint32_t* out);
uint32_t tmq_ud_often_GetExportSize();
int32_t tmq_ud_often_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size);
int32_t tmq_ud_often_SetSyncState(int32_t success);
int32_t tmq_ud_often_ImportMerge(const void* data, int32_t length);
int16_t tmq_ud_often_NumberToIndex(int32_t number);
// The drawn places that a screen point (x, y) touches, in drawing order, at
// most `room`: slot indexes and rectangles (left, top, right, bottom) into the
// arrays given. -1 without a point, -2 before the drawn lists exist.
int32_t tmq_ud_often_HitTest(const int32_t* point, int32_t* indexes, int32_t* rectangles, int32_t room);
// Draws the set places on the map: the drawn list is restarted, and every set
// place inside the map rectangle (bounds included) is handed to `draw`, which
// puts its icon on the screen and answers 1 with the icon's screen rectangle
// (left, top, right, bottom) when it drew it; those places become the drawn
// list that HitTest reads. The number drawn.
using TmqOftenPlaceFn = int (*)(void* context, int32_t x, int32_t y, int32_t rect[4]);
int32_t tmq_ud_often_DrawOnMap(const int32_t mapRect[4], TmqOftenPlaceFn draw, void* context);

// The places an older address-book file carried (88 bytes each); taken only
// when the store's own file was not read.
void tmq_ud_often_ImportOld(const uint8_t* places, int32_t count);
int32_t tmq_ud_often_GetOldRecordSize();

// Every slot takes the user-data lock.
void tmq_ud_often_InstallApi(TmqOftenUsedApi* table);
