// The restriction notices' services: the road class and fix time from
// positioning, route places, options and the vehicle from route planning,
// link records and texts from the map data, prompts through voice.
#include "userdata/module/restriction_joins.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "core/routes.h"
#include "dal/road_events.h"
#include "dal/road_network.h"
#include "guide/route_distances.h"
#include "loc/module.h"
#include "rp/module.h"
#include "rp/options.h"
#include "userdata/restriction/restrict_notices.h"
#include "voice/voice.h"

namespace {

constexpr uint32_t kPromptFieldShift = 3, kPromptFieldMask = 0x7;
constexpr int kEntryWords = 4;
constexpr uint32_t kRnItemFollowsBit = 0x1;  // the item's link follows the previous item's

// The notices' working memory. Its address is handed over at joining, so the vector must not be
// resized until parting.
std::vector<uint8_t> g_memory;

// Gives -1 when positioning has no state.
int road_class() {
  const TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr ? tmq_hc_loc_GetRoadClass(&L->matched, 1, nullptr) : -1;
}

// Lets mktime work out the weekday, with Sunday as 0. The tm fields count years from 1900 and
// months from 0, so March 2024 goes in as 124 and 2. Noon keeps a daylight-saving shift of an hour
// from moving the result to another day.
int weekday_of(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = 12;
  std::mktime(&t);
  return t.tm_wday;
}

// Prefers the GPS time; a year of 0 counts as not yet known, and the system's local time is used
// instead.
bool now(TmqRnDate* out) {
  if (const plat::SystemTime* g = tmq_hc_loc_GetGpsTime(); g != nullptr && g->year != 0) {
    *out = {g->year, g->month, g->day, weekday_of(g->year, g->month, g->day), g->hour, g->minute};
    return true;
  }
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return false;
  *out = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday, local.tm_hour, local.tm_min};
  return true;
}

int enqueue_text(const char16_t* text, int kind) {
  // The code carries the text's address as an integer, not its characters.
  const TmqPhraseCode code{TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(text)};
  return tmq_hc_voice_Enqueue(&code, 1, kind) != 0 ? 1 : 0;
}

// The call also yields an offset, which is dropped; only the distance reaches the caller.
bool route_distance(int32_t x, int32_t y, int32_t radius, int32_t* metres) {
  const TmqMapPoint p{x, y};
  int32_t offset = 0;
  return tmq_hc_rp_GetPointRoutePosition(&p, radius, metres, &offset) == 0;
}

int prompt_field() {
  // Takes bits 3 to 5 of the prompt options, a value from 0 to 7: 0x2A shifted by 3 is 5, and the
  // mask leaves 5.
  return static_cast<int>(tmq_hc_rp_GetOptionsRecord().optPrompt >> kPromptFieldShift & kPromptFieldMask);
}

// The link's plain restriction records; the map data gives no groups.
bool link_records(uint32_t cell, int32_t link, TmqRnLinkRecords* out) {
  auto rec = std::make_unique<TmqTrRecord>();
  if (tmq_dal_get_tr_record(static_cast<int32_t>(cell), link, rec.get()) != 0) return false;
  for (int i = 0; i < rec->entry_count; ++i) {
    int32_t entry[kEntryWords] = {};
    // An entry that cannot be read ends the list, but the entries before it are kept and the
    // result is still true.
    if (tmq_dal_get_tr_record_entry(rec.get(), i, entry) != 0) break;
    TmqRnRecord r;
    for (int w = 0; w < kEntryWords; ++w) r.word[w] = static_cast<uint32_t>(entry[w]);
    out->plain.push_back(r);
  }
  return true;
}

bool link_name(uint32_t cell, int32_t link, char16_t* out, int units) {
  return tmq_hc_rp_GetLinkRoadName(static_cast<int32_t>(cell), link, out, units) > 0;
}

int link_text(uint32_t cell, int32_t link, void* buffer, int32_t* length) {
  return tmq_dal_get_tr_data(static_cast<int32_t>(cell), link, buffer, length);
}

// Without a planning state an empty vehicle is returned.
TmqRnVehicle vehicle() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return {};
  return {s->request.vehicle.dims[2], s->request.vehicle.flags};
}

bool online_mode() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return s != nullptr && (s->flags & kRpfOnline) != 0;
}

// The route's marked links as notices: their sequence on the route steps by
// one where an item's link follows the one before directly.
int32_t extract(uint32_t mask, TmqRestrictionNotice* out, int32_t capacity, uint8_t summary[8]) {
  if (tmq_hc_rp_GetState() == nullptr || capacity <= 0) return -1;
  std::vector<TmqRpResultItem> items(static_cast<size_t>(capacity));
  const int32_t n = tmq_hc_rp_ExtractResultAlt(mask, items.data(), capacity, nullptr);
  // Zero or a negative result passes through as it is; more items than the buffer holds becomes
  // -1. In these cases neither out nor summary is written.
  if (n <= 0 || n > capacity) return n > capacity ? -1 : n;
  int16_t sequence = 0, counted = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TmqRpResultItem& it = items[static_cast<size_t>(i)];
    // A step of 2 leaves a gap that marks a break between links. If the second of three items
    // follows the first but the third does not follow the second, they get 0, 1 and 3.
    if (i > 0) sequence = static_cast<int16_t>(sequence + ((it.word & kRnItemFollowsBit) != 0 ? 1 : 2));
    out[i] = {it.marks, it.word, it.cellId, static_cast<int32_t>(it.metres), it.segment, sequence};
    if ((it.marks & kRnSummary) != 0) ++counted;
  }
  // Only the first two bytes of the summary are set, to the 16-bit number of items carrying the
  // summary mark.
  std::memcpy(summary, &counted, sizeof counted);
  return n;
}

}  // namespace

void tmq_ud_rn_JoinDriving() {
  g_memory.assign(tmq_ud_rn_GetMemorySize(), 0);
  // If the layout fails, the services stay unfilled.
  if (tmq_ud_rn_Init(g_memory.data()) != 0) return;
  TmqRestrictNoticeServices* s = tmq_ud_rn_Services();
  s->roadClass = road_class;
  s->now = now;
  s->canPlay = tmq_hc_voice_CanPlay;
  s->enqueueText = enqueue_text;
  s->phraseText = tmq_hc_voice_GetPhraseText;
  s->routeDistance = route_distance;
  s->promptField = prompt_field;
  s->linkRecords = link_records;
  s->linkName = link_name;
  s->linkText = link_text;
  s->vehicle = vehicle;
  s->onlineMode = online_mode;
  s->readOnlineBlock = tmq_hc_ReadCatalogItem512;
  s->extract = extract;
}

// The notices are destroyed while their memory still exists; clearing alone would keep the
// vector's capacity, so it is also asked to shrink.
void tmq_ud_rn_PartDriving() {
  tmq_ud_rn_Destroy();
  tmq_ud_rn_ResetServices();
  g_memory.clear();
  g_memory.shrink_to_fit();
}

void tmq_ud_rn_NewRouteStep() { tmq_ud_rn_Build(); }

// The distance travelled is the route's total less what is left: 12000 in all with 4500 to go
// gives 7500. If either figure is unavailable, the fix is skipped. The notice record is needed for
// the call and is not used afterwards.
void tmq_ud_rn_FixStep() {
  int32_t total = 0, left = 0;
  if (tmq_gd_GetRouteDistTime(&total, nullptr) != 0 || tmq_gd_GetDestDistTime(&left, nullptr) != 0) return;
  TmqRnNoticeRecord out;
  tmq_ud_rn_Update(total - left, &out);
}
