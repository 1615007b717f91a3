#include "hmi/debug/lane_test.h"

#include <cstdio>
#include <string>

#include "core/shell.h"
#include "hmi/debug/debug_tools.h"
#include "hmi/debug/screenshot_cases.h"
#include "hmi/reminders/update_reminder.h"
#include "platform/file.h"
#include "util/byte_io.h"
#include "util/textconv.h"

namespace {

TmqLaneTestServices g_services{};
TmqLaneTestState g_state{false, -1, kHmiLaneRouteFile, {}, {}, {}, {}, false};

std::string gbk(const std::u16string& text) {
  std::string out(text.size() * 2 + 2, '\0');
  tmq_port_WcsToGbk(text.c_str(), out.data(), static_cast<int32_t>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

}  // namespace

TmqLaneTestServices& tmq_hmi_LaneTestServices() { return g_services; }
TmqLaneTestState& tmq_hmi_LaneTestState() { return g_state; }
void tmq_hmi_ResetLaneTest() { g_state = TmqLaneTestState{false, -1, kHmiLaneRouteFile, {}, {}, {}, {}, false}; }

int tmq_hmi_CollectPromptText(const TmqPromptPiece* pieces, int32_t count) {
  for (int32_t i = 0; pieces && i < count; ++i) {
    const TmqPromptPiece& p = pieces[i];
    if (p.type >= 1 && p.type <= 3) {
      g_state.prompt += u"叮";
    } else if (p.text) {
      g_state.prompt += p.text;
    } else if (p.phrase >= 0 && g_services.phraseText) {
      if (const char16_t* t = g_services.phraseText(p.phrase)) g_state.prompt += t;
    }
  }
  return 0;
}

std::string tmq_hmi_LanePictureName(const TmqLaneTestState& s) {
  if (!tmq_hmi_IsPlainFileName(s.routeFile) || !tmq_hmi_IsPlainFileName(s.routeName)) return {};
  return s.routeFile + "-" + s.routeName + ".bmp";
}

int tmq_hmi_AppendLaneTestLog(const uint8_t* config, const std::string& picture) {
  char path[300];
  const std::string name = std::string(kHmiLaneFolder) + "\\" + kHmiLaneLog;
  if (!tmq_hmi_DataRootPath(path, sizeof path, config, name.c_str())) return -1;
  FILE* f = plat::file_open(path, g_state.logHeaderWritten ? "a+b" : "w+b");
  if (!f) return -1;
  std::string text;
  if (!g_state.logHeaderWritten) {
    text = gbk(u"文件名\t路径编号\t起点Z码\t终点Z码\t语音字符串\t截图名称") + "\r\n";
    g_state.logHeaderWritten = true;
  }
  text += g_state.routeFile + "\t" + g_state.routeName + "\t" + g_state.startCode + "\t" + g_state.endCode + "\t" +
          gbk(g_state.prompt) + "\t" + picture + "\r\n";
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  std::fclose(f);
  return ok ? 0 : -1;
}

void tmq_hmi_RunScreenshotTests(const uint8_t* config) {
  if (!config) return;
  if (config[kHmiScreenshotTests] & 1) tmq_hmi_Run3DScreenshotCases(config);
  if (config[kHmiScreenshotTests] & 2) tmq_hmi_StartLaneScreenshotTest(config);
}

void tmq_hmi_StartLaneScreenshotTest(const uint8_t* config) {
  if (g_services.closePages) g_services.closePages();
  if (g_services.installPromptCollector) g_services.installPromptCollector();
  char folder[300];
  const std::string output = std::string(kHmiLaneFolder) + "\\OutPut";
  if (tmq_hmi_DataRootPath(folder, sizeof folder, config, output.c_str())) plat::create_directories(folder);
  if (g_services.resetForTest) g_services.resetForTest();
  if (g_services.clearSimulationBit) g_services.clearSimulationBit();
  tmq_hmi_ResetLaneTest();
  g_state.running = true;
  tmq_hmi_OpenSimulatedDrive(config);
}

void tmq_hmi_OpenSimulatedDrive(const uint8_t* config) {
  if (!g_state.running || !config || !(config[kHmiScreenshotTests] & 2)) return;
  const int32_t routes = g_services.routeCount ? g_services.routeCount() : 0;
  if (g_services.closePages) g_services.closePages();
  for (;;) {
    ++g_state.routeIndex;
    g_state.prompt.clear();
    if (g_state.routeIndex >= routes) {
      g_state.running = false;
      return;
    }
    if (g_services.planTestRoute && g_services.planTestRoute(g_state.routeIndex, &g_state) == 0) break;
  }
  if (g_services.openSimulatedDrive) g_services.openSimulatedDrive();
}

void tmq_hmi_LaneScreenshotTest(const uint8_t* config) {
  if (!g_state.running || !config) return;
  const int16_t w = static_cast<int16_t>(rd_u16(config + hmi_cfg::kScreenWidth));
  const int16_t h = static_cast<int16_t>(rd_u16(config + hmi_cfg::kScreenHeight));
  const int16_t top = static_cast<int16_t>(2 * (h / 3));
  const int16_t area[4] = {0, top, w, static_cast<int16_t>(top + 30)};
  if (g_services.drawPrompt) g_services.drawPrompt(g_state.prompt.c_str(), area);
  if (!g_services.junctionViewShown || !g_services.junctionViewShown()) return;
  const std::string picture = tmq_hmi_LanePictureName(g_state);
  char path[300];
  const std::string name = std::string(kHmiLaneFolder) + "\\OutPut\\" + picture;
  if (!picture.empty() && tmq_hmi_DataRootPath(path, sizeof path, config, name.c_str()))
    tmq_hmi_SaveScreenshotToFile(config, path);
  tmq_hmi_AppendLaneTestLog(config, picture);
  if (g_services.pressStop) g_services.pressStop();
}
