// The address book's data management (M53: import, export, empty through the
// exchange file), the import list (M54), the reminder settings (M52) and the
// select-and-delete list (M57).
#include <cstdio>
#include <cstring>

#include "hmi/pages/mydata_pages/mydata_kit.h"
#include "hmi/settings/settings_fields.h"
#include "core/shell.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "util/byte_io.h"

using namespace my_page;

namespace {

constexpr int32_t kIconStop = 16, kIconQuestion = 48, kIconDone = 64;
constexpr int32_t kTextAll = 17, kTextUngrouped = 18, kTextEmptyBook = 40, kTextExported = 41,
                  kTextExportFailed = 42, kTextNothingToExport = 43, kTextDuplicate = 44, kTextFilledUp = 47,
                  kTextFull = 48, kTextDeleteSelected = 123;
constexpr uint32_t kSelectAllOn = 52870, kSelectAllOff = 52860;
constexpr uint32_t kRemindersBit = 1u << 22;
constexpr uintptr_t kImportTimer = 8;
constexpr int32_t kReplaceAll = 2000;
// Radii of the address an imported entry without one is given.
constexpr int32_t kPoiRadius = 50, kDistrictLevel = 50, kRowDistrictLevel = 100;
constexpr int32_t kMaxPath = 127;

int32_t clamp_rows(int32_t n) { return n < 0 ? 0 : n > kMyMarkRows ? kMyMarkRows : n; }

void select_all_image(int32_t on) { ButtonImages("btnSelectAll", on != 0 ? kSelectAllOn : kSelectAllOff); }

// Whether a row carries its mark.
bool marked(int32_t index) { return index >= 0 && index < kMyMarkRows && My().marks[index] != 0; }

// A row's mark toggled; the select-all state follows.
void toggle(int32_t index, int32_t rows, int32_t& all, int32_t& selected) {
  if (index < 0 || index >= clamp_rows(rows)) return;
  uint8_t* marks = My().marks;
  if (marks[index] != 0) {
    marks[index] = 0;
    --selected;
    all = 0;
  } else {
    marks[index] = 1;
    int32_t r = 0;
    while (r < clamp_rows(rows) && marks[r] != 0) ++r;
    if (r >= clamp_rows(rows)) all = 1;
    ++selected;
  }
  select_all_image(all);
  RedrawList(kMyListId);
}
void select_all(int32_t rows, int32_t& all, int32_t& selected) {
  const int32_t n = clamp_rows(rows);
  if (all == 1) {
    std::memset(My().marks, 0, sizeof My().marks);
    selected = all = 0;
  } else {
    std::memset(My().marks, 1, static_cast<size_t>(n));
    selected = n;
    all = 1;
  }
  select_all_image(all);
  RedrawList(kMyListId);
}

// A list of rows to mark: its rows, the hint while it has none, the
// select-all picture off and the focus on Return.
void show_marked_list(TmqUiHandle page, int32_t (*count)(), int32_t (*row)(int32_t, TmqUiHandle),
                      TmqListSelectFn select) {
  SetupList(kMyListId, count, row, select);
  ShowNamed("lblTextHint", count() == 0);
  select_all_image(0);
  Focus(page, "btnReturn");
}

// ---- M53 ----

void open_exchange_file() {
  char path[kMaxPath + 1];
  const bool fits = tmq_hmi_ExchangeFilePath(path, sizeof path);
  if (fits) book::OpenImport(path);
  EnableNamed("btnImportAddressBook", fits && book::ImportCount() > 0);
}

int32_t m53_command(TmqUiHandle w);
void m53_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{0, "btnReturn", kHandler},
                                       {1, "btnExit", kHandler},
                                       {2, "btnImportAddressBook", kHandler},
                                       {3, "btnExportAddressBook", kHandler},
                                       {4, "btnEmptyAddressBook", kHandler}};
  Bind(page, m53_command, kWidgets);
  open_exchange_file();
  Focus(page, "btnReturn");
}
void m53_activate(TmqUiHandle page) {
  RefreshCaches(page);
  open_exchange_file();
}

int32_t empty_book(TmqUiHandle) {
  book::DeleteAll();
  book::ResetGroups();
  book::BuildGroups();
  const int32_t n = book::GroupCount();
  for (int32_t i = 0; i < n; ++i) book::SetGroupNumber(i, i + 1);
  book::Save();
  Back();
  return 0;
}

int32_t m53_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  switch (IdOf(w)) {
    case 0:
      Back(2);
      break;
    case 1:
      Home(3);
      break;
    case 2:
      Open("M54");
      break;
    case 3:
      if (book::BuildView(kMyAllEntries) > 0) {
        char path[kMaxPath + 1];
        // A path that does not fit is not cut short into another file's name.
        const bool done = tmq_hmi_ExchangeFilePath(path, sizeof path) && book::Export(path) == 0;
        Note(done ? kIconDone : kIconStop, done ? kTextExported : kTextExportFailed);
      } else {
        Note(kIconStop, kTextNothingToExport);
      }
      break;
    case 4:
      Ask2(kIconQuestion, kTextEmptyBook, 2, empty_book, tmq_ui_GoBack);
      break;
    default:
      break;
  }
  return 0;
}

// ---- M54 ----
int32_t m54_count() { return clamp_rows(My().importCount); }

int32_t m54_command(TmqUiHandle w);
void m54_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},    {2, "btnExit", kHandler},
                                       {3, "btnSelectAll", kHandler}, {4, "btnConfirm", kHandler},
                                       {kMyListId, "lstAddressBook", kNoHandler}};
  Bind(page, m54_command, kWidgets);
  TmqMyDataState& s = My();
  s.importAll = s.importSelected = 0;
  std::memset(s.marks, 0, sizeof s.marks);
  s.importCount = clamp_rows(book::ImportCount());
  show_marked_list(page, m54_count, tmq_hmi_M54_Row, tmq_hmi_M54_Select);
}
int32_t m54_before_draw(TmqUiHandle) {
  EnableNamed("btnConfirm", My().importSelected > 0);
  return 0;
}

// The import file's groups joined to local groups of the same name, the
// others added in file order. A group the book has no room for, or beyond
// what the map holds, leaves its entries ungrouped.
void map_groups() {
  TmqMyDataState& s = My();
  for (int16_t& g : s.groupMap) g = kMyUngrouped;
  const int32_t n = book::ImportGroups();
  for (int32_t i = 0; i < n && i < kMyMapGroups; ++i) {
    char16_t name[21] = {};
    book::ImportGroupName(i, name, 21);
    const int32_t found = book::FindGroup(name);
    if (found >= 0) {
      s.groupMap[i] = static_cast<int16_t>(found);
      continue;
    }
    const int32_t index = book::GroupCount();
    const int32_t number = book::HighestNumber() + 1;
    if (book::AddGroup(name, nullptr) == 0) {
      s.groupMap[i] = static_cast<int16_t>(index);
      book::SetGroupNumber(book::GroupCount() - 1, number);
    }
  }
}

int32_t resume_import() {
  Call(Services().killTimer, kImportTimer);
  tmq_hmi_M54_ImportLoop();
  return 0;
}
void resume_later() {
  if (Services().startTimer != nullptr) Services().startTimer(kImportTimer, 0, [] { resume_import(); });
}
int32_t answer_replace(TmqUiHandle) {
  My().importAllowance = 1;
  Back();
  resume_later();
  return 0;
}
int32_t answer_skip(TmqUiHandle) {
  My().importAllowance = 0;
  ++My().importNext;
  Back();
  resume_later();
  return 0;
}
int32_t answer_all(TmqUiHandle) {
  My().importAllowance = kReplaceAll;
  Back();
  resume_later();
  return 0;
}
int32_t answer_cancel(TmqUiHandle) {
  My().importAllowance = -1;
  Back();
  return 0;
}
int32_t stop_full(TmqUiHandle) {
  My().importAllowance = -1;
  Back();
  return 0;
}

// An empty address is filled from the place: the nearest POI, else the district.
void fill_address(TmqAddressEntry& e) {
  if (AddressOf(e)[0] != 0) return;
  if (Ask(Svc().nearestPoiName, 0, e.x, e.y, kPoiRadius, AddressOf(e), kAddrNameUnits) == 1) return;
  AddressOf(e)[0] = 0;
  Call(Svc().districtName, e.x, e.y, kDistrictLevel, AddressOf(e), kAddrNameUnits);
  AddressOf(e)[kAddrNameUnits - 1] = 0;
}

// The store index of an entry with the same place code and name; -1 for none.
int32_t find_duplicate(const TmqAddressEntry& e) {
  char16_t name[kAddrNameUnits];
  CopyName(name, e.name, kAddrNameUnits - 1);
  char code[10] = {}, other[10] = {};
  Call(Svc().zcode, e.x, e.y, code);
  const int32_t n = book::BuildView(kMyAllEntries);
  for (int32_t p = 0; p < n; ++p) {
    TmqAddressEntry stored{};
    if (book::Copy(p, &stored) != 0 || !Same(stored.name, name)) continue;
    Call(Svc().zcode, stored.x, stored.y, other);
    if (std::memcmp(code, other, 9) == 0) return book::IndexOf(p);
  }
  return -1;
}

int32_t m54_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  TmqMyDataState& s = My();
  const int32_t id = IdOf(w);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 3) select_all(s.importCount, s.importAll, s.importSelected);
  if (id == 4) {
    s.importNext = 0;
    s.importAllowance = 0;
    book::BuildView(kMyAllEntries);
    map_groups();
    tmq_hmi_M54_ImportLoop();
  }
  return 0;
}

// ---- M52 ----

void m52_show() {
  const TmqMyDataState& s = My();
  const bool on = s.reminderOn != 0;
  EnableNamed("btnPageUp", on && s.reminderDistance != 100);
  EnableNamed("btnPageDown", on && s.reminderDistance != 500);
  Check(Named("cbOpenAddressBook"), on);
  char16_t text[16];
  Format(text, 16, "%dm", s.reminderDistance);
  SetTextNamed("lblBGdistance", text);
  EnableNamed("lblBGdistance", on);
}

int32_t step_distance(int32_t d, bool longer) {
  static const int32_t kSteps[4] = {100, 200, 300, 500};
  int32_t i = 0;
  while (i < 3 && kSteps[i] < d) ++i;
  if (longer) return kSteps[i < 3 ? i + 1 : 3];
  return kSteps[i > 0 ? i - 1 : 0];
}

int32_t m52_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  TmqMyDataState& s = My();
  switch (IdOf(w)) {
    case 0:
      Back(2);
      break;
    case 1:
      Home(3);
      break;
    case 2:
      s.reminderOn = s.reminderOn != 0 ? 0 : 1;
      m52_show();
      break;
    case 3:
    case 4:
      s.reminderDistance = step_distance(s.reminderDistance, IdOf(w) == 4);
      m52_show();
      break;
    case 5: {
      uint32_t word = 0;
      uint16_t distance = 0;
      Call(Svc().routeOptions, &word, &distance);
      if (uint8_t* set = Settings()) {
        set[hmi_settings::kBookReminder] = static_cast<uint8_t>(s.reminderOn);
        wr_i16(set + hmi_settings::kBookReminderDistance, static_cast<int16_t>(s.reminderDistance));
      }
      word = s.reminderOn != 0 ? word | kRemindersBit : word & ~kRemindersBit;
      Call(Svc().setRouteOptions, word, static_cast<uint16_t>(s.reminderDistance));
      Call(Svc().saveParams, 1u);
      Back();
      break;
    }
    case 6:
      Back();
      break;
    default:
      break;
  }
  return 0;
}

void m52_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{0, "btnReturn", kHandler},   {1, "btnExit", kHandler},
                                       {2, "cbOpenAddressBook", kHandler}, {3, "btnPageUp", kHandler},
                                       {4, "btnPageDown", kHandler}, {5, "btnConfirm", kHandler},
                                       {6, "btnCancel", kHandler}};
  Bind(page, m52_command, kWidgets);
  TmqMyDataState& s = My();
  if (const uint8_t* set = Settings()) {
    s.reminderOn = set[hmi_settings::kBookReminder];
    s.reminderDistance = ByteSpan(set, hmi_settings::kSize).i16(hmi_settings::kBookReminderDistance);
  }
  m52_show();
  Focus(page, "btnReturn");
}

void m52_after_draw(TmqUiHandle page) {
  PlayTransition();
  if (My().scheme != 3 || page == nullptr) return;
  TmqUiHandle focused = tmq_ui_PageOps(page)->GetFocusedWidget(page);
  const char* name = NameOf(focused);
  const bool up = std::strcmp(name, "btnPageUp") == 0, down = std::strcmp(name, "btnPageDown") == 0;
  if ((up || down) && tmq_ui_Ops(focused)->IsEnabled(focused) == 0) Focus(page, up ? "btnPageDown" : "btnPageUp");
}

// ---- M57 ----
int32_t m57_count() { return clamp_rows(My().deleteCount); }

// The book's view of the group filter (a group by its store index); its entry count.
int32_t filtered_view() {
  const int16_t f = My().groupFilter;
  return book::BuildView(f >= 0 ? static_cast<int16_t>(book::GroupIndex(f)) : f);
}

int32_t m57_view() {
  My().deleteCount = filtered_view();
  book::Sort();
  return My().deleteCount;
}

int32_t delete_marked(TmqUiHandle) {
  TmqMyDataState& s = My();
  int32_t p = 0;
  while (p < clamp_rows(s.deleteCount)) {
    if (s.marks[p] == 0) {
      ++p;
      continue;
    }
    if (book::Delete(p) < 0) {
      s.marks[p++] = 0;
      continue;
    }
    s.deleteCount = filtered_view();
    std::memmove(s.marks + p, s.marks + p + 1, static_cast<size_t>(kMyMarkRows - p - 1));
    s.marks[kMyMarkRows - 1] = 0;
    --s.deleteSelected;
  }
  book::Sort();
  book::Save();
  Back();
  RedrawList(kMyListId);
  return 0;
}

int32_t m57_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  TmqMyDataState& s = My();
  const int32_t id = IdOf(w);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 3) select_all(s.deleteCount, s.deleteAll, s.deleteSelected);
  if (id == 4) Ask2(kIconQuestion, kTextDeleteSelected, 1, delete_marked, tmq_ui_GoBack);
  return 0;
}

void m57_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},    {2, "btnExit", kHandler},
                                       {3, "btnSelectAll", kHandler}, {4, "btnDelete", kHandler},
                                       {kMyListId, "lstDistricts", kNoHandler}};
  Bind(page, m57_command, kWidgets);
  TmqMyDataState& s = My();
  s.deleteAll = s.deleteSelected = 0;
  char16_t title[21] = u"地址簿";
  if (std::strcmp(NameBelowTop(), "M5") != 0) {
    if (s.groupFilter == kMyAllEntries) {
      CopyName(title, Text(kTextAll), 20);
    } else if (s.groupFilter == kMyUngrouped) {
      CopyName(title, Text(kTextUngrouped), 20);
    } else {
      book::GroupName(s.groupFilter, title, 21);
    }
  }
  SetTextNamed("lblT_Book", title);
  std::memset(s.marks, 0, sizeof s.marks);
  m57_view();
  show_marked_list(page, m57_count, tmq_hmi_M57_Row, tmq_hmi_M57_Select);
}
void m57_activate(TmqUiHandle page) {
  RefreshCaches(page);
  m57_view();
  ShowNamed("lblTextHint", m57_count() == 0);
}
int32_t m57_before_draw(TmqUiHandle) {
  EnableNamed("btnSelectAll", My().deleteCount > 0);
  EnableNamed("btnDelete", My().deleteSelected > 0);
  return 0;
}

}  // namespace

bool tmq_hmi_ExchangeFilePath(char* out, int32_t capacity) {
  const uint8_t* c = Config();
  char root[hmi_cfg::kRootSize + 1] = {};
  if (c != nullptr) std::memcpy(root, c + hmi_cfg::kDataRoot, hmi_cfg::kRootSize);
  const int32_t room = capacity < kMaxPath + 1 ? capacity : kMaxPath + 1;
  const int n = std::snprintf(out, static_cast<size_t>(room), "%s%s%s%s%s", root, "\\", "AddrBook", "\\", "AddrBook.qvd");
  return n > 0 && n < room;
}

int32_t tmq_hmi_M54_Row(int32_t index, TmqUiHandle row) {
  TmqAddressEntry e{};
  if (row == nullptr || book::ReadImport(index, &e) != 0) return 0;
  ChildText(row, "lblPOIName", e.name);
  char16_t address[kAddrNameUnits] = {};
  CopyName(address, AddressOf(e), kAddrNameUnits - 1);
  if (address[0] == 0) Call(Svc().districtName, e.x, e.y, kRowDistrictLevel, address, kAddrNameUnits);
  address[kAddrNameUnits - 1] = 0;
  ChildText(row, "lblAreaRoad", address);
  Check(Child(row, "cbListOn"), marked(index));
  return 1;
}
int32_t tmq_hmi_M54_Select(TmqUiHandle, TmqUiHandle, int32_t index) {
  TmqMyDataState& s = My();
  toggle(index, s.importCount, s.importAll, s.importSelected);
  return 0;
}

void tmq_hmi_M54_ImportLoop() {
  TmqMyDataState& s = My();
  if (book::Count(1) >= book::Capacity()) {
    Note(kIconStop, kTextFull);
    Call(Services().redrawTop);
    return;
  }
  for (; s.importNext < clamp_rows(s.importCount); ++s.importNext) {
    if (s.importAllowance < 0) break;
    if (s.marks[s.importNext] == 0) continue;
    TmqAddressEntry e{};
    if (book::ReadImport(s.importNext, &e) != 0) continue;
    // The store hands the entry with its groups already joined to the local
    // groups of the same names, which the group mapping created.
    const int16_t g = addr_flags::category_count(e) != 0 ? e.categories[0] : kMyUngrouped;
    SetGroup(e, g >= 0 && g < book::GroupCount() ? g : kMyUngrouped);
    fill_address(e);
    const int32_t duplicate = find_duplicate(e);
    if (duplicate < 0) {
      if (book::Count(1) >= book::Capacity()) {
        tmq_ui_ShowMessageBox(kIconStop, 0, 0, nullptr, Text(kTextFilledUp), 1, stop_full, nullptr, nullptr, nullptr);
        Call(Services().redrawTop);
        return;
      }
      book::Add(&e);
      continue;
    }
    if (s.importAllowance < 1) {
      char16_t question[96];
      // "“%s”%s" in GBK.
      tmq_ui_FormatWide(question, 96, "\xA1\xB0%s\xA1\xB1%s", e.name, Text(kTextDuplicate));
      tmq_ui_ShowMessageBox(kIconQuestion, 0, 12, nullptr, question, 3, answer_replace, answer_skip, answer_all,
                            answer_cancel);
      Call(Services().redrawTop);
      return;
    }
    const int32_t position = book::PositionOf(duplicate);
    if (position >= 0) book::Replace(position, &e);
    --s.importAllowance;
  }
  if (s.importAllowance >= 0) {
    book::Save();
    Back();
  }
  Call(Services().redrawTop);
}

int32_t tmq_hmi_M57_Row(int32_t index, TmqUiHandle row) {
  if (tmq_hmi_AddressRow(index, row) == 0) return 0;
  Check(Child(row, "cbPOIName"), marked(index));
  return 1;
}
int32_t tmq_hmi_M57_Select(TmqUiHandle, TmqUiHandle, int32_t index) {
  TmqMyDataState& s = My();
  toggle(index, s.deleteCount, s.deleteAll, s.deleteSelected);
  return 0;
}

void tmq_hmi_JoinAddressDataPages() {
  JoinPage(kMyEntryM52, NamedPage<"M52.lay">(m52_init, Activate, NoInput, NoDraw, m52_after_draw, NoStep), m52_command);
  JoinPage(kMyEntryM53, NamedPage<"M53.lay">(m53_init, m53_activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           m53_command);
  JoinPage(kMyEntryM54, NamedPage<"M54.lay">(m54_init, Activate, NoInput, m54_before_draw, PlayAfterDraw, NoStep),
           m54_command);
  JoinPage(kMyEntryM57, NamedPage<"M57.lay">(m57_init, m57_activate, NoInput, m57_before_draw, PlayAfterDraw, NoStep),
           m57_command);
}
