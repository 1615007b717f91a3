// The keyboard widgets of the page on top through the widget toolkit, and
// the keyboard operations handed to the shared key dispatcher.
#include "hmi/input/keyboard_widgets.h"

#include "core/shell.h"
#include "hmi/commands/page_access.h"
#include "hmi/input/candidates.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/params/param_files.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "util/byte_io.h"
#include "util/stroke.h"

using namespace shared_ui;

namespace {

TmqKeyboardWidgets initial_widgets() {
  TmqKeyboardWidgets w{};
  w.strokeLookup = tmq_port_StrokeLookup;
  return w;
}
TmqKeyboardWidgets g_widgets = initial_widgets();
// The keyword record of the shared key dispatcher: the history keyword the
// handwriting OK key fills, and the recognised text it fills it from.
TmqSharedInput g_sharedInput{};

// The record's view of the input state: the history keyword, the typed
// text's cursor and the search kind.
void refresh_shared_input(TmqSharedInput& r) {
  hmi_input::TmqInputState& in = tmq_hmi_Input();
  r.keyword = in.historyKeyword;
  r.capacity = hmi_input::kTextUnits;
  r.cursor = in.cursor;
  r.searchKind = in.searchKind;
}

int layer_shown(uint32_t id) { return LayerIdVisible(id) ? 1 : 0; }
int layer_exists(uint32_t id) { return LayerById(id) != nullptr ? 1 : 0; }
void show_layer(uint32_t id, int shown) { ShowLayerId(id, shown != 0); }
int widget_exists(uint32_t id) { return WidgetById(id) != nullptr ? 1 : 0; }
void show_widget(uint32_t id, int shown) { Show(WidgetById(id), shown != 0); }
void enable(uint32_t id, int enabled) { Enable(WidgetById(id), enabled != 0); }
void set_picture(uint32_t id, uint32_t picture) { SetPicture(WidgetById(id), picture); }
void check(uint32_t id) { tmq_ui_SetToggleCheckedById(id, 1); }

bool has_text(TmqUiHandle w) {
  const int32_t t = tmq_ui_TypeOf(w);
  return t == TMQ_CTL_BUTTON || t == TMQ_CTL_RADIO_BUTTON || t == TMQ_CTL_CHECK_BOX || t == TMQ_CTL_LABEL;
}

// The key takes the text style of the saved widget of that entry.
void set_key_text(uint32_t id, const char16_t* text, int style) {
  TmqUiHandle key = WidgetById(id);
  if (key == nullptr || !has_text(key)) return;
  auto* ops = reinterpret_cast<TmqTextElementOps*>(key);
  TmqUiHandle model = tmq_ui_GetSavedWidget(style);
  if (model != nullptr && has_text(model)) {
    uint8_t bytes[4] = {};
    auto* from = reinterpret_cast<TmqTextElementOps*>(model);
    from->GetTextStyle(model, bytes);
    ops->SetTextStyle(key, bytes);
    // The style is the model's font and its colours: a key of the layout
    // carries neither, and its text would not show.
    for (int k = 0; k < 4; ++k) ops->colours[k].set(key, from->colours[k].get(model));
  }
  ops->SetText(key, text);
}

int contains(uint32_t id, int32_t x, int32_t y) {
  TmqUiHandle w = WidgetById(id);
  return w != nullptr && IsVisible(w) && tmq_ui_WidgetAreaHolds(w, x, y) ? 1 : 0;
}

void mark_dirty(uint32_t id) {
  if (TmqUiHandle w = WidgetById(id)) tmq_ui_Ops(w)->SetDirty(w, 1);
}
void redraw() { RedrawTop(0); }

void reselect(int keyboardHidden) {
  TmqUiHandle list = WidgetById(hmi_kb::kResultList);
  if (tmq_ui_TypeOf(list) != TMQ_CTL_LIST_BOX) return;
  auto* l = reinterpret_cast<TmqListBoxOps*>(list);
  const int32_t current = l->GetCurrentIndex(list);
  l->SetCurrentIndex(list, current >= 0 ? current : (keyboardHidden != 0 ? 0 : -1));
}

uint8_t letter_layout() { return Setting(shared_set::kKeyboardLayout); }
int32_t keyword_length() {
  TmqUiHandle box = WidgetById(kInputBoxId);
  if (tmq_ui_TypeOf(box) != TMQ_CTL_EDIT_BOX) return 0;
  return reinterpret_cast<TmqTextElementOps*>(box)->GetTextLength(box);
}

int prediction_enabled() {
  const uint8_t* config = tmq_hmi_Params().config;
  return config != nullptr && rd_i16(config + hmi_cfg::kPredictionKb) != 0 ? 1 : 0;
}
uint32_t top_page_id() { return tmq_hmi_PageIdOfName(TopName()); }

void search_now(int32_t (*changed)(int box)) {
  if (uint8_t* typing = tmq_hmi_InputServices().typingFlag) *typing = 0;
  changed(hmi_input::kKeyboardBox);
}

}  // namespace

TmqKeyboardWidgets& tmq_hmi_KeyboardWidgets() { return g_widgets; }

void tmq_hmi_ResetKeyboardWidgets() {
  g_widgets = initial_widgets();
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->input == &g_sharedInput) s->input = nullptr;
  g_sharedInput = TmqSharedInput{};
}

void tmq_hmi_ShareRecognisedText() {
  TmqSharedInput* r = tmq_ui_SharedServices()->input;
  if (r == nullptr) return;
  if (r == &g_sharedInput) refresh_shared_input(g_sharedInput);
  r->recognised = tmq_hmi_Input().text;
}

void tmq_hmi_InstallKeyboardWidgets() {
  TmqKeyboardWidgets& w = g_widgets;
  w.layerShown = layer_shown;
  w.layerExists = layer_exists;
  w.showLayer = show_layer;
  w.widgetExists = widget_exists;
  w.showWidget = show_widget;
  w.enable = enable;
  w.setPicture = set_picture;
  w.check = check;
  w.setKeyText = set_key_text;
  w.contains = contains;
  w.markDirty = mark_dirty;
  w.redraw = redraw;
  w.rebindSelectors = tmq_ui_BindInputSelectors;
  w.reselectResultList = reselect;
  w.letterLayout = letter_layout;
  w.keywordLength = keyword_length;
  w.strokeLookup = tmq_port_StrokeLookup;
  w.predictionEnabled = prediction_enabled;
  w.topPageId = top_page_id;

  // The shared key dispatcher's keyboard operations.
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->input == nullptr) {
    refresh_shared_input(g_sharedInput);
    s->input = &g_sharedInput;
  }
  if (s->setInputText == nullptr) s->setInputText = tmq_hmi_SetInputText;
  s->deleteStroke = tmq_hmi_StrokeBackspace;
  s->updateAssociations = tmq_hmi_UpdateAssociations;
  s->onStrokeKey = [](int32_t id) { tmq_hmi_OnStrokeKey(id); };
  s->onCandidateKey = [](int32_t id) { tmq_hmi_OnCandidateKey(id); };
  s->clearCandidates = tmq_hmi_ClearCandidates;
  s->resetHandwritingPad = tmq_hmi_ResetHandwritingPad;
  s->clearPendingHandwriting = tmq_hmi_ClearPad;  // the backspace clears the pad first
  s->refreshCandidates = tmq_hmi_RefreshCandidateList;
  s->setSortIcons = tmq_hmi_SetSortIcons;
  s->showKeyboardForMode = [] { tmq_hmi_ShowKeyboardForMode(Setting(shared_set::kInputMethod)); };
  s->inputModeIcon = tmq_hmi_InputModeIcon;
  s->updateShiftKeyIcon = tmq_hmi_UpdateSortButtonIcon;
  // The handwriting keyboard's OK key: the typing is over, and the page's
  // change hook of its search kind runs the search of the text now.
  s->startKeywordSearch = [] { search_now(tmq_hmi_OnKeywordChanged); };
  s->startKeywordSearchKind3 = [] { search_now(tmq_hmi_OnAreaTextChanged); };
  s->startKeywordSearchKind4 = [] { search_now(tmq_hmi_OnDistrictTextChanged); };
}
