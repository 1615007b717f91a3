// The link to a local online service: request records go out as frames over
// a Unix-domain socket in the user's runtime folder, and the service's reply
// frames come back on the link's own reader thread. Every request the link
// takes ends in exactly one call of the link's reply function: with the
// service's reply, or with a failure status when the service goes away or
// does not answer within the link's time-out (a late reply is then dropped).
//
// A frame is a 16-byte head followed by its body, all little-endian:
//   0 magic "NOLK" (0x4B4C4F4E), 4 body length, 8 tag, 12 word
// In a request the word is the request type, in a reply the reply status;
// the tag of a reply is the tag of the request it answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/export.h"

namespace plat {

inline constexpr uint32_t kOnlineFrameMagic = 0x4B4C4F4E;
inline constexpr size_t kOnlineFrameHead = 16;
inline constexpr int kOnlineFrameMagicAt = 0, kOnlineFrameLengthAt = 4, kOnlineFrameTagAt = 8,
                     kOnlineFrameWordAt = 12;
// The longest body either side accepts.
inline constexpr uint32_t kOnlineFrameMaxBody = 1u << 20;

// Reply statuses the link gives of its own.
inline constexpr int32_t kOnlineLinkFailed = 2;    // the service went away before it answered
inline constexpr int32_t kOnlineLinkTimedOut = 2;  // no answer within the time-out (the same failure)
// Results of online_link_send.
inline constexpr int32_t kOnlineSendOk = 0;
inline constexpr int32_t kOnlineSendNoService = 1;  // nothing listens on the socket
inline constexpr int32_t kOnlineSendFailed = 2;     // the frame could not be written
inline constexpr int32_t kOnlineSendBadArgument = 3;

// The head of a frame. parse gives false for a head that is short, has
// another magic or announces a body above kOnlineFrameMaxBody.
struct OnlineFrameHead {
  uint32_t length = 0;
  uint32_t tag = 0;
  int32_t word = 0;
};
PLAT_API bool online_frame_parse_head(const uint8_t* bytes, size_t size, OnlineFrameHead* out);
// Appends a whole frame to out.
PLAT_API void online_frame_append(std::vector<uint8_t>* out, uint32_t tag, int32_t word, const uint8_t* body,
                                  size_t size);

// The reply function: the request's own value, the reply status and body
// (null and 0 for a failure the link gives). It runs on the link's thread.
using OnlineReplyFn = void (*)(void* request_user, int32_t status, const uint8_t* body, size_t size);

struct OnlineLink;  // opaque

// A link to the socket path (a name without '/' is taken inside the runtime
// folder); requests unanswered after timeout_ms fail. Nothing is connected
// until the first send. Null for an empty path.
PLAT_API OnlineLink* online_link_open(const char* socket_path, OnlineReplyFn reply, uint32_t timeout_ms);
// Sends one request. kOnlineSendOk: the reply function will run once for it;
// anything else: it will not.
PLAT_API int32_t online_link_send(OnlineLink* link, int32_t request_type, const uint8_t* body, size_t size,
                                  void* request_user);
// Requests still waiting for their reply.
PLAT_API int32_t online_link_pending(OnlineLink* link);
// Fails what is still waiting (the reply function runs for each), stops the
// reader thread and frees the link.
PLAT_API void online_link_close(OnlineLink* link);

}  // namespace plat
