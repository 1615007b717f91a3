// The external commands' user camera and nearby search as the running
// program joins them: the camera at the vehicle's position named by the page
// or the place there, added once; the nearby request page "B4" reads.
#include "hmi/commands/command_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/commands/dispatcher.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/nearby_pages/nearby_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/services/one_key.h"
#include "ui/shared.h"
#include "userdata/camera.h"

namespace {

// The fixture swaps fakes into the shared services and has the command slots joined on top of
// them, so the tests call the same entry points an external command would reach. The globals work
// in both directions: some hold what a fake answers, others record what it was given. Because
// services and handover are program-wide state, the teardown puts them back after each test.
TmqSharedPoint g_vehicle{};
// The index of a camera close by, or -1 for none. Index 0 is a real find, as the last camera case
// shows, so zero must not be read as "nothing near".
int32_t g_near = -1;
std::vector<TmqUserCamera> g_added;
int g_spoken = 0, g_written = 0;
int32_t g_pagePointResult = 0;
TmqSharedPoint g_pagePoint{};

int32_t Centre(TmqSharedPoint* out) { return *out = g_vehicle, 0; }
int32_t FindNear(const TmqSharedPoint*) { return g_near; }
int32_t Add(const void* record) {
  g_added.push_back(*static_cast<const TmqUserCamera*>(record));
  return 0;
}
// Packs both arguments into one number: text 3 with kind 7 is recorded as 307.
void Speak(int32_t number, int32_t kind) { g_spoken = number * 100 + kind; }
void Write() { ++g_written; }
// Point and name are filled in whatever the result is, so the name alone does not tell the caller
// that it applies.
int32_t PagePoint(const char*, TmqSharedPoint* point, char16_t* name) {
  *point = g_pagePoint;
  std::memcpy(name, u"Page point", sizeof u"Page point");
  return g_pagePointResult;
}
void PoiName(const TmqSharedPoint*, char16_t* name, int32_t) { std::memcpy(name, u"Place", sizeof u"Place"); }

class CommandSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = *tmq_ui_SharedServices();
    TmqSharedServices* s = tmq_ui_SharedServices();
    s->mapCentre = Centre;
    s->cameraFindNear = FindNear;
    s->cameraAdd = Add;
    s->speakHmiText = Speak;
    s->cameraWrite = Write;
    s->pagePoint = PagePoint;
    s->poiNameAt = PoiName;
    // The buffer is a member, so the pointer handed to the services stays valid until the teardown
    // has restored them.
    settings_.assign(8192, 0);
    s->settings = settings_.data();
    g_vehicle = TmqSharedPoint{411000000, 80000000};
    g_near = -1;
    g_added.clear();
    g_spoken = g_written = 0;
    g_pagePointResult = 0;
    tmq_hmi_ResetCommandServices();
    tmq_hmi_FillCommandSlots();
  }
  void TearDown() override {
    *tmq_ui_SharedServices() = saved_;
    tmq_hmi_ResetCommandServices();
    tmq_hmi_BrowseHandover() = TmqBrowseHandover{};
  }
  TmqSharedServices saved_{};
  std::vector<uint8_t> settings_;
};

std::u16string Name(const TmqUserCamera& c) { return std::u16string(c.name); }

}  // namespace

TEST_F(CommandSlots, ACameraIsAddedOnceAtTheVehicleNamedByThePageOrThePlace) {
  ASSERT_NE(tmq_hmi_CommandServices().addCamera, nullptr);
  EXPECT_EQ(tmq_hmi_CommandServices().addCamera(), 1);
  ASSERT_EQ(g_added.size(), 1u);
  EXPECT_EQ(g_added[0].kind, 1);
  EXPECT_EQ(g_added[0].x, g_vehicle.x);
  EXPECT_EQ(g_added[0].y, g_vehicle.y);
  EXPECT_EQ(g_added[0].flags, 500u);
  EXPECT_EQ(Name(g_added[0]), u"Place");
  EXPECT_EQ(g_spoken, 307);
  EXPECT_EQ(g_written, 1);
  // The page shows the vehicle's point: its name is taken.
  g_pagePointResult = 1;
  g_pagePoint = g_vehicle;
  EXPECT_EQ(tmq_hmi_CommandServices().addCamera(), 1);
  EXPECT_EQ(Name(g_added.back()), u"Page point");
  // A point elsewhere does not name it.
  g_pagePoint.x += 10;
  EXPECT_EQ(tmq_hmi_CommandServices().addCamera(), 1);
  // The page point's result is still 1, so only the shift of 10 in x brings the place's name back.
  EXPECT_EQ(Name(g_added.back()), u"Place");
  // A camera near already: nothing is added or written.
  g_near = 0;
  EXPECT_EQ(tmq_hmi_CommandServices().addCamera(), 0);
  // Three calls added a camera and each wrote once; the refused fourth leaves both counts at 3.
  EXPECT_EQ(g_added.size(), 3u);
  EXPECT_EQ(g_written, 3);
}

TEST_F(CommandSlots, TheNearbyRequestCarriesTheCategoryOrTheTextAndTheRange) {
  auto open = tmq_hmi_CommandServices().openNearby;
  ASSERT_NE(open, nullptr);
  open(20050000, nullptr, 2);
  // A reference to the live handover, so the later calls of open show through it without fetching
  // it again.
  const TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  EXPECT_EQ(h.nearbyRequest, 1);
  EXPECT_EQ(h.nearbyCode, 20050000);
  EXPECT_EQ(h.nearbyKeyword[0], 0);
  EXPECT_EQ(tmq_hmi_NearbyRange(), 2);
  // By text (GBK): the keyword, cut to the field, and no category.
  open(0, "\xBC\xD3\xD3\xCD\xD5\xBE", 0);  // "加油站"
  EXPECT_EQ(h.nearbyRequest, 0);
  EXPECT_EQ(h.nearbyCode, 0);
  EXPECT_EQ(std::u16string(h.nearbyKeyword), u"加油站");
  EXPECT_EQ(tmq_hmi_NearbyRange(), 0);
  open(0, "abcdefghijklmnopqrstuvwxyz", 1);
  // The 26 letters are cut to the first 15, a to o, and the result is still terminated.
  EXPECT_EQ(std::u16string(h.nearbyKeyword), u"abcdefghijklmno");
}

namespace {
std::vector<int32_t> g_sets;
void SwitchSet(int32_t set) { g_sets.push_back(set); }
}  // namespace

TEST_F(CommandSlots, LeavingTheHelpLayerPutsTheSettingsResourceSetBack) {
  TmqSysPagesServices& sv = tmq_hmi_SysPagesServices();
  const TmqSysPagesServices saved = sv;
  sv.pullRecords = nullptr;
  sv.switchResourceSet = SwitchSet;
  TmqSysPagesState& st = tmq_hmi_SysPagesState();
  st.helpLayer = 1;
  st.resourceSet = 2;
  g_sets.clear();
  // Emptied first, so that finding it set afterwards proves the fill did it.
  tmq_hmi_OneKeyServices().leaveHelp = nullptr;
  tmq_hmi_FillCommandSlots();
  ASSERT_NE(tmq_hmi_OneKeyServices().leaveHelp, nullptr);
  tmq_hmi_OneKeyServices().leaveHelp();
  EXPECT_EQ(g_sets, std::vector<int32_t>{2});
  EXPECT_EQ(st.helpLayer, 0);
  // The fixture restores only the shared and command services and the handover, so this test puts
  // these back itself.
  sv = saved;
  st.helpLayer = 0;
  tmq_hmi_OneKeyServices().leaveHelp = nullptr;
}
