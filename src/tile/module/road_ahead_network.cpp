// The road-ahead view's services over the data engine's road network: the
// current link, the links ahead and the roads around them, link shapes and the
// vehicle's place on the links ahead.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "dal/data_path.h"
#include "dal/road_network.h"
#include "tile/module/road_ahead.h"

namespace {

constexpr int kRoadCellKind = 6;
constexpr int kRoadCellLevel = 1;  // when the object's cell does not tell its level

// Every service gets back, as host, the network pointer that tmq_tile_RoadAheadNetworkServices
// stored.
TmqRoadAheadNetwork* Of(void* host) { return static_cast<TmqRoadAheadNetwork*>(host); }

// The rectangle is ordered x0, y0, x1, y1; one of zero width or height counts as empty.
bool RectEmpty(const int32_t* r) { return r[2] <= r[0] || r[3] <= r[1]; }

// Keeps the link it reads in the network, because LinksAhead, ShapeAhead and Matched start from it
// and give nothing until this has succeeded. A failed read clears hasCurrent and leaves out
// untouched.
int CurrentLink(void* host, TmqRoadAheadRecord* out) {
  TmqRoadAheadNetwork* n = Of(host);
  TmqCurrentLink c;
  std::memset(&c, 0, sizeof c);
  if (tmq_dal_get_current_link(&c) != 0) {
    n->hasCurrent = false;
    return -1;
  }
  n->current = c;
  n->hasCurrent = true;
  *out = TmqRoadAheadRecord{};
  // At a junction only the flag is set and the other fields keep their reset values, yet
  // hasCurrent stays true, so the links ahead can still be asked for.
  if (tmq_current_link_is_junction(c)) {
    out->flags = 1u;  // the junction form: the view is not drawn
    return 0;
  }
  out->heading = c.object.heading;
  out->node = c.object.node;
  out->link = c.object.link;
  out->cell = c.object.cell_id;
  out->x = c.object.x;
  out->y = c.object.y;
  out->distance = c.object.distance;
  out->aheadX = c.object.point_x;
  out->aheadY = c.object.point_y;
  return 0;
}

int LinksAhead(void* host, TmqLinkAhead* out, int32_t capacity) {
  TmqRoadAheadNetwork* n = Of(host);
  if (!n->hasCurrent || !out || capacity < 1) return 0;
  return tmq_dal_get_links_ahead(n->rect, &n->current, out, capacity);
}

int ShapeAhead(void* host, TmqLinkAhead* out, int32_t capacity) {
  TmqRoadAheadNetwork* n = Of(host);
  if (!n->hasCurrent || !out || capacity < 1 || RectEmpty(n->rect)) return 0;
  // The cells of the level the network of the object's cell lives at.
  int32_t x0, y0, x1, y1;
  // Only the returned level is used here; the corner values are not read.
  int level = tmq_dal_cell_rect(n->current.object.cell_id, &x0, &y0, &x1, &y1);
  if (level < 0) level = kRoadCellLevel;
  int32_t cells[kRoadAheadMaxCells];
  // Goes in as the room in cells and comes back as the number listed.
  int count = kRoadAheadMaxCells;
  if (tmq_dal_list_cells_in_rect(kRoadCellKind, level, n->rect[0], n->rect[1], n->rect[2], n->rect[3], &count, cells) <
      0)
    return 0;
  // Keeps the count within the array, whatever the listing reported.
  count = std::clamp(count, 0, kRoadAheadMaxCells);
  return tmq_dal_get_shape_ahead(n->rect, &n->current, cells, count, nullptr, 0, out, capacity);
}

// Writes x, y pairs in the link's stored order, so points needs room for 2 * capacity values.
// Returns the number of points, or -1 on failure.
int ReadShape(void*, const TmqLinkAhead* link, int32_t* points, int32_t capacity) {
  if (!link || !points || capacity < 1) return -1;
  std::vector<TmqMapPoint> shape(static_cast<size_t>(capacity));
  int32_t count = capacity;
  if (tmq_dal_get_link_shape(link->link, link->cell_id, kRoadCellKind, shape.data(), &count, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) != 0)
    return -1;
  count = std::clamp(count, 0, capacity);
  for (int32_t i = 0; i < count; ++i) {
    points[2 * i] = shape[static_cast<size_t>(i)].x;
    points[2 * i + 1] = shape[static_cast<size_t>(i)].y;
  }
  return count;
}

// The vehicle's position, matched to the nearest shape point of the links ahead.
int Matched(void* host, TmqRoadAheadMatch* m) {
  TmqRoadAheadNetwork* n = Of(host);
  const TmqDalGuideService* guide = tmq_dal_guide_service();
  TmqMapPoint v{};
  if (!m || !n->hasCurrent || !guide || !guide->vehicle_position || guide->vehicle_position(guide->self, &v) != 0)
    return -1;
  *m = TmqRoadAheadMatch{};
  m->x = v.x;
  m->y = v.y;
  std::vector<TmqLinkAhead> links(kMaxLinksAhead);
  const int32_t count = std::clamp(LinksAhead(host, links.data(), kMaxLinksAhead), 0, kMaxLinksAhead);
  std::vector<int32_t> shape(2 * kRoadAheadShapeCapacity);
  int64_t best = INT64_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const TmqLinkAhead& l = links[static_cast<size_t>(i)];
    // A failed read gives -1, so the loop below skips that link.
    const int points = ReadShape(host, &l, shape.data(), kRoadAheadShapeCapacity);
    for (int k = 0; k < points; ++k) {
      // Widened before subtracting: a difference of 100000 units already squares to 10^10, beyond
      // 32 bits.
      const int64_t dx = static_cast<int64_t>(shape[2 * k]) - v.x, dy = static_cast<int64_t>(shape[2 * k + 1]) - v.y;
      // On a tie the earlier point stays, so a point shared by two links belongs to the one listed
      // first.
      if (dx * dx + dy * dy >= best) continue;
      best = dx * dx + dy * dy;
      m->mode = 1;
      m->cell = l.cell_id;
      m->link = l.link;
      // The index follows the stored order even when the link is travelled against it; forward
      // tells which applies.
      m->pointIndex = k;
      m->pointCount = points;
      m->forward = (l.flags & kTmqAheadAgainst) == 0;
    }
  }
  // Succeeds even when no shape point was found; then only x and y are filled in.
  return 0;
}

int Draw(void* host, const TmqRoadAheadState* state) {
  const TmqRoadAheadNetwork* n = Of(host);
  return n->draw ? n->draw(n->drawHost, state) : 0;
}

}  // namespace

// The network is held by pointer, so it must outlive the returned services.
TmqRoadAheadServices tmq_tile_RoadAheadNetworkServices(TmqRoadAheadNetwork* network) {
  return TmqRoadAheadServices{network, CurrentLink, LinksAhead, ShapeAhead, ReadShape, Matched, Draw};
}
