// What the category and list search pages do the same way: their services
// and hand-over record, the keyboard and popup layers they bind, the
// delayed search run after a text change, the choice of a result and the
// Return that reopens the handwriting pad first.
#pragma once

#include <cstdint>

#include "hmi/pages/category_pages/category_pages.h"
#include "hmi/pages/search_pages/search_kit.h"

namespace cat_kit {

using namespace search_kit;

TmqCategoryServices& cs();
TmqCategoryHandover& ch();

inline constexpr uint32_t kSortKey = 2012277, kSortArrowKey = 2012281, kKeyboardToggle = 2012280;
inline constexpr uint32_t kSortArrowPicture = 50363;
inline constexpr int kCfgSearchDelay = 468;  // u16 ms
inline constexpr int kNameUnits = 32;

uint8_t Method();
uint8_t* TypingFlag();
void SetTyping(uint8_t value);
bool Typing();

// Clears the layer cache, binds the nine keyboard and popup layers hidden,
// the keyboard keys and the page's widgets.
void BindInputPage(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* widgets, size_t count);
template <size_t N>
void BindInputPage(TmqUiHandle page, TmqUiClickFn handler, const BindEntry (&widgets)[N]) {
  BindInputPage(page, handler, widgets, N);
}
// Shows the keyboard of the input method again (strokes reset first).
void ShowMethodKeyboard();
// The sort key disabled and the arrow key's pictures, on every draw.
void DisableSortKey();

// The page's list: rows, filler and the row choice by index. Each page's
// list keeps its own choice, so that a page on top again chooses its own rows.
template <int32_t (*Choose)(int32_t)>
int32_t ChooseRow(TmqUiHandle, TmqUiHandle, int32_t index) {
  return Choose(index);
}
void SetUpRows(int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle),
               int32_t (*select)(TmqUiHandle, TmqUiHandle, int32_t), int32_t forwarding);

// The delayed search: the page on top becomes the scheduled page; with the
// typing flag the timer runs `timer` after the configured delay, else at once.
void Schedule(void (*timer)());
// The timer's first steps: false when another page is on top now.
bool StillScheduled();
// After a run: the order by the sort setting, the no-results picture, the
// list and the search state; a redraw when a key typed the text.
void FinishRun(int32_t count, bool topItem);
// The timer of a delayed search: when its page is still on top, the keyword
// is kept, `run` searches, the searched text is kept and the run finished.
void RunScheduledSearch(int32_t (*run)(), bool topItem);
// The keyword box read into the input text: its length; an empty text is
// cleared, turns the search key off and ends typing, any other turns it on.
int32_t ReadKeywordBox();
// The keyword box read and the search key on with a text: false while the
// recognised characters of the pad wait for its OK.
bool ReadTypedKeyword();

// Records the keyword, then the pick callback or the point page B3.
void ChooseResult(int32_t index);
// Return: with the handwriting method, no results of the kind, the search
// key pressed and the pad hidden, the pad is shown again and the page stays.
void ReturnOrReopenPad(int32_t kind);
// The switch-city buttons: the picker S0 opens on the current search district.
void OpenDistrictPicker();
// What an input page's own buttons do beside the keyboard's keys: exit always
// goes home. `searchKeyFlag` set: the keyboard step remembers the search key
// (KeyboardTookKey); `onReturn` null goes back; `onSwitchCity` null opens the
// district picker on the current search district.
struct InputPageActions {
  bool searchKeyFlag = false;
  void (*onReturn)() = nullptr;
  void (*onSwitchCity)() = nullptr;
};
// OnCommand of an input page: the keyboard's keys, then return, exit and the
// two switch-city buttons by `actions`.
int32_t InputPageCommand(TmqUiHandle widget, const InputPageActions& actions = {});
// Opens one of these pages by its page name.
void OpenCategoryPage(const char* name);
// The first steps of every input page's OnInput.
int32_t InputPageOnInput(TmqUiHandle page, const TmqUiEvent* event);
// The label's text with the searched text marked in it.
void SetMarkedText(TmqUiHandle label, const char16_t* text, const char16_t* marked);
// Entry i of the current list or the top level into a zeroed record: 0 read.
int32_t ClassEntry(int32_t fromTable, int32_t index, TmqDistrictInfo* out);
// The result list's current item (list slot 51), and its first shown row (slot 52).
void SetListCurrent(int32_t index);
void ShowListRow(int32_t row);
// The search district of the POI module.
int32_t SearchDistrict();

}  // namespace cat_kit
