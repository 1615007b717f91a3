// The map module's state and its small operations: navi state, browse mode, view
// kind, route view flag, day/night mode, the mode-word record, heading, current
// scale, redraw requests, host callbacks and the module's seams.
#include <cstdlib>
#include <cstring>

#include "core/task_api.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"

namespace {

// The single map state, reachable from outside through GetState while attached. The variables
// below hold the installed hooks separately, because Attach and Detach reset this whole structure.
TmqHcMapState g_state{};
bool g_attached = false;
TmqHcMapFrameDrawer g_drawer = nullptr;
TmqHcMapPositionSource g_source = nullptr;
TmqHcMapNaviStateSink g_naviSink = nullptr;
TmqHcMapNeighbours g_neighbours{};
TmqHcMapSymbolSet g_symbols{};  // kept across a new map state, as the neighbours
TmqTrafficDrawHooks g_trafficDraw{};

// The mask is given unshifted, so a two-bit field at bit 4 is read with shift 4 and mask 3.
uint32_t Field(uint32_t word, int shift, uint32_t mask) { return (word >> shift) & mask; }
// Replaces one field and leaves the other bits alone: Put(0xFF, 4, 3, 1) clears bits 4-5 to 0xCF
// and returns 0xDF. A value too large for the field loses its upper bits, so 5 in a two-bit field
// is stored as 1.
uint32_t Put(uint32_t word, int shift, uint32_t mask, uint32_t value) {
  return (word & ~(mask << shift)) | ((value & mask) << shift);
}

}  // namespace

// Null before Attach and after Detach; the operations below turn that into kMapNotReady, or into 0
// where they return a plain value.
TmqHcMapState* tmq_hc_map_GetState() { return g_attached ? &g_state : nullptr; }

// Starts a fresh state for a core and a renderer, either of which may be null. The releases come
// first, because the reset that follows overwrites the only pointers to those lists. On the first
// call the state is all zero, and free accepts the null pointer.
void tmq_hc_map_Attach(TmqCore* core, TmqTileRenderer* renderer, uint32_t createFlags) {
  std::free(g_state.shownClasses);
  tmq_hc_map_FreeOwnedLists(&g_state);
  tmq_hc_map_ReleaseJunctionPicture(&g_state);
  tmq_hc_map_ClearPoiCategories();
  tmq_hc_map_FreeAreaPolygons(&g_state);
  g_state = TmqHcMapState{};
  g_state.core = core;
  g_state.renderer = renderer;
  g_state.display = renderer ? &renderer->display : nullptr;
  g_state.createFlags = createFlags;
  g_state.displayScale = 1.0f;
  // Hooks installed before the map existed take effect here, so the setters below may be called
  // before or after Attach.
  g_state.frameDrawer = g_drawer;
  g_state.positionSource = g_source;
  g_state.neighbours = g_neighbours;
  g_state.symbols = g_symbols;
  g_state.trafficDraw = g_trafficDraw;
  // Without a core the host callbacks stay null, and HostSlot then answers null for each slot.
  if (core) std::memcpy(g_state.host, core->mapApi.hostParams, sizeof(g_state.host));  // host record
  g_attached = true;
}

// Gives back what the state owns while its core and renderer pointers are still set, so both must
// outlive this call. The reset comes last; a second call returns at once.
void tmq_hc_map_Detach() {
  if (!g_attached) return;
  tmq_hc_map_ReleaseFrameBackup(&g_state);
  tmq_hc_map_ReleaseJunctionPicture(&g_state);
  if (g_state.updateEvent && g_state.core && g_state.core->portApi.closeEvent)
    g_state.core->portApi.closeEvent(g_state.updateEvent);
  // The work area is freed only when kCtlFillArea is set; otherwise it is left with the renderer.
  // The pointer is saved and the renderer told to drop the area before the free, so that it never
  // holds freed memory.
  if (g_state.renderer && (g_state.control & kCtlFillArea) && g_state.renderer->fillWorkArea) {
    void* area = g_state.renderer->fillWorkArea;
    tmq_tile_SetFillWorkArea(g_state.renderer, nullptr, 0);
    std::free(area);
  }
  std::free(g_state.shownClasses);
  tmq_hc_map_FreeOwnedLists(&g_state);
  tmq_hc_map_FreeAreaPolygons(&g_state);
  tmq_hc_map_RemoveRoadAhead(g_state.renderer);
  // The file-level hooks are untouched and go into the next state that Attach builds.
  g_state = TmqHcMapState{};
  g_attached = false;
}

// Like the other hook setters, it writes two copies: the file-level one for later attaches and the
// one in the state for the map running now.
void tmq_hc_map_SetFrameDrawer(TmqHcMapFrameDrawer drawer) {
  g_drawer = drawer;
  g_state.frameDrawer = drawer;
}
void tmq_hc_map_SetPositionSource(TmqHcMapPositionSource source) {
  g_source = source;
  g_state.positionSource = source;
}
// This hook has no copy in the state; StartModule fetches it through the getter below.
void tmq_hc_map_SetNaviStateSink(TmqHcMapNaviStateSink sink) { g_naviSink = sink; }
TmqHcMapNaviStateSink tmq_hc_map_NaviStateSink() { return g_naviSink; }
void tmq_hc_map_SetSymbolSet(const TmqHcMapSymbolSet* symbols) {
  g_symbols = symbols ? *symbols : TmqHcMapSymbolSet{};
  g_state.symbols = g_symbols;
}
// Replaces the whole set, and null empties it. Hooks installed one by one through the setters
// below are lost unless the new set carries them, so those setters belong after this call.
void tmq_hc_map_SetNeighbours(const TmqHcMapNeighbours* n) {
  g_neighbours = n ? *n : TmqHcMapNeighbours{};
  g_state.neighbours = g_neighbours;
}

void tmq_hc_map_SetTrafficDrawHooks(const TmqTrafficDrawHooks* hooks) {
  g_trafficDraw = hooks ? *hooks : TmqTrafficDrawHooks{};
  g_state.trafficDraw = g_trafficDraw;
}

// Changes one member in both copies and leaves the other neighbours as they are; the three setters
// after it work the same way.
void tmq_hc_map_SetMatchedLinkSource(int (*source)(int32_t*, int32_t*, int*)) {
  g_neighbours.matchedLink = source;
  g_state.neighbours.matchedLink = source;
}

void tmq_hc_map_SetRouteModuleDrawing(void (*drawHeldRoutes)(int, void*),
                                      int32_t (*drawRouteInWindow)(uint8_t*, int32_t, int32_t, int32_t, int32_t,
                                                                   int32_t)) {
  g_neighbours.drawHeldRoutes = drawHeldRoutes;
  g_neighbours.drawRouteInWindow = drawRouteInWindow;
  g_state.neighbours.drawHeldRoutes = drawHeldRoutes;
  g_state.neighbours.drawRouteInWindow = drawRouteInWindow;
}

void tmq_hc_map_SetRoadNoticeDrawing(void (*draw)(int, const int32_t*, const int32_t*)) {
  g_neighbours.drawRoadNotices = draw;
  g_state.neighbours.drawRoadNotices = draw;
}

void tmq_hc_map_SetClosureDrawing(void (*draw)(int)) {
  g_neighbours.drawClosures = draw;
  g_state.neighbours.drawClosures = draw;
}

// Brackets the route-following call with holdVoice(1) and holdVoice(0) so that the hold is lifted
// again afterwards. Without a routeFollow hook nothing happens, and the voice hook is not called
// either.
void tmq_hc_map_RunRouteFollowing(TmqHcMapState* s, int a, int b) {
  if (!s || !s->neighbours.routeFollow) return;
  if (s->neighbours.holdVoice) s->neighbours.holdVoice(1);
  s->neighbours.routeFollow(a, b);
  if (s->neighbours.holdVoice) s->neighbours.holdVoice(0);
}

int tmq_hc_map_GetRedrawStage(const TmqHcMapState* s) { return static_cast<int>(Field(s->redraw, kRedrawStageShift, 3)); }
void tmq_hc_map_SetRedrawStage(TmqHcMapState* s, int stage) {
  s->redraw = Put(s->redraw, kRedrawStageShift, 3, static_cast<uint32_t>(stage));
}
int32_t tmq_hc_map_GetRotation(const TmqHcMapState* s) {
  return static_cast<int32_t>(Field(s->redraw, kRedrawRotationShift, 0x1FF));
}
// Any angle is brought into 0 to 359 before it is stored, which fits the nine bits: -90 becomes
// -90 + 360 = 270, and 720 becomes 0. The double remainder is needed because % keeps the sign of a
// negative operand.
void tmq_hc_map_SetRotationBits(TmqHcMapState* s, int32_t rotation) {
  s->redraw = Put(s->redraw, kRedrawRotationShift, 0x1FF, static_cast<uint32_t>(((rotation % 360) + 360) % 360));
}
// Slot numbers count through the whole interface while the host array starts at kMapSlotHostFirst,
// hence the subtraction. Both range ends are valid; callers must test for null, as a slot in range
// may be empty too.
TmqProc tmq_hc_map_HostSlot(const TmqHcMapState* s, int slot) {
  if (!s || slot < kMapSlotHostFirst || slot > kMapSlotHostLast) return nullptr;
  return s->host[slot - kMapSlotHostFirst];
}

// The state is kept twice, in the low two bits of mode1 and in the position record. The copies
// agree only for 0 to 3, since the first is masked to two bits and the second to a byte.
int tmq_hc_map_SetNaviState(int state) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->mode1 = Put(s->mode1, 0, 3, static_cast<uint32_t>(state));
  s->position.naviState = static_cast<uint8_t>(state);
  return kMapOk;
}
int tmq_hc_map_GetNaviState() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? static_cast<int>(s->mode1 & 3u) : 0;
}

// Switches between following the vehicle (0) and browsing (1). Mode 3 also stores 1 but leaves the
// browse centre where it is. While the navigation state is 2 the call is refused with
// kMapSimulation, though the browse-moved mark has been cleared by then.
int tmq_hc_map_SetBrowseMode(int mode) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->control &= ~kCtlBrowseMoved;
  if ((s->mode1 & 3u) == 2) return kMapSimulation;
  const uint32_t current = Field(s->mode1, kMode1BrowseShift, 3);
  if (mode == 3) {
    s->mode1 = Put(s->mode1, kMode1BrowseShift, 3, 1);
    return kMapOk;
  }
  if (mode != 0 && mode != 1) return kMapBadArgument;
  // Browsing starts from the vehicle's position. If the map is already being browsed the centre is
  // kept, so repeating mode 1 does not jump back to the vehicle.
  if (current == 0 && mode == 1) {
    s->browseX = s->position.x;
    s->browseY = s->position.y;
  }
  // Mode 1 is done after this store. Mode 0 while already 0 stores the same value and still goes
  // on to the resets below; mode 0 coming from browsing takes the other branch.
  if (static_cast<uint32_t>(mode) == current || mode == 1) {
    s->mode1 = Put(s->mode1, kMode1BrowseShift, 3, static_cast<uint32_t>(mode));
    if (mode == 1) return kMapOk;
  } else {
    // The field is cleared before route following runs, so a callback that asks for the browse
    // mode already sees 0.
    s->mode1 = Put(s->mode1, kMode1BrowseShift, 3, 0);
    tmq_hc_map_RunRouteFollowing(s, 2, 0);
  }
  s->redraw = Put(s->redraw, kRedrawGestureShift, 3, 0);
  tmq_hc_ResetModules(128, 0);
  return kMapOk;
}
int tmq_hc_map_GetBrowseMode() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? static_cast<int>(Field(s->mode1, kMode1BrowseShift, 3)) : 0;
}

// The kind decides which scale table and which level field apply, so the current scale has to be
// looked up again.
int tmq_hc_map_SetViewKind(int kind) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->mode1 = Put(s->mode1, kMode1ViewKindShift, 3, static_cast<uint32_t>(kind));
  tmq_hc_map_RefreshCurrentScale();
  return kMapOk;
}
int tmq_hc_map_GetViewKind() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? static_cast<int>(Field(s->mode1, kMode1ViewKindShift, 3)) : 0;
}

namespace {
// Without a route module the mode counts as 0, which makes the route view flag below unavailable.
int RouteMode(const TmqHcMapState* s) { return s->neighbours.routeMode ? s->neighbours.routeMode() : 0; }
}  // namespace

// Refused with -1 while browsing or when the route mode is 0. Only the lowest bit of the argument
// counts, so 2 switches the flag off.
int tmq_hc_map_SetRouteViewFlag(int on) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (Field(s->mode1, kMode1BrowseShift, 3) != 0 || RouteMode(s) == 0) return -1;
  s->mode2 = (s->mode2 & ~kMode2RouteView) | ((on & 1) ? kMode2RouteView : 0);
  tmq_hc_map_RunRouteFollowing(s, 2, 0);
  return kMapOk;
}
// Answers 0 under the same conditions in which the setter refuses, even if the bit is set. The bit
// itself is not cleared, so it shows again once browsing ends.
int tmq_hc_map_GetRouteViewFlag() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || Field(s->mode1, kMode1BrowseShift, 3) != 0 || RouteMode(s) == 0) return 0;
  return (s->mode2 & kMode2RouteView) ? 1 : 0;
}

int tmq_hc_map_SetDayNightMode(int mode) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->mode1 = Put(s->mode1, kMode1DayNightShift, 3, static_cast<uint32_t>(mode));
  tmq_hc_map_ApplyDayNight(s, 0);
  return kMapOk;
}
int tmq_hc_map_GetDayNightMode() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? static_cast<int>(Field(s->mode1, kMode1DayNightShift, 3)) : 0;
}

int tmq_hc_map_GetModeWords(TmqHcMapModeWords* r) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!r) return kMapBadArgument;
  *r = TmqHcMapModeWords{s->mode1, s->mode2, s->reserved, s->browseX, s->browseY};
  return kMapOk;
}

// Takes a mode record over field by field, through the setters where a change has consequences
// beyond the word itself. The order matters: day and night times before the day/night mode, levels
// before the view kind, and the view kind before the heading.
int tmq_hc_map_SetModeWords(const TmqHcMapModeWords* r) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!r) return kMapBadArgument;
  const TmqHcMapModeWords in = *r;  // the record may be the module's own words
  // Only the top four bits are taken here. Bit 0, the levels and the heading follow in their own
  // steps, so that the old heading is still there to compare with.
  s->mode2 = (s->mode2 & 0x0FFFFFFFu) | (in.mode2 & 0xF0000000u);
  tmq_hc_map_SetNaviState(static_cast<int>(in.mode1 & 3u));
  const uint32_t times = 0x3FFFFF00u;  // bits 8-29: day and night start times
  s->mode1 = (s->mode1 & ~times) | (in.mode1 & times);
  // Applies the style at once, with the record's start times already in mode1.
  tmq_hc_map_SetDayNightMode(static_cast<int>(Field(in.mode1, kMode1DayNightShift, 3)));
  s->mode2 = (s->mode2 & ~1u) | (in.mode2 & 1u);
  s->mode1 = (s->mode1 & 0x3FFFFFFFu) | (in.mode1 & 0xC0000000u);
  if (s->display) {
    uint32_t& w0 = s->display->labelFlags;
    w0 = (w0 & ~3u) | (in.mode2 & 1u);
    w0 = (w0 & ~0x70u) | ((in.mode1 >> kMode1StyleShift) << 4);
  }
  // SetViewKind below refreshes the current scale from the level of the chosen kind, so the levels
  // are handed over first.
  tmq_hc_map_SetLevels(static_cast<int>(Field(in.mode2, kMode2Level2dShift, 31)),
                       static_cast<int>(Field(in.mode2, kMode2Level3dShift, 31)));
  tmq_hc_map_SetViewKind(static_cast<int>(Field(in.mode1, kMode1ViewKindShift, 3)));
  s->browseX = in.browseX;
  s->browseY = in.browseY;
  s->control &= ~kCtlBrowseMoved;
  // An unchanged heading is skipped, because SetHeading would also overwrite the position's
  // heading and the stored rotation. It reads the view kind, which is therefore already the new
  // one.
  const uint32_t heading = Field(in.mode2, kMode2HeadingShift, 0x1FF);
  if (heading != Field(s->mode2, kMode2HeadingShift, 0x1FF)) tmq_hc_map_SetHeading(static_cast<int32_t>(heading), 0);
  tmq_hc_map_RequestRedraw(1, 1, 1);
  return kMapOk;
}

int tmq_hc_map_GetGuideViewFlag() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s && (s->flags & kFlagGuideView) ? 1 : 0;
}

// Stores the heading in full in the position and in nine bits in mode2, then derives the map
// rotation. With flag 0, view kinds 0 and 3 get rotation 0. Otherwise it is 450 minus the heading,
// within a full turn: heading 0 gives 90, heading 90 gives 0 and heading 270 gives 180.
int tmq_hc_map_SetHeading(int32_t heading, int flag) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->position.heading = heading;
  s->mode2 = Put(s->mode2, kMode2HeadingShift, 0x1FF, static_cast<uint32_t>(heading));
  const uint32_t kind = Field(s->mode1, kMode1ViewKindShift, 3);
  if (flag == 0 && (kind == 0 || kind == 3))
    tmq_hc_map_SetRotationBits(s, 0);
  else
    tmq_hc_map_SetRotationBits(s, std::abs(450 - heading) % 360);
  return kMapOk;
}

// Looks the scale up from the view kind and its level. With the default tables and level 3, kind 2
// gives 2700 and kind 0 gives 20000. If no table is there or the level lies past its end, the
// previous scale stays.
void tmq_hc_map_RefreshCurrentScale() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return;
  const TmqTileRenderer* r = s->renderer;
  const uint32_t kind = Field(s->mode1, kMode1ViewKindShift, 3);
  const int32_t* table = nullptr;
  int count = 0;
  int index = 0;
  if ((kind == 2 || kind == 3) && r->scaleSteps3d) {
    // With this mode bit set the steps come from the 2D table, but the index is still the 3D
    // level.
    if (r->renderMode & (1u << 18)) {
      table = r->scaleSteps2d;
      count = r->scaleSteps2dCount;
    } else {
      table = r->scaleSteps3d;
      count = r->scaleSteps3dCount;
    }
    index = static_cast<int>(Field(s->mode2, kMode2Level3dShift, 31));
  } else {
    table = r->scaleSteps2d;
    count = r->scaleSteps2dCount;
    index = static_cast<int>(Field(s->mode2, kMode2Level2dShift, 31));
  }
  // The index comes from a five-bit field and cannot be negative, so the upper bound is the only
  // test needed.
  if (!table || index >= count) return;
  s->currentScale = table[index];
}

// Writes both settings each time: a force of 0 sets the stage to 0 and so withdraws a pending
// request, and an even release value clears kRedrawThirdView. SetRedrawBits can change one without
// the other.
int tmq_hc_map_RequestRedraw(int kind, int force, int release) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->redraw = Put(s->redraw, kRedrawStageShift, 3, force ? 1u : 0u);
  s->redraw = (s->redraw & ~kRedrawThirdView) | ((release & 1) ? kRedrawThirdView : 0);
  (void)kind;  // kind 0 also refreshes GL objects; there is no GL renderer here
  return kMapOk;
}
int tmq_hc_map_RequestRedrawAll(int force, int release) { return tmq_hc_map_RequestRedraw(0, force, release); }
// The mask is only tested for being nonzero; its single bits make no difference. A detached map or
// one without a renderer skips that step.
int tmq_hc_map_RequestRedrawEx(int force, int release, uint32_t mask) {
  int r = tmq_hc_map_RequestRedraw(1, force, release);
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (s && s->renderer && mask) s->renderer->redraw = 1;
  return r;
}

// An argument of -1 leaves its setting alone. Any other nonzero stage is stored as 1.
int tmq_hc_map_SetRedrawBits(int stage, int flag) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (stage != -1) s->redraw = Put(s->redraw, kRedrawStageShift, 3, stage ? 1u : 0u);
  if (flag != -1) s->redraw = (s->redraw & ~kRedrawThirdView) | ((flag & 1) ? kRedrawThirdView : 0);
  return kMapOk;
}

int tmq_hc_map_SetRedrawFlag31(int value) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->redraw = (s->redraw & ~kRedrawQuality) | ((value & 1) ? kRedrawQuality : 0);
  return kMapOk;
}
int tmq_hc_map_SetGlDepthMode(int value) { return tmq_hc_map_SetRedrawFlag31(value); }

// Asks the stored state first and compares the view last. Only stage 1 counts as a request, not 2
// or 3, and the linked window is asked for its render kind only when its number is above 0.
int tmq_hc_map_NeedsRedraw() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return 0;
  if (tmq_hc_map_GetRedrawStage(s) == 1) return 1;
  if (s->renderer && s->renderer->linkedWindow > 0 &&
      tmq_tile_GetWindowRenderKind(s->renderer, s->renderer->linkedWindow) > 0)
    return 1;
  if (tmq_hc_map_ViewParamsChanged(s)) return 1;
  return tmq_hc_map_ViewChanged(s);
}

// Copies a complete host record, so the caller's array must be as long as the state's. A null
// record changes nothing and just asks whether the first callback is set. When the core marks its
// host parameters as fixed, a new record is ignored and the answer describes the old one.
int tmq_hc_map_SetHostParams(const TmqProc* record) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  tmq_hc_Lock(s->core);
  const bool fixed = s->core && (s->core->flags & TMQ_CORE_HOST_PARAMS_FIXED);
  if (record && !fixed) std::memcpy(s->host, record, sizeof(s->host));
  // Read under the lock, so the answer belongs to the record just stored and not to one that
  // another thread sets afterwards.
  const bool empty = s->host[0] == nullptr;
  tmq_hc_Unlock(s->core);
  return empty ? kMapNoHostCallbacks : kMapOk;
}

// The caller's array must have room for the whole host record; the lock keeps the copy from mixing
// two records.
int tmq_hc_map_GetHostParams(TmqProc* record) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!record) return kMapBadArgument;
  tmq_hc_Lock(s->core);
  std::memcpy(record, s->host, sizeof(s->host));
  tmq_hc_Unlock(s->core);
  return kMapOk;
}
