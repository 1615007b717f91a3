// Data of the traffic-information provider. Input: a link-pair count (u8), a
// route-link count (u8), an item count (u8), then the link pairs ({cell,
// link}, 8 bytes each), the route links ({cell u32, link i16, length i32}),
// the item records (96 bytes each) and the segment records (328 bytes each,
// as many as remain whole). The records are decoded alone at every short
// length, then handed to the module as a provider would: the data callback
// locates the segments on the route, and route following merges them,
// announces them and keeps the level ahead; without a route the segment bytes
// are told as road events.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guide/traffic/traffic_module.h"
#include "guide/traffic/traffic_records.h"
#include "util/byte_io.h"
#include "voice/voice_types.h"

namespace {

struct Input {
  std::vector<int32_t> pairs;
  std::vector<TmqTrafficRouteLink> route;
  std::vector<uint8_t> items;
  std::vector<uint8_t> segments;
};
Input g_in;
TmqTrafficFix g_fix;

struct Provider : TmqTrafficProvider {
  intptr_t registration[kTrafficRegistrationWords] = {};
};
Provider g_provider;

int32_t item_count() { return static_cast<int32_t>(g_in.items.size() / kTrafficItemBytes); }
int32_t segment_count() { return static_cast<int32_t>(g_in.segments.size() / kTrafficSegmentBytes); }

const TmqTrafficProviderOps kOps = [] {
  TmqTrafficProviderOps o{};
  o.getRegistration = [](TmqTrafficProvider*, intptr_t* r, void*) {
    std::memcpy(r, g_provider.registration, sizeof g_provider.registration);
    return 0;
  };
  o.setRegistration = [](TmqTrafficProvider*, const intptr_t* r, void*) {
    std::memcpy(g_provider.registration, r, sizeof g_provider.registration);
    return 0;
  };
  o.request = [](TmqTrafficProvider*, int, int, int, int) { return 0; };
  o.status = [](TmqTrafficProvider*, int, int32_t* out) {
    *out = 4;
    return 0;
  };
  o.begin = [](TmqTrafficProvider*, int) { return 0; };
  o.end = [](TmqTrafficProvider*, int) { return 0; };
  o.count = [](TmqTrafficProvider*, int, int) { return item_count(); };
  o.readItem = [](TmqTrafficProvider*, int, int32_t i, uint8_t* rec) {
    if (i < 0 || i >= item_count()) return -1;
    std::memcpy(rec, &g_in.items[static_cast<size_t>(i) * kTrafficItemBytes], kTrafficItemBytes);
    return 0;
  };
  o.segmentCount = [](TmqTrafficProvider*) { return segment_count(); };
  o.readSegment = [](TmqTrafficProvider*, int32_t i, uint8_t* rec) {
    if (i < 0 || i >= segment_count()) return -1;
    std::memcpy(rec, &g_in.segments[static_cast<size_t>(i) * kTrafficSegmentBytes], kTrafficSegmentBytes);
    return 0;
  };
  // Without a route the segment bytes serve as road-event records.
  o.reportPosition = [](TmqTrafficProvider*, const int32_t*) { return 0; };
  o.roadEventCount = [](TmqTrafficProvider*, void*) {
    return static_cast<int32_t>(g_in.segments.size() / kTrafficRoadEventBytes);
  };
  o.readRoadEvent = [](TmqTrafficProvider*, int32_t i, uint8_t* rec) {
    if (i < 0 || static_cast<size_t>(i) >= g_in.segments.size() / kTrafficRoadEventBytes) return -1;
    std::memcpy(rec, &g_in.segments[static_cast<size_t>(i) * kTrafficRoadEventBytes], kTrafficRoadEventBytes);
    return 0;
  };
  o.itemText = [](TmqTrafficProvider*, uint32_t id, char* buffer, int32_t size) {
    // An unterminated text as long as the buffer.
    std::memset(buffer, 'a' + static_cast<char>(id % 26), static_cast<size_t>(size));
    return 0;
  };
  return o;
}();

const char16_t* phrase_text(int32_t) { return u"p"; }
int gbk(const char* s, char16_t* out, int capacity) {
  int n = 0;
  for (; s[n] && n < capacity - 1; ++n) out[n] = static_cast<char16_t>(static_cast<uint8_t>(s[n]));
  out[n] = u'\0';
  return 1;
}

const TmqTrafficSeams kSeams = {
    [](TmqTrafficFix* out) { *out = g_fix; },
    [](std::vector<TmqTrafficRouteLink>* out) { *out = g_in.route; },
    [](int) { return 1; },
    [](const TmqPhraseCode*, int, int) { return 1; },
    phrase_text,
    gbk,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  ByteReader r(ByteSpan(data, size));
  const uint8_t pairs = r.u8(), routeLinks = r.u8(), items = r.u8();
  g_in = Input{};
  for (int i = 0; i < pairs && r.ok(); ++i) {
    g_in.pairs.push_back(r.i32());
    g_in.pairs.push_back(r.i32());
  }
  for (int i = 0; i < routeLinks && r.ok(); ++i) {
    TmqTrafficRouteLink l;
    l.cellId = r.u32();
    l.linkIndex = r.i16();
    l.length = r.i32();
    g_in.route.push_back(l);
  }
  if (!r.ok()) return 0;
  const size_t at = r.pos();
  const size_t itemBytes = std::min(size - at, static_cast<size_t>(items) * kTrafficItemBytes);
  g_in.items.assign(data + at, data + at + itemBytes);
  const size_t rest = size - at - itemBytes;
  g_in.segments.assign(data + at + itemBytes,
                       data + at + itemBytes + rest / kTrafficSegmentBytes * kTrafficSegmentBytes);

  // The decoders alone, on the bytes that follow at every short length.
  TmqTrafficItem item;
  TmqTrafficSegment seg;
  TmqTrafficRoadEvent event;
  for (size_t n = 0; n <= static_cast<size_t>(kTrafficRoadEventBytes) && at + n <= size; n += 37) {
    tmq_traffic_ReadItem(data + at, n, &item);
    tmq_traffic_ReadSegment(data + at, n, &seg);
    // A road event's text stays terminated inside its field.
    if (tmq_traffic_ReadRoadEvent(data + at, n, &event) && event.text[kTrafficRoadEventChars] != u'\0') std::abort();
  }

  tmq_hc_gd_SetTrafficSeams(&kSeams);
  g_provider = Provider{};
  g_provider.ops = &kOps;
  tmq_hc_gd_SetProvider(&g_provider);
  tmq_hc_gd_Init();
  tmq_hc_gd_RegisterProvider();
  const uint32_t word = 30u << kTsRefreshShift;
  tmq_hc_gd_SetStateWord(&word);
  g_fix = TmqTrafficFix{};
  g_fix.routePresent = true;
  g_fix.matchClass = 1;
  g_fix.speed = 50000;
  tmq_hc_gd_OnProviderData(g_in.segments.empty() ? nullptr : g_in.segments.data(), segment_count(), g_in.pairs.data(),
                           static_cast<int32_t>(g_in.pairs.size() / 2));
  for (int32_t travelled : {0, 900, 4000, 9500, 30000, 70000}) {
    tmq_hc_gd_FollowTraffic(travelled, 80000, travelled & 1);
    tmq_hc_gd_MaxTrafficLevelAhead(travelled);
    g_fix.travelled = travelled;
    TmqPhraseCode codes[4];
    int count = 4;
    tmq_hc_gd_RepeatTrafficPrompt(codes, &count);
  }
  tmq_hc_gd_GetTrafficCode();
  // Without a route, road reports on: the report, then the road events told.
  const uint32_t reports = 300u << kTsReportShift;
  tmq_hc_gd_SetStateWord(&reports);
  g_fix = TmqTrafficFix{};
  g_fix.matchClass = 1;
  g_fix.gpsUsable = true;
  g_fix.utcHhmmss = 120000;
  for (int step = 0; step < 5; ++step) tmq_hc_gd_FollowTraffic(0, 0, 0);
  tmq_hc_gd_Shutdown();
  tmq_hc_gd_SetTrafficSeams(nullptr);
  return 0;
}
