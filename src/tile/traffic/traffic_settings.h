// Traffic overlay settings of the renderer: which traffic lines are shown, the
// condition table that maps a line's condition code to a rule class, the sorted
// index of the traffic rules of the drawing-rule table, and the three ways a
// traffic line finds its pen (a rule by class and zoom code, the condition table,
// the default class).
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

// Settings flag word.
inline constexpr uint32_t kTrafficMaxLevelMask = 0xFFu << 1;          // bits 1-8
inline constexpr int kTrafficMaxLevelShift = 1;
inline constexpr int kTrafficHiddenShift = 9;                         // bits 9-17
inline constexpr uint32_t kTrafficHiddenAll = 0x1FF;                  // all nine set: nothing hidden
inline constexpr uint32_t kTrafficNoClassTable = 1u << 18;
inline constexpr uint32_t kTrafficPictureZeroState = 1u << 19;        // the picture paints sections without state

// Setting selectors.
inline constexpr int32_t kTrafficSetLevelOffset = 0x100000;
inline constexpr int32_t kTrafficSetMaxLevel = 0x200000;
inline constexpr int32_t kTrafficSetNoClassTable = 0x400000;
inline constexpr int32_t kTrafficSetHidden = 0x800000;

inline constexpr int kTrafficPairCapacity = 8;
inline constexpr int kTrafficRuleIndexCapacity = 1024;
inline constexpr uint32_t kTrafficRuleFirst = 0x100000;  // class codes of traffic rules
inline constexpr uint32_t kTrafficRuleLast = 0x1FFFFF;
// Status of a rule index that met more traffic rules than it can hold.
inline constexpr int kTrafficRulesOverflow = -2;

// View zoom code: bits 23-27 of the view flags.
inline constexpr int kViewZoomCodeShift = 23;
inline constexpr uint32_t kViewZoomCodeMask = 0x1Fu << kViewZoomCodeShift;
inline constexpr int kTrafficZoomCodeMax = 21;

// Class record of a traffic line (8 bytes in a class block): id and class word.
struct TmqTrafficClass {
  uint32_t id;
  uint32_t word;  // bits 0-3 condition, 4-6 attrA, 7-9 attrB, 10-17 attrC
};
inline constexpr TmqTrafficClass kTrafficDefaultClass = {0xFFFFFFFFu, 516};

inline uint32_t TrafficCondition(uint32_t word) { return word & 0xF; }
inline uint32_t TrafficAttrA(uint32_t word) { return (word >> 4) & 7; }
inline uint32_t TrafficAttrB(uint32_t word) { return (word >> 7) & 7; }
inline uint32_t TrafficAttrC(uint32_t word) { return (word >> 10) & 0xFF; }

struct TmqTrafficPair {
  int16_t condition;
  int16_t ruleClass;
};

struct TmqDalCell;

// Host hook called before and after each traffic line: (window, code, 0, map
// rectangle, 0, line record); 0 or 1 before a line suppresses it.
struct TmqTrafficLineRecord;
using TmqTrafficLineHook = int (*)(int32_t window, uint32_t code, int32_t zero, const TmqViewMapRect* rect,
                                   int32_t zero2, TmqTrafficLineRecord* record);

struct TmqTrafficSettings {
  uint32_t flags = 0;
  int32_t pairCount = 0;
  TmqTrafficPair conditionPairs[kTrafficPairCapacity] = {};
  TmqTrafficLineHook lineHook = nullptr;
  int16_t ruleIndex[kTrafficRuleIndexCapacity] = {};
  int16_t ruleIndexCount = 0;
  int16_t levelOffset = 0;
  const TmqDrawRule* indexedRows = nullptr;  // the rule table ruleIndex numbers
  int32_t indexedRowCount = 0;

  uint32_t MaxLevel() const { return (flags >> kTrafficMaxLevelShift) & 0xFF; }
  uint32_t Hidden() const { return (flags >> kTrafficHiddenShift) & kTrafficHiddenAll; }
  bool NoClassTable() const { return (flags & kTrafficNoClassTable) != 0; }
  // Whether lines of condition c are hidden (all nine bits set hides nothing).
  bool IsHidden(uint32_t c) const { return Hidden() != kTrafficHiddenAll && c < 9 && ((Hidden() >> c) & 1u) != 0; }
};

// Clears the settings, installs the default condition table and indexes the
// renderer's traffic rules. 0, or -1 without settings.
int tmq_tile_InitTrafficSettings(TmqTileRenderer* renderer, TmqTrafficSettings* settings);
void* tmq_tile_TrafficReleaseHook(void* engine);
int tmq_tile_SetTrafficSetting(TmqTrafficSettings* settings, int32_t selector, int32_t value);
// Installs up to 8 pairs; -1 (table unchanged) when none of their rule classes has a rule.
int tmq_tile_SetTrafficStyleTable(TmqTileRenderer* renderer, TmqTrafficSettings* settings, int32_t count,
                                  const TmqTrafficPair* pairs);
// Rebuilds ruleIndex over the renderer's rule table.
int tmq_tile_IndexTrafficRules(TmqTileRenderer* renderer, TmqTrafficSettings* settings);
// Rebuilds ruleIndex over count rows: 0, or kTrafficRulesOverflow when more than
// 1024 traffic rules were met (the first 1024 in table order are indexed).
int tmq_tile_IndexTrafficRuleRows(TmqTrafficSettings* settings, const TmqDrawRule* rows, int32_t count);
int tmq_tile_CompareClassId(uint32_t id, const TmqTrafficClass* record);
// Class record of a line by binary search (classCount > 0 and classId non-zero),
// else `classes` itself; null when not found.
const TmqTrafficClass* tmq_tile_FindTrafficClass(uint32_t classId, int32_t classCount, const TmqTrafficClass* classes);
int32_t tmq_tile_TrafficStyleOfClass(const TmqTrafficSettings* settings, uint32_t classId, int32_t classCount,
                                     const TmqTrafficClass* classes);
// The rule row of the default group whose class code is ruleClass, or null.
const TmqDrawRule* tmq_tile_FindTrafficClassRule(const TmqTileRenderer* renderer, int32_t ruleClass);
const TmqLineStyle* tmq_tile_SetTrafficPen(TmqTileRenderer* renderer, int32_t ruleClass, int window);
uint32_t tmq_tile_TrafficRuleKey(uint32_t word, int32_t zoomCode);
uint32_t tmq_tile_TrafficAnyZoomKey(uint32_t word);
// Row of the indexed rule with that class code, or null.
const TmqDrawRule* tmq_tile_SearchTrafficRule(const TmqTrafficSettings* settings, uint32_t key);
const TmqDrawRule* tmq_tile_FindTrafficRule(const TmqTrafficSettings* settings, const TmqTrafficClass* record,
                                            const TmqTileView* view);
const TmqLineStyle* tmq_tile_SetTrafficRulePen(TmqTileRenderer* renderer, const TmqDrawRule* row, int window);
// Band 0..22 of a display scale on the traffic zoom bounds.
int32_t tmq_tile_TrafficZoomBand(int32_t scale);
void tmq_tile_SetViewZoomCode(TmqTileView* view, int32_t code);
