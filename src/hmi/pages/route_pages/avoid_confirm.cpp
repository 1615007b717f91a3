// The avoid-road confirmation page B02: the detour around a road put on the
// avoided-road list as pending, on a 2-D north-up map fitted to the detour,
// with how much longer and slower the route becomes. Avoid keeps the
// avoidance and goes home; Return drops the detour and goes back.
#include <cstdio>
#include <cstring>
#include <string>

#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/route_pages/page_widgets.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "platform/script.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using namespace route_pages;

TmqRoutePageServices& sv() { return tmq_hmi_RoutePageServices(); }
TmqRoutePagesState& st() { return tmq_hmi_RoutePagesState(); }

enum : int32_t { kAvoid = 1, kReturn = 2 };
constexpr uint32_t kPanelBackground = 2012141, kTimedDayNightButton = 2012015;
constexpr int kViewModeByte = shared_set::kViewMode, kZoom2dByte = shared_set::kZoom2d;
constexpr int32_t kViewNorthUp = 0, kView3d = 2;

std::u16string ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// The pending road becomes an entry and the list is applied.
void keep_avoidance() {
  Ask(sv().commitAvoidedRoad);
  Ask(sv().applyAvoidedRoads);
}

int32_t on_map_tap(const void*) { return 0; }
int32_t on_map_touch(const TmqUiEvent*) { return 0; }

// The figures' texts on the page, and the sentence spoken.
std::u16string show_detour_figures(int32_t lengthDiff, int32_t timeDiff) {
  SetText("lblTotalTime", tmq_hmi_B02_FormatTimeChange(timeDiff));
  if (!Exists("lblTotalMileage")) return u"";
  std::u16string label, sentence;
  tmq_hmi_B02_FormatLengthChange(lengthDiff, &label, &sentence);
  SetText("lblTotalMileage", label);
  return sentence;
}

}  // namespace

std::u16string tmq_hmi_B02_FormatTimeChange(int32_t seconds) {
  const char* sign = seconds >= 0 ? "+" : "-";
  const int64_t s = seconds >= 0 ? int64_t{seconds} : -int64_t{seconds};
  char number[48];
  if (s < 60) return ascii(sign) + u"<1分钟";
  if (s < 3600) {
    std::snprintf(number, sizeof number, "%s%d", sign, static_cast<int>(s / 60));
    return ascii(number) + u"分钟";
  }
  const int h = static_cast<int>(s / 3600), m = static_cast<int>(s % 3600 / 60);
  std::snprintf(number, sizeof number, "%s%d", sign, h);
  std::u16string text = ascii(number) + u"小时";
  if (m > 0) {
    std::snprintf(number, sizeof number, "%d", m);
    text += ascii(number) + u"分钟";
  }
  return text;
}

void tmq_hmi_B02_FormatLengthChange(int32_t metres, std::u16string* label, std::u16string* sentence) {
  const bool more = metres >= 0;
  const std::u16string sign = more ? u"+" : u"-";
  const std::u16string word = more ? u"增加" : u"减少";
  const int64_t a = more ? int64_t{metres} : -int64_t{metres};
  std::u16string amount;
  char number[48];
  if (a <= 1000) {
    *label = sign + u"<1公里";
    *sentence = u"本次回避将" + word + u"不到一公里，请确认是否要回避。";
    return;
  }
  if (a % 1000 <= 100)
    std::snprintf(number, sizeof number, "%d", static_cast<int>(a / 1000));
  else
    std::snprintf(number, sizeof number, "%d.%d", static_cast<int>(a / 1000), static_cast<int>(a % 1000 / 100));
  amount = ascii(number);
  *label = sign + amount + u"公里";
  *sentence = u"本次回避将" + word + amount + u"公里，请确认是否要回避。";
}

const char* tmq_hmi_B02_GetLayoutName() { return "B02.lay"; }

void tmq_hmi_B02_OnInit(TmqUiHandle page) {
  tmq_ui_BindMapOverlay(page, tmq_hmi_B02_OnCommand);
  const shared_ui::BindEntry widgets[] = {{kAvoid, "btnAvoid", shared_ui::kHandler},
                                          {kReturn, "btnReturn", shared_ui::kHandler},
                                          {kPanelBackground, "imgBGRouteSurvey", shared_ui::kHandler}};
  shared_ui::BindAll(page, tmq_hmi_B02_OnCommand, widgets);
  tmq_hmi_BindGuidanceDrawCallbacks();
  TmqRoutePagesState& s = st();
  s.savedView = Ask(sv().getViewKind);
  s.savedScale = static_cast<int16_t>(Ask(sv().getScaleLevel));
  Ask(sv().setBrowseMode, 1);
  SetSetting(kViewModeByte, kViewNorthUp);
  Ask(sv().setViewKind, kViewNorthUp);

  int32_t lengthDiff = 0, timeDiff = 0;
  TmqMapRect box{};
  TmqMapPoint centre{};
  // Without a kept route to compare with there is no detour box: the map
  // stays where it is rather than moving to the origin of the coordinates.
  const bool compared = Ask(sv().detourFigures, &lengthDiff, &timeDiff, &box, &centre) == 0;
  if (plat::journal_active())
    plat::journal_event("detour", "\"compared\":" + std::to_string(compared ? 1 : 0) + ",\"length_m\":" +
                                      std::to_string(lengthDiff) + ",\"time_s\":" + std::to_string(timeDiff));
  if (compared) {
    const int32_t point[2] = {centre.x, centre.y};
    Ask(sv().setCenter, 1, static_cast<const int32_t*>(point));
    const int32_t rect[4] = {box.xmin, box.ymin, box.xmax, box.ymax};
    Ask(sv().fitScaleLevel, static_cast<const int32_t*>(rect), ScreenWidth() - WidthOf(kPanelBackground),
        ScreenHeight());
  }
  Ask(sv().showDetour, Ask(sv().detourShown) == 0 ? 1 : 0);
  Ask(sv().showAvoidedRoad, 1);
  SetSetting(kZoom2dByte, static_cast<uint8_t>(Ask(sv().getScaleLevel)));

  const std::u16string sentence = show_detour_figures(lengthDiff, timeDiff);
  s.avoidOutcome = 0;
  tmq_ui_RefreshZoomWidgets();
  if (sv().speak) sv().speak(sentence.c_str());
  tmq_ui_FocusWidget(page, kAvoid, nullptr);
  InstallMapHooks(reinterpret_cast<void*>(&on_map_tap), reinterpret_cast<void*>(&on_map_touch), nullptr, nullptr);
}

void tmq_hmi_B02_OnActivate(TmqUiHandle page) {
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
}

int32_t tmq_hmi_B02_OnCommand(TmqUiHandle widget) {
  const int32_t id = IdOf(widget);
  if (tmq_ui_HandleMapToolbar(id) == 0) return 0;
  TmqRoutePagesState& s = st();
  if (id == kAvoid) {
    keep_avoidance();
    s.avoidOutcome = 1;
    s.roadQuestionSuppressed = 1;
    s.roadNameHint = 1;
    Ask(sv().home);
  } else if (id == kReturn) {
    Ask(sv().restoreRoute);
    // The roads put on the list as pending for this detour are not avoided:
    // the next plan must not go round them.
    Ask(sv().discardAvoidedRoads);
    char below[40] = {};
    if (Ask(sv().pageBelow, "B02", below, static_cast<int32_t>(sizeof below)) != 0 && std::strcmp(below, "R2") == 0) {
      // The road list added the road as the list's last entry; an empty
      // list has none to take back.
      const int32_t count = Ask(sv().avoidedRoadCount);
      if (count > 0) {
        Ask(sv().deleteAvoidedRoad, count - 1);
        Ask(sv().applyAvoidedRoads);
      }
    }
    s.avoidOutcome = 2;
    Ask(sv().back);
  }
  return 0;
}

int32_t tmq_hmi_B02_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int32_t tmq_hmi_B02_OnBeforeDraw(TmqUiHandle) {
  if (tmq_ui_IsTimedDayNightMode()) tmq_ui_SetWidgetEnabled(kTimedDayNightButton, nullptr, 0);
  return 0;
}

void tmq_hmi_B02_OnAfterDraw(TmqUiHandle) { Ask(sv().refreshClock); }

void tmq_hmi_B02_OnExit(TmqUiHandle) {
  TmqRoutePagesState& s = st();
  Ask(sv().showDetour, 0);
  Ask(sv().showAvoidedRoad, 0);
  if (s.avoidOutcome == 0) keep_avoidance();
  Ask(sv().setViewKind, s.savedView);
  SetSetting(kViewModeByte, static_cast<uint8_t>(s.savedView));
  if (Setting(kViewModeByte) != kView3d) {
    SetSetting(kZoom2dByte, static_cast<uint8_t>(s.savedScale));
    Ask(sv().setScaleLevel, s.savedScale);
  }
  Ask(sv().saveSettings);
}
