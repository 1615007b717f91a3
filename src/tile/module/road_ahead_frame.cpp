// The road-ahead view in the map module's frame: the renderer's automatic view
// control calls the hook installed here, which reads the view's data from the data
// engine's road network (the record, the links ahead and the roads around them),
// computes the view's rotation and automatic scale and draws it into the third
// window. Without a guidance record there is no view and the hook answers -1.
#include <algorithm>
#include <climits>

#include "dal/road_network.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/road_ahead.h"
#include "tile/render/render.h"

namespace {

constexpr uint32_t kDisplayRoadAheadSimple = 1u << 22;  // display word 3
// Map units (1/3,600,000 degree) of the margin around the road ahead: about 300 m.
constexpr int32_t kRoadMargin = 10000;

struct RoadAheadFrame {
  TmqRoadAheadState state{};
  TmqRoadAheadNetwork network{};
  TmqRoadAheadServices services{};
  TmqTileRenderer* renderer = nullptr;
  int window = 0;
};

// Pens of a renderer without render file: the default style's land colour,
// white roads on a grey casing, a blue route on a dark one, a white turn arrow.
TmqRoadAheadPens DefaultPens() {
  TmqRoadAheadPens p{0xFFF2EFE9u, 0xFFFFFFFFu, 0xFFB8B8B8u, 5, 1, 0xFF2A7FD4u, 0xFF1A4F8Au, 6, 1};
  p.arrow = 0xFFFFFFFFu;
  p.arrowOutline = 0xFF1A4F8Au;
  p.arrowWidth = 3;
  p.arrowOutlineWidth = 1;
  return p;
}

// The view's passes over the render file's classes; a renderer without one
// draws the roads, the route and the arrow with fixed pens.
int DrawView(void* host, const TmqRoadAheadState* state) {
  auto* f = static_cast<RoadAheadFrame*>(host);
  if (f->renderer != nullptr && f->renderer->style == nullptr) {
    const TmqRoadAheadPens pens = DefaultPens();
    return tmq_tile_DrawRoadAheadLines(f->renderer, f->window, state, &pens, f->services.readShape, f->services.host);
  }
  return tmq_tile_DrawRoadAheadPasses(f->renderer, f->window, state, f->services.readShape, f->services.host);
}

// The map rectangle the roads are read for: the guidance point, the look-ahead
// point and the vehicle, widened by half their extent and the margin.
void RoadRect(const TmqRoadAheadRecord& record, int32_t* rect) {
  int64_t x0 = record.x, x1 = record.x, y0 = record.y, y1 = record.y;
  auto add = [&](int64_t x, int64_t y) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  if (record.aheadX != 0 || record.aheadY != 0) add(record.aheadX, record.aheadY);
  const TmqDalGuideService* guide = tmq_dal_guide_service();
  TmqMapPoint v{};
  if (guide && guide->vehicle_position && guide->vehicle_position(guide->self, &v) == 0) add(v.x, v.y);
  const int64_t grow = std::max(x1 - x0, y1 - y0) / 2 + kRoadMargin;
  auto clamp = [](int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
  rect[0] = clamp(x0 - grow);
  rect[1] = clamp(y0 - grow);
  rect[2] = clamp(x1 + grow);
  rect[3] = clamp(y1 + grow);
}

int RoadAheadHook(void* host, TmqTileRenderer* r, int window, int force) {
  auto* f = static_cast<RoadAheadFrame*>(host);
  if (!f || !r || tmq_tile_CheckWindow(r, window) != 0) return -1;
  f->renderer = r;
  f->window = window;
  TmqRoadAheadRecord record{};
  if (f->services.currentLink(f->services.host, &record) != 0) {
    f->state.viewState &= ~kRoadAheadCurrent;
    return -1;
  }
  if (record.flags & 1u) return -1;  // the junction form: no view
  RoadRect(record, f->network.rect);
  const TmqMapWindow& w = r->windows[window];
  TmqRoadAheadScaleInput in{};
  in.left = 0;
  in.top = 0;
  in.right = w.width - 1;
  in.bottom = w.height - 1;
  in.centreColumn = w.width / 2;
  in.centreRow = w.height / 2;
  // The host's drawing rectangle, where the view is shown beside the map:
  // the view fills it and centres on its point (none: the whole window).
  f->state.viewRect[0] = f->state.viewRect[1] = 0;
  f->state.viewRect[2] = f->state.viewRect[3] = -1;
  if (const TmqHcMapState* s = tmq_hc_map_GetState()) {
    const int32_t* d = s->view.drawRect;
    const int32_t left = std::max(d[0], 0), top = std::max(d[1], 0);
    const int32_t right = std::min<int32_t>(d[2], w.width - 1), bottom = std::min<int32_t>(d[3], w.height - 1);
    if (left < right && top < bottom) {
      in.left = left;
      in.top = top;
      in.right = right;
      in.bottom = bottom;
      // A centre the host left at (0, 0), or one outside the rectangle: its middle.
      const int32_t cc = s->view.thirdColumn, cr = s->view.thirdRow;
      const bool given = (cc != 0 || cr != 0) && cc >= left && cc <= right && cr >= top && cr <= bottom;
      in.centreColumn = given ? cc : (left + right) / 2;
      in.centreRow = given ? cr : (top + bottom) / 2;
      f->state.viewRect[0] = left;
      f->state.viewRect[1] = top;
      f->state.viewRect[2] = right;
      f->state.viewRect[3] = bottom;
      f->state.viewCentre[0] = in.centreColumn;
      f->state.viewCentre[1] = in.centreRow;
    }
  }
  in.screenWidth = r->screenWidth;
  in.screenHeight = r->screenHeight;
  in.dpiX = r->dpiX;
  in.dpiY = r->dpiY;
  in.pitch = 0;  // the view is drawn flat
  in.fieldOfView = r->fieldOfView;
  in.viewValueA = r->viewValueA;
  in.simpleMode = (r->display.optionWord & kDisplayRoadAheadSimple) != 0;
  const int32_t percentage = static_cast<uint16_t>(r->display.tail[3]);
  // The third window's view record takes the renderer's tilt when it is set
  // up: beside a tilted map it would be a perspective view of the map's pitch,
  // its roads projected out of the drawing rectangle and the view left as land.
  const uint8_t threeD = r->threeD;
  const int16_t pitch = r->pitch;
  r->threeD = 0;
  r->pitch = 0;
  const int rc = tmq_tile_DrawRoadAheadView(&f->state, &f->services, &in, &record, 1, percentage, force != 0);
  r->threeD = threeD;
  r->pitch = pitch;
  return rc == 0 || rc == -100 ? 0 : rc;
}

}  // namespace

void tmq_hc_map_InstallRoadAhead(TmqTileRenderer* r) {
  if (!r) return;
  TmqTileRoadCallbacks& road = r->engine.roadCallbacks;
  if (road.drawRoadAhead == RoadAheadHook) return;
  // The module is one per process, and so is the view's data.
  static RoadAheadFrame frame;
  frame.state = TmqRoadAheadState{};
  frame.network = TmqRoadAheadNetwork{};
  frame.services = tmq_tile_RoadAheadNetworkServices(&frame.network);
  frame.network.draw = DrawView;
  frame.network.drawHost = &frame;
  road.drawRoadAhead = RoadAheadHook;
  road.roadAheadHost = &frame;
}

void tmq_hc_map_RemoveRoadAhead(TmqTileRenderer* r) {
  if (!r) return;
  TmqTileRoadCallbacks& road = r->engine.roadCallbacks;
  if (road.drawRoadAhead != RoadAheadHook) return;
  road.drawRoadAhead = nullptr;
  road.roadAheadHost = nullptr;
}
