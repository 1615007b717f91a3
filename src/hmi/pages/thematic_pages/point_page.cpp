// Page P3: one thematic point with its name, its ZCode in three groups, its
// phone numbers, its address, its picture and its description, paged like
// P2; it shows the point on the map page B5 or plans a route to it.
#include <cstring>
#include <iterator>

#include "hmi/input/input_state.h"
#include "hmi/pages/thematic_pages/thematic_page_kit.h"
#include "hmi/texts/detail_lines.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/pages.h"
#include "ui/text.h"

using namespace thm_page;

namespace {

// Loads one point record, works out how its texts spread over pages, and draws those pages as list
// rows. The layout step fills the shared page state with the point, the line counts and the page
// count; the drawing functions only read that state, so the layout must have run before a row is
// drawn. Page 0 holds the labels and the start of the description, and later pages continue the
// description alone. The commands reuse the loaded point to open the map or to plan a route.
constexpr uint32_t kDetailsList = 5, kPictureId = 6;
constexpr uint32_t kValueFlags = 2, kCaptionFlags = 3, kSecondRowFlags = 0;
constexpr char16_t kPhoneCaption[] = u"电话:", kAddressCaption[] = u"地址:", kZcodeCaption[] = u"Z 码:";
constexpr int32_t kCaptionUnits = 5;  // display width of "电话:"
constexpr int32_t kFieldUnits = 31;
constexpr int32_t kSecondRowIndent = 10;
constexpr int32_t kListMargin = 15;
constexpr int32_t kBrowseFromVehicle = 1, kCentreBrowse = 2;

// Gives the index of the last match within the limit, or -1 when there is none.
int32_t last_of(const char16_t* text, int32_t limit, char16_t c) {
  int32_t at = -1;
  for (int32_t k = 0; k < limit && text[k] != 0; ++k)
    if (text[k] == c) at = k;
  return at;
}
// text[from .. to) into out (room units), cut to kFieldUnits.
void copy_part(const char16_t* text, int32_t from, int32_t to, char16_t* out, int32_t room) {
  // Both the field limit and the room keep one unit back for the terminator, so a buffer of 32
  // units takes at most 31 characters.
  int32_t n = 0;
  for (int32_t k = from; k < to && n < kFieldUnits && n + 1 < room && text[k] != 0; ++k) out[n++] = text[k];
  out[n] = 0;
}

bool has_description() {
  const char16_t* text = tmq_hmi_ThematicText();
  // The buffer starts with the prefix even when the point has no description, so only text longer
  // than the prefix counts.
  return State().lineCount > 0 && text != nullptr &&
         LengthOf(text, kTextUnits) > LengthOf(kDescriptionPrefix, kTextUnits);
}

// The phone rows in the phone label's box; w0 is the caption column.
void draw_phones(TmqUiHandle row, int32_t w0) {
  const TmqThematicPoint& p = State().currentPoint;
  TmqUiHandle box = InRow(row, "lblPhone");
  const TmqUiRect b = BoundsOf(box);
  const int32_t size = FontOf(box);
  const int32_t units = LengthOf(p.phones, static_cast<int32_t>(std::size(p.phones)));
  // The split is at the last ';', so with three numbers "a;b;c" the first row gets "a;b" and the
  // second gets "c".
  const int32_t split = last_of(p.phones, units, u';');
  char16_t part[kFieldUnits + 1] = {};
  const int32_t x = b.x, y = b.y, W = b.width, H = b.height;
  if (State().phoneLines == 1 || split < 0) {
    // One row; a long text without ';' has no second row to go to.
    DrawLine(kPhoneCaption, x, y, x + w0, y + H, size, kCaptionFlags);
    copy_part(p.phones, 0, split >= 0 ? split : units, part, static_cast<int32_t>(std::size(part)));
    DrawLine(part, x + w0, y, x + W, y + H, size, kValueFlags);
    return;
  }
  DrawLine(kPhoneCaption, x, y, x + w0, y + H / 2, size, kCaptionFlags);
  copy_part(p.phones, 0, split, part, static_cast<int32_t>(std::size(part)));
  DrawLine(part, x + w0, y, x + W, y + H / 2, size, kValueFlags);
  copy_part(p.phones, split + 1, units, part, static_cast<int32_t>(std::size(part)));
  DrawLine(part, x + w0, y + H / 2, x + W, y + H, size, kValueFlags);
}

void draw_address(TmqUiHandle row, int32_t w0) {
  const TmqThematicPoint& p = State().currentPoint;
  TmqUiHandle box = InRow(row, "lblAddress");
  const TmqUiRect b = BoundsOf(box);
  const int32_t size = FontOf(box);
  const int32_t x = b.x, y = b.y, W = b.width, H = b.height;
  TmqRect16 measured{0, 0, 0, 0};
  // The right edge is counted as part of the text, hence the + 1. A failed measurement counts as
  // width 0, which leads to the single-row form.
  const int32_t width =
      tmq_ui_MeasureText(p.address, size, &measured) == 0 ? measured.right - measured.left + 1 : 0;
  // Caption and address share one row if they fit together: with a box of 300 and a caption of 60,
  // an address up to 240 wide stays on one row.
  if (width + w0 <= W) {
    DrawLine(kAddressCaption, x, y, x + w0, y + H, size, kCaptionFlags);
    DrawLine(p.address, x + w0, y, x + W, y + H, size, kValueFlags);
    return;
  }
  DrawLine(kAddressCaption, x, y, x + w0, y + H / 2, size, kCaptionFlags);
  const TmqRect16 first{static_cast<int16_t>(x + w0), static_cast<int16_t>(y), static_cast<int16_t>(x + W),
                        static_cast<int16_t>(y + H / 2)};
  char16_t lead[kFieldUnits + 1] = {};
  if (tmq_ui_FitText(1, p.address, size, &first, lead, kFieldUnits) == nullptr) lead[0] = 0;
  DrawLine(lead, x + w0, y, x + W, y + H / 2, size, kValueFlags);
  // The length of what fitted on the first row is where the second row starts in the address. If
  // nothing fitted, it is 0 and the second row starts from the beginning.
  const int32_t taken = LengthOf(lead, kFieldUnits);
  // The second row starts near the left edge of the box, not after the caption column, which gives
  // the remaining text more width.
  const TmqRect16 second{static_cast<int16_t>(x + kSecondRowIndent), static_cast<int16_t>(y + H / 2),
                         static_cast<int16_t>(x + W), static_cast<int16_t>(y + H)};
  char16_t rest[kFieldUnits + 1] = {};
  if (tmq_ui_FitText(3, p.address + taken, size, &second, rest, kFieldUnits) == nullptr) rest[0] = 0;
  DrawLine(rest, x + kSecondRowIndent, y + H / 2, x + W, y + H, size, kSecondRowFlags);
}

// Shown again on page 0 and hidden on later pages, where the description takes over the area from
// the name label down.
constexpr const char* kFirstPageOnly[] = {"imgBoundary", "imgBoundary1", "imgBoundary2", "imgBoundary3", "imgZCode",
                                          "lblMarkName", "lblAddress",   "lblZCode",     "lblZCode1",    "lblZCode2",
                                          "lblZCode3"};

void draw_first_page(TmqUiHandle row) {
  TmqThematicPagesState& st = State();
  const TmqThematicPoint& p = st.currentPoint;
  for (const char* name : kFirstPageOnly) ShowIn(row, name, true);
  SetTextIn(row, "lblMarkName", p.name);
  SetTextIn(row, "lblZCode", kZcodeCaption);
  // The ZCode caption's width sets the value column for phones and address too, so the three
  // captions line up.
  const int32_t w0 = BoundsOf(InRow(row, "lblZCode")).width;
  if (st.phoneLines >= 1) draw_phones(row, w0);
  int32_t t = 0;
  if (st.phoneLines < 1) {
    // The address takes the phone row; what lies below moves up as far.
    TmqUiHandle address = InRow(row, "lblAddress");
    // The shift comes from the present positions: address at 120 and phone at 80 give 40. Once the
    // address has moved to 80, a further draw gets 0, so the widgets do not creep upward with
    // repeated drawing.
    t = BoundsOf(address).y - BoundsOf(InRow(row, "lblPhone")).y;
    MoveBy(address, -t);
  }
  if (p.address[0] != 0) draw_address(row, w0);
  const char* const groups[] = {"lblZCode1", "lblZCode2", "lblZCode3"};
  for (int g = 0; g < 3; ++g) {
    char16_t part[4] = {};
    // Group g takes characters 3g to 3g + 2, so the second group holds characters 3 to 5; the
    // fourth unit of the part stays zero as terminator.
    for (int k = 0; k < 3; ++k) part[k] = p.zcode[g * 3 + k];
    SetTextIn(row, groups[g], part);
  }
  if (st.phoneLines < 1) {
    for (const char* name : {"lblZCode1", "lblZCode2", "lblZCode3", "lblZCode", "imgBoundary2", "imgBoundary3",
                             "imgZCode"})
      MoveBy(InRow(row, name), -t);
    ShowIn(row, "imgBoundary1", false);
  }
  if (!has_description()) return;
  TmqUiHandle detail = InRow(row, "lblDetailText");
  MoveBy(detail, -t);
  const TmqUiRect d = BoundsOf(detail);
  const int32_t size = FontOf(detail);
  // The page may have room for more lines than the description has, so the smaller number is
  // drawn.
  const int32_t most = st.firstPageLines < st.lineCount ? st.firstPageLines : st.lineCount;
  DrawTextLines(0, most, d.x, d.y, d.width, size, st.phoneLabelWidth + 2);
}

}  // namespace

const char* tmq_hmi_P3_GetLayoutName() { return "P3.lay"; }
int32_t tmq_hmi_P3_GetPageCount() { return State().pageCount; }

// Picks the point and computes what the drawing needs. A positive pointOffset names the record
// directly; otherwise the handle of the selected row's result serves as the offset. If no record
// can be read, the point is left blank.
void tmq_hmi_P3_LayoutDetails(TmqUiHandle) {
  TmqThematicPagesState& st = State();
  st.currentPoint = TmqThematicPoint{};
  int32_t offset = st.pointOffset;
  if (offset <= 0) {
    const TmqPoiResult* r = tmq_hmi_GetThematicPoint(st.selectedPointRow);
    offset = r != nullptr ? r->handle : 0;
  }
  int32_t read = 0;
  if (offset > 0) tmq_hmi_ReadThematicRecords(offset, 1, &st.currentPoint, 1, &read);
  if (read != 1) st.currentPoint = TmqThematicPoint{};
  ReadDescription(st.currentPoint.textOffset, st.currentPoint.textBytes);
  // The counts are reset before the widgets are looked up, so leaving early still gives one page
  // with no description lines.
  st.lineCount = st.phoneLines = 0;
  st.addressLines = st.firstPageLines = st.pageLines = 0;
  st.pageCount = 1;
  TmqUiHandle detail = Named("lblDetailText"), name = Named("lblMarkName"), list = Named("lstDetails");
  if (detail == nullptr || name == nullptr || list == nullptr) return;
  const TmqUiRect d = BoundsOf(detail), l = BoundsOf(list), phone = BoundsOf(Named("lblPhone"));
  const int32_t size = FontOf(detail);
  // Half the font size is taken per display column: at size 20 this is 5 * 10 + 2 = 52.
  st.phoneLabelWidth = static_cast<int16_t>(kCaptionUnits * (size / 2) + 2);
  st.addressLines =
      static_cast<int16_t>(tmq_hmi_CountTextLines(d.width - st.phoneLabelWidth, size, st.currentPoint.address, u'\n'));
  st.phoneLines = tmq_hmi_CountTextLines(d.width - st.phoneLabelWidth, size, st.currentPoint.phones, u';');
  // The count includes the prefix, so it has to follow ReadDescription, which puts prefix and text
  // into the buffer.
  st.lineCount = tmq_hmi_CountTextLines(d.width, size, tmq_hmi_ThematicText(), u'\n');
  // Without phone lines the first page draws its description higher up, so the phone label's
  // height is added to the room for it.
  st.firstPageLines = tmq_hmi_LinesPerArea(st.phoneLines > 0 ? d.height : phone.height + d.height, size);
  st.pageLines = tmq_hmi_LinesPerArea(l.height - kListMargin, size);
  st.pageCount = tmq_hmi_ThematicPageCount(st.lineCount, st.firstPageLines, st.pageLines);
}

int32_t tmq_hmi_P3_DrawTextPage(TmqUiHandle rowWidget, int32_t page) {
  if (page <= 0) {
    draw_first_page(rowWidget);
    return 1;
  }
  for (const char* name : kFirstPageOnly) ShowIn(rowWidget, name, false);
  if (!has_description()) return 1;
  const TmqThematicPagesState& st = State();
  TmqUiHandle detail = InRow(rowWidget, "lblDetailText");
  const TmqUiRect d = BoundsOf(detail), top = BoundsOf(InRow(rowWidget, "lblMarkName"));
  const int32_t first = (st.firstPageLines > 0 ? st.firstPageLines : 0) + (page - 1) * st.pageLines;
  // The name label is hidden here, so the text starts at its top edge.
  DrawTextLines(first, st.pageLines, d.x, top.y, d.width, FontOf(detail), 0);
  return 1;
}

int32_t tmq_hmi_P3_DrawImage(TmqUiHandle widget) {
  const TmqThematicPoint& p = State().currentPoint;
  DrawPictureOrPlaceholder(widget, p.pictureOffset, p.pictureBytes);
  return 1;
}

// Builds a result from the loaded point, with the position converted from its ZCode. Returns 0
// when there is no output, no conversion service or no valid conversion, so callers must check it
// before using the coordinates.
int32_t tmq_hmi_P3_CurrentPointResult(TmqPoiResult* out) {
  if (out == nullptr) return 0;
  const TmqThematicPoint& p = State().currentPoint;
  *out = TmqPoiResult{};
  char zcode[10] = {};
  // Characters outside ASCII become '?', and the tenth byte stays zero to end the string.
  for (int k = 0; k < 9 && p.zcode[k] != 0; ++k) zcode[k] = p.zcode[k] < 128 ? static_cast<char>(p.zcode[k]) : '?';
  if (Services().zcodeToPlace == nullptr || !Services().zcodeToPlace(zcode, &out->x, &out->y)) return 0;
  out->district = p.district;
  for (int k = 0; k < 31 && p.name[k] != 0; ++k) out->name[k] = p.name[k];
  // The id sits above the low four bits, which stay zero: id 5 gives 80.
  out->kind = static_cast<uint32_t>(p.id) << 4;
  return 1;
}

int32_t tmq_hmi_MessageBoxBack(TmqUiHandle) {
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_Back(m);
  return 0;
}

void tmq_hmi_P3_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnViewMap", kHandler},
                                       {4, "btnStartNavi", kHandler},
                                       {kDetailsList, "lstDetails", kNoHandler}};
  Bind(page, tmq_hmi_P3_OnCommand, kWidgets);
  // The setup runs the layout itself before it fills the list, so the page count is ready for the
  // list's count callback.
  SetUpDetails(page, kPictureId, tmq_hmi_P3_DrawImage, tmq_hmi_P3_LayoutDetails, kDetailsList, tmq_hmi_P3_GetPageCount,
               FillDetailsRow<tmq_hmi_P3_DrawTextPage>);
}

// The loaded point and its page counts are kept; a layout is not run again here.
void tmq_hmi_P3_OnActivate(TmqUiHandle page) { RefreshCaches(page); }

int32_t tmq_hmi_P3_OnCommand(TmqUiHandle widget) {
  if (BackOrHome(IdOf(widget))) return 0;
  switch (IdOf(widget)) {
    case 3:
      tmq_hmi_Input().searchKind = kThematicKindPointOnB5;
      Open("B5");
      break;
    case 4: {
      // The route goes to the ZCode's position, not to the one stored with the result.
      TmqPoiResult point{};
      if (tmq_hmi_P3_CurrentPointResult(&point) == 0) break;
      // This array lives only until the case ends, so the services must not keep a pointer to it.
      const int32_t at[2] = {point.x, point.y};
      TmqThematicPagesServices& s = Services();
      if (s.setBrowseMode != nullptr) s.setBrowseMode(kBrowseFromVehicle);
      if (s.setCentre != nullptr) s.setCentre(kCentreBrowse, at);
      if (s.planRoute != nullptr) s.planRoute(at, State().currentPoint.name);
      break;
    }
    default:
      break;
  }
  return 0;
}
