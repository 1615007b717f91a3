// The district picker S0: the districts of one level as a grid of buttons,
// four to a row, with a whole-district entry where a level has one; the
// driver goes down into a district or up one level, takes a district as the
// search district, or picks one of the recently used districts headed by
// the district the vehicle is in. The thematic topics page opens it in a
// thematic mode with a callback that takes the chosen district itself.
#include <cstdio>
#include <cstring>

#include "hmi/input/history_dropdown.h"
#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace search_kit;
namespace hh = hmi_history;

namespace {

// These ids are switched on in OnCommand; the keyboard, arrow and list ids bound with them are
// dealt with elsewhere.
enum : int32_t { kReturn = 1, kExit = 2, kPriorLevel = 3, kSwitchCity2 = 4, kAreaLocate = 5 };
constexpr uint32_t kArrow1 = 2012283, kArrow2 = 2012284, kDisabledWidget = 2012277, kArrowImage = 2012281;
constexpr uint32_t kArrowPicture = 50363;
constexpr uint8_t kMaxName = 8;
constexpr int32_t kRecent = hh::kKeywords;
// Stands for "not among the recent entries". It also has to work as an index in entry_of_row,
// where 5 makes rows 1 to 5 show entries 0 to 4 with none skipped.
constexpr uint8_t kNoCurrentArea = 5;
constexpr int32_t kHongKong = 852000, kMacao = 853000;

const BindEntry kButtons[] = {
    {kReturn, "btnReturn", kHandler},
    {kExit, "btnExit", kHandler},
    {kPriorLevel, "btnPriorLevel", kHandler},
    {kSwitchCity2, "btnSwitchCity2", kHandler},
    {kAreaLocate, "btnAreaLocate", kHandler},
    {kKeywordBox, "edtRecentlyUsed", kHandler},
    {kKeyboardTouch, "btnRecentlyUsed", kHandler},
    {kArrow1, "btnSKWArrow", kHandler},
    {kResultList, "lstDistricts", kNoHandler},
    {kNoResults, "imgNoResults", kHidden},
};

// The page that installed the history provider.
char g_owner[16] = {};

bool thematic() { return in().searchKind == kSearchKindThematicDistricts; }
uint8_t method() { return shared_ui::Setting(shared_set::kInputMethod); }

// The municipalities, Hong Kong and Macao: province codes that are cities as well.
bool province_city(int32_t code) {
  return code == 10000 || code == 20000 || code == 30000 || code == 40000 || code == kHongKong || code == kMacao;
}

// Gives 0, the top level, for code 0 and also when the lookup fails.
int32_t parent_of(int32_t code) {
  TmqDistrictInfo d{};
  return code != 0 && Ask(svc().districtInfo, -1, code, &d) == 0 ? d.parent : 0;
}

// The districts of a level into the grid source; their number.
int32_t list_level(int32_t parent) {
  if (!thematic()) return Ask(svc().listSubDistricts, 0, parent);
  int32_t n = Ask(svc().thematicDistricts, 0, parent == 0 ? -1 : parent, ho().thematic, kSearchThematicDistricts);
  if (n < 0) n = 0;
  if (n > kSearchThematicDistricts) n = kSearchThematicDistricts;
  ho().thematicCount = n;
  return n;
}

int32_t grid_count() {
  const int32_t n =
      thematic() ? ho().thematicCount : Ask(svc().resultCount, 0, static_cast<int32_t>(kSearchKindDistricts));
  return n > 0 ? n : 0;
}

// False leaves the cell without a record; DrawRow then uses an empty one with code 0.
bool grid_record(int32_t i, TmqDistrictInfo* out) {
  if (thematic()) {
    if (i < 0 || i >= ho().thematicCount) return false;
    *out = ho().thematic[i];
    return true;
  }
  return Ask(svc().districtResult, -1, i, out) == 0;
}

// The flag depends on districtCode and shifts the whole grid by one cell, so it must be set again
// after each change of level, before rows are counted or scrolled to.
void set_whole_flag() { in().wholeDistrict = static_cast<uint8_t>(tmq_hmi_S0_HasWholeEntry(in().districtCode)); }

// ---- the recent districts: names in the entry's first list, codes at the
// start of the matching slots of the second ----
uint8_t* recent_entry() {
  // Null when there is no history table or no matching entry, which callers must check. Opened
  // over P, the page uses that page's entry, so the two lists of recent districts stay apart.
  uint8_t* table = in().historyTable;
  if (table == nullptr) return nullptr;
  const bool overThematic = TopIs("S0") && NameIs(NameBelowTop(), "P");
  const int32_t i = tmq_hmi_FindHistoryEntry(overThematic ? "P.lay" : "S0");
  return i >= 0 && i < hh::kEntries ? table + i * hh::kEntrySize : nullptr;
}
// Slot k of the name list and slot k of the code list describe one district, so both lists must be
// moved and written together.
uint8_t* name_slot(uint8_t* e, int32_t k) { return e + hh::kLetters + k * hh::kKeywordSize; }
uint8_t* code_slot(uint8_t* e, int32_t k) { return e + hh::kNames + k * hh::kKeywordSize; }

// The output needs kKeywordUnits + 1 units, since a name that fills its slot has no terminator in
// the table.
void read_name(uint8_t* e, int32_t k, char16_t* out) {
  int32_t n = 0;
  for (; n < hh::kKeywordUnits; ++n) {
    const uint16_t u = rd_u16(name_slot(e, k) + 2 * n);
    if (u == 0) break;
    out[n] = u;
  }
  out[n] = 0;
}

void write_recent(uint8_t* e, int32_t k, const char16_t* name, int32_t code) {
  // Both slots are zeroed first so that a shorter name leaves no tail of the old one behind.
  std::memset(name_slot(e, k), 0, hh::kKeywordSize);
  std::memset(code_slot(e, k), 0, hh::kKeywordSize);
  for (int32_t n = 0; n < hh::kKeywordUnits && name[n] != 0; ++n) wr_u16(name_slot(e, k) + 2 * n, name[n]);
  wr_i32(code_slot(e, k), code);
}

// Entries 0..k-1 move down one; the slot k they cover is lost.
void shift_down(uint8_t* e, int32_t k) {
  if (k <= 0) return;
  // An index past the end, such as kNoCurrentArea may be, is cut to the last slot, so the oldest
  // entry gives way and nothing is written beyond the list.
  if (k > kRecent - 1) k = kRecent - 1;
  std::memmove(name_slot(e, 1), name_slot(e, 0), static_cast<size_t>(k) * hh::kKeywordSize);
  std::memmove(code_slot(e, 1), code_slot(e, 0), static_cast<size_t>(k) * hh::kKeywordSize);
}

void save_history() { Ask(tmq_hmi_InputServices().saveHistory, 0); }

// False until a provider has been installed, and again whenever a page other than the installing
// one is on top; the history callbacks then do nothing.
bool owner_on_top() { return g_owner[0] != 0 && std::strcmp(shared_ui::TopName(), g_owner) == 0; }

// The recent entry shown on drop-down row k > 0 (the current area takes row 0).
int32_t entry_of_row(int32_t k) { return ho().currentAreaIndex >= k ? k - 1 : k; }

void district_name(int32_t mode, int32_t code, char16_t* out, int32_t units) {
  // Emptied first, so a service that writes nothing leaves an empty name, which AddRecent tests
  // for.
  Copy(out, units, u"");
  Call(svc().districtText, mode, code, out, units);
}

// Adapts the two-argument clear handler to the one-argument form the clear buttons take; the
// result is the out value, not the handler's return.
int32_t on_clear_button(TmqUiHandle button) {
  int32_t out = 0;
  tmq_hmi_S0_OnClearText(button, &out);
  return out;
}

void bind(TmqUiHandle page) {
  BindInputLayers(page);
  tmq_ui_BindKeyboard(page, tmq_hmi_S0_OnCommand);
  Bind(page, tmq_hmi_S0_OnCommand, kButtons);
  BindClearButtons(page, on_clear_button);
}

void up_one_level(TmqUiHandle widget) {
  hmi_input::TmqInputState& input = in();
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
  EnableId(kSearchKey, false);
  tmq_hmi_ClearInputText();
  // The district being left is noted before districtCode moves to its parent, so that its button
  // gets the focus in the parent's grid.
  ho().focusDistrict = input.districtCode;
  input.districtCode = parent_of(input.districtCode);
  const int32_t count = list_level(input.districtCode);
  input.textPresent = 0;
  ShowId(kNoResults, count < 1);
  // The flag and the new list must both be ready before FocusDistrict, which searches the list and
  // adds the flag to the position.
  set_whole_flag();
  tmq_hmi_S0_UpdateLevelLabels();
  tmq_hmi_S0_FocusDistrict(ho().focusDistrict);
  tmq_ui_RefreshResultList();
  TmqUiHandle page = shared_ui::TopPage();
  if (page != nullptr && widget != nullptr) tmq_ui_PageOps(page)->ClearFocus(page, nullptr);
}

// Takes a district as the search district and goes back to the opener.
void take(int32_t code, bool copyKeyword) {
  // The order matters: AddRecent asks the service for the search district, so that has to be set
  // before the history is updated, and InstallProvider records the top page, so it must run before
  // Back leaves this one.
  Call(svc().setSearchDistrict, code);
  SetSettingI32(kSetSearchDistrict, Ask(svc().searchDistrict, code));
  Call(svc().saveParams);
  tmq_hmi_S0_InstallProvider(true);
  if (copyKeyword) Copy(in().historyKeyword, hmi_input::kTextUnits, in().text);
  tmq_hmi_AddKeywordToHistory();
  Back();
}

}  // namespace

const char* tmq_hmi_S0_GetLayoutName() { return "S0.lay"; }

// Code 0 has no whole entry, and neither has a code ending in four zeros unless it is in
// province_city: 440000 gives 0, while 440100 and 10000 give 1.
int32_t tmq_hmi_S0_HasWholeEntry(int32_t code) {
  return code != 0 && (province_city(code) || code % 10000 != 0) ? 1 : 0;
}

// The name of the page now on top is kept as the owner, so call this while the page that wants the
// history is on top. Without withPick, districts can be added but not picked.
void tmq_hmi_S0_InstallProvider(bool withPick) {
  std::snprintf(g_owner, sizeof g_owner, "%s", shared_ui::TopName());
  in().historyProvider = hmi_input::HistoryProvider{tmq_hmi_S0_AddRecent, withPick ? tmq_hmi_S0_PickRecent : nullptr};
}

// Opens the level that holds the current district, not the district itself, so its button can be
// focused. districtCode has to be known before the flag, labels and list are worked out, and the
// list must be filled before the final scroll to the district.
void tmq_hmi_S0_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  bind(page);
  // The code is read when the service is called, so the answer follows the level then shown.
  tmq_hmi_InputServices().hasWholeEntry = [] { return tmq_hmi_S0_HasWholeEntry(in().districtCode); };
  tmq_hmi_InitInputBoxes();
  tmq_hmi_S0_LocateCurrentArea();
  Call(svc().clearResults, static_cast<int32_t>(kSearchKindDistricts));
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputMaxLength(kMaxName);
  int32_t focus;
  if (thematic()) {
    focus = SettingI32(kSetThematicDistrict);
    input.districtCode = parent_of(focus);
  } else {
    // Only the ordinary mode sets the search kind; in thematic mode the opener's value is kept,
    // because thematic() reads it throughout.
    input.searchKind = kSearchKindDistricts;
    focus = Ask(svc().searchDistrict, 0);
    SetSettingI32(kSetSearchDistrict, focus);
    input.districtCode = parent_of(focus);
  }
  ho().focusDistrict = focus;
  input.textPresent = 0;
  set_whole_flag();
  tmq_hmi_S0_UpdateLevelLabels();
  list_level(input.districtCode);
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  tmq_hmi_InputModeIcon();
  tmq_hmi_SelectInputModeButton(method());
  tmq_hmi_UpdateSearchState(input.searchKind);
  SetChangeHook(kKeywordBox, AreaTextChanged);
  SetUpList(tmq_hmi_S0_GetRowCount, tmq_hmi_S0_DrawRow, nullptr, 0);
  tmq_hmi_S0_FocusDistrict(focus);
  tmq_hmi_StartCursorTimer();
}

void tmq_hmi_S0_OnActivate(TmqUiHandle page) {
  set_whole_flag();
  tmq_hmi_ClearInputText();
  RefreshCaches(page);
  tmq_hmi_S0_UpdateLevelLabels();
  list_level(in().districtCode);
  // DrawRow zeroes focusDistrict once the focus is set, so the saved copy is needed to focus the
  // same button again.
  ho().focusDistrict = ho().savedFocusDistrict;
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S0_OnInput(TmqUiHandle page, const TmqUiEvent* event) {
  const int32_t popup = tmq_hmi_InputPopupOnInput(page, event);
  // The popup's -1 is turned into 0; other answers are passed on.
  return popup != -1 ? popup : 0;
}

int32_t tmq_hmi_S0_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  EnableId(kDisabledWidget, false);
  shared_ui::SetPicture(Id(kArrowImage), kArrowPicture);
  tmq_hmi_MirrorButtonImages("lblSwitchCity", "btnPriorLevel");
  tmq_hmi_MirrorButtonImages("lblHWSwitchCity", "btnSwitchCity2");
  tmq_hmi_MirrorButtonImages("lblAreaLocate", "btnAreaLocate");
  return 0;
}

void tmq_hmi_S0_OnAfterDraw(TmqUiHandle) { PlayTransition(); }

void tmq_hmi_S0_UpdateLevelLabels() {
  const int32_t parent = in().districtCode;
  char16_t name[64] = {};
  // At the top level the name stays empty and both buttons are disabled, so the driver cannot go
  // above it.
  if (parent > 0) district_name(1, parent, name, 64);
  const struct {
    const char* label;
    const char* button;
  } pairs[] = {{"lblSwitchCity", "btnPriorLevel"}, {"lblHWSwitchCity", "btnSwitchCity2"}};
  for (const auto& p : pairs) {
    SetText(p.label, parent > 0 ? name : u"");
    Enable(p.button, parent > 0);
  }
}

int32_t tmq_hmi_S0_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  // A hook left by the opener takes the place of this page's provider. The arrow is not finished
  // here: with the provider in place, its id goes on to the keyboard handling below.
  if (static_cast<uint32_t>(id) == kArrow1 || static_cast<uint32_t>(id) == kArrow2) {
    if (ho().providerHook != nullptr)
      ho().providerHook(0);
    else
      tmq_hmi_S0_InstallProvider(true);
  }
  if (tmq_ui_HandleKeyboardKey(id) == 0) return 0;
  if (ReturnOrExit(id, 0)) return 0;
  switch (id) {
    case kPriorLevel:
    case kSwitchCity2:
      up_one_level(widget);
      break;
    case kAreaLocate:
      Open("S01");
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_S0_GetRowCount() {
  // Rounds up to whole rows: 9 districts and the whole entry make (9 + 1 + 3) / 4 = 3 rows. The
  // list never has fewer than minRows.
  const int32_t rows = (grid_count() + in().wholeDistrict + 3) / 4;
  return rows > ho().minRows ? rows : ho().minRows;
}

void tmq_hmi_S0_WholeText(int32_t parent, char16_t* out, int32_t units) {
  if (parent == kMacao) {
    Copy(out, units, u"全区");
    return;
  }
  TmqDistrictInfo d{};
  if (Ask(svc().districtInfo, -1, parent, &d) != 0) {
    Copy(out, units, u"全部");
    return;
  }
  // The text is "全" and the last character of the district's name, so a name ending in "市" gives
  // "全市". An empty name leaves "全" alone.
  const int32_t n = Length(d.text, static_cast<int32_t>(sizeof d.text / sizeof d.text[0]));
  char16_t last[2] = {n > 0 ? d.text[n - 1] : u'\0', 0};
  Copy(out, units, u"全");
  Append(out, units, last);
}

int32_t tmq_hmi_S0_DrawRow(int32_t r, TmqUiHandle row) {
  if (!HasContent(row)) return 0;
  const hmi_input::TmqInputState& input = in();
  const bool whole = input.wholeDistrict == 1;
  // The whole entry takes the first cell of row 0, so later rows start one district earlier: row 1
  // starts at index 3 with it and at 4 without.
  int32_t index = 4 * r - (whole && r > 0 ? 1 : 0);
  const int32_t count = grid_count();
  for (int32_t cell = 1; cell <= 4; ++cell) {
    TmqUiHandle button = nullptr, label = nullptr;
    if (!GridCell(row, cell, &button, &label)) continue;
    char16_t text[kSearchNameUnits + 1] = {};
    int32_t code = 0;
    if (whole && r == 0 && cell == 1) {
      tmq_hmi_S0_WholeText(input.districtCode, text, kSearchNameUnits + 1);
      code = input.districtCode;
    } else if (index < count) {
      TmqDistrictInfo d{};
      if (!grid_record(index, &d)) d = TmqDistrictInfo{};
      tmq_hmi_DistrictGridText(d, text, kSearchNameUnits + 1);
      code = d.code;
      ++index;
    } else {
      EmptyGridCell(button, label);
      continue;
    }
    SetText(label, text);
    int32_t normal = 0, small = 0;
    GridFontHeights(&normal, &small);
    FitLabelFont(label, text, normal, small);
    // The button carries its district code, which OnDistrict gets back through IdOf.
    tmq_ui_Item(button)->userValue = static_cast<uint32_t>(code);
    shared_ui::Enable(button, true);
    tmq_ui_Ops(button)->SetClickHandler(button, tmq_hmi_S0_OnDistrict);
    // The focus is given once and the request then cleared, so later redraws do not pull it back
    // from where the driver has moved it. Code 0 is excluded because it means no request.
    if (code != 0 && code == ho().focusDistrict) {
      if (TmqUiHandle page = shared_ui::TopPage()) tmq_ui_PageOps(page)->SetFocus(page, button);
      ho().savedFocusDistrict = ho().focusDistrict;
      ho().focusDistrict = 0;
    }
  }
  return 0;
}

void tmq_hmi_S0_FocusDistrict(int32_t code) {
  const int32_t count = Ask(svc().resultCount, 0, static_cast<int32_t>(kSearchKindDistricts));
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    TmqDistrictInfo d{};
    if (Ask(svc().districtResult, -1, i, &d) == 0 && d.code == code) {
      found = i;
      break;
    }
  }
  // Matches the layout of DrawRow: index 3 with a whole entry is (3 + 1) / 4 = row 1. A district
  // that is not found counts as index 0 and scrolls to the top.
  tmq_ui_SetListTopItem(-1, (found + in().wholeDistrict) / 4);
}

int32_t tmq_hmi_S0_OnDistrict(TmqUiHandle button) {
  hmi_input::TmqInputState& input = in();
  int32_t a = IdOf(button);
  TmqDistrictInfo d{};
  const bool read = Ask(svc().districtInfo, -1, a, &d) == 0;
  const int32_t level = read ? d.level : 0;
  // This branch looks into a district: another one tapped with no text typed, or a province that
  // is not also a city. The whole entry carries districtCode itself and so falls through to be
  // taken, as does a lower district tapped while text is present, even if it has children.
  if ((a != input.districtCode && input.textPresent == 0) || (level <= 1 && !province_city(a))) {
    if (!read) return 0;
    // The opener's callback is asked first; a nonzero answer means it has dealt with the district,
    // and the grid and search district stay as they are.
    if (ho().districtChosen != nullptr && ho().districtChosen(&d) != 0) return 0;
    if (d.child_count > 0 && d.level < 3) {
      list_level(a);
      input.districtCode = a;
      set_whole_flag();
      // The whole entry of the new level has code a, so the focus lands on it; without one, no
      // button is asked for.
      ho().focusDistrict = input.wholeDistrict == 1 ? a : 0;
      tmq_hmi_S0_UpdateLevelLabels();
      tmq_ui_RefreshResultList();
      return 0;
    }
    input.districtCode = a;
    take(a, false);
    return 0;
  }
  if (ho().districtChosen != nullptr) {
    TmqDistrictInfo chosen{};
    if (Ask(svc().districtInfo, -1, a, &chosen) == 0) {
      // The callback receives a copy marked as level 2, whatever the district's real level.
      chosen.level = 2;
      if (ho().districtChosen(&chosen) != 0) return 0;
    }
  }
  if (input.textPresent == 0) a = input.districtCode;
  take(a, true);
  return 0;
}

void tmq_hmi_S0_LocateCurrentArea() {
  int32_t at[2] = {};
  Ask(svc().centre, -1, kSearchCentreVehicle, at);
  const int32_t x = Ask(svc().districtAt, 0, static_cast<const int32_t*>(at));
  const int32_t thousands = x / 1000;
  // The province is the code with its last four digits zeroed, 440305 to 440000; for 852 and 853
  // only the last three are, 852012 to 852000. A province that is also a city is looked up at
  // level 1, others at level 2.
  const int32_t province = thousands == 852 || thousands == 853 ? thousands * 1000 : x / 10000 * 10000;
  const int32_t level = province_city(province) ? 1 : 2;
  const int32_t code = Ask(svc().containingDistrict, 0, x, level) / 100 * 100;
  ho().currentAreaCode = code;
  ho().currentAreaIndex = kNoCurrentArea;
  if (uint8_t* e = recent_entry()) {
    for (int32_t k = 0; k < kRecent; ++k) {
      // An empty slot holds code 0, so the name is tested too; otherwise a failed lookup, also 0,
      // could match it.
      if (rd_u16(name_slot(e, k)) != 0 && rd_i32(code_slot(e, k)) == code) {
        ho().currentAreaIndex = static_cast<uint8_t>(k);
        break;
      }
    }
  }
  // The drop-down's own row: the current area and where it stands in the list.
  in().specialRow = ho().currentAreaIndex;
  in().specialValue = code;
}

// Returns 1 only for a slot in use; an unused slot is one whose name starts with zero. Either
// output may be null.
int32_t tmq_hmi_S0_RecentEntry(int32_t slot, char16_t* name, int32_t* code) {
  uint8_t* e = recent_entry();
  if (e == nullptr || slot < 0 || slot >= kRecent || rd_u16(name_slot(e, slot)) == 0) return 0;
  if (name != nullptr) read_name(e, slot, name);
  if (code != nullptr) *code = rd_i32(code_slot(e, slot));
  return 1;
}

int32_t tmq_hmi_S0_GetRecentText(int32_t row, char16_t* out, int32_t units) {
  if (!owner_on_top() || out == nullptr || units <= 0) return -1;
  if (row == 0) {
    district_name(0, ho().currentAreaCode, out, units);
    return 0;
  }
  char16_t name[hh::kKeywordUnits + 1] = {};
  // An unused slot gives an empty row, not an error.
  if (tmq_hmi_S0_RecentEntry(entry_of_row(row), name, nullptr) == 0) name[0] = 0;
  Copy(out, units, name);
  return 0;
}

void tmq_hmi_S0_PickRecent(int32_t row) {
  if (!owner_on_top() || row < 0) return;
  uint8_t* e = recent_entry();
  if (e == nullptr) return;
  int32_t choice = 0;
  if (row == 0) {
    char16_t name[64] = {};
    choice = ho().currentAreaCode;
    district_name(0, choice, name, 64);
    // If the area is already listed its old entry is covered by the move, otherwise the last entry
    // drops out. Either way it ends up first, hence index 0.
    shift_down(e, ho().currentAreaIndex);
    write_recent(e, 0, name, choice);
    ho().currentAreaIndex = 0;
  } else {
    const int32_t k = entry_of_row(row);
    char16_t name[hh::kKeywordUnits + 1] = {};
    // Name and code are read out before the move, which overwrites slot k.
    if (k >= kRecent || tmq_hmi_S0_RecentEntry(k, name, &choice) == 0) return;
    shift_down(e, k);
    write_recent(e, 0, name, choice);
  }
  save_history();
  tmq_hmi_RefreshHistoryButtons();
  if (ho().districtChosen != nullptr) {
    TmqDistrictInfo d{};
    // When the callback takes the district, neither the search district nor the page is changed
    // here; the recent list has already been saved.
    if (Ask(svc().districtInfo, -1, choice, &d) == 0 && ho().districtChosen(&d) != 0) return;
  }
  Call(svc().setSearchDistrict, choice);
  Back();
}

void tmq_hmi_S0_AddRecent() {
  if (!owner_on_top()) return;
  uint8_t* e = recent_entry();
  if (e == nullptr) return;
  const int32_t code = Ask(svc().searchDistrict, 0);
  char16_t name[hh::kKeywordUnits + 1] = {};
  district_name(0, code, name, hh::kKeywordUnits + 1);
  if (name[0] == 0) return;
  // A new district pushes out the last entry. One already listed, with the same code and name,
  // only moves up: adding C to A, B, C gives k = 2 and the list C, A, B.
  int32_t k = kRecent - 1;
  for (int32_t i = 0; i < kRecent; ++i) {
    char16_t held[hh::kKeywordUnits + 1] = {};
    int32_t heldCode = 0;
    if (tmq_hmi_S0_RecentEntry(i, held, &heldCode) != 0 && heldCode == code && Equal(held, name)) {
      k = i;
      break;
    }
  }
  shift_down(e, k);
  write_recent(e, 0, name, code);
}

int32_t tmq_hmi_S0_OnClearText(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  // When the kit reports nothing cleared, the input state is left alone; the event still answers
  // 1.
  if (!ClearKeywordText()) return 1;
  tmq_hmi_ClearInputText();
  tmq_hmi_OnAreaTextChanged(hmi_input::kKeyboardBox);
  ClearKeywordDone();
  return 1;
}
