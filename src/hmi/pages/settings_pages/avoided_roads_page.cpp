// The avoided-roads page M8: the roads the avoided-roads store keeps, each
// with a check box; the marked ones are cancelled and the route planned
// again without them.
#include <cstring>
#include <string_view>

#include "hmi/pages/settings_pages/settings_kit.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace set_page;
namespace ae = hmi_avoid_entry;

namespace {

// Lists the stored avoided roads, lets the user mark rows, and deletes the marked ones before
// planning the route again. State().marks holds one mark per row and avoidShown the row count;
// init sets both before the list is set up, since the list callbacks read them. A row click
// toggles a mark and enables the cancel button, which only opens a question; its confirmation runs
// CancelAvoid. The planning result then leads home, to a timed question about replanning, or to an
// error message.
enum : int32_t { kReturn = 1, kExit = 2, kCancelAvoid = 3 };
constexpr uint32_t kList = 2012276;
constexpr int32_t kIconInfo = 32, kIconError = 16;
constexpr int32_t kTextCancelQuestion = 59, kTextReplanAsk = 126, kTextClosure = 146;
constexpr int32_t kReplanAsked = 126;
constexpr int32_t kReplanWaitMs = 10000;
constexpr int32_t kPlanAvoid = 5, kPlanPending = 8;
constexpr int32_t kTextUnits = 160;

int32_t row_count() { return State().avoidShown; }

// UTF-16 field of the entry, at most n characters.
std::u16string field(const uint8_t* e, size_t at, int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) {
    const char16_t c = static_cast<char16_t>(rd_u16(e + at + 2 * i));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}
// Cut at the first "<" (alternative names follow it).
std::u16string cut(std::u16string s) {
  const size_t lt = s.find(u'<');
  return lt == std::u16string::npos ? s : s.substr(0, lt);
}

}  // namespace

// Entries not made by hand have their name and textB cut at '<'; those made by hand keep them
// whole. An exit road not made by hand reads as the road left, the road led to and up to three
// sign names. Other entries are number plus name, with a suffix for a side road, and an entry with
// an empty name gets the fixed junction text even if it has a number.
std::u16string tmq_hmi_M8_RowText(const uint8_t* e) {
  const uint32_t flags = rd_u32(e + ae::kFlags);
  const uint32_t source = (flags >> ae::kSourceShift) & 3u, kind = (flags >> ae::kRoadKindShift) & 3u;
  std::u16string number = field(e, ae::kNumber, 8), name = field(e, ae::kName, 20);
  std::u16string textA = field(e, ae::kTextA, 8), textB = field(e, ae::kTextB, 20);
  // A number the name already begins with is not repeated; a name that
  // begins with the number less its first character keeps that character.
  if (!number.empty() && name.compare(0, number.size(), number) == 0)
    number.clear();
  else if (number.size() > 1 && name.compare(0, number.size() - 1, number, 1) == 0)
    number = number.substr(0, 1);
  if (source != ae::kSourceByHand) {
    name = cut(name);
    textB = cut(textB);
  }
  if ((flags & ae::kExitRoad) != 0 && source != ae::kSourceByHand) {
    std::u16string t = textA + textB + field(e, ae::kTextC, 20) + u"出口往";
    // Number and name are added only if the road led to differs from textB. Both were cut above,
    // so alternative names do not make equal roads look different.
    if (textB != name) t += number + name;
    const int32_t signs = static_cast<int32_t>((rd_u32(e + ae::kSignWord) >> 3) & 7u);
    for (int32_t k = 0; k < signs && k < 3; ++k) t += field(e, ae::kSignNames + 40 * static_cast<size_t>(k), 20);
    return t + u"出口路段";
  }
  if (name.empty()) return u"岔路口";
  if (kind != ae::kSideRoad) return number + name;
  return number + name + u"辅道";
}

namespace {

bool any_marked() {
  for (int32_t i = 0; i < State().avoidShown && i < kSetMarks; ++i)
    if (State().marks[i] != 0) return true;
  return false;
}

int32_t close_box(TmqUiHandle) { return tmq_ui_GoBack(); }

int32_t after_closure(TmqUiHandle) {
  Call(Services().clearRecalcFlag);
  Call(Services().rebuildRoutePrompt);
  sys_page::Home();
  return 0;
}

// Plans again with kPlanPending. A second kReplanAsked is accepted like success, so the question
// is not repeated; any other result shows the closure message, and after_closure goes home once
// that is answered.
int32_t replan_pending(TmqUiHandle) {
  const int32_t r = Ask(Services().planRoute, 0, kPlanPending, 1, static_cast<int32_t>(Record()[hmi_settings::kRoutePreference]));
  if (r != 0 && r != kReplanAsked) {
    Call(Services().tellClosureNotAvoidable);
    tmq_ui_ShowMessageBox(kIconError, 0, 0, nullptr, Text(kTextClosure), 1, after_closure, nullptr, nullptr, nullptr);
    return 0;
  }
  sys_page::Home();
  return 0;
}

// The other way out of the timed question: it clears the recalculation flag and goes home without
// planning.
int32_t drop_replan(TmqUiHandle) {
  Call(Services().clearRecalcFlag);
  sys_page::Home();
  return 0;
}

}  // namespace

int32_t tmq_hmi_M8_CancelAvoid(TmqUiHandle) {
  TmqSettingsPagesState& st = State();
  if (st.avoidFromExits != 0) tmq_hmi_M81_ApplyMarks(0);
  // A deleted row's successors move up: the same index is examined again.
  int32_t i = 0;
  while (i < st.avoidShown) {
    if (st.marks[i] == 0) {
      ++i;
      continue;
    }
    Call(Services().avoidDelete, i);
    // The marks must shift together with the store, as i indexes both. With marks 0, 1, 1 the
    // first delete at i = 1 leaves 0, 1, the second again deletes at 1, and one row remains. The
    // last mark is then zeroed, because the move leaves its old value behind.
    std::memmove(&st.marks[i], &st.marks[i + 1], static_cast<size_t>(kSetMarks - i - 1));
    st.marks[kSetMarks - 1] = 0;
    --st.avoidShown;
  }
  // Saved once, after all deletes and before planning, whatever the planning result is.
  Call(Services().avoidSave);
  const int32_t r = Ask(Services().planRoute, 0, kPlanAvoid, 1, static_cast<int32_t>(Record()[hmi_settings::kRoutePreference]));
  if (r == 0) {
    sys_page::Home();
  } else if (r == kReplanAsked) {
    tmq_ui_ShowTimedMessageBox(kIconInfo, 0, 8, nullptr, Text(kTextReplanAsk), kReplanWaitMs, 1, replan_pending,
                               drop_replan, nullptr, nullptr);
  } else {
    // Any other planning result is itself used as the number of the text to show.
    tmq_ui_ShowMessageBox(kIconError, 0, 0, nullptr, Text(r), 1, close_box, nullptr, nullptr, nullptr);
  }
  return 0;
}

// Called by the list for each row it fills. If the entry cannot be read, the row's widgets are
// left as they are.
int32_t tmq_hmi_M8_FillRow(int32_t index, TmqUiHandle row) {
  uint8_t entry[kSetAvoidEntrySize] = {};
  if (Ask(Services().avoidEntry, -1, index, static_cast<uint8_t*>(entry)) != 0) return 0;
  SetChecked(Child(row, "cbListOn"), index < kSetMarks && State().marks[index] != 0);
  shared_ui::SetText(Child(row, "lblListOn"), tmq_hmi_M8_RowText(entry).c_str());
  return 0;
}

// Indexes outside the marks array or the shown rows are ignored. The cancel button follows
// any_marked, so it is disabled again when the last mark is removed.
int32_t tmq_hmi_M8_OnRowClick(TmqUiHandle list, TmqUiHandle, int32_t index) {
  if (index < 0 || index >= kSetMarks || index >= State().avoidShown) return 0;
  State().marks[index] = State().marks[index] != 0 ? 0 : 1;
  sys_page::EnableNamed("btnCancelAvoid", any_marked());
  ResetList(list);
  return 0;
}

// Deletes nothing itself: CancelAvoid is passed to the message box as a callback, and close_box as
// the other answer.
int32_t tmq_hmi_M8_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = sys_page::IdOf(widget);
  if (sys_page::ReturnOrExit(id, 2)) return 0;
  if (id == kCancelAvoid)
    tmq_ui_ShowMessageBox(kIconInfo, 0, 4, nullptr, Text(kTextCancelQuestion), 2, tmq_hmi_M8_CancelAvoid, close_box,
                          nullptr, nullptr);
  return 0;
}

namespace {

void init(TmqUiHandle page) {
  TmqSettingsPagesState& st = State();
  std::memset(st.marks, 0, sizeof st.marks);
  st.avoidFromExits = std::string_view(sys_page::NameBelowTop()) == "M81" ? 1 : 0;
  // The cancel button starts disabled, which matches the marks just cleared.
  static const BindEntry kWidgets[] = {{kReturn, "btnReturn", kHandler},
                                       {kExit, "btnExit", kHandler},
                                       {kCancelAvoid, "btnCancelAvoid", shared_ui::kHandler | shared_ui::kDisabled},
                                       {kList, "lstAddressBook", kNoHandler}};
  shared_ui::BindAll(page, tmq_hmi_M8_OnCommand, kWidgets);
  st.avoidShown = Ask(Services().avoidCount, 0);
  // Keeps the count between 0 and kSetMarks, since each shown row needs an element in marks;
  // stored roads beyond that are not listed.
  if (st.avoidShown < 0) st.avoidShown = 0;
  if (st.avoidShown > kSetMarks) st.avoidShown = kSetMarks;
  tmq_ui_StartResultListMarquee(page);
  tmq_ui_SetupListWidget(kList, st.avoidShown, row_count, tmq_hmi_M8_FillRow, 0, 0, tmq_hmi_M8_OnRowClick, nullptr, 0);
  sys_page::Focus(page, "btnReturn");
}

}  // namespace

void tmq_hmi_JoinAvoidedRoadsPage() {
  using namespace sys_page;
  JoinPage(kSetEntryM8, NamedPage<"M8.lay">(init, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_M8_OnCommand);
}
