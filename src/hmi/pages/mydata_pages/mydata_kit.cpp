// The my-data pages' common steps, their state and services records and the
// stores' operations by slot.
#include "hmi/pages/mydata_pages/mydata_kit.h"

#include <cstdio>
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/addressbook.h"

namespace {
// Both records live for the whole run and are reached through the accessors below. The empty
// braces zero the fields without an initializer and keep the declared defaults of the others:
// scheme 3, the all-entries group filter and current track 255.
TmqMyDataState g_state{};
TmqMyDataServices g_services{};
// Null in either pointer means that no table was handed over, and the lookup below then falls to
// the engine's registry.
const TmqAddressBookApi* g_book = nullptr;
const TmqHisTrackApi* g_tracks = nullptr;

// The stores' tables: the ones handed over, else the engine's, which exist
// only once the engine is made (the pages are joined before that).
const TmqAddressBookApi* book_table() {
  // The registry is asked on each call and the answer is not kept, so a call made before the
  // engine exists gets null while a later one finds the table.
  return g_book != nullptr ? g_book : tmq_hc_Module<TmqAddressBookApi>(TMQ_ID_ADDRESS_BOOK);
}
const TmqHisTrackApi* track_table() {
  return g_tracks != nullptr ? g_tracks : tmq_hc_Module<TmqHisTrackApi>(TMQ_ID_HIS_TRACK);
}

// The slot of the book's table typed as the store operation behind it; null
// without a table.
template <auto Fn>
auto book_slot(int n) {
  // Slots are untyped, so the cast trusts that n is the slot of exactly this operation. Nothing
  // checks the pair: a number that does not match Fn calls a function through the wrong signature.
  const TmqAddressBookApi* t = book_table();
  return t != nullptr ? reinterpret_cast<decltype(Fn)>(t->slot[n]) : nullptr;
}
template <auto Fn>
auto track_slot(int n) {
  const TmqHisTrackApi* t = track_table();
  return t != nullptr ? reinterpret_cast<decltype(Fn)>(t->slot[n]) : nullptr;
}
template <auto Fn, typename... A>
int32_t book_call(int n, int32_t fallback, A... args) {
  // The fallback is returned when there is no table and also when the slot itself is null; in both
  // cases output arguments stay as the caller left them. Otherwise the operation's result is
  // narrowed to 32 bits.
  auto f = book_slot<Fn>(n);
  return f != nullptr ? static_cast<int32_t>(f(args...)) : fallback;
}
template <auto Fn, typename... A>
int32_t track_call(int n, int32_t fallback, A... args) {
  auto f = track_slot<Fn>(n);
  return f != nullptr ? static_cast<int32_t>(f(args...)) : fallback;
}
// The error result of most wrappers without a table. Saving and the recording calls use 33
// instead, and counts and lookups use 0 or -1.
constexpr int32_t kBad = 22;
}  // namespace

TmqMyDataState& tmq_hmi_MyDataState() { return g_state; }
TmqMyDataServices& tmq_hmi_MyDataServices() { return g_services; }
// Only the pointers are kept, so the tables must outlive their use here. Passing null for one puts
// that store back on the engine's table.
void tmq_hmi_MyDataUseStores(const TmqAddressBookApi* book, const TmqHisTrackApi* tracks) {
  g_book = book;
  g_tracks = tracks;
}
// The handed-over store tables survive this reset. With the services record emptied, every service
// is null until it is filled again.
void tmq_hmi_ResetMyDataPages() {
  g_state = TmqMyDataState{};
  g_services = TmqMyDataServices{};
}

namespace my_page {

namespace book {
int32_t ReminderKinds() { return book_call<tmq_ud_addr_GetReminderTypeCount>(0, 0); }
// Without a table 22 comes back and neither code nor name is written, so the result must be
// checked before they are read.
int32_t ReminderKind(int32_t kind, int32_t* code, char16_t* name, int32_t capacity) {
  return book_call<tmq_ud_addr_GetReminderPhrase>(1, kBad, kind, code, name, capacity);
}
int32_t FindName(const char16_t* name) {
  return book_call<tmq_ud_addr_FindByName>(3, -1, name, static_cast<int16_t>(-1));
}
int32_t Add(TmqAddressEntry* entry) { return book_call<tmq_ud_addr_AddEntry>(4, kBad, entry); }
int32_t BuildView(int16_t filter) {
  const int32_t n = book_call<tmq_ud_addr_Search>(5, 0, filter, static_cast<const char16_t*>(nullptr), 0,
                                                  static_cast<const int32_t*>(nullptr));
  // A negative result becomes 0, so callers can use the answer directly as a row count.
  return n > 0 ? n : 0;
}
int32_t Sort() { return book_call<tmq_ud_addr_SortEntries>(8, kBad, 2, 1); }
int32_t Count(int32_t all) { return book_call<tmq_ud_addr_GetCount>(6, 0, all); }
int32_t Capacity() { return book_call<tmq_ud_addr_GetCapacity>(7, 0); }
int32_t Delete(int32_t position) { return book_call<tmq_ud_addr_DeleteEntry>(10, -1, position); }
// The position is narrowed to 16 bits, so it must stay within 32767.
int32_t IndexOf(int32_t position) {
  return book_call<tmq_ud_addr_ViewToIndex>(11, -1, static_cast<int16_t>(position));
}
int32_t Copy(int32_t position, TmqAddressEntry* out) {
  return book_call<tmq_ud_addr_GetViewEntry>(12, kBad, position, out);
}
int32_t Replace(int32_t position, const TmqAddressEntry* entry) {
  return book_call<tmq_ud_addr_EditEntry>(13, kBad, position, entry);
}
int32_t DeleteAll() { return book_call<tmq_ud_addr_DeleteCategoryEntries>(14, kBad, -1, 1); }
int32_t ResetGroups() { return book_call<tmq_ud_addr_ResetCategories>(15, kBad); }
int32_t FindGroup(const char16_t* name) { return book_call<tmq_ud_addr_FindCategory>(16, -1, name); }
int32_t AddGroup(const char16_t* name, int16_t* index) {
  return book_call<tmq_ud_addr_AddCategory>(17, kBad, name, index);
}
int32_t GroupCount() { return book_call<tmq_ud_addr_GetCategoryCount>(18, 0); }
int32_t GroupCapacity() { return book_call<tmq_ud_addr_GetCategoryCapacity>(19, 0); }
int32_t BuildGroups() {
  return book_call<tmq_ud_addr_FilterCategories>(20, 0, static_cast<const char16_t*>(nullptr), 0);
}
int32_t GroupName(int32_t position, char16_t* out, int32_t capacity) {
  // Emptied first because a call without a table returns without writing the buffer.
  if (capacity > 0) out[0] = 0;
  const int32_t r =
      book_call<tmq_ud_addr_GetCategory>(22, kBad, position, out, capacity, static_cast<uint32_t*>(nullptr));
  // Emptied again after a failure, so a partly written name is never shown. With capacity 0 the
  // buffer is not touched at all.
  if (r != 0 && capacity > 0) out[0] = 0;
  return r;
}
int32_t GroupNumber(int32_t position, int32_t* out) {
  *out = 0;
  return book_call<tmq_ud_addr_GetCategorySeq>(23, kBad, position, out);
}
int32_t SetGroupNumber(int32_t position, int32_t number) {
  return book_call<tmq_ud_addr_SetCategorySeq>(24, kBad, position, number);
}
int32_t GroupIndex(int32_t position) {
  // Here the fallback is the position itself: without a table, position 3 answers 3 rather than an
  // error.
  return book_call<tmq_ud_addr_FilteredToCategory>(25, position, static_cast<int16_t>(position));
}
int32_t RenameGroup(int32_t position, const char16_t* name) {
  return book_call<tmq_ud_addr_RenameCategory>(26, kBad, position, name);
}
int32_t DeleteGroup(int32_t index) { return book_call<tmq_ud_addr_DeleteCategory>(29, kBad, index); }
int32_t Save() { return book_call<tmq_ud_addr_Save>(30, 33); }
int32_t OpenImport(const char* path) { return book_call<tmq_ud_addr_ImportOldFile>(31, kBad, path); }
int32_t ImportCount() { return book_call<tmq_ud_addr_GetImportCount>(32, -1); }
int32_t ImportGroups() { return book_call<tmq_ud_addr_GetImportCategoryCount>(33, -1); }
int32_t ReadImport(int32_t index, TmqAddressEntry* out) {
  return book_call<tmq_ud_addr_ReadImportEntry>(34, kBad, 1, static_cast<int16_t>(index), out);
}
int32_t ImportGroupName(int32_t index, char16_t* out, int32_t capacity) {
  if (capacity > 0) out[0] = 0;
  return book_call<tmq_ud_addr_ReadImportCategory>(35, kBad, static_cast<int16_t>(index), out, capacity);
}
int32_t Export(const char* path) { return book_call<tmq_ud_addr_SaveAs>(36, kBad, path); }

// Groups whose number cannot be read are skipped, and the start at 0 hides negative numbers.
// Numbers 3, 7 and one failed read give 7.
int32_t HighestNumber() {
  int32_t best = 0;
  const int32_t n = GroupCount();
  for (int32_t i = 0; i < n; ++i) {
    int32_t number = 0;
    if (GroupNumber(i, &number) == 0 && number > best) best = number;
  }
  return best;
}
int32_t CountIn(int16_t filter) { return BuildView(filter); }
int32_t PositionOf(int32_t index) {
  // Refused before the scan, because -1 is also what IndexOf answers for a failure and would
  // otherwise match such a position.
  if (index < 0) return -1;
  const int32_t n = Count(0);
  // A linear scan with one table call per position, over the count of Count(0). The first match
  // wins.
  for (int32_t p = 0; p < n; ++p)
    if (IndexOf(p) == index) return p;
  return -1;
}
}  // namespace book

namespace tracks {
int32_t Start() { return track_call<tmq_ud_track_StartRecording>(2, 33); }
int32_t Finish(const char16_t* name) { return track_call<tmq_ud_track_FinishTrack>(4, 33, name); }
int32_t Delete(int32_t index) { return track_call<tmq_ud_track_Delete>(5, -1, static_cast<int16_t>(index)); }
int32_t Count() { return track_call<tmq_ud_track_GetCount>(6, 0); }
int32_t Find(const char16_t* name) { return track_call<tmq_ud_track_FindByName>(7, -1, name); }
int32_t Info(int32_t index, TmqHisTrackInfo* out) {
  *out = TmqHisTrackInfo{};
  const int32_t r = track_call<tmq_ud_track_GetInfo>(8, kBad, static_cast<int16_t>(index), out);
  // A failed read may have filled some fields, so the record is zeroed again and callers see
  // either a full record or an empty one.
  if (r != 0) *out = TmqHisTrackInfo{};
  return r;
}
int32_t SetInfo(int32_t index, const TmqHisTrackInfo* info) {
  return track_call<tmq_ud_track_SetInfo>(9, kBad, static_cast<int16_t>(index), info);
}
int32_t Save() { return track_call<tmq_ud_track_Save>(10, 33); }
int32_t Select(int32_t index) { return track_call<tmq_ud_track_Select>(11, kBad, static_cast<int16_t>(index)); }
}  // namespace tracks

int16_t GroupOf(const TmqAddressEntry& e) {
  // Both conditions are needed: an entry with a category count but -1 as its first category is
  // still ungrouped.
  return (e.flags & addr_flags::kCategoryCountMask) != 0 && e.categories[0] != -1 ? e.categories[0] : kMyUngrouped;
}
// The counterpart of GroupOf, which reads back what is set here: 5 gives 5, while -1 and -2 both
// give -2. Only the first category is written, and the count becomes 1 or 0.
void SetGroup(TmqAddressEntry& e, int16_t group) {
  if (group >= 0) {
    addr_flags::set_category_count(e, 1);
    e.categories[0] = group;
  } else {
    addr_flags::set_category_count(e, 0);
    e.categories[0] = kMyUngrouped;
  }
}

void Note(int32_t icon, int32_t text) { NoteText(icon, Text(text)); }
void Ask2(int32_t icon, int32_t text, int32_t focus, TmqUiClickFn yes, TmqUiClickFn no) {
  tmq_ui_ShowMessageBox(icon, 0, 4, nullptr, Text(text), focus, yes, no, nullptr, nullptr);
}
void Event(int32_t event, int32_t value) { Ask(Svc().eventHook, 0, event, value); }

void AskText(int32_t mode, const char16_t* initial, int32_t (*done)(int32_t, const char16_t*)) {
  TmqMyDataTextRequest& r = My().textRequest;
  // There is one request record, so a new request replaces the previous one. It is cleared before
  // the copy, so initial must not point into this record's own text.
  r = TmqMyDataTextRequest{};
  r.mode = mode;
  r.done = done;
  // The limit of 21 is one less than the field's 22 units.
  CopyName(r.initial, initial, 21);
  // Opened last, so the request is complete by the time the page can read it.
  Open("M9");
}

TmqUiHandle List(uint32_t id) { return shared_ui::WidgetById(id); }
namespace {
// The handle is reinterpreted without a check, so the id given to the list functions must belong
// to a list box.
TmqListBoxOps* list_ops(TmqUiHandle l) { return reinterpret_cast<TmqListBoxOps*>(l); }
// Null passes through for a missing list or item view, which lets callers test just this result.
TmqItemViewOps* view_ops(TmqUiHandle l) {
  TmqUiHandle v = l != nullptr ? list_ops(l)->GetItemView(l) : nullptr;
  return v != nullptr ? reinterpret_cast<TmqItemViewOps*>(v) : nullptr;
}
}  // namespace
void SetupList(uint32_t id, int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle), TmqListSelectFn select) {
  // The list's current item is read before the set-up call and handed to it as an argument.
  tmq_ui_SetupListWidget(id, tmq_ui_GetListCurrentItem(id, 1), count, fill, 0, 0, select, nullptr, 1);
}
int32_t Current(uint32_t id) {
  TmqUiHandle l = List(id);
  return l != nullptr ? list_ops(l)->GetCurrentIndex(l) : -1;
}
void SetCurrent(uint32_t id, int32_t index) {
  if (TmqUiHandle l = List(id)) list_ops(l)->SetCurrentIndex(l, index);
}
int32_t FirstRow(uint32_t id) {
  TmqUiHandle l = List(id);
  TmqItemViewOps* v = view_ops(l);
  // A non-null view implies a non-null list, so the list can be used here without its own test.
  return v != nullptr ? v->GetFirstIndex(list_ops(l)->GetItemView(l)) : 0;
}
void SetFirstRow(uint32_t id, int32_t index) {
  TmqUiHandle l = List(id);
  // Negative rows are raised to 0; no upper limit is applied here, so callers must keep to the row
  // count themselves.
  if (TmqItemViewOps* v = view_ops(l)) v->SetFirstIndex(list_ops(l)->GetItemView(l), index < 0 ? 0 : index);
}
void RedrawList(uint32_t id) {
  if (TmqUiHandle l = List(id)) tmq_ui_Ops(l)->SetDirty(l, 1);
}
// The first row stands for all rows. Without rows the answer is the height of the whole list, not
// of one row: a list 300 high with rows of 50 gives 50 once they exist and 300 before. A missing
// list gives 0.
int32_t RowHeight(uint32_t id) {
  TmqUiHandle l = List(id);
  if (l == nullptr) return 0;
  TmqUiRect r{};
  l->GetBounds(l, &r);
  const auto* box = static_cast<const TmqListBox*>(tmq_ui_Ops(l)->item.instance);
  if (box != nullptr && box->rowCount > 0 && box->rows != nullptr && box->rows[0] != nullptr) {
    TmqUiRect rr{};
    box->rows[0]->GetBounds(box->rows[0], &rr);
    return rr.height;
  }
  return r.height;
}
// Brings scroll and selection back in range after the count changed. With count 10, first row 14
// and current 12, the first row becomes 10 and the current one 9. Fewer than six rows scroll to
// the top.
void RefreshRows(uint32_t id, int32_t count) {
  RedrawList(id);
  if (count < 6) {
    SetFirstRow(id, 0);
  } else {
    const int32_t first = FirstRow(id);
    SetFirstRow(id, first < count ? first : count);
  }
  // With count 0 a current row of 0 or more becomes -1, that is, no selection.
  if (Current(id) >= count) SetCurrent(id, count - 1);
}

TmqUiHandle Child(TmqUiHandle row, const char* name) {
  return row != nullptr ? tmq_ui_FindChildByName(row, name) : nullptr;
}
void ChildText(TmqUiHandle row, const char* name, const char16_t* text) { shared_ui::SetText(Child(row, name), text); }
bool Checked(TmqUiHandle box) {
  return box != nullptr && reinterpret_cast<TmqToggleButtonOps*>(box)->GetChecked(box) != 0;
}
void Check(TmqUiHandle box, bool on) {
  // The toggle is set only when its state differs, so repeating the same value causes no further
  // call.
  if (box != nullptr && Checked(box) != on) tmq_ui_SetToggleChecked(box, on ? 1 : 0);
}
uint8_t* Settings() { return Ask(Svc().settings, static_cast<uint8_t*>(nullptr)); }
// This is the configuration record itself, not a copy: the hidden settings page writes its choices
// straight through the pointer. Null without the service.
uint8_t* Config() { return Ask(Svc().config, static_cast<uint8_t*>(nullptr)); }

// Saves the view and also changes it: the map is left in browse mode 1 and view kind 0. The order
// matters, as each value must be read before the step that alters it.
void SaveView(TmqMyDataSavedView& v) {
  TmqMyDataServices& s = Svc();
  v.browseMode = Ask(s.browseMode, 0);
  // Zeroed so that the centre has a defined value when the service is absent.
  v.centre[0] = v.centre[1] = 0;
  Ask(s.centre, 0, 1, v.centre);
  Call(s.setBrowseMode, 1);
  v.scale = Ask(s.scaleLevel, 0);
  v.viewKind = Ask(s.viewKind, 0);
  Call(s.setViewKind, 0);
  // The scale is read a second time because the view kind is now 0; v.scale holds the level under
  // the kind the page found.
  v.scale2d = Ask(s.scaleLevel, 0);
}

bool InMap(const TmqUiEvent* e) {
  if (e == nullptr || e->kind != TMQ_UI_EV_TOUCH) return false;
  TmqUiHandle map = shared_ui::WidgetById(kMyMapId);
  // The map is sought by id first and by name only when the id finds nothing.
  if (map == nullptr) map = Named("mpvAtlas");
  if (map == nullptr) return false;
  TmqUiRect r{};
  map->GetBounds(map, &r);
  // The right and bottom edges are outside: a map at x 10 with width 100 takes touches from 10 to
  // 109.
  return e->x >= r.x && e->x < r.x + r.width && e->y >= r.y && e->y < r.y + r.height;
}

const char* TopPageName() { return shared_ui::TopName(); }
void ReturnTo(const char* name) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  // A null or empty name is ignored, so a page name that was never filled in leaves the current
  // page on top.
  if (m != nullptr && name != nullptr && name[0] != 0) tmq_ui_BackToPage(m, name);
}
void ButtonImages(const char* name, uint32_t picture) { tmq_ui_SetButtonImages(0, name, picture); }

}  // namespace my_page
