// Stored routes into the route store: the image becomes an export block that
// the store's checked import takes in.
#include "rp/record/stored_route.h"

#include "rp/record/route_layout.h"
#include "util/byte_io.h"

// Wraps the image in an export header and hands it to tmq_rp_ImportRoute, so stored routes pass
// the same checks as imported ones. The link counts inside the segments must add up to linkCount,
// or the size check there refuses the block.
int32_t tmq_rp_LoadStoredRoute(TmqRouteStore* store, const TmqStoredRouteImage* im) {
  if (store == nullptr || im == nullptr || im->segmentCount < 1 || im->linkCount < 0) return kRpBadArgument;
  const int32_t s = im->segmentCount;
  const int64_t total = tmq_rp_ExportSize(s, im->linkCount);
  std::vector<uint8_t> block;
  block.reserve(static_cast<size_t>(total));
  ByteWriter w(&block);
  w.u32(route_export::kMagic);
  w.u32(static_cast<uint32_t>(total));
  w.u32(0);
  w.u32(static_cast<uint32_t>(total));
  w.u32(0);
  // Segments and links are copied byte for byte, so the image must already hold them in the 72 and
  // 24 byte layouts of route_layout.h.
  w.bytes(im->segments, static_cast<size_t>(s) * route_segment::kSize);
  w.bytes(im->links, static_cast<size_t>(im->linkCount) * route_link::kSize);
  TmqRoute head;
  head.segmentCount = im->segmentCount;
  // Only the low 16 bits of value survive in this field.
  head.reserved2 = static_cast<int16_t>(im->value);
  head.planFlags = im->word1;
  head.reserved8 = im->word2;
  // Every import failure, a full link store included, comes back as kRpBadArgument.
  return tmq_rp_ImportRoute(store, &head, block.data(), static_cast<int64_t>(block.size())) == kRpOk ? kRpOk
                                                                                                   : kRpBadArgument;
}

int32_t tmq_rp_MarkSegmentState(TmqRouteStore* store, int32_t segment, int32_t state) {
  if (store == nullptr || !store->valid || segment < 0 || segment >= store->head.segmentCount) return kRpBadArgument;
  // The setter keeps two bits, so state 5 would be stored as 1. The callbacks are not run.
  tmq_rp_SetSegLegState(store->segments[static_cast<size_t>(segment)], state);
  return kRpOk;
}

void tmq_rp_ShapeRouteOf(const TmqRouteStore* store, TmqShapeRouteView* view) {
  view->segmentLinks.clear();
  view->links.clear();
  view->route = TmqShapeRoute{};
  view->legs.clear();
  view->linkLengths.clear();
  view->holder = TmqRouteHolderView{};
  // The view was emptied first, so without a valid route the caller gets an empty one and no
  // leftovers.
  if (store == nullptr || !store->valid) return;
  for (int32_t i = 0; i < store->head.segmentCount; ++i) {
    const TmqRouteSegment& seg = store->segments[static_cast<size_t>(i)];
    const int32_t n = tmq_rp_SegLinkCount(seg);
    view->segmentLinks.push_back(n);
    view->legs.push_back(TmqRouteLegView{seg.startX, seg.startY, seg.endX, seg.endY, seg.nodeWord});
    for (int32_t k = 0; k < n; ++k) {
      const TmqRouteLink& l = store->links[static_cast<size_t>(seg.firstLink + k)];
      view->linkLengths.push_back(tmq_rp_LinkLength(l));
      TmqShapeRouteLink s{};
      s.cellId = static_cast<int32_t>(l.cellId);
      // The cast keeps the 16 bits unsigned: an index of -1 becomes 65535.
      s.linkNumber = static_cast<uint16_t>(l.linkIndex);
      s.reverse = tmq_rp_LinkReverse(l) ? 1 : 0;
      s.level = static_cast<uint8_t>(tmq_rp_LinkLevel(l));
      // A link is left at its node: it starts where the link before was left,
      // the route's first link at the route's start.
      s.start = view->links.empty() ? TmqMapPoint{seg.startX, seg.startY} : view->links.back().end;
      // The next link starts here, across a leg boundary too.
      s.end = TmqMapPoint{l.nodeX, l.nodeY};
      s.linkRef = static_cast<uint32_t>(static_cast<uint16_t>(l.linkIndex));
      view->links.push_back(s);
    }
  }
  // Pointers are taken only now, because push_back may move a vector's storage. They point into
  // the view's own vectors, so these must not grow while route or holder is in use.
  view->route.segmentCount = static_cast<int32_t>(view->segmentLinks.size());
  view->route.segmentLinkCounts = view->segmentLinks.data();
  view->route.linkCount = static_cast<int32_t>(view->links.size());
  view->route.links = view->links.data();
  view->holder = TmqRouteHolderView{1, static_cast<int16_t>(view->legs.size()), view->legs.data(),
                                    static_cast<int32_t>(view->linkLengths.size()), view->linkLengths.data()};
}
