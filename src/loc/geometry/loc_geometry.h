// Geometry helpers of positioning: headings in whole degrees, angles of vectors,
// line fits over track points, projection of a point on a road segment and fix-time
// differences. Angles of vectors run counter-clockwise from east (the mathematical
// sense), in radians in [0, 2pi) or degrees in [0, 360); GPS courses are compass
// courses and go through tmq_loc_CompassToMath.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

inline constexpr double kLocPi = 3.14159265359;
inline constexpr double kLocHalfPi = 1.570796326795;
inline constexpr double kLocThreeHalfPi = 4.7123889803850005;
inline constexpr double kLocTwoPi = 6.28318530718;
inline constexpr double kLocDegPerRad = 57.29577951308;
inline constexpr double kLocRadPerDeg = 0.017453292519944;
inline constexpr double kLocNearZero = 1e-5;

int tmq_loc_SignD(double x);
// a - b folded into -180..180 (359 -> 1 is +2, not -358).
int16_t tmq_loc_AngleDiff(int16_t a, int16_t b);
double tmq_loc_AngleDiffD(double a, double b);
// |a - b| folded into 0..180.
int16_t tmq_loc_AngleDiffAbs(int16_t a, int16_t b);
uint32_t tmq_loc_GetTick();
double tmq_loc_Sqrt(double x);
double tmq_loc_Acos(double x);

double tmq_loc_PolarAngle(double ya, double xa, int sx, int sy);
double tmq_loc_VectorAngle(int32_t dx, int32_t dy);
double tmq_loc_VectorAngleD(double dx, double dy);

// Heading in whole degrees of the line that best fits k points (sums of x, y, x^2,
// xy, y^2), oriented like the last step (dx, dy); the step's own heading when the
// two differ by more than 5 degrees. The fit minimises distances across the line, so
// it holds in every direction of travel, north-south included.
int32_t tmq_loc_FitHeading(int32_t k, double sx, double sy, double sxx, double sxy, double syy, int32_t dx,
                           int32_t dy);

// Projection of P on the segment A-B: 1 the foot is A, 2 it is B, 3 inside. kind: 3
// inside; 2 at an end when the angle there is a right angle (or P is the end); else 1.
int tmq_loc_ProjectOnSegment(TmqMapPoint p, TmqMapPoint a, TmqMapPoint b, int32_t* out_x, int32_t* out_y,
                             double* distance, int16_t* kind);

int16_t tmq_loc_CompassToMath(int16_t course);
double tmq_loc_NormDegD(double x);
// Degrees brought into [0, 360): as tmq_loc_NormDegD, with 360 itself taken as 0.
double tmq_loc_NormDeg360D(double x);
int16_t tmq_loc_NormDeg(int16_t v);
int32_t tmq_loc_RoundD(double x);
double tmq_loc_DistanceUnits(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Heading of the shape's segment at index i; direction 1 along the shape's order.
int tmq_loc_ShapeSegmentHeading(const TmqMapPoint* points, int count, int direction, int i, int16_t* out);
// Direction in degrees [0, 360) of the step from point 1 to point 2 in a local plane.
double tmq_loc_ProjectedDirection(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Seconds from hhmmss a to hhmmss b, across minutes, hours and midnight (b before a
// on the clock counts as the next day).
int32_t tmq_loc_HhmmssDiff(int32_t a, int32_t b);
// Map units per metre along x and along y at a point: each axis has its own factor,
// since a degree of longitude shrinks away from the equator.
void tmq_loc_UnitsPerMetre(int32_t x, int32_t y, double* units_x, double* units_y);
