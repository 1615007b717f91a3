// The POI category page S4: six top-level categories of the active class
// table on buttons, paged; the chosen category's sub-categories in the list
// with their icons; a sub-category leads to the configured category search,
// to its own sub-categories or to the category keyword search.
#include <cstdio>

#include "hmi/pages/category_pages/category_kit.h"
#include "hmi/poi_addon/poi_categories.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace cat_kit;

namespace {

enum : int32_t { kReturn = 1, kExit = 2, kSwitchCity = 3, kFirstType = 4, kLastType = 9, kPageUp = 10, kPageDown = 11 };
constexpr int32_t kTypesPerPage = 6;
constexpr uint32_t kChosenPicture = 52190, kTypePicture = 52180;
constexpr int32_t kColourRow = 59;
constexpr uint16_t kPictureRef = 2;

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},         {kExit, "btnExit", kHandler},
    {kSwitchCity, "btnSwitchCity", kHandler}, {4, "btnPOIType1", kHandler},
    {5, "btnPOIType2", kHandler},             {6, "btnPOIType3", kHandler},
    {7, "btnPOIType4", kHandler},             {8, "btnPOIType5", kHandler},
    {9, "btnPOIType6", kHandler},             {kPageUp, "btnPageUp", kHandler},
    {kPageDown, "btnPageDown", kHandler},     {kResultList, "lstPOITypes", kNoHandler},
};

int32_t addon_code() {
  const uint8_t* config = tmq_ui_SharedServices()->config;
  return config != nullptr ? rd_i32(config + kCfgCategoryCode) : 0;
}

// The widget of an id on the page on top (page slot 12).
TmqUiHandle top_widget(int32_t id) {
  TmqUiHandle page = shared_ui::TopPage();
  return page != nullptr ? tmq_ui_PageOps(page)->FindWidgetById(page, static_cast<uint32_t>(id)) : nullptr;
}

void show_district() {
  char16_t name[64] = {};
  Call(svc().districtText, 1, SearchDistrict(), static_cast<char16_t*>(name), 64);
  SetText("lblSwitchCity", name);
}

void show_page(int32_t page) {
  tmq_hmi_S4_UpdatePageButtons(page);
  tmq_hmi_S4_FillTypeButtons(page);
}

int32_t clamp_rows(int32_t n) { return n > 0 ? n : 0; }

}  // namespace

const char* tmq_hmi_S4_GetLayoutName() { return "S4.lay"; }
const char* tmq_hmi_S4_GetPageName() { return "S4.lay"; }

int32_t tmq_hmi_S4_TopCount() { return clamp_rows(Ask(cs().classLevel, 0, 1)); }

void tmq_hmi_S4_FillTypeButtons(int32_t page) {
  const int32_t count = tmq_hmi_S4_TopCount();
  int32_t index = kTypesPerPage * page;
  int32_t slot = 0;
  for (; index < count && slot < kTypesPerPage; ++slot) {
    TmqUiHandle button = top_widget(slot + kFirstType);
    if (button == nullptr) continue;
    TmqDistrictInfo entry{};
    // A category that cannot be read is not offered as one whose code is 0.
    const bool read = ClassEntry(1, index, &entry) == 0;
    ++index;
    SetText(button, entry.text);
    shared_ui::Enable(button, read);
  }
  for (; slot < kTypesPerPage; ++slot) {
    TmqUiHandle button = top_widget(slot + kFirstType);
    if (button == nullptr) continue;
    SetText(button, u"");
    shared_ui::Enable(button, false);
  }
}

void tmq_hmi_S4_UpdatePageButtons(int32_t page) {
  EnableId(kPageUp, page != 0);
  EnableId(kPageDown, kTypesPerPage * (page + 1) < tmq_hmi_S4_TopCount());
}

int32_t tmq_hmi_S4_CountClassList() {
  TmqDistrictInfo entry{};
  int32_t count = 0;
  if (ClassEntry(1, ch().chosenCategory, &entry) == 0) {
    if (entry.code != 0)
      count = Ask(cs().classChildren, 0, entry.code, static_cast<const char16_t*>(nullptr));
    else
      count = Ask(cs().classLevel, 0, 2) - 1;  // the list shows one row fewer than it holds
  }
  ch().subRows = clamp_rows(count);
  return ch().subRows;
}

int32_t tmq_hmi_S4_GetListCount() { return ch().subRows; }

int32_t tmq_hmi_S4_FillListItem(int32_t i, TmqUiHandle row) {
  if (row == nullptr) return 0;
  TmqDistrictInfo entry{};
  ClassEntry(0, i, &entry);
  if (!HasContent(row)) return 0;
  SetText(Child(row, "lblClassName"), entry.text);
  if (TmqUiHandle icon = Child(row, "imgPOI")) {
    TmqImageRef ref{};
    tmq_ui_Ops(icon)->GetImageRef(icon, &ref);
    ref = TmqImageRef{};
    ref.flags = kPictureRef;
    ref.picture = static_cast<uint32_t>(entry.code);
    tmq_ui_Ops(icon)->SetImageRef(icon, &ref);
    tmq_ui_Ops(icon)->SetDrawHandler(icon, tmq_hmi_DrawPoiClassIcon);
  }
  return 0;
}

int32_t tmq_hmi_PoiClassPicture(int32_t code) { return code == addon_code() ? kAddOnIconClass : code; }

int32_t tmq_hmi_DrawPoiClassIcon(TmqUiHandle image) {
  if (image == nullptr) return 1;
  TmqImageRef ref{};
  tmq_ui_Ops(image)->GetImageRef(image, &ref);
  TmqUiRect r{};
  image->GetBounds(image, &r);
  const int32_t picture = tmq_hmi_PoiClassPicture(static_cast<int32_t>(ref.picture));
  uint16_t w = 0, h = 0;
  if (Ask(cs().classPicture, -1, picture, &w, &h) != 0) return 1;
  const int32_t x = r.x + r.width / 2 - w / 2, y = r.y + r.height / 2 - h / 2;
  Call(cs().drawClassPicture, picture, x, y);
  return 1;
}

int32_t tmq_hmi_S4_OnListItem(int32_t i) {
  TmqDistrictInfo entry{};
  if (ClassEntry(0, i, &entry) != 0) return 0;
  if (entry.code == addon_code()) {
    Open("S3");
    return 0;
  }
  ch().chosenEntryIndex = i;
  if (entry.child_count > 0) {
    ch().chosenClassCode = entry.code;
    OpenCategoryPage("S42");
  } else {
    ch().chosenClassCode = 0;
    OpenCategoryPage("S41");
  }
  return 0;
}

void tmq_hmi_S4_HighlightTypeButton(int32_t id) {
  for (int32_t b = kFirstType; b <= kLastType; ++b) {
    TmqUiHandle w = Id(static_cast<uint32_t>(b));
    if (w == nullptr) continue;
    if (b == id) {
      shared_ui::SetButtonImages(w, kChosenPicture);
      tmq_ui_HighlightText(w, 0, nullptr);
    } else {
      shared_ui::SetButtonImages(w, kTypePicture);
      tmq_ui_SetTextColour(w, 0, nullptr, tmq_ui_GetSavedTextColour(kColourRow, 0));
    }
  }
}

void tmq_hmi_S4_OnInit(TmqUiHandle page) {
  ch().categoryPage = 0;
  ch().chosenCategory = 0;
  tmq_hmi_SelectPoiCategoryTable(1);
  tmq_hmi_S1_SetSearchOptions(1);
  tmq_ui_ClearLayerCache();
  Bind(page, tmq_hmi_S4_OnCommand, kWidgets);
  show_page(0);
  tmq_hmi_S4_CountClassList();
  in().cityCode = SearchDistrict();
  show_district();
  SetUpRows(tmq_hmi_S4_GetListCount, tmq_hmi_S4_FillListItem, ChooseRow<tmq_hmi_S4_OnListItem>, 0);
  tmq_ui_SetListTopItem(static_cast<int32_t>(kResultList), -1);
  tmq_ui_SaveTextColour(Id(kFirstType), 0, nullptr, kColourRow, 0);
  tmq_hmi_S4_HighlightTypeButton(kFirstType);
  Focus(page, ConfigByte(kCfgListFocus) != 0 ? "btnPOIType1" : "btnReturn");
}

void tmq_hmi_S4_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  tmq_hmi_SelectPoiCategoryTable(1);
  tmq_hmi_S1_SetSearchOptions(1);
  tmq_hmi_S4_CountClassList();
  show_district();
}

int32_t tmq_hmi_S4_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int32_t tmq_hmi_S4_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_MirrorButtonImages("lblSwitchCity", "btnSwitchCity");
  return 0;
}

void tmq_hmi_S4_OnAfterDraw(TmqUiHandle page) {
  PlayTransition();
  if (page == nullptr) return;
  TmqUiHandle focused = tmq_ui_PageOps(page)->GetFocusedWidget(page);
  if (focused == nullptr || tmq_ui_Ops(focused)->IsEnabled(focused) != 0) return;
  const int32_t id = IdOf(focused);
  const int32_t other = id == kPageUp ? kPageDown : id == kPageDown ? kPageUp : 0;
  if (other != 0) tmq_ui_PageOps(page)->SetFocus(page, top_widget(other));
}

void tmq_hmi_S4_OnExit(TmqUiHandle) {
  tmq_hmi_S1_SetSearchOptions(0);
  Call(svc().saveParams);
}

int32_t tmq_hmi_S4_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  TmqCategoryHandover& h = ch();
  if (id >= kFirstType && id <= kLastType) {
    const int32_t category = id - kFirstType + kTypesPerPage * h.categoryPage;
    // A disabled button's position holds no category of this page.
    if (category >= tmq_hmi_S4_TopCount()) return 0;
    tmq_hmi_S4_HighlightTypeButton(id);
    h.chosenCategory = category;
    tmq_hmi_S4_CountClassList();
    tmq_ui_RefreshResultList();
    tmq_ui_SetListTopItem(static_cast<int32_t>(kResultList), -1);
    return 0;
  }
  if (ReturnOrExit(id, kTransBack)) return 0;
  switch (id) {
    case kSwitchCity:
      Open("S0");
      break;
    case kPageUp:
      // The page stays within the categories even when the button was
      // reached while disabled (a key, a late press).
      if (h.categoryPage > 0) show_page(--h.categoryPage);
      break;
    case kPageDown:
      if (kTypesPerPage * (h.categoryPage + 1) < tmq_hmi_S4_TopCount()) show_page(++h.categoryPage);
      break;
    default:
      break;
  }
  return 0;
}
