// What the input core asks of the page on top and of the rest of the HMI:
// its two input boxes, the top page's name, the click prompt, the string
// resource texts, the delayed-search timer and the POI module's searches.
// Every member may be null: the step that needs it is then left out (a box
// service that is null counts as a page without that box).
#pragma once

#include <cstdint>

struct TmqMapPoint;

struct TmqInputServices {
  // ---- the input boxes (hmi_input::Box) ----
  int (*boxExists)(int box);
  void (*boxClear)(int box);
  // Appends text; a non-empty append calls the box's change hook.
  void (*boxAppend)(int box, const char16_t* text);
  // Sets the text without calling the hook.
  void (*boxSetText)(int box, const char16_t* text);
  // Calls the change hook of `hookOf` with `asBox` as its box; 0 when it has none.
  int (*boxCallHook)(int hookOf, int asBox);
  // The box's text, at most capacity - 1 units and a terminator; its length.
  int32_t (*boxRead)(int box, char16_t* out, int32_t capacity);
  void (*boxRedraw)(int box);

  // ---- the page on top ----
  const char* (*topPageName)();       // page name without ".lay", "" without a page
  const char* (*pageBelowLayout)();   // layout of the page below the top one
  int (*nameInputButtonShown)();      // "btnIM123" exists and is visible
  int (*handwritingKeyboardShown)();  // the handwriting keyboard is shown
  void (*showKeyboardOfMethod)();     // the keyboard of the input method
  void (*setOkEnabled)(int enabled);  // "btnHWOK"
  void (*showNoResults)(int shown);   // "imgNoResults"
  int (*noResultsShown)();
  void (*setHideKeyboardEnabled)(int enabled);  // "btnHideKeyBoard1"
  int (*keyboardHidden)();
  void (*refreshResultList)(int showFirst);
  void (*requestRedraw)();
  void (*refreshHistoryArrows)();
  void (*closeHistoryPopups)();  // hides both drop-downs, updates their arrows

  // ---- the rest of the HMI ----
  void (*playClickPrompt)();
  const char16_t* (*loadString)(int32_t number);
  uint8_t (*inputMethod)();  // settings byte 5
  uint8_t (*sortOrder)();    // settings byte 6
  uint8_t* typingFlag;       // the HMI state's typing flag
  int (*saveHistory)();      // writes "QueryHistory.qvd"
  void (*startSearchTimer)(uint32_t ms, void (*run)());
  void (*killSearchTimer)();
  // Configuration values, read when they are used: the shell binds the
  // configuration after the services are joined.
  uint16_t (*searchDelayMs)();  // u16 at byte 468
  uint8_t (*quickMark)();       // byte 477
  uint8_t (*fourSOrdering)();   // byte 1271
  // Offers the run to the plug-in (hook 24); 0 ends the run, -1 when no hook.
  int (*pluginSearchHook)();
  void (*openPage)(const char* name);  // "D6", "M4"
  void (*showBusy)(int shown);
  void (*flushTouches)();

  // ---- the cursor ----
  uint16_t (*cursorBlinkMs)();  // configuration u16 at byte 222, 0 = no blinking
  void (*startCursorTimer)(uint32_t ms, void (*tick)());
  void (*killCursorTimer)();

  // ---- the POI module ----
  int (*vehiclePosition)(TmqMapPoint* out);
  int32_t (*searchDistrict)();
  int32_t (*keywordSearch)(const char16_t* text, const TmqMapPoint* at, int32_t district);  // kind 1
  int32_t (*plainSearch)(const char16_t* text, const TmqMapPoint* at);                      // kind 5
  int32_t (*resultCount)(int kind);
  void (*clearResults)();
  void (*setOrdering)(int32_t order);
  // District name search (kind 4) and area search (kind 3) in a district;
  // their result counts.
  int32_t (*districtSearch)(const char16_t* text, int32_t district);
  int32_t (*areaSearch)(const char16_t* text, int32_t district);
  // The thematic district search (kind 22); its result count.
  int32_t (*thematicDistrictSearch)(const char16_t* text, int32_t district);
  // The district picker's test of the chosen district for its whole entry.
  int (*hasWholeEntry)();
};

TmqInputServices& tmq_hmi_InputServices();

namespace hmi_input {
// A configuration value of the services; 0 when its service is null.
template <typename T>
T ConfigValue(T (*read)()) {
  return read != nullptr ? read() : T{0};
}
}  // namespace hmi_input
// All members null but the history save (the parameter files), the typing
// flag pointing at a byte of its own.
void tmq_hmi_ResetInputServices();
