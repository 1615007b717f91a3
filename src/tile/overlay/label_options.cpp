#include "tile/overlay/label_options.h"

#include <new>

#include "tile/style/style_lookup.h"

namespace {

constexpr int32_t kSizeShift = 6;       // bits 6-11
constexpr uint32_t kSizeMask = 0x3Fu << kSizeShift;
constexpr int32_t kPixelShift = 12;     // bits 12-21
constexpr uint32_t kPixelMask = 0x3FFu << kPixelShift;
constexpr int kThreeDShift = 6;         // view flags bits 6-9

int ResetPool(TmqLabelOptions* o) {
  if (o->requestRedraw != nullptr) o->requestRedraw(o->user);
  if (o->resetPool == nullptr) return -1;
  return o->resetPool(o->user, kLabelPoolBytes) == 0 ? 0 : -1;
}

}  // namespace

int tmq_tile_SetLabelOption(TmqLabelOptions* o, int32_t code, intptr_t value) {
  if (o == nullptr) return -1;
  const uint32_t bit0 = static_cast<uint32_t>(value) & 1u;
  switch (code) {
    case 1:
      o->option1 = static_cast<int32_t>(value);
      return 0;
    case 2:
    case 3:
    case 4:
    case 5: {
      const uint32_t mask = 1u << (code - 2);
      const uint32_t before = o->options;
      o->options = bit0 != 0 ? o->options | mask : o->options & ~mask;
      return before != o->options ? ResetPool(o) : 0;
    }
    case 6:
    case 7: {
      const uint32_t mask = 1u << (code == 6 ? 4 : 5);
      o->options = bit0 != 0 ? o->options | mask : o->options & ~mask;
      return 0;
    }
    case 8: {
      const int32_t v = static_cast<int32_t>(value);
      const int32_t px = o->scaleToPixels != nullptr ? o->scaleToPixels(o->user, v) : v;
      o->options = (o->options & ~(kSizeMask | kPixelMask)) | (static_cast<uint32_t>(v) << kSizeShift & kSizeMask) |
                   (static_cast<uint32_t>(px) << kPixelShift & kPixelMask);
      return 0;
    }
    case 9:
      return ResetPool(o);
    case 100:
      o->option100 = static_cast<int32_t>(value);
      return 0;
    default:
      if (code >= 101 && code <= 110) o->callbacks[code - 101] = reinterpret_cast<void*>(value);
      return 0;
  }
}

int tmq_tile_GetLabelOption(const TmqLabelOptions* o, int32_t code, int32_t* out) {
  if (o == nullptr || out == nullptr) return -1;
  if (code == 7) {
    *out = static_cast<int32_t>((o->options >> 5) & 1u);
    return 0;
  }
  if (code == 8) {
    *out = static_cast<int32_t>((o->options & kSizeMask) >> kSizeShift);
    return 0;
  }
  return -1;
}

int tmq_tile_InitLabelOptions(TmqLabelOptions* o) {
  if (o == nullptr) return -1;
  o->ready = 0;
  if (o->resetPool == nullptr) return kLabelNoMemory;
  if (o->resetPool(o->user, kLabelPoolBytes) != 0) return -1;
  o->options = (o->options & ~0x1Fu) | kLabelOptionDefaults;
  o->callbacks[110 - 101] = nullptr;
  o->ready = 1;
  return 0;
}

void tmq_tile_MakeLabelPoolKey(int32_t cell, const TmqTileView* view, TmqLabelPoolKey* key) {
  key->cell = cell;
  key->scale = view->scale;
  key->rotation = static_cast<int16_t>(view->rotation / 5 * 5);  // toward zero
  key->mode3d = static_cast<int16_t>((view->flags >> kThreeDShift) & 0xF);
}

int tmq_tile_OpenLabelPoolList(TmqLabelOptions* o, const TmqLabelPoolEntry* entry, int32_t list) {
  if (o == nullptr || entry == nullptr) return -1;
  o->poolEntry = entry;
  o->poolCursor = 0;
  o->poolList = static_cast<int8_t>(list);
  return 0;
}

int tmq_tile_NextLabelPoolRecord(TmqLabelOptions* o, const uint32_t** out) {
  if (o == nullptr || out == nullptr || o->poolEntry == nullptr || o->poolList < 0 || o->poolList > 2) return -1;
  const int list = o->poolList;
  if (o->poolCursor >= o->poolEntry->counts[list] || o->poolEntry->lists[list] == nullptr) return -1;
  *out = &o->poolEntry->lists[list][o->poolCursor++];
  return 0;
}

int tmq_tile_PrepareLabelWork(TmqLabelOptions* o, int32_t cell, uint8_t* buffer, int32_t bufferSize) {
  if (o == nullptr) return -1;
  o->workOwner = cell;
  if (o->workBuffer == nullptr) {
    if (buffer != nullptr && bufferSize >= kLabelWorkBytes) {
      o->workBuffer = buffer;
      o->workOwned = false;
    } else {
      o->workBuffer = new (std::nothrow) uint8_t[kLabelWorkBytes];
      if (o->workBuffer == nullptr) return kLabelNoMemory;
      o->workOwned = true;
    }
    uint8_t* at = o->workBuffer;
    for (int i = 0; i < 4; ++i) {
      o->workAreas[i] = at;
      at += kLabelWorkAreas[i];
    }
  }
  for (int16_t& c : o->workCounters) c = 0;
  return 0;
}

void tmq_tile_ReleaseLabelWork(TmqLabelOptions* o, const uint8_t* callerBuffer) {
  if (o == nullptr || o->workBuffer == nullptr) return;
  if (o->workOwned && o->workBuffer != callerBuffer) delete[] o->workBuffer;
  o->workBuffer = nullptr;
  o->workOwned = false;
  for (uint8_t*& a : o->workAreas) a = nullptr;
}

const TmqTextStyle* tmq_tile_GetLabelTextStyle(const TmqStyleTables* t, const TmqTileView* view, int32_t classCode,
                                               bool softwareWindow) {
  if (t == nullptr || view == nullptr) return nullptr;
  const TmqLabelRule* rule =
      tmq_tile_FindLabelRule(t, view->ruleRow12, static_cast<uint32_t>(classCode), view->scaleStep, 0);
  if (rule == nullptr) return tmq_tile_GetTextStyle(t, 0);
  const bool perspective = view->Kind() == kViewKindPerspective && softwareWindow;
  return tmq_tile_GetTextStyle(t, perspective ? rule->perspectiveTextStyle : rule->textStyle);
}

int32_t tmq_tile_GetLabelFont(const TmqStyleTables* t, const TmqTileView* view, bool isRoadNumber, int32_t classCode,
                              bool softwareWindow, int32_t* outPixels, uint32_t* outColour) {
  const TmqTextStyle* s =
      tmq_tile_GetLabelTextStyle(t, view, isRoadNumber ? classCode + 1000000 : classCode, softwareWindow);
  if (s == nullptr) return -1;
  if (outPixels != nullptr) *outPixels = tmq_tile_GetFontSize(t, s->size);
  if (outColour != nullptr) *outColour = tmq_tile_GetColour(s->colour, t);
  return s->size;
}
