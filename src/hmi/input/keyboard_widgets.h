// The widgets of the keyboards, selectors and candidate rows of the page on
// top, reached by resource id, and the outside character sources the
// candidate rows use. Every member may be null: a null query answers 0 and a
// null action is left out, so the keyboard operations stay independent of the
// widget toolkit.
#pragma once

#include <cstdint>

struct TmqKeyboardWidgets {
  // ---- widgets and layers by resource id ----
  int (*layerShown)(uint32_t id);  // 1 when the layer exists and is shown
  int (*layerExists)(uint32_t id);
  void (*showLayer)(uint32_t id, int shown);
  int (*widgetExists)(uint32_t id);
  void (*showWidget)(uint32_t id, int shown);
  void (*enable)(uint32_t id, int enabled);
  void (*setPicture)(uint32_t id, uint32_t picture);
  void (*check)(uint32_t id);  // selects a radio button
  // A candidate key's text and its text style (saved-object entry 8 for
  // recognition or stroke results, 9 for associations); "" clears it.
  void (*setKeyText)(uint32_t id, const char16_t* text, int style);
  int (*contains)(uint32_t id, int32_t x, int32_t y);  // the point lies in the widget
  void (*markDirty)(uint32_t id);
  void (*redraw)();  // the page manager's redraw of the top page

  // ---- the page and the shared widgets ----
  void (*rebindSelectors)();  // binds the selector ids to the current method's layer
  // Re-selects the current item of "lstSearchResults" with the default that
  // says whether the keyboard is hidden.
  void (*reselectResultList)(int keyboardHidden);
  uint8_t (*letterLayout)();   // settings byte 2174: 1 the second letter layer
  int32_t (*keywordLength)();  // characters in "edtSearchKeyWords"

  // ---- the handwriting pad ----
  int (*padState)();  // 1 while the pen writes
  void (*padPenUp)(int32_t x, int32_t y);

  // ---- character sources ----
  // The stroke table: the characters whose strokes begin with typed.
  const char16_t* (*strokeLookup)(const char* typed, int32_t* count);
  // The outside phrase library: associations of one character, at most 51
  // written into out (52 units); their number.
  int32_t (*phraseNextChars)(char16_t c, int32_t kind, char16_t* out, int32_t mode);
  int (*predictionEnabled)();  // configuration i16 at byte 1274 non-zero
  uint32_t (*topPageId)();     // the page on top's id ("S1" 21297)
};

TmqKeyboardWidgets& tmq_hmi_KeyboardWidgets();
// All members null but the stroke lookup (the built-in stroke table).
void tmq_hmi_ResetKeyboardWidgets();
// Fills the widget members from the widget toolkit's page on top, the
// configuration and the settings; the phrase library stays as it was. The
// shared key dispatcher gets the keyboard operations and, when it has none,
// the input core's keyword record.
void tmq_hmi_InstallKeyboardWidgets();
// Hands the shared key dispatcher's keyword record the recognised text: the
// typed text that recognition and the chosen candidates wrote, which the
// handwriting keyboard's OK key takes into the history keyword.
void tmq_hmi_ShareRecognisedText();
