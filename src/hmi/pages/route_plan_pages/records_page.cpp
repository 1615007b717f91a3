// The records page R0: the entries of one store (saved routes, history
// tracks, history positions or address-book groups) with a check box per
// row; the marked entries are deleted together.
#include <cstring>

#include "hmi/pages/route_plan_pages/plan_kit.h"
#include "hmi/routes/route_services.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/route.h"

using namespace plan_page;

namespace {

constexpr int32_t kDelete = 3, kSelectAll = 4;
constexpr uint32_t kImageAllMarked = 52870, kImageNotAll = 52860;
constexpr int32_t kTextDeleteGroups = 38;
constexpr int kRowChars = 64;

// The records kind is the index into kKinds, so the order of the entries has to follow the
// kRecords constants, with 0 for an unknown store.
struct KindInfo {
  const char* opener;  // the page that opens R0 for the kind
  const char16_t* title;
};
// A store not known by its opener keeps the page's own title.
constexpr KindInfo kKinds[] = {{"", u"批量删除"},
                               {"R13", u"行程管理"},
                               {"M2", u"轨迹管理"},
                               {"S2", u"历史记录"},
                               {"M51", u"地址簿分组"}};

// ---- the saved routes, served by the route-scheme store itself ----
int32_t route_count() { return tmq_ud_rs_GetCount(); }
void route_name(int32_t row, char16_t* out, int32_t capacity) {
  TmqRouteScheme s{};
  // Cleared first, so a scheme that cannot be read shows as an empty row.
  out[0] = 0;
  if (tmq_ud_rs_Get(row, &s) == 0) CopyName(out, s.name, capacity - 1);
}
// Turns the store's answer into the convention of delete_marked, where 0 means deleted.
int32_t route_delete(int32_t row) { return tmq_ud_rs_Delete(row) >= 0 ? 0 : -1; }
void route_finish() {
  if (tmq_hmi_RouteServices().saveParams) tmq_hmi_RouteServices().saveParams();
}

// Looked up anew at each use from recordsKind, so the kind has to stay set while the page is open.
// An unknown kind gives an empty record, which is why the callers test its functions for null.
TmqRecordsStore store() {
  const int32_t kind = St().recordsKind;
  if (kind < kRecordsRoutes || kind > kRecordsGroups) return TmqRecordsStore{};
  TmqRecordsStore s = Svc().records[kind];
  // The built-in route functions step in only when no count function was registered, and then
  // replace the whole record.
  if (kind == kRecordsRoutes && s.count == nullptr) s = TmqRecordsStore{route_count, route_name, route_delete, route_finish};
  return s;
}

int32_t count() { return St().recordsCount; }
uint8_t& select_all() { return St().marks[kRpMarks - 1]; }

bool any_marked() {
  for (int i = 0; i < St().recordsCount; ++i)
    if (St().marks[i] != 0) return true;
  return false;
}

void update_select_all() {
  // Assumed set until an unmarked row is found. With no rows it stays 1, and activate keeps the
  // button disabled in that case.
  select_all() = 1;
  for (int i = 0; i < St().recordsCount; ++i)
    if (St().marks[i] == 0) select_all() = 0;
  shared_ui::SetButtonImages(Named("btnSelectAll"), select_all() == 1 ? kImageAllMarked : kImageNotAll);
}

int32_t fill(int32_t row, TmqUiHandle item) {
  if (row < 0 || row >= St().recordsCount) return 0;
  TmqUiHandle box = Child(item, "cbListOn");
  if (box == nullptr) return 0;
  tmq_ui_SetToggleChecked(box, St().marks[row] != 0 ? 1 : 0);
  char16_t text[kRowChars] = {};
  const TmqRecordsStore s = store();
  if (s.name != nullptr) s.name(row, text, kRowChars);
  // Ends the text even if the store filled the whole buffer.
  text[kRowChars - 1] = 0;
  shared_ui::SetText(box, text);
  return 0;
}

int32_t toggle(TmqUiHandle, TmqUiHandle, int32_t row) {
  if (row < 0 || row >= St().recordsCount) return 0;
  // The mark changes first, because both the delete button and the select-all flag are worked out
  // from the marks.
  St().marks[row] = St().marks[row] != 0 ? 0 : 1;
  EnableNamed("btnDelete", any_marked());
  update_select_all();
  return 0;
}

void init(TmqUiHandle page) {
  TmqRoutePlanPagesState& s = St();
  std::memset(s.marks, 0, sizeof s.marks);
  s.recordsCount = 0;
  // An opener that did not say which store: the page below tells.
  if (s.recordsKind < kRecordsRoutes || s.recordsKind > kRecordsGroups) {
    // Stays 0 when no opener matches; the store is then empty and the page shows its hint instead
    // of rows.
    s.recordsKind = 0;
    const std::string below = BelowTop();
    for (int k = kRecordsRoutes; k <= kRecordsGroups; ++k)
      if (below == kKinds[k].opener) s.recordsKind = static_cast<int16_t>(k);
  }
  const TmqRecordsStore st = store();
  int32_t n = st.count != nullptr ? st.count() : 0;
  // One byte a row; the last byte of the marks is the select-all flag.
  if (n > kRpMarkRows) n = kRpMarkRows;
  // A negative count from a store is treated as an empty list.
  if (n < 0) n = 0;
  s.recordsCount = static_cast<int16_t>(n);
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {kDelete, "btnDelete", kHandler | shared_ui::kDisabled},
                                       {kSelectAll, "btnSelectAll", kHandler},
                                       {kRpListId, "lstAddressBook", kNoHandler}};
  Bind(page, tmq_hmi_R0_OnCommand, kWidgets);
  // By now the kind is either 0 or one of the known stores, so it can index kKinds directly.
  SetTextNamed("lblT_RouteScheme", kKinds[s.recordsKind].title);
  tmq_ui_StartResultListMarquee(page);
  SetupList(count, fill, toggle, 0);
  ShowNamed("lblTextHint", n == 0);
  Focus(page, "btnReturn");
}

void activate(TmqUiHandle page) {
  RefreshCaches(page);
  if (TmqUiHandle l = shared_ui::WidgetById(kRpListId)) reinterpret_cast<TmqListBoxOps*>(l)->SetCurrentIndex(l, -1);
  // Worked out again on every activation, since the marks outlive a visit to the message box.
  EnableNamed("btnDelete", any_marked());
  EnableNamed("btnSelectAll", St().recordsCount > 0);
  update_select_all();
  if (St().scheme == 3) Focus(page, any_marked() ? "btnDelete" : "btnReturn");
}

// Forgetting the kind makes the next opening name its store again or have it found from the page
// below.
void exit_page(TmqUiHandle) { St().recordsKind = 0; }

// Runs from the message box. Rows are addressed by their present index, so marks and count are
// moved along with each deletion. With marks 0,1,1,0 row 1 is deleted, the next marked entry
// slides into row 1 and is deleted too, and two unmarked rows remain.
int32_t delete_marked(TmqUiHandle) {
  TmqRoutePlanPagesState& s = St();
  const TmqRecordsStore st = store();
  for (int b = 0; b < s.recordsCount;) {
    if (s.marks[b] == 0) {
      ++b;
      continue;
    }
    // A store that refuses the delete keeps the entry, and its row stays.
    if (st.remove == nullptr || st.remove(b) != 0) {
      // The mark is dropped and the index moves on; staying on a refused row would repeat the same
      // delete forever.
      s.marks[b] = 0;
      ++b;
      continue;
    }
    if (st.event != 0) Event(st.event, st.eventValue);
    // The index is not advanced after this, because the following row now has the same number. The
    // ranges overlap, hence memmove; for the last row the length is 0.
    std::memmove(s.marks + b, s.marks + b + 1, static_cast<size_t>(s.recordsCount - b - 1));
    s.recordsCount = static_cast<int16_t>(s.recordsCount - 1);
    // The vacated place is cleared so that no old mark remains behind the shortened list.
    s.marks[s.recordsCount] = 0;
  }
  // Called once after the whole batch, even if every delete was refused, so a store can save here
  // rather than per entry.
  Call(st.finish);
  Back();
  tmq_ui_RefreshResultList();
  return 0;
}

}  // namespace

int32_t tmq_hmi_R0_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  TmqRoutePlanPagesState& s = St();
  if (id == kSelectAll) {
    // The flag is kept current by update_select_all, so one press after a partial choice marks
    // everything and the next press clears it.
    const uint8_t v = select_all() == 0 ? 1 : 0;
    EnableNamed("btnDelete", v != 0);
    // Covers the listed rows only; the flag in the last byte is worked out again by the next call.
    std::memset(s.marks, v, static_cast<size_t>(s.recordsCount));
    update_select_all();
    tmq_ui_RefreshResultList();
  } else if (id == kDelete) {
    const char16_t* text = s.recordsKind == kRecordsGroups ? Text(kTextDeleteGroups) : u"是否删除所选项？";
    // Nothing is deleted here: delete_marked is handed over as one answer of the question, going
    // back as the other.
    tmq_ui_ShowMessageBox(kIconQuestion, 0, 4, nullptr, text, 2, delete_marked, tmq_ui_GoBack, nullptr, nullptr);
  }
  return 0;
}

void tmq_hmi_JoinRecordsPage() {
  JoinPage(kRpEntryR0, NamedPage<"R0.lay">(init, activate, NoInput, NoDraw, PlayAfterDraw, exit_page),
           tmq_hmi_R0_OnCommand);
}
