// Junction pictures of route following: the ids, layers and composed bitmap
// of the junction view of a compiled motorway exit, read through the data
// engine, with the drawing facade's image services as recording fakes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "dal/aux_db/junction_views.h"
#include "dal/aux_db/picture_files.h"
#include "dal/data_path/cell_listing.h"
#include "dal/road_network/junction_items.h"
#include "dal/road_network/link_records.h"
#include "guide/guide_work.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/junction_pictures.h"
#include "rp/follow/next_object.h"

#ifdef NAVI_HAVE_MAPC
#include "engine_test_util.h"
#include "mapc/junction_pictures.h"
#include "mapc/junction_views.h"
#include "mapc/sketch_map.h"
#endif

namespace fs = std::filesystem;

namespace {

#ifdef NAVI_HAVE_MAPC

// Compiles a small sketch map with a motorway exit at B, opens it through the data engine and
// checks the picture ids, the raw layers, the composed bitmap and the view choice. SetUp looks up
// the exit's view, which lands in the one junction view record shared with the code under test,
// and keeps its key in the follow state. A test then sets mode and source with show() and calls
// the readers, whose bytes are compared with what dal_picture() reads directly. Because the view
// record, the follow state pointer and the junction cache outlive a test, TearDown resets them.
constexpr const char* kExit = R"(
map:
  D   E
  |  /
  | /
  |/
  B
  |
  |
  A
roads:
  ABD name=Tolo class=motorway oneway=yes ref=9
  BE class=motorway_link oneway=yes
node B highway=motorway_junction ref=3 name=Exit
)";

// The facade's bitmap service: copies the source into the target, leaving
// the key colour out (an arrow over its background).
int g_draws = 0;
// Copies only the overlap of source and target and skips key-coloured pixels, so the target keeps
// what an earlier draw put there. Drawing the background first and the arrow second therefore
// gives the composed picture.
int32_t draw_bitmap(const void* source, int32_t width, int32_t height, void* target, int32_t tw, int32_t th,
                    int32_t alpha, int32_t) {
  ++g_draws;
  EXPECT_EQ(alpha, 255);
  const auto* s = static_cast<const uint8_t*>(source);
  auto* t = static_cast<uint16_t*>(target);
  for (int32_t y = 0; y < height && y < th; ++y)
    for (int32_t x = 0; x < width && x < tw; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      // The source is a byte buffer with the low byte first; joining two bytes avoids any demand
      // on its alignment.
      const uint16_t px = static_cast<uint16_t>(s[2 * i] | (s[2 * i + 1] << 8));
      if (px != mapc::kPictureKeyColour)
        t[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)] = px;
    }
  return 0;
}
// Writes nothing and reports 0. It is there to fill the facade's decode slot; the pictures read in
// these tests are in the raw format.
int32_t decode_compressed(const void*, int32_t, void*, int32_t, int32_t, int32_t*, int32_t*, int32_t) { return 0; }

class FollowPictures : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InitCore();
    // The process id keeps test processes running at the same time out of each other's directory;
    // the removal after it clears leftovers of an earlier run.
    dir = fs::temp_directory_path() / ("follow_pictures_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string err;
    ASSERT_TRUE(mapc::compile_sketch(kExit, dir.string(), sketch, err)) << err;
    set = std::make_unique<engine_test::Engine>(dir.string(), 32 << 20);
    // Cleared before the first lookup, so that no junction cached from another data set can answer
    // for this one.
    tmq_dal_junction_cache_clear();
    ASSERT_EQ(tmq_dal_init_picture_reader(mapc::kPictureWidth, mapc::kPictureHeight), 0);
    state = std::make_unique<TmqHcFollowState>();
    tmq_hc_rp_SetFollowState(state.get());
    // The state has to carry the same size as the compiled pictures, since the tests expect
    // exactly this width and height back.
    state->pictureWidth = mapc::kPictureWidth;
    state->pictureHeight = mapc::kPictureHeight;
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a filled
    // view and key.
    ASSERT_TRUE(find_view());
  }
  void TearDown() override {
    // The pointer is withdrawn before the fixture destroys the state it refers to.
    tmq_hc_rp_SetFollowState(nullptr);
    *tmq_hc_rp_GetJunctionView() = TmqJunctionView{};
    tmq_dal_junction_cache_clear();
    tmq_dal_close_picture_reader(tmq_dal_current());
    // The engine is closed before the directory holding its files is deleted.
    set.reset();
    fs::remove_all(dir);
    CoreTest::TearDown();
  }
  // The view of the slip road's exit at B, as the view choice looks it up.
  bool find_view() {
    const mapc::MapPoint b = sketch.nodes['B'];
    // Tries the cell around B on level 2, then on level 1, and stops at the first junction that
    // has a readable picture.
    for (int level : {2, 1}) {
      const int32_t cell = tmq_dal_cell_id_at(level, b.x, b.y, nullptr);
      std::vector<TmqMapPoint> pts(4096);
      // Links are numbered from 1 and the loop has no fixed end: the first number that cannot be
      // read finishes the cell.
      for (int32_t link = 1;; ++link) {
        TmqLinkInfo info;
        // The count is capacity on entry and may be changed by the read, so it is set anew for
        // each link.
        int32_t n = static_cast<int32_t>(pts.size());
        if (tmq_dal_read_link(link, cell, &info, 0, pts.data(), &n) != 0) break;
        for (int32_t node : {info.start_node, info.end_node}) {
          int32_t codes[16];
          int32_t count = 16;
          if (tmq_dal_get_junction_picture_ids(info.cell_id, node, &count, codes) != 0 || count < 1) continue;
          // Takes the last exit code of the node. On success this call has already filled the
          // shared view, so only the key remains to be stored.
          if (tmq_dal_get_junction_picture(info.cell_id, node, codes[count - 1], tmq_hc_rp_GetJunctionView()) != 0)
            continue;
          // The key order is cell, node, exit code; the view choice test feeds the same three
          // values back through a guidance object.
          state->pictureKey[0] = info.cell_id;
          state->pictureKey[1] = node;
          state->pictureKey[2] = codes[count - 1];
          return true;
        }
      }
    }
    return false;
  }
  // Takes the picture id from the current view, so it must run after find_view(). A test that
  // wants another id overwrites it afterwards.
  void show(uint32_t viewMode, int32_t source) {
    tmq_hc_rp_SetViewMode(state->guide, viewMode);
    state->picture.viewSource = source;
    state->picture.pictureId = tmq_hc_rp_GetJunctionView()->picture_id;
  }
  // Reads one layer past the follow code, as the expected bytes: type 1 is the background, type 2
  // the arrow. It uses the view's first kind, the one the readers should serve without falling
  // back.
  std::vector<uint8_t> dal_picture(int type) {
    std::vector<uint8_t> buf(mapc::kPictureWidth * mapc::kPictureHeight * 2);
    TmqPictureInfo info{};
    info.buffer = buf.data();
    info.capacity = static_cast<int32_t>(buf.size());
    const TmqJunctionView& v = *tmq_hc_rp_GetJunctionView();
    EXPECT_EQ(tmq_dal_get_view_picture(&v, v.kind_ids[0], type, &info), 0);
    return buf;
  }

  fs::path dir;
  mapc::SketchMap sketch;
  std::unique_ptr<engine_test::Engine> set;
  std::unique_ptr<TmqHcFollowState> state;
};

TEST_F(FollowPictures, WithoutAPictureViewEveryReadAnswers32) {
  show(2, 1);
  std::vector<uint8_t> buf(1 << 18);
  int32_t size = static_cast<int32_t>(buf.size()), fallback = 0, format = 0, w = 0, h = 0;
  EXPECT_EQ(tmq_hc_rp_ReadPicture(buf.data(), &size, 0, &fallback, &format, &w, &h), kPictureNoView);
  EXPECT_EQ(tmq_hc_rp_GetPictureIds(nullptr, nullptr, nullptr), kPictureNoView);
  // Both facade slots are filled first, so the refusal below comes from the view mode and not from
  // missing image services.
  core_->gfxApi.slot[kGfxSlotDecodeCompressed] = tmq_AsProc(decode_compressed);
  core_->gfxApi.slot[kGfxSlotDrawBitmapBlend] = tmq_AsProc(draw_bitmap);
  EXPECT_EQ(tmq_hc_rp_GetPictureBitmap(reinterpret_cast<uint16_t*>(buf.data()), &size, 2, &fallback, &format, &w, &h),
            kPictureNoView);
}

TEST_F(FollowPictures, MapPictureLayersComeFromTheJunctionView) {
  show(3, 1);
  // The arrow starts at -5 so that an output left unwritten cannot pass for a real index.
  int32_t picture = 0, arrow = -5, area = 0;
  ASSERT_EQ(tmq_hc_rp_GetPictureIds(&picture, &arrow, &area), 0);
  EXPECT_EQ(picture, tmq_hc_rp_GetJunctionView()->picture_id);
  EXPECT_EQ(arrow, tmq_hc_rp_GetJunctionView()->arrow_index);
  EXPECT_EQ(area, state->pictureKey[0]);

  for (int layer : {0, 1}) {
    SCOPED_TRACE(layer);
    // The buffer is 64 bytes larger than the picture, which shows that size comes back as the
    // bytes written and not as the capacity.
    std::vector<uint8_t> buf(mapc::kPictureWidth * mapc::kPictureHeight * 2 + 64);
    int32_t size = static_cast<int32_t>(buf.size()), fallback = 0, format = 0, w = 0, h = 0;
    ASSERT_EQ(tmq_hc_rp_ReadPicture(buf.data(), &size, layer, &fallback, &format, &w, &h), 0);
    EXPECT_EQ(format, kPictureFormatRaw);
    EXPECT_EQ(w, mapc::kPictureWidth);
    EXPECT_EQ(h, mapc::kPictureHeight);
    EXPECT_EQ(size, w * h * 2);
    EXPECT_EQ(fallback, 0);  // the preferred kind served
    // Cut to the reported size, because the vector comparison also compares lengths.
    buf.resize(static_cast<size_t>(size));
    EXPECT_EQ(buf, dal_picture(layer == 0 ? 1 : 2));
  }
  // A buffer that cannot hold the picture is the reader's refusal, not a picture.
  std::vector<uint8_t> small(1000);
  int32_t size = 1000, fallback = 0, format = 0, w = 0, h = 0;
  EXPECT_NE(tmq_hc_rp_ReadPicture(small.data(), &size, 0, &fallback, &format, &w, &h), 0);
  // Zero capacity is an argument error, 22, unlike the buffer above that is merely too small.
  size = 0;
  EXPECT_EQ(tmq_hc_rp_ReadPicture(small.data(), &size, 0, &fallback, &format, &w, &h), 22);
}

TEST_F(FollowPictures, ComposedBitmapDrawsTheArrowOverTheBackground) {
  show(3, 1);
  const int32_t n = mapc::kPictureWidth * mapc::kPictureHeight;
  std::vector<uint16_t> bitmap(static_cast<size_t>(n));
  // The size counts bytes, not pixels: two for each of the n pixels.
  int32_t size = n * 2, fallback = 0, format = 0, w = 0, h = 0;
  // Without the facade's image services: 33.
  EXPECT_EQ(tmq_hc_rp_GetPictureBitmap(bitmap.data(), &size, 2, &fallback, &format, &w, &h), kPictureNoFacade);
  core_->gfxApi.slot[kGfxSlotDecodeCompressed] = tmq_AsProc(decode_compressed);
  core_->gfxApi.slot[kGfxSlotDrawBitmapBlend] = tmq_AsProc(draw_bitmap);
  // The counter is shared by the whole program, so it starts from zero here.
  g_draws = 0;
  // A bitmap of exactly the picture's size holds it.
  ASSERT_EQ(tmq_hc_rp_GetPictureBitmap(bitmap.data(), &size, 2, &fallback, &format, &w, &h), 0);
  // Layer 2 asks for both layers, hence one draw for the background and one for the arrow.
  EXPECT_EQ(g_draws, 2);
  EXPECT_EQ(format, kPictureFormatRaw);
  EXPECT_EQ(size, n * 2);
  EXPECT_EQ(w, mapc::kPictureWidth);
  const std::vector<uint8_t> bg = dal_picture(1), arrow = dal_picture(2);
  auto px = [](const std::vector<uint8_t>& b, size_t i) {
    return static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  };
  size_t arrowPixels = 0;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    const uint16_t a = px(arrow, i);
    // The arrow wins wherever it is not the key colour; elsewhere the background must show
    // through.
    const uint16_t want = a != mapc::kPictureKeyColour ? a : px(bg, i);
    if (bitmap[i] != want) {
      ADD_FAILURE() << "pixel " << i;
      // Stops at the first wrong pixel, so a shifted picture does not report thousands of
      // failures.
      break;
    }
    arrowPixels += a != mapc::kPictureKeyColour;
  }
  // Guards the loop above: with an empty arrow layer it would pass on the background alone.
  EXPECT_GT(arrowPixels, 100u);
  // One unit short of the picture is refused.
  size = n * 2 - 1;
  EXPECT_EQ(tmq_hc_rp_GetPictureBitmap(bitmap.data(), &size, 2, &fallback, &format, &w, &h), 22);
}

TEST_F(FollowPictures, BuiltInPictureWithoutArrowVariant) {
  // A built-in pattern view whose picture the data set does not hold, and
  // with arrow variant 0: no arrow layer.
  show(5, 2);
  state->picture.pictureId = 110100021;
  // Variant 0 makes the arrow layer answer kPictureNoArrow, while the id query still succeeds and
  // reports arrow 0.
  state->picture.arrowVariant = 0;
  std::vector<uint8_t> buf(1 << 18);
  int32_t size = static_cast<int32_t>(buf.size()), fallback = 0, format = 0, w = 0, h = 0;
  EXPECT_EQ(tmq_hc_rp_ReadPicture(buf.data(), &size, 1, &fallback, &format, &w, &h), kPictureNoArrow);
  int32_t picture = 0, arrowOut = -5;
  ASSERT_EQ(tmq_hc_rp_GetPictureIds(&picture, &arrowOut, nullptr), 0);
  EXPECT_EQ(picture, 110100021);
  EXPECT_EQ(arrowOut, 0);
  EXPECT_NE(tmq_hc_rp_ReadPicture(buf.data(), &size, 0, &fallback, &format, &w, &h), 0);  // not in this data set
}

// The view choice of a junction view object ahead: its key (cell, item, exit
// code) fills the view record, so the picture readers serve the exit's
// layers; a key the map data has no view for leaves no stale view behind.
TEST_F(FollowPictures, ViewChoiceFillsTheJunctionViewFromTheObjectsKey) {
  // Copied before the loop, because each case overwrites the state's key.
  const int32_t found[3] = {state->pictureKey[0], state->pictureKey[1], state->pictureKey[2]};
  const TmqJunctionView expected = *tmq_hc_rp_GetJunctionView();
  // Read while the shared view is still the one found in SetUp; the loop replaces it.
  const std::vector<uint8_t> background = dal_picture(1);

  struct Case {
    const char* name;
    int32_t item;  // 0: the exit's own item
    bool shown;
  } cases[] = {{"the exit's view", 0, true}, {"an item without a view", 9999, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *tmq_hc_rp_GetJunctionView() = expected;  // a previous junction's view
    // Key and view mode are wiped, so the values checked later can only come from the view choice.
    state->pictureKey[0] = state->pictureKey[1] = state->pictureKey[2] = -1;
    state->moduleFlags |= follow_flag::kPictureSizeSet;
    tmq_hc_rp_SetViewMode(state->guide, view_mode::kNone);

    auto work = std::make_unique<TmqGuideWork>();
    TmqGuideObject& o = work->objects.slots[0];
    o.common.type = 8;
    o.common.head = 1;  // a junction view
    o.common.maneuver = 1;
    o.common.valid = 1;
    // The object carries the key in three places: cell in viewKeys[0], item in viewKeys[1], exit
    // code in viewWord.
    o.viewKeys[0].picture = static_cast<uint32_t>(found[0]);
    o.viewKeys[1].picture = static_cast<uint32_t>(c.item != 0 ? c.item : found[1]);
    o.viewWord = static_cast<uint32_t>(found[2]);
    work->objects.count = work->objects.routeCount = 1;
    TmqGuideEngine engine;
    engine.work = work.get();
    // The head is a copy of the common part, so it has to be made after those fields are filled
    // in.
    TmqFollowObjectHead heads[1] = {{o.common, 0}};

    int32_t key[3] = {-1, -1, -1};
    // The choice returns 0 and selects the map picture in both cases; a missing view shows only
    // when the picture is read.
    ASSERT_EQ(tmq_hc_rp_ChooseView(&engine, state.get(), heads, 0, 4, key), 0);
    EXPECT_EQ(tmq_hc_rp_ViewMode(state->guide), view_mode::kMapPicture);
    // The chosen key comes back through the argument, so the test stores it in the state itself
    // before calling the readers.
    std::memcpy(state->pictureKey, key, sizeof key);

    std::vector<uint8_t> buf(mapc::kPictureWidth * mapc::kPictureHeight * 2 + 64);
    int32_t size = static_cast<int32_t>(buf.size()), fallback = 0, format = 0, w = 0, h = 0;
    // Kept instead of asserted, since the second case expects a failure here.
    const int32_t rc = tmq_hc_rp_ReadPicture(buf.data(), &size, 0, &fallback, &format, &w, &h);
    int32_t picture = 0;
    ASSERT_EQ(tmq_hc_rp_GetPictureIds(&picture, nullptr, nullptr), 0);
    if (c.shown) {
      EXPECT_EQ(picture, expected.picture_id);
      ASSERT_EQ(rc, 0);
      buf.resize(static_cast<size_t>(size));
      EXPECT_EQ(buf, background);
    } else {
      EXPECT_NE(rc, 0);
      // The view of the previous junction was put in place before the choice, so zero kinds proves
      // that it was cleared and not just left unused.
      EXPECT_EQ(tmq_hc_rp_GetJunctionView()->kind_count, 0);
    }
  }
}

#endif  // NAVI_HAVE_MAPC

}  // namespace
