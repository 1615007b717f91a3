// The value list M71 of one settings item: the option rows of the item, a
// click that selects a radio row or flips a check row and applies it, and
// the rows that open the value dialogs (custom day period, route preference,
// overspeed of a road class).
#include "core/shell.h"
#include "hmi/pages/settings_pages/settings_kit.h"
#include "util/byte_io.h"
#include "ui/pages.h"

using namespace set_page;

namespace {

// Shows the option rows of the current settings item as a window onto the model's options, which
// hold other rows too: list index plus firstOption gives the model row. OnInit sets firstOption,
// builds the list and fills the values; FillRow then draws one row at a time from the model. A
// click changes the model row, applies it and resets the list so that the rows are drawn again, or
// it opens another settings page and leaves the list alone.
enum : int32_t { kReturn = 1, kExit = 2 };
constexpr uint32_t kList = 2012276;

int32_t row_count() { return tmq_hmi_M71_CountRows(&Model()); }

const char16_t* title(int32_t item) {
  switch (item) {
    case 1:
      return u"昼夜模式";
    case 3:
      return u"界面风格";
    case 4:
      return u"键盘布局";
    case 5:
      return u"3D详细度设置";
    case 6:
      return u"移图模式";
    case 8:
      return u"方言设置";
    case 9:
      return u"地址簿提示";
    case 11:
      return u"超速设置";
    case 12:
      return u"默认路径计算方式";
    default:
      return u"";
  }
}

// Options 27 to 29 map to k = 0 to 2, and other options do nothing. Option 28 gives k = 1: lowest
// speed 40, nine rows, the second switch and the second limit. The shared state is filled before
// M76 opens.
void open_overspeed(int32_t option) {
  static const int32_t kLowest[] = {60, 40, 20}, kRows[] = {10, 9, 8};
  const int k = option - 27;
  if (k < 0 || k > 2) return;
  TmqSettingsPagesState& st = State();
  const uint8_t* s = Record();
  st.overspeedOption = option;
  st.lowestSpeed = kLowest[k];
  st.speedRows = kRows[k];
  st.overspeedSwitch = s[hmi_settings::kOverspeedWarnings + k];
  // The limits are two bytes each, hence the step of 2 * k, while the switches above are single
  // bytes.
  st.overspeedLimit = rd_i16(s + hmi_settings::kHighwayLimit + 2 * k);
  tmq_hmi_OpenSettingsEntry(kSetEntryM76);
}

}  // namespace

const char* tmq_hmi_M71_GetLayoutName() { return "M71.lay"; }

void tmq_hmi_M71_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {kReturn, "btnReturn", kHandler}, {kExit, "btnExit", kHandler}, {kList, "lstSystemList", kNoHandler}};
  TmqSettingsModel& m = Model();
  const int32_t first = tmq_hmi_FirstOptionRow(&m, m.currentItem);
  // A negative result keeps the previous firstOption. This has to be settled before the list is
  // set up, as FillRow adds it to each index.
  if (first >= 0) m.firstOption = static_cast<int16_t>(first);
  shared_ui::BindAll(page, tmq_hmi_M71_OnCommand, kWidgets);
  tmq_ui_SetupListWidget(kList, row_count(), row_count, tmq_hmi_M71_FillRow, 0, 0, tmq_hmi_M71_OnListItem, nullptr, 0);
  tmq_hmi_M71_FillValues(&m);
  sys_page::SetTextNamed("lblT_SDisplay", title(m.currentItem));
  sys_page::Focus(page, "btnReturn");
}

void tmq_hmi_M71_OnActivate(TmqUiHandle page) {
  sys_page::RefreshCaches(page);
  tmq_hmi_M71_FillValues(&Model());
}

void tmq_hmi_M71_OnExit(TmqUiHandle) {
  // Item 5 is the 3D detail setting, so the whole map is redrawn once on leaving and not after
  // each click.
  if (Model().currentItem == 5) Call(Services().redrawMapAll);
}

int32_t tmq_hmi_M71_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  sys_page::ReturnOrExit(sys_page::IdOf(widget), 2);
  return 0;
}

int32_t tmq_hmi_M71_FillRow(int32_t index, TmqUiHandle row) {
  TmqSettingsModel& m = Model();
  // With firstOption 10, list index 2 reads options[12]. An index outside the options leaves the
  // row untouched.
  const int32_t at = m.firstOption + index;
  if (index < 0 || at < 0 || at >= m.optionCount) return 0;
  const TmqSettingOption& r = m.options[at];
  SetGbk(Child(row, "lblSetLeft"), r.name);
  const bool check = r.kind == kSettingsCheck;
  // Both label and picture pairs are set each time, so the pair of the other row kind never stays
  // visible.
  Show(Child(row, "lblSetRight"), check);
  Show(Child(row, "imgOpen"), check);
  Show(Child(row, "lblSetRight1"), !check);
  Show(Child(row, "imgNextInterface"), !check);
  SetGbk(Child(row, check ? "lblSetRight" : "lblSetRight1"), r.value);
  SetPicture(Child(row, check ? "imgOpen" : "imgNextInterface"), RowPicture(r.kind, r.state));
  bool enabled = true;
  const uint8_t* c = Config();
  // Without a configuration the level counts as 0, which disables both detail rows below. Level 4
  // enables index 2 but not index 3.
  const int32_t level = c != nullptr ? c[hmi_cfg::kGlLevel] : 0;
  if (r.itemId == 5 && index == 3) enabled = level >= 5;
  if (r.itemId == 5 && index == 2) enabled = level >= 4;
  // The distance rows follow the prompt switch in the first row.
  if (r.itemId == 9 && index > 0) enabled = m.options[m.firstOption].state != 0;
  Enable(row, enabled);
  return 0;
}

int32_t tmq_hmi_M71_OnListItem(TmqUiHandle list, TmqUiHandle, int32_t index) {
  TmqSettingsModel& m = Model();
  const int32_t at = m.firstOption + index;
  if (index < 0 || at < 0 || at >= m.optionCount) return 0;
  TmqSettingOption& r = m.options[at];
  switch (r.kind) {
    case kSettingsCheck:
      r.state = r.state != 0 ? 0 : 1;
      tmq_hmi_M71_ApplyOption(&m, at);
      break;
    case kSettingsRadio:
      tmq_hmi_SelectOptionRow(&m, at);
      tmq_hmi_M71_ApplyOption(&m, at);
      break;
    case kSettingsRadioOpens:
      if (r.optionId == 4) tmq_hmi_OpenSettingsEntry(kSetEntryM711);
      if (r.optionId == 32) tmq_hmi_OpenSettingsEntry(kSetEntryM75);
      return 0;
    case kSettingsOpens:
      if (r.itemId == 11) open_overspeed(r.optionId);
      return 0;
    default:
      break;
  }
  // Needed beyond the clicked row: selecting a radio row concerns its neighbours, and the first
  // row of item 9 enables or disables the rows after it.
  ResetList(list);
  return 0;
}
