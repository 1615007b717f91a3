/*
 * Finds the named point closest to a map position. FindNearestName tries layer 1, then layer 2,
 * through FindNearestNameInLayer, which lists the cells around the position, sorts them by
 * distance and walks the records of one open cell at a time. Whenever a closer point turns up, the
 * search rectangle shrinks to its distance, so later cells and records drop out early. Callbacks
 * of the source replace the data engine's functions one by one where they are set.
 */
#include "tile/overlay/nearest_name.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "dal/base.h"
#include "dal/data_path.h"
#include "dal/status.h"
#include "util/geodesy.h"

namespace {

constexpr int kFinestLevel = 1;

int DefaultList(void*, int layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* ids, int32_t capacity,
                int32_t* count) {
  int n = capacity;
  const int rc = tmq_dal_list_cells_in_rect(layer, kFinestLevel, x0, y0, x1, y1, &n, ids);
  *count = n < 0 ? 0 : n > capacity ? capacity : n;
  return rc;
}

int DefaultRect(void*, int32_t id, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  return tmq_dal_cell_rect(id, x0, y0, x1, y1) < 0 ? -1 : 0;
}

int DefaultOpen(void*, int32_t id, int layer, TmqDalCell* cell) { return tmq_dal_get_cell(id, layer, cell); }
void DefaultClose(void*, TmqDalCell* cell) { tmq_dal_free_cell(cell); }

// Records of the groups of type 4, group by group; the cursor counts the groups entered.
int32_t DefaultNext(void*, TmqDalCell* cell, int32_t* cursor) {
  int groups = 0;
  tmq_dal_get_group_count(cell->data, &groups);
  for (;;) {
    // A cursor of 0 means no group has been entered yet, so the cell's group is not looked at.
    // Once a group has no more records, the loop falls through to the next one.
    if (*cursor > 0 && cell->group.type == kNamedPointGroupType) {
      if (const uint8_t* r = tmq_dal_next_record(cell)) return static_cast<int32_t>(r - cell->data);
    }
    if (*cursor >= groups) return -1;
    const int index = (*cursor)++;
    // A group that cannot be selected gets type -1, so the test above passes over it instead of
    // reading on in the group before.
    if (tmq_dal_select_group(index, cell) != 0) cell->group.type = -1;
  }
}

bool RectsMeet(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0, int32_t by0, int32_t bx1,
               int32_t by1) {
  // Rectangles that share just an edge or a corner count as meeting.
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

}  // namespace

bool tmq_tile_ReadNamedPoint(ByteSpan block, int64_t offset, uint16_t* u, uint16_t* v, char16_t* name,
                             int32_t nameBytes) {
  if (!block.has(offset, kNamedPointName)) return false;
  const int16_t length = block.i16(offset + kNamedPointNameBytes);
  if (length < 0 || !block.has(offset + kNamedPointName, length)) return false;
  *u = block.u16(offset + kNamedPointU);
  *v = block.u16(offset + kNamedPointV);
  if (name != nullptr && nameBytes >= 2) {
    int32_t take = length;
    // Two bytes stay free for the terminator: a 20-byte name in a 16-byte buffer is cut to 14
    // bytes, 7 units, with the zero at index 7.
    if (take >= nameBytes) take = nameBytes - 2;
    const int32_t chars = take / 2;
    for (int32_t i = 0; i < chars; ++i) name[i] = static_cast<char16_t>(block.u16(offset + kNamedPointName + 2 * i));
    name[chars] = 0;
  }
  return true;
}

int tmq_tile_FindNearestNameInLayer(const TmqNamedPointSource* source, int layer, int32_t x, int32_t y,
                                    int32_t radius, char16_t* name, int32_t nameBytes, int32_t* outX, int32_t* outY) {
  if (name != nullptr && nameBytes >= 2) std::memset(name, 0, static_cast<size_t>(nameBytes / 2) * 2);
  if (outX != nullptr) *outX = -1;
  if (outY != nullptr) *outY = -1;
  const TmqNamedPointSource none;
  const TmqNamedPointSource& s = source != nullptr ? *source : none;
  auto list = s.listCells != nullptr ? s.listCells : DefaultList;
  auto rect = s.cellRect != nullptr ? s.cellRect : DefaultRect;
  auto open = s.openCell != nullptr ? s.openCell : DefaultOpen;
  auto close = s.closeCell != nullptr ? s.closeCell : DefaultClose;
  auto next = s.nextRecord != nullptr ? s.nextRecord : DefaultNext;

  std::unique_ptr<int32_t[]> cells(new (std::nothrow) int32_t[kNearestNameCells]);
  if (!cells) return kTmqDalNoMemory;
  double mx = 0, my = 0;
  // The scales are divisors below, so a position without positive ones ends here as not found.
  if (tmq_geo_LatScaleD(x, y, &mx, &my) != 0 || !(mx > 0) || !(my > 0)) return 1;
  // Map units per metre in 1/1024 steps. At 0.5 metres per unit sx is 2048, and a radius of 100
  // gives a half width of 100 * 2048 >> 10 = 200 units.
  const int32_t sx = static_cast<int32_t>(1024.0 / mx), sy = static_cast<int32_t>(1024.0 / my);
  const int64_t r = radius < 1 ? 1 : radius;
  int64_t hx = (r * sx) >> 10, hy = (r * sy) >> 10;
  int32_t count = 0;
  list(s.user, layer, static_cast<int32_t>(x - hx), static_cast<int32_t>(y - hy), static_cast<int32_t>(x + hx),
       static_cast<int32_t>(y + hy), cells.get(), kNearestNameCells, &count);
  if (count > kNearestNameCells) count = kNearestNameCells;
  tmq_dal_sort_cells_by_distance(x, y, cells.get(), count);
  bool found = false;
  int32_t best = 0;
  for (int32_t c = 0; c < count; ++c) {
    int32_t cx0, cy0, cx1, cy1;
    if (rect(s.user, cells[c], &cx0, &cy0, &cx1, &cy1) != 0) continue;
    // The cells were listed for the full radius; the rectangle may have shrunk since, so they are
    // tested again before the cost of opening them.
    if (!RectsMeet(cx0, cy0, cx1, cy1, static_cast<int32_t>(x - hx), static_cast<int32_t>(y - hy),
                   static_cast<int32_t>(x + hx), static_cast<int32_t>(y + hy))) {
      continue;
    }
    TmqDalCell cell{};
    if (open(s.user, cells[c], layer, &cell) != 0) continue;
    const ByteSpan block(cell.data, cell.size > 0 ? static_cast<size_t>(cell.size) : 0);
    int32_t cursor = 0;
    for (int32_t offset = next(s.user, &cell, &cursor); offset >= 0; offset = next(s.user, &cell, &cursor)) {
      uint16_t u, v;
      // This pass checks the record and takes its point; the name is copied further down, once the
      // record has proved closer.
      if (!tmq_tile_ReadNamedPoint(block, offset, &u, &v, nullptr, 0)) continue;
      int32_t px, py;
      tmq_dal_decode_point(&cell, u, v, &px, &py);
      if (px < x - hx || px > x + hx || py < y - hy || py > y + hy) continue;
      const int32_t d = tmq_dal_scaled_distance(x, y, px, py, sx, sy);
      // On equal distances the record met first stays.
      if (found && d >= best) continue;
      found = true;
      best = d;
      tmq_tile_ReadNamedPoint(block, offset, &u, &v, name, nameBytes);
      if (outX != nullptr) *outX = px;
      if (outY != nullptr) *outY = py;
      // The rectangle never shrinks below a half width of 8 metres: sx >> 7 equals 8 * sx >> 10.
      if (d < 9) {
        hx = sx >> 7;
        hy = sy >> 7;
      } else {
        hx = (static_cast<int64_t>(d) * sx) >> 10;
        hy = (static_cast<int64_t>(d) * sy) >> 10;
      }
    }
    close(s.user, &cell);
  }
  return found ? 0 : 1;
}

int tmq_tile_FindNearestName(const TmqNamedPointSource* source, int32_t x, int32_t y, int32_t radius,
                             int32_t nameChars, char16_t* name, int32_t* outDistance) {
  if (outDistance != nullptr) *outDistance = kNearestNameNoDistance;
  if (radius < 0 || radius > kNearestNameMaxRadius) return kTmqDalBadArgument;
  // A count that is not positive or is too large to double becomes 0, and then no name is written.
  const int32_t nameBytes = nameChars > 0 && nameChars < (1 << 29) ? nameChars * 2 : 0;
  int32_t px = -1, py = -1;
  int rc = tmq_tile_FindNearestNameInLayer(source, 1, x, y, radius, name, nameBytes, &px, &py);
  // A hit in layer 1 wins even if layer 2 holds a closer name.
  if (rc != 0) rc = tmq_tile_FindNearestNameInLayer(source, 2, x, y, radius, name, nameBytes, &px, &py);
  if (rc != 0) return rc;
  if (outDistance != nullptr) {
    const double dx = static_cast<double>(px) - x, dy = static_cast<double>(py) - y;
    *outDistance = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
  }
  return 0;
}
