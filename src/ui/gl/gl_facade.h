// The GL facade (registry id 1): the slots of TmqGlApi and the engine's GL start.
#pragma once

#include <cstdint>

#include "core/api_tables.h"

struct TmqContext;
struct TmqCore;
struct TmqGlTexRef;
struct TmqGlUserTexRequest;
struct TmqGlUIImage;

// Slots of TmqGlApi.
enum : int {
  kGlApiSetControlParam = 0,
  kGlApiShow3DUIModelAnimation = 1,
  kGlApiGetLastError = 2,
  kGlApiGetProfileStats = 3,
  kGlApiDraw2DUI = 4,
  kGlApiReleaseContext = 5,
  kGlApiClearSurface = 6,
  kGlApiReInit = 7,
  kGlApiGetInfoString = 8,
  kGlApiFlushTextureDeletes = 9,
  kGlApiSetTextureHooks = 16,
  kGlApiGetTextureHooks = 17,
  kGlApiGetGlMessage = 18,
  kGlApiSetGlMessage = 19,
  kGlApiClearGlMessage = 20,
  kGlApiTeardown = 21,
};

inline constexpr int kGlFacadeNoState = 33;     // no HMI-core state
inline constexpr int kGlFacadeBadArgument = 22;  // null record, or GL off
inline constexpr int kGlFacadeNoDisplay = -8;    // no GL message display

// The six texture hook words.
struct TmqGlTextureHooks {
  intptr_t word[6];
};

// Bit 0 of the GL message's flag word: the message is pending.
inline constexpr uint32_t kGlMessagePending = 1u;

// The host's user-texture hook (hook word 0) asked for a model's picture:
// its answer, or -1 when the host set no hook.
int tmq_ui_GetUserTextureId(const TmqGlUserTexRequest* request, TmqGlUIImage* picture);
// The host's texture-update hook (hook word 1): writes a picture into the
// texture of the record; its answer is the update's.
using TmqGlTextureUpdateFn = int (*)(const TmqGlTexRef* record, int32_t width, int32_t height,
                                     const TmqGlUIImage* image);
// Writes a picture into the texture of the record (its GL name): the hook's
// answer when the host set one; else the picture is copied into the texture
// through the GL wrapper's texture lock, which must be 16 or 32 bits a pixel
// and as wide as the given width or the picture, as high as the given height
// or the picture: in one piece when the picture has the texture's size, else
// row by row into its top left corner (the rest of the texture stays).
// 1, or -1 without GL, texture or picture, or when the texture does not fit.
int tmq_ui_GlUpdateTexture(const TmqGlTexRef* record, int32_t width, int32_t height, const TmqGlUIImage* image);
// The UI textures' check of an upload into a host image: the record (pixel
// kind 4) names the host image by its handle. The texture-update hook's
// answer when the host set one; else the picture copied into the host image
// through the GL wrapper's texture lock (in one piece or row by row) when the
// image is of the picture's depth, 16 or 32 bits, and holds the whole
// picture, and 1; -1 when it cannot. The UI textures still write the picture
// with glTexSubImage2D unless the answer is 0.
int tmq_ui_GlCheckTexture(const TmqGlTexRef* record, int32_t width, int32_t height, const TmqGlUIImage* picture);
// Clears the record's pending bit and hands it to the GL message display (the
// vehicle placement's parameters) with the name text; the display's answer,
// -8 without GL.
int tmq_ui_RenderGlMessage(TmqCore* core, const char* name);

// The core's GL initialisation handed to start-up stage 17: starts GL on the
// engine, the wrapper filling the context through the surface request. 0 when
// GL runs; else nonzero and GL stays off.
int tmq_ui_CoreGlInit(intptr_t coreWord, int (*request)(void*), TmqContext* context, void* glRecord);
