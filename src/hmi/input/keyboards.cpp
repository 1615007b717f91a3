// Input methods, their keyboard layers and the selector popups.
#include "hmi/input/keyboards.h"

#include "hmi/input/input_services.h"
#include "hmi/input/keyboard_widgets.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/shared.h"

using namespace hmi_kb;

namespace {

TmqKeyboardWidgets& W() { return tmq_hmi_KeyboardWidgets(); }

bool shown(uint32_t layer) { return W().layerShown != nullptr && W().layerShown(layer) != 0; }
bool exists(uint32_t layer) { return W().layerExists != nullptr && W().layerExists(layer) != 0; }
void show(uint32_t layer, bool on) {
  if (W().showLayer != nullptr) W().showLayer(layer, on ? 1 : 0);
}
void enable(uint32_t id, bool on) {
  if (W().enable != nullptr) W().enable(id, on ? 1 : 0);
}
void picture(uint32_t id, uint32_t pic) {
  if (W().setPicture != nullptr) W().setPicture(id, pic);
}
void check(uint32_t id) {
  if (W().check != nullptr) W().check(id);
}
void reselect(bool hidden) {
  if (W().reselectResultList != nullptr) W().reselectResultList(hidden ? 1 : 0);
}
bool inside(uint32_t id, int32_t x, int32_t y) { return W().contains != nullptr && W().contains(id, x, y) != 0; }

uint8_t method() {
  const TmqInputServices& s = tmq_hmi_InputServices();
  return s.inputMethod != nullptr ? s.inputMethod() : 0;
}
uint8_t sort_order() {
  const TmqInputServices& s = tmq_hmi_InputServices();
  return s.sortOrder != nullptr ? s.sortOrder() : 0;
}

uint32_t letter_layer() {
  return W().letterLayout != nullptr && W().letterLayout() != 0 ? kLetters1Layer : kLettersLayer;
}

// A touch outside an open popup and its button is swallowed; the release
// closes the popup.
bool swallowed_by(uint32_t popup, uint32_t background, uint32_t button, int32_t which, const TmqUiEvent& e) {
  if (!shown(popup)) return false;
  if (inside(background, e.x, e.y) || inside(button, e.x, e.y)) return false;
  if (e.state == TMQ_UI_TOUCH_RELEASE) {
    show(popup, false);
    tmq_hmi_SetSortIcons(which, 1);
  }
  return true;
}

}  // namespace

uint32_t tmq_hmi_KeyboardLayerOf(int32_t m) {
  switch (m) {
    case 0:
      return letter_layer();
    case 1:
      return kDigitsLayer;
    case 2:
      return kStrokesLayer;
    case 3:
      return kHandwritingLayer;
    default:
      return 0;
  }
}

void tmq_hmi_ShowKeyboardForMode(int32_t m) {
  if (W().rebindSelectors != nullptr) W().rebindSelectors();
  const uint32_t letters = letter_layer();
  show(kLettersLayer, false);
  show(kLetters1Layer, false);
  if (m == 0) {
    show(letters, true);
    reselect(!shown(letters));
  }
  constexpr uint32_t kOthers[3] = {kDigitsLayer, kStrokesLayer, kHandwritingLayer};
  for (int k = 0; k < 3; ++k) {
    const bool on = m == k + 1;
    show(kOthers[k], on);
    if (on) reselect(!shown(kOthers[k]));
  }
  if (m < 0 || m > 3) {
    const uint32_t own = tmq_hmi_KeyboardLayerOf(method());
    if (own != 0 && exists(own)) reselect(true);
  }
}

int32_t tmq_hmi_GetShownKeyboard() {
  if (shown(kLettersLayer) || shown(kLetters1Layer)) return 0;
  if (shown(kDigitsLayer)) return 1;
  if (shown(kStrokesLayer)) return 2;
  if (shown(kHandwritingLayer)) return 3;
  return kNoKeyboard;
}

void tmq_hmi_InputModeIcon() {
  constexpr uint32_t kIcons[3] = {kIconPinyin, kIconDigits, kIconStrokes};
  const uint8_t m = method();
  picture(kMethodButton, m < 3 ? kIcons[m] : kIconHandwriting);
}

void tmq_hmi_SelectInputModeButton(int32_t m) {
  constexpr uint32_t kRadios[3] = {kRadioPinyin, kRadioDigits, kRadioStrokes};
  check(m >= 0 && m < 3 ? kRadios[m] : kRadioHandwriting);
}

void tmq_hmi_UpdateSortButtonIcon() { picture(kSortButton, sort_order() != 0 ? kIconDistance : kIconSuggested); }

void tmq_hmi_SelectSortButton(int32_t order) { check(order == 0 ? kSortSuggested : kSortDistance); }

void tmq_hmi_SetSortIcons(int32_t which, int32_t style) {
  const uint32_t open = style == 1 ? kArrowOpen : kArrowOpenAlt;
  const uint32_t closed = style == 1 ? kArrowClosed : kArrowClosedAlt;
  auto set = [&](uint32_t arrow, uint32_t popup) {
    if (W().widgetExists == nullptr || W().widgetExists(arrow) == 0) return;
    picture(arrow, shown(popup) ? open : closed);
  };
  if (which == kMethodArrows || which == kBothArrows) set(kMethodArrow, kMethodSelector);
  if (which == kSortArrows || which == kBothArrows) set(kSortArrow, kSortSelector);
}

void tmq_hmi_UpdateOkButton(int32_t minimum) {
  const int32_t length = W().keywordLength != nullptr ? W().keywordLength() : 0;
  enable(kOkButton, length >= minimum);
}

int32_t tmq_hmi_InputPopupOnInput(void*, const TmqUiEvent* e) {
  if (e == nullptr || e->kind != TMQ_UI_EV_TOUCH) return -1;
  if (e->state == TMQ_UI_TOUCH_PRESS || e->state == TMQ_UI_TOUCH_RELEASE) {
    if (swallowed_by(kSortSelector, kSortBackground, kSortButton, kSortArrows, *e)) return 1;
    if (swallowed_by(kMethodSelector, kMethodBackground, kMethodButton, kMethodArrows, *e)) return 1;
    return -1;
  }
  if (e->state == TMQ_UI_TOUCH_MOVE && W().padState != nullptr && W().padState() == 1 && shown(kHandwritingLayer) &&
      !inside(kPad, e->x, e->y) && W().padPenUp != nullptr)
    W().padPenUp(-1, -1);
  return -1;
}

namespace {

// The hint of an input page's list ("lblTextHint"), shown while the list has
// nothing to list and the no-results picture does not say why (before a
// keyword is typed).
void show_list_hint() {
  TmqUiHandle hint = shared_ui::WidgetByName("lblTextHint");
  if (hint == nullptr) return;
  TmqUiHandle list = shared_ui::WidgetByName("lstSearchResults");
  if (list == nullptr) list = shared_ui::WidgetByName("lstDistricts");
  if (list == nullptr) return;
  const int32_t type = tmq_ui_TypeOf(list) & static_cast<int32_t>(TMQ_UI_TYPE_ID_MASK);
  if (type != TMQ_CTL_LIST_BOX && type != TMQ_CTL_RUN_LIST) return;
  TmqUiHandle view = reinterpret_cast<TmqListBoxOps*>(list)->GetItemView(list);
  const bool empty = view == nullptr || tmq_ui_ItemViewGetCount(view) <= 0;
  const bool noResults = shared_ui::IsVisible(shared_ui::WidgetByName("imgNoResults"));
  shared_ui::Show(hint, empty && !noResults);
}

}  // namespace

void tmq_hmi_InputPageOnBeforeDraw() {
  show_list_hint();
  enable(kHwTouch, !shown(kHandwritingLayer));
  enable(kSearchTouch,
         !shown(kStrokesLayer) && !shown(kLettersLayer) && !shown(kLetters1Layer) && !shown(kDigitsLayer));
}
