// GPS reader thread on a serial port.
#include "loc/module/gps_reader.h"

#include <cstring>

namespace {

// Reads NMEA bytes from a serial port on its own thread and turns each RMC line into an input
// record. Starting links the parser to the reader's fix and time before the thread runs; stopping
// joins the thread before closing the port it reads from. The line callback gets no context
// argument, so it finds its reader through a thread-local pointer.
constexpr uint32_t kReadTimeoutMs = 200;
constexpr int kReceiverType = 4;  // in use = tracked satellites of the sky view

thread_local TmqGpsReader* t_reader = nullptr;

// After every handled line: an RMC (with or without a fix) becomes one input record.
int on_line(int phase, const char*, int, int kind, TmqNmeaParser*) {
  TmqGpsReader* r = t_reader;
  if (phase != 0 || r == nullptr || (kind != kNmeaRmcFix && kind != kNmeaRmcVoid)) return 1;
  TmqLocInput in = {};
  in.satellites = r->fix.satellites;
  in.valid = kind == kNmeaRmcFix ? 1 : 0;
  in.time = r->time;
  in.kind = kLocInputGps;
  std::memcpy(in.payload, &r->fix, sizeof r->fix);
  tmq_hc_loc_PushInput(r->input, &in, &r->parser.satellites);
  r->pushed.fetch_add(1);
  if (r->afterPush != nullptr) r->afterPush(r->afterPushContext);
  return 1;
}

void run(TmqGpsReader* r) {
  t_reader = r;
  uint8_t buffer[512];
  while (!r->stop.load()) {
    const int32_t n = plat::serial_read(r->port, buffer, sizeof buffer);
    // A negative result ends the thread; zero bytes just loop back to the stop test.
    if (n < 0) break;
    if (n > 0) tmq_hc_loc_FeedNmea(kReceiverType, buffer, n, &r->parser, on_line);
  }
  t_reader = nullptr;
}

}  // namespace

int tmq_hc_loc_GpsReaderStart(TmqGpsReader* r, const char* port_name, uint32_t baud, TmqLocInputState* input) {
  if (r == nullptr || input == nullptr || r->thread.joinable()) return kGpsReaderOpenFailed;
  r->port = plat::serial_open(port_name, baud);
  if (r->port == nullptr) return kGpsReaderOpenFailed;
  // Without a limit, a silent receiver could hold the thread in a read and stopping would wait on
  // the join.
  plat::serial_set_read_timeout(r->port, kReadTimeoutMs);
  std::memset(&r->parser, 0, sizeof r->parser);
  tmq_hc_loc_ResetNmeaState(&r->fix);
  r->parser.fix = &r->fix;
  r->parser.time = &r->time;
  r->input = input;
  r->stop = false;
  r->pushed = 0;
  r->thread = std::thread(run, r);
  return 0;
}

void tmq_hc_loc_GpsReaderStop(TmqGpsReader* r) {
  if (r == nullptr) return;
  r->stop = true;
  if (r->thread.joinable()) r->thread.join();
  plat::serial_close(r->port);
  r->port = nullptr;
}

void tmq_hc_loc_InputShutdown(TmqGpsReader* reader, TmqLocInputState* input) {
  tmq_hc_loc_GpsReaderStop(reader);
  tmq_hc_loc_InputRelease(input);
}
