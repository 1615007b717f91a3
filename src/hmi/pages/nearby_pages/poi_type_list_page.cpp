// Page N2: the nearby search by POI type. Six top-level classes are shown at
// a time as buttons, with paging; a class button searches for the types of
// that class around the search point (or along the route) and the list shows
// each type found with its icon and name; a type opens the results page B4.
#include "core/startup.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/browse_pages/result_list.h"
#include "hmi/pages/nearby_pages/nearby_kit.h"
#include "ui/controls.h"
#include "ui/pages.h"

using namespace nearby;

namespace {

enum : uint32_t { kReturn = 1, kExit = 2, kFirstClass = 3, kLastClass = 8, kPageUp = 9, kPageDown = 10 };
constexpr uint32_t kTypeList = browse::kResultList;
constexpr int32_t kClassesPerPage = 6;
constexpr int32_t kNearbyTable = 2, kDefaultTable = 1;
constexpr int32_t kTableClasses = 1, kTableTypes = 0, kKindClasses = 1;
constexpr int32_t kTypeRadius = 10000, kCorridorWidth = 80, kRouteLength = 10000;
constexpr uint32_t kChosenPicture = 63290, kOtherPicture = 63280;
constexpr uint16_t kClassPictureRef = 2;  // image reference kind: a POI class's picture
constexpr const char* kClassButtons[] = {"btnPOIType1", "btnPOIType2", "btnPOIType3",
                                         "btnPOIType4", "btnPOIType5", "btnPOIType6"};

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},     {kExit, "btnExit", kHandler},         {3, "btnPOIType1", kHandler},
    {4, "btnPOIType2", kHandler},         {5, "btnPOIType3", kHandler},         {6, "btnPOIType4", kHandler},
    {7, "btnPOIType5", kHandler},         {8, "btnPOIType6", kHandler},         {kPageUp, "btnPageUp", kHandler},
    {kPageDown, "btnPageDown", kHandler}, {kTypeList, "lstPOITypes", shared_ui::kNoHandler},
};

void select_nearby_table() {
  if (Services().selectCategoryTable != nullptr) Services().selectCategoryTable(kNearbyTable);
}

bool read_entry(int32_t tableFlag, int32_t index, TmqNearbyClassEntry* out) {
  *out = TmqNearbyClassEntry{};
  const auto read = Services().categoryEntry;
  if (read == nullptr || index < 0 || read(tableFlag, kKindClasses, index, out) != 0) {
    *out = TmqNearbyClassEntry{};
    return false;
  }
  out->name[kNearbyNameUnits - 1] = 0;
  return true;
}

// A type of the last search: only the entries the search told of are read.
bool read_type(int32_t index, TmqNearbyClassEntry* out) {
  if (index < 0 || index >= tmq_hmi_N2_GetTypeCount()) {
    *out = TmqNearbyClassEntry{};
    return false;
  }
  return read_entry(kTableTypes, index, out);
}

uint32_t text_colour(TmqUiHandle w, int which) {
  if (w == nullptr || !tmq_ui_IsTextElement(w)) return 0;
  auto* t = reinterpret_cast<TmqTextElementOps*>(w);
  return t->colours[which].get(w);
}

int32_t list_count() { return tmq_hmi_N2_GetTypeCount(); }
int32_t list_fill(int32_t index, TmqUiHandle row) { return tmq_hmi_N2_DrawTypeItem(index, row); }
int32_t list_select(TmqUiHandle, TmqUiHandle, int32_t index) { return tmq_hmi_N2_OpenType(index); }
int32_t poll_input(TmqUiEvent* out) { return Services().pollInput != nullptr ? Services().pollInput(out) : 0; }

void refresh_list() { tmq_ui_RefreshResultList(); }

// A widget of a list row: the row is its layer, or a button whose first
// child is the layer.
TmqUiHandle row_child(TmqUiHandle row, const char* name) {
  if (row == nullptr) return nullptr;
  if (row->GetType(row) == TMQ_CTL_LAYER) return tmq_ui_FindChildByName(row, name);
  TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
  return content != nullptr ? tmq_ui_FindChildByName(content, name) : nullptr;
}

}  // namespace

const char* tmq_hmi_N2_GetLayoutName() { return "N2.lay"; }

int32_t tmq_hmi_N2_ClassCount() {
  const int32_t n = Services().categoryCount != nullptr ? Services().categoryCount(kKindClasses) : 0;
  return n > 0 ? n : 0;
}

int32_t tmq_hmi_N2_GetTypeCount() {
  const int32_t n = State().typesFound;
  return n > 0 ? n : 0;
}

void tmq_hmi_N2_FillClassButtons(int32_t page) {
  const int32_t count = tmq_hmi_N2_ClassCount();
  for (int32_t i = 0; i < kClassesPerPage; ++i) {
    TmqUiHandle button = Named(kClassButtons[i]);
    if (button == nullptr) continue;
    const int32_t index = page * kClassesPerPage + i;
    TmqNearbyClassEntry e{};
    if (index < count) {
      read_entry(kTableClasses, index, &e);
      shared_ui::Enable(button, true);
      shared_ui::SetText(button, e.name);
    } else {
      shared_ui::SetText(button, u"");
      shared_ui::Enable(button, false);
    }
  }
}

void tmq_hmi_N2_UpdatePaging() {
  const int32_t page = State().classPage;
  Enable("btnPageUp", page != 0);
  Enable("btnPageDown", page * kClassesPerPage + kClassesPerPage < tmq_hmi_N2_ClassCount());
}

void tmq_hmi_N2_HighlightClass(uint32_t buttonId) {
  for (uint32_t id = kFirstClass; id <= kLastClass; ++id) {
    TmqUiHandle button = Named(kClassButtons[id - kFirstClass]);
    if (button == nullptr) continue;
    const bool chosen = id == buttonId;
    shared_ui::SetButtonImages(button, chosen ? kChosenPicture : kOtherPicture);
    tmq_ui_SetTextColour(button, 0, nullptr, chosen ? text_colour(button, 2) : State().normalColour);
  }
}

int32_t tmq_hmi_N2_SearchTypes() {
  TmqNearbyPagesServices& s = Services();
  TmqNearbyClassEntry chosen{};
  int32_t found = 0;
  // Without its class there is nothing to search (a zero code would list
  // the types of every class).
  if (read_entry(kTableClasses, State().chosenClass, &chosen) && chosen.code != 0) {
    const int32_t range = tmq_hmi_NearbyRange();
    if (range == kNearbyRangeRoute) {
      if (s.searchTypesAlongRoute != nullptr) found = s.searchTypesAlongRoute(chosen.code, kCorridorWidth, kRouteLength);
    } else {
      int32_t point[2] = {0, 0};
      if (range == kNearbyRangeDestination) {
        TmqNearbyPlanPoint dest{};
        if (s.destination != nullptr && s.destination(&dest) == 0) point[0] = dest.x, point[1] = dest.y;
      } else if (s.mapCentre == nullptr || s.mapCentre(point) != 0) {
        point[0] = point[1] = 0;
      }
      if (s.searchTypesNear != nullptr) found = s.searchTypesNear(chosen.code, point, kTypeRadius);
    }
  }
  State().typesFound = found;
  // The hint over the list while the class has no type nearby.
  shared_ui::ShowNamed("lblTextHint", tmq_hmi_N2_GetTypeCount() == 0);
  return tmq_hmi_N2_GetTypeCount();
}

int32_t tmq_hmi_N2_DrawTypeItem(int32_t index, TmqUiHandle row) {
  TmqNearbyClassEntry e{};
  if (!read_type(index, &e)) return 0;
  if (TmqUiHandle name = row_child(row, "lblClassName")) shared_ui::SetText(name, e.name);
  // The icon is the type's class picture, drawn by the class-icon handler
  // from the code the image reference carries.
  if (TmqUiHandle icon = row_child(row, "imgPOI")) {
    TmqImageRef ref{};
    ref.flags = kClassPictureRef;
    ref.picture = static_cast<uint32_t>(e.code);
    tmq_ui_Ops(icon)->SetImageRef(icon, &ref);
    if (Services().classIcon != nullptr) tmq_ui_Ops(icon)->SetDrawHandler(icon, Services().classIcon);
  }
  return 0;
}

int32_t tmq_hmi_N2_OpenType(int32_t index) {
  TmqNearbyClassEntry e{};
  if (!read_type(index, &e)) return 0;  // a row without a type opens nothing
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  h.nearbyCategoryIndex = static_cast<int16_t>(index);
  h.nearbyCategoryTable = kTableTypes;
  State().chosenTypeCode = e.code;
  Open("B4");
  return 0;
}

void tmq_hmi_N2_OnInit(TmqUiHandle page) {
  select_nearby_table();
  TmqNearbyPagesState& st = State();
  st.classPage = 0;
  st.chosenClass = 0;
  st.typedTextReset = 1;
  Bind(page, tmq_hmi_N2_OnCommand, kWidgets);
  tmq_hmi_N2_FillClassButtons(0);
  tmq_hmi_N2_UpdatePaging();
  tmq_hmi_N2_SearchTypes();
  tmq_ui_SetupListWidget(kTypeList, tmq_ui_GetListCurrentItem(kTypeList, 1), list_count, list_fill, 0, 0, list_select,
                         poll_input, 1);
  refresh_list();  // the list shows the types the search found
  st.normalColour = text_colour(Named(kClassButtons[0]), 0);
  tmq_hmi_N2_HighlightClass(kFirstClass);
  Focus(page, "btnReturn");
}

void tmq_hmi_N2_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  select_nearby_table();
  tmq_hmi_N2_SearchTypes();
  RefreshCaches(page);
  tmq_hmi_N2_FillClassButtons(State().classPage);
  tmq_hmi_N2_UpdatePaging();
  refresh_list();
  int32_t current = -1;
  for (int32_t i = 0; i < tmq_hmi_N2_GetTypeCount() && current < 0; ++i) {
    TmqNearbyClassEntry e{};
    if (read_type(i, &e) && e.code == State().chosenTypeCode) current = i;
  }
  browse::set_current_item(current);
}

int32_t tmq_hmi_N2_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqNearbyPagesState& st = State();
  const int32_t id = IdOf(widget);
  const int32_t count = tmq_hmi_N2_ClassCount();
  if (id >= static_cast<int32_t>(kFirstClass) && id <= static_cast<int32_t>(kLastClass)) {
    const int32_t chosen = st.classPage * kClassesPerPage + id - static_cast<int32_t>(kFirstClass);
    if (chosen >= count) return 0;  // an empty button chooses nothing
    st.chosenClass = chosen;
    tmq_hmi_N2_HighlightClass(static_cast<uint32_t>(id));
    tmq_hmi_N2_SearchTypes();
    refresh_list();
    return 0;
  }
  if (ReturnOrExit(id, 2)) return 0;
  switch (id) {
    case kPageUp:
    case kPageDown: {
      const int32_t page = st.classPage + (id == kPageUp ? -1 : 1);
      // Paging stays within the pages that hold classes.
      if (page < 0 || page * kClassesPerPage >= count) break;
      st.classPage = page;
      tmq_hmi_N2_UpdatePaging();
      tmq_hmi_N2_FillClassButtons(page);
      break;
    }
    default:
      break;
  }
  return 0;
}

void tmq_hmi_N2_OnExit(TmqUiHandle) {
  if (Services().selectCategoryTable != nullptr) Services().selectCategoryTable(kDefaultTable);
}
