// Text layout of the widgets that show text: measuring with the character
// spacing, fitting, line breaking, boxes, scrolled and highlighted lines.
#include "ui/controls/text_layout.h"

#include <algorithm>
#include <cstring>

#include "ui/draw/text_draw.h"
#include "ui/model/ui_services.h"
#include "util/maptext.h"
#include "util/pinyin.h"

namespace {

constexpr uint32_t kCentre = 1u << 0, kVCentre = 1u << 1, kRight = 1u << 2, kBottom = 1u << 3;
constexpr char16_t kEllipsis[] = u"..";  // ".." as converted from GBK
constexpr int32_t kEllipsisReserve = 3;

int32_t Length(const char16_t* t) {
  int32_t n = 0;
  if (t != nullptr)
    while (t[n] != 0) ++n;
  return n;
}

// One character's width plus the spacing.
int32_t CharWidth(char16_t c, int32_t font) {
  const char16_t one[2] = {c, 0};
  TmqRect16 a{0, 0, 0, 0};
  if (tmq_ui_MeasureText(one, font, &a) != 0) return 0;
  return a.right - a.left + 1 + tmq_ui_GetCharSpacing();
}

TmqRect16 Area(int32_t l, int32_t t, int32_t r, int32_t b) {
  return TmqRect16{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

bool HasBreak(const char16_t* t) {
  for (; *t != 0; ++t)
    if (*t == u'\n') return true;
  return false;
}

void Copy(char16_t* out, const char16_t* from, int32_t n) {
  std::memcpy(out, from, sizeof(char16_t) * n);
  out[n] = 0;
}

}  // namespace

int32_t tmq_ui_MeasureText(int32_t* width, int32_t* height, const char16_t* text, int32_t font) {
  if (text == nullptr || text[0] == 0 || width == nullptr || height == nullptr) return -1;
  TmqRect16 a{0, 0, 0, 0};
  if (tmq_ui_MeasureTextSpaced(text, font, tmq_ui_GetCharSpacing(), &a) != 0) return -1;
  *width = a.right - a.left + 1;
  *height = a.bottom - a.top + 1;
  return 0;
}

int32_t tmq_ui_TextWidth(const char16_t* text, int32_t font) {
  int32_t w = 0, h = 0;
  return tmq_ui_MeasureText(&w, &h, text, font) == 0 ? w : 0;
}

int32_t tmq_ui_MultiLineTextWidth(const char16_t* text, int32_t font) {
  if (text == nullptr) return 0;
  if (!HasBreak(text)) return tmq_ui_TextWidth(text, font);
  int32_t widest = 0;
  char16_t line[kTmqLayoutChars];
  const char16_t* p = text;
  while (*p != 0) {
    int32_t n = 0;
    while (p[n] != 0 && p[n] != u'\n') ++n;
    int32_t k = 0;
    for (int32_t i = 0; i < n && k < kTmqLayoutChars - 1; ++i)
      if (p[i] != u'\r') line[k++] = p[i];
    line[k] = 0;
    widest = std::max(widest, tmq_ui_TextWidth(line, font));
    p += n;
    if (*p == u'\n') ++p;
  }
  return widest;
}

void tmq_ui_AlignText(int32_t* x, int32_t* y, uint32_t flags, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t textWidth, int32_t textHeight) {
  if (x != nullptr) {
    *x = left;
    if ((flags & kRight) != 0)
      *x = right - textWidth;
    else if ((flags & kCentre) != 0)
      *x = left + ((right - left + 1 - textWidth) >> 1);
  }
  if (y != nullptr) {
    *y = top;
    if ((flags & kBottom) != 0)
      *y = bottom - textHeight;
    else if ((flags & kVCentre) != 0)
      *y = top + ((bottom - top + 1 - textHeight) >> 1);
  }
}

void tmq_ui_FitTextHead(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count) {
  if (out == nullptr || count == nullptr) return;
  const int32_t n = Length(text), limit = std::max(0, *count);
  int32_t taken = 0, sum = 0;
  while (taken < n && taken < limit) {
    const int32_t w = CharWidth(text[taken], font);
    if (sum + w > width) break;
    sum += w;
    ++taken;
  }
  Copy(out, text, taken);
  *count = taken;
}

void tmq_ui_FitTextTail(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count) {
  if (out == nullptr || count == nullptr) return;
  const int32_t n = Length(text), limit = std::max(0, *count);
  int32_t taken = 0, sum = 0;
  while (taken < n && taken < limit) {
    const int32_t w = CharWidth(text[n - 1 - taken], font);
    if (sum + w > width) break;
    sum += w;
    ++taken;
  }
  Copy(out, text + n - taken, taken);
  *count = taken;
}

void tmq_ui_EllipsizeFront(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count) {
  if (out == nullptr || count == nullptr) return;
  int32_t taken = std::max(0, *count - kEllipsisReserve);
  Copy(out, kEllipsis, 2);
  tmq_ui_FitTextTail(text, font, width - tmq_ui_TextWidth(kEllipsis, font), out + 2, &taken);
  *count = taken + kEllipsisReserve;
}

void tmq_ui_EllipsizeBack(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count) {
  if (out == nullptr || count == nullptr) return;
  int32_t taken = std::max(0, *count - kEllipsisReserve);
  tmq_ui_FitTextHead(text, font, width - tmq_ui_TextWidth(kEllipsis, font), out, &taken);
  Copy(out + taken, kEllipsis, 2);
  *count = taken + kEllipsisReserve;
}

void tmq_ui_FitText(char16_t* out, int32_t* count, int32_t width, const char16_t* text, int32_t font, int32_t mode) {
  if (mode == 1)
    tmq_ui_EllipsizeFront(text, font, width, out, count);
  else if (mode == 3)
    tmq_ui_EllipsizeBack(text, font, width, out, count);
  else
    tmq_ui_FitTextHead(text, font, width, out, count);
}

const char16_t* tmq_ui_TakeLine(const char16_t* text, int32_t font, int32_t width, char16_t* out, int32_t* count) {
  if (text == nullptr || out == nullptr || count == nullptr) return text;
  const bool byWidth = !HasBreak(text);
  const int32_t limit = std::max(0, *count);
  int32_t k = 0, sum = 0;
  const char16_t* p = text;
  while (*p != 0 && k < limit) {
    if (*p == u'\n') {
      ++p;
      break;
    }
    if (*p == u'\r') {
      ++p;
      continue;
    }
    if (byWidth) {
      const int32_t w = CharWidth(*p, font);
      // A character wider than the box still makes a line of its own, so that
      // every line moves the text on.
      if (sum + w > width && k > 0) break;
      sum += w;
    }
    out[k++] = *p++;
  }
  out[k] = 0;
  *count = k;
  return p;
}

int32_t tmq_ui_CountLines(const char16_t* text, int32_t font, int32_t boxWidth, int32_t boxHeight) {
  int32_t w = 0, h = 0;
  if (tmq_ui_MeasureText(&w, &h, text, font) != 0) return 1;
  const int32_t lineHeight = h + 1;
  if (w <= boxWidth || boxHeight <= lineHeight) return 1;
  int32_t breaks = 0;
  for (const char16_t* p = text; *p != 0; ++p)
    if (*p == u'\n') ++breaks;
  if (breaks > 0) {
    int32_t most = 0;
    while ((most + 1) * lineHeight < boxHeight) ++most;
    return std::max(1, std::min(breaks + 1, most));
  }
  int32_t k = 1, rest = w;
  while ((k + 1) * lineHeight < boxHeight && rest > boxWidth) {
    rest -= boxWidth;
    ++k;
  }
  return k;
}

void tmq_ui_DrawTextLine(uint32_t flags, int32_t left, int32_t top, int32_t right, int32_t bottom, const char16_t* text,
                         uint32_t colour, uint32_t style, int32_t font, int32_t window) {
  const TmqRect16 box = Area(left, top, right, bottom);
  const int32_t spacing = tmq_ui_GetCharSpacing();
  if (spacing == 0)
    tmq_ui_DrawTextWide(window, text, &box, colour, style, font, flags);
  else
    tmq_ui_DrawTextSpaced(window, text, &box, colour, style, font, spacing, flags);
}

int32_t tmq_ui_DrawTextFitted(uint32_t flags, int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              const char16_t* text, uint32_t colour, uint32_t style, int32_t font, int32_t window) {
  if (right < left || text == nullptr || text[0] == 0) return -1;
  int32_t w = 0, h = 0;
  if (tmq_ui_MeasureText(&w, &h, text, font) != 0) return -1;
  const int32_t boxWidth = right - left + 1;
  if (w <= boxWidth) {
    tmq_ui_DrawTextLine(flags, left, top, right, bottom, text, colour, style, font, window);
    return 0;
  }
  char16_t fitted[kTmqLayoutChars];
  int32_t count = kTmqLayoutChars - 1;
  tmq_ui_FitText(fitted, &count, boxWidth, text, font, mode);
  if (fitted[0] != 0) tmq_ui_DrawTextLine(flags, left, top, right, bottom, fitted, colour, style, font, window);
  return 0;
}

int32_t tmq_ui_DrawTextBox(uint32_t flags, int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           const char16_t* text, uint32_t colour, uint32_t style, int32_t font, int32_t window) {
  if (right < left || text == nullptr || text[0] == 0) return -1;
  int32_t w = 0, h = 0;
  if (tmq_ui_MeasureText(&w, &h, text, font) != 0) return -1;
  const int32_t boxWidth = right - left + 1, boxHeight = bottom - top + 1;
  if (w <= boxWidth) {
    tmq_ui_DrawTextLine(flags, left, top, right, bottom, text, colour, style, font, window);
    return 0;
  }
  const int32_t lines = tmq_ui_CountLines(text, font, boxWidth, boxHeight);
  const int32_t lineHeight = h + 1;
  int32_t lineTop = top;
  if ((flags & kVCentre) != 0 && lines > 1 && lines * lineHeight <= boxHeight)
    lineTop += (boxHeight - lines * lineHeight) / 2;
  const char16_t* rest = text;
  char16_t line[kTmqLayoutChars];
  for (int32_t i = 1; rest != nullptr && *rest != 0 && lineTop + h <= bottom; ++i, lineTop += lineHeight) {
    if (i >= lines && tmq_ui_TextWidth(rest, font) <= boxWidth) {
      tmq_ui_DrawTextFitted(flags, mode, left, lineTop, right, lineTop + h, rest, colour, style, font, window);
      break;
    }
    int32_t count = kTmqLayoutChars - 1;
    rest = tmq_ui_TakeLine(rest, font, boxWidth, line, &count);
    if (line[0] != 0)
      tmq_ui_DrawTextFitted(flags, mode, left, lineTop, right, lineTop + h, line, colour, style, font, window);
  }
  return 0;
}

void tmq_ui_DrawTextScrolled(uint32_t flags, int32_t offset, int32_t textWidth, int32_t left, int32_t top,
                             int32_t right, int32_t bottom, const char16_t* text, uint32_t colour, uint32_t style,
                             int32_t font, int32_t window) {
  const TmqRect16 laid = Area(left - offset, top, left - offset + textWidth - 1, bottom);
  const TmqRect16 box = Area(left, top, right, bottom);
  const int32_t spacing = tmq_ui_GetCharSpacing();
  if (spacing == 0)
    tmq_ui_DrawTextClipped(window, text, &laid, &box, colour, style, font, flags);
  else
    tmq_ui_DrawTextSpacedClipped(window, text, &laid, &box, colour, style, font, spacing, flags);
}

int32_t tmq_ui_DrawTextClipped(uint32_t flags, int32_t offset, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               const char16_t* text, uint32_t colour, uint32_t style, int32_t font, int32_t window) {
  if (right < left || text == nullptr || text[0] == 0) return -1;
  int32_t w = 0, h = 0;
  if (tmq_ui_MeasureText(&w, &h, text, font) != 0) return -1;
  if (w > right - left + 1)
    tmq_ui_DrawTextScrolled(flags, offset, w, left, top, right, bottom, text, colour, style, font, window);
  else
    tmq_ui_DrawTextLine(flags, left, top, right, bottom, text, colour, style, font, window);
  return 0;
}

int32_t tmq_ui_FindSubstring(const char16_t* text, const char16_t* part, int32_t* position) {
  const int32_t n = Length(text), m = Length(part);
  if (n == 0 || m == 0 || m > n) return 0;
  for (int32_t i = 0; i + m <= n; ++i)
    if (std::memcmp(text + i, part, sizeof(char16_t) * m) == 0) {
      if (position != nullptr) *position = i;
      return 1;
    }
  return 0;
}

void tmq_ui_MaskRepeat(const char16_t* part, char16_t* text) {
  int32_t first = 0, again = 0;
  if (tmq_ui_FindSubstring(text, part, &first) == 0) return;
  if (tmq_ui_FindSubstring(text + first + 1, part, &again) == 0) return;
  text[first] = u'*';
}

int32_t tmq_ui_DrawTextHighlighted(uint32_t flags, int32_t mode, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom, const char16_t* source, const char16_t* text,
                                   const char16_t* keyword, uint32_t highlightColour, uint32_t colour, uint32_t style,
                                   int32_t font, int32_t window, int32_t maskRepeat) {
  if (right < left || text == nullptr || text[0] == 0) return -1;
  auto plain = [&] {
    return tmq_ui_DrawTextFitted(flags, mode, left, top, right, bottom, text, colour, style, font, window);
  };
  if (keyword == nullptr || keyword[0] == 0 || highlightColour == colour) return plain();
  // The string matched: the source when it contains the shown text.
  char16_t match[kTmqLayoutChars];
  int32_t offset = 0;
  const char16_t* from = text;
  if (source != nullptr && tmq_ui_FindSubstring(source, text, &offset) != 0)
    from = source;
  else
    offset = 0;
  Copy(match, from, std::min(Length(from), kTmqLayoutChars - 1));
  if (maskRepeat != 0) tmq_ui_MaskRepeat(keyword, match);
  int32_t positions[kTmqMatchPositions];
  int32_t found = kTmqMatchPositions;
  if (tmq_util_FindMatchRanges(match, keyword, 0, positions, &found) != 0 || found <= 0) {
    char16_t mappedMatch[kTmqLayoutChars], mappedKey[kTmqLayoutChars];
    Copy(mappedMatch, match, Length(match));
    Copy(mappedKey, keyword, std::min(Length(keyword), kTmqLayoutChars - 1));
    tmq_util_MapWideChars2(mappedMatch);
    tmq_util_MapWideChars2(mappedKey);
    found = kTmqMatchPositions;
    if (tmq_util_FindMatchRanges(mappedMatch, mappedKey, 0, positions, &found) != 0 || found <= 0) return plain();
  }
  int32_t w = 0, h = 0;
  if (tmq_ui_MeasureText(&w, &h, text, font) != 0) return -1;
  char16_t shown[kTmqLayoutChars];
  if (w > right - left + 1) {
    int32_t count = kTmqLayoutChars - 1;
    tmq_ui_FitText(shown, &count, right - left + 1, text, font, mode);
    if (tmq_ui_MeasureText(&w, &h, shown, font) != 0) return -1;
  } else {
    Copy(shown, text, std::min(Length(text), kTmqLayoutChars - 1));
  }
  int32_t x = left, y = top;
  tmq_ui_AlignText(&x, &y, flags, left, top, right, bottom, w, h);
  const int32_t textLength = Length(text);
  auto lit = [&](int32_t i) {
    if (i >= textLength || shown[i] != text[i] || shown[i] == u';') return false;
    return std::find(positions, positions + found, i + offset) != positions + found;
  };
  const int32_t n = Length(shown);
  char16_t run[kTmqLayoutChars];
  for (int32_t i = 0; i < n;) {
    const bool on = lit(i);
    int32_t k = 0, runWidth = 0;
    while (i < n && lit(i) == on) {
      runWidth += CharWidth(shown[i], font);
      run[k++] = shown[i++];
    }
    run[k] = 0;
    tmq_ui_DrawTextLine(flags & ~kCentre, x, top, x + runWidth - 1, bottom, run, on ? highlightColour : colour, style,
                        font, window);
    x += runWidth;
  }
  return 0;
}
