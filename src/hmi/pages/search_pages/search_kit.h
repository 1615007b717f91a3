// What the search pages do the same way: the services and hand-over record,
// the page-manager steps with their transitions, widgets of the page on top
// by name, the rows' child widgets, UTF-16 text helpers and the search
// district kept in the settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/input/input_state.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "ui/shared.h"

namespace search_kit {

using shared_ui::BindEntry;
using shared_ui::kDisabled;
using shared_ui::kHandler;
using shared_ui::kHidden;
using shared_ui::kNoHandler;

// Settings fields the pages write.
inline constexpr int kSetSearchDistrict = 2028;    // i32
inline constexpr int kSetThematicDistrict = 2040;  // i32
// Configuration fields the pages read.
inline constexpr int kCfgScreenWidth = 0, kCfgScreenHeight = 2;  // u16
inline constexpr int kCfgCategoryCode = 224;                     // i32
inline constexpr int kCfgCategoryTitle = 228;                    // UTF-16
inline constexpr int kCfgCategoryTitleUnits = 16;
inline constexpr int kCfgQuickMark = 477, kCfgThematicRows = 484;
inline constexpr int kCfgRepeatPeriod = 1196;  // u16
inline constexpr int kCfgListFocus = 1263, kCfgFourS = 1271;

// Transitions of the page changes.
inline constexpr int32_t kTransOpen = 1, kTransBack = 2, kTransHome = 3, kTransMapBack = 8;

// Widgets and layers the input pages share.
inline constexpr uint32_t kKeywordBox = 2012219, kHwTextBox = 2012221;
inline constexpr uint32_t kKeyboardTouch = 2012223, kHwTouch = 2012224;
inline constexpr uint32_t kSearchKey = 2012265, kResultList = 2012276, kNoResults = 2012140;
inline constexpr uint32_t kHwLayer = 2013027;

TmqSearchServices& svc();
TmqSearchHandover& ho();
hmi_input::TmqInputState& in();

// Calls a service when it is installed; the fallback without one.
using shared_ui::Ask;
using shared_ui::Call;

// ---- the input pages ----
// The nine keyboard and popup layers of an input page, bound hidden.
void BindInputLayers(TmqUiHandle page);
// The input-method and sort icons and buttons by the settings.
void RefreshMethodWidgets();
// The area text box's change hook: relists the districts matching the text
// of the box the driver typed in (keyboard or handwriting).
int32_t AreaTextChanged(TmqUiHandle box);
// The first steps of the Clear key: false when there is nothing to clear (an
// empty text outside the strokes method); else the strokes and the text
// cleared and the method's keyboard shown.
bool ClearKeywordText();
// The last steps of the Clear key: the search key off when the text is
// empty, the candidates cleared and their list redrawn.
void ClearKeywordDone();
// Empties the candidate row and redraws it.
void ClearCandidateRow();
// The first step of an input page's OnCommand: true when the keyboard took
// the key (the search key is remembered for the pad's return rule).
bool KeyboardTookKey(int32_t id);
// Return after a search key press with handwriting chosen and the pad closed:
// reopens the pad, updates the search state of `kind` and stays on the page (true).
bool ReopenPadOnReturn(int32_t kind);

// ---- the page manager ----
// Whether a page name is the stem given, with or without ".lay".
bool NameIs(const char* pageName, const char* stem);
bool TopIs(const char* stem);
// The name of the page directly below the page on top ("" when none).
const char* NameBelowTop();
TmqUiHandle PageBelowTop();
void Transition(int32_t kind);
void Open(const char* name, int32_t transition = 0);
void Back(int32_t transition = 0);
void Home();
// The Return (id 1) and Exit (id 2) buttons of a search page: Return goes
// back after `backTransition` (0: none), Exit goes home; true when the id
// was one of them.
bool ReturnOrExit(int32_t id, int32_t backTransition);
void PlayTransition();
// Calls the pick callback; true when one was set.
bool Pick();
// The chosen result, for the search page's own use and for the result pages.
void Choose(int32_t index);

// ---- widgets of the page on top ----
TmqUiHandle W(const char* name);
TmqUiHandle Id(uint32_t id);
int32_t IdOf(TmqUiHandle widget);
void Show(const char* name, bool on);
void ShowId(uint32_t id, bool on);
bool Shown(const char* name);
bool ShownId(uint32_t id);
void Enable(const char* name, bool on);
void EnableId(uint32_t id, bool on);
void SetText(TmqUiHandle widget, const char16_t* text);
void SetText(const char* name, const char16_t* text);
void ShowLayer(const char* name, bool on);
bool LayerShown(const char* name);
void ShowLayerId(uint32_t id, bool on);
bool LayerShownId(uint32_t id);
using shared_ui::Focus;
void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count);
template <size_t N>
void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry (&entries)[N]) {
  Bind(page, handler, entries, N);
}
using shared_ui::RefreshCaches;
// The clear buttons of the keyword box ("btnEmptyKeyWords1".."7").
void BindClearButtons(TmqUiHandle page, TmqUiClickFn handler);
// The clear buttons' click handler over a page's clear step, which answers through `out`.
template <int32_t (*Clear)(TmqUiHandle, int32_t*)>
int32_t ClearClick(TmqUiHandle button) {
  int32_t out = 0;
  Clear(button, &out);
  return out;
}
// The box's text-change callback.
void SetChangeHook(uint32_t box, int32_t (*hook)(TmqUiHandle));
// Runs the box's own change callback (0 without one).
int32_t RunChangeHook(uint32_t box);
// The result list: its row count, filler and click handler.
void SetUpList(int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle),
               int32_t (*click)(TmqUiHandle, TmqUiHandle, int32_t), int32_t forwarding);
// The row's child widget of that name in its content layer.
TmqUiHandle Child(TmqUiHandle row, const char* name);
bool HasContent(TmqUiHandle row);
// The label's font height: `normal`, or `small` when the text measured at
// `measureAt` (0: the normal height) is wider than the label.
void FitLabelFont(TmqUiHandle label, const char16_t* text, int32_t normal, int32_t small, int32_t measureAt = 0);
// Cell `cell` (1..4) of a grid row: its button "btnDistricts<cell>" and label
// "lblDistricts<cell>"; false when the row lacks either.
bool GridCell(TmqUiHandle row, int32_t cell, TmqUiHandle* button, TmqUiHandle* label);
// A grid cell past the last entry: no text, and a disabled button that chooses nothing.
void EmptyGridCell(TmqUiHandle button, TmqUiHandle label);
// The grid's normal and small font heights on the configured screen.
void GridFontHeights(int32_t* normal, int32_t* small);

// ---- records ----
int32_t SettingI32(int offset);
void SetSettingI32(int offset, int32_t value);
uint8_t ConfigByte(int offset);
// The search district, the saved copy and the parameters saved.
void TakeSearchDistrict(int32_t code);

// ---- text ----
int32_t Length(const char16_t* text, int32_t limit = 256);
void Copy(char16_t* out, int32_t units, const char16_t* from);
void Append(char16_t* out, int32_t units, const char16_t* from);
void AppendAscii(char16_t* out, int32_t units, const char* from);
bool Equal(const char16_t* a, const char16_t* b);

}  // namespace search_kit
