// Traffic along the route: the provider's route items and traffic segments
// merged into one table by route distance, the traffic code of the route
// ahead, the next item due for an announcement and the announcement itself.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guide/traffic/traffic_module.h"
#include "guide/traffic/traffic_text.h"
#include "platform/script.h"
#include "tile/module.h"
#include "tile/route.h"
#include "voice/voice_types.h"

namespace {

constexpr int kPromptKindTraffic = 13;
constexpr int kPhraseRoadFrom = 326;
constexpr int kPhraseTo = 327;
constexpr int kPhraseDirection = 328;
constexpr int kPhraseSection = 329;
// Matches the widest limit in stage_at, so an entry beyond it would get stage 0 anyway. If that
// limit grows, this one has to grow with it.
constexpr int32_t kAnnounceHorizon = 60000;
constexpr int kStageReached = 4;
constexpr uint32_t kCountersBehindShift = 6;
constexpr uint32_t kCountersBehindMask = 0x1FFu << kCountersBehindShift;
constexpr int kCountersCodeShift = 15;
constexpr int kStatusNoCode = 6;
constexpr int kStatusClear = 2;
constexpr size_t kPhraseCapacity = 8;

TmqTrafficProvider* provider() { return tmq_hc_gd_Provider(); }

void set_code(TmqTrafficState* s, int code) {
  s->flags = (s->flags & ~kTfCodeMask) | (static_cast<uint32_t>(code & 0xF) << kTfCodeShift);
}
// n goes in unmasked and must lie in 0 to 511: the field is the top nine bits, so 512 would be
// shifted out of the word and read back as 0.
void set_entry_count(TmqTrafficState* s, int n) {
  s->flags = (s->flags & ~(0x1FFu << 23)) | (static_cast<uint32_t>(n) << 23);
}
void set_mark_count(TmqTrafficState* s, int n) {
  s->flags = (s->flags & ~(0x1FFu << 14)) | (static_cast<uint32_t>(n) << 14);
}

bool read_item(TmqTrafficProvider* p, TmqTrafficState* s, int32_t index, TmqTrafficItem* out) {
  return p->ops->readItem(p, 1, index, s->itemScratch) == 0 &&
         tmq_traffic_ReadItem(s->itemScratch, sizeof s->itemScratch, out);
}
// The slot keeps two raw records apart, so that looking ahead at the next segment in slot 1 leaves
// the one in slot 0 untouched.
bool read_segment(TmqTrafficProvider* p, TmqTrafficState* s, int32_t index, int slot, TmqTrafficSegment* out) {
  return p->ops->readSegment(p, index, s->segmentScratch[slot]) == 0 &&
         tmq_traffic_ReadSegment(s->segmentScratch[slot], sizeof s->segmentScratch[slot], out);
}

// Ranks traffic levels for the code of the route ahead: clear below every
// other level, 0 for nothing.
int rank(int level) { return level == 0 ? 0 : level == kTrafficCodeClear ? 1 : level + 1; }

bool has_text(const TmqTrafficSegment& g) { return g.textA[0] || g.textB[0] || g.textC[0] || g.textD[0]; }
bool same_texts(const TmqTrafficSegment& a, const TmqTrafficSegment& b) {
  return !std::strcmp(a.textA, b.textA) && !std::strcmp(a.textB, b.textB) && !std::strcmp(a.textC, b.textC) &&
         !std::strcmp(a.textD, b.textD);
}
bool passed_over(const TmqTrafficSegment& g) {
  const int level = tmq_traffic_SegLevel(g);
  return level == kTrafficCodeClear || level == 0;
}
// Saturates at the top: a start of 2000000000 with a length of 500000000 ends at 2147483647
// instead of wrapping to a negative end.
int32_t clamp_end(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); }

// A scripted run's journal: the traffic code of the route and its merged
// entries, each [start, end, level] (level 0 for an entry without a segment).
void journal_route_traffic(TmqTrafficProvider* p, TmqTrafficState* s) {
  if (!plat::journal_active()) return;
  std::string entries;
  for (int k = 0; k < tmq_traffic_EntryCount(s); ++k) {
    const TmqRouteTraffic& t = s->routeTraffic[k];
    TmqTrafficSegment g;
    const bool seg = (t.flags & kRtHasSegment) &&
                     read_segment(p, s, static_cast<int32_t>((t.flags >> kRtSegmentShift) & 0x3FFF), 1, &g);
    entries += (k ? ",[" : "[") + std::to_string(t.start) + "," + std::to_string(t.end) + "," +
               std::to_string(seg ? tmq_traffic_SegLevel(g) : 0) + "]";
  }
  plat::journal_event("route_traffic",
                      "\"code\":" + std::to_string(tmq_traffic_Code(s)) + ",\"entries\":[" + entries + "]");
}

// The display kind of the route line along a segment of a traffic level, -1
// for a level the route is drawn plainly along.
int route_line_kind(int level) {
  switch (level) {
    case kTrafficCodeSlow:
      return kRouteLineSlow;
    case kTrafficCodeCongested:
    case kTrafficCodeSevere:
      return kRouteLineCongested;
    case kTrafficCodeClosed:
      return kRouteLineClosed;
    default:
      return -1;
  }
}

// The merged entries with a slow, congested or closed segment go to the map,
// which draws the route line along them in their level's style.
void draw_route_traffic(TmqTrafficProvider* p, TmqTrafficState* s) {
  std::vector<TmqRouteStretch> stretches;
  for (int k = 0; k < tmq_traffic_EntryCount(s); ++k) {
    const TmqRouteTraffic& t = s->routeTraffic[k];
    TmqTrafficSegment g;
    if (!(t.flags & kRtHasSegment) || t.end <= t.start ||
        !read_segment(p, s, static_cast<int32_t>((t.flags >> kRtSegmentShift) & 0x3FFF), 1, &g))
      continue;
    const int kind = route_line_kind(tmq_traffic_SegLevel(g));
    if (kind >= 0) stretches.push_back(TmqRouteStretch{t.start, t.end, static_cast<uint32_t>(kind)});
  }
  tmq_hc_map_SetRouteTraffic(stretches.data(), static_cast<int32_t>(stretches.size()));
}

}  // namespace

// A two-way merge: next_item and next_segment each hold the head of one provider list, and a round
// of the loop writes one entry and advances the heads it used. Only heads are compared, so the
// table is in route order only as far as both lists are. Provider access isn't opened here;
// tmq_hc_gd_FollowTraffic makes the call between begin and end.
int tmq_hc_gd_MergeRouteTraffic(TmqTrafficState* s) {
  if (s->flags & kTfMerged) return 0;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    if (!(s->flags & kTfDataArrived)) return kTrafficNoNewData;
  }
  s->flags |= kTfMerged;
  TmqTrafficProvider* p = provider();
  if (p == nullptr) return kTrafficNoProvider;
  // An entry holds item and segment indices of 14 bits each.
  const int32_t n = std::clamp<int32_t>(p->ops->count(p, 1, 0), 0, kRtItemIndexMask + 1);
  const int32_t m = std::clamp<int32_t>(p->ops->segmentCount(p), 0, kRtItemIndexMask + 1);
  int32_t i = 0, j = 0;
  int best = 0;  // highest level read
  bool tookItem = false, readAny = false;
  bool haveItem = false, haveSeg = false;
  int32_t itemIndex = 0, segIndex = 0;
  TmqTrafficItem item;
  int32_t d = 0, c = 0, e = 0, segEnd = 0;
  int count = 0;
  // Moves to the next readable item with its route flag set. The index advances before the read,
  // so a record that fails is passed rather than tried again.
  auto next_item = [&] {
    haveItem = false;
    while (i < n) {
      const int32_t at = i++;
      if (!read_item(p, s, at, &item)) continue;
      readAny = true;
      if (!item.routeFlag) continue;
      haveItem = true;
      tookItem = true;
      itemIndex = at;
      d = item.start;
      c = clamp_end(static_cast<int64_t>(item.start) + std::max(item.length, 0));
      return;
    }
  };
  auto raise = [&](const TmqTrafficSegment& g) {
    readAny = true;
    if (rank(tmq_traffic_SegLevel(g)) > rank(best)) best = tmq_traffic_SegLevel(g);
  };
  // Moves to the next segment worth an entry and gathers those that continue the same road. e
  // stays at the first start, segEnd grows to the furthest end, and segIndex names the segment to
  // describe. With a road at 1000 of length 500, a clear segment, then the same road at 2000 of
  // length 300, the entry runs from 1000 to 2300.
  auto next_segment = [&] {
    haveSeg = false;
    TmqTrafficSegment g, h;
    while (j < m) {
      const int32_t at = j++;
      if (!read_segment(p, s, at, 0, &g)) continue;
      // Segments off the route sort last: none after them is on it, and
      // none of them says anything of the route ahead.
      if (g.routeDistance == kTrafficOffRoute) {
        j = m;
        return;
      }
      // Comes before the test below because a clear segment, though it gets no entry, still shows
      // that data was read and so keeps the status query at the end out of play.
      raise(g);
      if (passed_over(g)) continue;
      haveSeg = true;
      segIndex = at;
      e = g.routeDistance;
      segEnd = clamp_end(static_cast<int64_t>(e) + tmq_traffic_SegLength(g));
      // Two segments without texts would compare equal, so going on from here would join unrelated
      // ones.
      if (!has_text(g)) return;
      // Following segments of the same road join it; the worst of them is
      // the one described.
      TmqTrafficSegment described = g;
      while (j < m) {
        if (!read_segment(p, s, j, 1, &h)) {
          ++j;
          continue;
        }
        // j stays on this segment, here and at the break for another road, so the next call meets
        // it in the outer loop.
        if (h.routeDistance == kTrafficOffRoute) break;
        if (passed_over(h)) {
          raise(h);
          ++j;
          continue;
        }
        if (!same_texts(g, h)) break;
        raise(h);
        segEnd = std::max(segEnd, clamp_end(static_cast<int64_t>(h.routeDistance) + tmq_traffic_SegLength(h)));
        if (tmq_traffic_SegSeverity(h) > tmq_traffic_SegSeverity(described) ||
            tmq_traffic_SegLevel(h) > tmq_traffic_SegLevel(described)) {
          described = h;
          segIndex = j;
        }
        ++j;
      }
      return;
    }
  };
  next_item();
  next_segment();
  while ((haveItem || haveSeg) && count < kRouteTrafficEntries) {
    TmqRouteTraffic& t = s->routeTraffic[count];
    t = TmqRouteTraffic{};
    const uint32_t segBits = (static_cast<uint32_t>(segIndex) << kRtSegmentShift) | kRtHasSegment;
    const uint32_t itemBits = (static_cast<uint32_t>(itemIndex) & kRtItemIndexMask) | kRtHasItem;
    const uint32_t itemFlag = haveItem && item.flagByte ? kRtItemFlag : 0;
    bool takeItem = false, takeSeg = false;
    if (!haveItem) {
      t.flags = segBits;
      t.start = e;
      t.end = segEnd;
      takeSeg = true;
    } else if (!haveSeg) {
      t.flags = itemBits;
      t.start = d;
      t.end = c;
      takeItem = true;
    } else if (e >= d) {
      // The item starts first or at the same distance. Take an item from 1000 to 3000 and a
      // segment from 1500 to 2500: with flagByte set they share one entry from 1000 to 3000,
      // otherwise the item gets that entry alone and the segment waits for the next round.
      t.start = d;
      t.end = c;
      takeItem = true;
      if (e >= c || !item.flagByte) {
        t.flags = itemBits;
      } else {
        t.flags = itemBits | segBits | kRtItemFlag;
        takeSeg = true;
      }
    } else if (d >= segEnd) {
      t.flags = segBits | kRtItemFlag;
      t.start = e;
      t.end = segEnd;
      takeSeg = true;
    } else {
      // The segment starts first and reaches into the item. A segment from 500 to 1500 and an item
      // from 1000 to 3000 give 500 to 3000 with flagByte set, 500 to 1500 without.
      t.flags = segBits | itemBits | itemFlag;
      t.start = e;
      t.end = item.flagByte ? c : segEnd;
      takeItem = takeSeg = true;
    }
    // Has to come before next_item, which overwrites the item these are copied from.
    if (t.flags & kRtHasItem) {
      t.x = item.x;
      t.y = item.y;
    }
    ++count;
    if (takeItem) next_item();
    if (takeSeg) next_segment();
  }
  set_entry_count(s, count);
  int code = best;
  if (code == kTrafficCodeClear || code == 0) code = tookItem ? kTrafficCodeIncident : kTrafficCodeClear;
  // Not one record could be read, so the provider's own status decides; a failed query and an
  // unlisted answer both count as no data.
  if (!readAny) {
    int32_t answer = 0;
    if (p->ops->status(p, 1, &answer) != 0)
      code = kTrafficCodeNoData;
    else if (answer == kStatusNoCode)
      code = kTrafficCodeNone;
    else if (answer == kStatusClear)
      code = kTrafficCodeClear;
    else
      code = kTrafficCodeNoData;
  }
  set_code(s, code);
  journal_route_traffic(p, s);
  draw_route_traffic(p, s);
  // The saved code is only compared here. A difference raises the pending bit, on which
  // tmq_hc_gd_FollowTraffic asks for the code's phrases.
  const int saved = static_cast<int>((s->counters >> kCountersCodeShift) & 0xF);
  if (code != saved && !(s->flags & kTfCodePending)) s->flags |= kTfCodePending;
  return 0;
}

// Works out the code anew from the entries still ahead, but only when the number of entries left
// behind has changed. A return of 0 means no new result, not a clear road, which has its own code.
int tmq_hc_gd_MaxTrafficLevelAhead(int32_t travelled) {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  TmqTrafficProvider* p = provider();
  if (s == nullptr || p == nullptr || tmq_traffic_RefreshInterval(s) == 0) return 0;
  TmqTrafficFix fix;
  tmq_hc_gd_TrafficSeams().fix(&fix);
  const int n = tmq_traffic_EntryCount(s);
  if (fix.matchClass != 1 || !(s->flags & kTfMerged) || n == 0) return 0;
  int behind = 0;
  while (behind < n && s->routeTraffic[behind].end < travelled) ++behind;
  const int stored = static_cast<int>((s->counters & kCountersBehindMask) >> kCountersBehindShift);
  // With 2 stored and 2 behind nothing is read; with 3 behind the rest is rated again. Until the
  // first entry is passed, the code stays as it was.
  if (behind == 0 || behind == stored) return 0;
  s->counters = (s->counters & ~kCountersBehindMask) | (static_cast<uint32_t>(behind) << kCountersBehindShift);
  int result = 0;
  bool sawItem = false;
  p->ops->begin(p, 1);
  for (int k = behind; k < n; ++k) {
    const TmqRouteTraffic& t = s->routeTraffic[k];
    if (!(t.flags & kRtHasSegment)) {
      sawItem = true;
      continue;
    }
    TmqTrafficSegment g;
    if (!read_segment(p, s, static_cast<int32_t>((t.flags >> kRtSegmentShift) & 0x3FFF), 0, &g)) continue;
    const int f = tmq_traffic_SegLevel(g);
    if (f != kTrafficCodeClear) {
      // Clear gives way to a higher or lower number alike, as in rank; between other levels the
      // higher number wins.
      if (result < f || result == kTrafficCodeClear) result = f;
    } else if (result == 0) {
      result = f;
    }
  }
  p->ops->end(p, 1);
  if (result == 0) result = sawItem ? kTrafficCodeIncident : kTrafficCodeClear;
  if (result != tmq_traffic_Code(s)) {
    set_code(s, result);
    s->flags |= kTfCodePending;
  }
  return result;
}

namespace {

int mark_kind(uint32_t flags) { return static_cast<int>((flags >> 4) & 0xF); }

// Marks hold no table index, so an entry is recognised by its place: kind 0 by the exact point,
// other kinds by overlapping distance ranges. Touching ends count, so a mark from 1000 to 2000
// matches an entry from 2000 to 2500.
TmqTrafficMark* find_mark(TmqTrafficState* s, int kind, const TmqRouteTraffic& t) {
  const int n = tmq_traffic_MarkCount(s);
  for (int k = 0; k < n; ++k) {
    TmqTrafficMark& m = s->marks[k];
    if (mark_kind(m.flags) != kind) continue;
    if (kind == 0 ? (m.x == t.x && m.y == t.y) : (m.start <= t.end && t.start <= m.end)) return &m;
  }
  return nullptr;
}

// The stage grows from 1 to 3 as the entry comes nearer, 0 is too far, and the limits are
// inclusive. At 1500 ahead, kinds 0 and 3 are at stage 3 and the others at 2; at 20000 they are at
// 1 and 0.
int stage_at(int kind, int32_t ahead) {
  const bool far = kind == 0 || kind == 3;
  const int32_t first = far ? 2000 : 1000, second = far ? 10000 : 5000, third = far ? 60000 : 10000;
  return ahead <= first ? 3 : ahead <= second ? 2 : ahead <= third ? 1 : 0;
}

// The next entry due for an announcement: its index, -1 when none. Sets the
// nothing-left bit when the whole table was walked.
int next_item_due(TmqTrafficState* s, TmqTrafficProvider* p, int32_t travelled, TmqTrafficItem* itemOut,
                  TmqTrafficSegment* segOut, int* kindOut) {
  const int n = tmq_traffic_EntryCount(s);
  int k = 0;
  for (; k < n; ++k) {
    const TmqRouteTraffic& t = s->routeTraffic[k];
    // Stops without setting the nothing-left bit, since this entry can still come due. The sum is
    // taken in 64 bits so that it can't overflow.
    if (static_cast<int64_t>(t.start) > static_cast<int64_t>(travelled) + kAnnounceHorizon) return -1;
    TmqTrafficItem item;
    TmqTrafficSegment seg;
    const bool hasItem = t.flags & kRtHasItem, hasSeg = t.flags & kRtHasSegment;
    if (hasItem && !read_item(p, s, static_cast<int32_t>(t.flags & kRtItemIndexMask), &item)) continue;
    if (hasSeg && !read_segment(p, s, static_cast<int32_t>((t.flags >> kRtSegmentShift) & 0x3FFF), 0, &seg)) continue;
    const int kind = static_cast<int>(hasItem ? item.kind & 0xF : tmq_traffic_SegKind(seg));
    // The start is reached. Stage 4 lies above those of stage_at and lets tmq_hc_gd_FollowTraffic
    // drop the mark. While the vehicle is still inside the entry, those after it are held back.
    if (t.start <= travelled) {
      if (TmqTrafficMark* m = find_mark(s, kind, t)) m->flags = (m->flags & ~0xFu) | kStageReached;
      if (t.end > travelled) return -1;
      continue;
    }
    const int stage = stage_at(kind, t.start - travelled);
    if (stage == 0) return -1;
    TmqTrafficMark* m = find_mark(s, kind, t);
    // Already taken at this stage or a nearer one. Stopping here makes later entries wait until
    // this one is passed. An entry of kind 0 first met 8000 ahead is taken at stage 2, then again
    // from 2000 on at stage 3.
    if (m != nullptr && static_cast<int>(m->flags & 0xF) >= stage) return -1;
    if (m != nullptr) {
      m->flags = (m->flags & ~0xFu) | static_cast<uint32_t>(stage);
    } else {
      int count = tmq_traffic_MarkCount(s);
      if (count == kTrafficMarks) {
        std::memmove(s->marks, s->marks + 1, sizeof(TmqTrafficMark) * (kTrafficMarks - 1));
        --count;
      }
      s->marks[count] = {t.start, t.end, t.x, t.y, static_cast<uint32_t>(stage) | (static_cast<uint32_t>(kind) << 4)};
      set_mark_count(s, count + 1);
    }
    if (hasItem) {
      s->providerText[0] = '\0';
      p->ops->itemText(p, item.id, s->providerText, kTrafficProviderTextBytes);
      s->providerText[kTrafficProviderTextBytes - 1] = '\0';
      *itemOut = item;
    }
    if (hasSeg) *segOut = seg;
    *kindOut = kind;
    return k;
  }
  s->flags |= kTfNothingLeft;
  return -1;
}

// The kind and form choose how the texts are joined. Kind 1 with all four gives A, D, comma, B,
// the to phrase, C, comma; kind 0 of form 1 also frames D and puts the section phrase after C.
// Because of the closing comma the caller adds a level phrase directly.
void describe_segment(TrafficText& out, const TmqTrafficSegment& g, int kind) {
  // Text D and a comma; framed as "from D towards" in the long forms.
  auto text_d = [&](bool framed) {
    if (!g.textD[0]) return;
    if (framed) out.phrase(kPhraseRoadFrom);
    out.gbk(g.textD);
    if (framed) out.phrase(kPhraseDirection);
    out.comma();
  };
  out.gbk(g.textA);
  if (kind != 0 && kind != 3) {
    text_d(false);
    out.gbk(g.textB);
    if (g.textC[0]) {
      out.phrase(kPhraseTo);
      out.gbk(g.textC);
    }
  } else if (g.form == 1 || g.form == 2 || g.form == 7) {
    text_d(true);
    out.gbk(g.textB);
    if (g.textC[0]) {
      out.phrase(kPhraseTo);
      out.gbk(g.textC);
      out.phrase(kPhraseSection);
    }
  } else {
    text_d(g.textC[0] != '\0');
    out.gbk(g.textB);
    out.gbk(g.textC);
  }
  out.comma();
}

// The phrase of a segment's traffic level, 0 for none: the same phrases the
// traffic code of the route ahead is spoken with.
int32_t level_phrase(int level) {
  switch (level) {
    case kTrafficCodeSlow:
      return 330;
    case kTrafficCodeCongested:
      return 331;
    case kTrafficCodeClosed:
      return 332;
    case kTrafficCodeSevere:
      return 340;
    default:
      return 0;
  }
}

int queue(const TmqPhraseCode* codes, int count) {
  return count > 0 ? tmq_hc_gd_TrafficSeams().enqueue(codes, count, kPromptKindTraffic) : 0;
}

}  // namespace

// Merges new data, picks the due entry and queues the pending code's phrases ahead of that entry's
// text. The entry's records are read only between begin and end, so item, seg and providerText
// have to carry what the text needs.
int tmq_hc_gd_FollowTraffic(int32_t travelled, int32_t total, int once) {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  TmqTrafficProvider* p = provider();
  if (s == nullptr || p == nullptr) return kTrafficNoProvider;
  const TmqTrafficSeams& seams = tmq_hc_gd_TrafficSeams();
  // Tested before an entry is picked, because next_item_due records the stage at once and a prompt
  // that can't play would use it up.
  if (!seams.canPlay(kPromptKindTraffic)) return 0;
  TmqTrafficFix fix;
  seams.fix(&fix);
  // Without a route the provider's road events are announced instead.
  if (!fix.routePresent) return tmq_hc_gd_RoadEvents();
  if (fix.runMode == 2 && fix.speed < 1) return 0;
  if (fix.runMode == 0 && fix.speed < 5000 && travelled > 0) return 0;
  if (tmq_traffic_RefreshInterval(s) == 0) return kTrafficNoProvider;
  TmqTrafficItem item;
  TmqTrafficSegment seg;
  int kind = 0, due = -1;
  p->ops->begin(p, 1);
  tmq_hc_gd_MergeRouteTraffic(s);
  if (tmq_traffic_EntryCount(s) > 0 && fix.matchClass == 1) due = next_item_due(s, p, travelled, &item, &seg, &kind);
  p->ops->end(p, 1);
  TmqPhraseCode codes[kPhraseCapacity + 1] = {};
  // Off the road network nothing is queued, so the pending code prompt is
  // kept for a later fix rather than built and dropped.
  if (fix.matchClass != 1) return 0;
  int count = 0;
  if (s->flags & kTfCodePending) count = tmq_hc_gd_TrafficPhrases(codes, static_cast<int>(kPhraseCapacity));
  if (due < 0) {
    // Asks for new data once the table is used up and more than 1000 of the route is left. The bit
    // is set only if the request returns 0, so a failed one can be tried again on a later call.
    if ((s->flags & kTfNothingLeft) && !(s->flags & kTfRefreshRequested) &&
        static_cast<int64_t>(travelled) + 1000 < total && tmq_hc_gd_RequestTraffic(s, 0) == 0)
      s->flags |= kTfRefreshRequested;
    queue(codes, count);
    return 0;
  }
  // With once set, the guard holds back further entries after the first; a call without once that
  // gets past this line clears it.
  if (once && (s->flags & kTfGuard)) return 0;
  s->flags = once ? (s->flags | kTfGuard) : (s->flags & ~kTfGuard);
  s->flags &= ~kTfRefreshRequested;
  // Marks of items reached or left behind are dropped.
  int kept = 0;
  // Compacts in place: kept can't run ahead of k, so no mark is overwritten before it is looked
  // at. The new count is stored after the loop, whose bound reads the old one.
  for (int k = 0; k < tmq_traffic_MarkCount(s); ++k) {
    const TmqTrafficMark& m = s->marks[k];
    if ((m.flags & 0xF) == kStageReached || m.end < travelled) continue;
    s->marks[kept++] = m;
  }
  set_mark_count(s, kept);
  const TmqRouteTraffic& t = s->routeTraffic[due];
  TrafficText out(s->promptText, kTrafficPromptChars);
  out.ahead(t.start - travelled);
  // Remembers where the distance text ends, so that the stored tail holds the announcement without
  // a distance that changes as the vehicle moves.
  char16_t* tail = out.at;
  if (t.flags & kRtHasItem) {
    out.gbk(s->providerText);
    if ((t.flags & kRtHasSegment) && !(t.flags & kRtItemFlag)) {
      if (const int32_t ph = level_phrase(tmq_traffic_SegLevel(seg))) {
        out.comma();
        out.phrase(ph);
      }
    }
  } else {
    describe_segment(out, seg, kind);
    if (const int32_t ph = level_phrase(tmq_traffic_SegLevel(seg))) out.phrase(ph);
  }
  std::u16string rest(tail);
  std::memset(s->announcementTail, 0, sizeof s->announcementTail);
  std::copy(rest.begin(), rest.end(), s->announcementTail);
  s->announcedDistance = t.start;
  // The code carries only an address, so the text lives in the module state rather than on the
  // stack. With eight phrases in front, this takes the ninth place of the array.
  codes[count++] = {TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(s->promptText)};
  queue(codes, count);
  return 0;
}
