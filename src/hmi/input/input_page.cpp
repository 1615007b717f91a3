// The input core's services over the widgets of the page on top.
#include "hmi/input/input_page.h"

#include <algorithm>
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_box.h"
#include "hmi/input/history_dropdown.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/next_char_corpus.h"
#include "hmi/input/search_run.h"
#include "hmi/texts/regional_texts.h"
#include "poi/online_module.h"
#include "ui/controls.h"
#include "ui/shared.h"
#include "util/geo_types.h"

using namespace hmi_input;
using namespace shared_ui;

namespace {

constexpr uintptr_t kCursorTimer = 30;
// Configuration bytes of the input core.
constexpr int kConfCursorBlink = 222;  // u16 ms
constexpr int kConfSearchDelay = 468;  // u16 ms
constexpr int kConfQuickMark = shared_cfg::kQuickMark;
constexpr int kConfFourSOrdering = shared_cfg::kFourSVariant;

TmqUiHandle box_widget(int box) {
  TmqUiHandle h = WidgetById(box == kHandwritingBox ? kHwInputBoxId : kInputBoxId);
  return h != nullptr && tmq_ui_TypeOf(h) == TMQ_CTL_EDIT_BOX ? h : nullptr;
}
TmqEditBoxOps* edit_ops(TmqUiHandle h) { return reinterpret_cast<TmqEditBoxOps*>(h); }

int box_exists(int box) { return box_widget(box) != nullptr ? 1 : 0; }
void box_clear(int box) {
  if (TmqUiHandle h = box_widget(box)) edit_ops(h)->text.SetText(h, u"");
}
void box_append(int box, const char16_t* text) {
  if (TmqUiHandle h = box_widget(box)) edit_ops(h)->AppendText(h, text);
}
void box_set(int box, const char16_t* text) {
  if (TmqUiHandle h = box_widget(box)) edit_ops(h)->text.SetText(h, text);
}
int box_hook(int hookOf, int asBox) {
  TmqUiHandle h = box_widget(hookOf);
  TmqEditChangeFn fn = h != nullptr ? edit_ops(h)->GetChangeHandler(h) : nullptr;
  if (fn == nullptr) return 0;
  fn(box_widget(asBox));
  return 1;
}
int32_t box_read(int box, char16_t* out, int32_t capacity) {
  out[0] = 0;
  TmqUiHandle h = box_widget(box);
  if (h == nullptr || capacity < 1) return 0;
  edit_ops(h)->text.GetText(h, out, static_cast<uint32_t>(capacity * sizeof(char16_t)));
  out[capacity - 1] = 0;
  return tmq_hmi_TextLength(out, capacity);
}
void box_redraw(int box) {
  if (TmqUiHandle h = box_widget(box)) tmq_ui_Ops(h)->SetDirty(h, 1);
}

const char* top_name() { return TopName(); }
int name_button_shown() { return IsVisible(WidgetById(kNameInputId)) ? 1 : 0; }
int hw_keyboard_shown() { return LayerIdVisible(kHwKeyboardLayerId) ? 1 : 0; }
void set_ok(int enabled) { Enable(WidgetById(kHwOkId), enabled != 0); }
void show_no_results(int shown) { Show(WidgetById(kNoResultsId), shown != 0); }
int no_results_shown() { return IsVisible(WidgetById(kNoResultsId)) ? 1 : 0; }
void set_hide_enabled(int enabled) { Enable(WidgetById(kHideKeyboardId), enabled != 0); }
uint8_t input_method() { return Setting(shared_set::kInputMethod); }
uint8_t sort_order() { return Setting(shared_set::kSortOrder); }
void play_click() { Call(tmq_ui_SharedServices()->playClickPrompt); }
const char16_t* load_string(int32_t n) { return Ask(tmq_ui_SharedServices()->loadString, u"", n); }
void start_timer(uint32_t ms, void (*run)()) { StartTimer(TMQ_TIMER_KEYWORD_SEARCH, ms, run); }
void kill_timer() { KillTimer(TMQ_TIMER_KEYWORD_SEARCH); }
void start_cursor_timer(uint32_t ms, void (*tick)()) { StartTimer(kCursorTimer, ms, tick); }
void kill_cursor_timer() { KillTimer(kCursorTimer); }
void show_keyboard() { Call(tmq_ui_SharedServices()->showKeyboardForMode); }
void refresh_list(int) { Call(tmq_ui_SharedServices()->refreshResultList); }
void redraw() { RedrawTop(0); }
void refresh_arrows() {
  tmq_hmi_UpdateHistoryArrow1();
  tmq_hmi_UpdateHistoryArrow2();
}
void flush() { Call(tmq_ui_SharedServices()->flushInputMessages); }

// The POI module through its interface table (the locking forms).
enum PoiSlot : int {
  kPoiSetOrdering = 7,
  kPoiSearchDistrict = 10,
  kPoiKeywordSearch = 14,
  kPoiPlainSearch = 15,
  kPoiDistrictSearch = 25,
  kPoiAreaSearch = 26,
  kPoiResultCount = 36,
  kPoiClearCount = 39,
};
template <typename F>
F poi_slot(int slot) {
  TmqContext* c = tmq_hc_GetContext();
  if (c == nullptr || c->core == nullptr) return nullptr;
  return reinterpret_cast<F>(c->core->poiApi.slot[slot]);
}
// With online search on the service answers into list 1 on its own thread:
// the run waits for its first page (a little longer than the service's own
// time-out), so that the result count read next is the service's.
constexpr uint32_t kOnlineGraceMs = 1000;
int32_t poi_keyword(const char16_t* text, const TmqMapPoint* at, int32_t district) {
  auto fn = poi_slot<int32_t (*)(const char16_t*, int, const TmqMapPoint*, int32_t, const int32_t*, int32_t)>(
      kPoiKeywordSearch);
  const int32_t found = fn ? fn(text, 0, at, district, nullptr, 0) : 0;
  if (!tmq_poi_OnlineList1Active()) return found;
  return tmq_poi_WaitOnlineList1(tmq_poi_GetOnlineWaitTimeout() + kOnlineGraceMs);
}
int32_t poi_plain(const char16_t* text, const TmqMapPoint* at) {
  auto fn = poi_slot<int32_t (*)(const char16_t*, int, const TmqMapPoint*)>(kPoiPlainSearch);
  return fn ? fn(text, 0, at) : 0;
}
int32_t poi_district_search(const char16_t* text, int32_t district) {
  auto fn = poi_slot<int32_t (*)(const char16_t*, int, int32_t)>(kPoiDistrictSearch);
  return fn ? fn(text, 0, district) : 0;
}
int32_t poi_area_search(const char16_t* text, int32_t district) {
  auto fn = poi_slot<int32_t (*)(const char16_t*, int, int32_t)>(kPoiAreaSearch);
  return fn ? fn(text, 0, district) : 0;
}
int32_t poi_district() {
  auto fn = poi_slot<int32_t (*)()>(kPoiSearchDistrict);
  return fn ? fn() : 0;
}
int32_t poi_count(int kind) {
  auto fn = poi_slot<int32_t (*)(int)>(kPoiResultCount);
  return fn ? fn(kind) : 0;
}
void poi_clear() {
  if (auto fn = poi_slot<void (*)(int)>(kPoiClearCount)) fn(1);
}
void poi_order(int32_t order) {
  if (auto fn = poi_slot<int (*)(int32_t)>(kPoiSetOrdering)) fn(order);
}

}  // namespace

void tmq_hmi_InstallInputPageServices() {
  TmqInputServices& s = tmq_hmi_InputServices();
  s.boxExists = box_exists;
  s.boxClear = box_clear;
  s.boxAppend = box_append;
  s.boxSetText = box_set;
  s.boxCallHook = box_hook;
  s.boxRead = box_read;
  s.boxRedraw = box_redraw;
  s.topPageName = top_name;
  s.nameInputButtonShown = name_button_shown;
  s.handwritingKeyboardShown = hw_keyboard_shown;
  s.showKeyboardOfMethod = show_keyboard;
  s.setOkEnabled = set_ok;
  s.showNoResults = show_no_results;
  s.noResultsShown = no_results_shown;
  s.setHideKeyboardEnabled = set_hide_enabled;
  s.refreshResultList = refresh_list;
  s.requestRedraw = redraw;
  s.playClickPrompt = play_click;
  s.loadString = load_string;
  s.inputMethod = input_method;
  s.sortOrder = sort_order;
  s.startSearchTimer = start_timer;
  s.killSearchTimer = kill_timer;
  s.flushTouches = flush;
  s.startCursorTimer = start_cursor_timer;
  s.killCursorTimer = kill_cursor_timer;
  s.cursorBlinkMs = [] { return ConfigU16(kConfCursorBlink); };
  s.searchDelayMs = [] { return ConfigU16(kConfSearchDelay); };
  s.quickMark = [] { return Config(kConfQuickMark); };
  s.fourSOrdering = [] { return Config(kConfFourSOrdering); };
  s.refreshHistoryArrows = refresh_arrows;
  s.closeHistoryPopups = tmq_hmi_CloseHistoryPopups;
  s.keywordSearch = poi_keyword;
  s.plainSearch = poi_plain;
  s.searchDistrict = poi_district;
  s.resultCount = poi_count;
  s.clearResults = poi_clear;
  s.setOrdering = poi_order;
  s.districtSearch = poi_district_search;
  s.areaSearch = poi_area_search;
  tmq_hmi_InstallKeyboardWidgets();
  // The corpus predicts unless other tables were chosen.
  if (tmq_hmi_RegionalTextServices().predictNextChars == nullptr) tmq_hmi_UseCorpusPrediction();
}

int32_t tmq_hmi_KeywordBoxChanged(TmqUiHandle box) {
  if (box == nullptr) return tmq_hmi_OnKeywordChanged(-1);
  return tmq_hmi_OnKeywordChanged(box == box_widget(kHandwritingBox) ? kHandwritingBox : kKeyboardBox);
}

namespace {

// The keyboards whose showing makes the box show its cursor.
constexpr uint32_t kKeyboardLayers[] = {2013027, 2013023, 2013024, 2013026, 2013025};
constexpr uint32_t kCursorPicture = 53170;  // picture service id 5317000
// The font of a box whose layout gives none, and the hint's colour (0x00BBGGRR).
constexpr int32_t kDefaultBoxFont = 24;
constexpr uint32_t kHintColour = 0x00A0A0A0;

// The box's image: its picture, or its fill inside a frame of its border colour.
void draw_box_image(TmqUiHandle h, const TmqEditBox& e) {
  const TmqWidget& w = e.text.widget;
  const TmqUiRect& r = w.item.bounds;
  if ((w.image.flags & TMQ_UI_IMAGE_PICTURE) != 0) tmq_ui_DrawImage(h, r.x, r.y, w.image.picture, w.windowId);
  if ((w.image.flags & TMQ_UI_IMAGE_FILL) != 0)
    tmq_ui_FillRect(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1, e.borderWidth, tmq_ui_ThemedColour(h, e.borderColour),
                    tmq_ui_ThemedColour(h, w.image.fill), w.windowId);
}

struct BoxLook {
  TmqInputBoxGeometry geometry;
  int32_t bottomMargin;
  uint32_t colour;
};

BoxLook box_look(TmqUiHandle h, const TmqEditBox& e) {
  const TmqUiRect& r = e.text.widget.item.bounds;
  TmqUiArea text{};
  tmq_ui_GetTextRect(&e.text, &text);
  BoxLook b{};
  b.geometry = {r.x, r.y, r.width, r.height, std::max(0, text.left - r.x), e.text.style[2]};
  if (b.geometry.fontSize <= 0) b.geometry.fontSize = kDefaultBoxFont;
  b.bottomMargin = std::max(0, r.y + r.height - 1 - text.bottom);
  b.colour = tmq_ui_ThemedColour(h, e.text.colours[0]);
  return b;
}

}  // namespace

int32_t tmq_hmi_DrawInputHint(TmqUiHandle box) {
  TmqEditBox* e = nullptr;
  if (box == nullptr || tmq_ui_GetEditBoxData(box, &e) != 0 || e == nullptr) return 0;
  const TmqInputState& in = tmq_hmi_Input();
  draw_box_image(box, *e);
  const BoxLook b = box_look(box, *e);
  const TmqInputBoxGeometry& g = b.geometry;
  const char16_t* hint = tmq_hmi_GetInputHint(in.dropDownOpen != 0, tmq_hmi_IsNameInput() != 0);
  if (hint != nullptr && hint[0] != 0)
    tmq_ui_DrawTextFitted(2, 3, g.x + g.leftMargin, g.y, g.x + g.width - 1 - g.leftMargin, g.y + g.height - 1, hint,
                          kHintColour, 0, g.fontSize, e->text.widget.windowId);
  return 1;
}

int32_t tmq_hmi_DrawInputText(TmqUiHandle box) {
  TmqEditBox* e = nullptr;
  if (box == nullptr || tmq_ui_GetEditBoxData(box, &e) != 0 || e == nullptr) return 0;
  TmqInputState& in = tmq_hmi_Input();
  const char16_t* text = in.text;
  if (text[0] == 0) {
    in.boxFlags = static_cast<uint16_t>(in.boxFlags & ~kRightAligned);
    return tmq_hmi_DrawInputHint(box);
  }
  bool keyboard = false;
  for (uint32_t layer : kKeyboardLayers) keyboard = keyboard || LayerIdVisible(layer);
  draw_box_image(box, *e);
  const BoxLook b = box_look(box, *e);
  const TmqInputBoxGeometry& g = b.geometry;
  const int32_t f = g.fontSize, length = tmq_hmi_TextLength(text);
  const int32_t cursor = std::clamp<int32_t>(in.cursor, 0, length);
  in.boxFlags = tmq_hmi_FitInputText(text, cursor, in.boxFlags, g);
  const int32_t width = tmq_hmi_TextWidth(text, f, hmi_box::kSpacing, length);
  int32_t x = g.x + g.leftMargin, y = g.y;
  if ((in.boxFlags & kCentreH) != 0) x = g.x + (g.width - width) / 2;
  // The text stands where the hint stood, centred in a box that holds the
  // font; at the box's top it was cut by the clip and sat above the hint.
  if (g.height >= f) y = g.y + ((g.height - 1 - f) >> 1);
  if ((in.boxFlags & kCentreV) != 0) y = g.y + (g.height - f) / 2;
  if ((in.boxFlags & kRightAligned) != 0) x = g.x + g.width - g.leftMargin - width;
  if ((in.boxFlags & kBottomAligned) != 0) y = g.y + g.height - b.bottomMargin - f;
  const int window = e->text.widget.windowId;
  // The cursor sits in the gap before its character; it blinks when a period is set.
  const bool blinking = hmi_input::ConfigValue(tmq_hmi_InputServices().cursorBlinkMs) != 0;
  auto draw_cursor = [&](int32_t at) {
    if (keyboard && (!blinking || in.cursorShown != 0))
      tmq_ui_DrawImage(nullptr, at, y + (f - kTmqCursorHeight) / 2, kCursorPicture, window);
  };
  const int32_t left = g.x + g.leftMargin + hmi_box::kSpacing, right = g.x + g.width - g.leftMargin - hmi_box::kSpacing;
  for (int32_t i = 0; i < length; ++i) {
    if (i == cursor) draw_cursor(x);
    x += hmi_box::kSpacing;
    const int32_t cw = tmq_hmi_CharWidth(text[i], f);
    // Characters that do not fit are left out, not cut.
    if (x >= left && x + cw <= right) {
      const char16_t one[2] = {text[i], 0};
      tmq_ui_DrawTextLine(0, x, y, x + cw - 1, y + f - 1, one, b.colour, 0, f, window);
    }
    x += cw;
  }
  if (cursor == length) draw_cursor(x);
  return 1;
}

void tmq_hmi_InitInputBoxes() {
  TmqInputState& in = tmq_hmi_Input();
  // The boxes draw the typed text, its cursor and the hint themselves.
  for (uint32_t id : {kInputBoxId, kHwInputBoxId})
    if (TmqUiHandle h = WidgetById(id); h != nullptr && tmq_ui_TypeOf(h) == TMQ_CTL_EDIT_BOX)
      tmq_ui_Ops(h)->SetDrawHandler(h, tmq_hmi_DrawInputText);
  if (in.historyTable != nullptr) tmq_hmi_CheckHistoryTable(in.historyTable, hmi_history::kTableSize);
  std::memset(in.historyOwner, 0, sizeof in.historyOwner);
  in.currentHistory = nullptr;
  tmq_hmi_ResetHistorySelection();
  tmq_hmi_RefreshHistoryButtons();
  // Every input page starts with an idle pad bound to its own pad widget.
  tmq_hmi_SetupHandwritingPad();
  tmq_hmi_ResetHandwritingPad();
}
