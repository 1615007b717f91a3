// Per-fix and per-frame geometry: map distance, nearest point of a polyline,
// segment, polyline and polygon clipping, point-in-polygon.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "util/util.h"

namespace {

constexpr int32_t kDeg = 3600000;

std::vector<TmqMapPoint> RandomPoints(size_t n, uint32_t seed, int32_t spread) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> d(-spread, spread);
  std::vector<TmqMapPoint> v(n);
  for (auto& p : v) p = {114 * kDeg + d(rng), 22 * kDeg + d(rng)};
  return v;
}

std::vector<TmqMapPoint> Road(size_t n) {
  std::vector<TmqMapPoint> v{{114 * kDeg, 22 * kDeg}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> turn(-0.4, 0.4);
  double h = 0.3;
  for (size_t i = 1; i < n; ++i) {
    h += turn(rng);
    v.push_back({v.back().x + int32_t(3000 * std::cos(h)), v.back().y + int32_t(3000 * std::sin(h))});
  }
  return v;
}

void BM_MapDistance(benchmark::State& state) {
  const auto p = RandomPoints(1024, 1, kDeg / 10);
  size_t i = 0;
  for (auto _ : state) {
    const TmqMapPoint& a = p[i & 1023];
    const TmqMapPoint& b = p[(i + 1) & 1023];
    benchmark::DoNotOptimize(tmq_geo_MapDistance(a.x, a.y, b.x, b.y));
    ++i;
  }
}
BENCHMARK(BM_MapDistance);

void BM_MapDistanceInt(benchmark::State& state) {
  const auto p = RandomPoints(1024, 1, kDeg / 10);
  size_t i = 0;
  for (auto _ : state) {
    const TmqMapPoint& a = p[i & 1023];
    const TmqMapPoint& b = p[(i + 1) & 1023];
    benchmark::DoNotOptimize(tmq_geo_MapDistanceInt(a.x, a.y, b.x, b.y));
    ++i;
  }
}
BENCHMARK(BM_MapDistanceInt);

void BM_NearestOnPolyline(benchmark::State& state) {
  const auto road = Road(size_t(state.range(0)));
  const auto q = RandomPoints(256, 2, 20000);
  size_t i = 0;
  for (auto _ : state) {
    TmqMapPoint out;
    int32_t seg;
    benchmark::DoNotOptimize(tmq_geo_NearestOnPolyline(int32_t(road.size()), road.data(), &q[i & 255], &out, &seg));
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * (state.range(0) - 1));
}
BENCHMARK(BM_NearestOnPolyline)->Arg(16)->Arg(128);

void BM_ClipSegment(benchmark::State& state) {
  const auto p = RandomPoints(1024, 3, 60000);
  const TmqMapRect r{114 * kDeg - 30000, 22 * kDeg - 20000, 114 * kDeg + 30000, 22 * kDeg + 20000};
  size_t i = 0;
  for (auto _ : state) {
    int32_t x1 = p[i & 1023].x, y1 = p[i & 1023].y, x2 = p[(i + 1) & 1023].x, y2 = p[(i + 1) & 1023].y;
    benchmark::DoNotOptimize(tmq_geo_ClipSegmentToRect(&x1, &y1, &x2, &y2, r.xmin, r.ymin, r.xmax, r.ymax));
    ++i;
  }
}
BENCHMARK(BM_ClipSegment);

void BM_ClipPolylineRuns(benchmark::State& state) {
  const auto road = Road(256);
  TmqMapRect r{114 * kDeg + 50000, 22 * kDeg + 20000, 114 * kDeg + 250000, 22 * kDeg + 200000};
  std::vector<TmqMapPoint> dst(256);
  for (auto _ : state) {
    int32_t from = 0, runs = 0;
    for (;;) {
      int32_t size = int32_t(dst.size());
      const int32_t next = tmq_geo_ClipPolylineRun(road.data() + from, int32_t(road.size()) - from, &r, dst.data(), &size);
      runs += size > 0;
      if (next <= 0) break;
      from += next;
    }
    benchmark::DoNotOptimize(runs);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 255);
}
BENCHMARK(BM_ClipPolylineRuns);

void BM_ClipPolygon(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<TmqMapPoint> poly;
  for (int i = 0; i < n; ++i) {
    const double a = -2 * M_PI * i / n;
    poly.push_back({int32_t(50000 * std::cos(a)), int32_t(50000 * std::sin(a))});
  }
  poly.push_back(poly.front());
  std::vector<TmqMapPoint> work(4 * poly.size() + 8), out(4 * poly.size() + 8);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tmq_geo_ClipPolygonToRect(-30000, -40000, 40000, 30000, work.data(), 0, int32_t(poly.size()), poly.data(), out.data()));
}
BENCHMARK(BM_ClipPolygon)->Arg(16)->Arg(256);

void BM_PointInPolygon(benchmark::State& state) {
  std::vector<TmqMapPoint> poly;
  for (int i = 0; i < 64; ++i) {
    const double a = -2 * M_PI * i / 64;
    poly.push_back({int32_t(50000 * std::cos(a)), int32_t(50000 * std::sin(a))});
  }
  poly.push_back(poly.front());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tmq_geo_PointInPolygon(int32_t(i % 100000) - 50000, 1000, int32_t(poly.size()), poly.data()));
    i += 37;
  }
}
BENCHMARK(BM_PointInPolygon);

void BM_Bearing(benchmark::State& state) {
  const auto p = RandomPoints(1024, 4, 100000);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tmq_geo_Bearing(p[i & 1023].x - p[(i + 7) & 1023].x, p[i & 1023].y - p[(i + 7) & 1023].y));
    ++i;
  }
}
BENCHMARK(BM_Bearing);

}  // namespace
