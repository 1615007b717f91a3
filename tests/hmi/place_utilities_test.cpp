// The small shared operations of the search and map pages: two saved places
// compared by their location codes, the owner-drawn widgets' surface, a
// file's size in KB and the map tips' constant callback.
#include "hmi/pages/search_pages/place_utilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hmi_fixture.h"
#include "ui/pages.h"

namespace {

// A point on the corner of a location-code cell (cells are 100 map units on
// each side), so that moving it less than 100 units stays inside the cell.
constexpr int32_t kCellX = 114 * 3600000 + 700000, kCellY = 22 * 3600000 + 1400000;

TmqSchemePoint At(int32_t dx, int32_t dy) {
  TmqSchemePoint p{};
  p.x = kCellX + dx;
  p.y = kCellY + dy;
  return p;
}

// A saved route with its own room for two via points and one second-list point.
struct Saved {
  TmqRouteScheme scheme;
  TmqSchemePoint vias[2];
  TmqSchemePoint second[1];
  Saved() {
    scheme.flags = 1;
    std::u16string name = u"甲--乙";
    std::copy(name.begin(), name.end(), scheme.name);
    scheme.start = At(0, 0);
    scheme.destination = At(5000, 7000);
    vias[0] = At(1000, 1000);
    vias[1] = At(2000, 3000);
    second[0] = At(4000, 4000);
    scheme.list1 = vias;
    scheme.count1 = 2;
    scheme.list2 = second;
    scheme.count2 = 1;
  }
  Saved(const Saved& o) : scheme(o.scheme) {
    std::copy(std::begin(o.vias), std::end(o.vias), vias);
    second[0] = o.second[0];
    scheme.list1 = vias;
    scheme.list2 = second;
  }
};

TEST(PlaceUtilities, SavedPlacesAreTheSameByKindNameAndTheLocationCodesOfTheirPointsInOrder) {
  struct Case {
    const char* what;
    void (*change)(Saved&);
    int32_t sameWithoutNames, sameWithNames;
  };
  const Case cases[] = {
      {"the same route", [](Saved&) {}, 1, 1},
      {"another name", [](Saved& s) { s.scheme.name[0] = u'丙'; }, 1, 0},
      {"a changed mark above the kind byte", [](Saved& s) { s.scheme.flags |= kSchemeChanged; }, 1, 1},
      {"another kind", [](Saved& s) { s.scheme.flags = 2; }, 0, 0},
      {"the start moved inside its code cell", [](Saved& s) { s.scheme.start = At(60, 90); }, 1, 1},
      {"the start moved into the next cell", [](Saved& s) { s.scheme.start = At(100, 0); }, 0, 0},
      {"the destination moved into the next cell", [](Saved& s) { s.scheme.destination = At(5000, 7100); }, 0, 0},
      {"the via points swapped", [](Saved& s) { std::swap(s.vias[0], s.vias[1]); }, 0, 0},
      {"one via point fewer", [](Saved& s) { s.scheme.count1 = 1; }, 0, 0},
      {"no second list", [](Saved& s) { s.scheme.count2 = 0; }, 0, 0},
      {"another second-list point", [](Saved& s) { s.second[0] = At(0, 4000); }, 0, 0},
  };
  const Saved base;
  for (const Case& c : cases) {
    Saved other(base);
    c.change(other);
    EXPECT_EQ(tmq_hmi_IsSamePlace(&base.scheme, &other.scheme, 0), c.sameWithoutNames) << c.what;
    EXPECT_EQ(tmq_hmi_IsSamePlace(&base.scheme, &other.scheme, 1), c.sameWithNames) << c.what;
    EXPECT_EQ(tmq_hmi_IsSamePlace(&other.scheme, &base.scheme, 1), c.sameWithNames) << c.what << " (turned round)";
  }
  // Outside the codes' area (Andorra) every point has the one out-of-range
  // code: only the same position is the same place there.
  Saved andorra(base);
  andorra.scheme.start.x = 1 * 3600000 + 1890000;  // 1.525 E, 42.51 N
  andorra.scheme.start.y = 42 * 3600000 + 1836000;
  Saved nearby(andorra);
  nearby.scheme.start.x += 30;
  EXPECT_EQ(tmq_hmi_IsSamePlace(&andorra.scheme, &nearby.scheme, 0), 0) << "two points outside the codes' area";
  const Saved again(andorra);
  EXPECT_EQ(tmq_hmi_IsSamePlace(&andorra.scheme, &again.scheme, 0), 1);
  EXPECT_EQ(tmq_hmi_IsSamePlace(nullptr, &base.scheme, 0), 0);
  EXPECT_EQ(tmq_hmi_IsSamePlace(&base.scheme, nullptr, 0), 0);
}

class PlaceFiles : public hmitest::HmiTest {};

TEST_F(PlaceFiles, FileSizesCountWholeKilobytesAndAFileThatCannotBeOpenedNone) {
  const struct {
    size_t bytes;
    uint32_t kb;
  } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {2047, 1}, {5 * 1024 + 1, 5}};
  for (const auto& c : cases) {
    const std::string name = "f" + std::to_string(c.bytes) + ".qvd";
    Write(Path(name), std::vector<uint8_t>(c.bytes, 0x5A));
    EXPECT_EQ(tmq_hmi_FileSizeKb(Path(name).c_str()), c.kb) << c.bytes << " bytes";
    // The unit's form of the path, as the data paths are built.
    EXPECT_EQ(tmq_hmi_FileSizeKb(UnitPath(name).c_str()), c.kb) << c.bytes << " bytes, unit path";
  }
  EXPECT_EQ(tmq_hmi_FileSizeKb(Path("missing.qvd").c_str()), 0u);
  EXPECT_EQ(tmq_hmi_FileSizeKb(dir_.c_str()), 0u) << "a folder";
  EXPECT_EQ(tmq_hmi_FileSizeKb(""), 0u);
  EXPECT_EQ(tmq_hmi_FileSizeKb(nullptr), 0u);
}

TEST_F(PlaceFiles, OwnerDrawnWidgetsDrawOnTheMainWindowUnlessTheHostsSurfaceIsConfigured) {
  std::unique_ptr<uint8_t[]> memory(new uint8_t[tmq_ui_PageManagerSize()]);
  auto* manager = reinterpret_cast<TmqPageManager*>(memory.get());
  ASSERT_EQ(tmq_ui_InitPageManager(manager), 0);
  ASSERT_EQ(tmq_ui_SetMainWindowId(manager, -1019), 0);
  EXPECT_EQ(tmq_hmi_GetMapSurface(), TMQ_HMI_MAIN_SURFACE);
  config_[hmi_cfg::kExtraHmiBlock] = 1;
  EXPECT_EQ(tmq_hmi_GetMapSurface(), tmq_ui_GetDrawWindowId(manager));
  EXPECT_EQ(tmq_hmi_GetMapSurface(), -1019);
  tmq_ui_ReleasePageManager(manager);
  EXPECT_EQ(tmq_hmi_GetMapSurface(), TMQ_HMI_MAIN_SURFACE) << "no page manager";
  config_[hmi_cfg::kExtraHmiBlock] = 0;
  EXPECT_EQ(tmq_hmi_ReturnOne(), 1);
}

}  // namespace
