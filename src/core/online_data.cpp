// The host's online data service over the platform's online link.
#include "core/online_data.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/base_api.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "core/startup/host_app.h"
#include "dal/data_path.h"
#include "platform/config.h"
#include "platform/message.h"
#include "platform/online_link.h"
#include "platform/script.h"
#include "util/byte_io.h"

namespace {

constexpr uint32_t kDefaultTimeoutMs = 3000;
constexpr uint32_t kRedrawMessage = 3;  // the main window's redraw request, from the message base
constexpr uintptr_t kRedrawTimer = 0x4F4E4C;  // the main window's timer of this service
constexpr uint32_t kRedrawDelayMs = 60;
constexpr int kRecordStride = kTmqOnlineBlockRecordBytes + 8;  // the engine's records carry a callback word
constexpr int kRecordCount = 396;                                // entries in use
constexpr int kRecordEntries = 12, kEntrySize = 12, kMaxEntries = 32;

std::mutex g_lock;
plat::OnlineLink* g_link = nullptr;
TmqDalDataService g_service{};
bool g_started = false;
std::atomic<int32_t> g_sent{0}, g_answered{0}, g_failed{0}, g_refused{0};

// The keys of a record, so that a failed request can let them be asked for again.
struct Request {
  int32_t count = 0;
  TmqFeatureKey keys[kMaxEntries]{};
};

TmqFeatureKey key_at(ByteSpan s, int64_t at) {
  TmqFeatureKey k{};
  k.id = s.i32(at);
  k.kind = s.u8(at + 4);
  k.p5 = s.u8(at + 5);
  k.p6 = s.u8(at + 6);
  k.p7 = s.u8(at + 7);
  return k;
}

// The map is drawn again a moment after blocks arrived, from a timer on the
// main window's thread: a redraw request posted while a frame is being drawn
// would be taken as served by that frame.
void on_redraw_timer(plat::HWND window, plat::UINT, uintptr_t id, uint32_t) {
  plat::KillTimer(window, id);
  // The map's next update draws the whole view afresh.
  if (const auto mark = tmq_hc_Hooks()->markFullRedraw) mark();
  if (TmqHostApp* h = tmq_sys_HostApp()) plat::PostMessage(window, h->messageBase + kRedrawMessage, 1, 0);
}

void request_redraw() {
  const auto window = static_cast<plat::HWND>(tmq_sys_GetMainWindow());
  if (window != nullptr && tmq_sys_HostApp() != nullptr) plat::SetTimer(window, kRedrawTimer, kRedrawDelayMs, on_redraw_timer);
}

// Each arrival is told; a failure or refusal only when the one before was
// not the same, so that a service that stays away does not flood the journal.
std::atomic<int> g_lastFailure{0};  // 0 none, 1 failed, 2 refused
void journal(const char* status, int32_t blocks) {
  if (!plat::journal_active()) return;
  const int failure = std::strcmp(status, "failed") == 0 ? 1 : std::strcmp(status, "refused") == 0 ? 2 : 0;
  if (g_lastFailure.exchange(failure) == failure && failure != 0) return;
  plat::journal_event("online_blocks",
                      std::string("\"status\":\"") + status + "\",\"blocks\":" + std::to_string(blocks));
}

void on_reply(void* user, int32_t status, const uint8_t* body, size_t size) {
  Request* r = static_cast<Request*>(user);
  std::vector<TmqOnlineBlock> blocks;
  TmqDalWork* w = tmq_dal_current();
  if (status != 0 || !tmq_hc_ParseOnlineBlocks(body, size, &blocks)) {
    // A service that went away, did not answer in time or answered nonsense:
    // the keys are no longer waited for.
    for (int32_t i = 0; i < r->count; ++i) tmq_dal_forget_request(&r->keys[i]);
    ++g_failed;
    journal("failed", 0);
  } else {
    int32_t stored = 0;
    for (const TmqOnlineBlock& b : blocks) {
      if (b.size == 4) {
        // The service has no such block: the data engine keeps that in mind.
        tmq_dal_put_absent_block(&b.key);
      } else if (tmq_dal_put_received_block(w, &b.key, b.data, b.size) == 0) {
        ++stored;
      } else {
        tmq_dal_forget_request(&b.key);
      }
    }
    // Keys the reply left out are not waited for either.
    for (int32_t i = 0; i < r->count; ++i) tmq_dal_forget_request(&r->keys[i]);
    ++g_answered;
    journal("answered", stored);
    if (!blocks.empty()) request_redraw();
  }
  delete r;
}

int send(void*, const uint8_t* records, int count) {
  if (records == nullptr || count <= 0) return 0;
  int result = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* record = records + static_cast<size_t>(i) * kRecordStride;
    const ByteSpan s(record, kTmqOnlineBlockRecordBytes);
    auto* r = new Request;
    r->count = std::min<int32_t>(std::max<int32_t>(s.i32(kRecordCount), 0), kMaxEntries);
    for (int32_t e = 0; e < r->count; ++e) r->keys[e] = key_at(s, kRecordEntries + int64_t{kEntrySize} * e);
    int32_t sent;
    {
      std::lock_guard<std::mutex> held(g_lock);
      sent = g_link != nullptr ? plat::online_link_send(g_link, kTmqOnlineBlockRequest, record,
                                                        kTmqOnlineBlockRecordBytes, r)
                               : plat::kOnlineSendNoService;
    }
    if (sent == plat::kOnlineSendOk) {
      ++g_sent;
      continue;
    }
    for (int32_t e = 0; e < r->count; ++e) tmq_dal_forget_request(&r->keys[e]);
    delete r;
    ++g_refused;
    journal("refused", 0);
    result = kTmqServiceRefused;
  }
  return result;
}

// Received blocks are kept as they came.
int decode(void*, int32_t, const uint8_t* in, int32_t in_size, uint8_t* out, int32_t* out_size) {
  if (in == nullptr || out == nullptr || out_size == nullptr || in_size < 0 || *out_size < in_size) return -1;
  std::memcpy(out, in, static_cast<size_t>(in_size));
  *out_size = in_size;
  return 0;
}

uint32_t timeout() {
  const std::string v = plat::config_value("online.timeout_ms");
  char* end = nullptr;
  const unsigned long n = std::strtoul(v.c_str(), &end, 10);
  return !v.empty() && end != v.c_str() && *end == '\0' && n > 0 && n <= 600000 ? static_cast<uint32_t>(n)
                                                                                : kDefaultTimeoutMs;
}

}  // namespace

bool tmq_hc_ParseOnlineBlocks(const uint8_t* body, size_t size, std::vector<TmqOnlineBlock>* out) {
  if (out == nullptr) return false;
  out->clear();
  ByteReader r(body, size);
  const uint32_t count = r.u32();
  if (!r.ok() || count > kTmqOnlineMaxBlocks) return false;
  for (uint32_t i = 0; i < count; ++i) {
    TmqOnlineBlock b;
    const ByteSpan key = r.span(8);
    const int32_t length = r.i32();
    if (!r.ok() || length < 0 || static_cast<size_t>(length) > r.remaining()) return false;
    b.key = key_at(key, 0);
    b.size = length;
    b.data = r.here();
    r.skip(static_cast<size_t>(length));
    out->push_back(b);
  }
  return r.ok() && r.remaining() == 0;
}

void tmq_hc_WriteOnlineBlocks(std::vector<uint8_t>* out, const std::vector<TmqOnlineBlock>& blocks) {
  ByteWriter w(out);
  w.u32(static_cast<uint32_t>(blocks.size()));
  for (const TmqOnlineBlock& b : blocks) {
    w.i32(b.key.id);
    w.u8(b.key.kind);
    w.u8(b.key.p5);
    w.u8(b.key.p6);
    w.u8(b.key.p7);
    w.i32(b.size);
    out->insert(out->end(), b.data, b.data + b.size);
  }
}

int tmq_hc_StartOnlineData() {
  if (g_started) return 0;
  if (plat::config_value("config.online") != "1") return 1;
  const std::string socket = plat::config_value("online.socket", "online.sock");
  {
    std::lock_guard<std::mutex> held(g_lock);
    if (g_link == nullptr) g_link = plat::online_link_open(socket.c_str(), on_reply, timeout());
    if (g_link == nullptr) return kTmqDalRefused;
  }
  g_service = TmqDalDataService{};
  g_service.send = send;
  g_service.decode = decode;
  const int rc = tmq_hc_SetOption(0, reinterpret_cast<intptr_t>(&g_service));
  if (rc != 0) {
    tmq_hc_StopOnlineData();
    return rc;
  }
  g_started = true;
  return 0;
}

void tmq_hc_StopOnlineData() {
  if (g_started) tmq_hc_SetOption(3, 0);  // the received-data table closed, the service removed
  g_started = false;
  plat::OnlineLink* link;
  {
    std::lock_guard<std::mutex> held(g_lock);
    link = g_link;
    g_link = nullptr;
  }
  // Closing fails what still waits: those replies run here.
  plat::online_link_close(link);
}

TmqOnlineDataCounts tmq_hc_OnlineDataCounts() {
  return TmqOnlineDataCounts{g_sent.load(), g_answered.load(), g_failed.load(), g_refused.load()};
}
