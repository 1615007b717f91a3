// Route backup during re-planning and link connections.
#include "rp/plan/route_backup.h"

#include <cstdio>
#include <set>
#include <utility>

#include "hml/porting.h"
#include "util/geometry.h"

int32_t tmq_rp_BackupPath(const char* root, char* out, size_t capacity) {
  if (root == nullptr || out == nullptr || capacity == 0) return -1;
  const int n = std::snprintf(out, capacity, "%s/%s", root, kRpBackupFileName);
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}

int32_t tmq_rp_OpenWorkFile(int32_t memory_class, const char* root, const TmqRouteStore* store, TmqRpWorkArea* out) {
  if (out == nullptr || store == nullptr) return 3;
  *out = TmqRpWorkArea{};
  if (memory_class >= 2) {
    char path[kRpBackupPathCapacity];
    if (tmq_rp_BackupPath(root, path, sizeof path) != 0) return 3;
    int32_t size = 0;
    out->file = tmq_port_FileOpenSized(path, 0, &size);
    if (out->file == nullptr) return 3;
    out->kind = 1;
    return 0;
  }
  const int32_t size = tmq_rp_GetRouteBlockSize(store);
  if (size <= 0) return 3;
  out->block.assign(static_cast<size_t>(size), 0);
  out->size = size;
  out->kind = 0;
  return 0;
}

void tmq_rp_CloseWorkFile(TmqRpWorkArea* area) {
  if (area == nullptr) return;
  if (area->kind == 1 && area->file != nullptr) tmq_port_FileClose2(area->file);
  *area = TmqRpWorkArea{};
}

int32_t tmq_rp_ReplanDistance(int32_t memory_class) {
  return memory_class == 1 ? 1200000 : memory_class == 2 ? 750000 : 1500000;
}

int32_t tmq_rp_FindRejoinLink(const TmqRouteStore* store, int32_t segment, int32_t x, int32_t y,
                              int32_t max_distance, int32_t* index) {
  if (index != nullptr) *index = -1;
  if (store == nullptr || segment < 0 || segment >= store->head.segmentCount) return kRpNoRouteLinkNear;
  const TmqRouteSegment& seg = store->segments[segment];
  for (int32_t k = tmq_rp_SegLinkCount(seg) - 1; k >= 0; --k) {
    const TmqRouteLink& l = store->links[seg.firstLink + k];
    if (tmq_geo_Distance(l.nodeX, l.nodeY, x, y) <= max_distance) {
      if (index != nullptr) *index = k;
      return 0;
    }
  }
  return kRpNoRouteLinkNear;
}

int32_t tmq_rp_CountContinuations(const TmqRpSearch& search, bool skip_same, int32_t cell_id, int32_t link,
                                  int32_t end) {
  struct Pending {
    int32_t cell, link, node, before;
  };
  std::vector<Pending> queue;
  std::set<std::pair<int32_t, int32_t>> followed;  // special links already followed
  {
    TmqRpCell cell;
    if (tmq_rp_LoadRoutingCell(cell_id, 0, &cell) != 0) return -1;
    TmqRpLinkEnd found{};
    bool have = false;
    for (int32_t i = 1; i <= tmq_rp_CellLinkEndCount(cell) && !have; ++i)
      have = tmq_rp_CellLinkEnd(cell, i, &found) && found.link == link && found.against == 0;
    tmq_rp_ReleaseRoutingCell(&cell);
    if (!have) return -1;
    queue.push_back({cell_id, link, end != 0 ? found.endNode : found.startNode,
                     end != 0 ? found.startNode : found.endNode});
    followed.insert({cell_id, link});
  }
  int32_t count = 0;
  for (size_t q = 0; q < queue.size() && count <= 1; ++q) {
    const Pending at = queue[q];
    TmqRpCell cell;
    if (tmq_rp_LoadRoutingCell(at.cell, 0, &cell) != 0) continue;
    TmqNodeRec rec;
    if (tmq_rp_CellNode(cell, at.node, &rec)) {
      if (tmq_node_on_border(rec)) {
        ++count;  // the road goes on in the neighbouring cell
      } else {
        const int32_t first = tmq_node_first_link(rec), n = tmq_node_link_count(rec);
        for (int32_t k = 0; k < n && count <= 1; ++k) {
          TmqRpLinkEnd e;
          TmqRpLink l;
          if (!tmq_rp_CellLinkEnd(cell, first + k, &e) || !tmq_rp_CellLink(cell, e.link, &l)) continue;
          if (e.link == at.link && (skip_same || q > 0)) continue;
          if (!tmq_rp_LinkAdmissible(search, cell, e, l, at.before, nullptr)) continue;
          if (tmq_rp_LinkKind(l) == 4) {
            if (followed.insert({at.cell, e.link}).second) queue.push_back({at.cell, e.link, e.endNode, e.startNode});
          } else {
            ++count;
          }
        }
      }
    }
    tmq_rp_ReleaseRoutingCell(&cell);
  }
  return count;
}

int32_t tmq_rp_GetConnectedLinks(int32_t cell_id, int32_t link, TmqRpLinkRef* out, int32_t capacity, int32_t* count) {
  if (count != nullptr) *count = 0;
  if (out == nullptr || capacity < 1 || link <= 0) return -1;
  out[0] = TmqRpLinkRef{cell_id, link, 0};
  if (count != nullptr) *count = 1;
  return 0;
}
