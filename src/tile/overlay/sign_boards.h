// Road signboards: a road name written on a sign picture of the symbol style file,
// with a pointer showing the way the road runs. The layout makes a board
// (filters, text, colours, size), the placement scales it by depth, picks the
// picture and settles collisions with other boards and labels; once per GL frame
// the upkeep places every board again and drops the faded ones, and the drawing
// makes the picture and text textures on the label canvas and draws both quads
// with the board's opacity. GL texture work goes through the host seams below.
#pragma once

#include <atomic>
#include <cstdint>

#include "tile/overlay/label_text.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

inline constexpr int kSignImageCapacity = 128;
inline constexpr int kSignTextChars = 20;

// GL texture record: params bits 0-3 pixel type, 4-17 width, 18-31 height; id 0 none.
struct TmqSignTexture {
  uint32_t params = 0;
  uint32_t textureId = 0;
};

struct TmqSignImage {
  uint32_t word1 = 0;  // bit 4 usable, bit 5 route picture, bits 6-15 pointerX, bits 22-31 textOriginX
  uint32_t word2 = 0;  // bits 0-9 textOriginY, 10-19 textAreaWidth, 20-29 textAreaHeight
  int16_t imageWidth = 0;
  int16_t imageHeight = 0;
  int32_t pictureId = 0;

  bool Usable() const { return (word1 & 0x10) != 0; }
  uint32_t Route() const { return (word1 >> 5) & 1; }
  int32_t PointerX() const { return static_cast<int32_t>((word1 >> 6) & 0x3FF); }
  int32_t TextOriginX() const { return static_cast<int32_t>((word1 >> 22) & 0x3FF); }
  int32_t TextOriginY() const { return static_cast<int32_t>(word2 & 0x3FF); }
  int32_t TextAreaWidth() const { return static_cast<int32_t>((word2 >> 10) & 0x3FF); }
  int32_t TextAreaHeight() const { return static_cast<int32_t>((word2 >> 20) & 0x3FF); }
};
static_assert(sizeof(TmqSignImage) == 16, "sign image records are 16 bytes");

// Board states (bits 2-4 of boardFlags).
inline constexpr uint32_t kBoardGone = 0;
inline constexpr uint32_t kBoardNew = 1;
inline constexpr uint32_t kBoardFadingOut = 2;
inline constexpr uint32_t kBoardFadingIn = 3;
inline constexpr uint32_t kBoardShown = 4;

struct TmqSignBoard {
  uint32_t boardFlags = 0;
  uint32_t boardWord2 = 0;
  uint16_t textWidth = 0;
  uint16_t textHeight = 0;
  int32_t classCode = 0;
  int32_t spare = -1;
  uint32_t textColour = 0;
  uint32_t haloColour = 0;
  TmqWindowRect boardRect;
  int32_t anchor[2] = {0, 0};
  TmqSignTexture textTexture;
  char16_t text[kSignTextChars] = {};
  const TmqSignImage* image = nullptr;
  TmqWindowRect textRect;
  uint32_t angleAndLink = 0;
  float anchorHeight = 0;

  uint32_t TextTextureState() const { return boardFlags & 3u; }
  void SetTextTextureState(uint32_t s) { boardFlags = (boardFlags & ~3u) | (s & 3u); }
  uint32_t State() const { return (boardFlags >> 2) & 7u; }
  void SetState(uint32_t s) { boardFlags = (boardFlags & ~(7u << 2)) | (s & 7u) << 2; }
  uint32_t HaloKind() const { return (boardFlags >> 8) & 0xF; }
  uint32_t Kind() const { return (boardFlags >> 15) & 0x1F; }
  uint32_t SizeCode() const { return (boardFlags >> 21) & 0x3F; }
  uint32_t TextLength() const { return (boardFlags >> 27) & 0x1F; }
  uint32_t Alpha() const { return boardWord2 & 0xFF; }
  void SetAlpha(uint32_t a) { boardWord2 = (boardWord2 & ~0xFFu) | (a & 0xFF); }
  uint32_t Priority() const { return (boardWord2 >> 8) & 0xFFFF; }
  bool Marked() const { return (boardWord2 & (1u << 24)) != 0; }
  void SetMark(bool m) { boardWord2 = m ? boardWord2 | 1u << 24 : boardWord2 & ~(1u << 24); }
  int32_t Angle() const { return static_cast<int32_t>(angleAndLink & 0x1FF); }
  int32_t RouteLink() const { return static_cast<int32_t>(angleAndLink >> 9); }
};
inline constexpr uint32_t kBoardMadeBits = (1u << 5) | (1u << 7) | (1u << 12);
inline constexpr uint32_t kBoardDrawn = 1u << 20;

// A label record of the label layout, as far as the boards read it.
struct TmqLayoutLabel {
  uint32_t word0 = 0;  // bits 2-4 state
  uint32_t word1 = 0;  // bits 8-23 priority, bit 24 mark
  int32_t word2 = 0;
  int32_t classCode = 0;
  int32_t spare[3] = {};
  TmqWindowRect rect;  // from byte 28
};

// A label item of the label layout: its state and anchor point.
struct TmqLayoutItem {
  uint32_t word0 = 0;  // bits 2-4 state
  int32_t anchorX = 0;
  int32_t anchorY = 0;
};

struct TmqLabelMargin {
  int32_t code;
  int16_t margin;
};

// What the boards ask of the host and the GL scene.
struct TmqSignBoardHost {
  // Screen point and depth scale of a label point (negative: behind the viewer).
  float (*projectLabelPoint)(void* user, const TmqTileView* view, int32_t x, int32_t y, float height, int32_t* sx,
                             int32_t* sy) = nullptr;
  int (*boardFilter)(void* user, const char16_t* text, int32_t classCode, const int32_t* anchor, const int32_t* screen,
                     uint32_t kind) = nullptr;
  int (*textMeasure)(void* user, const char16_t* text, int32_t zero, int32_t sizeCode, int32_t length, int32_t* width,
                     int32_t* height) = nullptr;
  TmqFontWidthsFn fontWidths = nullptr;
  int (*locateVehicleOnRoute)(void* user, int32_t* linkIndex) = nullptr;
  int (*releaseTexture)(void* user, TmqSignTexture* texture) = nullptr;
  // Quad: left, bottom, right, top in GL coordinates.
  int (*drawQuad)(void* user, const float quad[4], int32_t width, int32_t height, uint32_t alpha,
                  const TmqSignTexture* texture) = nullptr;
  int (*frameTimeElapsed)(void* user) = nullptr;  // non-zero: no more texture work this frame
  int (*resetCanvas)(void* user, TmqMapWindow* canvas, int32_t width, int32_t height) = nullptr;
  int (*canvasToTexture)(void* user, TmqMapWindow* canvas, TmqSignTexture* texture) = nullptr;
  int (*drawStyledText)(void* user, uint32_t halo, int32_t x, int32_t y, const char16_t* text, uint32_t colour,
                        uint32_t haloA, uint32_t haloB, uint32_t sizeCode, TmqMapWindow* canvas) = nullptr;
  int (*drawPicture)(void* user, int32_t x, int32_t y, int32_t one, uint32_t length, int32_t pictureId,
                     TmqMapWindow* canvas) = nullptr;
  void* user = nullptr;
};

struct TmqSignBoardState {
  TmqSignBoard* boards = nullptr;
  int16_t count = 0;
  int16_t capacity = 0;
  TmqLayoutLabel* labelRecords = nullptr;
  int32_t labelRecordCount = 0;
  const TmqLayoutItem* labelItems = nullptr;
  int32_t labelItemCount = 0;
  const int32_t* suppressedCodes = nullptr;
  int32_t suppressedCodeCount = 0;
  TmqWindowRect boardArea;
  uint16_t boardMarginX = 0;
  uint16_t boardMarginY = 0;
  uint32_t scaleModes = 0;  // bits 2-8 far mode, 9-18 near mode
  float refScale = 1.0f;
  float farOffset = 0;
  float farDivisor = 1.0f;
  float farBase = 0;
  float nearDivisor = 1.0f;
  uint32_t layoutFlags = 0;   // bit 2 hide boards, bits 3-7 pace, bit 16 collisions on re-placing
  uint32_t layoutFlags2 = 0;  // bit 12, bit 13 textures may be made
  uint32_t layoutState = 0;   // bit 2 cleared while a board fades, bit 7 set while drawing
  uint32_t boardSwitch = 0;   // bit 31 boards stay up
  TmqSignTexture imageTextures[kSignImageCapacity];
  const TmqSignImage* signImages = nullptr;
  int32_t signImageCount = 0;
  const TmqLabelMargin* labelMargins = nullptr;
  int32_t labelMarginCount = 0;
  bool textMeasureOn = false;
  uint32_t textLimit = 20;       // L: bits 24-29 of the label flags
  uint16_t surfaceHeight = 0;    // GL surface height
  const std::atomic<uint8_t>* abort = nullptr;
  TmqSignBoardHost host;
};

// 0 (also when a filter refuses the board), or -10 without a text style or when
// the placement fails.
int tmq_tile_LayoutRoadLabel(TmqTileRenderer* renderer, TmqSignBoardState* boards, const TmqTileView* view,
                             int32_t classCode, int32_t ruleClass, int32_t priority, int32_t angle,
                             const char16_t* text, int32_t length, const int32_t anchor[2], float anchorHeight,
                             int32_t routeLink);
// 0; -4 does not fit or loses; -10 no usable picture; -1 placed but the list is full.
int tmq_tile_PlaceRoadSignBoard(TmqSignBoardState* boards, const TmqTileView* view, TmqSignBoard* board, int force);
const TmqSignImage* tmq_tile_PickSignImage(const TmqSignBoardState* boards, int32_t width, int32_t height,
                                           uint32_t kind, int32_t angle);
int tmq_tile_HasRouteSignBoard(const TmqSignBoardState* boards, int32_t linkIndex);
void tmq_tile_UpdateRoadSignBoards(TmqSignBoardState* boards, const TmqTileView* view);
// canvas: the label canvas window. Boards whose picture or text is larger than
// the canvas are not drawn. Returns 0.
int tmq_tile_DrawRoadSignBoards(TmqSignBoardState* boards, const TmqTileView* view, TmqMapWindow* canvas);
