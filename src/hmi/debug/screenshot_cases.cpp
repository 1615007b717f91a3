#include "hmi/debug/screenshot_cases.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hmi/debug/debug_tools.h"
#include "hmi/reminders/update_reminder.h"
#include "platform/file.h"
#include "util/textconv.h"

namespace {

TmqScreenshotCaseServices g_services{};

std::string gbk(const char16_t* text) {
  char out[64] = {};
  tmq_port_WcsToGbk(text, out, static_cast<int32_t>(sizeof out));
  return out;
}

// Lines of a text without their CR LF; each cut to the line maximum.
std::vector<std::string> split_lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (b != '\r' && line.size() < kHmiCaseLineMaximum) {
      line.push_back(static_cast<char>(b));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

TmqScreenshotCaseServices& tmq_hmi_ScreenshotCaseServices() { return g_services; }

bool tmq_hmi_IsCaseHeader(const std::string& line) { return line.find(gbk(u"案例编号")) != std::string::npos; }

bool tmq_hmi_ParseScreenshotCase(const std::string& line, TmqScreenshotCase* out) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() < 4) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() < 4 || !out || !tmq_hmi_IsPlainFileName(fields[0])) return false;
  out->number = fields[0];
  const std::string& scale = fields[1];
  out->scaleLevel = scale == "1:25" ? 0 : scale == "1:50" ? 1 : scale == "1:100" ? 2 : 3;
  out->dayNight = fields[2] == gbk(u"白天") ? 1 : fields[2] == gbk(u"黑夜") ? 2 : 0;
  out->location = fields[3];
  return true;
}

int tmq_hmi_Run3DScreenshotCases(const uint8_t* config) {
  char folder[300], path[300];
  const std::string sub = std::string(kHmiCaseFolder) + "\\" + kHmiCaseOutput;
  if (!tmq_hmi_DataRootPath(folder, sizeof folder, config, sub.c_str())) return 0;
  if (g_services.resetForTest) g_services.resetForTest();
  plat::create_directories(folder);
  const std::string list = std::string(kHmiCaseFolder) + "\\" + kHmiCaseFile;
  std::vector<uint8_t> bytes;
  if (!tmq_hmi_DataRootPath(path, sizeof path, config, list.c_str()) || !plat::read_file(path, &bytes)) return 0;
  const std::vector<std::string> lines = split_lines(bytes);
  if (lines.empty() || !tmq_hmi_IsCaseHeader(lines[0])) return -1;
  int shot = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    TmqScreenshotCase c;
    if (!tmq_hmi_ParseScreenshotCase(lines[i], &c)) continue;
    if (g_services.centreOn) g_services.centreOn(c.location.c_str());
    if (g_services.setViewKind) g_services.setViewKind(2);
    if (g_services.setScaleLevel) g_services.setScaleLevel(c.scaleLevel);
    if (c.dayNight && g_services.setDayNight) g_services.setDayNight(c.dayNight);
    for (int h = 0; h < kHmiCaseHeadings; ++h) {
      if (g_services.setHeading) g_services.setHeading(h * 60);
      if (g_services.redraw) g_services.redraw();
      const std::string picture = std::string(folder) + "\\" + c.number + "_" + std::to_string(h + 1) + ".bmp";
      tmq_hmi_SaveScreenshotToFile(config, picture.c_str());
    }
    ++shot;
  }
  return shot;
}
