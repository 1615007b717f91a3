// Road signboards with a texture fake: picture choice by direction, the layout's
// filters and text cuts, collisions between boards, the per-frame upkeep and
// fading, and the drawing that never renders a picture or text larger than the
// label canvas.
#include "tile/overlay/sign_boards.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tile/style/style_lookup.h"

namespace {

// The texture fake: counts textures, remembers canvas sizes and drawn quads.
struct GlFake {
  uint32_t nextId = 1;
  int live = 0;
  std::vector<std::pair<int32_t, int32_t>> canvasSizes;
  std::vector<uint32_t> quadAlphas;
  bool timeUsedUp = false;
  int32_t vehicleLink = -1;
};

TmqSignImage Image(int32_t pointerX, bool route, int16_t w = 40, int16_t h = 24) {
  TmqSignImage im;
  im.word1 = 0x10u | (route ? 0x20u : 0u) | static_cast<uint32_t>(pointerX) << 6 | 5u << 22;
  im.word2 = 4u | 30u << 10 | 16u << 20;
  im.imageWidth = w;
  im.imageHeight = h;
  im.pictureId = 100 + pointerX;
  return im;
}

class SignBoardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style_ = std::make_unique<TmqStyleTables>();
    renderer_ = std::make_unique<TmqTileRenderer>();
    renderer_->style = style_.get();
    style_->labelRules[0] = TmqLabelRule{0, 1000007, 0, 1};
    style_->labelRuleCount = 1;
    style_->textStyles[1] = TmqTextStyle{16, 2, 0, 0};
    style_->dayColours[2] = 0x123456;
    images_ = {Image(0, false), Image(20, false), Image(40, false), Image(20, true)};
    s_.boards = boards_;
    s_.capacity = 8;
    s_.signImages = images_.data();
    s_.signImageCount = static_cast<int32_t>(images_.size());
    s_.boardArea = {0, 0, 799, 479};
    s_.textMeasureOn = true;
    s_.boardSwitch = 1u << 31;
    s_.layoutFlags2 = 1u << 13;
    s_.surfaceHeight = 480;
    TmqSignBoardHost& h = s_.host;
    h.user = &gl_;
    h.projectLabelPoint = [](void*, const TmqTileView*, int32_t x, int32_t y, float, int32_t* sx, int32_t* sy) {
      *sx = x;
      *sy = y;
      return 1.0f;
    };
    h.textMeasure = [](void*, const char16_t*, int32_t, int32_t, int32_t length, int32_t* w, int32_t* hh) {
      *w = 10 * length;
      *hh = 16;
      return 0;
    };
    h.locateVehicleOnRoute = [](void* u, int32_t* link) {
      *link = static_cast<GlFake*>(u)->vehicleLink;
      return 0;
    };
    h.releaseTexture = [](void* u, TmqSignTexture* t) {
      --static_cast<GlFake*>(u)->live;
      t->textureId = 0;
      return 0;
    };
    h.drawQuad = [](void* u, const float*, int32_t, int32_t, uint32_t alpha, const TmqSignTexture*) {
      static_cast<GlFake*>(u)->quadAlphas.push_back(alpha);
      return 0;
    };
    h.frameTimeElapsed = [](void* u) { return static_cast<GlFake*>(u)->timeUsedUp ? 1 : 0; };
    h.resetCanvas = [](void* u, TmqMapWindow* c, int32_t w, int32_t hh) {
      static_cast<GlFake*>(u)->canvasSizes.push_back({w, hh});
      c->width = static_cast<uint16_t>(w);
      c->height = static_cast<uint16_t>(hh);
      c->stride = 4 * w;
      return 0;
    };
    h.canvasToTexture = [](void* u, TmqMapWindow*, TmqSignTexture* t) {
      auto* f = static_cast<GlFake*>(u);
      t->textureId = f->nextId++;
      ++f->live;
      return 0;
    };
    canvas_.width = 128;
    canvas_.height = 32;
    canvas_.stride = 512;
  }
  int Layout(const std::u16string& text, int32_t x, int32_t y, int32_t priority = 10, int32_t routeLink = -1,
             int32_t angle = 90) {
    const int32_t anchor[2] = {x, y};
    return tmq_tile_LayoutRoadLabel(renderer_.get(), &s_, &view_, 3, 7 + (routeLink >= 0 ? 1000000 : 0), priority,
                                    angle, text.c_str(), static_cast<int32_t>(text.size()), anchor, 0, routeLink);
  }
  void RouteRule() {
    style_->labelRules[1] = TmqLabelRule{0, 2000000 + 1000007, 0, 1};
    style_->labelRuleCount = 2;
  }

  std::unique_ptr<TmqStyleTables> style_;
  std::unique_ptr<TmqTileRenderer> renderer_;
  std::vector<TmqSignImage> images_;
  TmqSignBoard boards_[8];
  TmqSignBoardState s_;
  TmqTileView view_;
  GlFake gl_;
  TmqMapWindow canvas_;
};

TEST_F(SignBoardsTest, PictureByDirectionOfTheRoad) {
  struct Case {
    int32_t angle;
    int32_t pointer;
  } cases[] = {{45, 40}, {135, 0}, {10, 20}, {90, 20}, {350, 20}, {-45, 0}, {225, 40}};
  for (const Case& c : cases) {
    const TmqSignImage* im = tmq_tile_PickSignImage(&s_, 30, 16, 0, c.angle);
    ASSERT_NE(im, nullptr) << c.angle;
    EXPECT_EQ(im->PointerX(), c.pointer) << c.angle;
  }
  // Equal distances: the later picture in the table.
  images_.push_back(Image(20, false));
  images_.back().pictureId = 999;
  s_.signImageCount = static_cast<int32_t>(images_.size());
  s_.signImages = images_.data();
  EXPECT_EQ(tmq_tile_PickSignImage(&s_, 30, 16, 0, 90)->pictureId, 999);
  EXPECT_EQ(tmq_tile_PickSignImage(&s_, 30, 16, 1, 45)->Route(), 1u);
}

TEST_F(SignBoardsTest, LayoutFiltersAndTextCuts) {
  ASSERT_EQ(Layout(u"Tai Po Road", 100, 100), 0);
  ASSERT_EQ(s_.count, 1);
  EXPECT_EQ(s_.boards[0].State(), kBoardNew);
  EXPECT_EQ(s_.boards[0].Alpha(), 255u);
  EXPECT_EQ(s_.boards[0].textColour, tmq_tile_GetColour(2, style_.get()));
  EXPECT_EQ(s_.boards[0].textWidth, 110);
  // The board stands on its anchor: its bottom row is the one above it.
  EXPECT_EQ(s_.boards[0].boardRect.bottom, 99);
  EXPECT_EQ(Layout(u"Other name", 100, 100), 0);  // same anchor: no board
  EXPECT_EQ(s_.count, 1);

  s_.textLimit = 8;
  ASSERT_EQ(Layout(u"ABCDEFGHIJKL", 300, 300), 0);
  EXPECT_EQ(std::u16string(s_.boards[1].text), u"ABCDEFG..");
  EXPECT_EQ(s_.boards[1].TextLength(), 9u);
  s_.textLimit = 20;
  ASSERT_EQ(Layout(u"ABCDEFGHIJKLMNOPQRSTUVWXY", 500, 300), 0);
  EXPECT_EQ(std::u16string(s_.boards[2].text), u"ABCDEFGHIJKLMNOPQRS");
  // Suppressed classes make no board.
  const int32_t suppressed[] = {3};
  s_.suppressedCodes = suppressed;
  s_.suppressedCodeCount = 1;
  EXPECT_EQ(Layout(u"X", 700, 400), 0);
  EXPECT_EQ(s_.count, 3);
}

TEST_F(SignBoardsTest, CollisionsBetweenBoards) {
  ASSERT_EQ(Layout(u"Old", 100, 100, 10), 0);
  s_.boards[0].SetState(kBoardShown);
  EXPECT_EQ(Layout(u"Equal", 110, 100, 10), -10);  // equal priority: the board on screen stays
  EXPECT_EQ(s_.count, 1);
  ASSERT_EQ(Layout(u"Stronger", 110, 100, 5), 0);  // smaller value wins
  EXPECT_EQ(s_.boards[0].State(), kBoardFadingOut);
  EXPECT_EQ(s_.count, 2);

  // Route boards: an earlier link keeps its place, a later one is pushed out.
  RouteRule();
  ASSERT_EQ(Layout(u"Route 12", 400, 200, 10, 12), 0);
  s_.boards[2].SetState(kBoardShown);
  EXPECT_EQ(Layout(u"Route 13", 410, 200, 10, 13), -10);
  ASSERT_EQ(Layout(u"Route 11", 410, 200, 10, 11), 0);
  EXPECT_EQ(s_.boards[2].State(), kBoardFadingOut);
  EXPECT_EQ(tmq_tile_HasRouteSignBoard(&s_, 11), 1);
  EXPECT_EQ(tmq_tile_HasRouteSignBoard(&s_, 12), 0);
  // An ordinary board never pushes out a route board.
  s_.boards[3].SetState(kBoardShown);
  EXPECT_EQ(Layout(u"Side road", 405, 200, 0), -10);
  // A live route board with the same text refuses a new board of that name.
  EXPECT_EQ(Layout(u"Route 11", 700, 400), 0);
  EXPECT_EQ(s_.count, 4);
}

TEST_F(SignBoardsTest, AFullListRefusesEveryNewBoard) {
  s_.capacity = 2;
  ASSERT_EQ(Layout(u"A", 100, 100), 0);
  ASSERT_EQ(Layout(u"B", 300, 100), 0);
  EXPECT_EQ(Layout(u"C", 500, 100), -10);
  EXPECT_EQ(s_.count, 2);
}

TEST_F(SignBoardsTest, DrawingMakesTexturesOnceAndFadesBoards) {
  ASSERT_EQ(Layout(u"Tai Po Road", 100, 100), 0);
  ASSERT_EQ(Layout(u"Sha Tin Road", 400, 300), 0);
  EXPECT_EQ(tmq_tile_DrawRoadSignBoards(&s_, &view_, &canvas_), 0);
  EXPECT_EQ(gl_.live, 3);  // one shared picture texture, two text textures
  EXPECT_EQ(gl_.quadAlphas, std::vector<uint32_t>({255, 255, 255, 255}));
  EXPECT_EQ(s_.boards[0].State(), kBoardShown);
  EXPECT_NE(s_.boards[0].boardFlags & kBoardDrawn, 0u);
  EXPECT_EQ(canvas_.width, 128);  // the canvas is put back
  EXPECT_EQ(canvas_.stride, 512);
  EXPECT_EQ(s_.layoutState & (1u << 7), 0u);
  gl_.canvasSizes.clear();
  EXPECT_EQ(tmq_tile_DrawRoadSignBoards(&s_, &view_, &canvas_), 0);
  EXPECT_TRUE(gl_.canvasSizes.empty());

  // A fading board at alpha 60 is drawn once more at 10 and dropped by the next upkeep.
  s_.boards[1].SetState(kBoardFadingOut);
  s_.boards[1].SetAlpha(60);
  gl_.quadAlphas.clear();
  tmq_tile_DrawRoadSignBoards(&s_, &view_, &canvas_);
  EXPECT_EQ(gl_.quadAlphas, std::vector<uint32_t>({255, 255, 10, 10}));
  tmq_tile_UpdateRoadSignBoards(&s_, &view_);
  EXPECT_EQ(s_.count, 1);
  EXPECT_EQ(gl_.live, 2);
  // Boards switched off: all dropped and every texture released.
  s_.boardSwitch = 0;
  tmq_tile_UpdateRoadSignBoards(&s_, &view_);
  EXPECT_EQ(s_.count, 0);
  EXPECT_EQ(gl_.live, 0);
}

TEST_F(SignBoardsTest, NothingLargerThanTheCanvasIsRendered) {
  ASSERT_EQ(Layout(u"A very long road name", 300, 100), 0);  // 19 characters: 190 x 16 text
  ASSERT_EQ(Layout(u"Short", 300, 400), 0);                  // 50 x 16
  canvas_.width = 64;  // 64 x 32: the long name's text does not fit
  tmq_tile_DrawRoadSignBoards(&s_, &view_, &canvas_);
  for (const auto& size : gl_.canvasSizes) {
    EXPECT_LE(static_cast<int64_t>(size.first) * size.second, 64 * 32) << size.first << "x" << size.second;
  }
  EXPECT_EQ(s_.boards[0].TextTextureState(), 0u);
  EXPECT_EQ(s_.boards[1].State(), kBoardShown);
  // A picture larger than the canvas is never drawn.
  canvas_.width = 20;
  gl_.canvasSizes.clear();
  s_.boards[1].SetState(kBoardNew);
  tmq_tile_DrawRoadSignBoards(&s_, &view_, &canvas_);
  EXPECT_TRUE(gl_.canvasSizes.empty());
  EXPECT_EQ(s_.boards[1].State(), kBoardNew);
}

TEST_F(SignBoardsTest, UsedUpFrameTimeDefersTexturesAndRouteBoardsFadeWhenReached) {
  RouteRule();
  ASSERT_EQ(Layout(u"Route 12", 100, 100, 10, 12), 0);
  ASSERT_EQ(Layout(u"Route 13", 400, 300, 10, 13), 0);
  gl_.timeUsedUp = true;
  tmq_tile_DrawRoadSignBoards(&s_, &view_, &canvas_);
  EXPECT_EQ(gl_.live, 0);
  EXPECT_EQ(s_.boards[0].State(), kBoardNew);
  gl_.timeUsedUp = false;
  tmq_tile_DrawRoadSignBoards(&s_, &view_, &canvas_);
  EXPECT_EQ(s_.boards[0].State(), kBoardShown);
  gl_.vehicleLink = 12;
  tmq_tile_UpdateRoadSignBoards(&s_, &view_);
  EXPECT_EQ(s_.boards[0].State(), kBoardFadingOut);
  EXPECT_EQ(s_.boards[1].State(), kBoardShown);
}

}  // namespace
