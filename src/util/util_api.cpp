/*
 * Fills a caller-owned table of function pointers with the addresses of geometry, sort and other
 * utility routines, so that its users can call them through the table.
 */
#include "util/util_api.h"

#include "util/clip.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/polyline.h"

// There are 22 slots of one pointer, 176 bytes where a pointer takes 8. A slot added to the struct
// without raising the constant stops the build.
static_assert(sizeof(TmqHcUtilApi) == kTmqHcUtilApiSlots * sizeof(void*));

void tmq_hc_util_InstallApi(TmqHcUtilApi* t, int32_t flag) {
  if (!t || flag == 0) return;
  t->MapDistance = tmq_geo_MapDistance;
  t->UnitsToDegrees = tmq_geo_UnitsToDegrees;
  t->ClipSegmentToRectD = tmq_geo_ClipSegmentToRectD;
  t->ClipSegmentToRect = tmq_geo_ClipSegmentToRect;
  t->Sort = tmq_util_Sort;
  t->ISqrt = tmq_geo_ISqrt;
  t->NearestOnPolylineEx = tmq_geo_NearestOnPolylineEx;
  t->PolylineLength = tmq_geo_PolylineLength;
  t->PolylineLength2 = tmq_geo_PolylineLength2;
  t->SinDeg = tmq_geo_SinDeg;
  t->CosDeg = tmq_geo_CosDeg;
  t->TanDeg = tmq_geo_TanDeg;
  t->Bearing = tmq_geo_Bearing;
  t->RotateRect = tmq_geo_RotateRect;
  t->CompareNames = tmq_hc_CompareNames;
  t->ClipPolygonToRect = tmq_geo_ClipPolygonToRect;
  t->PointInPolygon = tmq_geo_PointInPolygon;
  t->LatScale = tmq_geo_LatScale;
  t->LatScaleD = tmq_geo_LatScaleD;
  t->FindNearSegment = tmq_dal_find_near_segment;
  t->SimplifyPolyline = tmq_geo_SimplifyPolyline;
}
