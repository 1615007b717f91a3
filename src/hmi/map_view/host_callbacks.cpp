// The map-view host callbacks.
#include "hmi/map_view/host_callbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/startup.h"
#include "hmi/map_view/frame_overlays.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/map_view/three_d_detail.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/status/image_share.h"

namespace {

// Configuration fields read here.
constexpr int kCfgDrawFilterMode = 220;   // u16, units digit 2 enables the filter
// Compared only while the units digit of the draw filter mode is 2; otherwise the stored item code
// has no effect.
constexpr int kCfgDrawFilterItem = 224;   // i32
// Nonzero sets the camera's config bit and also keeps SplitCamera from computing a height and
// offset from the pitch.
constexpr int kCfgSplitCameraBit = 356;   // u8
constexpr int kCfgDebugOverlays = 494;    // u8
constexpr int kCfgNoAutoDayNight = 1123;  // u8
constexpr int kCfgForce3dFlag = 1276;     // u8

// Set from level 11 up and cleared below it, together with the style code, and only when the mode
// word asks for a style switch.
constexpr uint32_t kParamsStyleFlag = 1u << 8;
constexpr uint32_t kParamsFlag3d = 1u << 20;
constexpr int kParamsViewShift = 14;
// Coarse A lies in the two-bit field at bit 6 and coarse B in the four-bit field at bit 16; the
// layout clears the whole field before setting either.
constexpr uint32_t kParamsCoarseA = 1u << 6, kParamsCoarseB = 1u << 16, kParamsFineRoads = 1u << 10;

// The night divider is the day number plus 10, the same step the sky pictures use.
constexpr int32_t kDividerDay = 1720000, kDividerNight = 1720010;
constexpr int32_t kPinSmall = 46080, kPinNumbered = 46070, kPinLarge = 46060;

TmqMapViewServices& S() { return tmq_hmi_MapViewServices(); }
// An unset service answers 0, the same as a "no". Without isDay, for instance, the night pictures
// are drawn.
int Ask(int (*f)()) { return f ? f() : 0; }
int32_t Middle(int32_t a, int32_t b) { return (a + b) / 2; }

void SetRect(int32_t* r, int32_t l, int32_t t, int32_t rr, int32_t b) { r[0] = l, r[1] = t, r[2] = rr, r[3] = b; }

int32_t ThreeDValue(int level) {
  static constexpr int32_t kValues[4] = {70, 68, 66, 64};
  return level >= 0 && level <= 3 ? kValues[level] : 0;
}

// The vehicle row while following the vehicle.
int32_t FollowRow(int kind, int32_t h, int32_t d) {
  // With h = 480 and d = 80 the rows are 239 for kind 0, 300 for kind 1, 80 + 250 = 330 for kind 2
  // and 240 otherwise. Kind 2 measures its five eighths below the offset d, so the vehicle stays
  // inside the shortened map.
  switch (kind) {
    case 0:
      return (h - 1) / 2;
    case 1:
      return h * 5 / 8;
    case 2:
      return d + (h - d) * 5 / 8;
    default:
      return h / 2;  // 3-D north-up: the middle, like the 2-D north-up view
  }
}

// The camera of a split layout with its junction picture; answers the offset
// the picture's top moves down by and the picture's y centre.
void SplitCamera(TmqMapCamera* cam, const TmqMapDisplayParams* params, int32_t middleY, int32_t* offset,
                 int32_t* centreY) {
  cam->flags |= kCameraSplit;
  cam->flags = (cam->flags & ~kCameraConfigBit) | (tmq_hmi_MapCfgU8(kCfgSplitCameraBit) ? kCameraConfigBit : 0);
  // A negative pitch selects camera form 1 with fixed values. The offset is 0 and the centre is
  // the caller's, so the picture stays where its widget put it.
  if (cam->pitch < 0) {
    cam->value = 20001;
    cam->flags = (cam->flags & ~(3u << kCameraFormShift)) | (1u << kCameraFormShift);
    cam->height = 0;
    cam->offset = 0;
    cam->paramsWord = params->cameraWord;
    cam->scale = 40;
    *offset = 0;
    *centreY = middleY;
    return;
  }
  const int32_t p = cam->pitch;
  // The class is not monotonic in the pitch: below 150 gives 2, exactly 150 gives 4, 151 to 180
  // gives 3, and above 180 gives 4 again.
  const uint32_t cls = p > 150 && p <= 180 ? 3 : (p == 150 || p > 180) ? 4 : 2;
  int32_t y = 200;
  // Between 100 and 200 the values run linearly from height 0, offset 0, centre 200 to height 34,
  // offset 100, centre 150, where the branch above 200 holds them. A pitch below 100, or the
  // config bit, leaves height and offset 0 and the centre 200.
  if (!(cam->flags & kCameraConfigBit) && p >= 100) {
    if (p <= 200) {
      cam->height = (p - 200) * 34 / 100 + 34;
      // The height is kept even by rounding up: pitch 150 gives -17 + 34 = 17, which becomes 18,
      // with offset 50 and centre 175.
      if (cam->height % 2 != 0) cam->height += 1;
      cam->offset = p - 200 + 100;
      y = (200 - p) * 50 / 100 + 150;
    } else {
      cam->height = 34;
      cam->offset = 100;
      y = 150;
    }
  } else {
    cam->height = 0;
    cam->offset = 0;
  }
  // Takes the style code as the layout's style step left it, so that step has to run before the
  // split is laid out.
  cam->value = static_cast<int32_t>(params->styleCode);
  cam->flags = (cam->flags & ~(7u << kCameraClassShift) & ~(3u << kCameraFormShift)) | (cls << kCameraClassShift) |
               (2u << kCameraFormShift);
  cam->scale = 100;
  *offset = cam->offset;
  *centreY = y;
}

// Only an answer of 1 counts as found; callers read the four numbers only after true.
bool Bounds(int (*get)(const char*, int32_t*), const char* name, int32_t out[4]) { return get && get(name, out) == 1; }

}  // namespace

// Fills rects and params from the mode word, and camera too in a split with a junction picture. A
// null camera is allowed: it selects the other picture widget and skips the camera work. The
// result is 0 on every path, so a caller can't tell from it whether a layout was made.
int tmq_hmi_MapViewLayout(TmqMapViewStatus* status, TmqHcMapViewBlock* rects, TmqMapDisplayParams* params,
                          TmqMapCamera* camera) {
  if (!status || !rects || !params || !(status->flags & kViewStatusLayout)) return 0;
  const uint32_t mode = status->mode;
  const int kind = static_cast<int>((mode >> kViewModeKindShift) & 3u);
  const int browse = static_cast<int>((mode >> kViewModeBrowseShift) & 3u);
  const int layout = static_cast<int>((mode >> kViewModeLayoutShift) & 0x3Fu);
  const int level = static_cast<int>((mode >> kViewModeLevelShift) & 31u);
  const int32_t w = tmq_hmi_MapScreenWidth(), h = tmq_hmi_MapScreenHeight();
  if (w <= 0 || h <= 0) return 0;  // no screen to lay out yet
  const TmqMapViewState& st = tmq_hmi_MapViewState();
  int32_t area[4];
  tmq_hmi_MapArea(area);
  // 1. Style.
  if (mode & kViewModeStyleSwitch) {
    // Without the style switch bit the caller's style code and flag stay as they came in.
    if (level < 11) {
      params->flags &= ~kParamsStyleFlag;
      params->styleCode = kind == 2 ? 12000000u : 12000001u;
    } else {
      params->flags |= kParamsStyleFlag;
      params->styleCode = 11000100u;
    }
  }
  // 2. The three level entries of the 3-D heading-up view.
  if (kind == 2 && level <= 3) {
    // kSecond has one row for each of levels 0 to 3, which is why the level is tested first. Level
    // 2 gives the second values 110, 210 and the screen height.
    static constexpr int16_t kFirst[3] = {57, 50, 50};
    static constexpr int16_t kSecond[4][2] = {{135, 195}, {115, 200}, {110, 210}, {100, 200}};
    for (int i = 0; i < 3; ++i) {
      params->entries[i].number = i;
      params->entries[i].first = kFirst[i];
      params->entries[i].second = i < 2 ? kSecond[level][i] : static_cast<int16_t>(h);
    }
    params->count = 3;
  }
  // 3. The 3-D flag and the view bits.
  if (kind == 2 || tmq_hmi_MapCfgU8(kCfgForce3dFlag))
    params->flags |= kParamsFlag3d;
  else
    params->flags &= ~kParamsFlag3d;
  // Kinds 0 and 1 clear the two view bits and kind 2 sets them to 2; kind 3 leaves the caller's
  // bits alone.
  if (kind == 0 || kind == 1) params->flags &= ~(3u << kParamsViewShift);
  if (kind == 2) params->flags = (params->flags & ~(3u << kParamsViewShift)) | (2u << kParamsViewShift);
  // 4. The 3-D offset and value.
  rects->fieldOfView = 40;
  // Outside kind 2 at levels 0 to 3 the offset d is 0, so the map areas below start at their
  // unshifted top.
  const bool threeD = kind == 2 && level <= 3;
  const int32_t d = threeD ? tmq_hmi_ThreeDOffset(level) : 0;
  rects->viewValueA = d;
  rects->pitch = static_cast<int16_t>(threeD ? ThreeDValue(level) : 0);
  // 5. The vehicle row.
  const bool following = browse == 0;
  const int32_t row = FollowRow(kind, h, d);
  int32_t* map = rects->viewArea;
  // Call this only after the map rectangle is set: while browsing, the row is the middle of that
  // rectangle rather than the follow row.
  auto place_vehicle = [&](int32_t x) {
    rects->centreX = static_cast<int16_t>(x);
    rects->centreY = static_cast<int16_t>(following ? row : Middle(map[1], map[3]));
  };
  // 6. Split layouts.
  bool split = following && layout != 0 && (mode & kViewModeSplit) && !Ask(S().splitSuppressed);
  int32_t b[4] = {0, 0, 0, 0};
  // A split beside a junction picture needs the picture's widget; without it the map keeps its area.
  if (split && layout != 3 && !Bounds(S().widgetBounds, camera ? "imgBGNJv1" : "imgBGNJv2", b)) split = false;
  // The map and the picture share their columns here; the picture's rectangle starts at the top of
  // the screen, while the map starts d below its area.
  if (split && layout == 3) {
    SetRect(map, area[0], area[1] + d, area[2], area[3]);
    rects->centreX = static_cast<int16_t>(Middle(map[0], map[2]));
    rects->centreY = static_cast<int16_t>(Middle(map[1], map[3]));
    SetRect(rects->drawRect, map[0], 0, map[2], map[3]);
    rects->thirdColumn = rects->centreX;
    rects->thirdRow = rects->centreY;
    // With no junction bits there is no picture to show, so its rectangle and centre are zeroed
    // while the map keeps its place.
    if (!S().guideJunctionBits || S().guideJunctionBits() == 0) {
      SetRect(rects->drawRect, 0, 0, 0, 0);
      rects->thirdColumn = rects->thirdRow = 0;
    }
  } else if (split) {
    int32_t* pic = rects->drawRect;
    // The widget's left, top, width and height become inclusive edges: {0, 60, 400, 300} gives 0,
    // 60, 399, 359.
    SetRect(pic, b[0], b[1], b[0] + b[2] - 1, b[1] + b[3] - 1);
    rects->thirdColumn = static_cast<int16_t>(Middle(pic[0], pic[2]));
    int32_t centreY = Middle(pic[1], pic[3]), offset = 0;
    if (camera) SplitCamera(camera, params, Middle(pic[1], pic[3]), &offset, &centreY);
    // Moved only after the centre was worked out, so a centre kept from the caller refers to the
    // unshifted picture.
    pic[1] += offset;
    rects->thirdRow = static_cast<int16_t>(centreY);
    SetRect(map, pic[2] + 1, area[1] + d, area[2], area[3]);
    // The vehicle stands midway between the picture and the zoom buttons; a
    // page without them (the simulated drive's) centres it in the map.
    int32_t zoom[4] = {0, 0, 0, 0};
    int32_t x = Middle(map[0], map[2]);
    // As map[2] equals area[2], this is the middle of the map's left edge and the button's: a map
    // from 400 to 799 with the button at 740 gives 570.
    if (Bounds(S().widgetBounds, "btnZoomIn", zoom)) x = (zoom[0] - area[2] + map[0] + map[2]) / 2;
    // A button placed so that the midpoint falls outside the map would put the vehicle off it; the
    // map's middle is used then.
    rects->centreX = static_cast<int16_t>(x < map[0] || x > map[2] ? Middle(map[0], map[2]) : x);
    rects->centreY = static_cast<int16_t>(row);
  } else {
    // 7. Without a split.
    int32_t panel[4];
    bool shown = false;
    // The first panel found wins; once shown is set no further lookup runs, so its bounds are not
    // overwritten.
    for (const char* name : {"imgBGPPoi", "imgBGAction", "imgBGCondition", "imgBGRouteSurvey"})
      if (!shown && Bounds(S().widgetBounds, name, panel)) shown = true;
    if (shown) {
      // The map beside the panel, from the panel's top down: right of a panel
      // at the screen's left edge (from its width), left of one anywhere else.
      if (panel[0] <= 0)
        SetRect(map, panel[2], panel[1], w - 1, h - 1);
      else
        SetRect(map, 0, panel[1], panel[0] - 1, h - 1);
      place_vehicle(Middle(map[0], map[2]));
    } else {
      SetRect(map, area[0], area[1] + d, area[2], area[3]);
      int32_t x = Middle(map[0], map[2]);
      int32_t large[4], toolbar[4];
      // The "Highway" lookup serves only as a test that the layer is there; its bounds are
      // overwritten by the toolbar's in the next call.
      if (Ask(S().guideObjectsAhead) && Bounds(S().layerBounds, "Highway", toolbar) &&
          Bounds(S().layerBounds, "RightToolbar", toolbar) && Bounds(S().widgetBounds, "imgBGHWLarge", large)) {
        // Midway between the large panel's right edge and the toolbar: a panel at 0 that is 300
        // wide and a toolbar at 740 give 520.
        const int32_t at = (large[2] + toolbar[0] + large[0]) / 2;
        if (at != 0) x = at;
      }
      place_vehicle(x);
    }
    int32_t atlas[4];
    // Comes after the other placements because the atlas widget replaces both the map rectangle
    // and the vehicle point, even when a panel is shown.
    if (st.atlas && S().pageHasWidget && S().pageHasWidget("mpvAtlas") == 1 &&
        Bounds(S().widgetBounds, "mpvAtlas", atlas)) {
      SetRect(map, atlas[0], atlas[1], atlas[0] + atlas[2] - 1, atlas[1] + atlas[3] - 1);
      rects->centreX = static_cast<int16_t>(Middle(map[0], map[2]));
      rects->centreY = static_cast<int16_t>(Middle(map[1], map[3]));
    }
  }
  // 8. Detail flags by the scale level.
  params->extra = (params->extra & ~3u) | (level < 3 ? 1u : 0u);
  params->flags = (params->flags & ~(3u << 6)) | (level < 5 ? kParamsCoarseA : 0u);
  // The mask covers bits 16 to 19, so the 3-D flag at bit 20 set in step 3 survives.
  params->flags = (params->flags & ~(15u << 16)) | (level < 5 ? kParamsCoarseB : 0u);
  const uint32_t word1 = S().modeWord1 ? S().modeWord1() : 0;
  if (level < 10 && (word1 & 1u))
    params->flags |= kParamsFineRoads;
  else
    params->flags &= ~kParamsFineRoads;
  tmq_hmi_Apply3DDetail(params);
  // Called last, so the plugin is handed the finished rectangles and flags.
  if (S().pluginViewLayout) S().pluginViewLayout(&status->flags, rects, params, camera);
  return 0;
}

int tmq_hmi_MapViewLayoutHook(uint32_t* pair, TmqHcMapViewBlock* view, void*, int32_t*, int) {
  if (!pair || !view) return 0;
  // The layout flag is set here whatever pair[0] holds, since the layout does nothing without it;
  // pair[1] is the mode word. The params are scratch and dropped, so only the view block carries
  // the result back.
  TmqMapViewStatus status{kViewStatusLayout, pair[1]};
  TmqMapDisplayParams params{};
  return tmq_hmi_MapViewLayout(&status, view, &params, nullptr);
}

int tmq_hmi_DrawLinkedWindowOverlays(const TmqHcMapViewBlock* view, int surface) {
  if (!view) return 0;
  // The frame is shared before the divider and the vehicle are drawn here.
  if (S().shareFrame) S().shareFrame(kHmiShareJunctionView, view, surface);
  const int32_t v = view->viewValueA;
  if (v > 0 && Ask(S().guideViewKind) == 1 && Ask(S().routeViewFlag) == 1) {
    const int32_t picture = Ask(S().isDay) ? kDividerDay : kDividerNight;
    int32_t pw = 0, ph = 0;
    if (S().pictureSize && S().drawPicture && S().pictureSize(picture, &pw, &ph) == 0) {
      // The picture's bottom edge meets the clip's: with v = 80 and a height of 60 it is drawn at
      // 35 and ends at 95, which is v + 15.
      const int32_t clip[4] = {0, 0, view->viewArea[2] - view->viewArea[0] + 1, v + 15};
      if (S().setClip) S().setClip(clip, surface);
      S().drawPicture(picture, 0, v - ph + 15, surface);
      if (S().setClip) S().setClip(nullptr, surface);
    }
  }
  TmqMapVehicleRecord r{};
  if (S().vehicle && S().vehicle(1, &r) == 0 && r.vehicleVisible)
    tmq_hmi_DrawPictureCentred(tmq_hmi_VehicleTablePicture(r.heading), r.vehicleX, r.vehicleY, surface);
  return 0;
}

// Each call moves the stored scroll offset one step and then draws. A touch point steers it when
// given, otherwise the change of heading does. A null rect only records the surface.
int tmq_hmi_DrawSkyBand(const int16_t* rect, const void*, const int16_t* touch, int surface) {
  TmqMapViewState& st = tmq_hmi_MapViewState();
  st.skySurface = surface;
  if (!rect) return 1;
  const int32_t w = tmq_hmi_MapScreenWidth();
  const int32_t d = rect[3] - rect[1] + 1;
  // The height counts both edge rows, so rows 0 to 49 give 50. Heights other than 50, 70 and 80
  // that are not above 90 share 1703000.
  int32_t picture = d == 50 ? 1700000 : d == 70 ? 1701000 : d == 80 ? 1702000 : d > 90 ? 1704000 : 1703000;
  if (!Ask(S().isDay)) picture += 10;
  int32_t step = 20;
  if (touch) {
    const int32_t mid = w / 2;
    // On a width of 800, x above 410 scrolls one way, 1 to 389 the other, and 390 to 410 or
    // anything not above 0 stops it.
    st.skyDirection = touch[0] > mid + 10 ? -1 : (touch[0] < mid - 10 && touch[0] > 0) ? 1 : 0;
  } else {
    TmqMapVehicleRecord v{};
    // If no vehicle record can be had, the last heading is reused, which reads as no turn.
    const int32_t heading = S().vehicle && S().vehicle(0, &v) == 0 ? v.heading : st.skyHeading;
    if (!st.skyHeadingKnown) {
      // The first heading is only remembered; there is nothing earlier to measure a turn against.
      st.skyHeading = heading;
      st.skyHeadingKnown = 1;
    } else if (heading != st.skyHeading) {
      // The shorter way round, so that a turn across north scrolls a little.
      int32_t delta = (heading - st.skyHeading) % 360;
      // From 350 to 10 the difference is -340, which becomes 20; at width 800 that is a step of
      // 44. Turns too small to reach 20 pixels still move 20.
      if (delta > 180) delta -= 360;
      if (delta <= -180) delta += 360;
      step = std::max<int32_t>(20, std::abs(delta) * w / 360);
      st.skyDirection = delta < 0 ? -1 : 1;
      st.skyHeading = heading;
    } else if (st.skyDirection != 11 && st.skyDirection != -11) {
      st.skyDirection = 0;
    }
  }
  if (st.skyDirection == -1 || st.skyDirection == -11) {
    // The offset stays between 0 and the screen width, wrapping at either end.
    st.skyOffset += step;
    if (st.skyOffset >= w) st.skyOffset = 0;
  } else if (st.skyDirection == 1 || st.skyDirection == 11) {
    st.skyOffset -= step;
    if (st.skyOffset < 1) st.skyOffset = w;
  }
  // The values 11 and -11 last for a single step, while 1 and -1 stay until a touch or heading
  // changes them.
  if (st.skyDirection == 11 || st.skyDirection == -11) st.skyDirection = 0;
  int32_t pw = 0, ph = 0;
  if (!S().pictureSize || !S().drawPicture || S().pictureSize(picture, &pw, &ph) != 0) return 1;
  // A band taller than 90 is aligned by the picture's bottom, 15 rows past the band: height 100
  // and picture 150 give a top 35 above the rect.
  const int32_t top = d > 90 ? rect[1] - (ph - d - 15) : rect[1];
  S().drawPicture(picture, rect[0] - st.skyOffset, top, surface);
  // A second copy fills what the scroll uncovers: for columns 0 to 799 and offset 44 the copies
  // start at -44 and 756.
  S().drawPicture(picture, rect[2] - st.skyOffset + 1, top, surface);
  return 1;
}

int tmq_hmi_MapDrawFilter(intptr_t itemCode) {
  return tmq_hmi_MapCfgU16(kCfgDrawFilterMode) % 10 == 2 && itemCode == tmq_hmi_MapCfgI32(kCfgDrawFilterItem) ? 1 : 0;
}

int tmq_hmi_OnMapEvent(int type, intptr_t value, intptr_t, intptr_t) {
  // A plugin that answers 0 has consumed the event; any other answer lets the handling below go
  // on.
  if (S().pluginMapEvent && S().pluginMapEvent(type, value) == 0) return 0;
  switch (type) {
    case 0: {
      const uint32_t word1 = S().modeWord1 ? S().modeWord1() : 0;
      // The stored day choice is left alone when the configuration forbids the automatic change or
      // bits 6 and 7 of the mode word are not both clear.
      if (tmq_hmi_MapCfgU8(kCfgNoAutoDayNight) || ((word1 >> 6) & 3u) != 0) return 0;
      if (uint8_t* settings = tmq_hmi_MapSettings()) settings[hmi_settings::kDayChoice] = static_cast<uint8_t>(value);
      if (S().saveSettings) S().saveSettings();
      return 0;
    }
    case 1:
      if (S().announceDistrict) S().announceDistrict(value);
      return 0;
    case 6:
      if (S().drawClosures) S().drawClosures(value);
      return 0;
    default:
      return 0;
  }
}

namespace {

void DebugText(const char* text, int16_t x, int16_t y, int32_t w, uint32_t colour, int surface) {
  if (!S().drawText) return;
  const int32_t box[4] = {x - w / 2, y - 15, x + w / 2, y + 15};
  S().drawText(text, box, TmqMapTextStyle{colour, 20, 3}, surface);
}

// Heading 0 becomes 90, 90 becomes 0 and 180 becomes 270. The second remainder keeps headings
// above 450 in range: 500 gives -50, then 310.
int32_t Bearing(int32_t heading) { return ((450 - heading) % 360 + 360) % 360; }

}  // namespace

void tmq_hmi_DrawMatchDebug(const TmqMatchDebugCandidate* c, const int16_t* point, const int16_t* point2, int skip,
                            int matched, int surface) {
  if (!c || !point || skip) return;
  tmq_hmi_DrawPictureCentred(5791000, point[0], point[1], surface);
  char text[32];
  std::snprintf(text, sizeof text, "%d-%d", c->id, Bearing(c->heading));
  DebugText(text, point[0], point[1], 60, matched ? 0xFF00FF00u : 0xFF0000FFu, surface);
  // The second heading is labelled only for a matched candidate that has a second point.
  if (matched && point2) {
    std::snprintf(text, sizeof text, "%d", Bearing(c->secondHeading));
    DebugText(text, point2[0], point2[1], 40, 0xFF00FF00u, surface);
  }
}

void tmq_hmi_DrawRoadDebug(int32_t road, const int16_t* point, int good, int surface) {
  if (!point) return;
  tmq_hmi_DrawPictureCentred(5790000, point[0], point[1], surface);
  char text[16];
  std::snprintf(text, sizeof text, "%d", road);
  DebugText(text, point[0], point[1], 40, good ? 0xFF00FF00u : 0xFFFF0000u, surface);
}

int tmq_hmi_DrawResultPin(intptr_t, int32_t screenPoint, int32_t index, int surface) {
  // The point packs x in the low half and y in the high half, both signed, so 0xFFF6 reads as -10
  // for a pin partly off the screen.
  const int32_t x = static_cast<int16_t>(screenPoint & 0xFFFF);
  const int32_t y = static_cast<int16_t>((static_cast<uint32_t>(screenPoint) >> 16) & 0xFFFF);
  int32_t pin = index < 100 ? kPinNumbered : kPinLarge;
  int32_t font = 20;
  if (Ask(S().viewKind) == 2) {
    // Pins above the 3-D map's top edge plus 15 rows are skipped entirely, including the details
    // call below.
    if (y < tmq_hmi_ThreeDOffset(Ask(S().scaleLevel)) + 15) return 1;
    // Pins grow towards the bottom of the screen; the smallest carries no number. From index 100
    // the label has three digits, so the middle size uses a smaller font.
    if (y < 90) {
      pin = kPinSmall;
    } else if (y < 160) {
      pin = kPinNumbered;
      font = index >= 100 ? 16 : 20;
    } else {
      pin = kPinLarge;
    }
  }
  const int32_t picture = tmq_hmi_BitmapPicture(pin);
  int32_t w = 0, h = 0;
  const bool have = S().pictureSize && S().drawPicture && S().pictureSize(picture, &w, &h) == 0;
  // The bottom centre of the pin sits on the point: a 40 by 50 pin at (200, 300) is drawn from
  // (180, 250).
  if (have) S().drawPicture(picture, x - w / 2, y - h, surface);
  // Runs even when the picture could not be had, so the selected entry's details don't depend on
  // its pin.
  if (S().selectedEntry && S().selectedEntry() == index && S().showPointDetails) S().showPointDetails(index);
  if (pin != kPinSmall && have && S().drawText) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", index + 1);
    const int32_t box[4] = {x - w / 2, y - h, x + w / 2, y - font / 2};
    S().drawText(text, box, TmqMapTextStyle{0xFFFFFFFFu, font, 3}, surface);
  }
  return 1;
}

void tmq_hmi_BuildMapCallbacks(TmqProc words[kHmiMapCallbackWords]) {
  // Slots not filled below, such as 4, must read as null. Each function's type is erased on
  // storing, so its index is the only thing that ties it to the right call.
  for (int i = 0; i < kHmiMapCallbackWords; ++i) words[i] = nullptr;
  words[0] = tmq_sys_AsProc(tmq_hmi_MapViewLayoutHook);
  words[1] = tmq_sys_AsProc(tmq_hmi_DrawFrameOverlays);
  words[2] = tmq_sys_AsProc(tmq_hmi_DrawLinkedWindowOverlays);
  words[3] = tmq_sys_AsProc(tmq_hmi_DrawSkyBand);
  words[5] = tmq_sys_AsProc(tmq_hmi_MapDrawFilter);
  words[6] = tmq_sys_AsProc(tmq_hmi_OnMapEvent);
  // Read once while the table is built; a later change of this setting needs the callbacks built
  // and registered again.
  if (tmq_hmi_MapCfgU8(kCfgDebugOverlays)) {
    words[7] = tmq_sys_AsProc(tmq_hmi_DrawMatchDebug);
    words[8] = tmq_sys_AsProc(tmq_hmi_DrawRoadDebug);
  }
}

int tmq_hmi_RegisterMapCallbacks() {
  TmqProc words[kHmiMapCallbackWords];
  tmq_hmi_BuildMapCallbacks(words);
  return tmq_sys_SetMapDisplay(words);
}
