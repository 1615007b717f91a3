// Map distance and geodesy: the metre scale of a map unit by latitude, the
// engine's standard planar distances, Gauss-Krueger projections and the length
// and area of map polylines and polygons.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

int tmq_geo_LatScale(int32_t x, int32_t y, int32_t* units_x, int32_t* units_y);
int tmq_geo_LatScaleRaw(int32_t x, int32_t y, int32_t* factor_x, int32_t* factor_y);
int tmq_geo_LatScaleD(int32_t x, int32_t y, double* metres_x, double* metres_y);

double tmq_geo_MapDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t tmq_geo_MapDistanceInt(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

void tmq_geo_GeoToPlane(double lon, double lat, double* easting, double* northing, double lon0);
double tmq_geo_UnitsToDegrees(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void tmq_geo_GaussKrugerKras(double l, double phi, double* easting, double* northing);
// Coordinates in units of 4.84813681109536e-9 rad (the map units).
int32_t tmq_geo_MapDistanceKras(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

double tmq_geo_PolylineLength(const TmqMapPoint* points, int32_t count);
double tmq_geo_PolylineLength2(const TmqMapPoint* points, int32_t count);
double tmq_geo_SimplifyPolyline(const TmqMapPoint* points, int32_t count);
double tmq_geo_ProjectAxis(double a, double b, double* x_req, double* y_req);
