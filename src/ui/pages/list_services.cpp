// The page services of the lists: set-up, the item handler, the result list's
// text scroller, refresh, selection and scroll buttons, the remembered result
// rows and the compact row count used while a list is absent or collapsed.
#include <cstring>

#include "core/startup.h"
#include "hml/picture.h"
#include "ui/pages/page_support.h"
#include "ui/pages/widget_cache.h"
#include "util/byte_io.h"

namespace {

// Pictures of the result list's scroll buttons.
constexpr uint32_t kFullUpPicture = 63050, kFullDownPicture = 63060;
constexpr uint32_t kCompactUpPicture = 50020, kCompactDownPicture = 50030;
// The picture module is asked for the number times 100 (63050 becomes 6305000), while
// tmq_ui_SetWidgetImages takes the plain number.
constexpr uint32_t kPictureScale = 100;
// Machine schemes whose builds always set the list's current item.
constexpr const char* kSchemesSettingTheItem[] = {"D001G002", "D002G003", "D004G005"};

// Serves twice: as the row count reported when no list layout is available, and as the count
// tmq_ui_SelectResultItem compares with to choose between compact and full buttons.
intptr_t g_compactRows = 2;

// Doubles as the type test: a null handle or a widget that is neither kind of list gives null, so
// the cast is made on those two types alone.
TmqListBoxOps* list_ops(TmqUiHandle h) {
  if (h == nullptr) return nullptr;
  const int32_t type = h->GetType(h);
  return type == TMQ_CTL_LIST_BOX || type == TMQ_CTL_RUN_LIST ? reinterpret_cast<TmqListBoxOps*>(h) : nullptr;
}

// The list with the id on the given page (the result list for -1).
TmqUiHandle list_on(TmqUiHandle page, int64_t id) {
  // The comparison is made in 64 bits, so a signed -1 picks the result list, while the unsigned id
  // 0xFFFFFFFF widens to 4294967295 and is looked up as an ordinary id.
  const uint32_t wanted = id == -1 ? TMQ_UI_RESULT_LIST_ID : static_cast<uint32_t>(id);
  TmqUiHandle h = tmq_ui_FindWidgetById(page, wanted);
  return list_ops(h) != nullptr ? h : nullptr;
}

TmqUiHandle top_list(int64_t id) { return list_on(tmq_ui_TopPage(), id); }

// The list must already have passed list_ops, because its result is used here without a test. The
// handle is written in either case, null when the list has no item view.
TmqItemViewOps* view_of(TmqUiHandle list, TmqUiHandle* handle) {
  TmqUiHandle v = list_ops(list)->GetItemView(list);
  *handle = v;
  return v != nullptr ? reinterpret_cast<TmqItemViewOps*>(v) : nullptr;
}

// Matches by substring, so a scheme name counts wherever it stands in the engine name. No engine
// name means no match.
bool scheme_sets_the_item() {
  const char* name = tmq_sys_EngineName();
  if (name == nullptr) return false;
  for (const char* scheme : kSchemesSettingTheItem)
    if (std::strstr(name, scheme) != nullptr) return true;
  return false;
}

// Fits the button's height to its picture and leaves position and width alone. If the picture
// cannot be looked up, the height stays as it was and the images are set all the same.
void dress_scroll_button(TmqUiHandle button, uint32_t picture) {
  if (button == nullptr) return;
  auto* pictures = tmq_hc_Module<TmqPictureApi>(TMQ_ID_PICTURE);
  TmqPicDescriptor d{};
  int32_t index = 0;
  if (pictures != nullptr && pictures->ops.get_picture != nullptr &&
      pictures->ops.get_picture(static_cast<int32_t>(picture * kPictureScale), &index, 0, &d) == 0) {
    TmqUiRect b{};
    button->GetBounds(button, &b);
    b.height = d.height;
    button->SetBounds(button, &b);
  }
  tmq_ui_SetWidgetImages(button, picture);
}

}  // namespace

// Answers with the view's row capacity only when the layout is wanted and the list with its view
// exists on the top page; every other case falls through to the compact row count.
int32_t tmq_ui_GetListCurrentItem(uint32_t id, int32_t wantLayout) {
  if (wantLayout != 0)
    if (TmqUiHandle list = top_list(id)) {
      TmqUiHandle v = nullptr;
      if (TmqItemViewOps* view = view_of(list, &v)) return static_cast<uint16_t>(view->GetRowCapacity(v));
    }
  return static_cast<int16_t>(g_compactRows);
}

int32_t tmq_ui_SetupListWidget(uint32_t id, int32_t rows, TmqUiCountFn count,
                               int32_t (*fill)(int32_t index, TmqUiHandle row), uintptr_t word2, uintptr_t word3,
                               TmqListSelectFn select, TmqUiReaderFn pollInput, int32_t flag) {
  TmqUiHandle list = top_list(id);
  if (list == nullptr) return 0;
  TmqListBoxOps* ops = list_ops(list);
  uint16_t repeat = TMQ_UI_DEFAULT_LIST_REPEAT;
  if (uint8_t* config = tmq_ui_HmiConfig()) {
    // An unset interval is settled in the configuration itself.
    if (rd_u16(config + hmi_ui_cfg::kListRepeat) == 0) wr_u16(config + hmi_ui_cfg::kListRepeat, repeat);
    repeat = rd_u16(config + hmi_ui_cfg::kListRepeat);
  }
  TmqUiHandle v = nullptr;
  if (TmqItemViewOps* view = view_of(list, &v)) view->SetRepeatInterval(v, repeat);
  TmqListDataSource source{count, fill, {word2, word3}};
  ops->SetDataSource(list, &source);
  // The count is cut to 16 bits, so -1 arrives as 0xFFFF.
  ops->SetShownRows(list, static_cast<uint16_t>(static_cast<int16_t>(rows)));
  ops->SetSelectHandler(list, select);
  ops->SetInputReader(list, pollInput);
  // Only this last call's result reaches the caller; the results of the setters before it are not
  // looked at.
  return ops->SetInnerMode(list, flag);
}

int32_t tmq_ui_SetListItemHandler(uint32_t id, TmqUiPageFn handler) {
  TmqUiHandle list = top_list(id);
  return list != nullptr ? list_ops(list)->SetPageHandler(list, handler) : 0;
}

// Looks on the page passed in, not on the top page, so it also works for a page that is not on
// top. Without a host window the list is given 0.
int32_t tmq_ui_StartResultListMarquee(TmqUiHandle page) {
  TmqUiHandle list = list_on(page, TMQ_UI_RESULT_LIST_ID);
  if (list == nullptr || list_ops(list)->ConfigureMarquee == nullptr) return 0;
  TmqHostApp* host = tmq_ui_GetHostApp();
  const auto window =
      reinterpret_cast<uintptr_t>(host != nullptr && host->getMainWindow != nullptr ? host->getMainWindow() : nullptr);
  // Period and step 0: the list takes its defaults (500 and 200).
  return list_ops(list)->ConfigureMarquee(list, window, 0, 0);
}

int32_t tmq_ui_RefreshResultList() {
  TmqUiHandle list = tmq_ui_GetWidgetByResId(TMQ_UI_RESULT_LIST_ID);
  return list_ops(list) != nullptr ? list_ops(list)->Reset(list) : 0;
}

// Three outcomes: a listed scheme sets the given index, key focus set to 1 in the configuration
// sets -1 whatever index was passed, and otherwise the list is left untouched and 0 is returned.
int32_t tmq_ui_SetListTopItem(int32_t id, int32_t index) {
  TmqUiHandle list = top_list(id);
  if (list == nullptr) return 0;
  if (scheme_sets_the_item()) return list_ops(list)->SetCurrentIndex(list, index);
  const uint8_t* config = tmq_ui_HmiConfig();
  if (config != nullptr && config[hmi_ui_cfg::kKeyFocus] == 1) return list_ops(list)->SetCurrentIndex(list, -1);
  return 0;
}

int32_t tmq_ui_ScrollListToItem(int32_t id, int32_t count) {
  TmqUiHandle list = top_list(id);
  if (list == nullptr) return 0;
  TmqUiHandle v = nullptr;
  if (TmqItemViewOps* view = view_of(list, &v)) {
    const int32_t top = view->GetFirstIndex(v), rows = view->GetPageSize(v);
    // Pulls the view back when it would show rows past the end. With 5 rows a page and 10 items, a
    // first row of 8 gives 13 > 10 and moves to 5; with 3 items it moves to 0.
    if (top + rows > count) view->SetFirstIndex(v, count - rows > 0 ? count - rows : 0);
  }
  return list_ops(list)->Reset(list);
}

int32_t tmq_ui_SelectResultItem(int32_t rows) {
  if (TmqUiHandle list = top_list(TMQ_UI_RESULT_LIST_ID))
    list_ops(list)->SetShownRows(list, static_cast<uint16_t>(static_cast<int16_t>(rows)));
  // The count is remembered even when the top page has no result list, so it can be read back
  // later.
  tmq_ui_SetResultCount(rows);
  // With the compact count at 2, a call with 2 rows gives the compact buttons and a call with 5
  // the full ones.
  return tmq_ui_UpdateResultListButtons(rows != g_compactRows ? 1 : 0);
}

int32_t tmq_ui_UpdateResultListButtons(int32_t full) {
  TmqUiHandle list = top_list(TMQ_UI_RESULT_LIST_ID);
  if (list == nullptr) return 0;
  TmqUiHandle v = nullptr;
  TmqItemViewOps* view = view_of(list, &v);
  if (view == nullptr) return 0;
  // Only the exact value 1 selects the full pictures; any other value selects the compact ones.
  dress_scroll_button(view->GetPageUpButton(v), full == 1 ? kFullUpPicture : kCompactUpPicture);
  dress_scroll_button(view->GetPageDownButton(v), full == 1 ? kFullDownPicture : kCompactDownPicture);
  return 0;
}

// The count lives in a page word, not in the list. If the word cannot be had, the write is dropped
// and tmq_ui_GetResultCount answers 0.
void tmq_ui_SetResultCount(int32_t rows) {
  if (int32_t* w = tmq_ui_PageWord(TMQ_UI_RESULT_ROWS_WORD)) *w = rows;
}

int32_t tmq_ui_GetResultCount() {
  const int32_t* w = tmq_ui_PageWord(TMQ_UI_RESULT_ROWS_WORD);
  return w != nullptr ? *w : 0;
}

intptr_t* tmq_ui_SetListFallbackRows(intptr_t rows) {
  g_compactRows = rows;
  // The caller gets the address of the live value: a write through it changes what the other
  // functions here use from then on.
  return &g_compactRows;
}

int16_t tmq_ui_GetListFallbackRows() { return static_cast<int16_t>(g_compactRows); }
