// The overspeed page M76 of one road class: the class's warning switch in the
// first row and its speeds below, each change written to the settings record
// and to route planning's options.
#include "hmi/pages/settings_pages/settings_kit.h"
#include "ui/pages.h"
#include "util/byte_io.h"

using namespace set_page;
namespace hs = hmi_settings;

namespace {

// Lets the driver switch the overspeed warning of one road class on or off and pick its limit from
// a list of speeds. The working values are in the shared page state, which has to be filled before
// the page opens, because init only binds the widgets and sets up the list. A row click changes
// the state, store copies it to the settings record and the route options, and the list is then
// reset so that its rows are filled from the new values.
enum : int32_t { kReturn = 1, kExit = 2 };
constexpr uint32_t kList = 2012276;
constexpr int32_t kSpeedStep = 10;
// Warning bits of the route options' flag word: highway, expressway, ordinary road.
constexpr uint32_t kWarnBits[3] = {1u << 10, 1u << 11, 1u << 12};

int32_t row_count() { return State().speedRows + 1; }

// 0 highway, 1 expressway, 2 ordinary road; -1 for another option.
int32_t road_class() {
  // Options 27, 28 and 29 give 0, 1 and 2. The result indexes three-element arrays in store, so
  // other options must come out as -1.
  const int32_t k = State().overspeedOption - 27;
  return k >= 0 && k <= 2 ? k : -1;
}

void store() {
  TmqSettingsPagesState& st = State();
  const int32_t k = road_class();
  TmqRouteOptions o{};
  const bool have = ModelServices().getRouteOptions != nullptr && ModelServices().getRouteOptions(&o) == 0;
  if (k >= 0) {
    uint8_t* s = Record();
    s[hs::kOverspeedWarnings + k] = static_cast<uint8_t>(st.overspeedSwitch != 0 ? 1 : 0);
    // The limits are 16-bit values side by side, so class 2 lies 4 bytes after class 0, while the
    // switches above take one byte each.
    wr_i16(s + hs::kHighwayLimit + 2 * k, static_cast<int16_t>(st.overspeedLimit));
    int16_t* limits[3] = {&o.optValue1, &o.optValue2, &o.optValue3};
    *limits[k] = static_cast<int16_t>(st.overspeedLimit);
    // Changes this class's bit alone; the other flags go back as they were read.
    o.optFlags = st.overspeedSwitch != 0 ? o.optFlags | kWarnBits[k] : o.optFlags & ~kWarnBits[k];
  }
  // Options that could not be read are not written back: o would then hold zeros outside this
  // class's fields and wipe the other options.
  if (have && ModelServices().setRouteOptions != nullptr) ModelServices().setRouteOptions(&o);
  MarkPending();
}

void init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {kReturn, "btnReturn", kHandler}, {kExit, "btnExit", kHandler}, {kList, "lstAddressBook", kNoHandler}};
  shared_ui::BindAll(page, tmq_hmi_M76_OnCommand, kWidgets);
  tmq_ui_SetupListWidget(kList, row_count(), row_count, tmq_hmi_M76_FillRow, 0, 0, tmq_hmi_M76_OnRowClick, nullptr, 0);
  sys_page::Focus(page, "btnReturn");
}

}  // namespace

int32_t tmq_hmi_M76_FillRow(int32_t index, TmqUiHandle row) {
  TmqSettingsPagesState& st = State();
  TmqUiHandle left = Child(row, "lblSetLeft"), open = Child(row, "imgOpen"), next = Child(row, "imgNextInterface");
  if (index == 0) {
    const int32_t k = road_class();
    shared_ui::SetText(left, k == 0 ? u"高速公路" : k == 1 ? u"快速道路" : u"一般道路");
    Show(open, true);
    SetPicture(open, st.overspeedSwitch != 0 ? kSetPicCheckOn : kSetPicCheckOff);
    Show(next, false);
    Enable(row, true);
    return 0;
  }
  // Row 0 is the switch, so speeds count from row 1: with a lowest speed of 60, row 1 shows 60 and
  // row 4 shows 90. The click handler repeats this formula and must stay in step with it.
  const int32_t speed = st.lowestSpeed + (index - 1) * kSpeedStep;
  char16_t text[24];
  sys_page::Format(text, 24, "    %dkm", speed);
  shared_ui::SetText(left, text);
  Show(open, false);
  Show(next, true);
  SetPicture(next, speed == st.overspeedLimit ? kSetPicRadioOn : kSetPicRadioOff);
  // Speeds are enabled only while the warning is on; row 0 stays enabled so that it can be turned
  // on again.
  Enable(row, st.overspeedSwitch != 0);
  return 0;
}

int32_t tmq_hmi_M76_OnRowClick(TmqUiHandle list, TmqUiHandle, int32_t index) {
  TmqSettingsPagesState& st = State();
  if (index < 0 || index >= row_count()) return 0;
  if (index == 0)
    st.overspeedSwitch = st.overspeedSwitch != 0 ? 0 : 1;
  else
    st.overspeedLimit = st.lowestSpeed + (index - 1) * kSpeedStep;
  store();
  ResetList(list);
  return 0;
}

int32_t tmq_hmi_M76_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  sys_page::ReturnOrExit(sys_page::IdOf(widget), 2);
  return 0;
}

void tmq_hmi_JoinOverspeedPage() {
  using namespace sys_page;
  JoinPage(kSetEntryM76, NamedPage<"M76.lay">(init, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_M76_OnCommand);
}
