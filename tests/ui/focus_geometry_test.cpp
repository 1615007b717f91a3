// The geometry of key focus moves: keys as directions, the focus index or link
// a move looks for, and candidates weighed by direction and distance.
#include <cmath>

#include "ui_fixture.h"

namespace {

using FocusGeometry = uitest::UiTest;

TmqUiHandle At(FocusGeometry* t, TmqControlHost* host, int16_t x, int16_t y, int16_t w = 20, int16_t h = 10,
               int32_t type = TMQ_CTL_BUTTON) {
  (void)t;
  TmqUiHandle b = tmq_ui_CreateControl(host, type, nullptr, -1023, 0);
  const TmqUiRect r{x, y, w, h};
  tmq_ui_Ops(b)->item.SetBounds(b, &r);
  return b;
}

TEST_F(FocusGeometry, KeysAndTargets) {
  const int32_t keys[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12};
  const int32_t directions[] = {0, 0, 1, 2, 4, 8, 0, 5, 6, 9, 10};
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(tmq_ui_KeyToDirection(keys[i]), directions[i]) << keys[i];
  TmqUiHandle b = At(this, &host_, 0, 0);
  TmqWidget* w = tmq_ui_Widget(b);
  w->focusIndex = 4;
  w->focusLinks[0] = 10;  // left
  w->focusLinks[1] = 11;  // right
  w->focusLinks[2] = 12;  // up
  w->focusLinks[3] = 13;  // down
  EXPECT_EQ(tmq_ui_FocusTarget(b, 1, 1), 12);
  EXPECT_EQ(tmq_ui_FocusTarget(b, 2, 1), 13);
  EXPECT_EQ(tmq_ui_FocusTarget(b, 4, 1), 10);
  EXPECT_EQ(tmq_ui_FocusTarget(b, 8, 1), 11);
  EXPECT_EQ(tmq_ui_FocusTarget(b, 5, 1), -1);
  EXPECT_EQ(tmq_ui_FocusTarget(b, 4, 0), 3);
  EXPECT_EQ(tmq_ui_FocusTarget(b, 2, 0), 5);
  w->focusIndex = -1;
  EXPECT_EQ(tmq_ui_FocusTarget(b, 2, 0), -1);
}

TEST_F(FocusGeometry, CandidatesByDirectionAndDistance) {
  TmqUiHandle from = At(this, &host_, 100, 100);
  struct Case {
    int16_t x, y;
    int32_t wanted, found;
  } cases[] = {
      {105, 300, 2, 2},    // straight below with overlapping columns: down, however far
      {105, 40, 2, 1},     // above
      {200, 103, 8, 8},    // right, rows overlapping
      {40, 103, 8, 4},     // left
      {200, 200, 2, 10},   // below and to the right without overlap: down-right
      {200, 40, 1, 9},     // above and to the right: up-right
      {200, 200, 10, 10},  // the eight sectors for a diagonal
      {105, 200, 6, 2},
  };
  for (const Case& c : cases) {
    TmqUiHandle cand = At(this, &host_, c.x, c.y);
    double d = 0;
    EXPECT_EQ(tmq_ui_DirectionBetween(from, cand, c.wanted, &d), c.found) << c.x << "," << c.y;
    EXPECT_GT(d, 0.0);
  }
  // Down: a widget below and to the right is only the second best; a widget
  // straight below, though farther, is the best.
  TmqUiHandle best = nullptr, second = nullptr;
  double bestDistance = TMQ_UI_NO_FOCUS_DISTANCE, secondDistance = TMQ_UI_NO_FOCUS_DISTANCE;
  TmqUiHandle diagonal = At(this, &host_, 130, 120), below = At(this, &host_, 100, 400);
  EXPECT_EQ(tmq_ui_CompareFocusCandidate(from, diagonal, 2, &best, &bestDistance, &second, &secondDistance), 1);
  EXPECT_EQ(best, nullptr);
  EXPECT_EQ(second, diagonal);
  EXPECT_EQ(tmq_ui_CompareFocusCandidate(from, below, 2, &best, &bestDistance, &second, &secondDistance), 1);
  EXPECT_EQ(best, below);
  EXPECT_DOUBLE_EQ(bestDistance, 300.0);
  // Up-right of the focus: reached by Up and by Right as second best.
  TmqUiHandle upRight = At(this, &host_, 200, 40);
  for (int32_t dir : {1, 8}) {
    best = second = nullptr;
    bestDistance = secondDistance = TMQ_UI_NO_FOCUS_DISTANCE;
    EXPECT_EQ(tmq_ui_CompareFocusCandidate(from, upRight, dir, &best, &bestDistance, &second, &secondDistance), 1);
    EXPECT_EQ(second, upRight) << dir;
  }
  TmqUiHandle left = At(this, &host_, 40, 103);
  best = second = nullptr;
  bestDistance = secondDistance = TMQ_UI_NO_FOCUS_DISTANCE;
  EXPECT_EQ(tmq_ui_CompareFocusCandidate(from, left, 8, &best, &bestDistance, &second, &secondDistance), 0);
}

TEST_F(FocusGeometry, ListRowsAreMeasuredInTheBandBetweenThem) {
  // Two rows one above the other with overlapping columns: both are cut to
  // the common columns, and each cut adds 1 - 0.01 x the share it kept.
  TmqUiHandle from = At(this, &host_, 0, 0, 100, 20, TMQ_CTL_STATE_BUTTON);
  TmqUiHandle below = At(this, &host_, 50, 40, 100, 20, TMQ_CTL_STATE_BUTTON);
  TmqUiArea r[2];
  double angle = 0, d = 0;
  tmq_ui_FocusGeometry(from, below, r, &angle, &d);
  EXPECT_EQ(r[0].left, 50);
  EXPECT_EQ(r[1].right, 99);
  EXPECT_DOUBLE_EQ(angle, 90.0);
  const double penalty = 2 * (1.0f - 0.01f * 0.5f);
  EXPECT_NEAR(d, 40.0 + penalty, 1e-6);
  // Plain buttons keep their whole rectangles.
  TmqUiHandle a = At(this, &host_, 0, 0, 100, 20), b = At(this, &host_, 50, 40, 100, 20);
  tmq_ui_FocusGeometry(a, b, r, &angle, &d);
  EXPECT_EQ(r[0].left, 0);
  EXPECT_NEAR(d, std::sqrt(50.0 * 50 + 40.0 * 40), 1e-9);
}

}  // namespace
