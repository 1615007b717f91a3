// The input-method and sort selectors of the search pages, whose widgets the
// layouts name after the input method, and the letter keyboard of the chosen
// layout.
#include <initializer_list>

#include "ui/controls/control_classes.h"
#include "ui/pages/page_manager.h"
#include "ui/shared/page_access.h"

using namespace shared_ui;

namespace {

// Moves a fixed group of resource ids between five sets of layout widgets, so that code working by
// id reaches the selectors belonging to the current input method. The binder hides the selector
// layers, takes the ids from their present holders, picks a name set from the method and layout
// settings, binds it and checks the matching radios. The letter key 2012165 must already have its
// click handler, since the binder copies that handler to the widgets it binds.
constexpr uint32_t kNoId = 0xFFFFFFFFu;
constexpr uint32_t kFirstLetter = 2012165;
constexpr uint32_t kImSelector = 2013021, kSortSelector = 2013022;
constexpr uint32_t kLettersLayout0 = 2013023, kLettersLayout1 = 2013024;

// Ids whose widgets change with the input method, in the order of the names below.
constexpr uint32_t kButtonIds[6] = {2012277, 2012278, 2012220, 2012280, 2012281, 2012282};
// The order pairs with the methods names by index and differs from the numbering of the
// input-method setting.
constexpr uint32_t kMethodIds[5] = {2012271, 2012272, 2012273, 2012274, 2012275};
// The first two entries are indexed directly by the sort setting, so their order must follow its
// values.
constexpr uint32_t kSortIds[3] = {2012268, 2012269, 2012270};

// Each array runs parallel to the id array of the same role, so reordering one without the other
// would give widgets the wrong ids.
struct SelectorNames {
  const char* layers[2];
  const char* buttons[6];  // null: the id stays unbound
  const char* methods[5];
  const char* sorts[3];
};
constexpr const char* kMethods0[5] = {"rbIM123", "rbIMStokes", "rbIMPinYin", "rbMHandWriting", "imgBGKBSelector"};
constexpr const char* kSorts0[3] = {"rbSSSuggested", "rbSSDistance", "imgBGSortSelector"};

// Pinyin with layout 1, pinyin with layout 0, digits, strokes, handwriting.
const SelectorNames kNames[5] = {
    {{"BSelector", "SortSelector"},
     {"btnSuggestedSort4", "btnIM1234", "btnEmptyKeyWords5", "btnHideKeyBoard4", "imgIMSArrow9", "imgIMSArrow10"},
     {kMethods0[0], kMethods0[1], kMethods0[2], kMethods0[3], kMethods0[4]},
     {kSorts0[0], kSorts0[1], kSorts0[2]}},
    {{"BSelector", "SortSelector"},
     {"btnSuggestedSort2", "btnIM1232", "btnEmptyKeyWords4", "btnHideKeyBoard2", "imgIMSArrow5", "imgIMSArrow6"},
     {kMethods0[0], kMethods0[1], kMethods0[2], kMethods0[3], kMethods0[4]},
     {kSorts0[0], kSorts0[1], kSorts0[2]}},
    {{"BSelector", "SortSelector"},
     {"btnSuggestedSort", "btnIM123", "btnEmptyKeyWords1", "btnHideKeyBoard", "imgIMSArrow1", "imgIMSArrow2"},
     {kMethods0[0], kMethods0[1], kMethods0[2], kMethods0[3], kMethods0[4]},
     {kSorts0[0], kSorts0[1], kSorts0[2]}},
    {{"BSelector", "SortSelector1"},
     {"btnSuggestedSort1", "btnIM1231", "btnEmptyKeyWords3", "btnHideKeyBoard1", "imgIMSArrow3", "imgIMSArrow4"},
     {kMethods0[0], kMethods0[1], kMethods0[2], kMethods0[3], kMethods0[4]},
     {"rbSSSuggested1", "rbSSDistance1", "imgBGSortSelector1"}},
    {{"BSelector1", "SortSelector2"},
     {"btnSuggestedSort3", "btnIM1233", nullptr, "btnHideKeyBoard3", "imgIMSArrow7", "imgIMSArrow8"},
     {"rbIM1231", "rbIMStokes1", "rbIMPinYin1", "rbMHandWriting1", "imgBGKBSelector1"},
     {"rbSSSuggested2", "rbSSDistance2", "imgBGSortSelector2"}},
};

// The layout matters for method 0 only: layout 1 selects set 0 and any other value set 1. Methods
// 1 to 3 map to sets 2 to 4, and a larger value gives null.
const SelectorNames* names_for(uint8_t method, uint8_t layout) {
  switch (method) {
    case 0:
      return &kNames[layout == 1 ? 0 : 1];
    case 1:
      return &kNames[2];
    case 2:
      return &kNames[3];
    case 3:
      return &kNames[4];
    default:
      return nullptr;
  }
}

}  // namespace

void tmq_ui_ShowKeyboardLayer() {
  // Any layout value other than 1 counts as layout 0, so one letter layer is shown and the other
  // hidden whatever the setting holds.
  const bool second = Setting(shared_set::kKeyboardLayout) == 1;
  ShowLayerId(kLettersLayout0, !second);
  ShowLayerId(kLettersLayout1, second);
}

void tmq_ui_SetLayerResId(uint32_t layerId, uint32_t id) {
  // The first argument is the id the layer carries now, the second the one that replaces it.
  // Nothing happens when no layer is found.
  TmqUiHandle layer = LayerById(layerId);
  if (layer != nullptr) layer->SetUserValue(layer, id);
}

void tmq_ui_SetWidgetResId(uint32_t widgetId, uint32_t id) {
  TmqUiHandle widget = WidgetById(widgetId);
  if (widget != nullptr) widget->SetUserValue(widget, id);
}

void tmq_ui_SetToggleCheckedById(uint32_t id, int32_t checked) {
  TmqUiHandle w = WidgetById(id);
  const int32_t type = tmq_ui_TypeOf(w);
  // Only radio buttons and check boxes are touched; an id held by another kind of control is left
  // alone.
  if (type == TMQ_CTL_RADIO_BUTTON || type == TMQ_CTL_CHECK_BOX) tmq_ui_SetToggleChecked(w, checked);
}

void tmq_ui_BindInputSelectors() {
  TmqUiHandle page = TopPage();
  if (page == nullptr) return;
  // The letter key is not among the ids stripped below. If it is absent, the handler is null and
  // the widgets are bound with that.
  TmqUiHandle letter = WidgetById(kFirstLetter);
  const TmqUiClickFn handler = letter != nullptr ? tmq_ui_Ops(letter)->GetClickHandler(letter) : nullptr;
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->setSortIcons != nullptr) s->setSortIcons(0, 1);
  // The layers are hidden by name because at most two of the five carry a selector id; the others
  // could not be reached through it.
  for (const char* name : {"SortSelector", "SortSelector1", "SortSelector2", "BSelector", "BSelector1"})
    ShowLayerNamed(name, false);

  // Stripping comes before binding so that no widget of the earlier set keeps an id. Going from
  // digits to strokes, btnIM123 gives up 2012278 before btnIM1231 takes it.
  tmq_ui_SetLayerResId(kImSelector, kNoId);
  tmq_ui_SetLayerResId(kSortSelector, kNoId);
  for (uint32_t id : kButtonIds) tmq_ui_SetWidgetResId(id, kNoId);
  for (uint32_t id : kMethodIds) tmq_ui_SetWidgetResId(id, kNoId);
  for (uint32_t id : kSortIds) tmq_ui_SetWidgetResId(id, kNoId);

  const uint8_t method = Setting(shared_set::kInputMethod);
  const SelectorNames* n = names_for(method, Setting(shared_set::kKeyboardLayout));
  // With an unknown method the selectors stay hidden and their ids unassigned.
  if (n == nullptr) return;
  BindLayer(kImSelector, page, n->layers[0], false);
  BindLayer(kSortSelector, page, n->layers[1], false);
  for (int k = 0; k < 6; ++k)
    if (n->buttons[k] != nullptr) BindWidget(kButtonIds[k], page, n->buttons[k], handler);
  for (int k = 0; k < 5; ++k) BindWidget(kMethodIds[k], page, n->methods[k], handler);
  for (int k = 0; k < 3; ++k) BindWidget(kSortIds[k], page, n->sorts[k], handler);

  // The radios of the method and the sort order in force: pinyin 0, digits 1,
  // strokes 2, handwriting 3; suggested 0, distance 1.
  constexpr uint32_t kRadioOfMethod[4] = {2012273, 2012271, 2012272, 2012274};
  // The table translates the setting to an id: method 0 checks 2012273 and method 1 checks
  // 2012271. The check must follow the binding, as the radio is looked up by its new id.
  if (method < 4) tmq_ui_SetToggleCheckedById(kRadioOfMethod[method], 1);
  const uint8_t sort = Setting(shared_set::kSortOrder);
  if (sort < 2) tmq_ui_SetToggleCheckedById(kSortIds[sort], 1);
}
