// The draw cycle of a page and the re-application of a new layout to the
// page's existing widgets. The widgets draw themselves (their Refresh); the
// page decides which of them are refreshed and asks the manager to present.
#include <algorithm>
#include <cstring>

#include "ui/controls/control_classes.h"
#include "ui/controls/control_factory.h"
#include "ui/draw/gfx.h"
#include "ui/model/layout_record.h"
#include "ui/model/ui_model.h"
#include "ui/package/layout_blob.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "util/byte_io.h"

namespace {

bool visible(TmqUiHandle w) { return tmq_ui_Ops(w)->IsVisible(w) != 0; }

// The page's planes are its own layers: a layer a list owns is the template
// of its last row, shown while that row stands for an item and drawn by the
// list alone (under the list's layer, hidden with it).
bool plane(const TmqPageLayer& l) { return l.owned == 0; }
bool dirty(TmqUiHandle w) { return tmq_ui_Ops(w)->IsDirty(w) != 0; }

bool any_dirty(const TmqPageData* d, uint32_t layers) {
  for (uint32_t i = 0; i < layers; ++i) {
    const TmqPageLayer& l = d->layers[i];
    if (!plane(l) || !visible(l.layer)) continue;
    if (dirty(l.layer)) return true;
    for (uint32_t k = 0; k < l.count; ++k)
      if (dirty(l.widgets[k])) return true;
  }
  return false;
}

bool overlaps(const TmqUiArea& a, const TmqUiArea& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The bounding area of the changed widgets of the visible planes, and of the
// planes and widgets hidden since the last draw (what lay under them is drawn
// again over their place, which would keep their pixels otherwise); false
// when nothing changed.
bool dirty_bounds(const TmqPageData* d, uint32_t layers, TmqUiArea* out) {
  bool found = false;
  const auto add = [&](TmqUiHandle w) {
    const TmqUiArea a = tmq_ui_WidgetArea(w);
    if (found) {
      tmq_ui_JoinArea(out, a);
    } else {
      *out = a;
      found = true;
    }
  };
  for (uint32_t i = 0; i < layers; ++i) {
    const TmqPageLayer& l = d->layers[i];
    if (!plane(l)) continue;
    if (!visible(l.layer)) {
      if (dirty(l.layer)) add(l.layer);
      continue;
    }
    for (uint32_t k = 0; k < l.count; ++k)
      if (dirty(l.widgets[k])) add(l.widgets[k]);
  }
  return found;
}

// Marks every visible widget that the area touches, so that what lies over or
// under a changed widget is drawn again with it.
void mark_dirty_in(TmqPageData* d, uint32_t layers, const TmqUiArea& area) {
  for (uint32_t i = 0; i < layers; ++i) {
    const TmqPageLayer& l = d->layers[i];
    if (!plane(l) || !visible(l.layer)) continue;
    for (uint32_t k = 0; k < l.count; ++k)
      if (visible(l.widgets[k]) && overlaps(tmq_ui_WidgetArea(l.widgets[k]), area))
        tmq_ui_Ops(l.widgets[k])->SetDirty(l.widgets[k], 1);
  }
}

// Refreshes the planes bottom first: every widget on a full redraw, else the
// dirty ones; a hidden plane's widgets only lose their dirty marks.
void draw_planes(TmqPageData* d, uint32_t layers, bool full) {
  for (uint32_t i = 0; i < layers; ++i) {
    const TmqPageLayer& l = d->layers[i];
    if (!plane(l)) continue;
    const bool shown = visible(l.layer);
    for (uint32_t k = 0; k < l.count; ++k) {
      TmqUiHandle w = l.widgets[k];
      if (shown && (full || dirty(w))) {
        if (tmq_ui_Ops(w)->Refresh(w) == 0 && tmq_ui_TypeOf(w) == TMQ_CTL_BLANK_AREA) {
          d->flags &= ~TMQ_PAGE_FULL_REDRAW;
          return;
        }
      } else {
        tmq_ui_Ops(w)->SetDirty(w, 0);
      }
    }
    tmq_ui_Ops(l.layer)->SetDirty(l.layer, 0);
  }
}

TmqPageLayer* layer_named(TmqPageData* d, uint32_t layers, const uint8_t* record) {
  for (uint32_t i = 0; i < layers; ++i)
    if (std::strncmp(tmq_ui_Item(d->layers[i].layer)->name, reinterpret_cast<const char*>(record + tmq_layout::kName),
                     tmq_layout::kNameSize) == 0)
      return &d->layers[i];
  return nullptr;
}

TmqUiHandle widget_named(const TmqPageLayer* l, const uint8_t* record) {
  for (uint32_t k = 0; k < l->count; ++k)
    if (std::strncmp(tmq_ui_Item(l->widgets[k])->name, reinterpret_cast<const char*>(record + tmq_layout::kName),
                     tmq_layout::kNameSize) == 0)
      return l->widgets[k];
  return nullptr;
}

TmqUiRect record_bounds(const ByteSpan& blob, int64_t at) {
  return TmqUiRect{blob.i16(at + tmq_layout::kBounds), blob.i16(at + tmq_layout::kBounds + 2),
                   blob.i16(at + tmq_layout::kBounds + 4), blob.i16(at + tmq_layout::kBounds + 6)};
}

}  // namespace

void tmq_ui_DrawPageWidgets(TmqUiHandle page) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return;
  tmq_ui_SetAreaClip(nullptr);
  draw_planes(d, tmq_ui_PageOps(page)->GetLayerCount(page), true);
}

bool tmq_ui_PageCoversScreen(TmqUiHandle page) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return true;
  // The page's own bounds; a page without them counts as the screen.
  const TmqUiRect& b = d->item.bounds;
  if (b.width <= 0 || b.height <= 0) return true;
  const TmqUiArea whole{b.x, b.y, static_cast<int16_t>(b.x + b.width - 1), static_cast<int16_t>(b.y + b.height - 1)};
  const uint32_t layers = tmq_ui_PageOps(page)->GetLayerCount(page);
  for (uint32_t i = 0; i < layers; ++i) {
    if (!plane(d->layers[i]) || !visible(d->layers[i].layer)) continue;
    const TmqUiArea a = tmq_ui_WidgetArea(d->layers[i].layer);
    if (a.left <= whole.left && a.top <= whole.top && a.right >= whole.right && a.bottom >= whole.bottom) return true;
  }
  return false;
}

int32_t tmq_ui_DrawPage(TmqUiHandle page, int32_t present) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return 0;
  if (d->descriptor.OnBeforeDraw != nullptr && d->descriptor.OnBeforeDraw(page) != 0) return 1;
  const uint32_t layers = tmq_ui_PageOps(page)->GetLayerCount(page);
  if (tmq_ui_HasLabel25(&d->host) != 0) d->flags |= TMQ_PAGE_FULL_REDRAW;
  bool full = (d->flags & TMQ_PAGE_FULL_REDRAW) != 0;
  bool drawn = full;
  bool clipped = false;
  TmqUiArea area{};
  if (!full) {
    // The host may add an area of its own; it draws only with changed widgets.
    TmqUiRect extra{};
    const int32_t hook = tmq_ui_CallDirtyAreaHook(d->manager, page, &extra);
    if (hook == 2) {
      d->flags |= TMQ_PAGE_FULL_REDRAW;
      full = drawn = true;
    } else if (dirty_bounds(d, layers, &area)) {
      if (hook == 1) {
        TmqUiArea added{};
        tmq_ui_BoundsToArea(&extra, &added);
        tmq_ui_JoinArea(&area, added);
      }
      mark_dirty_in(d, layers, area);
      drawn = clipped = true;
    } else {
      drawn = any_dirty(d, layers);
    }
  }
  // A full redraw draws under the whole window's clip, a partial one under the
  // changed rectangle's.
  if (drawn) {
    tmq_ui_SetAreaClip(clipped && !full ? &area : nullptr);
    draw_planes(d, layers, full);
  }
  // An after-draw handler may close its own page (a button press it makes);
  // the page's memory is then gone, so nothing of it is touched again. The
  // manager forgets the page it draws when that page is closed.
  TmqPageManager* manager = d->manager;
  const bool tracked = manager != nullptr && manager->state.pageBeingDrawn == page;
  const auto closed = [&] { return tracked && manager->state.pageBeingDrawn != page; };
  if (d->descriptor.OnAfterDraw != nullptr) d->descriptor.OnAfterDraw(page);
  if (closed()) return 1;
  if (drawn && present == 1) tmq_ui_PresentMainWindow(manager);
  if (d->descriptor.OnAfterPresent != nullptr) d->descriptor.OnAfterPresent(page);
  if (closed()) return 1;
  d->flags &= ~TMQ_PAGE_FULL_REDRAW;
  return 1;
}

int32_t tmq_ui_ReapplyPageLayout(TmqUiHandle page, int32_t orientation, int32_t package, const uint8_t* data,
                                 uint32_t dataSize) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr || data == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (orientation == tmq_ui_GetPageOrientation(page) && package == d->packageIndex) return 0;
  if (tmq_ui_CheckLayoutBlob(data, dataSize) != 0) return TMQ_UI_BAD_STATE;
  const ByteSpan blob(data, dataSize);
  d->item.bounds = TmqUiRect{0, 0, blob.i16(tmq_blob::kDesignWidth), blob.i16(tmq_blob::kDesignHeight)};
  const uint32_t layers = tmq_ui_PageOps(page)->GetLayerCount(page);
  int32_t result = 0;
  for (uint32_t i = 0; i < tmq_ui_LayoutLayerCount(data, dataSize); ++i) {
    const int64_t at = tmq_ui_LayoutLayerAt(data, dataSize, i);
    TmqPageLayer* l = layer_named(d, layers, data + at);
    const uint32_t count = blob.u32(at + tmq_blob::kLayerRecordCount);
    size_t first = blob.u32(at + tmq_blob::kLayerFirstRecord);
    if (l == nullptr || count == 0 || first == 0) continue;
    const TmqUiRect bounds = record_bounds(blob, at);
    tmq_ui_LayerTakeRecordBounds(l->layer, &bounds);
    if (l->owned != 0) continue;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t size = tmq_ui_LayoutRecordSize(data, dataSize, first);
      if (size == 0) break;
      // A record applies only to a widget of its own kind: another kind's
      // fields would be read past the record.
      const int32_t type = static_cast<int32_t>(blob.u32(static_cast<int64_t>(first) + tmq_layout::kTypeWord) &
                                                TMQ_UI_TYPE_ID_MASK);
      if (TmqUiHandle w = widget_named(l, data + first); w != nullptr && tmq_ui_TypeOf(w) == type)
        result = tmq_ui_ApplyLayoutRecordHooked(&d->host, w, data + first);
      first += size;
    }
  }
  d->packageIndex = package;
  tmq_ui_SetPageOrientation(page, orientation);
  d->flags |= TMQ_PAGE_FULL_REDRAW;
  return result;
}

int32_t tmq_ui_SetAreaClip(const TmqUiArea* area) {
  if (area == nullptr) return tmq_ui_SetClipRects(nullptr, 0);
  const TmqRect16 r{area->left, area->top, area->right, area->bottom};
  return tmq_ui_SetClipRects(&r, 1);
}
