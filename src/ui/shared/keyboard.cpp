// The on-screen keyboard of the search and input pages: the binder that gives
// every key its resource id and the dispatcher that turns a clicked key into a
// character, a deletion, an input-method or sort switch, or a keyboard shown
// or hidden.
#include <cstdio>

#include "ui/controls/control_classes.h"
#include "ui/shared/page_access.h"
#include "ui/text/text_utils.h"

using namespace shared_ui;

namespace {

// Binds the keys of the on-screen keyboard to consecutive resource ids and later turns a clicked
// id back into an action by range and offset. Characters and deletions go out as codes to the
// shared input service, while selectors, keyboard layers and result rows are changed here by id.
// The input method, layout and sort order live in the shared settings, and the keyword, cursor and
// search kind in the shared input block, which may be absent. The id ranges must stay contiguous,
// since binder and dispatcher both calculate with them.
constexpr uint32_t kLetterA = 2012165, kLetterZ = 2012190, kBlankLetters = 2012191;
constexpr uint32_t kDigit0 = 2012192, kLastSymbol = 2012217, kBlankSymbols = 2012218;
constexpr uint32_t kEmpty1 = 2012220, kEmpty2 = 2012222, kSearchKeyWords = 2012223, kHwKeyWords = 2012224;
// The range covers three groups: the options 2012225 to 2012233, the scroll buttons 2012234 and
// 2012235, and the five stroke keys up to 2012240.
constexpr uint32_t kStrokeKeysFirst = 2012225, kStrokeKeysLast = 2012240, kBlankStrokes = 2012246;
// Fifteen options take 2012247 to 2012261, and the last two ids are the scroll buttons, which go
// to the same candidate service.
constexpr uint32_t kCandidatesFirst = 2012247, kCandidatesLast = 2012263, kHwBlank = 2012264, kHwOk = 2012265;
constexpr uint32_t kSortSuggested = 2012268, kSortDistance = 2012269, kSortBackground = 2012270;
constexpr uint32_t kImDigits = 2012271, kImStrokes = 2012272, kImPinyin = 2012273, kImHandwriting = 2012274;
constexpr uint32_t kImBackground = 2012275, kResultList = 2012276, kSortButton = 2012277, kImButton = 2012278;
constexpr uint32_t kShowKeyboard = 2012279, kHideKeyboard = 2012280, kHistoryUp = 2012283, kHistoryDown = 2012284;
constexpr uint32_t kImSelector = 2013021, kSortSelector = 2013022;
constexpr uint32_t kLettersLayout0 = 2013023, kLettersLayout1 = 2013024, kDigitKeys = 2013025;
constexpr uint32_t kStrokeKeys = 2013026, kHandwritingPad = 2013027;
// One above the largest 16-bit value, so it cannot be mistaken for a UTF-16 code unit.
constexpr uint32_t kDeleteCode = 0x10000;
constexpr uint32_t kTag14S = 0x00533431;  // the bytes "14S" read as a little-endian word
constexpr int32_t kCompactRows = 2;

// The characters of keys 2012192 to 2012217.
constexpr char kSymbols[] = "0123456789.,;_\"+-:()/@#*%&";
// Ids 2012192 to 2012217 make 26 keys. The check stops the build if a key is added without its
// character, which would otherwise let the dispatcher index past the text.
static_assert(sizeof kSymbols - 1 == kLastSymbol - kDigit0 + 1, "one character per key");

// Holds the keys whose names are fixed; letters, digits and numbered options are bound by loops in
// the binder. An id from the symbol range must stand beside the key whose character has the same
// offset: 2012202 is offset 10, the full stop.
constexpr BindEntry kKeys[] = {
    {2012202, "btnKeyPeriod", kHandler},
    {2012203, "btnKeyComma", kHandler},
    {2012204, "btnKeySemicolon", kHandler},
    {2012205, "btnKeyUnderScore", kHandler},
    {2012206, "btnKeyDoubleQuotes", kHandler},
    {2012207, "btnKeyPlus", kHandler},
    {2012208, "btnKeyMinus", kHandler},
    {2012209, "btnKeyColon", kHandler},
    {2012210, "btnKeyLbracket", kHandler},
    {2012211, "btnKeyRbracket", kHandler},
    {2012212, "btnKeySlashes", kHandler},
    {2012213, "btnKeyAt", kHandler},
    {2012214, "btnKeyPound", kHandler},
    {2012215, "btnKeyAsterisk", kHandler},
    {2012216, "btnKeyPercent", kHandler},
    {2012217, "btnKeyAnd", kHandler},
    {2012218, "btnKeyBlank1", kHandler},
    {2012234, "btnScrollLeft1", kHandler | kDisabled},
    {2012235, "btnScrollRight1", kHandler | kDisabled},
    {2012236, "btnHorizontal", kHandler},
    {2012237, "btnVertical", kHandler},
    {2012238, "btnLeftFalling", kHandler},
    {2012239, "btnDot", kHandler},
    {2012240, "btnTurning", kHandler},
    {2012241, "imgHorizontal", kHandler | kHidden},
    {2012242, "imgVertical", kHandler | kHidden},
    {2012243, "imgLeftFalling", kHandler | kHidden},
    {2012244, "imgDot", kHandler | kHidden},
    {2012245, "imgTurning", kHandler | kHidden},
    {2012246, "btnKeyBlank2", kHandler},
    {2012262, "btnScrollLeft2", kHandler | kDisabled},
    {2012263, "btnScrollRight2", kHandler | kDisabled},
    {2012264, "btnHWBlank", kHandler},
    {2012265, "btnHWOK", kHandler | kDisabled},
    {2012267, "imgBGKBHandWriting", kHandler},
    {2012266, "imgHWPanel", kHandler},
    {2012221, "edtHWKeyWords", kHandler},
    {2012222, "btnEmptyKeyWords2", kHandler},
    {2012268, "rbSSSuggested", kHandler},
    {2012269, "rbSSDistance", kHandler},
    {2012270, "imgBGSortSelector", kHandler},
    {2012277, "btnSuggestedSort", kHandler},
    {2012278, "btnIM123", kHandler},
    {2012280, "btnHideKeyBoard1", kHandler},
    {2012279, "btnShowKeyBoard", kHandler},
    {2012281, "imgIMSArrow1", kNoHandler},
    {2012282, "imgIMSArrow2", kNoHandler},
    {2012283, "btnSKWArrow1", kHandler},
    {2012284, "btnSKWArrow2", kHandler},
    {2012271, "rbIM123", kHandler},
    {2012272, "rbIMStokes", kHandler},
    {2012273, "rbIMPinYin", kHandler},
    {2012274, "rbMHandWriting", kHandler},
    {2012275, "imgBGKBSelector", kHandler},
    {2012219, "edtSearchKeyWords", kHandler},
    {2012223, "btnSearchKeyWords", kHandler},
    {2012224, "btnHWKeyWords", kHandler},
    {2012220, "btnEmptyKeyWords1", kHandler},
    {2012276, "lstSearchResults", kNoHandler},
};

TmqSharedServices* S() { return tmq_ui_SharedServices(); }

// Wraps a single key as a table of one entry. The name may sit in a buffer that the caller
// overwrites for its next key, so it is good for the duration of the call only.
void bind_key(TmqUiHandle page, TmqUiClickFn handler, uint32_t id, const char* name, uint8_t flags) {
  const BindEntry entry{id, name, flags};
  BindAll(page, handler, &entry, 1);
}

// Counts as 0 when there is no input block or no keyword buffer; callers use it to put the cursor
// behind the last character.
int32_t keyword_length() {
  TmqSharedInput* in = S()->input;
  return in != nullptr && in->keyword != nullptr ? tmq_ui_WideLength(in->keyword) : 0;
}

void enter(uint32_t code) { Call(S()->setInputText, code); }

// The result list with its full rows (its item view's row capacity) or the
// compact rows it keeps under a shown keyboard.
void result_rows(bool full) {
  TmqUiHandle list = WidgetById(kResultList);
  // The type check precedes the cast, so a page without the result list, or with another control
  // under that id, is left unchanged.
  if (tmq_ui_TypeOf(list) != TMQ_CTL_LIST_BOX) return;
  auto* l = reinterpret_cast<TmqListBoxOps*>(list);
  int32_t rows = kCompactRows;
  if (full) {
    TmqUiHandle view = l->GetItemView(list);
    // A list without an item view falls back to the compact two rows even when full rows are asked
    // for.
    if (view != nullptr) rows = reinterpret_cast<TmqItemViewOps*>(view)->GetRowCapacity(view);
  }
  l->SetShownRows(list, static_cast<uint16_t>(rows));
}

// Without an input block the kind is 0, which matches no case of the search switch, so no search
// starts.
int32_t search_kind() { return S()->input != nullptr ? S()->input->searchKind : 0; }
void clear_pending() {
  if (S()->input != nullptr) S()->input->searchPending = 0;
}

// The keyword box handed to the search the search kind runs.
void start_search() {
  // The page's keyword box: the keyword page's, or the box of the category,
  // crossroad and address-book searches.
  TmqUiHandle box = WidgetByName("edtSearchKeyWords");
  // The second name is tried only when the page lacks the first. The box may still be null
  // afterwards, and the cases that use it check for that.
  if (box == nullptr) box = WidgetByName("edtSBAddrBook");
  auto handler = S()->editSearchHandler;
  const int32_t kind = search_kind();
  switch (kind) {
    case 1:
      // The pending mark is dropped before the search is launched. Kinds outside the listed cases
      // leave it as it was.
      clear_pending();
      // Kind 1 has a second way: without a handler or a box it starts the plain keyword search.
      // Kinds 2, 6 and 8 start nothing in that situation.
      if (handler != nullptr && box != nullptr)
        handler(box, 1);
      else
        Call(S()->startKeywordSearch);
      break;
    case 2:
    case 6:
    case 8:
      clear_pending();
      // The kind is passed on, so one handler can tell these searches apart.
      if (handler != nullptr && box != nullptr) handler(box, kind);
      break;
    case 3:
    case 22:
      clear_pending();
      Call(S()->startKeywordSearchKind3);
      break;
    case 4:
      clear_pending();
      Call(S()->startKeywordSearchKind4);
      break;
    case 5:
    case 9:
    case 12:
      clear_pending();
      Call(S()->startKeywordSearch);
      break;
    default:
      break;
  }
}

void handwriting_ok() {
  TmqSharedInput* in = S()->input;
  if (in != nullptr && in->keyword != nullptr && in->capacity > 0) {
    // With no recognised text an empty string is copied, which clears the keyword.
    const char16_t* from = in->recognised != nullptr ? in->recognised : u"";
    int32_t n = 0;
    // One place is kept for the terminator: with capacity 8 and ten recognised characters, n stops
    // at 7, seven are copied and keyword[7] becomes 0. With capacity 1 only the terminator is
    // written.
    for (; n + 1 < in->capacity && from[n] != 0; ++n) in->keyword[n] = from[n];
    in->keyword[n] = 0;
    // The cursor goes behind the copied text, so further input continues from there.
    in->cursor = n;
    Call(S()->addKeywordHistory, static_cast<const char16_t*>(in->keyword));
  }
  ShowLayerId(kHandwritingPad, false);
  result_rows(true);
  // The keyword has been written and the list has its full rows by the time the search starts.
  start_search();
  Call(S()->switchInputMethod, search_kind());
  Call(S()->clearCandidates);
  Call(S()->refreshCandidates);
}

void choose_sort(uint8_t order) {
  ShowLayerId(kSortSelector, false);
  // Choosing the order already in force closes the selector and refreshes the icons and list, but
  // neither saves nor sorts again.
  if (Setting(shared_set::kSortOrder) != order) {
    SetSetting(shared_set::kSortOrder, order);
    MarkSettings();
    // The sort code is 1 for distance. The suggested order uses 4, or 12 when the search kind is
    // 1, the configured variant is non-zero and the top page's user value is not the 14S tag.
    int32_t resort = 1;
    if (order == 0) {
      TmqUiHandle top = TopPage();
      const bool fourS = search_kind() == 1 && Config(shared_cfg::kFourSVariant) != 0 && top != nullptr &&
                         top->GetUserValue(top) != kTag14S;
      resort = fourS ? 12 : 4;
    }
    Call(S()->poiResort, resort);
  }
  Call(S()->updateShiftKeyIcon);
  Call(S()->setSortIcons, 1, 1);
  Call(S()->refreshResultList);
  // The selector that was being operated is now hidden, so key focus goes to the button that opens
  // it.
  if (KeyFocus()) FocusId(kSortButton);
}

void choose_method(uint32_t id) {
  ShowLayerId(kImSelector, false);
  // The method selector confines key focus to itself and its button while open; the limit has to
  // go once the layer is hidden.
  if (KeyFocus()) LiftFocusRestriction();
  // The ids do not follow the setting's numbering: 2012271 is 1, 2012272 is 2, 2012273 is 0. The
  // last branch stands for 2012274, as the dispatcher lets no other id through.
  const uint8_t method = id == kImDigits ? 1 : id == kImStrokes ? 2 : id == kImPinyin ? 0 : 3;
  // The handwriting pad has a keyword box of its own, which is given the text entered so far.
  if (method == 3 && S()->input != nullptr) SetText(WidgetByName("edtHWKeyWords"), S()->input->keyword);
  SetSetting(shared_set::kInputMethod, method);
  Call(S()->showKeyboardForMode);
  Call(S()->inputModeIcon);
  Call(S()->updateShiftKeyIcon);
  Call(S()->setSortIcons, 0, 1);
  // Letter, digit and stroke keyboards leave room for the compact rows only; for handwriting the
  // row count is not changed here.
  if (method != 3) result_rows(false);
  Call(S()->switchInputMethod, search_kind());
  Call(S()->closePadPopups);
  MarkSettings();
  if (KeyFocus()) FocusId(kImButton);
}

void toggle_sort_selector() {
  KillTimer(TMQ_TIMER_KEYWORD_SEARCH);
  TmqUiHandle selector = LayerById(kSortSelector);
  // Holds the state after the click: true when the selector was hidden and is about to open.
  const bool shown = !IsVisible(selector);
  Show(selector, shown);
  const bool restricted = shown && KeyFocus();
  // The radios are set again from the stored order each time the selector opens under key focus,
  // so they show the order in force.
  if (restricted) {
    tmq_ui_SetToggleCheckedById(kSortSuggested, Setting(shared_set::kSortOrder) == 0);
    tmq_ui_SetToggleCheckedById(kSortDistance, Setting(shared_set::kSortOrder) == 1);
    // The button stays inside the focus limit so that the selector can be closed again with the
    // keys.
    RestrictFocus(selector, WidgetById(kSortButton));
  }
  Call(S()->setSortIcons, 1, 1);
  ShowLayerId(kImSelector, false);
  // The input-method selector's restriction goes with it; the one just set
  // for the sort selector stays.
  if (KeyFocus() && !restricted) LiftFocusRestriction();
}

void toggle_method_selector() {
  KillTimer(TMQ_TIMER_KEYWORD_SEARCH);
  TmqUiHandle selector = LayerById(kImSelector);
  const bool shown = !IsVisible(selector);
  Show(selector, shown);
  TmqUiHandle button = WidgetById(kImButton);
  if (shown && KeyFocus() && button != nullptr) RestrictFocus(selector, button);
  Call(S()->setSortIcons, 0, 1);
  // Opening or closing one selector hides the other, so a click on either button never leaves both
  // open.
  ShowLayerId(kSortSelector, false);
}

// Maps the stored method to its key layer. Pinyin also depends on the layout: layout 1 gives
// 2013024, any other 2013023. An unknown method falls back to the layer of layout 0.
uint32_t keyboard_layer_of_method() {
  switch (Setting(shared_set::kInputMethod)) {
    case 0:
      return Setting(shared_set::kKeyboardLayout) == 1 ? kLettersLayout1 : kLettersLayout0;
    case 1:
      return kDigitKeys;
    case 2:
      return kStrokeKeys;
    case 3:
      return kHandwritingPad;
    default:
      return kLettersLayout0;
  }
}

void show_or_hide_keyboard(uint32_t id) {
  Call(S()->resetHandwritingPad);
  // Only the show and hide buttons may close the keyboard. The two keyword buttons also come here,
  // but they can only open it.
  const bool toggles = id == kShowKeyboard || id == kHideKeyboard;
  TmqUiHandle layer = LayerById(keyboard_layer_of_method());
  if (!IsVisible(layer)) {
    // Done before the layer appears, so typing resumes at the end of the existing keyword.
    if (toggles && S()->input != nullptr) S()->input->cursor = keyword_length();
    Show(layer, true);
    result_rows(false);
    // The pad opens with its candidates cleared, so none from earlier writing remain.
    if (Setting(shared_set::kInputMethod) == 3) {
      Call(S()->clearCandidates);
      Call(S()->refreshCandidates);
      Call(S()->showHandwritingKeyboard);
    }
  } else if (toggles) {
    // With the keyboard gone the list gets its full rows back, the reverse of the opening branch.
    Show(layer, false);
    result_rows(true);
  }
  Call(S()->switchInputMethod, search_kind());
  // Key focus passes from the clicked button to its counterpart, ready for the opposite action.
  if (KeyFocus() && id == kShowKeyboard) FocusId(kHideKeyboard);
  if (KeyFocus() && id == kHideKeyboard) FocusId(kShowKeyboard);
}

// Strokes are removed by their own service and not by the delete code. In handwriting the pending
// ink is dropped first, then the character is deleted, and the associations are updated last so
// that they follow the shortened text.
void delete_key() {
  switch (Setting(shared_set::kInputMethod)) {
    case 2:
      Call(S()->deleteStroke);
      break;
    case 3:
      Call(S()->clearPendingHandwriting);
      enter(kDeleteCode);
      Call(S()->updateAssociations);
      break;
    default:
      enter(kDeleteCode);
      break;
  }
}

}  // namespace

int32_t tmq_ui_BindKeyboard(TmqUiHandle page, TmqUiClickFn handler) {
  if (S()->input != nullptr) S()->input->cursor = keyword_length();
  const bool second = Setting(shared_set::kKeyboardLayout) == 1;
  // The longest name built here, btnKBSOption24, needs 15 bytes with its terminator.
  char name[16];
  for (uint32_t i = 0; i < 26; ++i) {
    // Both letter layouts share the same ids, and only the keys of the layout in force are bound:
    // A is btnKeyA1 under layout 1 and btnKeyA otherwise, with id 2012165 in either case.
    std::snprintf(name, sizeof name, second ? "btnKey%c1" : "btnKey%c", 'A' + i);
    bind_key(page, handler, kLetterA + i, name, kHandler);
  }
  bind_key(page, handler, kBlankLetters, second ? "btnKeyBlank4" : "btnKeyBlank3", kHandler);
  for (uint32_t i = 0; i < 10; ++i) {
    std::snprintf(name, sizeof name, "btnKey%u", i);
    bind_key(page, handler, kDigit0 + i, name, kHandler);
  }
  for (uint32_t i = 0; i < 9; ++i) {
    std::snprintf(name, sizeof name, "btnKBSOption%u", i + 1);
    bind_key(page, handler, kStrokeKeysFirst + i, name, kHandler | kDisabled);
  }
  for (uint32_t i = 0; i < 15; ++i) {
    // The numbering of the names continues from the stroke options while the ids start a new
    // range: btnKBSOption10 gets 2012247 and btnKBSOption24 gets 2012261.
    std::snprintf(name, sizeof name, "btnKBSOption%u", i + 10);
    bind_key(page, handler, kCandidatesFirst + i, name, kHandler);
  }
  BindAll(page, handler, kKeys);
  return 0;
}

int32_t tmq_ui_HandleKeyboardKey(int32_t key) {
  // A negative key becomes a very large unsigned number, matches no range and ends in the -1
  // branch.
  const uint32_t id = static_cast<uint32_t>(key);
  if (id >= kLetterA && id <= kLetterZ) {
    // Letters are sent as capitals by offset: 2012167 is two past the first and gives C.
    enter('A' + (id - kLetterA));
  } else if (id >= kDigit0 && id <= kLastSymbol) {
    // The offset selects the character: 2012207 is offset 15, the plus sign.
    enter(static_cast<uint8_t>(kSymbols[id - kDigit0]));
  } else if (id == kBlankLetters || id == kBlankSymbols || id == kBlankStrokes || id == kHwBlank) {
    enter(32);
  } else if (id == kEmpty1 || id == kEmpty2) {
    delete_key();
  } else if (id >= kStrokeKeysFirst && id <= kStrokeKeysLast) {
    // The id itself is passed on, so the service has to separate options, scroll buttons and
    // strokes within the range.
    Call(S()->onStrokeKey, key);
  } else if (id >= kCandidatesFirst && id <= kCandidatesLast) {
    Call(S()->onCandidateKey, key);
  } else if (id == kSortBackground || id == kImBackground) {
    // the selectors' backgrounds take the touch and do nothing
  } else if (id == kHwOk) {
    handwriting_ok();
  } else if (id == kSortSuggested || id == kSortDistance) {
    choose_sort(id == kSortSuggested ? 0 : 1);
  } else if (id >= kImDigits && id <= kImHandwriting) {
    choose_method(id);
  } else if (id == kSortButton) {
    toggle_sort_selector();
  } else if (id == kImButton) {
    toggle_method_selector();
  } else if (id == kShowKeyboard || id == kHideKeyboard || id == kSearchKeyWords || id == kHwKeyWords) {
    show_or_hide_keyboard(id);
  } else if (id == kHistoryUp || id == kHistoryDown) {
    KillTimer(TMQ_TIMER_KEYWORD_SEARCH);
    Call(S()->showKeywordHistory, id == kHistoryUp ? 0 : 1);
  } else {
    // Reports an id that has no action here. That includes some bound widgets, such as the keyword
    // edit box 2012219.
    return -1;
  }
  return 0;
}
