// The GL facade's table: answers before and without GL, its locked form, the
// texture hooks and the GL message; the engine's GL start through the host's
// surface request.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/context.h"
#include "core/core_block.h"
#include "tile/ogl.h"
#include "tile/renderer.h"
#include "ui/gl.h"

namespace {

std::string g_trace;
int g_lockWord = 0;

class GlFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_hc_ResetContextForTests();
    core_ = std::make_unique<TmqCore>();
    state_ = std::make_unique<TmqHcState>();
    state_->coreLock = reinterpret_cast<TmqLock>(&g_lockWord);
    core_->state = state_.get();
    core_->portApi.enterLock = [](TmqLock) { g_trace += 'C'; };
    core_->portApi.leaveLock = [](TmqLock) { g_trace += 'c'; };
    engine_.rendererRecord = renderer_.get();
    tmq_hc_GetContext()->core = core_.get();
    tmq_hc_GetContext()->engine = &engine_;
    g_trace.clear();
  }
  void TearDown() override { tmq_hc_ResetContextForTests(); }

  template <typename Fn>
  Fn Slot(const TmqGlApi& t, int slot) {
    return reinterpret_cast<Fn>(t.slot[slot]);
  }

  std::unique_ptr<TmqCore> core_;
  std::unique_ptr<TmqHcState> state_;
  std::unique_ptr<TmqTileRenderer> renderer_ = std::make_unique<TmqTileRenderer>();
  TmqEngine engine_{};
};

using ControlFn = int (*)(const TmqGlControlParams*, uint32_t);

TEST_F(GlFacade, ControlParametersNeedTheStateAndAStartedGl) {
  TmqGlApi t{};
  tmq_ui_InstallGlApi(&t, 1);
  TmqGlControlParams record{};
  auto set = Slot<ControlFn>(t, kGlApiSetControlParam);
  EXPECT_EQ(set(&record, TMQ_GL_SEL_WINDOW_FILTER), kGlFacadeBadArgument);  // GL not started
  EXPECT_EQ(set(nullptr, TMQ_GL_SEL_WINDOW_FILTER), kGlFacadeBadArgument);
  core_->state = nullptr;
  EXPECT_EQ(set(&record, TMQ_GL_SEL_WINDOW_FILTER), kGlFacadeNoState);
  EXPECT_TRUE(g_trace.empty());
}

TEST_F(GlFacade, LockedFormTakesTheCoreLockForItsSlots) {
  TmqGlApi t{};
  tmq_ui_InstallGlApi(&t, 1);
  const TmqProc direct9 = t.slot[kGlApiFlushTextureDeletes];
  tmq_ui_InstallGlApi(&t, 0);
  TmqGlControlParams record{};
  EXPECT_EQ(Slot<ControlFn>(t, kGlApiSetControlParam)(&record, 0), kGlFacadeBadArgument);
  EXPECT_EQ(g_trace, "Cc");
  TmqGlTextureHooks hooks{};
  EXPECT_EQ(Slot<int (*)(TmqGlTextureHooks*)>(t, kGlApiGetTextureHooks)(&hooks), 0);
  EXPECT_EQ(g_trace, "CcCc");
  EXPECT_EQ(t.slot[kGlApiFlushTextureDeletes], direct9);  // never locked
}

// The locked form replaces exactly slots 0-8, 16 and 17; slot 9 and the
// message slots 18-21 keep their direct operations, slots 10-15 their empty
// answer.
TEST_F(GlFacade, LockedFormReplacesOnlyItsSlots) {
  TmqGlApi direct{};
  tmq_ui_InstallGlApi(&direct, 1);
  TmqGlApi locked = direct;
  tmq_ui_InstallGlApi(&locked, 0);
  for (int slot = 0; slot <= kGlApiTeardown; ++slot) {
    const bool wrapped = slot <= kGlApiGetInfoString || slot == kGlApiSetTextureHooks || slot == kGlApiGetTextureHooks;
    EXPECT_NE(direct.slot[slot], nullptr) << slot;
    if (wrapped)
      EXPECT_NE(locked.slot[slot], direct.slot[slot]) << slot;
    else
      EXPECT_EQ(locked.slot[slot], direct.slot[slot]) << slot;
  }
  EXPECT_EQ(Slot<int (*)(TmqGlMessage*)>(locked, kGlApiGetGlMessage)(nullptr), 0);
  EXPECT_TRUE(g_trace.empty());  // the message slots never lock
}

TEST_F(GlFacade, TextureHooksAreKeptAsOneRecord) {
  TmqGlApi t{};
  tmq_ui_InstallGlApi(&t, 1);
  auto set = Slot<int (*)(const TmqGlTextureHooks*)>(t, kGlApiSetTextureHooks);
  auto get = Slot<int (*)(TmqGlTextureHooks*)>(t, kGlApiGetTextureHooks);
  TmqGlTextureHooks in{{1, 2, 3, 4, 5, 6}}, out{};
  ASSERT_EQ(set(&in), 0);
  ASSERT_EQ(get(&out), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out.word[i], in.word[i]);
  EXPECT_EQ(set(nullptr), kGlFacadeBadArgument);
  EXPECT_EQ(get(nullptr), kGlFacadeBadArgument);
}

TEST_F(GlFacade, GlMessageIsHeldAndChangesAreTold) {
  TmqGlApi t{};
  tmq_ui_InstallGlApi(&t, 1);
  auto set = Slot<int (*)(const TmqGlMessage*)>(t, kGlApiSetGlMessage);
  auto get = Slot<int (*)(TmqGlMessage*)>(t, kGlApiGetGlMessage);
  char a[] = "toll", b[] = "toll";
  TmqGlMessage m{a, 2u << 12, {1, 2, 3}, {}, {}};
  set(&m);  // whatever was held before
  m.text = b;
  EXPECT_EQ(set(&m), 0);  // the same text in another buffer: no change
  m.flags = 3u << 12;
  EXPECT_EQ(set(&m), kGlFacadeNoDisplay);  // another kind: the (missing) display is asked
  m.text = nullptr;
  EXPECT_EQ(set(&m), kGlFacadeNoDisplay);  // the text gone
  TmqGlMessage held{};
  EXPECT_EQ(get(&held), 0);
  EXPECT_EQ(held.text, nullptr);
  EXPECT_EQ(held.flags, 3u << 12);
  EXPECT_EQ(held.value[2], 3);
  EXPECT_EQ(Slot<int (*)()>(t, kGlApiClearGlMessage)(), kGlFacadeNoDisplay);
}

TEST_F(GlFacade, TheMessageRecordsAddressHoldsWhatItsSlotsCopy) {
  TmqGlApi t{};
  tmq_ui_InstallGlApi(&t, 1);
  auto set = Slot<int (*)(const TmqGlMessage*)>(t, kGlApiSetGlMessage);
  auto get = Slot<int (*)(TmqGlMessage*)>(t, kGlApiGetGlMessage);
  EXPECT_EQ(tmq_ui_GetGlMessageRecord(nullptr), nullptr) << "no core, no record";
  TmqGlMessage* record = tmq_ui_GetGlMessageRecord(core_.get());
  ASSERT_NE(record, nullptr);
  const TmqGlMessage m{nullptr, (4u << 12) | 1u, {5, 6, 7}, {60, 70, 80}, {300, 200, 100}};
  set(&m);
  EXPECT_EQ(record->flags, (4u << 12) | 1u);
  EXPECT_EQ(record->scale[2], 100);
  // Bit 0 cleared at the address, as the map update does, is what slot 18 copies.
  record->flags &= ~1u;
  TmqGlMessage held{};
  EXPECT_EQ(get(&held), 0);
  EXPECT_EQ(held.flags, 4u << 12);
  EXPECT_EQ(held.pitch[1], 70);
  *record = TmqGlMessage{};
}

// A started GL side: its context and state on the engine, and the direct table.
class GlFacadeWithGl : public GlFacade {
 protected:
  void SetUp() override {
    GlFacade::SetUp();
    context_.state = &state_;
    engine_.glContext = &context_;
    tmq_ui_InstallGlApi(&t_, 1);
  }
  void TearDown() override {
    engine_.glContext = nullptr;
    GlFacade::TearDown();
  }
  TmqGlContext context_{};
  TmqGlState state_{};
  TmqGlApi t_{};
};

// With a GL state, a changed message hands its distances to the vehicle
// placement (kind: the preload metres; values: approach, leave, gap) and
// slot 20 clears the placement state.
TEST_F(GlFacadeWithGl, TheGlMessageSetsThePlacementParameters) {
  auto set = Slot<int (*)(const TmqGlMessage*)>(t_, kGlApiSetGlMessage);
  static char name[] = "a data set";  // the facade keeps the text's address
  state_.placement.word = kGlPlacementOn | kTmqPlacementJustPast;
  const TmqGlMessage m{name, 1500u << 12, {70, 80, 300}, {}, {}};
  EXPECT_EQ(set(&m), 0);
  EXPECT_EQ(state_.placement.distances[0], 70);
  EXPECT_EQ(state_.placement.distances[1], 80);
  EXPECT_EQ(state_.placement.distances[2], 300);
  EXPECT_EQ(state_.placement.distances[3], 15);
  EXPECT_EQ(state_.placement.word & kGlPlacementStateMask, 0u);
  state_.placement.word |= kTmqPlacementApproaching;
  EXPECT_EQ(set(&m), 0);  // unchanged: the state stays
  EXPECT_EQ(state_.placement.word & kGlPlacementStateMask, kTmqPlacementApproaching);
  EXPECT_EQ(Slot<int (*)()>(t_, kGlApiClearGlMessage)(), 0);
  EXPECT_EQ(state_.placement.word & kGlPlacementStateMask, 0u);
  EXPECT_NE(state_.placement.word & kGlPlacementOn, 0u);
}

// The host's user-texture hook (word 0) answers the models' picture requests;
// without one the request is refused with -1.
int g_hookCalls = 0;
int HostPicture(const TmqGlUserTexRequest* request, TmqGlUIImage* picture) {
  ++g_hookCalls;
  picture->width = static_cast<int16_t>(request->textureId);
  return 0;
}

TEST_F(GlFacade, UserTexturesComeFromTheHostsHookOrAreRefused) {
  TmqGlApi t{};
  tmq_ui_InstallGlApi(&t, 1);
  auto set = Slot<int (*)(const TmqGlTextureHooks*)>(t, kGlApiSetTextureHooks);
  TmqGlUserTexRequest request;
  request.textureId = 77;
  TmqGlUIImage picture{};
  TmqGlTextureHooks none{};
  ASSERT_EQ(set(&none), 0);
  EXPECT_EQ(tmq_ui_GetUserTextureId(&request, &picture), -1);
  g_hookCalls = 0;
  TmqGlTextureHooks hooks{};
  hooks.word[0] = reinterpret_cast<intptr_t>(&HostPicture);
  ASSERT_EQ(set(&hooks), 0);
  EXPECT_EQ(tmq_ui_GetUserTextureId(&request, &picture), 0);
  EXPECT_EQ(g_hookCalls, 1);
  EXPECT_EQ(picture.width, 77);
  ASSERT_EQ(set(&none), 0);
}

// Route planning's post after a route change: the pending bit cleared and the
// held distances handed to the placement again, its state cleared, whether
// or not the record changed.
TEST_F(GlFacadeWithGl, RenderingTheHeldMessageReappliesItAndClearsPending) {
  auto set = Slot<int (*)(const TmqGlMessage*)>(t_, kGlApiSetGlMessage);
  auto get = Slot<int (*)(TmqGlMessage*)>(t_, kGlApiGetGlMessage);
  static char name[] = "a data set";  // the facade keeps the text's address
  const TmqGlMessage m{name, (1200u << 12) | kGlMessagePending, {60, 70, 200}, {}, {}};
  set(&m);
  state_.placement.word |= kTmqPlacementApproaching;
  state_.placement.distances[0] = 0;
  EXPECT_EQ(tmq_ui_RenderGlMessage(core_.get(), "another data set"), 0);
  EXPECT_EQ(state_.placement.distances[0], 60);
  EXPECT_EQ(state_.placement.distances[3], 12);
  EXPECT_EQ(state_.placement.word & kGlPlacementStateMask, 0u);
  EXPECT_EQ(state_.placement.word & kGlPlacementSameDataSet, 0u);  // the name text names another data set
  TmqGlMessage held{};
  get(&held);
  EXPECT_EQ(held.flags & kGlMessagePending, 0u);
  EXPECT_EQ(held.flags >> 12, 1200u);
  engine_.glContext = nullptr;
  EXPECT_EQ(tmq_ui_RenderGlMessage(core_.get(), "a data set"), kGlFacadeNoDisplay);  // without GL
}

// A wrapper that cannot serve the context leaves its mode 0: GL stays off.
int g_requests = 0;
int RequestWithoutGl(void* context) {
  ++g_requests;
  EXPECT_NE(context, nullptr);
  return 0;
}

TEST_F(GlFacade, CoreGlInitFillsThroughTheRequestAndStaysOffWithoutGl) {
  g_requests = 0;
  EXPECT_NE(tmq_ui_CoreGlInit(0, &RequestWithoutGl, tmq_hc_GetContext(), nullptr), 0);
  EXPECT_EQ(g_requests, 1);
  EXPECT_EQ(engine_.glContext, nullptr);
  EXPECT_EQ(core_->flags & TMQ_CORE_GL_ACTIVE, 0u);
  EXPECT_NE(tmq_ui_CoreGlInit(0, nullptr, tmq_hc_GetContext(), nullptr), 0);
  EXPECT_EQ(g_requests, 1);
}

}  // namespace
