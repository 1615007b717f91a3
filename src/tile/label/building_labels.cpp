// Building labels of the perspective GL view: the name of a POI on a 3-D
// building in a frame that stands on the POI's projected point at its height,
// sized by the screen row it lands on, fitted to the closest frame template, and
// giving way to labels of lower class value.
#include <algorithm>
#include <cstdlib>

#include "tile/label/label_set.h"
#include "tile/label/label_text.h"

namespace {

// The bit lives within one call of the placement: both ways out of the overlap test clear it
// again.
constexpr uint32_t kOverlapMark = 1u << 24;  // `look`: displaced by the label being placed
constexpr uint32_t kBuildingLabelsOn = 1u << 16;
constexpr uint32_t kRefreshUntested = 1u << 12;
// Bits 3 to 7 of the pass flags are compared without shifting, so the values step by 8: 0, 8, 16
// and 24 pass the test against 24, and 32 does not.
constexpr uint32_t kPassStateMask = 0xF8u;
constexpr uint32_t kPassSettling = 24;
constexpr uint32_t kVisibleDrawn = 8;  // visibility from this value on: drawn at least once
constexpr int kBuildingTextUnits = 20;

int32_t Round(float v) { return static_cast<int32_t>(v + 0.5f); }

// Edges are inclusive, in the order left, top, right, bottom: a rectangle ending at column 9
// overlaps one starting at 9, but not one starting at 10.
bool Overlap(const int32_t a[4], const int32_t b[4]) {
  return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}

// The vector's size is the limit, while buildingCount tells how many leading entries are in use,
// so loops over labels must stop at the count.
int Capacity(const TmqLabelSet* set) { return static_cast<int>(set->building.size()); }

// Needed when a label gives way after it has already marked others: a mark left behind would hide
// its label at a later placement that succeeds.
void ClearMarks(TmqLabelSet* set) {
  for (int i = 0; i < set->buildingCount; ++i) set->building[static_cast<size_t>(i)].look &= ~kOverlapMark;
}

// The horizon row the row scale is measured from: the renderer's setting or the
// screen's middle row, the view's middle when the view starts below it.
int32_t HorizonRow(const TmqLabelSet* set, const TmqTileView* v) {
  int32_t h = set->horizon != 0 ? set->horizon : (set->screenHeight - 1) / 2;
  const int32_t top = v->screenRect.top, bottom = v->screenRect.bottom;
  // With the middle row 539 as horizon and a view from row 500 to 700, kind 1 compares (2000 +
  // 700) / 5 = 540 and moves the horizon to 600, while kind 2 compares 500 and keeps 539.
  if ((set->renderKind == 1 && (4 * top + bottom) / 5 >= h) || (set->renderKind == 2 && top >= h))
    h = (top + bottom) / 2;
  return h;
}

}  // namespace

// One pass in template order. A candidate replaces the best so far when neither its width nor its
// height difference is larger, so a much better width with a slightly worse height loses, and of
// equal fits the later wins. The result points into the set's own frame array, or is null when no
// template is usable.
const TmqLabelFrame* tmq_tile_label_FindFrameTemplate(const TmqLabelSet* set, int32_t width, int32_t height) {
  const TmqLabelFrame* best = nullptr;
  int32_t bestW = 0, bestH = 0;
  for (int i = 0; set->frames != nullptr && i < set->frameCount; ++i) {
    const TmqLabelFrame& f = set->frames[i];
    if (!f.Usable()) continue;
    // Width is held against the whole template, height against what remains below the text's top
    // offset: offset 5, text height 20 and template height 30 differ by 5.
    const int32_t dw = std::abs(width - f.width), dh = std::abs(f.TextY() + height - f.height);
    if (best == nullptr || (dw <= bestW && dh <= bestH)) best = &f, bestW = dw, bestH = dh;
    if (dw == 0 && dh == 0) break;
  }
  return best;
}

// Serves new labels, not yet in the list, and listed ones being refreshed. It writes the template
// and rectangles into the item and may hide other labels, but never changes the list's count. Both
// 0 and -1 mean the rectangles were written; other results leave them as they were.
int tmq_tile_label_PlaceBuildingLabel(TmqLabelSet* set, const TmqTileView* v, TmqTileLabel* item, int index,
                                      bool isNew) {
  const TmqLabelSetHooks& h = set->hooks;
  int32_t sx = 0, sy = 0;
  if (h.projectHeight == nullptr ||
      !h.projectHeight(h.host, v, item->anchor[0], item->anchor[1], item->anchorHeight, &sx, &sy))
    return kLabelNotPlaced;
  // The sign picks the side: a limit of 200 refuses rows above 200, a limit of -200 refuses rows
  // below 200, and 0 refuses none.
  if ((set->rowLimit > 0 && sy < set->rowLimit) || (set->rowLimit < 0 && sy > -set->rowLimit)) return kLabelNotPlaced;
  const float k = h.rowScale != nullptr ? h.rowScale(h.host, v, sy, HorizonRow(set, v)) : 1.0f;
  const int32_t w = Round(static_cast<float>(item->width) * k), ht = Round(static_cast<float>(item->height) * k);
  const TmqLabelFrame* frame = tmq_tile_label_FindFrameTemplate(set, w, ht);
  if (frame == nullptr || frame->TextWidth() <= 0 || frame->TextHeight() <= 0) return kLabelNoFrame;
  item->frameTemplate = frame;
  // The template is stretched until its text area has the label's size: text width 80 for a label
  // 120 wide gives 1.5, so a template 100 wide becomes 150. The check above keeps both divisors
  // positive.
  const float jx = static_cast<float>(w) / static_cast<float>(frame->TextWidth());
  const float jy = static_cast<float>(ht) / static_cast<float>(frame->TextHeight());
  const int32_t fw = Round(static_cast<float>(frame->width) * jx), fh = Round(static_cast<float>(frame->height) * jy);
  // An anchor in the template's middle is centred from the stretched width itself, so the frame
  // does not shift by a separately rounded offset.
  const int32_t x0 = frame->AnchorX() == frame->width / 2 ? sx - fw / 2
                                                          : sx - Round(static_cast<float>(frame->AnchorX()) * jx);
  const int32_t rect[4] = {x0, sy - fh, x0 + fw - 1, sy - 1};  // the frame stands on the point
  const uint32_t passState = set->passFlags & kPassStateMask;
  // A refresh in this state keeps its label without the screen and overlap tests and just moves
  // the rectangles; a new label is tested in every state.
  const bool untested = !isNew && passState <= kPassSettling && (set->labelOptions & kRefreshUntested) != 0;
  if (!untested) {
    const int32_t screen[4] = {v->screenRect.left, v->screenRect.top, v->screenRect.right, v->screenRect.bottom};
    if (!Overlap(rect, screen)) return kLabelNotPlaced;
    if (isNew || (set->labelOptions2 & 1u) != 0) {
      bool givesWay = isNew && set->buildingCount >= Capacity(set);
      // Tests run against earlier entries alone, so a refreshed label never meets itself; for a
      // new label the index is the count, which covers the whole list.
      const int before = std::min<int>(index, set->buildingCount);
      for (int j = 0; j < before && !givesWay; ++j) {
        TmqTileLabel& other = set->building[static_cast<size_t>(j)];
        if (label_state::visible(other.state) == 0 || !Overlap(other.rect, rect)) continue;
        // The lower code wins and a tie keeps the earlier entry. Losers are marked, not hidden,
        // because a later entry may still defeat this label: code 5 marks a 7, then meets a 3 and
        // gives way, and the 7 must stay visible.
        if (item->code >= other.code) givesWay = true;
        else other.look |= kOverlapMark;
      }
      if (givesWay) {
        ClearMarks(set);
        return kLabelNotPlaced;
      }
      // The label has its place, so the marked ones lose their visibility bits. They stay in the
      // list, since removing them here would shift the indices a running refresh relies on.
      for (int j = 0; j < before; ++j) {
        TmqTileLabel& other = set->building[static_cast<size_t>(j)];
        if ((other.look & kOverlapMark) == 0) continue;
        other.look &= ~kOverlapMark;
        other.state &= ~label_state::kVisibleMask;
      }
    }
  }
  std::copy(rect, rect + 4, item->rect);
  item->textRect[0] = x0 + Round(static_cast<float>(frame->TextX()) * jx);
  item->textRect[1] = rect[1] + Round(static_cast<float>(frame->TextY()) * jy);
  item->textRect[2] = item->textRect[0] + w - 1;
  item->textRect[3] = item->textRect[1] + ht - 1;
  const int count = set->buildingCount + (isNew ? 1 : 0);
  return count >= Capacity(set) ? -1 : 0;
}

int tmq_tile_label_AddBuildingLabel(TmqLabelSet* set, const TmqTileView* v, int32_t cls, const int32_t anchor[2],
                                    int32_t height, const char16_t* name) {
  // One label per anchor point: the comparison ignores name, class and visibility, so a hidden
  // entry still blocks its point until the list is compacted.
  for (int i = 0; i < set->buildingCount; ++i) {
    const TmqTileLabel& it = set->building[static_cast<size_t>(i)];
    if (it.anchor[0] == anchor[0] && it.anchor[1] == anchor[1]) return 0;
  }
  const TmqLabelSetHooks& h = set->hooks;
  TmqLabelSetRoadStyle style;
  if (h.buildingStyle == nullptr || !h.buildingStyle(h.host, v, cls, &style)) return kLabelNoFrame;
  if (set->buildingCount >= Capacity(set)) return kLabelNoFrame;
  // The text: at most 19 characters, or with a length limit L below 20 at most L,
  // a longer name shortened to L - 1 characters and ".." (a limit of 0 sets none).
  char16_t text[kBuildingTextUnits + 2] = {};
  const int limit = static_cast<int>((set->displayFlags >> 24) & 0x3F);
  if (limit >= 20 || limit == 0) {
    tmq_tile_CopyText(name, text, kBuildingTextUnits - 1);
  } else if (tmq_tile_CopyText(name, text, limit) == 1) {
    text[limit - 1] = 0;
    tmq_tile_AppendTextN(text, kBuildingTextUnits, u"..", limit + 1);
  }
  // Forces an end at index 19 whatever the copies left, so the count below stops and the length is
  // at most 19.
  text[kBuildingTextUnits - 1] = 0;
  int length = 0;
  while (text[length] != 0) ++length;
  int w = 0, ht = 0;
  // Without a measurement the size is estimated from the font: size 16 and a display width of 6
  // give 48 by 16.
  if (h.measureText == nullptr || h.measureText(h.host, text, style.sizeCode, length, &w, &ht) != 0) {
    const int32_t s = h.fontSize != nullptr ? h.fontSize(h.host, style.sizeCode) : 16;
    w = s * tmq_tile_TextDisplayWidth(text) / 2;
    ht = s;
  }
  // Added to both width and height: 6 for style kind 2, 8 for kinds 4 and 5, and 4 for the rest.
  const int margin = (style.kind == 2 ? 2 : (style.kind == 4 || style.kind == 5 ? 4 : 0)) + 4;
  TmqTileLabel it;
  it.state = label_state::kCollected | (static_cast<uint32_t>(kLabelTypeBuilding) << label_state::kTypeShift) |
             ((static_cast<uint32_t>(style.kind) & 0xFu) << label_state::kStyleShift) |
             (1u << label_state::kArrangeShift) |
             ((static_cast<uint32_t>(style.sizeCode) & 0x3Fu) << label_state::kFontShift) |
             (static_cast<uint32_t>(std::min(length, 19)) << label_state::kLengthShift);
  it.look = 255;
  it.code = cls;
  it.iconId = -1;
  it.textColour = style.textColour;
  it.frameColour = style.kind == 1 || style.kind == 2 ? style.frameColour : 0;
  it.anchor[0] = anchor[0], it.anchor[1] = anchor[1];
  it.anchorHeight = height;
  // The unscaled size is stored; each placement scales it anew for the current row, so rounding
  // does not build up over refreshes.
  it.width = static_cast<int16_t>(w + margin), it.height = static_cast<int16_t>(ht + margin);
  std::copy(text, text + kLabelTextUnits, it.text);
  if (tmq_tile_label_PlaceBuildingLabel(set, v, &it, set->buildingCount, true) != 0) return kLabelNoFrame;
  set->building[static_cast<size_t>(set->buildingCount++)] = it;
  return 0;
}

void tmq_tile_label_RefreshBuildingLabels(TmqLabelSet* set, const TmqTileView* v) {
  const bool on = (set->passFlags & kLabelDropAll) == 0 && (set->displayFlags4 & kBuildingLabelsOn) != 0 &&
                  v->Kind() == kViewKindPerspective && set->scaleLevel >= (set->labelOptions & 0x1Fu);
  for (int i = 0; i < set->buildingCount; ++i) {
    TmqTileLabel& it = set->building[static_cast<size_t>(i)];
    const uint32_t seen = label_state::visible(it.state);
    // A label added but not drawn before the next refresh is hidden here, as is every label once
    // the view or options switch building labels off.
    if (!on || seen < kVisibleDrawn) {
      it.state &= ~label_state::kVisibleMask;
      continue;
    }
    const int placed = tmq_tile_label_PlaceBuildingLabel(set, v, &it, i, false);
    if (placed != 0 && placed != -1) it.state &= ~label_state::kVisibleMask;  // -1: placed, the list full
  }
  // Compacting waits until the loop is over, because placement uses list positions to decide which
  // labels are tested against each other.
  set->buildingCount = static_cast<int16_t>(tmq_tile_label_Compact(set, set->building.data(), set->buildingCount));
  // Frame textures go when no remaining label uses their template.
  set->frameTextures.resize(static_cast<size_t>(std::max(set->frameCount, 0)), 0);
  for (int f = 0; f < set->frameCount; ++f) {
    uint32_t& name = set->frameTextures[static_cast<size_t>(f)];
    if (name == 0) continue;
    bool used = false;
    // Use is told by address, so the frame array must stay where it is while labels point into it;
    // after a move every texture would look unused.
    for (int i = 0; i < set->buildingCount && !used; ++i)
      used = set->building[static_cast<size_t>(i)].frameTemplate == &set->frames[f];
    if (used) continue;
    if (set->hooks.releaseTexture != nullptr) set->hooks.releaseTexture(set->hooks.host, name);
    name = 0;
    if (static_cast<size_t>(f) < set->frameTextureSizes.size()) set->frameTextureSizes[static_cast<size_t>(f)] = 0;
  }
}
