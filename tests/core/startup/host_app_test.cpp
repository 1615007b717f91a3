// The host application record: defaults, services, key table and the copies of
// the map-view operations.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/main_window.h"
#include "core/startup/startup.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "startup_fixture.h"

namespace startup_test {
namespace {

// Drives the host application record through the tmq_sys_ functions and checks the effect in the
// record's own fields. The fixture builds a heap-mode core and then hangs a zeroed record on its
// context; most cases call tmq_sys_InitHostApp before they look at services, keys or map tables. A
// case that detaches the record or releases the core puts it back, because TearDown works on both.
// The HostGlue cases run without this fixture and cover allocation, message boxes, plug-in names
// and card removal, which partly runs in a child process.
class HostApp : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    c_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hc_InitCore(c_, TMQ_MEM_HEAP, nullptr), 0);
    map_ = static_cast<TmqHcMapApi*>(tmq_hc_GetModule(c_, TMQ_ID_MAP));
    host_ = static_cast<TmqHostApp*>(std::calloc(1, sizeof(TmqHostApp)));
    c_->hostApp = host_;
  }
  void TearDown() override {
    // The record belongs to the fixture, so the context lets go of it before it is freed and
    // before the core is released.
    c_->hostApp = nullptr;
    std::free(host_);
    tmq_hc_ReleaseCore(c_);
    StartupTest::TearDown();
  }
  TmqContext* c_ = nullptr;
  TmqHcMapApi* map_ = nullptr;
  TmqHostApp* host_ = nullptr;
};

TEST_F(HostApp, InitFillsServicesAndInputDefaults) {
  ASSERT_EQ(tmq_sys_InitHostApp(), 0);
  EXPECT_EQ(host_->getMainWindow, &tmq_sys_GetMainWindow);
  EXPECT_EQ(host_->setKeyCode, &tmq_sys_SetKeyCode);
  EXPECT_EQ(host_->messageBase, 1024u);
  const TmqInputState& in = host_->input;
  EXPECT_EQ(in.step, 2);
  EXPECT_EQ(in.flags, 63u);
  EXPECT_EQ(in.maxStep, 50);
  EXPECT_EQ(in.longPressMs, 350);
  EXPECT_EQ(in.strokeWaitMs, 200);
  EXPECT_EQ(in.stepIncrement, 10);
  EXPECT_EQ(in.trackCapacity, 512);
  EXPECT_EQ(host_->inputServices.keyCount, 72);
  // The times begin 2048 bytes into pointBuffer; with a capacity of 512 that leaves four bytes per
  // track entry in front of them.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(in.trackTimes) - host_->pointBuffer, 2048);
}

// Takes away one precondition at a time: first the core is there without a record, then the record
// without a core. Either gap alone must give -1.
TEST_F(HostApp, InitNeedsTheRecordAndTheCore) {
  c_->hostApp = nullptr;
  EXPECT_EQ(tmq_sys_InitHostApp(), -1);
  c_->hostApp = host_;
  tmq_hc_ReleaseCore(c_);  // no map module, no drawing facade
  EXPECT_EQ(tmq_sys_InitHostApp(), -1);
  // TearDown releases the core once more, so the case has to leave an initialised one behind.
  ASSERT_EQ(tmq_hc_InitCore(c_, TMQ_MEM_HEAP, nullptr), 0);
}

TEST_F(HostApp, MapTablesCopyTheDocumentedSlots) {
  // Each slot gets a distinct marker value (never called).
  for (int s = 0; s < 124; ++s)
    if (TmqProc* ref = tmq_sys_MapSlotRef(map_, s)) *ref = reinterpret_cast<TmqProc>(uintptr_t(0x1000 + s));
  ASSERT_EQ(tmq_sys_InitHostApp(), 0);
  // Turns a marker back into its slot: 0x1014 gives 20. The 0x1000 base keeps slot 0 apart from an
  // empty entry, which would come out as -4096.
  auto slotOf = [](TmqFn f) { return static_cast<int>(reinterpret_cast<uintptr_t>(f) - 0x1000); };
  struct Pair {
    int word, slot;
  } pairs[] = {{0, 0},   {8, 8},   {9, 11},  {10, 12}, {11, 13}, {12, 14}, {13, 9},  {14, 10},
               {15, 15}, {18, 18}, {19, 20}, {27, 28}, {28, 31}, {38, 41}, {39, 52}, {40, 42},
               {43, 46}, {47, 59}, {48, 58}, {50, 65}, {52, 45}, {55, 61}, {58, 74}, {59, 103},
               {61, 107}, {62, 109}, {66, 113}, {67, 115}, {75, 123}};
  for (const Pair& p : pairs) EXPECT_EQ(slotOf(host_->mapTable[p.word]), p.slot) << "word " << p.word;
  EXPECT_EQ(slotOf(host_->mapTable2[3]), 53);
  EXPECT_EQ(slotOf(host_->mapTable2[7]), 114);
  EXPECT_EQ(slotOf(host_->mapTable3[0]), 29);
  EXPECT_EQ(slotOf(host_->mapTable3[2]), 62);
  EXPECT_EQ(slotOf(host_->mapTable3[6]), 64);
  EXPECT_EQ(slotOf(host_->mapTable3[9]), 67);
  // The second table's first words are the host's own forwards.
  *tmq_sys_MapSlotRef(map_, 48) = nullptr;
  using Op = int (*)(intptr_t, intptr_t);
  // Slot 48 is emptied only after init, so the -1 shows that the forward looks at the slot when it
  // is called. A marker kept from init, 0x1030, would be jumped to instead.
  EXPECT_EQ(reinterpret_cast<Op>(host_->mapTable2[0])(1, 2), -1);  // empty slot
}

TEST_F(HostApp, InputParamsRoundTripAndStepIncrementAtLeastOne) {
  ASSERT_EQ(tmq_sys_InitHostApp(), 0);
  TmqInputParams p{0x12, 40, 1, 5, 500, 150, 0};
  EXPECT_EQ(tmq_sys_SetInputParams(&p), 1);
  TmqInputParams q{};
  EXPECT_EQ(tmq_sys_GetInputParams(&q), 1);
  EXPECT_EQ(q.flags, 0x12u);
  EXPECT_EQ(q.maxStep, 40);
  EXPECT_EQ(q.longPressMs, 500);
  EXPECT_EQ(q.stepIncrement, 1);
  // Init left step at 2; setting a maxStep of 40 moves step along with it.
  EXPECT_EQ(host_->input.step, 40);  // every drag now starts at the maximum
  EXPECT_EQ(tmq_sys_GetInputParams(nullptr), 0);
}

// Digits and letters form unbroken runs, so checking their ends is enough: '0' to '9' are 18 to 27
// and 'A' to 'Z' are 28 to 53. An unknown code gives -1.
TEST_F(HostApp, KeyTable) {
  ASSERT_EQ(tmq_sys_InitHostApp(), 0);
  struct K {
    int32_t code;
    int index;
  } keys[] = {{13, 0}, {27, 1}, {38, 2}, {40, 3}, {37, 4}, {39, 5}, {197, 6}, {193, 7}, {196, 8},
              {124, 13}, {125, 14}, {8, 15}, {117, 16}, {118, 17}, {'0', 18}, {'9', 27}, {'A', 28},
              {'Z', 53}, {123, 54}, {122, 55}, {121, 59}, {200, -1}};
  for (const K& k : keys) EXPECT_EQ(tmq_sys_FindKeyIndex(k.code), k.index) << k.code;
  // With 72 keys the last valid index is 71. The refused call must leave the table alone, hence
  // the lookup of 200 before the accepted call at index 60.
  EXPECT_EQ(tmq_sys_SetKeyCode(72, 200), -1);
  EXPECT_EQ(tmq_sys_FindKeyIndex(200), -1);
  EXPECT_EQ(tmq_sys_SetKeyCode(60, 200), 60);
  EXPECT_EQ(tmq_sys_FindKeyIndex(200), 60);
  c_->hostApp = nullptr;
  EXPECT_EQ(tmq_sys_FindKeyIndex(13), -1);  // no host record
  c_->hostApp = host_;
}

// Plays the map module's host parameter record; GetParams and SetParams copy it whole, so the
// buffer passed to them must hold kTmqMapHostParamWords words.
TmqProc g_params[kTmqMapHostParamWords];
int GetParams(void* r) {
  std::memcpy(r, g_params, sizeof(g_params));
  return 0;
}
int SetParams(void* r) {
  std::memcpy(g_params, r, sizeof(g_params));
  return 0;
}
TmqProc Word(intptr_t v) { return reinterpret_cast<TmqProc>(v); }

TEST_F(HostApp, MapDisplayWordsGoToTheirHostParameterWords) {
  *tmq_sys_MapSlotRef(map_, 102) = tmq_sys_AsProc(&GetParams);
  *tmq_sys_MapSlotRef(map_, 101) = tmq_sys_AsProc(&SetParams);
  for (TmqProc& p : g_params) p = Word(-1);
  ASSERT_EQ(tmq_sys_InitHostApp(), 0);
  // The words are callbacks: pointer-wide, all of each word reaches the record.
  TmqProc words[13];
  // Word 3, for example, is 0x5A5A00000067. Passing through a 32-bit integer would leave only 0x67
  // and fail the comparison below.
  for (int i = 0; i < 13; ++i) words[i] = Word((intptr_t{0x5A5A} << 32) + 100 + i);
  EXPECT_EQ(tmq_sys_SetMapDisplay(words), 0);
  const int target[13] = {0, 1, 2, 19, 21, 14, 22, 17, 18, 16, 4, 23, 24};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(g_params[target[i]], words[i]);
  // Word 3 is no target of the display words. It keeps its -1 only if the record is read first and
  // written back with the other words unchanged.
  EXPECT_EQ(g_params[3], Word(-1));
  EXPECT_EQ(tmq_sys_SetMapDisplay(nullptr), 22);
}

TEST_F(HostApp, ResultWordAndWindowWithoutRecord) {
  c_->hostApp = nullptr;
  EXPECT_EQ(tmq_sys_GetWndProcResult(), -1);
  EXPECT_EQ(tmq_sys_GetMainWindow(), reinterpret_cast<TmqWnd>(intptr_t{-1}));
  EXPECT_EQ(tmq_sys_GetHostBlock(), nullptr);
  c_->hostApp = host_;
  TmqWindowInfo info{};
  // This case skips init and calloc left the pointer null, so the result word needs a window info
  // to land in.
  host_->windowInfo = &info;
  tmq_sys_SetWndProcResult(5);
  EXPECT_EQ(info.result, 5);
  EXPECT_EQ(tmq_sys_GetHostBlock(), host_->hostBlock);
}

TEST(HostGlue, VirtualBlocksAreNeverFreedHeapBlocksAre) {
  tmq_sys_SetMemoryMode(2);
  auto* p = static_cast<uint8_t*>(tmq_sys_Alloc(100000));
  ASSERT_NE(p, nullptr);
  p[99999] = 1;
  tmq_sys_Free(p);
  // Reading after the free is valid only because mode 2 keeps the block; the same read on the mode
  // 1 block below would be undefined.
  EXPECT_EQ(p[99999], 1);  // still committed
  tmq_sys_SetMemoryMode(1);
  void* q = tmq_sys_Alloc(64);
  ASSERT_NE(q, nullptr);
  tmq_sys_Free(q);
}

TEST(HostGlue, ScreenDepthIsSixteenUnlessTrueColour) { EXPECT_EQ(tmq_sys_GetScreenBitDepth(), 16); }

TEST(HostGlue, MessageBoxTextIsRecordedAndTruncatedSafely) {
  plat::msgbox_set_headless(true);
  plat::msgbox_clear_records();
  // The engine's texts are GBK.
  char text[64], caption[8];
  ASSERT_GT(tmq_sys_WideToGbk(u"缺少资源文件，系统不能正常运行！", text, sizeof(text)), 0);
  // Two characters of two bytes each make 4, so the returned length leaves out the terminator.
  ASSERT_EQ(tmq_sys_WideToGbk(u"提示", caption, sizeof(caption)), 4);
  EXPECT_EQ(static_cast<uint8_t>(caption[0]), 0xCCu);  // 提 is CC E1 in GBK
  EXPECT_EQ(tmq_sys_MessageBox(nullptr, text, caption, plat::MB_OK), plat::IDOK);
  std::string longText(200, 'x');
  tmq_sys_MessageBox(nullptr, longText.c_str(), "INFO", plat::MB_OK);
  auto r = plat::msgbox_records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].text, u"缺少资源文件，系统不能正常运行！");
  EXPECT_EQ(r[0].caption, u"提示");
  // The limit of 31 counts characters, not GBK bytes: the first text has 16 characters in 32 bytes
  // and arrives whole.
  EXPECT_EQ(r[1].text.size(), 31u);
}

TEST(HostGlue, SchemePluginNames) {
  char name[64];
  // The name is V, the version, the scheme and then SCH.DLL. Without a scheme the version drops
  // out too.
  EXPECT_STREQ(tmq_sys_SchemePluginName("D003G004", 5, name, sizeof(name)), "V5D003G004SCH.DLL");
  EXPECT_STREQ(tmq_sys_SchemePluginName(nullptr, 5, name, sizeof(name)), "core_startup_testsSCH.DLL");
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

TEST(HostGlueDeathTest, CardRemovedEndsTheProcessAfterTheBox) {
  // The threadsafe style starts the test program afresh and runs this case again in the child, so
  // the headless setting has to come before EXPECT_EXIT to apply there as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  plat::msgbox_set_headless(true);
  EXPECT_EXIT(tmq_sys_OnCardRemoved(), ::testing::ExitedWithCode(0), "Card Removed!");
}

TEST(HostGlue, CardRemovedBoxNotConfirmedReturnsItsAnswer) {
  plat::msgbox_set_headless(true);
  plat::msgbox_clear_records();
  // Any answer that lets the call return keeps the process alive, so this case needs no child
  // process.
  plat::msgbox_set_answer(plat::IDCANCEL);
  EXPECT_EQ(tmq_sys_OnCardRemoved(), plat::IDCANCEL);
  plat::msgbox_set_answer(0);
  auto r = plat::msgbox_records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, u"Card Removed!");
  EXPECT_EQ(r[0].caption, u"INFO");
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

std::atomic<bool> g_syncReached{false};
int SlowSync(plat::SafeWriteStep step, const char*) {
  if (step == plat::SafeWriteStep::kSync) {
    // The flag goes up before the sleep, which gives the waiting thread 400 ms to report the card
    // removal while the save is still unfinished.
    g_syncReached = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  return 0;
}

// The card goes while a file is being saved on another thread: the process
// ends only once the new contents are on disk.
TEST(HostGlueDeathTest, CardRemovedDuringASaveKeepsTheSavedFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test's child runs the test again: it takes the parent's file.
  const char* inherited = std::getenv("NAVI_CARD_SAVE_TEST_FILE");
  // The child has another process id and would build another name; the parent could then not read
  // what the child saved.
  const std::string path =
      inherited ? inherited : ::testing::TempDir() + "card_removed_save_" + std::to_string(::getpid()) + ".dat";
  ::setenv("NAVI_CARD_SAVE_TEST_FILE", path.c_str(), 1);
  ASSERT_TRUE(plat::write_file_safely(path.c_str(), "old", 3));
  plat::msgbox_set_headless(true);
  auto removeDuringSave = [&path] {
    // The hook is installed inside the child's statement, so the plain write of "old" above is not
    // slowed down.
    plat::set_safe_write_fault_hook(&SlowSync);
    std::thread saver([&path] { plat::write_file_safely(path.c_str(), "new contents", 12); });
    while (!g_syncReached) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Expected to end the process here, so the join is reached only if the call returns.
    tmq_sys_OnCardRemoved();
    saver.join();
  };
  EXPECT_EXIT(removeDuringSave(), ::testing::ExitedWithCode(0), "Card Removed!");
  std::ifstream in(path, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "new contents");
  std::remove(path.c_str());
  ::unsetenv("NAVI_CARD_SAVE_TEST_FILE");
}

}  // namespace
}  // namespace startup_test
