// The input core of the search pages: the typed text with its cursor that
// both input boxes show, its edit operations, the maximum length and the
// input hint. The core reaches the page through the input services record
// (input_services.h) so that the edits stay independent of the widgets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hmi_input {

inline constexpr int kTextUnits = 22;  // 21 characters and a terminator
inline constexpr int kMaxChars = kTextUnits - 1;
inline constexpr uint8_t kLongestSetLength = 20;  // longer and 0 mean kMaxChars
inline constexpr int kReadBoxUnits = 20;
inline constexpr int kCandidateUnits = 52;  // 51 candidates and a terminator
inline constexpr int kMaxCandidates = kCandidateUnits - 1;
inline constexpr int kMaxStrokes = 5;
inline constexpr int kPadPairs = 512;

// Kinds of an edit (the high half of the edit word).
enum EditKind : uint16_t { kEditChar = 0, kEditBackspace = 1, kEditClear = 2 };
inline constexpr uint32_t Edit(EditKind kind, char16_t ch = 0) { return uint32_t{kind} << 16 | ch; }

// The two input boxes: the keyboards' box and the handwriting box.
enum Box : int { kKeyboardBox = 0, kHandwritingBox = 1 };

// Input methods (settings byte 5).
enum InputMethod : uint8_t { kPinyin = 0, kDigits = 1, kStrokes = 2, kHandwriting = 3 };

// History list kinds.
enum HistoryKind : uint8_t { kHistoryLetters = 0, kHistoryNames = 1, kHistoryNone = 255 };

// A history provider replaces the built-in lists (the district picker sets one).
struct HistoryProvider {
  void (*add)();              // called with an empty record when a keyword is recorded
  void (*pick)(int32_t row);  // takes row into the boxes itself
};

// Box alignment flags of the keyboard box.
enum BoxFlags : uint16_t { kCentreH = 1, kCentreV = 2, kRightAligned = 4, kBottomAligned = 8 };

}  // namespace hmi_input

// The input and search state shared by the search pages. The map input of the
// core has a record of the same name, so this one lives in the input core's
// namespace.
namespace hmi_input {
struct TmqInputState {
  uint8_t maxLength;
  uint8_t searchKind;
  uint8_t wholeDistrict;
  uint8_t textPresent;
  uint8_t districtResearch;
  uint8_t dropDownOpen;
  int32_t districtCode;
  int32_t cityCode;
  char16_t text[kTextUnits];
  char16_t parentKeyword[kTextUnits];
  char16_t searchedText[kTextUnits];
  char16_t historyKeyword[kTextUnits];
  int16_t addressBookGroup;
  uint16_t lastEditKind;
  uint8_t pageMarker;
  int16_t cursor;
  uint16_t boxFlags;
  char scheduledPage[4];
  char historyOwner[36];
  uint8_t s01SharesS0;
  int32_t selectedHistoryName;  // first four bytes of the selected owner name, -1 none
  uint8_t historyKind;
  uint8_t extraRow;
  uint8_t specialRow;  // the district picker's own row, 255 none
  int32_t specialValue;
  uint8_t* historyTable;    // the keyword history table
  uint8_t* currentHistory;  // five keywords of the selected list, or null
  HistoryProvider historyProvider;
  uint8_t cursorShown;
  uint16_t noProvisional;  // 1: the next candidate types without deleting
  char blinkPage[10];      // the page the cursor blinks on

  // The candidate row of the handwriting keyboard.
  char16_t candidates[kCandidateUnits];
  int32_t candidateCount;
  int16_t candidatePage;  // index of the candidate on the first key
  uint8_t recognised;     // 1: recognition results, 0: associations

  // The stroke keyboard.
  char strokes[kMaxStrokes + 1];  // letters 'h'..'l', zero-terminated
  int32_t strokeCount;
  int16_t strokePage;
  int32_t strokeCandidateCount;
  const char16_t* strokeCandidates;  // the stroke table's list or strokeAssociations
  char16_t strokeAssociations[kCandidateUnits];
  uint8_t strokeAssociated;  // 1 while the row shows associations

  // The handwriting pad (handwriting_pad.h): pen points (x, y >= 0), stroke
  // ends (-1, -1) and the input end (-2, -2).
  int16_t padCount;
  uint8_t padState;   // 1 writing, 2 waiting for recognition, 3 idle
  void* hwrContext;   // the recogniser's context, kept across resets
  int32_t padDrawn;   // first point not yet drawn
  int16_t padPoints[kPadPairs][2];
  int32_t padMoves;   // pen moves counted for the sampling step
  int32_t padMargin;
  int16_t padStrokePoints;
  int16_t padRect[4];  // x, y, width, height
  int16_t padTimerRunning;
  char padTimerPage[4];  // the page tag on top when the recognition timer started

  // The map page's view of the search: a set split-suppress byte keeps the
  // guidance split layouts off; the selected address-book entry (-1 none)
  // shows its details where the map draws its place.
  uint8_t splitSuppress;
  int32_t selectedEntry;
};
}  // namespace hmi_input

// The process's input state; zeroed with the address-book group -1 and no
// history selection by tmq_hmi_ResetInputState.
hmi_input::TmqInputState& tmq_hmi_Input();
void tmq_hmi_ResetInputState();

// The page tag: the first four bytes of a page name, zero-padded.
void tmq_hmi_PageTag(const char* name, char out[4]);

// Length of a zero-terminated UTF-16 text within `limit` units.
int32_t tmq_hmi_TextLength(const char16_t* text, int32_t limit = hmi_input::kTextUnits);

void tmq_hmi_SetInputText(uint32_t edit);
void tmq_hmi_ClearInputText();
void tmq_hmi_SetInputMaxLength(uint8_t length);
int tmq_hmi_IsInputFull();
void tmq_hmi_ReadInputBox();
// Inserts ch before index when the text is shorter than limit - 1.
void tmq_hmi_InsertChar(char16_t* text, int16_t limit, char16_t ch, int16_t index);
// Deletes the character before min(index, length).
void tmq_hmi_DeleteChar(char16_t* text, int16_t index);
void tmq_hmi_RedrawInputBoxes();
int tmq_hmi_IsNameInput();
// The hint of the page on top: "请输入" and the field name of the page, text
// 70 on other pages, text 71 while the drop-down is open.
const char16_t* tmq_hmi_GetInputHint(bool dropDownOpen, bool nameMode);
