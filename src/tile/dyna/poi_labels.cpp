// POI labels of the label lists: one POI found and projected by its caller (the
// 2-D POI label passes, the building POIs of the 3-D city) becomes a record of
// the POI list with its class icon, text, colours and frame.
#include "tile/draw/draw_settings.h"
#include "tile/dyna/dyna.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"

bool tmq_tile_PoiLabelAt(const TmqTileRenderer* r, int32_t mapX, int32_t mapY) {
  if (r == nullptr) return false;
  const TmqDynaTextLists& d = r->dynaText;
  for (int i = 0; i < d.counts[kDynaPoiList] && i < kDynaListCapacity; ++i) {
    const TmqDynaText& t = d.records[kDynaPoiList][i];
    if ((t.Kinds() & kDynaPoi) != 0 && t.anchorX == mapX && t.anchorY == mapY) return true;
  }
  return false;
}

int tmq_gl_MakePoiLabel(TmqTileRenderer* r, const TmqTileView* view, int32_t cls, int buildingFlag, int32_t sx,
                        int32_t sy, int32_t mapX, int32_t mapY, const char16_t* text) {
  if (tmq_tile_DynaFreeSlot(r, kDynaPoiList) == nullptr) return kDynaListFull;
  if (view == nullptr) return kDynaNoStyle;
  const bool building = buildingFlag != 0;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const int32_t mapped = s.classMapHook != nullptr ? s.classMapHook(s.host, cls) : cls;
  const bool perspective = tmq_tile_DynaPerspective(view);
  const int window = view->windowIndex;
  const bool softwareWindow = window < 0 || window >= kMapWindowCount || r->windows[window].RenderKind() == 0;
  const TmqTextStyle* style = tmq_tile_DynaLabelStyle(r, view, mapped, building ? 1 : 0, perspective && softwareWindow);
  if (style == nullptr) return kDynaNoStyle;

  int32_t iconHeight = kUnframedIconHeight;
  bool framed = false;
  bool classStyle = false;
  if (!building && tmq_tile_IsPlainLabelClass(static_cast<uint32_t>(mapped)) != 0) {
    const TmqClassRecord* entry = tmq_tile_FindClassEntry(r->style, static_cast<uint32_t>(mapped));
    if (entry == nullptr || entry->classValue != static_cast<uint32_t>(mapped)) return kDynaNoStyle;
    TmqStyleView sv;
    sv.firstRule = view->ruleRow12;
    sv.step = view->scaleStep;
    sv.perspective = perspective;
    TmqLabelSize size;
    if (tmq_tile_GetLabelStyle(r->style, entry, &sv, r->dynaText.settings.dayNightBand, sy, &size) != 0)
      return kDynaClassStyleFailed;
    iconHeight = size.size;
    framed = true;
    classStyle = true;
  }
  int band = tmq_tile_DynaSettingBand(r);
  int code = style->size;
  if (perspective) {
    band = tmq_tile_SelectLabelBand(r->style, sy);
    code = tmq_tile_BandFontSizeCode(r, style->size, band);
  }
  TmqDynaFittedText fit;
  tmq_tile_FitLabelText(r, text, perspective, code, style->effect, style->effectValue, &fit);

  TmqDynaBox box;
  if (building && perspective) {
    if (tmq_tile_FrameBoxAtAnchorAlt(r, sx, sy, tmq_tile_FrameRatio(fit.width, fit.height), band, fit.width, fit.height,
                                     &box) == 0) {
      framed = true;
    } else {
      box = tmq_tile_LabelBoxAtAnchor(fit.width, fit.height, sx, sy, kUnframedIconHeight, 0);
      framed = false;
    }
  } else {
    box = tmq_tile_LabelBoxAtAnchor(fit.width, fit.height, sx, sy, iconHeight, framed ? 1 : 0);
  }
  if (!building && tmq_tile_PoiLabelAt(r, mapX, mapY)) return 0;

  int answer = kDynaPlace, index = -1;
  const bool plainView = view->Kind() == kViewKindPlain;
  if (!plainView || building) {
    answer = tmq_tile_TestDynaTextCollision(r, box, cls, building ? kDynaPoiPerspective : kDynaPoi, &index);
  } else if (view->scale < kPlainViewNoTestScale) {
    answer = tmq_tile_TestDynaTextCollision(r, box, cls, kDynaPoi, &index);
  }
  if (answer == kDynaDrop) return 0;

  TmqDynaText rec;
  rec.box = box;
  rec.anchorX = mapX;
  rec.anchorY = mapY;
  rec.SetFontCode(code);
  if (framed) rec.flags |= kDynaFramed;
  rec.SetKinds(building ? kDynaPoiPerspective : kDynaPoi);
  rec.classCode = cls;
  rec.band = static_cast<int16_t>(band);
  rec.hostTag = kDynaHostTag;
  rec.iconHeight = static_cast<int16_t>(classStyle ? iconHeight : 0);
  tmq_tile_SetDynaStyleColours(r, style, &rec);
  tmq_tile_SetDynaText(&rec, fit.text);
  tmq_tile_CommitDynaText(r, kDynaPoiList, rec, answer, index);
  return 0;
}
