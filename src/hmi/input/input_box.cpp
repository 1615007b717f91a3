// Metrics, alignment, touch and cursor blink of the input boxes.
#include "hmi/input/input_box.h"

#include <cstring>

#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"

using namespace hmi_input;
using namespace hmi_box;

namespace {

// Measures the text of an input box, turns a touch into a cursor position, picks the alignment
// that keeps the cursor in view and makes the cursor blink. The width functions are the common
// base, so hit test and fitting agree on where characters lie. A touch moves the cursor and
// restarts the blink timer, whose callback flips the cursor, asks for a redraw and starts the
// timer again until another page is on top.
TmqInputServices& svc() { return tmq_hmi_InputServices(); }

const char* top_name() {
  const char* n = svc().topPageName ? svc().topPageName() : nullptr;
  return n ? n : "";
}

}  // namespace

int32_t tmq_hmi_CharWidth(char16_t ch, int32_t fontSize) {
  return ch >= kCjkFirst && ch <= kCjkLast ? fontSize : fontSize / 2;
}

// Spacing stands before the first character and after each one: two half-width characters at size
// 24 with spacing 2 take 2 + 14 + 14 = 30.
int32_t tmq_hmi_TextWidth(const char16_t* text, int32_t fontSize, int32_t spacing, int32_t count) {
  int32_t w = spacing;
  for (int32_t i = 0; i < count && i < kTextUnits && text[i] != 0; ++i)
    w += tmq_hmi_CharWidth(text[i], fontSize) + spacing;
  return w;
}

// Finds the gap nearest to the offset by comparing it with character centres. With two characters
// 12 wide and spacing 2, offsets below 8 give 0, 8 to 21 give 1 and larger ones 2. Right-aligned
// text is walked from its end, with the offset counted leftwards.
int32_t tmq_hmi_TextHitIndex(const char16_t* text, int32_t fontSize, int32_t spacing, int32_t offset, uint16_t flags) {
  const int32_t length = tmq_hmi_TextLength(text);
  int32_t at = 0;
  if ((flags & kRightAligned) == 0) {
    for (int32_t i = 0; i < length; ++i) {
      const int32_t w = tmq_hmi_CharWidth(text[i], fontSize);
      if (at + spacing + w / 2 > offset) return i;
      at += spacing + w;
    }
    return length;
  }
  for (int32_t i = length - 1; i >= 0; --i) {
    const int32_t w = tmq_hmi_CharWidth(text[i], fontSize);
    if (at + spacing + w / 2 > offset) return i + 1;
    at += spacing + w;
  }
  return 0;
}

uint16_t tmq_hmi_FitInputText(const char16_t* text, int32_t cursor, uint16_t flags, const TmqInputBoxGeometry& box) {
  if (text[0] == 0) return static_cast<uint16_t>(flags & ~kRightAligned);
  const int32_t room = box.width - 2 * box.leftMargin;
  if (tmq_hmi_TextWidth(text, box.fontSize, kSpacing, kTextUnits) <= room)
    return static_cast<uint16_t>(flags & ~kRightAligned);
  if (tmq_hmi_TextWidth(text, box.fontSize, kSpacing, cursor) > room)
    return static_cast<uint16_t>(flags | kRightAligned);
  // The text is too long but the part before the cursor fits: the alignment stays, so the text
  // does not jump as the cursor moves back.
  return flags;
}

int tmq_hmi_MoveCursorToTouch(const TmqInputBoxGeometry& box, int32_t touchX) {
  TmqInputState& in = tmq_hmi_Input();
  const bool right = (in.boxFlags & kRightAligned) != 0;
  const int32_t offset = right ? box.x + box.width - touchX - box.leftMargin : touchX - box.leftMargin - box.x;
  // Must use the flags as they were when the text was drawn, so the alignment changes only
  // afterwards. A touch near an edge then switches to the side where more text may be hidden.
  const int32_t cursor = tmq_hmi_TextHitIndex(in.text, box.fontSize, kSpacing, offset, in.boxFlags);
  const int32_t length = tmq_hmi_TextLength(in.text);
  const int32_t edge = kEdgeCharacters * box.fontSize + kSpacing;
  if (touchX < box.x + box.leftMargin + edge && cursor > 0)
    in.boxFlags = static_cast<uint16_t>(in.boxFlags & ~kRightAligned);
  else if (touchX > box.x + box.width - box.leftMargin - edge && cursor < length)
    in.boxFlags = static_cast<uint16_t>(in.boxFlags | kRightAligned);
  if (cursor != in.cursor) in.noProvisional = 1;
  in.cursor = static_cast<int16_t>(cursor);
  // Shown at once, and the timer restarts, so the cursor does not vanish right after a touch.
  in.cursorShown = 1;
  tmq_hmi_StartCursorTimer();
  return 1;
}

int tmq_hmi_StartCursorTimer() {
  const uint16_t period = hmi_input::ConfigValue(svc().cursorBlinkMs);
  if (period == 0) return 0;
  TmqInputState& in = tmq_hmi_Input();
  std::memset(in.blinkPage, 0, sizeof in.blinkPage);
  // A name that fills the field is left without a terminator, which is why tmq_hmi_OnCursorTimer
  // compares with the same length limit.
  std::strncpy(in.blinkPage, top_name(), sizeof in.blinkPage);
  if (svc().killCursorTimer) svc().killCursorTimer();
  if (svc().startCursorTimer) svc().startCursorTimer(period, tmq_hmi_OnCursorTimer);
  return 1;
}

void tmq_hmi_StopCursorTimer() {
  if (svc().killCursorTimer) svc().killCursorTimer();
}

void tmq_hmi_OnCursorTimer() {
  TmqInputState& in = tmq_hmi_Input();
  if (std::strncmp(in.blinkPage, top_name(), sizeof in.blinkPage) != 0) {
    tmq_hmi_StopCursorTimer();
    return;
  }
  in.cursorShown = in.cursorShown ? 0 : 1;
  if (svc().requestRedraw) svc().requestRedraw();
  if (svc().startCursorTimer) svc().startCursorTimer(hmi_input::ConfigValue(svc().cursorBlinkMs), tmq_hmi_OnCursorTimer);  // one-shot
}
