// Page P1: the points of one topic in the thematic district, each row with
// the point's name, address, distance and compass word from the vehicle; a
// row shows the point on the map page B3, its details button opens P3.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "hmi/input/input_state.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/thematic_pages/thematic_page_kit.h"
#include "hmi/thematic/thematic_file.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace thm_page;

namespace {

// Narrows the thematic points to those of the topic chosen on P and shows them as list rows.
// Initialisation looks up the topic and runs the filter; the list then takes its length from the
// point count and its contents from the row filler, so the filter has to come first. A tap on a
// row or on its details button stores the row number in the shared page state before the next page
// opens, because P3 finds its point through it.
constexpr uint32_t kPointList = 3;

int32_t list_select(TmqUiHandle, TmqUiHandle, int32_t index) { return tmq_hmi_P1_OnPointRow(index); }

// The project of the row chosen on P: its id and name.
int32_t selected_project(char16_t* name, size_t units) {
  // The chosen row counts filtered topics, so it is first turned into a project index. A negative
  // index or an absent record gives an empty name and id 0.
  const int32_t index = tmq_hmi_GetFilteredProject(State().selectedProjectRow);
  const uint8_t* project = index >= 0 ? tmq_hmi_ThematicProject(index) : nullptr;
  if (name != nullptr && units > 0) name[0] = 0;
  if (project == nullptr) return 0;
  const ByteSpan record(project, thematic_file::kProjectSize);
  if (name != nullptr)
    for (size_t k = 0; k + 1 < units && k + 1 < thematic_file::kProjNameUnits; ++k) {
      name[k] = static_cast<char16_t>(record.u16(thematic_file::kProjName + 2 * k));
      name[k + 1] = 0;
      if (name[k] == 0) break;
    }
  return record.i32(thematic_file::kProjId);
}

void set_ascii(TmqUiHandle row, const char* widget, const char* text) {
  char16_t wide[32] = {};
  // Stops after 31 characters, so the last zeroed unit stays as terminator. The unsigned cast
  // keeps bytes above 127 from turning into large sign-extended units.
  for (size_t k = 0; k + 1 < std::size(wide) && text[k] != 0; ++k) wide[k] = static_cast<unsigned char>(text[k]);
  SetTextIn(row, widget, wide);
}

}  // namespace

const char* tmq_hmi_P1_GetLayoutName() { return "P1.lay"; }

// Probes rows from 0 until one has no point, so the count follows the current filter without being
// stored, at the cost of a walk over the rows per call.
int32_t tmq_hmi_P1_GetPointCount() {
  int32_t rows = 0;
  while (tmq_hmi_GetThematicPoint(rows) != nullptr) ++rows;
  return rows;
}

namespace {
// The list's hint while the topic has no points.
void show_hint() { shared_ui::ShowNamed("lblTextHint", tmq_hmi_P1_GetPointCount() == 0); }
}  // namespace

// Codes 0 and 1 both give the word for east; a code outside 0 to 8, such as the -1 used for an
// unknown direction, gives an empty text.
const char16_t* tmq_hmi_P1_DirectionText(int32_t code) {
  static const char16_t* const kWords[] = {u"东", u"东", u"南", u"西", u"北", u"东南", u"东北", u"西北", u"西南"};
  return code >= 0 && code < static_cast<int32_t>(std::size(kWords)) ? kWords[code] : u"";
}

void tmq_hmi_P1_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler}, {2, "btnExit", kHandler}, {kPointList, "lstDistricts", kHandler}};
  Bind(page, tmq_hmi_P1_OnCommand, kWidgets);
  char16_t name[thematic_file::kProjNameUnits] = {};
  const int32_t id = selected_project(name, std::size(name));
  int32_t count = 0;
  tmq_hmi_FilterProjectPoints(id, tmq_hmi_GetThematicCode(), &count);
  // Without a chosen topic the layout's title stays.
  if (name[0] != 0) SetTextIn(nullptr, "lblProject", name);
  tmq_ui_SetupListWidget(kPointList, tmq_ui_GetListCurrentItem(kPointList, 1), tmq_hmi_P1_GetPointCount,
                         tmq_hmi_P1_FillPointRow, 0, 0, list_select, nullptr, 1);
  SelectFirstRow(kPointList, tmq_hmi_P1_GetPointCount());
  Focus(page, "btnReturn");
  show_hint();
}

void tmq_hmi_P1_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  // Coming back keeps the list position as far as the row count allows, whereas initialisation
  // goes to the first row.
  ReclampList(kPointList, tmq_hmi_P1_GetPointCount());
  show_hint();
}

int32_t tmq_hmi_P1_OnCommand(TmqUiHandle widget) {
  BackOrHome(IdOf(widget));  // the list (3) and the rest do nothing here
  return 0;
}

int32_t tmq_hmi_P1_FillPointRow(int32_t row, TmqUiHandle rowWidget) {
  TmqThematicPoint point{};
  // The row's result, measured again from the vehicle's present position.
  TmqPoiResult result{};
  const TmqPoiResult* stored = tmq_hmi_GetThematicPoint(row);
  if (stored != nullptr) {
    // A copy is changed and measured below, so the score set there does not reach the stored
    // result.
    result = *stored;
    int32_t read = 0;
    tmq_hmi_ReadThematicRecords(result.handle, 1, &point, 1, &read);
    if (read != 1) point = TmqThematicPoint{};
  }
  SetTextIn(rowWidget, "lblPOI", point.name);
  SetTextIn(rowWidget, "lblAreaRoad", point.address);
  result.score = -1;
  char text[32] = {};
  if (stored != nullptr && Services().distanceTo != nullptr) {
    // Kilometres are cut, not rounded, to one decimal: 850 gives "850m", and 2370 gives 2, then
    // 370 / 100 = 3, so "2.3km".
    const int32_t metres = Services().distanceTo(&result);
    if (metres < 1000)
      std::snprintf(text, sizeof text, "%d%s", metres, "m");
    else
      std::snprintf(text, sizeof text, "%d.%d%s", metres / 1000, metres % 1000 / 100, "km");
  }
  set_ascii(rowWidget, "lblDistance", text);
  const int32_t direction =
      stored != nullptr && Services().directionTo != nullptr ? Services().directionTo(&result) : -1;
  SetTextIn(rowWidget, "lblTopArrow", tmq_hmi_P1_DirectionText(direction));
  HookDetails(rowWidget, row, tmq_hmi_P1_OnDetailsButton);
  return 0;
}

int32_t tmq_hmi_P1_OnPointRow(int32_t row) {
  tmq_hmi_Input().searchKind = kThematicKindPointOnB3;
  State().selectedPointRow = row;
  tmq_hmi_BrowseHandover().itemIndex = static_cast<int16_t>(row);
  Open("B3");
  return 0;
}

int32_t tmq_hmi_P1_OnDetailsButton(TmqUiHandle button) {
  if (button == nullptr) return 0;
  // A positive offset would take precedence in P3's layout; zero makes it use the row stored next.
  State().pointOffset = 0;
  State().selectedPointRow = IdOf(button);
  Open("P3");
  return 0;
}
