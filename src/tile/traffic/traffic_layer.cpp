// The traffic layer: settings, context, the view's road cells and the blocks
// built from the provider's link levels.
#include "tile/traffic/traffic_layer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "dal/base.h"
#include "dal/data_path.h"
#include "dal/road_network.h"
#include "dal/status.h"
#include "platform/traffic_link.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/traffic/traffic_lines.h"
#include "util/byte_io.h"

namespace {

constexpr int kRoadCellKind = 6;  // the road network's cells, as the planner reads them
constexpr int32_t kShapeCapacity = 1024;
constexpr int32_t kFeatureMaxPoints = 511;         // a feature's point count has nine bits
constexpr uint32_t kFeatureOffsetMask = 0x1FFFFF;  // bytes from the point area
constexpr int kFeatureCountShift = 21;
constexpr uint32_t kLineMajor = 4, kLineMinor = 2;  // the current line block layout
// The traffic rules of the style: condition c is drawn with rule class 10011 + c.
constexpr int16_t kFirstTrafficRule = 10011;
constexpr int kConditions = 6;

TmqTrafficSettings g_settings;
TmqTrafficContext g_context;
bool g_installed = false;
std::atomic<bool> g_shown{true};

// The view's road-network cells; the traffic rules are indexed again first,
// since a style load moves the rule rows.
int ListRoadCells(void* user, const TmqTileView* view, int, int32_t* cells, int32_t capacity, int32_t* count) {
  tmq_tile_IndexTrafficRules(static_cast<TmqTileRenderer*>(user), &g_settings);
  *count = 0;
  if (view == nullptr || cells == nullptr || capacity <= 0) return -1;
  if (!g_shown.load(std::memory_order_relaxed)) return 0;
  const TmqViewMapRect& r = view->drawMapRect;
  // The road network's cells of the two finest levels (a data set keeps its
  // finest network at level 1 or level 2).
  for (int level = 1; level <= 2 && *count < capacity; ++level) {
    int n = capacity - *count;
    if (tmq_dal_list_cells_in_rect(kRoadCellKind, level, r.minX, r.minY, r.maxX, r.maxY, &n, cells + *count) < 0)
      continue;
    *count += std::clamp<int32_t>(n, 0, capacity - *count);
  }
  return 0;
}

int QueryBlocks(const TmqFeatureKey* key, TmqDalCell* cell) {
  if (key == nullptr || cell == nullptr) return kTmqDalBadArgument;
  const int32_t cellId = key->id;
  TmqTrafficLinkLevels levels;
  const int32_t r = tmq_traffic_CellLevels(cellId, &levels);
  if (r == kTrafficLinkPending) return kTmqDalRequested;
  if (r != 0) return kTmqDalServiceRefused;
  if (levels.empty()) return kTmqDalNoData;
  std::vector<TmqTrafficShapedLink> links;
  for (const auto& [link, level] : levels) {
    TmqTrafficShapedLink l{link, level, std::vector<TmqMapPoint>(kShapeCapacity)};
    int32_t n = kShapeCapacity;
    if (tmq_dal_get_link_shape(link, cellId, kRoadCellKind, l.points.data(), &n, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr) != 0 ||
        n < 2)
      continue;
    l.points.resize(static_cast<size_t>(n));
    links.push_back(std::move(l));
  }
  if (links.empty()) return kTmqDalNoData;
  std::vector<uint8_t> classBlock, lineBlock;
  tmq_tile_BuildTrafficBlocks(cellId, links, &classBlock, &lineBlock);
  const std::vector<uint8_t>& block = key->p6 == kTrafficClassSubKind ? classBlock : lineBlock;
  auto* data = new uint8_t[block.size()];
  std::memcpy(data, block.data(), block.size());
  std::memset(cell, 0, sizeof *cell);
  cell->cell_id = cellId;
  cell->kind = key->kind;
  cell->data = data;
  cell->size = static_cast<int32_t>(block.size());
  return 0;
}

int ReleaseBlock(TmqDalCell* cell) {
  if (cell == nullptr) return 0;
  delete[] cell->data;
  cell->data = nullptr;
  cell->size = 0;
  return 0;
}

}  // namespace

void tmq_tile_BuildTrafficBlocks(int32_t cellId, const std::vector<TmqTrafficShapedLink>& links,
                                 std::vector<uint8_t>* classBlock, std::vector<uint8_t>* lineBlock) {
  std::vector<const TmqTrafficShapedLink*> sorted;
  for (const TmqTrafficShapedLink& l : links)
    if (l.points.size() >= 2 && l.link > 0 && tmq_traffic_LevelCondition(l.level) >= 0) sorted.push_back(&l);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->link < b->link; });
  sorted.erase(std::unique(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->link == b->link; }),
               sorted.end());

  // Class block: its header, then one record a link.
  classBlock->assign(kTrafficClassRecords, 0);
  wr_u32(classBlock->data() + kTrafficClassCount, static_cast<uint32_t>(sorted.size()));
  ByteWriter classes(classBlock);
  for (const TmqTrafficShapedLink* l : sorted) {
    classes.u32(static_cast<uint32_t>(l->link));
    classes.u32(static_cast<uint32_t>(tmq_traffic_LevelCondition(l->level)));
  }

  // Line block: header, feature table, point area. A shape longer than a
  // feature holds goes on in the next feature of the same link, from the
  // point the last one ended on, so the drawing joins them.
  struct Feature {
    uint32_t classId;
    size_t first, count;
  };
  std::vector<Feature> features;
  std::vector<TmqMapPoint> points;
  for (const TmqTrafficShapedLink* l : sorted) {
    size_t at = 0;
    while (at + 1 < l->points.size()) {
      const size_t count = std::min<size_t>(l->points.size() - at, kFeatureMaxPoints);
      features.push_back({static_cast<uint32_t>(l->link), points.size(), count});
      points.insert(points.end(), l->points.begin() + static_cast<std::ptrdiff_t>(at),
                    l->points.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count - 1;
    }
  }
  const size_t featureTable = kTrafficLineHeaderSize;
  const size_t pointArea = featureTable + features.size() * kTrafficFeatureSize;
  lineBlock->assign(pointArea, 0);
  uint8_t* h = lineBlock->data();
  wr_u32(h + kTrafficLineMajor, kLineMajor);
  wr_u32(h + kTrafficLineMinor, kLineMinor);
  wr_u32(h + kTrafficLineCell, static_cast<uint32_t>(cellId));
  wr_u32(h + kTrafficLinePoints, static_cast<uint32_t>(pointArea));
  wr_u32(h + kTrafficLineFeatures, static_cast<uint32_t>(featureTable));
  wr_u32(h + kTrafficLinePresent, features.empty() ? 0u : 1u);
  wr_u32(h + kTrafficLineFeatureCount, static_cast<uint32_t>(features.size()));
  wr_u32(h + kTrafficLineFormat, 0);  // points in map units
  for (size_t i = 0; i < features.size(); ++i) {
    uint8_t* e = lineBlock->data() + featureTable + i * kTrafficFeatureSize;
    const uint32_t offset = static_cast<uint32_t>(features[i].first * 8) & kFeatureOffsetMask;
    wr_u32(e, features[i].classId);
    wr_u32(e + 4, offset | (static_cast<uint32_t>(features[i].count) << kFeatureCountShift));
  }
  ByteWriter out(lineBlock);
  for (const TmqMapPoint& p : points) out.i32(p.x), out.i32(p.y);
}

int tmq_tile_InstallTrafficLayer(TmqTileRenderer* renderer) {
  if (renderer == nullptr || renderer->mapDraw == nullptr) return -1;
  if (!g_installed) {
    tmq_tile_InitTrafficSettings(renderer, &g_settings);
    TmqTrafficPair pairs[kConditions];
    for (int c = 0; c < kConditions; ++c) pairs[c] = {static_cast<int16_t>(c), static_cast<int16_t>(kFirstTrafficRule + c)};
    tmq_tile_SetTrafficStyleTable(renderer, &g_settings, kConditions, pairs);
    g_context = TmqTrafficContext{};
    g_context.settings = &g_settings;
    g_context.listViewCells = ListRoadCells;
    g_context.query = QueryBlocks;
    g_context.release = ReleaseBlock;
    g_installed = true;
  }
  g_context.listUser = renderer;
  renderer->mapDraw->traffic = &g_context;
  return 0;
}

TmqTrafficSettings* tmq_tile_TrafficLayerSettings() { return g_installed ? &g_settings : nullptr; }
const TmqTrafficContext* tmq_tile_TrafficLayerContext() { return g_installed ? &g_context : nullptr; }
void tmq_tile_ShowTrafficLayer(bool shown) { g_shown.store(shown); }
bool tmq_tile_TrafficLayerShown() { return g_shown.load(); }
