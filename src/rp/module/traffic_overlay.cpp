// The traffic overlay of the current catalogue route.
#include "rp/module/traffic_overlay.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The transport's reply callback: its core word is the overlay.
void on_reply(void* core, int32_t error, const uint8_t* data, int32_t length, int32_t, uintptr_t handle) {
  tmq_hc_rp_OnTrafficReply(static_cast<TmqTrafficOverlay*>(core), error, data, length, handle);
}

}  // namespace

void tmq_hc_rp_InitTrafficOverlay(TmqTrafficOverlay* o) {
  std::lock_guard<std::mutex> l(o->lock);
  for (auto& r : o->replies) r.assign(kTrafficBufferSize, 0);
  o->replyLength[0] = o->replyLength[1] = 0;
  o->inUse = o->back = 0;
  o->pending = 0;
  o->requestText.reserve(kTrafficBufferSize);
}

void tmq_hc_rp_BuildRoadList(const std::vector<TmqTrafficRoadEntry>& shape, std::vector<char>* text) {
  text->clear();
  bool first = true;
  int32_t previous = 0;
  for (const TmqTrafficRoadEntry& e : shape) {
    if (!first && e.roadValue == previous) continue;
    first = false;
    previous = e.roadValue;
    const std::string piece = std::to_string(e.cellId) + "+" + std::to_string(e.roadValue) + "-";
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
    o->sendArmed = false;
  }
  if (o->transport.request == nullptr) return kTrafficNoTransport;
  if (shape.empty()) return kTrafficNoRoute;
  tmq_hc_rp_BuildRoadList(shape, &o->requestText);
  if (o->requestText.empty() || route_number <= 0) return kTrafficNothingToSend;
  const std::string number = std::to_string(route_number);
  // The transport writes the handle of the query before it can answer.
  return o->transport.request(o->requestText.data(), number.c_str(), on_reply, o, &o->pending);
}

void tmq_hc_rp_OnTrafficReply(TmqTrafficOverlay* o, int32_t error, const uint8_t* data, int32_t length,
                              uintptr_t handle) {
  std::lock_guard<std::mutex> l(o->lock);
  if (o->refreshSeconds == 0 || o->transport.request == nullptr || handle == 0 || handle != o->pending) return;
  o->back = o->inUse == 0 ? 1 : 0;
  if (error == 0 && data != nullptr && length > 0) {
    const int32_t n = std::min(length, kTrafficBufferSize);
    std::memcpy(o->replies[o->back].data(), data, static_cast<size_t>(n));
    o->replyLength[o->back] = n;
  } else {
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
    o->inUse = o->back = 0;
    o->pending = 0;
  }
  if (handle != 0) o->transport.cancel(handle);
  return 0;
}
