// Demo routes and 3-D building views.
#include "hmi/map_view/demo_routes.h"

#include <cstring>

#include "hmi/map_view/map_view_services.h"
#include "hmi/routes/route_commands.h"
#include "rp/module.h"

namespace {

// Each button name here contains "A6", because tmq_hmi_StartDemoRoute tells drives from buildings
// by that text. Row order counts too: the lookup accepts a leading part of a name and returns the
// first match.
constexpr TmqDemoRoute kDemoRoutes[] = {
    {"btnNaviBeijing_A6", {419247694, 144190896}, u"北四环中路", {419347718, 144192454}, u"北辰桥", false},
    {"btnNaviShanghai_A6", {437578127, 112643734}, u"延安路高架", {437552556, 112635396}, u"富民路", false},
    {"btnNaviCongqing_A6", {383732011, 106520248}, u"龙腾大道", {383765369, 106517300}, u"袁茄路", false},
    {"btnNaviGuangZhou_A6", {408263895, 83591399}, u"广园快速路", {408294800, 83598800}, u"袁茄路", false},
    {"btnNaviShenZhen_A6", {410458071, 81382380}, u"深南大道", {410407405, 81383654}, u"月亮湾大道", false},
    {"btn3DNaviBeijing_A6", {419247694, 144190896}, u"西二环", {419194000, 144021500}, u"西直门外大街", true},
    {"btn3DNaviShanghai_A6", {437372600, 112264400}, u"S20外环高速", {437321400, 112254500}, u"G320沪闵路", true},
    {"btn3DNaviCongqing_A6", {408302800, 83496300}, u"黄埔大道西", {408268200, 83487000}, u"广州大道中", true},
    {"btn3DNaviGuangZhou_A6", {411202600, 81441100}, u"东门北路", {411201800, 81420900}, u"文锦中路", true},
};

// The last two numbers are city, then building; the building hook takes them the other way round.
// No name here may contain "A6", or the command would look for it among the drives.
constexpr TmqBuildingView kBuildings[] = {
    {"btn3DBuildBJTAM_B0", {419364588, 143908600}, 0, 3},  {"btn3DBuildBJQLD_B0", {419419880, 143818299}, 0, 4},
    {"btn3DBuildBJYSXZ_B0", {419603100, 143931100}, 0, 5}, {"btn3DBuildBJNC_B0", {419360913, 144211396}, 0, 6},
    {"btn3DBuildSHDFMZ_B0", {437732471, 112701319}, 1, 6}, {"btn3DBuildSHJMDS_B0", {437754921, 112684397}, 1, 4},
    {"btn3DBuildSHMTGC_B0", {437624655, 112667409}, 1, 5}, {"btn3DBuildSHGHGC_B0", {437508997, 112537552}, 1, 6},
    {"btn3DBuildGZZXGC_B0", {408302836, 83547809}, 2, 3},  {"btn3DBuildGZSZTXT_B0", {408297535, 83460955}, 2, 4},
    {"btn3DBuildGZATG_B0", {408606227, 83525393}, 2, 5},   {"btn3DBuildSZDWDS_B0", {411131880, 81390906}, 3, 3},
    {"btn3DBuildSZSGGC_B0", {411048953, 81386526}, 3, 4},  {"btn3DBuildSZSMZX_B0", {410948363, 81395077}, 3, 5},
    {"btn3DBuildSZZSYH_B0", {410815033, 81369841}, 3, 6},
};

TmqDemoServices g_services{};
TmqDemoPageState g_page{};

// Cuts a name that is too long so that the terminating zero still fits. The name must not be null.
TmqPlanPoint Point(const int32_t p[2], const char16_t* name) {
  TmqPlanPoint out{};
  out.x = p[0];
  out.y = p[1];
  size_t i = 0;
  for (; name[i] != 0 && i + 1 < kPlanPointNameChars; ++i) out.name[i] = name[i];
  out.name[i] = 0;
  return out;
}

int Open(const char* page) { return g_services.openPage ? g_services.openPage(page) : -1; }

}  // namespace

TmqDemoServices& tmq_hmi_DemoServices() { return g_services; }
TmqDemoPageState& tmq_hmi_DemoPageState() { return g_page; }

// Compares only as many bytes as the given name has, so "btnNavi" would find the first row. An
// empty name would match every row and is therefore turned away first. The result points into the
// constant table and stays valid.
const TmqDemoRoute* tmq_hmi_FindDemoRoute(const char* button) {
  if (!button || button[0] == 0) return nullptr;
  const size_t n = std::strlen(button);
  for (const TmqDemoRoute& r : kDemoRoutes)
    if (std::strncmp(r.button, button, n) == 0) return &r;
  return nullptr;
}

const TmqBuildingView* tmq_hmi_FindBuildingView(const char* button) {
  if (!button) return nullptr;
  for (const TmqBuildingView& b : kBuildings)
    if (std::strcmp(b.button, button) == 0) return &b;
  return nullptr;
}

// A name containing "A6" plans a route and then opens page A6; any other name is taken as a
// building and opens page B0. The answer is the planner's error or the page opener's result.
int tmq_hmi_StartDemoRoute(const char* buttonName) {
  if (!buttonName) return kHmiDemoUnknown;
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  if (std::strstr(buttonName, "A6")) {
    const TmqDemoRoute* r = tmq_hmi_FindDemoRoute(buttonName);
    if (!r) return kHmiDemoUnknown;
    const TmqPlanPoint start = Point(r->start, r->startName);
    const TmqPlanPoint dest = Point(r->destination, r->destinationName);
    // A failed plan ends the command here, before a page is opened or the view changed.
    if (const int planned = tmq_hmi_PlanBetweenPoints(&start, start.name, &dest, dest.name); planned != 0)
      return planned;
    const int opened = Open("A6");
    // The 3-D view and its scale are set after the page was opened, whatever the opener answered;
    // its result is kept to be returned last.
    if (r->threeD) {
      if (s.setViewKind) s.setViewKind(2);
      if (s.setScaleLevel) s.setScaleLevel(0);
    }
    return opened;
  }
  static constexpr TmqBuildingView kNone = {"", {0, 0}, 0, 0};
  const TmqBuildingView* b = tmq_hmi_FindBuildingView(buttonName);
  // An unknown building name is not refused: the zero row goes to the hook and the map centre, and
  // page B0 still opens.
  if (!b) b = &kNone;
  // The page state is filled before the page is opened, so page B0 finds the angle, the take-over
  // words and the 3-D area in place. The hook receives the area as writable memory inside this
  // state.
  g_page.viewAngle = static_cast<int16_t>(g_services.buildingAngle ? g_services.buildingAngle() : 0);
  g_page.takeOver[0] = 1;
  g_page.takeOver[1] = 3;
  if (g_services.buildingHook) g_services.buildingHook(b->building, b->city, g_page.threeDArea, b->position);
  if (s.setBrowseMode) s.setBrowseMode(1);
  if (s.setCentre) s.setCentre(1, b->position);
  return Open("B0");
}
