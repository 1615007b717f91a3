// The OpenGL ES enumerant values the GL core passes (standard values; every one
// goes through the wrapper's translation hook before use, gl::Enum).
#pragma once

#include <cstdint>

namespace gl_enum {

// Named numbers without logic, which the drawing code hands to the gl:: wrappers; they have to
// match the values of the OpenGL ES headers bit for bit, because the driver sees only the number.
inline constexpr uint32_t kNoError = 0;
inline constexpr uint32_t kShaderBinaryFormats = 0x8DF8;
// Gives the length of the list that kShaderBinaryFormats returns, so it has to be queried first to
// size the array.
inline constexpr uint32_t kNumShaderBinaryFormats = 0x8DF9;
// The three buffer bits are separate flags and may be joined with OR: depth and colour together
// give 0x4100. The other values in this list are plain numbers and must not be combined.
inline constexpr uint32_t kDepthBufferBit = 0x00000100;
inline constexpr uint32_t kStencilBufferBit = 0x00000400;
inline constexpr uint32_t kColorBufferBit = 0x00004000;
inline constexpr uint32_t kTriangles = 0x0004;
inline constexpr uint32_t kTriangleStrip = 0x0005;
inline constexpr uint32_t kLequal = 0x0203;
inline constexpr uint32_t kSrcAlpha = 0x0302;
inline constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
inline constexpr uint32_t kFront = 0x0404;
inline constexpr uint32_t kBack = 0x0405;
inline constexpr uint32_t kFrontAndBack = 0x0408;
inline constexpr uint32_t kCullFace = 0x0B44;
// Lighting, fog, alpha test, the matrix modes and the client arrays belong to the fixed-function
// pipeline of ES 1; an ES 2 context answers them with an invalid-enum error.
inline constexpr uint32_t kLighting = 0x0B50;
inline constexpr uint32_t kLightModelAmbient = 0x0B53;
inline constexpr uint32_t kFog = 0x0B60;
inline constexpr uint32_t kDepthTest = 0x0B71;
inline constexpr uint32_t kStencilTest = 0x0B90;
inline constexpr uint32_t kAlphaTest = 0x0BC0;
inline constexpr uint32_t kDither = 0x0BD0;
inline constexpr uint32_t kBlend = 0x0BE2;
inline constexpr uint32_t kScissorTest = 0x0C11;
inline constexpr uint32_t kMaxTextureSize = 0x0D33;
inline constexpr uint32_t kTexture2D = 0x0DE1;
inline constexpr uint32_t kAmbient = 0x1200;
inline constexpr uint32_t kDiffuse = 0x1201;
inline constexpr uint32_t kSpecular = 0x1202;
inline constexpr uint32_t kPosition = 0x1203;
inline constexpr uint32_t kUnsignedByte = 0x1401;
inline constexpr uint32_t kUnsignedShort = 0x1403;
inline constexpr uint32_t kFloat = 0x1406;
// Signed 16.16 fixed point: 0x10000 stands for 1.0.
inline constexpr uint32_t kFixed = 0x140C;
inline constexpr uint32_t kModelview = 0x1700;
inline constexpr uint32_t kProjection = 0x1701;
inline constexpr uint32_t kAlpha = 0x1906;
inline constexpr uint32_t kRgb = 0x1907;
inline constexpr uint32_t kRgba = 0x1908;
inline constexpr uint32_t kNearest = 0x2600;
inline constexpr uint32_t kLinear = 0x2601;
// The four mipmap filters are valid for kTextureMinFilter only, and a texture without a full
// mipmap chain is incomplete under them.
inline constexpr uint32_t kNearestMipmapNearest = 0x2700;
inline constexpr uint32_t kLinearMipmapNearest = 0x2701;
inline constexpr uint32_t kNearestMipmapLinear = 0x2702;
inline constexpr uint32_t kLinearMipmapLinear = 0x2703;
inline constexpr uint32_t kTextureMagFilter = 0x2800;
inline constexpr uint32_t kTextureMinFilter = 0x2801;
inline constexpr uint32_t kTextureWrapS = 0x2802;
inline constexpr uint32_t kTextureWrapT = 0x2803;
inline constexpr uint32_t kRepeat = 0x2901;
inline constexpr uint32_t kLight0 = 0x4000;
inline constexpr uint32_t kLight1 = 0x4001;
inline constexpr uint32_t kGenerateMipmap = 0x8191;
inline constexpr uint32_t kClampToEdge = 0x812F;
// Packs a pixel into 16 bits, so it goes with the kRgb format and not with kRgba.
inline constexpr uint32_t kUnsignedShort565 = 0x8363;
inline constexpr uint32_t kVertexArray = 0x8074;
inline constexpr uint32_t kTextureCoordArray = 0x8078;
// Texture units count up from here: unit n is kTexture0 + n.
inline constexpr uint32_t kTexture0 = 0x84C0;
inline constexpr uint32_t kArrayBuffer = 0x8892;
inline constexpr uint32_t kElementArrayBuffer = 0x8893;
inline constexpr uint32_t kStaticDraw = 0x88E4;
inline constexpr uint32_t kDynamicDraw = 0x88E8;
inline constexpr uint32_t kFragmentShader = 0x8B30;
inline constexpr uint32_t kVertexShader = 0x8B31;
inline constexpr uint32_t kCompileStatus = 0x8B81;
inline constexpr uint32_t kLinkStatus = 0x8B82;
// The reported length includes the terminating zero.
inline constexpr uint32_t kInfoLogLength = 0x8B84;

}  // namespace gl_enum
