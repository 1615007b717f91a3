// Graphic traffic picture: a drawn picture of one tile and two road sections,
// painted by the state of their links; picture mode; the hit test of picture
// areas; open and close of a source; damaged service blocks never read outside.
#include "tile/traffic/traffic_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "tile/test_window.h"
#include "tile/tile.h"
#include "util/byte_io.h"

namespace {

using Block = std::vector<uint8_t>;

Block Bytes(size_t n) { return Block(n, 0); }

// A table block: header with count, offset and record size at the given places.
Block Table(int32_t countAt, int32_t offsetAt, int32_t sizeAt, int32_t header, int32_t recordSize,
            const std::vector<Block>& records) {
  // The header starts zeroed and its offset field gets the header's own length, so records begin
  // right behind it: field f of record i lies at header + i * recordSize + f. Callers use this to
  // patch fields afterwards, such as 16 + 52 in the tile block.
  Block b = Bytes(static_cast<size_t>(header));
  wr_i32(&b[countAt], static_cast<int32_t>(records.size()));
  wr_i32(&b[offsetAt], header);
  wr_i32(&b[sizeAt], recordSize);
  // Records are taken by value because resize pads or cuts each one to recordSize, and the
  // caller's block must keep its length.
  for (Block r : records) {
    r.resize(static_cast<size_t>(recordSize));
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// Writes four x, y pairs of 16 bits, going round from (x0, y0) by way of (x1, y0). They take 16
// bytes, so corners at 4 fill bytes 4 to 19 and the record must reach at least that far.
void Corners(Block* r, int32_t at, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  const int16_t pts[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  for (int i = 0; i < 8; ++i) wr_i16(&(*r)[at + 2 * i], pts[i]);
}

// The picture (100 x 60 pixels), drawn:
//   +--------------------------------------+
//   | tile 0..49 x 0..29 |                 |
//   |   ====section 7 (state: jam)====     |  rows 35..40, x 10..60
//   |   ====section 8 (no state)======     |  rows 45..50, x 10..60
//   +--------------------------------------+
struct PictureService {
  // Blocks by sub-kind. The query hands out pointers into these vectors, not copies, so a test may
  // change a block between draws and the next fetch sees it.
  std::map<int, Block> blocks;
  // Any value but 0 is returned for every query before the blocks are looked at.
  int answer = 0;
  PictureService() {
    Block list = Bytes(28);
    wr_i32(&list[4], 500);
    wr_u16(&list[8], 100);
    wr_u16(&list[10], 60);
    wr_i16(&list[14], kPictureDrawable);
    wr_i32(&list[24], 1000);
    blocks[kPictureList] = list;

    Block tile = Bytes(64);
    Corners(&tile, 4, 0, 0, 49, 29);
    wr_i32(&tile[60], 1234);
    Block tiles = Table(4, 8, 12, 16, 64, {tile});
    // Offsets count from the start of the block, so the end is noted before the image bytes are
    // appended: 16 + 64 = 80. Only then can the record be patched with size 3 and offset 80, which
    // makes a block of 83 bytes.
    const int32_t dataAt = static_cast<int32_t>(tiles.size());
    tiles.insert(tiles.end(), {'I', 'M', 'G'});
    wr_i32(&tiles[16 + 52], 3);
    wr_i32(&tiles[16 + 56], dataAt);
    blocks[kPictureTiles] = tiles;

    Block s7 = Bytes(24), s8 = Bytes(24);
    wr_i32(&s7[0], 7);
    Corners(&s7, 4, 10, 35, 60, 40);
    wr_i32(&s8[0], 8);
    Corners(&s8, 4, 10, 45, 60, 50);
    blocks[kPictureSections] = Table(4, 8, 12, 16, 24, {s7, s8});

    Block link = Bytes(12);
    wr_i32(&link[0], 7);
    wr_i32(&link[4], 2);
    Block links = Table(4, 8, 12, 16, 12, {link});
    // The id list follows the single link record: 16 + 12 = 28, so 70 and 71 stand at 28 and 32.
    // The link names section 7 with a count of 2; section 8 gets no link, which leaves it without
    // a state.
    const int32_t listAt = static_cast<int32_t>(links.size());
    for (int32_t id : {70, 71}) {
      uint8_t q[4];
      wr_i32(q, id);
      links.insert(links.end(), q, q + 4);
    }
    wr_i32(&links[16 + 8], listAt);
    blocks[kPictureLinks] = links;

    Block a = Bytes(8), b = Bytes(8);
    wr_i32(&a[0], 70);
    wr_i16(&a[4], 1);  // free flow, priority 5
    wr_i16(&a[6], 5);
    wr_i32(&b[0], 71);
    wr_i16(&b[4], 3);  // jam, priority 2: wins
    wr_i16(&b[6], 2);
    // This table has a 28-byte header and its count, offset and size sit 4 bytes later than in the
    // tables above. The lower priority number wins, so 2 beats 5 although its record comes second.
    blocks[kPictureStates] = Table(8, 12, 16, 28, 8, {a, b});
  }
};

// Each test starts with source 9 already open and ends with a close. The picture state holds a raw
// pointer to the service, which is declared before it and so outlives it.
class TrafficPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style_ = std::make_unique<TmqStyleTables>();
    r()->style = style_.get();
    style_->dayColours[1] = 0x00FF00;
    // A state reaches its colour in steps: state 3 is paired with class 10013, whose rule names
    // line style 3, which takes day colour 3. Red is the low byte here, so 0x0000FF comes out as
    // 0xF800 in a 16-bit pixel.
    style_->dayColours[3] = 0x0000FF;
    style_->lineStyles[1] = TmqLineStyle{1, 3, 0, 0};
    style_->lineStyles[3] = TmqLineStyle{3, 3, 0, 0};
    style_->rules[0] = TmqDrawRule{10011, 0, 1, -1, 0, 0};
    style_->rules[1] = TmqDrawRule{10013, 0, 3, -1, 0, 0};
    style_->ruleCount = 2;
    ASSERT_EQ(tmq_tile_InitTrafficSettings(r(), &traffic_), 0);
    const TmqTrafficPair pairs[] = {{1, 10011}, {3, 10013}};
    ASSERT_EQ(tmq_tile_SetTrafficStyleTable(r(), &traffic_, 2, pairs), 0);
    picture_.host.user = &service_;
    picture_.host.query = [](void* u, int32_t, int32_t, int sub, const uint8_t** data, int32_t* size) {
      auto* s = static_cast<PictureService*>(u);
      // The forced answer comes first, then 205 for a sub-kind that has no block. Open passes that
      // 205 on to its caller.
      if (s->answer != 0) return s->answer;
      auto it = s->blocks.find(sub);
      if (it == s->blocks.end()) return 205;
      *data = it->second.data();
      *size = static_cast<int32_t>(it->second.size());
      return 0;
    };
    picture_.host.pictureDecoder = [](void*, const uint8_t* data, int32_t size, uint8_t* buffer, int32_t bytes,
                                      int32_t w, int32_t h, int32_t* format) {
      // These checks hold for the undamaged picture only: they tie the decoder's input to the
      // three bytes stored behind the tile record. A test that damages blocks has to put in
      // another decoder.
      EXPECT_EQ(size, 3);
      EXPECT_EQ(data[0], 'I');
      EXPECT_LE(w * h * 2, bytes);
      for (int32_t i = 0; i < w * h; ++i) wr_u16(buffer + 2 * i, 0x07E0);
      *format = 2;
      return 0;
    };
    // Open fetches these two blocks as well and fails if one is absent, so they must be stored
    // before the call below.
    service_.blocks[kPictureKeep7] = Bytes(8);
    service_.blocks[kPictureKeep3] = Bytes(8);
    ASSERT_EQ(tmq_tile_OpenTrafficPicture(&picture_, 9, 0, nullptr, nullptr), 0);
  }
  void TearDown() override { tmq_tile_CloseTrafficPicture(&picture_, nullptr); }
  TmqTileRenderer* r() { return win_.renderer(); }
  // Draws with picture pixel (49, 29) at the centre of a 100 x 60 screen. Screen and picture
  // coordinates are then equal, and tests can read pixel positions straight from the drawing
  // above. Selector -1 paints road states; 77 asks for picture mode.
  int Draw(int32_t selector = -1, uint32_t* stamp = nullptr) {
    const TmqWindowRect screen{0, 0, 99, 59};
    return tmq_tile_DrawTrafficPicture(r(), &traffic_, &picture_, &view_, -1, -1, &screen, 49, 29, selector, stamp, 0);
  }
  PictureService service_;
  TestWindow win_{2, 100, 60, 0};
  std::unique_ptr<TmqStyleTables> style_;
  TmqTrafficSettings traffic_;
  TmqTrafficPictureState picture_;
  TmqTileView view_;
};

TEST_F(TrafficPictureTest, SectionsArePaintedByTheirWinningState) {
  uint32_t stamp = 0;
  // This state has a working host but was never opened. Drawing must refuse it instead of opening
  // it by itself.
  TmqTrafficPictureState closed;
  closed.host = picture_.host;
  const TmqWindowRect screen{0, 0, 99, 59};
  EXPECT_EQ(tmq_tile_DrawTrafficPicture(r(), &traffic_, &closed, &view_, -1, -1, &screen, 49, 29, -1, nullptr, 0),
            kPictureBadBlock);
  ASSERT_EQ(Draw(-1, &stamp), 0);
  EXPECT_EQ(stamp, 1234u);
  EXPECT_EQ(win_.Get(20, 10), 0x07E0u);           // the decoded tile
  // The mask drops the lowest bit, so 0xF800 and 0xF801 both pass.
  EXPECT_EQ(win_.Get(30, 37) & ~1u, 0xF800u);      // section 7: jam (state 3) red
  EXPECT_EQ(win_.Get(30, 47), 0u);                 // section 8 has no state
  EXPECT_EQ(win_.Get(80, 10), 0u);
  traffic_.flags |= kTrafficPictureZeroState;      // a zero state paints it with the first pair's class
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(win_.Get(30, 47) & ~1u, 0x07E0u);
  EXPECT_TRUE(win_.GuardIntact());
}

// The pass fills the window's background with the class style of the picture kind
// (20008 for the road states, 20009 in picture mode) and gives back the drawing's
// background class and the fill's edge-mode bit.
TEST_F(TrafficPictureTest, BackgroundTakesThePictureClassStyle) {
  // The class style points to a fill style and that to a day colour: class 20008 takes fill 5 and
  // colour 5, red; 20009 takes fill 6 and colour 6, blue.
  style_->dayColours[5] = 0x0000FF;  // red in the low byte
  style_->dayColours[6] = 0xFF0000;
  style_->fillStyles[5].colour = 5;
  style_->fillStyles[6].colour = 6;
  style_->classStyles[0] = TmqClassStyle{kPictureRoadStateClass, 5, 0};
  style_->classStyles[1] = TmqClassStyle{kPictureSetClass, 6, 0};
  style_->classStyleCount = 2;
  TmqMapDrawSettings settings;
  settings.backgroundClass = 1234;
  r()->mapDraw = &settings;
  win_.win().clip = {0, 0, 99, 59};
  // OR gives exactly 2 only while the field is still zero; over a 1 it would leave 3.
  win_.win().flags |= 2u << kWindowBytesPerPixelShift;  // cleared as a created window is
  ASSERT_EQ(Draw(), 0);
  // The top five bits of a 16-bit pixel are red. Section 8 has no state, so nothing is painted
  // over the background at this point.
  EXPECT_EQ(win_.Get(30, 47) >> 11, 0x1Fu) << "the unpainted section shows the red road-state background";
  EXPECT_EQ(win_.Get(20, 10), 0x07E0u);  // the picture over it
  EXPECT_EQ(settings.backgroundClass, 1234);
  EXPECT_EQ(r()->display.mapFlags & kFillEdgeModeBit, 0u);
  EXPECT_EQ(view_.centreX, 0);
  EXPECT_EQ(view_.centreY, 0);
  // The result is not checked because no picture-set block is stored and its query answers 205.
  // The background must be filled all the same.
  Draw(77);  // picture mode, whatever its blocks say
  EXPECT_EQ(win_.Get(30, 47) & 0x1Fu, 0x1Fu) << "blue picture-mode background";
  EXPECT_EQ(settings.backgroundClass, 1234);
  // The settings are a local variable, so the renderer must let go of them before the test
  // returns.
  r()->mapDraw = nullptr;
}

TEST_F(TrafficPictureTest, FetchResultsAndPictureTypes) {
  // The picture is already open, so these answers meet the fetches that drawing makes itself: 216
  // becomes pending and 218 unreachable. The answer must go back to 0 before the type check, or it
  // would hide the changed block.
  service_.answer = 216;
  EXPECT_EQ(Draw(), kPicturePending);
  service_.answer = 218;
  EXPECT_EQ(Draw(), kPictureUnreachable);
  service_.answer = 0;
  wr_i16(&service_.blocks[kPictureList][14], 1);
  EXPECT_EQ(Draw(), kPictureNotDrawable);
}

TEST_F(TrafficPictureTest, OpenKeepsFourBlocksAndCloseGivesThemBack) {
  // A lambda passed as a plain function pointer cannot capture, so the list is static. It outlives
  // the test body and is cleared for a repeated run.
  static std::vector<int> kinds;
  kinds.clear();
  // SetUp has opened the source, and opening it again fetches nothing, so the hook would see no
  // blocks without this close.
  tmq_tile_CloseTrafficPicture(&picture_, nullptr);
  auto hook = [](int sub, const uint8_t*, int32_t, const uint8_t**) {
    kinds.push_back(sub);
    return 0;
  };
  ASSERT_EQ(tmq_tile_OpenTrafficPicture(&picture_, 9, 1, hook, nullptr), 0);
  EXPECT_EQ(kinds, std::vector<int>({1, 7, 6, 3}));
  EXPECT_NE(picture_.buffer, nullptr);
  EXPECT_EQ(tmq_tile_OpenTrafficPicture(&picture_, 9, 1, hook, nullptr), 0);
  EXPECT_EQ(kinds.size(), 4u);
  static int released = 0;
  EXPECT_EQ(tmq_tile_CloseTrafficPicture(&picture_, [](int32_t source) { released = source; }), 0);
  EXPECT_EQ(released, 9);
  EXPECT_EQ(picture_.buffer, nullptr);
  service_.blocks.erase(kPictureKeep3);
  EXPECT_EQ(tmq_tile_OpenTrafficPicture(&picture_, 9, 1, hook, nullptr), 205);
  EXPECT_EQ(picture_.source, 0);
  EXPECT_EQ(picture_.buffer, nullptr);  // a failed open keeps no image buffer
  tmq_tile_CloseTrafficPicture(&picture_, nullptr);
}

TEST_F(TrafficPictureTest, HitTestFindsTheAreaUnderTheTap) {
  Block set = Bytes(20);
  wr_i32(&set[4], 77);
  wr_u16(&set[8], 100);
  wr_u16(&set[10], 60);
  wr_i16(&set[12], kPictureDrawable);
  // Here the record size stands at 8 and the offset at 12, the other way round from the tile
  // table.
  service_.blocks[kPictureSet] = Table(4, 12, 8, 16, 20, {set});
  Block area = Bytes(96);
  wr_i32(&area[0], 42);
  const char name[] = "Lion Rock";
  std::memcpy(&area[4], name, sizeof(name));
  wr_i32(&area[68], 4);
  wr_i32(&area[76], 11);
  wr_i32(&area[80], 22);
  Block areas = Table(8, 16, 12, 20, 96, {area});
  // The points start at 20 + 96 = 116 and take 16 bytes, which makes a block of 132 bytes.
  const int32_t pointsAt = static_cast<int32_t>(areas.size());
  for (int16_t v : {10, 10, 40, 10, 40, 40, 10, 40}) {
    uint8_t q[2];
    wr_i16(q, v);
    areas.insert(areas.end(), q, q + 2);
  }
  wr_i32(&areas[20 + 84], pointsAt);
  service_.blocks[kPictureAreas] = areas;
  TmqPictureHit hit;
  // Screen centre (49, 29) shows picture pixel (49, 29): screen (0, 0) is picture (0, 0).
  ASSERT_EQ(tmq_tile_HitTestTrafficPicture(&picture_, 49, 29, 20, 20, &hit), 0);
  EXPECT_EQ(hit.id, 42);
  EXPECT_EQ(std::u16string(hit.name), u"Lion Rock");
  EXPECT_EQ(hit.valueA, 11);
  EXPECT_EQ(hit.valueB, 22);
  ASSERT_EQ(tmq_tile_HitTestTrafficPicture(&picture_, 49, 29, 60, 20, &hit), 0);
  // A miss is no error: the call returns 0 and clears the id 42 left in the same struct by the hit
  // before.
  EXPECT_EQ(hit.id, 0);
  // A point list that would run past its block is not read.
  wr_i32(&service_.blocks[kPictureAreas][20 + 68], 100000);
  // The list would end at 116 + 100000 * 4 = 400116 in a block of 132 bytes. The area is passed
  // over, and the call still returns 0.
  ASSERT_EQ(tmq_tile_HitTestTrafficPicture(&picture_, 49, 29, 20, 20, &hit), 0);
  EXPECT_EQ(hit.id, 0);
}

TEST_F(TrafficPictureTest, DamagedBlocksNeverReadOutsideThemselves) {
  const std::map<int, Block> good = service_.blocks;
  // Damaged tiles reach the decoder with any size: it fills only what fits.
  picture_.host.pictureDecoder = [](void*, const uint8_t*, int32_t, uint8_t* buffer, int32_t bytes, int32_t w,
                                    int32_t h, int32_t* format) {
    // Damaged corners can give huge sizes, so the product is formed in 64 bits: 65536 * 65536
    // would overflow an int.
    if (static_cast<int64_t>(w) * h * 2 > bytes || w <= 0 || h <= 0) return -1;
    std::memset(buffer, 0x11, static_cast<size_t>(w) * h * 2);
    *format = 2;
    return 0;
  };
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 rng(138);
  for (int round = 0; round < 300; ++round) {
    for (auto& [sub, block] : service_.blocks) {
      // Each round starts again from the good copy, so damage does not pile up. Up to five bytes
      // are overwritten, and about one block in four is cut to a random length, which may be 0.
      block = good.at(sub);
      const int hits = static_cast<int>(rng() % 6);
      for (int h = 0; h < hits && !block.empty(); ++h) block[rng() % block.size()] = static_cast<uint8_t>(rng());
      if (rng() % 4 == 0) block.resize(rng() % (block.size() + 1));
      // Without this a cut block would keep its old capacity, and a read past its end would still
      // land in owned memory where a memory checker cannot notice it.
      block.shrink_to_fit();
    }
    // Any status is acceptable here. What counts is that the calls return and that the window's
    // guard is intact after all rounds.
    Draw();
    TmqPictureHit hit;
    tmq_tile_HitTestTrafficPicture(&picture_, 49, 29, 20, 20, &hit);
  }
  EXPECT_TRUE(win_.GuardIntact());
}

}  // namespace
