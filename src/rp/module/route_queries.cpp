// Queries on the held route.
#include "rp/module/route_queries.h"

#include <algorithm>

#include "rp/module/module_state.h"

const TmqRouteLink* tmq_hc_rp_NextRouteLink(const TmqRouteStore& r, int16_t* segment, int16_t* link) {
  if (r.valid == 0) return nullptr;
  if (*segment == -2) *segment = 0, *link = -1;
  for (;;) {
    if (*segment < 0 || *segment >= r.head.segmentCount) return nullptr;
    const TmqRouteSegment& seg = r.segments[*segment];
    if (*link + 1 < tmq_rp_SegLinkCount(seg)) {
      ++*link;
      return &r.links[seg.firstLink + *link];
    }
    ++*segment;
    *link = -1;
  }
}

int32_t tmq_hc_rp_GetRouteExtent(const TmqRouteStore& r, TmqMapRect* box) {
  int32_t level = 0;
  auto grow = [box](int32_t x, int32_t y) {
    box->xmin = std::min(box->xmin, x), box->ymin = std::min(box->ymin, y);
    box->xmax = std::max(box->xmax, x), box->ymax = std::max(box->ymax, y);
  };
  for (int32_t g = 0; r.valid != 0 && g < r.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = r.segments[g];
    grow(seg.startOnLinkX, seg.startOnLinkY);
    grow(seg.endOnLinkX, seg.endOnLinkY);
    const int32_t n = tmq_rp_SegLinkCount(seg);
    for (int32_t k = 0; k + 1 < n; ++k) {
      const TmqRouteLink& l = r.links[seg.firstLink + k];
      grow(l.nodeX, l.nodeY);
      level = std::max(level, tmq_rp_LinkLevel(l));
    }
  }
  return box->xmax < box->xmin || box->ymax < box->ymin ? -1 : level;
}

int32_t tmq_hc_rp_GetLinkRouteDistance(const TmqLinkRef* ref, int32_t* along) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (ref == nullptr || along == nullptr) return kRpmBadArgument;
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  int16_t segment = -2, link = -2;
  int64_t metres = 0;
  while (const TmqRouteLink* l = tmq_hc_rp_NextRouteLink(s->store, &segment, &link)) {
    if (static_cast<int32_t>(l->cellId) == ref->cell_id && static_cast<uint16_t>(l->linkIndex) == tmq_link_ref_link(*ref)) {
      *along = static_cast<int32_t>(metres);
      return 0;
    }
    metres += tmq_rp_LinkLength(*l);
  }
  return kRouteQueryNotFound;
}
