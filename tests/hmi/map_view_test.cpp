// The map-page services: a real map-view frame over Sha Tin with the HMI's
// host callback words installed (vehicle icon and route flag in the pixels),
// the view layout, the frame overlays' geometry, the sky band, result pins,
// the draw filter and map events, automatic day and night by the sun on a
// fake GPS clock, the map-button tips on fake timers, page transitions on a
// small screen, the 3-D detail rule and the demo routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "hmi/map_view/day_night.h"
#include "hmi/map_view/demo_routes.h"
#include "hmi/map_view/frame_overlays.h"
#include "hmi/map_view/host_callbacks.h"
#include "hmi/map_view/map_symbol_pictures.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/map_view_joins.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/map_view/three_d_detail.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_fields.h"
#include "rp/module/module_state.h"
#include "support/headless_map.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/windows.h"
#include "util/byte_io.h"

namespace {

// Map coordinates count 3,600,000 units to a degree, so 114.19 x 3600000 = 411084000. The fake
// positions further down use the same scale.
constexpr int32_t kShaTinX = 411084000;  // 114.19 E
constexpr int32_t kShaTinY = 80568000;   // 22.38 N

// One drawing call as the fakes below record it. The meaning of a to d depends on the kind: a
// picture has its id in a and its corner in b and c, a line runs from a, b to c, d, and a text
// keeps its box in all four.
struct Drawn {
  std::string kind;  // "pic", "line", "text"
  int32_t a, b, c, d;
  std::string text;
  uint32_t colour;
  int32_t font;
};
// Holds the calls in the order they were made, and some tests index it directly (g_drawn[1] for
// the label after its line), so the order of drawing is part of what is checked.
std::vector<Drawn> g_drawn;
std::map<int32_t, std::pair<int32_t, int32_t>> g_pictures;  // id -> size; empty: every picture 12 x 12

// With an empty table every id answers 12 x 12, the size the expected flag corners and the painted
// squares are worked out from. An id missing from a filled table answers -1 and leaves w and h as
// they were.
int PictureSize(int32_t id, int32_t* w, int32_t* h) {
  if (g_pictures.empty()) {
    *w = *h = 12;
    return 0;
  }
  auto it = g_pictures.find(id);
  if (it == g_pictures.end()) return -1;
  *w = it->second.first;
  *h = it->second.second;
  return 0;
}
// The surface argument is dropped, so a test cannot tell from the record where a picture went.
void RecordPicture(int32_t id, int32_t x, int32_t y, int) { g_drawn.push_back({"pic", id, x, y, 0, "", 0, 0}); }
void RecordLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t, int) {
  g_drawn.push_back({"line", x1, y1, x2, y2, "", colour, 0});
}
void RecordText(const char* text, const int32_t box[4], const TmqMapTextStyle& st, int) {
  g_drawn.push_back({"text", box[0], box[1], box[2], box[3], text, st.colour, st.font});
}
int Count(const std::string& kind) {
  int n = 0;
  for (const Drawn& d : g_drawn) n += d.kind == kind;
  return n;
}
// Returns the first match in drawing order, or null. The pointer leads into g_drawn and is good
// only until the next drawing call or clear.
const Drawn* FindPicture(int32_t id) {
  for (const Drawn& d : g_drawn)
    if (d.kind == "pic" && d.a == id) return &d;
  return nullptr;
}

// Configuration and settings records of the HMI, and the services reset.
class MapViewTest : public ::testing::Test {
 protected:
  // Both resets come first because they would wipe what is installed after them: the screen size
  // in the configuration record and the recording fakes in the services.
  void SetUp() override {
    tmq_hmi_ResetParams();
    tmq_hmi_ResetMapViewServices();
    config_.assign(hmi_cfg::kRecordSize, 0);
    SetCfgU16(hmi_cfg::kScreenWidth, 800);
    SetCfgU16(hmi_cfg::kScreenHeight, 480);
    // The parameters hold a bare pointer to config_, so the vector must not be resized after this
    // line. Tests change its bytes in place and the code under test sees them at once.
    tmq_hmi_Params().config = config_.data();
    g_drawn.clear();
    g_pictures.clear();
    TmqMapViewServices& s = tmq_hmi_MapViewServices();
    s.pictureSize = PictureSize;
    s.drawPicture = RecordPicture;
    s.drawLine = RecordLine;
    s.drawText = RecordText;
  }
  // config_ is destroyed with the fixture right after this, so the parameters that were given its
  // address are reset here rather than left to the next test.
  void TearDown() override {
    tmq_hmi_ResetMapViewServices();
    tmq_hmi_ResetParams();
  }
  // Stores the value low byte first: 800 is 0x0320, so 0x20 goes to offset and 0x03 to offset + 1.
  void SetCfgU16(int offset, uint16_t v) {
    config_[offset] = static_cast<uint8_t>(v);
    config_[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint8_t* Settings() { return tmq_hmi_Params().settings; }
  std::vector<uint8_t> config_;
};

// ---- a real map frame ----

TmqHcMapPosition g_fix{};
// Borrowed from the map view of the running fixture for the painting and pixel helpers, which have
// no fixture to ask. It is set once the map has started and cleared after it stops.
TmqTileRenderer* g_renderer = nullptr;
TmqPlanPoint g_destination{};

void PositionSource(TmqHcMapPosition* p) { *p = g_fix; }
// Draws no map, only a window of zero colour bytes. Each marker byte is non-zero, so a pixel tells
// whether a picture was painted over it.
int FrameDrawer(TmqHcMapState* s, int window, const int32_t*) {
  return tmq_tile_ClearWindow(s->renderer, 0xFF000000u, window);
}
// Pictures go into the window as squares whose bytes carry a marker of the picture kind.
uint8_t Marker(int32_t id) {
  // The vehicle table has 72 pictures whose ids lie 1000 apart, which gives the range 1490000 to
  // 1561999. Everything that is neither vehicle nor destination flag shares the last marker.
  return id >= 1490000 && id < 1490000 + 72 * 1000 ? 0xA5 : id == kHmiFlagDestination ? 0xB6 : 0xC7;
}
// Records the call first, then fills a 12 x 12 square in window 1, so one picture can be looked
// for by id and by pixel. With no window or no pixels the record is still made.
void PaintPicture(int32_t id, int32_t x, int32_t y, int surface) {
  RecordPicture(id, x, y, surface);
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(g_renderer, 1, &info) != 0 || !info.pixels) return;
  // The loop bounds clip the square to the window: at x = -5 only columns 0 to 6 are written, and
  // a picture wholly outside writes nothing.
  for (int32_t row = std::max(0, y); row < std::min<int32_t>(info.height, y + 12); ++row)
    for (int32_t col = std::max(0, x); col < std::min<int32_t>(info.width, x + 12); ++col)
      std::memset(info.pixels + static_cast<ptrdiff_t>(row) * info.stride + col * info.bytesPerPixel, Marker(id),
                  info.bytesPerPixel);
}
// Reads the first byte of a pixel, which is enough because PaintPicture sets all bytes of a pixel
// alike. The point must lie inside the window; there is no clipping here as there is for painting.
uint8_t PixelByte(int32_t x, int32_t y) {
  TmqMapWindowInfo info{};
  tmq_tile_GetWindowInfo(g_renderer, 1, &info);
  return info.pixels[static_cast<ptrdiff_t>(y) * info.stride + x * info.bytesPerPixel];
}
int CopyDestination(TmqPlanPoint* out) {
  *out = g_destination;
  return 0;
}
int RouteStatusOne() { return 1; }
int TopPageA1(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "A1");
  return 1;
}

class MapFrameTest : public MapViewTest {
 protected:
  // Starts the map first, since the host record can be read and written back only with the module
  // running, then puts the HMI's words into it and last swaps single services for fakes.
  void SetUp() override {
    MapViewTest::SetUp();
    g_fix = TmqHcMapPosition{kShaTinX, kShaTinY, 45, 0, 0, 0, 1, 1};
    // A fatal assertion inside Start would only leave Start itself. The wrapper makes it end this
    // SetUp too, before the renderer is used.
    ASSERT_NO_FATAL_FAILURE(map_.Start(kShaTinX, kShaTinY, FrameDrawer, PositionSource));
    g_renderer = map_.renderer.get();
    // The HMI's words go where the host record puts them.
    static constexpr int kPositions[kHmiMapCallbackWords] = {0, 1, 2, 19, 21, 14, 22, 17, 18, 16, 4, 23, 24};
    TmqProc words[kHmiMapCallbackWords];
    tmq_hmi_BuildMapCallbacks(words);
    TmqProc record[kHostParamCount] = {};
    // The whole record is read, 13 of its slots are replaced and it is written back, so the slots
    // filled when the map started keep their values.
    ASSERT_EQ(tmq_hc_map_GetHostParams(record), 0);
    // Word i goes to slot kPositions[i], not slot i: word 3 lands in slot 19 and word 10 in slot
    // 4. A null word is copied as well and empties its slot.
    for (int i = 0; i < kHmiMapCallbackWords; ++i) record[kPositions[i]] = words[i];
    ASSERT_EQ(tmq_hc_map_SetHostParams(record), 0);
    // The join comes before the fakes are assigned, so the fakes stay in force whatever the join
    // installs. PaintPicture also takes the place of the plain recorder from the base fixture.
    tmq_hmi_JoinMapView();
    TmqMapViewServices& v = tmq_hmi_MapViewServices();
    v.pictureSize = PictureSize;
    v.drawPicture = PaintPicture;
    v.drawLine = RecordLine;
    v.topPageName = TopPageA1;
    // Copied before the first change. The base fixture does not reset the route services, so
    // TearDown puts this copy back to keep the fakes out of later tests.
    routes_ = tmq_hmi_RouteServices();
    tmq_hmi_RouteServices().copyDestination = CopyDestination;
    tmq_hmi_RouteServices().routeStatus = RouteStatusOne;
  }
  void TearDown() override {
    tmq_hmi_RouteServices() = routes_;
    map_.Stop();
    g_renderer = nullptr;
    MapViewTest::TearDown();
  }
  testmap::HeadlessMapView map_;
  TmqHmiRouteServices routes_{};
};

TEST_F(MapFrameTest, VehicleIconAndDestinationFlagAppearInTheDrawnFrame) {
  // At 3,600,000 units to a degree this is about 86 m east and 62 m north of the vehicle, near
  // enough for the flag to fall inside the frame yet clear of the icon.
  g_destination.x = kShaTinX + 3000;
  g_destination.y = kShaTinY + 2000;
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  // The view layout put the vehicle on the middle row of the full screen (no map area laid out yet).
  EXPECT_EQ(tmq_hc_map_GetViewRecord()->centreY, (480 - 1) / 2);
  // North-up: the 72-direction table by the compass bearing 45 ((45 + 2.5) x 0.2 = 9.5).
  const Drawn* vehicle = FindPicture((14900 + 10 * 9) * 100);
  // 9.5 is cut to entry 9, whose id is (14900 + 90) x 100 = 1499000. A bearing of 45 equals its
  // heading counted from east, so this case does not depend on which of the two is meant.
  ASSERT_NE(vehicle, nullptr);
  TmqMapVehicleRecord v{};
  ASSERT_EQ(tmq_hc_map_GetVehicleScreenPos(0, 0, &v), 0);
  ASSERT_TRUE(v.vehicleVisible);
  EXPECT_EQ(PixelByte(v.vehicleX, v.vehicleY), 0xA5);
  // The destination flag stands with its foot on the destination's screen point.
  int16_t dest[2];
  const int32_t map[2] = {g_destination.x, g_destination.y};
  ASSERT_EQ(tmq_hc_map_MapToScreen(nullptr, map, dest), 0);
  ASSERT_NE(FindPicture(kHmiFlagDestination), nullptr);
  // The flag is 12 rows high and ends at the destination's row, so six rows up is the middle of
  // the painted square.
  EXPECT_EQ(PixelByte(dest[0], dest[1] - 6), 0xB6);
  EXPECT_EQ(PixelByte(dest[0] + 40, dest[1] + 40), 0) << "the rest of the frame is the map's";
  // Following the vehicle on a route: the line to the browse cursor is not labelled.
  EXPECT_EQ(Count("text"), 0);
}

// The map pages hand the map module their symbol set (route markers and road
// notices), kept for the module's next start too.
TEST_F(MapFrameTest, TheMapPagesHandTheModuleTheirSymbols) {
  const TmqHcMapState* s = tmq_hc_map_GetState();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->symbols.notices[kNoticeSymbolObject], kPictureNoticeObject);
  EXPECT_EQ(s->symbols.notices[kNoticeSymbolAnnounced], kPictureNoticeAnnounced);
  EXPECT_EQ(s->symbols.notices[kNoticeSymbolCamera], kPictureNoticeCamera);
  EXPECT_EQ(s->symbols.notices[kNoticeSymbolMarker], kPictureNoticeMarker);
  EXPECT_EQ(s->symbols.markers[0], kPictureMarkerFirst);
  // The second start shows that the symbols outlast a stop. The state is asked for again
  // afterwards instead of being read through s, which was taken before the stop.
  map_.Stop();
  ASSERT_NO_FATAL_FAILURE(map_.Start(kShaTinX, kShaTinY, FrameDrawer, PositionSource));
  EXPECT_EQ(tmq_hc_map_GetState()->symbols.notices[kNoticeSymbolCamera], kPictureNoticeCamera);
}

TEST_F(MapFrameTest, MapPagesWithoutTheVehicleLeaveItOut) {
  tmq_hmi_MapViewServices().topPageName = [](char* out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "M55");
    return 1;
  };
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  // The range covers the 72 vehicle pictures. Lines and texts are walked too, but their a is a
  // screen column and far too small to fall into it.
  for (const Drawn& d : g_drawn) EXPECT_FALSE(d.a >= 1490000 && d.a < 1562000) << d.a;
}

// ---- frame overlay geometry ----

TEST_F(MapViewTest, DashedLinesAndVehicleTable) {
  struct Case {
    int32_t x2, y2;
    int lines;
  } cases[] = {{6, 0, 1}, {16, 0, 3}, {0, 16, 3}, {40, 40, 6}};
  for (const Case& c : cases) {
    g_drawn.clear();
    tmq_hmi_DrawDashedLine(0, 0, c.x2, c.y2, 5, 3, 7, 3, kHmiSurfaceMain);
    EXPECT_EQ(Count("line"), c.lines) << c.x2 << "," << c.y2;
  }
  g_drawn.clear();
  tmq_hmi_DrawDashedLine(0, 0, 16, 0, 5, 3, 7, 3, kHmiSurfaceMain);
  ASSERT_EQ(g_drawn.size(), 3u);
  // A dash of 5 and a gap of 3 repeat every 8, so the second dash starts at 8 and ends at 8 + 5 =
  // 13.
  EXPECT_EQ(g_drawn[1].a, 8);
  EXPECT_EQ(g_drawn[1].c, 13);
  // Headings count anticlockwise from east, so heading 90 is bearing 0, the table's first entry.
  EXPECT_EQ(tmq_hmi_VehicleTablePicture(90), 1490000);
  // Heading 85 is bearing 5: (5 + 2.5) x 0.2 = 1.5, cut to entry 1, and entries are 1000 apart.
  EXPECT_EQ(tmq_hmi_VehicleTablePicture(85), 1491000);
  // (357 + 2.5) x 0.2 = 71.9 stays at entry 71, while (359 + 2.5) x 0.2 = 72.3 gives 72, one past
  // the table, and has to wrap to 0.
  EXPECT_EQ(tmq_hmi_VehicleTablePicture(93), (14900 + 10 * 71) * 100);  // bearing 357: the last entry
  EXPECT_EQ(tmq_hmi_VehicleTablePicture(91), 1490000);                  // 359 rounds round to the first
}

TEST_F(MapViewTest, LabelAnchorOnLine) {
  int32_t x = 0, y = 0;
  // A line this short answers -1 but still writes the anchor, here the first point: x was 0 before
  // the call and is 100 after it.
  EXPECT_EQ(tmq_hmi_LabelAnchorOnLine(100, 100, 110, 105, &x, &y), -1);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(tmq_hmi_LabelAnchorOnLine(100, 100, 100, 300, &x, &y), 0);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 130);
  EXPECT_EQ(tmq_hmi_LabelAnchorOnLine(100, 100, 300, 100, &x, &y), 1);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(y, 100);
  // On a slanted line the anchor lies 30 columns along, not 30 along the line's own length: the
  // row follows as 100 + 30 x 100 / 200 = 115.
  EXPECT_EQ(tmq_hmi_LabelAnchorOnLine(100, 100, 300, 200, &x, &y), 2);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(y, 115);  // on the line
}

// Fake route: destination snapped from an entered point, the road point at a distance.
int32_t g_metres = 0;
// The start sits on row 0, the map area's top edge, and any other place type at 500, 300.
int FakePlace(int type, int, int32_t out[2]) {
  out[0] = type == kHmiPlaceStart ? 400 : 500;
  out[1] = type == kHmiPlaceStart ? 0 : 300;
  return 0;
}
// One pixel is 1000 map units in this fake, so the entered point 450000, 280000 lands on 450, 280.
int FakeMapToScreen(const int32_t map[2], int32_t out[2]) {
  out[0] = map[0] / 1000;
  out[1] = map[1] / 1000;
  return 0;
}
// The same scale as FakeMapToScreen: 799000 x 479000 is the full 800 x 480 screen, so both
// destination points count as in view.
int FakeViewRect(int32_t out[4]) {
  out[0] = 0, out[1] = 0, out[2] = 799000, out[3] = 479000;
  return 0;
}
int FakeDestination(int32_t out[2]) {
  out[0] = 500000, out[1] = 300000;
  return 0;
}
// Index 1 alone has a road here; any other index fails with -1 and leaves the output alone.
int FakeEndRoad(int index, TmqMapRouteEndRoad* out) {
  if (index != 1) return -1;
  *out = TmqMapRouteEndRoad{{500000, 300000}, {0, 0}, {520000, 300000}};
  return 0;
}
// Ignores the points and answers g_metres, which lets the test step over the 75 m limit without
// moving anything on the screen.
int32_t FakeDistance(int32_t, int32_t, int32_t, int32_t) { return g_metres; }

TEST_F(MapViewTest, DestinationConnectorBeyondSeventyFiveMetres) {
  uint8_t* set = Settings();
  // The destination's 16-byte plan point follows the first one. Its first pair is the entered
  // point and its second pair the one snapped to the road; the two differ so that the flag's place
  // shows which was used.
  const int dest = hmi_settings::kPlanPoints + 16;
  wr_i32(set + dest, 450000);
  wr_i32(set + dest + 4, 280000);
  wr_i32(set + dest + 8, 500000);
  wr_i32(set + dest + 12, 300000);
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.placeScreenPos = FakePlace;
  s.mapToScreen = FakeMapToScreen;
  s.viewRect = FakeViewRect;
  s.routeDestination = FakeDestination;
  s.routeEndRoad = FakeEndRoad;
  s.mapDistance = FakeDistance;
  s.routeStatus = RouteStatusOne;
  // 70 and 80 lie on either side of the limit. The flag must stand at the entered point both
  // times, and only the dashed connector may come and go.
  for (int32_t metres : {70, 80}) {
    g_metres = metres;
    g_drawn.clear();
    tmq_hmi_DrawRoutePointFlags(kHmiSurfaceMain);
    const Drawn* flag = FindPicture(kHmiFlagDestination);
    ASSERT_NE(flag, nullptr);
    // The picture starts 12 rows above the point, its full height, so the flag's foot rests on row
    // 280.
    EXPECT_EQ(flag->b, 450 - 4);  // at the entered point
    EXPECT_EQ(flag->c, 280 - 12);
    EXPECT_EQ(Count("line") > 0, metres == 80) << metres;
  }
  // The start flag on the map area's top edge is not drawn.
  EXPECT_EQ(FindPicture(kHmiFlagStart), nullptr);
}

int FakeBrowse() { return 1; }
int FakeCentreLine(TmqMapCentreLine* out) {
  *out = TmqMapCentreLine{1234, {100, 100}, {400, 300}};
  return 0;
}

TEST_F(MapViewTest, DistanceLabelWhileBrowsing) {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.browseMode = FakeBrowse;
  s.centreDistance = FakeCentreLine;
  tmq_hmi_DrawCentreDistanceLine();
  ASSERT_EQ(Count("line"), 1);
  ASSERT_EQ(Count("text"), 1);
  // The line is recorded first and its label second. The test relies on that order.
  const Drawn& t = g_drawn[1];
  EXPECT_EQ(t.text, "1.2km");
  EXPECT_EQ(t.font, 28);
  // Anchor 30 back towards the vehicle end along the line: (370, 280); 50 to its left,
  // and 35 more with the other end to the left.
  EXPECT_EQ(t.a, 285);
  // The box starts 10 rows above the anchor. The anchor row itself is 300 - 30 x 200 / 300 = 280.
  EXPECT_EQ(t.b, 270);
  g_drawn.clear();
  // A rotation step other than 0 suppresses the line as well as the label, even though browsing
  // would show both.
  tmq_hmi_MapViewState().rotationStep = 3;
  tmq_hmi_DrawCentreDistanceLine();
  EXPECT_TRUE(g_drawn.empty());
}

// With a route the map module's line runs straight to the destination (or to
// the overview's cursor): it is not drawn, browsing or not; without a route
// and without a cursor neither.
int FakeFollowing() { return 0; }
TEST_F(MapViewTest, NoDistanceLineWithARouteOrWithoutACursor) {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.centreDistance = FakeCentreLine;
  // FakeFollowing merely answers 0, so in the route column it stands for "no route". The three
  // rows are following with a route, following without one, and browsing with a route.
  struct Case {
    int (*browse)();
    int (*route)();
  } cases[] = {{FakeFollowing, RouteStatusOne}, {FakeFollowing, FakeFollowing}, {FakeBrowse, RouteStatusOne}};
  for (const Case& c : cases) {
    s.browseMode = c.browse;
    s.routeStatus = c.route;
    g_drawn.clear();
    tmq_hmi_DrawCentreDistanceLine();
    EXPECT_EQ(Count("line"), 0);
    EXPECT_EQ(Count("text"), 0);
  }
}

// ---- view layout, sky band, pins, filter, events ----

TEST_F(MapViewTest, ViewLayoutStylesRowsAndCamera) {
  struct Case {
    int kind, level;
    uint32_t style;
  } cases[] = {{0, 10, 12000001u}, {0, 11, 11000100u}, {2, 10, 12000000u}, {2, 0, 12000000u}};
  for (const Case& c : cases) {
    // The mode word carries the view kind from bit 4 and the scale level from bit 16. Kind 2 at
    // level 10 is 0x20 | 0xA0000, with the style-switch bit added.
    TmqMapViewStatus status{kViewStatusLayout, kViewModeStyleSwitch | (static_cast<uint32_t>(c.kind) << 4) |
                                                   (static_cast<uint32_t>(c.level) << 16)};
    TmqHcMapViewBlock rects{};
    TmqMapDisplayParams params{};
    tmq_hmi_MapViewLayout(&status, &rects, &params, nullptr);
    EXPECT_EQ(params.styleCode, c.style) << c.kind << "/" << c.level;
  }
  // 3-D heading-up at level 0 on a 480-row screen: the vehicle row is 90 + 390 x 5 / 8.
  TmqMapViewStatus status{kViewStatusLayout, 2u << 4};
  TmqHcMapViewBlock rects{};
  TmqMapDisplayParams params{};
  tmq_hmi_MapViewLayout(&status, &rects, &params, nullptr);
  // 390 x 5 / 8 is 243.75, cut to 243, and 90 + 243 = 333. The 390 are the rows left below the 90
  // kept clear at the top.
  EXPECT_EQ(rects.centreY, 333);
  EXPECT_EQ(rects.viewValueA, 90);
  EXPECT_EQ(rects.pitch, 70);
  EXPECT_EQ(rects.viewArea[1], 90);
  EXPECT_EQ(params.count, 3u);
  EXPECT_EQ(params.entries[2].second, 480);
  // Split beside the junction picture with a camera.
  tmq_hmi_MapViewServices().widgetBounds = [](const char* name, int32_t out[4]) {
    // Answers 0 for every other name, so the junction picture is the one widget on the page.
    if (std::strcmp(name, "imgBGNJv1") != 0) return 0;
    out[0] = 0, out[1] = 0, out[2] = 400, out[3] = 480;
    return 1;
  };
  // The expected centre follows from the offset as 200 - offset / 2: an offset of 60 gives 170, 50
  // gives 175, 100 gives 150, and no offset leaves 200.
  struct Pitch {
    int32_t pitch;
    uint32_t cls;
    int32_t height, offset, centre;
  } pitches[] = {{160, 3, 22, 60, 170}, {150, 4, 18, 50, 175}, {220, 4, 34, 100, 150}, {90, 2, 0, 0, 200}};
  for (const Pitch& p : pitches) {
    TmqMapViewStatus split{kViewStatusLayout, (1u << 9) | kViewModeSplit};
    TmqMapCamera cam{};
    cam.pitch = p.pitch;
    TmqHcMapViewBlock r{};
    tmq_hmi_MapViewLayout(&split, &r, &params, &cam);
    // The class is a three-bit field inside the camera flags, so it is shifted down and masked
    // before it is compared.
    EXPECT_EQ((cam.flags >> kCameraClassShift) & 7u, p.cls) << p.pitch;
    EXPECT_EQ(cam.height, p.height) << p.pitch;
    EXPECT_EQ(cam.offset, p.offset) << p.pitch;
    EXPECT_EQ(r.thirdRow, p.centre) << p.pitch;
    EXPECT_EQ(r.drawRect[1], p.offset);
    EXPECT_EQ(r.viewArea[0], 400);  // the map runs from the picture's right edge + 1
  }
  // No layout asked for: nothing changes.
  TmqMapViewStatus idle{0, 2u << 4};
  // The mode is the one that gave centre row 333 above. Finding 0 here shows that it is the layout
  // bit in the status that lets the function write.
  TmqHcMapViewBlock untouched{};
  tmq_hmi_MapViewLayout(&idle, &untouched, &params, nullptr);
  EXPECT_EQ(untouched.centreY, 0);
}

// A result page's panel leaves the map the rest of the screen from the
// panel's top down: right of a panel at the left edge, left of one at the
// right (B01's list at 500, 60; the route action panel at 0, 0).
int32_t g_panel[4] = {};
// The fake bounds are a plain function pointer, and a lambda that captures cannot become one, so
// each panel reaches it through g_panel.
TEST_F(MapViewTest, TheMapRunsBesideTheResultPanel) {
  tmq_hmi_MapViewServices().widgetBounds = [](const char* name, int32_t out[4]) {
    if (std::strcmp(name, "imgBGPPoi") != 0) return 0;
    std::copy(g_panel, g_panel + 4, out);
    return 1;
  };
  struct Case {
    // A panel is given as left, top, width, height, but the map area as inclusive edges. A panel
    // from column 500 therefore leaves columns 0 to 499, and one 300 wide at the left edge leaves
    // 300 to 799.
    int32_t panel[4], area[4];
  } cases[] = {{{500, 60, 300, 420}, {0, 60, 499, 479}},
               {{480, 0, 320, 480}, {0, 0, 479, 479}},
               {{0, 0, 300, 480}, {300, 0, 799, 479}}};
  for (const Case& c : cases) {
    // Has to come before the layout call, which reads the panel through the fake.
    std::copy(c.panel, c.panel + 4, g_panel);
    TmqMapViewStatus status{kViewStatusLayout, 0};
    TmqHcMapViewBlock rects{};
    TmqMapDisplayParams params{};
    tmq_hmi_MapViewLayout(&status, &rects, &params, nullptr);
    EXPECT_EQ(std::vector<int32_t>(rects.viewArea, rects.viewArea + 4), std::vector<int32_t>(c.area, c.area + 4))
        << c.panel[0] << "," << c.panel[1];
    // Whole-number halving: (0 + 499) / 2 = 249 and (300 + 799) / 2 = 549.
    EXPECT_EQ(rects.centreX, (c.area[0] + c.area[2]) / 2);
  }
}

int g_heading = 0;
// Clears the record before setting the heading, so nothing from the caller's memory passes for a
// vehicle value.
int HeadingVehicle(int, TmqMapVehicleRecord* out) {
  *out = TmqMapVehicleRecord{};
  out->heading = static_cast<int16_t>(g_heading);
  return 0;
}

TEST_F(MapViewTest, SkyBandScrollsWithTheHeading) {
  tmq_hmi_MapViewServices().vehicle = HeadingVehicle;
  const int16_t band[4] = {0, 20, 799, 89};  // 70 rows
  g_heading = 10;
  // The first drawing has no earlier heading to compare with, so heading 10 alone scrolls nothing.
  EXPECT_EQ(tmq_hmi_DrawSkyBand(band, nullptr, nullptr, -1023), 1);
  EXPECT_EQ(tmq_hmi_MapViewState().skyOffset, 0);
  g_heading = 300;  // +90 degrees on 800 columns: 200 back, wrapping below 1 to the width
  // Heading and offset are set by hand to give the next steps a known start. From here on each
  // call leaves the state that the following one works from.
  tmq_hmi_MapViewState().skyHeading = 210;
  tmq_hmi_MapViewState().skyOffset = 500;
  tmq_hmi_DrawSkyBand(band, nullptr, nullptr, -1023);
  // 90 x 800 / 360 = 200 columns, and 500 - 200 = 300.
  EXPECT_EQ(tmq_hmi_MapViewState().skyOffset, 300);
  g_heading = 298;  // a small turn back: at least 20 columns forward
  tmq_hmi_DrawSkyBand(band, nullptr, nullptr, -1023);
  // Two degrees would be only 4 columns, so the minimum of 20 takes their place and 300 becomes
  // 320.
  EXPECT_EQ(tmq_hmi_MapViewState().skyOffset, 320);
  g_heading = 38;  // across north the shorter way: +100 degrees, 222 columns
  tmq_hmi_DrawSkyBand(band, nullptr, nullptr, -1023);
  // 38 - 298 = -260, which is +100 the shorter way. 100 x 800 / 360 = 222, and 320 - 222 = 98 is
  // still at least 1, so it does not wrap.
  EXPECT_EQ(tmq_hmi_MapViewState().skyOffset, 98);
  tmq_hmi_DrawSkyBand(band, nullptr, nullptr, -1023);  // unchanged: no scroll
  EXPECT_EQ(tmq_hmi_MapViewState().skyOffset, 98);
  const Drawn* sky = FindPicture(1701000 + 10);  // night: no day answer
  ASSERT_NE(sky, nullptr);
  // The sky picture is drawn from the top row of the band.
  EXPECT_EQ(sky->c, 20);
}

int ThreeD() { return 2; }
TEST_F(MapViewTest, ResultPinsByIndexAndRow) {
  // In the flat view the pin changes at index 100. In the 3-D view the row decides: rows 110 and
  // 120 take pin 46070 and row 200 takes 46060. The font drops to 16 where a three-digit index
  // meets 46070 there.
  struct Case {
    int kind;
    int32_t index, y, pin, font;
  } cases[] = {{0, 99, 300, 46070, 20}, {0, 100, 300, 46060, 20}, {2, 100, 120, 46070, 16},
               {2, 99, 120, 46070, 20}, {2, 5, 200, 46060, 20},   {2, 5, 110, 46070, 20}};
  for (const Case& c : cases) {
    g_drawn.clear();
    tmq_hmi_MapViewServices().viewKind = c.kind == 2 ? ThreeD : nullptr;
    // The screen point travels in one word, row in the upper 16 bits and column in the lower: row
    // 300, column 300 is (300 << 16) | 300.
    EXPECT_EQ(tmq_hmi_DrawResultPin(0, (c.y << 16) | 300, c.index, -1023), 1);
    ASSERT_NE(FindPicture(c.pin * 100), nullptr) << c.index << "/" << c.y;
    ASSERT_EQ(Count("text"), 1);
    EXPECT_EQ(g_drawn.back().font, c.font);
    // Indexes count from 0 and labels from 1, so index 99 reads "100".
    EXPECT_EQ(g_drawn.back().text, std::to_string(c.index + 1));
  }
  // Above the 3-D band (offset 90 at level 0) nothing is drawn; a small pin (offset 50 at level 3) has no number.
  g_drawn.clear();
  // Row 104 draws nothing while row 110 in the table does, so the limit lies between them. The
  // answer is 1 all the same and says nothing about whether a pin appeared.
  EXPECT_EQ(tmq_hmi_DrawResultPin(0, (104 << 16) | 300, 1, -1023), 1);
  EXPECT_TRUE(g_drawn.empty());
  tmq_hmi_MapViewServices().scaleLevel = [] { return 3; };
  tmq_hmi_DrawResultPin(0, (70 << 16) | 300, 1, -1023);
  EXPECT_NE(FindPicture(4608000), nullptr);
  EXPECT_EQ(Count("text"), 0);
}

int g_saved = 0;
uint32_t g_word1 = 0;
TEST_F(MapViewTest, DrawFilterAndMapEvents) {
  // The filter looks at two configuration values: the number at 220 and the id at 224. With 12 it
  // lets through that one id; with 11 it refuses even the matching id.
  SetCfgU16(220, 12);
  wr_i32(config_.data() + 224, 7001);
  EXPECT_EQ(tmq_hmi_MapDrawFilter(7001), 1);
  EXPECT_EQ(tmq_hmi_MapDrawFilter(7002), 0);
  SetCfgU16(220, 11);
  EXPECT_EQ(tmq_hmi_MapDrawFilter(7001), 0);
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.saveSettings = [] { ++g_saved; };
  s.modeWord1 = [] { return g_word1; };
  g_saved = 0;
  Settings()[hmi_settings::kDayChoice] = 1;
  tmq_hmi_OnMapEvent(0, 0, 0, 0);
  EXPECT_EQ(Settings()[hmi_settings::kDayChoice], 0);
  // The event stores the new choice and saves the settings once in the same call.
  EXPECT_EQ(g_saved, 1);
  g_word1 = 1u << 6;  // the map's own day/night mode is fixed: the event is not stored
  tmq_hmi_OnMapEvent(0, 1, 0, 0);
  EXPECT_EQ(Settings()[hmi_settings::kDayChoice], 0);
  s.pluginMapEvent = [](int, intptr_t) { return 0; };
  // The fixed-mode bit is cleared again, so the plug-in's answer is the one thing left that can
  // keep the choice at 0.
  g_word1 = 0;
  tmq_hmi_OnMapEvent(0, 1, 0, 0);
  EXPECT_EQ(Settings()[hmi_settings::kDayChoice], 0) << "the plug-in handled it";
}

TEST_F(MapViewTest, CallbackWordsFollowTheDebugByte) {
  TmqProc words[kHmiMapCallbackWords];
  tmq_hmi_BuildMapCallbacks(words);
  EXPECT_NE(words[0], nullptr);
  EXPECT_NE(words[1], nullptr);
  EXPECT_EQ(words[4], nullptr);
  EXPECT_EQ(words[7], nullptr);
  // Byte 494 switches the debug words on. They are null until the table is built again, since
  // changing the byte does not touch words already handed out.
  config_[494] = 1;
  tmq_hmi_BuildMapCallbacks(words);
  EXPECT_NE(words[7], nullptr);
  EXPECT_NE(words[8], nullptr);
  // Without the host record the words are refused.
  EXPECT_NE(tmq_hmi_RegisterMapCallbacks(), 0);
}

// ---- automatic day and night ----

plat::SystemTime g_fixTime{};
// 419247694 / 3600000 = 116.458 E and 144190896 / 3600000 = 40.053 N.
int32_t g_position[2] = {419247694, 144190896};  // Beijing
// -1 means no mode has been set. Tests put it back before a check so that a call that never came
// shows up.
int g_mode = -1;
int FixClock(int16_t*, int16_t*, plat::SystemTime* time, TmqGpsFix*) {
  // The time may be passed as null. The other outputs are left as the caller had them.
  if (time) *time = g_fixTime;
  return 0;
}
int Position(int, int32_t out[2]) {
  out[0] = g_position[0];
  out[1] = g_position[1];
  return 0;
}

plat::SystemTime At(int y, int mo, int d, int h, int mi, int s) {
  plat::SystemTime t{};
  t.year = static_cast<uint16_t>(y), t.month = static_cast<uint16_t>(mo), t.day = static_cast<uint16_t>(d);
  t.hour = static_cast<uint16_t>(h), t.minute = static_cast<uint16_t>(mi), t.second = static_cast<uint16_t>(s);
  return t;
}

TEST_F(MapViewTest, SunTimesAtBeijingOnMidsummerDay) {
  const plat::SystemTime utc = At(2023, 6, 21, 4, 0, 0);
  // January to May have 151 days in a common year, and 151 + 21 = 172.
  EXPECT_EQ(tmq_hmi_DayOfYear(&utc), 172);
  EXPECT_NEAR(tmq_hmi_SunDeclination(172), 23.449, 0.001);
  EXPECT_NEAR(tmq_hmi_DayLength(g_position, &utc), 14.846, 0.001);
  // 12 less the equation of time is solar noon, here about a minute and a half after 12.
  EXPECT_NEAR(12 - tmq_hmi_EquationOfTime(172), 12.025, 0.001);
  plat::SystemTime rise{}, set{};
  ASSERT_EQ(tmq_hmi_SunTimes(g_position, &utc, &rise, &set), kHmiSunOk);
  // Half the day length off solar noon is 12.025 - 7.423 = 4.602. Beijing lies 3.542 degrees west
  // of the zone's 120 degree meridian, which adds 0.236 hours: 4.838, or 04:50:17. Adding the half
  // instead gives 19.684, or 19:41:02.
  EXPECT_EQ(std::make_tuple(rise.day, rise.hour, rise.minute, rise.second), std::make_tuple(21, 4, 50, 17));
  EXPECT_EQ(std::make_tuple(set.day, set.hour, set.minute, set.second), std::make_tuple(21, 19, 41, 2));
  // Beyond the polar circle in June the sun does not set.
  const int32_t north[2] = {419247694, 70 * 3600000};
  // With a declination of 23.449 the sun stays up north of 90 - 23.449 = 66.551 degrees, and 70
  // lies beyond that. The answer is a code of its own, so rise and set are not looked at.
  EXPECT_EQ(tmq_hmi_SunTimes(north, &utc, &rise, &set), kHmiSunNeverSets);
}

TEST_F(MapViewTest, CheckSetsDayOrNightFromTheFixClock) {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.rawInput = FixClock;
  s.centre = Position;
  s.setDayNightMode = [](int mode) {
    g_mode = mode;
    return 0;
  };
  struct Case {
    plat::SystemTime local;
    int mode;
  } cases[] = {{At(2023, 6, 21, 12, 0, 0), 1},
               {At(2023, 6, 21, 22, 0, 0), 2},
               {At(2023, 6, 22, 3, 0, 0), 2}};  // before 08:00 local the UTC date is the day before
  for (const Case& c : cases) {
    g_fixTime = c.local;
    // Cleared in every round, otherwise the second night case would pass on the mode left by the
    // first.
    g_mode = -1;
    ASSERT_EQ(tmq_hmi_CheckDayNight(), 0);
    EXPECT_EQ(g_mode, c.mode) << c.local.hour << ":" << c.local.minute << ":" << c.local.second;
    // The map's mode is 1 for day and 2 for night, but the setting keeps night as 0.
    EXPECT_EQ(Settings()[hmi_settings::kDayChoice], c.mode == 1 ? 1 : 0);
  }
  // A fix exactly at the sunrise of its own date counts as night, a second later as day.
  plat::SystemTime utc = At(2023, 6, 20, 20, 50, 0), rise{}, set{};
  // Sunrise near 04:50 local time is 20:50 UTC on the day before, so the 20th is passed in and the
  // sunrise must come back dated the 21st.
  ASSERT_EQ(tmq_hmi_SunTimes(g_position, &utc, &rise, &set), kHmiSunOk);
  ASSERT_EQ(std::make_tuple(rise.month, rise.day, rise.hour), std::make_tuple(6, 21, 4));
  g_fixTime = rise;
  tmq_hmi_CheckDayNight();
  EXPECT_EQ(g_mode, 2);
  ++g_fixTime.second;
  tmq_hmi_CheckDayNight();
  EXPECT_EQ(g_mode, 1);
  // An all-zero time stands for a clock without a fix. The check still answers 0 but leaves the
  // mode alone.
  g_fixTime = plat::SystemTime{};
  g_mode = -1;
  EXPECT_EQ(tmq_hmi_CheckDayNight(), 0);
  EXPECT_EQ(g_mode, -1) << "no fix time yet";
}

// The map is drawn afresh when the sun changes its colours, not on every check.
TEST_F(MapViewTest, CheckRedrawsTheMapOnlyWhenDayTurnsToNight) {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  // Static so that the captureless lambda can count in it, and set to 0 below because a static
  // keeps its value when the test is repeated in one process.
  static int redraws = 0;
  redraws = 0;
  s.rawInput = FixClock;
  s.centre = Position;
  s.setDayNightMode = [](int) { return 0; };
  s.redrawMapAll = [] { ++redraws; };
  // The stored choice already says day, so the first check at noon finds nothing to change.
  Settings()[hmi_settings::kDayChoice] = 1;
  const plat::SystemTime times[] = {At(2023, 6, 21, 12, 0, 0), At(2023, 6, 21, 12, 0, 30), At(2023, 6, 21, 22, 0, 0),
                                    At(2023, 6, 21, 22, 0, 30)};
  // Running totals, not redraws per check: the one redraw belongs to the third time, when noon has
  // turned to 22:00.
  const int expected[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    g_fixTime = times[i];
    ASSERT_EQ(tmq_hmi_CheckDayNight(), 0);
    EXPECT_EQ(redraws, expected[i]) << "check " << i;
  }
}

TEST_F(MapViewTest, DateStepsAcrossMonthsAndLeapYears) {
  plat::SystemTime t = At(2024, 3, 1, 7, 30, 0);
  tmq_hmi_PreviousDay(&t);
  EXPECT_EQ(std::make_tuple(t.month, t.day), std::make_tuple(2, 29));
  t = At(2023, 3, 1, 7, 30, 0);
  tmq_hmi_PreviousDay(&t);
  EXPECT_EQ(std::make_tuple(t.month, t.day), std::make_tuple(2, 28));
  t = At(2023, 1, 1, 0, 0, 0);
  tmq_hmi_PreviousDay(&t);
  EXPECT_EQ(std::make_tuple(t.year, t.month, t.day), std::make_tuple(2022, 12, 31));
  tmq_hmi_NextDay(&t);
  EXPECT_EQ(std::make_tuple(t.year, t.month, t.day), std::make_tuple(2023, 1, 1));
  // 1900 divides by 4 and by 100 but not by 400, so February ends on the 28th.
  t = At(1900, 2, 28, 0, 0, 0);  // not a leap year
  tmq_hmi_NextDay(&t);
  EXPECT_EQ(std::make_tuple(t.month, t.day), std::make_tuple(3, 1));
  const plat::SystemTime a = At(2023, 6, 21, 4, 50, 17), b = At(2023, 6, 21, 4, 50, 18);
  // The answer names the later of the two: 2 for the second argument, 1 for the first, 0 when they
  // are equal.
  EXPECT_EQ(tmq_hmi_CompareTimes(&a, &b), 2);
  EXPECT_EQ(tmq_hmi_CompareTimes(&b, &a), 1);
  EXPECT_EQ(tmq_hmi_CompareTimes(&a, &a), 0);
}

TEST_F(MapViewTest, DayNightTimerRunsTheCheckAtOnceAndEvery30Seconds) {
  static std::vector<std::pair<int, int>> timers;
  static void (*callback)() = nullptr;
  timers.clear();
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.rawInput = FixClock;
  s.centre = Position;
  s.setDayNightMode = [](int mode) {
    g_mode = mode;
    return 0;
  };
  // Notes the request and keeps the callback but never fires. The test plays the timer by calling
  // the callback itself.
  s.setTimer = [](int id, int ms, void (*cb)()) {
    timers.emplace_back(id, ms);
    callback = cb;
    return 1;
  };
  g_fixTime = At(2023, 6, 21, 12, 0, 0);
  g_mode = -1;
  tmq_hmi_StartDayNightTimer();
  // No timer has fired yet, so this mode can only come from the check made inside the start call.
  EXPECT_EQ(g_mode, 1);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0], std::make_pair(kHmiDayNightTimer, kHmiDayNightPeriodMs));
  EXPECT_EQ(tmq_hmi_MapViewState().dayNightTimerStarted, 1);
  g_fixTime = At(2023, 6, 21, 23, 0, 0);
  callback();
  // The clock was moved to night before the callback ran, which shows that the registered callback
  // is the check itself.
  EXPECT_EQ(g_mode, 2);
}

// ---- map-button tips ----

std::vector<std::pair<int, int>> g_timers;  // (id, ms), ms -1 for a kill
// A log of widget, focus and speech calls as text in call order, such as "show imgTipsFind" or
// "speak 125 -2".
std::vector<std::string> g_ui;
std::string g_page = "A1";
int g_speed = 0;

class MapTipsTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    // The tip state is an object of its own, apart from the service table, so it is cleared here
    // to keep one test's pending or shown tips out of the next.
    tmq_hmi_MapTipState() = TmqMapTipState{};
    g_timers.clear();
    g_ui.clear();
    g_page = "A1";
    g_speed = 0;
    TmqMapViewServices& s = tmq_hmi_MapViewServices();
    // The callback is dropped: the tests call the show and hide handlers themselves after looking
    // at the id and delay recorded here.
    s.setTimer = [](int id, int ms, void (*)()) {
      g_timers.emplace_back(id, ms);
      return 1;
    };
    s.killTimer = [](int id) {
      g_timers.emplace_back(id, -1);
      return 1;
    };
    s.setWidgetVisible = [](const char* name, int v) { g_ui.push_back(std::string(v ? "show " : "hide ") + name); };
    s.focusWidget = [](const char* name) { g_ui.push_back(std::string("focus ") + name); };
    s.speakText = [](int32_t text, int priority) {
      g_ui.push_back("speak " + std::to_string(text) + " " + std::to_string(priority));
    };
    s.topPageName = [](char* out, int size) {
      std::snprintf(out, static_cast<size_t>(size), "%s", g_page.c_str());
      return 1;
    };
    // Six satellites, a valid mark and a set fix flag make the speed count. The code under test
    // weighs g_speed when it decides on the search tip.
    s.rawInput = [](int16_t* sats, int16_t* valid, plat::SystemTime*, TmqGpsFix* fix) {
      *sats = 6;
      *valid = 1;
      fix->flags = 1;
      fix->speed = g_speed;
      return 0;
    };
  }
  // Searches the whole log, so a tip that was shown and hidden again still counts as shown.
  bool Shown(const std::string& name) const {
    for (const std::string& u : g_ui)
      if (u == "show " + name) return true;
    return false;
  }
};

TEST_F(MapTipsTest, ShowCountersLimitTheTips) {
  Settings()[hmi_settings::kTipCounters + 0] = 3;
  // Three showings are the limit, and the tip of mask bit 1 counts in byte 0 of the stored
  // counters.
  EXPECT_EQ(tmq_hmi_SelectMapTips(1), 0);
  Settings()[hmi_settings::kTipCounters + 0] = 2;
  ASSERT_EQ(tmq_hmi_SelectMapTips(1), 1);
  // Selecting shows nothing by itself, it only sets the show timer. The image, the count and the
  // hide timer follow when that timer runs.
  EXPECT_EQ(g_timers.back(), std::make_pair(kHmiTipShowTimer, kHmiTipDelayMs));
  tmq_hmi_OnTipShowTimer();
  EXPECT_TRUE(Shown("imgTipsFind"));
  EXPECT_EQ(Settings()[hmi_settings::kTipCounters + 0], 3);
  EXPECT_EQ(g_timers.back(), std::make_pair(kHmiTipHideTimer, kHmiTipDisplayMs));
  tmq_hmi_OnTipHideTimer();
  // rfind with start 0 finds the text at the very beginning or not at all, so this asks whether
  // the last entry starts with "hide ".
  EXPECT_EQ(g_ui.back().rfind("hide ", 0), 0u);
  // Once per run, and now for good.
  tmq_hmi_MapTipState() = TmqMapTipState{};
  // The state of the run has just been cleared, so it is the stored counter, now 3, that refuses
  // the tip.
  EXPECT_EQ(tmq_hmi_SelectMapTips(1), 0);
}

TEST_F(MapTipsTest, SameMaskTwiceCancels) {
  ASSERT_EQ(tmq_hmi_SelectMapTips(16), 1);
  // The second request takes back the first: nothing stays pending, although the show timer had
  // been set.
  EXPECT_EQ(tmq_hmi_SelectMapTips(16), 0);
  EXPECT_EQ(tmq_hmi_MapTipState().pending, 0u);
}

TEST_F(MapTipsTest, DrivingFastDropsTheSearchTipUntilAsked) {
  g_speed = 6000 * 1000;
  ASSERT_EQ(tmq_hmi_SelectMapTips(1), 1);
  tmq_hmi_OnTipShowTimer();
  EXPECT_FALSE(Shown("imgTipsFind"));
  // A tip that was dropped is not counted, so it keeps all its showings. Speed is judged when the
  // show timer runs, which is why the selection above still answered 1.
  EXPECT_EQ(Settings()[hmi_settings::kTipCounters + 0], 0);
  g_speed = 0;
  ASSERT_EQ(tmq_hmi_SelectMapTips(1), 1);
  tmq_hmi_OnTipShowTimer();
  EXPECT_TRUE(Shown("imgTipsFind"));
  EXPECT_EQ(g_ui.front(), "focus btnSearch");
}

TEST_F(MapTipsTest, TrafficTipSpeaksWithoutDelayAndPageChecks) {
  g_page = "B04";
  ASSERT_EQ(tmq_hmi_SelectMapTips(kHmiTipObeyTmc), 1);
  EXPECT_EQ(g_timers.back(), std::make_pair(kHmiTipShowTimer, 0));
  tmq_hmi_OnTipShowTimer();
  ASSERT_GE(g_ui.size(), 3u);
  EXPECT_EQ(g_ui[0], "speak 125 -2");
  EXPECT_TRUE(Shown("imgTips"));
  // Bit 32 passes its page check on B1 but has nothing to show; bit 16 is refused on A1.
  g_ui.clear();
  g_page = "B1";
  ASSERT_EQ(tmq_hmi_SelectMapTips(32), 1);
  EXPECT_EQ(g_ui, std::vector<std::string>{"hide imgTips"}) << "the other tip is taken down";
  g_ui.clear();
  tmq_hmi_OnTipShowTimer();
  EXPECT_TRUE(g_ui.empty());
  g_page = "A1";
  // The selection is accepted on this page too. The refusal comes only when the show timer runs.
  ASSERT_EQ(tmq_hmi_SelectMapTips(16), 1);
  tmq_hmi_OnTipShowTimer();
  EXPECT_FALSE(Shown("imgTipsGoBack"));
  // The switch-city tip's button follows settings byte 5.
  const char* image = nullptr;
  const char* button = nullptr;
  Settings()[hmi_settings::kByte5] = 3;
  ASSERT_EQ(tmq_hmi_GetTipNames(64, &image, &button), 1);
  EXPECT_STREQ(button, "btnSwitchCity2");
  // A mask that belongs to no tip answers 0.
  EXPECT_EQ(tmq_hmi_GetTipNames(2048, &image, &button), 0);
}

// ---- page transitions ----

constexpr int32_t kW = 8, kH = 4;
// Stands in for the display: 32 pixels of 16 bits, small enough to compare whole frames.
uint16_t g_screen[kW * kH];
// A full copy of g_screen for each show call. The screen is overwritten from frame to frame, so it
// could not be checked afterwards.
std::vector<std::vector<uint16_t>> g_frames;
std::vector<int> g_sleeps;

class TransitionTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    TmqTransitionState& t = tmq_hmi_TransitionState();
    // Emptied before the rest is set, since this also clears the step tables, the availability
    // mark and the page images. Sizing the images therefore has to follow.
    t = TmqTransitionState{};
    t.available = 1;
    tmq_hmi_SizeTransitionImages(kW, kH);
    g_frames.clear();
    g_sleeps.clear();
    TmqTransitionServices& s = tmq_hmi_TransitionServices();
    s.screen = [](int32_t* w, int32_t* h, int32_t* stride) {
      *w = kW, *h = kH, *stride = kW;
      return g_screen;
    };
    s.show = [] { g_frames.emplace_back(g_screen, g_screen + kW * kH); };
    s.resetClip = [] { return 0; };
    // Pauses are noted and not waited for, so the fade can be checked without taking its real
    // time.
    s.sleepMs = [](int ms) { g_sleeps.push_back(ms); };
    Settings()[hmi_settings::kTransitions] = 1;
  }
  // Transition services and state are separate from what the base fixture resets and would
  // otherwise carry on into later tests.
  void TearDown() override {
    tmq_hmi_TransitionServices() = TmqTransitionServices{};
    tmq_hmi_TransitionState() = TmqTransitionState{};
    MapViewTest::TearDown();
  }
  static void Fill(uint16_t v) {
    for (uint16_t& p : g_screen) p = v;
  }
  // Announce with the old page on screen, then draw the new page and play.
  void Run(int kind, uint16_t old, uint16_t neu) {
    // Announcing a transition takes its copy of the old page from the screen, so the old page has
    // to be there first. The new page must then be drawn before playing, which takes it from the
    // same screen.
    Fill(old);
    tmq_hmi_SetPageTransition(kind);
    Fill(neu);
    tmq_hmi_PlayPageTransition();
  }
};

TEST_F(TransitionTest, OffOrCancelledPlaysNothing) {
  Settings()[hmi_settings::kTransitions] = 0;
  tmq_hmi_SetPageTransition(kHmiTransitionPushLeft);
  EXPECT_EQ(tmq_hmi_TransitionState().pending, 0);
  Settings()[hmi_settings::kTransitions] = 1;
  tmq_hmi_SetPageTransition(kHmiTransitionPushLeft);
  // Announcing "none" withdraws the transition pushed just before, and the play call then has
  // nothing to show.
  tmq_hmi_SetPageTransition(kHmiTransitionNone);
  tmq_hmi_PlayPageTransition();
  EXPECT_TRUE(g_frames.empty());
  tmq_hmi_TransitionState().disabledB = 1;
  EXPECT_EQ(tmq_hmi_IsTransitionBlocked(), 1);
  // The setting is on again here, so the disabled mark alone keeps the transition from becoming
  // pending.
  tmq_hmi_SetPageTransition(kHmiTransitionPushLeft);
  EXPECT_EQ(tmq_hmi_TransitionState().pending, 0);
}

TEST_F(TransitionTest, EmptyTableShowsOnlyTheNewPage) {
  Run(kHmiTransitionPushRight, 1, 2);
  // The single frame is the closing one, which puts the finished new page on the screen even when
  // there are no steps.
  ASSERT_EQ(g_frames.size(), 1u);
  EXPECT_EQ(g_frames[0], std::vector<uint16_t>(kW * kH, 2));
}

TEST_F(TransitionTest, PushAndCoverFrames) {
  TmqTransitionState& t = tmq_hmi_TransitionState();
  t.steps[kHmiStepsLeft] = {3, 100};  // an oversize step is held to the width
  t.steps[kHmiStepsRight] = {3};
  t.steps[kHmiStepsDown] = {1};
  Run(kHmiTransitionPushLeft, 1, 2);
  // Two steps and the closing frame. A left step counts the columns still held by the old page, so
  // 3 leaves three columns of 1, and 100, cut to the width of 8, gives a frame that is wholly old.
  ASSERT_EQ(g_frames.size(), 3u);
  EXPECT_EQ(std::vector<uint16_t>(g_frames[0].begin(), g_frames[0].begin() + kW),
            (std::vector<uint16_t>{1, 1, 1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(g_frames[1], std::vector<uint16_t>(kW * kH, 1));
  g_frames.clear();
  Run(kHmiTransitionCoverLeft, 1, 2);
  // With cover the step counts columns of the new page, the other way round from push. Each page
  // is one flat value, so a row shows how many columns each page has but not which ones.
  EXPECT_EQ(std::vector<uint16_t>(g_frames[0].begin(), g_frames[0].begin() + kW),
            (std::vector<uint16_t>{2, 2, 2, 1, 1, 1, 1, 1}));
  g_frames.clear();
  Run(kHmiTransitionPushDown, 1, 2);
  // One step of a single row, then the closing frame.
  ASSERT_EQ(g_frames.size(), 2u);
  EXPECT_EQ(g_frames[0][0], 2);   // the new page's last row on top
  EXPECT_EQ(g_frames[0][kW], 1);  // then the old page
  EXPECT_EQ(g_frames.back(), std::vector<uint16_t>(kW * kH, 2));
}

TEST_F(TransitionTest, CrossFadeFiveFramesFiftyMillisecondsApart) {
  tmq_hmi_TransitionState().steps[kHmiStepsFade] = {0, 8, 16, 24, 32};
  Run(kHmiTransitionCrossFade, 0x0000, 0xFFFF);
  // One frame for each of the five weights and the closing frame. Only the weighted ones are
  // followed by a pause, hence five sleeps.
  ASSERT_EQ(g_frames.size(), 6u);
  EXPECT_EQ(g_sleeps, std::vector<int>(5, kHmiFadePauseMs));
  EXPECT_EQ(g_frames[0][0], 0x0000);
  EXPECT_EQ(g_frames[4][0], 0xFFFF);
  EXPECT_EQ(g_frames[2][0], tmq_hmi_BlendRgb565(0, 0xFFFF, 16));
  // Weight 16 of 32 is one half: 31 x 16 / 32 is cut to 15 for red and blue, and 63 x 16 / 32 to
  // 31 for green.
  EXPECT_EQ(tmq_hmi_BlendRgb565(0, 0xFFFF, 16), (15 << 11) | (31 << 5) | 15);  // half of each channel
  // Red fades out while blue comes in and both stand at 15. Blending the word as one number would
  // let bits run from one channel into the next.
  EXPECT_EQ(tmq_hmi_BlendRgb565(0xF800, 0x001F, 16), (15 << 11) | 15);
}

TEST_F(TransitionTest, SnapshotPlaysNoAnimation) {
  Fill(7);
  tmq_hmi_SetPageTransition(kHmiTransitionSnapshot);
  const std::vector<uint16_t>& old = tmq_hmi_TransitionState().oldImage;
  EXPECT_EQ(old[0], 0);  // the frame around the 400 x 240 picture
  // Row 8, column 56 is inside the picture, and 400 columns further on in the same row the empty
  // frame begins again.
  EXPECT_EQ(old[8 * kHmiSnapshotWidth + 56], 7);
  EXPECT_EQ(old[8 * kHmiSnapshotWidth + 56 + 400], 0);
  tmq_hmi_PlayPageTransition();
  EXPECT_TRUE(g_frames.empty());
  // Playing uses up the pending snapshot although no frame was shown.
  EXPECT_EQ(tmq_hmi_TransitionState().pending, 0);
}

// ---- 3-D detail and demo routes ----

std::vector<TmqGlControlRecord> g_gl;
int g_level = 0;

TEST_F(MapViewTest, DetailRuleByRowAndScale) {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.viewKind = ThreeD;
  s.scaleLevel = [] { return g_level; };
  s.isDay = [] { return 1; };
  // The sink gets a pointer to the record and stores a copy, so each call can be examined later.
  tmq_hmi_SetGlControlSink([](const TmqGlControlRecord* r) { g_gl.push_back(*r); });
  TmqHmiDetailTables& t = tmq_hmi_DetailTables();
  // All tables are emptied first, so row 2 is the only one with values and a wrong lookup would
  // show.
  t = TmqHmiDetailTables{};
  const int8_t row[5] = {0, 1, 7, 0, 1};  // groups off, depth 7, ground on, extra off
  std::memcpy(t.rows[2], row, sizeof row);
  config_[476] = 1;
  Settings()[hmi_settings::kDetail3d] = 2;
  // The row is found by configuration byte and setting, four settings to a group: byte 476 is 1
  // and the setting is 2, so entry 1 x 4 + 2 = 6 leads to row 2.
  t.rowIndex[1 * 4 + 2] = 2;
  TmqMapDisplayParams view{};
  view.entries[0].first = 57, view.entries[1].first = 50, view.entries[2].first = 50;
  g_gl.clear();
  g_level = 0;
  tmq_hmi_Apply3DDetail(&view);
  ASSERT_EQ(g_gl.size(), 1u);
  EXPECT_EQ(g_gl[0].flags, 257u | 0x2000u);
  EXPECT_EQ(g_gl[0].layerCount, 2);      // ground only
  EXPECT_EQ(g_gl[0].depth[2].depth, 7);  // filled from the last, one less while above 5
  EXPECT_EQ(g_gl[0].depth[1].depth, 6);
  EXPECT_EQ(g_gl[0].depth[0].depth, 5);
  // The value beside each depth comes from the view's own entries, here the first one's 57.
  EXPECT_EQ(g_gl[0].depth[0].value, 57);
  EXPECT_EQ(view.flags & 0x800u, 0u);
  // At level 3 the positive switches count as "draw" and the depth is held at 2.
  g_level = 3;
  tmq_hmi_Apply3DDetail(&view);
  ASSERT_EQ(g_gl.size(), 2u);
  EXPECT_EQ(g_gl[1].depth[0].depth, 2);
  EXPECT_EQ(g_gl[1].depth[2].depth, 2);
  EXPECT_EQ(g_gl[1].layerCount, 8 + 2 + 1);
  EXPECT_EQ(view.flags & 0x800u, 0x800u);
  EXPECT_EQ(g_gl[1].colourMode, 1);
  // Outside the 3-D heading-up view nothing happens.
  s.viewKind = nullptr;
  // The view kind is no longer 3-D, so no further record may reach the sink and the count stays at
  // 2.
  tmq_hmi_Apply3DDetail(&view);
  EXPECT_EQ(g_gl.size(), 2u);
  // The sink is set through its own call, outside the services the fixture resets, so it is taken
  // out by hand.
  tmq_hmi_SetGlControlSink(nullptr);
}

std::vector<std::string> g_opened;
TEST_F(MapViewTest, DemoRoutesAndBuildingViews) {
  EXPECT_EQ(std::u16string(tmq_hmi_FindDemoRoute("btnNaviGuangZhou_A6")->destinationName), u"袁茄路");
  EXPECT_EQ(std::u16string(tmq_hmi_FindDemoRoute("btnNaviCongqing_A6")->destinationName), u"袁茄路");
  EXPECT_TRUE(tmq_hmi_FindDemoRoute("btn3DNaviBeijing_A6")->threeD);
  // A building button that matches no row still opens page B0, centred on 0, 0.
  static int32_t centre[2] = {-1, -1};
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.setCentre = [](int, const int32_t p[2]) {
    // Both values start at -1, so finding 0 afterwards proves that the centre really was set.
    centre[0] = p[0], centre[1] = p[1];
    return 0;
  };
  tmq_hmi_DemoServices().openPage = [](const char* page) {
    g_opened.emplace_back(page);
    return 0;
  };
  EXPECT_EQ(tmq_hmi_StartDemoRoute("btn3DBuildNowhere_B0"), 0);
  EXPECT_EQ(g_opened.back(), "B0");
  EXPECT_EQ(centre[0], 0);
  EXPECT_EQ(tmq_hmi_StartDemoRoute("btn3DBuildSZZSYH_B0"), 0);
  // 410815033 / 3600000 = 114.115 E, taken from the matching row.
  EXPECT_EQ(centre[0], 410815033);
  EXPECT_EQ(tmq_hmi_DemoPageState().takeOver[1], 3);
  // A drive button without a row is an error, unlike a building button, which still opens its
  // page.
  EXPECT_EQ(tmq_hmi_StartDemoRoute("btnNaviNowhere_A6"), kHmiDemoUnknown);
  // A drive plans between its two named points; a failed plan opens no page.
  static std::u16string destination;
  const TmqHmiRouteServices saved = tmq_hmi_RouteServices();
  // Notes the name before it answers, so the name can be checked even though the drive fails to
  // start.
  tmq_hmi_RouteServices().setDestination = [](const TmqPlanPoint* p, const char16_t* name) {
    destination = name;
    return p->x == 410407405 ? 0 : -1;
  };
  // Cleared because the building buttons above have already opened B0, and the check below wants
  // no page at all.
  g_opened.clear();
  EXPECT_NE(tmq_hmi_StartDemoRoute("btnNaviShenZhen_A6"), 0);
  EXPECT_EQ(destination, u"月亮湾大道");
  EXPECT_TRUE(g_opened.empty());
  // The fixture resets neither the route services nor the demo services, so both are put back here
  // before the next test.
  tmq_hmi_RouteServices() = saved;
  tmq_hmi_DemoServices() = TmqDemoServices{};
}

}  // namespace
