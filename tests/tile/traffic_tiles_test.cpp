// Traffic overlay tiles of the GL map with a texture fake: tile ages and texture
// drops with tile workers (stale tiles become traffic jobs), synchronous
// rendering without workers (texture made, pending cells queried once per pass),
// and the traffic tile job itself.
#include "tile/traffic/traffic_tiles.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "dal/data_path/data_path.h"
#include "dal/status.h"
#include "tile/test_window.h"
#include "tile/tile.h"
#include "util/byte_io.h"

namespace {

// One red traffic line across a 64 x 64 tile (current layout), and its class block.
std::vector<uint8_t> LineBlock() {
  // Layout: a 128-byte header, one 8-byte feature at 128, and the points from 136, appended below,
  // for 152 bytes in all. The line runs from (5, 32) to (60, 32), so it crosses pixel (32, 32),
  // which a test reads back.
  std::vector<uint8_t> b(128 + 8);
  wr_u32(&b[kTrafficLineMajor], 4);
  wr_u32(&b[kTrafficLineMinor], 2);
  wr_u32(&b[kTrafficLinePoints], 136);
  wr_u32(&b[kTrafficLineFeatures], 128);
  wr_u32(&b[kTrafficLinePresent], 1);
  wr_u32(&b[kTrafficLineFeatureCount], 1);
  wr_u32(&b[128], 10);
  wr_u32(&b[132], 2u << 21);
  for (int32_t v : {5, 32, 60, 32}) {
    uint8_t q[4];
    wr_i32(q, v);
    b.insert(b.end(), q, q + 4);
  }
  return b;
}
std::vector<uint8_t> ClassBlock(uint32_t stamp) {
  // The feature id 10 at 112 matches the one in the line block and gives it state 1, which the
  // fixture pairs with class 10011. The stamp is a parameter so that a test can make the data
  // newer.
  std::vector<uint8_t> b(112 + 8);
  wr_u32(&b[kTrafficClassStamp], stamp);
  wr_u32(&b[kTrafficClassCount], 1);
  wr_u32(&b[112], 10);
  wr_u32(&b[116], 1);
  return b;
}

struct Fake {
  std::map<int, int> answers;  // by sub-kind: the query status
  std::vector<uint8_t> line = LineBlock();
  std::vector<uint8_t> cls = ClassBlock(5000);
  // Counts queries before the answer is chosen, so refused and pending ones are included.
  std::map<int32_t, int> queriesByCell;
  int textures = 0;
  int deleted = 0;
  int quads = 0;
  TmqTileView view;
};
// The query callback receives no user pointer and finds the fixture through this global. SetUp
// sets it anew for each test, before anything can query.
Fake* g = nullptr;

class TrafficTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &fake_;
    TmqTileRenderer* r = win_.renderer();
    // Synchronous rendering and the job slot of the last test both draw into window 0, which
    // borrows the renderer's own work area.
    r->windows[0].workArea = &r->workArea;
    ASSERT_EQ(tmq_tile_BuildPenTables(r), 0);
    style_ = std::make_unique<TmqStyleTables>();
    r->style = style_.get();
    style_->dayColours[1] = 0x0000FF;
    style_->lineStyles[1] = TmqLineStyle{1, 3, 0, 0};
    style_->rules[0] = TmqDrawRule{10011, 0, 1, -1, 0, 0};
    style_->ruleCount = 1;
    ASSERT_EQ(tmq_tile_InitTrafficSettings(r, &settings_), 0);
    const TmqTrafficPair pairs[] = {{1, 10011}};
    ASSERT_EQ(tmq_tile_SetTrafficStyleTable(r, &settings_, 1, pairs), 0);
    fake_.view.windowIndex = 0;
    // Map point (32, 32) is put on screen pixel (32, 32), the middle of the 64 x 64 window, so the
    // test line passes through the window's centre.
    fake_.view.centreX = fake_.view.centreY = 32;
    fake_.view.screenCentreX = fake_.view.screenCentreY = 32;
    fake_.view.scale = 5000;
    fake_.view.drawMapRect = {0, 0, 63, 63};

    TmqTrafficContext& c = s_.traffic;
    c.renderer = r;
    c.settings = &settings_;
    // Every tile gets the same two cells, whatever its view. Two stale tiles therefore ask for the
    // same cell, which shows whether a pending one is queried twice.
    c.listViewCells = [](void*, const TmqTileView*, int kind, int32_t* cells, int32_t, int32_t* count) {
      EXPECT_EQ(kind, kTrafficCellKind);
      cells[0] = 7;
      cells[1] = 8;
      *count = 2;
      return 0;
    };
    c.query = [](const TmqFeatureKey* key, TmqDalCell* cell) {
      int32_t id;
      int p1, p2;
      tmq_dal_split_key8(key, &id, &p1, &p2);
      ++g->queriesByCell[id];
      // The line sub-kind may stand in either key part; a key without it gets the class block.
      const int sub = key->p6 == kTrafficLineSubKind || key->p5 == kTrafficLineSubKind ? kTrafficLineSubKind
                                                                                       : kTrafficClassSubKind;
      // The status is looked up by cell id, so answers[8] holds for both the line and the class
      // query of cell 8.
      auto it = g->answers.find(id);
      if (it != g->answers.end()) return it->second;
      const std::vector<uint8_t>& b = sub == kTrafficLineSubKind ? g->line : g->cls;
      cell->data = b.data();
      cell->size = static_cast<int32_t>(b.size());
      return 0;
    };
    // Cells point into the fixture's own vectors, so there is nothing to free.
    c.release = [](TmqDalCell*) { return 0; };
    s_.syncTileWindow = 0;
    s_.user = &fake_;
    s_.setupTileView = [](void* u, int, int32_t, int32_t, int32_t, TmqTileView** view) {
      *view = &static_cast<Fake*>(u)->view;
      return 0;
    };
    s_.createTexture = [](void* u, int, TmqSignTexture* t) {
      // Ids count up from 1, because id 0 stands for no texture.
      t->textureId = static_cast<uint32_t>(++static_cast<Fake*>(u)->textures);
      return 0;
    };
    s_.deleteTexture = [](void* u, TmqSignTexture* t) {
      ++static_cast<Fake*>(u)->deleted;
      t->textureId = 0;
      return 0;
    };
    s_.tileToScreen = [](void*, const TmqTrafficTileItem* item, int32_t* x, int32_t* y) {
      *x = item->column * 64;
      *y = item->row * 64;
      return 0;
    };
    s_.drawQuad = [](void* u, const float*, int32_t, int32_t, uint32_t alpha, const TmqSignTexture*) {
      EXPECT_EQ(alpha, 255u);
      ++static_cast<Fake*>(u)->quads;
      return 0;
    };
    s_.zoom = 15;
    for (int i = 0; i < 3; ++i) {
      items_[i].flags = kTileItemInUse;
      items_[i].zoom = 15;
      items_[i].column = i;
      items_[i].row = 1;
    }
    s_.tileItems = items_;
    s_.tileItemCount = 3;
  }

  Fake fake_;
  TestWindow win_{4, 64, 64, 0};
  std::unique_ptr<TmqStyleTables> style_;
  TmqTrafficSettings settings_;
  TmqTrafficTileState s_;
  TmqTrafficTileItem items_[3];
};

// Job services whose worker threads never run: requests stay queued.
void* NoThread(uint32_t (*)(void*), void*) { return reinterpret_cast<void*>(1); }
// Thread and lock handles are dummies that are not null, so starting the jobs succeeds although no
// worker ever runs.
int CloseNoThread(void*, uint32_t*) { return 0; }
// One byte whose address serves as the handle of every lock and event. No real locking is needed,
// as only the test's thread runs.
char g_lock;
void* Lock() { return &g_lock; }
void NoLock(void*) {}
void* Event(int, int) { return &g_lock; }
int EventOp(void*) { return 0; }
void NoEvent(void*) {}
int Wait(void*, int32_t) { return 0; }

TEST_F(TrafficTilesTest, WithWorkersTilesAgeIntoJobsAndOldTexturesAreDropped) {
  // The entries are matched by position, so their order must follow the struct's fields.
  TmqTileHostServices services{NoThread, CloseNoThread, Lock, NoLock, NoLock, NoLock, Event, EventOp, EventOp,
                               NoEvent, Wait, nullptr, nullptr, nullptr};
  TmqTileJobState jobs;
  ASSERT_EQ(tmq_tile_StartTileJobs(&jobs, &services, 1), 0);
  // Setting this selects the worker path: stale tiles are queued instead of being rendered inside
  // the draw call.
  s_.jobs = &jobs;
  s_.now = 10000;
  items_[0].trafficStamp = 10000 - 300;  // exactly the refresh age: current
  items_[0].SetTrafficState(kTrafficTileCurrent);
  items_[0].trafficTexture = {4 | 64u << 4 | 64u << 18, 11};
  items_[1].trafficStamp = 10000 - 301;  // one second older: stale
  items_[1].SetTrafficState(kTrafficTileCurrent);
  items_[1].trafficTexture = {4 | 64u << 4 | 64u << 18, 12};
  items_[2].trafficStamp = 10000 - 1801;  // past the drop age, and of another zoom
  items_[2].zoom = 14;
  items_[2].trafficTexture = {4 | 64u << 4 | 64u << 18, 13};
  ASSERT_EQ(tmq_tile_DrawTrafficTiles(&s_), 0);
  EXPECT_EQ(items_[0].TrafficState(), kTrafficTileCurrent);
  // A stale tile keeps its old texture and is still drawn with it until a job delivers a new one.
  EXPECT_EQ(items_[1].TrafficState(), kTrafficTileStale);
  EXPECT_EQ(items_[2].TrafficState(), kTrafficTileStale);
  EXPECT_EQ(items_[2].trafficTexture.textureId, 0u);
  EXPECT_EQ(fake_.deleted, 1);
  EXPECT_EQ(fake_.quads, 2);  // items 0 and 1; item 2 is of another zoom (and has no texture now)
  int queued = 0;
  for (const TmqTileJobSlot& slot : jobs.slots) {
    // No worker takes jobs, so both requests are still pending when the slots are counted, one for
    // each stale tile.
    if (slot.State() == kTileJobPending) {
      EXPECT_EQ(slot.Kind(), kTileJobTrafficTile);
      ++queued;
    }
  }
  EXPECT_EQ(queued, 2);
  // The jobs and the services are local, so the jobs must be stopped before the test returns.
  tmq_tile_StopTileJobs(&jobs);
}

TEST_F(TrafficTilesTest, WithoutWorkersStaleTilesAreRenderedAndPendingCellsQueriedOnce) {
  items_[0].SetTrafficState(kTrafficTileStale);
  items_[1].SetTrafficState(kTrafficTileStale);
  // Cell 7 has no entry here and delivers its data as usual, so the tile is only partly complete.
  fake_.answers[8] = kTmqDalRequested;  // cell 8 is being fetched
  ASSERT_EQ(tmq_tile_DrawTrafficTiles(&s_), 0);
  // Item 0 drew cell 7 and waits for cell 8: texture made, still stale; item 1 skips cell 8.
  EXPECT_EQ(fake_.queriesByCell[8], 1);
  // While one of its cells is pending, a tile gets no texture, and the pending flag tells the
  // caller to draw again.
  EXPECT_EQ(fake_.textures, 0);
  EXPECT_NE(s_.tileState & kTileStatePending, 0u);
  // With no forced answers left, cell 8 delivers its data too. The state flags are cleared so that
  // the next pass starts without the pending mark.
  fake_.answers.clear();
  s_.tileState = 0;
  ASSERT_EQ(tmq_tile_DrawTrafficTiles(&s_), 0);
  EXPECT_EQ(items_[0].TrafficState(), kTrafficTileCurrent);
  // The stamp comes from the class block, not from a clock.
  EXPECT_EQ(items_[0].trafficStamp, 5000u);
  EXPECT_EQ(items_[0].trafficTexture.params & 0xF, 4u);
  EXPECT_EQ(fake_.textures, 2);
  // The counters run over both passes.
  EXPECT_EQ(fake_.quads, 2);
  // The line was drawn into the synchronous window.
  EXPECT_NE(win_.Get(32, 32), 0u);
  // A newer class stamp makes a current tile stale again and asks for a refresh.
  fake_.cls = ClassBlock(6000);
  // The class data is checked for current tiles too: 6000 is newer than the tile's 5000. This pass
  // only marks the tile stale and asks for a refresh; it does not render it again.
  ASSERT_EQ(tmq_tile_DrawTrafficTiles(&s_), 0);
  EXPECT_EQ(items_[0].TrafficState(), kTrafficTileStale);
  EXPECT_NE(s_.tileState & kTileStateRefresh, 0u);
}

TEST_F(TrafficTilesTest, TrafficTileJobMarksItsImageAndStamp) {
  TmqTileJobSlot slot;
  // The job function is called directly, so no job system is started and the slot needs only a
  // window to draw into.
  slot.window = &win_.renderer()->windows[0];
  TmqTileJobRequest job;
  job.column = 3;
  TmqTileJobOutput out;
  EXPECT_EQ(tmq_tile_RenderTrafficTile(&s_, &slot, &job, &out), 0);
  // Two bits are expected, 2048 + 1024 = 3072, and the equality also rules out any further mark.
  EXPECT_EQ(out.paramMarks, (1u << 11) | (1u << 10));
  EXPECT_EQ(out.dataInfo, 5000u);
  // With both cells refused there is nothing to draw. The job reports no data and sets no marks,
  // but still gives a time, now taken from the host clock.
  fake_.answers[7] = kTmqDalServiceRefused;
  fake_.answers[8] = kTmqDalServiceRefused;
  s_.hostTime = [](void*) -> uint32_t { return 777; };
  // A fresh output is used so that marks from the first call cannot show up in the second check.
  TmqTileJobOutput none;
  EXPECT_EQ(tmq_tile_RenderTrafficTile(&s_, &slot, &job, &none), kTileJobNoData);
  EXPECT_EQ(none.paramMarks, 0u);
  EXPECT_EQ(none.dataInfo, 777u);
}

}  // namespace
