// The newer label layout across GL frames: before each frame's collection the
// kept POI names, shields and road names are laid out or projected again for the
// current camera (labels off screen, or beaten in a re-test, are removed with
// their textures and the lists compacted in order); road names are then drawn
// one turned quad per character from one texture holding the whole name.
#pragma once

#include <cstdint>

#include "tile/label/gl_label_draw.h"

// labelOptions bit 12: while the pass state is at most 24 keep laid-out labels untested.
inline constexpr uint32_t kLabelSettleUntested = 1u << 12;
// labelOptions2 bit 0: test collisions again during the arrangement.
inline constexpr uint16_t kLabelRetestCollisions = 1u << 0;
inline constexpr uint32_t kLabelStateSettling = 24;
// look bit 26 of a shield: collected upright (in a 3-D view).
inline constexpr uint32_t kShieldUpright = 1u << 26;

// Arranges the three lists for the view, then lets the route signs be drawn. 0.
int tmq_tile_newlabel_Arrange(TmqGlLabelDraw* d, const TmqTileView* view);
void tmq_tile_newlabel_ArrangePoiNames(TmqGlLabelDraw* d, const TmqTileView* view);
void tmq_tile_newlabel_ArrangeShields(TmqGlLabelDraw* d, const TmqTileView* view);
void tmq_tile_newlabel_ArrangeRoadNames(TmqGlLabelDraw* d, const TmqTileView* view);
// Screen box of character k of a road name, as the camera of the frame shows it.
void tmq_tile_newlabel_CharBox(const TmqGlLabelDraw* d, const TmqTileView* view, const TmqRoadNameLabel& item, int k,
                               int32_t box[4]);
// Drops the road names laid out from GL label blocks, with their textures (a
// flat view names its roads from the data's records).
void tmq_tile_newlabel_DropGlBlockRoadNames(TmqGlLabelDraw* d);

// Road names of the newer layout: 0 or the first error of text rendering,
// texture upload or a character quad. The scratch window's size is restored.
int tmq_tile_newlabel_Draw(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
int tmq_tile_newlabel_UploadTexture(TmqGlLabelDraw* d, const TmqMapWindow* window, TmqGlTextureHandle handle);
// With `groundOrder`, the characters lie on the ground behind what stands in
// front of them, each a ground quad of the next order (counted on).
int tmq_tile_newlabel_DrawRoadChars(TmqGlLabelDraw* d, const TmqTileView* view, TmqRoadNameLabel* item,
                                    int* groundOrder = nullptr);
// Fades the label in on its first character (`index` 0 in text order) and draws the quad.
int tmq_tile_newlabel_DrawCharQuad(TmqGlLabelDraw* d, const TmqGlQuad* quad, float z, int32_t textureX,
                                   int32_t textureY, const int16_t charSize[2], int index, TmqRoadNameLabel* item);
// 1 when a name along `angle` reads backwards in a view turned by `rotation`.
int tmq_tile_newlabel_IsFlipped(int32_t angle, int32_t rotation);
// The upright angle of a character; the first call of a label fixes `snap` (-1 on entry).
int32_t tmq_tile_newlabel_UprightAngle(int32_t* snap, int32_t angle, int32_t rotation);
// The characters through the host text callback, one by one: 0, or -1 without one.
int tmq_tile_newlabel_DrawGlyphsByHost(TmqGlLabelDraw* d, int frameKind, int32_t x, int32_t y,
                                       const TmqRoadNameLabel* item, int windowIndex);

// Road-name state fields.
namespace road_name_state {
inline int kind(uint32_t s) { return static_cast<int>((s >> 8) & 0xF); }
inline int font(uint32_t s) { return static_cast<int>((s >> 12) & 0x3F); }
inline uint32_t opacity(uint32_t s) { return (s >> 23) & 0xFF; }
inline uint32_t with_opacity(uint32_t s, uint32_t o) { return (s & ~(0xFFu << 23)) | ((o & 0xFF) << 23); }
}  // namespace road_name_state
