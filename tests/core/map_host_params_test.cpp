// The map module's host parameter record: handed in through map-view slot 101
// before creation, kept in the core, fixed once creation has begun, and what the
// map module calls after creation.
#include <cstring>

#include "core/map_host_params.h"
#include "core_fixture.h"
#include "tile/module/map_module.h"

namespace coretest {
namespace {

int g_notified = 0;
void Notify() { ++g_notified; }
void Other() {}

using SetFn = int (*)(const TmqProc*);
using GetFn = int (*)(TmqProc*);

SetFn SetSlot(TmqCore* core) { return reinterpret_cast<SetFn>(core->mapApi.slotHigh[101 - 101]); }
GetFn GetSlot(TmqCore* core) { return reinterpret_cast<GetFn>(core->mapApi.slotHigh[102 - 101]); }

TEST_F(CoreTest, HostRecordHandedInBeforeCreationReachesTheMapModule) {
  InitCore();
  TmqProc record[kTmqMapHostParamWords] = {};
  EXPECT_EQ(SetSlot(core_)(record), 25) << "an empty first word is no record";
  record[0] = tmq_AsProc(&Other);
  record[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(&Notify);
  EXPECT_EQ(SetSlot(core_)(record), 0);
  TmqProc back[kTmqMapHostParamWords] = {};
  ASSERT_EQ(GetSlot(core_)(back), 0);
  EXPECT_EQ(std::memcmp(back, record, sizeof(record)), 0);
  EXPECT_EQ(GetSlot(core_)(nullptr), 22);

  DefaultParams(0);
  ASSERT_EQ(tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage), 0);
  TmqHcMapState* s = tmq_hc_map_GetState();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(tmq_hc_map_HostSlot(s, kMapSlotNotify), tmq_AsProc(&Notify));
  EXPECT_EQ(tmq_hc_map_HostSlot(s, kMapSlotHostFirst), tmq_AsProc(&Other));

  // After creation began the record stays: a replacement is answered but not taken.
  TmqProc replacement[kTmqMapHostParamWords] = {};
  replacement[0] = tmq_AsProc(&Notify);
  EXPECT_EQ(SetSlot(core_)(replacement), 0);
  ASSERT_EQ(GetSlot(core_)(back), 0);
  EXPECT_EQ(back[0], tmq_AsProc(&Other));
  EXPECT_EQ(tmq_hc_map_HostSlot(s, kMapSlotHostFirst), tmq_AsProc(&Other));
}

TEST_F(CoreTest, HostRecordSlotsSurviveTheLockingPass) {
  InitCore();
  tmq_hc_InitApiTables(core_, 0);
  TmqProc record[kTmqMapHostParamWords] = {};
  record[0] = tmq_AsProc(&Other);
  EXPECT_EQ(SetSlot(core_), &tmq_hc_SetMapHostParams);
  EXPECT_EQ(SetSlot(core_)(record), 0);
  TmqProc back[kTmqMapHostParamWords] = {};
  EXPECT_EQ(GetSlot(core_)(back), 0);
  EXPECT_EQ(back[0], tmq_AsProc(&Other));
}

}  // namespace
}  // namespace coretest
