// Road names and road-number shields of GL map windows: one road at a time, on
// map points projected through the GL camera; route roads are preferred labels
// that displace ordinary ones.
#include <algorithm>
#include <cmath>

#include "tile/draw/draw_settings.h"
#include "tile/dyna/dyna.h"
#include "tile/label/label_text.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"

namespace {

// Chooses a name point and, for a numbered road, a shield point, projects both to the screen and
// offers each label box to the collision test before storing it in the renderer's lists. The
// caller's two records are scratch: they are filled in place, then handed to the commit call,
// which returns the list's own record. The shield goes first, so the name is tested after the
// shield is already stored, and a name that fails late leaves its shield standing. A route name
// that was stored finally overwrites an ordinary name with the same text.
bool InGround(const TmqGlView& g, int32_t x, int32_t y) {
  return x >= g.bounds[0] && x <= g.bounds[2] && y >= g.bounds[1] && y <= g.bounds[3];
}

// Screen point of a map point in front of the camera, rounded toward zero.
bool ProjectGl(const TmqGlView& g, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  float fx = 0, fy = 0, depth = 0;
  // Written as a negated comparison so that a NaN depth is rejected along with zero and negative
  // ones.
  if (tmq_gl_MapToScreen(x, y, 0, &fx, &fy, &depth, &g) != 0 || !(depth > 0.0f)) return false;
  // The range check must precede the casts: converting a float beyond the int32 range is
  // undefined, and 1e9 also leaves room for the box arithmetic done on the result.
  if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > 1e9f || std::fabs(fy) > 1e9f) return false;
  *sx = static_cast<int32_t>(fx);
  *sy = static_cast<int32_t>(fy);
  return true;
}

// The window's clip rectangle with its top raised to the horizon row.
bool InWindowBelowHorizon(const TmqMapWindow& w, const TmqGlView& g, int32_t x, int32_t y) {
  // Rows grow downward, so the larger value is the lower edge. With a clip top of 0 and a horizon
  // at row 120, a point at row 100 is refused.
  const int32_t top = std::max(w.clip.top, g.HorizonRow());
  return x >= w.clip.left && x <= w.clip.right && y >= top && y <= w.clip.bottom;
}

bool WhollyInside(const TmqDynaBox& b, const TmqDynaBox& r) {
  return b.left >= r.left && b.right <= r.right && b.top >= r.top && b.bottom <= r.bottom;
}

// Compares text as stored, so the number must be normalized before the call. The address test
// keeps a record from matching itself when the caller passes a list slot.
bool ShieldNumberShown(const TmqDynaTextLists& d, const TmqDynaText* self, const char16_t* number) {
  for (int i = 0; i < d.counts[kDynaShieldList] && i < kDynaListCapacity; ++i) {
    const TmqDynaText& t = d.records[kDynaShieldList][i];
    if (&t != self && tmq_tile_CompareText(t.text, number) == 0) return true;
  }
  return false;
}

// Places the scratch record by the collision answer; false when it was dropped.
bool Commit(TmqTileRenderer* r, int list, TmqDynaText* scratch, int answer, int index) {
  // A drop returns before the commit, so the lists stay untouched; every other answer is passed on
  // with the index the test reported.
  if (answer == kDynaDrop) return false;
  return tmq_tile_CommitDynaText(r, list, *scratch, answer, index) != nullptr;
}

void SetStyleFields(const TmqTileRenderer* r, const TmqTextStyle* style, TmqDynaText* rec) {
  tmq_tile_SetDynaStyleColours(r, style, rec);
  rec->classCode = 0;
  rec->hostTag = kDynaHostTag;
  rec->iconHeight = 0;
}

}  // namespace

// Returns -1 when the class has no rule or style or the band limits remove the road, and 0 in all
// other cases, placed or not. Once the label points are found, shield->roadCode tells whether the
// shield was stored.
int tmq_gl_PlaceRoadLabels(TmqTileRenderer* r, TmqDynaText* name, TmqDynaText* shield, const int32_t* points, int count,
                           int routeFlag, int window) {
  if (r == nullptr || name == nullptr || shield == nullptr || window < 0 || window >= kMapWindowCount) return 0;
  const TmqMapWindow& win = r->windows[window];
  const TmqTileView* view = win.view;
  const TmqGlView* gl = r->dynaText.settings.glView;
  if (view == nullptr || gl == nullptr || !gl->Valid()) return 0;
  const bool route = routeFlag != 0;
  const bool perspective = tmq_tile_DynaPerspective(view);

  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const int32_t mapped = s.classMapHook != nullptr ? s.classMapHook(s.host, name->roadCode) : name->roadCode;
  const int32_t cls = mapped + (route ? kRouteRoadClassBase : kOtherRoadClassBase);
  // The rule is looked up here although the style lookup repeats it: tmq_tile_DynaLabelStyle falls
  // back to style number 0 for a missing rule, which would label a class that has none.
  if (tmq_tile_FindLabelRule(r->style, view->ruleRow12, static_cast<uint32_t>(cls), view->scaleStep, 0) == nullptr)
    return -1;
  const TmqTextStyle* style = tmq_tile_DynaLabelStyle(r, view, cls, 0, perspective);
  if (style == nullptr) return -1;

  const bool numbered = shield->text[0] != 0;
  TmqRoadLabelPoints at;
  if (!tmq_tile_RoadLabelPoints(points, count, numbered, &at)) return 0;
  shield->roadCode = numbered ? name->roadCode : kShieldNotPlaced;

  int32_t nx = 0, ny = 0;
  // Only a name point that can't be projected ends the call here. One that merely lies outside the
  // window is left until after the shield, which may still be visible.
  if (!InGround(*gl, at.nameX, at.nameY) || !ProjectGl(*gl, at.nameX, at.nameY, &nx, &ny)) return 0;
  if (!perspective && tmq_tile_PerspectiveBandRemoves(r, name->roadCode, ny)) return -1;

  const uint32_t routeKind = route ? kDynaRoute : 0;
  if (shield->roadCode != kShieldNotPlaced) {
    bool placed = false;
    int32_t hx = 0, hy = 0;
    tmq_tile_NormalizeLabelText(shield->text);
    // The number check applies to route roads only; ordinary roads may repeat a number. It comes
    // before projection and layout, so a repeated shield costs neither.
    if (InGround(*gl, at.shieldX, at.shieldY) && !(route && ShieldNumberShown(r->dynaText, shield, shield->text)) &&
        ProjectGl(*gl, at.shieldX, at.shieldY, &hx, &hy) && InWindowBelowHorizon(win, *gl, hx, hy)) {
      const int secondSet = tmq_tile_RoadKind(shield->roadCode) != kRoadKindFirstSet ? 1 : 0;
      const int band = perspective ? tmq_tile_SelectLabelBand(r->style, hy) : 0;
      int32_t w = 0, h = 0;
      if (tmq_tile_LayoutRoadShield(r, perspective ? 1 : 0, secondSet, band, shield->text, &w, &h) == 0) {
        // In perspective the shield stands on its point, otherwise it is centred. At (100, 200)
        // with a 40 by 18 shield the boxes are 80,182,120,200 and 80,191,120,209.
        shield->box = perspective ? TmqDynaBox{hx - w / 2, hy - h, hx + w / 2, hy}
                                  : TmqDynaBox{hx - w / 2, hy - h / 2, hx + w / 2, hy + h / 2};
        shield->anchorX = at.shieldX;
        shield->anchorY = at.shieldY;
        SetStyleFields(r, style, shield);
        shield->flags = 0;
        shield->SetFontCode(style->size);
        shield->band = static_cast<int16_t>(band);
        shield->SetKinds(kDynaShield | routeKind);
        int index = -1;
        const int answer = tmq_tile_TestDynaTextCollision(r, shield->box, 0, kDynaShield | routeKind, &index);
        placed = Commit(r, kDynaShieldList, shield, answer, index);
      }
    }
    // Covers every way to fail above, from a point off the ground to a collision, so the caller
    // has one mark to read.
    if (!placed) shield->roadCode = kShieldNotPlaced;
  }

  if (!InWindowBelowHorizon(win, *gl, nx, ny)) return 0;
  int band = tmq_tile_DynaSettingBand(r);
  int code = style->size;
  if (perspective) {
    band = tmq_tile_SelectLabelBand(r->style, ny);
    // The reduction is taken off the size code itself here, not off the pixel size as
    // tmq_tile_BandFontSizeCode does.
    code = style->size - tmq_tile_BandReduction(r, band);
  }
  TmqDynaFittedText fit;
  tmq_tile_FitLabelText(r, name->text, perspective, code, style->effect, style->effectValue, &fit);
  TmqDynaBox box = tmq_tile_LabelBoxAtAnchor(fit.width, fit.height, nx, ny, 0, 0);
  if (perspective) {
    // A separate box receives the frame, so a failed template search leaves the centred text box
    // in force.
    TmqDynaBox framed;
    if (tmq_tile_FrameBoxAtAnchor(r, nx, ny, tmq_tile_FrameRatio(fit.width, fit.height), band, route ? 1 : 0, fit.width,
                                  fit.height, &framed) == 0)
      box = framed;
  }
  int index = -1;
  const int answer = tmq_tile_TestDynaTextCollision(r, box, 0, kDynaRoadName | routeKind, &index);
  // Leaving before the record is filled keeps the caller's name record as it came in.
  if (answer == kDynaDrop) return 0;
  name->box = box;
  name->anchorX = at.nameX;
  name->anchorY = at.nameY;
  SetStyleFields(r, style, name);
  name->flags = 0;
  name->SetFontCode(code);
  if (perspective) name->flags |= kDynaFramed;
  name->band = static_cast<int16_t>(band);
  name->SetKinds(kDynaRoadName | routeKind);
  tmq_tile_SetDynaText(name, fit.text);
  TmqDynaText* placed = tmq_tile_CommitDynaText(r, kDynaRoadNameList, *name, answer, index);
  if (placed == nullptr || !route || !WhollyInside(placed->box, r->dynaText.labelRects[window])) return 0;
  TmqDynaTextLists& d = r->dynaText;
  // Replaces at most one ordinary name, in its own slot, so the list count and the positions of
  // other records don't change. Route records are passed over, so one route label never overwrites
  // another.
  for (int i = 0; i < d.counts[kDynaRoadNameList] && i < kDynaListCapacity; ++i) {
    TmqDynaText& other = d.records[kDynaRoadNameList][i];
    if (&other == placed || (other.Kinds() & kDynaRoute) != 0) continue;
    if (tmq_tile_CompareText(other.text, placed->text) == 0) {
      other = *placed;
      break;
    }
  }
  return 0;
}
