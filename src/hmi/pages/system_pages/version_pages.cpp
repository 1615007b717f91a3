// The version and data pages: the version management menu C, the peak-hour
// restriction switch C1, the update packages C2 with the description of one
// package C21 (and its list form C22), and the version dialog D6.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "hmi/pages/system_pages/page_kit.h"
#include "hmi/pages/system_pages/text_codec.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/pages.h"

using namespace sys_page;

namespace {

// Shows what map and camera data the unit holds and lets the user switch the peak-hour
// restrictions. The pages share State(): C2 records which package was chosen and whether it is
// there, then opens C21, which reads the matching description file into g_text, wraps it and draws
// it line by line. C22 does the same job as a list, with its text in g_list. Both buffers are
// filled by the page's init handler and cleared on exit, so the row and draw handlers may use them
// only in between. Labels that depend on saved flags are set again on activation.
constexpr int32_t kStyleSeen = 25, kStyleNew = 31, kStyleMissing = 32;
constexpr uint32_t kOpenPicture = 63010, kClosedPicture = 63020;
constexpr int32_t kDescriptionChars = 1024;
// Also fixes the row width of the array that tmq_hmi_WrapDescription fills, so a change here
// reaches every caller of it.
constexpr int32_t kLineChars = 50;
constexpr int32_t kMaxLines = 20;
// Upper limit for the second row. It exceeds kMaxLines, so that row really ends at lineCount or at
// the bottom of its label.
constexpr int32_t kRowLines = 40;
// The gap added below each line, not the full step: with font 20 the lines start 30 apart.
constexpr int32_t kLinePitch = 10;
constexpr uint32_t kDescriptionList = 2012276;

// C21's text and its wrapped lines.
struct Description {
  char16_t text[kDescriptionChars + 1];
  char16_t lines[kMaxLines][kLineChars + 1];
  // firstRowLines is how many lines fit in the first list row; the second row starts with the line
  // of that index.
  int32_t lineCount, firstRowLines;
};
Description g_text;

// peakRestriction packs two settings into decimal digits: units say whether the switch is on, tens
// whether the restrictions are permanently ignored. The value 11 therefore means on, but
// overridden by the permanent setting.
int32_t units(uint8_t value) { return value % 10; }
int32_t tens(uint8_t value) { return value / 10 % 10; }

// Copies the four style bytes of a saved widget to the label. If either widget is absent the label
// keeps the style it has.
void set_style(TmqUiHandle label, int32_t saved) {
  TmqUiHandle model = tmq_ui_GetSavedWidget(saved);
  if (label == nullptr || model == nullptr) return;
  uint8_t style[4] = {};
  reinterpret_cast<TmqTextElementOps*>(model)->GetTextStyle(model, style);
  reinterpret_cast<TmqTextElementOps*>(label)->SetTextStyle(label, style);
}

// The third style byte holds the font size. A missing label or a size of 0 yields 20, so the line
// calculations always have a positive step.
int32_t font_of(TmqUiHandle label) {
  uint8_t style[4] = {};
  if (label != nullptr) reinterpret_cast<TmqTextElementOps*>(label)->GetTextStyle(label, style);
  return style[2] != 0 ? style[2] : 20;
}

void data_size(char16_t* out, int32_t capacity) {
  // Kilobytes divided by 1024 * 1024 give gigabytes: 1572864 prints as "1.5G".
  Format(out, capacity, "%0.1fG", static_cast<double>(State().dataSizeKb) / 1048576.0);
}

// A negative count marks missing data; a count of 0 still means that the map is available.
bool map_available() { return State().patchCount >= 0 && State().closureCount >= 0; }

// ---- C ----
int32_t c_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (ReturnOrExit(IdOf(widget), 8)) return 0;
  switch (IdOf(widget)) {
    case 3:
      Open("C1");
      break;
    case 4:
      Open("C2");
      break;
    default:
      break;
  }
  return 0;
}
void c_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnPeakRestrictions", kHandler},
                                       {4, "btnVersionManagemen", kHandler}};
  Bind(page, c_command, kWidgets);
  Focus(page, "btnReturn");
}

// ---- C1 ----
void c1_refresh() {
  // The switch can be used only while the tens digit is 0. A value of 1 shows the open picture,
  // whereas 0 and 11 both show the closed one, and 11 also disables the button.
  const uint8_t v = State().peakRestriction;
  EnableNamed("btnAvoidPeakRestrictions", tens(v) == 0);
  shared_ui::SetPicture(Named("imgOpen"), units(v) != 0 && tens(v) == 0 ? kOpenPicture : kClosedPicture);
}
// The box asks whether to stop ignoring the restrictions for good: its
// confirming button unlocks the switch, its cancelling button keeps it (or
// makes it) permanently ignored; both save and close C1.
int32_t lock_switch(TmqUiHandle) {
  // Adding 10 leaves the units digit alone, so 1 becomes 11 and unlocking later brings back 1. The
  // test keeps a repeated lock from adding another 10.
  if (tens(State().peakRestriction) == 0) State().peakRestriction = static_cast<uint8_t>(State().peakRestriction + 10);
  SaveSettings();
  Back();  // the box
  Back();  // C1
  return 0;
}
int32_t unlock_switch(TmqUiHandle) {
  // Subtracts only when the tens digit is set; otherwise the unsigned byte would wrap below zero,
  // 1 - 10 giving 247.
  if (tens(State().peakRestriction) != 0) State().peakRestriction = static_cast<uint8_t>(State().peakRestriction - 10);
  SaveSettings();
  Back();
  Back();
  return 0;
}
int32_t c1_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (ReturnOrExit(IdOf(widget), 8)) return 0;
  switch (IdOf(widget)) {
    case 3: {
      uint8_t& v = State().peakRestriction;
      // Flips the units digit between 0 and 1 and treats any other non-zero digit as on. While the
      // restrictions are permanently ignored the value stays as it is.
      if (tens(v) == 0) v = static_cast<uint8_t>(v - units(v) + (units(v) != 0 ? 0 : 1));
      c1_refresh();
      break;
    }
    case 4:
      tmq_ui_ShowMessageBox(48, 0, 1, nullptr, u"您确定要取消永久忽略吗？", 2, unlock_switch, lock_switch, nullptr,
                            nullptr);
      break;
    default:
      break;
  }
  return 0;
}
void c1_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnAvoidPeakRestrictions", kHandler},
                                       {4, "btnCancelEternal", kHandler}};
  Bind(page, c1_command, kWidgets);
  c1_refresh();
  Focus(page, "btnReturn");
}

// ---- C2 ----
void c2_labels() {
  // Runs on init and again on activation, so a package that was marked as seen on the way to C21
  // has its new style when the user returns. Each package is in one of three styles: missing, seen
  // or new.
  const TmqSysPagesState& s = State();
  char16_t text[64], size[32];
  if (!map_available()) {
    set_style(Named("lblUpdatePackage"), kStyleMissing);
    SetTextNamed("lblUpdatePackage", u"地图数据");
    SetTextNamed("lblUpdatePackage4", u"--");
  } else {
    set_style(Named("lblUpdatePackage"), s.mapPackageSeen == 1 ? kStyleSeen : kStyleNew);
    char version[8] = {};
    // The last byte of the zeroed array is left alone, so the version is terminated even if all
    // seven copied bytes are in use.
    std::memcpy(version, s.mapVersion, 7);
    Format(text, 64, "地图数据[%s]", version);
    SetTextNamed("lblUpdatePackage", text);
    data_size(size, 32);
    SetTextNamed("lblUpdatePackage4", size);
  }
  if (s.cameraCount == 0) {
    set_style(Named("lblUpdatePackage1"), kStyleMissing);
    SetTextNamed("lblUpdatePackage1", u"电子眼");
    SetTextNamed("lblUpdatePackage5", u"");
  } else {
    set_style(Named("lblUpdatePackage1"), s.cameraPackageSeen == 1 ? kStyleSeen : kStyleNew);
    Format(text, 64, "电子眼[%u]", s.cameraCount);
    SetTextNamed("lblUpdatePackage1", text);
    tmq_hmi_FormatPackageSize(s.cameraSizeKb, size, 32);
    SetTextNamed("lblUpdatePackage5", size);
  }
}
// Takes the flag by reference into State(), so the new value is in place before SaveSettings()
// runs. Later visits find the flag set and cause no further save.
void mark_seen(uint8_t& flag) {
  if (flag != 0) return;
  flag = 1;
  SaveSettings();
}
int32_t c2_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqSysPagesState& s = State();
  switch (IdOf(widget)) {
    case 1:
      // When D2 lies directly below, an extra step back passes over it. The third compared
      // character is the terminator, so longer names starting with D2 do not count.
      if (std::strncmp(NameBelowTop(), "D2", 3) == 0) Back();
      Back(2);
      break;
    case 2:
      Home(3);
      break;
    case 3:
      // The kind and the availability must be stored before C21 opens, as its init handler chooses
      // title, file and hint from them.
      s.packageKind = 0;
      s.packageAvailable = map_available() ? 1 : 0;
      mark_seen(s.mapPackageSeen);
      Open("C21");
      break;
    case 4:
      s.packageKind = 1;
      s.packageAvailable = s.cameraCount != 0 ? 1 : 0;
      mark_seen(s.cameraPackageSeen);
      Open("C21");
      break;
    case 6:
      Open("M01");
      break;
    default:  // "btnUpdateBag2" (5) has no action
      break;
  }
  return 0;
}
void c2_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},     {2, "btnExit", kHandler},
                                       {3, "btnUpdateBag", kHandler},  {4, "btnUpdateBag1", kHandler},
                                       {5, "btnUpdateBag2", kHandler}, {6, "btnUpgrade", kHandler}};
  Bind(page, c2_command, kWidgets);
  if (State().upgradeFlag == 0) ShowNamed("btnUpgrade", false);
  c2_labels();
  TmqSysPagesState& s = State();
  // The first two tips are set and saved together on the first visit; once both are set, opening
  // the page saves nothing.
  if (s.updateTip[0] == 0 || s.updateTip[1] == 0) {
    s.updateTip[0] = s.updateTip[1] = 1;
    Call(Services().saveUpdateTip);
  }
  Focus(page, "btnReturn");
}
void c2_activate(TmqUiHandle page) {
  RefreshCaches(page);
  c2_labels();
}

// ---- C21 ----
int32_t fit_in_label(const char16_t* from, int32_t most) {
  // Measures how many units of the text fit in lblUpdateExplain2 and serves as the fit callback of
  // tmq_hmi_WrapDescription. The request must not exceed kLineChars, the room in taken. If fitting
  // fails, the full request is returned and the wrapper applies its own limits.
  TmqUiHandle label = Named("lblUpdateExplain2");
  TmqUiRect b{};
  if (label != nullptr) label->GetBounds(label, &b);
  // The right and bottom edges are inclusive: x = 10 with width 100 ends at 109.
  const TmqRect16 area{b.x, b.y, static_cast<int16_t>(b.x + b.width - 1), static_cast<int16_t>(b.y + b.height - 1)};
  char16_t taken[kLineChars + 1] = {};
  if (tmq_ui_FitText(1, from, font_of(label), &area, taken, most) == nullptr) return most;
  return sys_text::Length(taken);
}

// A second row exists only when the text overflows the first, so a short description leaves no
// empty row to scroll to.
int32_t c21_row_count() { return g_text.lineCount > g_text.firstRowLines ? 2 : 1; }

void draw_lines(TmqUiHandle label, int32_t first, int32_t most) {
  TmqUiRect b{};
  label->GetBounds(label, &b);
  const int32_t font = font_of(label);
  // Stops at the end of the text, at the row's share, or at the first line that would cross the
  // label's lower edge. With font 20 and height 80, lines start at 0, 30 and 60; a fourth at 90
  // would end at 110 and is left out.
  for (int32_t k = 0; k < most && first + k < g_text.lineCount; ++k) {
    const int32_t top = b.y + (font + kLinePitch) * k;
    if (top + font > b.y + b.height) break;
    const TmqRect16 area{b.x, static_cast<int16_t>(top), static_cast<int16_t>(b.x + b.width - 1),
                         static_cast<int16_t>(top + font)};
    tmq_ui_DrawTextWide(kSysScreenWindow, g_text.lines[first + k], &area, 0, 0, font, 0);
  }
}
int32_t draw_first_row(TmqUiHandle label) {
  draw_lines(label, 0, g_text.firstRowLines);
  return 1;
}
int32_t draw_second_row(TmqUiHandle label) {
  // Continues exactly where the first row ended, so no line is lost or drawn twice between the two
  // rows.
  draw_lines(label, g_text.firstRowLines, kRowLines);
  return 1;
}

const char* const kFirstRowWidgets[] = {"lblCurrentVersion", "lblCurrentVersion1", "lblUpdatePackage",
                                        "lblUpdatePackage1", "lblUpdateExplain",   "lblUpdateExplain1",
                                        "imglistline"};
int32_t c21_fill_row(int32_t index, TmqUiHandle) {
  // Both rows use the same named widgets, so each fill has to show its own set and hide the other
  // one. The values are set only for the first row, because the second holds nothing but
  // description text.
  const bool first = index == 0;
  for (const char* name : kFirstRowWidgets) ShowNamed(name, first);
  ShowNamed("lblUpdateExplain4", !first);
  if (first) {
    char16_t text[32];
    if (State().packageKind == 1) {
      Format(text, 32, "%u", State().cameraCount);
      SetTextNamed("lblCurrentVersion1", text);
      tmq_hmi_FormatPackageSize(State().cameraSizeKb, text, 32);
    } else {
      char version[8] = {};
      std::memcpy(version, State().mapVersion, 7);
      Widen(version, text, 32);
      SetTextNamed("lblCurrentVersion1", text);
      data_size(text, 32);
    }
    SetTextNamed("lblUpdatePackage1", text);
  }
  return 0;
}
int32_t c21_count() { return c21_row_count(); }

int32_t read_description(const char* file, char16_t* out, int32_t capacity) {
  // Ends the buffer before the service is asked, so a read that writes nothing leaves empty text
  // and not old content. The buffer needs room for at least one unit.
  out[0] = 0;
  return Ask(Services().readDescription, 0, file, out, capacity);
}

int32_t c21_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (ReturnOrExit(IdOf(widget), 8)) return 0;
  switch (IdOf(widget)) {
    case 3:
      Open("M01");
      break;
    default:
      break;
  }
  return 0;
}

void c21_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler}, {2, "btnExit", kHandler}, {3, "btnUpgrade", kHandler}};
  Bind(page, c21_command, kWidgets);
  TmqSysPagesState& s = State();
  // Starts from empty text and zero counts, so the branch without a package leaves no lines from
  // an earlier visit behind.
  g_text = Description{};
  SetTextNamed("lblT_VersionManagemen", s.packageKind == 1 ? u"电子眼" : u"地图数据");
  const char* file = nullptr;
  uint8_t* tip = nullptr;
  // The camera package is judged by its current count, the map package by the flag that C2 stored.
  // A null file stands for "no package" in the rest of the function, and tip is valid only when
  // file is set.
  if (s.packageKind == 1 ? s.cameraCount != 0 : s.packageAvailable != 0) {
    file = s.packageKind == 1 ? "camera.ver" : "patches.ver";
    tip = &s.updateTip[s.packageKind == 1 ? 3 : 2];
  }
  shared_ui::ShowLayerNamed("SearchResults1", file == nullptr);
  if (file == nullptr) {
    // Without a package there is nothing to describe: the hint alone.
    for (const char* name : kFirstRowWidgets) ShowNamed(name, false);
    for (const char* name : {"lstMapData", "lblUpdateExplain2", "lblUpdateExplain4"}) ShowNamed(name, false);
  } else {
    // Entries 2 and 3 belong to the descriptions, while C2 sets 0 and 1. Saving happens only the
    // first time the description is opened.
    if (*tip == 0) {
      *tip = 1;
      Call(Services().saveUpdateTip);
    }
    int32_t n = read_description(file, g_text.text, kDescriptionChars + 1);
    // The map description is followed by that of the closures, with a line break between them. The
    // test leaves room for the break and the terminator: with n = 1000 the second text starts at
    // 1002 and has 1025 - 1002 = 23 units left.
    if (s.packageKind == 0 && n > 0 && n + 2 < kDescriptionChars) {
      g_text.text[n++] = u'\r';
      g_text.text[n++] = u'\n';
      g_text.text[n] = 0;
      read_description("closure.ver", g_text.text + n, kDescriptionChars + 1 - n);
    }
    // Wrapping comes before the list is set up, since the row count is worked out from lineCount
    // and firstRowLines.
    g_text.lineCount = tmq_hmi_WrapDescription(g_text.text, fit_in_label, g_text.lines, kMaxLines);
    TmqUiHandle first = Named("lblUpdateExplain2");
    TmqUiRect b{};
    if (first != nullptr) first->GetBounds(first, &b);
    // The last line needs no gap after it, so one gap is added to the height before dividing.
    // Height 200 with font 20 gives 210 / 30 = 7 lines, which take 7 * 20 + 6 * 10 = 200.
    g_text.firstRowLines = (b.height + kLinePitch) / (font_of(first) + kLinePitch);
    // The wrapped lines are painted by draw handlers instead of being set as label text; each row
    // has its own label and its own range of lines.
    for (const auto& [name, draw] : {std::pair<const char*, TmqUiDrawFn>{"lblUpdateExplain1", draw_first_row},
                                     std::pair<const char*, TmqUiDrawFn>{"lblUpdateExplain4", draw_second_row}})
      if (TmqUiHandle w = Named(name)) tmq_ui_Ops(w)->SetDrawHandler(w, draw);
    tmq_ui_SetupListWidget(kDescriptionList, c21_row_count(), c21_count, c21_fill_row, 0, 0, nullptr, nullptr, 0);
    c21_fill_row(0, nullptr);  // the list opens at its first row
  }
  if (s.upgradeFlag == 0) ShowNamed("btnUpgrade", false);
  if (s.scheme == 3) tmq_ui_FocusWidget(page, 1, nullptr);
}

void c21_exit(TmqUiHandle) { g_text = Description{}; }

// ---- C22 ----
struct ListForm {
  char16_t text[kDescriptionChars + 1];
  int32_t lines;
  // Selects which of the two list widgets is active and, with it, which pair of labels the rows
  // fill.
  bool versionsFirst;
};
ListForm g_list;
constexpr int32_t kListLineChars = 60;

// Rows 0 and 1 carry the version and the size; from row 2 on, each takes the next 60 units of the
// description. Row 3 therefore starts at unit 60, and only row 2 has the caption.
int32_t c22_fill_row(int32_t index, TmqUiHandle row) {
  auto find = [row](const char* n) { return tmq_ui_FindChildByName(row, n); };
  const char* caption = g_list.versionsFirst ? "lblVersions2" : "lblVersions";
  const char* value = g_list.versionsFirst ? "lblVersions3" : "lblVersions1";
  char16_t text[kListLineChars + 1] = {};
  const char16_t* title = u"";
  if (index == 0) {
    title = u"版本:";
    char version[8] = {};
    std::memcpy(version, State().mapVersion, 7);
    Widen(version, text, kListLineChars + 1);
  } else if (index == 1) {
    title = u"容量:";
    const uint32_t kb = State().packageKind == 1 ? State().cameraSizeKb : State().dataSizeKb;
    // Sizes below 1024 stay in kilobytes; above that the division drops the remainder, so 1536
    // shows as "1MB".
    if (kb < 1024)
      Format(text, kListLineChars + 1, "%uKB", kb);
    else
      Format(text, kListLineChars + 1, "%uMB", kb / 1024);
  } else {
    if (index == 2) title = u"内容:";
    const int32_t from = (index - 2) * kListLineChars;
    // Rows past the end of the text stay empty. The check must come before the copy, which would
    // otherwise start reading beyond the terminator. The zeroed array keeps one unit spare, so 60
    // copied units are still terminated.
    if (from < sys_text::Length(g_list.text))
      for (int32_t k = 0; k < kListLineChars && g_list.text[from + k] != 0; ++k) text[k] = g_list.text[from + k];
  }
  shared_ui::SetText(find(caption), title);
  shared_ui::SetText(find(value), text);
  return 0;
}
int32_t c22_count() { return g_list.lines; }

void c22_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler}, {2, "btnExit", kHandler}};
  // Shares C21's command handler, which already serves Return and Exit.
  Bind(page, c21_command, kWidgets);
  TmqSysPagesState& s = State();
  g_list = ListForm{};
  struct Kind {
    const char16_t* title;
    const char* file;
    uint8_t* seen;
  };
  const Kind kinds[] = {{u"地图更新包", "patches.ver", &s.mapPackageSeen},
                        {u"电子眼更新包", "camera.ver", &s.cameraPackageSeen},
                        {u"封闭道路更新包", "closure.ver", &s.closurePackageSeen}};
  // A packageKind outside 0 to 2 falls back to the map package, so the table is never read out of
  // range.
  const Kind& k = kinds[s.packageKind >= 0 && s.packageKind <= 2 ? s.packageKind : 0];
  mark_seen(*k.seen);
  SetTextNamed("lblMapUpdate", k.title);
  read_description(k.file, g_list.text, kDescriptionChars + 1);
  TmqUiHandle label = Named("lblUpdateExplain2");
  TmqUiRect b{};
  if (label != nullptr) label->GetBounds(label, &b);
  TmqRect16 area{0, 0, 0, 0};
  // Empty text or a failed measurement counts as width 0, which leads to no lines and to the hint
  // being shown.
  const int32_t width = g_list.text[0] != 0 && tmq_ui_MeasureText(g_list.text, font_of(label), &area) == 0
                            ? area.right - area.left + 1
                            : 0;
  // Divides the one-line width by the label's width and rounds up: 950 over 400 gives (950 + 399)
  // / 400 = 3. A missing label has width 0 and must not reach the division.
  g_list.lines = b.width > 0 ? (width + b.width - 1) / b.width : 0;
  // The label only measures the description's lines; the list shows them.
  shared_ui::Show(label, false);
  // List 3 is bound first because its current item decides which of the two lists is used.
  tmq_ui_BindWidget(3, page, "lstSystemList", nullptr, 1, 1);
  const int32_t current = tmq_ui_GetListCurrentItem(3, 0);
  g_list.versionsFirst = current < g_list.lines;
  const uint32_t listId = g_list.versionsFirst ? 3 : 4;
  // Binds the unused list with zero flags and the chosen one with ones. Each widget keeps its id,
  // 3 for lstSystemList and 4 for lstSystemList1, and listId passes the chosen one on to the
  // setup.
  tmq_ui_BindWidget(g_list.versionsFirst ? 4 : 3, page, g_list.versionsFirst ? "lstSystemList1" : "lstSystemList",
                    nullptr, 0, 0);
  tmq_ui_BindWidget(listId, page, g_list.versionsFirst ? "lstSystemList" : "lstSystemList1", nullptr, 1, 1);
  tmq_ui_SetupListWidget(listId, g_list.lines, c22_count, c22_fill_row, 0, 0, nullptr, nullptr, 0);
  ShowNamed("lblTextHint", g_list.lines == 0);
  Focus(page, "btnReturn");
}
void c22_exit(TmqUiHandle) { g_list = ListForm{}; }

// ---- D6 ----
void d6_init(TmqUiHandle page) {
  auto find = [page](const char* n) { return tmq_ui_PageOps(page)->FindWidgetByName(page, n); };
  char16_t text[96];
  shared_ui::SetText(find("lblTitle"), u"版本信息");
  const char* interface = Ask(Services().pluginVersion, static_cast<const char*>(""), 1);
  // The service may return a null pointer, which must not reach %s; the label then shows only its
  // caption. The second query differs in its last argument and asks for the project's version
  // text.
  Format(text, 96, "插件库版本：%s", interface != nullptr ? interface : "");
  shared_ui::SetText(find("lblSignature"), text);
  const char* stamp = Ask(Services().pluginVersion, static_cast<const char*>(""), 0);
  Format(text, 96, "项目插件库版本：%s", stamp != nullptr ? stamp : "");
  shared_ui::SetText(find("lblProjectSignature"), text);
  Format(text, 96, "内核版本：%d", Ask(Services().engineVersion, 0));
  shared_ui::SetText(find("lblVersionNumber"), text);
  if (TmqUiHandle picture = find("imgInformation")) {
    TmqUiRect p{};
    picture->GetBounds(picture, &p);
    for (const char* name : {"lblSignature", "lblProjectSignature", "lblVersionNumber"})
      if (TmqUiHandle w = find(name)) {
        TmqUiRect r{};
        w->GetBounds(w, &r);
        // Right of the picture, up to their own right edge: the picture's
        // width would cut the texts to their first characters.
        const int32_t right = r.x + r.width;
        r.x = static_cast<int16_t>(p.x + p.width + 10);
        // With a picture at 20, 100 wide, and a label spanning 40 to 440, the label moves to 130
        // and is 310 wide. If it would end too close to the picture, it gets the picture's width
        // instead.
        r.width = static_cast<int16_t>(std::max(right - r.x, static_cast<int32_t>(p.width)));
        w->SetBounds(w, &r);
      }
  }
  shared_ui::Show(find("imgExclamation"), false);
}
int32_t d6_input(TmqUiHandle, const TmqUiEvent* e) {
  // Any press closes the dialog, so the page needs no command handler and is joined with a null
  // one.
  if (IsPress(e)) Back();
  return 0;
}

// Redraws the switch from State() each time the page becomes active, so it shows the current
// digits.
void c1_activate(TmqUiHandle page) {
  RefreshCaches(page);
  c1_refresh();
}

}  // namespace

// Writes whole megabytes from 1024 up, dropping the rest (2047 gives "1MB"), and kilobytes below
// that. A size of 0 gives empty text, written only if the buffer has room for the terminator.
void tmq_hmi_FormatPackageSize(uint32_t kb, char16_t* out, int32_t capacity) {
  if (kb >= 1024)
    Format(out, capacity, "%uMB", kb / 1024);
  else if (kb != 0)
    Format(out, capacity, "%uKB", kb);
  else if (capacity > 0)
    out[0] = 0;
}

// Cuts the text into lines, asking fit how many units each may take; a null fit allows kLineChars.
// It stops at the end of the text or at maxLines, dropping what is left, and returns the number of
// lines filled. Entries beyond that number are not touched.
int32_t tmq_hmi_WrapDescription(const char16_t* text, int32_t (*fit)(const char16_t* from, int32_t most),
                                char16_t (*lines)[kLineChars + 1], int32_t maxLines) {
  int32_t count = 0;
  const int32_t length = sys_text::Length(text);
  int32_t at = 0;
  while (at < length && count < maxLines) {
    int32_t take = fit != nullptr ? fit(text + at, kLineChars) : kLineChars;
    // At least one unit is taken even if nothing fits, or the loop would never advance. The upper
    // limits protect the line buffer and the end of the text.
    if (take < 1) take = 1;
    if (take > kLineChars) take = kLineChars;
    if (take > length - at) take = length - at;
    int32_t next = at + take;
    for (int32_t k = take - 1; k >= 0; --k)
      if (text[at + k] == u'\r') {
        // The return and a line feed right behind it are stepped over without being stored. A
        // return at the very start gives an empty line but still moves on by one.
        take = k;
        next = at + k + 1;
        if (next < length && text[next] == u'\n') ++next;
        break;
      }
    // Clearing the whole line supplies the terminator, as at most kLineChars of its kLineChars + 1
    // units are copied.
    std::memset(lines[count], 0, sizeof lines[count]);
    for (int32_t k = 0; k < take; ++k) lines[count][k] = text[at + k];
    ++count;
    at = next;
  }
  return count;
}

// C1 and C2 have their own activation handlers because their widgets depend on settings that may
// change while another page is on top. C21 and C22 add exit handlers that clear their text
// buffers.
void tmq_hmi_JoinVersionPages() {
  JoinPage(kSysEntryC, NamedPage<"C.lay">(c_init, Activate, NoInput, NoDraw, NoStep, NoStep), c_command);
  JoinPage(kSysEntryC1, NamedPage<"C1.lay">(c1_init, c1_activate, NoInput, NoDraw, NoStep, NoStep), c1_command);
  JoinPage(kSysEntryC2, NamedPage<"C2.lay">(c2_init, c2_activate, NoInput, NoDraw, PlayAfterDraw, NoStep), c2_command);
  JoinPage(kSysEntryC21, NamedPage<"C21.lay">(c21_init, Activate, NoInput, NoDraw, NoStep, c21_exit), c21_command);
  JoinPage(kSysEntryC22, NamedPage<"C22.lay">(c22_init, Activate, NoInput, NoDraw, NoStep, c22_exit), c21_command);
  JoinPage(kSysEntryD6, NamedPage<"D6.lay">(d6_init, Activate, d6_input, NoDraw, NoStep, NoStep), nullptr);
}
