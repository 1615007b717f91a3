// The POI display page M70: the map view's POI categories with a check box
// each, all on or all off at once, and on leaving the shown classes (with the
// sub-classes of the upper levels) handed to the map and the settings record.
#include <cstring>

#include "hmi/pages/settings_pages/settings_kit.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "util/byte_io.h"

using namespace set_page;

namespace {

// Shows the POI categories as check rows and passes the driver's choice on when the page is left.
// The check states themselves are kept behind the services; the page state holds just the number
// of categories, how many are shown and whether that is all of them. Init rebuilds and counts the
// categories, a row click or the select-all button changes them at once, and store_choice runs on
// Return and Exit to write the resulting class list to the record and the map.
enum : int32_t { kReturn = 1, kExit = 2, kSelectAll = 3 };
constexpr uint32_t kList = 2012276;
constexpr uint32_t kAllOnPicture = 52870, kSomeOffPicture = 52860;
constexpr int32_t kClassCapacity = hmi_settings::kPoiClassCapacity;
constexpr int32_t kExpandedLevel = 3;  // classes above this level carry sub-classes
constexpr uint16_t kPictureKind = 2;

int32_t row_count() { return State().poiCount; }

void select_all_picture() {
  if (TmqUiHandle b = sys_page::Named("btnSelectAll"))
    shared_ui::SetButtonImages(b, State().poiAllShown != 0 ? kAllOnPicture : kSomeOffPicture);
}

bool category(int32_t index, TmqSetPoiCategory* out) {
  *out = TmqSetPoiCategory{};
  // The fallback -1 counts as a failure, so without the service the caller gets false and an empty
  // category.
  return Ask(Services().poiCategory, -1, index, out) == 0;
}

// Runs when the icon is drawn and takes the picture number back from the image reference that the
// row filler stored on the widget.
int32_t draw_icon(TmqUiHandle widget) {
  TmqImageRef ref{};
  tmq_ui_Ops(widget)->GetImageRef(widget, &ref);
  TmqUiRect r{};
  widget->GetBounds(widget, &r);
  Call(Services().drawPoiPicture, ref.picture, static_cast<const TmqUiRect*>(&r));
  return 1;
}

// The shown classes, each class above the lowest levels followed by its
// sub-classes while the list has room, into the settings record and the map.
void store_choice() {
  uint32_t classes[kClassCapacity] = {};
  int32_t n = Ask(Services().listShownPoiClasses, 0, static_cast<uint32_t*>(classes), kClassCapacity);
  if (n < 0) n = 0;
  if (n > kClassCapacity) n = kClassCapacity;
  // n grows while the loop runs, so appended sub-classes are visited too. One class of level 1
  // with two sub-classes of level 3 takes n from 1 to 3, and the two new entries are then skipped
  // by the level test.
  for (int32_t i = 0; i < n && n < kClassCapacity; ++i) {
    // Without the level service the fallback equals the limit, so nothing is expanded.
    if (Ask(Services().poiClassLevel, kExpandedLevel, classes[i]) >= kExpandedLevel) continue;
    uint32_t subs[kClassCapacity];
    int32_t k = Ask(Services().poiSubClasses, 0, classes[i], static_cast<uint32_t*>(subs), kClassCapacity);
    if (k > kClassCapacity) k = kClassCapacity;
    // A negative k adds nothing, and the test on n keeps the writes inside the array when the list
    // fills up midway.
    for (int32_t j = 0; j < k && n < kClassCapacity; ++j) classes[n++] = subs[j];
  }
  uint8_t* s = Record();
  // Writes the full capacity, with zeros after the last class, so that a shorter choice leaves no
  // entries of a longer one behind.
  for (int32_t i = 0; i < kClassCapacity; ++i)
    wr_u32(s + hmi_settings::kPoiClasses + 4 * i, i < n ? classes[i] : 0);
  wr_i32(s + hmi_settings::kPoiClassCount, n);
  Call(Services().setShownPoiClasses, static_cast<const uint32_t*>(classes), n);
  MarkPending();
}

}  // namespace

void tmq_hmi_M70_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{kReturn, "btnReturn", kHandler},
                                       {kExit, "btnExit", kHandler},
                                       {kSelectAll, "btnSelectAll", kHandler},
                                       {kList, "lstAddressBook", kNoHandler}};
  TmqSettingsPagesState& st = State();
  // Mode 2 holds while the page is open; the exit handler sets it to 1.
  Call(ModelServices().poiAccessMode, 2);
  st.poiCount = Ask(Services().rebuildPoiCategories, 0);
  if (st.poiCount < 0) st.poiCount = 0;
  st.poiShown = 0;
  for (int32_t i = 0; i < st.poiCount; ++i) {
    TmqSetPoiCategory c;
    if (category(i, &c) && c.shown != 0) ++st.poiShown;
  }
  // With no categories both counts are 0 and the flag becomes 1.
  st.poiAllShown = st.poiShown == st.poiCount ? 1 : 0;
  shared_ui::BindAll(page, tmq_hmi_M70_OnCommand, kWidgets);
  // The count must be settled by now, as row_count reads it from the state.
  tmq_ui_SetupListWidget(kList, st.poiCount, row_count, tmq_hmi_M70_FillRow, 0, 0, tmq_hmi_M70_OnRowClick, nullptr, 0);
  tmq_ui_RefreshResultList();  // the rows of the categories just counted
  select_all_picture();
  sys_page::Focus(page, "btnReturn");
}

void tmq_hmi_M70_OnExit(TmqUiHandle) { Call(ModelServices().poiAccessMode, 1); }

int32_t tmq_hmi_M70_FillRow(int32_t index, TmqUiHandle row) {
  TmqSetPoiCategory c;
  if (!category(index, &c)) return 0;
  TmqUiHandle box = Child(row, "cbListOn");
  shared_ui::SetText(box, c.name);
  SetChecked(box, c.shown == 1);
  if (TmqUiHandle icon = Child(row, "imgPOI")) {
    TmqImageRef ref{};
    ref.flags = kPictureKind;
    ref.picture = c.picture;
    tmq_ui_Ops(icon)->SetImageRef(icon, &ref);
    tmq_ui_Ops(icon)->SetDrawHandler(icon, draw_icon);
  }
  return 0;
}

int32_t tmq_hmi_M70_OnRowClick(TmqUiHandle list, TmqUiHandle, int32_t index) {
  TmqSetPoiCategory c;
  if (!category(index, &c)) return 0;
  TmqSettingsPagesState& st = State();
  const int32_t state = c.shown != 0 ? 0 : 1;
  Call(Services().setPoiCategoryState, index, state);
  // The count is adjusted by one instead of asking for every category again: showing the last
  // hidden one of 5 takes it from 4 to 5, which sets the all-shown flag below.
  st.poiShown += state != 0 ? 1 : -1;
  st.poiAllShown = st.poiShown == st.poiCount ? 1 : 0;
  select_all_picture();
  ResetList(list);
  return 0;
}

int32_t tmq_hmi_M70_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqSettingsPagesState& st = State();
  switch (sys_page::IdOf(widget)) {
    case kReturn:
      // The choice is stored before the page is left, here and under Exit.
      store_choice();
      sys_page::Back(2);
      break;
    case kExit:
      store_choice();
      sys_page::Home(3);
      break;
    case kSelectAll: {
      // Hides all only when all are shown; a partial choice, such as 3 of 5, becomes all shown.
      const int32_t state = st.poiAllShown != 0 ? 0 : 1;
      for (int32_t i = 0; i < st.poiCount; ++i) Call(Services().setPoiCategoryState, i, state);
      st.poiShown = state != 0 ? st.poiCount : 0;
      st.poiAllShown = static_cast<uint8_t>(state);
      select_all_picture();
      ResetList(sys_page::Named("lstAddressBook"));
      break;
    }
    default:
      break;
  }
  return 0;
}
