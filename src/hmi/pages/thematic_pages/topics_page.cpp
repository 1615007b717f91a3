// Page P: the topics (projects) of the thematic district, a label naming the
// district and a switch to the district picker in thematic mode, whose
// recent districts live in the keyword history entry of "P.lay". Also the
// vehicle's city taken as the thematic district once per run.
#include <cstring>

#include "dal/aux_db.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/thematic_pages/thematic_page_kit.h"
#include "hmi/thematic/thematic_file.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace thm_page;
namespace hh = hmi_history;

namespace {

// Shows the topics of the thematic district and leads on to a topic's points, its details or the
// district picker. The thematic code ties it together: it filters the list, names the district in
// the label and is what a picked district changes. The picker works through hooks that the switch
// button installs and that activation, exit and every command of P remove first. Recent districts
// are two parallel lists, names and codes, kept newest first, where equal positions belong
// together.
constexpr uint32_t kProjectList = 4;
constexpr int32_t kLabelUnits = 64;
constexpr int32_t kRecentNameUnits = 20;
constexpr int32_t kVehicleCityEvents = 10;  // the finest district level at a point
constexpr int16_t kLevelProvince = 1, kLevelCity = 2;
constexpr char kOwnerName[] = "P.lay";

// The record is zeroed first, so its text is empty and its numbers are 0 even when there is no
// service to fill it.
bool district_info(int32_t code, TmqDistrictInfo* out) {
  std::memset(out, 0, sizeof *out);
  return Services().districtInfo != nullptr && Services().districtInfo(code, out);
}

// The district picker S0 takes its opener's hooks from the search pages'
// hand-over: P's history provider and its handling of the chosen district.
void picker_provider(int32_t) { tmq_hmi_P_InstallHistoryProvider(); }

// The hand-over is shared with other openers of the picker, so its hooks are cleared only while
// they are still P's own.
void clear_picker_hooks() {
  State().pickerProvider = nullptr;
  State().pickerChosen = nullptr;
  TmqSearchHandover& h = tmq_hmi_SearchHandover();
  if (h.districtChosen == tmq_hmi_P_OnDistrictChosen) h.districtChosen = nullptr;
  if (h.providerHook == picker_provider) h.providerHook = nullptr;
}

void build_project_list() { tmq_hmi_FilterThematicProjects(tmq_hmi_GetThematicCode(), true); }

int32_t list_select(TmqUiHandle, TmqUiHandle, int32_t index) { return tmq_hmi_P_OnProjectRow(index); }

// ---- recent districts: names in the first list, codes in the second ----
uint8_t* recent_entry() {
  // The result points into the history table itself, so writes through it change the stored
  // history. Null means no table or no entry for P.
  hmi_input::TmqInputState& in = tmq_hmi_Input();
  if (in.historyTable == nullptr) return nullptr;
  const int32_t i = tmq_hmi_FindHistoryEntry(kOwnerName);
  return i >= 0 ? in.historyTable + static_cast<size_t>(i) * hh::kEntrySize : nullptr;
}
// k is not checked here; callers keep it within 0 .. hh::kKeywords - 1.
uint8_t* name_slot(uint8_t* entry, int32_t k) { return entry + hh::kLetters + k * hh::kKeywordSize; }
uint8_t* code_slot(uint8_t* entry, int32_t k) { return entry + hh::kNames + k * hh::kKeywordSize; }

// Entries 0..k-1 move down one in both lists; entry k's bytes are returned.
void move_down(uint8_t* entry, int32_t k, uint8_t* name, uint8_t* code) {
  // Entry k is saved first because the loop overwrites it. The loop runs from the back so that
  // each slot is copied before it is replaced: for k = 2, slot 1 goes to 2, then slot 0 to 1. Slot
  // 0 keeps its old bytes until the caller writes it.
  std::memcpy(name, name_slot(entry, k), hh::kKeywordSize);
  std::memcpy(code, code_slot(entry, k), hh::kKeywordSize);
  for (int32_t i = k; i > 0; --i) {
    std::memcpy(name_slot(entry, i), name_slot(entry, i - 1), hh::kKeywordSize);
    std::memcpy(code_slot(entry, i), code_slot(entry, i - 1), hh::kKeywordSize);
  }
}

bool owner_on_top() {
  return std::strncmp(TopName(), tmq_hmi_Input().historyOwner, sizeof tmq_hmi_Input().historyOwner) == 0;
}

}  // namespace

const char* tmq_hmi_P_GetLayoutName() { return "P.lay"; }

// Probes rows until one has no project: indices for rows 0, 1 and 2 and a negative one for row 3
// give 3.
int32_t tmq_hmi_P_GetProjectCount() {
  int32_t rows = 0;
  for (int32_t row = 0; tmq_hmi_GetFilteredProject(row) >= 0; ++row) rows = row + 1;
  return rows;
}

namespace {
// The list's hint while the district has no topics.
void show_hint() { shared_ui::ShowNamed("lblTextHint", tmq_hmi_P_GetProjectCount() == 0); }
}  // namespace

void tmq_hmi_P_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnSwitchThematic", kHandler},
                                       {kProjectList, "lstDistricts", kNoHandler}};
  Bind(page, tmq_hmi_P_OnCommand, kWidgets);
  // The filter must run before the list is set up and row 0 selected, since both rely on the
  // project count.
  build_project_list();
  tmq_ui_SetupListWidget(kProjectList, tmq_ui_GetListCurrentItem(kProjectList, 1), tmq_hmi_P_GetProjectCount,
                         tmq_hmi_P_FillProjectRow, 0, 0, list_select, nullptr, 1);
  Focus(page, "btnReturn");
  SelectFirstRow(kProjectList, tmq_hmi_P_GetProjectCount());
  show_hint();
}

void tmq_hmi_P_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  clear_picker_hooks();
  // The district may have changed since the page was last on top, so the rows are filtered again
  // before the list is clamped to their new count.
  build_project_list();
  ReclampList(kProjectList, tmq_hmi_P_GetProjectCount());
  show_hint();
}

void tmq_hmi_P_OnExit(TmqUiHandle) { clear_picker_hooks(); }

int32_t tmq_hmi_P_FillProjectRow(int32_t row, TmqUiHandle rowWidget) {
  const int32_t index = tmq_hmi_GetFilteredProject(row);
  const uint8_t* project = index >= 0 ? tmq_hmi_ThematicProject(index) : nullptr;
  char16_t name[thematic_file::kProjNameUnits] = {};
  if (project != nullptr) {
    const ByteSpan record(project, thematic_file::kProjectSize);
    // Stops one unit short of the array, so the zero filled in above always ends the name, even if
    // the record's name has no terminator.
    for (size_t k = 0; k + 1 < thematic_file::kProjNameUnits; ++k) {
      name[k] = static_cast<char16_t>(record.u16(thematic_file::kProjName + 2 * k));
      if (name[k] == 0) break;
    }
  }
  SetTextIn(rowWidget, "lblProject", name);
  HookDetails(rowWidget, row, tmq_hmi_P_OnDetailsButton);
  return 0;
}

int32_t tmq_hmi_P_OnProjectRow(int32_t row) {
  State().selectedProjectRow = row;
  Open("P1");
  return 0;
}

int32_t tmq_hmi_P_OnDetailsButton(TmqUiHandle button) {
  const int32_t row = IdOf(button);
  if (button == nullptr || row < 0) return 0;
  State().selectedProjectRow = row;
  // Cleared in full and then filled with at most 15 characters, so the name stays terminated.
  std::memset(State().returnPage, 0, sizeof State().returnPage);
  std::strncpy(State().returnPage, TopName(), sizeof State().returnPage - 1);
  Open("P2");
  return 0;
}

int32_t tmq_hmi_P_OnCommand(TmqUiHandle widget) {
  // Hooks from an earlier visit to the picker go first; only the switch button below sets them
  // again.
  clear_picker_hooks();
  if (BackOrHome(IdOf(widget))) return 0;
  switch (IdOf(widget)) {
    case 3:
      State().pickerProvider = tmq_hmi_P_InstallHistoryProvider;
      State().pickerChosen = tmq_hmi_P_OnDistrictChosen;
      tmq_hmi_SearchHandover().providerHook = picker_provider;
      tmq_hmi_SearchHandover().districtChosen = tmq_hmi_P_OnDistrictChosen;
      tmq_hmi_Input().searchKind = kThematicKindDistricts;
      Open("S0");
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_P_OnBeforeDraw(TmqUiHandle) {
  char16_t text[kLabelUnits] = {};
  TmqDistrictInfo district{}, parent{};
  if (district_info(tmq_hmi_GetThematicCode(), &district)) {
    int32_t n = 0;
    if (district.parent > 0 && district_info(district.parent, &parent)) {
      // The parent's name is shortened to two characters, or three for these two codes: with any
      // other code, "广东省" and "深圳市" give "广东深圳市". No parent, or a failed lookup, leaves the
      // district's name alone.
      const int32_t keep = district.parent == 150000 || district.parent == 230000 ? 3 : 2;
      for (; n < keep && parent.text[n] != 0; ++n) text[n] = parent.text[n];
    }
    for (int32_t k = 0; n + 1 < kLabelUnits && district.text[k] != 0; ++k) text[n++] = district.text[k];
  }
  TmqUiHandle label = Named("lblCityChoose");
  shared_ui::SetText(label, text);
  if (Services().mirrorButtonImages != nullptr) Services().mirrorButtonImages(label, Named("btnSwitchThematic"));
  return 0;
}

// ---- the district picker in thematic mode ----

void tmq_hmi_P_InstallHistoryProvider() {
  hmi_input::TmqInputState& in = tmq_hmi_Input();
  in.historyProvider = {};
  std::memset(in.historyOwner, 0, sizeof in.historyOwner);
  // The owner is whichever page is on top now, not P by name; owner_on_top later refuses picks and
  // additions when another page is on top. The list itself is still found under "P.lay".
  std::strncpy(in.historyOwner, TopName(), 16);
  in.historyProvider.pick = [](int32_t row) { tmq_hmi_P_PickRecentDistrict(row); };
  in.historyProvider.add = [] { tmq_hmi_P_AddRecentDistrict(); };
}

// Moves the chosen pair to the front and makes its code the thematic district: row 2 of A B C D
// gives C A B D. With another page on top, no entry or a row out of range, it returns -1 and
// changes nothing.
int32_t tmq_hmi_P_PickRecentDistrict(int32_t row) {
  if (!owner_on_top()) return -1;
  uint8_t* entry = recent_entry();
  if (entry == nullptr || row < 0 || row >= hh::kKeywords) return -1;
  uint8_t name[hh::kKeywordSize], code[hh::kKeywordSize];
  move_down(entry, row, name, code);
  std::memcpy(name_slot(entry, 0), name, hh::kKeywordSize);
  std::memcpy(code_slot(entry, 0), code, hh::kKeywordSize);
  tmq_hmi_SetThematicCode(rd_i32(code));
  Back();
  return 0;
}

int32_t tmq_hmi_P_AddRecentDistrict() {
  if (!owner_on_top()) return -1;
  const int32_t code = tmq_hmi_GetThematicCode();
  TmqDistrictInfo district{};
  if (!district_info(code, &district)) return -1;
  const int32_t units = LengthOf(district.text, kRecentNameUnits);
  if (units == 0) return -1;
  uint8_t* entry = recent_entry();
  if (entry == nullptr) return -1;
  // Zero padding matters because the duplicate search below compares whole slots, not just the
  // characters up to the terminator.
  uint8_t name[hh::kKeywordSize] = {};
  for (int32_t k = 0; k < units; ++k) wr_u16(name + 2 * k, district.text[k]);
  // Without a duplicate the last slot is the one given up, so the oldest district drops out. A
  // district already in slot 3 only shifts slots 0..2 down, leaving later ones in place. Both name
  // and code must match.
  int32_t at = hh::kKeywords - 1;
  for (int32_t k = 0; k < hh::kKeywords; ++k)
    if (std::memcmp(name_slot(entry, k), name, hh::kKeywordSize) == 0 && rd_i32(code_slot(entry, k)) == code) {
      at = k;
      break;
    }
  uint8_t oldName[hh::kKeywordSize], oldCode[hh::kKeywordSize];
  move_down(entry, at, oldName, oldCode);
  std::memcpy(name_slot(entry, 0), name, hh::kKeywordSize);
  std::memset(code_slot(entry, 0), 0, hh::kKeywordSize);
  wr_i32(code_slot(entry, 0), code);
  return 0;
}

int32_t tmq_hmi_P_OnDistrictChosen(const TmqDistrictInfo* district) {
  // A province is not taken: the picker goes down into it.
  if (district == nullptr || district->level <= kLevelProvince) return 0;
  // The code is set before the history is updated because tmq_hmi_P_AddRecentDistrict takes the
  // district from it, not from an argument.
  tmq_hmi_SetThematicCode(district->code);
  if (Services().saveSettings != nullptr) Services().saveSettings();
  // Provider first, then the keyword, then Back: the addition is accepted only while the page
  // recorded as owner is still on top.
  tmq_hmi_P_InstallHistoryProvider();
  hmi_input::TmqInputState& in = tmq_hmi_Input();
  std::memcpy(in.historyKeyword, in.text, sizeof in.historyKeyword);
  tmq_hmi_AddKeywordToHistory();
  Back();
  State().pickerChosen = nullptr;
  return 1;
}

// Each unknown answer ends the attempt with the district unchanged. The function keeps no record
// of having run, so calling it once is up to the caller.
void tmq_hmi_FollowVehicleThematicCity() {
  TmqThematicPagesServices& s = Services();
  int32_t point[2] = {};
  if (s.vehiclePoint == nullptr || s.vehiclePoint(point) != 0) return;
  if (s.districtAtPoint == nullptr || s.districtAtLevel == nullptr) return;
  const int32_t district = s.districtAtPoint(point, kVehicleCityEvents);
  if (district <= 0) return;
  const int32_t city = s.districtAtLevel(district, kLevelCity);
  if (city <= 0) return;
  // Without the service this is 0, which never equals the city, already known to be above 0.
  const int32_t search = s.searchDistrict != nullptr ? s.searchDistrict() : 0;
  // A city that is already the search district or the thematic one changes nothing and saves no
  // settings.
  if (city == search || city == tmq_hmi_GetThematicCode()) return;
  tmq_hmi_SetThematicCode(city);
  if (s.saveSettings != nullptr) s.saveSettings();
}
