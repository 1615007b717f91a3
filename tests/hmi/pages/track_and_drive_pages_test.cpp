// The track display page A2 and the simulated and demonstration drive pages
// A5 and A6 on their layouts: what they start and stop, their buttons, the
// pause and speed states and the views they save and give back.
#include <gtest/gtest.h>

#include "hmi/config_fields.h"
#include "hmi/pages/map_pages/sim_drive_pages.h"
#include "hmi/pages/map_pages/track_page.h"
#include "hmi/settings/settings_fields.h"
#include "map_pages_fixture.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/widget_cache.h"
#include "ui/ui_events.h"

namespace mappages {
namespace {

// ---- A2 ----
class TrackPage : public MapPages {
 protected:
  // The display is begun before the entry is opened, so the page comes up with a track already on
  // show. The "track end" counts below are measured against this one begin.
  void OpenTrack() {
    tmq_hmi_A2_BeginTrackDisplay();
    OpenEntry(TMQ_A2_PAGE_ENTRY);
  }
};

TEST_F(TrackPage, OnlyTheStopAndNearbyButtonsReactAndTheStopHasTheFocus) {
  OpenTrack();
  EXPECT_EQ(TopName(), "A2.lay");
  for (const char* name : {"btnMenus", "btnOffenUsed"}) {
    EXPECT_TRUE(Shown(name)) << name;
    // Shown but disabled: the button stays visible on the layout and takes no press.
    EXPECT_FALSE(Enabled(Named(name))) << name;
  }
  EXPECT_TRUE(Enabled(Named("btnStop")));
  EXPECT_EQ(Focused(), Named("btnStop"));
  EXPECT_EQ(g_fake.modeBits, 0u) << "the map-mode bits are cleared while the track is shown";
  EXPECT_FALSE(LayerShown("StatusOperation"));
}

TEST_F(TrackPage, HomeLandsOnTheTrackUntilStopEndsTheDisplay) {
  OpenTrack();
  // A bare page on top gives Home something to leave. Covering the track page must not end the
  // display, hence the count of 0 below.
  OpenBare("N");
  tmq_ui_Home(m_);
  EXPECT_EQ(TopName(), "A2.lay") << "Home returns to the track while it is shown";
  EXPECT_EQ(Count("track end"), 0);

  // Stop ends the display and also closes the page. If the exit path ended it a second time, the
  // count would be 2.
  Click("btnStop");
  EXPECT_EQ(TopName(), "A1.lay");
  EXPECT_EQ(Count("track end"), 1) << "ended once, by Stop, not again on exit";
  OpenBare("N");
  tmq_ui_Home(m_);
  EXPECT_EQ(TopName(), "A1.lay");
}

TEST_F(TrackPage, LeavingAnotherWayEndsTheDisplayAndGivesTheMapItsModeBack) {
  // The mode is set before the page opens. While the track is shown the bits are 0, so the 2 found
  // after Back can only have been put back on leaving.
  config_[hmi_conf::kPassedRouteMode] = 2;
  OpenTrack();
  tmq_ui_Back(m_);
  EXPECT_EQ(Count("track end"), 1);
  EXPECT_EQ(g_fake.modeBits, 2u);
  ASSERT_FALSE(g_fake.stateFlags.empty());
  // Just the last flag written is compared, so flags set while the page was opening do not matter.
  EXPECT_EQ(g_fake.stateFlags.back(), (std::pair<uint32_t, int32_t>{0x40u, 1}));
  EXPECT_EQ(tmq_hmi_TrackPage().showing, 0);
}

TEST_F(TrackPage, TheMapTakesNoTouchNoTapAndNoDrag) {
  OpenTrack();
  ASSERT_NE(g_hooks.pointer, nullptr);
  for (uint16_t state : {TMQ_UI_TOUCH_PRESS, TMQ_UI_TOUCH_RELEASE}) {
    // A result of 1 means the page takes the event and the map does not get it.
    const TmqUiEvent e = uitest::Touch(state, 400, 240);
    EXPECT_EQ(g_hooks.pointer(&e), 1);
  }
  const TmqPoint16 point{400, 240};
  EXPECT_EQ(g_hooks.tap(&point), 1) << "no re-centring";
  // Any value but 0 refuses the drag. The drive page A5 returns 0 from the same hook and lets it
  // go on.
  EXPECT_NE(g_hooks.start(16), 0) << "a drag never starts";
  EXPECT_EQ(g_hooks.gesture, nullptr);
}

TEST_F(TrackPage, NearbyAsksForTheRangeOnlyWhenTheSettingsSaySo) {
  OpenTrack();
  Click("btnNearByPOI");
  // The same button is clicked twice with nothing but this setting changed in between, so the N1
  // page opened last is the setting's doing.
  settings_[hmi_settings::kAskSearchRange] = 1;
  Click("btnNearByPOI");
  EXPECT_EQ(g_fake.calls.back(), "open N1");
  EXPECT_EQ(Count("open N"), 1);
}

// ---- A5 ----
class DemoDriveHooks : public MapPages {};
class SimDrive : public MapPages {
 protected:
  void OpenDrive() { OpenEntry(TMQ_A5_PAGE_ENTRY); }
};

TEST_F(SimDrive, OpeningRestartsTheDriveAndBindsTheDriveButtons) {
  OpenDrive();
  // The first call recorded is a stop, so a drive still running is ended before the single start
  // that follows.
  EXPECT_EQ(g_fake.calls[0], "sim stop");
  EXPECT_EQ(Count("sim start"), 1);
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, static_cast<uint32_t>(TMQ_A5_PAGE_ID));
  EXPECT_EQ(tmq_ui_Item(Named("btnHideJv5"))->userValue, 11u);
  EXPECT_FALSE(Enabled(Named("btnPlayPrompt1")));
  EXPECT_FALSE(Enabled(Named("btnZCode")));
  EXPECT_FALSE(Shown("lblCurRoad10"));
  EXPECT_FALSE(Shown("btnTheParkingLot"));
  EXPECT_EQ(Focused(), Named("btnDecSpeed"));
}

TEST_F(SimDrive, AtTheFastestSpeedTheIncreaseIsDisabledAndTheFocusMovesToTheDecrease) {
  config_[shared_cfg::kKeyFocus] = 1;
  OpenDrive();
  // The focus is put on the increase button on purpose: disabling the focused button is what
  // forces the focus to move.
  tmq_ui_FocusWidget(Top(), kA5IncSpeed, "btnIncSpeed");
  Click("btnIncSpeed");
  EXPECT_FALSE(Enabled(Named("btnIncSpeed")));
  EXPECT_TRUE(Enabled(Named("btnDecSpeed")));
  EXPECT_EQ(PictureOf(Named("imgSpeedIndicator")), kSimFastestImage);
  // The focus is read after a draw pass. Nothing is claimed about where it is between the click
  // and the draw.
  Draw();
  EXPECT_EQ(Focused(), Named("btnDecSpeed"));

  // One step down from the fastest speed is already the slowest here, so the two buttons swap
  // their enabled states with a single click.
  Click("btnDecSpeed");
  EXPECT_EQ(PictureOf(Named("imgSpeedIndicator")), kSimSlowestImage);
  EXPECT_FALSE(Enabled(Named("btnDecSpeed")));
  EXPECT_TRUE(Enabled(Named("btnIncSpeed")));
}

TEST_F(SimDrive, PauseStandsTheDriveAndKeepsTheJunctionButtonForTheResume) {
  OpenDrive();
  // The junction button is shown by hand so that the pause has something to hide and the resume
  // something to bring back.
  shared_ui::ShowNamed("btnShowJv", true);
  Click("btnPause");
  EXPECT_EQ(g_fake.paused, 1);
  EXPECT_EQ(PictureOf(Named("btnPause")), kSimResumeImage);
  EXPECT_FALSE(Enabled(Named("btnDecSpeed")));
  EXPECT_FALSE(Enabled(Named("btnIncSpeed")));
  EXPECT_FALSE(Shown("btnShowJv"));
  EXPECT_FALSE(LayerShown("NavigationStatusBar"));
  Click("btnPause");
  EXPECT_EQ(g_fake.paused, 0);
  EXPECT_EQ(PictureOf(Named("btnPause")), kSimPauseImage);
  EXPECT_TRUE(Shown("btnShowJv"));
  EXPECT_TRUE(LayerShown("NavigationStatusBar"));
}

// The page has to know whose pause it is. The click on the list pauses the drive and opens R2, and
// the next activation resumes it. The second pause is set straight in the fake, so the page did
// not make it and activation must leave it at 1.
TEST_F(SimDrive, TheRouteDetailListResumesOnlyADriveThisPagePaused) {
  OpenDrive();
  Click("btnBGTurnIndicator1");
  EXPECT_EQ(g_fake.paused, 1);
  EXPECT_EQ(Count("open R2"), 1);
  tmq_hmi_A5_OnActivate(Top());
  EXPECT_EQ(g_fake.paused, 0);

  // Paused by the user, the drive stays paused when the page is on top again.
  g_fake.paused = 1;
  tmq_hmi_A5_OnActivate(Top());
  EXPECT_EQ(g_fake.paused, 1);
}

TEST_F(SimDrive, ADriveThatEndedBehindAnotherPageSendsThePageHome) {
  OpenDrive();
  OpenBare("N");
  // The drive ends while N covers the page. Back brings A5 on top again, which finds no drive
  // running and goes on to A1.
  g_fake.inSimulation = 0;
  tmq_ui_Back(m_);
  EXPECT_EQ(TopName(), "A1.lay");
}

TEST_F(SimDrive, StopEndsTheDriveOnceAndGoesHome) {
  OpenDrive();
  // Opening the page records a "sim stop" of its own, so the log is emptied first. Otherwise the
  // count below would be 2.
  g_fake.calls.clear();
  Click("btnStop");
  EXPECT_EQ(TopName(), "A1.lay");
  EXPECT_EQ(Count("sim stop"), 1);
}

TEST_F(SimDrive, ADragHidesTheControlsUntilItEnds) {
  OpenDrive();
  ASSERT_NE(g_hooks.start, nullptr);
  EXPECT_EQ(g_hooks.start(16), 0) << "the drag goes on";
  for (const char* name : {"btnPlayPrompt", "btnPlayPrompt1", "btnOffenUsed"}) EXPECT_FALSE(Shown(name)) << name;
  EXPECT_FALSE(LayerShown("TheAngletoolbar"));
  const TmqUiEvent press = uitest::Touch(TMQ_UI_TOUCH_PRESS, 400, 240);
  // With the toolbars not collapsed the page leaves the press to the map.
  EXPECT_EQ(g_hooks.pointer(&press), 0);
  g_hooks.end(0, 0, 0, 0);
  EXPECT_TRUE(Shown("btnPlayPrompt"));
  // The end of the drag does not simply show the names hidden above: btnPlayPrompt returns while
  // btnPlayPrompt1 stays hidden.
  EXPECT_FALSE(Shown("btnPlayPrompt1"));
  EXPECT_TRUE(LayerShown("TheAngletoolbar"));
  EXPECT_TRUE(LayerShown("RightToolbar"));
  const TmqPoint16 point{400, 240};
  EXPECT_EQ(g_hooks.tap(&point), 0);
  EXPECT_EQ(Count("flush mouse"), 1);

  // With the controls hidden by the idle timer a press on the map is taken.
  tmq_ui_MapScreenState()->toolbarsCollapsed = 1;
  // The same press gave 0 before, and the collapsed flag is the one thing changed since.
  EXPECT_EQ(g_hooks.pointer(&press), 1);
  // The flag belongs to the shared map screen state, not to this test, so it is put back.
  tmq_ui_MapScreenState()->toolbarsCollapsed = 0;
}

TEST_F(DemoDriveHooks, TheDemonstrationDriveHidesItsOwnButtonsWhileDragging) {
  OpenEntry(TMQ_A6_PAGE_ENTRY);
  ASSERT_NE(g_hooks.start, nullptr);
  g_hooks.start(16);
  for (const char* name : {"btnPause", "btnStop", "btnOffenUsed"}) EXPECT_FALSE(Shown(name)) << name;
  EXPECT_FALSE(LayerShown("RightToolbar"));
  g_hooks.end(0, 0, 0, 0);
  for (const char* name : {"btnPause", "btnStop", "btnOffenUsed"}) EXPECT_TRUE(Shown(name)) << name;
}

TEST_F(SimDrive, TheStatusPanelHidesTheJunctionViewWhileItIsOpen) {
  OpenDrive();
  g_fake.junctionView = 1;
  shared_ui::ShowLayerNamed("StatusOperation", true);
  // The page notices the panel while drawing, so a Draw must follow each change of the layer
  // before the junction view is checked.
  Draw();
  EXPECT_EQ(g_fake.junctionView, 0);
  shared_ui::ShowLayerNamed("StatusOperation", false);
  Draw();
  EXPECT_EQ(g_fake.junctionView, 1) << "switched on again when the panel closed";
  // A further draw with the panel closed must leave the view alone, not switch it again.
  Draw();
  EXPECT_EQ(g_fake.junctionView, 1);
}

// ---- A6 ----
class DemoDrive : public MapPages {};

TEST_F(DemoDrive, FromTheThreeDStreetMenuItDrivesInThreeDAtLevelThreeAndGivesTheViewBack) {
  g_fake.viewKind = 1;
  // The levels are kept per view kind. Kind 2 goes from 1 to 3 for the drive and back to 1, while
  // kind 0 stays at 6.
  g_fake.level = {{0, 6}, {1, 6}, {2, 1}};
  // M13 must be beneath the drive page when that opens. From other pages the view is not touched,
  // as the next test shows.
  OpenBare("M13");
  OpenEntry(TMQ_A6_PAGE_ENTRY);
  EXPECT_EQ(g_fake.viewKind, 2);
  EXPECT_EQ(g_fake.level[2], 3);
  EXPECT_EQ(settings_[shared_set::kViewMode], 2);
  EXPECT_EQ(g_fake.routeMode, 1) << "the demonstration plans in route mode 1";
  Click("btnStop");
  EXPECT_EQ(TopName(), "M13.lay");
  EXPECT_EQ(g_fake.viewKind, 1);
  EXPECT_EQ(g_fake.level[2], 1);
  EXPECT_EQ(g_fake.level[0], 6);
  EXPECT_EQ(settings_[shared_set::kViewMode], 1);
  EXPECT_EQ(g_fake.routeMode, 2);
}

TEST_F(DemoDrive, FromAnyOtherPageTheViewIsLeftAlone) {
  g_fake.viewKind = 1;
  OpenEntry(TMQ_A6_PAGE_ENTRY);
  EXPECT_EQ(Count("sim start"), 1);
  tmq_ui_Back(m_);
  EXPECT_EQ(Count("view 2"), 0);
  EXPECT_EQ(g_fake.viewKind, 1);
  // The log is not cleared here, so this one stop covers opening and leaving by Back together.
  EXPECT_EQ(Count("sim stop"), 1);
}

TEST_F(DemoDrive, StopOverAHelpPageGivesTheHelpResourceSetBack) {
  // The help page lies beneath the drive, so Stop must restore its resource set as well as return
  // to it.
  OpenBare("H1");
  OpenEntry(TMQ_A6_PAGE_ENTRY);
  Click("btnStop");
  EXPECT_EQ(Count("resource set 5"), 1);
  EXPECT_EQ(TopName(), "H1.lay");
}

TEST_F(DemoDrive, PauseShowsTheResumePictureAndTheBrowsePanel) {
  OpenEntry(TMQ_A6_PAGE_ENTRY);
  Click("btnPause");
  EXPECT_EQ(PictureOf(Named("btnPause")), kSimResumeImage);
  EXPECT_EQ(g_fake.paused, 1);
  // This pause came from the page's own button, and activation still lifts it. On A5 a pause the
  // page did not make for its list is kept.
  tmq_hmi_A6_OnActivate(Top());
  EXPECT_EQ(g_fake.paused, 0) << "the drive goes on when the page is on top again";
}

}  // namespace
}  // namespace mappages
