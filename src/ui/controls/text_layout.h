// The toolkit's text layout: UTF-16 texts measured through the drawing facade
// with the page manager's character spacing, fitted into a width by cutting
// or by an ellipsis, broken into lines, aligned in a box, drawn scrolled for
// marquees and drawn with a search keyword's characters in a second colour.
//
// Boxes are left, top, right, bottom (inclusive). Alignment flags: bit 0
// centre, bit 1 centre vertically, bit 2 right, bit 3 bottom; other bits go to
// the facade unchanged. Fitting modes: 1 ellipsis in front (keep the end), 3
// ellipsis at the end (keep the start), others cut the end. The font id is the
// facade's text size; the style word is handed to it unchanged.
#pragma once

#include <cstdint>

inline constexpr int32_t kTmqLayoutChars = 128;  // work buffers of fitted and line texts
inline constexpr int32_t kTmqMatchPositions = 64;

int32_t tmq_ui_MeasureText(int32_t* width, int32_t* height, const char16_t* text, int32_t font);
int32_t tmq_ui_TextWidth(const char16_t* text, int32_t font);
int32_t tmq_ui_MultiLineTextWidth(const char16_t* text, int32_t font);
void tmq_ui_AlignText(int32_t* x, int32_t* y, uint32_t flags, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t textWidth, int32_t textHeight);
// The fitting routines write a terminated text into out (room for count + 1
// characters) and the number of characters they took into count.
void tmq_ui_FitText(char16_t* out, int32_t* count, int32_t width, const char16_t* text, int32_t font, int32_t mode);
void tmq_ui_FitTextHead(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count);
void tmq_ui_FitTextTail(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count);
void tmq_ui_EllipsizeFront(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count);
void tmq_ui_EllipsizeBack(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count);
// One line of the text into out; the position where the next line starts.
const char16_t* tmq_ui_TakeLine(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count);
int32_t tmq_ui_CountLines(const char16_t* text, int32_t font, int32_t boxWidth, int32_t boxHeight);

void tmq_ui_DrawTextLine(uint32_t flags, int32_t left, int32_t top, int32_t right, int32_t bottom, const char16_t* text,
                         uint32_t colour, uint32_t style, int32_t font, int32_t window);
int32_t tmq_ui_DrawTextFitted(uint32_t flags, int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              const char16_t* text, uint32_t colour, uint32_t style, int32_t font, int32_t window);
int32_t tmq_ui_DrawTextBox(uint32_t flags, int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           const char16_t* text, uint32_t colour, uint32_t style, int32_t font, int32_t window);
void tmq_ui_DrawTextScrolled(uint32_t flags, int32_t offset, int32_t textWidth, int32_t left, int32_t top,
                             int32_t right, int32_t bottom, const char16_t* text, uint32_t colour, uint32_t style,
                             int32_t font, int32_t window);
int32_t tmq_ui_DrawTextClipped(uint32_t flags, int32_t offset, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               const char16_t* text, uint32_t colour, uint32_t style, int32_t font, int32_t window);
int32_t tmq_ui_DrawTextHighlighted(uint32_t flags, int32_t mode, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom, const char16_t* source, const char16_t* text,
                                   const char16_t* keyword, uint32_t highlightColour, uint32_t colour, uint32_t style,
                                   int32_t font, int32_t window, int32_t maskRepeat);
int32_t tmq_ui_FindSubstring(const char16_t* text, const char16_t* part, int32_t* position);
void tmq_ui_MaskRepeat(const char16_t* part, char16_t* text);
