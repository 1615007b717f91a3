// The through-point choices R4 and R41: a place chosen as a via point while
// the route module already holds one (R4) or two (R41) asks where it goes.
// The choice changes the module's via list and plans at once.
#include <cstring>

#include "hmi/pages/route_plan_pages/plan_kit.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "rp/module.h"
#include "ui/draw.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace plan_page;

namespace {

namespace hs = hmi_settings;

enum : int32_t { kAddAfter = 3, kReplace = 4, kAddBefore = 5 };
constexpr int32_t kR41Second = 3, kR41First = 4;
// The via memos of the settings: for via positions 1 and 2 the result
// list's two item words and the via point's position.
constexpr int kMemoBytes = 16;
constexpr int kMemoWord1 = 0, kMemoWord2 = 4, kMemoX = 8, kMemoY = 12;
constexpr uint32_t kSettingsPart = 1;
constexpr int32_t kPlanModeBackup = 1;
constexpr int kLabelChars = 64;
// The saved widget whose text colour highlights the name.
constexpr int32_t kHighlightEntry = 7;

TmqHmiRouteServices& route() { return tmq_hmi_RouteServices(); }

int memo_at(int which) { return hs::kPlanPoints + (which - 1) * kMemoBytes; }

void copy_memo(int to, int from) {
  uint8_t* s = tmq_hmi_Params().settings;
  if (s != nullptr) std::memmove(s + memo_at(to), s + memo_at(from), kMemoBytes);
}

void write_memo(int which, const TmqPlanPoint& p) {
  uint8_t* s = tmq_hmi_Params().settings;
  if (s == nullptr) return;
  uint8_t* m = s + memo_at(which);
  wr_i32(m + kMemoWord1, St().itemWords[0]);
  wr_i32(m + kMemoWord2, St().itemWords[1]);
  wr_i32(m + kMemoX, p.x);
  wr_i32(m + kMemoY, p.y);
}

bool via_set(const TmqPlanPoint& p) { return p.x > 0 && p.y > 0; }

int set_vias() {
  const int n = tmq_hc_rp_GetWaypointCount();
  int set = 0;
  for (int i = 0; i < n; ++i) {
    TmqPlanPoint v{};
    if (tmq_hc_rp_CopyWaypoint(static_cast<int16_t>(i), &v) == 0 && via_set(v)) ++set;
  }
  return set;
}

TmqPlanPoint via(int index) {
  TmqPlanPoint v{};
  if (tmq_hc_rp_CopyWaypoint(static_cast<int16_t>(index), &v) != 0) v = TmqPlanPoint{};
  return v;
}

// The pending via point: slot 7 of the record, taken over from the route
// commands' run state when the command left it there.
TmqPlanPoint& pending() { return Plan().points[kPlanSlotPendingVia]; }
void take_pending() {
  TmqPlanPoint& run = tmq_hmi_RunState().pendingVia;
  if (run.x != 0 || run.y != 0) {
    pending() = run;
    run = TmqPlanPoint{};
  }
}

int32_t font_of(TmqUiHandle label) {
  uint8_t style[4] = {};
  reinterpret_cast<TmqTextElementOps*>(label)->GetTextStyle(label, style);
  return style[2] != 0 ? style[2] : 20;
}

int32_t width_of(const std::u16string& text, int32_t font) {
  if (text.empty()) return 0;
  TmqRect16 area{0, 0, 0, 0};
  return tmq_ui_MeasureText(text.c_str(), font, &area) == 0 ? area.right - area.left + 1 : 0;
}

// The label's text: prefix, the name fitted into the width the prefix and
// the suffix leave (cut with ".." when it is too wide), suffix; the fitted
// name is highlighted.
void label(const char* name, const char16_t* prefix, const TmqPlanPoint& p, const char16_t* suffix) {
  TmqUiHandle l = Named(name);
  if (l == nullptr) return;
  char16_t shown[kPlanPointNameChars] = {};
  CopyName(shown, p.name, kPlanPointNameChars - 1);
  std::u16string fitted = shown;
  TmqUiRect bounds{};
  l->GetBounds(l, &bounds);
  const int32_t font = font_of(l);
  const int32_t room = bounds.width - width_of(prefix, font) - width_of(suffix, font);
  if (width_of(fitted, font) > room) {
    while (!fitted.empty() && width_of(fitted + u"..", font) > room) fitted.pop_back();
    fitted += u"..";
  }
  std::u16string text = prefix + fitted + suffix;
  if (text.size() > kLabelChars) text.resize(kLabelChars);
  shared_ui::SetText(l, text.c_str());
  TmqUiHandle model = tmq_ui_GetSavedWidget(kHighlightEntry);
  auto* mops = model != nullptr ? reinterpret_cast<TmqTextElementOps*>(model) : nullptr;
  const uint32_t colour = mops != nullptr && mops->colours[1].get != nullptr ? mops->colours[1].get(model) : 0;
  if (!fitted.empty()) reinterpret_cast<TmqLabelOps*>(l)->SetHighlight(l, fitted.c_str(), colour);
}

// ---- R4 ----

void r4_labels() {
  const TmqPlanPoint v = via(St().viaIndex);
  label("lblName1", u"添加在", v, u"后");
  label("lblName2", u"替换", v, u"");
  label("lblName3", u"添加在", v, u"前");
}

void r4_init(TmqUiHandle page) {
  take_pending();
  TmqRoutePlanPagesState& s = St();
  s.viaIndex = 0;
  const int n = tmq_hc_rp_GetWaypointCount();
  for (int i = 0; i < n; ++i)
    if (via_set(via(i))) {
      s.viaIndex = i;
      break;
    }
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {kAddAfter, "btnThroughToName1", kHandler},
                                       {kReplace, "btnThroughToName2", kHandler},
                                       {kAddBefore, "btnThroughToName3", kHandler}};
  Bind(page, tmq_hmi_R4_OnCommand, kWidgets);
  r4_labels();
  Focus(page, "btnReturn");
}

void r4_activate(TmqUiHandle page) {
  RefreshCaches(page);
  const int set = set_vias();
  if (set == 0) {
    Back();
  } else if (set == 1) {
    r4_labels();
  } else {
    Back();
    Open("R41");
  }
}

void background(const TmqUiEvent* e, const char* const* buttons, int last, const uint32_t* images) {
  if (!IsPress(e)) return;
  TmqUiHandle page = shared_ui::TopPage();
  for (int id = 1; id <= last; ++id) {
    TmqUiHandle w = Named(buttons[id - 1]);
    if (w == nullptr || !shared_ui::IsVisible(w)) continue;
    bool inside = false;
    if (e->kind == TMQ_UI_EV_TOUCH) {
      TmqUiRect r{};
      w->GetBounds(w, &r);
      inside = e->x >= r.x && e->x < r.x + r.width && e->y >= r.y && e->y < r.y + r.height;
    } else {
      inside = tmq_ui_PageOps(page)->GetFocusedWidget(page) == w;
    }
    if (!inside) continue;
    const uint32_t image = id >= 3 && images[id - 3] != 0 ? images[id - 3] : images[3];
    shared_ui::SetPicture(Named("imgBGThroughTo"), image);
    return;
  }
}

int32_t r4_input(TmqUiHandle, const TmqUiEvent* e) {
  static const uint32_t kImages[] = {57980, 57970, 57990, 57960};
  static const char* const kButtons[] = {"btnReturn", "btnExit", "btnThroughToName1", "btnThroughToName2",
                                         "btnThroughToName3"};
  background(e, kButtons, 5, kImages);
  return 0;
}

// Steps 1 to 3 of a choice: the pending point kept across the record's
// fill, the current route kept as backup in planning mode 1. Answers the
// page below the choice page.
std::string prepare_choice(const char* page) {
  (void)page;
  const TmqPlanPoint keep = pending();
  const std::string below = BelowTop();
  tmq_hmi_LoadRoutePlanFromRoute();
  pending() = keep;
  if (Setting(hs::kRouteCalcMode) == kPlanModeBackup && HasRoute()) {
    tmq_hc_rp_SavePreviousRoute();
    tmq_hmi_RunState().savedRoute = 1;
    if (route().resetRoute) route().resetRoute();
  }
  return below;
}

void plan_and_show() {
  if (route().planAndShow != nullptr) {
    route().planAndShow();
    return;
  }
  const int32_t mode = Setting(hs::kRoutePreference) != 0 ? Setting(hs::kRoutePreference) : kRpModeRecommended;
  tmq_hmi_HandlePlanResult(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, mode, nullptr, nullptr), mode, nullptr);
}

const char16_t* name_of(const TmqPlanPoint& p) { return p.name[0] != 0 ? p.name : nullptr; }

void r4_choose(int32_t id) {
  const std::string below = prepare_choice("R4");
  const TmqPlanPoint p = pending();
  const TmqMapPoint at{p.x, p.y};
  const int32_t i = St().viaIndex;
  const auto i16 = static_cast<int16_t>(i);
  int memo = 0;
  if (id == kAddAfter) {
    if (i != 1) {
      tmq_hc_rp_InsertWaypoint(i16, 0, &at, name_of(p));
    } else {
      copy_memo(1, 2);
      tmq_hc_rp_SwapWaypoints(1, 0);
      tmq_hc_rp_SetWaypoint(1, &at, name_of(p));
    }
    memo = 2;
  } else if (id == kReplace) {
    tmq_hc_rp_SetWaypoint(i != 1 ? i16 : int16_t{1}, &at, name_of(p));
    memo = i != 1 ? 1 : 2;
  } else {
    if (i != 1) {
      copy_memo(2, 1);
      tmq_hc_rp_InsertWaypoint(i16, 1, &at, name_of(p));
    } else {
      tmq_hc_rp_SetWaypoint(0, &at, name_of(p));
    }
    memo = 1;
  }
  if (below == "B01") write_memo(memo, p);
  Call(Svc().saveSettings, kSettingsPart);
  plan_and_show();
}

// ---- R41 ----

void r41_labels() {
  label("lblName1", u"替换", via(1), u"");
  label("lblName2", u"替换", via(0), u"");
}

void r41_init(TmqUiHandle page) {
  take_pending();
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {kR41Second, "btnThroughToName1", kHandler},
                                       {kR41First, "btnThroughToName2", kHandler}};
  Bind(page, tmq_hmi_R41_OnCommand, kWidgets);
  r41_labels();
  Focus(page, "btnReturn");
}

void r41_activate(TmqUiHandle page) {
  RefreshCaches(page);
  if (set_vias() < 2) Back();
}

int32_t r41_input(TmqUiHandle, const TmqUiEvent* e) {
  static const uint32_t kImages[] = {58040, 58030, 0, 58020};
  static const char* const kButtons[] = {"btnReturn", "btnExit", "btnThroughToName1", "btnThroughToName2"};
  background(e, kButtons, 4, kImages);
  return 0;
}

void r41_choose(int32_t id) {
  const std::string below = prepare_choice("R41");
  const TmqPlanPoint p = pending();
  const TmqMapPoint at{p.x, p.y};
  const int16_t entry = id == kR41Second ? 1 : 0;
  tmq_hc_rp_SetWaypoint(entry, &at, name_of(p));
  if (below == "B01") {
    write_memo(entry + 1, p);
    Call(Svc().saveSettings, kSettingsPart);
  }
  plan_and_show();
}

}  // namespace

int32_t tmq_hmi_R4_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id >= kAddAfter && id <= kAddBefore) r4_choose(id);
  return 0;
}

int32_t tmq_hmi_R41_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == kR41Second || id == kR41First) r41_choose(id);
  return 0;
}

void tmq_hmi_JoinThroughPointPages() {
  JoinPage(kRpEntryR4, NamedPage<"R4.lay">(r4_init, r4_activate, r4_input, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_R4_OnCommand);
  JoinPage(kRpEntryR41, NamedPage<"R41.lay">(r41_init, r41_activate, r41_input, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_R41_OnCommand);
}
