// The restriction-notice lists: their memory, the accessors route
// following's table serves, the fills from restriction items and the build
// from the route.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "userdata/restriction/restrict_notices.h"

namespace {

// Keeps two notice lists, one for the route and one for extra items, in a single caller-supplied
// memory block, and serves index, range and text queries on the route list. Init must come first,
// since until then the accessors answer -1. Build empties both lists, then fills the route list
// either from the online block or by extracting, filtering and merging; the Add functions insert
// single items by distance afterwards. Both lists draw their texts from one shared area. A
// non-recursive mutex inside the block guards the state, so code holding it must not call another
// locking function here.
TmqRestrictNoticeState* g_state = nullptr;
// Entries may be null and are tested before use. The table lives outside the state block, so Init
// and Destroy leave it as it is.
TmqRestrictNoticeServices g_services{};

// An item that cannot be placed on the route within this radius is left out of the list.
constexpr int32_t kPlaceRadius = 100;

// Rounds up to the next multiple of the type's alignment: with alignment 4, 21 becomes 24 and 24
// stays 24.
template <typename T>
size_t align_up(size_t n) {
  return (n + alignof(T) - 1) / alignof(T) * alignof(T);
}

std::mutex* lock_of(TmqRestrictNoticeState* s) { return static_cast<std::mutex*>(s->lock); }

// The module's lock while it is ready; `ok` false when it is not.
struct Guard {
  TmqRestrictNoticeState* s = g_state;
  // Decided once at construction, so the destructor unlocks exactly when the constructor locked.
  bool ok = s != nullptr && (s->flags & kRnReady) != 0;
  Guard() {
    if (ok) lock_of(s)->lock();
  }
  ~Guard() {
    if (ok) lock_of(s)->unlock();
  }
};

void reset_records(TmqRnList& list) {
  list.current = TmqRnNoticeRecord{};
  list.pending = TmqRnNoticeRecord{};
}

// The caller holds the lock. Both counts must fall together with textUsed, because the entries of
// both lists hold offsets into the same text area. Old notices stay in memory but are out of reach
// behind a count of 0.
void reset_lists(TmqRestrictNoticeState* s) {
  s->route.count = 0;
  s->extra.count = 0;
  s->textUsed = 0;
  reset_records(s->route);
  reset_records(s->extra);
  std::memset(s->summary, 0, sizeof s->summary);
  s->flags &= ~(kRnBuilt | kRnOnline);
}

// Appends a text to the text area: its entry, length 0 when it does not fit.
TmqRnTextEntry store_text(TmqRestrictNoticeState* s, const char16_t* text, int32_t bytes) {
  // The flag is 1 even when the text is missing or dropped, so GetText then returns zero bytes
  // instead of asking for the link's text.
  TmqRnTextEntry e{s->textUsed, 0, 1};
  if (text == nullptr || bytes <= 0) return e;
  // Whole UTF-16 units only: 7 bytes become 6.
  const uint32_t n = static_cast<uint32_t>(bytes) & ~1u;
  // textUsed never exceeds the area size, so the unsigned subtraction cannot wrap. With 39990
  // bytes used, a 12-byte text is dropped while its notice is still listed.
  if (n > kRnTextAreaBytes - s->textUsed) return e;
  std::memcpy(s->textArea + s->textUsed, text, n);
  s->textUsed += n;
  e.length = n;
  return e;
}

// Counters add up to a bit set: counters {1, 0, 0, 2} give kRnGeneral | kRnNoPass, 0x82. The
// second counter sets no bit, so an item with that counter alone gets kinds 0.
uint32_t item_kinds(const TmqRestrictionItem& it) {
  if (it.kind == kRnItemVehicleBan) return kRnVehicle;
  if (it.kind != kRnItemRestriction) return 0;
  uint32_t k = 0;
  if (it.counter[3] > 0) k |= kRnNoPass;
  if (it.counter[0] > 0) k |= kRnGeneral;
  if (it.counter[2] > 0) k |= kRnNoPass2;
  return k;
}

// A restriction item of kind 1 that carries nothing but the counter at 28.
bool only_second_counter(const TmqRestrictionItem& it) {
  return it.kind == kRnItemRestriction && it.counter[1] != 0 && it.counter[0] == 0 && it.counter[2] == 0 &&
         it.counter[3] == 0;
}

// Runs under the lock throughout, including the routeDistance callback, which therefore must not
// call back into a locking function of this module. Items that are skipped or cannot be placed do
// not make the call fail.
int32_t add_items(TmqRnList& list, TmqRestrictionItem* items, int32_t count, bool skipSecondCounter) {
  Guard g;
  if (!g.ok || items == nullptr || count < 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    TmqRestrictionItem& it = items[i];
    if (skipSecondCounter && only_second_counter(it)) continue;
    int32_t metres = 0;
    if (g_services.routeDistance == nullptr || !g_services.routeDistance(it.x, it.y, kPlaceRadius, &metres)) continue;
    it.routeDistance = metres;
    // Tested after routeDistance is written, so callers still get the place of items that no
    // longer fit.
    if (list.count >= list.capacity) continue;
    TmqRestrictionNotice n;
    n.kinds = item_kinds(it);
    n.cellId = it.value;
    n.distance = metres;
    n.value = it.value12;
    n.sequence = it.value14;
    TmqRestrictionNotice* end = list.notices + list.count;
    // upper_bound puts a new item behind those of equal distance, which keeps arrival order: 300
    // added to 100, 300, 500 goes to index 2.
    const int32_t at =
        static_cast<int32_t>(std::upper_bound(list.notices, end, n,
                                              [](const TmqRestrictionNotice& a, const TmqRestrictionNotice& b) {
                                                return a.distance < b.distance;
                                              }) -
                             list.notices);
    // Notices and texts are parallel arrays and must shift by the same step, or texts would end up
    // with the wrong notice. The capacity test above guarantees the free slot at the end.
    std::memmove(list.notices + at + 1, list.notices + at, sizeof(TmqRestrictionNotice) * (list.count - at));
    std::memmove(list.texts + at + 1, list.texts + at, sizeof(TmqRnTextEntry) * (list.count - at));
    list.notices[at] = n;
    list.texts[at] = store_text(g.s, it.text, it.textLength);
    ++list.count;
  }
  // Set even when nothing was added, and also for the extra list, so the accessors then see a
  // built route list that may be empty.
  g.s->flags |= kRnBuilt;
  return 0;
}

}  // namespace

TmqRestrictNoticeServices* tmq_ud_rn_Services() { return &g_services; }
void tmq_ud_rn_ResetServices() { g_services = TmqRestrictNoticeServices{}; }

namespace {
// Byte offsets of the parts from the start of the block. Size query and Init share this
// calculation, so the size asked for always matches the parts placed.
struct Layout {
  size_t routeNotices, routeTexts, textArea, extraNotices, extraTexts, lock, total;
};
Layout layout() {
  Layout l{};
  size_t at = align_up<TmqRestrictionNotice>(sizeof(TmqRestrictNoticeState));
  l.routeNotices = at;
  at = align_up<TmqRnTextEntry>(at + sizeof(TmqRestrictionNotice) * kRnRouteCapacity);
  l.routeTexts = at;
  at += sizeof(TmqRnTextEntry) * kRnRouteCapacity;
  l.textArea = at;
  at = align_up<TmqRestrictionNotice>(at + kRnTextAreaBytes);
  l.extraNotices = at;
  at = align_up<TmqRnTextEntry>(at + sizeof(TmqRestrictionNotice) * kRnExtraCapacity);
  l.extraTexts = at;
  at = align_up<std::mutex>(at + sizeof(TmqRnTextEntry) * kRnExtraCapacity);
  l.lock = at;
  l.total = at + sizeof(std::mutex);
  return l;
}
}  // namespace

uint32_t tmq_ud_rn_GetMemorySize() { return static_cast<uint32_t>(layout().total); }

// The memory must hold GetMemorySize bytes, be aligned for the strictest type placed in it, and
// stay valid until Destroy; the module does not free it.
int tmq_ud_rn_Init(void* memory) {
  if (memory == nullptr) return -1;
  // Comes before the memset because the caller may pass the same block again, and the old mutex
  // has to be destroyed before its bytes are cleared.
  if (g_state != nullptr) tmq_ud_rn_Destroy();
  const Layout l = layout();
  auto* base = static_cast<uint8_t*>(memory);
  std::memset(base, 0, l.total);
  auto* s = new (base) TmqRestrictNoticeState();
  s->route.notices = reinterpret_cast<TmqRestrictionNotice*>(base + l.routeNotices);
  s->route.texts = reinterpret_cast<TmqRnTextEntry*>(base + l.routeTexts);
  s->route.capacity = kRnRouteCapacity;
  s->textArea = base + l.textArea;
  s->extra.notices = reinterpret_cast<TmqRestrictionNotice*>(base + l.extraNotices);
  s->extra.texts = reinterpret_cast<TmqRnTextEntry*>(base + l.extraTexts);
  s->extra.capacity = kRnExtraCapacity;
  s->lock = new (base + l.lock) std::mutex();
  s->flags = kRnReady;
  g_state = s;
  return 0;
}

// The mutex is destroyed without being taken, so no other call may be using the module at this
// point. The state stays in the caller's memory.
void tmq_ud_rn_Destroy() {
  if (g_state == nullptr) return;
  if ((g_state->flags & kRnReady) != 0) lock_of(g_state)->~mutex();
  g_state->flags &= ~kRnReady;
  g_state = nullptr;
}

TmqRestrictNoticeState* tmq_ud_rn_GetState() { return g_state; }

int32_t tmq_ud_rn_GetCount() {
  Guard g;
  if (!g.ok) return -1;
  return (g.s->flags & kRnBuilt) != 0 ? g.s->route.count : 0;
}

int32_t tmq_ud_rn_Get(int32_t index, TmqRestrictionNotice* out) {
  Guard g;
  if (!g.ok || out == nullptr || (g.s->flags & kRnBuilt) == 0 || index < 0 || index >= g.s->route.count) return -1;
  *out = g.s->route.notices[index];
  // Only the copy gets the bit. It lies just above the link index in bits 2-17, so the index still
  // reads correctly.
  if (g.s->route.texts[index].flag == 1) out->linkWord |= kRnLinkWordTextBit;
  return 0;
}

// On entry length is the buffer size in bytes, on return the bytes copied. A stored text is cut to
// fit and gets no terminator.
int32_t tmq_ud_rn_GetText(int32_t index, void* buffer, int32_t* length) {
  Guard g;
  if (!g.ok || buffer == nullptr || length == nullptr || *length < 0 || (g.s->flags & kRnBuilt) == 0 || index < 0 ||
      index >= g.s->route.count)
    return -1;
  const TmqRnTextEntry& e = g.s->route.texts[index];
  // Texts that came with the online block or with a restriction item are
  // kept here; the route's own items have theirs in the map data.
  if ((g.s->flags & kRnOnline) != 0 || e.flag == 1) {
    const uint32_t n = std::min<uint32_t>(e.length, static_cast<uint32_t>(*length));
    std::memcpy(buffer, g.s->textArea + e.offset, n);
    *length = static_cast<int32_t>(n);
    return 0;
  }
  if (g_services.linkText == nullptr) return -1;
  const TmqRestrictionNotice& n = g.s->route.notices[index];
  return g_services.linkText(n.cellId, tmq_ud_rn_LinkIndex(n.linkWord), buffer, length);
}

// Both bounds are inclusive. With null indexes it counts all matches; with a buffer it stops when
// that is full. For distances 100, 250, 400 and the range 100 to 250 the result is indexes 0 and
// 1, or just 0 with room for one.
int32_t tmq_ud_rn_FindInRange(int32_t from, int32_t to, int32_t* indexes, int32_t* count) {
  Guard g;
  if (!g.ok || count == nullptr || (indexes != nullptr && *count < 0)) return -1;
  const int32_t capacity = indexes != nullptr ? *count : 0;
  int32_t found = 0;
  if ((g.s->flags & kRnBuilt) != 0) {
    for (int32_t i = 0; i < g.s->route.count; ++i) {
      const int32_t d = g.s->route.notices[i].distance;
      if (d < from || d > to) continue;
      if (indexes != nullptr) {
        if (found >= capacity) break;
        indexes[found] = i;
      }
      ++found;
    }
  }
  *count = found;
  return 0;
}

int32_t tmq_ud_rn_GetSummary(int32_t which) {
  Guard g;
  if (!g.ok) return -1;
  if (which != 1 || (g.s->flags & kRnBuilt) == 0) return 0;
  int16_t n = 0;
  std::memcpy(&n, g.s->summary, sizeof n);
  return n;
}

int32_t tmq_ud_rn_AddItems(TmqRestrictionItem* items, int32_t count) {
  return g_state == nullptr ? -1 : add_items(g_state->route, items, count, true);
}

int32_t tmq_ud_rn_AddExtraItems(TmqRestrictionItem* items, int32_t count) {
  return g_state == nullptr ? -1 : add_items(g_state->extra, items, count, false);
}

// The lock is released while the services run and is taken again to store the result. Any return
// before that leaves the list empty and not built.
int32_t tmq_ud_rn_Build() {
  std::vector<TmqRestrictionNotice> items;
  uint8_t summary[8] = {};
  {
    Guard g;
    if (!g.ok) return -1;
    reset_lists(g.s);
  }
  if (g_services.onlineMode != nullptr && g_services.onlineMode()) {
    const int32_t size = g_services.readOnlineBlock != nullptr ? g_services.readOnlineBlock(-1, nullptr) : 0;
    if (size < 1) return -1;
    std::vector<uint8_t> block(static_cast<size_t>(size));
    const int32_t got = g_services.readOnlineBlock(size, block.data());
    if (got < 1) return -1;
    // LoadOnlineBlock takes the lock itself, so none may be held here.
    return tmq_ud_rn_LoadOnlineBlock(block.data(), std::min<size_t>(block.size(), static_cast<size_t>(got)));
  }
  items.resize(kRnRouteCapacity);
  // Without an extraction the list is usable but empty, as after a failed one.
  const int32_t n =
      g_services.extract != nullptr ? g_services.extract(kRnExtractKinds, items.data(), kRnRouteCapacity, summary) : -1;
  if (n == kRnNoRoute) return kRnNoRoute;
  // A failed extraction, such as -1, becomes zero items; the empty list is still marked built
  // below, though the call returns -1.
  items.resize(static_cast<size_t>(std::clamp(n, 0, kRnRouteCapacity)));
  TmqRnDate today;
  if (g_services.now != nullptr) g_services.now(&today);
  const TmqRnVehicle vehicle = g_services.vehicle != nullptr ? g_services.vehicle() : TmqRnVehicle{};
  tmq_ud_rn_FilterItems(items, vehicle, today);
  tmq_ud_rn_MergeRuns(items);
  Guard g;
  if (!g.ok) return -1;
  std::copy(items.begin(), items.end(), g.s->route.notices);
  // Clears the flag left by earlier texts, so GetText fetches these items' texts through linkText.
  for (size_t i = 0; i < items.size(); ++i) g.s->route.texts[i] = TmqRnTextEntry{};
  g.s->route.count = static_cast<int32_t>(items.size());
  std::memcpy(g.s->summary, summary, sizeof summary);
  g.s->flags |= kRnBuilt;
  return n < 0 ? -1 : 0;
}
