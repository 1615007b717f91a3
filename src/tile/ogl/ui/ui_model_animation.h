// A short 3-D animation of UI pictures through GL: a textured box (the cube)
// whose six faces carry pictures, in front of a flat background picture,
// moved, turned and scaled frame by frame, each frame optionally read back
// into the host's buffer. The call plays every frame with its own timing and
// returns when the animation has ended; nothing of the model outlives it.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlContext;
struct TmqGlState;

// Picture ids: the faces, and the background whole or in halves.
inline constexpr uint8_t kGl3DUIFront = 0, kGl3DUIBack = 1, kGl3DUILeft = 2, kGl3DUIRight = 3, kGl3DUITop = 4,
                         kGl3DUIBottom = 5, kGl3DUIBackground = 100, kGl3DUIBackgroundLeft = 101,
                         kGl3DUIBackgroundRight = 102;
// Pixel kinds: RGBA 8-8-8-8 and RGB 5-6-5; other kinds get no texture.
inline constexpr uint8_t kGl3DUIRgba = 1, kGl3DUIRgb565 = 2;

struct TmqGl3DUIPicture {
  uint8_t id = 0;
  uint8_t kind = 0;
  int16_t width = 0, height = 0;
  const void* pixels = nullptr;  // tightly packed rows
};

// One frame's transform: translation, rotation angles about x, y, z
// (degrees), scale.
struct TmqGl3DUIStep {
  float translate[3] = {0, 0, 0};
  float rotate[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
};

struct TmqGl3DUIAnimation {
  int16_t frameCount = 0;
  int16_t framesPerSecond = 0;
  const TmqGl3DUIStep* steps = nullptr;
};

// One quad of the model: texture, four vertices of 32 bytes (x, y, z in
// bytes 0-11 and s, t in bytes 24-31, 16.16 fixed point) and its picture.
inline constexpr int kGl3DUIFaceRecords = 12, kGl3DUIBackgroundFirst = 12, kGl3DUIRecords = 14;
struct TmqGl3DUIFace {
  uint32_t texture = 0;
  int16_t vertexCount = 0;
  int32_t vertices[6][8] = {};
  TmqGl3DUIPicture picture;
};
struct TmqGl3DUIModel {
  int16_t faceCount = 0, backgroundCount = 0;
  TmqGl3DUIFace records[kGl3DUIRecords];
};

// Plays the animation: size holds the cube's width in its low and height in
// its high 16 bits; model kind 0 (the cube) is the only one. 0, or -2
// without GL or without pictures or steps, -3 for a bad depth, model kind or
// background set, -4 without room, -7 for too many background pictures, -1
// for a read-back format GL cannot give, or the GL error met while playing.
int tmq_gl_Show3DUIModelAnimation(TmqEngine* engine, uint32_t size, int32_t depth, int32_t modelKind,
                                  const TmqGl3DUIPicture* pictures, int32_t count,
                                  const TmqGl3DUIAnimation* animation);
// The cube's faces (records 0-5) and the background (records 12, 13): 0, or
// the background's -3 / -7.
int tmq_gl_3DUIInitCube(TmqGlState* state, int32_t width, int32_t height, int32_t depth,
                        const TmqGl3DUIPicture* pictures, int32_t count, TmqGl3DUIModel* model);
int tmq_gl_3DUIInitBackGround(TmqGlState* state, int32_t width, int32_t height, const TmqGl3DUIPicture* pictures,
                              int32_t count, TmqGl3DUIModel* model);
// The window (s0, s1, t0, t1 in 16.16) of a picture of w x h shown centred on
// a face of a x b pixels; all 0 without pixels.
void tmq_gl_3DUITexWindow(int32_t a, int32_t b, const TmqGl3DUIPicture* picture, int32_t out[4]);
