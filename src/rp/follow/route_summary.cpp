// The route summary: charge elements folded into route sections.
#include "rp/follow/route_summary.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/base_api_roads.h"
#include "guide/guide_module.h"
#include "guide/guide_params.h"
#include "guide/route_summary.h"
#include "rp/follow/follow_state.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_request.h"
#include "rp/module/route_kinds.h"
#include "rp/module/route_link_list.h"
#include "rp/module/truck_params.h"

namespace {

constexpr int32_t kBadArgument = 22;
constexpr int32_t kNoList = -1;

// ---- defaults ----
int default_summary_on() {
  intptr_t v = 0;
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  // A missing engine or a failed parameter read counts as switched off.
  return engine != nullptr && tmq_gd_GetParam(engine, 425, &v) == 0 && v != 0 ? 1 : 0;
}
// Guidance's route summary: its charged links are the charge elements. The
// pages ask for it before the first fix bound guidance to the route.
int guide_reset() {
  tmq_gd_BindRoute();
  return tmq_gd_ResetSummary();
}
int32_t guide_charged_links() {
  tmq_gd_BindRoute();
  return tmq_gd_GetChargedLinkCount();
}
int32_t guide_charge_total() {
  tmq_gd_BindRoute();
  return tmq_gd_GetRouteChargeTotal();
}
int guide_summary_point(const void* truck) {
  tmq_gd_BindRoute();
  if (truck == nullptr) return tmq_gd_SetSummaryPoint(nullptr);
  TmqVehicleProfile v;
  // The record arrives as untyped bytes and is copied over the profile, which is valid only while
  // both types have the same size.
  static_assert(sizeof v == sizeof(TmqTruckParams));
  std::copy_n(static_cast<const uint8_t*>(truck), sizeof v, reinterpret_cast<uint8_t*>(&v));
  return tmq_gd_SetSummaryPoint(&v);
}
int guide_element(int32_t index, TmqChargeElement* out) {
  tmq_gd_BindRoute();
  TmqSummaryItem item;
  // On failure the output is left untouched and -1 is returned, a code read_ok does not accept, so
  // the fold stops there.
  if (tmq_gd_GetSummaryItem(index, &item) != 0) return -1;
  *out = TmqChargeElement{};
  out->cellId = item.cellId;
  out->linkIndex = item.linkIndex;
  out->length = item.length;
  out->roadSlot[0] = item.segment;
  out->roadSlot[1] = item.routeLink;
  // The route link list has one entry per base link, as the expansion list.
  out->entryIndex = item.expansionIndex;
  out->flags = item.linkFlags;  // bit 1 short connector: the join flag
  out->charge = item.amount;
  out->startDistance = item.distance;
  out->kindFlags = item.chargeFlags;  // bit 1 plain rule: the charge-kind flag
  return 0;
}
int link_level(int32_t cell, int32_t link, int32_t* level, int32_t* attribute) {
  // The two interfaces order their arguments differently: cell first here, link first in the call.
  return tmq_hc_GetLinkLevel(link, cell, level, attribute);
}
int catalog_mode() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return s != nullptr && s->linkServices.catalogMode != nullptr ? s->linkServices.catalogMode() : 0;
}
int32_t link_list_count() {
  const TmqRouteLinkList* list = tmq_hc_rp_RouteLinks(tmq_hc_rp_GetState());
  return list != nullptr ? static_cast<int32_t>(list->entries.size()) : 0;
}
int entry_road(int32_t index, int32_t* cell, int32_t* road) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  const TmqRouteLinkList* list = tmq_hc_rp_RouteLinks(s);
  if (list == nullptr || index < 0 || index >= static_cast<int32_t>(list->entries.size())) return -1;
  *cell = list->entries[static_cast<size_t>(index)].cellId;
  // A nonzero mode implies that the state exists, since catalog_mode answers 0 without one; s can
  // be used below without its own test. The cell is already written when a catalog read fails.
  if (catalog_mode() != 0) {
    TmqCatalogLinkRecord record;
    if (s->linkServices.catalogRecord == nullptr || s->linkServices.catalogRecord(index, &record, nullptr, 0) != 0)
      return -1;
    *road = tmq_hc_rp_CatalogRoadId(record);
    return 0;
  }
  *road = tmq_hc_rp_GetRouteLinkRoadId(*list, index);
  return 0;
}
int32_t truck_params(void* out) {
  TmqTruckParams p;
  const int32_t rc = tmq_hc_rp_GetTruckParams(&p);
  static_assert(sizeof(TmqTruckParams) == 20);
  std::copy_n(reinterpret_cast<const uint8_t*>(&p), sizeof p, static_cast<uint8_t*>(out));
  return rc;
}
int32_t scheme_count() {
  TmqPlanResult r;
  return tmq_hc_rp_GetPlanResult(&r) != nullptr ? r.routeCount : 0;
}

// Everything below reaches guidance and the link list through this table, so replacing it
// redirects the whole summary.
TmqChargeServices g_services = tmq_hc_rp_DefaultChargeServices();
// Sections of the last successful build; read only while list flag 18 says
// the items are built.
int32_t g_builtCount = 0;

// ---- texts of a section ----
struct SectionText {
  char16_t text[kSummaryNameUnits] = {};
  int32_t level = 0;
  int32_t attribute = 0;
};

bool empty(const char16_t* t) { return t[0] == 0; }
int32_t length(const char16_t* t) {
  int32_t n = 0;
  while (t[n] != 0) ++n;
  return n;
}
void take(SectionText& s, const SectionText& e) { s = e; }
// Takes the rank without the text. It is used while both texts are empty, so that later
// comparisons go by the newest element.
void take_level(SectionText& s, const SectionText& e) {
  s.level = e.level;
  s.attribute = e.attribute;
}
bool special_attribute(int32_t a) { return a == 1 || a == 2 || a == 5; }

// The element's text wins when it is better (mode 1: a smaller level; mode
// 0: a larger attribute); an empty text never replaces a non-empty one.
void prefer(SectionText& s, const SectionText& e, int mode) {
  // In mode 1 a section "A" of level 4 yields to an element "B" of level 2. If that element had no
  // text, the section would keep "A" and also its level 4.
  const bool better = mode == 1 ? e.level < s.level : e.attribute > s.attribute;
  if (better) {
    if (!empty(e.text))
      take(s, e);
    else if (empty(s.text))
      take_level(s, e);
  } else if (empty(s.text) && !empty(e.text)) {
    take(s, e);
  }
}

// Codes 4 and 5 also leave a usable element; other nonzero codes end the fold with an error.
bool read_ok(int rc) { return rc == 0 || rc == 4 || rc == 5; }

// Integer division makes charges equal when they differ only below a thousand: 12000 and 12900
// both give 12.
int32_t thousands(int32_t v) { return v / 1000; }
int kind_of(const TmqChargeElement& e) { return (e.kindFlags & kChargeKindFlag) != 0 ? 1 : 0; }

void write_item(TmqRouteSummaryItem& item, const SectionText& name, const SectionText& number, int32_t first,
                int32_t last, int32_t charge, int32_t distance, int32_t start) {
  item = TmqRouteSummaryItem{};
  // The name is cut at the first '<', so "ABC<D" is stored as "ABC". The item was zeroed just
  // before, which supplies the terminators of both texts.
  for (int32_t k = 0; k < kSummaryNameUnits - 1 && name.text[k] != 0 && name.text[k] != u'<'; ++k)
    item.roadName[k] = name.text[k];
  for (int32_t k = 0; k < kSummaryNumberUnits - 1 && number.text[k] != 0; ++k) item.roadNumber[k] = number.text[k];
  item.distance = distance;
  item.charge = charge;
  item.startDistance = start;
  item.firstIndex = static_cast<int16_t>(first);
  item.lastIndex = static_cast<int16_t>(last);
  // Only the low three bits are kept: level 2 stays 2, and an unknown level of -1 is stored as 7.
  item.levelBits = static_cast<uint32_t>(name.level) & 7u;
}

// The running section of the fold.
struct Fold {
  // The struct holds one open section at a time plus what has been written so far. FoldCharges
  // decides for each element whether to start, accumulate or close.
  const TmqChargeServices& g;
  TmqRouteSummaryItem* items;
  SectionText name, number;
  int32_t distance = 0, charge = 0, previousCharge = 0, startIndex = 0, startDistance = 0;
  int previousKind = 0;
  // pendingJoin marks a section opened by a join element, whose texts were not taken. forceMerge
  // makes the next start continue the open section instead of beginning a new one.
  bool pendingJoin = false, forceMerge = false;
  int32_t written = 0, writtenCharge = 0;
  bool overflow = false;

  void take_element(const TmqChargeElement& e, const SectionText& en, const SectionText& eu) {
    name = en;
    number = eu;
    previousCharge = e.charge;
    previousKind = kind_of(e);
  }
  void start(const TmqChargeElement& e, const SectionText& en, const SectionText& eu) {
    if (pendingJoin || forceMerge) {
      // A flagged charge that repeats the previous one in thousands is counted once: after 12000
      // an element of 12300 leaves the charge at 12000, and the distance is replaced by the
      // element's own length.
      if (kind_of(e) == previousKind && kind_of(e) == 1 && thousands(previousCharge) == thousands(e.charge)) {
        distance = e.length;
      } else {
        distance += e.length;
        charge += e.charge;
      }
      // Both marks serve for one start only; left set, they would glue the following section to
      // this one.
      pendingJoin = forceMerge = false;
    } else {
      // A fresh section fixes its first entry and starting distance here; merged elements do not
      // change them.
      startIndex = e.entryIndex;
      charge = e.charge;
      startDistance = e.startDistance;
      distance = e.length;
    }
    take_element(e, en, eu);
  }
  void accumulate(const TmqChargeElement& e) {
    // No test of the previous kind is needed, because the fold handles a change of kind before it
    // gets here.
    if (kind_of(e) == 1 && thousands(previousCharge) == thousands(e.charge)) {
      distance = e.length;
    } else {
      charge += e.charge;
      distance += e.length;
    }
    // Updated on both paths, so each element is compared with its direct predecessor: flagged
    // charges of 12000, 12900 and 13000 add up to 25000, as the second repeats the first and the
    // third does not repeat the second.
    previousCharge = e.charge;
    previousKind = kind_of(e);
  }
  void close(int32_t before, int32_t sectionCharge) {
    // A full list is only marked here. The fold tests the mark after the element and answers
    // kSummaryTooMany without declaring the items built.
    if (written >= kSummaryItemMax) {
      overflow = true;
      return;
    }
    // The section ends at the last charged element before the one that closes it, so uncharged
    // elements between two sections belong to neither.
    write_item(items[written], name, number, startIndex, tmq_hc_rp_LastChargedIndexBefore(g, before), sectionCharge,
               distance, startDistance);
    ++written;
    writtenCharge += sectionCharge;
  }
};

void read_texts(const TmqChargeServices& g, const TmqChargeElement& e, SectionText* name, SectionText* number) {
  const int32_t cell = static_cast<int32_t>(e.cellId);
  if (g.roadName != nullptr) g.roadName(cell, e.linkIndex, name->text, kSummaryNameRead + 1);
  if (g.roadNumber != nullptr) g.roadNumber(cell, e.linkIndex, number->text, kSummaryNumberUnits + 1);
  // The terminators are forced here, so the later scans for the end of the text stay inside the
  // array whatever the services wrote.
  name->text[kSummaryNameRead] = 0;
  number->text[kSummaryNumberUnits - 1] = 0;
  // These values stand when there is no level service. Name and number share one level and one
  // attribute, as both describe the same link.
  int32_t level = -1, attribute = -1;
  if (g.linkLevel != nullptr) g.linkLevel(cell, e.linkIndex, &level, &attribute);
  name->level = number->level = level;
  name->attribute = number->attribute = attribute;
}

TmqRouteSummaryItem* items_of(TmqHcFollowState& s) {
  // The follow state keeps the sections as plain storage; the cast relies on this size agreement.
  static_assert(sizeof s.summaryItems == sizeof(TmqRouteSummaryItem) * kSummaryItemMax);
  return reinterpret_cast<TmqRouteSummaryItem*>(s.summaryItems);
}
bool built(const TmqHcFollowState& s) { return (s.listFlags & list_flag::kSummaryBuilt) != 0; }
bool summary_on() { return g_services.summaryOn != nullptr && g_services.summaryOn() != 0; }

// The truck record handed to guidance while the route is the map's own.
int32_t hand_truck_record() {
  const TmqChargeServices& g = g_services;
  // In catalog mode nothing is handed over and the answer is success, so callers go on.
  if (g.catalogMode != nullptr && g.catalogMode() != 0) return 0;
  // Twenty bytes, the size truck_params copies. It stays all zero when no truck service is set.
  uint8_t record[20] = {};
  if (g.truckParams != nullptr) g.truckParams(record);
  return g.setSummaryPoint != nullptr ? g.setSummaryPoint(record) : 0;
}

}  // namespace

TmqChargeServices tmq_hc_rp_DefaultChargeServices() {
  TmqChargeServices g;
  g.summaryOn = default_summary_on;
  g.resetCharges = guide_reset;
  g.setSummaryPoint = guide_summary_point;
  g.elementCount = guide_charged_links;
  g.chargeTotal = guide_charge_total;
  // The same function serves as the element count, so charged links and fold elements are one and
  // the same number by default.
  g.chargeCount = guide_charged_links;
  g.element = guide_element;
  g.roadName = tmq_hc_rp_GetLinkRoadName;
  g.roadNumber = tmq_hc_rp_GetLinkRoadNumber;
  g.linkLevel = link_level;
  g.catalogMode = catalog_mode;
  g.linkListCount = link_list_count;
  g.entryRoad = entry_road;
  g.truckParams = truck_params;
  g.schemeCount = scheme_count;
  g.schemeCharges = tmq_hc_rp_GetHeldRouteCharges;
  return g;
}

void tmq_hc_rp_SetChargeServices(const TmqChargeServices* services) {
  // Null restores the defaults. Only the table changes: sections already built and their mark stay
  // until the follow state is reset elsewhere.
  g_services = services != nullptr ? *services : tmq_hc_rp_DefaultChargeServices();
}
const TmqChargeServices& tmq_hc_rp_ChargeServices() { return g_services; }

bool tmq_hc_rp_NamesOverlap(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr || empty(a) || empty(b)) return false;
  const std::u16string_view va(a, static_cast<size_t>(length(a)));
  const std::u16string_view vb(b, static_cast<size_t>(length(b)));
  // The longer text is searched for the shorter, which makes the result independent of the
  // argument order: "G4" and "G42" overlap either way round. Empty texts overlap with nothing.
  if (va.size() >= vb.size()) return va.find(vb) != std::u16string_view::npos;
  return vb.find(va) != std::u16string_view::npos;
}

int32_t tmq_hc_rp_LastChargedIndexBefore(const TmqChargeServices& g, int32_t i) {
  if (i <= 0 || g.element == nullptr) return 0;
  TmqChargeElement e{};
  // Takes an element index but returns that element's entryIndex. With charges 5, 0, 3, 0 and i =
  // 4 the search passes element 3 and stops at element 2; when none is charged, element 0 supplies
  // the answer.
  for (int32_t j = i - 1; j >= 0; --j)
    if (read_ok(g.element(j, &e)) && e.charge != 0) return e.entryIndex;
  return read_ok(g.element(0, &e)) ? e.entryIndex : 0;
}

int32_t tmq_hc_rp_FoldCharges(const TmqChargeServices& g, TmqRouteSummaryItem* items, bool* built) {
  *built = false;
  const int32_t count = g.elementCount != nullptr ? g.elementCount() : 0;
  const int32_t total = g.chargeTotal != nullptr ? g.chargeTotal() : 0;
  if (count <= 0 || g.element == nullptr) return 0;
  Fold f{g, items, {}, {}};
  bool started = false;
  // One pass over the elements. With unflagged charges 10 "A", 0, 5 "A" and 7 "B" and a total of
  // 22, the first section closes with 15 when "B" arrives and the second gets 22 - 15 = 7.
  for (int32_t i = 0; i < count; ++i) {
    TmqChargeElement e{};
    const int rc = g.element(i, &e);
    // Items written so far remain in the array, but built is still false, so they must not be
    // read.
    if (!read_ok(rc)) return kSummaryGuideError + rc;
    SectionText en, eu;
    read_texts(g, e, &en, &eu);
    const bool join = (e.flags & kChargeJoinFlag) != 0;
    if (!started) {
      if (e.charge == 0) continue;
      started = true;
      // A join element supplies sums but no texts. The next charged element that is not a join
      // then continues this section and names it.
      if (join) {
        f.charge = e.charge;
        f.distance = e.length;
        f.startDistance = e.startDistance;
        f.startIndex = e.entryIndex;
        f.previousCharge = e.charge;
        f.previousKind = kind_of(e);
        f.pendingJoin = true;
      } else {
        f.start(e, en, eu);
      }
      continue;
    }
    // Uncharged elements are skipped whole: neither their length nor their name touches the open
    // section.
    if (e.charge == 0) continue;
    // Inside a section a join element is simply added; it leaves the texts, the previous charge
    // and the previous kind alone.
    if (join) {
      f.charge += e.charge;
      f.distance += e.length;
      continue;
    }
    const bool sectionHasText = !empty(f.name.text) || !empty(f.number.text);
    // The order of these branches is part of the result: a change of kind comes before any look at
    // names, so equal names cannot hold sections of different kinds together once the open one has
    // a text.
    if (kind_of(e) != f.previousKind) {
      if (sectionHasText && !f.pendingJoin)
        f.close(i, f.charge);
      else
        f.forceMerge = true;
      f.start(e, en, eu);
    } else if (f.pendingJoin) {
      f.start(e, en, eu);
    } else if (special_attribute(en.attribute)) {
      // Both sides carry one of the special attributes, so the larger attribute wins; otherwise
      // the section's ordinary text stays and only gaps are filled.
      if (special_attribute(f.name.attribute)) {
        prefer(f.name, en, 0);
        prefer(f.number, eu, 0);
      } else {
        if (empty(f.name.text) && !empty(en.text)) take(f.name, en);
        if (empty(f.number.text) && !empty(eu.text)) take(f.number, eu);
      }
      f.accumulate(e);
    } else if (special_attribute(f.name.attribute)) {
      // The opposite case: the section's text came from a special link, and a non-empty text of an
      // ordinary link replaces it regardless of level.
      for (auto [s, t] : {std::pair{&f.name, &en}, std::pair{&f.number, &eu}}) {
        if (!empty(t->text))
          take(*s, *t);
        else if (empty(s->text))
          take_level(*s, *t);
      }
      f.accumulate(e);
    } else if (tmq_hc_rp_NamesOverlap(f.name.text, en.text) || tmq_hc_rp_NamesOverlap(f.number.text, eu.text)) {
      // The names overlap, so both links belong to one road; the text from the smaller level is
      // kept.
      prefer(f.name, en, 1);
      prefer(f.number, eu, 1);
      f.accumulate(e);
    } else if (!sectionHasText) {
      f.forceMerge = true;
      f.start(e, en, eu);
    } else {
      f.close(i, f.charge);
      f.start(e, en, eu);
    }
    if (f.overflow) return kSummaryTooMany;
  }
  if (!started) return 0;
  // The last section receives what the earlier ones left of the total rather than its own sum, so
  // the sections add up to the route total.
  f.close(count, total - f.writtenCharge);
  if (f.overflow) return kSummaryTooMany;
  *built = true;
  return f.written;
}

int32_t tmq_hc_rp_ResetCharges() {
  if (!summary_on()) return 0;
  const int rc = g_services.resetCharges != nullptr ? g_services.resetCharges() : 0;
  return rc != 0 ? kSummaryGuideError + rc : 0;
}

int32_t tmq_hc_rp_BuildSummary() {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return kSummaryGuideError - 1;
  bool ok = false;
  const int32_t n = tmq_hc_rp_FoldCharges(g_services, items_of(*s), &ok);
  // A failed build does not clear the mark, but the zero count set next makes the index tests of
  // the readers refuse the old items.
  if (ok) s->listFlags |= list_flag::kSummaryBuilt;
  g_builtCount = ok ? n : 0;
  return n;
}

int32_t tmq_hc_rp_EnsureSummary() {
  tmq_hc_rp_ResetCharges();
  const int32_t rc = hand_truck_record();
  if (rc != 0) return rc;
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return 0;
  // The fold runs once until the computed mark is cleared, while the reset and the truck record
  // above are repeated on each call.
  if (summary_on() && (s->listFlags & list_flag::kChargesComputed) == 0) {
    // Whether the build succeeded is told by its built mark, not by its
    // answer: a route of 37 sections answers 37 like a route of too many.
    tmq_hc_rp_BuildSummary();
    s->summaryCount = built(*s) ? g_builtCount : 0;
    s->chargeTotal = g_services.chargeTotal != nullptr ? g_services.chargeTotal() : 0;
    // Set even after a failed build, so a failure is not repeated on each count request; the item
    // and road readers may still try again through the built mark.
    s->listFlags |= list_flag::kChargesComputed;
  }
  return 0;
}

int32_t tmq_hc_rp_GetSummaryCount() {
  tmq_hc_rp_EnsureSummary();
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  return s != nullptr ? s->summaryCount : 0;
}

int32_t tmq_hc_rp_GetChargeTotal() {
  tmq_hc_rp_EnsureSummary();
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  return s != nullptr ? s->chargeTotal : 0;
}

int32_t tmq_hc_rp_GetSummaryItem(int32_t index, TmqRouteSummaryItem* dst) {
  if (!summary_on()) return kSummaryOff;
  const int32_t reset = tmq_hc_rp_ResetCharges();
  if (reset != 0) return reset + kSummaryGuideError;
  const int32_t rc = hand_truck_record();
  if (rc != 0) return kSummaryGuideError + rc;
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  // The index is checked against summaryCount, which in this code only tmq_hc_rp_EnsureSummary
  // fills, so the count has to be asked for before the items.
  if (s == nullptr || index < 0 || index >= s->summaryCount || dst == nullptr) return kBadArgument;
  if (!built(*s)) tmq_hc_rp_BuildSummary();
  // A build that fails now leaves no sections to copy.
  if (!built(*s) || index >= g_builtCount) return kBadArgument;
  *dst = items_of(*s)[index];
  return 0;
}

int32_t tmq_hc_rp_GetChargeCount() { return g_services.chargeCount != nullptr ? g_services.chargeCount() : 0; }

int32_t tmq_hc_rp_GetSummaryRoads(int32_t index, TmqSummaryRoad* pairs, int32_t* count) {
  if (!summary_on()) return kSummaryOff;
  const int32_t reset = tmq_hc_rp_ResetCharges();
  if (reset != 0) return reset + kSummaryGuideError;
  if (pairs == nullptr || count == nullptr || *count <= 0) return kBadArgument;
  const TmqChargeServices& g = g_services;
  const int32_t entries = g.linkListCount != nullptr ? g.linkListCount() : 0;
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (entries <= 0 || s == nullptr) return kNoList;
  if (!built(*s)) tmq_hc_rp_BuildSummary();
  // More sections than link entries means the two lists do not fit together, and the entry indexes
  // could not be trusted to the list.
  if (!built(*s) || g_builtCount > entries) return kNoList;
  if (index < 0 || index >= g_builtCount) return kNoList;
  const TmqRouteSummaryItem& item = items_of(*s)[index];
  if (item.firstIndex < 0 || item.firstIndex >= entries || item.lastIndex >= entries) return kNoList;
  int32_t written = 0;
  // On entry *count is the room in pairs; a full array ends the walk early and the result is still
  // 0.
  for (int32_t e = item.firstIndex; e <= item.lastIndex && written < *count; ++e) {
    int32_t cell = 0, road = 0;
    if (g.entryRoad == nullptr || g.entryRoad(e, &cell, &road) != 0) continue;
    // Only neighbouring repeats are dropped: entries on roads 7, 7, 9, 7 give 7, 9, 7. Entries
    // whose road cannot be read are passed over.
    if (written == 0 || pairs[written - 1].roadId != road) pairs[written++] = TmqSummaryRoad{cell, road};
  }
  *count = written;
  return 0;
}

int32_t tmq_hc_rp_GetSchemeCharges(int32_t scheme, int32_t which) {
  if (!summary_on()) return kSummaryOff;
  const TmqChargeServices& g = g_services;
  const int32_t schemes = g.schemeCount != nullptr ? g.schemeCount() : 0;
  // Schemes are numbered from 1 here and from 0 in the service: with 3 schemes, scheme 3 asks for
  // index 2. The value stays 0 when no service is set.
  if (scheme < 1 || scheme > schemes) return kSummaryBadScheme;
  int32_t value = 0;
  if (g.schemeCharges != nullptr) g.schemeCharges(scheme - 1, &value, which);
  return value;
}
