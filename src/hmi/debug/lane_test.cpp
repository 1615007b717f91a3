#include "hmi/debug/lane_test.h"

#include <cstdio>
#include <string>

#include "hmi/debug/debug_tools.h"
#include "hmi/reminders/update_reminder.h"
#include "platform/platform/file.h"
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
