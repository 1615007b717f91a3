#include "tile/ogl/scene/gl_frame_driver.h"

#include <algorithm>
#include <new>

#include "core/core_block.h"
#include "hml/porting.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/layers/layer_passes.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/plus_point_journal.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/frame_context.h"
#include "tile/render/window_view.h"
#include "tile/renderer.h"
#include "tile/view/view.h"

namespace {

constexpr uint32_t kBudgetAlone = 50, kBudgetWorkers = 37, kBudgetShort = 30;
constexpr uint32_t kLabelQuietMs = 100;
constexpr uint32_t kPeriodNow = 1, kPeriodQuiet = 100, kPeriodMissing = 2000, kPeriodSlow = 3000, kPeriodLive = 60000;
constexpr uint32_t kStepMask = 0x1Fu << kFrameStateShift;
constexpr uint32_t kStepViewMoved = 1u << 1;
constexpr uint32_t kStepLabelBit = 1u << 16;
constexpr uint32_t kFrameFlagsCleared = kGlFrameLatch | kGlFrameSlowRedraw | kGlFrameDataMissing | kGlFrameBit31;
constexpr uint32_t kOptionLiveTiles = 1u << 11;
constexpr uint32_t kOptionStepThree = 1u << 12;
constexpr uint32_t kOptionLabelsAlone = 1u << 13;
constexpr uint32_t kSignsOn = 1u << 0, kSignsPitched = 1u << 1, kSignsRoute = 1u << 2, kSignsSuppressed = 1u << 31;
constexpr uint32_t kBuildingModeBits = 3u << 8;
constexpr int32_t kSkyStencilRef = 23, kSkyStencilMask = 127, kSquaresStencilRef = 24;
constexpr uint32_t kStencilGequal = 0x0206, kStencilReplace = 0x1E01;
constexpr int32_t kRequestCells = 4;
constexpr int32_t kCellLevelKind = 3;
constexpr int32_t kLabelCellsKept = 4;
constexpr int32_t kCollectPending = -202;

struct Frame {
  TmqEngine* engine = nullptr;
  TmqTileRenderer* r = nullptr;
  TmqTileContext* c = nullptr;
  TmqGlMapScene* scene = nullptr;
  TmqGlFrameHooks h;  // none without a scene
  TmqGlState* s = nullptr;
  TmqGlContext* gl = nullptr;
};

bool MakeFrame(TmqEngine* engine, Frame* f) {
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (r == nullptr || r->context == nullptr) return false;
  f->engine = engine;
  f->r = r;
  f->c = r->context;
  f->scene = tmq_gl_MapSceneOf(engine);
  if (f->scene != nullptr) f->h = f->scene->frame;
  f->s = tmq_gl_StateOf(engine);
  f->gl = tmq_gl_ContextOf(engine);
  return f->s != nullptr && f->gl != nullptr;
}

bool Interrupted(const Frame& f) { return tmq_tile_DrawCancelled(f.r); }

int32_t Pitch(const Frame& f) { return f.c->lastPitch; }
int32_t MapTop(const Frame& f) { return f.c->lastRect[1]; }
int32_t MapLeft(const Frame& f) { return f.c->lastRect[0]; }
int32_t MapRight(const Frame& f) { return f.c->lastRect[2]; }

uint32_t RenderKind(const Frame& f, int32_t window) {
  return window >= 0 && window < kMapWindowCount ? f.r->windows[window].RenderKind() : 0u;
}

TmqTileView* MainView(const Frame& f) {
  const int32_t m = f.r->mainWindow;
  return m >= 0 && m < kMapWindowCount ? f.r->windows[m].view : nullptr;
}

// The host's sky over the rows above the map rectangle.
void Sky(const Frame& f, int32_t window, int32_t rows, bool stencil) {
  tmq_gl_Begin2DProjection(f.engine);
  const bool marks = stencil && f.gl != nullptr && gl::HasStencilFunc(f.gl) && gl::HasStencilOp(f.gl);
  if (marks) {
    gl::Enable(f.gl, gl::Enum(f.gl, gl_enum::kStencilTest));
    gl::StencilFunc(f.gl, gl::Enum(f.gl, kStencilGequal), kSkyStencilRef, kSkyStencilMask);
    gl::StencilOp(f.gl, gl::Enum(f.gl, kStencilReplace), gl::Enum(f.gl, kStencilReplace),
                  gl::Enum(f.gl, kStencilReplace));
  }
  if (f.h.overlay != nullptr) f.h.overlay(f.h.host, MapLeft(f), 0, MapRight(f) - MapLeft(f) + 1, rows, -1, window);
  if (marks) gl::Disable(f.gl, gl::Enum(f.gl, gl_enum::kStencilTest));
  tmq_gl_Begin3DProjection(f.engine, 0);
}

int Call(int (*fn)(TmqEngine*), TmqEngine* engine) { return fn != nullptr ? fn(engine) : 0; }

// Label collection; without a collector there are no labels to collect and the step moves on.
int32_t Collect(const Frame& f) {
  if (f.h.collectLabels != nullptr) return f.h.collectLabels(f.engine);
  tmq_gl_SetFrameStep(f.c, kGlStepLabelsCollected);
  return 0;
}

bool RouteActive(const Frame& f) { return f.r->engine.route != nullptr; }

// After a label step failed or was interrupted, the labels wait to be drawn again.
int32_t LabelDrawStep(const Frame& f, int (*draw)(TmqEngine*)) {
  if (tmq_gl_FrameStep(f.c) == kGlStepLabelsCollected) tmq_gl_SetFrameStep(f.c, kGlStepComplete);
  const int32_t rc = Call(draw, f.engine);
  if ((rc != 0 || Interrupted(f)) && tmq_gl_FrameStep(f.c) == kGlStepComplete)
    tmq_gl_SetFrameStep(f.c, kGlStepLabelsCollected);
  return rc;
}

// The road-label cells of the view's cells (at most four): assigned to the
// slots, and the missing ones built. A tile worker builds them on the request
// of type 4; where no one serves that request, the cells are built here on the
// frame. -1 while cells are still to come (a request is out, or the data
// engine was busy), else 0.
int32_t RoadLabelCells(const Frame& f, TmqTileView* view, const int32_t* cells, int32_t count) {
  const bool labels = (f.r->display.labelFlags & 0xFu) != 0;
  if (tmq_gl_AssignRoadLabelCells(f.r, f.s, labels ? cells : nullptr, count) != -1) return 0;
  if (f.h.requestTiles != nullptr) {
    f.h.requestTiles(f.engine, view, kRequestCells);
    return -1;
  }
  if (f.scene == nullptr) return 0;
  TmqGlRoadLabelSet& set = f.scene->roadLabels;
  set.viewScale = f.s->display.mapScale;
  set.stencilLayering = (f.s->control.options & kGlOptStencil) != 0 && gl::HasStencilFunc(f.gl) &&
                        gl::HasStencilOp(f.gl) && gl::HasStencilMask(f.gl);
  // The builder lays a road out in the window's scratch; a GL window has none of its own.
  if (f.scene->roadLabelScratch == nullptr) f.scene->roadLabelScratch.reset(new (std::nothrow) TmqGlWindowScratch());
  const int16_t window = std::clamp<int16_t>(view->windowIndex, 0, kMapWindowCount - 1);
  TmqGlWindowScratch* const kept = f.r->windows[window].glScratch;
  if (kept == nullptr) f.r->windows[window].glScratch = f.scene->roadLabelScratch.get();
  const int rc = tmq_gl_UpdateRoadLabelCells(f.r, window);
  f.r->windows[window].glScratch = kept;
  return rc == TMQ_GL_LABELS_BUSY || rc == TMQ_GL_LABELS_PENDING ? -1 : 0;
}

// The cells holding the roads of the kind-3 cells that cover the view, at
// most the four a frame handles.
int32_t ViewLabelCells(const Frame& f, TmqTileView* view, int32_t* own, int32_t** list) {
  TmqMapWindow& w = f.r->windows[std::clamp(view->windowIndex, 0, kMapWindowCount - 1)];
  // The window's cell buffer; a window drawn by GL alone has none: the step's own.
  *list = w.workArea != nullptr && w.workArea->cellList != nullptr ? w.workArea->cellList : own;
  int32_t count = kWorkCellCount;
  // A data set without cells of that kind has no road-label cells: the labels are collected all the same.
  if (tmq_tile_ListViewCells(f.r, kCellLevelKind, view, *list, &count) != 0) count = 0;
  // The grid cells become the cells that hold their roads, so that fine cells
  // one coarser cell serves take one road-label cell, not one each.
  count = tmq_gl_RoadLabelDataCells(*list, count);
  return std::clamp(count, 0, kLabelCellsKept);
}

// A tilted view names its roads from the road-label cells, whatever the
// window's render kind; a flat view of buffer objects keeps its cells too.
bool CellRoadNames(const Frame& f, const TmqTileView* view) {
  return view->Kind() == kViewKindPerspective || RenderKind(f, view->windowIndex) == 2;
}

// Collected labels are drawn on every frame of their view: each frame clears
// the picture, and one drawn once would be gone from the next.
bool LabelsToDraw(const Frame& f) {
  const uint32_t step = tmq_gl_FrameStep(f.c);
  return step == kGlStepLabelsCollected || step == kGlStepComplete;
}

// Label collection on the frame: a tilted view has its road-label cells
// built first, and waits for them (-1 while they are still to come).
int32_t CollectViewLabels(const Frame& f) {
  TmqTileView* view = MainView(f);
  if (view != nullptr && view->Kind() == kViewKindPerspective) {
    int32_t own[kWorkCellCount];
    int32_t* list = nullptr;
    const int32_t count = ViewLabelCells(f, view, own, &list);
    if (RoadLabelCells(f, view, list, count) == -1) return 0;
  }
  return Collect(f);
}

void SetTimer(const Frame& f, uint32_t period) {
  if (f.h.setRedrawTimer != nullptr) f.c->redrawTimer = f.h.setRedrawTimer(f.h.host, kGlRedrawTimerId, period);
}

}  // namespace

uint32_t tmq_gl_FrameStep(const TmqTileContext* c) { return (c->state & kStepMask) >> kFrameStateShift; }

void tmq_gl_SetFrameStep(TmqTileContext* c, uint32_t step) {
  c->state = (c->state & ~kStepMask) | ((step << kFrameStateShift) & kStepMask);
}

uint8_t tmq_gl_FrameTimeElapsed(TmqTileContext* c, int shortBudget) {
  if (c == nullptr) return 1;
  if ((c->flags & kGlFrameLatch) != 0) return 1;
  const uint32_t budget = c->lock1 == nullptr ? kBudgetAlone : (shortBudget != 0 ? kBudgetShort : kBudgetWorkers);
  if (tmq_port_GetTickCount() - c->frameStart >= budget) c->flags |= kGlFrameLatch;
  return (c->flags & kGlFrameLatch) != 0 ? 1 : 0;
}

int32_t tmq_gl_AssignRoadLabelCells(TmqTileRenderer*, TmqGlState* state, const int32_t* cells, int32_t count) {
  TmqGlMapScene* scene =
      state != nullptr && state->scene != nullptr ? static_cast<TmqGlMapScene*>(state->scene->services.scene) : nullptr;
  if (scene == nullptr || &scene->parts != state->scene) return 0;
  TmqGlRoadLabelCell* slots = scene->roadLabels.cells;
  if (cells == nullptr) {
    for (int i = 0; i < kGlRoadLabelCells; ++i) slots[i].flags &= ~kGlRoadLabelWanted;
    return 0;
  }
  const int32_t n = std::clamp(count, 0, kGlRoadLabelCells);
  const int32_t scale = state->display.mapScale;
  auto matches = [&](const TmqGlRoadLabelCell& slot, int32_t cell) {
    return slot.cellId == cell && slot.viewScale == scale;
  };
  for (int i = 0; i < kGlRoadLabelCells; ++i) {
    bool wanted = false;
    for (int32_t k = 0; k < n && !wanted; ++k) wanted = matches(slots[i], cells[k]);
    slots[i].flags = wanted ? slots[i].flags | kGlRoadLabelWanted : slots[i].flags & ~kGlRoadLabelWanted;
  }
  int32_t missing[kGlRoadLabelCells];
  int32_t missingCount = 0;
  bool pending = false;
  for (int32_t k = 0; k < n; ++k) {
    const TmqGlRoadLabelCell* found = nullptr;
    for (int i = 0; i < kGlRoadLabelCells && found == nullptr; ++i)
      if (matches(slots[i], cells[k])) found = &slots[i];
    if (found == nullptr)
      missing[missingCount++] = cells[k];
    else if ((found->flags & kGlRoadLabelBuiltMask) == 0)
      pending = true;
  }
  if (missingCount == 0) return pending ? -1 : 0;
  int next = 0;
  for (int32_t k = 0; k < missingCount; ++k) {
    while (next < kGlRoadLabelCells && (slots[next].flags & kGlRoadLabelWanted) != 0) ++next;
    if (next >= kGlRoadLabelCells) break;
    TmqGlRoadLabelCell& slot = slots[next++];
    slot.data = nullptr;
    slot.dataSize = 0;
    slot.flags = kGlRoadLabelWanted;  // built state 0, no entries
    slot.cellId = missing[k];
    slot.viewScale = scale;
    slot.resolutionX = state->display.worldUnitsPerPixel[0];
    slot.resolutionY = state->display.worldUnitsPerPixel[1];
  }
  return -1;
}

int32_t tmq_gl_RunLabelStep(TmqEngine* engine) {
  Frame frame;
  Frame* f = &frame;
  if (!MakeFrame(engine, f)) return TMQ_GL_MISSING;
  TmqTileContext* c = f->c;
  const uint32_t step = tmq_gl_FrameStep(c);
  if (c->lock1 != nullptr && step >= kGlStepLayersDone) {
    bool inFlight = false;
    f->r->services.enterLock(c->lock1);
    for (const TmqTileJob& j : c->jobs)
      inFlight = inFlight || ((j.state & 0xFu) != 0 && ((j.state >> 4) & 0x3FFu) == kRequestCells);
    f->r->services.leaveLock(c->lock1);
    TmqTileView* view = MainView(*f);
    if (!inFlight && view != nullptr && tmq_gl_FrameTimeElapsed(c, 1) == 0) {
      int32_t own[kWorkCellCount];
      int32_t* list = nullptr;
      const int32_t count = ViewLabelCells(*f, view, own, &list);
      bool missing = false;
      for (int32_t i = 0; i < count && !missing; ++i) {
        if (f->h.findCellLabels == nullptr || f->h.findCellLabels(engine, list[i]) != 0) continue;
        if (f->h.trimLabelPool != nullptr) f->h.trimLabelPool(engine, 1);
        missing = true;
      }
      const bool requested = CellRoadNames(*f, view) && RoadLabelCells(*f, view, list, count) == -1;
      if (!requested) {
        if (missing) {
          if (f->h.requestTiles != nullptr) f->h.requestTiles(engine, view, kRequestCells);
        } else if (tmq_gl_FrameStep(c) == kGlStepCollectLabels) {
          Collect(*f);
        }
      }
    }
  } else if (c->lock1 == nullptr && step == kGlStepCollectLabels && (c->option & kOptionLabelsAlone) != 0) {
    const int32_t rc = CollectViewLabels(*f);
    if ((rc != 0 && rc != kCollectPending) || Interrupted(*f)) return rc;
  }
  if (!LabelsToDraw(*f)) return 0;
  return LabelDrawStep(*f, f->h.labelDrawAll);
}

int32_t tmq_gl_CollectAndDrawLabels(TmqEngine* engine) {
  Frame frame;
  Frame* f = &frame;
  if (!MakeFrame(engine, f)) return TMQ_GL_MISSING;
  if (tmq_gl_FrameStep(f->c) == kGlStepCollectLabels) {
    const int32_t rc = CollectViewLabels(*f);
    if ((rc != 0 && rc != kCollectPending) || Interrupted(*f)) return rc;
  }
  if (!LabelsToDraw(*f)) return 0;
  return LabelDrawStep(*f, f->h.labelDrawPassA);
}

// The second half of the pitched frame's labels, after its buildings. The
// first half moved the step on and puts it back while its labels fade in, so
// this half moves it back only: a failure, an interruption or a label of its
// own fading in has the next frame draw both halves again.
int32_t tmq_gl_DrawLabelsPassB(TmqEngine* engine) {
  Frame frame;
  Frame* f = &frame;
  if (!MakeFrame(engine, f)) return TMQ_GL_MISSING;
  if (!LabelsToDraw(*f)) return 0;
  const int32_t rc = Call(f->h.labelDrawPassB, engine);
  if ((rc != 0 || Interrupted(*f)) && tmq_gl_FrameStep(f->c) == kGlStepComplete)
    tmq_gl_SetFrameStep(f->c, kGlStepLabelsCollected);
  return rc;
}

int32_t tmq_gl_RenderPitchedFrame(TmqEngine* engine) {
  Frame frame;
  Frame* f = &frame;
  if (!MakeFrame(engine, f)) return TMQ_GL_MISSING;
  // The tiles lie on the tilted camera's ground.
  tmq_gl_Begin3DProjection(engine, 0);
  int32_t rc = Call(f->h.updateTileTextures, engine);
  if (rc == 0) rc = Call(f->h.drawReadyTiles, engine);
  if (rc != 0) return rc;
  if (f->h.hostDraw != nullptr) f->h.hostDraw(f->h.host, -1, nullptr, 2);
  // The rows above the map are the host's sky: the read-back leaves them to
  // it, and without it they keep the window's previous picture.
  if (MapTop(*f) > 0) Sky(*f, f->r->mainWindow, MapTop(*f), false);
  if ((rc = Call(f->h.drawRouteLayers, engine)) != 0) return rc;
  if ((rc = tmq_gl_CollectAndDrawLabels(engine)) != 0) return rc;
  tmq_gl_Begin3DProjection(engine, 0);
  if ((rc = Call(f->h.drawBuildings, engine)) != 0) return rc;
  return tmq_gl_DrawLabelsPassB(engine);
}

int32_t tmq_gl_DrawMapLayers(TmqEngine* engine) {
  Frame frame;
  Frame* f = &frame;
  if (!MakeFrame(engine, f)) return TMQ_GL_MISSING;
  const int32_t window = f->r->mainWindow;
  TmqTileView* view = MainView(*f);
  const bool sky = Pitch(*f) > 0 && MapTop(*f) > 0;
  if (RenderKind(*f, window) == 1) {
    // The tiles lie on the camera's ground; the label pass before them may
    // have left the flat screen projection on.
    tmq_gl_Begin3DProjection(engine, 0);
    int32_t rc = Call(f->h.updateTileTextures, engine);
    if (rc == 0) rc = Call(f->h.drawReadyTiles, engine);
    if (rc != 0) return rc;
    if (f->h.hostDraw != nullptr) f->h.hostDraw(f->h.host, window, view, 2);
    if (sky) Sky(*f, window, MapTop(*f), false);
    Call(f->h.drawBuildings, engine);
    if ((rc = Call(f->h.drawRouteLayers, engine)) != 0) return rc;
    return tmq_gl_RunLabelStep(engine);
  }
  // The label pass before the layers may have left the flat screen projection on.
  tmq_gl_Begin3DProjection(engine, 0);
  int32_t rc = f->h.drawSquares != nullptr ? f->h.drawSquares(engine, view, kSquaresStencilRef) : 0;
  if (rc != 0) return rc;
  for (int (*step)(TmqEngine*) :
       {f->h.buildRouteSquareBlocks, f->h.buildRouteCellBlocks, f->h.buildVehicleLinkPiece, f->h.drawRouteSquareBlocks})
    if ((rc = Call(step, engine)) != 0) return rc;
  if (tmq_gl_FrameStep(f->c) < kGlStepLayersDone)
    tmq_gl_SetFrameStep(f->c, (f->c->option & kOptionStepThree) != 0 ? kGlStepLayersDone : kGlStepCollectLabels);
  // The cell-mesh groups: areas, then live roads with roads, then plus blocks.
  if (f->scene != nullptr) f->scene->cellsWithoutRecord = 0;
  tmq_gl_PrepareLayerPasses(f->scene);
  if ((rc = tmq_gl_DrawAreaLayerPass(engine, window)) != 0) return rc;
  if ((rc = tmq_gl_DrawRoadLayerPass(engine, window)) != 0) return rc;
  if ((rc = tmq_gl_DrawTopLayerPass(engine, window)) != 0) return rc;
  if (f->h.hostDraw != nullptr) f->h.hostDraw(f->h.host, window, view, 2);
  if (RouteActive(*f) && (rc = Call(f->h.drawRouteBuffers, engine)) != 0) return rc;
  // A failed overlay leaves it out of the frame.
  if (f->h.drawOverlayLayer != nullptr) f->h.drawOverlayLayer(engine, window);
  if (sky) Sky(*f, window, MapTop(*f), true);
  if (f->h.drawLoadedSquares != nullptr && (rc = f->h.drawLoadedSquares(engine, window)) != 0) return rc;
  // Without a building source the tilted frame ends with the 3-D city's
  // buildings, standing on everything drawn before them (a failure leaves
  // them out of the frame).
  const bool buildingMode = f->s != nullptr && (f->s->control.options & kBuildingModeBits) != 0;
  if (Pitch(*f) > 0 && !buildingMode) Call(f->h.drawBuildings, engine);
  return tmq_gl_RunLabelStep(engine);
}

int32_t tmq_gl_RenderFrame(TmqEngine* engine, int16_t windowIndex) {
  Frame frame;
  Frame* f = &frame;
  if (!MakeFrame(engine, f)) return TMQ_GL_MISSING;
  TmqTileContext* c = f->c;
  TmqTileRenderer* r = f->r;
  r->glScene.windowFrameWhole = 0;
  c->frameStart = tmq_port_GetTickCount();
  if (f->h.clock != nullptr && (c->option & kOptionLiveTiles) != 0) {
    f->h.clock(f->h.host, 0, &c->clock);
    c->clock += c->clockOffset;
  }
  c->flags &= ~kFrameFlagsCleared;
  if ((c->state & kStepViewMoved) != 0) c->flags |= kGlFrameViewMoved;
  if (c->redrawTimer != 0) {
    if (f->h.killRedrawTimer != nullptr) f->h.killRedrawTimer(f->h.host, c->redrawTimer, kGlRedrawTimerId);
    c->redrawTimer = 0;
  }
  // A tilted view, of buffer objects or of raster tiles, keeps the software
  // view's camera and ground: GL shows what the software frame of that view
  // shows, and the symbols drawn over the picture stand on it.
  TmqTileView* const frameView =
      windowIndex >= 0 && windowIndex < kMapWindowCount ? r->windows[windowIndex].view : nullptr;
  const bool tilted = frameView != nullptr && frameView->Kind() == kViewKindPerspective;
  int32_t result = tmq_gl_BeginComposedWindowView(engine, windowIndex, tilted);
  // A view the GL cannot draw is the frame's failure: nothing was drawn.
  if (result != 0) return result;
  {
    TmqTileView* view = windowIndex >= 0 && windowIndex < kMapWindowCount ? r->windows[windowIndex].view : nullptr;
    const uint32_t kind = RenderKind(*f, windowIndex);
    if (kind == 1 && !f->h.city3D)
      result = Call(f->h.updateSquares, engine);
    else if (kind == 2 && f->h.loadViewSquares != nullptr)
      result = f->h.loadViewSquares(engine, view);
  }
  if (result == 0) {
    Call(f->h.suggestRoutePrepare, engine);
    Call(f->h.flushDataRequests, engine);
    tmq_gl_BeginWindowFrame(engine);  // viewport, clear to the map background, 3-D projection

    // Route signs, unless suppressed at this scale.
    uint32_t& signs = c->viewOptions.first;
    const int32_t threshold = static_cast<int32_t>((signs << 1) >> 4);
    const bool suppressed = (signs & kSignsOn) != 0 &&
                            ((signs & kSignsPitched) == 0 || ((r->options & 1u) != 0 && Pitch(*f) != 0)) &&
                            ((signs & kSignsRoute) == 0 || RouteActive(*f)) && c->lastScale < threshold;
    if (suppressed) {
      signs |= kSignsSuppressed;
    } else {
      signs &= ~kSignsSuppressed;
      if (f->h.drawRouteSigns != nullptr) f->h.drawRouteSigns(engine, MainView(*f));
    }

    // Labels wait for a quiet period after the layers are complete.
    if (tmq_gl_FrameStep(c) == kGlStepLayersDone && c->frameStart - c->lastFrameEnd >= kLabelQuietMs) {
      tmq_gl_SetFrameStep(c, kGlStepCollectLabels);
      c->state |= kStepLabelBit;
      Call(f->h.runLabelPass, engine);
    } else if ((c->state & kStepViewMoved) != 0) {
      Call(f->h.runLabelPass, engine);
    }

    if (f->h.city3D && f->h.render3DCity != nullptr) {
      const bool scissor = f->gl != nullptr && gl::HasScissor(f->gl) && MapTop(*f) > 0;
      if (Pitch(*f) > 0 && MapTop(*f) >= 1) Sky(*f, r->mainWindow, MapTop(*f), false);
      if (scissor) {
        gl::Enable(f->gl, gl::Enum(f->gl, gl_enum::kScissorTest));
        gl::Scissor(f->gl, 0, 0, f->s->surfaceWidth, f->s->surfaceHeight - MapTop(*f));
      }
      const int32_t city = f->h.render3DCity(engine);
      if (f->gl != nullptr && gl::HasScissor(f->gl)) gl::Disable(f->gl, gl::Enum(f->gl, gl_enum::kScissorTest));
      Call(f->h.drawRouteLayers, engine);
      c->lastFrameEnd = tmq_port_GetTickCount();
      return city;
    }
    // The pitched frame is the raster-tile road; buffer objects draw their
    // layers tilted too.
    const bool buildingMode = f->s != nullptr && (f->s->control.options & kBuildingModeBits) != 0;
    result = buildingMode || Pitch(*f) == 0 || RenderKind(*f, windowIndex) == 2 ? tmq_gl_DrawMapLayers(engine)
                                                                                : tmq_gl_RenderPitchedFrame(engine);
  }
  if (Interrupted(*f)) return kGlFrameInterrupted;

  const bool latch = (c->flags & kGlFrameLatch) != 0;
  const uint32_t step = tmq_gl_FrameStep(c);
  if (latch || step < kGlStepComplete) {
    uint32_t period = 0;
    if (step == kGlStepLayersDone)
      period = kPeriodQuiet;
    else if (c->lock1 == nullptr || (c->flags & kGlFrameDataMissing) != 0 || latch || step == kGlStepLabelsCollected)
      period = (c->flags & kGlFrameDataMissing) != 0 ? kPeriodMissing : kPeriodNow;
    if (period != 0) {
      SetTimer(*f, period);
      result = 0;
    }
  } else if (result == 0 && (c->flags & kGlFrameSlowRedraw) != 0) {
    SetTimer(*f, kPeriodSlow);
  } else if (result == 0 && (c->option & kOptionLiveTiles) != 0) {
    SetTimer(*f, kPeriodLive);
  }
  c->lastFrameEnd = tmq_port_GetTickCount();
  // The picture is the view's map once every mesh of it was there (every
  // raster tile, for a view of raster tiles); a picture with meshes or tiles
  // still to come is left to the software frame.
  const bool whole = RenderKind(*f, windowIndex) == 1 ? tmq_gl_RasterTilesWhole(engine) : tmq_gl_MapSceneWhole(engine);
  r->glScene.windowFrameWhole = result == 0 && whole ? 1 : 0;
  tmq_gl_JournalWholeFrame(engine, r->windows[windowIndex], r->glScene.windowFrameWhole != 0 && frameView != nullptr,
                           tmq_gl_FrameStep(c) == kGlStepComplete);
  if (r->glScene.windowFrameWhole != 0 && frameView != nullptr) {
    tmq_gl_JournalMapRenderer(engine, r->windows[windowIndex], true, true);
    tmq_gl_JournalPlusPoints(engine, r->windows[windowIndex]);
  }
  return result;
}
