// Start-up defaults, host services and the small state operations of the renderer.
#include "tile/render/renderer_setup.h"

#include <cstdlib>
#include <cstring>

#include "tile/render/frame_context.h"
#include "tile/style/style_tables.h"
#include "tile/view/pens.h"
#include "tile/view/tile_grid.h"

namespace {

constexpr uint32_t kViewWordBit1 = 1u << 1;
constexpr int32_t kBuiltInClassPriority[28] = {2210, 2201, 2202, 2203, 2204, 2205, 2001, 2002, 2003, 2004,
                                               1807, 1801, 1802, 1803, 1804, 1805, 1806, 1601, 1602, 1603,
                                               1604, 1606, 1607, 1608, 1609, 1610, 1611, 1605};

void SetDisplayDefaults(TmqTileRenderer* r) {
  TmqTileDisplayFlags& d = r->display;
  d.labelFlags = (d.labelFlags & ~(0x3Fu << 24)) | (9u << 24);
  r->translucencyLevel = 128;
  d.optionWord = (d.optionWord & ~(0x7Fu << 23)) | (10u << 23);
  d.word4 = (d.word4 & ~(0xFu << 11)) | (3u << 8) | (0xFu << 15);
  d.word6 = 20001;
  for (float& w : d.weights) w = 3.0f;
  d.tail[0] = 4;
  d.tail[1] = 2;
  d.tail[2] = 50;
  d.tail[3] = 70;
}

bool ServicesComplete(const TmqTileHostServices& s) {
  const void* const* slots = reinterpret_cast<const void* const*>(&s);
  for (int i = 0; i < kHostServiceSlots; ++i) {
    if (slots[i] == nullptr) return false;
  }
  return true;
}

}  // namespace

void* tmq_tile_Alloc(TmqTileRenderer* r, size_t bytes) {
  void* p = r->hooks.allocate != nullptr ? r->hooks.allocate(r->hooks.host, bytes) : std::malloc(bytes);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

void tmq_tile_Free(TmqTileRenderer* r, void* block) {
  if (block == nullptr) return;
  if (r->hooks.release != nullptr) {
    r->hooks.release(r->hooks.host, block);
  } else {
    std::free(block);
  }
}

uint32_t tmq_tile_GetRecordSize() { return sizeof(TmqTileRenderer); }

int tmq_tile_InitDefaults(TmqTileRenderer* r) {
  if (r == nullptr) return kRenderNotReady;
  // Every size below is a divisor or an allocation size of the views and the text image.
  if (r->screenWidth <= 0 || r->screenHeight <= 0 || r->screenWidth > 0x7FFF || r->screenHeight > 0x7FFF) {
    return kRenderBadValue;
  }
  r->fieldOfView = 60;
  r->pitch = 60;
  if ((r->renderMode & 3u) == 2) {
    r->eyeDistance = 0;
    r->perspectiveFactor = 1.2f;
  } else {
    r->eyeDistance = 300;
    r->perspectiveFactor = 3.6f;
  }
  if (r->defaultScale < 1) r->defaultScale = kDefaultScale;
  if (r->dpiX <= 0) r->dpiX = kDefaultDpi;
  if (r->dpiY <= 0) r->dpiY = kDefaultDpi;
  if (r->classPriority == nullptr) {
    r->classPriority = kBuiltInClassPriority;
    r->classPriorityCount = 28;
  }
  r->pixelsPerMetre = (r->dpiX + r->dpiY) * 0.5 * 39.37008;
  r->styleScale = 1.0f;
  SetDisplayDefaults(r);
  r->redraw = 1;
  r->viewWord &= ~kViewWordBit1;
  tmq_tile_BuildPenTables(r);
  tmq_tile_InitDefaultTileGrid(r, 256);
  r->linkedIsMain = r->linkedWindow == r->mainWindow ? 4 : 0;
  r->scaleSteps2d = r->scaleSteps2dStore;
  r->scaleSteps3d = r->scaleSteps3dStore;
  r->flagWord &= ~(0xFu << kRendererDataCodeShift);
  const uint32_t bytes = static_cast<uint32_t>(r->screenWidth) * kTextImageBytesPerColumn + kLevelClassTableBytes;
  uint8_t* block = static_cast<uint8_t*>(tmq_tile_Alloc(r, bytes));
  if (block == nullptr) return kRenderFailed;
  r->textImage = block;
  r->textImageSize = bytes;
  r->levelClassTable = block + static_cast<size_t>(r->screenWidth) * kTextImageBytesPerColumn;
  r->ready = 1;
  r->flagWord |= kRendererLabelRequest;
  return kRenderOk;
}

void tmq_tile_FreeRenderer(TmqTileRenderer* r) {
  if (r == nullptr) return;
  if ((r->flagWord & kRendererHostServices) != 0 && r->serviceLock != nullptr) {
    r->services.deleteLock(r->serviceLock);
    r->serviceLock = nullptr;
  }
  tmq_tile_DeleteLocks(r);
  tmq_tile_Free(r, r->textImage);
  r->textImage = nullptr;
  r->levelClassTable = nullptr;
  r->textImageSize = 0;
  r->ready = 0;
}

int tmq_tile_SetHostDrawHooks(TmqTileRenderer* r, void (*before)(int32_t, void*, int32_t),
                              void (*after)(int32_t, void*, int32_t)) {
  if (r == nullptr) return kRenderNotReady;
  r->beforeDraw = before;
  r->afterDraw = after;
  return kRenderOk;
}

int tmq_tile_SetHostCallbackA(TmqTileRenderer* r, void* callback) {
  if (r == nullptr) return kRenderNotReady;
  if (callback == nullptr) return kRenderFailed;
  r->callbackA = callback;
  return kRenderOk;
}

int tmq_tile_SetHostCallbackB(TmqTileRenderer* r, void* callback) {
  if (r == nullptr) return kRenderNotReady;
  if (callback == nullptr) return kRenderFailed;
  r->callbackB = callback;
  return kRenderOk;
}

int tmq_tile_SetHostCallbackC(TmqTileRenderer* r, void* callback) {
  if (r == nullptr) return kRenderNotReady;
  if (callback == nullptr) return kRenderFailed;
  r->callbackC = callback;
  return kRenderOk;
}

int tmq_tile_SetHostDrawOps(TmqTileRenderer* r, void* imageDecoder, void* tileDecoder, void* valueCallback,
                            void* rasterTileSource) {
  if (r == nullptr) return kRenderNotReady;
  r->valueCallback = valueCallback;
  r->imageDecoder = imageDecoder;
  r->tileDecoder = tileDecoder;
  r->rasterTileSource = rasterTileSource;
  return kRenderOk;
}

int tmq_tile_SetHostValues(TmqTileRenderer* r, void* const callbacks[4]) {
  if (r == nullptr || callbacks == nullptr) return kRenderNotReady;
  for (int i = 0; i < 4; ++i) r->hostValues[i] = callbacks[i];
  return kRenderOk;
}

int tmq_tile_SetHostServices(TmqTileRenderer* r, const TmqTileHostServices* table) {
  if (r == nullptr || table == nullptr) return kRenderNotReady;
  r->services = *table;
  if (!ServicesComplete(r->services)) {
    r->flagWord &= ~kRendererHostServices;
    return kRenderOk;
  }
  r->flagWord |= kRendererHostServices;
  if (r->serviceLock == nullptr) r->serviceLock = r->services.createLock();
  return kRenderOk;
}

int tmq_tile_SetLayerDrawOps(TmqTileRenderer* r, const TmqTileLayerDrawOps* table) {
  if (r == nullptr || table == nullptr) return kRenderNotReady;
  r->layerOps = *table;
  bool complete = true;
  for (void* slot : r->layerOps.slots) complete = complete && slot != nullptr;
  if (complete) {
    r->flagWord |= kRendererRoadServices;
  } else {
    r->flagWord &= ~kRendererRoadServices;
  }
  return kRenderOk;
}

int tmq_tile_CreateLocks(TmqTileRenderer* r, uint32_t flags) {
  if (r == nullptr) return kRenderNotReady;
  if ((r->flagWord & kRendererHostServices) == 0) return kRenderNoServices;
  if ((flags & 1u) != 0 && r->lock1 == nullptr) {
    r->lock1 = r->services.createLock();
    if (r->lock1 == nullptr) return kRenderFailed;
  }
  if ((flags & 2u) != 0 && r->lock2 == nullptr) {
    r->lock2 = r->services.createLock();
    if (r->lock2 == nullptr) return kRenderFailed;
  }
  return kRenderOk;
}

int tmq_tile_DeleteLocks(TmqTileRenderer* r) {
  if (r == nullptr) return kRenderNotReady;
  if ((r->flagWord & kRendererHostServices) == 0) return kRenderNoServices;
  if (r->lock1 != nullptr) r->services.deleteLock(r->lock1);
  if (r->lock2 != nullptr) r->services.deleteLock(r->lock2);
  r->lock1 = nullptr;
  r->lock2 = nullptr;
  return kRenderOk;
}

TmqTileSettings* tmq_tile_GetSettings(TmqTileRenderer* r) { return r; }

TmqTileDisplayFlags* tmq_tile_GetDisplayFlags(TmqTileRenderer* r) { return r != nullptr ? &r->display : nullptr; }

int tmq_tile_SetDayNight(int32_t selector, TmqTileRenderer* r) {
  if (r == nullptr) return kRenderNotReady;
  const int entered = tmq_tile_EnterBusy(r);
  // The style's colour lookups read the table selector from the style tables.
  if (r->style != nullptr) r->style->settings.colourTable = static_cast<uint8_t>(selector & 1);
  if (selector != r->dayNight) {
    r->dayNight = static_cast<uint8_t>(selector);
    r->redraw = 1;
    r->flagWord = (r->flagWord & ~(3u << kRendererStyleStateShift)) | (1u << kRendererStyleStateShift);
  }
  if (entered) tmq_tile_LeaveBusy(r);
  return kRenderOk;
}

int tmq_tile_SetViewSetup(TmqTileRenderer* r, int32_t threeD, int32_t pitch, int32_t fieldOfView,
                          int32_t viewValueA) {
  if (r == nullptr) return kRenderNotReady;
  // The camera divides by the sine of half the field of view and by the cosine of the pitch.
  if (fieldOfView < 1 || fieldOfView > 179 || pitch < 0 || pitch > 89) return kRenderBadValue;
  const int entered = tmq_tile_EnterBusy(r);
  r->threeD = static_cast<uint8_t>(threeD & 1);
  r->pitch = static_cast<int16_t>(pitch);
  r->fieldOfView = static_cast<int16_t>(fieldOfView);
  r->viewValueA = static_cast<int16_t>(viewValueA);
  if (entered) tmq_tile_LeaveBusy(r);
  return kRenderOk;
}

int tmq_tile_SetCenterRow(TmqTileRenderer* r, int32_t row) {
  if (r == nullptr) return kRenderNotReady;
  if ((row & 0x8000) != 0 || row < 0 || row >= r->screenHeight) return kRenderBadIndex;
  r->centreRow = static_cast<int16_t>(row);
  return kRenderOk;
}

int tmq_tile_CheckSurfaceId(TmqTileRenderer* r, int32_t id) {
  if (r == nullptr) return kRenderNotReady;
  return (id & 0x8000) != 0 ? kRenderBadIndex : kRenderOk;
}

int tmq_tile_SuspendDraw(TmqTileRenderer* r) {
  if (r == nullptr) return kRenderNotReady;
  r->suspended = 1;
  return kRenderOk;
}

int tmq_tile_ResumeDraw(TmqTileRenderer* r) {
  if (r == nullptr) return kRenderNotReady;
  r->suspended = 0;
  return kRenderOk;
}

int tmq_tile_EnterBusy(TmqTileRenderer* r) {
  if (r == nullptr || r->busy != 0) return 0;
  r->busy = 1;
  return 1;
}

int tmq_tile_LeaveBusy(TmqTileRenderer* r) {
  if (r == nullptr) return 0;
  if (r->busy > 0) --r->busy;
  return 1;
}

uint32_t tmq_tile_GetFillWorkSize() { return kFillWorkAreaBytes; }

int tmq_tile_SetFillWorkArea(TmqTileRenderer* r, void* area, uint32_t size) {
  if (r == nullptr) return kRenderBadIndex;
  if (area != nullptr && size != kFillWorkAreaBytes) return kRenderBadIndex;
  r->fillWorkArea = static_cast<TmqFillWorkArea*>(area);
  return kRenderOk;
}

void* tmq_tile_GetFillWorkArea(TmqTileRenderer* r) {
  if (r == nullptr) return nullptr;
  if ((r->renderMode & 3u) == 2) return reinterpret_cast<void*>(uintptr_t{1});
  return r->fillWorkArea;
}

int tmq_tile_OnEngineReset(int32_t, TmqTileRenderer* r) {
  if (r == nullptr) return kRenderFailed;
  r->viewStateCounter = 0;
  r->viewStateShort[0] = 0;
  r->viewStateShort[1] = 0;
  r->viewState &= ~(1u | (3u << 2) | (0xFFFFu << 9));
  const bool locked = (r->flagWord & kRendererHostServices) != 0 && r->serviceLock != nullptr;
  if (locked) r->services.enterLock(r->serviceLock);
  r->routeKey[0] = 0;
  if (locked) r->services.leaveLock(r->serviceLock);
  for (int i = 1; i < 22; ++i) r->routeKey[i] = 0;
  tmq_tile_MarkDirty(r, 1u << 8);
  return kRenderOk;
}
