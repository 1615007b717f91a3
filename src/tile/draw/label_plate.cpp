// The background plate of a point label: a label style of frame kind 3 names an
// icon record holding two three-piece plates (left cap, middle, right cap), a
// small one and a large one. The plate is drawn around a text box through the
// host's map-symbol drawing: the caps at their own width, the middle piece
// stretched across the text.
#include "tile/draw/label_pass.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"

namespace {

// Groups of an icon record used as plates; each group holds a piece's width (a),
// height (b) and image id (c).
constexpr int kSmallPlate = 0, kLargePlate = 3;
constexpr int kLeftCap = 0, kMiddle = 1, kRightCap = 2;
constexpr uint32_t kPieceRequest = 0x240;  // symbol kind 9: a picture drawn across a box

}  // namespace

int tmq_tile_DrawLabelPlate(TmqTileRenderer* r, const TmqTextStyle* style, int32_t x, int32_t y, int32_t textWidth,
                            int32_t height, int window) {
  if (r == nullptr || style == nullptr || style->effect != kTextEffectValue || r->hooks.drawMapSymbol == nullptr)
    return 0;
  const TmqIconRecord* icon = tmq_tile_GetIconRecord(r->style, style->effectValue);
  if (icon == nullptr) return 0;
  const bool large = height > icon->groups[kSmallPlate + kLeftCap].b && icon->groups[kLargePlate + kLeftCap].b > 0;
  const TmqIconRecord::Group* plate = &icon->groups[large ? kLargePlate : kSmallPlate];
  const int32_t capWidth = plate[kLeftCap].a;
  x -= capWidth;
  y += (height - plate[kLeftCap].b) >> 1;
  const int32_t at[3] = {x, x + capWidth, x + capWidth + textWidth};
  for (int piece : {kLeftCap, kMiddle, kRightCap}) {
    TmqMapSymbolRequest request{};
    request.flags = kPieceRequest;
    request.window = window;
    request.x = at[piece];
    request.y = y;
    request.symbolId = static_cast<int32_t>(plate[piece].c);
    request.width = static_cast<int16_t>(piece == kMiddle ? textWidth : plate[piece].a);
    request.height = plate[piece].b;
    r->hooks.drawMapSymbol(r->hooks.host, &request);
  }
  return 1;
}
