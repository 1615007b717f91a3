// The frame decoder. Its state is guarded by one lock: the INS reader thread
// and the GPS thread ("$FGDR" sentences) both feed it, and the UI thread
// reads its counters at each position message.
#include "plugin/dead_reckoning/ins_frames.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/api_tables.h"
#include "loc/gps_records.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "plugin/loc_slots.h"
#include "util/byte_io.h"

namespace F = ins_frame;
namespace S = ins_sample;

namespace {

constexpr int32_t kFullTurn = 3600;  // 0.1 degree
constexpr int32_t kHalfTurn = 1800;
constexpr int32_t kCounterWrap = 65535;
// Once the running pulse sum reaches this limit it restarts at 10, not 0, so
// tmq_plugin_MovingCount, which needs a sum above zero, still sees motion.
constexpr int32_t kAccumulationLimit = 0x200000;
constexpr int32_t kAccumulationRestart = 10;
constexpr int kQuietFramesBeforeCheck = 9;
constexpr double kPulseJumpLimit = 16;

struct Values {
  int32_t first = 0, heading = 0, seconds = 0, pulses = 0;
  uint8_t flags = 0;
};

struct Decoder {
  std::mutex lock;
  Values previous;
  bool havePrevious = false;
  int quietFrames = 0;  // frames in a row without pulses
  bool standing = false;
  int32_t accumulated = 0;  // pulses since the last change between standing and moving
  int standingRun = 0, movingRun = 0;
  // Makes the set(0) call in tmq_plugin_DecodeDrFrame happen once per reset;
  // tmq_plugin_ResetInsDecoder arms it again.
  bool gpsOnlyCleared = false;
} g;

// Atomic, so tmq_plugin_IsDrActive can answer without taking the decoder lock.
std::atomic<bool> g_active{false};
std::atomic<int> g_textBusy{0};
char g_text[F::kTextSize] = {};
std::mutex g_textLock;

// Unpacks the two 12-bit values that share byte 3. Bytes 2 to 4 of 0x12 0x34 0x56 give first =
// 0x123 = 291 and heading = 0x456 = 1110, that is 111.0 degrees.
Values values_of(const uint8_t* f) {
  Values v;
  v.first = f[F::kFirstHigh] * 16 + (f[F::kHeadingHigh] >> 4);
  v.heading = (f[F::kHeadingHigh] & 0x0F) * 256 + f[F::kHeadingLow];
  v.seconds = rd_u16_be(f + F::kSeconds);
  v.pulses = rd_u16_be(f + F::kPulses);
  v.flags = f[F::kFlags];
  return v;
}

int32_t counter_change(int32_t now, int32_t before) {
  int32_t d = now - before;
  if (d < 0) d += kCounterWrap;
  return d < 0 ? 0 : d;
}

// Without bit 0x10 the state is 0, whatever 0x20 holds; 0x10 with 0x20 gives 1, and 0x10 alone
// gives 2.
int16_t three_valued(uint8_t flags) {
  if (!(flags & F::kFlagState)) return 0;
  return (flags & F::kFlagState2) ? 1 : 2;
}

void account_standstill(int32_t pulses) {
  if (pulses == 0 && !g.standing) {
    g.standing = true;
    g.accumulated = 0;
  } else if (pulses != 0 && g.standing) {
    g.standing = false;
    g.accumulated = 0;
  }
  g.accumulated += pulses;
  if (g.accumulated >= kAccumulationLimit) g.accumulated = kAccumulationRestart;
}

// Keeps at most 63 characters and the terminator. tmq_plugin_ResetInsDecoder calls this while
// holding the decoder lock, so the order is decoder lock first, text lock second; taking them the
// other way round could deadlock.
void keep_text(const char* text, size_t n) {
  std::lock_guard<std::mutex> hold(g_textLock);
  g_textBusy.fetch_add(1);
  n = n < sizeof g_text - 1 ? n : sizeof g_text - 1;
  std::memcpy(g_text, text, n);
  g_text[n] = 0;
  g_textBusy.fetch_sub(1);
}

}  // namespace

void tmq_plugin_ResetInsDecoder() {
  std::lock_guard<std::mutex> hold(g.lock);
  g.previous = Values{};
  g.havePrevious = false;
  g.quietFrames = 0;
  g.standing = false;
  g.accumulated = 0;
  g.standingRun = g.movingRun = 0;
  g.gpsOnlyCleared = false;
  g_active.store(false);
  keep_text("", 0);
}

int tmq_plugin_FindDrSync(const uint8_t* data, int length, uint8_t* frame, int* frameLength) {
  if (frameLength) *frameLength = 0;
  if (data == nullptr || length < 2) return -1;
  // With 20 bytes and the pair at 5, the result is 15 and *frameLength 11. With the pair at 15,
  // the result is 5, five bytes are copied and *frameLength stays 0, so the caller can tell a
  // partial frame from a whole one.
  for (int i = 0; i + 1 < length; ++i) {
    if (data[i] != F::kSync || data[i + 1] != F::kSync) continue;
    const int rest = length - i;
    const int n = rest < F::kSize ? rest : F::kSize;
    if (frame) std::memcpy(frame, data + i, static_cast<size_t>(n));
    if (frameLength && n == F::kSize) *frameLength = F::kSize;
    return rest;
  }
  return -1;
}

int tmq_plugin_DecodeDrFrame(const uint8_t* frame, int length, const TmqInsSink& sink) {
  if (frame == nullptr || length < F::kSize) return kDrFrameNotPushed;
  uint8_t check = 0;
  for (int i = F::kFirstHigh; i < F::kCheck; ++i) check ^= frame[i];
  if (check != frame[F::kCheck]) return kDrFrameBadCheck;
  const Values now = values_of(frame);
  std::unique_lock<std::mutex> hold(g.lock);
  // Runs before the first-frame return, so a frame that only serves as the reference still updates
  // the standing state.
  account_standstill(now.pulses);
  if (!g.havePrevious) {
    g.previous = now;
    g.havePrevious = true;
    return kDrFrameNotPushed;
  }
  // Takes the shorter way round the circle: from 3590 to 10 the difference is -3580, which becomes
  // 20, a turn of 2.0 degrees, and goes into the sample as 200.
  int32_t turn = now.heading - g.previous.heading;
  if (turn > kHalfTurn) turn -= kFullTurn;
  if (turn < -kHalfTurn) turn += kFullTurn;
  int32_t pulses = counter_change(now.pulses, g.previous.pulses);
  const int32_t seconds = counter_change(now.seconds, g.previous.seconds);
  // Pulses after a long quiet run that would mean an impossible speed are a
  // glitch of the counter, not motion.
  if (g.quietFrames > kQuietFramesBeforeCheck && pulses != 0) {
    // The zero test comes first because the interval is the divisor. With a factor of 0.5, 40
    // pulses over an interval of 10 give 20, which reaches the limit of 16, so they are dropped.
    if (seconds == 0 || pulses * sink.pulseFactor * 10 / seconds >= kPulseJumpLimit) pulses = 0;
  }
  // Must follow the glitch test: a dropped jump counts as another quiet frame, so the next pulses
  // are tested too.
  g.quietFrames = pulses == 0 ? g.quietFrames + 1 : 0;
  // Moves on even when pulses were dropped; otherwise the same jump would show up again in the
  // next difference.
  g.previous = now;

  TmqLocInput input{};
  input.satellites = 0;
  plat::get_local_time(&input.time);
  input.kind = kLocInputSensor;
  uint8_t* p = input.payload;
  wr_i32(p + S::kHeadingChange, turn * 10);
  wr_i32(p + S::kZero, 0);
  wr_i32(p + S::kFirstValue, now.first);
  wr_i32(p + S::kPulseChange, pulses);
  wr_i32(p + S::kSeconds, now.seconds);
  wr_u32(p + S::kInterval, static_cast<uint32_t>(seconds) * 100);
  wr_i16(p + S::kBit0, static_cast<int16_t>(now.flags & F::kFlagBit0));
  int16_t flags = 0;
  if ((now.flags & F::kFlagBit2) || sink.pulseFault != 0) flags |= S::kFlagPulseFault;
  if (now.flags & F::kFlagBit6) flags |= S::kFlagBit6;
  wr_i16(p + S::kFlags, flags);
  wr_i16(p + S::kState, three_valued(now.flags));
  // Pushed with the decoder lock held, so samples from both feeding threads enter the queue in
  // decoding order. The lock is not recursive: nothing reached from this call may come back into a
  // function that takes it.
  if (auto push = tmq_plugin_LocSlot<TmqLocPushInputFn>(sink.loc, kLocSlotPushInput)) push(&input, nullptr);
  // A save request starts a new run of frames.
  if (now.flags & F::kFlagSave) {
    // This frame's sample is already pushed; the next frame only becomes the new reference and
    // answers kDrFrameNotPushed.
    g.havePrevious = false;
    if (sink.window) plat::PostMessage(static_cast<plat::HWND>(sink.window), kMsgDrSave, 0, 0);
  }
  // Read and set under the lock, so just one thread sees the first pushed frame, while the call
  // into positioning itself is made after the unlock.
  const bool first = !g.gpsOnlyCleared;
  g.gpsOnlyCleared = true;
  hold.unlock();
  if (first) {
    if (auto set = tmq_plugin_LocSlot<TmqLocSetGpsOnlyFn>(sink.loc, kLocSlotSetGpsOnly)) set(0);
  }
  g_active.store(true);
  return kDrFramePushed;
}

void tmq_plugin_GetFgdrField(const char* text, int length, int index, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  out[0] = 0;
  if (text == nullptr) return;
  int i = 0;
  // Steps past one comma per field; if the text ends first, out stays empty, which
  // tmq_plugin_ParseFgdr takes as a missing field.
  for (int field = 0; field < index; ++i) {
    if (i >= length || text[i] == 0) return;
    if (text[i] == ',') ++field;
  }
  int n = 0;
  while (i < length && text[i] != 0 && text[i] != ',' && text[i] != '*' && text[i] != '\r' && text[i] != '\n' &&
         n < size - 1)
    out[n++] = text[i++];
  out[n] = 0;
}

int32_t tmq_plugin_HexToInt(const char* text) {
  if (text == nullptr || text[0] == 0) return -1;
  int32_t v = 0;
  for (int i = 0; text[i] != 0; ++i) {
    const char c = text[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // Checked before the multiplication: 0x7FFFFFF is the largest value that takes one more digit,
    // giving at most 0x7FFFFFFF.
    if (d < 0 || v > 0x7FFFFFF) return -1;
    v = v * 16 + d;
  }
  return v;
}

int tmq_plugin_ParseFgdr(const char* text, int length, const TmqInsSink& sink, int32_t* fixTime) {
  char field[16];
  tmq_plugin_GetFgdrField(text, length, 1, field, sizeof field);
  if (field[0] == 0) return kDrFrameNotPushed;
  uint8_t frame[F::kFgdrBytes] = {};
  for (int i = 0; i < F::kFgdrBytes; ++i) {
    char hex[8];
    tmq_plugin_GetFgdrField(text, length, 2 + i, hex, sizeof hex);
    const int32_t v = tmq_plugin_HexToInt(hex);
    // A missing field comes back as -1, so a sentence cut short ends here, before *fixTime is
    // touched.
    if (v < 0 || v > 0xFF) return kDrFrameNotPushed;
    frame[i] = static_cast<uint8_t>(v);
  }
  // Whole seconds only, as strtol stops at the point: "12.5" gives 12000. It is set before
  // decoding, so a frame with a bad check still delivers its time.
  if (fixTime) *fixTime = static_cast<int32_t>(std::strtol(field, nullptr, 10) * 1000);
  return tmq_plugin_DecodeDrFrame(frame, F::kSize, sink);
}

int tmq_plugin_FeedDrFrame(const uint8_t* data, int length, bool text, const TmqInsSink& sink, int32_t* fixTime) {
  if (data == nullptr || length <= 0) return kDrFrameNotPushed;
  if (text) {
    const char* s = reinterpret_cast<const char*>(data);
    const void* comma = std::memchr(s, ',', static_cast<size_t>(length));
    const char* after = comma ? static_cast<const char*>(comma) + 1 : s;
    // Stored before decoding, so the readable copy also shows frames that the decoder rejects.
    keep_text(after, static_cast<size_t>(length - (after - s)));
    return tmq_plugin_ParseFgdr(s, length, sink, fixTime);
  }
  char hex[F::kTextSize] = {};
  size_t n = 0;
  for (int i = 0; i < length && i < F::kSize; ++i)
    n += static_cast<size_t>(std::snprintf(hex + n, sizeof hex - n, i + 1 < length && i + 1 < F::kSize ? "%02X," : "%02X",
                                           data[i]));
  keep_text(hex, n);
  return tmq_plugin_DecodeDrFrame(data, length, sink);
}

bool tmq_plugin_CopyDrFrameText(char* out, size_t size) {
  if (out == nullptr || size == 0) return false;
  // Only tries the lock, so a reader gets false at once instead of waiting for a writer.
  std::unique_lock<std::mutex> hold(g_textLock, std::try_to_lock);
  if (!hold.owns_lock() || g_textBusy.load() != 0) return false;
  std::snprintf(out, size, "%s", g_text);
  return true;
}

void tmq_plugin_BuildInsPoll(double value, uint8_t out[F::kPollSize]) {
  std::memcpy(out, F::kPollHead, sizeof F::kPollHead);
  const double scaled = value * 10;
  // A value of 12.34 is sent as 123, bytes 0x00 0x7B. Large values stop at 0xFFFE, because 0xFFFF
  // is kept for negative ones.
  const uint16_t word = value < 0 ? 0xFFFF : scaled >= 65535 ? 0xFFFE : static_cast<uint16_t>(scaled);
  wr_u16_be(out + sizeof F::kPollHead, word);
}

bool tmq_plugin_IsDrActive() { return g_active.load(); }

// Counts calls, not frames. Before the first frame neither this nor tmq_plugin_MovingCount counts,
// since the decoder starts as not standing with a sum of zero.
int tmq_plugin_StandingCount() {
  std::lock_guard<std::mutex> hold(g.lock);
  if (g.standing && g.accumulated == 0) return ++g.standingRun;
  g.standingRun = 0;
  return -1;
}

int tmq_plugin_MovingCount() {
  std::lock_guard<std::mutex> hold(g.lock);
  if (!g.standing && g.accumulated > 0) return ++g.movingRun;
  g.movingRun = 0;
  return -1;
}

// Clears only the two runs; the standing state and pulse sum stay, so the next matching call
// answers 1.
void tmq_plugin_ClearStandstillCounts() {
  std::lock_guard<std::mutex> hold(g.lock);
  g.standingRun = g.movingRun = 0;
}
