// The HMI's callbacks in the drawing facade's callback record: the frame-drawn
// step and the picture decoders the facade uses for JPEG and PNG pictures.
#include <cstdint>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/hmi_hooks.h"
#include "core/shell/config_fields.h"
#include "core/shell/hmi_blocks.h"
#include "core/shell/hmi_config.h"
#include "core/shell/shell.h"
#include "hml/hml_image.h"
#include "hml/hml_scale.h"

namespace {

// The drawing facade (registry id 19): slot 27 the memory of a surface, slots
// 47 and 48 read and install its callback record of eight words.
constexpr int kGfxSlotSurfaceMemory = 27;
constexpr int kGfxSlotSurfaceDone = 28;  // gives back what slot 27 took (the core lock)
constexpr int kGfxSlotReadCallbacks = 47;
constexpr int kGfxSlotInstallCallbacks = 48;
// The facade reads and writes its whole hook record: 14 words (slots 33 to 46).
constexpr int kGfxCallbackWords = 14;
constexpr int kSurfaceScreen = -1023;

enum : int {
  kWordFrameDrawn = 0,
  kWordJpegScaled = 3,
  kWordFilterAndScale = 4,
  kWordPngRows = 5,
  kWordPngFirstColour = 6,
  kWordPng = 7,
};

// Plug-in hooks: 8 may veto the shading of a picture (0), 23 sees every drawn
// frame first (0 ends the step).
constexpr int kHookShading = 8;
constexpr int kHookFrameDrawn = 23;

// The fixed shading of decoded pictures: reference height, band rows, the
// percentages at its two ends and the colour it fades to.
constexpr int32_t kFadeHeight = 480, kFadeStart = 60, kFadeEnd = 230, kFadeFrom = 80, kFadeTo = 35;
constexpr uint32_t kFadeColour = 0;

TmqProc GfxSlot(int slot) {
  auto* gfx = static_cast<TmqGfxApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_GFX));
  return gfx ? tmq_hmi_ModuleSlot(gfx->slot[slot]) : nullptr;
}

}  // namespace

int tmq_hmi_RegisterRenderCallbacks() {
  using RecordFn = int (*)(TmqProc* record);
  auto read = reinterpret_cast<RecordFn>(GfxSlot(kGfxSlotReadCallbacks));
  auto install = reinterpret_cast<RecordFn>(GfxSlot(kGfxSlotInstallCallbacks));
  // A facade without the record keeps its own decoders.
  if (!read || !install) return 0;
  TmqProc record[kGfxCallbackWords] = {};
  if (read(record) != 0) return 0;
  record[kWordFrameDrawn] = tmq_AsProc(&tmq_hmi_OnMapFrameDrawn);
  record[kWordJpegScaled] = tmq_AsProc(&tmq_hmi_DecodeJpegScaled);
  record[kWordFilterAndScale] = tmq_AsProc(&tmq_hmi_FilterAndScaleImage);
  record[kWordPngRows] = tmq_AsProc(&tmq_hmi_DecodePngRows);
  record[kWordPngFirstColour] = tmq_AsProc(&tmq_hmi_PngFirstColour);
  record[kWordPng] = tmq_AsProc(&tmq_hmi_DecodePng);
  return install(record) == 0 ? 1 : 0;
}

int tmq_hmi_OnMapFrameDrawn(int window, int bits, const void* pixels, const TmqRect16* area, int width, int height,
                            const TmqRect16* screen) {
  // What the HMI drew on the screen itself (the pad's strokes) goes into the
  // refreshed window before the window covers it.
  if (auto refreshed = tmq_hc_HmiHooks()->onScreenRefreshed; refreshed && area)
    refreshed(area->left, area->top, area->right, area->bottom, window);
  // Every frame refreshes what the partner application is shown.
  if (auto frame = tmq_hc_HmiHooks()->onFrameDrawn) frame();
  // The position mark and the page's layer belong to the map page, and the
  // debug overlay to the debug tools; without them the plug-in and the colour
  // replacement remain.
  using Hook23 = int (*)(int, int, const void*, const TmqRect16*, int, int, const TmqRect16*);
  if (auto hook = reinterpret_cast<Hook23>(tmq_hmi_Hook(kHookFrameDrawn)))
    if (hook(window, bits, pixels, area, width, height, screen) == 0) return 0;
  if (tmq_hmi_CfgU16(hmi_cfg::kReplaceColour) == tmq_hmi_CfgU16(hmi_cfg::kReplacementColour)) return 0;
  using SurfaceFn = uint16_t* (*)(int surface);
  auto memory = reinterpret_cast<SurfaceFn>(GfxSlot(kGfxSlotSurfaceMemory));
  uint16_t* screenPixels = memory ? memory(kSurfaceScreen) : nullptr;
  const int screenWidth = tmq_hmi_CfgU16(hmi_cfg::kScreenWidth);
  const int screenHeight = tmq_hmi_CfgU16(hmi_cfg::kScreenHeight);
  if (screenPixels) tmq_hmi_ReplaceColour(screenPixels, screenWidth * screenHeight);
  using DoneFn = int (*)(int surface);
  if (auto done = reinterpret_cast<DoneFn>(GfxSlot(kGfxSlotSurfaceDone)); memory && done) done(kSurfaceScreen);
  return 0;
}

int32_t tmq_hmi_DecodeJpegScaled(const uint8_t* data, uint32_t length, uint16_t* target, int32_t targetWidth,
                                 int32_t targetHeight, int32_t* sourceWidth, int32_t* sourceHeight, int32_t dither,
                                 int32_t fade) {
  return tmq_hml_JpegToRgb565Scaled(data, length, target, targetWidth, targetHeight, sourceWidth, sourceHeight, dither,
                                    fade, kFadeHeight, kFadeStart, kFadeEnd, kFadeFrom, kFadeTo, kFadeColour);
}

int32_t tmq_hmi_FilterAndScaleImage(uint16_t* image, int32_t width, int32_t height, uint16_t* target,
                                    int32_t targetWidth, int32_t targetHeight, int32_t key, int32_t filter) {
  if (filter) {
    using Hook8 = int (*)();
    auto hook = reinterpret_cast<Hook8>(tmq_hmi_Hook(kHookShading));
    if ((!hook || hook() != 0) && tmq_hml_FilterImage(image, width, height, kFadeHeight, kFadeStart, kFadeEnd,
                                                      kFadeFrom, kFadeTo, kFadeColour) != 0)
      return 0;
  }
  tmq_hml_ScaleImage565(image, width, height, target, targetWidth, targetHeight, key);
  return 0;
}

int32_t tmq_hmi_DecodePngRows(const void* source, int32_t size, TmqHmlPngRowCallback callback, void* user) {
  return tmq_hml_DecodePngRows(source, size, TQHML_SRC_MEMORY, callback, user);
}

int32_t tmq_hmi_PngFirstColour(const void* source, int32_t size) {
  return tmq_hml_PngFirstColour(source, size, TQHML_SRC_MEMORY);
}

int32_t tmq_hmi_DecodePng(const void* source, int32_t size, uint8_t* out, uint32_t outSize, int32_t* width,
                          int32_t* height, int32_t* colourType) {
  return tmq_hml_DecodePng(source, size, TQHML_SRC_MEMORY, out, outSize, width, height, colourType);
}
