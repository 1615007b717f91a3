/*
 * Draws a traffic picture into a map window and tells which of its areas lies under a point.
 * Opening a picture for a source and param allocates the decode buffer and holds four blocks until
 * the picture is closed or another is opened; both drawing modes refuse to run without that
 * buffer, so opening comes first. Drawing queries the blocks it reads through scoped holders and
 * bounds-checks their tables before using a record. A negative selector draws image tiles with
 * coloured road sections over them, any other value draws the image of the area record with that
 * id. The hit test walks the same area records as the second mode. Stamps met while drawing are
 * folded into one maximum for the caller.
 */
#include "tile/traffic/traffic_picture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "dal/status.h"
#include "tile/blit/icon_blit.h"
#include "tile/draw/draw.h"
#include "tile/fill/polygon_fill.h"
#include "tile/style/style_lookup.h"
#include "util/geometry.h"
#include "util/polyline.h"
#include "util/textconv.h"

namespace {

// Picture list records (sub-kind 1).
constexpr int32_t kListRecordSize = 28;
// Key that replaces the picture's source when the tiles, sections, links and states of this list
// entry are queried.
constexpr int32_t kListKey = 4;
constexpr int32_t kListWidth = 8;
constexpr int32_t kListHeight = 10;
// Read from the first record alone, like width and height: the whole list is drawn or refused on
// that one type.
constexpr int32_t kListType = 14;
constexpr int32_t kListStamp = 24;
// Table headers: count, offset and record size of sub-kinds 2, 4 and 6.
constexpr int32_t kHeadCount = 4;
constexpr int32_t kHeadOffset = 8;
constexpr int32_t kHeadSize = 12;
// Tiles (sub-kind 2).
constexpr int32_t kTileMinRecord = 64;
// Four pairs of 16-bit x and y, 16 bytes in all, so the corners fill bytes 4 to 19 of the record.
constexpr int32_t kTileCorners = 4;
constexpr int32_t kTileDataSize = 52;
// Counted from the start of the block, not from the record; the same holds for the state lists,
// the area points and the area images.
constexpr int32_t kTileDataOffset = 56;
constexpr int32_t kTileStamp = 60;
// Sections (sub-kind 4).
constexpr int32_t kSectionMinRecord = 24;
constexpr int32_t kSectionId = 0;
constexpr int32_t kSectionCorners = 4;
constexpr int32_t kSectionStamp = 20;
// Section links (sub-kind 6).
constexpr int32_t kLinkMinRecord = 12;
// The links must be sorted ascending by this id, since a section finds its link by binary search.
constexpr int32_t kLinkSection = 0;
constexpr int32_t kLinkStateCount = 4;
constexpr int32_t kLinkStateList = 8;
// States (sub-kind 8).
constexpr int32_t kStatesCount = 8;
constexpr int32_t kStatesOffset = 12;
constexpr int32_t kStatesSize = 16;
constexpr int32_t kStatesStamp = 24;
constexpr int32_t kStateMinRecord = 8;
// Sort key of the states, which are also found by binary search.
constexpr int32_t kStateId = 0;
constexpr int32_t kStateValue = 4;
// The lowest value wins when a section has several states.
constexpr int32_t kStatePriority = 6;
// Picture set (sub-kind 9): count, record size, offset.
constexpr int32_t kSetCount = 4;
// Here, as in the areas header, the record size comes before the offset, while the other table
// headers have the offset first. The order of the arguments to tmq_tile_ReadPictureTable has to
// follow this.
constexpr int32_t kSetSize = 8;
constexpr int32_t kSetOffset = 12;
constexpr int32_t kSetMinRecord = 20;
// Serves as the source in the query for the areas block of this entry.
constexpr int32_t kSetSubId = 4;
constexpr int32_t kSetWidth = 8;
constexpr int32_t kSetHeight = 10;
constexpr int32_t kSetType = 12;
// Picture images and areas (sub-kind 10).
constexpr int32_t kAreasCount = 8;
constexpr int32_t kAreasSize = 12;
constexpr int32_t kAreasOffset = 16;
constexpr int32_t kAreaMinRecord = 96;
constexpr int32_t kAreaId = 0;
// GBK text in a fixed field of 64 bytes, which need not end in a zero byte.
constexpr int32_t kAreaName = 4;
constexpr int32_t kAreaNameBytes = 64;
constexpr int32_t kAreaPointCount = 68;
constexpr int32_t kAreaImageSize = 72;
constexpr int32_t kAreaValueA = 76;
constexpr int32_t kAreaValueB = 80;
constexpr int32_t kAreaPoints = 84;
constexpr int32_t kAreaImageOffset = 88;
constexpr int32_t kAreaStamp = 92;

// The index here is also the index into the state's blocks and sizes. The list has to stay first,
// because the result hook gets a null slot pointer for index 0.
constexpr int kOpenKinds[4] = {kPictureList, kPictureKeep7, kPictureLinks, kPictureKeep3};
// Sets bits 12 and 20 of a rule key. The param is shifted in from bit 13, which leaves the low 12
// bits for the state.
constexpr uint32_t kStateRuleBase = 0x101000;

// Turns the two data statuses a caller may want to wait on or report into picture statuses;
// anything else, 0 included, passes through unchanged.
int HostStatus(int rc) {
  if (rc == kTmqDalRequested) return kPicturePending;
  if (rc == kTmqDalServiceRefused) return kPictureUnreachable;
  return rc;
}

// A block held for the length of a scope.
class HeldBlock {
 public:
  // A host without a query function counts as having no data, so callers need no check of their
  // own.
  HeldBlock(const TmqTrafficPictureHost& host, int32_t source, int32_t param, int subKind) : host_(host) {
    status_ = host.query != nullptr ? host.query(host.user, source, param, subKind, &data_, &size_) : kTmqDalNoData;
    // A null pointer marks that nothing is held: the destructor then gives nothing back and span()
    // is empty, whatever the failed query wrote.
    if (status_ != 0) data_ = nullptr;
  }
  ~HeldBlock() {
    if (data_ != nullptr && host_.release != nullptr) host_.release(host_.user, data_);
  }
  int status() const { return status_; }
  ByteSpan span() const { return ByteSpan(data_, data_ != nullptr && size_ > 0 ? static_cast<size_t>(size_) : 0); }

 private:
  // Kept by reference, so the host must outlive the holder.
  const TmqTrafficPictureHost& host_;
  const uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int status_ = 0;
};

// The area table of a held areas block: 0, else the host's status or a bad block.
int ReadAreas(const HeldBlock& areas, TmqPictureTable* at) {
  if (areas.status() != 0) return HostStatus(areas.status());
  // The areas header has its size at 12 and its offset at 16, hence the order of the constants
  // here.
  return tmq_tile_ReadPictureTable(areas.span(), kAreasCount, kAreasOffset, kAreasSize, kAreaMinRecord, at)
             ? 0
             : kPictureBadBlock;
}

// The picture table of a held set block and the picture's size from its first
// record: 0, else the host's status or a bad block.
int ReadSet(const HeldBlock& set, TmqPictureTable* t, int32_t* width, int32_t* height) {
  if (set.status() != 0) return HostStatus(set.status());
  // An empty set is a bad block too, because the size of the picture is taken from record 0.
  if (!tmq_tile_ReadPictureTable(set.span(), kSetCount, kSetOffset, kSetSize, kSetMinRecord, t) || t->count < 1)
    return kPictureBadBlock;
  *width = t->block.u16(t->At(0) + kSetWidth);
  *height = t->block.u16(t->At(0) + kSetHeight);
  return 0;
}

// Stamps compare as unsigned, so one with the top bit set ranks above all that lack it. A null
// maxStamp means the caller does not want the value.
void Raise(uint32_t* maxStamp, int32_t stamp) {
  if (maxStamp != nullptr && static_cast<uint32_t>(stamp) > *maxStamp) *maxStamp = static_cast<uint32_t>(stamp);
}

// Box of four 16-bit corner points at `at`.
TmqMapRect CornerBox(const ByteSpan& b, int64_t at, TmqMapPoint corners[4]) {
  // Starts inverted so that the first corner sets all four sides. The finished box includes its
  // edges: corners from x 10 to x 19 are 10 pixels wide.
  TmqMapRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < 4; ++i) {
    corners[i] = {b.i16(at + 4 * i), b.i16(at + 4 * i + 2)};
    box.xmin = std::min(box.xmin, corners[i].x);
    box.ymin = std::min(box.ymin, corners[i].y);
    box.xmax = std::max(box.xmax, corners[i].x);
    box.ymax = std::max(box.ymax, corners[i].y);
  }
  return box;
}

// Index of the record whose 32-bit key at keyAt equals key (records sorted by it), or -1.
int32_t Search(const TmqPictureTable& t, int32_t keyAt, int32_t key) {
  // With an empty table hi starts at -1 and the loop is skipped. Keys compare as signed values,
  // and among equal keys whichever the halving meets first is returned.
  int32_t lo = 0, hi = t.count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t k = t.block.i32(t.At(mid) + keyAt);
    if (k == key) return mid;
    if (k < key) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

// Visible offset of a picture of width x height whose centre pixel is (px, py) on screen centre (cx, cy).
void ClampOffset(int32_t size, int32_t lo, int32_t hi, int32_t* o) {
  // The window shows picture pixels lo + o to hi + o. For a 1000 pixel picture in a window from 0
  // to 399, an offset of -50 becomes 0 and one of 700 becomes 600, so no empty strip shows at
  // either end. A picture of 300 pixels in that window is moved just far enough to be wholly
  // visible: 50 becomes -100, which puts its last pixel on the window's right edge.
  if (lo + *o < 0 && hi + *o < size) {
    *o = -lo;
  } else if (hi + *o > size - 1 && lo + *o >= 0) {
    *o = size - 1 - hi;
  }
}

}  // namespace

// Reads count, offset and record size at the given header positions and accepts the table if the
// header fits, records are at least minRecord bytes and the offset lies within the block. Larger
// records are accepted, as fields are addressed from the start of a record. On failure out is left
// empty.
bool tmq_tile_ReadPictureTable(ByteSpan block, int32_t countAt, int32_t offsetAt, int32_t sizeAt, int32_t minRecord,
                               TmqPictureTable* out) {
  *out = TmqPictureTable{};
  const int32_t last = std::max({countAt, offsetAt, sizeAt});
  if (!block.has(0, last + 4)) return false;
  const int32_t count = block.i32(countAt), offset = block.i32(offsetAt), size = block.i32(sizeAt);
  if (size < minRecord || size <= 0 || offset < 0 || static_cast<uint64_t>(offset) > block.size) return false;
  // Number of whole records that fit behind the offset. A block of 100 bytes with offset 20 and
  // record size 24 has room for 3, so a stated count of 5 is cut to 3. This keeps later reads of
  // record fields inside the block.
  const int64_t room = static_cast<int64_t>(block.size - static_cast<uint64_t>(offset)) / size;
  out->block = block;
  out->offset = offset;
  out->recordSize = size;
  // A zero or negative count still succeeds, as a table without records; callers that need a
  // record check the count themselves.
  out->count = count <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(count, room));
  return true;
}

// Can be called on a picture that is already closed: the hook and the blocks are then passed over,
// and the buffer pointer is null after the first call.
int tmq_tile_CloseTrafficPicture(TmqTrafficPictureState* p, TmqPictureReleaseHook releaseHook) {
  if (p == nullptr) return 0;
  if (p->source != 0) {
    // The hook runs while the four blocks are still held, and gets the source before it is
    // cleared.
    if (releaseHook != nullptr) releaseHook(p->source);
    for (int i = 0; i < 4; ++i) {
      if (p->blocks[i] != nullptr && p->host.release != nullptr) p->host.release(p->host.user, p->blocks[i]);
      p->blocks[i] = nullptr;
      p->sizes[i] = 0;
    }
  }
  // A source of 0 is the mark for closed, which the next open relies on.
  p->source = 0;
  p->param = 0;
  delete[] p->buffer;
  p->buffer = nullptr;
  return 0;
}

// Opens all four blocks or none. Asking again for the same source and param returns 0 without
// calling the result hook; a different pair closes the old picture first. A failed query is
// returned as the host gave it, without the mapping of HostStatus, so a caller sees the plain data
// status here.
int tmq_tile_OpenTrafficPicture(TmqTrafficPictureState* p, int32_t source, int32_t param,
                                TmqPictureResultHook resultHook, TmqPictureReleaseHook releaseHook) {
  if (p == nullptr) return kTmqDalBadArgument;
  if (p->source != 0) {
    if (p->source == source && p->param == param) return 0;
    tmq_tile_CloseTrafficPicture(p, releaseHook);
  }
  // Allocated before the queries, so running out of memory leaves no blocks to give back.
  if (p->buffer == nullptr) {
    p->buffer = new (std::nothrow) uint8_t[kPictureBufferBytes];
    if (p->buffer == nullptr) return kTmqDalNoMemory;
  }
  int rc = 0;
  int got = 0;
  for (; got < 4; ++got) {
    rc = p->host.query != nullptr
             ? p->host.query(p->host.user, source, param, kOpenKinds[got], &p->blocks[got], &p->sizes[got])
             : kTmqDalNoData;
    // got stays at the index of the query that failed, and the blocks below it are exactly those
    // to give back.
    if (rc != 0) break;
  }
  if (got < 4) {
    for (int i = 0; i < got; ++i) {
      if (p->host.release != nullptr) p->host.release(p->host.user, p->blocks[i]);
      p->blocks[i] = nullptr;
      p->sizes[i] = 0;
    }
    // The source stays closed: its 2 MB image buffer is not kept either.
    delete[] p->buffer;
    p->buffer = nullptr;
    return rc;
  }
  for (int i = 0; i < 4 && resultHook != nullptr; ++i) {
    // Each call overwrites rc, so the caller sees the result of the last hook call. A non-zero
    // result does not undo the opening: source and param are still set below, and the picture has
    // to be closed as usual.
    rc = resultHook(kOpenKinds[i], p->blocks[i], p->sizes[i], i == 0 ? nullptr : &p->blocks[i]);
  }
  p->source = source;
  p->param = param;
  return rc;
}

// Looks for a rule from the most specific to the most general: state with param, state alone, then
// the class rule paired with the state.
const TmqDrawRule* tmq_tile_FindTrafficPictureStyle(const TmqTileRenderer* renderer, const TmqTrafficSettings* traffic,
                                                    int32_t param, int32_t state) {
  if (traffic == nullptr) return nullptr;
  const uint32_t value = static_cast<uint32_t>(state);
  // For param 2 and state 3 the key is 0x3 | 0x4000 | 0x101000 = 0x105003; the fallback without
  // the param looks for 0x101003.
  if (const TmqDrawRule* r = tmq_tile_SearchTrafficRule(traffic, value | static_cast<uint32_t>(param) << 13 | kStateRuleBase)) {
    return r;
  }
  // With param 0 both keys are the same, so the second search could find nothing new.
  if (param != 0) {
    if (const TmqDrawRule* r = tmq_tile_SearchTrafficRule(traffic, value | kStateRuleBase)) return r;
  }
  // The class of the first pair is the default for a state that no pair names. Otherwise the first
  // pair with a matching condition decides.
  int32_t ruleClass = traffic->conditionPairs[0].ruleClass;
  const int32_t pairs = std::min<int32_t>(traffic->pairCount, kTrafficPairCapacity);
  for (int32_t i = 0; i < pairs; ++i) {
    if (traffic->conditionPairs[i].condition == state) {
      ruleClass = traffic->conditionPairs[i].ruleClass;
      break;
    }
  }
  return tmq_tile_FindTrafficClassRule(renderer, ruleClass);
}

namespace {

// Draws the list's pictures one after the other, each as tiles first and sections on top. Waiting
// or refused data ends the draw at once with its status, so part of the picture may already be on
// the window; other failures only leave out what could not be read.
int DrawRoadState(TmqTileRenderer* r, const TmqTrafficSettings* traffic, TmqTrafficPictureState* p, TmqTileView* view,
                  int32_t offsetX, int32_t offsetY, const TmqWindowRect& screen, int32_t cx, int32_t cy,
                  uint32_t* maxStamp, int window) {
  HeldBlock list(p->host, p->source, p->param, kPictureList);
  if (list.status() != 0) return HostStatus(list.status());
  const ByteSpan lb = list.span();
  const int32_t pictures = static_cast<int32_t>(lb.size / kListRecordSize);
  if (pictures < 1) return kPictureBadBlock;
  if (lb.i16(kListType) != kPictureDrawable || p->host.pictureDecoder == nullptr) return kPictureNotDrawable;
  if (p->buffer == nullptr) return kPictureBadBlock;  // no source open
  const int32_t width = lb.u16(kListWidth), height = lb.u16(kListHeight);
  // Both offsets at -1 ask for the middle of the picture: for a width of 801 that is pixel 400.
  if (offsetX == -1 && offsetY == -1) {
    offsetX = (width - 1) >> 1;
    offsetY = (height - 1) >> 1;
  }
  // From here on a picture coordinate is a window coordinate plus (ox, oy), and everything drawn
  // below subtracts the pair again.
  int32_t ox = offsetX - cx, oy = offsetY - cy;
  ClampOffset(width, screen.left, screen.right, &ox);
  ClampOffset(height, screen.top, screen.bottom, &oy);
  // The view gets the clamped offset, so it matches what is drawn and not what was asked for.
  view->dragOffsetX = ox;
  view->dragOffsetY = oy;
  view->flags |= kViewDragActive;
  view->drawMapRect = {screen.left + ox, screen.top + oy, screen.right + ox, screen.bottom + oy};
  const TmqMapRect visible{screen.left + ox, screen.top + oy, screen.right + ox, screen.bottom + oy};
  int result = 0;
  for (int32_t pi = 0; pi < pictures; ++pi) {
    const int64_t rec = static_cast<int64_t>(pi) * kListRecordSize;
    const int32_t key = lb.i32(rec + kListKey);
    // Raised before any tile or section is looked at, so the stamp counts even if nothing of this
    // entry is visible.
    Raise(maxStamp, lb.i32(rec + kListStamp));
    {
      // The inner scope gives the tile block back before the section blocks are queried.
      HeldBlock tiles(p->host, key, p->param, kPictureTiles);
      if (tiles.status() == kTmqDalRequested || tiles.status() == kTmqDalServiceRefused) return HostStatus(tiles.status());
      TmqPictureTable t;
      if (tiles.status() == 0 && tmq_tile_ReadPictureTable(tiles.span(), kHeadCount, kHeadOffset, kHeadSize,
                                                           kTileMinRecord, &t)) {
        for (int32_t i = 0; i < t.count; ++i) {
          TmqMapPoint c[4];
          const TmqMapRect box = CornerBox(t.block, t.At(i) + kTileCorners, c);
          // 64-bit because corners are 16-bit values: a box can be 65536 pixels on a side, and w *
          // h * 4 would then be 2^34.
          const int64_t w = static_cast<int64_t>(box.xmax) - box.xmin + 1, h = static_cast<int64_t>(box.ymax) - box.ymin + 1;
          // Tiles outside the window are not decoded. The decoder writes into the one shared
          // buffer, so a tile needing more than its size at 4 bytes per pixel is left out.
          if (tmq_geo_RectsOverlap(&box, &visible) == 0 || w * h * 4 > kPictureBufferBytes) continue;
          const int32_t size = t.block.i32(t.At(i) + kTileDataSize), at = t.block.i32(t.At(i) + kTileDataOffset);
          if (!t.block.has(at, size) || size <= 0) continue;
          Raise(maxStamp, t.block.i32(t.At(i) + kTileStamp));
          int32_t format = 0;
          // A tile that fails to decode leaves a gap and the others go on. The buffer is reused by
          // the next tile, so the icon has to be drawn before the loop continues.
          if (p->host.pictureDecoder(p->host.user, t.block.data + at, size, p->buffer, kPictureBufferBytes,
                                     static_cast<int32_t>(w), static_cast<int32_t>(h), &format) == 0) {
            tmq_tile_DrawIcon(r, box.xmin - ox, box.ymin - oy, static_cast<int32_t>(w), static_cast<int32_t>(h), 0, 0,
                              static_cast<int32_t>(w), static_cast<int32_t>(h), format, 0, p->buffer, window);
          }
        }
      }
    }
    // All three are queried before any status is looked at, so a single pass asks for all of them
    // even when the first is still being fetched.
    HeldBlock sections(p->host, key, p->param, kPictureSections);
    HeldBlock links(p->host, key, p->param, kPictureLinks);
    HeldBlock states(p->host, key, p->param, kPictureStates);
    for (const HeldBlock* b : {&sections, &links, &states}) {
      if (b->status() == kTmqDalRequested || b->status() == kTmqDalServiceRefused) return HostStatus(b->status());
    }
    TmqPictureTable st, lt, xt;
    // Without sections there is nothing to colour, and the next picture follows. Missing links or
    // states are tolerated, since sections may still be drawn with state 0.
    if (sections.status() != 0 ||
        !tmq_tile_ReadPictureTable(sections.span(), kHeadCount, kHeadOffset, kHeadSize, kSectionMinRecord, &st)) {
      continue;
    }
    const bool haveLinks = links.status() == 0 &&
                           tmq_tile_ReadPictureTable(links.span(), kHeadCount, kHeadOffset, kHeadSize, kLinkMinRecord, &lt);
    const bool haveStates = states.status() == 0 && tmq_tile_ReadPictureTable(states.span(), kStatesCount, kStatesOffset,
                                                                               kStatesSize, kStateMinRecord, &xt);
    if (haveStates) Raise(maxStamp, xt.block.i32(kStatesStamp));
    for (int32_t i = 0; i < st.count; ++i) {
      TmqMapPoint c[4];
      const TmqMapRect box = CornerBox(st.block, st.At(i) + kSectionCorners, c);
      if (tmq_geo_RectsOverlap(&box, &visible) == 0) continue;
      Raise(maxStamp, st.block.i32(st.At(i) + kSectionStamp));
      bool found = false;
      int32_t value = 0, best = INT32_MAX;
      // The path of a section to its colour: its id finds the link, the link lists state ids, and
      // each id finds a state record with a value and a priority.
      const int32_t link = haveLinks ? Search(lt, kLinkSection, st.block.i32(st.At(i) + kSectionId)) : -1;
      if (link >= 0 && haveStates) {
        const int32_t n = lt.block.i32(lt.At(link) + kLinkStateCount);
        const int32_t list = lt.block.i32(lt.At(link) + kLinkStateList);
        // Checked for the whole list at once, so the loop below can read its n ids of 4 bytes
        // without further tests.
        if (n > 0 && lt.block.has(list, static_cast<int64_t>(n) * 4)) {
          for (int32_t k = 0; k < n; ++k) {
            const int32_t s = Search(xt, kStateId, lt.block.i32(list + 4LL * k));
            // An id without a state record is passed over and does not count as found.
            if (s < 0) continue;
            const int32_t priority = xt.block.i16(xt.At(s) + kStatePriority);
            // Lowest priority wins and a tie keeps the earlier one: priorities 5, 2, 2 select the
            // second state of the list.
            if (!found || priority < best) {
              found = true;
              best = priority;
              value = xt.block.i16(xt.At(s) + kStateValue);
            }
          }
        }
      }
      // A section without a known state is drawn as state 0 if the settings ask for it, and is
      // otherwise left out so that the tile shows through.
      if (!found && (traffic == nullptr || (traffic->flags & kTrafficPictureZeroState) == 0)) continue;
      const TmqDrawRule* rule = tmq_tile_FindTrafficPictureStyle(r, traffic, p->param, value);
      const TmqLineStyle* a = rule != nullptr ? tmq_tile_GetLineStyle(r->style, kStyleKindLine, rule->lineStyle) : nullptr;
      // The line style supplies the fill colour, so without it the section is not drawn; the
      // outline style is optional.
      if (a == nullptr) continue;
      const TmqLineStyle* b = tmq_tile_GetLineStyle(r->style, kStyleKindLine, rule->outlineStyle);
      const uint32_t fill = tmq_tile_GetColour(a->colour, r->style);
      const uint32_t border = b != nullptr ? tmq_tile_GetColour(b->colour, r->style) : 0xFFFFFFFFu;
      // The outline style is a wider line beneath the fill, so its border is half the difference,
      // rounded up: widths 9 and 6 give (3 + 1) >> 1 = 2.
      const int32_t borderWidth = b != nullptr ? (b->width - a->width + 1) >> 1 : 0;
      // Corners moved to window coordinates and taken in the order 0, 3, 2, 1, with corner 0
      // repeated to close the outline.
      const TmqMapPoint poly[5] = {{c[0].x - ox, c[0].y - oy}, {c[3].x - ox, c[3].y - oy}, {c[2].x - ox, c[2].y - oy},
                                   {c[1].x - ox, c[1].y - oy}, {c[0].x - ox, c[0].y - oy}};
      tmq_tile_FillPolygon(r, poly, 5, borderWidth, border, fill, 0, 0, 4, nullptr, nullptr, window);
    }
  }
  return result;
}

// Visits the area records of every entry of the picture set: `visit(setRecord,
// areas, areaRecord)` answers nothing to go on, else the walk's result. A
// failure to read an area table ends the walk with its status.
template <typename Visit>
int WalkAreas(TmqTrafficPictureState* p, const TmqPictureTable& t, Visit visit) {
  // One areas block is held at a time and given back before the next entry, so a visitor must not
  // keep pointers into it. Entries are read in order: if an early one is still being fetched, the
  // walk ends there even when a later one holds the match. Running through without an answer gives
  // 0.
  for (int32_t i = 0; i < t.count; ++i) {
    HeldBlock areas(p->host, t.block.i32(t.At(i) + kSetSubId), p->param, kPictureAreas);
    TmqPictureTable at;
    if (const int rc = ReadAreas(areas, &at); rc != 0) return rc;
    for (int32_t k = 0; k < at.count; ++k)
      if (const std::optional<int> done = visit(t.At(i), at, at.At(k))) return *done;
  }
  return 0;
}

// Draws the image of the first area record whose id equals the selector. An unknown selector is no
// error: the walk ends with 0 and the window keeps just its background.
int DrawPictureMode(TmqTileRenderer* r, TmqTrafficPictureState* p, const TmqWindowRect& screen, int32_t cx,
                    int32_t cy, int32_t selector, uint32_t* maxStamp, int window) {
  HeldBlock set(p->host, p->source, p->param, kPictureSet);
  TmqPictureTable t;
  int32_t width = 0, height = 0;
  if (const int rc = ReadSet(set, &t, &width, &height); rc != 0) return rc;
  // The image is decoded at the full size of the picture, so that size is checked against the
  // buffer once, before the walk. The product is 64-bit as both sides can reach 65535.
  if (p->buffer == nullptr || static_cast<int64_t>(width) * height * 4 > kPictureBufferBytes) return kPictureBadBlock;
  int32_t ox = ((width - 1) >> 1) - cx, oy = ((height - 1) >> 1) - cy;
  ClampOffset(width, screen.left, screen.right, &ox);
  ClampOffset(height, screen.top, screen.bottom, &oy);
  return WalkAreas(p, t, [&](int64_t setRec, const TmqPictureTable& at, int64_t rec) -> std::optional<int> {
    if (at.block.i32(rec + kAreaId) != selector) return std::nullopt;
    Raise(maxStamp, at.block.i32(rec + kAreaStamp));
    // Tested after the id, so entries of another type do not matter unless the selector names an
    // area of theirs.
    if (t.block.i16(setRec + kSetType) != kPictureDrawable || p->host.pictureDecoder == nullptr) return kPictureBadBlock;
    const int32_t size = at.block.i32(rec + kAreaImageSize), off = at.block.i32(rec + kAreaImageOffset);
    if (size <= 0 || !at.block.has(off, size)) return kPictureBadBlock;
    int32_t format = 0;
    if (p->host.pictureDecoder(p->host.user, at.block.data + off, size, p->buffer, kPictureBufferBytes, width, height,
                               &format) == 0) {
      tmq_tile_DrawIcon(r, screen.left - ox, screen.top - oy, width, height, 0, 0, width, height, format, 0, p->buffer,
                        window);
    }
    // Ends the walk with success even if the decoder failed, in which case nothing was drawn.
    return 0;
  });
}

}  // namespace

// Chooses the mode by the sign of the selector and lends the renderer a few settings for the
// length of the pass. No return may be added between saving and restoring them, or later map
// drawing would keep the picture's background class or edge mode.
int tmq_tile_DrawTrafficPicture(TmqTileRenderer* renderer, const TmqTrafficSettings* traffic,
                                TmqTrafficPictureState* picture, TmqTileView* view, int32_t offsetX, int32_t offsetY,
                                const TmqWindowRect* screenRect, int32_t centreX, int32_t centreY, int32_t selector,
                                uint32_t* maxStamp, int window) {
  if (renderer == nullptr || picture == nullptr || view == nullptr || screenRect == nullptr) return kTmqDalBadArgument;
  if (window < 0 || window >= kMapWindowCount) return kTmqDalBadArgument;
  // The window's background takes the class style of the picture kind while the
  // pass runs.
  TmqMapDrawSettings* settings = renderer->mapDraw;
  const int32_t savedClass = settings != nullptr ? settings->backgroundClass : 0;
  if (settings != nullptr) settings->backgroundClass = selector < 0 ? kPictureRoadStateClass : kPictureSetClass;
  int result = 0;
  if (selector < 0) {
    // Sections are filled in edge mode; the window is prepared for the picture's
    // own plane, centred on (0, 0) at a fixed scale.
    const uint32_t savedEdgeMode = renderer->display.mapFlags & kFillEdgeModeBit;
    renderer->display.mapFlags |= kFillEdgeModeBit;
    const TmqTileViewRect rect{screenRect->left,
                               screenRect->top,
                               screenRect->right,
                               screenRect->bottom,
                               static_cast<int16_t>(centreX),
                               static_cast<int16_t>(centreY)};
    tmq_tile_PrepareWindowDraw(renderer, window, 0, 0, &rect, kPictureRoadStateScale, 0, 0, 0, view);
    // Set after the window is prepared and before the background is filled, as both calls work on
    // the same view.
    view->centreX = 0;
    view->centreY = 0;
    tmq_tile_FillWindowBackground(renderer, view, window);
    result = DrawRoadState(renderer, traffic, picture, view, offsetX, offsetY, *screenRect, centreX, centreY, maxStamp,
                           window);
    // Puts back the one saved bit and leaves the other flags as the calls above left them.
    renderer->display.mapFlags = (renderer->display.mapFlags & ~kFillEdgeModeBit) | savedEdgeMode;
  } else {
    tmq_tile_FillWindowBackground(renderer, view, window);
    result = DrawPictureMode(renderer, picture, *screenRect, centreX, centreY, selector, maxStamp, window);
  }
  if (settings != nullptr) settings->backgroundClass = savedClass;
  return result;
}

// Finds the first area whose polygon contains the point and copies its id, name and values. It
// needs no decode buffer. A miss also returns 0, with the result still in its default state, so a
// caller has to look at the result to tell the two apart.
int tmq_tile_HitTestTrafficPicture(TmqTrafficPictureState* p, int32_t centreX, int32_t centreY, int32_t pointX,
                                   int32_t pointY, TmqPictureHit* result) {
  if (p == nullptr || result == nullptr) return kTmqDalBadArgument;
  *result = TmqPictureHit{};
  HeldBlock set(p->host, p->source, p->param, kPictureSet);
  TmqPictureTable t;
  int32_t width = 0, height = 0;
  if (const int rc = ReadSet(set, &t, &width, &height); rc != 0) return rc;
  // The point as a picture pixel: with a width of 1001, a centre of 160 and a point at 200, px is
  // 500 + 200 - 160 = 540.
  const int32_t px = ((width - 1) >> 1) + pointX - centreX, py = ((height - 1) >> 1) + pointY - centreY;
  // One point more than the limit, for the copy of the first point that closes the polygon.
  // Allocated once and reused for all areas.
  std::unique_ptr<TmqMapPoint[]> points(new (std::nothrow) TmqMapPoint[kPictureAreaMaxPoints + 1]);
  if (!points) return -7;
  return WalkAreas(p, t, [&](int64_t, const TmqPictureTable& at, int64_t rec) -> std::optional<int> {
    const int32_t id = at.block.i32(rec + kAreaId);
    int32_t n = at.block.i32(rec + kAreaPointCount);
    const int32_t off = at.block.i32(rec + kAreaPoints);
    // Areas with id 0 are never hit, and fewer than three points enclose nothing.
    if (id == 0 || n < 3) return std::nullopt;
    // A longer outline is cut to the limit before the bounds check, so the polygon is then closed
    // from its last kept point.
    if (n > kPictureAreaMaxPoints) n = kPictureAreaMaxPoints;
    if (!at.block.has(off, static_cast<int64_t>(n) * 4)) return std::nullopt;
    TmqMapRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t j = 0; j < n; ++j) {
      points[j] = {at.block.i16(off + 4LL * j), at.block.i16(off + 4LL * j + 2)};
      box = {std::min(box.xmin, points[j].x), std::min(box.ymin, points[j].y), std::max(box.xmax, points[j].x),
             std::max(box.ymax, points[j].y)};
    }
    // The cheap box test spares most areas the polygon test.
    if (tmq_geo_PointInRect(px, py, box.xmin, box.ymin, box.xmax, box.ymax) == 0) return std::nullopt;
    points[n] = points[0];
    if (tmq_geo_PointInPolygon(px, py, n + 1, points.get()) == 0) return std::nullopt;
    result->id = id;
    // The extra zero byte ends a name that fills all 64 bytes. At one byte per character that is
    // 64 characters and a terminator, which is the 65 passed below.
    char gbk[kAreaNameBytes + 1] = {};
    for (int32_t j = 0; j < kAreaNameBytes; ++j) gbk[j] = static_cast<char>(at.block.u8(rec + kAreaName + j));
    tmq_port_GbkToWcs(gbk, result->name, 65);
    result->valueA = at.block.i32(rec + kAreaValueA);
    result->valueB = at.block.i32(rec + kAreaValueB);
    return 0;
  });
}
