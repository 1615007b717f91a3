// The drawing table (registry id 19), its hook record and the text offset.
#include <cstring>

#include "rp/follow.h"
#include "ui/draw/gdi_text.h"
#include "ui/draw/gfx.h"
#include "ui/draw/text_draw.h"

int tmq_ui_GetDrawHooks(TmqGfxHooks* out) {
  const TmqCore* core = tmq_hc_GetCore();
  if (!out) return kGfxBadArgument;
  if (core) std::memcpy(out->slot, &core->gfxApi.slot[kGfxSlotFirstHook], sizeof out->slot);
  return 0;
}

int tmq_ui_SetDrawHooks(const TmqGfxHooks* record) {
  TmqCore* core = tmq_hc_GetCore();
  if (!record) return kGfxBadArgument;
  if (core) std::memcpy(&core->gfxApi.slot[kGfxSlotFirstHook], record->slot, sizeof record->slot);
  return 0;
}

int tmq_ui_SetTextOffset(int16_t dx, int16_t dy) {
  if (TmqCore* core = tmq_hc_GetCore()) {
    core->textOffsetX = dx;
    core->textOffsetY = dy;
  }
  return 0;
}

int tmq_ui_NotSupported() { return -1; }

void tmq_gfx_InstallApi(TmqGfxApi* t, int flag) {
  // There are no locking forms: the operations take the core lock themselves
  // for symbolic windows.
  if (!t || flag != 1) return;
  // Route following composes junction pictures with the UI decoder.
  tmq_hc_rp_SetImageDecoder(tmq_ui_DecodeImageToBitmap);
  TmqProc* s = t->slot;
  s[kGfxSlotSetClipRects] = tmq_AsProc(tmq_ui_SetClipRects);
  s[kGfxSlotGetClipRect] = tmq_AsProc(tmq_ui_GetClipRect);
  s[kGfxSlotUnionRect] = tmq_AsProc(tmq_ui_UnionRect);
  s[kGfxSlotIntersectRect] = tmq_AsProc(tmq_ui_IntersectRect);
  s[kGfxSlotMakeBmpHeader] = tmq_AsProc(tmq_ui_MakeBmpHeader);
  s[kGfxSlotConvertRows24] = tmq_AsProc(tmq_ui_ConvertRows24);
  s[kGfxSlotConvertRows32] = tmq_AsProc(tmq_ui_ConvertRows32);
  s[kGfxSlotRgb565RectToRgb24] = tmq_AsProc(tmq_ui_Rgb565RectToRgb24);
  s[kGfxSlotRgb565RectToRgb32] = tmq_AsProc(tmq_ui_Rgb565RectToRgb32);
  s[kGfxSlotSetTextMode] = tmq_AsProc(tmq_ui_SetTextMode);
  s[kGfxSlotFirstText] = tmq_AsProc(tmq_ui_MeasureText);
  s[kGfxSlotFirstText + 1] = tmq_AsProc(tmq_ui_FitText);
  s[kGfxSlotFirstText + 2] = tmq_AsProc(tmq_ui_DrawTextGbk);
  s[kGfxSlotFirstText + 3] = tmq_AsProc(tmq_ui_DrawTextWide);
  s[kGfxSlotLastText] = tmq_AsProc(tmq_ui_DrawTextClipped);
  s[kGfxSlotFirstSpacedText] = tmq_AsProc(tmq_ui_DrawTextSpacedGbk);
  s[kGfxSlotFirstSpacedText + 1] = tmq_AsProc(tmq_ui_DrawTextSpaced);
  s[kGfxSlotFirstSpacedText + 2] = tmq_AsProc(tmq_ui_FitTextSpaced);
  s[kGfxSlotFirstSpacedText + 3] = tmq_AsProc(tmq_ui_DrawTextSpacedClipped);
  s[kGfxSlotLastSpacedText] = tmq_AsProc(tmq_ui_MeasureTextSpaced);
  s[kGfxSlotGlSelectImageSlot] = tmq_AsProc(tmq_ui_GlSelectImageSlot);
  s[kGfxSlotGlClearImageSlot] = tmq_AsProc(tmq_ui_GlClearImageSlot);
  s[kGfxSlotGlBlitBitmap] = tmq_AsProc(tmq_ui_GlBlitBitmap);
  s[kGfxSlotBlitBitmapAlphaKind] = tmq_AsProc(tmq_ui_BlitBitmapAlphaKind);
  s[kGfxSlotBlitBitmap] = tmq_AsProc(tmq_ui_BlitBitmap);
  s[kGfxSlotDrawBitmapLocked] = tmq_AsProc(tmq_ui_DrawBitmapLocked);
  s[kGfxSlotDecodeImage] = tmq_AsProc(tmq_ui_DecodeImage);
  s[kGfxSlotDrawWindowLine] = tmq_AsProc(tmq_ui_DrawWindowLine);
  s[kGfxSlotDrawWindowPolyline] = tmq_AsProc(tmq_ui_DrawWindowPolyline);
  s[kGfxSlotFillWindowPolygon] = tmq_AsProc(tmq_ui_FillWindowPolygon);
  s[kGfxSlotFillWindowArea] = tmq_AsProc(tmq_ui_FillWindowArea);
  // The renderer offers no styled-polyline stroker to UI windows.
  s[kGfxSlotDrawStyledPolyline] = tmq_AsProc(tmq_ui_NotSupported);
  s[kGfxSlotBeginWindowDraw] = tmq_AsProc(tmq_ui_BeginWindowDraw);
  s[kGfxSlotEndWindowDraw] = tmq_AsProc(tmq_ui_EndWindowDraw);
  s[kGfxSlotGetWindowFullArea] = tmq_AsProc(tmq_ui_GetWindowFullArea);
  s[kGfxSlotCopyRectToPoint] = tmq_AsProc(tmq_ui_CopyRectToPoint);
  s[kGfxSlotCopyWindowRect] = tmq_AsProc(tmq_ui_CopyWindowRect);
  s[kGfxSlotClearRect] = tmq_AsProc(tmq_ui_ClearRect);
  s[kGfxSlotPresent] = tmq_AsProc(tmq_ui_GdiPresent);
  s[kGfxSlotGetDrawHooks] = tmq_AsProc(tmq_ui_GetDrawHooks);
  s[kGfxSlotSetDrawHooks] = tmq_AsProc(tmq_ui_SetDrawHooks);
  s[kGfxSlotCreateWindow] = tmq_AsProc(tmq_ui_CreateWindow);
  s[kGfxSlotNotSupported] = tmq_AsProc(tmq_ui_NotSupported);
  s[kGfxSlotGlTexturedPolyline] = tmq_AsProc(tmq_ui_GlDrawTexturedPolyline);
  s[kGfxSlotGlPolylineWithImage] = tmq_AsProc(tmq_ui_GlDrawPolylineWithImage);
  s[kGfxSlotGlPolylineWithBitmap] = tmq_AsProc(tmq_ui_GlDrawPolylineWithBitmap);
  s[kGfxSlotOverlayPolyline] = tmq_AsProc(tmq_ui_DrawOverlayPolyline);
  s[kGfxSlotOverlayPolylineBitmap] = tmq_AsProc(tmq_ui_DrawOverlayPolylineBitmap);
  s[kGfxSlotOverlayPolylineImage] = tmq_AsProc(tmq_ui_DrawOverlayPolylineImage);
  s[kGfxSlotOverlayPolylineBitmap16] = tmq_AsProc(tmq_ui_DrawOverlayPolylineBitmap16);
  s[kGfxSlotDecodeImageToBuffer] = tmq_AsProc(tmq_ui_DecodeImageToBuffer);
  s[kGfxSlotSetTextOffset] = tmq_AsProc(tmq_ui_SetTextOffset);
}
