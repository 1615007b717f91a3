// Matrix builders of the GL scene that OpenGL ES 2.0 lacks (look-at,
// perspective, frustum, orthographic), the free-look camera of the 3-D UI
// scene and two integer helpers for texture sizes and bounding boxes.
// Matrices are 16 floats, column-major (row r, column c at 4c + r); the
// elementary operations are the GL core's.
#pragma once

#include <cstdint>

// The free-look camera of the 3-D UI scene.
struct TmqGlCamera {
  int16_t sidewaysStep;  // consumed and cleared by the update
  int16_t reserved;
  int16_t forwardStep;  // consumed and cleared by the update
  int16_t heading;      // degrees, kept in 0..359
  int16_t pitch;        // degrees, kept in -60..60
  int16_t stepLength;   // multiplies the steps
  int16_t orbitRadius;
  uint16_t mode;  // 2 orbits the eye around the position
  float position[3];
  float target[3];
  float up[3];
};

inline constexpr uint16_t kGlCameraOrbit = 2;

// Half of the smallest power of two not below a.
uint32_t tmq_gl_HalfPow2(uint32_t a);
// Minimum x, minimum y, maximum x, maximum y of count (at least 1) points of
// two 32-bit integers.
void tmq_gl_PointListBounds(int32_t rect[4], const int32_t* points, int32_t count);

// The matrix becomes matrix x look-at(eye, centre, up).
void tmq_gl_LookAt(float m[16], float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                   float upX, float upY, float upZ);
// Writes a perspective projection and answers its element 14; 0 with the
// matrix untouched when far equals near, the half angle's sine or the aspect is 0.
float tmq_gl_Perspective(float m[16], float fieldOfViewY, float aspect, float nearZ, float farZ);
void tmq_gl_Frustum(float m[16], float left, float right, float bottom, float top, float nearZ, float farZ);
// Writes an orthographic projection and answers its element 14; 0 with the
// matrix untouched when a range is empty.
float tmq_gl_Ortho(float m[16], float left, float right, float bottom, float top, float nearZ, float farZ);

TmqGlCamera* tmq_gl_InitCamera(TmqGlCamera* camera);
// Applies the steps and angles of the camera and multiplies its look-at into
// m (load the identity first for the camera alone).
void tmq_gl_UpdateCamera(TmqGlCamera* camera, float m[16]);
