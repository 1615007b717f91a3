// The online service object over the platform's link to a local online
// server: each submission goes out as one request frame; the reply frame, or
// the link's failure, comes back as one completion with the request's tag
// (a search's serial, a point query's slot) and type.
#include <mutex>
#include <new>

#include "platform/online_link.h"
#include "poi/online_service.h"

namespace {

struct Request {
  TmqPoiOnlineDoneFn done;
  int32_t type;
  intptr_t tag;
};

std::mutex g_lock;
plat::OnlineLink* g_link = nullptr;
TmqPoiOnlineService g_service{};

void on_reply(void* user, int32_t status, const uint8_t* body, size_t size) {
  Request* r = static_cast<Request*>(user);
  TmqPoiOnlineReply reply{};
  // An unreadable reply is a failed request.
  if (status != plat::kOnlineLinkFailed && !tmq_poi_ParseOnlineReply(body, size, &reply)) status = 2;
  if (reply.request_type == 0 || status == plat::kOnlineLinkFailed) {
    reply = TmqPoiOnlineReply{};
    reply.request_type = r->type;
  }
  // The reply answers the request it came for, whatever it says.
  reply.request_type = r->type;
  reply.tag = r->tag;
  r->done(status, &reply);
  delete r;
}

int32_t send(int32_t type, intptr_t tag, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
  if (record == nullptr || size <= 0 || done == nullptr) return plat::kOnlineSendBadArgument;
  auto* r = new (std::nothrow) Request{done, type, tag};
  if (r == nullptr) return plat::kOnlineSendFailed;
  std::lock_guard<std::mutex> held(g_lock);
  const int32_t sent =
      g_link != nullptr ? plat::online_link_send(g_link, type, record, static_cast<size_t>(size), r) : plat::kOnlineSendNoService;
  if (sent != plat::kOnlineSendOk) delete r;
  return sent;
}

intptr_t submit_search(void*, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
  if (size < online_search::kSize) return 0;
  const intptr_t serial = rd_u32(record + online_search::kSerial);
  return send(kTmqOnlineSearchType, serial, record, size, done) == plat::kOnlineSendOk ? 1 : 0;
}
int32_t submit_point(void*, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
  if (size < online_point::kSize) return plat::kOnlineSendBadArgument;
  return send(kTmqOnlinePointType, rd_i32(record + online_point::kSlot), record, size, done);
}
int32_t submit_districts(void*, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
  return send(kTmqOnlineDistrictType, 0, record, size, done);
}

}  // namespace

const TmqPoiOnlineService* tmq_poi_OpenOnlineLink(const char* socket_path, uint32_t timeout_ms) {
  std::lock_guard<std::mutex> held(g_lock);
  if (g_link == nullptr) g_link = plat::online_link_open(socket_path, on_reply, timeout_ms);
  if (g_link == nullptr) return nullptr;
  g_service.self = nullptr;
  g_service.submitSearch = submit_search;
  g_service.submitPointQuery = submit_point;
  g_service.submitDistricts = submit_districts;
  return &g_service;
}

void tmq_poi_CloseOnlineLink() {
  plat::OnlineLink* link;
  {
    std::lock_guard<std::mutex> held(g_lock);
    link = g_link;
    g_link = nullptr;
  }
  // Closing fails what still waits: those completions run here.
  plat::online_link_close(link);
}
