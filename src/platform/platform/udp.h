// UDP sockets for short local datagrams (IPv4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/export.h"

namespace plat {

struct UdpSocket;  // opaque

// Opens a socket bound to address:port ("127.0.0.1" when address is null; port
// 0 picks a free one). Null on failure (last_error kErrorInvalidParameter for a
// bad address, kErrorAccessDenied when the port cannot be bound).
PLAT_API UdpSocket* udp_open(const char* address = nullptr, uint16_t port = 0);
PLAT_API void udp_close(UdpSocket* socket);
// The port the socket is bound to (0 for a null socket).
PLAT_API uint16_t udp_local_port(const UdpSocket* socket);

// Sends one datagram: the bytes sent, or -1.
PLAT_API int32_t udp_send_to(UdpSocket* socket, const char* address, uint16_t port, const uint8_t* data,
                             size_t size);
// Receives one datagram into buffer (a longer one is cut to size): the bytes
// received, 0 when timeout_ms passed with nothing, -1 on an error. The sender's
// address and port go to from_address and from_port when given.
PLAT_API int32_t udp_receive(UdpSocket* socket, uint8_t* buffer, size_t size, uint32_t timeout_ms,
                             std::string* from_address = nullptr, uint16_t* from_port = nullptr);

// Sends one datagram from a socket of its own (opened and closed around it):
// the bytes sent, or -1.
PLAT_API int32_t udp_send_datagram(const char* address, uint16_t port, const uint8_t* data, size_t size);

}  // namespace plat
