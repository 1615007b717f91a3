// The settings menu M7: four tabs over one list of the menu rows of the tab's
// group, the row clicks that flip a check row or open the item's editing
// page, and the two questions of the initialise tab (delete the user data,
// reset every setting).
#include <cstring>

#include "hmi/pages/settings_pages/settings_kit.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace set_page;

namespace {

// Runs the settings menu: four tabs share one flat array of menu items, and the model's group and
// firstItem say which stretch of it is on screen. Choosing a tab sets these two and rebuilds the
// list, and the row handlers then add firstItem to the row index to find their item. Clicks apply
// a value, open an editing page or ask a question whose yes button runs one of the two long
// clean-up routines at the end. The layout has a short and a long list, and the number of rows
// decides which is used.
enum : int32_t { kReturn = 1, kExit = 2, kDisplay = 3, kVoice = 4, kGuide = 5, kInitialise = 6, kShortList = 7 };
constexpr uint32_t kLongList = 2012276;
constexpr int32_t kLongFrom = 6;  // rows from which the long list is used
constexpr int32_t kIconQuestion = 48;
constexpr int32_t kTextResetQuestion = 30;

// One tab button with its picture numbers for the unselected and the selected look.
struct Tab {
  const char* name;
  uint32_t plain, selected;
};
// The order is that of the group constants: entry t belongs to group kSettingsGroupDisplay + t.
const Tab kTabs[4] = {{"btnDisplay", 53340, 54120},
                      {"btnVoice", 53350, 54130},
                      {"btnGuide", 53380, 54140},
                      {"btnInitializate", 53400, 54150}};

// Five rows use the short list, six the long one. The builder, the row filler and the list name
// all ask here, so they agree on the widget in use.
bool long_form() { return tmq_hmi_M7_CountGroupRows(&Model()) >= kLongFrom; }

int32_t row_count() { return tmq_hmi_M7_CountGroupRows(&Model()); }

// Depends on the model's group being set and on the widgets being bound, since the list is set up
// by its bound number. The list not in use is both hidden and disabled.
void build_list() {
  const bool isLong = long_form();
  TmqUiHandle shortList = sys_page::Named("lstSystemList1"), longList = sys_page::Named("lstSystemList");
  Show(shortList, !isLong);
  Enable(shortList, !isLong);
  Show(longList, isLong);
  Enable(longList, isLong);
  // The short list's scroll bar: hidden in the D003G004 build, as the layout has it in the others.
  if (!isLong && State().scheme == 3)
    if (shortList != nullptr) Show(reinterpret_cast<TmqListBoxOps*>(shortList)->GetItemView(shortList), false);
  const uint32_t id = isLong ? kLongList : static_cast<uint32_t>(kShortList);
  tmq_ui_SetupListWidget(id, row_count(), row_count, tmq_hmi_M7_FillRow, 0, 0, tmq_hmi_M7_OnRowClick, nullptr, 0);
  // No row starts out selected, so a selection from the previous tab does not carry over.
  ClearListSelection(isLong ? longList : shortList);
  for (int t = 0; t < 4; ++t) {
    const bool current = Model().group == kSettingsGroupDisplay + t;
    if (TmqUiHandle tab = sys_page::Named(kTabs[t].name))
      shared_ui::SetButtonImages(tab, current ? kTabs[t].selected : kTabs[t].plain);
  }
}

void show_group(int16_t group, TmqUiHandle page) {
  TmqSettingsModel& m = Model();
  // The group has to change first, because the row count, the list choice and the tab pictures
  // below are derived from the model.
  m.group = group;
  if (group == kSettingsGroupDisplay) {
    m.firstItem = 0;
  } else {
    const int32_t first = tmq_hmi_FirstGroupRow(&m, group);
    // A negative answer means no row was found for the group, and firstItem keeps its value.
    if (first >= 0) m.firstItem = static_cast<int16_t>(first);
  }
  build_list();
  tmq_ui_RefreshResultList();
  if (group == kSettingsGroupGuide || group == kSettingsGroupInitialise)
    ClearListSelection(sys_page::Named(tmq_hmi_M7_ListName()));
  sys_page::FullRedraw(page);
}

// Serves as the no button of the questions, and the yes handlers call it last, so either answer
// closes the box.
int32_t close_box(TmqUiHandle) { return tmq_ui_GoBack(); }

void ask(const char16_t* text, TmqUiClickFn yes) {
  tmq_ui_ShowMessageBox(kIconQuestion, 0, 1, nullptr, text, 2, yes, close_box, nullptr, nullptr);
}

void open_row_page(const TmqSettingsMenuItem& r) {
  // An item without a layout has no page to open, and currentItem is left alone.
  if (r.page.GetLayoutName == nullptr) return;
  // Set before the page opens, so that the opened page can tell which item it edits.
  Model().currentItem = r.itemId;
  OpenDescriptor(r.page);
}

}  // namespace

const char* tmq_hmi_M7_GetLayoutName() { return "M7.lay"; }
const char* tmq_hmi_M7_ListName() { return long_form() ? "lstSystemList" : "lstSystemList1"; }

void tmq_hmi_M7_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{kReturn, "btnReturn", kHandler},     {kExit, "btnExit", kHandler},
                                       {kDisplay, "btnDisplay", kHandler},   {kVoice, "btnVoice", kHandler},
                                       {kGuide, "btnGuide", kHandler},       {kInitialise, "btnInitializate", kHandler},
                                       {kShortList, "lstSystemList1", kNoHandler}, {kLongList, "lstSystemList", kNoHandler}};
  TmqSettingsModel& m = Model();
  m.group = kSettingsGroupDisplay;
  m.firstItem = 0;
  // Binding comes before build_list, which looks the lists up by the numbers given here.
  shared_ui::BindAll(page, tmq_hmi_M7_OnCommand, kWidgets);
  build_list();
  tmq_hmi_M7_FillValues(&m);
  sys_page::Focus(page, "btnDisplay");
}

void tmq_hmi_M7_OnActivate(TmqUiHandle page) {
  sys_page::RefreshCaches(page);
  // Values are filled again on activation, as an editing page opened from here may have changed
  // them.
  tmq_hmi_M7_FillValues(&Model());
}

void tmq_hmi_M7_OnExit(TmqUiHandle) { Call(Services().saveParams, 1u); }

int32_t tmq_hmi_M7_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = sys_page::IdOf(widget);
  if (sys_page::ReturnOrExit(id, 2)) return 0;
  // Button numbers 3 to 6 map onto four consecutive groups: number 5 gives kSettingsGroupDisplay +
  // 2, the third tab. Both runs must keep the same order.
  if (id >= kDisplay && id <= kInitialise)
    show_group(static_cast<int16_t>(kSettingsGroupDisplay + id - kDisplay), shared_ui::TopPage());
  return 0;
}

int32_t tmq_hmi_M7_FillRow(int32_t index, TmqUiHandle row) {
  TmqSettingsModel& m = Model();
  // The index counts within the tab: with firstItem 9, row 2 is item 11. The test below covers the
  // whole array, not the end of the group.
  const int32_t at = m.firstItem + index;
  if (index < 0 || at < 0 || at >= m.itemCount) return 0;
  const TmqSettingsMenuItem& r = m.items[at];
  // The two lists name their row children differently, so the names must come from the list that
  // is showing.
  const bool isLong = long_form();
  const char* left = isLong ? "lblSetLeft" : "lblSetLeft1";
  const char* checkValue = isLong ? "lblSetRight" : "lblSetRight1";
  const char* checkImage = isLong ? "imgOpen" : "imgOpen1";
  const char* openValue = isLong ? "lblSetRight2" : "lblSetRight3";
  const char* openImage = isLong ? "imgNextInterface" : "imgNextInterface1";
  SetGbk(Child(row, left), r.name);
  // A row carries two value and picture pairs. Check rows use the first pair, while radio rows and
  // rows that open a page use the second; the other pair is hidden because rows may be filled
  // again for another item.
  const bool check = r.kind == kSettingsCheck;
  Show(Child(row, checkValue), check);
  Show(Child(row, checkImage), check);
  Show(Child(row, openValue), !check);
  Show(Child(row, openImage), !check);
  SetGbk(Child(row, check ? checkValue : openValue), r.value);
  SetPicture(Child(row, check ? checkImage : openImage), RowPicture(r.kind, r.state));
  return 0;
}

int32_t tmq_hmi_M7_OnRowClick(TmqUiHandle list, TmqUiHandle row, int32_t index) {
  using ClickHook = int (*)(TmqUiHandle, TmqUiHandle, int32_t);
  // Hook 48 sees the click first: an answer of 0 ends the handling here, and anything else, or no
  // hook, goes on as usual.
  if (auto hook = reinterpret_cast<ClickHook>(Hook(48)))
    if (hook(list, row, index) == 0) return 0;
  TmqSettingsModel& m = Model();
  const int32_t at = m.firstItem + index;
  if (index < 0 || at < 0 || at >= m.itemCount) return 0;
  TmqSettingsMenuItem& r = m.items[at];
  switch (r.kind) {
    case kSettingsOpens:
      // Items 16 and 17 are actions behind a question; the remaining items of this kind open their
      // own page.
      if (r.itemId == 16)
        ask(u"您确定删除用户数据吗？", tmq_hmi_DeleteUserData);
      else if (r.itemId == 17)
        ask(Text(kTextResetQuestion), tmq_hmi_InitialiseAllSettings);
      else
        open_row_page(r);
      break;
    case kSettingsCheck:
      // The state flips before the item is applied, since ApplyItem receives just the model and
      // the position and has to find the new value there.
      r.state = r.state != 0 ? 0 : 1;
      tmq_hmi_M7_ApplyItem(&m, at);
      break;
    case kSettingsRadio:
      tmq_hmi_SelectMenuRow(&m, at);
      tmq_hmi_M7_ApplyItem(&m, at);
      break;
    // Selects and applies the row first, so the choice already holds when its page opens and stays
    // if the driver goes straight back.
    case kSettingsRadioOpens:
      tmq_hmi_SelectMenuRow(&m, at);
      tmq_hmi_M7_ApplyItem(&m, at);
      open_row_page(m.items[at]);
      break;
    default:
      break;
  }
  ResetList(list);
  return 0;
}

// Runs the deletions one by one, skipping services that are not set, then saves and closes the
// question box. Nothing is reported back if a step does nothing.
int32_t tmq_hmi_DeleteUserData(TmqUiHandle) {
  TmqSettingsPagesServices& s = Services();
  Call(s.clearOftenUsed);
  Call(s.clearTrackTable);
  Call(s.clearHistoryPositions);
  Call(s.clearAddressBook);
  Call(s.clearHistoryTracks);
  Call(s.clearUserCameras);
  Call(s.clearRouteFiles);
  Call(s.eventHook, 0, 1);
  Call(s.saveParams, 5u);
  return close_box(nullptr);
}

int32_t tmq_hmi_InitialiseAllSettings(TmqUiHandle) {
  TmqSettingsPagesServices& s = Services();
  Call(s.clearRoutePoints);
  Call(s.prepareAvoidRoads);
  if (Ask(s.routePointCount, 0) > 0) {
    Call(s.cancelRoute);
    Call(s.broadcastState, 8);
  }
  Call(s.saveRouteParams);
  // Reads the recording flag before resetSettings runs further down, so the decision rests on the
  // setting as the driver left it.
  if (Record()[hmi_settings::kTrackRecording] != 0) Call(s.closeRecordingTrack);
  // Hook 42 is called only when the refresh answers 0; without the service the fallback 1 skips
  // it.
  if (Ask(s.refreshDayNight, 1) == 0) {
    using DayNightHook = int (*)(int32_t, int32_t);
    if (auto hook = reinterpret_cast<DayNightHook>(Hook(42))) hook(0, 1);
  }
  Call(s.resetSettings);
  // Saving follows the reset, so that the values saved are the reset ones.
  Call(s.saveParams, 31u);
  // The style is read from the record after the reset. With one installed style or none there is
  // nothing to switch to.
  if (Ask(s.installedStyles, 0) > 1) Call(ModelServices().switchResourceSet, static_cast<int32_t>(Record()[hmi_settings::kUiStyle]));
  Call(ModelServices().stopDayNightTimer);
  return close_box(nullptr);
}
