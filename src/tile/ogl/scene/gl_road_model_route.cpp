/*
 * Ties the scene's route display to the road models: it places the vehicle on them, asks for its
 * revised position, checks the models ahead and draws the suggested route as a slab with arrows.
 * Those four entry points fetch the route display, then build a short-lived source from it whose
 * callbacks find the vehicle's route link and supply the arrow picture. Placement and revision
 * outcomes are read from the engine's GL state after the call and journalled. Drawing builds,
 * draws, counts and frees its work within one call. The journal functions remember their last
 * entry in statics, so one history serves every engine of the process.
 */
#include "tile/ogl/scene/gl_road_model_route.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/routes.h"
#include "platform/script.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/road_models/suggest_route.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/road_models/vehicle_placement.h"
#include "tile/ogl/road_models/vehicle_revision.h"
#include "tile/ogl/scene/gl_route_step.h"
#include "tile/ogl/texture/ui_textures.h"
#include "tile/renderer.h"
#include "tile/route/route.h"
#include "util/geodesy.h"

namespace {

// The arrow picture: white, pointing along its rows (row 0 the tail), on a
// clear ground.
constexpr int kArrowW = 32, kArrowH = 64;
constexpr int kWindowLevelHeights = 5;
// Fractions of the picture: the shaft fills the first half of the rows and reaches 0.16 of the
// width to either side of the middle, which makes columns 11 to 20 of 32 opaque.
constexpr double kShaftEnd = 0.5, kShaftHalf = 0.16;
// The ground square models mark the screen with 24 (25 where the route's
// square blocks lie on them); values below are the layers' own.
constexpr int32_t kGroundSquaresStencil = 24;
constexpr uint32_t kGreater = 0x0204, kKeep = 0x1E00, kStencilMask = 127;

// Computed on the first call and kept until the program ends, so a picture may point at these
// bytes without owning or freeing them.
const std::array<uint8_t, 4 * kArrowW * kArrowH>& ArrowPixels() {
  static const auto pixels = [] {
    std::array<uint8_t, 4 * kArrowW * kArrowH> p{};
    for (int row = 0; row < kArrowH; ++row) {
      const double t = (row + 0.5) / kArrowH;
      // Past the shaft the half width falls linearly to the tip. Row 32 has t = 0.508 and half =
      // 0.4725, so columns 1 to 30 are opaque; row 62 keeps two columns, and row 63 is too narrow
      // to reach any pixel centre.
      const double half = t < kShaftEnd ? kShaftHalf : 0.48 * (1.0 - t) / (1.0 - kShaftEnd);
      for (int col = 0; col < kArrowW; ++col) {
        const double s = (col + 0.5) / kArrowW - 0.5;
        uint8_t* px = p.data() + 4 * (row * kArrowW + col);
        // Clear pixels are white too and differ only in alpha, so mixing neighbouring pixels at
        // the arrow's edge brings in no dark colour.
        px[0] = px[1] = px[2] = 255;
        px[3] = std::fabs(s) <= half ? 255 : 0;
      }
    }
    return p;
  }();
  return pixels;
}

// The road arrow's picture: the host's, when its user-texture hook gives one;
// else the scene's own white arrow.
int ArrowPicture(void*, const TmqGlUserTexRequest* request, TmqGlUIImage* picture) {
  // A result of 0 means the host filled the picture; otherwise the fields below are set for the
  // built-in arrow of 32 x 64 x 4 = 8192 bytes.
  if (tmq_gl_HostTexture(request, picture) == 0) return 0;
  picture->kind = kGlUIRgba;
  picture->weight = 0;
  picture->width = kArrowW;
  picture->height = kArrowH;
  picture->key = -1;
  picture->bytes = static_cast<int32_t>(ArrowPixels().size());
  picture->pixels = ArrowPixels().data();
  return 0;
}

// The route segment and link of the vehicle's link, found on the route itself
// and moved to the link the vehicle point stands on, as the route blocks do.
int FindRouteLink(void* context, int32_t, int32_t, int32_t, int16_t* segment, int16_t* linkInSegment) {
  // The ids the caller passes are ignored: the search relies on the vehicle and route of the
  // display given as context.
  auto* d = static_cast<TmqRouteDisplay*>(context);
  int32_t shapeLink = -1, routeLink = -1;
  *segment = *linkInSegment = -1;
  tmq_tile_LocateVehicleOnRoute(d, d->route, &shapeLink, &routeLink, segment, linkInSegment);
  if (d->vehicle.OnRoute() && *segment >= 0) {
    const int32_t standing = tmq_gl_VehicleShapeLinkAt(d, shapeLink);
    // The vehicle point may stand on another shape link than the matched one. Segment and link are
    // then derived again, from shape link to route link to segment, so that both outputs describe
    // the same link.
    if (standing != shapeLink) {
      tmq_tile_RouteLinkOfShapeLink(d->shapes, standing, &routeLink);
      tmq_tile_SegmentOfRouteLink(d->route, routeLink, segment, linkInSegment);
    }
  }
  return *segment >= 0 && *linkInSegment >= 0 ? 0 : -1;
}

// The scene's road-model source: the data engine's cells, the route's own link finder.
TmqGlRoadModelSource SceneSource(TmqRouteDisplay* d) {
  // The source holds a bare pointer to the display, so it must not outlive it; callers here make a
  // new one for each call.
  TmqGlRoadModelSource source;
  source.context = d;
  source.findRouteLink = &FindRouteLink;
  source.arrowTexture.hook = &ArrowPicture;
  return source;
}

// Journals the placement when its outcome changed.
void JournalPlacement(int result, const TmqGlPlacement& p, const TmqRouteVehicle& v) {
  static int lastResult = 1;
  static uint32_t lastWord = ~0u;
  static uint32_t lastLink = ~0u;
  const uint32_t word = p.word & (kGlPlacementStateMask | kGlPlacementDistanceMask | kGlPlacementOnModel);
  const uint32_t link = (static_cast<uint32_t>(v.cellId) << 16) ^ v.link;
  // With the journal off the statics stay untouched, so the first outcome after it starts is
  // compared with the last one written. A change of heading or height alone writes no entry.
  if (!plat::journal_active() || (result == lastResult && word == lastWord && link == lastLink)) return;
  lastResult = result;
  lastWord = word;
  lastLink = link;
  const bool placed = result == 0;
  plat::journal_event(
      "vehicle_placement",
      "\"result\":" + std::to_string(result) + ",\"placed\":" + (placed ? "true" : "false") +
          ",\"on_model\":" + ((placed && (p.word & kGlPlacementOnModel) != 0) ? "true" : "false") +
          ",\"state\":" + std::to_string(p.word & kGlPlacementStateMask) +
          ",\"distance\":" + std::to_string((p.word & kGlPlacementDistanceMask) >> kGlPlacementDistanceShift) +
          ",\"link\":" + std::to_string(v.link) + ",\"cell\":" + std::to_string(v.cellId) +
          ",\"segment\":" + std::to_string(p.segment) + ",\"heading\":" + std::to_string(p.heading) +
          ",\"height_m\":" + std::to_string(static_cast<int>(std::lround(p.heightMetres * 10)) / 10.0));
}

// The revised point (map units) and its distance in metres, tenths, from the matched one.
std::string RevisedPoint(bool revised, const TmqSugRouteRevision& r, const TmqRouteVehicle& v) {
  if (!revised) return {};
  const double apart = std::round(tmq_geo_MapDistance(r.x, r.y, v.x, v.y) * 10) / 10;
  // The text form has six decimals, so cutting after the first one loses nothing: 3.42 m is
  // rounded to 3.4, printed as 3.400000 and shortened to 3.4.
  std::string metres = std::to_string(apart);
  metres.erase(metres.find('.') + 2);
  return ",\"x\":" + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) + ",\"offset_m\":" + metres;
}

// Journals the revision when its outcome changed.
void JournalRevision(int result, const TmqSugRouteRevision& r, const TmqRouteVehicle& v) {
  static int lastResult = 1;
  static uint32_t lastKey = ~0u;
  const bool revised = result == 0 && r.valid != 0;
  // The range state goes into the top bits, so a new state on the same link gives a new entry:
  // cell 1, link 5, state 2 makes 0x20010005.
  const uint32_t key = (static_cast<uint32_t>(v.cellId) << 16) ^ v.link ^ (static_cast<uint32_t>(r.rangeState) << 28);
  if (!plat::journal_active() || (result == lastResult && key == lastKey)) return;
  lastResult = result;
  lastKey = key;
  plat::journal_event("vehicle_revision",
                      "\"result\":" + std::to_string(result) + ",\"revised\":" + (revised ? "true" : "false") +
                          ",\"state\":" + std::to_string(revised ? r.rangeState : 0) +
                          ",\"link\":" + std::to_string(v.link) + ",\"cell\":" + std::to_string(v.cellId) +
                          ",\"segment\":" + std::to_string(revised ? r.modelSegment : -1) +
                          ",\"heading\":" + std::to_string(revised ? r.heading : 0) + RevisedPoint(revised, r, v));
}

}  // namespace

int tmq_gl_SceneRevisionQuery(TmqEngine* engine) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  TmqRouteDisplay* d = tmq_gl_SceneRouteDisplay(engine);
  if (s == nullptr || d == nullptr) return TMQ_GL_MISSING;
  const TmqGlRoadModelSource source = SceneSource(d);
  const int result = tmq_gl_GetSugRouteRevizeParam(engine, d, &source);
  JournalRevision(result, s->revision, d->vehicle);
  return result;
}

int tmq_gl_UpdateRouteOverlay(TmqEngine* engine, TmqRevisedPosition* out) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  TmqRouteDisplay* d = tmq_gl_SceneRouteDisplay(engine);
  if (s == nullptr || d == nullptr || d->renderer == nullptr || out == nullptr) return TMQ_GL_PLACEMENT_MISSING;
  const TmqTileRenderer* r = d->renderer;
  TmqPlacementView view;
  view.renderMode = r->renderMode & 3u;
  view.heading = r->engine.vehicleHeading;
  // The main window's five road-level heights; the levels above keep the default.
  const TmqMapWindow& main = r->windows[std::clamp(r->mainWindow, 0, kMapWindowCount - 1)];
  // Without heights of its own the window leaves the view's defaults in place.
  if (main.levelHeights != nullptr)
    std::copy(main.levelHeights, main.levelHeights + kWindowLevelHeights, view.levelHeights);
  const TmqGlRoadModelSource source = SceneSource(d);
  const int result = tmq_gl_PlaceVehicleOnModels(engine, d, &source, view, out);
  JournalPlacement(result, s->placement, d->vehicle);
  return result;
}

int tmq_gl_CheckSceneModelsAhead(TmqEngine* engine) {
  TmqRouteDisplay* d = tmq_gl_SceneRouteDisplay(engine);
  if (d == nullptr) return 0;
  const TmqGlRoadModelSource source = SceneSource(d);
  return tmq_gl_CheckModelsAhead(engine, d, &source);
}

int tmq_gl_DrawRouteSlabOffSquares(TmqEngine* engine, TmqSugRouteWork* work) {
  // On the road structures' ground squares the route is laid by the square
  // blocks, on the squares' own surface: the slab keeps off them, as the
  // layers' route ribbons do, and does not cover that route a second time.
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  // Where the context lacks either stencil call, the slab is drawn without the test and also
  // covers the ground squares.
  const bool stencil = c != nullptr && gl::HasStencilFunc(c) && gl::HasStencilOp(c);
  if (stencil) {
    gl::Enable(c, gl::Enum(c, gl_enum::kStencilTest));
    // The test passes where 24 is greater than the stored mark's low seven bits: marks 0 to 23 let
    // the slab through, 24 and 25 hold it off. Keeping the stencil on every outcome leaves the
    // marks for later passes.
    gl::StencilFunc(c, gl::Enum(c, kGreater), kGroundSquaresStencil, kStencilMask);
    gl::StencilOp(c, gl::Enum(c, kKeep), gl::Enum(c, kKeep), gl::Enum(c, kKeep));
  }
  int drawn = tmq_gl_DrawSugRouteBatch(engine, work);
  // Arrows follow the slab they lie on, and only if it drew without error. The stencil test is
  // switched off below in either case.
  if (drawn == 0) drawn = tmq_gl_DrawArrowBatch(engine, &work->arrows);
  if (stencil) gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  return drawn;
}

int tmq_gl_DrawSceneRouteOnRoadModels(TmqEngine* engine, TmqGlRoadModelRouteCounts* counts) {
  // Cleared first, so that each early return reports zeros and not an earlier frame's counts.
  if (counts != nullptr) *counts = TmqGlRoadModelRouteCounts{};
  TmqRouteDisplay* d = tmq_gl_SceneRouteDisplay(engine);
  if (d == nullptr || d->route == nullptr || d->route->segmentCount < 1) return 0;
  const TmqGlRoadModelSource source = SceneSource(d);
  TmqSugRouteWork w;
  const int rc = tmq_gl_BuildSuggestRoad(engine, d, kGlRoadModelRouteStyle, kGlRoadModelRouteClass, &source, &w);
  // A build that succeeds but yields no valid work returns 0: having nothing to draw is no error.
  if (rc != 0 || w.valid == 0) return rc;
  const int drawn = w.vertexCount > 0 ? tmq_gl_DrawRouteSlabOffSquares(engine, &w) : 0;
  if (counts != nullptr) {
    counts->slabVertices = w.vertexCount;
    // Each arrow is a quad of four vertices, so 12 vertices count as 3 arrows. The counts are
    // taken before the work is freed, and also when drawing failed.
    counts->arrows = w.arrows.valid != 0 ? w.arrows.vertexCount / 4 : 0;
    counts->passedMode = static_cast<int32_t>(d->PassedMode());
    counts->vehicleSegment = w.vehicleSegment;
  }
  tmq_gl_FreeArrowModel(tmq_gl_ContextOf(engine), &w.arrows);
  tmq_gl_FreeSugRoute(&w);
  return drawn;
}

void tmq_gl_JournalRoadModelRoute(const TmqGlRoadModelRouteCounts& counts) {
  // No vertex count is negative, so the first counts differ from these start values and are
  // written.
  static TmqGlRoadModelRouteCounts last{-1, -1, -1, -2};
  if (!plat::journal_active() ||
      (counts.slabVertices == last.slabVertices && counts.arrows == last.arrows &&
       counts.passedMode == last.passedMode && counts.vehicleSegment == last.vehicleSegment))
    return;
  last = counts;
  plat::journal_event("road_model_route", "\"slab_vertices\":" + std::to_string(counts.slabVertices) +
                                              ",\"arrows\":" + std::to_string(counts.arrows) +
                                              ",\"passed_mode\":" + std::to_string(counts.passedMode) +
                                              ",\"vehicle_segment\":" + std::to_string(counts.vehicleSegment));
}
