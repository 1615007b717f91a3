// The map module's own layers of a frame: area polygons before a window, history
// tracks, route markers and address-book places through recording fakes of the
// user-data stores and the route module, the frame's drawing order, and the
// planned route after a window.
#include "tile/module/map_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "map_rig.h"
#include "stylec/style_compiler.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "tile/style/style_files.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "util/byte_io.h"

namespace {

constexpr int32_t kShaTinX = 411084000;  // 114.19 E
constexpr int32_t kShaTinY = 80568000;   // 22.38 N
constexpr int kWidth = 400, kHeight = 300;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Palette entries of the test style.
constexpr int kGreen = 3, kRed = 4, kBlue = 5, kBlack = 6;

std::vector<std::string> g_log;
TmqHcMapPosition g_fix{};

void PositionSource(TmqHcMapPosition* p) { *p = g_fix; }
int ClearWhite(TmqHcMapState* s, int window, const int32_t*) {
  g_log.push_back("draw");
  return tmq_tile_ClearWindow(s->renderer, kWhite, window);
}
int Notify(int code, intptr_t, intptr_t, intptr_t) {
  g_log.push_back("97:" + std::to_string(code));
  return 1;
}

// The user-data stores: tracks as point lists, places as entries.
struct Track {
  uint32_t shown;
  std::vector<int32_t> points;
};
std::vector<Track> g_tracks;
Track g_recording;
int32_t g_currentTrack = -1;
std::vector<TmqHcMapPlaceEntry> g_places;
std::vector<std::vector<int32_t>> g_placeItems;  // index, rectangle

TmqHcMapTrackInfo Info(const Track& t) {
  return {t.shown | (static_cast<uint32_t>(t.points.size() / 2) << 16), t.points.data()};
}
int TrackInfo(int32_t index, TmqHcMapTrackInfo* out) {
  if (index == -1) {
    *out = Info(g_recording);
    return 0;
  }
  if (index < 0 || index >= static_cast<int32_t>(g_tracks.size())) return 22;
  *out = Info(g_tracks[static_cast<size_t>(index)]);
  return 0;
}
int32_t TrackCount() { return static_cast<int32_t>(g_tracks.size()); }
int32_t CurrentTrack() { return g_currentTrack; }
void LockObjects(int lock) { g_log.push_back(lock ? "lock" : "unlock"); }
int PlaceEntry(int32_t index, TmqHcMapPlaceEntry* out) {
  if (index < 0 || index >= static_cast<int32_t>(g_places.size())) return 37;
  *out = g_places[static_cast<size_t>(index)];
  return 0;
}
int PlaceMapItem(int32_t index, const int32_t rect[4]) {
  g_placeItems.push_back({index, rect[0], rect[1], rect[2], rect[3]});
  return 0;
}
std::vector<std::u16string> g_texts;
int TextDrawer(const char16_t* text, const int32_t*, int32_t, uint32_t, int) {
  g_texts.emplace_back(text);
  return 0;
}

// The picture service: every symbol is a 10 x 10 opaque square; requests are logged
// with the point they are drawn at.
struct Drawn {
  int32_t value;
  uint8_t subKind;
};
std::vector<Drawn> g_pictures;
uint32_t g_square[100];
int Pictures(const TmqHcMapDrawRequest* q, int mode, TmqHcMapPictureInfo* info) {
  info->width = info->height = 10;
  info->resultKind = 1;
  info->blitKind = 9;
  info->pixels = reinterpret_cast<const uint8_t*>(g_square);
  info->imageType = 4;
  info->stride = 10;
  if (mode == 1) g_pictures.push_back({q->value, q->subKind});
  return 0;
}

TmqHcMapMarkerList g_markers{};
int RouteMarkers(TmqHcMapMarkerList* list) {
  *list = g_markers;
  return 0;
}
int16_t g_routeHigh = 2;
int HostLowersRoute(int code, intptr_t a, intptr_t, intptr_t) {
  g_log.push_back("97:" + std::to_string(code));
  if (code == 5) {
    auto* record = reinterpret_cast<intptr_t*>(a);
    record[0] = static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(g_routeHigh)) << 16) |
                                      (static_cast<uint32_t>(record[0]) & 0xFFFFu));
  }
  return 1;
}
int HasOverlays() { return 1; }
void FollowOverlays(int window, int type, int32_t) {
  g_log.push_back("follow:" + std::to_string(window) + ":" + std::to_string(type));
}
void PlannedRoute(int window, int a, int b) {
  g_log.push_back("route:" + std::to_string(window) + ":" + std::to_string(a) + ":" + std::to_string(b));
}
void LayerCallback(int slot, TmqProc, int, const int32_t*, const int32_t*, int) {
  g_log.push_back("layer:" + std::to_string(slot));
}
int HostCallback() { return 0; }

class MapLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_tracks.clear();
    g_recording = Track{};
    g_currentTrack = -1;
    g_places.clear();
    g_placeItems.clear();
    g_texts.clear();
    g_pictures.clear();
    g_markers = TmqHcMapMarkerList{};
    std::fill(std::begin(g_square), std::end(g_square), 0xFF000000u);
    g_fix = TmqHcMapPosition{kShaTinX, kShaTinY, 0, 0, 0, 0, 1, 1};
    style_ = std::make_unique<TmqStyleTables>();
    BuildStyle(style_.get());
    rig_.Create(kWidth, kHeight);
    rig_.renderer->style = style_.get();
    tmq_hc_map_SetFrameDrawer(ClearWhite);
    tmq_hc_map_SetPositionSource(PositionSource);
    rig_.Start(kShaTinX, kShaTinY);
    s_ = rig_.state;
    s_->mode2 &= ~(3u << 28);
    s_->redraw |= kRedrawDay;
    // Start-up shows the places and the tracks; each test switches on what it draws.
    s_->redraw &= ~((3u << kRedrawPlacesShift) | kRedrawHistoryTracks);
    ASSERT_EQ(tmq_hc_map_SetScale(10000), 0);
    TmqHcMapUserData ud{};
    ud.lockObjects = LockObjects;
    ud.trackCount = TrackCount;
    ud.trackCurrentIndex = CurrentTrack;
    ud.trackInfo = TrackInfo;
    ud.placeEntry = PlaceEntry;
    ud.placeMapItem = PlaceMapItem;
    tmq_hc_map_SetUserData(&ud);
    tmq_hc_map_SetTextDrawer(TextDrawer);
    tmq_hc_map_SetPictureService(Pictures);
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
    g_log.clear();
  }
  void TearDown() override { rig_.Release(); }


  // Area classes: 2-D green with a black border, 3-D red. Track rules: current blue
  // 3 px, shown red 3 px, recording green 3 px. Place numbers: a text rule.
  static void BuildStyle(TmqStyleTables* t) {
    t->newFormat = true;
    t->dayColours[kGreen] = 0xFF00FF00u;
    t->dayColours[kRed] = 0xFFFF0000u;
    t->dayColours[kBlue] = 0xFF0000FFu;
    t->dayColours[kBlack] = 0xFF000000u;
    t->fillStyles[1].colour = kGreen;
    t->fillStyles[2].colour = kRed;
    t->classStyles[0] = {12000001, 1, 0};
    t->classStyles[1] = {12000000, 2, 0};
    t->classStyleCount = 2;
    t->lineStyles[1] = {kBlue, 3, -1, 0};
    t->lineStyles[2] = {kRed, 3, -1, 0};
    t->lineStyles[3] = {kGreen, 3, -1, 0};
    t->lineStyles[4] = {kBlack, 5, -1, 0};
    t->rules[0] = {12870002, 0, 1, 4, 0, 0};
    t->rules[1] = {12870001, 0, 2, -1, 0, 0};
    t->rules[2] = {12870000, 0, 3, -1, 0, 0};
    // The planned route: ahead blue 5 px, driven green 5 px, arrows black 2 px.
    t->lineStyles[5] = {kBlue, 5, -1, 0};
    t->lineStyles[6] = {kGreen, 5, -1, 0};
    t->lineStyles[7] = {kBlack, 2, -1, 0};
    t->rules[3] = {kClassRouteAhead, 0, 5, -1, 0, 0};
    t->rules[4] = {kClassRouteDriven, 0, 6, -1, 0, 0};
    t->rules[5] = {kClassRouteArrow, 0, 7, -1, 0, 0};
    t->ruleCount = 6;
    t->textStyles[1].size = 12;
    t->textStyles[1].colour = kBlack;
    t->labelRules[0] = {0, 12871001, 1, 1};
    t->labelRuleCount = 1;
  }
  uint32_t Pixel(int32_t x, int32_t y) const {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(rig_.renderer.get(), 1, &info);
    uint32_t v = 0;
    std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
    return v;
  }
  // The channel of a colour that is 0xFF, by the colour's place in the pixel:
  // green sits in the middle whatever the byte order.
  static bool IsGreen(uint32_t v) { return ((v >> 8) & 0xFF) > 200 && (v & 0xFF) < 60 && ((v >> 16) & 0xFF) < 60; }
  static bool IsWhite(uint32_t v) { return (v & 0xFFFFFF) == 0xFFFFFF; }
  void Screen(int32_t x, int32_t y, int32_t* sx, int32_t* sy) const {
    ASSERT_EQ(tmq_tile_MapToScreenSimple(rig_.renderer.get(), x, y, sx, sy, 1), 0);
  }
  void ClearWindow() { tmq_tile_ClearWindow(rig_.renderer.get(), kWhite, 1); }
  int32_t Metres(int32_t m) const { return m * 32; }  // map units near 22° N, roughly a metre each 32

  std::unique_ptr<TmqStyleTables> style_;
  MapRig rig_;
  TmqHcMapState* s_ = nullptr;
};

// A square over the centre is filled with the 2-D area style before the window is
// drawn; the caller's points are copied; switched off, nothing is filled.
TEST_F(MapLayersTest, AreaPolygonsAreFilledBeforeTheWindow) {
  const int32_t d = Metres(100);
  std::vector<int32_t> square = {kShaTinX - d, kShaTinY - d, kShaTinX + d, kShaTinY - d,
                                 kShaTinX + d, kShaTinY + d, kShaTinX - d, kShaTinY + d};
  const TmqHcMapAreaPolygon polygon{square.data(), 4, 0};
  EXPECT_EQ(tmq_hc_map_SetAreaPolygons(nullptr, 1), kMapBadArgument);
  const TmqHcMapAreaPolygon empty{square.data(), 0, 0};
  EXPECT_EQ(tmq_hc_map_SetAreaPolygons(&empty, 1), kMapBadArgument);
  ASSERT_EQ(tmq_hc_map_SetAreaPolygons(&polygon, 1), 0);
  std::fill(square.begin(), square.end(), 0);  // the module keeps its own copy
  EXPECT_EQ(tmq_hc_map_AreaPolygonCount(), 1);
  int32_t cx = 0, cy = 0, ex = 0, ey = 0;
  Screen(kShaTinX, kShaTinY, &cx, &cy);
  Screen(kShaTinX + 2 * d, kShaTinY, &ex, &ey);

  ClearWindow();
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(1, nullptr), 1);
  EXPECT_TRUE(IsWhite(Pixel(cx, cy))) << "redraw bit 8 is off";
  s_->redraw |= kRedrawAreaPolygons;
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(1, nullptr), 1);
  EXPECT_TRUE(IsGreen(Pixel(cx, cy))) << std::hex << Pixel(cx, cy);
  EXPECT_TRUE(IsWhite(Pixel(ex, ey)));

  ASSERT_EQ(tmq_hc_map_SetAreaPolygons(nullptr, 0), 0);
  ClearWindow();
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(1, nullptr), 1);
  EXPECT_TRUE(IsWhite(Pixel(cx, cy)));
}

// A polygon much larger than the view is clipped to the map rectangle and fills the
// whole window; one that lies wholly outside the view is not drawn.
TEST_F(MapLayersTest, AreaPolygonsAreClippedToTheMapRectangle) {
  const int32_t big = Metres(50000), far = Metres(20000);
  const int32_t cover[] = {kShaTinX - big, kShaTinY - big, kShaTinX + big, kShaTinY - big,
                           kShaTinX + big, kShaTinY + big, kShaTinX - big, kShaTinY + big};
  const int32_t away[] = {kShaTinX + far, kShaTinY, kShaTinX + far + 10, kShaTinY, kShaTinX + far, kShaTinY + 10};
  const TmqHcMapAreaPolygon polygons[] = {{away, 3, 0}, {cover, 4, 0}};
  ASSERT_EQ(tmq_hc_map_SetAreaPolygons(polygons, 2), 0);
  s_->redraw |= kRedrawAreaPolygons;
  ClearWindow();
  EXPECT_EQ(tmq_hc_map_DrawAreaPolygons(s_, 1), 1);
  for (const auto& p : {std::pair{2, 2}, std::pair{kWidth - 3, kHeight - 3}, std::pair{kWidth / 2, kHeight / 2}})
    EXPECT_TRUE(IsGreen(Pixel(p.first, p.second))) << p.first << "," << p.second;
}

// Shown tracks and the current one are drawn, a hidden one is not, a recording of
// one point is not; a gap of 300 m breaks a track's run.
TEST_F(MapLayersTest, HistoryTracksDrawShownCurrentAndRecording) {
  const int32_t step = Metres(60);
  auto line = [&](int32_t dy, int n, int32_t gapAt) {
    std::vector<int32_t> p;
    for (int i = 0; i < n; ++i) {
      const int32_t x = kShaTinX - 2 * step + i * step + (i >= gapAt ? Metres(300) : 0);
      p.push_back(x);
      p.push_back(kShaTinY + dy);
    }
    return p;
  };
  g_tracks.push_back({kTrackShown, line(Metres(40), 3, 99)});  // shown
  g_tracks.push_back({0, line(0, 3, 99)});                     // hidden, not current
  g_tracks.push_back({0, line(-Metres(40), 4, 2)});            // current, with a gap
  g_currentTrack = 2;
  g_recording = {0, {kShaTinX, kShaTinY}};
  ClearWindow();
  EXPECT_EQ(tmq_hc_map_DrawHistoryTracks(s_, s_->widenedRect, 1), 0) << "redraw bit 9 is off";
  s_->redraw |= kRedrawHistoryTracks;
  EXPECT_EQ(tmq_hc_map_DrawHistoryTracks(s_, s_->widenedRect, 1), 2);
  int32_t x = 0, y = 0;
  Screen(kShaTinX - step, kShaTinY + Metres(40), &x, &y);  // on the shown track
  EXPECT_FALSE(IsWhite(Pixel(x, y)));
  Screen(kShaTinX - step, kShaTinY, &x, &y);  // on the hidden one
  EXPECT_TRUE(IsWhite(Pixel(x, y)));
  Screen(kShaTinX - step, kShaTinY - Metres(40), &x, &y);  // the current track's first run
  EXPECT_FALSE(IsWhite(Pixel(x, y)));
  // Between its second and third point the current track jumps 360 m: no line.
  Screen(kShaTinX + Metres(150), kShaTinY - Metres(40), &x, &y);
  EXPECT_TRUE(IsWhite(Pixel(x, y)));

  // A track of two points 300 m apart draws nothing; without its rule, no track is drawn.
  g_tracks = {{kTrackShown, {kShaTinX, kShaTinY, kShaTinX + Metres(300), kShaTinY}}};
  g_currentTrack = -1;
  ClearWindow();
  tmq_hc_map_DrawHistoryTracks(s_, s_->widenedRect, 1);
  Screen(kShaTinX + Metres(150), kShaTinY, &x, &y);
  EXPECT_TRUE(IsWhite(Pixel(x, y)));
  style_->rules[1].classValue = 1;
  EXPECT_EQ(tmq_hc_map_GetStyleValues(kRuleTrackShown, nullptr, nullptr, nullptr, nullptr), -1);
  uint32_t inner = 0, outer = 0;
  int32_t width = 0, half = 0;
  ASSERT_EQ(tmq_hc_map_GetStyleValues(kRuleTrackCurrent, &inner, &outer, &width, &half), 0);
  EXPECT_EQ(inner, 0xFF0000FFu);
  EXPECT_EQ(outer, 0xFF000000u);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(half, 1);  // (5 - 3 + 1) / 2
}

// The default style carries the rules of the module's own layers: each kind of
// track draws with it, the route classes have pens and the place numbers a text rule.
TEST_F(MapLayersTest, DefaultStyleDrawsTracksAndPlaceNumbers) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/style/default.style");
  std::stringstream text;
  text << in.rdbuf();
  stylec::CompiledStyle compiled;
  std::string error;
  ASSERT_TRUE(stylec::compile_style(text.str(), &compiled, &error)) << error;
  auto tables = std::make_unique<TmqStyleTables>();
  ASSERT_EQ(tmq_tile_LoadSymbolImage(tables.get(), compiled.symbol_file.data(), compiled.symbol_file.size()), 0);
  ASSERT_EQ(tmq_tile_LoadRenderImage(tables.get(), compiled.render_file.data(), compiled.render_file.size()), 0);
  rig_.renderer->style = tables.get();
  for (int32_t rule : {kRuleTrackRecording, kRuleTrackShown, kRuleTrackCurrent, kClassRouteAhead, kClassRouteDriven,
                       kClassRouteArrow}) {
    int32_t width = 0;
    EXPECT_EQ(tmq_hc_map_GetStyleValues(rule, nullptr, nullptr, &width, nullptr), 0) << rule;
    EXPECT_GT(width, 0) << rule;
  }
  const TmqLabelRule* numbers = tmq_tile_FindLabelRule(tables.get(), 0, kRulePlaceNumbers, 0, 1);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->classValue, static_cast<uint32_t>(kRulePlaceNumbers));
  // A shown track, the current one and the recording, each on its own row.
  const int32_t step = Metres(60);
  auto line = [&](int32_t dy) {
    return std::vector<int32_t>{kShaTinX - 2 * step, kShaTinY + dy, kShaTinX, kShaTinY + dy,
                                kShaTinX + 2 * step, kShaTinY + dy};
  };
  g_tracks = {{kTrackShown, line(Metres(40))}, {0, line(0)}};
  g_currentTrack = 1;
  g_recording = {0, line(-Metres(40))};
  s_->redraw |= kRedrawHistoryTracks;
  ClearWindow();
  EXPECT_EQ(tmq_hc_map_DrawHistoryTracks(s_, s_->widenedRect, 1), 3);
  for (int32_t dy : {Metres(40), 0, -Metres(40)}) {
    int32_t x = 0, y = 0;
    Screen(kShaTinX - step, kShaTinY + dy, &x, &y);
    EXPECT_FALSE(IsWhite(Pixel(x, y))) << "track at " << dy;
  }
  rig_.renderer->style = style_.get();
}

// The renderer's planned route after the window: an L-shaped route of two segments
// west to east, then north; the vehicle on the first segment splits it into the
// driven part and the part ahead, drawn as the route-style selector says, with
// direction arrows along the part ahead only.
TEST_F(MapLayersTest, RouteLineDrivenPartAheadAndArrows) {
  const int32_t west = kShaTinX - Metres(400), corner = kShaTinX + Metres(200), north = kShaTinY + Metres(300);
  const int32_t shape[2] = {kShaTinX - Metres(100), kShaTinY};
  const TmqTileRouteSegment segments[2] = {{west, kShaTinY, corner, kShaTinY, shape, 3},
                                           {corner, kShaTinY, corner, north, nullptr, 2}};
  const TmqTileRoute route{1, 2, segments};
  rig_.renderer->engine.route = &route;
  g_fix.x = kShaTinX;  // the vehicle on the first segment, heading east
  g_fix.y = kShaTinY + Metres(10);
  s_->position = g_fix;
  auto colourAt = [&](int32_t x, int32_t y) {
    int32_t sx = 0, sy = 0;
    Screen(x, y, &sx, &sy);
    return Pixel(sx, sy);
  };
  // Blue is the one outer channel of the pixel that is full, whatever the byte order.
  auto isBlue = [](uint32_t v) {
    const uint32_t lo = v & 0xFF, mid = (v >> 8) & 0xFF, hi = (v >> 16) & 0xFF;
    return mid < 60 && ((lo > 200 && hi < 60) || (hi > 200 && lo < 60));
  };
  auto isBlack = [](uint32_t v) { return (v & 0xFF) < 60 && ((v >> 8) & 0xFF) < 60 && ((v >> 16) & 0xFF) < 60; };
  const struct {
    uint32_t selector;
    const char* driven;  // blue, white or green
  } cases[] = {{0, "blue"}, {1, "white"}, {2, "green"}};
  for (const auto& c : cases) {
    rig_.renderer->display.labelFlags = (rig_.renderer->display.labelFlags & ~(7u << kRouteStyleShift)) |
                                    (c.selector << kRouteStyleShift);
    ClearWindow();
    ASSERT_EQ(tmq_hc_map_DrawRouteLine(s_, 1), 0);
    const uint32_t driven = colourAt(kShaTinX - Metres(250), kShaTinY);
    const std::string seen = isBlue(driven) ? "blue" : IsWhite(driven) ? "white" : IsGreen(driven) ? "green" : "other";
    EXPECT_EQ(seen, c.driven) << "selector " << c.selector;
    // The part ahead, on both segments, off the arrows.
    EXPECT_TRUE(isBlue(colourAt(kShaTinX + Metres(100), kShaTinY))) << "selector " << c.selector;
    EXPECT_TRUE(isBlue(colourAt(corner, kShaTinY + Metres(150)))) << "selector " << c.selector;
  }
  // Arrows: black pixels lie on the part ahead only, none on the driven part and
  // none beyond the corner column.
  int32_t vx = 0, vy = 0, cx = 0, cy = 0;
  Screen(g_fix.x, kShaTinY, &vx, &vy);
  Screen(corner, kShaTinY, &cx, &cy);
  int aheadArrow = 0, drivenArrow = 0, beyondArrow = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (!isBlack(Pixel(x, y))) continue;
      if (x > cx + 8)
        ++beyondArrow;
      else if (x < vx - 6 && std::abs(y - vy) < 8)
        ++drivenArrow;
      else
        ++aheadArrow;
    }
  EXPECT_GT(aheadArrow, 0);
  EXPECT_EQ(drivenArrow, 0);
  EXPECT_EQ(beyondArrow, 0);
  // After the window the frame's hook draws it unless the route module draws its own.
  ClearWindow();
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 2), 0);
  EXPECT_TRUE(isBlue(colourAt(kShaTinX + Metres(100), kShaTinY)));
  TmqHcMapNeighbours n{};
  n.drawPlannedRoute = PlannedRoute;
  s_->neighbours = n;
  ClearWindow();
  g_log.clear();
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 2), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"route:1:0:0"}));
  EXPECT_TRUE(IsWhite(colourAt(kShaTinX + Metres(100), kShaTinY)));
  s_->neighbours = TmqHcMapNeighbours{};
  // Without a route (or with the route record empty) nothing is drawn.
  const TmqTileRoute none{0, 0, nullptr};
  rig_.renderer->engine.route = &none;
  ClearWindow();
  EXPECT_EQ(tmq_hc_map_DrawRouteLine(s_, 1), -1);
  EXPECT_TRUE(IsWhite(colourAt(kShaTinX + Metres(100), kShaTinY)));
  rig_.renderer->engine.route = nullptr;
}

// The module takes its route markers from the test's list, drawn with the
// symbols 501 (start), 502 (destination) and 503 (others).
void UseRouteMarkers() {
  TmqHcMapNeighbours n{};
  n.routeMarkers = RouteMarkers;
  tmq_hc_map_SetNeighbours(&n);
  const TmqHcMapSymbolSet symbols{{501, 502, 503}, 600, 610, 620, 0, 0, 0, {}, 0};
  tmq_hc_map_SetSymbolSet(&symbols);
}

// Route markers: only with control bit 0, inside the map rectangle, hidden ones
// skipped with bit 3, the symbol by kind.
TEST_F(MapLayersTest, RouteMarkersBySymbolKind) {
  UseRouteMarkers();
  g_markers.count = 4;
  const int32_t points[4][2] = {{kShaTinX, kShaTinY},
                                {kShaTinX + Metres(50), kShaTinY},
                                {kShaTinX + Metres(20000), kShaTinY},  // outside the view
                                {kShaTinX, kShaTinY + Metres(50)}};
  std::memcpy(g_markers.points, points, sizeof(points));
  const uint8_t kinds[] = {1, 2, 1, 7};
  std::memcpy(g_markers.kinds, kinds, 4);
  g_markers.hidden[3] = 1;
  s_->control &= ~(kCtlRouteMarkers | kCtlHideMarkers);
  EXPECT_EQ(tmq_hc_map_DrawGuideMarkers(s_, s_->widenedRect, 1), 0);
  s_->control |= kCtlRouteMarkers;
  EXPECT_EQ(tmq_hc_map_DrawGuideMarkers(s_, s_->widenedRect, 1), 3);
  ASSERT_EQ(g_pictures.size(), 3u);
  EXPECT_EQ(g_pictures[0].value, 501);
  EXPECT_EQ(g_pictures[1].value, 502);
  EXPECT_EQ(g_pictures[2].value, 503);
  // The marker stands on its point: anchored at its bottom centre.
  int32_t x = 0, y = 0;
  Screen(kShaTinX, kShaTinY, &x, &y);
  EXPECT_FALSE(IsWhite(Pixel(x, y - 5)));
  g_pictures.clear();
  s_->control |= kCtlHideMarkers;
  EXPECT_EQ(tmq_hc_map_DrawGuideMarkers(s_, s_->widenedRect, 1), 2);
}

// In a 3-D view the GL scene's first view record (an over-pass model's map
// box, edges included) hides the route markers under it, unless control bit
// 2 lets them show; flat, or without a record, every marker is drawn.
int32_t g_sceneBox[4] = {};
int g_sceneRecords = 0;
int SceneRecords(uint8_t* out, int32_t capacity) {
  if (capacity < 1) return -3;
  std::memset(out, 0, 36);
  for (int i = 0; i < 4; ++i) wr_i32(out + 12 + 4 * i, g_sceneBox[i]);  // min x, max x, min y, max y
  return g_sceneRecords;
}

TEST_F(MapLayersTest, RouteMarkersUnderTheGlScenesModelAreLeftOutInThreeD) {
  UseRouteMarkers();
  g_markers = {};
  g_markers.count = 2;
  // The start on the model's box edge, the destination beside it.
  const int32_t points[2][2] = {{kShaTinX, kShaTinY}, {kShaTinX + Metres(50), kShaTinY}};
  std::memcpy(g_markers.points, points, sizeof(points));
  const uint8_t kinds[] = {1, 2};
  std::memcpy(g_markers.kinds, kinds, 2);
  const int32_t box[4] = {kShaTinX - Metres(20), kShaTinX, kShaTinY - Metres(20), kShaTinY + Metres(20)};
  std::memcpy(g_sceneBox, box, sizeof(box));
  g_sceneRecords = 1;
  s_->core->glApi.slot[8] = tmq_AsProc(SceneRecords);
  s_->control |= kCtlRouteMarkers;
  s_->control &= ~kCtlMarkersInGlScene;
  const uint32_t flat = s_->mode1;
  struct Case {
    uint32_t viewKind;
    bool markersInScene;
    int records;
    int drawn;
  } cases[] = {{2, false, 1, 1}, {2, true, 1, 2}, {0, false, 1, 2}, {2, false, 0, 2}};
  for (const Case& c : cases) {
    s_->mode1 = (flat & ~(3u << kMode1ViewKindShift)) | c.viewKind << kMode1ViewKindShift;
    s_->control = c.markersInScene ? s_->control | kCtlMarkersInGlScene : s_->control & ~kCtlMarkersInGlScene;
    g_sceneRecords = c.records;
    g_pictures.clear();
    EXPECT_EQ(tmq_hc_map_DrawGuideMarkers(s_, s_->widenedRect, 1), c.drawn)
        << "view kind " << c.viewKind << ", bit 2 " << c.markersInScene << ", records " << c.records;
    if (c.drawn == 1) {
      EXPECT_EQ(g_pictures[0].value, 502);
    }  // the destination beside the model
  }
  s_->mode1 = flat;
  s_->core->glApi.slot[8] = nullptr;
}

// Address-book places: numbered base symbols sized by their number, own symbols
// without number, the host's filter, symbols only in mode 3, and the drawn
// rectangles handed back for touch tests.
TEST_F(MapLayersTest, AddressBookPlacesWithNumbers) {
  const TmqHcMapSymbolSet symbols{{501, 502, 503}, 600, 610, 620, 0, 0, 0, {}, 0};
  tmq_hc_map_SetSymbolSet(&symbols);
  for (int i = 0; i < 12; ++i) g_places.push_back({kShaTinX + i * Metres(10), kShaTinY, 0});
  g_places[1].symbolOffset = 4;                                 // its own symbol 614
  g_places[2].symbolOffset = 11;                                // past the range: the base symbol and a number
  g_places.push_back({kShaTinX + Metres(30000), kShaTinY, 0});  // far outside
  EXPECT_EQ(tmq_hc_map_DrawFavouritePlaces(s_, 0, 0, 1), 0) << "redraw bits 6-7 are 0";
  s_->redraw |= 2u << kRedrawPlacesShift;
  EXPECT_EQ(tmq_hc_map_DrawFavouritePlaces(s_, 0, 0, 1), 12);
  ASSERT_EQ(g_pictures.size(), 12u);
  EXPECT_EQ(g_pictures[0].value, 600);
  EXPECT_EQ(g_pictures[1].value, 614);
  EXPECT_EQ(g_pictures[2].value, 600);
  EXPECT_EQ(g_pictures[0].subKind, 0);   // entries 1-9
  EXPECT_EQ(g_pictures[10].subKind, 1);  // entries 10-99
  ASSERT_EQ(g_texts.size(), 11u);
  EXPECT_EQ(g_texts[0], u"1");
  EXPECT_EQ(g_texts[1], u"3");
  EXPECT_EQ(g_texts[10], u"12");
  ASSERT_EQ(g_placeItems.size(), 12u);
  int32_t x = 0, y = 0;
  Screen(g_places[0].x, g_places[0].y, &x, &y);
  EXPECT_EQ(g_placeItems[0], (std::vector<int32_t>{0, x - 5, y - 10, x + 4, y - 1}));

  // Mode 3: base symbols only, centred, no numbers; the host's filter skips entry 0.
  g_pictures.clear();
  g_texts.clear();
  g_placeItems.clear();
  s_->redraw |= static_cast<uint32_t>(3) << kRedrawPlacesShift;
  s_->host[static_cast<int>(kMapSlotPlaceFilter) - static_cast<int>(kMapSlotHostFirst)] =
      tmq_AsProc(+[](int32_t index, const TmqHcMapPlaceEntry*) { return index == 0 ? 1 : 0; });
  EXPECT_EQ(tmq_hc_map_DrawFavouritePlaces(s_, 0, 0, 1), 11);
  EXPECT_TRUE(g_texts.empty());
  EXPECT_EQ(g_pictures[0].value, 600);  // entry 1 (own symbol ignored in mode 3)
  EXPECT_EQ(g_placeItems[0][0], 1);
  Screen(g_places[1].x, g_places[1].y, &x, &y);
  EXPECT_EQ(g_placeItems[0][2], y - 5);
}

// The frame's order: tracks under the object lock, the route markers, the map
// layers, the places under the lock, the route-following overlays and the host's
// layer callbacks, each stage followed by its notification.
TEST_F(MapLayersTest, FrameDrawsTheLayersInOrder) {
  TmqHcMapNeighbours n{};
  n.routeMarkers = RouteMarkers;
  n.hasFollowOverlays = HasOverlays;
  n.drawFollowOverlays = FollowOverlays;
  n.layerCallback = LayerCallback;
  tmq_hc_map_SetNeighbours(&n);
  s_->neighbours = n;
  s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(Notify);
  s_->host[93 - kMapSlotHostFirst] = tmq_AsProc(HostCallback);
  s_->host[100 - kMapSlotHostFirst] = tmq_AsProc(HostCallback);
  g_fix.x += Metres(20);  // a moved vehicle: the frame is drawn, not restored
  ASSERT_EQ(tmq_hc_map_UpdateNow(), 0);
  const std::vector<std::string> expected = {"97:6",  "lock",       "unlock", "97:7",     "97:8",      "97:9",
                                             "97:10", "draw",       "97:11",  "97:12",    "lock",      "unlock",
                                             "97:13", "follow:1:0", "97:14",  "layer:93", "layer:100", "97:15"};
  EXPECT_EQ(g_log, expected);

  // On the GL scene path only the frame's start and end are told.
  g_log.clear();
  s_->control |= kCtlGlScene;
  const int32_t rect[4] = {0, 0, kWidth - 1, kHeight - 1};
  tmq_hc_map_DrawLayers(s_, 1, rect);
  EXPECT_EQ(g_log, (std::vector<std::string>{"97:6", "97:15"}));
}

// Route following's road notices: drawn after the places with the visible map
// rectangle and the screen rectangle, each notice as its symbol of the set.
int32_t g_noticeRects[8];
void RoadNotices(int window, const int32_t mapRect[4], const int32_t screenRect[4]) {
  g_log.push_back("notices:" + std::to_string(window));
  std::memcpy(g_noticeRects, mapRect, 4 * sizeof(int32_t));
  std::memcpy(g_noticeRects + 4, screenRect, 4 * sizeof(int32_t));
  const int32_t point[2] = {kShaTinX, kShaTinY};
  int32_t xy[2] = {};
  tmq_hc_map_WindowMapToScreen(window, point, xy, nullptr);
  const int32_t x = xy[0], y = xy[1];
  tmq_hc_map_DrawNoticeSymbol(window, x, y, kNoticeSymbolAnnounced);
  tmq_hc_map_DrawNoticeSymbol(window, x, y, kNoticeSymbolCamera);  // no camera symbol in the set
  tmq_hc_map_DrawNoticeSymbol(window, x, y, 3);                    // no such symbol
}

TEST_F(MapLayersTest, FrameDrawsTheRoadNoticesAfterThePlaces) {
  TmqHcMapSymbolSet symbols{{501, 502, 503}, 600, 610, 620, 0, 0, 0, {}, 0};
  symbols.notices[kNoticeSymbolObject] = 701;
  symbols.notices[kNoticeSymbolAnnounced] = 702;
  tmq_hc_map_SetSymbolSet(&symbols);
  tmq_hc_map_SetRoadNoticeDrawing(RoadNotices);
  s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(Notify);
  g_fix.x += Metres(20);
  ASSERT_EQ(tmq_hc_map_UpdateNow(), 0);
  const auto at = std::find(g_log.begin(), g_log.end(), "notices:1");
  ASSERT_NE(at, g_log.end());
  EXPECT_EQ(*(at + 1), "97:13") << "after the places, before their notification";
  EXPECT_EQ(std::vector<int32_t>(g_noticeRects, g_noticeRects + 4),
            std::vector<int32_t>(s_->lastFrameRect, s_->lastFrameRect + 4));
  const TmqRect16& screen = s_->core->screenRect;
  EXPECT_EQ(std::vector<int32_t>(g_noticeRects + 4, g_noticeRects + 8),
            (std::vector<int32_t>{screen.left, screen.top, screen.right, screen.bottom}));
  ASSERT_EQ(g_pictures.size(), 1u);
  EXPECT_EQ(g_pictures[0].value, 702);
  tmq_hc_map_SetRoadNoticeDrawing(nullptr);
  g_log.clear();
  g_fix.x += Metres(20);
  ASSERT_EQ(tmq_hc_map_UpdateNow(), 0);
  EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "notices:1"), g_log.end());
}

// After a window: the route-following overlay, then notification 5, whose record the
// host may lower to keep the planned route out; type 6 draws the overlay only.
TEST_F(MapLayersTest, PlannedRouteAfterTheWindowUnlessTheHostDeclines) {
  TmqHcMapNeighbours n{};
  n.drawFollowOverlays = FollowOverlays;
  n.drawPlannedRoute = PlannedRoute;
  s_->neighbours = n;
  s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(HostLowersRoute);
  s_->control |= kCtlRouteOptionB;
  struct Case {
    int16_t high;
    bool drawn;
  };
  for (const Case c : {Case{2, true}, Case{1, false}, Case{0, false}, Case{-1, false}}) {
    g_log.clear();
    g_routeHigh = c.high;
    EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 2), 0);
    std::vector<std::string> expected = {"97:3", "follow:1:2", "97:5"};
    if (c.drawn) expected.push_back("route:1:1:0");
    EXPECT_EQ(g_log, expected) << "high half " << c.high;
  }
  g_log.clear();
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 6), -1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"follow:1:6"}));
}

}  // namespace

namespace {

// While a drag moves the map on the snapshot path the last frame is shown at the
// drag offset, without the label stage; the moved picture is not kept as the backup.
TEST_F(MapLayersTest, SnapshotDragShowsTheBackupMoved) {
  TmqMapWindowInfo info{};
  ASSERT_EQ(tmq_tile_GetWindowInfo(rig_.renderer.get(), 1, &info), 0);
  const size_t bytes = static_cast<size_t>(info.stride) * info.height;
  std::vector<uint32_t> picture(bytes / 4);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  if (!s_->backup) s_->backup = static_cast<uint8_t*>(std::malloc(bytes));  // start-up may have taken one
  std::memcpy(s_->backup, picture.data(), bytes);
  s_->backupSize = static_cast<uint32_t>(bytes);
  s_->flags |= kFlagBackupAllowed;
  s_->redraw |= kRedrawBackupValid;
  s_->control |= kCtlSnapshot;
  s_->redraw = (s_->redraw & ~(3u << kRedrawGestureShift)) | (2u << kRedrawGestureShift);
  s_->dragOffsetX = 10;
  s_->dragOffsetY = -5;
  s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(Notify);
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(1, nullptr), -1) << "the renderer skips the window";
  g_fix.x += Metres(20);
  ASSERT_EQ(tmq_hc_map_UpdateNow(), 0);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "97:11"), 0);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "draw"), 0);
  const int32_t w = info.width;
  for (const auto& p : {std::pair{10, 0}, std::pair{200, 100}, std::pair{kWidth - 1, kHeight - 6}})
    EXPECT_EQ(Pixel(p.first, p.second), picture[static_cast<size_t>(p.second + 5) * w + (p.first - 10)])
        << p.first << "," << p.second;
  EXPECT_TRUE(IsWhite(Pixel(5, 100)) || Pixel(5, 100) != picture[100 * w + 5]) << "uncovered: background";
  EXPECT_EQ(std::memcmp(s_->backup, picture.data(), bytes), 0) << "the backup is kept";
}

}  // namespace
