// Sentence parsing, satellite view and position hand-over.
#include "plugin/sentence_parser.h"

#include <cstdlib>
#include <cstring>

#include "core/api_tables.h"
#include "platform/message.h"
#include "plugin/dead_reckoning/ins_input.h"
#include "plugin/loc_slots.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_variant.h"
#include "util/byte_io.h"

namespace {

using ParseRmcFn = int (*)(const char*, int, TmqGpsFix*, plat::SystemTime*);
using ParseGgaFn = int (*)(const char*, int, TmqGpsFix*);
using ParseGsaFn = int (*)(const char*, int, int16_t*, int, int16_t*);

constexpr int kLocSlotParseRmc = 3;
constexpr int kLocSlotParseGga = 5;
constexpr int kLocSlotParseGsa = 6;

constexpr int kGsvListCap = 15;  // a list holding this many ends a GSV parse
constexpr int kViewKeep = 12;    // satellites kept per list
constexpr int16_t kSnrMax = 50;
constexpr int kSatListMax = 12;     // satellites of a head-unit satellite list
constexpr int kFieldSatsInUse = 7;  // GGA: satellites in use
constexpr uint32_t kFixFlagsInvalid = 9;
constexpr uint32_t kFixFlagsValid = 1;
constexpr int kLocalHourOffset = 8;


// The sentence up to its first NUL, at most length bytes.
ByteSpan sentence_span(const char* s, int length) {
  if (!s || length <= 0) return ByteSpan();
  const void* nul = std::memchr(s, 0, static_cast<size_t>(length));
  const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - s) : static_cast<size_t>(length);
  return ByteSpan(reinterpret_cast<const uint8_t*>(s), n);
}

bool contains(ByteSpan text, const char* tag) {
  const size_t n = std::strlen(tag);
  if (n == 0 || text.size < n) return false;
  for (size_t i = 0; i + n <= text.size; ++i)
    if (std::memcmp(text.data + i, tag, n) == 0) return true;
  return false;
}

// Leading integer of a text (optional sign, then digits), saturated to 32 bits.
int32_t text_int(const char* t) {
  int64_t v = 0;
  bool negative = false;
  if (*t == '-' || *t == '+') negative = *t++ == '-';
  while (*t >= '0' && *t <= '9') {
    v = v * 10 + (*t++ - '0');
    if (v > INT32_MAX) v = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -v : v);
}

int32_t field_int(ByteSpan s, int index) {
  char f[kNmeaFieldCapacity];
  tmq_plugin_GetNmeaField(reinterpret_cast<const char*>(s.data), static_cast<int>(s.size), index, f);
  return text_int(f);
}

int16_t clamp16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

TmqGpsFix fix_of(const TmqLocInput* in) {
  TmqGpsFix f;
  std::memcpy(&f, in->payload, sizeof f);
  return f;
}
void set_fix(TmqLocInput* in, const TmqGpsFix& f) { std::memcpy(in->payload, &f, sizeof f); }

int in_view_word(int list) { return list == kSatListGps ? kSatWordGpsInView : kSatWordBdInView; }
int in_use_word(int list) { return list == kSatListGps ? kSatWordGpsInUse : kSatWordBdInUse; }
TmqSatEntry* list_entries(TmqSatBlock* view, int list) { return view->entries + list * kSatListSize; }

// Appends one satellite to a list; false when the list is full for a GSV parse.
bool add_satellite(TmqSatBlock* view, int list, int32_t number, int32_t elevation, int32_t azimuth, int32_t snr) {
  const int count = tmq_plugin_SatWord(view, in_view_word(list));
  if (count < 0 || count >= kGsvListCap) return false;
  TmqSatEntry& e = list_entries(view, list)[count];
  e.number = static_cast<uint8_t>(number < 0 ? 0 : (number > 255 ? 255 : number));
  e.unread = 0;  // in-use flag
  e.elevation = clamp16(elevation);
  e.azimuth = clamp16(azimuth);
  e.snr = clamp16(snr > kSnrMax ? kSnrMax : snr);
  tmq_plugin_SetSatWord(view, in_view_word(list), static_cast<int16_t>(count + 1));
  return true;
}

// The head unit's satellite list: field 1 the count, then four fields each.
void parse_sat_list(ByteSpan s, TmqSatBlock* view, int list) {
  int32_t count = field_int(s, 1);
  if (count < 0) count = 0;
  if (count > kSatListMax) count = kSatListMax;
  TmqSatEntry* entries = list_entries(view, list);
  for (int i = 0; i < count; ++i) {
    TmqSatEntry& e = entries[i];
    const int32_t n = field_int(s, 2 + 4 * i);
    e.number = static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
    e.unread = 0;
    e.elevation = clamp16(field_int(s, 3 + 4 * i));
    e.azimuth = clamp16(field_int(s, 4 + 4 * i));
    const int32_t snr = field_int(s, 5 + 4 * i);
    e.snr = clamp16(snr > kSnrMax ? kSnrMax : snr);
  }
  tmq_plugin_SetSatWord(view, in_view_word(list), static_cast<int16_t>(count));
}

// Synthesised view tables.
struct SyntheticSky {
  bool drawn = false;
  int16_t elevations[24] = {};
  int16_t azimuths[24] = {};
  int16_t numbers[12] = {};
  uint16_t calls = 0;
  uint16_t extra = 2;
};
SyntheticSky g_sky;

int16_t draw_new_random(const int16_t* table, int filled, int limit) {
  for (;;) {
    const int16_t v = static_cast<int16_t>(std::rand() % limit);
    bool seen = false;
    for (int i = 0; i < filled && !seen; ++i) seen = table[i] == v;
    if (!seen) return v;
  }
}

bool position_valid(const TmqPluginReceiver* r) { return r->position && r->position->valid == 1; }

}  // namespace

int16_t tmq_plugin_SatWord(const TmqSatBlock* view, int word) {
  int16_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(view) + word * sizeof(int16_t), sizeof v);
  return v;
}

void tmq_plugin_SetSatWord(TmqSatBlock* view, int word, int16_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(view) + word * sizeof(int16_t), &value, sizeof value);
}

void tmq_plugin_GetNmeaField(const char* sentence, int length, int index, char* out) {
  ByteSpan s = sentence_span(sentence, length);
  size_t pos = 0;
  for (int commas = 0; commas < index && pos <= s.size; ++pos) {
    if (pos == s.size) {
      pos = s.size + 1;  // fewer commas than asked for
      break;
    }
    if (s.data[pos] == ',') ++commas;
  }
  size_t n = 0;
  if (pos <= s.size) {
    while (pos + n < s.size && s.data[pos + n] != ',' && n < kNmeaFieldCapacity - 1) ++n;
    std::memcpy(out, s.data + pos, n);
  }
  if (n == 0) out[n++] = '0';
  out[n] = 0;
}

void tmq_plugin_ParseGsvBlock(const char* sentence, int length, TmqSatBlock* view, int list, uint8_t receiverMode) {
  ByteSpan s = sentence_span(sentence, length);
  int commas = 0;
  for (size_t i = 0; i < s.size; ++i) commas += s.data[i] == ',';
  const int satellites = commas == 19                   ? 4
                         : commas >= 15 && commas <= 18 ? 3
                         : commas >= 11 && commas <= 14 ? 2
                         : commas >= 7 && commas <= 10  ? 1
                                                        : 0;
  for (int k = 0; k < satellites; ++k) {
    int32_t number = field_int(s, 4 + 4 * k);
    int target = list;
    if (receiverMode == kReceiverMixedGsv) {
      target = number > 100 ? kSatListBeidou : kSatListGps;
      if (number > 100) number -= 100;
    }
    if (!add_satellite(view, target, number, field_int(s, 5 + 4 * k), field_int(s, 6 + 4 * k), field_int(s, 7 + 4 * k)))
      return;
  }
}

void tmq_plugin_TrimSatellites(TmqSatBlock* view, int list, const TmqPluginReceiver* receiver, uint8_t receiverMode,
                               bool validFix) {
  int count = tmq_plugin_SatWord(view, in_view_word(list));
  if (count <= 0) return;
  if (count > kSatListSize) count = kSatListSize;
  TmqSatEntry* e = list_entries(view, list);
  while (count > kViewKeep) {
    int weakest = -1;
    int16_t lowest = 255;
    for (int i = 0; i < count; ++i)
      if (e[i].snr < lowest) {
        lowest = e[i].snr;
        weakest = i;
      }
    if (weakest < 0) weakest = 0;
    std::memmove(e + weakest, e + weakest + 1, (count - weakest - 1) * sizeof(TmqSatEntry));
    --count;
    e[count] = TmqSatEntry{};
  }
  tmq_plugin_SetSatWord(view, in_view_word(list), static_cast<int16_t>(count));
  int inUse = 0;
  for (int i = count - 1; i >= 0; --i) {
    bool used = false;
    if (receiverMode == kReceiverUsedFromGsa) {
      for (int u = 0; u < receiver->usedCount && u < kSatUsedMax && !used; ++u)
        used = e[i].number != 0 && receiver->used[u] == e[i].number;
    } else {
      used = e[i].snr > 0;
    }
    e[i].unread = used ? 1 : 0;
    if (used) ++inUse;
  }
  if (receiverMode != kReceiverNoGsv) tmq_plugin_SetSatWord(view, in_use_word(list), static_cast<int16_t>(inUse));
  if (!validFix) tmq_plugin_SetSatWord(view, in_use_word(list), 0);
}

void tmq_plugin_FinishSatellites(TmqPluginReceiver* receiver, uint8_t receiverMode) {
  if (!receiver->satellites) return;
  const bool valid = position_valid(receiver);
  tmq_plugin_TrimSatellites(receiver->satellites, kSatListBeidou, receiver, receiverMode, valid);
  tmq_plugin_TrimSatellites(receiver->satellites, kSatListGps, receiver, receiverMode, valid);
  receiver->viewFinished = 1;
}

void tmq_plugin_FillSatelliteView(TmqPluginReceiver*, TmqSatBlock* view) {
  int inUse = tmq_plugin_SatWord(view, kSatWordGpsInUse);
  if (inUse > kViewKeep || inUse < 0) inUse = 6;
  SyntheticSky& sky = g_sky;
  if (!sky.drawn) {
    for (int i = 0; i < 24; ++i) sky.elevations[i] = draw_new_random(sky.elevations, i, 90);
    for (int i = 0; i < 24; ++i) sky.azimuths[i] = draw_new_random(sky.azimuths, i, 360);
    for (int i = 0; i < 12; ++i) sky.numbers[i] = draw_new_random(sky.numbers, i, 12);
    for (int i = 0; i < 12; ++i) ++sky.numbers[i];
    sky.extra = static_cast<uint16_t>(std::rand() % 6);
    sky.drawn = true;
  }
  if (sky.calls % 100 == 0 && inUse != 0) {
    const int i = std::rand() % inUse;
    sky.elevations[i] = draw_new_random(sky.elevations, 24, 90);
    sky.azimuths[i] = draw_new_random(sky.azimuths, 24, 360);
  } else if (sky.calls % 201 == 0) {
    sky.calls = 1;
    sky.extra = static_cast<uint16_t>(std::rand() % 12);
  }
  ++sky.calls;
  TmqSatEntry* e = list_entries(view, kSatListGps);
  auto put = [&](int i, int16_t snr, uint8_t used) {
    e[i].number = static_cast<uint8_t>(sky.numbers[i]);
    e[i].unread = used;
    e[i].elevation = sky.elevations[i];
    e[i].azimuth = sky.azimuths[i];
    e[i].snr = snr;
  };
  for (int i = 0; i < inUse; ++i) put(i, static_cast<int16_t>(std::rand() % 10 + 39), 1);
  int count = inUse;
  const int extra = inUse + sky.extra <= kViewKeep ? sky.extra : (inUse + 1 <= kViewKeep ? 1 : 0);
  for (int j = 0; j < extra; ++j) put(count++, 0, 0);
  tmq_plugin_SetSatWord(view, kSatWordGpsInUse, static_cast<int16_t>(inUse));
  tmq_plugin_SetSatWord(view, kSatWordGpsInView, static_cast<int16_t>(count));
}

int tmq_plugin_ParsePositionSentence(const char* sentence, int length, TmqLocInput* position) {
  ByteSpan s = sentence_span(sentence, length);
  char status[kNmeaFieldCapacity];
  tmq_plugin_GetNmeaField(sentence, static_cast<int>(s.size), 1, status);
  const bool invalid = status[0] == 'V';
  TmqGpsFix fix = fix_of(position);
  fix.flags = invalid ? kFixFlagsInvalid : kFixFlagsValid;
  fix.x = field_int(s, 2);
  fix.y = field_int(s, 3);
  fix.altitude = field_int(s, 4);
  fix.utcTime = field_int(s, 5);
  fix.course = clamp16(field_int(s, 6));
  fix.speed = field_int(s, 7);
  fix.satellites = clamp16(field_int(s, 11));
  fix.rawX = fix.x;
  fix.rawY = fix.y;
  fix.rawAltitude = fix.altitude;
  set_fix(position, fix);
  const int32_t hhmmss = fix.utcTime < 0 ? 0 : fix.utcTime;
  position->time.year = static_cast<uint16_t>(field_int(s, 8));
  position->time.month = static_cast<uint16_t>(field_int(s, 9));
  position->time.day = static_cast<uint16_t>(field_int(s, 10));
  position->time.hour = static_cast<uint16_t>((hhmmss / 10000 + kLocalHourOffset) % 24);
  position->time.minute = static_cast<uint16_t>(hhmmss / 100 % 100);
  position->time.second = static_cast<uint16_t>(hhmmss % 100);
  return invalid ? '3' : 0;
}

void tmq_plugin_QueuePositionWith(TmqPluginGps* gps, const TmqPluginReceiver* source, int copyFlag) {
  TmqPluginReceiver* receiver = const_cast<TmqPluginReceiver*>(source);
  if (!receiver || !receiver->position || !receiver->satellites) return;
  if (!receiver->viewFinished) tmq_plugin_FinishSatellites(receiver, gps->receiverMode);
  const TmqSatBlock* view = receiver->satellites;
  const int16_t gpsUse = tmq_plugin_SatWord(view, kSatWordGpsInUse);
  const int16_t bdUse = tmq_plugin_SatWord(view, kSatWordBdInUse);
  const bool gpsListed = tmq_plugin_SatWord(view, kSatWordGpsInView) > 0;
  const bool bdListed = tmq_plugin_SatWord(view, kSatWordBdInView) > 0;
  uint8_t system = kSystemGps;
  int16_t count = gpsUse;
  switch (tmq_plugin_ConfigU8(gps->config, plugin_cfg::kSatSystemMode)) {
    case 1:
      if (bdListed && !gpsListed) {
        system = kSystemBeidou;
        count = bdUse;
      } else if (bdListed) {
        system = kSystemBoth;
        count = clamp16(gpsUse + bdUse);
      }
      break;
    case 2: {
      const uint8_t choice = ByteSpan(gps->settings, gps->settings ? plugin_set::kRecordSize : 0)
                                 .u8(plugin_set::kSatelliteChoice, kSystemBoth);
      if (choice == kSystemGps) {
        count = gpsUse;
      } else if (choice == kSystemBeidou) {
        system = kSystemBeidou;
        count = bdUse;
      } else {
        system = kSystemBoth;
        count = clamp16(gpsUse + bdUse);
      }
      break;
    }
    default:
      break;
  }
  receiver->system = system;
  TmqLocInput* position = receiver->position;
  position->satellites = count;
  TmqGpsFix fix = fix_of(position);
  if (copyFlag) fix.satellites = count;
  set_fix(position, fix);
  position->kind = kLocInputGps;
  receiver->source.store(static_cast<int32_t>(kLocInputGps));
  tmq_plugin_Log("SendTime=%d, SendMessageQueue-[X=%d, Y=%d, angle=%d]--Time=[%d]");
  if (gps->work) {
    gps->work->lastX = fix.x;
    gps->work->lastY = fix.y;
    gps->work->lastAngle = fix.course;
    gps->work->lastTime = fix.utcTime;
  }
  if (auto push = tmq_plugin_LocSlot<TmqLocPushInputFn>(gps->loc, kLocSlotPushInput)) push(position, view);
  // Not while the GPS side stops: the window's thread is then waiting for
  // this one and would not take the message.
  const uint32_t timeout =
      tmq_plugin_PositionStepTimeoutMs(tmq_plugin_Variant(), tmq_plugin_ConfigU8(gps->config, plugin_cfg::kGpsInputMode),
                                       tmq_plugin_ConfigU8(gps->config, plugin_cfg::kProtocolFlags));
  if (timeout != 0 && gps->window && receiver->stop.load() == 0) {
    plat::LRESULT ignored = 0;
    plat::SendMessageTimeout(static_cast<plat::HWND>(gps->window), kMsgPositionStep, 0, 0, plat::SMTO_NORMAL, timeout,
                             &ignored);
  }
}

void tmq_plugin_ParseSentenceWith(TmqPluginGps* gps, const char* sentence, int length) {
  TmqPluginReceiver* r = gps->receiver;
  ByteSpan s = sentence_span(sentence, length);
  if (!r || !r->position || !r->satellites || s.size == 0) return;
  const int n = static_cast<int>(s.size);
  if (contains(s, "RMC")) {
    TmqGpsFix fix = fix_of(r->position);
    auto parse = tmq_plugin_LocSlot<ParseRmcFn>(gps->loc, kLocSlotParseRmc);
    const int result = parse ? parse(sentence, n, &fix, &r->position->time) : -1;
    set_fix(r->position, fix);
    r->position->valid = result == 0 ? 1 : 0;
    if (gps->work) gps->work->rmcSeen = 1;
    if (tmq_plugin_ParserHandsOver(gps->config)) tmq_plugin_QueuePositionWith(gps, r, 1);
  } else if (tmq_plugin_Variant().deadReckoning && contains(s, "$FGDR")) {
    // The sensor box's frames inside the GPS stream (log replays carry them).
    int32_t fixTime = 0;
    if (tmq_plugin_FeedDrFrame(reinterpret_cast<const uint8_t*>(sentence), n, true, tmq_plugin_InsSink(), &fixTime) !=
        kDrFrameBadCheck)
      tmq_plugin_SetDrFixTime(fixTime);
  } else if (contains(s, "GSV")) {
    if (gps->receiverMode == kReceiverNoGsv || !gps->work) return;
    TmqPluginWork* w = gps->work;
    if (r->viewFinished || w->rmcSeen) {
      *r->satellites = w->staging;
      w->staging = TmqSatBlock{};
      r->viewFinished = 0;
      w->rmcSeen = 0;
    }
    tmq_plugin_ParseGsvBlock(sentence, n, &w->staging, contains(s, "$GPGSV") ? kSatListGps : kSatListBeidou,
                             gps->receiverMode);
  } else if (contains(s, "GGA")) {
    TmqGpsFix fix = fix_of(r->position);
    if (auto parse = tmq_plugin_LocSlot<ParseGgaFn>(gps->loc, kLocSlotParseGga)) parse(sentence, n, &fix);
    set_fix(r->position, fix);
    if (gps->receiverMode == kReceiverNoGsv) {
      tmq_plugin_SetSatWord(r->satellites, kSatWordGpsInUse, clamp16(field_int(s, kFieldSatsInUse)));
      tmq_plugin_FillSatelliteView(r, r->satellites);
      r->viewFinished = 0;
    }
    r->lastFixTime = fix.utcTime;
  } else if (contains(s, "GSA") && gps->receiverMode == kReceiverUsedFromGsa) {
    if (auto parse = tmq_plugin_LocSlot<ParseGsaFn>(gps->loc, kLocSlotParseGsa)) {
      int16_t count = 0;
      if (parse(sentence, n, r->used, kSatUsedMax, &count) == 0) r->usedCount = count;
    }
  }
}

namespace {

// A head-unit sentence without the hand-over.
void parse_own_sentence(TmqPluginGps* gps, ByteSpan s, const char* sentence, bool handOver) {
  TmqPluginReceiver* r = gps->receiver;
  if (contains(s, "RMC")) {
    const int result = tmq_plugin_ParsePositionSentence(sentence, static_cast<int>(s.size), r->position);
    r->position->valid = result == '3' ? 0 : 1;
    if (handOver) tmq_plugin_QueuePositionWith(gps, r, 1);
    return;
  }
  if (r->viewFinished) {
    *r->satellites = TmqSatBlock{};
    r->viewFinished = 0;
  }
  parse_sat_list(s, r->satellites, contains(s, "GPGSV") ? kSatListGps : kSatListBeidou);
}

}  // namespace

void tmq_plugin_OnSentenceWith(TmqPluginGps* gps, const char* sentence, int length) {
  ByteSpan s = sentence_span(sentence, length);
  if (!gps->receiver || !gps->receiver->position || !gps->receiver->satellites || s.size == 0) return;
  parse_own_sentence(gps, s, sentence, true);
}

void tmq_plugin_OnSentenceFilteredWith(TmqPluginGps* gps, const char* sentence, int length) {
  if (!tmq_plugin_SenderMode(gps->config)) return tmq_plugin_OnSentenceWith(gps, sentence, length);
  ByteSpan s = sentence_span(sentence, length);
  if (!gps->work || !gps->receiver || !gps->receiver->position || !gps->receiver->satellites || s.size == 0) return;
  if (!tmq_plugin_TakeLock(gps->work->positionLock, 100)) return;
  gps->work->newData.store(1);
  parse_own_sentence(gps, s, sentence, false);
  tmq_plugin_ReleaseLock(gps->work->positionLock);
}

namespace {
TmqPluginGps gps_of(TmqHcLocApi* loc, TmqPluginReceiver* receiver, void* window, const uint8_t* config) {
  TmqPluginGps g;
  g.loc = loc;
  g.receiver = receiver;
  g.work = tmq_plugin_Work();
  g.window = window;
  g.config = config;
  g.settings = tmq_plugin_Settings();
  g.receiverMode = tmq_plugin_ConfigU8(config, plugin_cfg::kReceiverMode);
  return g;
}
}  // namespace

void tmq_plugin_ParseSentence(const char* sentence, int length, TmqHcLocApi* loc, TmqPluginReceiver* receiver,
                              TmqHcBaseApi*, void* window, const uint8_t* config) {
  TmqPluginGps g = gps_of(loc, receiver, window, config);
  tmq_plugin_ParseSentenceWith(&g, sentence, length);
}

void tmq_plugin_OnSentence(const char* sentence, int length, TmqHcLocApi* loc, TmqPluginReceiver* receiver,
                           TmqHcBaseApi*, void* window, const uint8_t* config) {
  TmqPluginGps g = gps_of(loc, receiver, window, config);
  tmq_plugin_OnSentenceWith(&g, sentence, length);
}

void tmq_plugin_OnSentenceFiltered(const char* sentence, int length, TmqHcLocApi* loc, TmqPluginReceiver* receiver,
                                   TmqHcBaseApi*, void* window, const uint8_t* config) {
  TmqPluginGps g = gps_of(loc, receiver, window, config);
  tmq_plugin_OnSentenceFilteredWith(&g, sentence, length);
}

void tmq_plugin_QueuePosition(TmqPluginReceiver* receiver, const uint8_t* config, TmqHcLocApi* loc, void* window,
                              int copyFlag) {
  TmqPluginGps g = gps_of(loc, receiver, window, config);
  tmq_plugin_QueuePositionWith(&g, receiver, copyFlag);
}
