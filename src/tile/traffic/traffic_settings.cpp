/*
 * Turns a traffic line's class word into a drawing rule or pen, and keeps the settings those
 * lookups depend on. One route packs the word's fields and the view's zoom code into a key and
 * searches a sorted index of the 0x100000..0x1FFFFF rules. The other maps the condition through a
 * small pair table to a rule class, which is looked up in the leading default group of the style
 * table. The index holds row numbers plus a borrowed pointer to the rule rows, so it must be
 * rebuilt whenever that table is replaced or reordered, before the next search.
 */
#include "tile/traffic/traffic_settings.h"

#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"

namespace {

// The default condition table: conditions 40, 20 and 0 to the classes 10011..10013.
constexpr TmqTrafficPair kDefaultPairs[] = {{40, 10011}, {20, 10012}, {0, 10013}};

// The row of the default group (rows from the first up to the first with a level
// scale) whose class code is cls; null when there is none.
const TmqDrawRule* FindDefaultGroupRule(const TmqStyleTables* t, uint32_t cls) {
  if (t == nullptr) return nullptr;
  // The scan ends at the first row with a non-zero group, so default rows must lead the table; a
  // group 0 row further down is not found here. The first of several equal classes wins.
  for (int i = 0; i < t->ruleCount && t->rules[i].group == 0; ++i) {
    if (t->rules[i].classValue == cls) return &t->rules[i];
  }
  return nullptr;
}

// Null means no pen was set and the renderer keeps its previous one, so callers must test the
// result before drawing.
const TmqLineStyle* PenFromRow(TmqTileRenderer* renderer, const TmqDrawRule* row, int window) {
  if (renderer == nullptr || row == nullptr) return nullptr;
  const TmqLineStyle* a = tmq_tile_GetLineStyle(renderer->style, kStyleKindLine, row->lineStyle);
  if (a == nullptr) return nullptr;
  const TmqLineStyle* b = tmq_tile_GetLineStyle(renderer->style, kStyleKindLine, row->outlineStyle);
  // The outline is optional: with one, its colour and width go along with the line's; without one,
  // -1 and width 0 take their place.
  if (b != nullptr) {
    tmq_tile_SetPenByIndex(renderer, b->colour, a->width, b->width, a->PatternKind(), a->colour, window);
  } else {
    tmq_tile_SetPenByIndex(renderer, -1, a->width, 0, a->PatternKind(), a->colour, window);
  }
  return a;
}

// Must stay ascending, since the band search stops at the first bound that is large enough. The 22
// bounds give bands 0 to 22.
constexpr int32_t kZoomBandBounds[] = {200,      500,      1194,      2388,      4777,      9554,
                                       19109,    38218,    76437,     152874,    305748,    611496,
                                       1222992,  2445984,  4891969,   9783939,   19567879,  39135758,
                                       78271516, 156543033, 313086067, 626172135};

}  // namespace

int32_t tmq_tile_TrafficZoomBand(int32_t scale) {
  int32_t band = 0;
  for (int32_t bound : kZoomBandBounds) {
    // Bounds are inclusive: scale 500 gives band 1, 501 gives band 2, and anything above the last
    // bound gives 22.
    if (bound >= scale) return band;
    ++band;
  }
  return band;
}

// Replaces just the five zoom bits that tmq_tile_FindTrafficRule reads back. Codes wrap at 32, so
// 33 is stored as 1.
void tmq_tile_SetViewZoomCode(TmqTileView* view, int32_t code) {
  view->flags = (view->flags & ~kViewZoomCodeMask) | ((static_cast<uint32_t>(code) & 0x1F) << kViewZoomCodeShift);
}

// Also drops an installed line hook and every earlier setting. The result is 0 even when the rule
// index overflowed; a null renderer leaves the index empty.
int tmq_tile_InitTrafficSettings(TmqTileRenderer* renderer, TmqTrafficSettings* settings) {
  if (settings == nullptr) return -1;
  *settings = TmqTrafficSettings{};
  settings->pairCount = 3;
  for (int i = 0; i < 3; ++i) settings->conditionPairs[i] = kDefaultPairs[i];
  tmq_tile_IndexTrafficRules(renderer, settings);
  return 0;
}

void* tmq_tile_TrafficReleaseHook(void* engine) { return engine; }

int tmq_tile_SetTrafficSetting(TmqTrafficSettings* settings, int32_t selector, int32_t value) {
  if (settings == nullptr) return -1;
  const uint32_t v = static_cast<uint32_t>(value);
  switch (selector) {
    case kTrafficSetLevelOffset:
      settings->levelOffset = static_cast<int16_t>(value);
      return 0;
    case kTrafficSetMaxLevel:
      // Keeps the low eight bits, so 256 is stored as 0.
      settings->flags = (settings->flags & ~kTrafficMaxLevelMask) | ((v & 0xFF) << kTrafficMaxLevelShift);
      return 0;
    case kTrafficSetNoClassTable:
      settings->flags = (settings->flags & ~kTrafficNoClassTable) | ((v & 1u) != 0 ? kTrafficNoClassTable : 0);
      return 0;
    case kTrafficSetHidden:
      // Bit c hides condition c: value 5 hides conditions 0 and 2. Both 0 and 0x1FF hide nothing.
      settings->flags =
          (settings->flags & ~(kTrafficHiddenAll << kTrafficHiddenShift)) | ((v & kTrafficHiddenAll) << kTrafficHiddenShift);
      return 0;
    default:
      return -1;
  }
}

int tmq_tile_SetTrafficStyleTable(TmqTileRenderer* renderer, TmqTrafficSettings* settings, int32_t count,
                                  const TmqTrafficPair* pairs) {
  if (settings == nullptr || pairs == nullptr || count <= 0) return -1;
  const int32_t k = count < kTrafficPairCapacity ? count : kTrafficPairCapacity;
  const TmqStyleTables* t = renderer != nullptr ? renderer->style : nullptr;
  bool found = false;
  // One pair with a matching rule is enough to accept the whole table, so individual pairs may
  // still name classes without a rule. Pairs past the eighth are neither checked nor copied.
  for (int32_t i = 0; i < k && !found; ++i) {
    found = FindDefaultGroupRule(t, static_cast<uint32_t>(static_cast<int32_t>(pairs[i].ruleClass))) != nullptr;
  }
  if (!found) return -1;
  settings->pairCount = k;
  for (int32_t i = 0; i < k; ++i) settings->conditionPairs[i] = pairs[i];
  return 0;
}

int tmq_tile_IndexTrafficRuleRows(TmqTrafficSettings* settings, const TmqDrawRule* rows, int32_t count) {
  settings->ruleIndexCount = 0;
  settings->indexedRows = rows;
  settings->indexedRowCount = rows != nullptr && count > 0 ? count : 0;
  bool overflow = false;
  // Row numbers are 16-bit: rows beyond 32767 cannot be named.
  const int32_t last = settings->indexedRowCount < 32768 ? settings->indexedRowCount : 32768;
  for (int32_t i = 0; i < last; ++i) {
    const TmqDrawRule& row = rows[i];
    // Unlike the default group scan, this skips rows of other groups and goes on, so traffic rules
    // may lie anywhere in the table.
    if (row.group != 0 || row.classValue < kTrafficRuleFirst || row.classValue > kTrafficRuleLast) continue;
    if (settings->ruleIndexCount >= kTrafficRuleIndexCapacity) {
      overflow = true;
      continue;
    }
    int32_t at = settings->ruleIndexCount;
    // Insertion sort by class code, which the binary search relies on. The strict comparison keeps
    // rows of equal code in table order.
    while (at > 0 && rows[settings->ruleIndex[at - 1]].classValue > row.classValue) {
      settings->ruleIndex[at] = settings->ruleIndex[at - 1];
      --at;
    }
    settings->ruleIndex[at] = static_cast<int16_t>(i);
    ++settings->ruleIndexCount;
  }
  return overflow ? kTrafficRulesOverflow : 0;
}

int tmq_tile_IndexTrafficRules(TmqTileRenderer* renderer, TmqTrafficSettings* settings) {
  if (settings == nullptr) return -1;
  const TmqStyleTables* t = renderer != nullptr ? renderer->style : nullptr;
  return tmq_tile_IndexTrafficRuleRows(settings, t != nullptr ? t->rules : nullptr, t != nullptr ? t->ruleCount : 0);
}

// Compares unsigned ids directly, because a subtraction cast to int would misorder ids that are
// far apart, such as 0 and 0xFFFFFFFF.
int tmq_tile_CompareClassId(uint32_t id, const TmqTrafficClass* record) {
  if (id == record->id) return 0;
  return id < record->id ? -1 : 1;
}

// Records must be sorted by ascending unsigned id.
const TmqTrafficClass* tmq_tile_FindTrafficClass(uint32_t classId, int32_t classCount,
                                                 const TmqTrafficClass* classes) {
  if (classes == nullptr) return nullptr;
  // Here the first record is returned without looking at its id, so a non-null classes must point
  // to at least one record even when classCount is 0.
  if (classCount <= 0 || classId == 0) return classes;
  int32_t lo = 0;
  int32_t hi = classCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = tmq_tile_CompareClassId(classId, &classes[mid]);
    if (c == 0) return &classes[mid];
    if (c < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

int32_t tmq_tile_TrafficStyleOfClass(const TmqTrafficSettings* settings, uint32_t classId, int32_t classCount,
                                     const TmqTrafficClass* classes) {
  if (settings == nullptr) return -1;
  const TmqTrafficClass* record = tmq_tile_FindTrafficClass(classId, classCount, classes);
  if (record == nullptr) return -1;
  const uint32_t condition = TrafficCondition(record->word);
  const int32_t pairs = settings->pairCount < kTrafficPairCapacity ? settings->pairCount : kTrafficPairCapacity;
  for (int32_t i = 0; i < pairs; ++i) {
    if (settings->conditionPairs[i].condition == static_cast<int16_t>(condition)) {
      return settings->conditionPairs[i].ruleClass;
    }
  }
  // A condition without a pair takes the first pair's class, so the order of the table matters.
  // With the default table, word 516 has condition 4, matches nothing and gives 10011.
  return settings->conditionPairs[0].ruleClass;
}

const TmqDrawRule* tmq_tile_FindTrafficClassRule(const TmqTileRenderer* renderer, int32_t ruleClass) {
  return renderer != nullptr ? FindDefaultGroupRule(renderer->style, static_cast<uint32_t>(ruleClass)) : nullptr;
}

const TmqLineStyle* tmq_tile_SetTrafficPen(TmqTileRenderer* renderer, int32_t ruleClass, int window) {
  if (renderer == nullptr) return nullptr;
  return PenFromRow(renderer, FindDefaultGroupRule(renderer->style, static_cast<uint32_t>(ruleClass)), window);
}

const TmqLineStyle* tmq_tile_SetTrafficRulePen(TmqTileRenderer* renderer, const TmqDrawRule* row, int window) {
  return PenFromRow(renderer, row, window);
}

// The 128 becomes bit 20 and puts the key in the traffic rule range. Word 516 (condition 4, attrB
// 4) at zoom code 5 gives 0x10B004.
uint32_t tmq_tile_TrafficRuleKey(uint32_t word, int32_t zoomCode) {
  return TrafficCondition(word) | TrafficAttrA(word) << 3 | TrafficAttrC(word) << 5 | TrafficAttrB(word) << 10 |
         (static_cast<uint32_t>(zoomCode) | 128u) << 13;
}

// Leaves the zoom bits zero, which equals the key for zoom code 0: word 516 gives 0x101004.
uint32_t tmq_tile_TrafficAnyZoomKey(uint32_t word) {
  return TrafficCondition(word) | TrafficAttrA(word) << 3 | TrafficAttrC(word) << 5 | (TrafficAttrB(word) | 0x400u) << 10;
}

const TmqDrawRule* tmq_tile_SearchTrafficRule(const TmqTrafficSettings* settings, uint32_t key) {
  if (settings == nullptr || settings->indexedRows == nullptr) return nullptr;
  int32_t lo = 0;
  int32_t hi = settings->ruleIndexCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t row = settings->ruleIndex[mid];
    // Guards against an index entry outside the indexed rows.
    if (row < 0 || row >= settings->indexedRowCount) return nullptr;
    const uint32_t code = settings->indexedRows[row].classValue;
    if (code == key) return &settings->indexedRows[row];
    if (key < code) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

namespace {

// Tries the given zoom code, then each higher one up to 21, and last the key without a zoom. A
// code above 21 goes straight to that last key.
const TmqDrawRule* SearchAllZooms(const TmqTrafficSettings* settings, uint32_t word, int32_t zoom) {
  for (int32_t z = zoom; z <= kTrafficZoomCodeMax; ++z) {
    if (const TmqDrawRule* r = tmq_tile_SearchTrafficRule(settings, tmq_tile_TrafficRuleKey(word, z))) return r;
  }
  return tmq_tile_SearchTrafficRule(settings, tmq_tile_TrafficAnyZoomKey(word));
}

// These masks fit the class word, where the attributes lie at bits 4, 7 and 10; the rule key
// places them differently.
constexpr uint32_t kAttrAMask = 7u << 4;
constexpr uint32_t kAttrBMask = 7u << 7;
constexpr uint32_t kAttrCMask = 0xFFu << 10;

}  // namespace

// Relaxes the attributes step by step but never the condition, and tries all zooms at each step
// before the next. Word 276 (condition 4, attrA 1, attrB 2) is searched as 276, then 532 with
// attrB 4, then 260 without attrA and attrC, and finally 516 with both changes.
const TmqDrawRule* tmq_tile_FindTrafficRule(const TmqTrafficSettings* settings, const TmqTrafficClass* record,
                                            const TmqTileView* view) {
  if (settings == nullptr || record == nullptr || view == nullptr) return nullptr;
  const uint32_t w = record->word;
  const int32_t z = static_cast<int32_t>((view->flags & kViewZoomCodeMask) >> kViewZoomCodeShift);
  if (const TmqDrawRule* r = SearchAllZooms(settings, w, z)) return r;
  const bool attrAorC = TrafficAttrA(w) != 0 || TrafficAttrC(w) != 0;
  if (TrafficAttrB(w) != 4) {
    if (const TmqDrawRule* r = SearchAllZooms(settings, (w & ~kAttrBMask) | 4u << 7, z)) return r;
  }
  if (attrAorC) {
    if (const TmqDrawRule* r = SearchAllZooms(settings, w & ~(kAttrAMask | kAttrCMask), z)) return r;
  }
  if (attrAorC || TrafficAttrB(w) != 4) {
    return SearchAllZooms(settings, (w & ~(kAttrAMask | kAttrBMask | kAttrCMask)) | 4u << 7, z);
  }
  return nullptr;
}
