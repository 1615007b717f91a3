// The stop page T2: the city's stops, ten to a page in the order of the
// transit files, for the end of the journey T1 asked for. A stop's button
// takes it for that end and goes back to T1; the arrows page through the
// stops. The search button asks for a name on the text input page: then only
// the stops whose name holds it are offered.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "hmi/commands/page_access.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/transit_pages/transit_pages.h"
#include "poi/transit.h"
#include "ui/pages.h"

using namespace search_kit;

namespace {

enum : int32_t { kReturn = 1, kPrior = 2, kNext = 3, kSearch = 4, kFirstStop = 10 };
constexpr int kMaxStops = 512;
constexpr int32_t kStopNameRequest = 24;  // the tag of the text input request

TmqBusStopItem g_stops[kMaxStops];
int g_count = 0;

const char* button_name(int k) {
  static char names[kTransitStopButtons][16];
  std::snprintf(names[k], sizeof names[k], "btnT2Stop%d", k + 1);
  return names[k];
}

// The city's stops through the table's name search: those whose name holds
// the searched name, every stop without one.
void load() {
  g_count = 0;
  auto* t = static_cast<TmqBusApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_BUS));
  if (t == nullptr || t->slot[20] == nullptr || !tmq_hmi_TransitOpen()) return;
  const auto find = reinterpret_cast<int16_t (*)(const char16_t*, TmqBusStopItem*, int32_t)>(t->slot[20]);
  const char16_t* name = tmq_hmi_TransitPagesState().search;
  g_count = std::max<int>(find(name[0] != 0 ? name : nullptr, g_stops, kMaxStops), 0);
}

// The name typed on the text input page: the stops are searched by it from
// the first on. The page then goes back to T2.
int32_t name_typed(const char16_t* text, void*) {
  TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  std::memset(s.search, 0, sizeof s.search);
  for (int i = 0; text != nullptr && i + 1 < kTransitSearchUnits && text[i] != 0; ++i) s.search[i] = text[i];
  s.firstStop = 0;
  load();
  return 0;
}

void show() {
  const TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  SetText("lblT2For", s.choosing == 2 ? u"选择终点" : u"选择起点");
  for (int k = 0; k < kTransitStopButtons; ++k) {
    const int i = s.firstStop + k;
    Show(button_name(k), i < g_count);
    if (i < g_count) SetText(button_name(k), g_stops[i].name);
  }
  if (s.search[0] != 0)
    SetText("lblT2For", (std::u16string(s.choosing == 2 ? u"选择终点：" : u"选择起点：") + s.search).c_str());
  Enable("btnT2Prior", s.firstStop > 0);
  Enable("btnT2Next", s.firstStop + kTransitStopButtons < g_count);
}

int32_t t2_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  const int32_t id = IdOf(widget);
  if (id == kReturn) {
    Back(kTransBack);
  } else if (id == kSearch) {
    tmq_hmi_SetTextInputRequest(kStopNameRequest, name_typed, s.search);
    tmq_hmi_OpenSettingsEntry(kSetEntryM9);
  } else if (id == kPrior || id == kNext) {
    s.firstStop = std::clamp(s.firstStop + (id == kNext ? kTransitStopButtons : -kTransitStopButtons), 0,
                             std::max(g_count - 1, 0));
    show();
    shared_ui::RedrawTop(1);
  } else if (id >= kFirstStop && id < kFirstStop + kTransitStopButtons) {
    const int i = s.firstStop + (id - kFirstStop);
    if (i >= g_count) return 0;
    char16_t* name = s.choosing == 2 ? s.toName : s.fromName;
    std::memset(name, 0, sizeof s.fromName);
    std::memcpy(name, g_stops[i].name, std::min(sizeof s.fromName, sizeof g_stops[i].name) - sizeof(char16_t));
    (s.choosing == 2 ? s.toStop : s.fromStop) = g_stops[i].id;
    s.planned = false;
    Back(kTransBack);
  }
  return 0;
}

const char* t2_layout() { return "T2.lay"; }

void t2_init(TmqUiHandle page) {
  BindEntry buttons[4 + kTransitStopButtons] = {{kReturn, "btnReturn", kHandler},
                                                {kPrior, "btnT2Prior", kHandler},
                                                {kNext, "btnT2Next", kHandler},
                                                {kSearch, "btnT2Search", kHandler}};
  for (int k = 0; k < kTransitStopButtons; ++k)
    buttons[4 + k] = {static_cast<uint32_t>(kFirstStop + k), button_name(k), kHandler};
  Bind(page, t2_command, buttons);
  for (int k = 0; k < kTransitStopButtons; ++k) tmq_hmi_TransitTextRoom({button_name(k)});
  tmq_hmi_TransitTextRoom({"lblT2For"});
  // A new choice of stops starts from all of them.
  TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  std::memset(s.search, 0, sizeof s.search);
  s.firstStop = 0;
  load();
  show();
  Focus(page, "btnReturn");
}

void t2_activate(TmqUiHandle page) {
  RefreshCaches(page);
  show();
}

}  // namespace

const TmqPageDescriptor* tmq_hmi_T2_Descriptor() {
  static const TmqPageDescriptor kT2 = {t2_layout,           t2_init,
                                        t2_activate,         tmq_hmi_TransitNoInput,
                                        tmq_hmi_TransitNoDraw, tmq_hmi_TransitAfterDraw,
                                        tmq_hmi_TransitNoStep, t2_layout,
                                        nullptr,              nullptr,
                                        nullptr};
  return &kT2;
}
