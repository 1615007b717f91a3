// Perspective strokes: span-table bounds and limits, the border-edge and cap walks,
// bordered triangles and segment quadrilaterals through the table, thick edges,
// and the round-join stroker in a perspective view (no gaps, narrowing towards
// the horizon, nothing outside the clip, the window's pen state kept).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "tile/raster/perspective_writers.h"
#include "tile/raster/work_area.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace {

// Windows start filled with this value, and the checks for untouched pixels compare against it, so
// no border or fill colour in these tests may equal it.
constexpr uint32_t kBg = 0;

// The fixture owns the entry storage and the table only borrows its pointer. Resizing entries_
// after construction would leave table_.entries dangling.
class SpanTableTest : public ::testing::Test {
 protected:
  SpanTableTest() : entries_(kSpanTableCapacity) { table_.entries = entries_.data(); }
  // Only the x coordinates are set and each y stays 0, so these corners suit a table keyed by x
  // (axis argument 0). A table keyed by y needs the y fields filled in by hand.
  TmqThickSegment Corners(int32_t ax, int32_t cx, int32_t bx, int32_t dx) {
    TmqThickSegment s{};
    s.cornerA.x = ax;
    s.cornerC.x = cx;
    s.cornerB.x = bx;
    s.cornerD.x = dx;
    return s;
  }
  std::vector<TmqSpanEntry> entries_;
  TmqSpanTable table_{};
};

TEST_F(SpanTableTest, KeysUpTo2047AndBoundsKeptBySide) {
  TmqThickSegment s = Corners(0, 2047, 5, 9);
  // Both ends count as keys: 0..2047 makes 2048 and is refused, while 0..2046 makes 2047 and is
  // the widest range accepted.
  EXPECT_EQ(tmq_tile_InitSpanTable(&s, 0, &table_), -1);  // 2048 keys
  s = Corners(0, 2046, 5, 9);
  ASSERT_EQ(tmq_tile_InitSpanTable(&s, 0, &table_), 0);
  EXPECT_EQ(table_.first, 0);
  EXPECT_EQ(table_.last, 2046);
  // Coordinates beyond the 16-bit bounds are refused rather than wrapped.
  s = Corners(40000, 40010, 40001, 40002);
  // This range has only 11 keys, so the refusal comes from the size of the coordinates and not
  // from the key count.
  EXPECT_EQ(tmq_tile_InitSpanTable(&s, 0, &table_), -1);

  s = Corners(0, 10, 0, 10);
  ASSERT_EQ(tmq_tile_InitSpanTable(&s, 0, &table_), 0);
  // The largest value comes in the middle, so a table that just kept the last write would end with
  // 7 instead of 9. Side 1 keeps the maximum, side 2 the minimum, and each side sets its own flag
  // bit, giving 1 | 2 = 3.
  for (int v : {5, 9, 7}) tmq_tile_RecordSpanBound(3, v, 0, 1, 1, &table_);
  for (int v : {5, 9, 7}) tmq_tile_RecordSpanBound(3, v, 0, 2, 2, &table_);
  EXPECT_EQ(entries_[3].bound1, 9);
  EXPECT_EQ(entries_[3].bound2, 5);
  EXPECT_EQ(entries_[3].flags, 3);
  // Keys outside first..last are dropped.
  tmq_tile_RecordSpanBound(11, 4, 0, 1, 1, &table_);
  tmq_tile_RecordSpanBound(-1, 4, 0, 1, 1, &table_);
  // Entry 10 is the last valid key. It would carry a flag if key 11 had been clamped into the
  // range instead of dropped.
  EXPECT_EQ(entries_[10].flags, 0);
}

TEST_F(SpanTableTest, WalksRecordTheirBounds) {
  TestWindow t(2, 64, 64, kBg);
  TmqThickSegment s{};
  s.cornerA.y = 0;
  s.cornerC.y = 8;
  ASSERT_EQ(tmq_tile_InitSpanTable(&s, 1, &table_), 0);
  // y-major edge (10, 0)-(14, 8): slope 512, x moves every second row.
  const TmqScreenPoint p{10, 0}, q{14, 8};
  // The slope is 4/8 scaled by 1024, which is 512. Row 3 gives 10 + (3 * 512 >> 10) = 11, and the
  // bound recorded for it lies 2 further right, at 13.
  tmq_tile_BorderEdgeY16(t.renderer(), &table_, &p, &q, t.win().pixelBuffer, 0x0001, 0x07E0, 1, 1, 1, 3, 0);
  const int expect_x[9] = {10, 10, 11, 11, 12, 12, 13, 13, 14};
  for (int y = 0; y <= 8; ++y) EXPECT_EQ(entries_[y].bound1, expect_x[y] + 2) << y;

  // Cap edge (0, 0)-(5, 0) records keys 0..4, not 5.
  s = Corners(0, 5, 0, 5);
  ASSERT_EQ(tmq_tile_InitSpanTable(&s, 0, &table_), 0);
  const TmqScreenPoint a{0, 0}, b{5, 0};
  tmq_tile_CapBoundX16(t.renderer(), &table_, &a, &b, 0, 1, 1, 0);
  for (int x = 0; x <= 4; ++x) EXPECT_EQ(entries_[x].flags, 1) << x;
  EXPECT_EQ(entries_[5].flags, 0);
}

// A window of each depth with its own drawing work area.
class TableWindow {
 public:
  // The window must point at the renderer's work area before anything is drawn through the table.
  // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
  // does not allow.
  TableWindow(int bpp, int w, int h) : t(bpp, w, h, kBg) {
    t.win().workArea = &t.renderer()->workArea;
    EXPECT_EQ(tmq_tile_AcquireWorkArea(t.renderer(), 0), 1);
    EXPECT_EQ(tmq_tile_BuildPenTables(t.renderer()), 0);
    view.windowIndex = 0;
  }
  // The destructor body runs before the members are destroyed, so the renderer inside t still
  // exists when the work area is given back.
  ~TableWindow() { tmq_tile_ReleaseWorkArea(t.renderer(), 0); }
  // Points are x, y, z triples, nine numbers in all. The 24-bit writer takes its colours as three
  // bytes, lowest byte first, so one integer colour serves all depths. The writer's status is
  // passed on for the refusal checks.
  int Triangle(const std::vector<int32_t>& pts, uint32_t border, uint32_t fill) {
    const uint8_t b24[3] = {static_cast<uint8_t>(border), static_cast<uint8_t>(border >> 8),
                            static_cast<uint8_t>(border >> 16)};
    const uint8_t f24[3] = {static_cast<uint8_t>(fill), static_cast<uint8_t>(fill >> 8),
                            static_cast<uint8_t>(fill >> 16)};
    switch (t.win().PixelType()) {
      case 2:
        return tmq_tile_FillBorderedTriangle16(t.renderer(), &view, pts.data(), t.win().pixelBuffer,
                                               static_cast<uint16_t>(border), static_cast<uint16_t>(fill));
      case 3:
        return tmq_tile_FillBorderedTriangle24(t.renderer(), &view, pts.data(), t.win().pixelBuffer, b24, f24);
      default:
        return tmq_tile_FillBorderedTriangle32(t.renderer(), &view, pts.data(), t.win().pixelBuffer, border, fill);
    }
  }
  // The span table is fetched from the window's work area for each call. The method returns void
  // because ASSERT_EQ needs that; on failure it leaves before drawing, but the calling test goes
  // on.
  void Quad(const TmqThickSegment& s, uint32_t border, uint32_t fill) {
    TmqSpanTable table{};
    ASSERT_EQ(tmq_tile_WorkAreaSpanTable(t.win().workArea, &table), 0);
    const uint8_t b24[3] = {static_cast<uint8_t>(border), static_cast<uint8_t>(border >> 8),
                            static_cast<uint8_t>(border >> 16)};
    const uint8_t f24[3] = {static_cast<uint8_t>(fill), static_cast<uint8_t>(fill >> 8),
                            static_cast<uint8_t>(fill >> 16)};
    switch (t.win().PixelType()) {
      case 2:
        tmq_tile_FillSegmentQuad16(t.renderer(), &table, &s, t.win().pixelBuffer, static_cast<uint16_t>(border),
                                   static_cast<uint16_t>(fill), 0);
        break;
      case 3:
        tmq_tile_FillSegmentQuad24(t.renderer(), &table, &s, t.win().pixelBuffer, b24, f24, 0);
        break;
      default:
        tmq_tile_FillSegmentQuad32(t.renderer(), &table, &s, t.win().pixelBuffer, border, fill, 0);
    }
  }
  TestWindow t;
  TmqTileView view;
};

TEST(BorderedTriangle, RefusesFlatAndTallTrianglesAndFillsTheInside) {
  for (int bpp : {2, 3, 4}) {
    TableWindow tw(bpp, 64, 64);
    EXPECT_EQ(tw.Triangle({0, 10, 0, 20, 10, 0, 40, 10, 0}, 0x0001, 0x07E0), -1);  // one row
    EXPECT_EQ(tw.Triangle({0, 0, 0, 10, 10, 0, 20, 20, 0}, 0x0001, 0x07E0), -1);   // one line
    // Rows 0 to 3000 make 3001 keys, more than the span table's limit of 2047, although the
    // triangle is only 21 columns wide.
    EXPECT_EQ(tw.Triangle({0, 0, 0, 10, 3000, 0, -10, 1500, 0}, 0x0001, 0x07E0), -1);
    // A refusal must come before the first write, so the whole window is still background after
    // the three refused calls.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(tw.t.Get(x, y), kBg);
    tw.t.win().penBorderWidth = 1;
    ASSERT_EQ(tw.Triangle({30, 5, 0, 50, 50, 0, 10, 50, 0}, 0x0001, 0x07E0), 0);
    // At row 35 the sides stand at about x = 17 and x = 43, so x = 30 is well clear of the border
    // on both sides.
    EXPECT_EQ(tw.t.Get(30, 35), 0x07E0u) << bpp;  // inside
    EXPECT_EQ(tw.t.Get(5, 5), kBg);
    EXPECT_EQ(tw.t.Get(30, 55), kBg);
  }
}

TEST(SegmentQuad, MixedMajornessGoesThroughTheTable) {
  for (int bpp : {2, 3, 4}) {
    TableWindow tw(bpp, 480, 480);
    tw.t.win().penBorderWidth = 1;
    TmqThickSegment s{};
    // A-C runs 300 across and 300 down, an exact diagonal, while B-D runs 262 across and 300 down.
    // The long sides can therefore fall under different major axes, which a walk along one shared
    // axis would not cover.
    s.cornerA = {100, 400, 0, 0};
    s.cornerC = {400, 100, 0, 0};
    s.cornerB = {140, 400, 0, 0};
    s.cornerD = {402, 100, 0, 0};
    tw.Quad(s, 0x0001, 0x07E0);
    // Between the two long sides at mid height: from A-C (x = 250) to B-D (x about 271).
    EXPECT_EQ(tw.t.Get(260, 250), 0x07E0u) << bpp;
    EXPECT_EQ(tw.t.Get(240, 250), kBg);
    EXPECT_EQ(tw.t.Get(285, 250), kBg);
    EXPECT_TRUE(tw.t.GuardIntact());
  }
}

TEST(SegmentQuad, RandomShapesStayInTheClip) {
  std::mt19937 rng(7);
  for (int n = 0; n < 400; ++n) {
    // The depth cycles through 2, 3 and 4 with n, and the fixed seed makes a failing n
    // reproducible.
    TableWindow tw(2 + n % 3, 64, 56);
    tw.t.win().drawClip = {7, 6, 50, 44};
    tw.t.win().penBorderWidth = static_cast<int16_t>(rng() % 4);
    TmqThickSegment s{};
    for (TmqQuadCorner* c : {&s.cornerA, &s.cornerB, &s.cornerC, &s.cornerD}) {
      // Coordinates range from -40 to 99, so corners land on every side of the clip. The cast
      // comes before the subtraction because the generator's result is unsigned and would wrap
      // below zero.
      c->x = static_cast<int32_t>(rng() % 140) - 40;
      c->y = static_cast<int32_t>(rng() % 140) - 40;
    }
    tw.Quad(s, 0x0001, 0x07E0);
    std::vector<int32_t> tri;
    for (int k = 0; k < 3; ++k)
      tri.insert(tri.end(), {static_cast<int32_t>(rng() % 140) - 40, static_cast<int32_t>(rng() % 140) - 40, 0});
    // The status is ignored on purpose: a random triangle may be flat and refused, and only the
    // pixels it leaves behind matter here.
    tw.Triangle(tri, 0x0001, 0x07E0);
    ASSERT_EQ(tw.t.ChangedOutsideClip(kBg), 0) << n;
    ASSERT_TRUE(tw.t.GuardIntact()) << n;
  }
}

TEST(ThickEdge, LevelEdgeFillsOneRowBelowAndSkipsTheStartPixel) {
  // The background and the fill 0x07E0 both have bit 0 clear while the border 0x0001 has it set,
  // so a set low bit shows that the border was written there.
  TestWindow t(2, 64, 64, 0x1234 & ~1);
  t.win().penBorderWidth = 1;
  const TmqScreenPoint p0{10, 20}, p1{20, 20};
  tmq_tile_ThickSegmentX16(t.renderer(), &p0, &p1, t.win().pixelBuffer, 0x0001, 0x07E0, 15, 40, 0);
  // Below the start point only the edge's border pixel is written: it keeps its mark.
  EXPECT_EQ(t.Get(10, 21) & 1u, 1u);
  for (int x = 11; x < 20; ++x) {
    EXPECT_EQ(t.Get(x, 21), 0x07E0u) << x;        // one fill row, mark cleared
    EXPECT_EQ(t.Get(x, 22), 0x1234u & ~1u) << x;  // and no more
  }
  EXPECT_EQ(t.Get(20, 21), 0x1234u & ~1u);  // the right end's column is not drawn
}

TEST(GroundClip, SegmentsAreCutToTheConvexPolygonWithHeights) {
  // The square 0..100 in both orientations, closed by repeating its first point.
  const TmqViewPoint ccw[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  const TmqViewPoint cw[5] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
  for (const TmqViewPoint* poly : {ccw, cw}) {
    int32_t x0 = -100, y0 = 50, z0 = 0, x1 = 200, y1 = 50, z1 = 300;
    // The segment is 300 long in x and rises 300, so height grows by one per unit. Cutting at x =
    // 0 removes the first 100 units and cutting at x = 100 the last 100, which gives heights 100
    // and 200.
    ASSERT_EQ(tmq_tile_ClipSegmentToPolygonZ(poly, 5, &x0, &y0, &z0, &x1, &y1, &z1), 1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(z0, 100);  // a third of the way along
    EXPECT_EQ(z1, 200);
    int32_t a = 10, b = 10, za = 5, c = 20, d = 30, zc = 5;  // inside: unchanged
    ASSERT_EQ(tmq_tile_ClipSegmentToPolygonZ(poly, 5, &a, &b, &za, &c, &d, &zc), 1);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(d, 30);
    // This segment stays at x >= 150, wholly beyond the side at x = 100, so the result is 0 even
    // though its y range overlaps the square.
    int32_t e = 150, f = -10, ze = 0, g = 300, h = 50, zg = 0;
    EXPECT_EQ(tmq_tile_ClipSegmentToPolygonZ(poly, 5, &e, &f, &ze, &g, &h, &zg), 0);
    // Ends far beyond 32 bits of squared length still interpolate soundly.
    int32_t u = -2000000000, v = 50, zu = 0, p = 2000000000, q = 50, zp = 4000;
    // The x difference alone is 4,000,000,000, more than a signed 32-bit value holds. The cut at x
    // = 0 is halfway along, so the height is half of 4000.
    ASSERT_EQ(tmq_tile_ClipSegmentToPolygonZ(poly, 5, &u, &v, &zu, &p, &q, &zp), 1);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(zu, 2000);
  }
}

// The parameter is the pixel type: 2, 3 or 4. Each test gets a new window, and r_ is borrowed from
// tw_, so it must not outlive it.
class RoundStroke : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    tw_ = std::make_unique<TableWindow>(GetParam(), 800, 480);
    r_ = tw_->t.renderer();
    TmqTileViewRect rect{0, 0, 799, 479, 400, 360};
    tmq_tile_InitViewRecord(r_, 114 * 3600000, 22 * 3600000, &rect, 10000, 0, 1, 45, &view_, nullptr);
    // The tests rely on perspective narrowing, so a view of another kind stops here; a fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_EQ(view_.Kind(), kViewKindPerspective);
    view_.windowIndex = 0;
    tw_->t.win().rowWidthsOn = 1;
  }
  void Pen(int width, int outer) { tmq_tile_SetPen(r_, 0x0000FF, width, outer, 0, 0x00FF00, 0); }
  // The pen's green 0x00FF00 as each depth stores it: 6 green bits above 5 blue ones give 0x07E0,
  // and the 32-bit form has a zero alpha byte.
  uint32_t FillValue() const { return GetParam() == 2 ? 0x07E0u : (GetParam() == 3 ? 0x00FF00u : 0x0000FF00u); }
  // Points here are x, y pairs sharing one height, so the count is half the vector's size. The
  // ramp test passes x, y, z triples instead and sets the flag after the height to 1.
  void Stroke(const std::vector<int32_t>& pts) {
    const int n = static_cast<int>(pts.size()) / 2;
    const int32_t h = view_.cameraDistance;
    if (GetParam() == 2) tmq_tile_StrokeRoundPolyline16(r_, &view_, pts.data(), n, h, 0, 0);
    if (GetParam() == 3) tmq_tile_StrokeRoundPolyline24(r_, &view_, pts.data(), n, h, 0, 0);
    if (GetParam() == 4) tmq_tile_StrokeRoundPolyline32(r_, &view_, pts.data(), n, h, 0, 0);
  }
  // Fill-coloured pixels of a row (the centre mark counts as fill).
  int RowFill(int y) {
    int n = 0;
    for (int x = 0; x < 800; ++x) {
      const uint32_t v = tw_->t.Get(x, y);
      // Accepts the fill with bit 0 set or clear and the values 2 above and 2 below it: for 0x07E0
      // these are 0x07E0, 0x07E1, 0x07E2 and 0x07DE.
      n += (v & ~1u) == FillValue() || v == FillValue() + 2 || v == FillValue() - 2;
    }
    return n;
  }
  std::unique_ptr<TableWindow> tw_;
  TmqTileRenderer* r_ = nullptr;
  TmqTileView view_;
};

TEST_P(RoundStroke, NoGapsAndNarrowerTowardsTheHorizon) {
  Pen(3, 7);
  const int32_t near = view_.planeQuad[3].y, far = view_.planeQuad[0].y;
  const int32_t x = view_.planeOriginX;
  // A polyline of several segments from near the bottom towards the horizon, bending once.
  std::vector<int32_t> pts;
  const int kSteps = 6;
  for (int k = 0; k <= kSteps; ++k) {
    // Dividing by kSteps + 2 ends the line at 6/8 of the depth, short of the far edge of the
    // visible plane.
    const int32_t y = near + (far - near) * k / (kSteps + 2);
    // Odd vertices are shifted sideways by a fortieth of the depth, so the direction changes at
    // each inner vertex and every join has a wedge to cover.
    pts.push_back(x + (k % 2 == 0 ? 0 : (far - near) / 40));
    pts.push_back(y);
  }
  Stroke(pts);
  int32_t top = 0, bottom = 0, tmp = 0;
  ASSERT_EQ(tmq_tile_ProjectPointF(&view_, pts[0], pts[1], view_.cameraDistance, &tmp, &bottom, nullptr, nullptr), 0);
  ASSERT_EQ(tmq_tile_ProjectPointF(&view_, pts[2 * kSteps], pts[2 * kSteps + 1], view_.cameraDistance, &tmp, &top,
                                   nullptr, nullptr),
            0);
  bottom = std::min(bottom, 479);
  // The stroke must span more than 20 rows; otherwise the gap loop would prove little and the two
  // rows sampled for width would nearly coincide.
  ASSERT_LT(top + 20, bottom);
  for (int y = top + 1; y < bottom; ++y) ASSERT_GT(RowFill(y), 0) << "gap at row " << y;
  const int near_width = RowFill(bottom - 3), far_width = RowFill(top + 3);
  EXPECT_GT(near_width, far_width + 3);
  EXPECT_TRUE(tw_->t.GuardIntact());
}

TEST_P(RoundStroke, PenStateIsKeptAndNothingLeavesTheClip) {
  std::mt19937 rng(11 + GetParam());
  tw_->t.win().drawClip = {100, 60, 700, 420};
  for (int n = 0; n < 30; ++n) {
    Pen(1 + static_cast<int>(rng() % 8), static_cast<int>(rng() % 16));
    // The state is read back from the window after the pen is set, so the comparison holds
    // whatever SetPen derived from its arguments.
    const int16_t border = tw_->t.win().penBorderWidth;
    tw_->t.win().depthFlags = (n % 2) ? 0x1042 | kDepthEqualGuard : 0x1042;
    const uint16_t flags = tw_->t.win().depthFlags;
    // Blending on every third stroke and the depth guard on every second one meet in all
    // combinations within six strokes.
    tw_->t.win().blendSource = static_cast<int16_t>(n % 3 == 0);
    tw_->t.SetUnderlay(0);
    std::vector<int32_t> pts;
    const int32_t span = view_.planeQuad[0].y - view_.planeQuad[3].y;
    for (int k = 0; k < 4; ++k) {
      pts.push_back(view_.planeOriginX + static_cast<int32_t>(rng() % 2001) - 1000);
      // Vertices reach a quarter of the depth beyond both the near and the far edge. The modulus
      // needs a positive span, so planeQuad[0] must lie further along y than planeQuad[3].
      pts.push_back(view_.planeQuad[3].y - span / 4 + static_cast<int32_t>(rng() % (span + span / 2)));
    }
    Stroke(pts);
    EXPECT_EQ(tw_->t.win().penBorderWidth, border);
    EXPECT_EQ(tw_->t.win().depthFlags, flags);
    // The window is not cleared between strokes, but the assertion stops at the first failure, so
    // n names the stroke that caused it.
    ASSERT_EQ(tw_->t.ChangedOutsideClip(kBg), 0) << n;
    ASSERT_TRUE(tw_->t.GuardIntact()) << n;
  }
}

TEST_P(RoundStroke, CapsSkipMarkedVerticesAndRampEndsAtLevelHeights) {
  Pen(3, 7);
  const int32_t x = view_.planeOriginX, y = (view_.planeQuad[3].y * 3 + view_.planeQuad[0].y) / 4;
  TmqThickSegment s{};
  s.x0 = x;
  s.y0 = y;
  s.z0 = view_.cameraDistance;
  s.x1 = x;
  const int32_t y1 = y + (view_.planeQuad[0].y - view_.planeQuad[3].y) / 8;
  s.y1 = y1;
  s.z1 = view_.cameraDistance;
  // Setup replaces the map coordinates in s with screen positions: s.x0 and s.y0 serve as pixel
  // coordinates from here on. The map values needed later are therefore kept in x, y and y1.
  ASSERT_EQ(tmq_tile_SetupThickSegment(r_, &view_, &s), 0);
  // A vertex already holding the centre mark gets no cap.
  const uint32_t mark = FillValue() + 2;
  tw_->t.Set(s.x0, s.y0, mark);
  const uint8_t b24[3] = {0x01, 0, 0}, f24[3] = {0, 0xFF, 0};
  auto cap = [&]() {
    if (GetParam() == 2) tmq_tile_StrokeRound16(r_, &view_, nullptr, 0xF801, 0x07E0, x, y, s.startWidth >> 1, &s, 1);
    if (GetParam() == 3) tmq_tile_StrokeRound24(r_, &view_, nullptr, b24, f24, x, y, s.startWidth >> 1, &s, 1);
    if (GetParam() == 4)
      tmq_tile_StrokeRound32(r_, &view_, nullptr, 0xFF0000FF, 0x0000FF00, x, y, s.startWidth >> 1, &s, 1);
  };
  cap();
  // Only the neighbouring rows are counted, because the vertex's own row holds the mark, which
  // RowFill takes for fill.
  EXPECT_EQ(RowFill(s.y0 + 1) + RowFill(s.y0 - 1), 0);
  tw_->t.Set(s.x0, s.y0, kBg);
  // The same call now draws, which shows that the mark alone held the cap back.
  cap();
  EXPECT_GT(RowFill(s.y0 + 1) + RowFill(s.y0 - 1), 0);

  // A ramp whose first point lies at a level height: no start join and no start marker.
  tw_->t.Fill(kBg);
  // The ramp starts at 40, which now matches a level height, and ends at 10, which does not, so
  // one stroke covers both cases.
  tw_->t.win().levelHeightsPx[1] = 40;
  const std::vector<int32_t> ramp = {x, y, 40, x, y1, 10};  // 10 is no level height
  if (GetParam() == 2) tmq_tile_StrokeRoundPolyline16(r_, &view_, ramp.data(), 2, 0, 1, 0);
  if (GetParam() == 3) tmq_tile_StrokeRoundPolyline24(r_, &view_, ramp.data(), 2, 0, 1, 0);
  if (GetParam() == 4) tmq_tile_StrokeRoundPolyline32(r_, &view_, ramp.data(), 2, 0, 1, 0);
  int32_t sx = 0, sy = 0, ex = 0, ey = 0;
  ASSERT_EQ(tmq_tile_ProjectPointF(&view_, x, y, view_.cameraDistance + 40, &sx, &sy, nullptr, nullptr), 0);
  ASSERT_EQ(tmq_tile_ProjectPointF(&view_, x, y1, view_.cameraDistance + 10, &ex, &ey, nullptr, nullptr), 0);
  // In 24 bits the low byte is 0x02 for the mark and 0x00 for plain fill, so that byte is enough
  // to tell them apart.
  const uint32_t mask = GetParam() == 3 ? 0xFFu : 0xFFFFFFFFu;  // the 24-bit marker is the first byte only
  EXPECT_NE(tw_->t.Get(sx, sy) & mask, mark & mask);
  EXPECT_EQ(tw_->t.Get(ex, ey) & mask, mark & mask);
}

INSTANTIATE_TEST_SUITE_P(Depths, RoundStroke, ::testing::Values(2, 3, 4));

}  // namespace
