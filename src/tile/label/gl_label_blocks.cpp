// Road names and shields from the GL label blocks (see gl_label_blocks.h).
#include "tile/label/gl_label_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tile/label/newer_layout.h"
#include "tile/view/mercator.h"
#include "util/byte_io.h"
#include "util/clamped_int.h"
#include "util/geo_types.h"

namespace {

namespace gr = gl_label_record;

constexpr uint32_t kBlockHoldsLabels = 7u << 1;
constexpr int kMostNamesPerText = 2;  // a name is labelled at most twice
constexpr int32_t kRoadLabelClassBase = 1000000;
constexpr int32_t kFirstStyleShields = 66;  // class modulo 100 of shields in the first style
// Flags in a shield's `look` sit above the opacity in bits 0-7 and the priority in bits 8-23, so
// the three can be combined without touching each other.
constexpr uint32_t kSecondShieldStyle = 1u << 25, kUpright = 1u << 26;
constexpr int kGlBufferObjects = 2;

// Bounds in Mercator metres with inclusive edges, used to drop far anchors before the costlier
// projection and placement tests.
struct MercatorRect {
  double minX, minY, maxX, maxY;
  bool Holds(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

MercatorRect ViewRect(const TmqTileView* v) {
  MercatorRect r{};
  tmq_tile_DegToWebMercator(v->mapRect.minX / kTmqUnitsPerDegree, v->mapRect.minY / kTmqUnitsPerDegree, &r.minX, &r.minY);
  tmq_tile_DegToWebMercator(v->mapRect.maxX / kTmqUnitsPerDegree, v->mapRect.maxY / kTmqUnitsPerDegree, &r.maxX, &r.maxY);
  return r;
}

// The bits are copied rather than cast, which keeps the read free of alignment and aliasing
// trouble. A NaN or infinity becomes 0, so it cannot spread into the comparisons and projection
// that follow.
float F32(ByteSpan s, int64_t at) {
  const uint32_t u = s.u32(at);
  float f = 0;
  std::memcpy(&f, &u, sizeof f);
  return std::isfinite(f) ? f : 0.0f;
}

int32_t Round(float v) { return tmq_util_ClampedInt<int32_t>(v + 0.5f); }

// Any contact with the screen is enough; a rectangle partly outside still passes.
bool OnScreen(const TmqTileView* v, const int32_t r[4]) {
  return r[0] <= v->screenRect.right && r[2] >= v->screenRect.left && r[1] <= v->screenRect.bottom &&
         r[3] >= v->screenRect.top;
}

// Compared after multiplying by 100 and truncating.
int64_t Hundredths(double v) { return tmq_util_ClampedInt<int64_t>(v * 100.0); }
// Equality down to the centimetre after truncation, not a distance test: 12.341 and 12.349 both
// give 1234 and match, while 12.349 and 12.351 give 1234 and 1235 and do not.
bool SameOrigin(const double a[2], const double b[2]) {
  return Hundredths(a[0]) == Hundredths(b[0]) && Hundredths(a[1]) == Hundredths(b[1]);
}

uint16_t Priority(const TmqLabelSet* s, int32_t cls) {
  return s->hooks.roadLabelPriority != nullptr ? s->hooks.roadLabelPriority(s->hooks.host, cls) : 0;
}

// Folds by a single turn, which is right for inputs from -360 to 719: -90 gives 270 and 360 gives
// 0.
int16_t Degrees0To359(int32_t d) {
  if (d < 0) d += 360;
  if (d > 359) d -= 360;
  return static_cast<int16_t>(d);
}

struct Collector {
  TmqGlLabelDraw* d;
  TmqLabelSet* s;
  const TmqTileView* v;
  MercatorRect view;
  // The style of the last class seen.
  int32_t styleClass = -1;
  bool haveStyle = false;
  TmqLabelSetRoadStyle style;

  // Remembers the last class, including a refusal, so records of one class in a row ask the hook
  // once. The `style` member belongs to the class asked for last and may be used only after a true
  // result.
  bool StyleOf(int32_t cls) {
    if (cls != styleClass) {
      styleClass = cls;
      // A class the style keys cannot hold has no style.
      haveStyle = s->hooks.labelStyle != nullptr && cls <= INT32_MAX - kRoadLabelClassBase &&
                  s->hooks.labelStyle(s->hooks.host, v, cls + kRoadLabelClassBase, &style);
    }
    return haveStyle;
  }

  // Compares the whole buffer, including what follows the terminator, so the text passed in must
  // be filled with zeros to its end. Hidden labels do not count.
  int NamesLike(const char16_t* text) const {
    int n = 0;
    for (int i = 0; i < s->lineCount; ++i) {
      const TmqRoadNameLabel& o = s->lines[static_cast<size_t>(i)];
      if (label_state::visible(o.state) != 0 && std::char_traits<char16_t>::compare(o.text, text, kRoadNameChars) == 0)
        ++n;
    }
    return n;
  }

  // Tells whether the list already has this very placement, by origin, character count and every
  // position. The text is not compared, and hidden entries count too.
  bool Listed(const TmqRoadNameLabel& it, int n) const {
    for (int i = 0; i < s->lineCount; ++i) {
      const TmqRoadNameLabel& o = s->lines[static_cast<size_t>(i)];
      if (!o.fromGlBlock || o.CharCount() != n || !SameOrigin(o.origin, it.origin)) continue;
      bool same = true;
      for (int k = 0; k < n && same; ++k)
        for (int c = 0; c < 3 && same; ++c) same = Hundredths(o.glPos[k][c]) == Hundredths(it.glPos[k][c]);
      if (same) return true;
    }
    return false;
  }

  // Sizes, projects and tests every character of a segment read into `it`.
  bool Place(TmqRoadNameLabel& it, int n, const char16_t* text) {
    it.width = it.height = 0;
    for (int k = 0; k < n; ++k) {
      tmq_tile_newlabel_CharSize(s, style, text[k], it.charSizes[k]);
      const float w = static_cast<float>(it.charSizes[k][0]) * d->sizeFactorX;
      const float h = static_cast<float>(it.charSizes[k][1]) * d->sizeFactorY;
      // The drawing origin is subtracted in double precision and the small remainder then
      // narrowed: near 12,000,000 metres a float moves in steps of a whole metre, which would make
      // characters jump.
      const double x = it.origin[0] + it.glPos[k][0] - d->glOriginX, y = it.origin[1] + it.glPos[k][1] - d->glOriginY;
      int32_t* box = it.charRects[k];
      // One character that fails to project, is off screen or collides rejects the whole segment,
      // so a name is never shown in part. The projection reports success as 0, the placement test
      // as -1.
      if (d->gl->projectLabelRect(d->gl->gl, static_cast<float>(x), static_cast<float>(y), it.glPos[k][2], w, h, box) !=
              0 ||
          !OnScreen(v, box) || tmq_tile_newlabel_TestPlacement(s, box, it.priority, 0) != -1)
        return false;
      it.width = static_cast<int16_t>(it.width + it.charSizes[k][0]);
      it.height = std::max(it.height, it.charSizes[k][1]);
    }
    return true;
  }

  void RoadName(const TmqGlLabelBlock& b, ByteSpan data, int64_t at) {
    if (!data.has(at, gr::kRoadText)) return;
    const int32_t cls = data.i32(at + gr::kRoadClass);
    const int n = data.u8(at + gr::kRoadCount);
    // An item holds at most 19 characters.
    if (n < 1 || n >= kRoadNameChars || !data.has(at + gr::kRoadText, 2 * n)) return;
    char16_t text[kRoadNameChars] = {};
    for (int k = 0; k < n; ++k) text[k] = static_cast<char16_t>(data.u16(at + gr::kRoadText + 2 * k));
    // Labels already listed count towards the limit of two, so a name repeated in several records
    // or blocks shares one allowance.
    int labelled = NamesLike(text);
    if (labelled >= kMostNamesPerText) return;
    // Five characters take 10 bytes, padded to 12, so the first segment starts 20 bytes into the
    // record; each segment of that name then needs 4 + 5 * 14 = 74 bytes.
    int64_t link = at + gr::kRoadText + gr::PaddedText(n);
    const int64_t linkBytes = gr::kPositions + int64_t{n} * (gr::kPositionSize + gr::kDirectionSize);
    for (int hops = 0; hops < gr::kMaxLinks && labelled < kMostNamesPerText; ++hops) {
      // Checked again at every link, because one record can yield two labels and each link offset
      // comes from the data.
      if (s->lineCount >= static_cast<int>(s->lines.size()) || !data.has(link, linkBytes)) return;
      const int64_t next = data.u32(link + gr::kNext);
      TmqRoadNameLabel it{};
      it.fromGlBlock = true;
      it.origin[0] = b.origin[0], it.origin[1] = b.origin[1];
      bool inside = true;
      for (int k = 0; k < n && inside; ++k) {
        const int64_t p = link + gr::kPositions + int64_t{k} * gr::kPositionSize;
        for (int c = 0; c < 3; ++c) it.glPos[k][c] = F32(data, p + 4 * c);
        inside = view.Holds(b.origin[0] + it.glPos[k][0], b.origin[1] + it.glPos[k][1]);
        // Directions follow all the positions, not each its own: with five characters, the third
        // one's direction is at 4 + 60 + 4 = 68 bytes into the segment.
        it.charAngles[k] = data.i16(link + gr::kPositions + int64_t{n} * gr::kPositionSize + 2 * k);
      }
      it.priority = Priority(s, cls);
      // The order matters: the priority set above and the style fetched by StyleOf are both used
      // by Place. A rejected segment is not the end of the name; the chain goes on to its next
      // one.
      if (inside && !Listed(it, n) && StyleOf(cls) && Place(it, n, text)) {
        for (int k = 0; k < n; ++k) it.charAngles[k] = Degrees0To359(it.charAngles[k]);
        // Equal first and last directions give the label's angle directly. This also covers a
        // single character, for which the line from first to last would have no direction.
        if (it.charAngles[0] == it.charAngles[n - 1]) {
          it.angle = it.charAngles[0];
        } else {
          // A bent name takes the direction from its first to its last character: an offset of
          // (-10, -10) gives -135 degrees, stored as 225.
          const double deg =
              std::atan2(it.glPos[n - 1][1] - it.glPos[0][1], it.glPos[n - 1][0] - it.glPos[0][0]) * 180.0 / M_PI;
          it.angle = Degrees0To359(static_cast<int32_t>(deg));
        }
        tmq_tile_newlabel_CompleteRoadName(s, &it, style, n, cls, text);
        ++labelled;
      }
      if (next == 0) return;
      link = next;
    }
  }

  // Only the horizontal place decides: two shields at the same point count as the same, even with
  // different numbers or heights.
  bool ShieldListed(const TmqTileLabel& it) const {
    for (int i = 0; i < s->shieldCount; ++i) {
      const TmqTileLabel& o = s->shield[static_cast<size_t>(i)];
      if (SameOrigin(o.origin, it.origin) && Hundredths(o.glOffset[0]) == Hundredths(it.glOffset[0]) &&
          Hundredths(o.glOffset[1]) == Hundredths(it.glOffset[1]))
        return true;
    }
    return false;
  }

  // Walks the record's anchors and stops at the first one placed, so a call adds at most one
  // shield per record. The same item is reused for each anchor, with its offset overwritten every
  // time.
  void Shield(const TmqGlLabelBlock& b, ByteSpan data, int64_t at) {
    if (!data.has(at, gr::kShieldText)) return;
    const int32_t cls = data.i32(at + gr::kShieldClass);
    const int n = data.i16(at + gr::kShieldLength);
    // The number keeps its terminator within the shield's text.
    if (n < 1 || n >= kShieldTextUnits || !data.has(at + gr::kShieldText, 2 * n)) return;
    TmqTileLabel it{};
    for (int k = 0; k < n; ++k) it.text[k] = static_cast<char16_t>(data.u16(at + gr::kShieldText + 2 * k));
    it.origin[0] = b.origin[0], it.origin[1] = b.origin[1];
    // The last two digits of the class choose the style: 1066 is of the first style, 1067 of the
    // second.
    const bool second = cls % 100 != kFirstStyleShields;
    const bool upright = d->view3d != 0 && d->windowRenderKind == kGlBufferObjects;
    int64_t link = at + gr::kShieldText + gr::PaddedText(n);
    for (int hops = 0; hops < gr::kMaxLinks; ++hops) {
      if (!data.has(link, gr::kPositions + gr::kPositionSize)) return;
      const int64_t next = data.u32(link + gr::kNext);
      for (int c = 0; c < 3; ++c) it.glOffset[c] = F32(data, link + gr::kPositions + 4 * c);
      if (view.Holds(b.origin[0] + it.glOffset[0], b.origin[1] + it.glOffset[1]) && !ShieldListed(it) &&
          Try(it, cls, second, upright))
        return;
      if (next == 0) return;
      link = next;
    }
  }

  // Lays out, projects and tests one anchor of a shield; true when it was placed.
  bool Try(TmqTileLabel& it, int32_t cls, bool second, bool upright) {
    // Assigned rather than added to, which clears the priority bits a failed earlier anchor may
    // have left.
    it.look = (second ? kSecondShieldStyle : 0u) | (upright ? kUpright : 0u);
    int w = 0, h = 0;
    if (s->hooks.shieldLayout == nullptr || s->hooks.shieldLayout(s->hooks.host, it.text, &w, &h) != 0 || w <= 0 ||
        h <= 0)
      return false;
    int32_t sx = 0, sy = 0;
    // Starts negative so that a projection that sets no scale is refused; the test is written as a
    // negation so that a NaN fails it as well.
    float f = -1;
    d->gl->projectPointScaled(d->gl->gl, it.origin[0] + it.glOffset[0] - d->glOriginX,
                              it.origin[1] + it.glOffset[1] - d->glOriginY, it.glOffset[2], &sx, &sy, &f);
    if (!(f >= 0)) return false;
    it.width = static_cast<int16_t>(w), it.height = static_cast<int16_t>(h);
    const int32_t W = Round(static_cast<float>(w) * f), H = Round(static_cast<float>(h) * f);
    // A far or huge projection stays in range: the rectangle is formed in 64 bits.
    auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    it.rect[0] = held(int64_t{sx} - W / 2), it.rect[2] = held(int64_t{it.rect[0]} + W);
    // An upright shield stands on its point, others are centred on it: with row 200 and height 20
    // the rows run from 180 to 200, or from 190 to 210.
    it.rect[1] = held(upright ? int64_t{sy} - H : int64_t{sy} - H / 2), it.rect[3] = held(int64_t{it.rect[1]} + H);
    if (!OnScreen(v, it.rect)) return false;
    const uint16_t priority = Priority(s, cls);
    it.look |= static_cast<uint32_t>(priority) << 8;
    if (tmq_tile_newlabel_TestPlacement(s, it.rect, priority, 0) != -1) return false;
    int length = 0;
    while (length < kShieldTextUnits && it.text[length] != 0) ++length;
    it.state = label_state::kCollected | (static_cast<uint32_t>(kLabelTypeShield) << label_state::kTypeShift) |
               (static_cast<uint32_t>(length) << label_state::kLengthShift);
    it.code = cls % 100;
    it.textColour = 0;
    it.look |= 0xFFu;  // full opacity
    // There is no room check here: the collecting loop makes one before every record, and that is
    // enough because a record adds at most one shield.
    s->shield[static_cast<size_t>(s->shieldCount++)] = it;
    return true;
  }
};

}  // namespace

int tmq_tile_newlabel_CollectGlBlocks(TmqGlLabelDraw* d, const TmqTileView* v, const TmqGlLabelBlock* blocks,
                                      int count) {
  if (d == nullptr || d->set == nullptr || v == nullptr || blocks == nullptr || d->gl == nullptr ||
      d->gl->projectLabelRect == nullptr)
    return 0;
  // Shields are placed at the projected point, road names character by character.
  const bool shields = d->gl->projectPointScaled != nullptr;
  TmqLabelSet* s = d->set;
  // The values are matched to the collector's fields by position, so a field added or moved there
  // must be followed here.
  Collector c{d, s, v, ViewRect(v), -1, false, TmqLabelSetRoadStyle{}};
  // Blocks and records are taken in order and the lists have fixed room, so earlier ones get first
  // claim on it.
  for (int i = 0; i < std::min(count, kGlLabelBlockCount); ++i) {
    const TmqGlLabelBlock& b = blocks[i];
    if ((b.flags & kGlLabelBlockReady) == 0 || (b.flags & kBlockHoldsLabels) == 0 || b.data == nullptr ||
        b.dataSize <= 0)
      continue;
    const ByteSpan data(b.data, static_cast<size_t>(b.dataSize));
    // Either of the two bits turns road names on. The offset table must hold as many entries as
    // the flags announce, since its own length is not checked; the offsets read from it are.
    if ((s->displayFlags & 3u) != 0 && b.roadOffsets != nullptr)
      for (int r = 0; r < b.RoadCount() && s->lineCount < static_cast<int>(s->lines.size()); ++r)
        c.RoadName(b, data, b.roadOffsets[r]);
    if (shields && ((s->displayFlags >> 2) & 3u) != 0 && b.shieldOffsets != nullptr)
      for (int r = 0; r < b.ShieldCount() && s->shieldCount < static_cast<int>(s->shield.size()); ++r)
        c.Shield(b, data, b.shieldOffsets[r]);
  }
  return 0;
}
