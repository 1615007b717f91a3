// The traffic overlay of the current catalogue route: the road list of the
// route is sent to the host's online transport, the answer arrives (on the
// transport's thread) in the reply buffer the renderer is not using, and the
// next map update hands that buffer to the renderer as route segment styles.
//
// The road list is built in a request buffer of its own: the transport may
// still read it while a reply is being copied into a reply buffer.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

inline constexpr int32_t kTrafficBufferSize = 262144;
inline constexpr uint32_t kTrafficSendTimer = 75898;
inline constexpr uint32_t kTrafficRefreshTimer = 75897;
inline constexpr uint32_t kTrafficFirstRefreshMs = 300;
inline constexpr int32_t kTrafficNotOnline = 1;
inline constexpr int32_t kTrafficNoTransport = 29;
inline constexpr int32_t kOverlayNoRoute = 17;
inline constexpr int32_t kTrafficNothingToSend = 63;

using TmqTrafficReplyFn = void (*)(void* core, int32_t error, const uint8_t* data, int32_t length, int32_t ready,
                                   uintptr_t handle);
// The host's transport: request(text, route number, reply, core, handle out)
// and cancel(handle).
struct TmqTrafficTransport {
  int32_t (*request)(const char* text, const char* number, TmqTrafficReplyFn reply, void* core, uintptr_t* handle);
  void (*cancel)(uintptr_t handle);
};

// One entry of the route's shape: its cell id and the road value of its
// catalogue record.
struct TmqTrafficRoadEntry {
  int32_t cellId;
  int32_t roadValue;
};

// The platform's timers: arm(id, milliseconds) starts or restarts timer id,
// kill(id) stops it; the platform calls the overlay's timer step with the id.
struct TmqTrafficTimers {
  void (*arm)(void* context, uint32_t id, uint32_t ms) = nullptr;
  void (*kill)(void* context, uint32_t id) = nullptr;
  void* context = nullptr;
};

// Hands segment styles to the renderer (length 0: clear).
using TmqSegmentStylesFn = int32_t (*)(const uint8_t* data, int32_t length);

struct TmqTrafficOverlay {
  std::mutex lock;
  TmqTrafficTransport transport{};
  TmqSegmentStylesFn styles = nullptr;
  int32_t refreshSeconds = 300;
  std::vector<char> requestText;       // the road list sent
  std::vector<uint8_t> replies[2];     // kTrafficBufferSize each
  int32_t replyLength[2] = {};
  int32_t inUse = 0;                   // buffer the renderer has
  int32_t back = 0;                    // buffer of the latest reply
  uintptr_t pending = 0;               // handle of the query in flight
  bool sendArmed = false;
  TmqTrafficTimers timers;
  bool refreshWanted = false;  // refresh without an interval
};

void tmq_hc_rp_InitTrafficOverlay(TmqTrafficOverlay* overlay);
// The road list: "cell+road-" for each entry whose road value differs from the
// previous entry's, the last "-" dropped; at most kTrafficBufferSize bytes with
// the terminator. Empty when nothing fits.
void tmq_hc_rp_BuildRoadList(const std::vector<TmqTrafficRoadEntry>& shape, std::vector<char>* text);
// Sends the road list of the route (timer id 75898). 0 or the transport's
// status; 1 another timer; 29 no transport; 17 no shape; 63 nothing to send.
int32_t tmq_hc_rp_OnTrafficSendTimer(TmqTrafficOverlay* overlay, uint32_t id,
                                     const std::vector<TmqTrafficRoadEntry>& shape, int32_t route_number);
// The transport's answer; a reply of another handle is dropped. A "ready"
// answer arms the send timer (once until it fires); any other is stored in the
// buffer the renderer is not using.
void tmq_hc_rp_OnTrafficReply(TmqTrafficOverlay* overlay, int32_t error, const uint8_t* data, int32_t length,
                              int32_t ready, uintptr_t handle);
// Asks the transport whether the route's traffic can be sent: the route
// number only. 0 or the transport's status; 1 not an online route (number
// 0); 29 no transport or no refresh wanted; 63 no number.
int32_t tmq_hc_rp_SendTrafficQuery(TmqTrafficOverlay* overlay, int32_t route_number);
// The traffic module's refresh (`seconds` its interval): with `now` set and
// the same interval, the query goes at once (its result); without `now` and
// a different interval, the overlay's own refresh timer starts (300 ms). Both
// timers are stopped first in either case; otherwise nothing happens. 0.
int32_t tmq_hc_rp_SyncTrafficRefresh(TmqTrafficOverlay* overlay, int32_t seconds, int32_t now, int32_t route_number);
// The refresh timer (id 75897): the query, and the timer again after the
// interval. 1 for another timer; else the query's result (0 without an interval).
int32_t tmq_hc_rp_OnTrafficRefreshTimer(TmqTrafficOverlay* overlay, uint32_t id, int32_t route_number);
// The map update: installs a new reply (0 when there was none).
int32_t tmq_hc_rp_ApplyTrafficReply(TmqTrafficOverlay* overlay);
int32_t tmq_hc_rp_CancelTrafficQuery(TmqTrafficOverlay* overlay);
