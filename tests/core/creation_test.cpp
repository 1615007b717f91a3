// Engine creation and orderly destruction.
#include <cstring>

#include "core/base_api.h"
#include "hml/porting.h"
#include "ui/gesture/gesture.h"
#include "ui/surface/surface.h"
#include "core_fixture.h"
#include "platform/memory.h"

using namespace coretest;

namespace {

// Creates and destroys engines through the shared fixture and checks the order of reports, the
// refusals, the derived sizes and paths, and what is left afterwards. The core has to exist before
// an engine can be made, so tests that change parameters or slots call InitCore() and
// DefaultParams() themselves and create last. Destruction removes the engine but keeps the core,
// whose fields can still be read until tmq_hc_ReleaseCore(). Replaced hooks are put back by the
// fixture's TearDown.
int FailDataEngine(TmqContext*, const char*) { return 209; }

// Call it between tmq_hc_Destroy() and tmq_hc_ReleaseCore(), because it reads fields of the core.
void ExpectNothingLeft(TmqContext* ctx, TmqCore* core) {
  EXPECT_EQ(ctx->engine, nullptr);
  EXPECT_EQ(core->engine, nullptr);
  EXPECT_EQ(core->state, nullptr);
  EXPECT_EQ(core->workerThread, nullptr);
  EXPECT_EQ(core->backBuffer, nullptr);
  EXPECT_EQ(UsedLocks(), 0) << "every lock went back to the pool";
  EXPECT_EQ(ctx->arenaMapping, nullptr);
  EXPECT_EQ(ctx->arenaUseCount, 0);
}

}  // namespace

TEST_F(CoreTest, CreationReportsStagesAndProgressInOrder) {
  ASSERT_EQ(Create(0), 0);
  EXPECT_EQ(g_stages, (std::vector<int>{0, 1, 3, 2, 4, 5, 6}));  // stages 13, 14, 16, 15, 17, 18, 19
  EXPECT_EQ(g_progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(core_->flags & TMQ_CORE_CREATION_ENDED);
  EXPECT_TRUE(core_->flags & TMQ_CORE_STARTED);
  EXPECT_TRUE(core_->flags & TMQ_CORE_DATA_OPEN);
  EXPECT_TRUE(core_->flags & TMQ_CORE_CREATING);
  EXPECT_EQ(core_->state->messageBase, 1024u);
  EXPECT_EQ(core_->sync.messageBase, 1024u);
  EXPECT_STREQ(ctx_->engine->dataRoot, g_dataRootFolder.c_str()) << "trailing separator removed";
  EXPECT_STREQ(core_->state->programRoot, g_dataRootFolder.c_str()) << "empty roots copy the data root";
  EXPECT_STREQ(core_->state->cameraFile, "CAMERA.QVD");
  // Compares addresses, not text: the state keeps the caller's pointer, so the string must outlive
  // the engine.
  EXPECT_EQ(core_->state->unitIdText, g_unitId);
  EXPECT_EQ(core_->state->optionWords[0], -1);
  EXPECT_EQ(core_->state->nearbyLabel[0], u'.');
}

TEST_F(CoreTest, StageAnsweringMinusOneEndsCreation) {
  g_failStage = 3;  // life-cycle stage 16
  // The stage's -1 does not come back as such; creation answers 1 when a stage ends it.
  EXPECT_EQ(Create(0), 1);
  EXPECT_EQ(g_stages, (std::vector<int>{0, 1, 3})) << "stage 14 ran, stage 15 did not";
  EXPECT_TRUE(core_->flags & TMQ_CORE_CREATION_ENDED);
  tmq_hc_Destroy(ctx_);
  ExpectNothingLeft(ctx_, core_);
  EXPECT_EQ(tmq_hc_Destroy(ctx_), 0) << "a second destroy is harmless";
}

TEST_F(CoreTest, BadArgumentsAndMissingRecords) {
  InitCore();
  DefaultParams(0);
  EXPECT_EQ(tmq_hc_Create(nullptr, &params_, RecordProgress, RecordStage), 22);
  EXPECT_EQ(tmq_hc_Create(ctx_, nullptr, RecordProgress, RecordStage), 22);
  EXPECT_EQ(tmq_hc_Create(ctx_, &params_, nullptr, RecordStage), 22);
  params_.unitIdText = nullptr;
  EXPECT_EQ(tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage), 29);
  // Refills the parameters, since the step before set the unit text to null and would hide the
  // next refusal.
  DefaultParams(0);
  core_->portApi.postMessage = nullptr;
  EXPECT_EQ(tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage), 23);
  // Even a refused creation sets the ended flag.
  EXPECT_TRUE(core_->flags & TMQ_CORE_CREATION_ENDED);
}

// Creation and destruction in both worker modes and every memory model leave
// nothing behind: no blocks of the host allocator, no locks, no worker, no
// mapping (and the sanitizers find no leak).
class CreateDestroy : public CoreTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(CreateDestroy, LeavesNothingBehind) {
  const auto [noWorker, model] = GetParam();
  const uint32_t flags = uint32_t(model) << TMQ_CF_MEMORY_SHIFT;
  const uint32_t noWorkerBit = TMQ_CF_NO_WORKER;
  // The no-worker bit is passed either as set or as cleared, so the outcome does not depend on the
  // default flags.
  ASSERT_EQ(Create(flags | (noWorker ? noWorkerBit : 0u), noWorker ? 0u : noWorkerBit), 0);
  EXPECT_EQ(core_->workerThread != nullptr, !noWorker);
  if (model == TMQ_MEM_SHARED_ARENA) {
    EXPECT_GT(ctx_->arenaUseCount, 0);
    // In this model the data heap is carved out of the shared mapping, so its start must lie in
    // [view, view + size).
    const uint8_t* heap = static_cast<uint8_t*>(ctx_->engine->dataHeap);
    EXPECT_GE(heap, ctx_->arenaView);
    EXPECT_LT(heap, ctx_->arenaView + TMQ_SHARED_ARENA_SIZE);
  }
  EXPECT_GT(UsedLocks(), 0);
  EXPECT_EQ(tmq_hc_Destroy(ctx_), 0);
  ExpectNothingLeft(ctx_, core_);
  tmq_hc_ReleaseCore(ctx_);
  // Counted after the core is released, so that blocks held by the core are covered as well as
  // those of the engine.
  EXPECT_EQ(g_liveBlocks.load(), 0);
  if (model == TMQ_MEM_SHARED_ARENA) {
    // Opening the arena by name must fail, which shows that the named mapping itself is gone and
    // not just this engine's view of it.
    EXPECT_EQ(plat::open_shared_mapping(tmq_port_SharedArenaName()), nullptr);
  }
}

// Two worker modes times four memory models make eight runs, named for example "NoWorkerModel2".
INSTANTIATE_TEST_SUITE_P(Modes, CreateDestroy,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1, 2, 3)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "NoWorker" : "Worker") + "Model" +
                                  std::to_string(std::get<1>(info.param));
                         });

// A failing step returns its own code, here 209, and leaves the blocks made so far in place.
// Freeing them is left to tmq_hc_Destroy(), so a caller must destroy after a failed creation too.
TEST_F(CoreTest, FailingStepIsUnwoundByDestruction) {
  tmq_hc_Hooks()->dalInit = FailDataEngine;
  EXPECT_EQ(Create(0, TMQ_CF_NO_WORKER), 209);
  EXPECT_FALSE(core_->flags & TMQ_CORE_DATA_OPEN);
  EXPECT_GT(g_liveBlocks.load(), 1);
  tmq_hc_Destroy(ctx_);
  ExpectNothingLeft(ctx_, core_);
  tmq_hc_ReleaseCore(ctx_);
  EXPECT_EQ(g_liveBlocks.load(), 0);
}

TEST_F(CoreTest, DisplayModeRaisesTheDataHeap) {
  InitCore();
  DefaultParams(0);
  params_.dataHeapSize = 0xD00000;
  params_.displayFlags = 3 << 8;
  ASSERT_EQ(tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage), 0);
  // The requested 0xD00000 (13 MiB) is raised to 0x1400000 (20 MiB) because of the display mode in
  // the flags.
  EXPECT_EQ(ctx_->engine->dataHeapSize, 0x1400000u);
  EXPECT_NE(core_->drawLock, nullptr) << "a display mode asks for the draw lock";
}

TEST_F(CoreTest, InitEngineSetsScreenSurfaceAndScale) {
  InitCore();
  DefaultParams(0);
  params_.surfaceWidth = 533;
  params_.surfaceHeight = 320;
  ASSERT_EQ(tmq_hc_InitEngine(ctx_, &params_), 0);
  EXPECT_EQ(core_->surfaceWidth, 533);
  // Scales are in 1/1024 steps and cut to whole numbers: 800 * 1024 / 533 gives 1536, about 1.5
  // screen pixels for each surface pixel.
  EXPECT_EQ(core_->scaleX, 800u * 1024 / 533);
  EXPECT_EQ(core_->scaleY, 480u * 1024 / 320);
  // The rectangle's right and bottom edges are inclusive, hence 533 - 1 and 320 - 1.
  EXPECT_EQ(core_->screenRect.right, 532);
  EXPECT_EQ(core_->screenRect.bottom, 319);
  EXPECT_EQ(core_->extraRenderWindow, -1);
  EXPECT_EQ(core_->flags & TMQ_CORE_DEPTH_MASK, 16u);
  TmqEngine* e = ctx_->engine;
  ASSERT_NE(e, nullptr);
  int16_t field;
  // The view record is raw bytes, so the 16-bit field at offset 84 is copied out instead of read
  // through a cast pointer.
  std::memcpy(&field, e->mapViewRecord + 84, 2);
  EXPECT_EQ(field, -1);
  EXPECT_EQ(tmq_hc_InitEngine(ctx_, &params_), 0) << "second call: engine exists";
  EXPECT_EQ(ctx_->engine, e);
}

TEST_F(CoreTest, SetupPathsChecksLengths) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  TmqEngine* e = ctx_->engine;
  // The record must point at the engine's and state's own buffers; its first value, 128, is the
  // field size including the terminator, so 127 characters fit and 128 do not.
  TmqHcState* s = core_->state;
  TmqPathRecord rec{128, e->dataRoot, s->programRoot, s->paramFolder, s->poiDataPath, s->extraDataPath,
                    s->userDataFolder, s->cameraFile, s->paramsRoot};
  std::memset(e->dataRoot, 'a', 127);
  e->dataRoot[127] = 0;
  s->programRoot[0] = 0;
  EXPECT_EQ(tmq_hc_SetupPaths(e, s, &rec), 0) << "127 characters";
  // The low ten bits of the length word hold the path length.
  EXPECT_EQ(s->pathLengths[0] & 0x3FF, 127u);
  std::memset(e->dataRoot, 'a', 128);  // no terminator inside the field
  EXPECT_EQ(tmq_hc_SetupPaths(e, s, &rec), 26) << "128 characters";
  std::strcpy(e->dataRoot, "D:\\map\\");
  // The first call filled the empty program root from the data root. It is emptied again so that
  // the new data root is copied instead of the old text being kept.
  s->programRoot[0] = 0;
  std::strcpy(s->paramFolder, "D:\\params/");
  EXPECT_EQ(tmq_hc_SetupPaths(e, s, &rec), 0);
  EXPECT_STREQ(e->dataRoot, "D:\\map");
  EXPECT_STREQ(s->programRoot, "D:\\map");
  EXPECT_STREQ(s->paramFolder, "D:\\params");
  e->dataRoot[0] = 0;
  EXPECT_EQ(tmq_hc_SetupPaths(e, s, &rec), 26) << "empty data root";
  rec.programRoot = e->dataRoot;
  EXPECT_EQ(tmq_hc_SetupPaths(e, s, &rec), 26) << "record not pointing at the block";
}

namespace {
int32_t g_kindIn = 0;
// The last argument is an address passed as an integer; the fake stores its kind there, for the
// caller under test to translate in place.
intptr_t FakeText(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t kind) {
  *reinterpret_cast<int32_t*>(kind) = g_kindIn;
  return 0;
}
}  // namespace

TEST_F(CoreTest, HostTextCallbackMapsTheKind) {
  InitCore();
  int32_t kind = 0;
  EXPECT_EQ(tmq_hc_HostGfxText(0, 0, 0, 0, 0, 0, reinterpret_cast<intptr_t>(&kind)), -1) << "slot empty";
  EXPECT_EQ(tmq_hc_HostGfxText2(0, 0, 0, 0, 0, 0, 0), -1);
  core_->gfxApi.slot[40] = tmq_AsProc(FakeText);
  // No engine exists in this test, so the draw lock is made by hand. It is deleted and set to null
  // at the end, so that teardown does not find a stale lock.
  core_->drawLock = core_->portApi.createLock();
  // Pairs of the kind the slot delivers and the kind the host gets: 6 becomes 4, while 1 and 4
  // both become 3.
  const int32_t cases[][2] = {{6, 4}, {1, 3}, {4, 3}};
  for (auto& c : cases) {
    g_kindIn = c[0];
    EXPECT_EQ(tmq_hc_HostGfxText(0, 0, 0, 0, 0, 0, reinterpret_cast<intptr_t>(&kind)), 0);
    EXPECT_EQ(kind, c[1]) << c[0];
  }
  core_->portApi.deleteLock(core_->drawLock);
  core_->drawLock = nullptr;
}

// The renderer starts with a cache of 1 << the HMI-core state's own 8-bit field,
// none from 32 on; the field starts at 0 and core option 13 (the route module's
// refresh interval) does not write it.
TEST_F(CoreTest, RendererCacheSizeComesFromItsOwnStateField) {
  // Static, so that the hook can write it: the lambda must capture nothing to convert to a plain
  // function pointer.
  static uint32_t seen = 0;
  // Shift 10 gives 1 << 10 = 1024 and 31 the top bit of the 32-bit word; 32 and 255 go past the
  // word and must give 0.
  const struct {
    uint8_t shift;
    uint32_t cache;
  } cases[] = {{0, 1}, {10, 1024}, {31, 0x80000000u}, {32, 0}, {255, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shift));
    tmq_hc_Hooks()->rendererStart = [](TmqContext*, uint32_t cache, int) {
      seen = cache;
      return 0;
    };
    InitCore();
    DefaultParams(TMQ_CF_NO_WORKER);
    // Makes the state ahead of creation so that the field can be set; tmq_hc_Create() then works
    // on the existing engine and keeps the value.
    ASSERT_EQ(tmq_hc_InitEngine(ctx_, &params_), 0);
    EXPECT_EQ(core_->state->rendererCacheShift, 0u) << "zero-filled with the state";
    core_->state->rendererCacheShift = c.shift;
    // A value that no case expects, so a hook that was not called cannot pass with the result of
    // the previous round.
    seen = 12345;
    ASSERT_EQ(tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage), 0);
    EXPECT_EQ(seen, c.cache);
    core_->flags |= TMQ_CORE_ONLINE;
    tmq_hc_SetOption(13, 600);
    EXPECT_EQ(core_->state->rendererCacheShift, c.shift);
    // Each round needs a fresh state with a zero shift, so engine, core and context are all
    // dropped. ctx_ is fetched anew because the next round and TearDown use it.
    tmq_hc_Destroy(ctx_);
    tmq_hc_ReleaseCore(ctx_);
    tmq_hc_ResetContextForTests();
    ctx_ = tmq_hc_GetContext();
  }
}

TEST_F(CoreTest, PortingLayerStartsTheUiSurfaceSet) {
  ASSERT_EQ(Create(0), 0);
  // The porting layer reaches the UI layer: engine creation makes its surface
  // set (slots as the configuration "0000" gives: none) and destruction frees it.
  ASSERT_NE(tmq_ui_GetSurfaceSet(), nullptr);
  EXPECT_EQ(tmq_port_GetSurfaceBits(1), nullptr) << "the engine's configuration asks for no slot";
  EXPECT_EQ(tmq_hc_Destroy(ctx_), 0);
  EXPECT_EQ(tmq_ui_GetSurfaceSet(), nullptr) << "released with the engine";
}

TEST_F(CoreTest, GestureTableHoldsTheRecogniser) {
  ASSERT_EQ(Create(0), 0);
  // Slot 0 of the gesture table (id 11) is the recogniser, not a stand-in's -1
  // (a straight stroke across part of the engine's screen is no gesture).
  auto* table = static_cast<TmqGestureApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_GESTURE));
  ASSERT_NE(table, nullptr);
  std::vector<TmqGesturePoint> stroke;
  // 21 points from x = 100 to x = 500 at y = 200, all within the 800 by 480 screen.
  for (int i = 0; i <= 20; ++i) stroke.push_back({static_cast<int16_t>(100 + 20 * i), 200});
  using Recognise = int32_t (*)(const TmqGesturePoint*, int32_t);
  // The table holds untyped slots, so the entry must be cast to its real signature before the
  // call.
  EXPECT_EQ(reinterpret_cast<Recognise>(table->slot[0])(stroke.data(), static_cast<int32_t>(stroke.size())),
            TMQ_GESTURE_NONE);
}
