// The head unit's dead-reckoning pages and page additions, driven through the
// page manager with the plug-in's page-creation hook installed.
#include "dr_pages_fixture.h"

#include <algorithm>

#include "hmi/params/param_files.h"
#include "ui/pages/all_pages.h"
#include "uipack_writer.h"

using namespace drtest;

namespace {

// Needs no page manager: it parses the two device layouts and checks that the widgets the pages
// look up by name exist there.
TEST(DrPageLayouts, ThePackageHoldsTheInformationPageAndTheGyroscopeButton) {
  uipack::Package package;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription("package\nsize 800 480\n" + ReadLayout("F1") + ReadLayout("M3"), &package,
                                       &error))
      << error;
  // A layout that is absent gives the same false as a widget that is absent, so a failure can mean
  // either.
  auto has = [&](const char* layout, const char* widget) {
    for (const auto& l : package.layouts)
      if (l.entry == layout)
        for (const auto& layer : l.layers)
          for (const auto& c : layer.controls)
            if (c.name == widget) return true;
    return false;
  };
  for (const char* w : {"btnReturn", "btnExit", "btnDRInformation", "btnGPS", "lblDrivingCycle", "lblTheDirection",
                        "pgbOperatingSpeed", "lblPercentage", "pgbAngle", "lblPercentage1"})
    EXPECT_TRUE(has("F1", w)) << w;
  EXPECT_TRUE(has("M3", "btnGyroscope"));
  EXPECT_STREQ(tmq_plugin_DrPageLayout(), "F1.lay");
}

TEST(DrPagePictures, SteeringCarStateAndSpeed) {
  const struct {
    int16_t angle;
    uint32_t picture;
  } steering[] = {{90, 60740}, {450, 60740}, {455, 60750}, {0, 60920}, {-270, 60740}};
  // Whole turns are taken off first: 450 - 360 and -270 + 360 are both 90 and share picture 60740,
  // while 455 becomes 95 and gets 60750.
  for (const auto& c : steering) EXPECT_EQ(tmq_plugin_SteeringPicture(c.angle), c.picture) << c.angle;
  const struct {
    int16_t driving, turn, third;
    uint32_t picture;
  } car[] = {{2, -1, -1, 61480}, {2, 1, -1, 61510}, {0, 1, 0, 61520}, {0, 2, -1, 61530},
             {0, 0, 1, 61490},   {0, 0, 2, 61490},  {0, 0, 0, 61500}, {0, -1, 0, 61500}};
  // With driving 2 the turn still matters: -1 gives 61480 and 1 gives 61510. With driving 0, turns
  // 1 and 2 have their own pictures, and for turn 0 a third value of 1 or 2 gives 61490 instead of
  // 61500.
  for (const auto& c : car)
    EXPECT_EQ(tmq_plugin_CarStatePicture(c.driving, c.turn, c.third), c.picture)
        << c.driving << " " << c.turn << " " << c.third;
  // The sign is dropped and the value divided by 1000 with the remainder cut off, so 72500 reads
  // 72 and not 73.
  EXPECT_EQ(tmq_plugin_SpeedText(-36000), u"36km/h");
  EXPECT_EQ(tmq_plugin_SpeedText(72500), u"72km/h");
  EXPECT_EQ(tmq_plugin_SpeedText(0), u"0km/h");
  // The narrow comparison runs byte by byte up to the first zero byte. Neither character contains
  // one, so the whole text is compared.
  EXPECT_STREQ(reinterpret_cast<const char*>(tmq_plugin_DrivingText(2)), reinterpret_cast<const char*>(u"倒车"));
  EXPECT_EQ(std::u16string(tmq_plugin_DrivingText(-1)), u"错误");
  EXPECT_EQ(std::u16string(tmq_plugin_DrivingText(1)), u"驻车");
  EXPECT_EQ(std::u16string(tmq_plugin_DrivingText(7)), u"前行");
  EXPECT_EQ(std::u16string(tmq_plugin_TurnText(1)), u"左转");
  EXPECT_EQ(std::u16string(tmq_plugin_TurnText(2)), u"右转");
  EXPECT_EQ(std::u16string(tmq_plugin_TurnText(0)), u"直行");
  EXPECT_EQ(std::u16string(tmq_plugin_TurnText(-1)), u"错误");
}

TEST_F(DrPages, TheGyroscopeButtonOpensTheInformationPageOnlyWhileDeadReckoningRunsLearned) {
  // Both learned flags, but no sensor frame decoded yet: disabled.
  tmq_plugin_SetDrDisplay(Status(2, 0, 0, 0, 90, 100, 100, 1, 1, 0));
  // Opened before any frame is decoded, so the learned flags alone must not enable the button.
  ASSERT_NE(OpenOwn("M3.lay"), nullptr);
  EXPECT_EQ(TopName(), "M3");
  EXPECT_EQ(g_world.calls.back(), "init M3") << "the page's own OnInit runs first";
  EXPECT_FALSE(Enabled(Named("btnGyroscope")));
  StartDeadReckoning();
  const struct {
    int16_t source, gyroOk, odoOk;
    bool enabled;
  } cases[] = {{2, 1, 1, true}, {0, 1, 1, false}, {2, 0, 1, false}, {2, 1, 0, false}, {1, 1, 1, true}};
  // The page stays open and is only redrawn, which shows that the button state is worked out on
  // each draw. It needs a source of at least 1 and both learned flags. The last row must be an
  // enabled one, because the tap below relies on it.
  for (const auto& c : cases) {
    tmq_plugin_SetDrDisplay(Status(c.source, 0, 0, 0, 0, 0, 0, c.gyroOk, c.odoOk, 0));
    tmq_ui_Redraw(m_, 1, 0);
    EXPECT_EQ(Enabled(Named("btnGyroscope")), c.enabled) << c.source << c.gyroOk << c.odoOk;
  }
  EXPECT_EQ(g_world.calls.back(), "draw M3") << "the page's own drawing still runs";
  TapWidget(Named("btnGyroscope"));
  EXPECT_EQ(TopName(), "F1");
}

TEST_F(DrPages, TheInformationPageShowsStateAndProgressAndClearsTheLearningOnRequest) {
  // Gyro quality 37 and odometer progress 140 are chosen to differ, so a swap of the two bars
  // would show; 140 also exercises the upper limit.
  tmq_plugin_SetDrDisplay(Status(2, 2, 1, 0, 0, 37, 140, 1, 1, 0));
  ASSERT_NE(tmq_ui_OpenPage(m_, tmq_plugin_DrPageDescriptor()), nullptr);
  ASSERT_EQ(TopName(), "F1");
  tmq_ui_Redraw(m_, 1, 0);
  EXPECT_EQ(TextOf(Named("lblDrivingCycle")), u"倒车");
  EXPECT_EQ(TextOf(Named("lblTheDirection")), u"左转");
  // The handle is itself cast to the operations table, then passed again as the object. The pair
  // is value, then maximum.
  auto bar = [&](const char* name) {
    TmqUiHandle b = Named(name);
    auto* ops = reinterpret_cast<TmqProgressBarOps*>(b);
    return std::make_pair(ops->GetBarValue(b), ops->GetBarMax(b));
  };
  EXPECT_EQ(bar("pgbOperatingSpeed"), std::make_pair(100u, 100u)) << "a percentage above 100 shows 100";
  EXPECT_EQ(TextOf(Named("lblPercentage")), u"100%");
  EXPECT_EQ(bar("pgbAngle"), std::make_pair(37u, 100u));
  EXPECT_EQ(TextOf(Named("lblPercentage1")), u"37%");

  // The question; its second button only goes back to the information page.
  TapWidget(Named("btnDRInformation"));
  ASSERT_NE(ById(TMQ_MBOX_PLAIN), nullptr);
  Press(2);
  EXPECT_EQ(TopName(), "F1");
  EXPECT_EQ(tmq_plugin_DrDisplay().gyro_quality, 37) << "nothing cleared";

  // The first button clears the learned parameters and the display record.
  TapWidget(Named("btnDRInformation"));
  // Emptied after the question is open, so a "start position" found later can only come from the
  // first button.
  g_world.calls.clear();
  Press(1);
  EXPECT_EQ(TopName(), "F1") << "back one page";
  EXPECT_EQ(tmq_plugin_DrDisplay().gyro_quality, 0);
  EXPECT_EQ(tmq_plugin_DrDisplay().odo_ok, 0);
  // Searched for anywhere in the list, since page init and draw calls are recorded around it.
  EXPECT_NE(std::find(g_world.calls.begin(), g_world.calls.end(), "start position"), g_world.calls.end())
      << "the reset record goes to positioning";

  // "btnGPS" opens M3 with its page-table handlers; "btnReturn" goes home.
  TapWidget(Named("btnGPS"));
  EXPECT_EQ(TopName(), "M3");
  EXPECT_EQ(Calls().back(), "init M3");
  tmq_ui_OpenPage(m_, tmq_plugin_DrPageDescriptor());
  // By now M3 and a second information page lie above M, so landing on M shows that the button
  // leaves all of them, not just one.
  TapWidget(Named("btnReturn"));
  EXPECT_EQ(TopName(), "M");
}

TEST_F(DrPages, TheMapPageShowsSpeedWheelAndCarStateAndCancelsTheNavigation) {
  ASSERT_NE(OpenOwn("A1.lay"), nullptr);
  EXPECT_EQ(g_world.calls.back(), "init A1");
  // Without a route or dead reckoning every addition is hidden.
  tmq_ui_Redraw(m_, 1, 0);
  EXPECT_EQ(g_world.calls.back(), "draw A1");
  for (const char* w : {"lblGrunningSpeed", "btnCancelNavi2", "imgSteeringWheel", "imgCarState", "imgBGrunningSpeed"})
    EXPECT_FALSE(Visible(Named(w))) << w;
  // A route: the cancel button, unless the location state's flag bit 0 is 1.
  g_world.routeHeld = 1;
  g_world.matchFlag = 1;
  tmq_ui_Redraw(m_, 1, 0);
  EXPECT_FALSE(Visible(Named("btnCancelNavi2")));
  // 2 is non-zero but has bit 0 clear, so the button appears; a plain non-zero test would keep it
  // hidden.
  g_world.matchFlag = 2;
  tmq_ui_Redraw(m_, 1, 0);
  EXPECT_TRUE(Visible(Named("btnCancelNavi2")));
  // Dead reckoning running: wheel, car state and speed.
  StartDeadReckoning();
  // Heading 455 is 95 after a full turn, hence picture 60750, and the negative speed must be shown
  // as 36km/h. Motion 2 with turn 0 selects 61510.
  tmq_plugin_SetDrDisplay(Status(2, 2, 0, 0, 455, 0, 0, 1, 1, -36000));
  // The additions are checked with this button out of sight, so it is hidden before the redraw.
  tmq_ui_Ops(Named("btnTheParkingLot"))->SetVisible(Named("btnTheParkingLot"), 0);
  tmq_ui_Redraw(m_, 1, 0);
  EXPECT_TRUE(Visible(Named("imgSteeringWheel")));
  EXPECT_EQ(PictureOf(Named("imgSteeringWheel")), 60750u);
  EXPECT_TRUE(Visible(Named("imgCarState")));
  EXPECT_EQ(PictureOf(Named("imgCarState")), 61510u) << "reversing";
  EXPECT_TRUE(Visible(Named("lblGrunningSpeed")));
  EXPECT_EQ(TextOf(Named("lblGrunningSpeed")), u"36km/h");
  EXPECT_TRUE(Visible(Named("imgBGrunningSpeed")));
  // A dead-reckoning state below 1 stops before the sensor additions.
  tmq_plugin_SetDrDisplay(Status(0, 2, 0, 0, 455, 0, 0, 1, 1, -36000));
  tmq_ui_Redraw(m_, 1, 0);
  // The picture was visible after the previous draw, so this draw has to hide it and not merely
  // skip it.
  EXPECT_FALSE(Visible(Named("imgCarState")));

  // Cancel: route points, avoided roads, the route and its parameters.
  g_world.avoided = 2;
  g_world.calls.clear();
  TapWidget(Named("btnCancelNavi2"));
  // Compared as a whole list, so the order counts and an extra or repeated call fails too.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"clear points 255", "avoid clear -1", "avoid save", "drop route",
                                                      "write route params"}));
}

TEST_F(DrPages, TheStartPageKeepsTheNoPromptChoiceAndSavesAtOnce) {
  // Both bytes are set before the page is opened: the plug-in binds its handlers and ticks the box
  // while the page is being created.
  cfg_[hmi_cfg::kWarningSwitch] = 1;
  Flags()[kFlagNoPrompt] = 1;
  ASSERT_NE(OpenOwn("W.lay"), nullptr);
  EXPECT_EQ(g_world.calls.back(), "init W");
  TmqUiHandle box = Named("cbNoPrompt");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(reinterpret_cast<TmqToggleButtonOps*>(box)->GetChecked(box), 0) << "checked from the flag block";
  // Unticking: the flag byte follows and the custom part is saved at once,
  // with the parameter saves open around it.
  ASSERT_EQ(tmq_plugin_SetDrFlag(0), 1);
  TapWidget(box);
  EXPECT_EQ(Flags()[kFlagNoPrompt], 0);
  ASSERT_EQ(g_world.saves, (std::vector<uint32_t>{kHmiSaveCustom}));
  EXPECT_EQ(g_world.flagDuringSave.back(), 1);
  EXPECT_EQ(tmq_plugin_GetDrFlag(), 0) << "put back as it was";
  // Accepting: the settings ask for the page again, saved, then W's own click.
  tmq_plugin_SetDrFlag(1);
  g_world.calls.clear();
  TapWidget(Named("btnAccept"));
  EXPECT_EQ(set_[hmi_set::kWarningShown], 1);
  EXPECT_EQ(g_world.saves.back(), kHmiSaveSettings);
  // The plug-in's handler runs in front of W's page-table command and passes the click on; 101 is
  // the button's user value.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"click 101"}));
  EXPECT_EQ(tmq_plugin_GetDrFlag(), 1);
}

TEST_F(DrPages, WithoutTheConfirmSwitchOrOnOtherPagesTheHandlersStay) {
  // The configuration record is all zero here, so the confirm switch is off although the page is
  // W.
  ASSERT_NE(OpenOwn("W.lay"), nullptr);
  TapWidget(Named("btnAccept"));
  EXPECT_TRUE(g_world.saves.empty()) << "the plug-in bound nothing";
  ASSERT_NE(OpenOwn("M15.lay"), nullptr);
  TmqPageDescriptor d{};
  tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
  // Function addresses are compared, so even a wrapper that forwards to the original handlers
  // would fail.
  EXPECT_EQ(d.OnInit, &OwnInit);
  EXPECT_EQ(d.OnBeforeDraw, &OwnDraw);
}

}  // namespace
