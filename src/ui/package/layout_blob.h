// The layout blob of one page: page header, 108-byte layer records and per
// layer a run of control records whose size depends on the control type.
// Blobs come from UI packages on the card: every reader here takes the blob's
// size and stays inside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmq_blob {

// Page header.
constexpr int32_t kPageId = 116;
constexpr int32_t kPageName = 120;
constexpr int32_t kPageNameSize = 32;
constexpr int32_t kDesignWidth = 152;
constexpr int32_t kDesignHeight = 154;
constexpr int32_t kFirstLayer = 216;
constexpr int32_t kLayerCount = 220;
constexpr int32_t kWidgetCount = 232;
constexpr int32_t kExtraOffset = 240;
constexpr int32_t kExtraLength = 244;
constexpr int32_t kHeaderSize = 248;

// Layer record: the control record header (type 14), then these.
constexpr int32_t kLayerRecordSize = 108;
constexpr int32_t kLayerId = 96;
constexpr int32_t kLayerFirstRecord = 100;
constexpr int32_t kLayerRecordCount = 104;

constexpr uint32_t kMaxLayers = 255;  // the page keeps the low 8 bits of the count

// The 32-bit item counts of the variable records that carry their items.
constexpr int32_t kListItemCount = 960;   // list box and run-time list
constexpr int32_t kStripItemCount = 96;   // item strip

}  // namespace tmq_blob

// The size of the control record at offset `at` of the blob, by its type id:
// 0 for a type without a record of its own, a record that does not fit in the
// blob, or one whose stated item count does not fit.
uint32_t tmq_ui_LayoutRecordSize(const uint8_t* blob, size_t size, size_t at);

// The number of layers of a blob (low 8 bits of its count), 0 when its header
// does not fit.
uint32_t tmq_ui_LayoutLayerCount(const uint8_t* blob, size_t size);
// Offset of layer i's record, or -1 when it does not lie in the blob.
int64_t tmq_ui_LayoutLayerAt(const uint8_t* blob, size_t size, uint32_t layer);

// 0 when the page header, every layer record and every control record of every
// layer's run lie in the blob, and the extra-data block too; -1 otherwise.
int32_t tmq_ui_CheckLayoutBlob(const uint8_t* blob, size_t size);

// Whether a run of count control records from offset `first` holds one named
// `name` (compared over 32 characters); 0/1. A record that has no size of its
// own, or leaves the blob, ends the run.
int32_t tmq_ui_FindLayoutRecord(const uint8_t* blob, size_t size, size_t first, uint32_t count, const char* name);
// Searches every layer's run, in layer order; 0/1.
int32_t tmq_ui_LayoutHasControl(const uint8_t* blob, size_t size, const char* name);
// 1 when the first layer has a record and its first record is a blank area.
int32_t tmq_ui_IsOverlayLayout(const uint8_t* blob, size_t size);
