// The upgrade-way pages M01 and M012, and the 3-D demonstration menus: M1,
// the junction-view drives of M11, the street drives of M13, and the
// building views of M12 and M121.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hmi/pages/system_pages/page_kit.h"
#include "hmi/pages/system_pages/text_codec.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"

using namespace sys_page;

namespace {

// Drives the upgrade pages and the 3-D demonstration menus by turning button ids into table rows.
// A menu's command handler stores the choice in State() and opens the next page, whose init
// handler reads it back, so the store has to come before Open(). Ids 1 and 2 are Return and Exit
// on these pages and the choices start at 3, which is why id - 3 serves as an index. The drives
// instead carry their widget id in the table, where both the binding and the click look it up.
struct DemoDrive {
  const char* button;
  int32_t id;
  TmqSysPlace start, destination;
};
// Points in map units of 1/3,600,000 degree.
const DemoDrive kJunctionDrives[] = {
    {"btnJVSShenzhen", 3, {410446560, 81382860, u"深南大道"}, {410407405, 81383654, u"月亮湾大道"}},
    {"btnJVSGuangzhou", 4, {408263895, 83591399, u"广园快速路"}, {408309680, 83609670, u"G324燕岭路"}},
    {"btnJVSBeijing", 5, {419247694, 144190896, u"北四环中路"}, {419347718, 144192454, u"北辰桥"}},
    {"btnJVSShanghai", 6, {437578127, 112643734, u"延安路高架"}, {437552556, 112635396, u"富民路"}},
    {"btnJVSChongqing", 7, {383732011, 106520248, u"龙腾大道"}, {383765369, 106517300, u"袁茄路"}},
};
// Ids must stay unique within a table and clear of 1 and 2: bind_drives gives those to Return and
// Exit, and drive_of starts a drive for every row that matches.
const DemoDrive kStreetDrives[] = {
    {"btn3DSBeijing", 3, {419594385, 143946075, u"东三环北路"}, {419548561, 143908269, u"建国门外大街"}},
    {"btn3DSShanghai", 4, {437745900, 112702300, u"东园路"}, {437731600, 112697400, u"丰和路"}},
    {"btn3DSGuangzhou", 5, {408299400, 83557100, u"林和西路"}, {408290200, 83528900, u"新创举大厦"}},
    {"btn3DShenzhen",
     6,
     {411112500, 81384400, u"中国工商银行深圳分行营业部24小时自助"},
     {411149874, 81371405, u"和平路"}},
};

struct Landmark {
  const char16_t* name;
  int32_t x, y;
};
// The index of a city is State().demoCity, so the rows keep the order of M12's city buttons: id 5
// stores 2, the Guangzhou row.
struct LandmarkCity {
  const char16_t* title;
  Landmark marks[4];  // a null name: the city has no fourth landmark
};
const LandmarkCity kLandmarks[] = {
    {u"北京3D实景建筑演示",
     {{u"天安门", 419364588, 143908600},
      {u"祈年殿", 419419880, 143818299},
      {u"央视新址", 419603100, 143931100},
      {u"鸟巢", 419360913, 144211396}}},
    {u"上海3D实景建筑演示",
     {{u"东方明珠", 437732471, 112701319},
      {u"金茂大厦", 437754921, 112684397},
      {u"明天广场", 437624655, 112667409},
      {u"港汇广场", 437508997, 112537552}}},
    {u"广州3D实景建筑演示",
     {{u"中信广场", 408302836, 83547809},
      {u"双子塔西塔", 408297535, 83460955},
      {u"奥体馆", 408606227, 83525393},
      {nullptr, 0, 0}}},
    {u"深圳3D实景建筑演示",
     {{u"地王大厦", 411131880, 81390906},
      {u"赛格广场", 411048953, 81386526},
      {u"市民中心", 410948363, 81395077},
      {u"招行大厦", 410815033, 81369841}}},
};
// M121 uses the same four buttons for every city; button k gets widget id k + 3 and shows
// marks[k].
const char* const kLandmarkButtons[] = {"btn3DB_BJTam", "btn3DB_BJQnd", "btn3DB_BJYsxz", "btn3DB_BJNc"};

constexpr int32_t kIconStop = 16;
constexpr int32_t kHelpResourceSet = 5;

// Puts back the resource set that m01_command replaced for the help layer. With the layer off it
// does nothing, so the exit paths can call it unconditionally before Home().
void leave_help_layer() {
  if (State().helpLayer != 1) return;
  Call(Services().switchResourceSet, static_cast<int32_t>(State().resourceSet));
  State().helpLayer = 0;
}

// ---- M01, M012 ----
int32_t m01_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (id == 1) {
    // Comparing three characters includes the terminator, so only the exact name "H1" matches and
    // "H12" would not. When that page lies below, the help layer and its resource set are switched
    // on before Back() leaves this page.
    if (std::strncmp(NameBelowTop(), "H1", 3) == 0) {
      State().helpLayer = 1;
      Call(Services().switchResourceSet, kHelpResourceSet);
      tmq_hmi_HelpLayerStart();
    }
    Back();
  } else if (id == 2) {
    leave_help_layer();
    Home(3);
  } else if (id >= 3 && id <= 6) {
    // Buttons 3 to 6 become 0 to 3, the index m012_init uses for its picture and title; button 5
    // stores 2, u"电话升级".
    State().upgradeWay = id - 3;
    Open("M012");
  }
  return 0;
}
void m01_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},         {2, "btnExit", kHandler},
                                       {3, "btnNetworkUpgrate", kHandler}, {4, "btnOnlineUpgrate", kHandler},
                                       {5, "btnPhoneUpgrate", kHandler},   {6, "btnMobilePhoneUpgrate", kHandler}};
  Bind(page, m01_command, kWidgets);
  // Seven bytes are copied into zeroed arrays of eight, so both strings end even when the source
  // has no terminator. The joined text needs at most 7 + 1 + 7 characters and a terminator, 16 of
  // the 24.
  char versions[24], first[8] = {}, second[8] = {};
  std::memcpy(first, State().mapVersion, 7);
  std::memcpy(second, State().secondVersion, 7);
  std::snprintf(versions, sizeof versions, "%s-%s", first, second);
  char16_t text[48];
  Widen(versions, text, 48);
  SetTextNamed("lblVersionNumber", text);
  char code[16] = {}, grouped[24] = {};
  // The safety code's line only while the unit has one.
  const bool coded = Ask(Services().safetyCode, 0, code, static_cast<int32_t>(sizeof code)) == 1;
  if (coded) {
    // Splits the code into groups of four before it is widened; text is free for reuse because the
    // version label has already been set from it.
    tmq_ui_GroupCharacters(4, code, grouped, sizeof grouped);
    Widen(grouped, text, 48);
    SetTextNamed("lblSafety", text);
  }
  ShowNamed("lblSafety", coded);
  Focus(page, "btnReturn");
}
int32_t m012_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (IdOf(widget) == 1) Back(8);
  if (IdOf(widget) == 2) {
    leave_help_layer();
    Home(3);
  }
  return 0;
}
void m012_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler}, {2, "btnExit", kHandler}};
  Bind(page, m012_command, kWidgets);
  // Pictures and titles run in the order of M01's upgrade buttons; a new way needs an entry in
  // both tables and a wider range check below.
  static const uint32_t kPictures[] = {51770, 51780, 51790, 51800};
  static const char16_t* const kTitles[] = {u"网点升级", u"在线升级", u"电话升级", u"手机升级"};
  TmqUiHandle image = Named("imgGroupingDetails"), title = Named("lblT_GroupingDetails");
  const int32_t way = State().upgradeWay;
  // An upgradeWay outside 0 to 3 would read past the tables, so in that case the picture and title
  // are left as they are.
  if (image != nullptr && title != nullptr && way >= 0 && way < 4) {
    shared_ui::SetPicture(image, kPictures[way]);
    shared_ui::SetText(title, kTitles[way]);
  }
  Focus(page, "btnReturn");
}

// ---- M1 ----
int32_t m1_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 3) Open("M11", 1);
  if (id == 4) Open("M13", 1);
  if (id == 5) Open("M12", 1);
  return 0;
}
void m1_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnJVShow", kHandler},
                                       {4, "btn3DShow", kHandler},
                                       {5, "btn3DBuildings", kHandler}};
  Bind(page, m1_command, kWidgets);
  // Without 3-D support the street drives and the buildings lose button, image and label together,
  // and the junction views remain on offer.
  if (Ask(Services().has3d, 0) != 0) {
    ShowNamed("imgPicture5", false);
    ShowNamed("imgPicture6", false);
  } else {
    for (const char* name :
         {"btn3DShow", "img3DShow", "lbl3DShow", "btn3DBuildings", "img3DBuildings", "lbl3DBuildings"})
      ShowNamed(name, false);
  }
  Focus(page, "btnReturn");
}

// ---- M11, M13 ----
void drive(const DemoDrive& d, bool keepOnlyHeldRoute) {
  TmqSysPagesServices& sv = Services();
  // The route and the vehicle centre are captured before planning, because a failed plan has to
  // put both back. Each is restored only if its capture succeeded, so x and y are never written
  // back as the zeros they start with.
  const bool kept = Ask(sv.keepRoute, 0, keepOnlyHeldRoute ? 1 : 0) == 1;
  int32_t x = 0, y = 0;
  const bool centred = Ask(sv.vehicleCentre, 0, &x, &y) != 0;
  const int32_t error = Ask(sv.planBetween, 58, &d.start, &d.destination);
  if (error != 0) {
    if (centred) Call(sv.setVehicleCentre, x, y);
    if (kept) Call(sv.restoreRoute);
    // The error number returned by the planner picks the message, and the box's single button goes
    // back. The return that follows keeps A6 from opening without a planned route.
    tmq_ui_ShowMessageBox(kIconStop, 0, 0, nullptr, Ask(sv.loadString, u"", error), 1, tmq_ui_GoBack, nullptr, nullptr,
                          nullptr);
    return;
  }
  Open("A6");
}
template <size_t N>
void drive_of(const DemoDrive (&table)[N], int32_t id, bool keepOnlyHeldRoute) {
  // An id that is in no row starts nothing.
  for (const DemoDrive& d : table)
    if (d.id == id) drive(d, keepOnlyHeldRoute);
}
int32_t m11_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  // ReturnOrExit comes first and reports whether it took the click; only the remaining ids are
  // looked up among the drives. M11 passes false for keepOnlyHeldRoute where M13 passes true.
  if (!ReturnOrExit(IdOf(widget), 2)) drive_of(kJunctionDrives, IdOf(widget), false);
  return 0;
}
int32_t m13_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (!ReturnOrExit(IdOf(widget), 2)) drive_of(kStreetDrives, IdOf(widget), true);
  return 0;
}
template <size_t N>
void bind_drives(TmqUiHandle page, TmqUiClickFn handler, const DemoDrive (&table)[N]) {
  // Works without a BindEntry list because the names and ids come from the drive table; a row
  // added there gets its button bound and its click served with no other change.
  PullRecords();
  tmq_ui_BindWidget(1, page, "btnReturn", handler, 1, 1);
  tmq_ui_BindWidget(2, page, "btnExit", handler, 1, 1);
  for (const DemoDrive& d : table) tmq_ui_BindWidget(static_cast<uint32_t>(d.id), page, d.button, handler, 1, 1);
  Focus(page, "btnReturn");
}
void m11_init(TmqUiHandle page) { bind_drives(page, m11_command, kJunctionDrives); }
void m13_init(TmqUiHandle page) { bind_drives(page, m13_command, kStreetDrives); }

// ---- M12, M121 ----
int32_t m12_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id >= 3 && id <= 6) {
    // Must be set before M121 opens, since its init handler picks title and landmarks by this
    // index.
    State().demoCity = id - 3;
    Open("M121", 1);
  }
  return 0;
}
void m12_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},       {2, "btnExit", kHandler},
                                       {3, "btn3DBBeijing", kHandler},   {4, "btn3DBShanghai", kHandler},
                                       {5, "btn3DBGuangzhou", kHandler}, {6, "btn3DBShenzhen", kHandler}};
  Bind(page, m12_command, kWidgets);
  Focus(page, "btnReturn");
}

// Reduces a district code to its region by clearing the last four digits: 440305 becomes 440000.
// Codes starting with 852 or 853 clear only three, so 852001 becomes 852000; the general rule
// would turn both groups into 850000.
int32_t region_of(int32_t code) {
  const int32_t q = code / 1000;
  return q == 852 || q == 853 ? q * 1000 : code / 10000 * 10000;
}

int32_t m121_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2) || id < 3 || id > 6) return 0;
  TmqSysPagesState& s = State();
  TmqSysPagesServices& sv = Services();
  // The same fallback to city 0 as in m121_init, so a click always refers to the landmarks the
  // page is showing.
  const int32_t city = s.demoCity >= 0 && s.demoCity < 4 ? s.demoCity : 0;
  const Landmark& mark = kLandmarks[city].marks[id - 3];
  // Guangzhou's fourth slot has no name and coordinates of 0, so a click on it must not reach the
  // map.
  if (mark.name == nullptr) return 0;
  // The first two Beijing landmarks get views 0 and 1; every other landmark gets 3.
  s.demoView = city == 0 && id - 3 < 2 ? id - 3 : 3;
  const int32_t region = region_of(Ask(sv.districtOf, 0, mark.x, mark.y, 100));
  if (Ask(sv.regionMissing, 0, region) == 1) {
    // Format takes narrow text, hence the conversion. Seven UTF-16 units need at most 21 bytes of
    // UTF-8 plus the terminator, which fits in 32.
    char16_t province[8] = {}, text[64];
    Call(sv.provinceName, region, province, 8);
    char utf8[32];
    sys_text::ToUtf8(province, utf8, sizeof utf8);
    Format(text, 64, "目的地未安装该区域（%s）地图", utf8);
    tmq_ui_ShowMessageBox(kIconStop, 0, 0, nullptr, text, 1, tmq_ui_GoBack, nullptr, nullptr, nullptr);
    return 0;
  }
  // The flag and the building are handed over before B0 opens. The service receives the widget id,
  // 3 to 6, but the city counted from 0.
  s.demoFlag = 1;
  Call(sv.showBuilding, id, city, mark.x, mark.y);
  Open("B0");
  return 0;
}
void m121_init(TmqUiHandle page) {
  PullRecords();
  tmq_ui_BindWidget(1, page, "btnReturn", m121_command, 1, 1);
  tmq_ui_BindWidget(2, page, "btnExit", m121_command, 1, 1);
  const int32_t city = State().demoCity >= 0 && State().demoCity < 4 ? State().demoCity : 0;
  const LandmarkCity& c = kLandmarks[city];
  auto find = [page](const char* n) { return tmq_ui_PageOps(page)->FindWidgetByName(page, n); };
  shared_ui::SetText(find("lblT_3DBBeijing"), c.title);
  for (int k = 0; k < 4; ++k) {
    // A slot without a landmark is bound with 0 as its last argument and gets an empty caption;
    // only the fourth slot can be empty, so only its image is hidden below.
    tmq_ui_BindWidget(static_cast<uint32_t>(k + 3), page, kLandmarkButtons[k], m121_command, 1,
                      c.marks[k].name != nullptr ? 1 : 0);
    shared_ui::SetText(find(kLandmarkButtons[k]), c.marks[k].name != nullptr ? c.marks[k].name : u"");
  }
  if (c.marks[3].name == nullptr) shared_ui::Show(find("img3DB_BJNc"), false);
  Focus(page, "btnReturn");
}

}  // namespace

// The descriptor is built on the first call and lives for the rest of the program, so callers may
// keep the pointer. M012 is reached through this function, not through a JoinPage entry below.
const TmqPageDescriptor* tmq_hmi_M012_Descriptor() {
  static const TmqPageDescriptor kM012 =
      PageOf(Layout<"M012.lay">, m012_init, Activate, NoInput, NoDraw, NoStep, NoStep, nullptr);
  return &kM012;
}

// Joins each page's handlers to its system entry together with the command handler that its init
// also binds. The 3-D menus take PlayAfterDraw where M01 has NoStep.
void tmq_hmi_JoinUpgradeDemoPages() {
  JoinPage(kSysEntryM01, NamedPage<"M01.lay">(m01_init, Activate, NoInput, NoDraw, NoStep, NoStep), m01_command);
  JoinPage(kSysEntryM1, NamedPage<"M1.lay">(m1_init, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep), m1_command);
  JoinPage(kSysEntryM11, NamedPage<"M11.lay">(m11_init, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep), m11_command);
  JoinPage(kSysEntryM12, NamedPage<"M12.lay">(m12_init, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep), m12_command);
  JoinPage(kSysEntryM121, NamedPage<"M121.lay">(m121_init, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           m121_command);
  JoinPage(kSysEntryM13, NamedPage<"M13.lay">(m13_init, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep), m13_command);
}
