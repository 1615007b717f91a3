// The controls' pictures from the picture service: a control names picture p,
// the service holds it as p x 100. Coded pictures are drawn by the facade's
// locked bitmap draw, stored ones as RGB565 with their transparency.
#pragma once

#include <cstdint>

// The service's id of a control's picture.
inline constexpr uint32_t kUiPictureIdScale = 100;
// The transparent colour of stored pictures without an alpha kind.
inline constexpr uint16_t kUiPictureColourKey = 0xF81F;

// Draws picture `bitmap` with its top-left corner at (x, y) into the window:
// 0 drawn, -1 not found or not drawable. *opaque is 1 when the picture has no
// transparent pixel.
int32_t tmq_ui_DrawServicePicture(uint32_t bitmap, int32_t x, int32_t y, int32_t window, int32_t* opaque);
// 1 when (x, y), relative to the picture's corner, lies on a pixel that is not
// transparent (or the picture is unknown); else 0.
int32_t tmq_ui_ServicePictureHit(uint32_t bitmap, int32_t x, int32_t y);

// The same by the service's own picture id (a control's picture times 100).
int32_t tmq_ui_DrawServicePictureById(uint32_t id, int32_t x, int32_t y, int32_t window, int32_t* opaque);
// The picture's size: 0 when the service has it, else -1.
int32_t tmq_ui_ServicePictureSizeById(uint32_t id, int32_t* width, int32_t* height);
// The RGB565 pixels of a stored picture without an alpha kind (the key colour
// transparent); null for a coded or missing picture. The service owns them.
const uint16_t* tmq_ui_ServicePicturePixels(uint32_t id, int32_t* width, int32_t* height);
