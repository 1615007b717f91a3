// One address-book entry: its details beside a small map (M56), a new entry
// before it is added (M55), the choice of its group (M551) and of its voice
// reminder (M552). All four work on the edited entry of the state record.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/mydata_pages/mydata_kit.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace my_page;

namespace {

constexpr int32_t kIconStop = 48, kIconQuestion = 48;
constexpr int32_t kTextNameUsed = 36, kTextDeleteEntry = 39;
constexpr int32_t kSpeakName = 999, kSilent = -1;
constexpr int32_t kEntryScale = 2;

TmqAddressEntry& edited() { return My().edited; }

void entry_texts() {
  const TmqAddressEntry& e = edited();
  SetTextNamed("lblKeyBlank1", e.name);
  char16_t group[32] = u"未分组";
  if (GroupOf(e) >= 0) book::GroupName(GroupOf(e), group, 32);
  SetTextNamed("lblKeyBlank2", group);
  char16_t kind[21] = {};
  int32_t code = kSilent;
  book::ReminderKind(addr_flags::reminder_type(e), &code, kind, 21);
  SetTextNamed("lblKeyBlank3", code == kSpeakName ? e.name : kind);
  const char* const codes[4] = {"lblZCode", "lblZCode1", "lblZCode2", "lblZCode3"};
  for (const char* n : codes)
    if (Named(n) == nullptr) return;
  char zcode[10] = {};
  Call(Svc().zcode, e.x, e.y, zcode);
  SetTextNamed("lblZCode", u"Z码：");
  for (int g = 0; g < 3; ++g) {
    char part[4] = {zcode[3 * g], zcode[3 * g + 1], zcode[3 * g + 2], 0};
    char16_t wide[4];
    Widen(part, wide, 4);
    SetTextNamed(codes[g + 1], wide);
  }
}

// The small map centred on the entry, the map view kept to be put back.
void open_map(TmqMyDataSavedView& v) {
  SaveView(v);
  Call(Svc().setScaleLevel, kEntryScale);
  const int32_t at[2] = {edited().x, edited().y};
  Call(Svc().setCentre, 1, at);
  My().embeddedMap = 1;
}
void recentre(int32_t type) {
  Call(Svc().setBrowseMode, 1);
  Call(Svc().setViewKind, 0);
  Call(Svc().setScaleLevel, kEntryScale);
  const int32_t at[2] = {edited().x, edited().y};
  Call(Svc().setCentre, type, at);
}
void close_map(const TmqMyDataSavedView& v, bool storeViewMode, bool restoreBrowse) {
  Call(Svc().setScaleLevel, v.scale2d);
  Call(Svc().setViewKind, v.viewKind);
  Call(Svc().setScaleLevel, v.scale);
  if (storeViewMode) Call(Svc().setViewMode, Ask(Svc().viewKind, v.viewKind));
  if (restoreBrowse) {
    Call(Svc().setBrowseMode, v.browseMode);
    Call(Svc().setCentre, 1, v.centre);
  }
  My().embeddedMap = 0;
}

int32_t map_input(TmqUiHandle, const TmqUiEvent* e) { return InMap(e) ? 1 : 0; }

// The position picker B71 on the entry edited: the picker kind (10 the edit
// page's buffer, 11 the stored entry) and the entry's point, name and place
// in the book's view go to the browse pages' hand-over.
constexpr uint8_t kPickEditBuffer = 10, kPickStoredEntry = 11;
void open_picker(uint8_t kind) {
  My().browseMode = kind;
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  h.pickerKind = kind;
  h.addressEditIndex = My().currentEntry;
  h.addressEdit = TmqBrowseEditPoint{};
  h.addressEdit.x = edited().x;
  h.addressEdit.y = edited().y;
  CopyName(h.addressEdit.name, edited().name, static_cast<int32_t>(std::size(h.addressEdit.name)) - 1);
  Open("B71");
}
// The entry shown on the map under the picker's marker (kind 9): the
// picker reads it from the book by its store index and stores nothing.
constexpr uint8_t kPickViewEntry = 9;
void view_on_map() {
  My().browseMode = kPickViewEntry;
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  h.pickerKind = kPickViewEntry;
  h.addressIndex = static_cast<int16_t>(book::IndexOf(My().currentEntry));
  Open("B71");
}
// The point the picker confirmed, back in the edit buffer (once).
void take_picked_point() {
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  if (h.pickerKind != kPickEditBuffer) return;
  h.pickerKind = 0;
  edited().x = h.addressEdit.x;
  edited().y = h.addressEdit.y;
}

// ---- M55 ----

int32_t m55_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  if (ReturnOrExit(IdOf(w), 2)) return 0;
  switch (IdOf(w)) {
    case 3:
      AskText(kMyInputNewGroup, edited().name, [](int32_t mode, const char16_t* text) -> int32_t {
        if (mode == kMyInputNewGroup) CopyName(edited().name, text, kAddrNameUnits - 1);
        return 0;
      });
      break;
    case 4:
      My().m551FromM55 = 1;
      Open("M551");
      break;
    case 5:
      My().m552FromM55 = 1;
      Open("M552");
      break;
    case 6:
      open_picker(kPickEditBuffer);
      break;
    case 7:
      // A full book adds nothing: the entry-added event is told only of an added entry.
      if (book::Add(&edited()) == 0) {
        book::Save();
        Event(4, 0);
      } else {
        book::Save();
      }
      Back();
      break;
    default:
      break;
  }
  return 0;
}

void m55_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},    {2, "btnExit", kHandler},
                                       {3, "btnEdit", kHandler},      {4, "btnKeyBlank2", kHandler},
                                       {5, "btnKeyBlank3", kHandler}, {6, "btnChangePos", kHandler},
                                       {7, "btnConfirm", kHandler},   {kMyMapId, "mpvAtlas", kNoHandler}};
  tmq_ui_ClearWidgetCache();
  Bind(page, m55_command, kWidgets);
  entry_texts();
  open_map(My().m55View);
  Focus(page, "btnReturn");
}
void m55_activate(TmqUiHandle page) {
  take_picked_point();
  RefreshCaches(page);
  entry_texts();
  recentre(1);
}
void m55_exit(TmqUiHandle) { close_map(My().m55View, false, true); }

// ---- M551, M552: Back and Home only ----
int32_t choice_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  ReturnOrExit(IdOf(w), 0);
  return 0;
}

// A choice page's list of the edited entry's options, `current` chosen.
void choice_init(TmqUiHandle page, int32_t (*count)(), int32_t (*row)(int32_t, TmqUiHandle), TmqListSelectFn select,
                 int32_t current) {
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler}, {2, "btnExit", kHandler}, {kMyListId, "lstDistricts", kNoHandler}};
  Bind(page, choice_command, kWidgets);
  SetupList(kMyListId, count, row, select);
  SetCurrent(kMyListId, current);
  Focus(page, "btnReturn");
}
// Leaving a choice opened from M56 stores the edited entry at once (M55 adds it later).
bool store_choice(uint8_t fromM55) {
  if (fromM55 != 0) return false;
  book::Replace(My().currentEntry, &edited());
  book::Save();
  return true;
}

// ---- M551 ----
int32_t m551_count() { return book::GroupCount() + 1; }
void m551_init(TmqUiHandle page) {
  book::BuildGroups();
  const int16_t g = GroupOf(edited());
  choice_init(page, m551_count, tmq_hmi_M551_Row, tmq_hmi_M551_Select, g >= 0 ? g + 1 : 0);
}
void m551_exit(TmqUiHandle) { store_choice(My().m551FromM55); }

// ---- M552 ----
int32_t m552_count() { return book::ReminderKinds(); }
void m552_init(TmqUiHandle page) {
  choice_init(page, m552_count, tmq_hmi_M552_Row, tmq_hmi_M552_Select, addr_flags::reminder_type(edited()));
}
void m552_exit(TmqUiHandle) {
  if (store_choice(My().m552FromM55)) Event(4, 2);
}

// ---- M56 ----

int32_t delete_entry(TmqUiHandle) {
  book::Delete(My().currentEntry);
  book::Save();
  Event(4, 1);
  ReturnTo(My().opener);
  return 0;
}

int32_t m56_typed(int32_t mode, const char16_t* text) {
  if (mode != kMyInputRename) return 0;
  char16_t name[kAddrNameUnits];
  CopyName(name, text, kAddrNameUnits - 1);
  const int32_t found = book::FindName(name);
  if (found >= 0 && book::PositionOf(found) != My().currentEntry) {
    tmq_ui_ShowMessageBox(kIconStop, 0, 0, nullptr, Text(kTextNameUsed), 1, tmq_ui_GoBack, nullptr, nullptr, nullptr);
    return 1;
  }
  CopyName(edited().name, name, kAddrNameUnits - 1);
  book::Replace(My().currentEntry, &edited());
  book::Save();
  Event(4, 2);
  return 0;
}

int32_t m56_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  TmqAddressEntry e{};
  if (book::Copy(My().currentEntry, &e) != 0) e = edited();
  if (ReturnOrExit(IdOf(w), 2)) return 0;
  switch (IdOf(w)) {
    case 3:
    case 4:
      AskText(kMyInputRename, e.name, m56_typed);
      break;
    case 5:
      My().m551FromM55 = 0;
      Open("M551");
      break;
    case 6:
      My().m552FromM55 = 0;
      Open("M552");
      break;
    case 7:
      Ask(Svc().planTo, 0, e.x, e.y, static_cast<const char16_t*>(e.name));
      break;
    case 8:
      view_on_map();
      break;
    case 9:
      open_picker(kPickStoredEntry);
      break;
    case 10:
      Ask2(kIconQuestion, kTextDeleteEntry, 2, delete_entry, tmq_ui_GoBack);
      break;
    default:
      break;
  }
  return 0;
}

void m56_fill(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler},    {2, "btnExit", kHandler},          {3, "btnEdit", kHandler},
      {4, "btnKeyBlank1", kHandler}, {5, "btnKeyBlank2", kHandler},     {6, "btnKeyBlank3", kHandler},
      {7, "btnStartNavi", kHandler}, {8, "btnViewMap", kHandler},       {9, "btnChangePos", kHandler},
      {10, "btnDelete", kHandler},   {kMyMapId, "mpvAtlas", kNoHandler}};
  book::Copy(My().currentEntry, &edited());
  Bind(page, m56_command, kWidgets);
  book::BuildGroups();
  entry_texts();
}
void m56_init(TmqUiHandle page) {
  tmq_ui_ClearWidgetCache();
  m56_fill(page);
  if (uint8_t* run = Ask(Svc().runState, static_cast<uint8_t*>(nullptr))) run[0] = 0;
  open_map(My().m56View);
  Focus(page, "btnReturn");
}
void m56_activate(TmqUiHandle page) {
  RefreshCaches(page);
  m56_fill(page);
  recentre(2);
}
void m56_exit(TmqUiHandle) {
  const uint8_t* run = Ask(Svc().runState, static_cast<uint8_t*>(nullptr));
  close_map(My().m56View, true, run == nullptr || run[0] == 0);
}

}  // namespace

const char* tmq_hmi_M55_GetPageName() { return "M55.lay"; }

int32_t tmq_hmi_M551_Row(int32_t index, TmqUiHandle row) {
  char16_t name[21] = u"未分组";
  if (index > 0) book::GroupName(index - 1, name, 21);
  ChildText(row, "lblGrouping", name);
  const int16_t g = GroupOf(edited());
  Check(Child(row, "rbListOn"), index == (g >= 0 ? g + 1 : 0));
  return 1;
}
int32_t tmq_hmi_M551_Select(TmqUiHandle, TmqUiHandle, int32_t index) {
  SetGroup(edited(), index > 0 ? static_cast<int16_t>(index - 1) : kMyUngrouped);
  RedrawList(kMyListId);
  return 0;
}

int32_t tmq_hmi_M552_Row(int32_t index, TmqUiHandle row) {
  char16_t name[21] = {};
  int32_t code = kSilent;
  book::ReminderKind(index, &code, name, 21);
  TmqUiHandle box = Child(row, "rbListOn");
  shared_ui::SetText(box, name);
  Check(box, index == addr_flags::reminder_type(edited()));
  return 1;
}
int32_t tmq_hmi_M552_Select(TmqUiHandle, TmqUiHandle, int32_t index) {
  addr_flags::set_reminder_type(edited(), index);
  char16_t name[128] = {};
  int32_t code = kSilent;
  book::ReminderKind(index, &code, name, 128);
  if (code != kSilent) Call(Svc().playPrompt, code);
  if (code == kSpeakName) Call(Svc().speak, static_cast<const char16_t*>(edited().name));
  RedrawList(kMyListId);
  return 0;
}

void tmq_hmi_JoinAddressEntryPages() {
  JoinPage(kMyEntryM55,
           PageOf(Layout<"M55.lay">, m55_init, m55_activate, map_input, NoDraw, PlayAfterDraw, m55_exit,
                  tmq_hmi_M55_GetPageName),
           m55_command);
  JoinPage(kMyEntryM551, NamedPage<"M551.lay">(m551_init, Activate, NoInput, NoDraw, PlayAfterDraw, m551_exit),
           choice_command);
  JoinPage(kMyEntryM552, NamedPage<"M552.lay">(m552_init, Activate, NoInput, NoDraw, PlayAfterDraw, m552_exit),
           choice_command);
  JoinPage(kMyEntryM56, NamedPage<"M56.lay">(m56_init, m56_activate, map_input, NoDraw, PlayAfterDraw, m56_exit),
           m56_command);
}
