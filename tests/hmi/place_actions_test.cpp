// Home and office stored from the map or the route, and the place list the
// partner reads, over the real store of often-used places.
#include <string>
#include <vector>

#include "support/process_lock.h"
#include "hmi_fixture.h"
#include "platform/handle.h"
#include "platform/memory.h"
#include "userdata/often/often_used.h"

using namespace hmitest;

namespace {

int VehicleAt(int32_t* x, int32_t* y) {
  *x = kShaTinX;
  *y = kShaTinY;
  return 0;
}
int Describe(int32_t, int32_t, char16_t* name, int units) {
  std::u16string(u"大埔公路").copy(name, units - 1);
  return 0;
}
int NoRoute(int32_t*, int32_t*, char16_t*, int) { return -1; }
int g_events = 0;

class PlaceActions : public HmiTest {
 protected:
  // The shared-memory list has one name for every process: other test
  // processes that post it wait until this test is done.
  navi_test::ProcessLock shareLock_{"share-memory"};
  void SetUp() override {
    HmiTest::SetUp();
    std::strncpy(state_->userDataFolder, dir_.c_str(), sizeof state_->userDataFolder - 1);
    tmq_ud_often_Setup(8);
    tmq_ud_often_Load();
    tmq_hmi_JoinPlaceStores();
    TmqHmiPlaceServices& p = tmq_hmi_PlaceServices();
    p.vehiclePosition = VehicleAt;
    p.describePlace = Describe;
    p.routeDestination = NoRoute;
    p.eventHook = [](int a, int b) { return g_events += a * 10 + b; };
    g_events = 0;
    posted_.clear();
    tmq_hmi_ReplyServices().postReady = [](uint32_t type, uint32_t count) {
      posted_.emplace_back(type, count);
      return 1;
    };
  }
  void TearDown() override {
    tmq_hmi_ReleaseShareMemory();
    tmq_hmi_ResetReplyServices();
    tmq_hmi_PlaceServices() = TmqHmiPlaceServices{};
    tmq_ud_often_Release();
    HmiTest::TearDown();
  }
  std::vector<uint8_t> Item(int index) {
    std::vector<uint8_t> rec(kOftenUsedCallerSize);
    EXPECT_EQ(tmq_ud_often_GetItem(index, rec.data()), 0);
    return rec;
  }
  static inline std::vector<std::pair<uint32_t, uint32_t>> posted_;
};

}  // namespace

TEST_F(PlaceActions, HomeAndOfficeFromTheMap) {
  EXPECT_EQ(tmq_hmi_ExtSetHomeOffice(2), 1);
  std::vector<uint8_t> office = Item(1);
  EXPECT_EQ(rd_i32(office.data() + often_item::kX), kShaTinX);
  EXPECT_EQ(rd_i32(office.data() + often_item::kY), kShaTinY);
  EXPECT_EQ(rd_u16(office.data() + often_item::kName), u'大');
  EXPECT_EQ(rd_u32(office.data() + often_item::kFlags) & often_item::kUnset, 0u);
  EXPECT_EQ(g_events, 22) << "the plug-in's event hook with (2, 2)";
  EXPECT_TRUE(Exists(dir_ + "/" + kOftenUsedFileName)) << "the store is saved";
  const std::vector<uint8_t> home = Item(0);
  for (int selector : {1, 3, 4, -1, 99}) EXPECT_EQ(tmq_hmi_ExtSetHomeOffice(selector), 0) << selector;
  EXPECT_EQ(Item(0), home) << "nothing stored without a route";
}

TEST_F(PlaceActions, PlaceListFromTheStore) {
  EXPECT_EQ(tmq_hmi_PostShareList(), 0) << "only empty places";
  std::vector<uint8_t> rec = Item(3);
  wr_i32(rec.data() + often_item::kX, kShaTinX);
  wr_i32(rec.data() + often_item::kY, kShaTinY);
  const std::u16string name = u"沙田站";
  for (size_t i = 0; i < name.size(); ++i) wr_u16(rec.data() + often_item::kName + 2 * i, name[i]);
  wr_u32(rec.data() + often_item::kFlags, rd_u32(rec.data() + often_item::kFlags) & ~often_item::kUnset);
  ASSERT_EQ(tmq_ud_often_SetItem(3, rec.data()), 0);
  EXPECT_EQ(tmq_hmi_PostShareList(), 1);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0], (std::pair<uint32_t, uint32_t>{75, 1}));
  EXPECT_EQ(tmq_hmi_ExtReplyOftenUsed(1), 1) << "place n = 1 is item 3";
  EXPECT_EQ(tmq_hmi_ExtReplyOftenUsed(0), 0) << "item 2 is empty";
  plat::Handle h = plat::open_shared_mapping(kHmiShareMemoryName);
  ASSERT_NE(h, nullptr);
  auto* view = static_cast<uint8_t*>(plat::map_view(h));
  EXPECT_EQ(rd_u32(view + hmi_share::kIndex), 3u);
  EXPECT_EQ(rd_u16(view + hmi_share::kName + 4), u'站');
  plat::unmap_view(view);
  plat::close_handle(h);
}
