// Generic integer planar geometry on any coordinates (map units or screen
// pixels): rectangle tests, fixed-point trigonometry by whole degrees
// (1024 = 1.0), bearings and direction codes, the integer square roots,
// overflow-safe distances, rotation and a few unit and byte-order routines.
// The data engine's tests on map coordinates (scaled distances, box and turn
// tests) are in dal/base/geometry.h.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// Marker returned by tmq_geo_TanDeg for 90 degrees.
inline constexpr int32_t kTmqTan90 = INT32_MIN;

int tmq_geo_PointInRect(int32_t x, int32_t y, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);
int tmq_geo_PointStrictlyInRect(int32_t x, int32_t y, int32_t xmin, int32_t ymin, int32_t xmax,
                                int32_t ymax);
int tmq_geo_PointInRectRec(const TmqMapPoint* point, const TmqMapRect* rect);
int tmq_geo_RectsOverlap(const TmqMapRect* a, const TmqMapRect* b);
int tmq_geo_RectInRect(const TmqMapRect* inner, const TmqMapRect* outer);

int32_t tmq_geo_SinDeg(int32_t angle);
int32_t tmq_geo_CosDeg(int32_t angle);
int32_t tmq_geo_TanDeg(int32_t angle);
int32_t tmq_geo_Bearing(int32_t dx, int32_t dy);
int32_t tmq_geo_AtanDeg(int32_t a, int32_t b);
int32_t tmq_geo_ISqrt(int32_t v);
int32_t tmq_geo_Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
double tmq_geo_DistanceD(double x1, double y1, double x2, double y2);
double tmq_geo_Atan2D(double y, double x);

void tmq_geo_RotatePoint(int32_t cx, int32_t cy, int32_t sin, int32_t cos, int32_t unused1,
                         int32_t unused2, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);
void tmq_geo_RotateRectBounds(int32_t cx, int32_t cy, int32_t sin, int32_t cos, int32_t unused1,
                              int32_t unused2, TmqMapRect* rect);
void tmq_geo_RotateRect(int32_t angle, const TmqMapPoint* centre, TmqMapRect* rect);

double tmq_geo_LengthFactor(int32_t value, int32_t unit_type);
void tmq_geo_PixelPitch(int32_t width_px, int32_t height_px, int32_t width_in, int32_t height_in,
                        double* out_x, double* out_y);

void tmq_util_Swap16(void* p);
void tmq_util_Swap32(void* p);
// Answers 1 whatever it is given: the default for callbacks that must answer true.
int tmq_util_ReturnOne(...);

// Root iteration shared by the distance routines: the first iterate of
// Newton's method from v that does not decrease (floor(sqrt(v)) or one more).
uint32_t tmq_geo_RootU32(uint32_t v);
// Integer square root (floor) of a 64-bit value below (2^32 - 1)^2.
uint32_t tmq_geo_FloorRoot(uint64_t v);

// Eight-way direction code of the vector from b to a: 1 to 4 the axis
// directions +x, -y, -x, +y (within 5 degrees), 5 to 8 the sectors between
// them (5 between -y and +x, 6 between +x and +y, 7 between +y and -x, 8
// between -x and -y); -1 for a zero vector. A heading other than -1 (taken as
// 16-bit signed) is subtracted from the vector's angle first; 0 only after a
// heading beyond a full turn. Utility table slot 9.
int32_t tmq_geo_DirectionCode(const TmqMapPoint* a, const TmqMapPoint* b, int32_t heading);
