// The three label lists of the renderer: the placement collision test, the
// class-priority sort of the POI list and the re-projection of the kept records
// to the view of a new pass.
#include <algorithm>
#include <cstring>

#include "tile/draw/draw_settings.h"
#include "tile/dyna/dyna.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/geometry.h"

namespace {

// Decides where a label may go in the fixed-size lists and keeps those lists dense. The collision
// test answers place, replace or drop, with the index of the record that decided it, and the
// commit takes both to append or overwrite. Records below a list's count are the live ones, so the
// count alone decides what the tests, the sort and the re-projection see. Re-projection moves the
// boxes to the new view and closes the gaps of dropped records.
bool HasKinds(const TmqDynaText& t, uint32_t mask) { return (t.Kinds() & mask) != 0; }

// Index of the first record of a list that overlaps the box and holds a kind of
// the mask; -1 when none does.
int FirstOverlap(const TmqDynaTextLists& d, int list, const TmqDynaBox& box, uint32_t kinds) {
  // The clamp bounds the scan whatever the count holds: 250 is read as 200 and -3 as 0.
  const int count = std::clamp<int>(d.counts[list], 0, kDynaListCapacity);
  for (int i = 0; i < count; ++i) {
    const TmqDynaText& t = d.records[list][i];
    if (HasKinds(t, kinds) && tmq_tile_DynaBoxesOverlap(t.box, box)) return i;
  }
  return -1;
}

// Road names and shields: the first overlapping record of the label's own list is
// displaced only by a route label over an ordinary one; then any overlapping
// shield (road names only) or POI label blocks it.
int TestRoadLabel(const TmqDynaTextLists& d, int list, const TmqDynaBox& box, uint32_t mask, int* index) {
  const int own = FirstOverlap(d, list, box, list == kDynaRoadNameList ? kDynaRoadName : kDynaShield);
  if (own >= 0) {
    *index = own;
    // Kinds 17 (road name 1 plus route 16) over a record of kinds 1 replaces it, but over another
    // 17 the new label is dropped. Either answer is final, so the other lists are searched only
    // when the own list has no overlap.
    const bool displaces = (mask & kDynaRoute) != 0 && !HasKinds(d.records[list][own], kDynaRoute);
    return displaces ? kDynaReplace : kDynaDrop;
  }
  if (list == kDynaRoadNameList) {
    if (const int s = FirstOverlap(d, kDynaShieldList, box, kDynaShield); s >= 0) {
      *index = s;
      return kDynaDrop;
    }
  }
  if (const int p = FirstOverlap(d, kDynaPoiList, box, kDynaPoi | kDynaPoiPerspective); p >= 0) {
    *index = p;
    return kDynaDrop;
  }
  return kDynaPlace;
}

}  // namespace

bool tmq_tile_DynaBoxesOverlap(const TmqDynaBox& a, const TmqDynaBox& b) {
  const TmqMapRect ra{a.left, a.top, a.right, a.bottom}, rb{b.left, b.top, b.right, b.bottom};
  return tmq_geo_RectsOverlap(&ra, &rb) != 0;
}

// A null renderer answers place with index -1. A replace index points into the list the label
// itself belongs to, so it can go to the commit with that list; a drop index may point into the
// shield or POI list instead.
int tmq_tile_TestDynaTextCollision(const TmqTileRenderer* r, const TmqDynaBox& box, int32_t cls, uint32_t mask,
                                   int* outIndex) {
  int scratch = -1;
  int* index = outIndex != nullptr ? outIndex : &scratch;
  *index = -1;
  if (r == nullptr) return kDynaPlace;
  const TmqDynaTextLists& d = r->dynaText;
  const int poiCount = std::clamp<int>(d.counts[kDynaPoiList], 0, kDynaListCapacity);
  if ((mask & kDynaPoiPerspective) != 0) {
    for (int i = 0; i < poiCount; ++i) {
      const TmqDynaText& t = d.records[kDynaPoiList][i];
      // Class codes are compared as plain numbers here, not by priority: against a new class 50,
      // an overlapping perspective record of class 60 blocks, while one of class 50 or 40 does
      // not. The whole list is checked for such a blocker before an ordinary POI record is given
      // up.
      if (HasKinds(t, kDynaPoiPerspective) && tmq_tile_DynaBoxesOverlap(t.box, box) && t.classCode > cls) {
        *index = i;
        return kDynaDrop;
      }
    }
    if (const int i = FirstOverlap(d, kDynaPoiList, box, kDynaPoi); i >= 0) {
      *index = i;
      return kDynaReplace;
    }
    return kDynaPlace;
  }
  if ((mask & kDynaPoi) != 0) {
    for (int i = 0; i < poiCount; ++i) {
      const TmqDynaText& t = d.records[kDynaPoiList][i];
      if (!tmq_tile_DynaBoxesOverlap(t.box, box)) continue;
      *index = i;
      if (HasKinds(t, kDynaPoiPerspective)) return kDynaDrop;
      // The first overlapping record alone decides. A positive comparison means the new class
      // ranks ahead of the placed one, the same sign convention the sort relies on.
      return tmq_tile_CompareClassPriority(r->style, t.classCode, cls) > 0 ? kDynaReplace : kDynaDrop;
    }
    return kDynaPlace;
  }
  if ((mask & kDynaRoadName) != 0) return TestRoadLabel(d, kDynaRoadNameList, box, mask, index);
  return TestRoadLabel(d, kDynaShieldList, box, mask, index);
}

int tmq_tile_CompareDynaTextClass(const TmqTileRenderer* r, const TmqDynaText* a, const TmqDynaText* b) {
  if (a == nullptr || b == nullptr) return 0;
  // The priority lists rank a class before itself; equal classes keep their order.
  if (a->classCode == b->classCode) return 0;
  return tmq_tile_CompareClassPriority(r != nullptr ? r->style : nullptr, a->classCode, b->classCode);
}

void tmq_tile_SortPoiDynaText(TmqTileRenderer* r) {
  if (r == nullptr) return;
  TmqDynaText* list = r->dynaText.records[kDynaPoiList];
  const int count = std::clamp<int>(r->dynaText.counts[kDynaPoiList], 0, kDynaListCapacity);
  // An insertion sort: the class priority is not guaranteed to be a strict weak
  // order (two priority lists decide in turn), and this stays in bounds and stable
  // whatever the comparison answers.
  for (int i = 1; i < count; ++i) {
    const TmqDynaText moving = list[i];
    int j = i;
    // Strictly below 0, so a record stops behind its equal. Testing j first keeps list[j - 1]
    // inside the array.
    while (j > 0 && tmq_tile_CompareDynaTextClass(r, &moving, &list[j - 1]) < 0) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = moving;
  }
}

void tmq_tile_ClearDynaTextDrawn(TmqTileRenderer* r) {
  if (r == nullptr) return;
  for (auto& list : r->dynaText.records)
    for (TmqDynaText& t : list) t.flags &= ~kDynaDrawn;
}

void tmq_tile_ClearDynaTextLists(TmqTileRenderer* r) {
  if (r == nullptr) return;
  for (auto& list : r->dynaText.records) std::fill(std::begin(list), std::end(list), TmqDynaText{});
  std::fill(std::begin(r->dynaText.counts), std::end(r->dynaText.counts), int16_t{0});
}

// Returns the slot just past the last live record without counting it, so a second call before a
// commit gives the same slot. A full list gives null.
TmqDynaText* tmq_tile_DynaFreeSlot(TmqTileRenderer* r, int list) {
  if (r == nullptr || list < 0 || list >= kDynaListCount) return nullptr;
  const int count = r->dynaText.counts[list];
  if (count < 0 || count >= kDynaListCapacity) return nullptr;
  return &r->dynaText.records[list][count];
}

TmqDynaText* tmq_tile_CommitDynaText(TmqTileRenderer* r, int list, const TmqDynaText& record, int answer, int index) {
  if (r == nullptr || list < 0 || list >= kDynaListCount) return nullptr;
  TmqDynaTextLists& d = r->dynaText;
  if (answer == kDynaReplace) {
    if (index < 0 || index >= d.counts[list]) return nullptr;
    d.records[list][index] = record;
    return &d.records[list][index];
  }
  if (answer != kDynaPlace) return nullptr;
  TmqDynaText* slot = tmq_tile_DynaFreeSlot(r, list);
  if (slot == nullptr) return nullptr;
  // When the caller has filled the free slot in place, record is that very slot and needs no copy.
  // The count goes up only afterwards, which makes the record live.
  if (slot != &record) *slot = record;
  ++d.counts[list];
  return slot;
}

namespace {

// Re-projects one record: false when it cannot be kept.
bool ReprojectRecord(TmqTileRenderer* r, const TmqTileView* view, TmqDynaText& t) {
  int32_t sx = 0, sy = 0;
  // The stored map point is projected afresh in each pass, so rounding does not build up from box
  // to box.
  if (tmq_tile_MapToScreen(view, t.anchorX, t.anchorY, &sx, &sy) != 0) return false;
  int32_t cls = t.classCode;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  // The mapped class serves only the style lookup; t.classCode keeps its value, so the mapping is
  // not applied twice over successive passes.
  if (s.classMapHook != nullptr) cls = s.classMapHook(s.host, cls);
  int32_t iconHeight = 0;
  int iconFlag = 0;
  if (HasKinds(t, kDynaPoi) && tmq_tile_IsPlainLabelClass(static_cast<uint32_t>(cls)) != 0) {
    const TmqClassRecord* entry = tmq_tile_FindClassEntry(r->style, static_cast<uint32_t>(cls));
    if (entry == nullptr || entry->classValue != static_cast<uint32_t>(cls)) return true;  // left as it is
    TmqStyleView sv;
    sv.firstRule = view->ruleRow12;
    sv.step = view->scaleStep;
    sv.perspective = view->Kind() == kViewKindPerspective;
    TmqLabelSize size;
    if (tmq_tile_GetLabelStyle(r->style, entry, &sv, r->dynaText.settings.dayNightBand, sy, &size) != 0) return true;
    iconHeight = size.size;
    iconFlag = 1;
  }
  const int32_t width = t.box.right - t.box.left;
  const int32_t height = t.box.bottom - t.box.top - iconHeight;
  t.box = tmq_tile_LabelBoxAtAnchor(width, height, sx, sy, iconHeight, iconFlag);
  if (iconFlag != 0) t.iconHeight = static_cast<int16_t>(iconHeight);
  const TmqDynaBox clip{view->screenRect.left, view->screenRect.top, view->screenRect.right, view->screenRect.bottom};
  return tmq_tile_DynaBoxesOverlap(t.box, clip);
}

}  // namespace

void tmq_tile_ReprojectDynaText(TmqTileRenderer* r, const TmqTileView* view, int keepRoadNames) {
  if (r == nullptr || view == nullptr) return;
  TmqDynaTextLists& d = r->dynaText;
  if (keepRoadNames == 0) d.counts[kDynaRoadNameList] = 0;
  if (d.counts[kDynaPoiList] <= 0 && d.counts[kDynaRoadNameList] <= 0 && d.counts[kDynaShieldList] <= 0) return;
  for (int list = 0; list < kDynaListCount; ++list) {
    const int count = std::clamp<int>(d.counts[list], 0, kDynaListCapacity);
    for (int i = 0; i < count; ++i) {
      TmqDynaText& t = d.records[list][i];
      // The flag doubles as the drop mark, so one left over from drawing must go first, or the
      // compaction would throw the record out.
      t.flags &= ~kDynaDrawn;
      if (!ReprojectRecord(r, view, t)) t.flags |= kDynaDrawn;
    }
    // Closes the gaps in order: with A, B, C and B marked, C is copied to slot 1 and the count
    // becomes 2. kept never passes i, so no unread record is overwritten.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      TmqDynaText& t = d.records[list][i];
      if ((t.flags & kDynaDrawn) != 0) {
        t.flags &= ~kDynaDrawn;
        continue;
      }
      if (kept != i) d.records[list][kept] = t;
      ++kept;
    }
    d.counts[list] = static_cast<int16_t>(kept);
  }
}
