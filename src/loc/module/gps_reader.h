// The GPS reader: a thread that reads the receiver's serial port, cuts the bytes into
// NMEA sentences and pushes every RMC fix (with the GGA satellites and the sky view
// gathered before it) into the location module's input. Stopping joins the thread,
// so the input's queues may be released right after.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "loc/module/loc_input.h"
#include "loc/nmea/nmea_sentences.h"
#include "platform/serial.h"

inline constexpr int kGpsReaderOpenFailed = 201;
inline constexpr uint32_t kGpsReaderDefaultBaud = 4800;

struct TmqGpsReader {
  TmqNmeaParser parser = {};
  TmqGpsFix fix = {};
  plat::SystemTime time = {};
  TmqLocInputState* input = nullptr;
  plat::SerialPort* port = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<int32_t> pushed{0};  // fixes pushed so far
  // Called on the reader thread after each pushed fix (the per-fix update), when set.
  void (*afterPush)(void* context) = nullptr;
  void* afterPushContext = nullptr;
};

// Opens the port ("COM2:" or a host path) and starts reading into input. 0, or 201
// when the port cannot be opened.
int tmq_hc_loc_GpsReaderStart(TmqGpsReader* reader, const char* port_name, uint32_t baud, TmqLocInputState* input);
// Stops the thread, waits for it and closes the port.
void tmq_hc_loc_GpsReaderStop(TmqGpsReader* reader);
// Shutdown of the input side in its safe order: the reader stops and is joined
// before the queues it pushes into are freed.
void tmq_hc_loc_InputShutdown(TmqGpsReader* reader, TmqLocInputState* input);
