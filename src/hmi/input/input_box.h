// The typed text in its input box: character metrics, the right alignment
// when the text overflows, the cursor placed by a touch and the cursor's
// blink timer.
#pragma once

#include <cstdint>

namespace hmi_box {
inline constexpr int32_t kSpacing = 3;  // pixels between characters
inline constexpr char16_t kCjkFirst = 19968, kCjkLast = 40869;
inline constexpr int32_t kEdgeCharacters = 4;  // a touch this many ideographs from an edge scrolls
inline constexpr int kBlinkPageName = 10;      // bytes of the page name the blink timer keeps
}  // namespace hmi_box

// The box as the touch and the layout see it.
struct TmqInputBoxGeometry {
  int32_t x, y, width, height;
  int32_t leftMargin;
  int32_t fontSize;  // the box font's height in pixels
};

// An ideograph is fontSize wide, any other character fontSize / 2.
int32_t tmq_hmi_CharWidth(char16_t ch, int32_t fontSize);
// Width of the first min(count, length) characters: spacing, then each
// character with the spacing after it.
int32_t tmq_hmi_TextWidth(const char16_t* text, int32_t fontSize, int32_t spacing, int32_t count);
// Cursor index of a touch at offset (from the left, or from the right edge
// for right-aligned text, box flag 4).
int32_t tmq_hmi_TextHitIndex(const char16_t* text, int32_t fontSize, int32_t spacing, int32_t offset, uint16_t flags);
// The box flags for drawing the text: right alignment cleared while the
// whole text fits, set when the text up to the cursor does not.
uint16_t tmq_hmi_FitInputText(const char16_t* text, int32_t cursor, uint16_t flags, const TmqInputBoxGeometry& box);
// A touch press at x inside the box: moves the typed text's cursor, scrolls
// near the edges, shows the cursor and restarts its timer. 1 when handled.
int tmq_hmi_MoveCursorToTouch(const TmqInputBoxGeometry& box, int32_t touchX);

// The cursor blink timer (period: configuration u16 at byte 222; 0 none).
int tmq_hmi_StartCursorTimer();
void tmq_hmi_StopCursorTimer();
void tmq_hmi_OnCursorTimer();
