// Date services, progress cells, settings-menu filter, map-part check, data
// update comparison, the map-file check and the message box bound.
#include <algorithm>
#include <cstring>

#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "shell_fixture.h"
#include "util/byte_io.h"

namespace shelltest {
namespace {

TEST(Dates, CalendarArithmetic) {
  EXPECT_EQ(tmq_hmi_DaysInMonth(2016, 2), 29);
  EXPECT_EQ(tmq_hmi_DaysInMonth(1900, 2), 28);
  EXPECT_EQ(tmq_hmi_DaysInMonth(2000, 2), 29);
  EXPECT_EQ(tmq_hmi_DaysInMonth(2015, 13), 28);
  int y = 2015, m = 12;
  tmq_hmi_AddMonthsToYearMonth(&y, &m, 1);
  EXPECT_EQ(y, 2016);
  EXPECT_EQ(m, 1);
  int d = 31;
  y = 2015, m = 12;
  tmq_hmi_AddDays(&y, &m, &d, 1);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20160101);
  tmq_hmi_AddDays(&y, &m, &d, -1);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20151231);
  int h = 22;
  tmq_hmi_AddHours(&y, &m, &d, &h, 5);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20160101);
  EXPECT_EQ(h, 3);
  struct Case {
    uint16_t in[8];
    uint16_t year, month, day;
  } cases[] = {
      {{2015, 12, 0, 31, 7, 0, 0, 0}, 2016, 1, 1},  {{2015, 2, 0, 28, 3, 0, 0, 0}, 2015, 3, 1},
      {{2016, 2, 0, 28, 3, 0, 0, 0}, 2016, 2, 29},  {{2100, 2, 0, 28, 3, 0, 0, 0}, 2100, 3, 1},
      {{2015, 4, 0, 30, 0, 0, 0, 0}, 2015, 5, 1},   {{2015, 4, 0, 12, 8, 0, 0, 0}, 2015, 4, 12},
  };
  for (Case& c : cases) {
    tmq_hmi_AdjustTimeRecord(c.in);
    EXPECT_EQ(c.in[0] * 10000 + c.in[1] * 100 + c.in[3], c.year * 10000 + c.month * 100 + c.day);
  }
}

TEST(Dates, GpsTimeToSet) {
  const uint16_t now[8] = {2000, 1, 3, 1, 0, 0, 0, 123};
  const uint16_t gps[8] = {2016, 3, 0, 1, 3, 0, 0, 0};
  uint16_t out[8];
  ASSERT_EQ(tmq_hmi_GpsTimeToSet(1, gps, now, out), 0);
  EXPECT_EQ(out[0] * 10000 + out[1] * 100 + out[3], 20160229);
  EXPECT_EQ(out[4], 19);
  EXPECT_EQ(out[7], 123);  // milliseconds stay
  // 12: nothing is set, but the time is advanced by one hour for the hook.
  EXPECT_EQ(tmq_hmi_GpsTimeToSet(12, gps, now, out), 1);
  EXPECT_EQ(out[4], 4);
  EXPECT_EQ(tmq_hmi_GetDefaultValueBuiltIn(2, 3), 64);
  EXPECT_EQ(tmq_hmi_GetDefaultValueBuiltIn(2, 4), 0);
  EXPECT_EQ(tmq_hmi_GetDefaultValueBuiltIn(1, 0), 0);
}

TEST(Progress, CellsOfEachStep) {
  struct Case {
    int step, flags, first, end;
  } cases[] = {
      {5, 0, 0, 5},  {10, 0, 27, 33}, {11, 0, 33, 44}, {12, 0, 33, 44}, {4, 0, 0, 1},
      {0, 1, 0, 1},  {1, 1, 0, 4},    {11, 1, 40, 44}, {12, 1, 40, 44},
  };
  for (const Case& c : cases) {
    int first = -1, end = -1;
    ASSERT_TRUE(tmq_hmi_ProgressCells(c.step, c.flags, &first, &end)) << c.step;
    EXPECT_EQ(first, c.first) << c.step << "/" << c.flags;
    EXPECT_EQ(end, c.end) << c.step << "/" << c.flags;
  }
  int first, end;
  EXPECT_FALSE(tmq_hmi_ProgressCells(3, 0, &first, &end));
}

TEST(MapParts, PoiGroupsArePassedOver) {
  static std::vector<int> read;
  static int broken;
  auto reader = [](int i, char name[64]) {
    read.push_back(i);
    if (i == broken) return 203;
    std::snprintf(name, 64, "%s", i >= 1 && i <= 10 ? (i == 1 ? "POI01" : "POI") : "road");
    return 0;
  };
  read.clear();
  broken = 11;  // behind the group of POI01 to POI10
  EXPECT_EQ(tmq_hmi_CheckMapParts(12, reader), 12);
  read.clear();
  broken = 5;  // inside the group: not read
  EXPECT_EQ(tmq_hmi_CheckMapParts(12, reader), 0);
  EXPECT_EQ(read, (std::vector<int>{0, 1, 11}));
}

using ShellServicesTest = ShellTest;

TEST_F(ShellServicesTest, SettingsMenuFilter) {
  Boot("gl_level 1\nheadlight 0\nmulti_route 0\nmap_dragging 1\n");
  int16_t* ids = tmq_hmi_Resources()->sets.libraryIds;
  ids[0] = 0;
  ids[2] = 2;
  tmq_hmi_FilterSettingsMenu();
  std::vector<int> items, options;
  for (int i = 0; i < tmq_hmi_SettingsItemCount(); ++i) items.push_back(tmq_hmi_SettingsItemNumber(i));
  for (int i = 0; i < tmq_hmi_SettingsOptionCount(); ++i) options.push_back(tmq_hmi_SettingsOptionNumber(i));
  // GL level 1: no animation and no 3-D detail; warning switch 0: no item 15.
  EXPECT_EQ(items, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}));
  EXPECT_EQ(std::count(options.begin(), options.end(), 2), 0);
  EXPECT_EQ(std::count(options.begin(), options.end(), 30), 0);
  std::vector<int> styles;
  for (int o : options)
    if (o >= 5 && o <= 9) styles.push_back(o);
  EXPECT_EQ(styles, (std::vector<int>{5, 7}));
  // One library alone: no style item.
  tmq_hmi_ResetResourceIds(&tmq_hmi_Resources()->sets);
  ids[3] = 1;
  tmq_hmi_FilterSettingsMenu();
  for (int i = 0; i < tmq_hmi_SettingsItemCount(); ++i) EXPECT_NE(tmq_hmi_SettingsItemNumber(i), 3);
}

TEST_F(ShellServicesTest, UpdateComparisonMarksPatchesAndSuffix) {
  Boot();
  TmqHmiVersionRecord* v = tmq_hmi_Version();
  std::strcpy(v->dataVersion, "1512A01");
  std::strcpy(v->patchVersion, "1512A01");
  v->patchCount = 2;
  v->cameraVersion = 5;
  wr_i32(tmq_hmi_Settings() + hmi_set::kLastCameraVersion, 5);
  tmq_hmi_Settings()[hmi_set::kLastPatchCount] = 2;
  tmq_hmi_CompareDataVersions();
  EXPECT_EQ(v->updateCode, 0);
  EXPECT_STREQ(v->dataVersion, "1512A01(SP2)");
  // A new patch count of the same data: tens digit 2.
  std::strcpy(v->dataVersion, "1512A01");
  v->patchCount = 3;
  tmq_hmi_CompareDataVersions();
  EXPECT_EQ(v->updateCode, 20);
}

// The required-file messages name the file that is missing: the voice package
// is a sound file, the speech dictionary the one reported as the font file.
TEST_F(ShellServicesTest, MapFileCheckNamesWhatIsMissing) {
  Boot();
  auto gbk = [](const char* utf8) {
    char out[64];
    tmq_hmi_ToGbk(utf8, out, sizeof(out));
    return std::string(out);
  };
  struct Step {
    const char* create;
    const char* missing;
    const char* message;
  } steps[] = {
      {nullptr, "vavidede.qvd", "缺少电子眼数据文件，系统不能正常运行！"},
      {"vavidede.qvd", "VOICEWAVE.VPK", "缺少声音文件，系统不能正常运行！"},
      {"VOICEWAVE.VPK", "dic1.irf", "缺少字体文件，系统不能正常运行！"},
      {"dic1.irf", "navimap.qvd", "地图文件不匹配,系统不能正常运行！"},
  };
  for (const Step& s : steps) {
    if (s.create) WriteText(dir_ + "/" + s.create, "x");
    char text[40] = {};
    const char* missing = nullptr;
    ASSERT_EQ(tmq_hmi_CheckMapFiles(text, sizeof(text), &missing), TMQ_HMI_MAP_FILES_MISSING);
    EXPECT_STREQ(missing, s.missing);
    EXPECT_EQ(std::string(text), gbk(s.message)) << s.missing;
  }
  WriteBytes(dir_ + "/navimapb.qvd", MapFileBytes());
  tmq_hmi_Config()[hmi_cfg::kMapEdition] = 1;  // edition a needs navimapa.qvd
  EXPECT_EQ(tmq_hmi_CheckMapFiles(nullptr, 0), TMQ_HMI_MAP_FILES_MISSING);
  tmq_hmi_Config()[hmi_cfg::kMapEdition] = 2;
  EXPECT_EQ(tmq_hmi_CheckMapFiles(nullptr, 0), 0);
  // A map file that is there but is no map file fails with the map file's text.
  WriteText(dir_ + "/navimapb.qvd", "x");
  char text[40] = {};
  const char* faulty = nullptr;
  EXPECT_EQ(tmq_hmi_CheckMapFiles(text, sizeof(text), &faulty), TMQ_HMI_MAP_FILES_MISSING);
  EXPECT_STREQ(faulty, "navimapb.qvd");
  EXPECT_EQ(std::string(text), gbk("地图文件不匹配,系统不能正常运行！"));
}

// Message-box texts longer than the 32-unit buffers are cut inside them.
TEST_F(ShellServicesTest, MessageBoxTextsAreBounded) {
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "长";
  char gbk[256];
  tmq_hmi_ToGbk(longText.c_str(), gbk, sizeof(gbk));
  ASSERT_EQ(std::strlen(gbk), 120u);
  tmq_sys_MessageBox(nullptr, gbk, gbk, 0);
  const auto boxes = plat::msgbox_records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::u16string(31, u'长'));
  EXPECT_EQ(boxes[0].caption, std::u16string(31, u'长'));
}

}  // namespace
}  // namespace shelltest
