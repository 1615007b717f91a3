// The traffic overlay of the current catalogue route.
#include "rp/module/traffic_overlay.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The transport's reply callback: its core word is the overlay.
void on_reply(void* core, int32_t error, const uint8_t* data, int32_t length, int32_t ready, uintptr_t handle) {
  // The core word has to be the overlay itself, because both queries pass it to the transport as
  // the reply's context.
  tmq_hc_rp_OnTrafficReply(static_cast<TmqTrafficOverlay*>(core), error, data, length, ready, handle);
}

// The callers hold the overlay's lock, and std::mutex is not recursive, so a timer callback that
// stepped straight back into the overlay would deadlock.
void arm(TmqTrafficOverlay* o, uint32_t id, uint32_t ms) {
  if (o->timers.arm != nullptr) o->timers.arm(o->timers.context, id, ms);
}
void kill(TmqTrafficOverlay* o, uint32_t id) {
  if (o->timers.kill != nullptr) o->timers.kill(o->timers.context, id);
}

// What every traffic step needs: an online route, a refresh wanted, a transport.
int32_t ready_to_query(const TmqTrafficOverlay* o, int32_t route_number) {
  if (route_number == 0) return kTrafficNotOnline;
  if ((o->refreshSeconds == 0 && !o->refreshWanted) || o->transport.request == nullptr ||
      o->transport.cancel == nullptr)
    return kTrafficNoTransport;
  return 0;
}

}  // namespace

void tmq_hc_rp_InitTrafficOverlay(TmqTrafficOverlay* o) {
  std::lock_guard<std::mutex> l(o->lock);
  for (auto& r : o->replies) r.assign(kTrafficBufferSize, 0);
  o->replyLength[0] = o->replyLength[1] = 0;
  o->inUse = o->back = 0;
  o->pending = 0;
  // The road list stops at this size and clearing keeps the capacity, so building a list does not
  // reallocate the block whose address the transport was given.
  o->requestText.reserve(kTrafficBufferSize);
}

// Only neighbouring repeats are dropped, so a road that returns later is listed again. Entries
// (5,7), (6,7), (9,8) give "5+7-9+8" and a terminator.
void tmq_hc_rp_BuildRoadList(const std::vector<TmqTrafficRoadEntry>& shape, std::vector<char>* text) {
  text->clear();
  bool first = true;
  int32_t previous = 0;
  for (const TmqTrafficRoadEntry& e : shape) {
    // The flag lets a first entry with road value 0 through, which would otherwise equal the
    // initial previous value.
    if (!first && e.roadValue == previous) continue;
    first = false;
    previous = e.roadValue;
    const std::string piece = std::to_string(e.cellId) + "+" + std::to_string(e.roadValue) + "-";
    // A piece that does not fit ends the list and is never cut. The last "-" becomes the
    // terminator, so the limit already covers it.
    if (text->size() + piece.size() > static_cast<size_t>(kTrafficBufferSize)) break;
    text->insert(text->end(), piece.begin(), piece.end());
  }
  if (!text->empty()) text->back() = '\0';
}

int32_t tmq_hc_rp_OnTrafficSendTimer(TmqTrafficOverlay* o, uint32_t id, const std::vector<TmqTrafficRoadEntry>& shape,
                                     int32_t route_number) {
  if (id != kTrafficSendTimer) return 1;
  {
    std::lock_guard<std::mutex> l(o->lock);
    kill(o, kTrafficSendTimer);
    o->sendArmed = false;
  }
  if (o->transport.request == nullptr) return kTrafficNoTransport;
  if (shape.empty()) return kOverlayNoRoute;
  tmq_hc_rp_BuildRoadList(shape, &o->requestText);
  if (o->requestText.empty() || route_number <= 0) return kTrafficNothingToSend;
  const std::string number = std::to_string(route_number);
  // The transport writes the handle of the query before it can answer.
  return o->transport.request(o->requestText.data(), number.c_str(), on_reply, o, &o->pending);
}

void tmq_hc_rp_OnTrafficReply(TmqTrafficOverlay* o, int32_t error, const uint8_t* data, int32_t length,
                              int32_t ready, uintptr_t handle) {
  std::lock_guard<std::mutex> l(o->lock);
  // A pending handle of 0 means no query, so handle 0 is turned away first. A newer query
  // overwrites the pending handle, and answers to the older one then end here.
  if ((o->refreshSeconds == 0 && !o->refreshWanted) || o->transport.request == nullptr || handle == 0 ||
      handle != o->pending)
    return;
  if (ready != 0) {
    if (!o->sendArmed) {
      arm(o, kTrafficSendTimer, 1);
      o->sendArmed = true;
    }
    return;
  }
  // inUse moves only when a reply is applied or the query cancelled, so a second reply before that
  // overwrites the first in the same buffer.
  o->back = o->inUse == 0 ? 1 : 0;
  // Without reply buffers (an engine without online traffic) a reply is
  // stored as empty.
  const int32_t room = static_cast<int32_t>(o->replies[o->back].size());
  if (error == 0 && data != nullptr && length > 0 && room > 0) {
    const int32_t n = std::min(length, room);
    std::memcpy(o->replies[o->back].data(), data, static_cast<size_t>(n));
    o->replyLength[o->back] = n;
  } else {
    // A failed or empty answer still counts as a new reply: the next apply passes length 0, which
    // clears the styles shown.
    o->replyLength[o->back] = 0;
  }
}

int32_t tmq_hc_rp_ApplyTrafficReply(TmqTrafficOverlay* o) {
  if (o->refreshSeconds == 0) return o->styles != nullptr ? o->styles(nullptr, 0) : 0;
  int32_t index = -1, length = 0;
  {
    std::lock_guard<std::mutex> l(o->lock);
    if (o->back == o->inUse) return 0;
    o->inUse = o->back;
    index = o->inUse;
    length = o->replyLength[index];
  }
  return o->styles != nullptr ? o->styles(length > 0 ? o->replies[index].data() : nullptr, length) : 0;
}

int32_t tmq_hc_rp_CancelTrafficQuery(TmqTrafficOverlay* o) {
  if (o->transport.cancel == nullptr) return kTrafficNoTransport;
  uintptr_t handle = 0;
  {
    std::lock_guard<std::mutex> l(o->lock);
    handle = o->pending;
    // Equal indices discard a reply that was not applied yet, and the zero handle makes late
    // answers drop out.
    o->inUse = o->back = 0;
    o->pending = 0;
  }
  // Called without the lock, because an answer delivered from inside the cancel would need it.
  if (handle != 0) o->transport.cancel(handle);
  return 0;
}

int32_t tmq_hc_rp_SendTrafficQuery(TmqTrafficOverlay* o, int32_t route_number) {
  if (int32_t r = ready_to_query(o, route_number); r != 0) return r;
  if (route_number < 0) return kTrafficNothingToSend;
  const std::string number = std::to_string(route_number);
  {
    std::lock_guard<std::mutex> l(o->lock);
    // Cleared before the query goes out, so that its ready answer can arm the send timer.
    o->sendArmed = false;
  }
  return o->transport.request(nullptr, number.c_str(), on_reply, o, &o->pending);
}

int32_t tmq_hc_rp_SyncTrafficRefresh(TmqTrafficOverlay* o, int32_t seconds, int32_t now, int32_t route_number) {
  const bool same = seconds == o->refreshSeconds;
  // With refreshSeconds at 300, (300, now 1) queries and (60, now 0) starts the timer, while (60,
  // now 1) and (300, now 0) do nothing. The new interval is only compared here, not stored.
  if ((now != 0) != same) return 0;
  {
    std::lock_guard<std::mutex> l(o->lock);
    kill(o, kTrafficSendTimer);
    kill(o, kTrafficRefreshTimer);
    o->sendArmed = false;
    if (now == 0) arm(o, kTrafficRefreshTimer, kTrafficFirstRefreshMs);
  }
  return now != 0 ? tmq_hc_rp_SendTrafficQuery(o, route_number) : 0;
}

int32_t tmq_hc_rp_OnTrafficRefreshTimer(TmqTrafficOverlay* o, uint32_t id, int32_t route_number) {
  if (id != kTrafficRefreshTimer) return 1;
  int32_t seconds = 0;
  {
    std::lock_guard<std::mutex> l(o->lock);
    kill(o, kTrafficRefreshTimer);
    seconds = o->refreshSeconds;
  }
  if (seconds == 0) return 0;
  // The lock is released around the query, which takes it itself.
  const int32_t r = tmq_hc_rp_SendTrafficQuery(o, route_number);
  std::lock_guard<std::mutex> l(o->lock);
  // Armed whatever the query returned, so a failed one is tried again after the interval; 300
  // seconds give 300000 ms.
  arm(o, kTrafficRefreshTimer, static_cast<uint32_t>(seconds) * 1000u);
  return r;
}
