// The utility interface table (registry id 18): geometry and sort helpers
// reached by the HMI side, in slot order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/geo_types.h"
#include "util/sort.h"

struct TmqHcUtilApi {
  double (*MapDistance)(int32_t, int32_t, int32_t, int32_t);                                   // 0
  double (*UnitsToDegrees)(int32_t, int32_t, int32_t, int32_t);                                // 1
  int (*ClipSegmentToRectD)(double*, double*, double*, double*, double, double, double, double);  // 2
  int (*ClipSegmentToRect)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t, int32_t, int32_t, int32_t);  // 3
  void (*Sort)(void*, size_t, size_t, TmqSortCompare);                                         // 4
  int32_t (*ISqrt)(int32_t);                                                                   // 5
  int (*NearestOnPolylineEx)(TmqMapPoint*, TmqMapPoint*, TmqMapPoint*, int32_t*);             // 6
  double (*PolylineLength)(const TmqMapPoint*, int32_t);                                       // 7
  double (*PolylineLength2)(const TmqMapPoint*, int32_t);                                      // 8
  // Slot 9, the direction code of a vector, belongs to the road-geometry
  // services of the engine core, which fill it.
  int32_t (*DirectionCode)(const TmqMapPoint*, const TmqMapPoint*, int32_t);                   // 9
  int32_t (*SinDeg)(int32_t);                                                                  // 10
  int32_t (*CosDeg)(int32_t);                                                                  // 11
  int32_t (*TanDeg)(int32_t);                                                                  // 12
  int32_t (*Bearing)(int32_t, int32_t);                                                        // 13
  void (*RotateRect)(int32_t, const TmqMapPoint*, TmqMapRect*);                                // 14
  int32_t (*CompareNames)(const char16_t*, int32_t, void*, int32_t, int32_t, int32_t);         // 15
  int32_t (*ClipPolygonToRect)(int32_t, int32_t, int32_t, int32_t, TmqMapPoint*, int32_t, int32_t,
                               const TmqMapPoint*, TmqMapPoint*);                              // 16
  int (*PointInPolygon)(int32_t, int32_t, int32_t, const TmqMapPoint*);                        // 17
  int (*LatScale)(int32_t, int32_t, int32_t*, int32_t*);                                       // 18
  int (*LatScaleD)(int32_t, int32_t, double*, double*);                                        // 19
  int32_t (*FindNearSegment)(int32_t, int32_t, int32_t, const TmqMapPoint*);                   // 20
  double (*SimplifyPolyline)(const TmqMapPoint*, int32_t);                                     // 21
};

inline constexpr int kTmqHcUtilApiSlots = 22;
inline constexpr int kTmqHcUtilApiRegistryId = 18;

// flag != 0 writes every slot this module owns with the direct operations
// (slot 9 is left as it is); flag 0 returns at once: the operations are pure
// computations and need no locking wrappers.
void tmq_hc_util_InstallApi(TmqHcUtilApi* table, int32_t flag);
