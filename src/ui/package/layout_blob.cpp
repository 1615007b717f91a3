// Walking a layout blob: record sizes by type, layer records, the runs of
// control records and lookups by name.
#include "ui/package/layout_blob.h"

#include <cstring>

#include "ui/model/layout_record.h"
#include "ui/model/ui_types.h"
#include "util/byte_io.h"

namespace {

// Fixed record sizes by type id; 0 for types without a record of their own.
// Types with a variable part are handled in record_size.
constexpr uint32_t kFixedSize[31] = {
    0,     // 0
    224,   // 1 button
    460,   // 2 radio button
    456,   // 3 check box
    148,   // 4 label
    148,   // 5 edit box
    372,   // 6
    1660,  // 7
    128,   // 8 image box
    0,     // 9: variable
    0,     // 10 list box: variable
    228,   // 11 progress bar
    852,   // 12 item view
    108,   // 13
    0,     // 14 layer: no record in a run
    100,   // 15
    0,     // 16: variable
    96,    // 17
    0,     // 18: variable
    1568,  // 19 dialog box
    0,     // 20 page
    96,    // 21 blank area
    0,     // 22
    96,    // 23 owner-drawn area
    428,   // 24 slider
    260,   // 25 label variant
    0,     // 26 item strip: variable
    0,     // 27 state button
    0,     // 28 text scroller
    236,   // 29 image label
    0,     // 30 run-time list: variable
};

// Records with a variable part: base + step x m, m read at countAt (16- or
// 32-bit) of the record.
struct VariableRecord {
  uint32_t type;
  uint32_t base;
  uint32_t step;
  int32_t countAt;
  bool wide;
};
constexpr VariableRecord kVariable[] = {
    {9, 100, 32, 98, false},
    {TMQ_CTL_LIST_BOX, 964, 324, tmq_blob::kListItemCount, true},
    {16, 952, 232, 950, false},
    {18, 8, 96, 96, true},
    {TMQ_CTL_ITEM_STRIP, 100, 32, tmq_blob::kStripItemCount, true},
    {TMQ_CTL_RUN_LIST, 964, 324, tmq_blob::kListItemCount, true},
};

// 0 when the count field is not in the blob.
uint64_t variable_size(const ByteSpan& blob, size_t at, const VariableRecord& v) {
  const int64_t field = static_cast<int64_t>(at) + v.countAt;
  if (!blob.has(field, v.wide ? 4 : 2)) return 0;
  const uint64_t m = v.wide ? blob.u32(field) : blob.u16(field);
  return v.base + uint64_t{v.step} * m;
}

}  // namespace

uint32_t tmq_ui_LayoutRecordSize(const uint8_t* data, size_t size, size_t at) {
  const ByteSpan blob(data, size);
  if (!blob.has(static_cast<int64_t>(at), tmq_layout::kHeaderSize)) return 0;
  const uint32_t type = blob.u32(static_cast<int64_t>(at) + tmq_layout::kTypeWord) & TMQ_UI_TYPE_ID_MASK;
  uint64_t n = type < 31 ? kFixedSize[type] : 0;
  for (const VariableRecord& v : kVariable)
    if (v.type == type) n = variable_size(blob, at, v);
  if (n == 0 || n > UINT32_MAX || !blob.has(static_cast<int64_t>(at), static_cast<int64_t>(n))) return 0;
  return static_cast<uint32_t>(n);
}

uint32_t tmq_ui_LayoutLayerCount(const uint8_t* data, size_t size) {
  const ByteSpan blob(data, size);
  if (!blob.has(0, tmq_blob::kHeaderSize)) return 0;
  return blob.u32(tmq_blob::kLayerCount) & tmq_blob::kMaxLayers;
}

int64_t tmq_ui_LayoutLayerAt(const uint8_t* data, size_t size, uint32_t layer) {
  const ByteSpan blob(data, size);
  if (layer >= tmq_ui_LayoutLayerCount(data, size)) return -1;
  const int64_t at = int64_t{blob.u32(tmq_blob::kFirstLayer)} + int64_t{layer} * tmq_blob::kLayerRecordSize;
  return blob.has(at, tmq_blob::kLayerRecordSize) ? at : -1;
}

namespace {

// Calls visit(offset) for each record of layer i's run while it returns false
// and the records lie in the blob; true when every record of the run was
// visited.
template <typename Visit>
bool walk_run(const ByteSpan& blob, size_t first, uint32_t count, Visit visit) {
  size_t at = first;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t n = tmq_ui_LayoutRecordSize(blob.data, blob.size, at);
    if (n == 0) return false;
    if (visit(at)) return true;
    at += n;
  }
  return true;
}

bool layer_run(const ByteSpan& blob, uint32_t layer, size_t* first, uint32_t* count) {
  const int64_t at = tmq_ui_LayoutLayerAt(blob.data, blob.size, layer);
  if (at < 0) return false;
  *first = blob.u32(at + tmq_blob::kLayerFirstRecord);
  *count = blob.u32(at + tmq_blob::kLayerRecordCount);
  return true;
}

}  // namespace

int32_t tmq_ui_CheckLayoutBlob(const uint8_t* data, size_t size) {
  const ByteSpan blob(data, size);
  if (!blob.has(0, tmq_blob::kHeaderSize)) return -1;
  if (!blob.has(blob.u32(tmq_blob::kExtraOffset), blob.u32(tmq_blob::kExtraLength))) return -1;
  const uint32_t layers = tmq_ui_LayoutLayerCount(data, size);
  for (uint32_t i = 0; i < layers; ++i) {
    size_t first = 0;
    uint32_t count = 0;
    if (!layer_run(blob, i, &first, &count)) return -1;
    if (!walk_run(blob, first, count, [](size_t) { return false; })) return -1;
  }
  return 0;
}

int32_t tmq_ui_FindLayoutRecord(const uint8_t* data, size_t size, size_t first, uint32_t count, const char* name) {
  if (name == nullptr) return 0;
  const ByteSpan blob(data, size);
  bool found = false;
  walk_run(blob, first, count, [&](size_t at) {
    found =
        std::strncmp(reinterpret_cast<const char*>(data + at + tmq_layout::kName), name, tmq_layout::kNameSize) == 0;
    return found;
  });
  return found ? 1 : 0;
}

int32_t tmq_ui_LayoutHasControl(const uint8_t* data, size_t size, const char* name) {
  const ByteSpan blob(data, size);
  const uint32_t layers = tmq_ui_LayoutLayerCount(data, size);
  for (uint32_t i = 0; i < layers; ++i) {
    size_t first = 0;
    uint32_t count = 0;
    if (layer_run(blob, i, &first, &count) && tmq_ui_FindLayoutRecord(data, size, first, count, name) != 0) return 1;
  }
  return 0;
}

int32_t tmq_ui_IsOverlayLayout(const uint8_t* data, size_t size) {
  const ByteSpan blob(data, size);
  size_t first = 0;
  uint32_t count = 0;
  if (!layer_run(blob, 0, &first, &count) || count == 0) return 0;
  if (!blob.has(static_cast<int64_t>(first), tmq_layout::kHeaderSize)) return 0;
  const uint32_t type = blob.u32(static_cast<int64_t>(first) + tmq_layout::kTypeWord) & TMQ_UI_TYPE_ID_MASK;
  return type == TMQ_CTL_BLANK_AREA ? 1 : 0;
}
