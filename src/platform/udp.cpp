// UDP sockets over the host's IPv4 sockets.
#include "platform/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plat_internal.h"
#include "platform/handle.h"

namespace plat {

// Owned by the caller from udp_open to udp_close. The port is the one actually bound, in host byte
// order.
struct UdpSocket {
  int fd = -1;
  uint16_t port = 0;
};

namespace {

// Takes dotted IPv4 text only, as host names are not resolved. A null address means loopback, so
// udp_open(nullptr, port) is reachable from this host alone.
bool MakeAddress(const char* address, uint16_t port, sockaddr_in* out) {
  *out = sockaddr_in{};
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  return inet_pton(AF_INET, address ? address : "127.0.0.1", &out->sin_addr) == 1;
}

}  // namespace

UdpSocket* udp_open(const char* address, uint16_t port) {
  sockaddr_in local;
  if (!MakeAddress(address, port, &local)) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    set_last_error(kErrorNotEnoughMemory);
    return nullptr;
  }
  socklen_t len = sizeof(local);
  // With port 0 the kernel picks a free port; getsockname reads it back into local for
  // udp_local_port.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    ::close(fd);
    set_last_error(kErrorAccessDenied);
    return nullptr;
  }
  auto* s = new UdpSocket;
  s->fd = fd;
  s->port = ntohs(local.sin_port);
  return s;
}

void udp_close(UdpSocket* socket) {
  if (socket == nullptr) return;
  ::close(socket->fd);
  delete socket;
}

uint16_t udp_local_port(const UdpSocket* socket) { return socket ? socket->port : 0; }

int32_t udp_send_to(UdpSocket* socket, const char* address, uint16_t port, const uint8_t* data, size_t size) {
  sockaddr_in to;
  if (socket == nullptr || (data == nullptr && size != 0) || !MakeAddress(address, port, &to)) {
    set_last_error(kErrorInvalidParameter);
    return -1;
  }
  ssize_t n;
  // A signal may interrupt the call before anything is sent, so EINTR simply tries again.
  do {
    n = ::sendto(socket->fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

// Returns the datagram's size, 0 on a timeout or -1 on failure. An empty datagram also gives 0,
// but without setting kErrorTimeout. Bytes beyond size are lost with their datagram.
int32_t udp_receive(UdpSocket* socket, uint8_t* buffer, size_t size, uint32_t timeout_ms, std::string* from_address,
                    uint16_t* from_port) {
  if (socket == nullptr || (buffer == nullptr && size != 0)) {
    set_last_error(kErrorInvalidParameter);
    return -1;
  }
  pollfd p{socket->fd, POLLIN, 0};
  // poll takes a signed int and waits forever on a negative one, so a long finite wait is capped:
  // 3000000000 ms becomes 2147483647.
  const int wait_ms = timeout_ms == kInfinite ? -1 : static_cast<int>(std::min<uint32_t>(timeout_ms, 0x7FFFFFFF));
  int ready;
  // An interrupted wait starts over with the full timeout, so signals can lengthen it.
  do {
    ready = ::poll(&p, 1, wait_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return -1;
  if (ready == 0) {
    set_last_error(kErrorTimeout);
    return 0;
  }
  sockaddr_in from{};
  socklen_t len = sizeof(from);
  ssize_t n;
  do {
    n = ::recvfrom(socket->fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (from_address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
    *from_address = text;
  }
  if (from_port) *from_port = ntohs(from.sin_port);
  return static_cast<int32_t>(n);
}

int32_t udp_send_datagram(const char* address, uint16_t port, const uint8_t* data, size_t size) {
  // Binds the wildcard address, because a null one would tie the sender to loopback; port 0 takes
  // any free port for this single send.
  UdpSocket* s = udp_open("0.0.0.0", 0);
  if (s == nullptr) return -1;
  int32_t n = udp_send_to(s, address, port, data, size);
  udp_close(s);
  return n;
}

}  // namespace plat
