// Road path expansion over a branch stack.
#include "loc/match/path_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "loc/match/chain_lookups.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/road_trails.h"
#include "util/clip.h"

namespace {

// Grows road paths through the network from one start link. Each step reads the links connected at
// the current path's end node, appends the first usable one in place and gives each further one a
// copy of the path. A new link whose far end lies in the box goes on the branch stack if its path
// may still grow; the next step pops a branch and finds its path again by last link and direction.
// Entries point into the caller's point store, so the store must outlive the blocks.
constexpr int kFormFour = 4;
constexpr int kFormFourRun = 3;
constexpr int kConnections = 20;

bool Inside(TmqMapPoint p, const TmqLocBox& b) {
  return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax;
}

// The branch record: the link entered, the node and point where the path goes on.
struct Branch {
  int32_t cell;
  int16_t link;
  uint8_t reversed;
  int16_t node;
  TmqMapPoint point;
};
// Push and Pop copy a Branch bytewise into the stack's record, so a field added to Branch must
// still fit there.
static_assert(sizeof(Branch) <= sizeof(TmqLocBranchRecord));

// The open branches live on the branch stack of the road trails: a full stack
// drops its oldest branch.
void Push(TmqLocBranchStack* stack, const Branch& b) {
  TmqLocBranchRecord r{};
  std::memcpy(r.bytes, &b, sizeof b);
  tmq_loc_PushBranch(stack, &r);
}

// False when the stack is empty; *b is then left untouched.
bool Pop(TmqLocBranchStack* stack, Branch* b) {
  TmqLocBranchRecord r;
  if (tmq_loc_PopBranch(stack, &r) < 0) return false;
  std::memcpy(b, r.bytes, sizeof *b);
  return true;
}

}  // namespace

// Copies as many points as the store still has room for, so pointCount can be smaller than n,
// while value is the length in metres of all n points. The return value is true in every case.
bool tmq_loc_MakeChainEntry(int32_t cell, int16_t link, const TmqLocLinkInfo& info, const TmqMapPoint* pts, int32_t n,
                            uint8_t reversed, TmqMapPoint* store, int32_t* fill, double ux, double uy,
                            TmqLocChainEntry* e) {
  std::memset(e, 0, sizeof *e);
  e->cellId = cell;
  e->linkIndex = link;
  e->startNode = info.startNode;
  e->endNode = info.endNode;
  e->form = static_cast<int16_t>(tmq_loc_LinkForm(info));
  e->roadKind = info.roadKind;
  e->branchAttribute = static_cast<int16_t>(tmq_loc_LinkAttribute(info));
  e->travelCode = static_cast<uint8_t>(tmq_loc_LinkTravel(info));
  e->reversed = reversed;
  const int32_t room = std::max<int32_t>(0, kLocPointStoreMax - *fill);
  const int32_t k = std::min(n, room);
  std::copy(pts, pts + k, store + *fill);
  e->points = store + *fill;
  e->pointCount = static_cast<int16_t>(k);
  *fill += k;
  e->value = static_cast<int32_t>(tmq_loc_PolylineMetres(pts, n, ux, uy));
  return true;
}

int tmq_loc_ClipEntryToBox(TmqLocChainEntry* entry, TmqMapPoint* store_points, int16_t entry_node,
                           const TmqLocBox& box) {
  const int32_t n = entry->pointCount;
  if (n <= 0 || store_points == nullptr) return -1;
  const bool from_first = entry_node == entry->startNode;
  // Index 0 is the point where the path enters the link, whichever way the link was digitised.
  auto at = [&](int32_t i) -> TmqMapPoint& { return store_points[from_first ? i : n - 1 - i]; };
  // Only the far end counts here: a shape that leaves the box and comes back is kept whole.
  if (Inside(at(n - 1), box)) return 1;
  if (!Inside(at(0), box)) return -1;
  // The far end is known to be outside, so this walk stops before the last point and last_in + 1
  // is a valid index.
  int32_t last_in = 0;
  while (last_in + 1 < n && Inside(at(last_in + 1), box)) ++last_in;
  double x1 = at(last_in).x, y1 = at(last_in).y, x2 = at(last_in + 1).x, y2 = at(last_in + 1).y;
  if (tmq_geo_ClipSegmentToRectD(&x1, &y1, &x2, &y2, box.xmin, box.ymin, box.xmax, box.ymax) == 1) {
    // The first outside point is overwritten by the border crossing, so the cut shape ends on the
    // box edge.
    at(last_in + 1) = {static_cast<int32_t>(std::lround(x2)), static_cast<int32_t>(std::lround(y2))};
    const int32_t kept = last_in + 2;
    // Seen against the digitised order, the kept points sit at the tail and must move to the
    // front, where the entry's points begin. With n = 6 and last_in = 2, four points are kept and
    // slots 2 to 5 move to 0 to 3.
    if (!from_first) std::copy(store_points + (n - kept), store_points + n, store_points);
    entry->pointCount = static_cast<int16_t>(kept);
  }
  return 0;
}

int tmq_loc_ChainMayGrow(int32_t limit, const TmqLocChainBlock* block) {
  int run = 0;
  // Only the unbroken run at the end of the path counts: three links of form 4 may still grow, a
  // fourth stops it.
  for (int i = block->count - 1; i >= 0 && block->entries[i].form == kFormFour; --i) ++run;
  if (run > kFormFourRun) return 0;
  if (limit == -1) return 1;
  int64_t sum = 0;
  // The sum includes the last link, so a path may pass the limit by one link. With limit 500,
  // lengths 0, 300 and 200 may grow; one more link of 50 is appended if it fits, and then growth
  // stops.
  for (int i = 0; i < block->count; ++i) sum += block->entries[i].value;
  return sum <= limit ? 1 : 0;
}

int tmq_loc_ExpandRoadPaths(int32_t cell, int16_t link, int16_t node, const TmqLocBox& box, int32_t limit,
                            TmqLocChainBlock* blocks, int32_t* block_count, TmqMapPoint* store, int32_t* point_count,
                            double units_x, double units_y) {
  if (block_count == nullptr) return -1;
  const int32_t capacity = *block_count;
  *block_count = 0;
  if (capacity <= 0 || blocks == nullptr || store == nullptr || point_count == nullptr) return -1;
  // Filling goes on after the points already stored, which lets several calls share one store.
  int32_t fill = std::clamp<int32_t>(*point_count, 0, kLocPointStoreMax);
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0 || n <= 0 ||
      tmq_loc_LinkTravel(info) == kLocTravelClosed)
    return -1;
  TmqLocBranchStack stack;
  stack.count = 0;
  TmqLocChainBlock& first = blocks[0];
  std::memset(&first, 0, sizeof first);
  // Going on at the end node means driving the link in its digitised order; any other node is
  // taken as the start node.
  const uint8_t rev0 = node == info.endNode ? 0 : 1;
  tmq_loc_MakeChainEntry(cell, link, info, pts, n, rev0, store, &fill, units_x, units_y, &first.entries[0]);
  // The start link does not count towards the distance limit.
  first.entries[0].value = 0;
  // Taken from the shape as read, because clipping may move the stored end point, and connected
  // links are matched to this point by exact coordinates.
  const TmqMapPoint start_end = node == info.endNode ? pts[n - 1] : pts[0];
  tmq_loc_ClipEntryToBox(&first.entries[0], store + (fill - first.entries[0].pointCount),
                         rev0 ? info.endNode : info.startNode, box);
  first.count = 1;
  int32_t count = 1;
  int32_t cur_block = 0;
  int32_t cur_cell = cell;
  int16_t cur_link = link, cur_node = node;
  TmqMapPoint cur_end = start_end;
  for (;;) {
    TmqLinkRef refs[kConnections];
    int32_t k = 0;
    tmq_loc_FetchConnectedLinks(cur_cell, cur_node, kConnections, &k, refs);
    bool first_way = true;
    // The path as it was before the first way on is appended. At a fork of path A-B into C and D,
    // C extends the block to A-B-C, and D starts a new block A-B-D from this copy.
    TmqLocChainBlock copy = blocks[cur_block];
    for (int32_t i = 0; i < k; ++i) {
      const auto l = static_cast<int16_t>(refs[i].code & 0xFFFF);
      if (l == cur_link && refs[i].cell_id == cur_cell) continue;
      int32_t m = kLocShapeMax;
      TmqLocLinkInfo li;
      if (tmq_loc_ReadLinkShape(refs[i].cell_id, l, &li, 0, pts, &m) != 0 || m <= 0) continue;
      const int travel = tmq_loc_LinkTravel(li);
      if (travel == kLocTravelClosed) continue;
      const bool forward = pts[0].x == cur_end.x && pts[0].y == cur_end.y;
      // A one-way link is passed over when the path would enter it at its exit end.
      if ((forward && travel == kLocTravelBackward) || (!forward && travel == kLocTravelForward)) continue;
      TmqLocChainEntry e;
      const int32_t fill_before = fill;
      tmq_loc_MakeChainEntry(refs[i].cell_id, l, li, pts, m, forward ? 0 : 1, store, &fill, units_x, units_y, &e);
      const int16_t entry_node = forward ? li.startNode : li.endNode;
      const int s = tmq_loc_ClipEntryToBox(&e, store + fill_before, entry_node, box);
      const Branch b{refs[i].cell_id, l, e.reversed, forward ? li.endNode : li.startNode,
                     forward ? pts[m - 1] : pts[0]};
      if (first_way) {
        TmqLocChainBlock& blk = blocks[cur_block];
        if (blk.count <= kLocChainEntries - 1 && !tmq_loc_BlockHasLink(refs[i].cell_id, l, &blk)) {
          blk.entries[blk.count++] = e;
          if (blk.count < kLocChainEntries && tmq_loc_ChainMayGrow(limit, &blk) == 1 && s == 1) Push(&stack, b);
          first_way = false;
        } else {
          // A rejected link gives its points back, and first_way stays true so that the next link
          // can still extend this block in place.
          fill = fill_before;
        }
        continue;
      }
      if (count >= capacity) {
        fill = fill_before;
        goto done;
      }
      if (copy.count < kLocChainEntries && !tmq_loc_BlockHasLink(refs[i].cell_id, l, &copy)) {
        TmqLocChainBlock& nb = blocks[count++];
        nb = copy;
        nb.entries[nb.count++] = e;
        // The last free block ends the whole expansion, even with branches still open on the
        // stack.
        if (count >= capacity) goto done;
        if (nb.count < kLocChainEntries && tmq_loc_ChainMayGrow(limit, &nb) == 1 && s == 1) Push(&stack, b);
      } else {
        fill = fill_before;
      }
    }
    {
      Branch b;
      if (!Pop(&stack, &b)) break;
      // A branch record holds no block index, so the block is looked up by its last entry.
      const int found = tmq_loc_FindBlockEndingWith(b.cell, b.link, b.reversed, blocks, count);
      if (found == kLocNoBlock) break;
      cur_block = found;
      cur_cell = b.cell;
      cur_link = b.link;
      cur_node = b.node;
      cur_end = b.point;
    }
  }
done:
  *block_count = count;
  *point_count = fill;
  return 0;
}
