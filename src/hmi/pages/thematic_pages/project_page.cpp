// Page P2: one topic with its picture, its name and its description, one
// list row per page of description lines; a button opens the topic's points.
#include <cstring>
#include <iterator>

#include "hmi/pages/thematic_pages/thematic_page_kit.h"
#include "hmi/texts/detail_lines.h"
#include "hmi/thematic/thematic_file.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "util/byte_io.h"

using namespace thm_page;
namespace F = thematic_file;

namespace {

// Shows the topic chosen on P as a list with one row per page of description. The layout step
// reads the description into the shared text buffer and sets the line and page counts, from which
// the list gets its length and the row drawing its line ranges. The topic itself is not kept:
// layout, row drawing and picture drawing each look it up again from the selected row. The text
// buffer and counts are shared with P3, so they must be laid out anew when this page returns.
constexpr uint32_t kPictureId = 4, kDetailsList = 5;
constexpr uint32_t kValueFlags = 2;
constexpr int32_t kPrefixBox = 55;  // the box of "说明:" on the first line
constexpr int32_t kNameFitUnits = 32;

// The defaults stand for no topic: the name is empty, and zero offsets and sizes make the
// description read and the picture drawing skip the file.
struct Project {
  char16_t name[F::kProjNameUnits] = {};
  int32_t textOffset = 0, textBytes = 0, pictureOffset = 0, pictureBytes = 0;
};

Project selected_project() {
  Project p;
  const int32_t index = tmq_hmi_GetFilteredProject(State().selectedProjectRow);
  const uint8_t* record = index >= 0 ? tmq_hmi_ThematicProject(index) : nullptr;
  if (record == nullptr) return p;
  const ByteSpan r(record, F::kProjectSize);
  // The loop stops one unit short of the array, so a name that fills its field still ends in the
  // zero from the initialiser.
  for (size_t k = 0; k + 1 < F::kProjNameUnits; ++k) {
    p.name[k] = static_cast<char16_t>(r.u16(F::kProjName + 2 * k));
    if (p.name[k] == 0) break;
  }
  p.textOffset = r.i32(F::kProjText);
  p.textBytes = r.i32(F::kProjTextBytes);
  p.pictureOffset = r.i32(F::kProjPicture);
  p.pictureBytes = r.i32(F::kProjPictureBytes);
  return p;
}

bool large_screen() {
  const TmqThematicPagesServices& s = Services();
  // Matches exactly 1024 by 600; if either size service is not set, the answer is false.
  return s.screenWidth != nullptr && s.screenHeight != nullptr && s.screenWidth() == 1024 && s.screenHeight() == 600;
}

}  // namespace

const char* tmq_hmi_P2_GetLayoutName() { return "P2.lay"; }
int32_t tmq_hmi_P2_GetPageCount() { return State().pageCount; }

void tmq_hmi_P2_LayoutDetails(TmqUiHandle) {
  TmqThematicPagesState& st = State();
  const Project p = selected_project();
  ReadDescription(p.textOffset, p.textBytes);
  st.lineCount = 0;
  st.firstPageLines = st.pageLines = 0;
  // Set before the label check, so a layout without these labels still has one page.
  st.pageCount = 1;
  TmqUiHandle detail = Named("lblDetailText"), subject = Named("lblSubjectName");
  if (detail == nullptr || subject == nullptr) return;
  const TmqUiRect d = BoundsOf(detail), n = BoundsOf(subject);
  const int32_t size = FontOf(detail);
  st.lineCount = tmq_hmi_CountTextLines(d.width, size, tmq_hmi_ThematicText(), u'\n');
  st.firstPageLines = tmq_hmi_LinesPerArea(d.height, size);
  // Later pages use the name's area too.
  st.pageLines = tmq_hmi_LinesPerArea(n.height + d.height, size);
  st.pageCount = tmq_hmi_ThematicPageCount(st.lineCount, st.firstPageLines, st.pageLines);
}

int32_t tmq_hmi_P2_DrawTextPage(TmqUiHandle rowWidget, int32_t page) {
  const TmqThematicPagesState& st = State();
  TmqUiHandle detail = InRow(rowWidget, "lblDetailText"), subject = InRow(rowWidget, "lblSubjectName");
  if (detail == nullptr || subject == nullptr) return 0;
  const TmqUiRect d = BoundsOf(detail), n = BoundsOf(subject);
  const int32_t size = FontOf(detail);
  if (page <= 0) {
    ShowIn(rowWidget, "imgBoundary", true);
    const Project p = selected_project();
    const int32_t nameSize = FontOf(subject);
    const TmqRect16 box{n.x, n.y, static_cast<int16_t>(n.x + n.width), static_cast<int16_t>(n.y + n.height)};
    char16_t fitted[kNameFitUnits + 1] = {};
    // A failed fit draws an empty name, not whatever the buffer was left with.
    if (tmq_ui_FitText(1, p.name, nameSize, &box, fitted, kNameFitUnits) == nullptr) fitted[0] = 0;
    DrawLine(fitted, n.x, n.y, n.x + n.width, n.y + n.height, nameSize, kValueFlags);
    const int32_t most = st.firstPageLines < st.lineCount ? st.firstPageLines : st.lineCount;
    // With a box of 0 the first line is drawn whole, prefix included; otherwise the prefix gets
    // its own 55 wide box and the text follows it.
    DrawTextLines(0, most, d.x, d.y, d.width, size, large_screen() ? 0 : kPrefixBox);
    return 1;
  }
  ShowIn(rowWidget, "imgBoundary", false);
  const int32_t first = st.firstPageLines + (page - 1) * st.pageLines;
  // Starts at the name's top edge, matching the layout, which counted the name's height into the
  // later pages.
  DrawTextLines(first, st.pageLines, d.x, n.y, d.width, size, 0);
  return 1;
}

int32_t tmq_hmi_P2_DrawImage(TmqUiHandle widget) {
  const Project p = selected_project();
  DrawPictureOrPlaceholder(widget, p.pictureOffset, p.pictureBytes);
  return 1;
}

void tmq_hmi_P2_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnSubjectList", kHandler},
                                       {kDetailsList, "lstDetails", kNoHandler}};
  Bind(page, tmq_hmi_P2_OnCommand, kWidgets);
  SetUpDetails(page, kPictureId, tmq_hmi_P2_DrawImage, tmq_hmi_P2_LayoutDetails, kDetailsList, tmq_hmi_P2_GetPageCount,
               FillDetailsRow<tmq_hmi_P2_DrawTextPage>);
  // The hint over the description while no topic is chosen.
  shared_ui::ShowNamed("lblTextHint", tmq_hmi_GetFilteredProject(State().selectedProjectRow) < 0);
}

void tmq_hmi_P2_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  // P3 writes its own description and counts into the same buffer and state, so returning from
  // there needs this page's values restored.
  tmq_hmi_P2_LayoutDetails(page);
}

int32_t tmq_hmi_P2_OnCommand(TmqUiHandle widget) {
  // BackOrHome carries out the return and exit buttons itself; the topic's points open only when
  // it reports that it did nothing.
  if (!BackOrHome(IdOf(widget)) && IdOf(widget) == 3) Open("P1");
  return 0;
}
