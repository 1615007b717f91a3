// Route sets and route choice.
#include "rp/module/route_sets.h"

#include <algorithm>
#include <cstring>

#include "rp/module/plan_request.h"
#include "rp/module/stored_forms.h"
#include "userdata/route.h"

namespace {

// A digest with at least one nonzero byte marks a held set. The set runs zero it when they fail,
// so an abandoned set can't match a later request.
bool digest_set(const uint8_t d[16]) {
  for (int i = 0; i < 16; ++i)
    if (d[i] != 0) return true;
  return false;
}

// Only the valid bit goes. The records keep their buffers, which StoreScheme then reuses instead
// of allocating again.
void invalidate_schemes(TmqHcRpState* s) {
  for (TmqMultiRouteItem& r : s->schemes) r.attributes &= ~kSchemeValid;
}

// A matching digest alone does not prove a hit, because the runs write it before they plan. At
// least one record must be valid too.
bool any_valid(const TmqHcRpState* s) {
  for (const TmqMultiRouteItem& r : s->schemes)
    if (r.attributes & kSchemeValid) return true;
  return false;
}

// The held set goes to the multi-route file, so that the same request planned
// again (also after a restart) takes it back without planning.
void save_set(const TmqHcRpState* s, int32_t count) {
  // The id joins the digest with the data set name, and SetCacheHit looks the file up by the same
  // pair. The digest must therefore be in the state before this call.
  tmq_ud_mr_SaveSet(s, tmq_ud_mr_RequestId(s->setDigest, s->dataSetName), count);
}

}  // namespace

// Exports the engine's route into the record's own buffer, then sums length, time and flags over
// the links. The engine's route stays in place, so the caller can still read it afterwards.
int32_t tmq_hc_rp_StoreScheme(TmqHcRpState* s, int32_t index, uint32_t kind) {
  if (index < 0 || index >= static_cast<int32_t>(s->schemes.size()) || s->store.valid == 0) return 0;
  TmqMultiRouteItem& r = s->schemes[index];
  // Sized from the segments and links in use, so a route too large for the fixed buffer is refused
  // before the record is touched.
  const int64_t need = tmq_rp_ExportSize(s->store.head.segmentCount, s->store.linksUsed);
  if (need > kSchemeBufferSize) return 0;
  if (r.buffer.size() < static_cast<size_t>(kSchemeBufferSize)) r.buffer.assign(kSchemeBufferSize, 0);
  if (tmq_rp_ExportRoute(&s->store, &r.route, r.buffer.data(), kSchemeBufferSize) != kRpOk) return 0;
  r.styles.clear();
  int64_t length = 0, tenths = 0;
  bool flagged = false;
  for (int32_t i = 0; i < s->store.linksUsed; ++i) {
    const TmqRouteLink& l = s->store.links[i];
    length += tmq_rp_LinkLength(l);
    tenths += tmq_rp_LinkTravelTime(l);
    flagged = flagged || tmq_rp_LinkFlagged(l);
  }
  r.length = static_cast<int32_t>(length);
  // Tenths are summed first and divided once, so fractions add up across links: three links of 7
  // tenths give 21 and so 2 seconds, where dividing each link would give 0.
  r.time = static_cast<int32_t>(tenths / 10);
  r.chargeTotal = r.chargeCount = 0;
  r.routeCost = static_cast<int32_t>(tmq_rp_GetRouteCost(&s->store));
  // Assigns the whole word, dropping flags of the route held here before. Only the low byte of the
  // kind is kept.
  r.attributes = (kind & 0xFF) | kSchemeValid | (flagged ? kSchemeFlagged : 0);
  r.penaltyCount = static_cast<int32_t>(s->request.penalties.size());
  r.labelBits = 0;
  return 1;
}

// Tries memory first, then the multi-route file. A hit leaves the state as a finished run would:
// status 0, a route count and the first route selected.
bool tmq_hc_rp_SetCacheHit(TmqHcRpState* s) {
  uint8_t key[16];
  tmq_hc_rp_RequestDigest(s->request, key);
  const bool held = digest_set(s->setDigest) && std::memcmp(key, s->setDigest, sizeof key) == 0 && any_valid(s);
  if (!held) {
    // Not held in memory: the multi-route file may hold this request's set.
    if (tmq_ud_mr_LoadSet(s, tmq_ud_mr_RequestId(key, s->dataSetName)) == 0) return false;
    // The loaded set takes over the request's digest, so the next equal request is answered from
    // memory.
    std::memcpy(s->setDigest, key, sizeof key);
  }
  // Searching from the top makes the count the highest valid index plus one, so a gap is counted:
  // valid records 0 and 2 give 3.
  for (int32_t i = static_cast<int32_t>(s->schemes.size()) - 1; i >= 0; --i) {
    if (s->schemes[i].attributes & kSchemeValid) {
      s->result.runStatus = 0;
      s->result.routeCount = static_cast<uint8_t>(i + 1);
      s->selectedRoute = 0;
      return true;
    }
  }
  return false;
}

// Plans the same points once for each member kind and keeps the routes that fit a record. A
// planner error ends the run and gives up the whole set.
int32_t tmq_hc_rp_RunTypeSet(TmqHcRpState* s) {
  if (tmq_hc_rp_SetCacheHit(s)) return 0;
  // Taken before the loop sets request kinds, so it describes the request in the state SetCacheHit
  // compared.
  tmq_hc_rp_RequestDigest(s->request, s->setDigest);
  invalidate_schemes(s);
  const TmqTypeSet& set = *s->currentTypeSet;
  // The member count sits in the bits from 29 up: a head of 0x60000000 gives 3. The loop stops at
  // four members whatever the count.
  const int32_t members = static_cast<int32_t>(set.head >> 29);
  int32_t st = 0;
  for (int32_t m = 0; m < members && m < 4; ++m) {
    tmq_hc_rp_SetRequestKind(s, set.members[m]);
    st = tmq_hc_rp_RunPlanner(s);
    if (st != 0) {
      s->result.runStatus = st;
      break;
    }
    // The route count doubles as the next record index, so a route that can't be stored leaves no
    // gap: if the second of three is refused, the third takes its place.
    if (tmq_hc_rp_StoreScheme(s, s->result.routeCount, set.members[m]) != 0) ++s->result.routeCount;
  }
  if (s->result.routeCount == 0 || st != 0) {
    std::fill(std::begin(s->setDigest), std::end(s->setDigest), 0);
    return st != 0 ? st : -1;
  }
  s->result.runStatus = 0;
  s->selectedRoute = 0;
  // The engine still holds the last kind planned, not the selected first route. SelectScheme
  // brings a stored one back.
  tmq_rp_ClearRoute(&s->store);
  save_set(s, s->result.routeCount);
  return 0;
}

// All or nothing, unlike RunTypeSet: each kind has its fixed record index, and one failure drops
// the set.
int32_t tmq_hc_rp_RunFixedSet(TmqHcRpState* s) {
  if (tmq_hc_rp_SetCacheHit(s)) return 0;
  tmq_hc_rp_RequestDigest(s->request, s->setDigest);
  static constexpr uint32_t kKinds[4] = {1, 2, 16, 8};
  int32_t st = 0;
  int32_t stored = 0;
  for (int32_t i = 0; i < 4; ++i) {
    tmq_hc_rp_SetRequestKind(s, kKinds[i]);
    st = tmq_hc_rp_RunPlanner(s);
    if (st != 0) break;
    if (tmq_hc_rp_StoreScheme(s, i, kKinds[i]) == 0) {
      st = -1;
      break;
    }
    ++stored;
    // Reads the engine's route, so it must come before the store is cleared or the next kind is
    // planned.
    if (tmq_rp_HasFlaggedLinkAhead(&s->store)) s->producedTypes |= static_cast<uint8_t>(kKinds[i]);
  }
  // The kinds are shown one by one (slot 23): the set holds no route count,
  // and the planned type 27 keeps new plans out until the set is dropped.
  if (stored == 4) {
    tmq_rp_ClearRoute(&s->store);
    save_set(s, stored);
    return 0;
  }
  std::fill(std::begin(s->setDigest), std::end(s->setDigest), 0);
  return st;
}

// The low byte of the code is the plan type and bits 8-10 the route, counted from 1: 0x0210
// selects plan type 16 and scheme index 1. Route 0 or one past the count returns 1 and changes
// nothing.
int32_t tmq_hc_rp_ChooseAlternative(int32_t code) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->stateFlags & 1) == 0) return kRpmRefused;
  if (s->heldPlanType == 0) return -1;
  if (s->request.vehicle.kind != 0 && s->request.routeSetRequest != 2 && s->heldPlanType != 27) return -1;
  if (s->result.routeCount == 0) return kRpmNoChoice;
  const int32_t k = (code >> 8) & 7;
  if (k == 0 || k > s->result.routeCount) return 1;
  // Type, selection and the cleared store change under one hold of the guidance lock, so a reader
  // holding it never sees the new selection with the old route.
  tmq_hc_rp_GuidanceLock();
  s->heldPlanType = static_cast<uint8_t>(code & 0xFF);
  s->selectedRoute = static_cast<int8_t>(k - 1);
  tmq_rp_ClearRoute(&s->store);
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}

int32_t tmq_hc_rp_SetTypeSets(const TmqTypeSet* table, int16_t count) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  // The pointer is kept, not the entries, so the caller's table must outlive its use here. A null
  // table forces the count to 0.
  s->typeSetTable = table;
  s->typeSetCount = table != nullptr ? count : 0;
  return 0;
}

int32_t tmq_hc_rp_SelectScheme(TmqHcRpState* s, int32_t index) {
  if (s == nullptr || index < 0 || index >= static_cast<int32_t>(s->schemes.size())) return -1;
  TmqMultiRouteItem& r = s->schemes[index];
  if ((r.attributes & kSchemeValid) == 0) return -1;
  if (tmq_rp_ImportRoute(&s->store, &r.route, r.buffer.data(), static_cast<int64_t>(r.buffer.size())) != kRpOk)
    return -1;
  // Reset first, so the label of the previous route can't linger when the record's label does not
  // apply.
  s->label = TmqRouteLabel{};
  s->avoidKind &= ~(7u << 5);
  const bool alternatives = (s->flags & kRpfOnline) == 0 && (s->options >> 30) != 0;
  if (alternatives && s->currentTypeSet == nullptr) {
    std::copy(std::begin(r.name), std::end(r.name), s->label.name);
    s->label.value = r.value;
    s->label.labelBits = r.labelBits;
  }
  return 0;
}

int32_t tmq_hc_rp_GetHeldRouteLabel(int32_t i, char16_t* name, int32_t* value, uint32_t* bits) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return -3;
  const char16_t* from = nullptr;
  int32_t v = 0;
  uint32_t b = 0;
  if (i == -1) {
    from = s->label.name, v = s->label.value, b = s->label.labelBits;
  } else if (i >= 1 && i <= static_cast<int32_t>(s->schemes.size()) && (s->schemes[i - 1].attributes & kSchemeValid)) {
    const TmqMultiRouteItem& r = s->schemes[i - 1];
    from = r.name, v = r.value, b = r.labelBits;
  } else {
    return -3;
  }
  // Copies exactly 20 characters and adds no terminator, so the caller's buffer must have room for
  // all 20.
  if (name != nullptr) std::copy(from, from + 20, name);
  if (value != nullptr) *value = v;
  if (bits != nullptr) *bits = b;
  return 0;
}
