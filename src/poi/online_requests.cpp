// The POI module's online area and its requests: the point queries with
// their slot table, waiting and callback modes, and the category searches of
// list 2 with their pages. Completions run on the service's thread and take
// only the lock of what they fill: the slot table or request block 2.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/script.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/online_module.h"
#include "poi/online_service.h"
#include "util/geometry.h"

namespace {

// A slot's flags hold the query kind in bits 0 to 13, busy in bit 14 and callback mode in bit 15:
// a callback query of kind 1 is 0xC001.
constexpr uint32_t kSlotKindMask = 0x3FFFu, kSlotBusy = 1u << 14, kSlotCallback = 1u << 15;
constexpr int32_t kMaxCategoryCodes = 400;
// Request 1 carries at most a category sub-record; request 2 a route
// sub-record with 400 class codes and 8,000 route points.
constexpr int32_t kRequest1Bytes = 16140, kRequest2Bytes = 66980;
// Each point takes 8 bytes in the record. The request builders still cut the points to the room
// left in the block, so raising this limit alone does not send more of them.
constexpr int32_t kMaxRoutePoints = 8000;

// One outstanding point query. Its index in the table travels as the reply's tag, and assigning
// Slot{} frees it. A busy slot with neither output nor callback belongs to a waiting query that
// timed out.
struct Slot {
  int32_t result = -1;
  uint32_t flags = 0;
  uint32_t radii = 0;  // low half names, high half POIs
  void* output = nullptr;
  int32_t* waited = nullptr;  // where a waiting caller reads the answer
  TmqPoiPointCallback callback = nullptr;
  int32_t output_bytes = 0;
  intptr_t user = 0;
};

// One running search and its request record, kept so that later pages can be asked for by patching
// a few fields. The lock covers the record and also the module's list and count that the answers
// fill.
struct SearchBlock {
  std::mutex lock;
  std::vector<uint8_t> storage;  // the block and the room for its sub-record
  // Points into storage, which is sized once at start-up. Resizing it later would leave this
  // pointer dangling.
  uint8_t* bytes = nullptr;
  int32_t size = online_search::kSize;  // with its sub-record
  int32_t mode = 0;
  // Raised for a new search and for a stop, but not for a further page. An answer whose tag
  // differs from it belongs to an earlier search and is dropped.
  uint32_t serial = 0;
  int32_t stored = 0;     // results taken from the answers so far
  bool answered = false;  // the first answer (or the failure) came
  std::condition_variable arrived;
};

// slot_lock guards the slots, wait_lock lets one waiting query at a time use the shared event, and
// event_lock guards signalled. A completion takes event_lock while it holds slot_lock, so no code
// may take slot_lock while holding event_lock.
struct Area {
  std::mutex slot_lock;
  std::mutex wait_lock;
  std::mutex event_lock;
  std::condition_variable event;
  bool signalled = false;
  Slot slots[kTmqOnlineSlots];
  SearchBlock request1, request2;
};

Area* g_area = nullptr;
const TmqPoiOnlineService* g_service = nullptr;
uint32_t g_wait_ms = 5000;

uint32_t online_value() { return tmq_poi_GetOnlineOptions(); }
void put_i32(uint8_t* rec, int at, int32_t v) { wr_u32(rec + at, static_cast<uint32_t>(v)); }
int32_t get_i32(const uint8_t* rec, int at) { return rd_i32(rec + at); }

// The option field gives the page size as a power of two: 4 means 16 results. A shift of 0, or of
// 16 and more, selects the capacity of list 2 instead.
int32_t page_size() {
  const TmqPoiModuleState* s = tmq_poi_GetState();
  const uint32_t shift = (s->settings.options >> kTmqPoiOptPageShift) & kTmqPoiOptPageMask;
  return shift != 0 && shift < 16 ? (1 << shift) : s->settings.list2_capacity;
}

// The head of a category request's sub-record: its variant (1 around a point,
// 2 along the route), the point, the online value and the page size.
void put_category_head(uint8_t* sub, int32_t variant, const TmqMapPoint& at, int32_t value) {
  using namespace online_category;
  put_i32(sub, kVariant, variant);
  put_i32(sub, kX, at.x);
  put_i32(sub, kY, at.y);
  put_i32(sub, kValue, value);
  put_i32(sub, kPageSize, page_size());
  put_i32(sub, kOne, 1);
}

// Copies a UTF-16 text of at most `units` units, zero-filled, into the record.
void put_text(uint8_t* rec, int at, const char16_t* text, int units) {
  // The whole field is cleared first and at most units - 1 units are copied, so the text stays
  // terminated. A null text leaves the field all zero.
  std::memset(rec + at, 0, static_cast<size_t>(units) * 2);
  for (int i = 0; text != nullptr && i < units - 1 && text[i] != 0; ++i) wr_u16(rec + at + 2 * i, text[i]);
}

// Text of `bytes` bytes at `at` of the data into out (units, terminated).
void take_text(ByteSpan data, int64_t at, int32_t bytes, char16_t* out, int32_t units) {
  // Without an output buffer nothing is written. Otherwise the count follows the size of the span
  // that sub() returned, an odd last byte is dropped, and one unit is kept for the terminator.
  if (out == nullptr || units <= 0) return;
  const ByteSpan t = data.sub(at, bytes);
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(t.size / 2), units - 1);
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(t.u16(2 * i));
  out[n] = 0;
}

// A scripted run's journal hears what list 2 got from the service: the
// count the pages read (below 0: the search failed) and the results' names.
void journal_list2(const char* status, int32_t count, const TmqPoiResult* results, int32_t stored) {
  // Leaves before any text is built when no journal is kept, since this runs under the lock of
  // request block 2.
  if (!plat::journal_active()) return;
  std::string names;
  for (int32_t i = 0; i < stored; ++i) {
    if (i > 0) names += ",";
    names += plat::json_quote(std::u16string(results[i].name));
  }
  plat::journal_event("online_list", std::string("\"list\":2,\"status\":\"") + status +
                                         "\",\"count\":" + std::to_string(count) + ",\"names\":[" + names + "]");
}

// The flag is set under event_lock, so a waiter cannot miss the wake-up between testing the flag
// and going to sleep.
void signal_event() {
  std::lock_guard<std::mutex> held(g_area->event_lock);
  g_area->signalled = true;
  g_area->event.notify_all();
}

}  // namespace

// Keeps the pointer, not a copy: the service object must live for as long as requests can use it.
// Null makes point queries answer kTmqOnlineNoService and turns online search off.
void tmq_poi_SetOnlineService(const TmqPoiOnlineService* service) { g_service = service; }
const TmqPoiOnlineService* tmq_poi_GetOnlineService() { return g_service; }
void tmq_poi_SetOnlineWaitTimeout(uint32_t ms) { g_wait_ms = ms; }
uint32_t tmq_poi_GetOnlineWaitTimeout() { return g_wait_ms; }
bool tmq_poi_OnlineReady() { return g_area != nullptr; }
bool tmq_poi_OnlineSearchOn() {
  return g_area != nullptr && g_service != nullptr && (tmq_poi_GetState()->settings.options & kTmqPoiOptOnline) != 0;
}

// A second call finds the area and returns 0 without touching running requests. Each block starts
// idle, so page checks and answers that come before the first search do nothing.
int tmq_poi_InitOnline() {
  TmqPoiModuleState* s = tmq_poi_GetState();
  if ((s->settings.options & kTmqPoiOptOnline) == 0) return kTmqPoiModNoState;
  if (g_area != nullptr) return 0;
  // The data set without district data keeps the district table of the service.
  int32_t x = 0, y = 0;
  TmqOnlineDistrictTable* table = tmq_poi_OnlineDistricts();
  // Set before the area is allocated because the end of this method reads it: the table gets
  // storage and its saved file is tried only when the lookup reports no data.
  table->used = tmq_dal_get_district_pair(10000, &x, &y) == kTmqPoiNoData;
  g_area = new (std::nothrow) Area;
  if (g_area == nullptr) return kTmqPoiModNoMemory;
  g_area->request1.storage.assign(kRequest1Bytes, 0);
  g_area->request2.storage.assign(kRequest2Bytes, 0);
  for (SearchBlock* b : {&g_area->request1, &g_area->request2}) {
    b->bytes = b->storage.data();
    put_i32(b->bytes, online_search::kState, kTmqOnlineIdle);
    put_i32(b->bytes, online_search::kThird, 6);
  }
  // Neither a failed allocation nor a failed load changes the return value. The online area works
  // without a filled district table.
  if (table->used && tmq_poi_AllocOnlineDistricts(table)) {
    tmq_poi_LoadOnlineDistricts(table, tmq_poi_DataRootFolder(), tmq_poi_MapVersionText());
  }
  return 0;
}

// Does nothing without an area, so it may be called twice. Taking each lock waits only for a
// completion already inside it, not for one that comes later, so deliveries must have ended before
// this call.
void tmq_poi_ReleaseOnline() {
  if (g_area == nullptr) return;
  // A completion still holding a lock on the service's thread is waited for.
  for (std::mutex* m : {&g_area->request1.lock, &g_area->request2.lock, &g_area->slot_lock, &g_area->wait_lock}) {
    // The locks are taken one after another and never together, so this loop adds no lock order of
    // its own.
    m->lock();
    m->unlock();
  }
  tmq_poi_FreeOnlineDistricts(tmq_poi_OnlineDistricts());
  delete g_area;
  g_area = nullptr;
}

// ---- point queries ----

int32_t tmq_poi_PointQuery(int32_t kind, const TmqMapPoint* point, uint32_t radii, void* output, int32_t output_bytes,
                           TmqPoiPointCallback callback, intptr_t user) {
  // The checks run before a slot is taken, so these early returns have nothing to undo. The method
  // then fills a slot, sends a record carrying the slot's index, and either returns at once
  // (callback mode) or sleeps until tmq_poi_OnPointQuery signals the event.
  const TmqPoiModuleState* s = tmq_poi_GetState();
  if (g_area == nullptr || (s->settings.options & kTmqPoiOptNoPointQueries) != 0) return kTmqOnlineSwitchedOff;
  if (g_service == nullptr || g_service->submitPointQuery == nullptr) return kTmqOnlineNoService;
  if (output == nullptr && callback == nullptr) return kTmqOnlineNoOutput;
  if (point == nullptr) return kTmqOnlineNoOutput;
  int32_t index = -1;
  int32_t answer = -1;
  {
    // The slot is found and filled under one hold of the lock, so two callers cannot take the same
    // index. It must be complete before the submission, because the answer can arrive on the
    // service's thread before submitPointQuery returns.
    std::lock_guard<std::mutex> held(g_area->slot_lock);
    for (int32_t i = 0; i < kTmqOnlineSlots; ++i)
      if ((g_area->slots[i].flags & kSlotBusy) == 0) {
        index = i;
        break;
      }
    if (index < 0) return kTmqOnlineNoSlot;
    Slot& slot = g_area->slots[index];
    slot = Slot{};
    slot.flags = (static_cast<uint32_t>(kind) & kSlotKindMask) | kSlotBusy | (callback != nullptr ? kSlotCallback : 0);
    slot.radii = radii;
    // The callback wins when both are given: output is then not written. In waiting mode waited
    // points at this call's local answer, so the slot must let go of it before a timed-out call
    // returns.
    slot.output = callback != nullptr ? nullptr : output;
    slot.waited = callback != nullptr ? nullptr : &answer;
    slot.callback = callback;
    slot.output_bytes = output_bytes;
    slot.user = user;
  }
  uint8_t record[online_point::kSize] = {};
  put_i32(record, online_point::kType, kTmqOnlinePointType);
  put_i32(record, online_point::kService, kTmqOnlinePointService);
  put_i32(record, online_point::kKind, kind);
  put_i32(record, online_point::kX, point->x);
  put_i32(record, online_point::kY, point->y);
  // The service is asked once, with the larger radius; the separate limits are applied when the
  // reply is read. Each half is a signed 16-bit number: radii 0x00C80032 means 50 for names and
  // 200 for POIs, so 200 is sent.
  const int32_t lo = static_cast<int16_t>(radii & 0xFFFFu), hi = static_cast<int16_t>(radii >> 16);
  put_i32(record, online_point::kRadius, std::max(lo, hi));
  put_i32(record, online_point::kOne, 1);
  put_i32(record, online_point::kSlot, index);
  // For a refused submission, where no completion is expected to free the slot.
  auto free_slot = [index] {
    std::lock_guard<std::mutex> held(g_area->slot_lock);
    g_area->slots[index] = Slot{};
  };
  // Callback mode returns straight after the submission, without wait_lock or the event. From then
  // on the completion owns the slot and frees it.
  if (callback != nullptr) {
    const int32_t error = g_service->submitPointQuery(g_service->self, record, online_point::kSize, tmq_poi_OnPointQuery);
    if (error != 0) {
      free_slot();
      return -error;
    }
    return 0;
  }
  // Held until this method returns, since all waiting queries share one event. Other waiting
  // callers queue here with their slots already taken, and their time limit starts only when their
  // turn comes.
  std::lock_guard<std::mutex> waiting(g_area->wait_lock);
  {
    // The flag is reset before the submission. Resetting it afterwards could wipe out the signal
    // of a fast answer, and the caller would then sleep for the whole time limit.
    std::lock_guard<std::mutex> held(g_area->event_lock);
    g_area->signalled = false;
  }
  const int32_t error = g_service->submitPointQuery(g_service->self, record, online_point::kSize, tmq_poi_OnPointQuery);
  if (error != 0) {
    free_slot();
    return -error;
  }
  std::unique_lock<std::mutex> ev(g_area->event_lock);
  // The predicate covers both an answer that came before the wait began and a wake-up without a
  // signal.
  const bool got = g_area->event.wait_for(ev, std::chrono::milliseconds(g_wait_ms), [] { return g_area->signalled; });
  // Released before slot_lock is taken, because the completion takes the two in the opposite
  // order, slot_lock and then event_lock. Holding both here could deadlock.
  ev.unlock();
  std::lock_guard<std::mutex> held(g_area->slot_lock);
  // The time can run out just as the completion fills the answer. Freeing the slot clears waited,
  // so the test fails in that case and the real answer is returned. Otherwise the slot stays busy,
  // because its index must not go to a new query while the old reply is still out.
  if (!got && g_area->slots[index].waited == &answer) {
    // The late answer is dropped: the slot no longer points at the caller.
    Slot& slot = g_area->slots[index];
    slot.output = nullptr;
    slot.waited = nullptr;
    return kTmqOnlineTimedOut;
  }
  return answer;
}

namespace {

// The name a point-query reply gives: the nearest of its name, road and POI
// parts within the radii, into out; the distance, or -2 with none.
int32_t best_name(ByteSpan data, uint32_t radii, char16_t* out, int32_t units) {
  using namespace online_point_reply;
  // One word tells which parts exist: bits 0 to 2 count the districts, bits 3 to 10 announce a
  // road, bits 11 to 18 a POI and the top 8 bits a name.
  const uint32_t parts = data.u32(kParts);
  // The halves are read as signed 16-bit numbers, as in the request. A POI radius of 0 means the
  // name radius applies to POIs too.
  const int32_t name_radius = static_cast<int16_t>(radii & 0xFFFFu);
  const int32_t poi_radius_given = static_cast<int16_t>(radii >> 16);
  const int32_t poi_radius = poi_radius_given != 0 ? poi_radius_given : name_radius;
  int chosen = 0;  // 1 name, 2 road, 3 POI
  int32_t best = 0;
  // A part counts only if it lies in the data and within its radius. The later parts must be
  // strictly nearer, so ties go to name, then road, then POI: with both radii 50, name 40, road 25
  // and POI 25 the road is chosen.
  if ((parts >> 24) != 0) {
    const int64_t at = data.i32(kNameAt);
    const uint32_t w = data.u32(at + 8);
    const int32_t distance = static_cast<int32_t>((w >> 8) & 0xFFFu);
    if (data.has(at, kNamePart) && distance <= name_radius) chosen = 1, best = distance;
  }
  if (((parts >> 3) & 0xFFu) != 0) {
    const int64_t at = data.i32(kRoadAt);
    const int32_t distance = data.i32(at + 16);
    if (data.has(at, kRoadPart) && distance <= name_radius && (chosen == 0 || distance < best)) chosen = 2, best = distance;
  }
  if (((parts >> 11) & 0xFFu) != 0) {
    const int64_t at = data.i32(kPoiAt);
    const int32_t distance = data.i32(at + 8);
    if (data.has(at, kPoiPart) && distance <= poi_radius && (chosen == 0 || distance < best)) chosen = 3, best = distance;
  }
  // The output becomes an empty text before the choice, so a reply with nothing in range does not
  // leave an old name behind.
  if (out != nullptr && units > 0) out[0] = 0;
  switch (chosen) {
    case 1: {
      const int64_t at = data.i32(kNameAt);
      take_text(data, at + kNamePart, static_cast<int32_t>(data.u32(at + 8) & 0xFFu), out, units);
      return best;
    }
    case 2: {
      const int64_t at = data.i32(kRoadAt);
      take_text(data, at + kRoadPart, static_cast<int32_t>(data.u32(at + 20) & 0xFFu), out, units);
      return best;
    }
    case 3: {
      const int64_t at = data.i32(kPoiAt);
      const uint32_t w = data.u32(at + 12);
      // The branch text starts after the full name, so its offset uses the uncut name_bytes while
      // the copies are cut to their buffers. A name of 80 bytes yields 31 units, and the branch is
      // still read at offset 80 behind the part's head.
      int32_t name_bytes = static_cast<int32_t>(w & 0xFFu), branch_bytes = static_cast<int32_t>((w >> 8) & 0xFu);
      char16_t name[32] = {}, branch[8] = {};
      take_text(data, at + kPoiPart, std::min(name_bytes, 62), name, 32);
      take_text(data, at + kPoiPart + name_bytes, std::min(branch_bytes, 14), branch, 8);
      if (out != nullptr && units > 0) tmq_poi_MergeNames(out, units, name, branch);
      return best;
    }
    default:
      return kTmqOnlineNothing;
  }
}

// The district items of a reply into a place record: 0 when there are any.
bool read_districts(ByteSpan data, TmqPoiOnlinePlace* place) {
  using namespace online_point_reply;
  const int32_t n = static_cast<int32_t>(data.u32(kParts) & 7u);
  if (n == 0) return false;
  int64_t at = data.i32(kDistrictsAt);
  // The items are gathered in a local record, so a list that breaks off halfway returns false and
  // leaves *place untouched.
  TmqPoiOnlinePlace p{};
  for (int32_t i = 0; i < n; ++i) {
    if (!data.has(at, kDistrictItem)) return false;
    const int32_t code = data.i32(at), value = data.i32(at + 4);
    const uint32_t w = data.u32(at + 8);
    const int32_t level = static_cast<int32_t>(w & 7u), text_bytes = static_cast<int32_t>((w >> 12) & 0xFFu);
    const int32_t size = static_cast<int32_t>(w >> 20);
    // Cuts the text to 31 units for the 32-unit fields; the step to the next item below still uses
    // the full text length.
    const int32_t cut = text_bytes >= 64 ? 62 : text_bytes;
    if (level == 1) {
      p.province_code = code;
      take_text(data, at + kDistrictItem, cut, p.province, 32);
    } else if (level == 2) {
      p.city_code = code;
      take_text(data, at + kDistrictItem, cut, p.city, 32);
    }
    // The last item is the place itself, and the ones before it can name its province and city.
    // Items of levels 1, 2 and 3 fill province, city and place; a single item of level 1 fills
    // both the province and the place.
    if (i == n - 1) {
      p.code = code;
      p.level = level;
      p.value = value;
      take_text(data, at + kDistrictItem, cut, p.name, 32);
    }
    // The next item follows at the item's size (at least its head and text).
    at += std::max<int64_t>(size, kDistrictItem + text_bytes);
  }
  if (place != nullptr) *place = p;
  return true;
}

}  // namespace

int32_t tmq_poi_ReadPointReply(ByteSpan data, uint32_t radii, TmqPoiOnlinePlace* place, char16_t* name,
                               int32_t units) {
  TmqPoiOnlinePlace p{};
  // Districts take precedence, and the radii play no part for them. A reply without a readable
  // district list falls through to the nearest name.
  if (read_districts(data, &p)) {
    if (place != nullptr) *place = p;
    if (name != nullptr && units > 0) tmq_poi_CopyName(name, units, p.name);
    return 0;
  }
  // The place is cleared so that its code is 0. The completion needs this to tell a district
  // answer, which returns 0, from a name at distance 0.
  if (place != nullptr) *place = TmqPoiOnlinePlace{};
  return best_name(data, radii, name, units);
}

// Runs on the service's thread. It reads the reply into the slot's output or into locals, frees
// the slot on a final status, and then wakes the waiting caller or calls the callback. A null
// reply, another request type, or a tag without a busy slot returns -1.
int32_t tmq_poi_OnPointQuery(int32_t status, const TmqPoiOnlineReply* reply) {
  if (g_area == nullptr || reply == nullptr || reply->request_type != kTmqOnlinePointType) return -1;
  TmqPoiPointCallback callback = nullptr;
  intptr_t user = 0;
  int32_t result = -1, code = -1;
  char16_t name[32] = {};
  {
    std::lock_guard<std::mutex> held(g_area->slot_lock);
    if (reply->tag < 0 || reply->tag >= kTmqOnlineSlots) return -1;
    Slot& slot = g_area->slots[reply->tag];
    if ((slot.flags & kSlotBusy) == 0) return -1;
    // Statuses 0 to 2 end the query and free its slot; with another status the slot stays taken
    // for a further answer.
    const bool final_status = status >= 0 && status <= 2;
    const bool callback_mode = (slot.flags & kSlotCallback) != 0;
    if (slot.output == nullptr && slot.callback == nullptr) {
      // A waiting query that timed out: its late answer goes nowhere.
      if (final_status) slot = Slot{};
      return -1;
    }
    const int32_t kind = static_cast<int32_t>(slot.flags & kSlotKindMask);
    if ((status == kTmqOnlineDelivered || status == kTmqOnlineDeliveredLast) && reply->data != nullptr &&
        reply->error == 0) {
      const ByteSpan data(reply->data, static_cast<size_t>(reply->data_size));
      TmqPoiOnlinePlace place{};
      result = tmq_poi_ReadPointReply(data, slot.radii, &place, name, 32);
      // A result of 0 alone is not enough, since a name at distance 0 gives it too; the code
      // settles it.
      if (result == 0 && place.code != 0) {
        code = place.code;
        // The output's size decides its form: room for a whole TmqPoiOnlinePlace gets the record,
        // a smaller buffer of at least 2 bytes gets just the name. A buffer of 64 bytes is treated
        // as 32 units of text.
        if (!callback_mode && slot.output != nullptr && slot.output_bytes >= static_cast<int32_t>(sizeof place))
          *static_cast<TmqPoiOnlinePlace*>(slot.output) = place;
        else if (!callback_mode && slot.output != nullptr && slot.output_bytes >= 2)
          tmq_poi_CopyName(static_cast<char16_t*>(slot.output), slot.output_bytes / 2, place.name);
      } else {
        // Without a district the output is plain text whatever its size, and an empty text when no
        // name was in range.
        if (!callback_mode && slot.output != nullptr && slot.output_bytes >= 2) {
          auto* out = static_cast<char16_t*>(slot.output);
          tmq_poi_CopyName(out, slot.output_bytes / 2, name);
        }
      }
    } else if (status == kTmqOnlineFailed1 || status == kTmqOnlineFailed2) {
      result = kTmqOnlineServiceFailed;
    } else if (!final_status) {
      return 0;  // progress: the slot goes on waiting
    } else {
      result = kTmqOnlineNothing;
    }
    if (callback_mode) {
      // Copied out before the slot is cleared, because the call happens after the lock is
      // released, when the slot may already serve another query.
      callback = slot.callback;
      user = slot.user;
      if (kind != kTmqOnlineAskDistrict) code = -1;
      if (final_status) slot = Slot{};
    } else {
      // The answer is stored before the event is signalled, and both happen under slot_lock. The
      // woken caller takes that lock before it reads the answer.
      if (slot.waited != nullptr) *slot.waited = result;
      if (final_status) slot = Slot{};
      signal_event();
    }
  }
  // The callback runs outside the slot lock, so that it may ask again.
  if (callback != nullptr) callback(result, user, name, code);
  return 0;
}

// ---- category searches of list 2 ----

namespace {

// Hands the prepared list-2 request to the service under a new serial: what
// the service answers for it (its request number), or the refusal.
int32_t submit_list2(SearchBlock* b, TmqPoiOnlineDoneFn done) {
  // The caller holds b->lock, and a completion takes the same lock. The service therefore must not
  // run done on this thread before submitSearch returns, or it would deadlock.
  uint8_t* rec = b->bytes;
  ++b->serial;
  put_i32(rec, online_search::kSerial, static_cast<int32_t>(b->serial));
  const intptr_t taken = g_service->submitSearch(g_service->self, rec, b->size, done);
  // On refusal the block goes back to idle, so page checks stop asking. The list count was already
  // set to 0, so the previous list is gone as well.
  if (taken == 0) {
    put_i32(rec, online_search::kState, kTmqOnlineIdle);
    journal_list2("refused", kTmqPoiModOnlineRefused, nullptr, 0);
    return kTmqPoiModOnlineRefused;
  }
  return static_cast<int32_t>(taken);
}

// The block prepared for a mode: state 2000 then 2004, the mode's service
// code, sub-kind and option flag, the keyword.
void prepare_block(SearchBlock* b, int mode, const char16_t* keyword) {
  using namespace online_search;
  uint8_t* rec = b->bytes;
  // Clears the record together with its sub-record, so no codes, points or keyword of the previous
  // search go out again. b->serial lies outside the storage and goes on counting.
  std::fill(b->storage.begin(), b->storage.end(), 0);
  put_i32(rec, kState, kTmqOnlineIdle);
  put_i32(rec, kThird, 6);
  put_i32(rec, kAfterOption, 1);
  const uint32_t value = online_value();
  // The keyword's place depends on the mode: the route sub-record, the main record with its
  // keyword flag, or the category sub-record. The flag is set only for a text that is not empty.
  if (mode == kTmqPoiModeCategoryRoute) {
    put_i32(rec, kService, kTmqOnlineCategoryRoute);
    put_i32(rec, kSubKind, 6);
    put_text(rec, kSize + online_route::kKeyword, keyword, online_route::kKeywordUnits);
  } else if (mode == kTmqPoiModeCategoryNear) {
    put_i32(rec, kService, kTmqOnlineCategoryNear);
    put_i32(rec, kSubKind, 6);
    put_i32(rec, kOptionFlag, static_cast<int32_t>((value >> 1) & 1u));
    if (keyword != nullptr && keyword[0] != 0) {
      wr_u16(rec + kKeywordFlag, 1);
      put_text(rec, kKeyword, keyword, kKeywordUnits);
    }
  } else {
    put_i32(rec, kService, kTmqOnlineCategoryNew);
    put_i32(rec, kSubKind, mode == kTmqPoiModeKeywordRoute ? 2 : 1);
    put_text(rec, kSize + online_category::kKeyword, keyword, online_category::kKeywordUnits);
  }
  // Covers the main record alone. A caller that adds a sub-record must raise the size afterwards,
  // or the sub-record is not sent.
  b->size = kSize;
  put_i32(rec, kState, kTmqOnlineActive);
  b->mode = mode;
  b->stored = 0;
  // Makes tmq_poi_WaitOnlineList2 wait for the new search instead of returning on the old answer.
  b->answered = false;
}

bool vehicle_point(TmqMapPoint* at) {
  const TmqPoiRouteSource* src = tmq_poi_GetRouteSource();
  // On false the callers go on with the point they already had.
  return src != nullptr && src->vehicle != nullptr && src->vehicle(at);
}

}  // namespace

int32_t tmq_poi_OnlineCategoryRequest(const TmqPoiCategoryKey* key, const char16_t* keyword,
                                      const TmqMapPoint* point, int32_t value, int mode) {
  if (!tmq_poi_OnlineSearchOn()) return kTmqPoiModNoState;
  if (mode != kTmqPoiModeCategoryNear && mode != kTmqPoiModeKeywordNear) return kTmqPoiModFailed;
  TmqPoiModuleState* s = tmq_poi_GetState();
  SearchBlock* b = &g_area->request2;
  // Held through preparation and submission, so an answer cannot be handled before the serial and
  // the counts are in place.
  std::lock_guard<std::mutex> held(b->lock);
  prepare_block(b, mode, keyword);
  tmq_poi_SetCurrentMode(s, mode);
  s->list2_count = 0;
  uint8_t* rec = b->bytes;
  TmqMapPoint at = point != nullptr ? *point : TmqMapPoint{};
  if (mode == kTmqPoiModeKeywordNear) {
    using namespace online_category;
    // A point with either coordinate 0 counts as not given and is replaced by the vehicle's
    // position, if there is one. The other mode sends the point as it came.
    if (at.x == 0 || at.y == 0) vehicle_point(&at);
    uint8_t* sub = rec + online_search::kSize;
    put_category_head(sub, 1, at, value);
    // This search has no route points, so all three parts are empty: their offsets and the
    // record's size are the same kSize.
    put_i32(sub, kPartsAt, kSize);
    put_i32(sub, kSecondAt, kSize);
    put_i32(sub, kThirdAt, kSize);
    put_i32(sub, kBytes, kSize);
    b->size = online_search::kSize + kSize;
    put_i32(rec, online_search::kStart, 1);
  } else {
    using namespace online_search;
    // Class codes: none, the first 32 of a code list, or the single code.
    int32_t n = 0;
    // For a code list key->value is the number of codes, not a code, and is clamped: -3 gives
    // none. A list flag with a null list falls through to the single code.
    if (key != nullptr && (key->flags & kTmqPoiKeyCodeList) != 0 && key->codes != nullptr) {
      n = std::clamp<int32_t>(key->value, 0, std::min<int32_t>(kMaxCategoryCodes, kMaxCodes));
      for (int32_t i = 0; i < n; ++i) put_i32(rec, kCodes + 4 * i, key->codes[i]);
    } else if (key != nullptr && key->code != 0) {
      n = 1;
      put_i32(rec, kCodes, key->code);
    }
    put_i32(rec, kDistrict, -1);
    put_i32(rec, kCodeCount, n);
    put_i32(rec, kCrossing, -1);
    put_i32(rec, kX, at.x);
    put_i32(rec, kY, at.y);
    put_i32(rec, kValue, value);
    put_i32(rec, kStart, 1);
    put_i32(rec, kPageSize, page_size());
  }
  // Remembers the point actually used, including a vehicle position filled in above.
  s->list2_reference = at;
  return submit_list2(b, tmq_poi_OnOnlineCategory);
}

namespace {

// Shared completion of both list-2 searches, which differ in the side flag and the host message.
// It appends a page to the results stored so far or records a failure, wakes a waiting caller, and
// tells the host.
int32_t on_category(int32_t status, const TmqPoiOnlineReply* reply, int list2_flag, int message) {
  if (g_area == nullptr || reply == nullptr || reply->request_type != kTmqOnlineSearchType) return -1;
  SearchBlock* b = &g_area->request2;
  TmqPoiModuleState* s = tmq_poi_GetState();
  int32_t message_a = 0, message_b = 0;
  const char* outcome = "failed";
  {
    std::lock_guard<std::mutex> held(b->lock);
    if (static_cast<uint32_t>(reply->tag) != b->serial ||
        get_i32(b->bytes, online_search::kState) != kTmqOnlineActive)
      return -1;  // a late answer to an earlier search
    const bool data = reply->data != nullptr && reply->data_size > 0;
    if ((status == kTmqOnlineDelivered || status == kTmqOnlineMorePages || status == kTmqOnlineDeliveredLast) &&
        data && reply->error == 0) {
      // The service's total can exceed the list, so it is clamped: 500 found with a capacity of
      // 200 counts as 200. The copy then gets the rest of that: with 20 stored and a count of 35
      // there is room for 15.
      const int32_t count = std::clamp(reply->total, 0, s->settings.list2_capacity);
      s->list2_count = count;
      const int32_t room = std::max(0, count - b->stored);
      const int32_t n = tmq_poi_CopyOnlineCategoryResults(ByteSpan(reply->data, static_cast<size_t>(reply->data_size)),
                                                          reply->item_count, s->list2 + b->stored, room, list2_flag);
      b->stored += n;
      // Start numbers begin at 1, so with 20 results stored the next page starts at 21.
      put_i32(b->bytes, online_search::kStart, b->stored + 1);
      message_a = count;
      // For list 2 the host gets the count and the zero-based index of the last stored result.
      message_b = b->stored - 1;
      outcome = "delivered";
    } else if (status == kTmqOnlineFailed1 || status == kTmqOnlineFailed2 || !data) {
      // When nothing was stored the count becomes -1, which tells a waiting caller that the search
      // failed rather than found nothing.
      s->list2_count = b->stored - 1;
      message_a = message_b = s->list2_count;
    } else {
      return 0;  // progress
    }
    journal_list2(outcome, s->list2_count, s->list2, std::max(0, b->stored));
    b->answered = true;
    b->arrived.notify_all();
  }
  // Sent after the lock is released, because a host that reacts by asking for the count or a page
  // takes the same lock.
  tmq_poi_NotifyHost(message, message_a, message_b);
  return 0;
}

}  // namespace

int32_t tmq_poi_OnOnlineCategory(int32_t status, const TmqPoiOnlineReply* reply) {
  return on_category(status, reply, 0, kTmqPoiMsgNear);
}

int32_t tmq_poi_OnOnlineRouteCategory(int32_t status, const TmqPoiOnlineReply* reply) {
  return on_category(status, reply, 1, kTmqPoiMsgRoute);
}


int32_t tmq_poi_OnlineRouteCategoryRequest(const TmqPoiCategoryKey* key, const char16_t* keyword, int32_t value,
                                           int32_t ahead, int mode) {
  if (!tmq_poi_OnlineSearchOn()) return kTmqPoiModNoState;
  if (mode != kTmqPoiModeCategoryRoute && mode != kTmqPoiModeKeywordRoute) return kTmqPoiModFailed;
  const TmqPoiRouteSource* src = tmq_poi_GetRouteSource();
  if (src == nullptr || src->shape_ahead == nullptr) return 0;
  std::vector<TmqMapPoint> points(kMaxRoutePoints);
  // The route is read before the block is locked or changed. A missing route or an error therefore
  // returns with the earlier list and its search untouched.
  const int32_t n = src->shape_ahead(0, ahead, points.data(), kMaxRoutePoints);
  if (n < 0) return n;
  if (n == 0) return 0;  // no route ahead: nothing to ask
  TmqMapPoint at{};
  vehicle_point(&at);
  TmqPoiModuleState* s = tmq_poi_GetState();
  SearchBlock* b = &g_area->request2;
  std::lock_guard<std::mutex> held(b->lock);
  prepare_block(b, mode, keyword);
  tmq_poi_SetCurrentMode(s, mode);
  s->list2_count = 0;
  s->list2_reference = at;
  uint8_t* rec = b->bytes;
  uint8_t* sub = rec + online_search::kSize;
  // The bytes left for the sub-record. Codes and points must both fit in it, and the points are
  // what gets cut.
  const int32_t room = static_cast<int32_t>(b->storage.size()) - online_search::kSize;
  if (mode == kTmqPoiModeCategoryRoute) {
    using namespace online_route;
    int32_t codes = 0;
    if (key != nullptr && (key->flags & kTmqPoiKeyCodeList) != 0 && key->codes != nullptr) {
      codes = std::clamp(key->value, 0, kMaxCategoryCodes);
      for (int32_t i = 0; i < codes; ++i) put_i32(sub, kHead + 4 * i, key->codes[i]);
    } else if (key != nullptr && key->code != 0) {
      codes = 1;
      put_i32(sub, kHead, key->code);
    }
    // The points follow the codes directly, so their offset moves with the number of codes: 3
    // codes put them at kHead + 12, and 100 points then end the sub-record at kHead + 812.
    const int32_t points_at = kHead + 4 * codes;
    const int32_t fit = std::min(n, (room - points_at) / 8);
    for (int32_t i = 0; i < fit; ++i) {
      put_i32(sub, points_at + 8 * i, points[i].x);
      put_i32(sub, points_at + 8 * i + 4, points[i].y);
    }
    put_i32(sub, kBytes, points_at + 8 * fit);
    put_i32(sub, kX, at.x);
    put_i32(sub, kY, at.y);
    put_i32(sub, kCodeCount, codes);
    put_i32(sub, kSix, 6);
    // The number of points that fitted, not the number the route gave; it has to agree with the
    // size in kBytes.
    put_i32(sub, kPointCount, fit);
    put_i32(sub, kValue, value);
    put_i32(sub, kAhead, ahead);
    put_i32(sub, kPageSize, page_size());
    put_i32(sub, kOne, 1);
    put_i32(sub, kCodesAt, kHead);
    put_i32(sub, kPointsAt, points_at);
    put_i32(sub, kOptionFlag, static_cast<int32_t>((online_value() >> 2) & 1u));
    b->size = online_search::kSize + points_at + 8 * fit;
  } else {
    using namespace online_category;
    const int32_t fit = std::min(n, (room - kSize) / 8);
    for (int32_t i = 0; i < fit; ++i) {
      put_i32(sub, kSize + 8 * i, points[i].x);
      put_i32(sub, kSize + 8 * i + 4, points[i].y);
    }
    // The route points fill the first part. The second and third are empty and both start where
    // the points end, which is also the sub-record's size.
    const int32_t second = kSize + 8 * fit;
    put_i32(sub, kBytes, second);
    put_category_head(sub, 2, at, value);
    put_i32(sub, kRoutePoints, fit);
    put_i32(sub, kPartsAt, kSize);
    put_i32(sub, kSecondAt, second);
    put_i32(sub, kThirdAt, second);
    b->size = online_search::kSize + second;
  }
  put_i32(rec, online_search::kStart, 1);
  return submit_list2(b, tmq_poi_OnOnlineRouteCategory);
}

void tmq_poi_StopOnlineList2() {
  if (g_area == nullptr) return;
  SearchBlock* b = &g_area->request2;
  // Stopping also wakes a caller in tmq_poi_WaitOnlineList2, which then returns the count of 0 set
  // here.
  std::lock_guard<std::mutex> held(b->lock);
  tmq_poi_GetState()->list2_count = 0;
  put_i32(b->bytes, online_search::kSerial, 0);
  put_i32(b->bytes, online_search::kState, kTmqOnlineIdle);
  // A later answer finds another serial and is dropped.
  ++b->serial;
  b->answered = true;
  b->arrived.notify_all();
}

bool tmq_poi_OnlineList2Active() {
  if (g_area == nullptr) return false;
  std::lock_guard<std::mutex> held(g_area->request2.lock);
  return get_i32(g_area->request2.bytes, online_search::kState) == kTmqOnlineActive;
}

namespace {

// The page check of a list: 37 beyond the count; 60 when the result's page
// is not here yet (asked for, the results still missing); else 0.
int check_page(SearchBlock* b, int32_t count, int32_t index, TmqPoiOnlineDoneFn done) {
  std::lock_guard<std::mutex> held(b->lock);
  if (index >= count) return kTmqPoiModBeyond;
  uint8_t* rec = b->bytes;
  // A search that is no longer active gets no further pages, so 0 is returned even for an index
  // that was not stored.
  if (get_i32(rec, online_search::kState) != kTmqOnlineActive || index < b->stored) return 0;
  const int32_t start = b->stored + 1;
  // The page size lies where the mode's request was built: in the category sub-record, in the
  // route sub-record, or in the main record. Patching another place would leave the old size in
  // force.
  const int at = b->mode == kTmqPoiModeKeywordNear || b->mode == kTmqPoiModeKeywordRoute
                     ? online_search::kSize + online_category::kPageSize
                 : b->mode == kTmqPoiModeCategoryRoute ? online_search::kSize + online_route::kPageSize
                                                       : online_search::kPageSize;
  int32_t size = get_i32(rec, at);
  // Shortens the last page to what remains. With 20 of 35 stored and a page of 20, start is 21 and
  // 21 + 20 exceeds 36, so 15 are asked for.
  if (start + size > count + 1) size = count + 1 - start;
  put_i32(rec, at, size);
  put_i32(rec, online_search::kStart, start);
  put_i32(rec, online_search::kAfterOption, 0);
  // The serial stays as it is, so the page's answer matches the running search and is appended to
  // its results.
  if (g_service != nullptr && g_service->submitSearch != nullptr)
    g_service->submitSearch(g_service->self, rec, b->size, done);
  return kTmqPoiModPageFetching;
}

}  // namespace

int tmq_poi_CheckOnlinePage2(int32_t index) {
  if (g_area == nullptr) return 0;
  // The page must go to the same completion as the first request: the route one also marks the
  // side of each result and sends another host message.
  const bool route = g_area->request2.mode == kTmqPoiModeCategoryRoute || g_area->request2.mode == kTmqPoiModeKeywordRoute;
  return check_page(&g_area->request2, tmq_poi_GetState()->list2_count, index,
                    route ? tmq_poi_OnOnlineRouteCategory : tmq_poi_OnOnlineCategory);
}

int tmq_poi_CheckOnlinePage1(int32_t index) {
  if (g_area == nullptr) return 0;
  return check_page(&g_area->request1, tmq_poi_GetState()->list1_count, index, tmq_poi_OnOnlineList1);
}

bool tmq_poi_OnlineList1Active() {
  if (g_area == nullptr) return false;
  std::lock_guard<std::mutex> held(g_area->request1.lock);
  return get_i32(g_area->request1.bytes, online_search::kState) == kTmqOnlineActive;
}

void tmq_poi_StopOnlineList1() {
  if (g_area == nullptr) return;
  SearchBlock* b = &g_area->request1;
  std::lock_guard<std::mutex> held(b->lock);
  TmqPoiModuleState* s = tmq_poi_GetState();
  // List 1 also carries a road selection, which is dropped with the results it referred to.
  s->selected_road = -1;
  s->list1_count = 0;
  s->road_count = 0;
  put_i32(b->bytes, online_search::kSerial, 0);
  put_i32(b->bytes, online_search::kState, kTmqOnlineIdle);
  ++b->serial;
  b->answered = true;
  b->arrived.notify_all();
}

// ---- keyword searches of list 1 ----

int32_t tmq_poi_OnlineKeywordRequest(const char16_t* keyword, int mode, const TmqMapPoint* point, int32_t district,
                                     const int32_t* codes, int32_t code_count) {
  if (!tmq_poi_OnlineSearchOn()) return kTmqPoiModNoState;
  if (mode != kTmqPoiModeKeyword && mode != kTmqPoiModeKeywordAll) return kTmqPoiModFailed;
  TmqPoiModuleState* s = tmq_poi_GetState();
  SearchBlock* b = &g_area->request1;
  std::lock_guard<std::mutex> held(b->lock);
  using namespace online_search;
  uint8_t* rec = b->bytes;
  // Builds the record in place instead of through prepare_block: this search has no sub-record,
  // and the list-1 fields are reset with it. The fill also clears the state, which is set to
  // active further down.
  std::fill(b->storage.begin(), b->storage.end(), 0);
  put_i32(rec, kThird, 6);
  put_i32(rec, kAfterOption, 1);
  const uint32_t value = online_value();
  const bool in_district = mode == kTmqPoiModeKeyword;
  put_i32(rec, kService, in_district ? kTmqOnlineKeywordDistrict : kTmqOnlineKeywordAll);
  put_i32(rec, kSubKind, in_district ? 9 : 5);
  // Each mode has its own bit of the online value: bit 0 within a district, bit 4 for the search
  // everywhere. A value of 0x10 gives 0 for the first and 1 for the second.
  put_i32(rec, kOptionFlag, static_cast<int32_t>(in_district ? value & 1u : (value >> 4) & 1u));
  if (keyword != nullptr && keyword[0] != 0) {
    wr_u16(rec + kKeywordFlag, 1);
    put_text(rec, kKeyword, keyword, kKeywordUnits);
  }
  put_i32(rec, kDistrict, district);
  const int32_t n = codes != nullptr ? std::clamp(code_count, 0, static_cast<int32_t>(kMaxCodes)) : 0;
  for (int32_t i = 0; i < n; ++i) put_i32(rec, kCodes + 4 * i, codes[i]);
  put_i32(rec, kCodeCount, n);
  put_i32(rec, kCrossing, -1);
  const TmqMapPoint at = point != nullptr ? *point : TmqMapPoint{};
  put_i32(rec, kX, at.x);
  put_i32(rec, kY, at.y);
  put_i32(rec, kValue, -1);
  put_i32(rec, kStart, 1);
  const uint32_t shift = (s->settings.options >> kTmqPoiOptPageShift) & kTmqPoiOptPageMask;
  // The same rule as page_size(), but falling back to the capacity of list 1 instead of list 2.
  put_i32(rec, kPageSize, shift != 0 && shift < 16 ? (1 << shift) : s->settings.list_capacity);
  put_i32(rec, kState, kTmqOnlineActive);
  b->size = kSize;
  b->mode = mode;
  b->stored = 0;
  b->answered = false;
  tmq_poi_SetCurrentMode(s, mode);
  s->list1_count = 0;
  s->road_count = 0;
  // The order index is the found order: online results are not sorted here.
  for (int32_t i = 0; i < s->settings.list_capacity; ++i) s->order[i] = static_cast<uint16_t>(i);
  tmq_poi_SetField(&s->flags, kTmqPoiFlagListModeShift, 0x1F, static_cast<uint32_t>(mode));
  tmq_poi_SetField(&s->flags, kTmqPoiFlagOrderShift, 0xF, 0);
  tmq_poi_SetField(&s->flags, kTmqPoiFlagAppliedShift, 0xF, 0);
  // Counted up under the lock just before sending, so answers to the previous keyword no longer
  // match.
  ++b->serial;
  put_i32(rec, kSerial, static_cast<int32_t>(b->serial));
  const intptr_t taken = g_service->submitSearch(g_service->self, rec, b->size, tmq_poi_OnOnlineList1);
  if (taken == 0) {
    put_i32(rec, kState, kTmqOnlineIdle);
    return kTmqPoiModOnlineRefused;
  }
  return static_cast<int32_t>(taken);
}

// Sorts each answer into one of three cases: copy a page, finish without new results, or ignore it
// as progress. Like the list-2 completion it drops answers with an old serial or for an idle
// block.
int32_t tmq_poi_OnOnlineList1(int32_t status, const TmqPoiOnlineReply* reply) {
  if (g_area == nullptr || reply == nullptr || reply->request_type != kTmqOnlineSearchType) return -1;
  SearchBlock* b = &g_area->request1;
  TmqPoiModuleState* s = tmq_poi_GetState();
  int32_t message_a = 0, message_b = 0;
  {
    std::lock_guard<std::mutex> held(b->lock);
    if (static_cast<uint32_t>(reply->tag) != b->serial ||
        get_i32(b->bytes, online_search::kState) != kTmqOnlineActive)
      return -1;
    const bool records = reply->data != nullptr && reply->data_size > 0 && reply->item_count > 0;
    bool copy = false, finish = false;
    // A plain delivery without records and without an error is neither a page nor an end, so the
    // search goes on waiting. The two statuses handled last do end it when they bring nothing
    // usable.
    if (status == kTmqOnlineDelivered) {
      copy = records && reply->error == 0;
      finish = reply->error != 0;
    } else if (status == kTmqOnlineFailed1 || status == kTmqOnlineFailed2) {
      finish = true;
    } else if (status == kTmqOnlineMorePages || status == kTmqOnlineDeliveredLast) {
      copy = records && reply->error == 0;
      finish = !copy;
    }
    if (!copy && !finish) return 0;
    if (copy) {
      const int32_t count = std::clamp(reply->total, 0, s->settings.list_capacity);
      s->list1_count = count;
      const int32_t room = std::max(0, count - b->stored);
      TmqPoiResult* at = s->list1 + b->stored;
      const int32_t n = tmq_poi_CopyOnlineCategoryResults(ByteSpan(reply->data, static_cast<size_t>(reply->data_size)),
                                                          reply->item_count, at, room, 0);
      // List-1 results keep their score for the distance the module works out.
      for (int32_t i = 0; i < n; ++i) at[i].score = -1;
      b->stored += n;
      put_i32(b->bytes, online_search::kStart, b->stored + 1);
      message_a = count;
      // List 1 reports the number of stored results here, where list 2 reports the index of the
      // last one.
      message_b = b->stored;
    } else {
      // A failure keeps the pages already stored: the count shrinks to them, and is 0 rather than
      // negative when there are none.
      s->list1_count = b->stored;
      message_a = message_b = b->stored;
    }
    b->answered = true;
    b->arrived.notify_all();
  }
  tmq_poi_NotifyHost(kTmqPoiMsgList1, message_a, message_b);
  return 0;
}

int32_t tmq_poi_WaitOnlineList2(uint32_t ms) {
  if (g_area == nullptr) return tmq_poi_GetState()->list2_count;
  SearchBlock* b = &g_area->request2;
  std::unique_lock<std::mutex> held(b->lock);
  // The wait releases the lock while it sleeps, so the completion can get in. An answer that came
  // earlier returns at once. After a time-out the count is still the 0 set by the request, which
  // looks the same as an empty result.
  b->arrived.wait_for(held, std::chrono::milliseconds(ms), [b] { return b->answered; });
  return tmq_poi_GetState()->list2_count;
}

int32_t tmq_poi_WaitOnlineList1(uint32_t ms) {
  if (g_area == nullptr) return tmq_poi_GetState()->list1_count;
  SearchBlock* b = &g_area->request1;
  std::unique_lock<std::mutex> held(b->lock);
  b->arrived.wait_for(held, std::chrono::milliseconds(ms), [b] { return b->answered; });
  return tmq_poi_GetState()->list1_count;
}

int32_t tmq_poi_OnlineListCount(int list, const int32_t* count) {
  if (g_area == nullptr) return *count;
  // The completions write the counts under these locks, so count should point at the count of the
  // list that is named. A list number other than 1 takes the lock of request 2.
  std::lock_guard<std::mutex> held(list == 1 ? g_area->request1.lock : g_area->request2.lock);
  return *count;
}
