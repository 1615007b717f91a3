// Road names and shields of the label set collected from the road cells of a
// drawn map read back through the data engine: which records get labels, the
// road number from the record's attributes, and how a listing error, a full
// list, the abort flag and damaged cells end the walk (every cell given back).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "dal/road_data_util.h"
#include "support/drawn_map.h"
#include "tile/draw/draw.h"
#include "tile/label/label_set.h"

namespace {

using road_data::DrawnEngine;

struct Host {
  std::vector<int32_t> cells;
  int listError = 0;
  int opened = 0, closed = 0;
  bool abort = false;
  std::vector<int> errors;
  TmqViewMapRect box;
  // Damage applied to each opened cell before the walk reads it.
  void (*damage)(TmqDalCell* cell) = nullptr;
};
Host* H(void* h) { return static_cast<Host*>(h); }

int List(void* h, const TmqTileView*, int32_t* cells, int* count, int* subKind) {
  if (H(h)->listError != 0) return H(h)->listError;
  const int n = std::min<int>(*count, static_cast<int>(H(h)->cells.size()));
  std::copy_n(H(h)->cells.begin(), n, cells);
  *count = n, *subKind = 2;
  return 0;
}
int Open(void* h, int32_t id, int, TmqDalCell* cell) {
  const int rc = tmq_tile_OpenCellLayer(id, 2, cell);
  if (rc == 0) {
    ++H(h)->opened;
    if (H(h)->damage != nullptr) H(h)->damage(cell);
  }
  return rc;
}
void Close(void* h, TmqDalCell* cell) {
  ++H(h)->closed;
  tmq_dal_free_cell(cell);
}
// The view's map box drawn onto an 800 x 480 window.
bool Project(void* h, const TmqTileView*, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  const TmqViewMapRect& b = H(h)->box;
  *sx = static_cast<int32_t>(int64_t{x - b.minX} * 799 / std::max(1, b.maxX - b.minX));
  *sy = static_cast<int32_t>(int64_t{b.maxY - y} * 479 / std::max(1, b.maxY - b.minY));
  *f = 1;
  return true;
}
int32_t Pixels(void*, int) { return 16; }
int Shield(void*, const char16_t* text, int* w, int* h) {
  int n = 0;
  while (text[n] != 0) ++n;
  *w = 8 * n + 8, *h = 18;
  return 0;
}
void Error(void* h, int code, int) { H(h)->errors.push_back(code); }
bool Style(void*, const TmqTileView*, int32_t, TmqLabelSetRoadStyle* s) {
  *s = TmqLabelSetRoadStyle{0, 16, 0, 0x111111, 0x222222};
  return true;
}
bool Aborted(void* h) { return H(h)->abort; }

class RoadNameWalk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    d_ = new DrawnEngine(drawn::DrawnMap(R"(
        a------------------------------b
        |
        |
        c------------------------------d
    )",
                                         R"(
        | nodes | name        | class     | ref |
        | ab    | Tai Po Road | primary   | 1   |
        | cd    | Lion Lane   | secondary |     |
    )"));
  }
  static void TearDownTestSuite() {
    delete d_;
    d_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(d_->engine, nullptr);
    road_data::Box b = road_data::model_box(d_->set.map.model);
    const int32_t m = 200;
    host.box = {static_cast<int32_t>(b.x0) - m, static_cast<int32_t>(b.y0) - m, static_cast<int32_t>(b.x1) + m,
                static_cast<int32_t>(b.y1) + m};
    std::set<int32_t> ids;
    for (const char n : std::string("abcd"))
      ids.insert(d_->link(n, n == 'a' ? 'b' : n == 'b' ? 'a' : n == 'c' ? 'd' : 'c').cell);
    host.cells.assign(ids.begin(), ids.end());
    tmq_tile_label_InitSet(&set, 128);
    set.hooks.host = &host;
    set.hooks.project = Project;
    set.hooks.fontSize = Pixels;
    set.hooks.shieldLayout = Shield;
    set.hooks.error = Error;
    set.hooks.labelStyle = Style;
    set.hooks.aborted = Aborted;
    set.hooks.listRoadCells = List;
    set.hooks.openRoadCell = Open;
    set.hooks.closeRoadCell = Close;
    set.displayFlags = 1;
    view.mapRect = host.box;
    view.screenRect = {0, 0, 799, 479};
    view.scale = 2000;
  }
  std::set<std::u16string> RoadTexts() const {
    std::set<std::u16string> t;
    for (int i = 0; i < set.roadCount; ++i) t.insert(set.road[static_cast<size_t>(i)].text);
    return t;
  }

  static inline DrawnEngine* d_ = nullptr;
  Host host;
  TmqLabelSet set;
  TmqTileView view;
};

TEST_F(RoadNameWalk, NamedRoadsGetTheirNamesAndNumbersTheirShields) {
  EXPECT_EQ(tmq_tile_label_CollectRoadNames(&set, &view), 0);
  EXPECT_EQ(RoadTexts(), (std::set<std::u16string>{u"Tai Po Road", u"Lion Lane"}));
  EXPECT_EQ(set.shieldCount, 0);  // numbers only in road-number mode
  EXPECT_GT(host.opened, 0);
  EXPECT_EQ(host.opened, host.closed);

  TmqLabelSet numbered = set;
  tmq_tile_label_ReleaseAll(&numbered);
  numbered.displayFlags = 1u << 2;  // road-number mode, names off
  EXPECT_EQ(tmq_tile_label_CollectRoadNames(&numbered, &view), 0);
  ASSERT_EQ(numbered.shieldCount, 1);
  EXPECT_EQ(std::u16string(numbered.shield[0].text), u"1");
  // A road with a number still gets its name beside the shield; one without gets none.
  std::set<std::u16string> names;
  for (int i = 0; i < numbered.roadCount; ++i) names.insert(numbered.road[static_cast<size_t>(i)].text);
  EXPECT_EQ(names, std::set<std::u16string>{u"Tai Po Road"});
}

TEST_F(RoadNameWalk, NothingOutsideTheViewOrWithLabelsSwitchedOff) {
  set.displayFlags = 0;
  EXPECT_EQ(tmq_tile_label_CollectRoadNames(&set, &view), 0);
  EXPECT_EQ(host.opened, 0);
  set.displayFlags = 1;
  view.mapRect = {host.box.maxX + 1000, host.box.maxY + 1000, host.box.maxX + 2000, host.box.maxY + 2000};
  EXPECT_EQ(tmq_tile_label_CollectRoadNames(&set, &view), 0);
  EXPECT_EQ(set.roadCount, 0);
  EXPECT_EQ(host.opened, host.closed);
}

TEST_F(RoadNameWalk, ListingErrorIsRecordedAndReturned) {
  host.listError = 216;
  EXPECT_EQ(tmq_tile_label_CollectRoadNames(&set, &view), 216);
  EXPECT_EQ(host.errors, std::vector<int>{216});
  EXPECT_EQ(host.opened, 0);
}

TEST_F(RoadNameWalk, FullListOrAbortEndsTheWalkQuietly) {
  set.roadCount = static_cast<int16_t>(set.road.size());
  EXPECT_EQ(tmq_tile_label_CollectRoadNames(&set, &view), 0);
  EXPECT_EQ(host.errors, std::vector<int>{kLabelListFull});
  EXPECT_EQ(host.opened, 1);  // the walk stopped in the first cell
  EXPECT_EQ(host.closed, 1);

  set.roadCount = 0;
  host.opened = host.closed = 0;
  host.abort = true;
  EXPECT_EQ(tmq_tile_label_CollectRoadNames(&set, &view), 0);
  EXPECT_EQ(set.roadCount, 1);  // the first label, then the abort flag
  EXPECT_EQ(host.opened, host.closed);
}

// Cells whose point pool or text pool is cut short, or whose records claim
// points and names beyond their pools, label nothing and read nothing outside
// their blocks (the sanitizers watch the reads).
TEST_F(RoadNameWalk, DamagedCellsLabelNothingAndReadInsideTheirBlocks) {
  const std::vector<void (*)(TmqDalCell*)> damages = {
      [](TmqDalCell* c) { c->points = nullptr; },
      [](TmqDalCell* c) { c->text = nullptr; },
      [](TmqDalCell* c) { c->group_count = 3001; },
  };
  for (size_t i = 0; i < damages.size(); ++i) {
    SCOPED_TRACE(i);
    tmq_tile_label_ReleaseAll(&set);
    host.opened = host.closed = 0;
    host.damage = damages[i];
    EXPECT_EQ(tmq_tile_label_CollectRoadNames(&set, &view), 0);
    EXPECT_EQ(set.roadCount, 0);
    EXPECT_EQ(host.opened, host.closed);
  }
}

}  // namespace

namespace {

// The frame's collection step without the newer label data: road names and
// shields from the road cells (POI names need their walk hook), then the pass
// state is collected; a failing listing is answered and keeps the state.
TEST_F(RoadNameWalk, CollectionStepFillsTheListsAndMarksThePassCollected) {
  set.passFlags = 32 | kLabelPassRan;
  EXPECT_EQ(tmq_tile_CollectLabels(&set, nullptr, &view), 0);
  EXPECT_EQ(RoadTexts(), (std::set<std::u16string>{u"Tai Po Road", u"Lion Lane"}));
  EXPECT_EQ(set.passFlags, static_cast<uint32_t>(kLabelStateCollected) | kLabelPassRan);

  TmqLabelSet failing = set;
  tmq_tile_label_ReleaseAll(&failing);
  failing.passFlags = 32;
  host.listError = 216;
  EXPECT_EQ(tmq_tile_CollectLabels(&failing, nullptr, &view), 216);
  EXPECT_EQ(failing.passFlags, 32u);
}

}  // namespace

namespace {

// Road numbers of road-network records (group kind 17) come from their 32-bit
// attribute offset, as those of the road layer (kind 5) from their 16-bit one.
// A kind-17 record pointing at the attribute text of the drawn map's numbered
// road gives the same number; a missing offset, one outside the text pool and a
// record too short for the field give none.
TEST_F(RoadNameWalk, NetworkRoadsTakeTheirNumberFromTheirOwnAttributeOffset) {
  bool found = false;
  for (int32_t id : host.cells) {
    TmqDalCell cell{};
    ASSERT_EQ(tmq_tile_OpenCellLayer(id, 2, &cell), 0);
    for (int g = 0; g < cell.group_count && !found; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.type != 5) continue;
      while (!found && tmq_dal_next_record(&cell) != nullptr) {
        const ByteSpan road = tmq_tile_CurrentRecord(&cell);
        char16_t number[kLabelTextUnits];
        tmq_tile_label_RoadNumber(&cell, road, 5, number);
        if (number[0] == 0) continue;
        found = true;
        EXPECT_EQ(std::u16string(number), u"1");
        std::vector<uint8_t> network(road_record::kSizeKind17, 0);
        auto put = [&](int32_t v) {
          for (int i = 0; i < 4; ++i) network[road_record::kAttrOffset17 + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        put(road.u16(road_record::kAttrOffset));
        tmq_tile_label_RoadNumber(&cell, ByteSpan(network.data(), network.size()), 17, number);
        EXPECT_EQ(std::u16string(number), u"1");
        for (int32_t bad : {-1, 0x7FFFFFF0}) {
          put(bad);
          tmq_tile_label_RoadNumber(&cell, ByteSpan(network.data(), network.size()), 17, number);
          EXPECT_EQ(number[0], 0) << bad;
        }
        tmq_tile_label_RoadNumber(&cell, road, 17, number);  // 24 bytes: no 32-bit field at 24
        EXPECT_EQ(number[0], 0);
      }
    }
    tmq_dal_free_cell(&cell);
  }
  EXPECT_TRUE(found);
}

}  // namespace
