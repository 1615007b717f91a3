// Names of the guidance objects ahead.
#include "rp/follow/names_ahead.h"

#include <algorithm>

#include "guide/facility_list.h"
#include "guide/guide_module.h"
#include "guide/guide_work.h"
#include "voice/object_phrases.h"
#include "voice/voice_types.h"

namespace {

// Builds a short list of named objects ahead on demand and serves it as road-name entries and as
// phrase codes. A non-null aheadNames in the follow state marks the list as built, moduleFlags
// carries its entry count in a bit field, and the entries lie in one static array. The getters
// test the ready bit, build if needed and then read. Freeing clears pointer and count and lets
// guidance release its own list. Guidance and voice are reached through the replaceable g_services
// table.
constexpr int32_t kBadArgument = 22;
constexpr int32_t kNoNames = -1;
// Entries are roads of place subtype 1.
constexpr uint32_t kAheadEntryFlags = 8;

// Guidance's facility list: the named service facilities ahead on the
// expressway, each with its position, distance and name.
int32_t guide_collect(TmqGuideEngine* eng, int32_t limit) { return tmq_gd_BuildFacilityList(eng, 0, limit); }
int32_t guide_get(TmqGuideEngine* eng, int32_t index, TmqNamedAhead* out) {
  TmqGuideEntry entry;
  if (out == nullptr || tmq_gd_GetFacility(eng, index, &entry) != 0) return -1;
  *out = TmqNamedAhead{};
  out->x = entry.common.x;
  out->y = entry.common.y;
  out->distance = entry.common.distanceAhead;
  // The size passed is in bytes, 256 for the 128 units of the field.
  tmq_gd_CopyMapText(out->name, entry.common.signText, sizeof out->name);
  return 0;
}
void guide_release(TmqGuideEngine* eng) { tmq_gd_FreeFacilityList(eng); }
// The voice module's announcement of the names ahead, for the guidance that
// runs.
int32_t voice_phrase(TmqGuideEngine*, int32_t capacity, TmqPhraseCode* codes) {
  return tmq_voice_BuildAheadNamesPhrase(tmq_voice_PromptGuide(), capacity, codes);
}

TmqAheadNameServices g_services = tmq_hc_rp_DefaultAheadNameServices();
// The list's entries. They live here rather than on a heap, so that a caller
// that only forgets the list (the driver's full run) leaks nothing.
TmqRoadNameEntry g_entries[kAheadNamesMax];

int32_t entry_count(const TmqHcFollowState& s) {
  return static_cast<int32_t>((s.moduleFlags & follow_flag::kAheadNameCountMask) >> follow_flag::kAheadNameCountShift);
}
void set_entry_count(TmqHcFollowState& s, int32_t n) {
  // The new count is masked after the shift, so a value too large for the field cannot spill into
  // neighbouring flags.
  s.moduleFlags = (s.moduleFlags & ~follow_flag::kAheadNameCountMask) |
                  ((static_cast<uint32_t>(n) << follow_flag::kAheadNameCountShift) & follow_flag::kAheadNameCountMask);
}

// A null state counts as not ready, so callers may dereference the state once this returned true.
bool names_ready(const TmqHcFollowState* s) {
  return s != nullptr && (s->guide.infoWord & guide_word::kAheadNamesReady) != 0;
}

TmqGuideEngine* engine() { return g_services.engine != nullptr ? g_services.engine() : nullptr; }

}  // namespace

TmqAheadNameServices tmq_hc_rp_DefaultAheadNameServices() {
  TmqAheadNameServices g;
  g.collect = guide_collect;
  g.get = guide_get;
  g.release = guide_release;
  g.buildPhrase = voice_phrase;
  g.engine = tmq_gd_ModuleEngine;
  return g;
}

void tmq_hc_rp_SetAheadNameServices(const TmqAheadNameServices* services) {
  // The table is copied, so the caller's struct need not outlive the call. Single hooks may be
  // null, as they are tested before use.
  g_services = services != nullptr ? *services : tmq_hc_rp_DefaultAheadNameServices();
}

void tmq_hc_rp_BuildAheadNames(TmqGuideEngine* eng, TmqHcFollowState* s) {
  // A list that is already there stays as it is; fresh names need a free first.
  if (s == nullptr || s->aheadNames != nullptr || g_services.collect == nullptr) return;
  const int32_t found = std::min(g_services.collect(eng, kAheadNamesMax), kAheadNamesMax);
  if (found <= 0) return;
  TmqRoadNameEntry* entries = g_entries;
  // The pointer is set before any object is read. If every read fails, the list still counts as
  // built, with no entries, and is not collected again until freed.
  s->aheadNames = entries;
  set_entry_count(*s, 0);
  int32_t n = 0;
  for (int32_t i = 0; i < found; ++i) {
    TmqNamedAhead object{};
    // A failed object is skipped without advancing n, which keeps the entries gapless: if object 1
    // of 3 fails, objects 0 and 2 become entries 0 and 1 and the count is 2.
    if (g_services.get == nullptr || g_services.get(eng, i, &object) != 0) continue;
    TmqRoadNameEntry& e = entries[n];
    e = TmqRoadNameEntry{};
    e.x = object.x;
    e.y = object.y;
    e.flags = kAheadEntryFlags;
    int32_t k = 0;
    // Stops at the destination's last unit, kept for the terminator, at the end of the source or
    // at its terminator, so an unterminated source name is not overrun.
    for (; k < kRoadNameUnits - 1 && k < kNamedAheadTextUnits && object.name[k] != 0; ++k) e.name[k] = object.name[k];
    e.name[k] = 0;
    e.distance = object.distance >= 0 ? object.distance : 0;
    set_entry_count(*s, ++n);
  }
}

void tmq_hc_rp_FreeAheadNames(TmqGuideEngine* eng, TmqHcFollowState* s) {
  if (s == nullptr) return;
  s->aheadNames = nullptr;
  if (g_services.release != nullptr) g_services.release(eng);
  set_entry_count(*s, 0);
}

void tmq_hc_rp_ReleaseAheadNames() { tmq_hc_rp_FreeAheadNames(engine(), tmq_hc_rp_GetRouteState()); }

int32_t tmq_hc_rp_MakeAheadNamesPhrase(TmqPhraseCode* codes, int32_t* capacity) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  // Readiness is tested before the arguments, so null arguments still give -1 while no names are
  // ready.
  if (!names_ready(s)) return kNoNames;
  if (codes == nullptr || capacity == nullptr) return kBadArgument;
  TmqGuideEngine* eng = engine();
  tmq_hc_rp_BuildAheadNames(eng, s);
  const int32_t n = g_services.buildPhrase != nullptr ? g_services.buildPhrase(eng, *capacity, codes) : 0;
  *capacity = std::clamp(n, 0, *capacity);
  return 0;
}

int32_t tmq_hc_rp_GetAheadNameEntries(TmqRoadNameEntry* dst, int32_t* count) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (!names_ready(s)) return kNoNames;
  if (count == nullptr || *count <= 0 || dst == nullptr) return kBadArgument;
  tmq_hc_rp_BuildAheadNames(engine(), s);
  const int32_t held = s->aheadNames != nullptr ? entry_count(*s) : 0;
  const int32_t n = std::min(held, *count);
  const auto* entries = static_cast<const TmqRoadNameEntry*>(s->aheadNames);
  for (int32_t i = 0; i < n; ++i) dst[i] = entries[i];
  *count = n;
  return 0;
}

int32_t tmq_hc_rp_GetAheadNamePhrases(TmqPhraseItem* pairs, int32_t* count) {
  // Here the arguments are tested first, unlike in the entry getter.
  if (count == nullptr || *count <= 0 || pairs == nullptr) return kBadArgument;
  TmqPhraseCode codes[kAheadNamePhraseMax] = {};
  int32_t n = kAheadNamePhraseMax;
  if (tmq_hc_rp_MakeAheadNamesPhrase(codes, &n) != 0) return kNoNames;
  const int32_t written = std::min(n, *count);
  for (int32_t i = 0; i < written; ++i) {
    pairs[i].textFlag = codes[i].mode == 1 && codes[i].itemKind == 1 ? 1 : 0;
    pairs[i].value = codes[i].value;
  }
  *count = written;
  return 0;
}
