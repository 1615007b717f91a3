// The link to the traffic-information provider: one connection per call, every
// step bounded by the call's deadline, the reply read as outside input.
#include "platform/traffic_link.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/config.h"
#include "util/byte_io.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Closes the connection on every return path of traffic_link_call. Hand it on by pointer, as a
// copy would close the same descriptor twice.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped at 0 because poll takes a negative timeout as "wait forever". Part of a millisecond is
  // cut off, so 0.9 ms left counts as 0.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the socket to be ready for `events`: 1 ready, 0 the deadline passed, -1 an error.
int wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The time left is worked out again on each pass, so repeated signals do not stretch the wait.
    const int r = ::poll(&p, 1, remaining_ms(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    // A hang-up or error counts as ready, and the caller's next socket call then finds out what
    // happened.
    return (p.revents & (events | POLLHUP | POLLERR)) != 0 ? 1 : 0;
  }
}

// Connects without blocking past the deadline: 0, or a failure code.
int32_t connect_to(const std::string& address, Clock::time_point deadline, Fd* out) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = 0;
  if (address.rfind("unix:", 0) == 0) {
    const std::string path = address.substr(5);
    auto* un = reinterpret_cast<sockaddr_un*>(&storage);
    // The path must be shorter than the field: memcpy copies no terminator, and the zeroed storage
    // supplies it.
    if (path.empty() || path.size() >= sizeof un->sun_path) return kTrafficLinkBadArgument;
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path, path.data(), path.size());
    length = static_cast<socklen_t>(sizeof(sockaddr_un));
    family = AF_UNIX;
  } else if (address.rfind("tcp:", 0) == 0) {
    char* end = nullptr;
    const long port = std::strtol(address.c_str() + 4, &end, 10);
    // Rejects "tcp:" (no digits), "tcp:80x" (text left after the number) and "tcp:70000" (above
    // 65535).
    if (end == address.c_str() + 4 || *end != 0 || port < 1 || port > 65535) return kTrafficLinkBadArgument;
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<uint16_t>(port));
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    length = static_cast<socklen_t>(sizeof(sockaddr_in));
    family = AF_INET;
  } else {
    return kTrafficLinkBadArgument;
  }
  // Stored in the caller's Fd at once, so the failure returns below need no close of their own.
  out->fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (out->fd < 0) return kTrafficLinkUnreachable;
  if (::connect(out->fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) return 0;
  if (errno != EINPROGRESS && errno != EAGAIN) return kTrafficLinkUnreachable;
  // A listener whose backlog is full keeps a Unix socket waiting: that is a slow provider.
  const int ready = wait_for(out->fd, POLLOUT, deadline);
  if (ready == 0) return kTrafficLinkPending;
  int error = 0;
  socklen_t size = sizeof error;
  // A socket also becomes writable when its connection attempt fails, so readiness alone proves
  // nothing; SO_ERROR holds the outcome.
  if (ready < 0 || ::getsockopt(out->fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
    return kTrafficLinkUnreachable;
  return 0;
}

int32_t send_all(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
  size_t sent = 0;
  while (sent < size) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could
    // end the process. The call may take part of the data, so the loop goes on from sent.
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int ready = wait_for(fd, POLLOUT, deadline);
      if (ready == 0) return kTrafficLinkPending;
      if (ready < 0) return kTrafficLinkUnreachable;
      continue;
    }
    return kTrafficLinkUnreachable;
  }
  return 0;
}

// Reads exactly `size` bytes: 0; kTrafficLinkPending at the deadline;
// kTrafficLinkBadReply when the provider closes before they are all there.
int32_t read_exact(int fd, uint8_t* data, size_t size, Clock::time_point deadline) {
  size_t got = 0;
  // A size of 0 returns success without touching the socket, which is how a reply without payload
  // gets through.
  while (got < size) {
    const ssize_t n = ::recv(fd, data + got, size - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return kTrafficLinkBadReply;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      const int ready = wait_for(fd, POLLIN, deadline);
      if (ready == 0) return kTrafficLinkPending;
      if (ready < 0) return kTrafficLinkBadReply;
      continue;
    }
    return kTrafficLinkBadReply;
  }
  return 0;
}

}  // namespace

// A configured address wins and is returned unchecked; connect_to rejects a malformed one. The
// fallback is a Unix socket in the runtime directory.
std::string traffic_link_address() {
  std::string address = config_value("traffic.address");
  if (!address.empty()) return address;
  return "unix:" + runtime_dir() + "/" + kTrafficSocketName;
}

// The array parameter is really a pointer, so its size is not checked: the caller must supply
// kSize bytes.
void traffic_link_write_request(int32_t operation, int32_t set, int32_t index, int32_t argument,
                                uint8_t out[traffic_request::kSize]) {
  wr_u32(out + traffic_request::kMagic, traffic_request::kMagicValue);
  wr_i32(out + traffic_request::kOperation, operation);
  wr_i32(out + traffic_request::kSet, set);
  wr_i32(out + traffic_request::kIndex, index);
  wr_i32(out + traffic_request::kArgument, argument);
}

// Replaces whatever out held, so payload must not point into it. The length field is taken from
// length, and traffic_link_parse_reply refuses a reply whose payload differs from it or exceeds
// kMaxPayload. Pass length 0 with a null payload.
void traffic_link_write_reply(int32_t status, int32_t value, const uint8_t* payload, size_t length,
                              std::vector<uint8_t>* out) {
  out->assign(traffic_reply::kHeaderSize, 0);
  wr_u32(out->data() + traffic_reply::kMagic, traffic_reply::kMagicValue);
  wr_i32(out->data() + traffic_reply::kStatus, status);
  wr_i32(out->data() + traffic_reply::kValue, value);
  wr_u32(out->data() + traffic_reply::kLength, static_cast<uint32_t>(length));
  if (length != 0 && payload != nullptr) out->insert(out->end(), payload, payload + length);
}

int32_t traffic_link_parse_reply(const uint8_t* data, size_t size, TrafficLinkReply* reply) {
  const ByteSpan in(data, size);
  if (reply == nullptr || !in.has(0, traffic_reply::kHeaderSize) ||
      in.u32(traffic_reply::kMagic) != traffic_reply::kMagicValue)
    return kTrafficLinkBadReply;
  const uint32_t length = in.u32(traffic_reply::kLength);
  // The payload must fill the rest exactly: a stated length of 12 fails with 11 or 13 bytes after
  // the header. The subtraction can't wrap, since the header's presence was tested above. The
  // reply is written to after this point, so a rejected one leaves it unchanged.
  if (length > traffic_reply::kMaxPayload || size - traffic_reply::kHeaderSize != length) return kTrafficLinkBadReply;
  reply->status = in.i32(traffic_reply::kStatus);
  reply->value = in.i32(traffic_reply::kValue);
  reply->payload.assign(data + traffic_reply::kHeaderSize, data + size);
  return 0;
}

void traffic_link_parse_levels(const uint8_t* data, size_t size, std::vector<std::pair<int32_t, int32_t>>* levels) {
  levels->clear();
  ByteReader r(data, size);
  // A trailing piece shorter than one entry ends the loop and is ignored.
  while (r.remaining() >= traffic_level_entry::kSize) {
    const ByteSpan e = r.span(traffic_level_entry::kSize);
    const int32_t link = e.i32(traffic_level_entry::kLink);
    const int32_t level = e.i32(traffic_level_entry::kLevel);
    // An entry with a link below 1 or a level outside the range is dropped by itself, and the rest
    // of the list still counts. Repeated links are kept in order.
    if (link < 1 || level < kTrafficLevelSlow || level > kTrafficLevelFree) continue;
    levels->emplace_back(link, level);
  }
}

bool traffic_link_parse_segment(const uint8_t* data, size_t size, uint8_t record[traffic_segment_reply::kRecordSize],
                                int32_t* cell, int32_t* link) {
  const ByteSpan in(data, size);
  // The exact size test comes before any field is read, and the outputs are written after the link
  // test, so a false result leaves them untouched.
  if (record == nullptr || cell == nullptr || link == nullptr || size != traffic_segment_reply::kSize) return false;
  const int32_t l = in.i32(traffic_segment_reply::kLink);
  if (l < 1) return false;
  const ByteSpan r = in.sub(traffic_segment_reply::kRecord, traffic_segment_reply::kRecordSize);
  std::memcpy(record, r.data, r.size);
  *cell = in.i32(traffic_segment_reply::kCell);
  *link = l;
  return true;
}

int32_t traffic_link_call(const std::string& address, int32_t operation, int32_t set, int32_t index, int32_t argument,
                          uint32_t timeout_ms, TrafficLinkReply* reply) {
  if (reply == nullptr) return kTrafficLinkBadArgument;
  // One deadline covers the whole exchange. With a timeout of 500 ms, a connection that takes 200
  // leaves 300 for sending and reading together.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Fd socket;
  if (const int32_t c = connect_to(address, deadline, &socket); c != 0) return c;
  uint8_t request[traffic_request::kSize];
  traffic_link_write_request(operation, set, index, argument, request);
  if (const int32_t s = send_all(socket.fd, request, sizeof request, deadline); s != 0) return s;
  uint8_t header[traffic_reply::kHeaderSize];
  if (const int32_t h = read_exact(socket.fd, header, sizeof header, deadline); h != 0) return h;
  const ByteSpan head(header, sizeof header);
  if (head.u32(traffic_reply::kMagic) != traffic_reply::kMagicValue) return kTrafficLinkBadReply;
  const uint32_t length = head.u32(traffic_reply::kLength);
  // Checked before the resize below, so the length claimed by the provider can't demand more
  // memory than kMaxPayload plus the header.
  if (length > traffic_reply::kMaxPayload) return kTrafficLinkBadReply;
  // Header and payload are joined again so that traffic_link_parse_reply can apply its own checks
  // to the complete reply.
  std::vector<uint8_t> whole(header, header + sizeof header);
  whole.resize(sizeof header + length);
  if (const int32_t p = read_exact(socket.fd, whole.data() + sizeof header, length, deadline); p != 0) return p;
  return traffic_link_parse_reply(whole.data(), whole.size(), reply);
}

}  // namespace plat
