// Road events without a route: the vehicle's position and road reported to
// the provider when a report is due, and the road events the provider
// answers announced, each kind up to its limit per report.
#include <algorithm>
#include <iterator>
#include <string>

#include "guide/traffic/traffic_module.h"
#include "guide/traffic/traffic_text.h"
#include "platform/script.h"
#include "voice/voice_types.h"

namespace {

constexpr int kPromptKindTraffic = 13;
// Announcements per report: events of the first kind (notices) twice, of the
// second kind (events ahead, told with their distance) once. Their counts
// are bits 0-2 and 3-5 of the counters word.
constexpr int kKinds = 2;
constexpr int kKindLimit[kKinds] = {2, 1};
constexpr int kKindShift[kKinds] = {0, 3};
constexpr uint32_t kKindCountMask = 7;
constexpr uint32_t kKindCounts = 0x3F;
// An event this near (metres) is told without its distance.
constexpr int32_t kSpokenDistanceFrom = 10;

int kind_count(const TmqTrafficState* s, int k) { return static_cast<int>((s->counters >> kKindShift[k]) & kKindCountMask); }
void set_kind_count(TmqTrafficState* s, int k, int n) {
  s->counters = (s->counters & ~(kKindCountMask << kKindShift[k])) |
                ((static_cast<uint32_t>(n) & kKindCountMask) << kKindShift[k]);
}
bool all_told(const TmqTrafficState* s) {
  for (int k = 0; k < kKinds; ++k)
    if (kind_count(s, k) < kKindLimit[k]) return false;
  return true;
}

TmqRoadEventMark* find_mark(TmqTrafficState* s, uint32_t id) {
  for (int i = 0; i < s->roadMarkCount && i < kRoadEventMarks; ++i)
    if (s->roadMarks[i].id == id) return &s->roadMarks[i];
  return nullptr;
}
// A new mark in the ring; the oldest gives way when it is full. Marks never
// move, so the voice module may set a played flag while the prompt waits.
TmqRoadEventMark* add_mark(TmqTrafficState* s, uint32_t id) {
  if (s->roadMarkNext < 0 || s->roadMarkNext >= kRoadEventMarks) s->roadMarkNext = 0;
  TmqRoadEventMark* m = &s->roadMarks[s->roadMarkNext++];
  if (s->roadMarkCount < kRoadEventMarks) ++s->roadMarkCount;
  *m = TmqRoadEventMark{id, 0};
  return m;
}

void announce(TmqTrafficState* s, const TmqTrafficRoadEvent& e, int kind, TmqRoadEventMark* mark) {
  TrafficText out(s->promptText, kTrafficPromptChars);
  if (kind == 1) {
    if (e.distance > kSpokenDistanceFrom)
      out.ahead(e.distance);
    else
      out.phrase(kTrafficPhraseAhead);
  }
  out.put(e.text);
  const TmqPhraseCode codes[1] = {{TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(s->promptText)}};
  const TmqTrafficSeams& seams = tmq_hc_gd_TrafficSeams();
  if (seams.enqueueOwned != nullptr)
    seams.enqueueOwned(codes, 1, kPromptKindTraffic, &mark->played);
  else
    seams.enqueue(codes, 1, kPromptKindTraffic);
}

}  // namespace

int tmq_hc_gd_ReportRoad(TmqTrafficState* s, const TmqTrafficFix& fix) {
  TmqTrafficProvider* p = tmq_hc_gd_Provider();
  if (s == nullptr || p == nullptr) return kTrafficNoProvider;
  const TmqGuideTrafficSettings& t = s->settings;
  // On the road network the events of the near area are asked for, else those of the far one.
  const bool near = fix.matchClass == 1;
  const int32_t search = near ? t.nearSearch : t.farSearch;
  const int32_t record[7] = {fix.x,  fix.y, fix.speed < 1 ? -1 : fix.heading, search, near ? t.nearRadius : t.farRadius,
                             search, t.eventCount};
  const int r = p->ops->reportPosition(p, record);
  TmqRoadReport& report = s->roadReport;
  report.linkIndex = fix.linkIndex;
  report.cellId = fix.cellId;
  // The matched road's name is not among what positioning hands over: none is kept.
  std::fill(std::begin(report.reportedName), std::end(report.reportedName), u'\0');
  report.x = fix.x;
  report.y = fix.y;
  report.utcHhmmss = fix.utcHhmmss;
  report.repeatCount = 0;
  s->flags |= kTfCodePending;
  s->counters &= ~kKindCounts;
  if (plat::journal_active())
    plat::journal_event("road_report", "\"x\":" + std::to_string(fix.x) + ",\"y\":" + std::to_string(fix.y) +
                                           ",\"radius\":" + std::to_string(record[4]) + ",\"answer\":" +
                                           std::to_string(r));
  return r;
}

int tmq_hc_gd_RoadEvents() {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  TmqTrafficProvider* p = tmq_hc_gd_Provider();
  if (s == nullptr || p == nullptr) return kTrafficNoProvider;
  const uint32_t interval = tmq_traffic_ReportInterval(s);
  if (interval == 0) return kTrafficNoProvider;
  TmqTrafficFix fix;
  tmq_hc_gd_TrafficSeams().fix(&fix);
  if (!fix.gpsUsable) return 0;
  const TmqRoadSample now{fix.utcHhmmss, fix.x, fix.y, fix.matchClass, fix.cellId, fix.linkIndex, nullptr};
  if (tmq_hc_gd_CheckRoadNameChange(&s->roadReport, now, static_cast<int32_t>(interval)) == 0) {
    tmq_hc_gd_ReportRoad(s, fix);
    return 0;
  }
  if (!(s->flags & kTfCodePending)) return 0;
  const int32_t n = p->ops->roadEventCount(p, nullptr);
  if (n <= 0) {
    // Nothing to tell for this report: the provider is not asked again on
    // every fix (a slow or absent one would hold each fix up) but at the next report.
    s->flags &= ~kTfCodePending;
    return 1;
  }
  bool occurred[kKinds] = {};
  for (int32_t i = 0; i < n; ++i) {
    uint8_t record[kTrafficRoadEventBytes];
    TmqTrafficRoadEvent e;
    if (p->ops->readRoadEvent(p, i, record) != 0 || !tmq_traffic_ReadRoadEvent(record, sizeof record, &e)) continue;
    const int k = e.kind == 0 ? 0 : 1;
    occurred[k] = true;
    if (kind_count(s, k) >= kKindLimit[k]) continue;
    TmqRoadEventMark* m = find_mark(s, e.id);
    if (m == nullptr)
      m = add_mark(s, e.id);
    else if (m->played != 0)
      continue;  // told and heard
    announce(s, e, k, m);
    set_kind_count(s, k, kind_count(s, k) + 1);
    if (all_told(s)) s->flags &= ~kTfCodePending;
    return 0;
  }
  // Every event was seen: a kind none of them has is done.
  for (int k = 0; k < kKinds; ++k)
    if (!occurred[k]) set_kind_count(s, k, kKindLimit[k]);
  if (all_told(s)) s->flags &= ~kTfCodePending;
  return 0;
}
