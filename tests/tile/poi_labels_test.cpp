// POI names of the GL map's label set: one label per POI of the view, its box
// from the text and the class icon, a more important class taking over the place
// of one collected before it, the district filter, a full list and textures. The
// view is a plain window where a map unit is a pixel (the projection hook); the
// POIs of the view come from a list the walk hands over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tile/label/label_set.h"

namespace {

struct Host {
  std::vector<TmqPoiRecord> pois;
  std::vector<int> errors;
  std::vector<uint32_t> deleted;
  std::vector<int32_t> excludedClasses;
  std::vector<int32_t> ranking;  // classes in priority order; others are not ranked
  int ensured = 0;
  int listingError = 0;
  bool noStyleFor1300 = false;
};

Host* H(void* host) { return static_cast<Host*>(host); }
bool Identity(void*, const TmqTileView*, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  *sx = x, *sy = y, *f = 1;
  return true;
}
int32_t Pixels(void*, int sizeCode) { return sizeCode; }
void Error(void* host, int code, int) { H(host)->errors.push_back(code); }
bool Style(void* host, const TmqTileView*, int32_t cls, TmqLabelSetRoadStyle* s) {
  if (H(host)->noStyleFor1300 && cls / 100 == 13) return false;
  *s = TmqLabelSetRoadStyle{2, 16, 0, 0xFFFFFF, 0x202020};
  return true;
}
bool Icon(void*, int32_t, int* size) {
  *size = 20;
  return true;
}
int Walk(void* host, const TmqTileView*, TmqPoiVisitFn visit, void* context) {
  if (H(host)->listingError != 0) return H(host)->listingError;
  for (const TmqPoiRecord& p : H(host)->pois)
    if (visit(context, p) != 0) break;
  return 0;
}
bool District(void* host, int32_t cls) {
  for (int32_t c : H(host)->excludedClasses)
    if (c == cls) return false;
  return true;
}
int Rank(const Host* h, int32_t cls) {
  for (size_t i = 0; i < h->ranking.size(); ++i)
    if (h->ranking[i] == cls) return static_cast<int>(i);
  return -1;
}
int Compare(void* host, int32_t collected, int32_t incoming) {
  const int a = Rank(H(host), collected), b = Rank(H(host), incoming);
  return b >= 0 && (a < 0 || b < a) ? 1 : 0;
}
void Delete(void* host, uint32_t name) { H(host)->deleted.push_back(name); }
void Ensure(void* host, TmqTileLabel* it) {
  ++H(host)->ensured;
  it->texName = 100 + static_cast<uint32_t>(H(host)->ensured);
  it->texSize = (static_cast<uint32_t>(it->width) << 4) | (static_cast<uint32_t>(it->height) << 18);
}

struct PoiNames : ::testing::Test {
  Host host;
  TmqLabelSet set;
  TmqTileView view;
  void SetUp() override {
    tmq_tile_label_InitSet(&set, 128);
    set.hooks.host = &host;
    set.hooks.project = Identity;
    set.hooks.fontSize = Pixels;
    set.hooks.error = Error;
    set.hooks.labelStyle = Style;
    set.hooks.iconSize = Icon;
    set.hooks.walkPois = Walk;
    set.hooks.districtShown = District;
    set.hooks.comparePriority = Compare;
    set.hooks.deleteTexture = Delete;
    set.hooks.ensureTexture = Ensure;
    view.mapRect = {0, 0, 1000, 1000};
    view.screenRect = {0, 0, 799, 479};
  }
  void Poi(int32_t cls, int32_t x, int32_t y, const char16_t* name) { host.pois.push_back({cls, x, y, name}); }
};

TEST_F(PoiNames, BoxFromTextAndIconAndTheItemsFields) {
  Poi(1101, 400, 200, u"AB\u5927");     // 2 half + 1 full character at 16 px: 32 wide, icon 20
  Poi(2201, 100, 100, u"Bay");          // a text-only class: no icon, text centred on the anchor
  Poi(1102, 600, 300, u"0123456789012345678901234");  // cut to 19 characters
  ASSERT_EQ(tmq_tile_label_CollectPoiNames(&set, &view), 0);
  ASSERT_EQ(set.poiCount, 3);
  const TmqTileLabel& a = set.poi[0];
  EXPECT_EQ(a.width, 32);
  EXPECT_EQ(a.height, 36);
  EXPECT_EQ(a.rect[0], 384);
  EXPECT_EQ(a.rect[1], 182);
  EXPECT_EQ(a.rect[2], 416);
  EXPECT_EQ(a.rect[3], 218);
  EXPECT_EQ(label_state::type(a.state), kLabelTypePoi);
  EXPECT_EQ(label_state::visible(a.state), label_state::kCollected);
  EXPECT_EQ((a.state >> label_state::kArrangeShift) & 7u, 1u);
  EXPECT_EQ((a.state >> label_state::kIconShift) & 0x3Fu, 20u);
  EXPECT_EQ((a.state >> label_state::kStyleShift) & 0xFu, 2u);
  EXPECT_EQ((a.state >> label_state::kFontShift) & 0x3Fu, 16u);
  EXPECT_EQ(a.look & 0xFFu, 255u);
  EXPECT_EQ(a.code, 1101);
  EXPECT_EQ(a.iconId, -1);
  EXPECT_EQ(a.frameColour, 0xFFFFFFu);  // style kind 2: the halo colour
  EXPECT_EQ(std::u16string(a.text), u"AB\u5927");
  const TmqTileLabel& b = set.poi[1];
  EXPECT_EQ(b.width, 24);
  EXPECT_EQ(b.height, 16);
  EXPECT_EQ((b.state >> label_state::kIconShift) & 0x3Fu, 0u);
  EXPECT_EQ(b.rect[1], 92);
  EXPECT_EQ(std::u16string(set.poi[2].text), u"0123456789012345678");
  // Each label got a texture of its size.
  EXPECT_EQ(host.ensured, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(set.poi[i].state & label_state::kTextureMask, label_state::kTextureNew);
}

TEST_F(PoiNames, CollisionsByPositionAndClassPriority) {
  struct Case {
    const char* what;
    std::vector<int32_t> ranking;
    int32_t second;  // class of the POI that overlaps the first (1101)
    int32_t secondX;
    int count;
    int32_t firstSlotClass;
  } cases[] = {
      {"same position: only the first", {}, 1201, 400, 1, 1101},
      {"unranked classes: the first stays", {}, 1201, 410, 1, 1101},
      {"the second comes first: it takes the slot", {1201, 1101}, 1201, 410, 1, 1201},
      {"the first comes first: it stays", {1101, 1201}, 1201, 410, 1, 1101},
      {"no overlap: both", {}, 1201, 700, 2, 1101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmq_tile_label_InitSet(&set, 128);
    host = Host{};
    host.ranking = c.ranking;
    Poi(1101, 400, 200, u"First");
    Poi(c.second, c.secondX, 205, u"Second");
    ASSERT_EQ(tmq_tile_label_CollectPoiNames(&set, &view), 0);
    EXPECT_EQ(set.poiCount, c.count);
    EXPECT_EQ(set.poi[0].code, c.firstSlotClass);
  }
  // A slot taken over keeps its texture when large enough, else the texture is deleted.
  for (int32_t side : {80, 10}) {
    tmq_tile_label_InitSet(&set, 128);
    host = Host{};
    host.ranking = {1201};
    Poi(1101, 400, 200, u"First");
    ASSERT_EQ(tmq_tile_label_AddPoiName(&set, &view, host.pois[0]), 0);
    set.poi[0].texName = 7;
    set.poi[0].texSize = (static_cast<uint32_t>(side) << 4) | (static_cast<uint32_t>(side) << 18);
    ASSERT_EQ(tmq_tile_label_AddPoiName(&set, &view, {1201, 405, 200, u"Second"}), 0);
    EXPECT_EQ(set.poiCount, 1);
    EXPECT_EQ(set.poi[0].code, 1201);
    EXPECT_EQ(set.poi[0].texName, side == 80 ? 7u : 0u) << side;
    EXPECT_EQ(host.deleted, side == 80 ? std::vector<uint32_t>{} : std::vector<uint32_t>{7}) << side;
  }
}

TEST_F(PoiNames, FilterListEndAndFailures) {
  // The district filter leaves out its classes; POIs outside the map rectangle get no label.
  host.excludedClasses = {1201};
  Poi(1101, 100, 100, u"A");
  Poi(1201, 300, 100, u"B");
  Poi(1102, 1200, 100, u"C");
  ASSERT_EQ(tmq_tile_label_CollectPoiNames(&set, &view), 0);
  EXPECT_EQ(set.poiCount, 1);
  // A full list ends the walk: the collection succeeds with the error recorded.
  tmq_tile_label_InitSet(&set, 128);
  host = Host{};
  for (int i = 0; i < 200; ++i) Poi(1101, (i % 20) * 40, (i / 20) * 45, u"P");
  ASSERT_EQ(tmq_tile_label_CollectPoiNames(&set, &view), 0);
  EXPECT_EQ(set.poiCount, 128);
  EXPECT_EQ(host.errors, std::vector<int>{kLabelListFull});
  EXPECT_EQ(host.ensured, 128);
  // A class without a style ends the collection with -2; labels collected stay.
  tmq_tile_label_InitSet(&set, 128);
  host = Host{};
  host.noStyleFor1300 = true;
  Poi(1101, 100, 100, u"A");
  Poi(1301, 300, 100, u"B");
  Poi(1102, 500, 100, u"C");
  EXPECT_EQ(tmq_tile_label_CollectPoiNames(&set, &view), kLabelNoStyle);
  EXPECT_EQ(set.poiCount, 1);
  EXPECT_EQ(host.errors, std::vector<int>{kLabelNoStyle});
  // The listing's error is returned; POI names switched off or the newer data collect nothing.
  tmq_tile_label_InitSet(&set, 128);
  host.listingError = -7;
  EXPECT_EQ(tmq_tile_label_CollectPoiNames(&set, &view), -7);
  host.listingError = 0;
  set.displayFlags5 = 1u << 3;
  EXPECT_EQ(tmq_tile_label_CollectPoiNames(&set, &view), 0);
  EXPECT_EQ(set.poiCount, 0);
}

}  // namespace
