// The position picker B71: the point of each picker kind, the confirmed map
// centre stored by the kind, the drag hiding the confirm button and marker,
// and the map view restored on exit.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"

namespace browsetest {
namespace {

// What the replaced store services were called with. An index of -1 means that no replace call
// came, since 0 could be a real entry; replaceResult is the answer both replace callbacks give.
struct Stores {
  int32_t addressReplaced = -1, addressSaved = 0, cameraReplaced = -1, camerasSaved = 0, replaceResult = 0;
  TmqBrowseEditPoint written{};
};
// The service callbacks capture nothing and reach their record through this global, which SetUp
// resets for each test.
Stores g_stores;

class PositionPicker : public BrowsePages {
 protected:
  void SetUp() override {
    BrowsePages::SetUp();
    g_stores = Stores{};
    TmqBrowseServices& s = tmq_hmi_BrowseServices();
    s.replaceAddressEntry = [](int32_t index, const TmqBrowseEditPoint& p) {
      g_stores.addressReplaced = index;
      g_stores.written = p;
      return g_stores.replaceResult;
    };
    s.saveAddressBook = [] { ++g_stores.addressSaved; };
    s.replaceCamera = [](int32_t index, const TmqBrowseEditPoint& p) {
      g_stores.cameraReplaced = index;
      g_stores.written = p;
      return g_stores.replaceResult;
    };
    s.saveCameras = [] { ++g_stores.camerasSaved; };
    // The x carries the index: entry 4 comes out at 400, so a read through addressEditIndex would
    // show as 600.
    s.addressEntry = [](int32_t index, TmqPoiResult* out) {
      *out = Point(100 * index, 50, u"公司");
      return 0;
    };
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    h.addressEdit = {700, 800, u"家"};
    h.cameraEdit = {900, 950, u"测速点"};
    h.addressIndex = 4;
    h.addressEditIndex = 6;
    h.cameraIndex = 2;
  }
  int32_t Click(const char* name) { return tmq_hmi_B71_OnCommand(Named(name)); }
  // The kind is set before the page opens, because opening already centres the map on that kind's
  // point.
  void OpenKind(uint8_t kind) {
    tmq_hmi_BrowseHandover().pickerKind = kind;
    Open(TMQ_B71_PAGE_ENTRY);
  }
};

TEST_F(PositionPicker, EachKindShowsItsPointAndStoresTheCentreWhereItBelongs) {
  struct Case {
    uint8_t kind;
    int32_t shownX;
    const char16_t* tipName;
    int32_t addressReplaced, addressSaved, cameraReplaced, camerasSaved;
    bool addressBuffer, cameraBuffer;
  };
  // Viewing changes nothing, the edit kinds change only their handover buffer, and the store kinds
  // also replace the entry at their index and save once.
  const Case cases[] = {
      {kPickAddressView, 400, u"公司", -1, 0, -1, 0, false, false},
      {kPickAddressEdit, 700, u"家", -1, 0, -1, 0, true, false},
      {kPickAddressStore, 700, u"家", 6, 1, -1, 0, true, false},
      {kPickCameraStore, 900, u"测速点", -1, 0, 2, 1, false, true},
      {kPickCameraEdit, 900, u"测速点", -1, 0, -1, 0, false, true},
  };
  Open(TMQ_B1_PAGE_ENTRY);  // the page below
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The confirm of the pass before left 1234 and 5678 in a buffer and counted a call back, so
    // each kind starts from fresh values.
    g_stores = Stores{};
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    h.addressEdit = {700, 800, u"家"};
    h.cameraEdit = {900, 950, u"测速点"};
    g_world.backs = 0;
    OpenKind(c.kind);
    EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], c.shownX);
    EXPECT_EQ(Text("vlbTips"), std::u16string(c.tipName) + u"\r\nZ码:ABC 123 XYZ");
    // Stands in for a moved map; neither number occurs in a shown point, so finding it in a buffer
    // proves that the centre was taken.
    g_world.centre[kBrowseCentreBrowse][0] = 1234;
    g_world.centre[kBrowseCentreBrowse][1] = 5678;
    Click("btnSetAs");
    EXPECT_EQ(g_world.backs, 1);
    EXPECT_EQ(g_stores.addressReplaced, c.addressReplaced);
    EXPECT_EQ(g_stores.addressSaved, c.addressSaved);
    EXPECT_EQ(g_stores.cameraReplaced, c.cameraReplaced);
    EXPECT_EQ(g_stores.camerasSaved, c.camerasSaved);
    EXPECT_EQ(h.addressEdit.x, c.addressBuffer ? 1234 : 700);
    EXPECT_EQ(h.cameraEdit.y, c.cameraBuffer ? 5678 : 950);
    // Without a replace call, written keeps its zeros and has nothing to compare.
    if (c.addressReplaced >= 0 || c.cameraReplaced >= 0) {
      EXPECT_EQ(g_stores.written.x, 1234);
    }
    tmq_ui_Back(m_);
  }
}

TEST_F(PositionPicker, AStoreThatRefusesTheEntryIsNotSaved) {
  // The recorded index 6 shows that the replace was tried, so the missing save comes from its
  // non-zero answer.
  g_stores.replaceResult = -1;
  OpenKind(kPickAddressStore);
  Click("btnSetAs");
  EXPECT_EQ(g_stores.addressReplaced, 6);
  EXPECT_EQ(g_stores.addressSaved, 0);
}

TEST_F(PositionPicker, APointWithoutPositionOpensAtTheBrowseCentre) {
  tmq_hmi_BrowseHandover().addressEdit = {0, 0, u"新"};
  OpenKind(kPickAddressEdit);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 100);
  // Another kind shows no point at all.
  tmq_hmi_BrowseHandover().pickerKind = 3;
  // The kind is read at each call, so changing it under the open page is enough.
  EXPECT_EQ(tmq_hmi_B71_GetPoint().x, 0);
}

TEST_F(PositionPicker, ADragHidesTheConfirmAndTheMarkerAndLeavingRestoresTheView) {
  // The exit must bring back these two values, seen below as mode2 and view1.
  g_world.browseMode = 2;
  g_world.viewKind = 1;
  OpenKind(kPickCameraEdit);
  EXPECT_EQ(PictureOf(Named("imgAddRoadCamera")), 62960u);
  EXPECT_FALSE(LayerShown("ToolbarUnder"));
  tmq_hmi_B71_OnDragStart(0);
  EXPECT_FALSE(Shown("btnSetAs"));
  EXPECT_FALSE(Shown("imgAddRoadCamera"));
  EXPECT_FALSE(LayerShown("RightToolbar"));
  tmq_hmi_B71_OnDragEnd(0, 0, 0, 0);
  EXPECT_TRUE(Shown("btnSetAs"));
  EXPECT_TRUE(LayerShown("RightToolbar"));
  // Drops the calls made by opening and dragging, as the comparison covers the exit's whole
  // sequence in order, with the scale set both before and after the view kind.
  g_world.calls.clear();
  tmq_hmi_B71_OnExit(Top());
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"scale6", "view1", "scale6", "mode2", "centre1:100,200"}));
}

}  // namespace
}  // namespace browsetest
