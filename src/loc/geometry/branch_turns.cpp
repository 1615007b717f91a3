// Junction turns along road chains and branch offsets.
#include "loc/geometry/branch_turns.h"

#include <cmath>
#include <cstdlib>

#include "loc/geometry/turn_geometry.h"

namespace {

constexpr int32_t kTurnThreshold = 10;
constexpr double kDegToRad = M_PI / 180.0;
constexpr double kWholeTolerance = 1e-9;

// Point i of an entry in travel order.
const TmqMapPoint& travel_point(const TmqLocChainEntry& e, int i) {
  return e.reversed ? e.points[e.pointCount - 1 - i] : e.points[i];
}

}  // namespace

int32_t tmq_loc_RoadWidthByClass(int16_t cls) {
  if (cls >= 0 && cls <= 2) return 15;
  if (cls == 3) return 10;
  return 8;
}

int tmq_loc_BranchOffset(int16_t cls, int32_t turn_before, int32_t turn, int32_t dist, int32_t* total,
                         int32_t* offset) {
  const int32_t sum = turn_before + turn;
  if (total != nullptr) *total = sum;
  if (offset != nullptr) {
    // The tolerance keeps exact products whole: 100 x sin 30 is 50, not 49.
    const int32_t side = static_cast<int32_t>(dist * std::sin(std::abs(turn) * kDegToRad) + kWholeTolerance);
    const int32_t v = side - tmq_loc_RoadWidthByClass(cls) / 2;
    *offset = v > 0 ? v : 0;
  }
  if (std::abs(sum) <= kTurnThreshold) return 0;
  return sum > 0 ? 2 : 1;
}

int tmq_loc_ChainJunctionTurn(const TmqLocChainBlock* block, int16_t row, int32_t* angle, int32_t* value) {
  if (block == nullptr || row < 0 || row >= block->count || row >= kLocChainEntries) return -1;
  if (angle != nullptr) *angle = 0;
  if (value != nullptr) *value = 0;
  if (row == 0) return 0;
  const TmqLocChainEntry& before = block->entries[row - 1];
  const TmqLocChainEntry& here = block->entries[row];
  if (value != nullptr) *value = here.value;
  // A and B: the last two points of the link before; C: the second point of this one.
  if (before.points == nullptr || here.points == nullptr || before.pointCount < 2 || here.pointCount < 2) return -1;
  const TmqMapPoint& a = travel_point(before, before.pointCount - 2);
  const TmqMapPoint& b = travel_point(before, before.pointCount - 1);
  const TmqMapPoint& c = travel_point(here, 1);
  int32_t turn = 0;
  const int r = tmq_loc_TurnAtPoint(a.x, a.y, b.x, b.y, c.x, c.y, &turn);
  if (angle != nullptr) *angle = turn;
  return r;
}
