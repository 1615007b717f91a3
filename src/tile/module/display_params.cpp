// Display parameters (slots 4 and 5), feature scales (slot 117) and render options
// (slots 119 and 120). The setters compare what they receive with what is in force
// and ask for a full redraw only on a change; lists are compared by their CRC-32.
// Every list, and the value of render option 3, is copied: the caller's records
// need not outlive the call.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/core_block.h"
#include "tile/draw/label_pass.h"
#include "tile/label/label_engine.h"
#include "tile/module/map_module.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/frame_context.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/window_view.h"

struct TmqHcMapOwnedLists {
  std::vector<int32_t> list[6];  // lists 1-5 (list 5 two words an entry), index 0 unused
  uint32_t digest = 0;           // of the lists in force
  uint32_t scalesDigest = 0;     // of the 2-D and 3-D scale tables
  uint32_t styleBytes = 0;       // display word 19
  uint32_t userTag = 0;
  int32_t labelOption8 = 0;
  float displayValue1 = 0, displayValue2 = 0;
  std::vector<TmqHcMapFeatureScale> featureScales;
  uint32_t featureDigest = 0;
  uint32_t renderOptionWord = 0;
  int32_t renderOptionValue = 0;
  bool hasRenderOptionValue = false;
  std::vector<int32_t> districts;  // the district filter list of the map-state record
  uint32_t districtDigest = 0;
  bool labelOption7 = false;  // the label mode of the map-state record is 2
};

namespace {

constexpr int kZoomParam8 = 8;
constexpr int kZoomParam1 = 1;
constexpr uint32_t kViewOptionsParam = 0x4000;
constexpr uint32_t kDirtyLists = 16;
constexpr uint32_t kFrameStateParam = 512;
constexpr uint32_t kGlScaleXParam = 1024, kGlScaleYParam = 2048;
constexpr int kLabelOptionShields = 3;    // label option 3: road-number shields
constexpr int kLabelOptionRoadNames = 4;  // label option 4: road-name labels
constexpr int kLabelOptionPoints = 5;     // label option 5: POI-name labels

uint32_t Bits(uint32_t word, int shift, uint32_t mask) { return (word >> shift) & mask; }
uint32_t Put(uint32_t word, int shift, uint32_t mask, uint32_t value) {
  return (word & ~(mask << shift)) | ((value & mask) << shift);
}

TmqHcMapOwnedLists* Lists(TmqHcMapState* s) {
  if (!s->lists) s->lists = new (std::nothrow) TmqHcMapOwnedLists();
  return s->lists;
}

// The map module's state with a renderer and its owned lists, which the
// display parameters are read from and written to: kMapOk, kMapNotReady
// without a renderer, kMapNoMemory when the lists cannot be made.
int params_target(TmqHcMapState** state, TmqHcMapOwnedLists** own) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  *own = Lists(s);
  if (!*own) return kMapNoMemory;
  *state = s;
  return kMapOk;
}

uint32_t Crc(uint32_t crc, const void* data, int64_t entries, int64_t entryBytes) {
  if (!data || entries <= 0) return crc;
  return static_cast<uint32_t>(
      crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(entries * entryBytes)));
}

int32_t Count1(const TmqHcMapDisplayParams* d) { return static_cast<int32_t>(d->counts & 0xFFFFu); }
int32_t Count2(const TmqHcMapDisplayParams* d) { return static_cast<int32_t>(d->counts >> 16); }
int32_t Count3(const TmqHcMapDisplayParams* d) { return static_cast<int32_t>(d->switchesD >> 18); }
int32_t Count5(const TmqHcMapDisplayParams* d) { return static_cast<int32_t>(d->counts45 >> 24); }

bool CoreReady(const TmqHcMapState* s) { return s->core && (s->core->flags & TMQ_CORE_CREATION_ENDED); }
bool CoreScaleTables(const TmqHcMapState* s) { return s->core && (s->core->flags & kCoreScaleTables); }

int32_t ZoomScale(TmqTileRenderer* r, uint32_t param) {
  int32_t zoom = 0;
  if (!r || tmq_tile_api_GetParam(r, param, &zoom) != 0) return 0;
  const int32_t scale = tmq_tile_ZoomLevelToScale(r, zoom);
  return scale > 0 ? scale : 0;
}

// Replaces a kept list by a copy of the given one unless their contents are equal.
void Keep(std::vector<int32_t>* kept, const int32_t* list, int32_t entries, int words) {
  const size_t n = list && entries > 0 ? static_cast<size_t>(entries) * words : 0;
  if (kept->size() == n && (n == 0 || std::equal(kept->begin(), kept->end(), list))) return;
  std::vector<int32_t> copy(list, list + n);
  kept->swap(copy);
}

// A two-bit display mode about to take its one-bit switch: when they differ, the
// label option that shows those labels follows the switch (resetting the cached
// placements).
void FollowSwitch(TmqTileRenderer* r, int option, uint32_t mode, uint32_t on) {
  if (mode == on) return;
  if (TmqLabelEngine* e = tmq_tile_MapLabelEngine(r)) tmq_tile_SetLabelOption(e, option, on);
}

}  // namespace

void tmq_hc_map_FreeOwnedLists(TmqHcMapState* s) {
  if (!s) return;
  delete s->lists;
  s->lists = nullptr;
}

uint32_t tmq_hc_map_DisplayListsDigest(const TmqHcMapDisplayParams* d) {
  if (!d) return 0;
  uint32_t crc = 0;
  crc = Crc(crc, d->list2, Count2(d), 4);
  crc = Crc(crc, d->list1, Count1(d), 4);
  crc = Crc(crc, d->list3, Count3(d), 4);
  crc = Crc(crc, d->list4, kList4Count, 4);
  crc = Crc(crc, d->list5, Count5(d), 8);
  return crc;
}

int tmq_hc_map_GetDisplayParams(TmqHcMapDisplayParams* d) {
  if (!d) return kMapBadArgument;
  *d = TmqHcMapDisplayParams{};
  TmqHcMapState* s = nullptr;
  TmqHcMapOwnedLists* own = nullptr;
  if (const int rc = params_target(&s, &own); rc != kMapOk) return rc;
  TmqTileRenderer* r = s->renderer;
  const TmqTileDisplayFlags& f = r->display;
  d->styleWord = f.word6;
  d->userTag = own->userTag;
  uint32_t c = 0;
  c |= (f.word4 & (1u << 8)) ? 0u : 1u;
  c |= Bits(r->renderMode, 18, 1) << 1;
  c |= (Bits(f.mapFlags, 24, 0xFF) == 1 ? 1u : 0u) << 3;
  c |= (Bits(f.mapFlags, 16, 7) == 1 ? 1u : 0u) << 4;
  c |= Bits(s->redraw, 9, 1) << 5;
  c |= Bits(s->redraw, 6, 3) << 6;
  c |= Bits(s->redraw, 8, 1) << 8;
  c |= Bits(s->redraw, 2, 1) << 9;
  c |= (s->mode2 & 1u) << 10;
  c |= Bits(f.optionWord, 16, 1) << 11;
  c |= Bits(f.labelFlags, 2, 1) << 12;
  c |= Bits(s->control, 20, 1) << 13;
  c |= Bits(f.mapFlags, 2, 3) << 14;
  c |= Bits(s->control, 0, 0xF) << 16;
  c |= (r->options & 1u) << 20;
  c |= (static_cast<uint32_t>(own->labelOption8) & 0x1Fu) << 21;
  c |= Bits(s->control, 13, 0x1F) << 26;
  c |= Bits(s->control, 19, 1) << 31;
  d->switchesC = c;
  d->list1 = own->list[1].empty() ? nullptr : own->list[1].data();
  d->list2 = own->list[2].empty() ? nullptr : own->list[2].data();
  d->list3 = own->list[3].empty() ? nullptr : own->list[3].data();
  d->list4 = own->list[4].empty() ? nullptr : own->list[4].data();
  d->list5 = own->list[5].empty() ? nullptr : own->list[5].data();
  d->counts = (static_cast<uint32_t>(own->list[1].size()) & 0xFFFFu) |
              (static_cast<uint32_t>(own->list[2].size()) << 16);
  uint32_t dd = 0;
  dd |= Bits(f.labelFlags, 16, 3);
  dd |= Bits(r->renderMode, 21, 0x7FF) << 2;
  dd |= ((f.word4 & (1u << 3)) ? 0u : 1u) << 13;
  dd |= Bits(s->control, 25, 1) << 14;
  dd |= Bits(s->control, 26, 1) << 15;
  dd |= Bits(s->control, 28, 3) << 16;
  dd |= static_cast<uint32_t>(own->list[3].size()) << 18;
  d->switchesD = dd;
  uint32_t e = Bits(f.labelFlags, 24, 0x3F);
  e |= ((f.word4 & (1u << 9)) ? 0u : 1u) << 7;
  e |= (f.optionWord & 0xFFu) << 8;
  if (CoreScaleTables(s)) {
    e |= (static_cast<uint32_t>(r->scaleSteps2dCount) & 0xFFu) << 16;
    e |= (static_cast<uint32_t>(r->scaleSteps3dCount) & 0xFFu) << 24;
    d->scales2d = r->scaleSteps2d;
    d->scales3d = r->scaleSteps3d;
  }
  d->switchesE = e;
  d->counts45 = kList4Count | (3u << 16) | (static_cast<uint32_t>(own->list[5].size() / 2) << 24);
  d->zoomScale8 = ZoomScale(r, kZoomParam8);
  d->zoomScale1 = ZoomScale(r, kZoomParam1);
  d->styleBytes = own->styleBytes;
  d->displayValue1 = own->displayValue1;
  d->displayValue2 = own->displayValue2;
  return kMapOk;
}

namespace {

constexpr uint32_t kGlScaleBaseParam = 128;
constexpr uint32_t kDirtyDisplaySwitches = 260;

// The settings' render mode and display word 1 bit 19 (a GL render mode). The
// software frame takes the GL picture of the map only in a GL render mode
// with the GL map scene in place: the software mode draws with the software
// rasteriser alone.
void ApplyRenderMode(TmqTileRenderer* r, uint32_t mode) {
  // Another GL mode draws the view anew: its frame starts at the first step
  // (a frame of raster tiles asks for its tiles only there).
  if ((r->renderMode & 3u) != (mode & 3u) && r->context != nullptr) tmq_tile_MarkDirty(r, 1u);
  r->renderMode = (r->renderMode & ~3u) | (mode & 3u);
  r->display.mapFlags = Put(r->display.mapFlags, 19, 1, (mode & 3u) != 0 ? 1u : 0u);
  r->glScene.composeMap = (mode & 3u) != 0 && r->glHooks.render3DLayer != nullptr ? 1 : 0;
}

// The label mode of switches B: display word 5 bits 28-29, or with a ready
// core 2 or 1 while word 5 bits 28-30 ask for labels.
uint32_t LabelMode(const TmqHcMapState* s, const TmqHcMapOwnedLists* own) {
  const uint32_t w = s->renderer->display.labelCollect;
  if (CoreReady(s) && Bits(w, 28, 7) != 0) return own->labelOption7 ? 2u : 1u;
  return Bits(w, 28, 3);
}

}  // namespace

int tmq_hc_map_GetMapState(TmqHcMapStateHead* head, TmqHcMapViewInfo* record) {
  TmqHcMapState* s = nullptr;
  TmqHcMapOwnedLists* own = nullptr;
  if (const int rc = params_target(&s, &own); rc != kMapOk) return rc;
  if (!head || !record) return kMapBadArgument;
  TmqTileRenderer* r = s->renderer;
  const TmqTileDisplayFlags& f = r->display;
  if (CoreScaleTables(s)) {
    float base = 0;
    if (tmq_tile_api_GetParam(r, kGlScaleBaseParam, &base) == 0) s->displayScale = base;
  }
  *record = TmqHcMapViewInfo{};
  record->dpiY = static_cast<uint16_t>(r->dpiY);
  record->dpiX = static_cast<uint16_t>(r->dpiX);
  record->displayScale = s->displayScale;
  record->defaultScale = r->defaultScale;
  record->control = static_cast<uint8_t>(Bits(s->control, 4, 0xFF));
  record->renderMode = static_cast<uint8_t>(r->renderMode & 3u);
  record->listCount = r->engine.districtFilterCount;
  record->districts = r->districtCodes;
  record->switchesA = Bits(f.word2, 2, 0x3FFF) | Bits(f.word2, 17, 0x3FFF) << 14 | Bits(f.optionWord, 31, 1) << 28 |
                      Bits(f.mapFlags, 14, 3) << 29 | Bits(f.labelFlags, 7, 1) << 31;
  record->switchesB = Bits(f.word4, 19, 0xFF) | Bits(f.labelCollect, 12, 0xFF) << 8 |
                      Bits(f.labelCollect, 20, 0xFF) << 16 | Bits(f.mapFlags, 10, 3) << 24 |
                      Bits(f.mapFlags, 4, 3) << 26 | LabelMode(s, own) << 28 | Bits(s->control, 21, 3) << 30;
  *head = TmqHcMapStateHead{s->flags, s->homeX, s->homeY};
  return kMapOk;
}

int tmq_hc_map_SetMapState(const TmqHcMapStateHead* head, const TmqHcMapViewInfo* record) {
  TmqHcMapState* s = nullptr;
  TmqHcMapOwnedLists* own = nullptr;
  if (const int rc = params_target(&s, &own); rc != kMapOk) return rc;
  if (!head || !record) return kMapBadArgument;
  TmqTileRenderer* r = s->renderer;
  TmqTileDisplayFlags& f = r->display;
  const uint32_t mode = record->renderMode & 3u;
  // Densities: buffer-object drawing takes the display scale into them.
  float scale = record->displayScale;
  int32_t dpiY = record->dpiY, dpiX = record->dpiX;
  if (mode == 2) {
    dpiY = static_cast<int32_t>(dpiY * scale);
    dpiX = static_cast<int32_t>(dpiX * scale);
    scale = 1.0f;
  } else if (dpiY > 320 && scale < dpiY / 320.0f) {
    scale = dpiY / 320.0f;
    dpiY = dpiX = 320;
  }
  r->dpiY = dpiY;
  r->dpiX = dpiX;
  s->displayScale = scale;
  if (CoreScaleTables(s)) tmq_tile_api_SetParam(r, kGlScaleBaseParam, reinterpret_cast<intptr_t>(&s->displayScale));
  r->defaultScale = record->defaultScale;

  // The district filter: a copy, compared by its CRC-32.
  const int32_t entries = record->listCount < 0 ? -record->listCount : record->listCount;
  const bool given = record->districts != nullptr && entries > 0;
  const uint32_t digest = given ? Crc(0, record->districts, entries, 4) : 0;
  if (CoreReady(s) && (record->listCount != r->engine.districtFilterCount || digest != own->districtDigest)) {
    tmq_tile_MarkDirty(r, kDirtyLists);
    tmq_hc_map_SetRedrawStage(s, 1);
  }
  if (record->districts != r->districtCodes) Keep(&own->districts, record->districts, given ? entries : 0, 1);
  own->districtDigest = digest;
  r->districtCodes = given ? (record->districts == r->districtCodes ? r->districtCodes : own->districts.data()) : nullptr;
  r->engine.districtFilterCount = given ? record->listCount : 0;

  // The renderer of the map: a new one draws the whole view.
  if ((r->renderMode & 3u) != mode) tmq_hc_map_SetRedrawStage(s, 1);
  ApplyRenderMode(r, mode);

  const uint32_t a = record->switchesA, b = record->switchesB;
  if (Bits(a, 0, 0x3FFF) != Bits(f.word2, 2, 0x3FFF)) tmq_tile_MarkDirty(r, kDirtyDisplaySwitches);
  f.word2 = Put(f.word2, 2, 0x3FFF, Bits(a, 0, 0x3FFF));
  f.word2 = Put(f.word2, 17, 0x3FFF, Bits(a, 14, 0x3FFF));
  f.optionWord = Put(f.optionWord, 31, 1, Bits(a, 28, 1));
  f.mapFlags = Put(f.mapFlags, 14, 3, Bits(a, 29, 3));
  f.labelFlags = Put(f.labelFlags, 7, 1, Bits(a, 31, 1));
  f.word4 = Put(f.word4, 19, 0xFF, Bits(b, 0, 0xFF));
  f.labelCollect = Put(f.labelCollect, 12, 0xFF, Bits(b, 8, 0xFF));
  f.labelCollect = Put(f.labelCollect, 20, 0xFF, Bits(b, 16, 0xFF));
  f.mapFlags = Put(f.mapFlags, 10, 3, Bits(b, 24, 3));
  f.mapFlags = Put(f.mapFlags, 4, 3, Bits(b, 26, 3));
  const uint32_t labelMode = Bits(b, 28, 3);
  if (CoreReady(s)) {
    f.labelCollect = Put(f.labelCollect, 28, 7, labelMode != 0 ? 1u : 0u);
    own->labelOption7 = labelMode == 2;
  } else {
    f.labelCollect = Put(f.labelCollect, 28, 3, labelMode);
  }

  s->flags = head->flags;
  s->homeX = head->homeX;
  s->homeY = head->homeY;
  s->control = Put(s->control, 4, 0xFF, record->control);
  s->control = Put(s->control, 21, 3, Bits(b, 30, 3));
  if ((s->flags & kFlagBackupAllowed) == 0) tmq_hc_map_ReleaseFrameBackup(s);
  return kMapOk;
}

int tmq_hc_map_SetRenderMode(int mode) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  if (mode < 0 || mode > 3) return kMapBadArgument;
  TmqTileRenderer* r = s->renderer;
  ApplyRenderMode(r, static_cast<uint32_t>(mode));
  // A GL render mode places the vehicle on the road models each frame.
  s->glRouteOverlay = mode != 0 ? 1u : 0u;
  tmq_hc_map_SetRedrawStage(s, 1);
  return kMapOk;
}

int tmq_hc_map_SetDisplayParams(TmqHcMapDisplayParams* d) {
  if (!d) return kMapBadArgument;
  TmqHcMapState* s = nullptr;
  TmqHcMapOwnedLists* own = nullptr;
  if (const int rc = params_target(&s, &own); rc != kMapOk) return rc;
  TmqTileRenderer* r = s->renderer;
  TmqTileDisplayFlags& f = r->display;
  // The snapshot path is refused for the 3-D view kinds and for GL render modes.
  const uint32_t viewKind = (s->mode1 >> kMode1ViewKindShift) & 3u;
  if (viewKind == 2 || viewKind == 3 || (r->renderMode & 3u) != 0) d->switchesD &= ~(1u << 14);
  if (CoreScaleTables(s)) {
    const int n2 = static_cast<int>((d->switchesE >> 16) & 0xFFu), n3 = static_cast<int>(d->switchesE >> 24);
    uint32_t crc = Crc(0, d->scales2d, n2, 4);
    crc = Crc(crc, d->scales3d, n3, 4);
    if (crc != own->scalesDigest && CoreReady(s)) {
      tmq_hc_map_RefreshCurrentScale();
      tmq_hc_map_SetRedrawStage(s, 1);
    }
    own->scalesDigest = crc;
  }
  const uint32_t digest = tmq_hc_map_DisplayListsDigest(d);
  if (tmq_hc_map_GetRedrawStage(s) != 1) {
    TmqHcMapDisplayParams now{};
    tmq_hc_map_GetDisplayParams(&now);
    const bool differs = now.styleWord != d->styleWord || now.userTag != d->userTag ||
                         now.switchesC != d->switchesC || now.counts != d->counts ||
                         now.switchesD != d->switchesD || now.switchesE != d->switchesE ||
                         now.counts45 != d->counts45 || now.zoomScale8 != d->zoomScale8 ||
                         now.zoomScale1 != d->zoomScale1 || now.styleBytes != d->styleBytes ||
                         now.displayValue1 != d->displayValue1 || now.displayValue2 != d->displayValue2;
    if (differs || digest != own->digest) tmq_hc_map_SetRedrawStage(s, 1);
  }
  own->digest = digest;

  // The lists: copies, so that the caller's records need not outlive the call. A
  // list whose content is unchanged keeps its copy, so the references a caller read
  // back stay valid; a changed one is copied before the old copy goes (the record
  // may hand back the module's own copies).
  Keep(&own->list[1], d->list1, Count1(d), 1);
  Keep(&own->list[2], d->list2, Count2(d), 1);
  Keep(&own->list[3], d->list3, Count3(d), 1);
  Keep(&own->list[4], d->list4, kList4Count, 1);
  Keep(&own->list[5], d->list5, Count5(d), 2);
  r->engineClassPriority = own->list[2].empty() ? nullptr : own->list[2].data();
  r->classPriority = own->list[3].empty() ? nullptr : own->list[3].data();
  r->classPriorityCount = static_cast<int16_t>(own->list[3].size());

  const uint32_t c = d->switchesC, dd = d->switchesD, e = d->switchesE;
  f.mapFlags = Put(f.mapFlags, 16, 7, Bits(c, 4, 1));
  f.mapFlags = Put(f.mapFlags, 24, 0xFF, Bits(c, 3, 1));
  f.labelFlags = Put(f.labelFlags, 24, 0x3F, e & 0x3Fu);
  f.optionWord = Put(f.optionWord, 0, 0xFF, Bits(e, 8, 0xFF));
  f.word6 = d->styleWord;
  f.optionWord = Put(f.optionWord, 16, 1, Bits(c, 11, 1));
  // The record carries the road-number mode in one switch, the mode's low
  // bit: a record read back and written again keeps modes 2 and 3, and a
  // switch the host turned sets mode 0 or 1.
  if (const uint32_t numbers = Bits(c, 12, 1); numbers != Bits(f.labelFlags, 2, 1)) {
    FollowSwitch(r, kLabelOptionShields, Bits(f.labelFlags, 2, 3), numbers);
    f.labelFlags = Put(f.labelFlags, 2, 3, numbers);
  }
  f.labelFlags = Put(f.labelFlags, 16, 3, dd & 3u);
  r->renderMode = Put(r->renderMode, 21, 0x7FF, Bits(dd, 2, 0x7FF));
  f.mapFlags = Put(f.mapFlags, 2, 3, Bits(c, 14, 3));
  FollowSwitch(r, kLabelOptionRoadNames, Bits(f.labelFlags, 0, 3), Bits(c, 10, 1));
  f.labelFlags = Put(f.labelFlags, 0, 3, Bits(c, 10, 1));
  // Mode word 2 bit 0 is the road-name switch the record reads back: it follows,
  // so that a record read back after this one keeps the road names as set here.
  s->mode2 = Put(s->mode2, 0, 1, Bits(c, 10, 1));
  // Word 4 bit 3 keeps the POI-name switch inverted; the label option follows
  // the switch when they differ.
  FollowSwitch(r, kLabelOptionPoints, Bits(f.word4, 3, 1) ^ 1u, Bits(dd, 13, 1));
  f.word4 = Put(f.word4, 3, 1, Bits(dd, 13, 1) ^ 1u);
  f.word4 = Put(f.word4, 9, 1, Bits(e, 7, 1) ^ 1u);
  s->redraw = Put(s->redraw, 2, 1, Bits(c, 9, 1));
  s->redraw = Put(s->redraw, 6, 3, Bits(c, 6, 3));
  s->redraw = Put(s->redraw, 8, 1, Bits(c, 8, 1));
  s->redraw = Put(s->redraw, 9, 1, Bits(c, 5, 1));
  s->control = Put(s->control, 20, 1, Bits(c, 13, 1));
  own->userTag = d->userTag;
  s->control = Put(s->control, 0, 0xF, Bits(c, 16, 0xF));
  f.word4 = Put(f.word4, 8, 1, (c & 1u) ^ 1u);
  r->renderMode = Put(r->renderMode, 18, 1, Bits(c, 1, 1));
  r->options = Put(r->options, 0, 1, Bits(c, 20, 1));
  own->labelOption8 = static_cast<int32_t>(Bits(c, 21, 0x1F));
  if (d->zoomScale8 > 0) {
    const int32_t z = tmq_tile_ScaleToZoomLevel(r, d->zoomScale8);
    if (z >= 0) tmq_tile_api_SetParam(r, kZoomParam8, z);
  }
  if (d->zoomScale1 > 0) {
    const int32_t z = tmq_tile_ScaleToZoomLevel(r, d->zoomScale1);
    if (z >= 0) tmq_tile_api_SetParam(r, kZoomParam1, z);
  }
  own->styleBytes = d->styleBytes;
  s->control = Put(s->control, 13, 0x1F, Bits(c, 26, 0x1F));
  own->displayValue1 = d->displayValue1;
  own->displayValue2 = d->displayValue2;
  s->control = Put(s->control, 19, 1, Bits(c, 31, 1));
  s->control = Put(s->control, 25, 1, Bits(dd, 14, 1));
  s->control = Put(s->control, 26, 1, Bits(dd, 15, 1));
  s->control = Put(s->control, 28, 3, Bits(dd, 16, 3));
  return kMapOk;
}

int tmq_hc_map_SetFeatureScales(TmqHcMapFeatureScale* items, int32_t count) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  TmqHcMapOwnedLists* own = Lists(s);
  if (!own) return kMapNoMemory;
  const bool given = items && count > 0;
  const uint32_t digest = given ? Crc(0, items, count, sizeof(TmqHcMapFeatureScale)) : 0;
  own->featureScales.clear();
  if (given) {
    for (int32_t i = 0; i < count; ++i)
      items[i].pixels = static_cast<int16_t>(tmq_tile_ScaleToPixels(s->renderer, items[i].points));
    own->featureScales.assign(items, items + count);
  }
  if (digest != own->featureDigest) tmq_tile_MarkDirty(s->renderer, kDirtyLists);
  own->featureDigest = digest;
  return kMapOk;
}

int tmq_hc_map_SetRenderOption(int type, const void* values) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  TmqHcMapOwnedLists* own = Lists(s);
  if (!own) return kMapNoMemory;
  if (!values) return kMapBadArgument;
  const int32_t* v = static_cast<const int32_t*>(values);
  switch (type) {
    case 0:
      return tmq_tile_api_SetParam(s->renderer, kViewOptionsParam, reinterpret_cast<intptr_t>(values));
    case 1:
      return tmq_tile_SetHostValues(s->renderer, static_cast<void* const*>(values));
    case 2:
      own->renderOptionWord = Put(own->renderOptionWord, 9, 0xFFFFF, static_cast<uint32_t>(v[0]));
      own->renderOptionWord = Put(own->renderOptionWord, 29, 7, static_cast<uint32_t>(v[1]));
      return kMapOk;
    case 3:
      // The value after the option bits is kept as a copy, not as a reference into
      // the caller's record.
      own->renderOptionWord = Put(own->renderOptionWord, 0, 0x1FF, static_cast<uint32_t>(v[0]));
      own->renderOptionValue = v[1];
      own->hasRenderOptionValue = true;
      return kMapOk;
    default:
      return -1;
  }
}

int tmq_hc_map_GetRenderOption(int type, void* values) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  if (!values) return kMapBadArgument;
  int32_t* v = static_cast<int32_t*>(values);
  const uint32_t word = s->lists ? s->lists->renderOptionWord : 0;
  switch (type) {
    case 0:
      return tmq_tile_api_GetParam(s->renderer, kViewOptionsParam, values);
    case 2:
      v[0] = static_cast<int32_t>(Bits(word, 9, 0xFFFFF));
      v[1] = static_cast<int32_t>(Bits(word, 29, 7));
      return kMapOk;
    default:
      return -1;
  }
}

uint32_t tmq_hc_map_RenderOptionWord() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s && s->lists ? s->lists->renderOptionWord : 0;
}

const int32_t* tmq_hc_map_RenderOptionValue() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s && s->lists && s->lists->hasRenderOptionValue ? &s->lists->renderOptionValue : nullptr;
}

void tmq_hc_map_DisplayValues(float* x, float* y) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  const TmqHcMapOwnedLists* own = s ? s->lists : nullptr;
  if (x) *x = own ? own->displayValue1 : 0.0f;
  if (y) *y = own ? own->displayValue2 : 0.0f;
}

int tmq_hc_map_GetRenderParam() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  int32_t value = 0;
  if (!s || !s->renderer || tmq_tile_api_GetParam(s->renderer, kFrameStateParam, &value) != 0) return -1;
  return value;
}

int tmq_hc_map_SetGlViewScale(int mode, int camera, float scaleX, float scaleY, int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer || !CoreReady(s)) return -1;
  TmqTileRenderer* r = s->renderer;
  if (window == -1021) window = r->mainWindow;
  if (window == -1022) window = r->thirdWindow;
  if (window == -1023) window = r->linkedWindow;
  if (tmq_tile_CheckWindow(r, window) != 0 || r->windows[window].RenderKind() == 0) return -1;
  // The renderer refuses a scale that is not above 0: refused here, before
  // anything changes.
  if (!(scaleX > 0.0f) || !(scaleY > 0.0f) || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return -1;
  s->glViewMode = mode;
  TmqEngine* engine = r->glHooks.engine;
  if (mode == 0 && camera == 0) {
    tmq_gl_Begin2DProjection(engine);
    scaleX = scaleY = 1.0f;
  } else if (mode == -2 && camera == -2) {
    tmq_gl_Begin2DProjection(engine);
  } else {
    tmq_gl_Begin3DProjection(engine, camera);
  }
  tmq_tile_api_SetParam(r, kGlScaleXParam, reinterpret_cast<intptr_t>(&scaleX));
  tmq_tile_api_SetParam(r, kGlScaleYParam, reinterpret_cast<intptr_t>(&scaleY));
  return 0;
}
