// Services of re-planning: the backup store that keeps the route while a
// re-plan runs (a memory block, or in the small memory class the work file
// "<root>/BkRoute.qvd"), the re-plan distance, the place where a re-plan may
// rejoin the old route, and how many ways on a link end offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rp/plan/search_areas.h"
#include "rp/record/route_record.h"
#include "rp/search/search_run.h"

inline constexpr const char* kRpBackupFileName = "BkRoute.qvd";
// Longest backup path, terminator included.
inline constexpr size_t kRpBackupPathCapacity = 128;

// The backup store of one re-plan: kind 1 the work file, kind 0 a memory block.
struct TmqRpWorkArea {
  int32_t kind = -1;
  void* file = nullptr;
  std::vector<uint8_t> block;
  int64_t size = 0;
};

// The work file's path under `root` into `out` (capacity bytes). 0; -1 when
// the path would not fit (nothing is written past the capacity).
int32_t tmq_rp_BackupPath(const char* root, char* out, size_t capacity);
// Memory class 2 opens the work file for update (created when missing);
// otherwise a block of the route block's size is taken. 0; 3 when neither
// can be had.
int32_t tmq_rp_OpenWorkFile(int32_t memory_class, const char* root, const TmqRouteStore* store, TmqRpWorkArea* out);
void tmq_rp_CloseWorkFile(TmqRpWorkArea* area);
// 1500000, 1200000 or 750000 map units in memory class 0, 1, 2.
int32_t tmq_rp_ReplanDistance(int32_t memory_class);
// From the segment's last link backwards, the first whose node lies within
// `max_distance` of (x, y): 0 and its position in the segment; 0x80041106 and
// -1 when none does.
int32_t tmq_rp_FindRejoinLink(const TmqRouteStore* store, int32_t segment, int32_t x, int32_t y,
                              int32_t max_distance, int32_t* index);

struct TmqRpLinkRef {
  int32_t cellId = 0;
  int32_t link = 0;
  int32_t against = 0;
};

// Ways on at one end of a link (end 1: where the link ends when driven along,
// 0: its start) that the search's rules admit, the link itself left out when
// `skip_same`. Special links (kind 4, the parts of a junction) are not ways
// of their own: the ways they lead to count instead, each special link
// followed once, so a ring of them ends. Counting stops once it passes 1. A
// border node counts as one way on. -1 when the link cannot be read.
int32_t tmq_rp_CountContinuations(const TmqRpSearch& search, bool skip_same, int32_t cell_id, int32_t link, int32_t end);

// The link as the links of the present data: the link itself (every level
// the planner searches carries its cells' data). 0, count 1; -1 on a bad
// argument.
int32_t tmq_rp_GetConnectedLinks(int32_t cell_id, int32_t link, TmqRpLinkRef* out, int32_t capacity, int32_t* count);
