// A paragraph's last character and a closing mark never begin a line of
// their own: after each line they are pulled up into it.
#include "hmi/texts/detail_lines.h"

#include <algorithm>
#include <vector>

#include "ui/text.h"

namespace {

// Room of one line while counting, so at most 63 characters. tmq_hmi_GetTextLine works with the
// caller's room instead; the line breaks agree as long as neither limit cuts a line.
constexpr int32_t kLineUnits = 64;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kClosingWide[] = {u'！', u'，', u'。', u'？', u'）', u'’', u'”', u'》', u'；'};
constexpr char16_t kClosingAscii[] = {u'!', u',', u'.', u'?', u')', u'\'', u'"', u'>', u';'};

bool is_wide_closing(char16_t c) { return std::find(std::begin(kClosingWide), std::end(kClosingWide), c) != std::end(kClosingWide); }

int32_t length(const char16_t* s) {
  int32_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Appends c to the line when the line has room for it and its terminator.
void append(char16_t* line, int32_t room, char16_t c) {
  const int32_t n = length(line);
  if (n + 1 < room) {
    line[n] = c;
    line[n + 1] = 0;
  }
}

// The pull-up rule: the rest's first character joins the line when it ends
// the text or its paragraph and is a narrow character or a closing mark.
const char16_t* pull_up(const char16_t* rest, char16_t* line, int32_t room, char16_t separator) {
  if (!rest || !rest[0]) return rest;
  const char16_t c = rest[0];
  const bool narrowOrClosing = c < 0x100 || (is_wide_closing(c) && tmq_hmi_IsClosingPunctuation(rest));
  // With "e" left over, the line takes it and the text is finished. With "ef" left over nothing
  // moves, because two characters can begin a line.
  if (!narrowOrClosing || (rest[1] != 0 && rest[1] != separator)) return rest;
  append(line, room, c);
  if (rest[1] == 0) return nullptr;
  // Steps over the character and the separator behind it, so the next line starts with the next
  // paragraph. This may point at the text's end, which then yields an empty line.
  return rest + 2;
}

int32_t chars_fitting(int32_t width, int32_t fontSize) { return width <= 0 ? 0 : tmq_ui_CharsFitting(width, fontSize); }

}  // namespace

// Gives the whole quotient plus one or two spare lines, as lines can break before they are full.
// With 20 units a line, 20 units give 2 lines, 25 give 3 and 45 give 4. 0 means that no character
// fits.
int32_t tmq_hmi_EstimateTextLines(int32_t width, int32_t fontSize, int32_t units) {
  const int32_t d = chars_fitting(width, fontSize);
  if (d <= 0) return 0;
  const int32_t q = units / d, r = units % d;
  return r != 0 || q >= 2 ? q + 2 : q + 1;
}

int32_t tmq_hmi_CountSeparators(const char16_t* text, char16_t separator) {
  if (!text) return 0;
  int32_t n = 0, i = 0;
  for (; text[i]; ++i)
    if (text[i] == separator) ++n;
  // A separator at the very end opens no further line: "a;b;" counts 1 for ';'.
  if (i > 0 && text[i - 1] == separator) --n;
  return n;
}

// Copies one line and returns where the next begins, or null when the text is used up. The
// separator stays in the buffer as the line's last character and uses up budget too.
const char16_t* tmq_hmi_TakeTextLine(const char16_t* text, char16_t* buffer, int32_t room, int32_t budget,
                                     char16_t separator) {
  if (!text || !buffer || room <= 0 || budget <= 0) return nullptr;
  int32_t n = 0;
  const char16_t* p = text;
  while (*p && budget > 0 && n + 1 < room) {
    const int32_t cost = *p < 0x100 ? 1 : 2;
    // A wide character is never split: with 1 unit left it waits for the next line. If the whole
    // budget is 1, the position does not advance, so callers must limit their loops by a line
    // count.
    if (cost > budget) break;
    budget -= cost;
    const char16_t c = *p++;
    buffer[n++] = c;
    if (c == separator) break;
  }
  buffer[n] = 0;
  return *p ? p : nullptr;
}

int tmq_hmi_IsClosingPunctuation(const char16_t* position) {
  // A mark counts only as the last character of the text or directly before a line feed.
  if (!position || !position[0] || (position[1] != 0 && position[1] != kLineFeed)) return 0;
  const char16_t c = position[0];
  const bool ascii = std::find(std::begin(kClosingAscii), std::end(kClosingAscii), c) != std::end(kClosingAscii);
  return ascii || is_wide_closing(c) ? 1 : 0;
}

int16_t tmq_hmi_LinesPerArea(int32_t height, int32_t fontSize) {
  if (height <= 0) return 0;
  // Each line takes fontSize + 10: height 92 with size 20 gives 100 / 30, so 3 lines. The height
  // plus 8 has to fit 16 bits, and the font size must be above -10.
  return static_cast<int16_t>(static_cast<int16_t>(height + 8) / static_cast<int16_t>(fontSize + 10));
}

int32_t tmq_hmi_CountTextLines(int32_t width, int32_t fontSize, const char16_t* text, char16_t separator) {
  if (!text) return 0;
  const int32_t s = tmq_hmi_CountSeparators(text, separator);
  const int32_t units = tmq_ui_TextDisplayWidth(text);
  const int32_t budget = chars_fitting(width, fontSize);
  const int32_t estimate = tmq_hmi_EstimateTextLines(width, fontSize, units - s);
  // The estimate only limits the loop; the lines are counted by really breaking the text. If no
  // character fits, the total is 0 and so is the result.
  const int32_t total = estimate > 0 ? s + estimate : 0;
  int32_t lines = 0;
  const char16_t* rest = text;
  for (int32_t i = 0; i < total && rest; ++i) {
    char16_t line[kLineUnits] = {};
    rest = pull_up(tmq_hmi_TakeTextLine(rest, line, kLineUnits, budget, separator), line, kLineUnits, separator);
    // Empty lines, such as the one after a pull-up that reached the text's end, are not counted.
    if (line[0]) ++lines;
  }
  return lines;
}

// Breaks the text again from its start for each request, since line k depends on the pull-ups
// before it. The same width, size and separator as for counting must be passed.
char16_t* tmq_hmi_GetTextLine(int32_t width, int32_t fontSize, int32_t k, const char16_t* text, int32_t textUnits,
                              char16_t* buffer, int32_t room, char16_t separator) {
  if (!text || !buffer || room <= 0) return nullptr;
  const int32_t estimate = tmq_hmi_EstimateTextLines(width, fontSize, textUnits);
  const int32_t total = estimate + tmq_hmi_CountSeparators(text, separator);
  if (estimate <= 0 || k < 0 || k > total) return nullptr;
  const int32_t budget = chars_fitting(width, fontSize);
  const char16_t* rest = text;
  for (int32_t i = 0; i <= k && i < total; ++i) {
    // Clearing on each pass makes a line past the text's end come back as an empty string and not
    // as the line before it.
    std::fill(buffer, buffer + room, u'\0');
    if (!rest) break;
    rest = pull_up(tmq_hmi_TakeTextLine(rest, buffer, room, budget, separator), buffer, room, separator);
  }
  return buffer;
}
