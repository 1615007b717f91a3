// Label collection passes of a cell.
#include "tile/label/label_passes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "dal/data_path.h"
#include "tile/label/label_cache.h"
#include "tile/label/label_records.h"
#include "tile/label/label_selection.h"
#include "tile/label/line_candidates.h"
#include "tile/label/point_candidates.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

// Turns the label records of one cell into the engine's items, has placement candidates built for
// them and passes them on to the selection. The caching entry point returns early when a stored
// result still serves the view; otherwise it begins a pass and runs the classic or the newer
// collector, depending on an engine flag. Both collectors filter records by scale, switches and
// class, then sort, build and select in that order, because the later steps work on the shared
// item list. The cell is held by a guard whose destructor gives it back on every return path. The
// engine's view pointer is set for the length of a collection and cleared before it ends.
struct HeldCell {
  TmqLabelEngine* e;
  TmqDalCell cell{};
  bool held = false;
  ~HeldCell() { give_back(); }
  void give_back() {
    // The tables are dropped while the cell is still filled in; releasing or zeroing it first
    // would leave this call without the cell it needs. With held cleared, a repeated call does not
    // release twice.
    tmq_tile_DropLabelTables(&cell);
    if (held && e->source.release) e->source.release(e->source.context, &cell);
    held = false;
    std::memset(&cell, 0, sizeof cell);
  }
  int load(int32_t id) {
    // One holder can walk through several cells, since the previous one goes back before the next
    // is loaded.
    give_back();
    if (e->source.load == nullptr) return -1;
    const int rc = e->source.load(e->source.context, id, &cell);
    // A load can return 0 and still bring no data; such a cell is not held, so callers that need
    // data check held as well.
    held = rc == 0 && cell.data != nullptr;
    if (held) tmq_tile_HoldLabelTables(&cell);
    return rc;
  }
};

bool line_switch_on(const TmqLabelEngine* e) { return e->host.lineLabelSwitch[0] || e->host.lineLabelSwitch[1]; }
bool shield_switch_on(const TmqLabelEngine* e) { return e->host.shieldSwitch[0] || e->host.shieldSwitch[1]; }

// Record coordinates are relative to the cell and are decoded to map coordinates first. Points on
// the edges of the area count as inside.
bool in_area(const TmqDalCell* cell, uint16_t u, uint16_t v, const TmqViewMapRect& a) {
  int32_t x = 0, y = 0;
  tmq_dal_decode_point(cell, u, v, &x, &y);
  return x >= a.minX && x <= a.maxX && y >= a.minY && y <= a.maxY;
}

// A record lies near the view when its anchor (a line label: its first or last
// character) lies in the area.
bool near_area(const TmqLabelTables& t, const TmqLabelRecord& rec, int table, const TmqViewMapRect& a) {
  if (table != kLabelKindLine) return in_area(t.cell, rec.x, rec.y, a);
  const int n = label_text::count(rec.textWord);
  uint16_t u = 0, v = 0;
  // The characters of a line label are consecutive path points from PathIndex on. With n = 1 both
  // rounds test the same point, and with n = 0 the label is never near.
  for (int64_t i : {int64_t{0}, int64_t{n - 1}})
    if (n > 0 && tmq_tile_TablePathPoint(t, rec.PathIndex() + i, &u, &v) && in_area(t.cell, u, v, a)) return true;
  return false;
}

void sort_items(TmqLabelEngine* e) {
  std::sort(e->items, e->items + e->itemCount, [](const TmqLabelItem& a, const TmqLabelItem& b) {
    return tmq_tile_CompareLabelId(nullptr, &a.id, &b.id) < 0;
  });
  // The index is rebuilt after the sort because the items have moved to other positions.
  tmq_tile_IndexLabelItems(e);
}

void build_candidates(TmqLabelEngine* e, const TmqDalCell* cell) {
  // Raising the stamp makes the boxes of earlier passes stale without clearing the array each
  // time. 0 is skipped, as it is the stamp of zeroed entries.
  if (++e->boxStamp == 0 && e->itemBoxes) {  // the stamp wrapped: forget every box
    std::memset(e->itemBoxes.get(), 0, sizeof(TmqLabelEngine::ItemBox) * kLabelMaxItems);
    e->boxStamp = 1;
  }
  for (int i = 0; i < e->itemCount; ++i) {
    // An abort leaves the remaining items without candidates and is not reported; the collectors
    // still go on to the selection.
    if (tmq_tile_LabelAbortRequested(e)) return;
    switch (tmq_label_IdKind(e->items[i].id)) {
      case kLabelKindPoint:
        tmq_tile_BuildPointCandidates(e, cell, i);
        break;
      case kLabelKindLine:
        tmq_tile_BuildLineCandidate(e, cell, i);
        break;
      case kLabelKindShield:
        tmq_tile_BuildShieldCandidate(e, cell, i);
        break;
      default:
        e->items[i].SetHidden(true);
        break;
    }
  }
}

using RecordGetter = TmqLabelRecord* (*)(const TmqLabelEngine*, const TmqDalCell*, int, const uint8_t**,
                                         TmqLabelRecord*);
// Negative because 0 is a real display kind, the one passed for shields.
constexpr int kDisplayKindOfRecord = -1;
constexpr int kLineDisplayKind = 3, kShieldDisplayKind = 0;
constexpr int32_t kMarkedLineClass = 49;

// The item at itemCount from the record `header` names: its class, or -1.
int32_t MakeItem(TmqLabelEngine* e, const TmqDalCell* cell, uint32_t header, RecordGetter get, int displayKind) {
  if (e == nullptr || e->items == nullptr || e->itemCount >= kLabelMaxItems) return -1;
  TmqLabelRecord rec;
  const uint8_t* raw = nullptr;
  if (get(e, cell, label_header::index(header), &raw, &rec) == nullptr) return -1;
  // The slot is filled but not counted: the caller sets the references and raises itemCount if it
  // takes the item. Otherwise the next record overwrites the slot.
  TmqLabelItem& it = e->items[e->itemCount];
  std::memset(&it, 0, sizeof it);
  it.id = tmq_label_MakeId(kLabelOwnCell, label_header::table(header), label_header::index(header));
  it.priority = rec.priority;
  it.SetDisplayKind(displayKind == kDisplayKindOfRecord ? rec.DisplayKind() : displayKind);
  // The marked class replaces the record's own only for lines, recognised here by the display kind
  // passed in.
  if (displayKind == kLineDisplayKind && label_text::class49(rec.textWord)) return kMarkedLineClass;
  return rec.ClassCode();
}

using ItemBuilder = int32_t (*)(TmqLabelEngine*, const TmqDalCell*, uint32_t);
// By table (point, line, shield) and layout (A, B).
constexpr ItemBuilder kItemBuilders[3][2] = {
    {tmq_tile_MakePointItemA, tmq_tile_MakePointItemB},
    {tmq_tile_MakeLineItemA, tmq_tile_MakeLineItemB},
    {tmq_tile_MakeShieldItemA, tmq_tile_MakeShieldItemB},
};

}  // namespace

// The six builders differ only in the getter that reads the record and in the display kind: points
// take it from the record, lines and shields get a fixed one.
int32_t tmq_tile_MakePointItemA(TmqLabelEngine* e, const TmqDalCell* c, uint32_t h) {
  return MakeItem(e, c, h, tmq_tile_GetPointRecordA, kDisplayKindOfRecord);
}
int32_t tmq_tile_MakePointItemB(TmqLabelEngine* e, const TmqDalCell* c, uint32_t h) {
  return MakeItem(e, c, h, tmq_tile_GetPointRecordB, kDisplayKindOfRecord);
}
int32_t tmq_tile_MakeLineItemA(TmqLabelEngine* e, const TmqDalCell* c, uint32_t h) {
  return MakeItem(e, c, h, tmq_tile_GetLineRecordA, kLineDisplayKind);
}
int32_t tmq_tile_MakeLineItemB(TmqLabelEngine* e, const TmqDalCell* c, uint32_t h) {
  return MakeItem(e, c, h, tmq_tile_GetLineRecordB, kLineDisplayKind);
}
int32_t tmq_tile_MakeShieldItemA(TmqLabelEngine* e, const TmqDalCell* c, uint32_t h) {
  return MakeItem(e, c, h, tmq_tile_GetShieldRecordA, kShieldDisplayKind);
}
int32_t tmq_tile_MakeShieldItemB(TmqLabelEngine* e, const TmqDalCell* c, uint32_t h) {
  return MakeItem(e, c, h, tmq_tile_GetShieldRecordB, kShieldDisplayKind);
}

void tmq_tile_ExpandShortRefs(const uint8_t* refs, uint32_t* out, int count) {
  for (int k = 0; k < count; ++k) {
    const uint16_t r = rd_u16(refs + 2 * k);
    // A short reference holds the table in bits 12 and 13 and the index in the low 12 bits, so
    // 0x1005 becomes table 1, index 5. It has no cell part, hence the own cell.
    out[k] = tmq_label_MakeId(kLabelOwnCell, (r >> 12) & 3, r & 0xFFF);
  }
}

// Here the points name their lines and shields, so the link is turned round: each of the given
// items that refers to this one is added to its references, after those already there and up to
// kLabelItemRefs.
void tmq_tile_AddBackRefs(TmqLabelItem* item, const TmqLabelItem* items, int count) {
  const int own = tmq_label_IdIndex(item->id);
  int n = item->RefCount();
  for (int i = 0; i < count && n < kLabelItemRefs; ++i) {
    const TmqLabelItem& o = items[i];
    // Runs from the last reference down and stops at the first one of kind 0. The break after a
    // match adds an item once, even if it names this one twice.
    for (int k = o.RefCount() - 1; k >= 0; --k) {
      const uint32_t r = o.refs[k];
      if (tmq_label_IdKind(r) == 0) break;
      if (tmq_label_IdIndex(r) == own) {
        item->refs[n++] = o.id;
        break;
      }
    }
  }
  item->SetRefCount(n);
}

// Collects a cell of the classic layout, including the rectangles of labels it refers to in
// neighbouring cells. Returns 0 when a result was produced, even an empty one, kLabelDataArriving
// when the data is still on its way, and -1 otherwise.
int tmq_tile_CollectCellLabels(TmqLabelEngine* e, const TmqTileView* view, int32_t cellId) {
  if (e == nullptr || e->items == nullptr) return -1;
  // The view re-centred on the cell (the rectangle its block carries), so
  // placements do not depend on where the view is centred.
  TmqTileView local = view != nullptr ? *view : TmqTileView{};
  HeldCell own{e};
  const int rc = own.load(cellId);
  if (rc != 0) return rc == kLabelDataArriving ? rc : -1;
  if (view != nullptr) {
    const TmqDalCell& c = own.cell;
    // The sum is formed in 64 bits, as two large coordinates could overflow 32.
    const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(c.x0) + c.x1) / 2);
    const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(c.y0) + c.y1) / 2);
    // The rectangle moves by the same amount as the centre and keeps its size. With a view centre
    // of 1000 and a cell from 0 to 400, cx is 200 and dx is -800, so 900..1100 becomes 100..300.
    const int32_t dx = cx - view->centreX, dy = cy - view->centreY;
    local.centreX = cx, local.centreY = cy;
    local.mapRect = {view->mapRect.minX + dx, view->mapRect.minY + dy, view->mapRect.maxX + dx,
                     view->mapRect.maxY + dy};
    // A perspective view is labelled as the rotated 2-D view: its projection
    // belongs to its camera, not to a view moved onto the cell.
    if (local.Kind() == kViewKindPerspective)
      local.flags = (local.flags & ~kViewKindMask) | (kViewKindRotated << kViewKindShift);
  }
  // Points at a local variable, so every return from here on must clear e->view first.
  e->view = view != nullptr ? &local : nullptr;
  // Asks the caller's view, because the kind in the local copy has already been changed to
  // rotated.
  e->tiltedView = view != nullptr && view->Kind() == kViewKindPerspective;
  const bool byArea = view != nullptr && e->host.viewAreaOnly;
  // Taken from the caller's view, not from the re-centred copy: the filter is about what lies near
  // the real view.
  const TmqViewMapRect area = byArea ? tmq_tile_LabelViewArea(view) : TmqViewMapRect{};
  TmqLabelTables tables;
  // A marker of 0 or more means a newer layout, which this collector does not read.
  if (!tmq_tile_ReadLabelTables(&own.cell, &tables) || tables.marker >= 0) {
    e->view = nullptr;
    e->tiltedView = false;
    return -1;
  }
  e->itemCount = 0;  // each item is cleared as it is taken
  const int32_t scale = view != nullptr ? view->scale : 0;
  for (int g = 0; g < own.cell.group_count; ++g) {
    TmqLabelGroupReader rd;
    if (!tmq_tile_OpenLabelGroup(&own.cell, g, &rd) || rd.type != label_block::kGroupClassic || rd.count <= 0 ||
        !tmq_tile_IsLabelVisibleAtScale(rd.mask, scale))
      continue;
    uint32_t h;
    const uint8_t* refs;
    while (tmq_tile_NextLabelGroupRecord(&rd, &h, &refs)) {
      TmqLabelRecord rec;
      const int table = label_header::table(h);
      // Read without its priority, which is worked out only for a record taken.
      if (tmq_tile_ClassicLabelRecord(tables, table, label_header::index(h), &rec) == nullptr) continue;
      if (byArea && !near_area(tables, rec, table, area)) continue;
      const int cat = label_text::category(rec.textWord);
      if (cat == 0 && e->host.pointLabelsHidden) continue;
      if (cat == 1 && !line_switch_on(e)) continue;
      if (cat == 2 && !shield_switch_on(e)) continue;
      // Admission sees 49 for a marked text, whereas the priority below is worked out from the
      // record's own class code.
      const int32_t cls = label_text::class49(rec.textWord) ? 49 : rec.ClassCode();
      if (!tmq_tile_LabelClassAdmitted(e, cls)) continue;
      const int nrefs = label_header::ref_count(h);
      // A full item list does not end the loop: later records are no longer stored, but their
      // references to other cells are still gathered below.
      if (e->itemCount < kLabelMaxItems) {
        TmqLabelItem& it = e->items[e->itemCount];
        std::memset(&it, 0, sizeof it);
        it.SetDisplayKind(rec.DisplayKind());
        it.id = tmq_label_MakeId(kLabelOwnCell, table, label_header::index(h));
        it.priority = tmq_tile_LabelPriority(e, rec.ClassCode(), label_text::fallback(rec.textWord));
        const int keep = std::min(nrefs, kLabelItemRefs);
        it.SetRefCount(keep);
        for (int k = 0; k < keep; ++k) it.refs[k] = tmq_tile_LabelRefAt(&rd, refs, k);
        ++e->itemCount;
      }
      // Goes through all references of the record, not just those kept in the item. References
      // into the own cell are left out, since those labels are read from the cell itself.
      for (int k = 0; k < nrefs && e->refCount < kLabelMaxRefs; ++k) {
        const uint32_t r = tmq_tile_LabelRefAt(&rd, refs, k);
        if (tmq_label_IdCell(r) == kLabelOwnCell) continue;
        e->refs[e->refCount++] = TmqLabelRef{r, 0, 0};
      }
    }
  }
  if (e->itemCount == 0) {
    // Nothing to label: an empty result, so that it replaces any earlier one of the key.
    tmq_tile_StoreEmptyLabelResult(e, cellId, e->view);
    e->view = nullptr;
    return 0;
  }
  sort_items(e);
  if (e->refCount > 0) {
    // Sorting puts equal ids side by side, which the duplicate test in the loop relies on. The
    // loop loads a cell again whenever the cell code changes, so references to one cell should
    // also stand together.
    std::sort(e->refs, e->refs + e->refCount, [](const TmqLabelRef& a, const TmqLabelRef& b) {
      return tmq_tile_CompareLabelId(nullptr, &a.id, &b.id) < 0;
    });
    HeldCell other{e};
    int loaded_code = -1;
    bool loaded = false;
    int kept = 0;
    for (int k = 0; k < e->refCount; ++k) {
      const TmqLabelRef r = e->refs[k];
      const int code = tmq_label_IdCell(r.id);
      if (code != loaded_code) {
        other.give_back();
        loaded_code = code;
        loaded = false;
        // Only codes up to 7 are looked up as neighbours. Any other code, or a source without a
        // neighbour callback, gives -1, and the references to that cell are dropped.
        const int32_t id = code <= 7 && e->source.neighbour ? e->source.neighbour(e->source.context, cellId, code) : -1;
        if (id != -1 && other.load(id) == 0) {
          bool mk = false;
          // The neighbour has to be of the classic layout too, that is, readable and with a
          // negative marker.
          loaded = tmq_tile_LabelMarker(&other.cell, &mk) < 0 && mk;
        }
      }
      // The list is compacted in place: kept never passes k, and r was copied beforehand, so no
      // unread entry is overwritten. Ids A, A, B leave A, B and kept = 2.
      if (!loaded || (kept > 0 && e->refs[kept - 1].id == r.id)) continue;
      e->refs[kept] = r;
      e->refs[kept].rectInfo = 0;
      switch (tmq_label_IdKind(r.id)) {
        case kLabelKindPoint:
          tmq_tile_AddRefPointRects(e, &other.cell, kept);
          break;
        case kLabelKindLine:
          tmq_tile_AddRefLineRects(e, &other.cell, kept);
          break;
        case kLabelKindShield:
          tmq_tile_AddRefShieldRect(e, &other.cell, kept);
          break;
        default:
          break;
      }
      ++kept;
    }
    e->refCount = static_cast<uint16_t>(kept);
  }
  // Lends the local tables to the candidate builders. The pointer is cleared before the cell is
  // given back, as the tables refer to that cell.
  e->ownTables = &tables;
  if (++e->anchorStamp == 0 && e->anchorMemo) {  // the stamp wrapped: forget every entry
    std::memset(e->anchorMemo.get(), 0, sizeof(TmqLabelEngine::AnchorMemo) * 3 * kLabelIndexedRecords);
    e->anchorStamp = 1;
  }
  build_candidates(e, &own.cell);
  e->ownTables = nullptr;
  // The cell goes back before the selection, which therefore has to work from the engine's own
  // data.
  own.give_back();
  tmq_tile_SelectLabels(e);
  e->view = nullptr;
  e->tiltedView = false;
  return 0;
}

// Collects a cell of the newer layouts. The view is used where it stands, without re-centring or
// an area filter, and no references to other cells are gathered.
int tmq_tile_CollectCellLabels2(TmqLabelEngine* e, const TmqTileView* view, int32_t cellId) {
  if (e == nullptr || e->items == nullptr) return -1;
  HeldCell own{e};
  const int rc = own.load(cellId);
  if (rc != 0) return rc == kLabelDataArriving ? rc : -1;
  bool ok = false;
  const int32_t marker = tmq_tile_LabelMarker(&own.cell, &ok);
  if (!ok || (marker != label_block::kMarkerNewerA && marker != label_block::kMarkerNewerB)) return -1;
  const bool layoutB = marker == label_block::kMarkerNewerB;
  e->itemCount = 0;  // each item is cleared as it is taken
  int points = 0;
  const int32_t scale = view != nullptr ? view->scale : 0;
  e->view = view;
  bool full = false;
  for (int g = 0; g < own.cell.group_count && !full; ++g) {
    TmqLabelGroupReader rd;
    if (!tmq_tile_OpenLabelGroup(&own.cell, g, &rd) || rd.type == label_block::kGroupClassic || rd.count <= 0 ||
        !tmq_tile_IsLabelVisibleAtScale(rd.mask, scale))
      continue;
    uint32_t h;
    const uint8_t* refs;
    while (tmq_tile_NextLabelGroupRecord(&rd, &h, &refs)) {
      if (e->itemCount >= kLabelMaxItems) {
        // Unlike in the classic collector, a full list ends both loops, because further records
        // would add nothing but items.
        full = true;
        break;
      }
      const int table = label_header::table(h);
      if (table == kLabelKindPoint && e->host.pointLabelsHidden) continue;
      if (table == kLabelKindLine && !line_switch_on(e)) continue;
      if (table == kLabelKindShield && !shield_switch_on(e)) continue;
      // Keeps the table within the three rows of kItemBuilders.
      if (table > kLabelKindShield) continue;
      const int32_t cls = kItemBuilders[table][layoutB ? 1 : 0](e, &own.cell, h);
      // A rejected record needs no undoing, since its item has not been counted yet.
      if (cls < 0 || !tmq_tile_LabelClassAdmitted(e, cls)) continue;
      TmqLabelItem& it = e->items[e->itemCount];
      if (table == kLabelKindPoint) {
        const int keep = std::min(label_header::ref_count(h), kLabelItemRefs);
        it.SetRefCount(keep);
        tmq_tile_ExpandShortRefs(refs, it.refs, keep);
        ++e->itemCount;
        ++points;
      } else {
        it.SetRefCount(0);
        // Searches only the first `points` items, so it relies on point records coming before the
        // lines and shields that they name.
        tmq_tile_AddBackRefs(&it, e->items, points);
        ++e->itemCount;
      }
    }
  }
  if (e->itemCount == 0) {
    // Nothing to label: an empty result, so that the cell is not read again for the key.
    tmq_tile_StoreEmptyLabelResult(e, cellId, view);
  } else {
    sort_items(e);
    // A perspective view is labelled as the rotated 2-D view.
    TmqTileView* v = const_cast<TmqTileView*>(view);
    // The flags are changed in the caller's own view, so they must be put back after the
    // selection; a return in between would leave that view switched to rotated.
    const uint32_t saved = v != nullptr ? v->flags : 0;
    e->tiltedView = v != nullptr && v->Kind() == kViewKindPerspective;
    if (e->tiltedView) v->flags = (v->flags & ~kViewKindMask) | (kViewKindRotated << kViewKindShift);
    build_candidates(e, &own.cell);
    tmq_tile_SelectLabels(e);
    if (v != nullptr) v->flags = saved;
    e->tiltedView = false;
  }
  e->view = nullptr;
  return 0;
}

TmqViewMapRect tmq_tile_LabelViewArea(const TmqTileView* view) {
  const TmqViewMapRect& m = view->mapRect;
  // Adds a quarter of the width and height on each side: 0..400 becomes -100..500. The 64-bit sums
  // are clamped, so a view at the edge of the range does not wrap round.
  const int64_t hw = (static_cast<int64_t>(m.maxX) - m.minX) / 4, hh = (static_cast<int64_t>(m.maxY) - m.minY) / 4;
  auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {clamp(m.minX - hw), clamp(m.minY - hh), clamp(m.maxX + hw), clamp(m.maxY + hh)};
}

int tmq_tile_CacheCellLabels(TmqLabelEngine* e, const TmqTileView* view, int32_t cellId) {
  if (e == nullptr || !e->ready) return -1;
  // The newer collector does not filter by area, so its results need no area check.
  const bool byArea = view != nullptr && e->host.viewAreaOnly && !(e->flags & kLabelFlagNewer);
  std::array<uint8_t, kLabelCacheKeySize> key{};
  if (byArea) tmq_tile_MakeLabelCacheKey(cellId, view, key.data());
  if (tmq_tile_TouchLabelCell(e, view, cellId) != nullptr) {
    if (!byArea) return 0;
    // A result of the view-area mode serves the views inside the area it covers.
    const TmqViewMapRect& m = view->mapRect;
    if (e->areas != nullptr) {
      const auto it = e->areas->find(key);
      // The area is wider than the view it was made for, so small moves need no new pass: with
      // -100..500 stored, a view of 80..480 is served, while 120..520 is collected again.
      if (it != e->areas->end() && m.minX >= it->second.minX && m.maxX <= it->second.maxX &&
          m.minY >= it->second.minY && m.maxY <= it->second.maxY)
        return 0;
    }
  }
  tmq_tile_BeginLabelPass(e, cellId);
  const int rc = (e->flags & kLabelFlagNewer) ? tmq_tile_CollectCellLabels2(e, view, cellId)
                                              : tmq_tile_CollectCellLabels(e, view, cellId);
  // Only a successful pass records its area. If the map cannot be allocated, no area is remembered
  // and each call in this mode collects again.
  if (byArea && rc == 0) {
    constexpr size_t kAreaRecords = 4096;  // forgotten areas only cost a new pass
    if (e->areas == nullptr) e->areas.reset(new (std::nothrow) std::map<std::array<uint8_t, 12>, TmqViewMapRect>());
    if (e->areas != nullptr && e->areas->size() >= kAreaRecords) e->areas->clear();
    if (e->areas != nullptr) (*e->areas)[key] = tmq_tile_LabelViewArea(view);
  }
  // Data still arriving stores nothing, so that an empty result does not stand in for labels that
  // are yet to come. Other failures store an empty result below.
  if (rc == 0 || rc == kLabelDataArriving) return rc;
  tmq_tile_StoreEmptyLabelResult(e, cellId, view);
  return rc;
}

// Adds the texts of all line records to names without clearing it, so names from several cells can
// be gathered in one set. Only the classic layout is read; others give false.
bool tmq_tile_LineLabelNames(TmqLabelEngine* e, int32_t cellId, std::set<std::u16string>* names) {
  if (e == nullptr || names == nullptr) return false;
  HeldCell own{e};
  if (own.load(cellId) != 0 || !own.held) return false;
  TmqLabelTables tables;
  if (!tmq_tile_ReadLabelTables(&own.cell, &tables) || tables.marker >= 0) return false;
  TmqLabelRecord rec;
  // The record count is not needed: the walk ends at the first index without a record.
  for (int i = 0; tmq_tile_ClassicLabelRecord(tables, kLabelKindLine, i, &rec) != nullptr; ++i) {
    int have = 0;
    const int count = label_text::count(rec.textWord);
    const uint8_t* t = tmq_tile_LabelText(&own.cell, label_text::offset(rec.textWord), count, &have);
    std::u16string name;
    // Reads the `have` units reported for the text, not the count of the record, and stops early
    // at a 0. Line breaks are dropped without a space, so "A", line feed, "B" becomes "AB".
    for (int k = 0; t != nullptr && k < have; ++k) {
      const char16_t c = static_cast<char16_t>(rd_u16(t + 2 * k));
      if (c == 0) break;
      if (c != 13 && c != 10) name.push_back(c);
    }
    if (!name.empty()) names->insert(std::move(name));
  }
  return true;
}
