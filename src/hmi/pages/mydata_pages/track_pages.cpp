// The track record pages: M2 starts and stops the recording and lists the
// stored tracks; M21 shows one track on a small map fitted to it and renames,
// deletes or opens it in the browse page. The tracks belong to the history
// track store; the pages name the recording and edit the list.
#include <climits>
#include <cstdio>
#include <cstring>

#include "hmi/pages/mydata_pages/mydata_kit.h"
#include "hmi/settings/settings_fields.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace my_page;

namespace {

constexpr int32_t kIconStop = 16, kIconQuestion = 48;
constexpr int32_t kTextTooShort = 35, kTextNameUsed = 36, kTextDeleteTrack = 31;
constexpr uint32_t kImageRecording = 54790, kImageIdle = 54780, kRowButton = 55060;
// Added to the row index in the details button's user value and taken off again in row_details:
// row 0 carries 14, row 3 carries 17.
constexpr int32_t kRowButtonBase = 14;
// The current track is kept in one byte, so 255 is reserved for "none" and cannot stand for a list
// index.
constexpr uint8_t kNoTrack = 255;
// Passed in place of a list index to reach the track being recorded.
constexpr int32_t kRecordingIndex = -1;
constexpr int32_t kOneDegree = 3600000;

uint8_t recording() {
  const uint8_t* set = Settings();
  return set != nullptr ? set[hmi_settings::kTrackRecording] : 0;
}
void set_recording(uint8_t on) {
  if (uint8_t* set = Settings()) set[hmi_settings::kTrackRecording] = on;
}

// Brings the buttons in line with the recording setting and the number of stored tracks; to be
// called after either changes.
void record_button() {
  ButtonImages("btnRecTrack", recording() != 0 ? kImageRecording : kImageIdle);
  EnableNamed("btnDelete", tracks::Count() >= 1);
}
void hint() { ShowNamed("lblTextHint", My().trackCount == 0); }

// A track that cannot be read counts as having no points, so one test in the callers covers both
// cases.
int32_t points_of(int32_t index) {
  TmqHisTrackInfo info{};
  return tracks::Info(index, &info) == 0 ? tmq_ud_track_InfoCount(info) : 0;
}
void set_shown(int32_t index, bool shown) {
  TmqHisTrackInfo info{};
  if (tracks::Info(index, &info) != 0) return;
  // The flag shares its word with the point count, so only its bit may be touched.
  info.flagsAndCount = shown ? info.flagsAndCount | kHisTrackShown : info.flagsAndCount & ~uint32_t{kHisTrackShown};
  tracks::SetInfo(index, &info);
}

// ---- M2 ----
int32_t m2_count() { return My().trackCount > 0 ? My().trackCount : 0; }

// The button handler of the "too short" message: ends the recording under the name its record
// already carries. The setting goes off first, then the recording flag is cleared in the record
// and the track is finished.
int32_t abandon(TmqUiHandle) {
  set_recording(0);
  TmqHisTrackInfo info{};
  tracks::Info(kRecordingIndex, &info);
  info.flagsAndCount &= ~uint32_t{kHisTrackRecording};
  tracks::SetInfo(kRecordingIndex, &info);
  tracks::Finish(info.name);
  Call(Svc().addPending, 1u);
  Back();
  return 0;
}

void start_or_stop() {
  if (recording() == 0) {
    set_recording(1);
    tracks::Start();
  } else {
    TmqHisTrackInfo info{};
    tracks::Info(kRecordingIndex, &info);
    // A track needs at least two points. Leaving here keeps the recording on while the message is
    // open; abandon ends it when the message is answered.
    if (tmq_ud_track_InfoCount(info) < 2) {
      tmq_ui_ShowMessageBox(kIconStop, 0, 0, nullptr, Text(kTextTooShort), 1, abandon, nullptr, nullptr, nullptr);
      return;
    }
    TmqMyDataGps gps{};
    char16_t name[kHisTrackNameUnits];
    if (Ask(Svc().gps, -1, &gps) == 0 && gps.valid == 1) {
      // A fix on 5 March 2024 at 14:07:09 gives 240305_140709, 13 characters and so within the
      // name's 19. Without a valid fix the name is numbered from the list instead: with four
      // stored tracks it ends in 5.
      Format(name, kHisTrackNameUnits, "%02d%02d%02d_%02d%02d%02d", gps.time[0] % 100, gps.time[1], gps.time[3],
             gps.time[4], gps.time[5], gps.time[6]);
    } else {
      Format(name, kHisTrackNameUnits, "未命名%d", tracks::Count() + 1);
    }
    set_recording(0);
    tracks::Finish(name);
    tracks::Save();
    // Counted only after the track is finished, so that the refreshed list has a row for it.
    My().trackCount = static_cast<int16_t>(tracks::Count());
    tmq_ui_RefreshResultList();
    if (My().trackCount == 1) ShowNamed("lblTextHint", false);
  }
  // Reached after a start as well as after a stop, so the changed recording setting is saved both
  // times.
  Call(Svc().saveParams, 1u);
  record_button();
}

int32_t m2_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  const int32_t id = IdOf(w);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 3) {
    start_or_stop();
  } else if (id == 4) {
    My().recordsKind = 2;
    Open("R0");
  }
  return 0;
}

void open_details(int32_t index) {
  // Must be set before M21 opens, since that page finds its track only through currentTrack.
  My().currentTrack = static_cast<uint8_t>(index);
  record_button();
  if (points_of(index) > 0) set_shown(index, true);
  Open("M21");
}

int32_t show_on_map(TmqUiHandle button) {
  // The map button carries the bare row index, unlike the details button, whose value is shifted
  // by 14.
  const int32_t index = IdOf(button);
  if (points_of(index) < 1) return 0;
  tracks::Select(index);
  Call(Svc().setHomePage, "A2");
  Open("A2");
  My().trackDisplay = 1;
  return 0;
}
int32_t row_details(TmqUiHandle button) {
  open_details(IdOf(button) - kRowButtonBase);
  return 0;
}

void m2_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnRecTrack", kHandler},
                                       {4, "btnDelete", kHandler | shared_ui::kDisabled},
                                       {kMyListId, "lstPOITypes", kNoHandler}};
  Bind(page, m2_command, kWidgets);
  tmq_ui_StartResultListMarquee(page);
  // Set before the list is built, because m2_count reads it as the number of rows.
  My().trackCount = static_cast<int16_t>(tracks::Count());
  My().currentTrack = kNoTrack;
  SetupList(kMyListId, m2_count, tmq_hmi_TrackRow, tmq_hmi_M2_Select);
  hint();
  record_button();
  Focus(page, "btnReturn");
}

void m2_activate(TmqUiHandle page) {
  RefreshCaches(page);
  TmqMyDataState& s = My();
  s.trackCount = static_cast<int16_t>(tracks::Count());
  // In scheme 3, with the focus on the delete button, no row is marked as current.
  const bool onDelete = s.scheme == 3 && std::strcmp(NameOf(tmq_ui_PageOps(page)->GetFocusedWidget(page)), "btnDelete") == 0;
  SetCurrent(kMyListId, onDelete || s.currentTrack == kNoTrack ? -1 : s.currentTrack);
  // Undoes the flag set by open_details, so a track viewed in M21 does not stay marked as shown,
  // and stores the result.
  if (s.currentTrack != kNoTrack && points_of(s.currentTrack) > 0) {
    set_shown(s.currentTrack, false);
    tracks::Save();
  }
  hint();
  record_button();
  tmq_ui_RefreshResultList();
}

// ---- M21 ----

void show_name() {
  TmqHisTrackInfo info{};
  tracks::Info(My().currentTrack, &info);
  SetTextNamed("lblKeyBlank", info.name);
}

int32_t delete_track(TmqUiHandle) {
  TmqMyDataState& s = My();
  tracks::Delete(s.currentTrack);
  tracks::Save();
  s.trackCount = static_cast<int16_t>(s.trackCount - 1);
  // Keeps the index inside the shortened list. With five tracks and the last one (4) deleted, the
  // count is 4 and the index becomes 3. With the only track deleted, 0 - 1 is stored in a byte as
  // 255, which is kNoTrack.
  if (s.currentTrack >= s.trackCount) s.currentTrack = static_cast<uint8_t>(s.trackCount - 1);
  // One step back leaves the question, the second leaves M21, whose track no longer exists.
  Back();
  Back();
  return 0;
}

int32_t renamed(int32_t mode, const char16_t* text) {
  if (mode != kMyInputRename) return 0;
  // A track name holds 19 characters; a longer text is cut.
  char16_t name[kHisTrackNameUnits];
  CopyName(name, text, kHisTrackNameUnits - 1);
  // The search uses the cut name, the one that would be stored, so two long texts that agree in
  // their first 19 characters count as the same name.
  const int32_t found = tracks::Find(name);
  if (found < 0) {
    TmqHisTrackInfo info{};
    if (tracks::Info(My().currentTrack, &info) == 0) {
      CopyName(info.name, name, kHisTrackNameUnits - 1);
      tracks::SetInfo(My().currentTrack, &info);
      tracks::Save();
    }
    return 0;
  }
  // Finding the track itself means the name was left as it was: nothing is written and the input
  // is accepted. Only another track's name brings the message and the answer 1.
  if (found != My().currentTrack) {
    tmq_ui_ShowMessageBox(kIconQuestion, 0, 0, nullptr, Text(kTextNameUsed), 1, tmq_ui_GoBack, nullptr, nullptr,
                          nullptr);
    return 1;
  }
  return 0;
}

int32_t m21_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  switch (IdOf(w)) {
    case 1:
      Back();
      break;
    case 2:
      Home();
      break;
    case 3:
      Ask2(kIconQuestion, kTextDeleteTrack, 2, delete_track, tmq_ui_GoBack);
      break;
    case 4: {
      TmqHisTrackInfo info{};
      tracks::Info(My().currentTrack, &info);
      AskText(kMyInputRename, info.name, renamed);
      break;
    }
    case 5:
      if (points_of(My().currentTrack) > 0) {
        My().browseMode = 19;
        Open("B5");
      }
      break;
    default:
      break;
  }
  return 0;
}

void m21_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler}, {2, "btnExit", kHandler},
                                       {3, "btnDelete", kHandler}, {4, "btnEdit", kHandler},
                                       {5, "btnRecTrack", kHandler}, {kMyMapId, "mpvAtlas", kNoHandler}};
  Bind(page, m21_command, kWidgets);
  show_name();
  TmqMyDataServices& s = Svc();
  // Must come before the calls below that change the view; m21_exit restores from this record.
  SaveView(My().m21View);
  // The settings hold the plain view while the track's map is shown.
  Call(s.setViewMode, 0);
  My().embeddedMap = 1;
  TmqHisTrackInfo info{};
  const int32_t n = tracks::Info(My().currentTrack, &info) == 0 ? tmq_ud_track_InfoCount(info) : 0;
  if (n > 0 && info.points != nullptr) {
    int32_t rect[4];
    // The points are passed as a flat run of x, y pairs, so the point type must remain two
    // adjacent 32-bit values.
    tmq_hmi_FitTrack(&info.points[0].x, n, rect);
    // The sum is formed in 64 bits so it cannot overflow: 419000000 and 420000000 give 419500000.
    const int32_t middle[2] = {static_cast<int32_t>((static_cast<int64_t>(rect[0]) + rect[2]) >> 1),
                               static_cast<int32_t>((static_cast<int64_t>(rect[1]) + rect[3]) >> 1)};
    Call(s.setCentre, 2, middle);
    TmqUiRect r{};
    if (TmqUiHandle map = Named("mpvAtlas")) map->GetBounds(map, &r);
    Ask(s.fitScale, 0, static_cast<const int32_t*>(rect), static_cast<int32_t>(r.width), static_cast<int32_t>(r.height));
  }
  Focus(page, "btnReturn");
}

void m21_activate(TmqUiHandle page) {
  // Marks the track again on each activation, as the flag may have been cleared since the page was
  // opened.
  if (points_of(My().currentTrack) > 0) set_shown(My().currentTrack, true);
  RefreshCaches(page);
  show_name();
}

int32_t m21_input(TmqUiHandle, const TmqUiEvent* e) { return InMap(e) ? 1 : 0; }

void m21_exit(TmqUiHandle) {
  const TmqMyDataSavedView& v = My().m21View;
  TmqMyDataServices& s = Svc();
  // The order matters: the 2D scale is set before the view kind changes and the saved scale after
  // it, so the saved scale is the one left standing.
  Call(s.setScaleLevel, v.scale2d);
  Call(s.setViewKind, v.viewKind);
  Call(s.setScaleLevel, v.scale);
  Call(s.setBrowseMode, v.browseMode);
  Call(s.setCentre, 1, v.centre);
  // Puts back the view mode that m21_init replaced with 0.
  Call(s.setViewMode, v.viewKind);
  if (points_of(My().currentTrack) > 0) set_shown(My().currentTrack, false);
  My().embeddedMap = 0;
}

}  // namespace

void tmq_hmi_FitTrack(const int32_t* xy, int32_t points, int32_t rect[4]) {
  // The largest values start from the smallest possible, so that tracks west
  // of the meridian or south of the equator fit as well.
  int64_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (int32_t i = 0; i < points; ++i) {
    const int64_t x = xy[2 * i], y = xy[2 * i + 1];
    minX = x < minX ? x : minX;
    maxX = x > maxX ? x : maxX;
    minY = y < minY ? y : minY;
    maxY = y > maxY ? y : maxY;
  }
  // Without points the start values would give a rectangle turned inside out; an all-zero one is
  // returned instead.
  if (points <= 0) minX = maxX = minY = maxY = 0;
  // An eighth of the extent is added on each side: a track 8000 wide gains 1000 left and right and
  // becomes 10000.
  const int64_t dx = (maxX - minX) >> 3, dy = (maxY - minY) >> 3;
  // Only the width has this limit: a track 8 degrees wide or more gets no side margin, while the
  // height gets its margin at any size.
  if (dx < kOneDegree) {
    minX -= dx;
    maxX += dx;
  }
  if (dy != 0) {
    minY -= dy;
    maxY += dy;
  }
  rect[0] = static_cast<int32_t>(minX);
  rect[1] = static_cast<int32_t>(minY);
  rect[2] = static_cast<int32_t>(maxX);
  rect[3] = static_cast<int32_t>(maxY);
}

int32_t tmq_hmi_TrackRow(int32_t index, TmqUiHandle row) {
  TmqHisTrackInfo info{};
  if (row == nullptr || tracks::Info(index, &info) != 0) return 0;
  ChildText(row, "lblListOn", info.name);
  if (TmqUiHandle go = Child(row, "btnLoge")) {
    go->SetUserValue(go, static_cast<uint32_t>(index));
    tmq_ui_Ops(go)->SetClickHandler(go, show_on_map);
  }
  TmqUiHandle more = Child(row, "btnListOn");
  if (more != nullptr && My().scheme == 3) {
    int32_t w = 0, h = 0;
    if (Ask(Svc().imageSize, -1, kRowButton, &w, &h) == 0) {
      TmqUiRect r{};
      more->GetBounds(more, &r);
      // Only the height follows the picture; place and width stay as the layout gave them.
      r.height = static_cast<int16_t>(h);
      more->SetBounds(more, &r);
    }
    shared_ui::Show(more, true);
    shared_ui::Enable(more, true);
    shared_ui::SetButtonImages(more, kRowButton + 1);
    more->SetUserValue(more, static_cast<uint32_t>(index + kRowButtonBase));
    tmq_ui_Ops(more)->SetClickHandler(more, row_details);
  }
  return 1;
}

int32_t tmq_hmi_M2_Select(TmqUiHandle, TmqUiHandle, int32_t index) {
  open_details(index);
  return 0;
}

void tmq_hmi_JoinTrackPages() {
  JoinPage(kMyEntryM2, NamedPage<"M2.lay">(m2_init, m2_activate, NoInput, NoDraw, PlayAfterDraw, NoStep), m2_command);
  // The last step pairs with m21_init: it restores the saved view and clears the track's shown
  // flag when the page is left.
  JoinPage(kMyEntryM21, NamedPage<"M21.lay">(m21_init, m21_activate, m21_input, NoDraw, PlayAfterDraw, m21_exit),
           m21_command);
}
