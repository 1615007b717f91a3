// Junction pictures handed out to the pages and the map module while the
// guidance state shows a junction picture (view mode 3 and above): the ids
// of the picture in use, the raw data of its background and arrow layers,
// and a ready RGB565 bitmap with the arrow composed over the background.
//
// Pictures come from the data set's junction views (the view record that the
// view choice looked up) or, for built-in pattern views and while a map
// catalogue is open, by picture id from the picture file or the data set.
#pragma once

#include <cstdint>

#include "dal/aux_db.h"

// Output formats.
inline constexpr int32_t kPictureFormatRaw = 1;         // RGB565 pixels
inline constexpr int32_t kPictureFormatImageFile = 2;   // an image file for the UI decoder
inline constexpr int32_t kPictureFormatCompressed = 3;  // a compressed image of kind 3

// Results.
inline constexpr int32_t kPictureArrowMissing = 1;  // composed form: background only
inline constexpr int32_t kPictureNoView = 32;
inline constexpr int32_t kPictureNoFacade = 33;
inline constexpr int32_t kPictureBadData = 202;
inline constexpr int32_t kPictureNoArrow = -1;
inline constexpr int32_t kPictureOtherFormat = -3;

// The two image services of the drawing facade the composed form uses
// (drawing-table slots 36 and 37, hooks the host fills): a compressed image
// decoded into a bitmap, and a bitmap drawn into another with an alpha and
// a blend flag.
using TmqGfxDecodeCompressedFn = int32_t (*)(const void* data, int32_t size, void* bitmap, int32_t width,
                                             int32_t height, int32_t* x, int32_t* y, int32_t blend);
using TmqGfxDrawBitmapFn = int32_t (*)(const void* source, int32_t width, int32_t height, void* target,
                                       int32_t targetWidth, int32_t targetHeight, int32_t alpha, int32_t blend);
inline constexpr int kGfxSlotDecodeCompressed = 36;
inline constexpr int kGfxSlotDrawBitmapBlend = 37;

// The UI layer's image decoder (an image file into a bitmap of the given
// size: 0 decoded), which the drawing table's installer hands over; without
// it image-file pictures are not composed (-3).
struct TmqCore;
using TmqImageToBitmapFn = int (*)(TmqCore* core, const void* data, int32_t size, uint16_t* pixels, int32_t width,
                                   int32_t height);
void tmq_hc_rp_SetImageDecoder(TmqImageToBitmapFn decoder);

// The junction view record of the map data's picture in use (filled by the
// view choice from the picture key while no map catalogue is open).
TmqJunctionView* tmq_hc_rp_GetJunctionView();

// Slot 36: the picture id in use, its arrow variant (for map-data pictures
// read without a catalogue: the view's own arrow index) and word 0 of the
// picture key; each output may be null. 0, or 32 below view mode 3.
int32_t tmq_hc_rp_GetPictureIds(int32_t* picture, int32_t* arrow, int32_t* area);
// One layer (0 background, other values the arrow) of the picture in use
// into `buffer` (*size bytes in, the data size out). *fallback 0 asks for
// the preferred source first and is set to 1 when the second source had to
// serve. 0, 22, 32, 202, -1 (no arrow variant), or the reader's status.
int32_t tmq_hc_rp_ReadPicture(uint8_t* buffer, int32_t* size, int32_t layer, int32_t* fallback, int32_t* format,
                              int32_t* width, int32_t* height);
// Slot 15: layer 2 composes the arrow over the background into `bitmap`
// (RGB565, at least the junction-picture size); other layers as
// tmq_hc_rp_ReadPicture. 0, 1 arrow missing, 3, 22, 32, 33, 202, -3.
int32_t tmq_hc_rp_GetPictureBitmap(uint16_t* bitmap, int32_t* size, int32_t layer, int32_t* fallback, int32_t* format,
                                   int32_t* width, int32_t* height);
// Asks the online data service for parts 0-3 of the picture in use (its
// arrow variant when arrowLayer is not 0, else variant 0). 0.
int32_t tmq_hc_rp_RequestPictureData(int32_t arrowLayer, int32_t firstSet);

// The junction-picture size the map module keeps (-1, -1: pictures off);
// enables the alternative built-in pictures when they load at that size.
void tmq_hc_rp_SetPictureSize(int32_t width, int32_t height);
