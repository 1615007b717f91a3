/*
 * Reads camera records from a file divided into grid cells and turns the fixes of a moving vehicle
 * into one camera notice at a time. On a fix, tmq_voice_UpdateTableCameras first has
 * tmq_voice_LoadCamerasAround refresh the record buffer and narrow it to candidates, then chooses
 * among them, holds the choice steady against the previous fix and asks for phrases when the
 * camera point is new. These steps share one TmqCameraTableState, so they must run in that order
 * and on the same state. A null file in the state means the table is closed, and loading, choosing
 * and drawing then stop at once. Drawing reads the same buffer and changes nothing in it.
 */
#include "voice/camera/camera_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dal/base.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "voice/camera/camera_notices.h"

namespace cf = camera_file;

namespace {

constexpr int32_t kCandidateNear = 600;      // metres from the camera or its approach start
constexpr int32_t kApproachReach = 1500;     // map units around the approach segment's box
constexpr int32_t kApproachWidening = 1100;  // map units across the approach segment
// Five candidates or fewer are kept as they are; from six on, only those whose approach rectangle
// holds the vehicle stay.
constexpr int32_t kCandidatesBeforeNarrowing = 6;
constexpr int32_t kSamePlace = 100;        // metres: two cameras at one place
constexpr int32_t kShownHold = 30;         // metres the shown distance may lag
constexpr int32_t kRouteReach = 2000;      // metres of route searched for candidates
constexpr int32_t kHeadingTolerance = 35;  // degrees
constexpr int32_t kLookAheadSeconds = 20;

int32_t metres(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return tmq_geo_MapDistanceInt(x1, y1, x2, y2); }

bool in_grid(int32_t x, int32_t y) {
  return x >= cf::kGridMinX && x <= cf::kGridMaxX && y >= cf::kGridMinY && y <= cf::kGridMaxY;
}

// A short read counts as a failure, so callers never decode a partly filled buffer.
bool read_at(TmqFile* f, int64_t offset, uint8_t* out, int64_t size) {
  return f != nullptr && offset >= 0 && tmq_file_read_at(f, offset, out, size) == size;
}

// The bytes are XORed with the one-byte key in a local copy first, so the raw buffer stays
// unchanged and the fields are read from decoded bytes only.
TmqCameraRecord decode_record(const uint8_t* raw, uint8_t key) {
  uint8_t b[cf::grid_record::kSize];
  for (std::size_t i = 0; i < sizeof b; ++i) b[i] = static_cast<uint8_t>(raw[i] ^ key);
  const ByteSpan s(b, sizeof b);
  TmqCameraRecord r;
  r.id = s.u32(cf::grid_record::kId);
  r.second = s.i32(cf::grid_record::kSecondWord);
  r.heading1 = s.i16(cf::grid_record::kFirstHeading);
  r.heading2 = s.i16(cf::grid_record::kSecondHeading);
  // The two limits share a word: the general limit in the low 24 bits, the truck limit in the top
  // byte. Limits of 80 and 60 give 0x3C000050. The mask keeps the fourth byte of the stored limit
  // out of the truck limit's place.
  const uint32_t limit = s.u32(cf::grid_record::kLimit) & 0xFFFFFFu;
  r.limitWord = limit | (static_cast<uint32_t>(s.u8(cf::grid_record::kTruckLimit)) << 24);
  r.kind = s.i32(cf::grid_record::kKind);
  r.approachX = s.i32(cf::grid_record::kApproachX);
  r.approachY = s.i32(cf::grid_record::kApproachY);
  r.cameraX = s.i32(cf::grid_record::kCameraX);
  r.cameraY = s.i32(cf::grid_record::kCameraY);
  return r;
}

// The bounding box of a camera's approach segment.
struct Box {
  int32_t x0, y0, x1, y1;
  bool holds(int32_t x, int32_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Orders the corners, because Box::holds needs the smaller value first and an approach may run in
// either direction.
Box span(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

Box approach_box(const TmqCameraRecord& r) { return span(r.approachX, r.approachY, r.cameraX, r.cameraY); }

// Works in 64 bits and stops at the int32 ends, so a box near the edge of the number range grows
// up to it instead of wrapping round.
Box grown(Box b, int32_t margin) {
  const auto sub = [](int32_t v, int32_t m) {
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, int64_t{v} - m));
  };
  const auto add = [](int32_t v, int32_t m) {
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{v} + m));
  };
  return {sub(b.x0, margin), sub(b.y0, margin), add(b.x1, margin), add(b.y1, margin)};
}

// The second heading counts only while a route is present and the file's selector is not 1;
// otherwise the first one does.
int32_t record_heading(const TmqCameraTableState& s, const TmqCameraRecord& r, bool route) {
  return route && s.headingSelector != 1 ? r.heading2 : r.heading1;
}

TmqCameraNotice notice_of(const TmqCameraRecord& r) {
  TmqCameraNotice n;
  n.kind = r.kind;
  n.limit = r.limit();
  n.truckLimit = r.truckLimit();
  n.heading = r.heading1;
  n.x = r.cameraX, n.y = r.cameraY;
  n.approachX = r.approachX, n.approachY = r.approachY;
  n.cameraX = r.cameraX, n.cameraY = r.cameraY;
  return n;
}

// Asked only for the first choice in tmq_voice_UpdateTableCameras; the pass over the other
// candidates relies on the kind filter alone.
bool announced_kind(int32_t kind) { return (kind >= 1 && kind <= 8) || kind == 10; }

// Metres driven in the look-ahead time at the current speed (knots x 3600).
double look_ahead_metres(int32_t gpsSpeed) { return gpsSpeed * 0.0005144444 * 0.2777778 * kLookAheadSeconds; }

// Takes records in buffer order, so the vehicle's own cell comes first when the limit of 49 cuts
// the list. A record needs a matching heading and the vehicle under 600 metres from its camera or
// its approach start; near the camera it must also lie in the widened box of the segment.
void select_candidates(TmqCameraTableState* s, const TmqCameraFix& fix) {
  s->candidateCount = 0;
  for (int32_t i = 0; i < s->loadedCount && s->candidateCount < kCameraCandidateLimit; ++i) {
    const TmqCameraRecord& r = s->records[i];
    if (!tmq_voice_CameraHeadingMatches(*s, r, fix)) continue;
    const bool nearCamera = metres(fix.x, fix.y, r.cameraX, r.cameraY) < kCandidateNear &&
                            grown(approach_box(r), kApproachReach).holds(fix.x, fix.y);
    const bool nearApproach = metres(fix.x, fix.y, r.approachX, r.approachY) < kCandidateNear;
    if (!nearCamera && !nearApproach) continue;
    s->candidates[s->candidateCount] = r;
    // In a candidate this word is the on-route mark. It is cleared because a stored value of 1
    // would otherwise pass for a mark.
    s->candidates[s->candidateCount].second = 0;
    ++s->candidateCount;
  }
  if (s->candidateCount < kCandidatesBeforeNarrowing) return;
  int32_t kept = 0;
  // Compacts in place: the write index never runs ahead of the read index, so no candidate is
  // overwritten before it is tested.
  for (int32_t i = 0; i < s->candidateCount; ++i)
    if (tmq_voice_InCameraApproach(s->candidates[i], fix.x, fix.y)) s->candidates[kept++] = s->candidates[i];
  s->candidateCount = kept;
}

// Loads one cell into the buffer; false when its read failed.
bool load_cell(TmqCameraTableState* s, int32_t x, int32_t y, int32_t& count) {
  const int32_t n = tmq_voice_LoadCameraCell(s, x, y);
  count = std::max(n, 0);
  if (n < 0) {
    // Counts failures in a row. A load that returns 0 or more ends the run, including one for an
    // empty cell or a point outside the grid.
    ++s->readFailures;
    return false;
  }
  s->readFailures = 0;
  return true;
}

}  // namespace

TmqCameraTableState* tmq_voice_GetCameraTable() {
  TmqNoticeSources* src = tmq_voice_GetNoticeSources();
  return src != nullptr ? src->cameraTable : nullptr;
}

// The old file handle and data root are read before the state is cleared, so the memory must
// already hold meaningful values for both. A file handed in with a header belongs to the state
// from here on and is closed through it. On the 201 and 203 results the state's file stays null.
int tmq_voice_InitCameraTable(TmqCameraTableState* state, TmqNoticeSources* sources, TmqFile* file,
                              const uint8_t* header) {
  if (state == nullptr) return kCameraNoState;
  // Clearing the state would lose the data root, which reopening needs for its path, so it is
  // carried across in a local copy.
  char root[sizeof state->dataRoot];
  std::memcpy(root, state->dataRoot, sizeof root);
  // An older file is closed before its handle is wiped, but not when the caller passes that same
  // handle in again.
  if (state->file != nullptr && state->file != file) tmq_file_close(state->file);
  new (state) TmqCameraTableState{};
  std::memcpy(state->dataRoot, root, sizeof root);
  state->sources = sources;
  state->toleranceMode = 1;
  if (header != nullptr) {
    state->file = file;
    std::memcpy(state->header, header, cf::kHeaderSize);
  } else {
    const std::string path = std::string(state->dataRoot) + "\\" + cf::kFileName;
    TmqFile* f = tmq_file_open(path.c_str(), "rb");
    if (f == nullptr) return kCameraFileNotOpened;
    if (!read_at(f, 0, state->header, cf::kHeaderSize)) {
      tmq_file_close(f);
      return kCameraFileNotOpened;
    }
    if (tmq_voice_CameraFormOf(state->header, cf::kHeaderSize) != TmqCameraForm::kGrid) {
      tmq_file_close(f);
      return kCameraNotGridForm;
    }
    state->file = f;
  }
  state->headingSelector = ByteSpan(state->header, cf::kHeaderSize).i32(cf::grid_header::kHeadingSelector);
  return 0;
}

// Forgets what was chosen and announced, so the same camera can be spoken again. The file, the
// loaded cells and the candidates stay, and no reload follows from it.
void tmq_voice_ResetCameraTable(TmqCameraTableState* state) {
  if (state == nullptr) return;
  state->lastAnnouncedX = state->lastAnnouncedY = 0;
  state->lastAnnouncedId = 0xFFFFFFFFu;
  state->current = {};
  state->previous = {};
}

// Setting the handle to null makes a second call harmless and is what the other functions test.
// The records stay in the buffer.
void tmq_voice_CloseCameraFile(TmqCameraTableState* state) {
  if (state == nullptr || state->file == nullptr) return;
  tmq_file_close(state->file);
  state->file = nullptr;
}

int32_t tmq_voice_LoadCameraCell(TmqCameraTableState* s, int32_t x, int32_t y) {
  if (s == nullptr || s->file == nullptr || !in_grid(x, y)) return 0;
  // The grid check above guarantees that these differences are not negative, so the divisions give
  // valid indices counted from the grid's lower corner.
  const int32_t column = (x - cf::kGridMinX) / cf::kCellWidth;
  const int32_t row = (y - cf::kGridMinY) / cf::kCellHeight;
  std::vector<uint8_t> index(cf::kRowIndexSize);
  // The row indexes follow the header one after another. A whole row is read, though only this
  // column's entry is used; an entry of 0 marks a cell without cameras.
  if (!read_at(s->file, static_cast<int64_t>(cf::kHeaderSize) + int64_t{row} * cf::kRowIndexSize, index.data(),
               cf::kRowIndexSize))
    return -1;
  const uint32_t blockAt = ByteSpan(index.data(), index.size()).u32(static_cast<int64_t>(column) * cf::kRowEntrySize);
  if (blockAt == 0) return 0;
  uint8_t block[cf::grid_cell::kSize];
  if (!read_at(s->file, blockAt, block, sizeof block)) return -1;
  const ByteSpan b(block, sizeof block);
  const uint32_t recordsAt = b.u32(cf::grid_cell::kRecordsOffset);
  const uint32_t stated = b.u32(cf::grid_cell::kRecordCount);
  // A count beyond the room left is cut to the room, before anything is read.
  const int32_t room = kCameraBufferRecords - s->fill;
  // The room is raised to at least 0 before the unsigned comparison, since a negative value would
  // turn into a huge one. With 9990 records held and 25 stated, 10 are read.
  const int32_t count = static_cast<int32_t>(std::min<uint32_t>(stated, static_cast<uint32_t>(std::max(room, 0))));
  if (count == 0) return 0;
  std::vector<uint8_t> raw;
  try {
    raw.resize(static_cast<std::size_t>(count) * cf::grid_record::kSize);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The fill position has not moved yet, so a failed read leaves no half-loaded records behind.
  if (!read_at(s->file, recordsAt, raw.data(), static_cast<int64_t>(raw.size()))) return 0;
  const uint8_t key = static_cast<uint8_t>(s->header[cf::grid_header::kKeyWord]);
  for (int32_t i = 0; i < count; ++i)
    s->records[s->fill + i] = decode_record(raw.data() + static_cast<std::size_t>(i) * cf::grid_record::kSize, key);
  s->fill += count;
  return count;
}

bool tmq_voice_CameraHeadingMatches(const TmqCameraTableState& s, const TmqCameraRecord& r, const TmqCameraFix& fix) {
  // The camera announced last keeps matching whatever the heading, so a bend in the road does not
  // drop it midway.
  if (r.id == s.lastAnnouncedId) return true;
  const int32_t rh = record_heading(s, r, fix.routePresent);
  if (rh < 0) return false;
  // Converts between angles counted anticlockwise from east and clockwise from north: 0 becomes
  // 90, 90 becomes 0 and 180 becomes 270.
  const int32_t bearing = std::abs(450 - fix.heading) % 360;
  // Brings the difference into 0 to 359, so that angles on both sides of north compare correctly.
  // A record at 350 and a bearing of 20 give 330, which is 30 degrees apart and matches.
  const int32_t diff = ((rh - bearing) % 360 + 360) % 360;
  return diff <= kHeadingTolerance || diff >= 360 - kHeadingTolerance;
}

// The box is grown on all sides, then its longer axis is set back to the segment's own ends. For
// an approach from (0, 0) to (5000, 200) it spans x 0 to 5000 and y -1100 to 1300, so a vehicle at
// x 5001 has passed the camera and is outside.
bool tmq_voice_InCameraApproach(const TmqCameraRecord& r, int32_t x, int32_t y) {
  Box b = approach_box(r);
  // Widened across the segment: along its shorter extent.
  const int64_t w = int64_t{b.x1} - b.x0, h = int64_t{b.y1} - b.y0;
  if (w >= h) {
    b = grown(b, kApproachWidening);
    b.x0 = std::min(r.approachX, r.cameraX), b.x1 = std::max(r.approachX, r.cameraX);
  } else {
    b = grown(b, kApproachWidening);
    b.y0 = std::min(r.approachY, r.cameraY), b.y1 = std::max(r.approachY, r.cameraY);
  }
  return b.holds(x, y);
}

int32_t tmq_voice_LoadCamerasAround(TmqCameraTableState* s, const TmqCameraFix& fix, const TmqCameraServices& svc,
                                    bool* changed) {
  if (changed != nullptr) *changed = false;
  if (s == nullptr || s->file == nullptr) return -1;
  // The cell arithmetic runs in 64 bits, so a position far outside the grid cannot overflow before
  // it is clamped.
  const int64_t col = (int64_t{fix.x} - cf::kGridMinX) / cf::kCellWidth;
  const int64_t row = (int64_t{fix.y} - cf::kGridMinY) / cf::kCellHeight;
  const int32_t column = static_cast<int32_t>(std::clamp<int64_t>(col, -1, INT32_MAX));
  const int32_t rowIndex = static_cast<int32_t>(std::clamp<int64_t>(row, -1, INT32_MAX));
  const int64_t x0 = cf::kGridMinX + col * cf::kCellWidth, y0 = cf::kGridMinY + row * cf::kCellHeight;
  const int64_t x1 = x0 + cf::kCellWidth, y1 = y0 + cf::kCellHeight;
  const bool left = fix.x<x0 + kCameraEdgeMargin, right = fix.x> x1 - kCameraEdgeMargin;
  const bool bottom = fix.y<y0 + kCameraEdgeMargin, top = fix.y> y1 - kCameraEdgeMargin;
  const int32_t dc = left ? -1 : (right ? 1 : 0), dr = bottom ? -1 : (top ? 1 : 0);
  // In order: the neighbour in x, the neighbour in y, and the corner cell, which is needed only
  // when the vehicle is near both edges.
  TmqCameraNeighbour want[3];
  want[0].needed = dc != 0, want[0].column = column + dc, want[0].row = rowIndex;
  want[1].needed = dr != 0, want[1].column = column, want[1].row = rowIndex + dr;
  want[2].needed = dc != 0 && dr != 0, want[2].column = column + dc, want[2].row = rowIndex + dr;
  // Gives 1 for the own cell alone, 2 with one neighbour and 4 with two and the corner. It is
  // never 0, so a stored signature of 0 forces a reload. As 2 stands for either neighbour, the
  // held columns and rows are compared as well.
  s->newSignature = 1 + want[0].needed + want[1].needed + want[2].needed;
  TmqCameraNeighbour* held[3] = {&s->xNeighbour, &s->yNeighbour, &s->corner};
  bool same = s->newSignature == s->signature && column == s->column && rowIndex == s->row;
  for (int i = 0; i < 3 && same; ++i)
    if (want[i].needed && (held[i]->column != want[i].column || held[i]->row != want[i].row)) same = false;
  if (!same) {
    // The buffer holds the vehicle's cell, then each neighbour it is near.
    s->fill = 0;
    s->loadedCount = 0;
    s->centreCount = 0;
    s->column = column, s->row = rowIndex;
    s->cellX0 = static_cast<int32_t>(std::clamp<int64_t>(x0, INT32_MIN, INT32_MAX));
    s->cellY0 = static_cast<int32_t>(std::clamp<int64_t>(y0, INT32_MIN, INT32_MAX));
    s->cellX1 = static_cast<int32_t>(std::clamp<int64_t>(x1, INT32_MIN, INT32_MAX));
    s->cellY1 = static_cast<int32_t>(std::clamp<int64_t>(y1, INT32_MIN, INT32_MAX));
    bool ok = load_cell(s, fix.x, fix.y, s->centreCount);
    for (int i = 0; i < 3; ++i) {
      *held[i] = want[i];
      if (!want[i].needed) {
        held[i]->column = held[i]->row = -2;
        continue;
      }
      // tmq_voice_LoadCameraCell takes a point, not a cell number, so the vehicle's position is
      // shifted by whole cells into the neighbour.
      const int64_t nx = int64_t{fix.x} + int64_t{want[i].column - column} * cf::kCellWidth;
      const int64_t ny = int64_t{fix.y} + int64_t{want[i].row - rowIndex} * cf::kCellHeight;
      if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX) continue;
      // The load stands before the && so that it still runs when an earlier cell has failed.
      ok = load_cell(s, static_cast<int32_t>(nx), static_cast<int32_t>(ny), held[i]->count) && ok;
    }
    s->loadedCount = std::min(s->fill, kCameraBufferRecords);
    // A failed read is tried again on the next fix.
    s->signature = ok ? s->newSignature : 0;
    if (changed != nullptr) *changed = true;
    // The fourth failure in a row closes the file; later calls then return -1 until the table is
    // opened again.
    if (s->readFailures > kCameraMaxReadFailures) {
      tmq_voice_CloseCameraFile(s);
      return -1;
    }
  }
  if (s->loadedCount == 0) {
    s->candidateCount = 0;
    return 0;
  }
  select_candidates(s, fix);
  if (fix.routePresent && s->candidateCount > 0) {
    // The callback is expected to set the second word to 1 for cameras on the route. Candidates
    // without that mark are dropped, so with a route and no callback none remain.
    if (svc.markOnRoute != nullptr) svc.markOnRoute(svc.context, s->candidates, s->candidateCount, kRouteReach);
    int32_t kept = 0;
    for (int32_t i = 0; i < s->candidateCount; ++i)
      if (s->candidates[i].second == 1) s->candidates[kept++] = s->candidates[i];
    s->candidateCount = kept;
  }
  return s->candidateCount;
}

// Walks the links in driving order and compares each with the unmarked candidates at the link's
// own level. The reach is tested against the distance up to a link's start: with a reach of 2000
// and links of 1500, 800 and 300 metres, the second is still searched and the third is not.
void tmq_voice_MarkCamerasOnRoute(TmqCameraRecord* c, int32_t count, const TmqCameraLinkSegment* segments,
                                  const TmqCameraRouteLink* ahead, int32_t aheadCount, int32_t reach) {
  if (c == nullptr || segments == nullptr || ahead == nullptr) return;
  int32_t marked = 0;
  // Marks already set count too, so the walk can end as soon as no candidate is left to find.
  for (int32_t i = 0; i < count; ++i) marked += c[i].second == 1;
  int64_t driven = 0;
  for (int32_t l = 0; l < aheadCount && marked < count && driven <= reach; ++l) {
    const TmqCameraRouteLink& link = ahead[l];
    // Level codes 1, 2, 4 and 5 select entries 0 to 3 of a segment. A link with another code
    // matches nothing but still adds its length.
    const int level = link.levelCode == 1   ? 0
                      : link.levelCode == 2 ? 1
                      : link.levelCode == 4 ? 2
                      : link.levelCode == 5 ? 3
                                            : -1;
    for (int32_t i = 0; i < count && level >= 0; ++i) {
      if (c[i].second == 1 || !segments[i].valid) continue;
      if (segments[i].cellIds[level] == link.cellId && segments[i].links[level] == link.linkIndex) {
        c[i].second = 1;
        ++marked;
      }
    }
    driven += link.length;
  }
}

int tmq_voice_UpdateTableCameras(TmqCameraTableState* s, const TmqCameraFix& fix, const TmqCameraServices& svc,
                                 TmqCameraNotice* noticeOut, const uint32_t* options, TmqCameraPhrase* phrases,
                                 int32_t capacity, int32_t* phraseCount) {
  if (phraseCount != nullptr) *phraseCount = 0;
  if (s == nullptr || s->file == nullptr || noticeOut == nullptr || options == nullptr) return -1;
  if (tmq_voice_LoadCamerasAround(s, fix, svc, nullptr) <= 0) return -1;
  const int16_t allKinds = static_cast<int16_t>((options[0] & kOptionAllCameraKinds) != 0);
  // Shared by the filter calls of one fix as their caches, and started afresh on each fix so that
  // nothing carries over from an earlier road.
  int32_t roadClass = -1, attribute = -1;
  const auto passes = [&](const TmqCameraRecord& r) {
    const TmqCameraNotice n = notice_of(r);
    return tmq_voice_FilterCameraKind(&n, fix, svc, &roadClass, &attribute, allKinds) == 1;
  };
  const auto dist = [&](const TmqCameraRecord& r) { return metres(fix.x, fix.y, r.cameraX, r.cameraY); };

  // From here on, a fix that chooses nothing leaves no earlier camera point as the current one.
  s->current.cameraX = s->current.cameraY = 0;
  int32_t chosen = -1, best = INT32_MAX;
  for (int32_t i = 0; i < s->candidateCount; ++i) {
    const TmqCameraRecord& r = s->candidates[i];
    if (!announced_kind(r.kind) || !tmq_voice_InCameraApproach(r, fix.x, fix.y)) continue;
    const int32_t d = dist(r);
    // The filter comes last, so it runs only for a camera nearer than the best so far. At equal
    // distance the earlier candidate stays.
    if (d < best && passes(r)) best = d, chosen = i;
  }
  if (chosen < 0) return -1;
  s->current = s->candidates[chosen];
  s->haveLookAhead = false;
  const int32_t* priorities = s->sources != nullptr ? s->sources->kindPriority : nullptr;
  // Weighs the choice against the other candidates that pass the filter. The first one that shares
  // its place, lies wholly within its approach or, without a route, starts within the look-ahead
  // distance settles the matter and ends the loop.
  for (int32_t i = 0; i < s->candidateCount; ++i) {
    if (i == chosen) continue;
    const TmqCameraRecord& c = s->candidates[i];
    if (!passes(c)) continue;
    const bool holds = tmq_voice_InCameraApproach(c, fix.x, fix.y);
    if (metres(c.cameraX, c.cameraY, s->current.cameraX, s->current.cameraY) < kSamePlace) {
      const bool moreImportant = tmq_voice_CompareCameraKinds(priorities, s->current.kind, c.kind) > 0;
      const bool nearer = dist(c) < dist(s->current);
      // Keeps the previous fix's camera when a neighbour at the same place has become nearer, so
      // the notice does not switch between the two.
      const bool previousFarther = c.id == s->previous.id && c.samePoint(s->previous) && dist(c) > dist(s->current);
      // The better camera's approach has not been reached yet, so nothing is reported rather than
      // the lesser one.
      if ((moreImportant || nearer) && !holds) return -1;
      if (moreImportant || nearer || previousFarther) s->current = c;
      break;
    }
    const TmqCameraRecord& cur = s->current;
    if (tmq_voice_InCameraApproach(cur, c.approachX, c.approachY) &&
        tmq_voice_InCameraApproach(cur, c.cameraX, c.cameraY)) {
      // Here the other camera's whole approach lies inside the current one's. It takes over once
      // the vehicle is in its rectangle.
      if (holds) {
        s->current = c;
      } else if (!span(cur.approachX, cur.approachY, c.approachX, c.approachY).holds(fix.x, fix.y) &&
                 !span(cur.cameraX, cur.cameraY, c.cameraX, c.cameraY).holds(fix.x, fix.y)) {
        return -1;
      }
      break;
    }
    if (!fix.routePresent && metres(fix.x, fix.y, c.approachX, c.approachY) <= look_ahead_metres(fix.gpsSpeed)) {
      s->lookAhead = c;
      s->haveLookAhead = true;
      break;
    }
  }
  // Steadies the choice between fixes. Another id at the very same point keeps the previous
  // record, and a different camera under 100 metres from the previous one is not reported, with
  // the previous one left in place for the next fix.
  if (s->current.id != s->previous.id || !s->current.samePoint(s->previous)) {
    if (s->current.samePoint(s->previous) && s->previous.cameraX != 0) {
      s->current = s->previous;
    } else if (s->previous.cameraX != 0 &&
               metres(s->current.cameraX, s->current.cameraY, s->previous.cameraX, s->previous.cameraY) < kSamePlace) {
      return -1;
    }
    s->previous = s->current;
  }
  const TmqCameraRecord cam = s->current;
  if (cam.cameraX == 0 && cam.cameraY == 0) return -1;
  if (fix.runMode != 2 && !fix.gpsUsable && !fix.auxFlag) return -1;
  // Without a route, a new camera waits until its approach start is within the look-ahead
  // distance, about 333 metres at 60 km/h. One already announced is not held back.
  if (!fix.routePresent && cam.id != s->lastAnnouncedId && !(s->haveLookAhead && s->lookAhead.id == cam.id) &&
      metres(fix.x, fix.y, cam.approachX, cam.approachY) > look_ahead_metres(fix.gpsSpeed))
    return -1;
  // This check and those above come before the id is stored, so a fix turned away here does not
  // count the camera as announced.
  if (fix.linkIndex <= 0) return -1;
  // Must be read before the next line overwrites the id.
  const bool following = s->lastAnnouncedId == cam.id;
  s->lastAnnouncedId = cam.id;
  const int32_t d = dist(cam);
  // For a camera already followed, small increases are held back so the display does not flicker
  // upwards. With 200 shown, 229 leaves it at 200, while 230 or 195 is taken over.
  if (!(following && d > s->shownDistance && d < s->shownDistance + kShownHold)) s->shownDistance = d;
  const int32_t approach = metres(cam.approachX, cam.approachY, cam.cameraX, cam.cameraY);
  *noticeOut = notice_of(cam);
  // The distance to the camera fills the low 16 bits and the approach length the high 16: 300 and
  // 500 metres give 0x01F4012C. Clamping to 65535 keeps one half from spilling into the other.
  noticeOut->distanceWord = (static_cast<uint32_t>(std::clamp(s->shownDistance, 0, 0xFFFF))) |
                            (static_cast<uint32_t>(std::clamp(approach, 0, 0xFFFF)) << 16);
  noticeOut->shown = 0;
  // The point is stored before the player is asked, so a camera gets one try at being spoken until
  // another point or a reset comes between. The notice itself is still returned on the fixes that
  // follow.
  if (cam.cameraX != s->lastAnnouncedX || cam.cameraY != s->lastAnnouncedY) {
    s->lastAnnouncedX = cam.cameraX, s->lastAnnouncedY = cam.cameraY;
    if (svc.canPlay != nullptr && svc.canPlay(svc.context, kCameraPromptKind, 1) == 1) {
      // Turns knots times 3600 into metres per hour: 36000, which is 10 knots, gives 18519.
      const int32_t speed = static_cast<int32_t>(fix.gpsSpeed * 0.5144444);
      // Reading this word means the caller must pass at least four option words. A camera without
      // a truck limit falls back to the ordinary notice.
      const bool truck = (options[3] & kOptionTruckLimits) != 0 && cam.truckLimit() != 0;
      const int32_t n = truck ? tmq_voice_BuildTruckCameraNotice(noticeOut, phrases, capacity, 0, speed, svc)
                              : tmq_voice_BuildCameraNotice(noticeOut, phrases, capacity, 0, speed, 0, svc);
      if (phraseCount != nullptr) *phraseCount = n;
    }
  }
  return 0;
}

void tmq_voice_DrawTableCameras(const TmqCameraTableState* s, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                                const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                                int32_t margin, void* tag) {
  if (s == nullptr || s->file == nullptr || s->loadedCount == 0 || draw == nullptr || project == nullptr ||
      mapRect == nullptr || clipRect == nullptr)
    return;
  // The map rectangle may come with its corners in either order (north-up
  // frames give the top edge first).
  const Box map = span(mapRect[0], mapRect[1], mapRect[2], mapRect[3]);
  // Unlike the map rectangle, the clip rectangle is used as it comes and must have its smaller
  // corner first. The margin keeps symbols whose centre lies just outside it.
  const Box clip = grown({clipRect[0], clipRect[1], clipRect[2], clipRect[3]}, margin);
  for (int32_t i = 0; i < s->loadedCount; ++i) {
    const TmqCameraRecord& r = s->records[i];
    // The current camera is left out here, so the caller has to show it by other means.
    if (!map.holds(r.cameraX, r.cameraY) || r.samePoint(s->current)) continue;
    int32_t sx = 0, sy = 0;
    if (project(tag, r.cameraX, r.cameraY, &sx, &sy) != 0) continue;
    sx += dx, sy += dy;
    if (!clip.holds(sx, sy)) continue;
    TmqCameraNotice n = notice_of(r);
    n.heading = r.heading1;
    // Both stored headings are handed on, the second one in sectionExtra.
    n.sectionExtra = r.heading2;
    draw(tag, n, sx, sy);
  }
}
