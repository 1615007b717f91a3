// Serial ports with the head unit's names ("COM1:", "COM2:" ...).
//
// A port name maps to a host device through the setting "serial.<name>" (for
// "COM2:" the key is "serial.com2", environment NAVI_SERIAL_COM2): a tty such as
// /dev/ttyUSB0, the slave side of a pseudo-terminal, or a plain file whose bytes are
// replayed as the port's input at the line rate of the baud rate asked for (a
// second's worth at once, then baud / 10 bytes a second). A name that is already a host path ("/dev/ttyACM0")
// is used as it stands. Ttys are put in raw 8N1 mode at the requested baud rate.
//
// A replay session plays an NMEA log into a new pseudo-terminal at the log's own
// pace (the time field of its sentences) or faster, so that a log exercises the same
// code path as a receiver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/export.h"

namespace plat {

struct SerialPort;  // opaque

// Host path that a port name maps to; empty when the name has no mapping.
PLAT_API std::string serial_host_path(const char* name);

// Opens a port; null on failure (last_error: kErrorFileNotFound for an unmapped or
// missing port, kErrorInvalidParameter for an unsupported baud rate, kErrorAccessDenied).
PLAT_API SerialPort* serial_open(const char* name, uint32_t baud);
PLAT_API bool serial_set_baud(SerialPort* port, uint32_t baud);
// Time-out of one read: how long serial_read waits for the first byte.
PLAT_API void serial_set_read_timeout(SerialPort* port, uint32_t timeout_ms);
// Reads up to size bytes: the number read, 0 after the time-out passed with nothing
// to read (also at the end of a replayed file), -1 on an error.
PLAT_API int32_t serial_read(SerialPort* port, uint8_t* buffer, size_t size);
// Writes all bytes: the number written, -1 on an error.
PLAT_API int32_t serial_write(SerialPort* port, const uint8_t* data, size_t size);
PLAT_API void serial_close(SerialPort* port);

struct SerialReplay;  // opaque

// Starts playing a log into a new pseudo-terminal. speed: 1 recorded pace, 10 ten
// times faster, 0 as fast as possible. Null on failure.
PLAT_API SerialReplay* serial_replay_start(const char* log_path, double speed);
// At a speed other than 1 (and not 0) the log is played as if driven that much
// faster: each sentence's time field (field 1) is the log's first time plus the
// log time elapsed divided by the speed, and the RMC speed over ground is
// multiplied by the speed, so the fixes' times and speeds agree with the
// distances between them and with the pace they arrive at. This rewrites one
// sentence so (time in centiseconds of the day; checksum recomputed); a
// sentence without a time field is returned as it is.
PLAT_API std::string serial_replay_retime(const std::string& sentence, int64_t centiseconds, double speed);
// A new pseudo-terminal with nothing played into it yet, for a port that must be
// mapped before its reader opens it; serial_replay_play plays logs into it later.
PLAT_API SerialReplay* serial_replay_open();
// Plays a log into the replay's terminal, after stopping a log still playing.
// False when the log cannot be read.
PLAT_API bool serial_replay_play(SerialReplay* replay, const char* log_path, double speed);
// Host path of the pseudo-terminal's slave side, to map a port name to.
PLAT_API std::string serial_replay_path(const SerialReplay* replay);
// Whether the whole log has been written (true while none was given).
PLAT_API bool serial_replay_done(const SerialReplay* replay);
// Stops the player (joining its thread) and closes the pseudo-terminal.
PLAT_API void serial_replay_stop(SerialReplay* replay);

}  // namespace plat
