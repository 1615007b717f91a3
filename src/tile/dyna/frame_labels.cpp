// The label lists of one GL frame of a map window: emptied and tied to the
// frame's view when its builders start, and drawn over the frame's picture once
// the picture is in the window's pixels.
#include <string>

#include "platform/script.h"
#include "tile/dyna/dyna.h"
#include "tile/view/view.h"

namespace {

constexpr uint32_t kClearDrawnMarks = 0x800;
constexpr uint32_t kLaterKinds = kDynaPoiPerspective | kDynaShield | kDynaRoadName | kClearDrawnMarks;
constexpr int kJournalledLabels = 8;

TmqDynaPlacement PlacementOf(const TmqTileView& v) {
  TmqDynaPlacement p;
  p.valid = true;
  p.window = v.windowIndex;
  p.centreX = v.centreX, p.centreY = v.centreY;
  p.scale = v.scale;
  p.rotation = v.rotation;
  p.pitch = v.pitch;
  p.kind = v.Kind();
  return p;
}

bool SamePlacement(const TmqDynaPlacement& a, const TmqDynaPlacement& b) {
  return a.valid && b.valid && a.window == b.window && a.centreX == b.centreX && a.centreY == b.centreY &&
         a.scale == b.scale && a.rotation == b.rotation && a.pitch == b.pitch && a.kind == b.kind;
}

// The lists' counts and the labels drawn, when they differ from what the run heard last.
void Journal(const TmqDynaTextLists& d, const TmqTileView& v, int drawn) {
  if (!plat::journal_active()) return;
  static std::string heard;
  std::string labels;
  int listed = 0;
  for (int list = 0; list < kDynaListCount; ++list) {
    for (int i = 0; i < d.counts[list] && i < kDynaListCapacity && listed < kJournalledLabels; ++i) {
      const TmqDynaText& t = d.records[list][i];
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

int tmq_tile_DrawFrameDynaText(TmqTileRenderer* r, const TmqTileView* view, int window) {
  if (r == nullptr || view == nullptr) return 0;
  TmqDynaTextLists& d = r->dynaText;
  if (!SamePlacement(d.placement, PlacementOf(*view))) {
    if (d.placement.valid) tmq_tile_ClearDynaTextLists(r);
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
