// The guidance panel of the map pages A1, A5 and A6: which layer shows the
// next junction (status bar, highway panel, junction views, their lane
// variants), the panel's turn indicator, junction label with road sign,
// route-mode image and progress bar, and the key focus kept across a
// junction view.
#include <cstring>

#include "hmi/map_panels/panel_access.h"
#include "ui/controls.h"
#include "ui/pages.h"

using namespace map_panels;

namespace {

// The focus memory across junction views (one engine build keeps it).
struct FocusMemory {
  // True from the first update that shows a junction view until restore_focus runs; meanwhile
  // remember_focus ignores updates with kind 0.
  bool viewSeen = false;
  // Kept relative to TMQ_UI_WIDGET_ID_BASE, so it can be compared with the small ranges in
  // focus_excluded.
  int32_t focusId = 0;
  // Name of the page at the latest update without a junction; restore_focus compares the current
  // page with it. The 33rd byte is never written and stays 0 as terminator.
  char pageAtViewEnd[33] = {};
  bool playPromptRequest = false;
};
FocusMemory g_focus;

// Kinds other than these three exist too (2, 4, 13 to 16); with a view on, they use the half-view
// layer with the map.
constexpr uint32_t kNoView = 0, kHalfView = 1, kFullView = 3;

bool has_route() { return Ask0(S().routeStatus) >= 1; }

// Falls back to an empty string, so callers can hand the result to strcmp and strncpy without a
// null check.
const char* page_name(TmqUiHandle page) {
  TmqUiItem* item = tmq_ui_Item(page);
  return item != nullptr ? item->name : "";
}

// Focus ids a page does not remember (its toolbar buttons).
bool focus_excluded(const char* page, int32_t id) {
  if (std::strcmp(page, "A1") == 0) return id >= 8 && id <= 13;
  if (std::strcmp(page, "A5") == 0) return id >= 6 && id <= 11;
  if (std::strcmp(page, "A6") == 0) return id >= 4 && id <= 7;
  return true;
}

// Runs on updates with and without a view, so the last eligible focus wins. An excluded button
// leaves the earlier id in place.
void remember_focus(TmqUiHandle page, int32_t kind) {
  TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
  // On the first update after a view, kind is 0 but viewSeen is still set; recording then would
  // overwrite the id that restore_focus is about to use.
  if (focused == nullptr || (kind == 0 && g_focus.viewSeen)) return;
  const int32_t id = static_cast<int32_t>(focused->GetUserValue(focused) - TMQ_UI_WIDGET_ID_BASE);
  const char* name = page_name(page);
  if (std::strcmp(name, "A1") != 0 && std::strcmp(name, "A5") != 0 && std::strcmp(name, "A6") != 0) return;
  if (!focus_excluded(name, id)) g_focus.focusId = id;
}

// Runs on each update with kind 0, not just after a view: it moves the focus only if a view was
// seen and the page is unchanged, but it always refreshes the page name.
void restore_focus(TmqUiHandle page) {
  const char* name = page_name(page);
  if (g_focus.viewSeen && std::strncmp(name, g_focus.pageAtViewEnd, 32) == 0) {
    const bool playPrompt = std::strcmp(name, "A1") == 0 || std::strcmp(name, "A5") == 0;
    // Id 1 on A1 and A5 is not focused here; the request waits until
    // tmq_hmi_TakePlayPromptFocusRequest collects it.
    if (g_focus.focusId == 1 && playPrompt)
      g_focus.playPromptRequest = true;
    else
      tmq_ui_FocusWidget(page, TMQ_UI_WIDGET_ID_BASE + static_cast<uint32_t>(g_focus.focusId), nullptr);
  }
  // strncpy pads a short name with zeros, so nothing of a longer previous name survives.
  std::strncpy(g_focus.pageAtViewEnd, name, 32);
  g_focus.viewSeen = false;
}

// Of the plain layers, the first visible gives way to its lane counterpart.
void apply_lane_layers(const TmqGuideState& g) {
  if (Cfg(panel_cfg::kLaneLayer) == 0) return;
  // Hidden first on each pass, so a lane layer from the previous junction cannot stay up once the
  // lanes are gone.
  for (uint32_t id : {TMQ_LAYER_LANE_INFO, TMQ_LAYER_HALF_JV_LANE, TMQ_LAYER_HALF_JV_MAP_LANE}) ShowLayer(id, false);
  if (tmq_hc_rp_LaneCount(g) == 0) return;
  constexpr uint32_t kPairs[][2] = {{TMQ_LAYER_STATUS_BAR, TMQ_LAYER_LANE_INFO},
                                    {TMQ_LAYER_HALF_JV, TMQ_LAYER_HALF_JV_LANE},
                                    {TMQ_LAYER_HALF_JV_MAP, TMQ_LAYER_HALF_JV_MAP_LANE}};
  // The highway and full-view layers have no lane counterpart and so stay as they are.
  for (const auto& pair : kPairs) {
    if (!LayerShown(pair[0])) continue;
    ShowLayer(pair[0], false);
    ShowLayer(pair[1], true);
    return;
  }
}

// The widget of a pair: the lane variant's when it applies.
const char* pick(const TmqGuideState& g, const char* plain, const char* lane) {
  return tmq_hmi_LaneVariant(g) ? lane : plain;
}

}  // namespace

void tmq_hmi_ResetPanelState() { g_focus = FocusMemory{}; }

bool tmq_hmi_JunctionViewActive(const TmqGuideState& g) { return ViewKind(g) != 0 && Ask0(S().routeViewFlag) == 1; }

// Tests the same two conditions as apply_lane_layers, so the widgets chosen through pick belong to
// the layer that is shown.
bool tmq_hmi_LaneVariant(const TmqGuideState& g) {
  return Cfg(panel_cfg::kLaneLayer) != 0 && tmq_hc_rp_LaneCount(g) != 0;
}

// Packs the list in place and keeps its order: with four entries of which the second has no name,
// entries 0, 2 and 3 end up at 0, 1 and 2 and the count becomes 3.
void tmq_hmi_CompactObjectsAhead(TmqGuideState& g) {
  const int32_t n = ObjectCount(g);
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TmqRoadNameEntry& e = g.roadNames[i];
    if (e.name[0] == 0 || FacilityKind(e) == 0) continue;
    // kept never exceeds i, so a copy only overwrites entries that have already been examined.
    if (kept != i) g.roadNames[kept] = e;
    ++kept;
  }
  tmq_hc_rp_SetRoadNameCount(g, static_cast<uint32_t>(kept));
}

void tmq_hmi_UpdateGuidancePanel(TmqUiHandle page) {
  TmqGuideState* guide = S().guide;
  const bool route = has_route() && guide != nullptr;
  // Without a route or guide the kind is forced to none, so the guide pointer is not dereferenced.
  const uint32_t kind = route ? static_cast<uint32_t>(ViewKind(*guide)) : kNoView;
  const int32_t routeView = Ask0(S().routeViewFlag);
  const int32_t highway = Ask0(S().highwayFlag);
  const bool view = route && kind != kNoView && routeView == 1;
  const bool keepsFocus = S().scheme == TMQ_SCHEME_D003G004;

  const bool noViewShown = kind == kNoView || routeView == 0;
  // On a highway the status bar still appears when a junction exists but views are switched off:
  // kind 1, highway 1 and routeView 0 show it, and the last branch below then fills the normal
  // panel.
  ShowLayer(TMQ_LAYER_STATUS_BAR,
            route && noViewShown && (highway == 0 || (highway == 1 && kind != 0 && routeView == 0)));
  ShowLayer(TMQ_LAYER_HIGHWAY, route && kind == kNoView && highway == 1);
  ShowLayer(TMQ_LAYER_HALF_JV, view && kind == kHalfView);
  ShowLayer(TMQ_LAYER_HALF_JV_MAP, view && kind != kHalfView && kind != kFullView);
  ShowLayer(TMQ_LAYER_FULL_JV, view && kind == kFullView);
  if (view) {
    if (S().hideMapTips != nullptr) S().hideMapTips();
    if (keepsFocus) g_focus.viewSeen = true;
  }
  if (keepsFocus) {
    // Must come before restore_focus, which clears viewSeen and with it the guard that protects
    // the remembered id.
    remember_focus(page, static_cast<int32_t>(kind));
    // Waits for the junction itself to go: if only routeView drops to 0, viewSeen stays set and
    // the focus is restored later.
    if (kind == kNoView) restore_focus(page);
  }
  if (!route) {
    // apply_lane_layers is not reached without a route, so the lane layers are hidden here; the
    // plain ones went above because each of their conditions includes route.
    for (uint32_t id : {TMQ_LAYER_LANE_INFO, TMQ_LAYER_HALF_JV_LANE, TMQ_LAYER_HALF_JV_MAP_LANE}) ShowLayer(id, false);
    return;
  }
  // Has to follow the ShowLayer calls above, since it reads which plain layer is visible and swaps
  // that one.
  apply_lane_layers(*guide);
  if (view) {
    if (kind == kFullView)
      tmq_hmi_ShowFullJunctionPanel(*guide);
    else
      tmq_hmi_ShowHalfJunctionPanel(*guide);
  } else if (highway != 0 && (kind == kNoView || routeView != 0)) {
    // Changes the shared guide state itself, so whatever reads roadNames[0] afterwards sees the
    // first entry that was kept.
    tmq_hmi_CompactObjectsAhead(*guide);
    tmq_hmi_ShowHighwayPanel(*guide);
  } else {
    tmq_hmi_ShowNormalPanel(*guide);
  }
}

// Reading clears the request, so each one is reported once.
int32_t tmq_hmi_TakePlayPromptFocusRequest() {
  const bool asked = g_focus.playPromptRequest;
  g_focus.playPromptRequest = false;
  return asked ? 1 : 0;
}

void tmq_hmi_ShowNormalPanel(const TmqGuideState& g) {
  tmq_hmi_SetTurnIndicator(g);
  tmq_hmi_SetRouteModeImage(0);
  tmq_hmi_SetRemainProgress(g, 0);
}

void tmq_hmi_ShowHalfJunctionPanel(const TmqGuideState& g) {
  tmq_hmi_SetTurnIndicator(g);
  tmq_hmi_SetJunctionInfoLabel(g);
  // Kind 1 uses the progress bar pair 1/5 and the remaining half views the pair 2/4, as the turn
  // indicator and label do.
  tmq_hmi_SetRemainProgress(g, ViewKind(g) == 1 ? 2 : 3);
}

void tmq_hmi_ShowFullJunctionPanel(const TmqGuideState& g) {
  tmq_hmi_SetTurnIndicator(g);
  tmq_hmi_SetJunctionInfoLabel(g);
  tmq_hmi_SetRemainProgress(g, 4);
}

void tmq_hmi_ShowHighwayPanel(TmqGuideState& g) {
  tmq_hmi_FillHighwayPanel(shared_ui::TopPage(), g);
  tmq_hmi_SetRouteModeImage(1);
  tmq_hmi_SetRemainProgress(g, 1);
}

void tmq_hmi_SetTurnIndicator(const TmqGuideState& g) {
  const bool view = tmq_hmi_JunctionViewActive(g);
  const int32_t kind = ViewKind(g);
  // With a view on, the lane variants are numbered crosswise: 1 pairs with 5 and 2 with 4, while
  // the full view has just number 3.
  const char* name = !view       ? pick(g, "imgTurnIndicator1", "imgTurnIndicator2")
                     : kind == 3 ? "imgNJvTurnIndicator3"
                     : kind == 1 ? pick(g, "imgNJvTurnIndicator1", "imgNJvTurnIndicator5")
                                 : pick(g, "imgNJvTurnIndicator2", "imgNJvTurnIndicator4");
  TmqUiHandle w = Named(name);
  if (w == nullptr) return;
  const bool simulationAside = Ask0(S().naviState) == 2 && Ask0(S().simulationShown) == 1;
  shared_ui::Show(w, !simulationAside);
  // Turn types 1..6; 0 and 7 straight on; larger types keep the picture.
  constexpr uint32_t kPlain[8] = {9660, 9680, 9700, 9720, 9710, 9690, 9670, 9660};
  // Indexed by turn like kPlain and in the same order, so a change to one table needs its match in
  // the other; turn 3 gives 9720 or 41830.
  constexpr uint32_t kView[8] = {41770, 41790, 41810, 41830, 41820, 41800, 41780, 41770};
  const uint32_t turn = tmq_hc_rp_Field(g.viewWord, guide_word::kObjClassShift, guide_word::kObjClassMask);
  if (turn <= 7) shared_ui::SetPicture(w, view ? kView[turn] : kPlain[turn]);
}

void tmq_hmi_SetJunctionInfoLabel(const TmqGuideState& g) {
  const int32_t kind = ViewKind(g);
  const char* labelName = kind == 3   ? "lblNJvRdInfo3"
                          : kind == 1 ? pick(g, "lblNJvRdInfo1", "lblNJvRdInfo5")
                                      : pick(g, "lblNJvRdInfo2", "lblNJvRdInfo4");
  const char* signName = kind == 3   ? "imgStreetSigns4"
                         : kind == 1 ? pick(g, "imgStreetSigns3", "imgStreetSigns6")
                                     : pick(g, "imgStreetSigns2", "imgStreetSigns5");
  const TmqRoadNameEntry& next = g.roadNames[0];
  TmqUiHandle sign = Named(signName);
  int32_t s = 0;
  if (next.roadNumber[0] == 0) {
    shared_ui::Show(sign, false);
  } else {
    shared_ui::Show(sign, true);
    // s is the room the sign takes, including a gap of 5 pixels to the text; 0 means that no sign
    // is laid out.
    s = S().roadSignWidth != nullptr ? S().roadSignWidth(next.roadNumber) : 0;
    if (s > 0) s += 5;
  }
  TmqUiHandle label = Named(labelName);
  if (label == nullptr || ObjectCount(g) == 0) return;

  // Holds both names at full length, the separator and the terminator.
  char16_t text[2 * kRoadNameUnits + 2] = {};
  if (next.name[0] != 0) {
    std::memcpy(text, next.name, sizeof next.name);
    // A name may fill its whole field without a terminator, so one is set behind it.
    text[kRoadNameUnits] = 0;
    if (next.name2[0] != 0) {
      size_t n = 0;
      while (text[n] != 0) ++n;
      text[n++] = u';';
      for (int i = 0; i < kRoadNameUnits && next.name2[i] != 0; ++i) text[n++] = next.name2[i];
      text[n] = 0;
    }
  } else {
    // A nameless junction is labelled by its kind: bridge, toll station, service area or tunnel,
    // else a loaded string. If there is none, the text stays empty.
    const uint32_t sub = tmq_hc_rp_ViewMode2(g);
    const char16_t* fallback = nullptr;
    if (kind == 2 || ((kind == 3 || kind == 4) && sub == 2))
      fallback = u"大桥";
    else if (kind == 13)
      fallback = u"收费站";
    else if (kind == 14 || kind == 15)
      fallback = u"服务区";
    else if (kind == 16)
      fallback = u"隧道";
    else if (S().loadString != nullptr)
      fallback = S().loadString(15);
    for (size_t i = 0; fallback != nullptr && fallback[i] != 0 && i + 1 < sizeof text / sizeof text[0]; ++i)
      text[i] = fallback[i];
  }
  shared_ui::SetText(label, text);

  const TmqUiRect lb = BoundsOf(label);
  // Right and bottom are inclusive edges. Without a sign this full rectangle is set again, which
  // undoes the shift left by an earlier junction.
  TmqUiArea rect{lb.x, lb.y, static_cast<int16_t>(lb.x + lb.width - 1), static_cast<int16_t>(lb.y + lb.height - 1)};
  if (s >= 1) {
    const int32_t tw = TextWidthLess1(text, FontOf(label));
    TmqUiRect sb = BoundsOf(sign);
    // Sign and text are centred as one group: with the label at 100, 200 wide, tw 80 and s 25, the
    // sign goes to 147 and the text runs from 172 to 252.
    if (tw + s < lb.width) {
      sb.x = static_cast<int16_t>(lb.x + (lb.width - tw - s) / 2);
      rect.left = static_cast<int16_t>(sb.x + s);
      rect.right = static_cast<int16_t>(rect.left + tw);
    } else {
      // Too wide to centre: the sign sits at the label's left edge and the text gets what remains
      // up to the right edge.
      sb.x = lb.x;
      rect.left = static_cast<int16_t>(lb.x + s);
    }
    sb.width = static_cast<int16_t>(s);
    if (sign != nullptr) sign->SetBounds(sign, &sb);
  }
  // The cast is valid only for text elements, hence the test first.
  if (tmq_ui_IsTextElement(label)) reinterpret_cast<TmqTextElementOps*>(label)->SetTextRect(label, &rect);
}

void tmq_hmi_SetRouteModeImage(int32_t highway) {
  // Takes the lane state from the shared guide, not from a parameter; without a guide the plain
  // image is used.
  TmqUiHandle w = Named(highway != 0                                              ? "imgHWCondition"
                        : S().guide != nullptr && tmq_hmi_LaneVariant(*S().guide) ? "imgCondition2"
                                                                                  : "imgCondition1");
  const int32_t mode = Ask0(S().routeMode);
  shared_ui::SetPicture(w, mode == 2 ? 40840 : mode == 8 ? 40860 : mode == 16 ? 40850 : 40830);
}

void tmq_hmi_SetRemainProgress(const TmqGuideState& g, int32_t kind) {
  const char* name = nullptr;
  switch (kind) {
    case 0:
      name = pick(g, "pgbRemDistance1", "pgbRemDistance2");
      break;
    case 1:
      name = "pgbHWRemDistance";
      break;
    case 2:
      name = pick(g, "pgbNJvIndicator1", "pgbNJvIndicator5");
      break;
    case 3:
      name = pick(g, "pgbNJvIndicator2", "pgbNJvIndicator4");
      break;
    case 4:
      name = "pgbNJvIndicator3";
      break;
    default:
      // An unknown kind leaves all bars untouched.
      return;
  }
  // Kinds 0 and 1 show progress over the whole route, the others over the approach to the next
  // junction. With a view start of 500 and 200 left, the bar gets 500 and 300.
  if (kind <= 1)
    SetBar(Named(name), g.routeLength, g.routeLength - g.destDistance);
  else
    SetBar(Named(name), g.roadNames[0].viewStartDistance, g.roadNames[0].viewStartDistance - g.roadNames[0].distance);
}
