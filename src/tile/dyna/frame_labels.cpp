// The label lists of one frame of a map window: kept (re-projected) or emptied
// by the window draw preparation of a 2-D pass, emptied when a GL frame's
// builders start, tied to the frame's view either way, and drawn over the
// frame's picture once the picture is in the window's pixels.
#include <algorithm>
#include <string>

#include "platform/script.h"
#include "tile/dyna/dyna.h"
#include "tile/route/feature_accessors.h"
#include "tile/view/view.h"

namespace {

// Ties the label lists to the view they were filled for, so that a frame draws them only over a
// matching picture. The GL start and the 2-D preparation each empty or re-project the lists first
// and then record the view's placement. The draw call compares that placement with its own view
// and discards the lists on a mismatch. The journal functions report the outcome but skip a report
// equal to their last one. Collecting labels runs the same draw for a prepared window, into a
// target window.
constexpr uint32_t kClearDrawnMarks = 0x800;
// 8 | 2 | 1 with the 0x800 bit gives 0x80B. kDynaPoi is left out because the frame draw passes it
// in an earlier call of its own.
constexpr uint32_t kLaterKinds = kDynaPoiPerspective | kDynaShield | kDynaRoadName | kClearDrawnMarks;
constexpr int kJournalledLabels = 8;
constexpr int kJournalledRoadNames = 12;
constexpr int32_t kNewerLabelData = 22;  // point data of the newer format: the label engine labels flat views
constexpr int kCollectBadWindow = -8, kCollectNoMapWindow = -3;

TmqDynaPlacement PlacementOf(const TmqTileView& v) {
  TmqDynaPlacement p;
  p.valid = true;
  p.window = v.windowIndex;
  p.centreX = v.centreX, p.centreY = v.centreY;
  p.scale = v.scale;
  p.rotation = v.rotation;
  p.pitch = v.pitch;
  p.kind = v.Kind();
  p.night = (v.flags & kViewNight) != 0;
  return p;
}

// Both sides must be valid and the centres must match exactly, so a shift of one map unit already
// counts as another view. The night setting is not compared here.
bool SamePlacement(const TmqDynaPlacement& a, const TmqDynaPlacement& b) {
  return a.valid && b.valid && a.window == b.window && a.centreX == b.centreX && a.centreY == b.centreY &&
         a.scale == b.scale && a.rotation == b.rotation && a.pitch == b.pitch && a.kind == b.kind;
}

}  // namespace

void tmq_tile_JournalDynaRoadPass(const TmqTileRenderer* r, const TmqTileView* view) {
  if (r == nullptr || view == nullptr || !plat::journal_active() || !r->dynaText.placement.twoD) return;
  const TmqDynaTextLists& d = r->dynaText;
  const TmqTileView& v = *view;
  static std::string heard;
  const TmqDynaRoadPassCounts& c = d.roadPass;
  std::string names;
  const int listed = std::min<int>(d.counts[kDynaRoadNameList], kJournalledRoadNames);
  for (int i = 0; i < listed; ++i) {
    const TmqDynaText& t = d.records[kDynaRoadNameList][i];
    names += (i == 0 ? "{" : ",{");
    // The string conversion reads up to the terminator, so text must hold a zero within its 20
    // units.
    names += "\"text\":" + plat::json_quote(std::u16string(t.text)) + ",\"anchor\":[" + std::to_string(t.anchorX) + "," +
             std::to_string(t.anchorY) + "],\"box\":[" + std::to_string(t.box.left) + "," + std::to_string(t.box.top) +
             "," + std::to_string(t.box.right) + "," + std::to_string(t.box.bottom) + "]}";
  }
  const std::string fields =
      std::string("\"view\":") + (v.Kind() == kViewKindPerspective ? "\"3d\"" : "\"flat\"") + ",\"window\":" +
      std::to_string(v.windowIndex) + ",\"centre\":[" + std::to_string(v.centreX) + "," + std::to_string(v.centreY) +
      "],\"units_per_pixel\":[" + std::to_string(v.unitsPerPixelX) + "," + std::to_string(v.unitsPerPixelY) +
      "],\"reprojected\":" + (c.reprojected ? "true" : "false") + ",\"kept_names\":" +
      std::to_string(c.keptNames) + ",\"kept_shields\":" + std::to_string(c.keptShields) +
      ",\"kept_poi\":" + std::to_string(c.keptPoi) + ",\"roads\":" + std::to_string(c.roads) +
      ",\"names\":" + std::to_string(c.names) + ",\"shields\":" + std::to_string(c.shields) +
      ",\"road_names\":[" + names + "]";
  // heard is one string for all renderers and windows, so two windows that report in turn with
  // different fields are both written each time.
  if (fields == heard) return;
  heard = fields;
  plat::journal_event("dyna_road_pass", fields);
}

namespace {

// The lists' counts and the labels drawn, when they differ from what the run heard last.
void Journal(const TmqDynaTextLists& d, const TmqTileView& v, int drawn) {
  if (!plat::journal_active()) return;
  static std::string heard;
  std::string labels;
  int listed = 0;
  for (int list = 0; list < kDynaListCount; ++list) {
    for (int i = 0; i < d.counts[list] && i < kDynaListCapacity && listed < kJournalledLabels; ++i) {
      const TmqDynaText& t = d.records[list][i];
      // The cap of 8 runs across the three lists in order, so POI labels use it up first; records
      // without the mark do not count towards it.
      if ((t.flags & kDynaDrawnLast) == 0) continue;
      labels += (listed++ == 0 ? "{" : ",{");
      labels += "\"text\":" + plat::json_quote(std::u16string(t.text)) + ",\"kinds\":" + std::to_string(t.Kinds()) +
                ",\"box\":[" + std::to_string(t.box.left) + "," + std::to_string(t.box.top) + "," +
                std::to_string(t.box.right) + "," + std::to_string(t.box.bottom) +
                "],\"colour\":" + std::to_string(t.textColour & 0xFFFFFFu) + "}";
    }
  }
  const std::string fields =
      std::string("\"view\":") + (v.Kind() == kViewKindPerspective ? "\"3d\"" : "\"flat\"") +
      ",\"poi\":" + std::to_string(d.counts[kDynaPoiList]) + ",\"road_names\":" +
      std::to_string(d.counts[kDynaRoadNameList]) + ",\"shields\":" + std::to_string(d.counts[kDynaShieldList]) +
      ",\"drawn\":" + std::to_string(drawn) + ",\"labels\":[" + labels + "]";
  if (fields == heard) return;
  heard = fields;
  plat::journal_event("dyna_text", fields);
}

}  // namespace

void tmq_tile_StartFrameDynaText(TmqTileRenderer* r, const TmqTileView* view) {
  if (r == nullptr || view == nullptr) return;
  tmq_tile_ClearDynaTextLists(r);
  r->dynaText.placement = PlacementOf(*view);
}

// Centre and pitch are not compared, so a panned window still matches, while a change of scale,
// rotation, view kind or night setting does not.
bool tmq_tile_DynaTextPlacedForLook(const TmqTileRenderer* r, const TmqTileView* view) {
  if (r == nullptr || view == nullptr) return false;
  const TmqDynaPlacement& p = r->dynaText.placement;
  return p.valid && p.window == view->windowIndex && p.scale == view->scale && p.rotation == view->rotation &&
         p.kind == view->Kind() && p.night == ((view->flags & kViewNight) != 0);
}

void tmq_tile_PrepareWindowDynaText(TmqTileRenderer* r, const TmqTileView* view, bool keep, int keepRoadNames) {
  if (r == nullptr || view == nullptr) return;
  TmqDynaTextLists& d = r->dynaText;
  // Lists placed for another window are not this window's to keep.
  const bool ownWindow = !d.placement.valid || d.placement.window == view->windowIndex;
  if (keep && ownWindow) {
    tmq_tile_ReprojectDynaText(r, view, keepRoadNames);
  } else {
    tmq_tile_ClearDynaTextLists(r);
  }
  TmqDynaRoadPassCounts& c = d.roadPass;
  // Sets the road counters to zero for the coming pass. The kept counts are read after the
  // re-projection, so they show what survived it.
  c = TmqDynaRoadPassCounts{};
  c.reprojected = keep && ownWindow;
  c.keptPoi = d.counts[kDynaPoiList];
  c.keptNames = d.counts[kDynaRoadNameList];
  c.keptShields = d.counts[kDynaShieldList];
  d.placement = PlacementOf(*view);
  // PlacementOf leaves twoD false, so this must follow the assignment; without it a draw with
  // glFrameOnly would take these lists for a GL frame's own.
  d.placement.twoD = true;
}

int tmq_tile_DrawFrameDynaText(TmqTileRenderer* r, const TmqTileView* view, int window, bool glFrameOnly) {
  if (r == nullptr || view == nullptr) return 0;
  TmqDynaTextLists& d = r->dynaText;
  // A GL frame's own picture draws only the lists its builders started.
  if (glFrameOnly && d.placement.twoD) {
    // The lists stay intact here, so a later call with glFrameOnly false can still draw them.
    Journal(d, *view, 0);
    return 0;
  }
  if (!SamePlacement(d.placement, PlacementOf(*view))) {
    if (d.placement.valid) tmq_tile_ClearDynaTextLists(r);
    // With the placement invalid, further draws return early until a start or a preparation
    // records a new one.
    d.placement.valid = false;
    Journal(d, *view, 0);
    return 0;
  }
  const TmqTileViewRect placement = tmq_tile_ViewRectOf(*view);
  tmq_tile_DrawWindowDynaText(r, view->centreX, view->centreY, view, placement, kDynaPoi, window);
  tmq_tile_DrawWindowDynaText(r, view->centreX, view->centreY, view, placement, kLaterKinds, window);
  int drawn = 0;
  for (int list = 0; list < kDynaListCount; ++list)
    for (int i = 0; i < d.counts[list] && i < kDynaListCapacity; ++i)
      if ((d.records[list][i].flags & kDynaDrawnLast) != 0) ++drawn;
  Journal(d, *view, drawn);
  return drawn;
}

bool tmq_tile_WindowLabelsFromLists(const TmqTileRenderer* r, const TmqTileView* view) {
  if (r == nullptr || view == nullptr) return false;
  if (view->Kind() == kViewKindPerspective) return true;
  // Bits 28 to 30 are tested: 0x10000000 and 0x90000000 both give 1, since bit 31 is masked off. A
  // flat view answers false only when this 1 and data value 22 come together.
  return !(tmq_tile_MapDataReady() == kNewerLabelData && ((r->display.labelCollect >> 28) & 7u) == 1);
}

// The view comes from window and the labels go into target. A result of 0 does not say that labels
// were drawn: it is also the answer when the window's labels do not come from the lists.
int tmq_tile_CollectLabelsInWindow(TmqTileRenderer* r, int window, int target) {
  if (r == nullptr || window < 0 || window >= kMapWindowCount || target < 0 || target >= kMapWindowCount)
    return kCollectBadWindow;
  const TmqTileView* v = r->windows[window].view;
  if (v == nullptr || (v->flags & kViewPrepared) == 0) return kCollectNoMapWindow;
  if (!tmq_tile_WindowLabelsFromLists(r, v)) return 0;
  tmq_tile_DrawFrameDynaText(r, v, target, false);
  return 0;
}
