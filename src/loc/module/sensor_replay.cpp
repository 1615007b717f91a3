// Sensor replay files and their player.
#include "loc/module/sensor_replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/clock.h"

namespace {

// One field of a line: a decimal integer, or hexadecimal after "0x". False when the
// field is not a number or does not fit 32 bits.
bool read_number(ByteReader* in, size_t end, bool allow_hex, int64_t* value) {
  bool negative = false;
  if (in->pos() < end && *in->here() == '-') {
    negative = true;
    in->skip(1);
  }
  int base = 10;
  // Hexadecimal needs at least one character after the prefix. A bare "0x" is read as decimal 0
  // and stops at the x, which parse_line then refuses. OR with 0x20 folds upper case into lower.
  if (allow_hex && !negative && end - in->pos() > 2 && in->here()[0] == '0' && (in->here()[1] | 0x20) == 'x') {
    base = 16;
    in->skip(2);
  }
  int64_t v = 0;
  int digits = 0;
  while (in->pos() < end) {
    const uint8_t c = *in->here();
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
    if (d < 0) break;
    v = v * base + d;
    // Tested after each digit, so v stays far below the int64_t limit however long the field is.
    // The caller applies the narrower range of its field.
    if (v > INT64_C(0xFFFFFFFF)) return false;
    ++digits;
    in->skip(1);
  }
  // Catches a lone minus sign, or a prefix followed by no hexadecimal digit.
  if (digits == 0) return false;
  *value = negative ? -v : v;
  return true;
}

void skip_blanks(ByteReader* in, size_t end) {
  while (in->pos() < end && (*in->here() == ' ' || *in->here() == '\t')) in->skip(1);
}

// Parses one record line [pos, end) of the reader.
bool parse_line(ByteReader* in, size_t end, uint32_t previous_ms, TmqSensorReplaySample* out) {
  // The zeros matter for the last field: a line with five fields gets flags 0.
  int64_t f[6] = {0, 0, 0, 0, 0, 0};
  int n = 0;
  for (; n < 6; ++n) {
    skip_blanks(in, end);
    if (in->pos() >= end) break;
    if (!read_number(in, end, n == 5, &f[n])) return false;
    // A number must end at a blank or at the line's end, so "12a" is refused instead of being read
    // as 12.
    if (in->pos() < end && *in->here() != ' ' && *in->here() != '\t') return false;
  }
  skip_blanks(in, end);
  // Fewer than five fields, or anything left after the sixth, spoils the line.
  if (n < 5 || in->pos() != end) return false;
  // Equal times are allowed. The comparison is made in 64 bits, so a negative time is below any
  // previous_ms and fails here.
  if (f[0] < previous_ms || f[0] > INT32_MAX) return false;
  if (f[1] < INT32_MIN || f[1] > INT32_MAX) return false;
  if (f[2] < 0 || f[2] > INT32_MAX) return false;
  if (f[3] < 1 || f[3] > kSensorIntervalMaxMs) return false;
  if (f[4] != 0 && f[4] != 1) return false;
  // Refuses bits outside the mask: 0x10 passes, 0x04 does not.
  if (f[5] < 0 || (f[5] & ~int64_t{kSensorReplayFlagMask}) != 0) return false;
  *out = TmqSensorReplaySample{};
  out->timeMs = static_cast<uint32_t>(f[0]);
  out->sample.gyro = static_cast<int32_t>(f[1]);
  out->sample.pulses = static_cast<int32_t>(f[2]);
  out->sample.intervalMs = static_cast<uint32_t>(f[3]);
  out->sample.lastValue = static_cast<int16_t>(f[4]);
  out->sample.flags = static_cast<int16_t>(f[5]);
  return true;
}

void play(TmqSensorPlayer* p) {
  const auto start = std::chrono::steady_clock::now();
  for (const TmqSensorReplaySample& s : p->samples) {
    if (p->stop.load()) break;
    if (p->speed > 0) {
      // Due times count from the start, not from the sample before, so late wake-ups do not add
      // up. A sample at 200 ms played at speed 10 is due after 20 ms.
      const auto due = start + std::chrono::microseconds(static_cast<int64_t>(s.timeMs * 1000.0 / p->speed));
      while (!p->stop.load() && std::chrono::steady_clock::now() < due) {
        // Sleeps in slices of at most 20 ms, so a stop request is noticed soon even in a long gap
        // between samples.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            due - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
      }
      if (p->stop.load()) break;
    }
    // The record carries the local time of the push; the recorded time only sets the pace.
    plat::SystemTime now = {};
    plat::get_local_time(&now);
    const TmqLocInput in = tmq_hc_loc_SensorInput(s.sample, now);
    tmq_hc_loc_PushInput(p->input, &in, nullptr);
    p->pushed.fetch_add(1);
  }
  // Set after a stop as well as at the end of the samples.
  p->done = true;
}

}  // namespace

// Appends to samples without clearing it. With samples null the text is only checked, and the
// limit on their number does not apply.
int tmq_hc_loc_ParseSensorReplay(ByteSpan text, std::vector<TmqSensorReplaySample>* samples, int* bad_line) {
  if (bad_line != nullptr) *bad_line = 0;
  ByteReader in(text);
  int line = 0;
  uint32_t previous = 0;
  while (in.remaining() > 0) {
    ++line;
    // The line's extent, without its CR LF.
    size_t end = in.pos();
    while (end < text.size && text.data[end] != '\n') ++end;
    // Taken before the CR is cut off, so the seek below passes the whole line ending.
    const size_t next = end < text.size ? end + 1 : end;
    if (end > in.pos() && text.data[end - 1] == '\r') --end;
    const int length = static_cast<int>(end - in.pos());
    const auto bad = [&](int code) {
      if (bad_line != nullptr) *bad_line = line;
      return code;
    };
    if (length > kSensorReplayLineMax) return bad(line == 1 ? kSensorReplayBadHeader : kSensorReplayBadLine);
    if (line == 1) {
      if (length != static_cast<int>(sizeof kSensorReplayHeader - 1) ||
          std::memcmp(in.here(), kSensorReplayHeader, sizeof kSensorReplayHeader - 1) != 0) {
        return bad(kSensorReplayBadHeader);
      }
    } else {
      // A copy looks past the blanks, leaving the reader itself at the start of the line for
      // parse_line.
      ByteReader probe = in;
      skip_blanks(&probe, end);
      const bool skip = probe.pos() == end || *probe.here() == '#';
      if (!skip) {
        if (samples != nullptr && samples->size() >= kSensorReplayMaxSamples) return bad(kSensorReplayTooLong);
        TmqSensorReplaySample s;
        if (!parse_line(&in, end, previous, &s)) return bad(kSensorReplayBadLine);
        previous = s.timeMs;
        if (samples != nullptr) samples->push_back(s);
      }
    }
    in.seek(next);
  }
  if (line == 0) {
    if (bad_line != nullptr) *bad_line = 1;
    return kSensorReplayBadHeader;
  }
  return kSensorReplayOk;
}

// When the file cannot be opened, bad_line and samples are left untouched. Binary mode leaves the
// line endings to the parser.
int tmq_hc_loc_LoadSensorReplay(const std::string& path, std::vector<TmqSensorReplaySample>* samples, int* bad_line) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return kSensorReplayNoFile;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
  return tmq_hc_loc_ParseSensorReplay(ByteSpan(bytes.data(), bytes.size()), samples, bad_line);
}

std::string tmq_hc_loc_FormatSensorReplay(const std::vector<TmqSensorReplaySample>& samples) {
  std::string out = std::string(kSensorReplayHeader) + "\n";
  char line[kSensorReplayLineMax + 2];
  for (const TmqSensorReplaySample& s : samples) {
    // The mask keeps a negative 16-bit flags value to four hexadecimal digits. Values are not
    // checked: one outside the ranges of parse_line is written, but would not parse again.
    std::snprintf(line, sizeof line, "%u %d %d %u %d 0x%x\n", s.timeMs, s.sample.gyro, s.sample.pulses,
                  s.sample.intervalMs, s.sample.lastValue, static_cast<unsigned>(s.sample.flags & 0xFFFF));
    out += line;
  }
  return out;
}

TmqLocInput tmq_hc_loc_SensorInput(const TmqSensorSample& sample, const plat::SystemTime& time) {
  TmqLocInput in = {};
  in.time = time;
  in.kind = kLocInputSensor;
  std::memcpy(in.payload, &sample, sizeof sample);
  return in;
}

bool tmq_hc_loc_SensorPlayerStart(TmqSensorPlayer* p, TmqLocInputState* input) {
  // The thread stays joinable after its last sample, so a finished player needs
  // tmq_hc_loc_SensorPlayerStop before it can start again.
  if (p == nullptr || input == nullptr || p->samples.empty() || p->thread.joinable()) return false;
  // All fields are set before the thread exists, because play reads samples, input and speed
  // without a lock; leave them alone until it is joined.
  p->input = input;
  p->stop = false;
  p->done = false;
  p->pushed = 0;
  p->thread = std::thread(play, p);
  return true;
}

// Needed before a started player is destroyed, even when done is set: destroying a joinable
// std::thread ends the program.
void tmq_hc_loc_SensorPlayerStop(TmqSensorPlayer* p) {
  if (p == nullptr) return;
  p->stop = true;
  if (p->thread.joinable()) p->thread.join();
}
