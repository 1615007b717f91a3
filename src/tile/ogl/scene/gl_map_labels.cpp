#include "tile/ogl/scene/gl_map_labels.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "hml/porting.h"
#include "tile/draw/draw.h"
#include "tile/draw/label_pass.h"
#include "tile/label/gl_label_blocks.h"
#include "tile/label/gl_newer_labels.h"
#include "tile/label/label_engine.h"
#include "tile/label/newer_layout.h"
#include "tile/label/point_candidates.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_building_labels.h"
#include "tile/ogl/scene/gl_frame_driver.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/scene/road_label_cells.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/overlay/label_options.h"
#include "tile/render/frame_context.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

namespace {

// The label surface: 20 characters of the largest label font (64 pixels) wide, one label high.
constexpr int32_t kScratchWidth = 512, kScratchHeight = 64;
constexpr int kScratchPixelType = 4;  // 32-bit
constexpr int32_t kGlyphBufferBytes = 256 * 1024;
constexpr int kTextEffectHalo = 1, kTextEffectOutline = 2, kTextEffectHaloShadow = 5;
constexpr int kFramePlain = 0, kFrameHalo = 2;
// Road-number plates: a margin each side and a cell per character of the plate font.
constexpr int kShieldMargin = 8, kShieldCharWidth = 8, kShieldHeight = 18;
constexpr int kCollectFromRecords = 1, kCollectFromCells = 2;
constexpr int kRoadLayer = 2, kRoadNetworkLayer = 23;

TmqGlMapLabels* Host(void* host) { return static_cast<TmqGlMapLabels*>(host); }

const TmqTileView* MainView(const TmqTileRenderer* r) {
  const int32_t m = r->mainWindow;
  return m >= 0 && m < kMapWindowCount ? r->windows[m].view : nullptr;
}

bool Project(void* host, const TmqTileView* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  *f = 1.0f;
  const TmqGlMapLabels* l = Host(host);
  if (l->pinned) {
    *sx = l->pinnedX, *sy = l->pinnedY;
    return true;
  }
  return tmq_tile_MapToScreen(v, x, y, sx, sy) == 0;
}


// The text style of a label class at the view's scale; a style without colour
// (a class the style leaves unlabelled) gives none.
bool LabelStyle(void* host, const TmqTileView* v, int32_t classKey, TmqLabelSetRoadStyle* out) {
  const TmqTileRenderer* r = Host(host)->renderer;
  if (r->style == nullptr) return false;
  const TmqTextStyle* s = tmq_tile_GetLabelTextStyle(r->style, v, classKey, true);
  if (s == nullptr) return false;
  const uint32_t colour = tmq_tile_GetColour(s->colour, r->style);
  if ((colour >> 24) == 0) return false;
  *out = TmqLabelSetRoadStyle{};
  const bool halo =
      s->effect == kTextEffectHalo || s->effect == kTextEffectOutline || s->effect == kTextEffectHaloShadow;
  out->kind = halo ? kFrameHalo : kFramePlain;
  out->sizeCode = s->size;
  out->textColour = colour & 0xFFFFFFu;
  out->frameColour = halo ? tmq_tile_GetColour(s->effectValue, r->style) & 0xFFFFFFu : 0u;
  return true;
}

int32_t FontSize(void* host, int sizeCode) {
  const TmqTileRenderer* r = Host(host)->renderer;
  return r->style != nullptr ? tmq_tile_GetFontSize(r->style, sizeCode) : 0;
}

bool IconSize(void* host, int32_t mappedClass, int* size) {
  TmqGlMapLabels* l = Host(host);
  const TmqLabelEngine* e = &l->placement;
  const TmqTileView* v = MainView(l->renderer);
  int w = 0, h = 0;
  tmq_tile_DefaultIconSize(e, v != nullptr ? v->scale : 0, mappedClass, &w, &h);
  *size = std::max(w, h);
  return true;
}

int ShieldLayout(void*, const char16_t* number, int* width, int* height) {
  int n = 0;
  while (n < kShieldTextUnits && number[n] != 0) ++n;
  *width = kShieldCharWidth * n + 2 * kShieldMargin;
  *height = kShieldHeight;
  return 0;
}

bool NewerData(void*) { return true; }  // the set is collected by the newer layout

// The road cells of the view for the walk that names roads along their own
// records: the road layer the renderer draws (the network layer or the roads).
int ListRoadCells(void* host, const TmqTileView* v, int32_t* cells, int* count, int* layer) {
  const TmqTileRenderer* r = Host(host)->renderer;
  const bool network = tmq_tile_DrawSettings(r).roadLayer == kRoadNetworkLayer;
  *layer = network ? kRoadNetworkLayer : kRoadLayer;
  int32_t n = *count;
  const int rc = tmq_tile_ListViewCells(r, network ? kCellKindRoadNet : kCellKindRoads, v, cells, &n);
  *count = rc == 0 ? n : 0;
  return 0;  // a view without road cells has no road names
}

int OpenRoadCell(void* host, int32_t cellId, int layer, TmqDalCell* cell) {
  return tmq_tile_OpenQueryCell(Host(host)->renderer, cellId, layer, cell) == 0 ? 0 : -1;
}

void CloseRoadCell(void* host, TmqDalCell* cell) { tmq_tile_CloseQueryCell(Host(host)->renderer, cell); }

bool RoadClassShown(void* host, int groupKind, int32_t classCode) {
  return tmq_tile_IsClassShown(Host(host)->renderer, groupKind, classCode) != 0;
}

bool Aborted(void* host) { return tmq_tile_DrawCancelled(Host(host)->renderer); }

void ReleaseTexture(void* host, uint32_t name) {
  const TmqGlLabelOps* ops = Host(host)->draw.gl;
  if (ops == nullptr || ops->releaseTexture == nullptr) return;
  uint32_t size = 0;
  ops->releaseTexture(ops->gl, TmqGlTextureHandle{&size, &name});
}

TmqGlMapLabels* MakeLabels(TmqEngine* engine, TmqTileRenderer* r) {
  auto* l = new (std::nothrow) TmqGlMapLabels();
  if (l == nullptr) return nullptr;
  l->engine = engine;
  l->renderer = r;
  tmq_tile_label_InitSet(&l->set, kGlMapLabelCapacity);
  TmqLabelSetHooks& h = l->set.hooks;
  h.host = l;
  h.project = &Project;
  h.releaseTexture = &ReleaseTexture;
  h.fontSize = &FontSize;
  h.shieldLayout = &ShieldLayout;
  h.labelStyle = &LabelStyle;
  h.buildingStyle = &LabelStyle;  // a perspective view takes the rule's second style
  h.iconSize = &IconSize;
  h.newerData = &NewerData;
  h.listRoadCells = &ListRoadCells;
  h.openRoadCell = &OpenRoadCell;
  h.closeRoadCell = &CloseRoadCell;
  h.roadClassShown = &RoadClassShown;
  h.aborted = &Aborted;
  l->scratchPixels.assign(static_cast<size_t>(kScratchWidth) * kScratchHeight * 4, 0);
  l->scratch.flags = kWindowInUse | kWindowArgb | (static_cast<uint32_t>(kScratchPixelType) << kWindowPixelTypeShift);
  l->scratch.width = kScratchWidth;
  l->scratch.height = kScratchHeight;
  l->scratch.stride = kScratchWidth * 4;
  l->scratch.pixelBuffer = l->scratchPixels.data();
  l->glyphs.assign(kGlyphBufferBytes, 0);
  l->text.glyphBuffer = l->glyphs.data();
  l->text.glyphBufferSize = kGlyphBufferBytes;
  l->draw.set = &l->set;
  l->draw.text = &l->text;
  tmq_gl_InstallBuildingLabels(l);
  if (!tmq_gl_InstallMapSquares(l)) {
    delete l;
    return nullptr;
  }
  return l;
}

// Brings the set and the drawing up to date with the renderer and the GL view
// of this frame: the display's label switches, the label glyphs, the scene
// origin and metres per pixel that road names are drawn in.
void Prepare(TmqGlMapLabels* l, const TmqTileView* v) {
  TmqTileRenderer* r = l->renderer;
  TmqLabelSet& s = l->set;
  s.displayFlags = r->display.labelFlags;
  s.displayFlags4 = r->display.optionWord;
  s.horizon = r->centreRow;
  tmq_gl_FillBuildingFrames(l);
  s.labelOptions |= kLabelBuildTextures;
  // The labels' boxes are in screen rows and their quads flip y with the
  // screen's height: a tilted view starts below the sky band, and its own
  // height would draw every quad that many rows below its box.
  s.screenHeight = r->screenHeight;
  // Flat views take their road names and shields from the data's label
  // records and their roads; perspective views from the road-label cells of
  // the scene. A flat view keeps the pitch of the tilted one before it, but
  // is not tilted.
  const bool perspective = v->Kind() == kViewKindPerspective;
  s.viewTilt = perspective ? v->pitch : 0;
  s.renderKind = perspective ? kCollectFromCells : kCollectFromRecords;
  const TmqGlyphRenderFn glyphs = tmq_tile_LabelGlyphRenderer(r);
  l->text.renderGlyphs = glyphs != nullptr ? glyphs : tmq_port_RenderTextGlyphs;
  TmqGlLabelDraw& d = l->draw;
  d.gl = r->glLabelOps;
  d.windowRenderKind = static_cast<int>(r->windows[std::clamp(v->windowIndex, 0, kMapWindowCount - 1)].RenderKind());
  d.viewRotation = v->rotation;
  d.view3d = perspective ? 1 : 0;
  if (const TmqGlState* g = tmq_gl_StateOf(l->engine)) {
    tmq_gl_SceneOrigin(g, &d.glOriginX, &d.glOriginY);
    d.sizeFactorX = g->display.worldUnitsPerPixel[0];
    d.sizeFactorY = g->display.worldUnitsPerPixel[1];
    s.rowLimit = g->control.labelRowLimit;
  }
}

// Kept labels keep apart on the screen of the camera they were placed for,
// and a pan moves them all alike; at another scale or pitch, or turned
// further than a heading-up drive turns between two placements, their boxes
// meet, so they go, and the view's own are collected. The labels of a view
// then do not depend on the views before it, and a heading-up drive keeps its
// names on the screen while the map turns a few degrees.
constexpr int kKeptTurnDegrees = 10;

bool SameCamera(const TmqGlMapLabels::Camera& a, const TmqGlMapLabels::Camera& b) {
  const int turn = std::abs(a.rotation - b.rotation) % 360;
  return a.scale == b.scale && a.pitch == b.pitch && a.perspective == b.perspective &&
         std::min(turn, 360 - turn) < kKeptTurnDegrees;
}

void DropLabelsOfAnotherCamera(TmqGlMapLabels* l, const TmqTileView* v) {
  const bool perspective = v->Kind() == kViewKindPerspective;
  const TmqGlMapLabels::Camera now{v->scale, v->rotation, static_cast<int16_t>(perspective ? v->pitch : 0),
                                   perspective};
  if (SameCamera(now, l->camera)) return;
  l->camera = now;
  tmq_gl_ReleaseMapLabels(l);
}

// The labels and the main view of the engine's frame, or false. A tilted
// view lays its road names along the roads from the road-label cells, a flat
// one names them from the records: the names the other kind of view placed
// go, with their textures.
bool FrameLabels(TmqEngine* engine, TmqGlMapLabels** labels, const TmqTileView** view) {
  *labels = tmq_gl_MapLabelsOf(engine);
  if (*labels == nullptr) return false;
  *view = MainView((*labels)->renderer);
  if (*view == nullptr) return false;
  DropLabelsOfAnotherCamera(*labels, *view);
  Prepare(*labels, *view);
  TmqLabelSet& s = (*labels)->set;
  if (s.renderKind == kCollectFromCells && s.roadCount > 0)
    s.roadCount = static_cast<int16_t>(tmq_tile_label_Revalidate(&s, *view, s.road.data(), s.roadCount, true));
  if (s.renderKind == kCollectFromRecords) tmq_tile_newlabel_DropGlBlockRoadNames(&(*labels)->draw);
  return true;
}

using DrawFn = int (*)(TmqGlLabelDraw*, const TmqTileView*, TmqMapWindow*);
int Draw(TmqEngine* engine, DrawFn draw) {
  TmqGlMapLabels* l = nullptr;
  const TmqTileView* v = nullptr;
  if (!FrameLabels(engine, &l, &v) || l->draw.gl == nullptr) return 0;
  l->set.statusFlags |= kLabelStatusSettled;
  if (l->draw.gl->begin2DProjection != nullptr) l->draw.gl->begin2DProjection(l->draw.gl->gl);
  int rc = draw(&l->draw, v, &l->scratch);
  // The names a flat view's road walk placed, over the map like the POI names.
  if (rc == 0 && draw != &tmq_tile_label_DrawPoiPass && l->set.roadCount > 0)
    rc = tmq_tile_label_DrawRoadNames(&l->draw, v, &l->scratch);
  tmq_gl_Begin3DProjection(engine, 0);
  // Where the names now stand, for the symbols drawn over the picture; a
  // tilted view's road names give the screen boxes of their characters laid
  // on the ground.
  tmq_tile_label_ShownBoxes(&l->draw, v, &l->renderer->glScene.nameBoxes, &l->renderer->glScene.roadNameBoxes);
  tmq_gl_JournalBuildingLabels(l);
  // A label fading in is drawn again by the next frame.
  TmqTileContext* c = l->renderer->context;
  if (rc == 0 && c != nullptr && (l->set.statusFlags & kLabelStatusSettled) == 0)
    tmq_gl_SetFrameStep(c, kGlStepLabelsCollected);
  return rc;
}

// The built road-label cells of the scene as the label blocks the collection
// reads. Cells that one coarser data cell serves all hold its names: only the
// first of them is collected, so that each name is offered once.
void CollectRoadLabelCells(TmqGlMapLabels* l, const TmqTileView* v) {
  const TmqGlMapScene* scene = tmq_gl_MapSceneOf(l->engine);
  if (scene == nullptr) return;
  TmqGlLabelBlock blocks[kGlRoadLabelCellCount];
  int32_t read[kGlRoadLabelCellCount];
  int count = 0;
  for (const TmqGlRoadLabelCell& c : scene->roadLabels.cells) {
    if (c.State() != kGlLabelCellBuilt || c.data == nullptr || c.dataSize <= 0) continue;
    if (c.dataCellId != 0 && std::find(read, read + count, c.dataCellId) != read + count) continue;
    read[count] = c.dataCellId;
    TmqGlLabelBlock& b = blocks[count++];
    b.origin[0] = c.originX, b.origin[1] = c.originY;
    b.data = c.data;
    b.dataSize = c.dataSize;
    // Ready, built, and the entry counts of the cell.
    b.flags = kGlLabelBlockReady | (c.flags & ~kGlLabelCellWanted);
    b.roadOffsets = c.entries;
    b.shieldOffsets = c.entries + kGlRoadNameEntries;
  }
  tmq_tile_newlabel_CollectGlBlocks(&l->draw, v, blocks, count);
}

}  // namespace

TmqGlMapLabels* tmq_gl_MapLabelsOf(TmqEngine* engine) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr || scene->renderer == nullptr) return nullptr;
  if (scene->labels == nullptr) scene->labels.reset(MakeLabels(engine, scene->renderer));
  return scene->labels.get();
}

void tmq_gl_ReleaseMapLabels(TmqGlMapLabels* labels) {
  if (labels == nullptr) return;
  labels->draw.gl = labels->renderer != nullptr ? labels->renderer->glLabelOps : nullptr;
  tmq_tile_label_ReleaseAll(&labels->set);
  if (labels->renderer == nullptr) return;
  labels->renderer->glScene.nameBoxes.clear();
  labels->renderer->glScene.roadNameBoxes = 0;
}

TmqGlMapLabels::~TmqGlMapLabels() { tmq_gl_ReleaseMapSquares(this); }

int tmq_gl_MapLabelPass(TmqEngine* engine) {
  TmqGlMapLabels* l = nullptr;
  const TmqTileView* v = nullptr;
  if (!FrameLabels(engine, &l, &v)) return 0;
  tmq_tile_RunLabelPass(&l->set, v);
  return 0;
}

int tmq_gl_CollectMapLabels(TmqEngine* engine) {
  TmqGlMapLabels* l = nullptr;
  const TmqTileView* v = nullptr;
  if (!FrameLabels(engine, &l, &v)) return 0;
  if (!l->placementReady) {
    if (tmq_tile_LabelEngineInit(&l->placement, l->renderer) != 0) return kLabelNoMemory;
    l->placementReady = true;
  }
  TmqLabelEngine* e = &l->placement;
  tmq_tile_newlabel_Arrange(&l->draw, v);
  const int rc = tmq_tile_CollectLabels(&l->set, e, v);
  // Perspective views take their road names and shields from the built road-label cells.
  if (rc == 0 && l->set.renderKind == kCollectFromCells) CollectRoadLabelCells(l, v);
  // The label records of a flat view name few roads at the coarser scales: the
  // roads themselves give the names the records leave out, as the software
  // frame names them.
  if (rc == 0 && l->set.renderKind == kCollectFromRecords) {
    if (const int walk = tmq_tile_label_CollectRoadNames(&l->set, v); walk != 0) return walk;
  }
  if (rc == 0 && l->renderer->context != nullptr) tmq_gl_SetFrameStep(l->renderer->context, kGlStepLabelsCollected);
  return rc;
}

int tmq_tile_AddLabel3D(TmqEngine* engine, const TmqTileView* v, int32_t cls, int32_t x, int32_t y, int32_t height,
                        const char16_t* name) {
  TmqGlMapLabels* l = nullptr;
  const TmqTileView* frameView = nullptr;
  if (v == nullptr || name == nullptr || !FrameLabels(engine, &l, &frameView)) return kLabelNoFrame;
  const int32_t anchor[2] = {x, y};
  return tmq_tile_label_AddBuildingLabel(&l->set, v, cls, anchor, height, name);
}

int tmq_gl_DrawMapLabels(TmqEngine* engine) { return Draw(engine, &tmq_tile_label_DrawAll); }
int tmq_gl_DrawMapPoiLabels(TmqEngine* engine) { return Draw(engine, &tmq_tile_label_DrawPoiPass); }
int tmq_gl_DrawMapLineLabels(TmqEngine* engine) { return Draw(engine, &tmq_tile_label_DrawLinePass); }
