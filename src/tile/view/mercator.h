// Spherical-mercator metres (sphere of radius 6378137 m) to and from degrees.
// No clamping: callers clamp latitudes.
#pragma once

// Either output may be null.
void tmq_tile_WebMercatorToDeg(double x, double y, double* outLon, double* outLat);
void tmq_tile_DegToWebMercator(double lon, double lat, double* outX, double* outY);
