// POI labels of the label lists: one POI found and projected by its caller (the
// 2-D POI label passes, the building POIs of the 3-D city), or the POIs of one
// map cell that show in a GL map window, become records of the POI list with
// their class icon, text, colours and frame.
#include <algorithm>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/feature_records.h"
#include "tile/dyna/dyna.h"
#include "tile/label/label_records.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/render/coord_utils.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/byte_io.h"
#include "util/polyline.h"

namespace {

// Both entry points end in MakeLabel, which picks style, size and box, tests for duplicates and
// collisions, and commits one record. tmq_gl_MakePoiLabel passes on a point its caller has
// projected. tmq_gl_AddWindowPoiLabels walks the groups of a cell, filters them by class, scale,
// district, window and optional corridor, and projects the survivors itself. MakeLabel doesn't
// look for list space, so both callers check for a free slot before calling it. The POI list is
// the shared state: each stored label can suppress later ones at the same map point.
constexpr int kPoiLayer = 1;
constexpr int kLabelLayer = 22;
constexpr int kPoiGroupType = 4;
constexpr int kMaxCellGroups = 3000;
constexpr int kSkipped = 1;  // a window-pass record that fails a test

// How a label is made: by the caller's POI (MakePoiLabel) or by the window pass.
struct PoiLabelCall {
  const TmqTileView* view;
  // The class before the host's mapping. Style lookups use the mapped value, while the collision
  // test and the stored record use this one.
  int32_t cls;
  bool building;
  bool windowPass;
  // The screen point places the box; the map point becomes the record's anchor, by which
  // duplicates are recognized.
  int32_t sx, sy, mapX, mapY;
  const char16_t* text;
};

// Returns 0 for a stored label and for a caller's POI that was suppressed, kSkipped for a
// suppressed window-pass POI, and a kDyna error code when the style can't be found.
int MakeLabel(TmqTileRenderer* r, const PoiLabelCall& c) {
  const TmqTileView* view = c.view;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const int32_t mapped = s.classMapHook != nullptr ? s.classMapHook(s.host, c.cls) : c.cls;
  const bool perspective = tmq_tile_DynaPerspective(view);
  const int window = view->windowIndex;
  const bool softwareWindow = window < 0 || window >= kMapWindowCount || r->windows[window].RenderKind() == 0;
  // The perspective text style is chosen only in a perspective view, and for a caller's POI only
  // if its window index is out of range or that window's render kind is 0.
  const bool second = perspective && (c.windowPass || softwareWindow);
  const TmqTextStyle* style = tmq_tile_DynaLabelStyle(r, view, mapped, c.building ? 1 : 0, second);
  if (style == nullptr) return kDynaNoStyle;

  int32_t iconHeight = kUnframedIconHeight;
  bool framed = false;
  bool classStyle = false;
  if (!c.building && tmq_tile_IsPlainLabelClass(static_cast<uint32_t>(mapped)) != 0) {
    const TmqClassRecord* entry = tmq_tile_FindClassEntry(r->style, static_cast<uint32_t>(mapped));
    // The entry found must carry exactly the mapped class; a near match would lend the label
    // another class's icon size.
    if (entry == nullptr || entry->classValue != static_cast<uint32_t>(mapped)) return kDynaNoStyle;
    TmqStyleView sv;
    sv.firstRule = view->ruleRow12;
    sv.step = view->scaleStep;
    sv.perspective = perspective;
    TmqLabelSize size;
    // The icon size depends on the screen row as well as on the class, so this needs the projected
    // point.
    if (tmq_tile_GetLabelStyle(r->style, entry, &sv, r->dynaText.settings.dayNightBand, c.sy, &size) != 0)
      return kDynaClassStyleFailed;
    iconHeight = size.size;
    framed = true;
    classStyle = true;
  }
  int band = tmq_tile_DynaSettingBand(r);
  int code = style->size;
  if (perspective) {
    band = tmq_tile_SelectLabelBand(r->style, c.sy);
    // The window pass subtracts the reduction from the size code; a caller's POI goes through
    // pixel sizes and back to a code.
    code =
        c.windowPass ? style->size - tmq_tile_BandReduction(r, band) : tmq_tile_BandFontSizeCode(r, style->size, band);
  }
  TmqDynaFittedText fit;
  tmq_tile_FitLabelText(r, c.text, perspective, code, style->effect, style->effectValue, &fit);

  TmqDynaBox box;
  if (c.building && perspective) {
    if (tmq_tile_FrameBoxAtAnchorAlt(r, c.sx, c.sy, tmq_tile_FrameRatio(fit.width, fit.height), band, fit.width,
                                     fit.height, &box) == 0) {
      framed = true;
    } else {
      // With no fitting template the text is centred on the anchor. The icon height passed here
      // has no effect because the icon flag is 0.
      box = tmq_tile_LabelBoxAtAnchor(fit.width, fit.height, c.sx, c.sy, kUnframedIconHeight, 0);
      framed = false;
    }
  } else {
    box = tmq_tile_LabelBoxAtAnchor(fit.width, fit.height, c.sx, c.sy, iconHeight, framed ? 1 : 0);
  }
  // Two POIs on the same map point would cover each other, so the first one stored wins. Building
  // POIs are exempt.
  if (!c.building && tmq_tile_PoiLabelAt(r, c.mapX, c.mapY)) return c.windowPass ? kSkipped : 0;

  // These defaults hold for one case: a caller's non-building POI in a plain view at
  // kPlainViewNoTestScale or above, which is placed without a collision test.
  int answer = kDynaPlace, index = -1;
  if (c.windowPass) {
    answer = tmq_tile_TestDynaTextCollision(r, box, c.cls, kDynaPoi, &index);
  } else if (view->Kind() != kViewKindPlain || c.building) {
    answer = tmq_tile_TestDynaTextCollision(r, box, c.cls, c.building ? kDynaPoiPerspective : kDynaPoi, &index);
  } else if (view->scale < kPlainViewNoTestScale) {
    answer = tmq_tile_TestDynaTextCollision(r, box, c.cls, kDynaPoi, &index);
  }
  if (answer == kDynaDrop) return c.windowPass ? kSkipped : 0;

  TmqDynaText rec;
  rec.box = box;
  rec.anchorX = c.mapX;
  rec.anchorY = c.mapY;
  rec.SetFontCode(code);
  if (framed) rec.flags |= kDynaFramed;
  // The window pass derives the stored kind from the view, the other path from the building flag.
  // The kind matters later, since tmq_tile_PoiLabelAt considers only records with the kDynaPoi
  // bit.
  const bool kind8 = c.windowPass ? perspective : c.building;
  rec.SetKinds(kind8 ? kDynaPoiPerspective : kDynaPoi);
  rec.classCode = c.cls;
  rec.band = static_cast<int16_t>(band);
  rec.hostTag = kDynaHostTag;
  // Only a height from the class style is recorded; the default used for the box is stored as 0.
  rec.iconHeight = static_cast<int16_t>(classStyle ? iconHeight : 0);
  tmq_tile_SetDynaStyleColours(r, style, &rec);
  tmq_tile_SetDynaText(&rec, fit.text);
  tmq_tile_CommitDynaText(r, kDynaPoiList, rec, answer, index);
  return 0;
}

// The name stored in a layer-1 POI record, bounded by the record.
void RecordName(const ByteSpan& rec, char16_t (&name)[kDynaTextUnits]) {
  std::fill(std::begin(name), std::end(name), char16_t{0});
  const int32_t bytes = rec.i16(poi_record::kNameBytes);
  // A name that is kept elsewhere, is empty or runs past the record's end leaves the buffer empty;
  // the POI is still labelled.
  if (rec.u8(poi_record::kNameElsewhere) != 0 || bytes <= 0 || !rec.has(poi_record::kName, bytes)) return;
  // The byte count is halved to units and capped at kDynaTextKept. The fill above has already
  // zeroed whatever follows.
  const int32_t n = std::min<int32_t>(bytes / 2, kDynaTextKept);
  for (int32_t i = 0; i < n; ++i) name[i] = static_cast<char16_t>(rec.u16(poi_record::kName + 2 * i));
}

bool DistrictShown(const TmqTileRenderer* r, int32_t code, int window) {
  // The window's own setting takes precedence; -1 means that it has none, and the renderer-wide
  // setting decides.
  const int own = tmq_tile_IsDistrictShownInWindow(r, code, window);
  if (own != -1) return own != 0;
  return tmq_tile_IsDistrictShown(r, code) != 0;
}

}  // namespace

bool tmq_tile_PoiLabelAt(const TmqTileRenderer* r, int32_t mapX, int32_t mapY) {
  if (r == nullptr) return false;
  const TmqDynaTextLists& d = r->dynaText;
  for (int i = 0; i < d.counts[kDynaPoiList] && i < kDynaListCapacity; ++i) {
    const TmqDynaText& t = d.records[kDynaPoiList][i];
    // Anchors must be equal to the map unit; nearby POIs are left to the collision test.
    if ((t.Kinds() & kDynaPoi) != 0 && t.anchorX == mapX && t.anchorY == mapY) return true;
  }
  return false;
}

int tmq_gl_MakePoiLabel(TmqTileRenderer* r, const TmqTileView* view, int32_t cls, int buildingFlag, int32_t sx,
                        int32_t sy, int32_t mapX, int32_t mapY, const char16_t* text) {
  if (tmq_tile_DynaFreeSlot(r, kDynaPoiList) == nullptr) return kDynaListFull;
  if (view == nullptr) return kDynaNoStyle;
  return MakeLabel(r, PoiLabelCall{view, cls, buildingFlag != 0, false, sx, sy, mapX, mapY, text});
}

// Returns the cell-opening error or 0. Labels that are dropped or fail are not reported.
int tmq_gl_AddWindowPoiLabels(TmqTileRenderer* r, int32_t cellId, int32_t corridorWidth, const TmqMapPoint* corridor,
                              int32_t corridorCount, int window) {
  if (r == nullptr || window < 0 || window >= kMapWindowCount) return 0;
  const TmqDynaTextLists& d = r->dynaText;
  if ((d.labelSwitches[window] & kWindowLabelsPoi) == 0) return 0;
  // POI-label mode 0 labels the POI layer, any other the label layer's point records.
  const bool labelLayer = (d.settings.poiLabelMode & 7) != 0;
  const TmqMapWindow& win = r->windows[window];
  const TmqTileView* view = win.view;
  const TmqGlView* gl = d.settings.glView;
  if (view == nullptr || gl == nullptr || !gl->Valid()) return 0;
  TmqDalCell cell{};
  // A failed open returns without closing the cell; every later exit has to close it.
  if (const int q = tmq_tile_OpenQueryCell(r, cellId, labelLayer ? kLabelLayer : kPoiLayer, &cell); q != 0) return q;
  if (cell.group_count < 1 || cell.group_count > kMaxCellGroups) {
    tmq_tile_CloseQueryCell(r, &cell);
    return 0;
  }
  // A negative reach turns the corridor test off, as happens without a corridor. With a width of
  // 500 and a unitX of 5 the reach is 100.
  int64_t reach = -1;
  if (corridor != nullptr && corridorCount > 0 && corridorWidth >= 0 && gl->unitX > 0)
    reach = static_cast<int64_t>(corridorWidth / gl->unitX);
  const int32_t top = std::max(win.clip.top, gl->HorizonRow());
  // One POI of either layer: its class, district code, cell-relative point and name.
  struct Poi {
    int32_t cls = 0, district = 0;
    uint16_t u = 0, v = 0;
    char16_t name[kDynaTextUnits] = {};
  };
  // The tests run from cheap to costly: district, ground bounds, projection, window, and last the
  // distance to the whole corridor line.
  auto label = [&](const Poi& p) {
    if (!DistrictShown(r, p.district, window)) return;
    int32_t x = 0, y = 0;
    tmq_dal_decode_point(&cell, p.u, p.v, &x, &y);
    if (x < gl->bounds[0] || x > gl->bounds[2] || y < gl->bounds[1] || y > gl->bounds[3]) return;
    float fx = 0, fy = 0, depth = 0;
    if (tmq_gl_MapToScreen(x, y, 0, &fx, &fy, &depth, gl) != 0 || !(depth > 0.0f)) return;
    // Tested as floats before the cast, which also rejects NaN. The added 1 keeps the last pixel:
    // with right at 799, 799.6 passes and truncates to 799.
    if (!(fx >= static_cast<float>(win.clip.left) && fx < static_cast<float>(win.clip.right) + 1.0f &&
          fy >= static_cast<float>(top) && fy < static_cast<float>(win.clip.bottom) + 1.0f))
      return;
    const int32_t sx = static_cast<int32_t>(fx), sy = static_cast<int32_t>(fy);
    if (reach >= 0 && tmq_geo_PointPolylineDistance(x, y, 0, corridor, corridorCount) > reach) return;
    MakeLabel(r, PoiLabelCall{view, p.cls, false, true, sx, sy, x, y, p.name});
  };
  for (int g = 0; g < cell.group_count; ++g) {
    if (labelLayer) {
      TmqLabelGroupReader groups;
      if (!tmq_tile_OpenLabelGroup(&cell, g, &groups) ||
          tmq_tile_IsClassShown(r, cell.group.type, cell.group.word) == 0 ||
          tmq_tile_IsLabelVisibleAtScale(groups.mask, view->scale) == 0)
        continue;
      uint32_t header = 0;
      const uint8_t* refs = nullptr;
      while (tmq_tile_NextLabelGroupRecord(&groups, &header, &refs)) {
        // Checked before each record because the one before may have taken the last slot. The
        // break leaves only this group; later groups stop here too while the list stays full.
        if (tmq_tile_DynaFreeSlot(r, kDynaPoiList) == nullptr) break;
        if (label_header::table(header) != 0) continue;  // line names and shields are not POIs
        TmqLabelRecord rec;
        const uint8_t* raw = nullptr;
        const int index = label_header::index(header);
        // The group type decides which reader understands the record; all of them fill the same
        // record structure.
        const TmqLabelRecord* got =
            groups.type == label_block::kGroupNewer      ? tmq_tile_GetPointRecordA(nullptr, &cell, index, &raw, &rec)
            : groups.type == label_block::kGroupNewerAlt ? tmq_tile_GetPointRecordB(nullptr, &cell, index, &raw, &rec)
                                                         : tmq_tile_GetLabelRecord(nullptr, &cell, 0, index, &rec);
        if (got == nullptr) continue;
        Poi p;
        p.district = rec.ClassCode();
        p.cls = rec.DisplayKind() & 7;  // the record's 3-bit label type
        p.u = rec.x, p.v = rec.y;
        tmq_tile_CopyLabelName(&cell, &rec, p.name);
        p.name[kDynaTextKept] = 0;
        label(p);
      }
      continue;
    }
    if (tmq_dal_select_group(g, &cell) != 0 || cell.group.count <= 0) continue;
    if (cell.group.type != kPoiGroupType) continue;
    if (tmq_tile_IsClassShown(r, cell.group.type, cell.group.word) == 0 ||
        tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), view->scale) == 0)
      continue;
    while (tmq_dal_next_record(&cell) != nullptr) {
      if (tmq_tile_DynaFreeSlot(r, kDynaPoiList) == nullptr) break;
      const ByteSpan rec = tmq_tile_CurrentRecord(&cell);
      // Requires all the fixed fields before the name, so the class and coordinates can be read
      // without further checks.
      if (!rec.has(0, poi_record::kName)) continue;
      Poi p;
      // In this layer one code serves as both class and district.
      p.cls = p.district = rec.i32(poi_record::kClass);
      if (tmq_tile_IsPointClassShown(r, p.cls) == 0) continue;  // a class the driver hid
      p.u = rec.u16(poi_record::kU), p.v = rec.u16(poi_record::kV);
      RecordName(rec, p.name);
      label(p);
    }
  }
  tmq_tile_CloseQueryCell(r, &cell);
  return 0;
}
