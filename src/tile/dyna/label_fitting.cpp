// Text fitting and label boxes shared by the label builders: the label style of a
// class, the size band and font size code, the cut of long texts in perspective
// views, text measurement (by the host or the renderer's glyph widths), the
// padding of each frame kind and the boxes hung on an anchor point.
#include <algorithm>
#include <cstring>

#include "tile/dyna/dyna.h"
#include "tile/label/label_text.h"
#include "tile/render/window_view.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"

namespace {

// Turns a label class and a raw text into what a label record needs: a style, a size band, a font
// code, the text as shown with its measured size, and a box around an anchor. Builders first get
// the style, then the band and code, then call tmq_tile_FitLabelText, whose width and height feed
// the box functions. The functions keep no state of their own and read the renderer's settings and
// style tables. Most accept a null renderer and then use neutral defaults.
constexpr int kIconLeftCap = 0, kIconMiddle = 1, kIconRightCap = 2;  // the small plate's pieces
constexpr int kFramePadSmall = 2;                                    // frame kind 2
constexpr int kFramePadLarge = 4;                                    // frame kinds 4 and 5
constexpr int kCutLimitBelow = 20;                                   // length limits from here on cut nothing

bool Perspective(const TmqTileView* view) { return view != nullptr && view->Kind() == kViewKindPerspective; }

}  // namespace

// Gives -1 when the table can't answer: a unit above 255, a size outside the rows, no table, or a
// host that measures text itself. Callers then estimate.
int tmq_tile_GetGlyphWidth(const TmqTileRenderer* r, char16_t unit, int pixelSize) {
  if (r == nullptr || unit > 255) return -1;
  const TmqDynaTextSettings& s = r->dynaText.settings;
  if (s.glyphWidths == nullptr || s.measureText != nullptr) return -1;
  // Each row holds 256 widths for one pixel size. With a base size of 12, unit 65 at size 14 is
  // entry 2 * 256 + 65 = 577.
  const int row = pixelSize - s.glyphBaseSize;
  if (row < 0 || row >= kGlyphWidthSizes) return -1;
  return s.glyphWidths[row * 256 + unit];
}

// Sums table widths where they exist and estimates the rest. A null or empty text has width 0 but
// the full height, and the result is always 1.
int tmq_tile_MeasureLabelText(const TmqTileRenderer* r, const char16_t* text, int pixelSize, int /*sizeCode*/,
                              int32_t* outWidth, int32_t* outHeight) {
  int size = pixelSize;
  int narrow = pixelSize >> 1;
  const bool oldFormat = r != nullptr && (r->style == nullptr || !r->style->newFormat);
  if (r != nullptr && r->dynaText.settings.scaledFonts && oldFormat) {
    const float scaled = tmq_tile_ScaleToPixelsF(r, tmq_tile_PixelsToScale(r, pixelSize));
    // When the size grows by over half a pixel on its way through the scale and back, estimated
    // widths are enlarged: at 16 pixels the wide unit becomes 17 and the narrow one 11 instead of
    // 8. Table lookups and the height keep the requested size.
    if (scaled - static_cast<float>(pixelSize) > 0.5f) {
      ++size;
      narrow = size * 2 / 3;
    }
  }
  int32_t width = 0;
  for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
    if (*p > 255) {
      width += size;
      continue;
    }
    const int glyph = tmq_tile_GetGlyphWidth(r, *p, pixelSize);
    // Without a table width, ASCII units count as narrow and units 128 to 255 as full width.
    width += glyph >= 0 ? glyph : (*p <= 127 ? narrow : size);
  }
  if (outWidth != nullptr) *outWidth = width;
  if (outHeight != nullptr) *outHeight = pixelSize;
  return 1;
}

int tmq_tile_CopyMeasureLabelText(const TmqTileRenderer* r, const char16_t* text, int sizeCode, char16_t* buffer,
                                  int bufferBytes, int32_t* outWidth, int32_t* outHeight) {
  if (buffer != nullptr && bufferBytes > 0) std::memset(buffer, 0, static_cast<size_t>(bufferBytes));
  if (outWidth != nullptr) *outWidth = 0;
  if (outHeight != nullptr) *outHeight = 0;
  if (buffer == nullptr || bufferBytes < 2) return 0;
  if (text == nullptr) return 1;
  // Two bytes are reserved for the terminator and an odd byte is ignored: 42 or 43 bytes hold 20
  // units.
  const int units = (bufferBytes - 2) / 2;
  int n = 0;
  while (n < units && text[n] != 0) {
    buffer[n] = text[n];
    ++n;
  }
  buffer[n] = 0;
  // Measures the copy rather than the source, so the size belongs to the text that fit the buffer.
  return tmq_tile_MeasureLabelText(r, buffer, tmq_tile_GetFontSize(r != nullptr ? r->style : nullptr, sizeCode),
                                   sizeCode, outWidth, outHeight);
}

// The far edges are derived from the near ones, so odd sizes lose no pixel: width 31 at x 100 runs
// from 85 to 116. With the icon flag the box starts half an icon above the anchor and is as tall
// as icon and text together.
TmqDynaBox tmq_tile_LabelBoxAtAnchor(int32_t width, int32_t height, int32_t anchorX, int32_t anchorY,
                                     int32_t iconHeight, int iconFlag) {
  TmqDynaBox b;
  b.left = anchorX - (width >> 1);
  b.right = b.left + width;
  if (iconFlag != 0) {
    b.top = anchorY - (iconHeight >> 1);
    b.bottom = b.top + height + iconHeight;
  } else {
    b.top = anchorY - (height >> 1);
    b.bottom = b.top + height;
  }
  return b;
}

int tmq_tile_BandReduction(const TmqTileRenderer* r, int band) {
  if (r == nullptr) return 0;
  if (band == 1) return r->dynaText.settings.band1Reduction;
  if (band == 0) return r->dynaText.settings.band0Reduction;
  return 0;
}

// Works in pixels and maps back to the first code whose limit holds the result: 18 pixels less a
// reduction of 3 gives 15, thus code 3. Above 32 pixels the given code is returned unreduced.
int tmq_tile_BandFontSizeCode(const TmqTileRenderer* r, int sizeCode, int band) {
  const int pixels =
      tmq_tile_GetFontSize(r != nullptr ? r->style : nullptr, sizeCode) - tmq_tile_BandReduction(r, band);
  static constexpr struct {
    int upTo, code;
  } kCodes[] = {{12, 1}, {14, 2}, {16, 3}, {20, 5}, {24, 10}, {28, 20}, {32, 30}};
  for (const auto& c : kCodes)
    if (pixels <= c.upTo) return c.code;
  return sizeCode;
}

// Rounds to the nearest whole ratio, halves upward: 50 by 20 gives 60 / 20 = 3. A height of zero
// or less gives 0 instead of a division by zero.
int tmq_tile_FrameRatio(int32_t width, int32_t height) {
  if (height <= 0) return 0;
  return (width + height / 2) / height;
}

namespace {

TmqDynaBox StandingBox(const TmqShieldFrame& f, int32_t anchorX, int32_t anchorY) {
  TmqDynaBox b;
  b.left = anchorX - (f.width >> 1);
  b.top = anchorY - f.height;
  b.right = b.left + f.width;
  b.bottom = anchorY;
  return b;
}

}  // namespace

// Takes the box size from the matching template, not from the text. On -1 outBox is left
// unwritten, so callers keep a box of their own to fall back on.
int tmq_tile_FrameBoxAtAnchor(const TmqTileRenderer* r, int32_t anchorX, int32_t anchorY, int ratio, int band,
                              int secondSet, int32_t width, int32_t height, TmqDynaBox* outBox) {
  if (r == nullptr) return -1;
  const TmqShieldFrame* f = tmq_tile_FindShieldTemplate(r->style, static_cast<uint32_t>(band), secondSet != 0 ? 1u : 0u,
                                                        height, width, ratio);
  if (f == nullptr) return -1;
  if (outBox != nullptr) *outBox = StandingBox(*f, anchorX, anchorY);
  return 0;
}

int tmq_tile_FrameBoxAtAnchorAlt(const TmqTileRenderer* r, int32_t anchorX, int32_t anchorY, int ratio, int band,
                                 int32_t width, int32_t height, TmqDynaBox* outBox) {
  if (r == nullptr) return -1;
  const TmqShieldFrame* f = tmq_tile_FindShieldTemplateAlt(r->style, static_cast<uint32_t>(band), height, width, ratio);
  if (f == nullptr) return -1;
  if (outBox != nullptr) *outBox = StandingBox(*f, anchorX, anchorY);
  return 0;
}

void tmq_tile_MidPoint3(const int32_t a[3], const int32_t b[3], int32_t* outX, int32_t* outY, int32_t* outZ) {
  // The sum is formed in 64 bits because two int32 coordinates can overflow. The shift rounds
  // down, so -3 and 0 give -2.
  const auto mid = [](int32_t p, int32_t q) { return static_cast<int32_t>((static_cast<int64_t>(p) + q) >> 1); };
  if (outX != nullptr) *outX = mid(a[0], b[0]);
  if (outY != nullptr) *outY = mid(a[1], b[1]);
  if (outZ != nullptr) *outZ = mid(a[2], b[2]);
}

// A class without a rule gets style number 0, so a non-null result doesn't prove that the class
// has a rule.
const TmqTextStyle* tmq_tile_DynaLabelStyle(const TmqTileRenderer* r, const TmqTileView* view, int32_t cls,
                                            int buildingFlag, bool second) {
  if (r == nullptr || view == nullptr) return nullptr;
  const TmqLabelRule* rule =
      tmq_tile_FindLabelRule(r->style, view->ruleRow12, static_cast<uint32_t>(cls), view->scaleStep, buildingFlag);
  const int number = rule == nullptr ? 0 : (second ? rule->perspectiveTextStyle : rule->textStyle);
  return tmq_tile_GetTextStyle(r->style, number);
}

int tmq_tile_DynaSettingBand(const TmqTileRenderer* r) {
  const int setting = r != nullptr ? (r->dynaText.settings.bandSetting & 3) : 0;
  // Setting 1 means band 0 and 2 means band 1; 0, 3 and a null renderer give band 2, which
  // tmq_tile_BandReduction never shrinks.
  return setting == 1 ? 0 : setting == 2 ? 1 : 2;
}

void tmq_tile_FitLabelText(const TmqTileRenderer* r, const char16_t* text, bool perspective, int sizeCode,
                           int frameKind, int iconRecord, TmqDynaFittedText* out) {
  if (out == nullptr) return;
  *out = TmqDynaFittedText{};
  char16_t cut[kLabelTextBufferUnits] = {};
  if (text != nullptr) tmq_tile_CopyText(text, cut, kLabelTextBufferUnits - 1);
  const int limit = r != nullptr ? (r->dynaText.settings.lengthLimit & 0x3F) : kCutLimitBelow;
  if (perspective && limit < kCutLimitBelow && tmq_tile_TextLength(cut) > limit) {
    // One unit fewer than the limit is kept and two dots follow, so limit 10 turns 14 units into 9
    // plus dots, 11 in all. Limit 0 leaves just the dots.
    const int keep = std::max(limit - 1, 0);
    cut[keep] = u'.';
    cut[keep + 1] = u'.';
    cut[keep + 2] = 0;
  }
  const TmqDynaTextSettings* s = r != nullptr ? &r->dynaText.settings : nullptr;
  bool measured = false;
  if (s != nullptr && s->measureText != nullptr) {
    int32_t w = 0, h = 0;
    // The host reports success with 0; any other answer falls through to the renderer's own
    // measurement.
    if (s->measureText(s->host, cut, 0, sizeCode, tmq_tile_TextLength(cut), &w, &h) == 0) {
      std::memcpy(out->text, cut, sizeof(char16_t) * (kLabelTextBufferUnits - 1));
      out->width = w;
      out->height = h;
      measured = true;
    }
  }
  if (!measured)
    tmq_tile_CopyMeasureLabelText(r, cut, sizeCode, out->text, sizeof out->text, &out->width, &out->height);
  switch (frameKind) {
    case kFrameColouredPadded:
      out->width += kFramePadSmall;
      out->height += kFramePadSmall;
      break;
    case kFramePaddedA:
    case kFramePaddedB:
      out->width += kFramePadLarge;
      out->height += kFramePadLarge;
      break;
    case kFrameIcon:
      // The caps widen the label, while the middle piece only sets a minimum height. A missing
      // icon record leaves the text size as measured.
      if (const TmqIconRecord* icon = tmq_tile_GetIconRecord(r != nullptr ? r->style : nullptr, iconRecord)) {
        out->width += icon->groups[kIconLeftCap].a + icon->groups[kIconRightCap].a;
        out->height = std::max<int32_t>(out->height, icon->groups[kIconMiddle].b);
      }
      break;
    default:
      break;
  }
}

// The frame field has two meanings, told apart by frameKind: a colour for the coloured kinds, an
// icon record number for the icon kind, and 0 for the rest.
void tmq_tile_SetDynaStyleColours(const TmqTileRenderer* r, const TmqTextStyle* style, TmqDynaText* record) {
  if (record == nullptr || style == nullptr) return;
  const TmqStyleTables* t = r != nullptr ? r->style : nullptr;
  record->textColour = tmq_tile_GetColour(style->colour, t);
  record->frameKind = style->effect;
  if (style->effect == kFrameColoured || style->effect == kFrameColouredPadded)
    record->frame = tmq_tile_GetColour(style->effectValue, t);
  else if (style->effect == kFrameIcon)
    record->frame = static_cast<uint32_t>(style->effectValue);
  else
    record->frame = 0;
}

void tmq_tile_SetDynaText(TmqDynaText* record, const char16_t* text) {
  if (record == nullptr) return;
  // Clearing the whole array first leaves no tail of a longer earlier text behind a shorter one.
  std::memset(record->text, 0, sizeof record->text);
  if (text != nullptr) tmq_tile_CopyText(text, record->text, kDynaTextKept);
}

bool tmq_tile_DynaPerspective(const TmqTileView* view) { return Perspective(view); }
