// Drawing the label lists: list by list, each label only when it lies in the
// window and no label drawn before it in this pass is in the way, road labels
// that repeat a drawn text left out. Texts go to the styled text of the window,
// icon frames, shield pieces and frame templates to the map module's requests.
#include <algorithm>

#include "tile/draw/label_pass.h"
#include "tile/dyna/dyna.h"
#include "tile/label/label_text.h"
#include "tile/module/map_symbols.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"

namespace {

constexpr int kIconLeftCap = 0, kIconMiddle = 1, kIconRightCap = 2;  // the small plate's pieces
constexpr int32_t kIconClassLimit = 10000000;                        // class codes of the icon request
// A drawn record gets both marks at once. The overlap and duplicate tests read kDynaDrawn, while
// kDynaDrawnLast tells a later draw without tests which records to repeat.
constexpr uint32_t kDrawnMarks = kDynaDrawn | kDynaDrawnLast;

// ---- The drawing seams: the draw table's entry, else the renderer's own. ----

void DrawText(TmqTileRenderer* r, int frameKind, int32_t x, int32_t y, const char16_t* text, uint32_t colour,
              uint32_t frame, int sizeCode, int window) {
  const TmqDynaDrawOps& d = r->dynaText.draw;
  if (d.drawText != nullptr) {
    d.drawText(d.host, frameKind, x, y, text, colour, frame, sizeCode, window);
    return;
  }
  // The record has one frame value, so it fills both frame arguments of the styled text call.
  tmq_tile_DrawStyledTextInWindow(r, frameKind, x, y, text, colour, frame, frame, sizeCode, window);
}

void IconRequest(TmqTileRenderer* r, int32_t x, int32_t y, const char16_t* text, int32_t roadCode, int32_t image,
                 int window) {
  const TmqDynaDrawOps& d = r->dynaText.draw;
  if (d.iconRequest != nullptr) {
    d.iconRequest(d.host, x, y, text, roadCode, image, window);
    return;
  }
  // The map module's request has no place for the text and the road code; only a host entry in the
  // draw table receives them.
  tmq_hc_map_DrawIconRequest(x, y, image, window);
}

void TextRequest(TmqTileRenderer* r, int32_t x, int32_t y, int32_t image, int window) {
  const TmqDynaDrawOps& d = r->dynaText.draw;
  if (d.textRequest != nullptr) {
    d.textRequest(d.host, x, y, image, window);
    return;
  }
  tmq_hc_map_DrawTextRequest(x, y, image, window);
}

void SymbolRequest(TmqTileRenderer* r, const TmqDynaSymbolRequest& q) {
  const TmqDynaDrawOps& d = r->dynaText.draw;
  if (d.symbolRequest != nullptr) {
    d.symbolRequest(d.host, &q);
    return;
  }
  // With neither a table entry nor the hook the symbol is dropped silently, and the callers go on
  // as if it had been requested.
  if (r->hooks.drawMapSymbol == nullptr) return;
  TmqMapSymbolRequest m{};
  m.flags = q.flags;
  m.window = q.window;
  m.x = q.x;
  m.y = q.y;
  m.symbolId = q.image;
  // The hook's request takes 16-bit sizes and no source size, so a stretched piece arrives with
  // its target size alone.
  m.width = static_cast<int16_t>(q.width);
  m.height = static_cast<int16_t>(q.height);
  r->hooks.drawMapSymbol(r->hooks.host, &m);
}

// Has no fallback: without a table entry no icon appears, yet DrawRecord still sets the text below
// the space kept for it.
void PoiClassIcon(TmqTileRenderer* r, int32_t x, int32_t y, int32_t cls, int band, int tag, int window) {
  const TmqDynaDrawOps& d = r->dynaText.draw;
  if (d.poiClassIcon != nullptr) d.poiClassIcon(d.host, x, y, cls, band, tag, window);
}

void IconFilter(TmqTileRenderer* r, int32_t x, int32_t y, int32_t cls, int tag, int window) {
  const TmqDynaDrawOps& d = r->dynaText.draw;
  if (d.iconFilter != nullptr) {
    d.iconFilter(d.host, x, y, cls, tag, window);
    return;
  }
  tmq_hc_map_CallIconFilter(x, y, cls, tag, window);
}

TmqDynaSymbolRequest Symbol(uint32_t kind, uint32_t step, uint32_t value, int32_t x, int32_t y, int32_t sourceW,
                            int32_t sourceH, int32_t w, int32_t h, int32_t image, int window) {
  TmqDynaSymbolRequest q;
  // Each field is masked to its width before the shift, so an oversized number wraps instead of
  // spilling into its neighbour: a step of 9 is stored as 1, a value of 512 as 0.
  q.flags = ((step & 7u) << kSymbolStepShift) | ((kind & 0x7Fu) << kSymbolKindShift) |
            ((value & 0x1FFu) << kSymbolValueShift);
  q.sourceWidth = sourceW;
  q.sourceHeight = sourceH;
  q.width = w;
  q.height = h;
  q.x = x;
  q.y = y;
  q.image = image;
  q.window = window;
  return q;
}

// ---- Tests ----

TmqDynaBox Moved(const TmqDynaBox& b, int32_t dx, int32_t dy) {
  // The offsets are subtracted: with dx 10 a left edge at 100 becomes 90. Drawing and overlap
  // tests must use the same offsets, or boxes of one pass would be compared in different
  // positions.
  return TmqDynaBox{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
}

// The edges count as inside, so a box that exactly fills the clip passes.
bool Inside(const TmqDynaBox& b, const TmqDynaBox& clip) {
  return b.left >= clip.left && b.right <= clip.right && b.top >= clip.top && b.bottom <= clip.bottom;
}

bool Drawn(const TmqDynaText& t) { return (t.flags & kDynaDrawn) != 0; }

// A drawn record of the list before `limit` whose kinds meet `kinds` (all of
// them when `all`) and whose text equals the text.
bool DrawnWithText(const TmqDynaTextLists& d, int list, int limit, uint32_t kinds, bool all, const char16_t* text) {
  // The limit may be larger than the list: callers pass the capacity to search all of it, or a
  // record's own index to search just the records before it.
  const int count = std::clamp<int>(std::min<int>(d.counts[list], limit), 0, kDynaListCapacity);
  for (int i = 0; i < count; ++i) {
    const TmqDynaText& t = d.records[list][i];
    const bool kindsMatch = all ? (t.Kinds() & kinds) == kinds : (t.Kinds() & kinds) != 0;
    if (Drawn(t) && kindsMatch && tmq_tile_CompareText(t.text, text) == 0) return true;
  }
  return false;
}

// Compares the mask as a whole and so expects a single kind; a mask that combines kinds ends at
// the road-name list.
int ListOfMask(uint32_t mask) {
  if (mask == kDynaShield) return kDynaShieldList;
  if (mask == kDynaPoi || mask == kDynaPoiPerspective) return kDynaPoiList;
  return kDynaRoadNameList;
}

// Shortens a class code to the one the icon is requested by: 1234567 gives 12345, 12345 gives
// 1234, and 9999 stays. The limit is tested first so that codes from 10000000 up pass unchanged.
int32_t IconClass(int32_t cls) {
  if (cls >= kIconClassLimit) return cls;
  if (cls > 99999) return cls / 100;
  if (cls > 9999) return cls / 10;
  return cls;
}

// Picks the drawer by the record's kinds, with kDynaPoi tested first, so a record that also
// carries another kind bit is still drawn as a plain POI label.
void DrawRecord(TmqTileRenderer* r, const TmqTileView* view, TmqDynaText& t, const TmqDynaBox& box, int window) {
  const uint32_t kinds = t.Kinds();
  const bool perspective = tmq_tile_DynaPerspective(view);
  if ((kinds & kDynaPoi) != 0) {
    int32_t offset = 0;
    // The icon is centred across the box in its top strip and the text starts below it. For a box
    // from 100 to 160 with top 40 and icon height 12, the icon centre is (130, 46) and the text
    // begins at 52.
    if ((t.flags & kDynaFramed) != 0) {
      PoiClassIcon(r, (box.left + box.right) >> 1, box.top + (t.iconHeight >> 1), IconClass(t.classCode), t.band,
                   t.hostTag, window);
      offset = t.iconHeight;
    }
    tmq_tile_DrawPoiDynaText(r, t, box, offset, window);
    return;
  }
  if ((kinds & (kDynaRoadName | kDynaPoiPerspective)) != 0) {
    int32_t x = box.left, y = box.top;
    if (!perspective) {
      if (t.frameKind == kFrameIcon) IconFilter(r, x, y, t.classCode, t.hostTag, window);
    } else if ((kinds & kDynaRoadName) != 0) {
      // The answer can be ignored: the drawer writes the box's top-left corner before anything can
      // fail, so the text below always has a position.
      tmq_tile_DrawRoadNameOnFrame(r, t, box, window, &x, &y);
    } else {
      tmq_tile_DrawPoiOnFrame(r, t, box, window, &x, &y);
    }
    DrawText(r, t.frameKind, x, y, t.text, t.textColour, t.frame, t.FontCode(), window);
    return;
  }
  if ((kinds & kDynaShield) != 0) tmq_tile_DrawShield(r, view, t, box, window);
}

// One list; `always` tests overlaps whatever the draw-time collision switch says.
void DrawList(TmqTileRenderer* r, const TmqTileView* view, const TmqTileView* overlapView, int list,
              const TmqDynaBox& clip, int32_t dx, int32_t dy, uint32_t mask, int window, bool always) {
  if (r == nullptr || list < 0 || list >= kDynaListCount) return;
  TmqDynaTextLists& d = r->dynaText;
  // With tests off, the draw repeats the choice of the last tested one instead of making a new
  // one.
  const bool test = always || d.settings.drawTimeCollision;
  const int count = std::clamp<int>(d.counts[list], 0, kDynaListCapacity);
  for (int i = 0; i < count; ++i) {
    TmqDynaText& t = d.records[list][i];
    const uint32_t kinds = t.Kinds();
    if ((kinds & mask) == 0) continue;
    // Plain POI labels may repeat a text, since two places can share a name. For the others the
    // index restricts the search of their own list to earlier records, so the first of equal texts
    // wins.
    if ((kinds & kDynaPoi) == 0 && tmq_tile_IsDuplicateDynaText(r, t.text, i, mask) != 0) continue;
    const TmqDynaBox box = Moved(t.box, dx, dy);
    if (test) {
      // Cleared before the tests so that a label rejected now is not brought back by a later draw
      // without tests.
      t.flags &= ~kDynaDrawnLast;
      const bool inWindow = d.settings.insideOnly ? Inside(box, clip) : tmq_tile_DynaBoxesOverlap(box, clip);
      // The overlap search does not leave out the record itself, so its kDynaDrawn mark must have
      // been cleared since the last pass; otherwise the label can be blocked by its own box.
      if (!inWindow || tmq_tile_FindDrawnOverlap(r, box, overlapView, dx, dy, kinds) != 0) continue;
    } else if ((t.flags & kDynaDrawnLast) == 0) {
      continue;
    }
    // Set inside the loop because the records that follow, in this list and in the lists drawn
    // later, are tested against these marks.
    t.flags |= kDrawnMarks;
    DrawRecord(r, view, t, box, window);
  }
}

}  // namespace

int tmq_tile_FindDrawnOverlap(const TmqTileRenderer* r, const TmqDynaBox& box, const TmqTileView* view, int32_t dx,
                              int32_t dy, uint32_t kinds) {
  if (r == nullptr) return 0;
  const TmqDynaTextLists& d = r->dynaText;
  // In a plain view from this scale on, a plain POI label gives way to drawn road names alone, so
  // POI labels may cover each other and the shields. A null view keeps the full test.
  const bool roadNamesOnly = view != nullptr && view->Kind() == kViewKindPlain && (kinds & kDynaPoi) != 0 &&
                             view->scale >= kPlainViewNoTestScale;
  static constexpr int kAll[] = {kDynaPoiList, kDynaShieldList, kDynaRoadNameList};
  static constexpr int kNames[] = {kDynaRoadNameList};
  const int* lists = roadNamesOnly ? kNames : kAll;
  const int listCount = roadNamesOnly ? 1 : 3;
  for (int l = 0; l < listCount; ++l) {
    const int list = lists[l];
    const int count = std::clamp<int>(d.counts[list], 0, kDynaListCapacity);
    for (int i = 0; i < count; ++i) {
      const TmqDynaText& t = d.records[list][i];
      if (!Drawn(t)) continue;
      const TmqDynaBox b = Moved(t.box, dx, dy);
      // The drawn box is shrunk by one on each side so that labels may touch: one spanning 10 to
      // 50 is tested as 11 to 49, and a neighbour starting at 50 is free.
      const TmqDynaBox shrunk{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
      // One is added so that the first record of a list differs from the answer for no overlap.
      // The number does not tell which list it belongs to.
      if (tmq_tile_DynaBoxesOverlap(shrunk, box)) return i + 1;
    }
  }
  return 0;
}

int tmq_tile_IsDuplicateDynaText(const TmqTileRenderer* r, const char16_t* text, int index, uint32_t mask) {
  if (r == nullptr || text == nullptr) return 0;
  const TmqDynaTextLists& d = r->dynaText;
  // Within its own list a text is compared with earlier records only, and those must carry every
  // bit of the mask.
  if (DrawnWithText(d, ListOfMask(mask), index, mask, true, text)) return 1;
  // Perspective POI labels are compared with each other alone; the tests below make the
  // lower-ranking kinds yield to them.
  if (mask == kDynaPoiPerspective) return 0;
  // Other lists are searched to their end because the drawn mark already limits the search to
  // labels of this pass. A road name yields to a shield with the same text, but a shield is not
  // tested against road names.
  if (mask == kDynaRoadName && DrawnWithText(d, kDynaShieldList, kDynaListCapacity, kDynaShield, false, text)) return 1;
  if ((mask == kDynaRoadName || mask == kDynaShield) &&
      DrawnWithText(d, kDynaPoiList, kDynaListCapacity, kDynaPoi, false, text))
    return 1;
  if ((mask == kDynaRoadName || mask == kDynaShield || mask == kDynaPoi) &&
      DrawnWithText(d, kDynaPoiList, kDynaListCapacity, kDynaPoiPerspective, false, text))
    return 1;
  return 0;
}

void tmq_tile_DrawPoiDynaText(TmqTileRenderer* r, const TmqDynaText& t, const TmqDynaBox& box, int32_t offset,
                              int window) {
  if (r == nullptr) return;
  const int32_t x = box.left, y = box.top + offset;
  // For kFrameIcon the record's frame field is the number of an icon record. With another frame
  // kind, or when the lookup finds nothing, the text is drawn without a plate.
  const TmqIconRecord* icon =
      t.frameKind == kFrameIcon ? tmq_tile_GetIconRecord(r->style, static_cast<int>(t.frame)) : nullptr;
  if (icon == nullptr) {
    DrawText(r, t.frameKind, x, y, t.text, t.textColour, t.frame, t.FontCode(), window);
    return;
  }
  const TmqIconRecord::Group& left = icon->groups[kIconLeftCap];
  const TmqIconRecord::Group& middle = icon->groups[kIconMiddle];
  const TmqIconRecord::Group& right = icon->groups[kIconRightCap];
  int32_t w = 0, h = 0;
  // The text is measured again because the box may also hold the icon and padding, and the plate's
  // middle piece must match the text alone.
  tmq_tile_MeasureLabelText(r, t.text, tmq_tile_GetFontSize(r->style, t.FontCode()), t.FontCode(), &w, &h);
  SymbolRequest(
      r, Symbol(kSymbolIconPiece, 0, 0, x, y, left.a, left.b, left.a, left.b, static_cast<int32_t>(left.c), window));
  // The middle piece is stretched from its own width to the text's. With a left cap of 4 and a
  // text of 30, it starts at x + 4 and the right cap at x + 34.
  SymbolRequest(r, Symbol(kSymbolIconPiece, 0, 0, x + left.a, y, middle.a, middle.b, w, middle.b,
                          static_cast<int32_t>(middle.c), window));
  SymbolRequest(r, Symbol(kSymbolIconPiece, 0, 0, x + left.a + w, y, right.a, right.b, right.a, right.b,
                          static_cast<int32_t>(right.c), window));
  // Spare room is split evenly: a box from 100 to 139 with a text of 30 leaves 10, so the text
  // starts at 105. A text wider than the box starts at the left edge.
  const int32_t roomX = (box.right - box.left) - w + 1;
  // The icon strip is taken off because y already lies below it.
  const int32_t roomY = (box.bottom - box.top) - h - offset + 1;
  DrawText(r, t.frameKind, box.left + (roomX >= 0 ? roomX / 2 : 0), y + (roomY >= 0 ? roomY / 2 : 0), t.text,
           t.textColour, t.frame, t.FontCode(), window);
}

namespace {

struct TextOnFrame {
  int32_t w = 0, h = 0, ratio = 0;
};

// Both frame drawers look up their template by these numbers, so the size must come from the
// record's own font code.
TextOnFrame MeasureForFrame(const TmqTileRenderer* r, const TmqDynaText& t) {
  TextOnFrame m;
  tmq_tile_MeasureLabelText(r, t.text, tmq_tile_GetFontSize(r->style, t.FontCode()), t.FontCode(), &m.w, &m.h);
  m.ratio = tmq_tile_FrameRatio(m.w, m.h);
  return m;
}

// The text centred in the template's box.
void CentreOnFrame(const TmqDynaBox& box, const TextOnFrame& m, int32_t* x, int32_t* y) {
  *x = box.left + ((box.right - box.left) - m.w) / 2;
  *y = box.top + ((box.bottom - box.top) - m.h) / 2;
}

}  // namespace

int tmq_tile_DrawRoadNameOnFrame(TmqTileRenderer* r, const TmqDynaText& t, const TmqDynaBox& box, int window,
                                 int32_t* outX, int32_t* outY) {
  *outX = box.left;
  *outY = box.top;
  // The position is already written at this point, so the caller can draw an unframed name as
  // plain text.
  if (r == nullptr || (t.flags & kDynaFramed) == 0) return -1;
  const TextOnFrame m = MeasureForFrame(r, t);
  // Route names take their templates from a set of their own.
  const uint32_t route = (t.Kinds() & kDynaRoute) != 0 ? 1u : 0u;
  const TmqShieldFrame* f =
      tmq_tile_FindShieldTemplate(r->style, static_cast<uint32_t>(t.band), route, m.h, m.w, m.ratio);
  if (f == nullptr) return -1;
  CentreOnFrame(box, m, outX, outY);
  // The template is requested here and the text drawn afterwards by DrawRecord, which puts the
  // text on top.
  TextRequest(r, box.left, box.top, f->image, window);
  return 0;
}

int tmq_tile_DrawPoiOnFrame(TmqTileRenderer* r, const TmqDynaText& t, const TmqDynaBox& box, int window, int32_t* outX,
                            int32_t* outY) {
  *outX = box.left;
  *outY = box.top;
  if (r == nullptr || (t.flags & kDynaFramed) == 0) return -1;
  const TextOnFrame m = MeasureForFrame(r, t);
  const TmqShieldFrame* f = tmq_tile_FindShieldTemplateAlt(r->style, static_cast<uint32_t>(t.band), m.h, m.w, m.ratio);
  if (f == nullptr) return -1;
  CentreOnFrame(box, m, outX, outY);
  // Steps count from zero and bands 0 and 1 share the first: band 1 gives 0, band 3 gives 2.
  const uint32_t step = static_cast<uint32_t>(std::max(t.band - 1, 0));
  SymbolRequest(r, Symbol(kSymbolFrameTemplate, step, static_cast<uint32_t>(m.ratio), box.left, box.top, f->width,
                          f->height, f->width, f->height, f->image, window));
  return 0;
}

void tmq_tile_DrawShield(TmqTileRenderer* r, const TmqTileView* view, const TmqDynaText& t, const TmqDynaBox& box,
                         int window) {
  if (r == nullptr) return;
  const int secondSet = tmq_tile_RoadKind(t.roadCode) != kRoadKindFirstSet ? 1 : 0;
  // A missing view is treated like a perspective one, so the shield then goes out as symbol
  // requests.
  const bool plain = view != nullptr && !tmq_tile_DynaPerspective(view);
  // Perspective bands above 1 move down by one: 3 becomes 2 and 2 becomes 1, while 1 and 0 stay.
  // Plain views always use band 0.
  const int band = plain ? 0 : (t.band > 1 ? t.band - 1 : t.band);
  TmqShieldPieces p;
  if (tmq_tile_ShieldPieces(r, plain ? 0 : 1, secondSet, band, t.text, &p) != 0) return;
  int32_t x = box.left;
  const uint32_t length = static_cast<uint32_t>(tmq_tile_TextLength(t.text));
  for (int i = 0; i < p.count; ++i) {
    const TmqShieldPiece& piece = p.pieces[i];
    if (plain) {
      IconRequest(r, x, box.top, t.text, t.roadCode, piece.image, window);
    } else {
      // For shield pieces the step carries the band and the value the length of the number, the
      // same for each piece of one shield.
      SymbolRequest(r, Symbol(kSymbolShieldPiece, static_cast<uint32_t>(band), length, x, box.top, piece.width,
                              piece.height, piece.width, piece.height, piece.image, window));
    }
    x += piece.width;
  }
  if (!plain && p.hasStem) {
    // The stem is centred under the shield and ends at the box's bottom. In a box from 100 to 140
    // a stem 9 wide starts at 100 + (40 - 9 + 1) / 2 = 116.
    const int32_t sx = box.left + ((box.right - box.left) - p.stem.width + 1) / 2;
    SymbolRequest(r, Symbol(kSymbolShieldPiece, static_cast<uint32_t>(band), length, sx, box.bottom - p.stem.height,
                            p.stem.width, p.stem.height, p.stem.width, p.stem.height, p.stem.image, window));
  }
}

int tmq_tile_DrawShieldCallback(TmqTileRenderer* r, int32_t roadCode, const char16_t* number, int /*length*/, int32_t x,
                                int32_t y, int window) {
  const int secondSet = tmq_tile_RoadKind(roadCode) != kRoadKindFirstSet ? 1 : 0;
  TmqShieldPieces p;
  int32_t w = 0, h = 0;
  // Both the pieces and the size must be found before the first request, so a number that fails
  // leaves no partial shield.
  if (tmq_tile_ShieldPieces(r, 0, secondSet, 0, number, &p) != 0 ||
      tmq_tile_LayoutRoadShield(r, 0, secondSet, 0, number, &w, &h) != 0)
    return -1;
  // Here the point is the shield's centre, not a corner: a shield of 40 x 16 at (200, 100) starts
  // at (180, 92).
  int32_t at = x - w / 2;
  for (int i = 0; i < p.count; ++i) {
    IconRequest(r, at, y - h / 2, number, roadCode, p.pieces[i].image, window);
    at += p.pieces[i].width;
  }
  return 0;
}

void tmq_tile_DrawDynaTextList(TmqTileRenderer* r, const TmqTileView* view, int list, const TmqDynaBox& clip,
                               int32_t dx, int32_t dy, uint32_t mask, int window) {
  DrawList(r, view, view, list, clip, dx, dy, mask, window, false);
}

void tmq_tile_DrawDynaTextListClipped(TmqTileRenderer* r, int list, const TmqDynaBox& clip, uint32_t mask, int window) {
  if (r == nullptr) return;
  // The window's view decides how records are drawn, but the overlap test gets a null view, so POI
  // labels are tested against all three lists at every scale. Offsets are zero, so the boxes must
  // already fit the window.
  const TmqTileView* view = window >= 0 && window < kMapWindowCount ? r->windows[window].view : nullptr;
  DrawList(r, view, nullptr, list, clip, 0, 0, mask, window, true);
}

void tmq_tile_DrawWindowDynaText(TmqTileRenderer* r, int32_t mapX, int32_t mapY, const TmqTileView* view,
                                 const TmqTileViewRect& placement, uint32_t mask, int window) {
  if (r == nullptr || view == nullptr) return;
  TmqDynaTextLists& d = r->dynaText;
  const bool perspective = tmq_tile_DynaPerspective(view);
  TmqDynaBox clip{placement.left, placement.top, placement.right, placement.bottom};
  // Perspective views keep zero offsets and use the boxes as they stand.
  int32_t dx = 0, dy = 0;
  if (!perspective) {
    // The records' boxes were made for the view at placement: the offsets are the
    // screen position of its reference point less the placement's centre.
    int32_t px = 0, py = 0;
    tmq_tile_MapToScreen(view, mapX, mapY, &px, &py);
    dx = px - placement.anchorX;
    dy = py - placement.anchorY;
  }
  const bool windowOk = window >= 0 && window < kMapWindowCount;
  // The margins below change the window's label rectangle for one list at a time; this copy puts
  // it back after each.
  const TmqDynaBox savedLabelRect = windowOk ? d.labelRects[window] : TmqDynaBox{};
  const int32_t margin = d.settings.perspectiveMargin;
  // The order sets the priority: a list drawn earlier holds its place against later ones, so POI
  // labels come first and road names last.
  if ((mask & kDynaPoi) != 0) tmq_tile_DrawDynaTextList(r, view, kDynaPoiList, clip, dx, dy, kDynaPoi, window);
  if ((mask & kDynaPoiPerspective) != 0) {
    TmqDynaBox c = clip;
    if (perspective) {
      // The margin is added only where the top already reaches it: with a margin of 30 a top of 40
      // becomes 70, while 10 stays.
      if (c.top >= margin) c.top += margin;
      if (windowOk && d.labelRects[window].top >= margin) d.labelRects[window].top += margin;
    }
    tmq_tile_DrawDynaTextList(r, view, kDynaPoiList, c, dx, dy, kDynaPoiPerspective, window);
    if (windowOk) d.labelRects[window] = savedLabelRect;
  }
  if ((mask & kDynaShield) != 0) tmq_tile_DrawDynaTextList(r, view, kDynaShieldList, clip, dx, dy, kDynaShield, window);
  if ((mask & kDynaRoadName) != 0) {
    // Road names get the margin in the label rectangle without that condition, and their clip box
    // stays as it is.
    if (perspective && windowOk) d.labelRects[window].top += margin;
    tmq_tile_DrawDynaTextList(r, view, kDynaRoadNameList, clip, dx, dy, kDynaRoadName, window);
    if (windowOk) d.labelRects[window] = savedLabelRect;
  }
  // Done last, since every list of the pass needs the marks of those before it. A caller that
  // splits a pass over several calls must set this bit in the final one only.
  if ((mask & 0x800u) != 0) tmq_tile_ClearDynaTextDrawn(r);
}
