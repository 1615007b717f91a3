// The route map's pieces: the route walker's runs joined into route pieces at
// the start of one 64 KB buffer, and the roads that branch off the route at
// the end nodes of its shape links stored from the buffer's end downward; and
// the data engine's road services in the renderer's slot order.
#include <algorithm>
#include <cstring>

#include "dal/road_network.h"
#include "tile/route/route_window.h"

namespace {

// Both sizes are kept as signed 32-bit values so that they mix with the collector's signed offsets
// without a conversion to unsigned.
constexpr int32_t kHeader = static_cast<int32_t>(sizeof(TmqRoutePiece));
constexpr int32_t kPoint = static_cast<int32_t>(sizeof(TmqMapPoint));

// Fn has to match the signature of the function stored in that slot, because the cast hides a
// mismatch from the compiler. An empty slot comes back as a null pointer, which is why callers
// test the result.
template <typename Fn>
Fn Op(const TmqTileRenderer* r, int slot) {
  return reinterpret_cast<Fn>(r->layerOps.slots[slot]);
}

// Route pieces grow up from the start and branches grow down from the end, so the free room is
// what both leave between them. The sum is made in 64 bits so that a large request cannot wrap
// round and seem to fit.
bool Fits(const TmqRoutePieceCollector* c, int64_t bytes) {
  return int64_t{c->topUsed} + c->bottomUsed + bytes <= kRoutePieceBufferBytes;
}

bool Same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

// Each cell is listed once, in the order first met, since the POI labels are added per entry. When
// the list is full, further cells are dropped silently and the pieces themselves are still stored.
void NoteCell(TmqRoutePieceCollector* c, int32_t cell) {
  if (c->cellCount >= kRouteWindowCells) return;
  if (std::find(c->cells, c->cells + c->cellCount, cell) != c->cells + c->cellCount) return;
  c->cells[c->cellCount++] = cell;
}

int32_t ShapeLinkCell(const TmqShapeRecord& r) { return static_cast<int32_t>(r.linkRef); }
int32_t ShapeLinkLink(const TmqShapeRecord& r) { return static_cast<int32_t>(r.word1 & 0xFFFF); }

}  // namespace

// Returns 0 to go on and -1 when the buffer cannot take the run. A run longer than
// kRoutePieceMaxPoints keeps its leading points.
int tmq_tile_CollectRoutePiece(TmqRouteDisplay* d, void* context, TmqShapePoint* run, int32_t count, int32_t,
                               int32_t* scratch, int32_t capacity, const TmqRouteSegmentStyle*) {
  auto* c = static_cast<TmqRoutePieceCollector*>(context);
  if (d == nullptr || c == nullptr || c->buffer == nullptr || run == nullptr || count < 1) return 0;
  if (count > kRoutePieceMaxPoints) count = kRoutePieceMaxPoints;
  // The header is counted even if the run later joins the current piece, so a joining run may be
  // refused when just its points would still fit.
  if (!Fits(c, int64_t{count} * kPoint + kHeader)) return -1;
  const int32_t firstLink = c->report.firstShapeLink, lastLink = c->report.lastShapeLink;
  // The style of the run's first shape link stands for the whole run; -1 means that no installed
  // style covers it.
  const int32_t kind = firstLink >= 0 ? tmq_tile_RouteStyleOfShapeLink(d, firstLink) : -1;
  // tmq_tile_CollectBranchLinks is reached through a callback that has no scratch argument, so the
  // area is handed over in the collector.
  c->scratch = scratch;
  c->scratchCapacity = capacity;

  TmqRoutePiece* current = c->currentPiece >= 0 ? c->PieceAt(c->currentPiece) : nullptr;
  // A run joins when it has the same style and starts exactly on the piece's last point. A run
  // without a style opens a piece of its own each time, because kind must be at least 0 here.
  const bool joins = current != nullptr && kind >= 0 && current->Count() >= 2 &&
                     current->Count() + count + 2 <= kRoutePieceMaxPoints && current->Kind() == kind &&
                     Same(c->PointsOf(*current)[current->Count() - 1], TmqMapPoint{run[0].x, run[0].y});
  if (!joins) {
    c->currentPiece = c->topUsed;
    current = c->PieceAt(c->topUsed);
    // Offsets count from the start of the buffer. The points of a route piece follow its header
    // directly, so a joining run can be appended at topUsed as long as this piece is the last one
    // at the top.
    current->pointOffset = static_cast<uint32_t>(c->topUsed + kHeader);
    current->countWord = kind >= 0 ? kPieceHasKind | static_cast<uint32_t>(kind) << kPieceKindShift : 0;
    current->roadClass = -1;
    c->topUsed += kHeader;
    ++c->routePieces;
  }
  // The write position comes from the old count, so it must be taken before countWord grows. The
  // shared point is stored twice: a piece of 5 points joined by a run of 4 holds 9, with the fifth
  // and sixth equal.
  TmqMapPoint* out = c->PointsOf(*current) + current->Count();
  for (int32_t i = 0; i < count; ++i) out[i] = TmqMapPoint{run[i].x, run[i].y};
  // The count shares its word with the kind bits, so it is added; an assignment would drop the
  // kind.
  current->countWord += static_cast<uint32_t>(count);
  c->topUsed += count * kPoint;

  if (firstLink < 0 || d->shapes == nullptr) return 0;
  const TmqShapeRecord* recs = tmq_tile_ShapeRecordsOf(d->shapes);
  const int32_t n = static_cast<int32_t>(d->shapes->recordCount);
  const auto classOf = d->renderer != nullptr ? Op<TmqLayerLinkClassFn>(d->renderer, kLayerOpLinkClass) : nullptr;
  for (int32_t s = firstLink; s <= lastLink && s < n; ++s) {
    NoteCell(c, ShapeLinkCell(recs[s]));
    if (d->renderer != nullptr) {
      const int32_t cell = ShapeLinkCell(recs[s]), link = ShapeLinkLink(recs[s]);
      const int32_t roadClass = classOf != nullptr ? classOf(cell, link) : 0;
      // The label is placed along the run just stored, not along the whole piece it may have
      // joined.
      tmq_tile_RouteWindowLinkLabel(c, cell, link, roadClass, out, count, true);
    }
    // The run ends at its last shape link's end: the roads branching off there.
    const bool branches = (c->drawFlags & kRouteWindowBranches) != 0 && (c->drawFlags & kRouteWindowLayersDrawn) == 0;
    if (branches && s == lastLink) {
      // The results -2 (a service is absent) and 1 (nothing branches off) do not stop the route;
      // -1 does.
      const int rc = tmq_tile_ForEachBranchLink(d, s, TmqMapPoint{run[count - 1].x, run[count - 1].y},
                                                tmq_tile_CollectBranchLinks, c);
      if (rc == -1) return -1;
    }
  }
  return 0;
}

// Returns 0 when the callback took the links, -1 when it refused them, 1 when no link is left
// beside the route, -2 for unusable arguments or services, and otherwise the failing service's own
// code.
int tmq_tile_ForEachBranchLink(TmqRouteDisplay* d, int32_t shapeLink, TmqMapPoint endNode,
                               int (*callback)(TmqRouteDisplay*, TmqRoutePieceCollector*, const TmqLinkRef*, int32_t),
                               TmqRoutePieceCollector* c) {
  if (d == nullptr || d->renderer == nullptr || d->shapes == nullptr || callback == nullptr) return -2;
  const TmqTileRenderer* r = d->renderer;
  const auto endNodeOf = Op<TmqLayerEndNodeFn>(r, kLayerOpEndNode);
  const auto linksAt = Op<TmqLayerNodeLinksFn>(r, kLayerOpNodeLinks);
  if (endNodeOf == nullptr || linksAt == nullptr) return -2;
  const int32_t n = static_cast<int32_t>(d->shapes->recordCount);
  if (shapeLink < 0 || shapeLink >= n) return -2;
  const TmqShapeRecord* recs = tmq_tile_ShapeRecordsOf(d->shapes);
  int32_t nodeCell = 0, node = 0;
  int rc =
      endNodeOf(ShapeLinkCell(recs[shapeLink]), ShapeLinkLink(recs[shapeLink]), endNode.x, endNode.y, &nodeCell, &node);
  if (rc != 0) return rc;
  TmqLinkRef links[kBranchLinksAtNode];
  int32_t count = 0;
  rc = linksAt(nodeCell, node, kBranchLinksAtNode, &count, links);
  if (rc != 0) return rc;
  // The count comes from a service, so it is held to the array's size before it is used as a range
  // end.
  count = std::clamp<int32_t>(count, 0, kBranchLinksAtNode);
  // Leave out the shape link itself and the route's next one.
  auto onRoute = [&](const TmqLinkRef& l) {
    // The test of s against n covers the route's last link, which has no successor. Direction is
    // not compared. With links A, B, C and D at the node and a route going from A to B, the
    // callback gets C and D.
    for (int32_t s : {shapeLink, shapeLink + 1})
      if (s < n && l.cell_id == ShapeLinkCell(recs[s]) && tmq_link_ref_link(l) == ShapeLinkLink(recs[s])) return true;
    return false;
  };
  count = static_cast<int32_t>(std::remove_if(links, links + count, onRoute) - links);
  if (count == 0) return 1;
  return callback(d, c, links, count) != 0 ? -1 : 0;
}

// Returns -1 when not even a header fits. A link whose shape cannot be read or does not fit is
// passed over, so a shorter one after it may still be stored.
int tmq_tile_CollectBranchLinks(TmqRouteDisplay* d, TmqRoutePieceCollector* c, const TmqLinkRef* links, int32_t count) {
  if (d == nullptr || d->renderer == nullptr || c == nullptr || c->buffer == nullptr || links == nullptr) return 0;
  const TmqTileRenderer* r = d->renderer;
  const auto classOf = Op<TmqLayerLinkClassFn>(r, kLayerOpLinkClass);
  const auto shapeOf = Op<TmqLayerLinkShapeFn>(r, kLayerOpLinkShape);
  if (classOf == nullptr || shapeOf == nullptr || c->scratch == nullptr) return 0;
  const TmqRoutePiece* route = c->currentPiece >= 0 ? c->PieceAt(c->currentPiece) : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (!Fits(c, kHeader)) return -1;
    const int32_t cell = links[i].cell_id, link = tmq_link_ref_link(links[i]);
    const int32_t roadClass = classOf(cell, link);
    auto* shape = reinterpret_cast<TmqMapPoint*>(c->scratch);
    int32_t n = std::min(c->scratchCapacity, kRoutePieceMaxPoints);
    if (shapeOf(cell, link, &n, shape) != 0) continue;
    // n goes in as the room offered and comes back as the number of points, so it is limited again
    // before it sizes the reversal and the copy.
    n = std::clamp<int32_t>(n, 0, std::min(c->scratchCapacity, kRoutePieceMaxPoints));
    if (n < 1 || !Fits(c, int64_t{n} * kPoint + kHeader)) continue;
    // The piece starts at the junction.
    if (route != nullptr && route->Count() > 0 && !Same(shape[0], c->PointsOf(*route)[route->Count() - 1]))
      std::reverse(shape, shape + n);
    // Going down from the end, each branch has its header first and its points below it. With
    // 8-byte points, a first branch of 3 points puts its header kHeader bytes before the end and
    // its points 24 bytes lower; bottomUsed then places the next header just under those points.
    const int32_t header = kRoutePieceBufferBytes - c->bottomUsed - kHeader;
    const int32_t points = header - n * kPoint;
    TmqRoutePiece* piece = c->PieceAt(header);
    piece->pointOffset = static_cast<uint32_t>(points);
    piece->countWord = static_cast<uint32_t>(n);
    piece->roadClass = roadClass;
    std::memcpy(c->buffer + points, shape, static_cast<size_t>(n) * sizeof(TmqMapPoint));
    c->bottomUsed += kHeader + n * kPoint;
    ++c->branchPieces;
    tmq_tile_RouteWindowLinkLabel(c, cell, link, roadClass, reinterpret_cast<const TmqMapPoint*>(c->buffer + points), n,
                                  false);
  }
  return 0;
}

namespace {

constexpr uint32_t kRoadClassShift = 12;

// Both ends are reported at height 0 with success, so callers see a flat link.
int DalLinkHeights(int32_t, int32_t, int16_t* start, int16_t* end, int32_t*) {
  if (start != nullptr) *start = 0;
  if (end != nullptr) *end = 0;
  return 0;
}

int DalNodeLinks(int32_t nodeCell, int32_t node, int32_t capacity, int32_t* count, TmqLinkRef* links) {
  return tmq_dal_get_connected_links(nodeCell, node, capacity, count, links);
}

int DalEndNode(int32_t cellId, int32_t link, int32_t x, int32_t y, int32_t* nodeCell, int32_t* node) {
  return tmq_dal_find_link_across_border(cellId, link, x, y, nodeCell, node);
}

// The class is bits 12 to 15 of attr_a, so 0x3000 gives 3. A failed read gives -1, which the label
// code raises to 0.
int32_t DalLinkClass(int32_t cellId, int32_t link) {
  TmqLinkInfo info;
  if (tmq_dal_read_link(link, cellId, &info, 0, nullptr, nullptr) != 0) return -1;
  return static_cast<int32_t>((info.attr_a >> kRoadClassShift) & 15u);
}

// The engine takes the link before the cell, the reverse of the slot's order.
int DalLinkShape(int32_t cellId, int32_t link, int32_t* count, TmqMapPoint* points) {
  return tmq_dal_read_link(link, cellId, nullptr, 0, points, count);
}

int DalLinkName(int32_t cellId, int32_t link, char16_t* buffer, int32_t bytes) {
  if (buffer == nullptr || bytes < 2) return -1;
  TmqLinkInfo info;
  const int rc = tmq_dal_read_link(link, cellId, &info, 1, nullptr, nullptr);
  buffer[0] = 0;
  if (rc != 0) return rc;
  // Two bytes are held back for the terminator and the rest is rounded down to whole 16-bit units.
  // With bytes = 7, at most 4 bytes are copied and the terminator goes into the third unit.
  const size_t n = std::min<size_t>(static_cast<size_t>(bytes) - 2, sizeof info.name - 2) & ~size_t{1};
  std::memcpy(buffer, info.name, n);
  buffer[n / 2] = 0;
  return 0;
}

// Finer links of a link: the data engine expands route links itself, so the
// route window is handed none.
int DalNoExpansion(int32_t, int32_t, TmqLinkRef*, int32_t, int32_t* count) {
  if (count != nullptr) *count = 0;
  return 0;
}

}  // namespace

void tmq_tile_DalLayerDrawOps(TmqTileLayerDrawOps* ops) {
  if (ops == nullptr) return;
  ops->slots[kLayerOpLinkHeights] = reinterpret_cast<void*>(DalLinkHeights);
  ops->slots[kLayerOpNodeLinks] = reinterpret_cast<void*>(DalNodeLinks);
  ops->slots[kLayerOpEndNode] = reinterpret_cast<void*>(DalEndNode);
  ops->slots[kLayerOpLinkClass] = reinterpret_cast<void*>(DalLinkClass);
  ops->slots[kLayerOpLinkShape] = reinterpret_cast<void*>(DalLinkShape);
  ops->slots[kLayerOpRoadNumber] = reinterpret_cast<void*>(tmq_dal_get_road_number);
  ops->slots[kLayerOpLinkName] = reinterpret_cast<void*>(DalLinkName);
  // The loop fills every slot above kLayerOpLinkName, so a service given a higher slot must be set
  // after it or it is overwritten.
  for (int slot = kLayerOpLinkName + 1; slot < kLayerDrawOpSlots; ++slot)
    ops->slots[slot] = reinterpret_cast<void*>(DalNoExpansion);
}
