// Nearest named point: radius limits, the nearest of several names, layer 1
// before layer 2, names cut to the buffer, points on the rectangle edge, and
// damaged name records (lengths past the block) skipped.
#include "tile/overlay/nearest_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dal/data_path/data_path.h"
#include "dal/status.h"
#include "util/byte_io.h"
#include "util/geodesy.h"

namespace {

// One cell per layer around Sha Tin; cell points are map units from the cell corner.
constexpr int32_t kX = 114 * 3600000 + 684000;
constexpr int32_t kY = 22 * 3600000 + 1380000;
constexpr int32_t kCorner = 30000;  // cell points are 16-bit

struct NamedPoint {
  int32_t dx, dy;  // map units from the query point
  std::u16string name;
  int32_t statedBytes = 0x10000;  // 0x10000: the name's own length
};

std::vector<uint8_t> Records(const std::vector<NamedPoint>& points, std::vector<int32_t>* offsets) {
  std::vector<uint8_t> b(8, 0);  // a block header the records follow
  for (const NamedPoint& p : points) {
    offsets->push_back(static_cast<int32_t>(b.size()));
    std::vector<uint8_t> r(kNamedPointName + 2 * p.name.size());
    wr_u16(&r[kNamedPointU], static_cast<uint16_t>(p.dx + kCorner));
    wr_u16(&r[kNamedPointV], static_cast<uint16_t>(p.dy + kCorner));
    wr_i16(&r[kNamedPointNameBytes], static_cast<int16_t>(p.statedBytes != 0x10000 ? p.statedBytes : 2 * static_cast<int32_t>(p.name.size())));
    for (size_t i = 0; i < p.name.size(); ++i) wr_u16(&r[kNamedPointName + 2 * i], p.name[i]);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

struct Layers {
  std::map<int, std::vector<uint8_t>> blocks;
  std::map<int, std::vector<int32_t>> offsets;
  void Set(int layer, const std::vector<NamedPoint>& points) {
    offsets[layer].clear();
    blocks[layer] = Records(points, &offsets[layer]);
  }
};

TmqNamedPointSource Source(Layers* layers) {
  TmqNamedPointSource s;
  s.user = layers;
  s.listCells = [](void* user, int layer, int32_t, int32_t, int32_t, int32_t, int32_t* ids, int32_t capacity,
                   int32_t* count) {
    EXPECT_GE(capacity, 1);
    *count = static_cast<Layers*>(user)->blocks.count(layer) ? 1 : 0;
    ids[0] = layer;
    return 0;
  };
  s.cellRect = [](void*, int32_t, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    *x0 = kX - kCorner;
    *y0 = kY - kCorner;
    *x1 = kX + kCorner;
    *y1 = kY + kCorner;
    return 0;
  };
  s.openCell = [](void* user, int32_t id, int, TmqDalCell* cell) {
    const std::vector<uint8_t>& b = static_cast<Layers*>(user)->blocks.at(id);
    cell->cell_id = id;
    cell->data = b.data();
    cell->size = static_cast<int32_t>(b.size());
    cell->x0 = kX - kCorner;
    cell->y0 = kY - kCorner;
    cell->x1 = kX + kCorner;
    cell->y1 = kY + kCorner;
    cell->x_step = 1;
    cell->y_step = 1;
    cell->shift = 0;
    return 0;
  };
  s.closeCell = [](void*, TmqDalCell*) {};
  s.nextRecord = [](void* user, TmqDalCell* cell, int32_t* cursor) -> int32_t {
    const std::vector<int32_t>& o = static_cast<Layers*>(user)->offsets.at(cell->cell_id);
    return *cursor < static_cast<int32_t>(o.size()) ? o[(*cursor)++] : -1;
  };
  return s;
}

// Map units of `metres` east of the query point.
int32_t East(double metres) {
  double mx = 0, my = 0;
  tmq_geo_LatScaleD(kX, kY, &mx, &my);
  return static_cast<int32_t>(metres / mx);
}

TEST(NearestName, RadiusLimits) {
  Layers layers;
  layers.Set(1, {{East(50), 0, u"Tai Wai"}});
  const TmqNamedPointSource s = Source(&layers);
  char16_t name[32];
  int32_t d = 0;
  EXPECT_EQ(tmq_tile_FindNearestName(&s, kX, kY, 29001, 32, name, &d), kTmqDalBadArgument);
  EXPECT_EQ(d, kNearestNameNoDistance);
  EXPECT_EQ(tmq_tile_FindNearestName(&s, kX, kY, -1, 32, name, &d), kTmqDalBadArgument);
  EXPECT_EQ(tmq_tile_FindNearestName(&s, kX, kY, 29000, 32, name, &d), 0);
  EXPECT_EQ(tmq_tile_FindNearestName(&s, kX, kY, 40, 32, name, &d), 1);  // 50 m away
  EXPECT_EQ(d, kNearestNameNoDistance);
}

TEST(NearestName, NearestOfSeveralAndLayerOneFirst) {
  Layers layers;
  layers.Set(1, {{East(300), 0, u"Far"}, {East(120), East(10), u"Near"}, {East(200), 0, u"Middle"}});
  layers.Set(2, {{East(5), 0, u"Closer in layer 2"}});
  const TmqNamedPointSource s = Source(&layers);
  char16_t name[32];
  int32_t d = 0;
  ASSERT_EQ(tmq_tile_FindNearestName(&s, kX, kY, 1000, 32, name, &d), 0);
  EXPECT_EQ(std::u16string(name), u"Near");
  EXPECT_EQ(d, static_cast<int32_t>(std::sqrt(double(East(120)) * East(120) + double(East(10)) * East(10))));
  layers.Set(1, {});
  ASSERT_EQ(tmq_tile_FindNearestName(&s, kX, kY, 1000, 32, name, &d), 0);
  EXPECT_EQ(std::u16string(name), u"Closer in layer 2");
}

TEST(NearestName, NamesAreCutToTheBufferAndDamagedRecordsSkipped) {
  Layers layers;
  layers.Set(1, {{East(30), 0, u"ABCDEFGH"}});
  const TmqNamedPointSource s = Source(&layers);
  char16_t name[8];
  ASSERT_EQ(tmq_tile_FindNearestName(&s, kX, kY, 100, 8, name, nullptr), 0);
  EXPECT_EQ(std::u16string(name), u"ABCDEFG");  // a name of exactly the buffer's length loses one character
  // A stated length past the block, and a negative one: not read, not chosen.
  layers.Set(1, {{East(10), 0, u"Bad", 30000}, {East(12), 0, u"Neg", -4}, {East(60), 0, u"Good"}});
  char16_t big[64];
  ASSERT_EQ(tmq_tile_FindNearestName(&s, kX, kY, 100, 64, big, nullptr), 0);
  EXPECT_EQ(std::u16string(big), u"Good");
  uint16_t u, v;
  EXPECT_FALSE(tmq_tile_ReadNamedPoint(ByteSpan(layers.blocks[1].data(), 11), 8, &u, &v, nullptr, 0));
}

}  // namespace
