// The map module's interface table TmqHcMapApi (registry id 0). Flag 1 installs
// the direct operations in slots 0-74 and 101-123 and leaves the host callbacks
// (75-100) alone; flag 0 puts core-lock wrappers on the locked slots, and the
// wrappers of the slots that move or scale the view post a map update after they
// release the lock.
#include <cstring>

#include "core/core_block.h"
#include "core/task_api.h"
#include "dal/aux_db.h"
#include "tile/module/map_module.h"
#include "tile/module/map_slots.h"
#include "tile/render/coord_utils.h"
#include "tile/render/render.h"

namespace {

// An operation under the core lock, followed by a map-update request.
template <auto Fn>
struct LockedThenUpdate;
// Takes the function's type apart into result and arguments, so that call has the same signature
// as Fn and can stand in the same slot. Fn has to return a value; a void operation does not
// compile here.
template <typename R, typename... A, R (*Fn)(A...)>
struct LockedThenUpdate<Fn> {
  static R call(A... args) {
    TmqCore* core = tmq_hc_GetCore();
    tmq_hc_Lock(core);
    // The result is held in a local so that the lock can be released and the update posted before
    // it is returned.
    R r = Fn(args...);
    tmq_hc_Unlock(core);
    // Posted whatever Fn answered, so a call that failed also leads to an update request.
    tmq_hc_PostTask(TMQ_TASK_MAP_UPDATE, 0, 0);
    return r;
  }
};

// Gives null while there is no module state or no renderer. Most of the small wrappers below hand
// that null straight on to the tile function.
TmqTileRenderer* Renderer() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? s->renderer : nullptr;
}

}  // namespace

// The picture reader takes the set of that size; the module keeps the size
// only when the reader found one (or an online data service supplies the
// pictures), else -1 and -1 switch the junction pictures off. Route following
// learns the kept size: it decodes its pictures at it.
int tmq_hc_map_SetJunctionPictureSize(int width, int height) {
  // Returns the reader's own result, not whether the size was kept. If the reader fails for 400 by
  // 200 while the online flag is set, 400 and 200 are kept and the caller still gets the reader's
  // error.
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  const int result = tmq_dal_init_picture_reader(width, height);
  const bool online = s->core && (s->core->flags & TMQ_CORE_ONLINE);
  const bool keep = result == 0 || online;
  // The sizes are stored in 16 bits, so a width or height above 32767 does not survive the cast.
  // The guide view tests both for being above 0, which is how -1 keeps the pictures from being
  // drawn.
  s->junctionPictureWidth = static_cast<int16_t>(keep ? width : -1);
  s->junctionPictureHeight = static_cast<int16_t>(keep ? height : -1);
  if (s->neighbours.junctionPictureSize)
    s->neighbours.junctionPictureSize(s->junctionPictureWidth, s->junctionPictureHeight);
  // Pixels kept from an earlier decode were scaled for the earlier setting, so they are freed,
  // also when the new size equals the old one.
  tmq_hc_map_ReleaseJunctionPicture(s);
  return result;
}

namespace {

int has_overlay_items() { return 0; }
int suspend_draw() { return tmq_tile_SuspendDraw(Renderer()); }
int resume_draw() { return tmq_tile_ResumeDraw(Renderer()); }
int set_center_row(int32_t row) { return tmq_tile_SetCenterRow(Renderer(), row); }
int check_surface_id(int32_t id) { return tmq_tile_CheckSurfaceId(Renderer(), id); }
// Checks the renderer itself, since it reads the main window's number from it before the call.
int units_per_pixel(int32_t* x, int32_t* y) {
  TmqTileRenderer* r = Renderer();
  return r ? tmq_tile_GetUnitsPerPixel(r, r->mainWindow, x, y) : kMapNotReady;
}
int calc_camera_pitch(const TmqWindowRect* rect) { return tmq_tile_CalcCameraPitch(Renderer(), rect); }
// Filler for slots without an operation; it makes a call to such a slot return -1 instead of
// jumping through an unset pointer.
int not_available() { return -1; }
int map_to_screen(const TmqHcMapViewRecord* v, const int32_t* p, int16_t* o) { return tmq_hc_map_MapToScreen(v, p, o); }
int screen_to_map(const TmqHcMapViewRecord* v, const int16_t* p, int32_t* o) { return tmq_hc_map_ScreenToMap(v, p, o); }

// Flag 1 stores the bare function, any other flag the wrapper that takes the core lock. Fn is a
// template argument, so each operation gets its own wrapper and no lookup is needed at call time.
// A slot number outside the module's two ranges is ignored.
template <auto Fn>
void Put(TmqHcMapApi* t, int slot, int flag) {
  TmqProc* p = tmq_hc_map_ApiSlot(t, slot);
  if (!p) return;
  *p = flag == 1 ? tmq_AsProc(Fn) : tmq_AsProc(&TmqLocked<Fn>::call);
}
// The update request belongs to the wrapper alone: through a table filled with flag 1 the same
// operation runs without the lock and posts nothing.
template <auto Fn>
void PutPosting(TmqHcMapApi* t, int slot, int flag) {
  TmqProc* p = tmq_hc_map_ApiSlot(t, slot);
  if (!p) return;
  *p = flag == 1 ? tmq_AsProc(Fn) : tmq_AsProc(&LockedThenUpdate<Fn>::call);
}
// Does nothing unless the flag is 1, so a pass with flag 0 over a filled table leaves the direct
// function in place. Operations installed this way get no core lock from the table in either pass.
template <auto Fn>
void PutDirect(TmqHcMapApi* t, int slot, int flag) {
  if (flag != 1) return;
  if (TmqProc* p = tmq_hc_map_ApiSlot(t, slot)) *p = tmq_AsProc(Fn);
}

}  // namespace

// The module's slots lie in two arrays with the host callbacks between them. Slot 74 is slot[74],
// while 101 is slotHigh[0] and 123 is slotHigh[22]. For 75 to 100, negative numbers and numbers
// past the end the answer is null, which keeps the installers off the host's callbacks.
TmqProc* tmq_hc_map_ApiSlot(TmqHcMapApi* t, int slot) {
  if (!t) return nullptr;
  if (slot >= 0 && slot < kMapSlotHostFirst) return &t->slot[slot];
  if (slot >= kMapSlotSetHostParams && slot < kMapSlotCount) return &t->slotHigh[slot - kMapSlotSetHostParams];
  return nullptr;
}

// A table meant for locked use needs the pass with flag 1 first and then the one with flag 0. The
// second pass alone would leave the direct slots and the slots without an operation as they were.
void tmq_hc_map_InstallApi(TmqHcMapApi* t, int flag) {
  if (!t) return;
  // The filling has to come before the entries below, because it overwrites all of the module's
  // slots. With flag 0 it is left out, since it would wipe the direct entries that pass does not
  // write again.
  if (flag == 1) {
    // Slots of operations this module does not carry answer -1.
    for (int i = 0; i < kMapSlotHostFirst; ++i) t->slot[i] = tmq_AsProc(not_available);
    for (auto& p : t->slotHigh) p = tmq_AsProc(not_available);
  }
  PutDirect<tmq_hc_map_GetMapState>(t, 0, flag);
  PutDirect<tmq_hc_map_SetMapState>(t, 1, flag);
  Put<tmq_hc_map_GetModeWords>(t, 2, flag);
  Put<tmq_hc_map_SetModeWords>(t, 3, flag);
  Put<tmq_hc_map_GetDisplayParams>(t, 4, flag);
  Put<tmq_hc_map_SetDisplayParams>(t, 5, flag);
  Put<tmq_hc_map_SetJunctionPictureSize>(t, 6, flag);
  Put<tmq_hc_map_LoadStyleFiles>(t, 7, flag);
  Put<tmq_hc_map_ReloadRenderResources>(t, 8, flag);
  Put<tmq_hc_map_SetNaviState>(t, 9, flag);
  Put<tmq_hc_map_GetNaviState>(t, 10, flag);
  Put<tmq_hc_map_SetBrowseMode>(t, 11, flag);
  Put<tmq_hc_map_GetBrowseMode>(t, 12, flag);
  Put<tmq_hc_map_SetViewKind>(t, 13, flag);
  Put<tmq_hc_map_GetViewKind>(t, 14, flag);
  Put<tmq_hc_map_SetRouteViewFlag>(t, 15, flag);
  Put<tmq_hc_map_GetRouteViewFlag>(t, 16, flag);
  PutDirect<has_overlay_items>(t, 17, flag);
  Put<tmq_hc_map_GetBrowseRoadResult>(t, 18, flag);
  Put<tmq_hc_map_NeedsRedraw>(t, 19, flag);
  Put<tmq_hc_map_SetDayNightMode>(t, 20, flag);
  Put<tmq_hc_map_GetDayNightMode>(t, 21, flag);
  Put<tmq_hc_map_RefreshDayNight>(t, 22, flag);
  PutDirect<tmq_hc_map_QueryPointInfo>(t, 23, flag);
  PutDirect<tmq_hc_map_GetCenterDistance>(t, 24, flag);
  // The slot number decides the place in the table, not the order of these lines, so 26 may come
  // before 25.
  PutDirect<tmq_hc_map_GetPlacePointScreenPos>(t, 26, flag);
  PutDirect<tmq_hc_map_GetVehicleScreenPos>(t, 25, flag);
  Put<tmq_hc_map_UpdateRotation>(t, 27, flag);
  Put<tmq_hc_map_AnnounceAutoLevel>(t, 28, flag);
  // Stepping the scale posts an update in the locked table, while setting a level through slot 31
  // does not; a caller of that one has to ask for the update separately.
  PutPosting<tmq_hc_map_PrevScaleLevel>(t, 29, flag);
  PutPosting<tmq_hc_map_NextScaleLevel>(t, 30, flag);
  Put<tmq_hc_map_SetScaleLevel>(t, 31, flag);
  Put<tmq_hc_map_GetScaleLevel>(t, 32, flag);
  Put<tmq_hc_map_GetMaxScaleLevel>(t, 33, flag);
  Put<tmq_hc_map_SetScale>(t, 34, flag);
  Put<tmq_hc_map_GetScale>(t, 35, flag);
  Put<tmq_hc_map_SetScaleNearest>(t, 36, flag);
  Put<tmq_hc_map_SetScaleFloor>(t, 37, flag);
  Put<tmq_hc_map_SetScaleLevelOfScale>(t, 38, flag);
  Put<tmq_hc_map_GetFitScaleLevel>(t, 39, flag);
  Put<tmq_hc_map_FitScaleLevel>(t, 40, flag);
  Put<tmq_hc_map_GetScaleTables>(t, 41, flag);
  Put<tmq_hc_map_RebuildPoiCategoryList>(t, 42, flag);
  Put<tmq_hc_map_GetPoiCategory>(t, 43, flag);
  Put<tmq_hc_map_SetPoiCategoryState>(t, 44, flag);
  Put<tmq_hc_map_ListShownPoiCategories>(t, 45, flag);
  Put<tmq_hc_map_SetShownPoiClasses>(t, 46, flag);
  // Slots 47 and 48 share one conversion, and so do 49 and 50 in the other direction; a change to
  // either function shows in both of its slots.
  Put<map_to_screen>(t, 47, flag);
  Put<map_to_screen>(t, 48, flag);
  Put<screen_to_map>(t, 49, flag);
  Put<screen_to_map>(t, 50, flag);
  Put<tmq_hc_map_MapToScreenPoints>(t, 51, flag);
  Put<tmq_hc_map_GetLabelBandAt>(t, 52, flag);
  PutDirect<tmq_tile_ToCodeOrigin>(t, 53, flag);
  PutDirect<tmq_tile_FromCodeOrigin>(t, 54, flag);
  // Setting the centre only takes the lock, unlike centring on a screen point or dragging in slots
  // 62 and 63, which also post an update.
  Put<tmq_hc_map_SetCenter>(t, 55, flag);
  PutDirect<tmq_hc_map_SetCenterByCode>(t, 56, flag);
  Put<tmq_hc_map_GetCenter>(t, 57, flag);
  PutDirect<tmq_hc_map_GetCenterCode>(t, 58, flag);
  Put<tmq_hc_map_GetViewRect>(t, 59, flag);
  Put<tmq_hc_map_GetCenterScreenPos>(t, 60, flag);
  PutDirect<tmq_hc_map_GetViewRecord>(t, 61, flag);
  PutPosting<tmq_hc_map_CenterOnScreenPoint>(t, 62, flag);
  PutPosting<tmq_hc_map_DragMap>(t, 63, flag);
  Put<tmq_hc_map_AnimateAlongPoints>(t, 64, flag);
  // The update has a locked form of its own, so this slot is written by hand; Put would install
  // the generic lock wrapper around UpdateNow instead.
  if (TmqProc* p = tmq_hc_map_ApiSlot(t, 65))
    *p = flag == 1 ? tmq_AsProc(tmq_hc_map_UpdateNow) : tmq_AsProc(tmq_hc_map_UpdateLocked);
  PutPosting<tmq_hc_map_ShowRouteOverview>(t, 66, flag);
  PutPosting<tmq_hc_map_SetRotation>(t, 67, flag);
  Put<tmq_hc_map_DrawToBuffer>(t, 68, flag);
  Put<tmq_hc_map_RequestRedrawAll>(t, 69, flag);
  Put<tmq_hc_map_FindDistrictsInRect>(t, 70, flag);
  Put<tmq_hc_map_ListTileKeysInRect>(t, 71, flag);
  Put<tmq_hc_map_ProjectPolyline>(t, 72, flag);
  // Suspending and resuming are both direct, so neither waits for the core lock in the locked
  // table.
  PutDirect<suspend_draw>(t, 73, flag);
  PutDirect<resume_draw>(t, 74, flag);
  PutDirect<tmq_hc_map_SetHostParams>(t, 101, flag);
  PutDirect<tmq_hc_map_GetHostParams>(t, 102, flag);
  Put<tmq_hc_map_SetGlViewScale>(t, kMapSlotGlViewScale, flag);
  Put<tmq_hc_map_GetRenderParam>(t, 104, flag);
  Put<tmq_hc_map_WindowPointToScreen>(t, 105, flag);
  Put<tmq_hc_map_WindowScreenToMap>(t, 106, flag);
  Put<tmq_hc_map_RenderWindow>(t, 107, flag);
  Put<tmq_hc_map_SetRedrawFlag31>(t, 108, flag);
  PutDirect<tmq_hc_map_DrawRouteInWindow>(t, 109, flag);
  PutDirect<tmq_hc_map_SetGlDepthMode>(t, 110, flag);
  PutDirect<tmq_hc_map_HitTestLabels>(t, 111, flag);
  PutDirect<tmq_hc_map_RequestRedrawEx>(t, 112, flag);
  PutDirect<units_per_pixel>(t, 113, flag);
  PutDirect<tmq_hc_map_WindowMapToScreen>(t, 114, flag);
  PutDirect<calc_camera_pitch>(t, 115, flag);
  PutDirect<set_center_row>(t, 116, flag);
  PutDirect<tmq_hc_map_SetFeatureScales>(t, 117, flag);
  PutDirect<check_surface_id>(t, 118, flag);
  PutDirect<tmq_hc_map_SetRenderOption>(t, 119, flag);
  PutDirect<tmq_hc_map_GetRenderOption>(t, 120, flag);
  PutDirect<tmq_hc_map_HitTestPoiIcons>(t, 121, flag);
  PutDirect<tmq_hc_map_GlScaleToCamera>(t, 122, flag);
  PutDirect<tmq_hc_map_RenderWindowAt>(t, 123, flag);
}
