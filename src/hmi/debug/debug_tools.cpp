/*
 * Keeps a table of debug option groups, draws the diagnostic texts they switch on, and saves
 * screenshots as BMP files. The table is filled from fixed texts and belongs to the caller; each
 * drawing or tap function asks it for the value of the selected option, where 0 means off.
 * Drawing, memory figures and pixels come through a shared set of service pointers, which others
 * fill and which may stay null. A tap on the hotspot goes through the page refresh, the pixel copy
 * and the file write in that order.
 */
#include "hmi/debug/debug_tools.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/shell.h"
#include "hmi/reminders/update_reminder.h"
#include "platform/file.h"
#include "util/byte_io.h"

namespace {

TmqDebugToolServices g_services{};

struct OptionText {
  uint16_t value;
  const char16_t* text;
};
struct GroupTexts {
  int count;
  OptionText option[kHmiDebugOptions];
};

// A row's position is its group number, so rows must keep the order of the group constants. The
// value is separate from the option's position: in the first group, position 3 has the value 103.
const GroupTexts kGroups[kHmiDebugGroups] = {
    {4,
     {{0, u"GPS收星：中断（配置0）"},
      {1, u"GPS收星：正常（配置1）"},
      {11, u"GPS收星：正常冷启动（配置11）"},
      {103, u"GPS收星：103通用格式（配置103）"}}},
    {5,
     {{0, u"音量：不使用系统音量（配置0）"},
      {1, u"音量：使用系统音量（配置2）"},
      {2, u"音量：使用导航音量，退出导航回复系统音量（配置2）"},
      {3, u"音量：导航音量与机器音量互不干扰（配置3）"},
      {4, u"音量：windows音量控制的方式（配置4）"}}},
    {3,
     {{0, u"GPS日志：不模拟，不记录日志（配置0）"},
      {1, u"GPS日志：日志模拟（配置1）"},
      {2, u"GPS日志：记录日志（配置2）"}}},
    {2, {{0, u"截图：关闭截图功能"}, {1, u"截图：开启截图功能"}}},
    {2, {{0, u"GPS冷启动开启"}, {1, u"GPS冷启动关闭"}}},
    {2, {{0, u"不显示剩余内存"}, {1, u"显示剩余内存"}}},
    {2, {{0, u"不显示性能"}, {1, u"显示性能"}}},
    {3, {{0, u"默认GPS收星"}, {1, u"GPS、北斗自动切换"}, {2, u"GPS、北斗手动切换"}}},
    {2, {{0, u"不显示地图内存"}, {1, u"显示地图内存"}}},
    {2, {{0, u"不输出封闭数据"}, {1, u"输出封闭数据"}}},
    {3, {{0, u"不输显示B1刷新次数"}, {1, u"停止移图后显示B1刷新次数"}, {2, u"移图中显示B1刷新次数"}}},
    {7,
     {{0, u"不减小"},
      {1, u"减小10KM"},
      {2, u"减小20KM"},
      {3, u"减小30KM"},
      {4, u"减小40KM"},
      {5, u"减小50KM"},
      {6, u"减小60KM"}}},
};

// Tests the table's own group count as well as the array bound, so a table with a count of 0 has
// no valid group.
bool valid_group(const TmqDebugOptions* t, int group) {
  return t && group >= 0 && group < kHmiDebugGroups && group < t->groupCount;
}

}  // namespace

TmqDebugToolServices& tmq_hmi_DebugToolServices() { return g_services; }

// Starts the table anew: selections and counters return to their defaults too, not only the texts.
// The clearing also supplies the zeros behind each copied text.
void tmq_hmi_FillDebugOptions(TmqDebugOptions* t) {
  if (!t) return;
  *t = TmqDebugOptions{};
  t->groupCount = kHmiDebugGroups;
  for (int g = 0; g < kHmiDebugGroups; ++g) {
    t->group[g].count = kGroups[g].count;
    for (int o = 0; o < kGroups[g].count; ++o) {
      t->group[g].option[o].value = kGroups[g].option[o].value;
      const char16_t* src = kGroups[g].option[o].text;
      for (int i = 0; i < kHmiDebugTextChars && src[i]; ++i) t->group[g].option[o].text[i] = src[i];
    }
  }
}

int tmq_hmi_GetDebugOptionText(const TmqDebugOptions* t, int group, int option, char16_t* out) {
  if (!valid_group(t, group) || option < 0 || option >= t->group[group].count || !out) return -1;
  // Copies the whole fixed-size text field, including what follows the text's end, so out must
  // have room for all of it.
  std::memcpy(out, t->group[group].option[option].text, sizeof t->group[group].option[option].text);
  return 0;
}

// Steps the caller's index to the next option and wraps round: with 3 options, 2 becomes 0. The
// table is not changed, so the caller has to store the new index as the selection. On -1 the index
// is left alone.
int tmq_hmi_SelectDebugOption(const TmqDebugOptions* t, int group, int32_t* index) {
  if (!valid_group(t, group) || !index) return -1;
  const int32_t count = t->group[group].count;
  if (*index < 0 || *index >= count) return -1;
  *index = *index + 1 >= count ? 0 : *index + 1;
  return *index;
}

// Turns the selected position into its value. An invalid table, group or selection gives 0 as
// well, so callers that test for nonzero treat it as off.
int tmq_hmi_DebugOptionValue(const TmqDebugOptions* t, int group) {
  if (!valid_group(t, group)) return 0;
  const TmqDebugGroup& g = t->group[group];
  if (g.selected < 0 || g.selected >= g.count) return 0;
  return g.option[g.selected].value;
}

namespace {

// Widens byte by byte, which is right only for ASCII; the callers here pass decimal digits and
// signs.
void append_text(std::u16string& out, const char* ascii) {
  for (; *ascii; ++ascii) out.push_back(static_cast<char16_t>(*ascii));
}
void append_number(std::u16string& out, long long value) { append_text(out, std::to_string(value).c_str()); }

void draw(int32_t window, const std::u16string& text, int16_t l, int16_t t, int16_t r, int16_t b) {
  const int16_t area[4] = {l, t, r, b};
  if (g_services.drawText) g_services.drawText(window, text.c_str(), area, kHmiDebugColour);
}

}  // namespace

void tmq_hmi_DrawDebugOverlay(TmqDebugOptions* t, const uint8_t* config) {
  if (!t) return;
  // Either the configuration byte or the memory option is enough to show this line. Figures whose
  // service is missing are drawn as 0.
  if ((config && config[kHmiDebugShowPerformance]) || tmq_hmi_DebugOptionValue(t, kHmiDebugMemory)) {
    int32_t physical = 0, virt = 0, cpu = 0, fixes = 0;
    if (g_services.memoryStatus) g_services.memoryStatus(&physical, &virt);
    if (g_services.unitLoad) g_services.unitLoad(&cpu, &fixes);
    std::u16string text = u"物理内存=[";
    append_number(text, physical);
    text += u"],虚拟内存=[";
    append_number(text, virt);
    text += u"],CPU使用率=[";
    append_number(text, cpu);
    text += u"%],GPS每秒刷新次数=[";
    append_number(text, fixes);
    text += u"]";
    draw(kHmiDebugWindow, text, 5, 100, 725, 130);
  }
  const int redraws = tmq_hmi_DebugOptionValue(t, kHmiDebugRedraws);
  if (redraws != 0) {
    // Counts on every call while the option is on, also during a drag when nothing is drawn, so
    // the number shown afterwards includes those redraws.
    t->redrawCounter += 1;
    const bool dragging = g_services.mapDragging && g_services.mapDragging();
    // Value 1 draws only while the map is not being dragged, value 2 draws in both cases. Without
    // a mapDragging service the map counts as still.
    if (redraws == 2 || (redraws == 1 && !dragging)) {
      std::u16string text = u"B1 UpdateCounts=[";
      append_number(text, t->redrawCounter);
      text += u"]";
      draw(kHmiDebugWindow, text, 50, 130, 650, 160);
    }
  }
}

void tmq_hmi_DrawMapDataSizeDebug(const TmqDebugOptions* t) {
  const bool shots = tmq_hmi_DebugOptionValue(t, kHmiDebugScreenshot) != 0;
  const bool mapData = tmq_hmi_DebugOptionValue(t, kHmiDebugMapData) != 0;
  if (mapData) {
    const int16_t area[4] = {50, 160, 650, 190};
    // The clip is set to the area before drawing, the area is then copied to the screen, and the
    // clip is released last so that it does not stay in force for later drawing.
    if (g_services.setClip) g_services.setClip(area);
    std::u16string text = u"Map Data Size = ";
    append_number(text, g_services.mapHeapBytes ? g_services.mapHeapBytes() : 0);
    draw(kHmiDebugWindow, text, area[0], area[1], area[2], area[3]);
    if (g_services.copyToScreen) g_services.copyToScreen(area);
    if (g_services.releaseClip) g_services.releaseClip();
  }
  if (shots) {
    const int16_t area[4] = {kHmiHotspotLeft, kHmiHotspotTop, kHmiHotspotRight, kHmiHotspotBottom};
    // Five x, y pairs; the last repeats the first to close the rectangle.
    const int16_t outline[10] = {kHmiHotspotLeft,  kHmiHotspotTop,    kHmiHotspotRight, kHmiHotspotTop,
                                 kHmiHotspotRight, kHmiHotspotBottom, kHmiHotspotLeft,  kHmiHotspotBottom,
                                 kHmiHotspotLeft,  kHmiHotspotTop};
    if (g_services.setClip) g_services.setClip(area);
    if (g_services.drawOutline) g_services.drawOutline(outline, 5, 1, kHmiDebugColour);
    if (g_services.copyToScreen) g_services.copyToScreen(area);
    if (g_services.releaseClip) g_services.releaseClip();
  }
}

// Accepts a bare name such as "1.bmp" and refuses separators, a colon, control characters and the
// two directory names. The cast to unsigned lets bytes from 0x80 pass where char is signed; they
// would otherwise be negative and count as control characters.
bool tmq_hmi_IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Pixels are copied straight behind the header space, 3 bytes each, and the header fields are
// filled in afterwards. An empty result stands for any failure: a size that is not positive, no
// pixel service, or a copy that failed.
std::vector<uint8_t> tmq_hmi_BuildScreenshotBmp(int w, int h) {
  using namespace hmi_bmp;
  if (w <= 0 || h <= 0 || !g_services.copyWindowPixels) return {};
  // Widened before multiplying, so the product is not formed in int.
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  std::vector<uint8_t> f(kHeaderSize + pixels + kTrailer, 0);
  if (!g_services.copyWindowPixels(f.data() + kHeaderSize, w, h)) return {};
  uint8_t* p = f.data();
  wr_u16(p + kMagic, 0x4D42);
  wr_u32(p + kFileSize, static_cast<uint32_t>(pixels + 56));
  wr_u16(p + kReserved1, 1);
  wr_u16(p + kReserved2, 0);
  wr_u32(p + kPixelStart, kHeaderSize);
  wr_u32(p + kInfoSize, 40);
  wr_i32(p + kWidth, w);
  // A negative height marks the rows as stored from the top down.
  wr_i32(p + kHeight, -h);
  wr_u16(p + kPlanes, 1);
  wr_u16(p + kBits, 24);
  wr_u32(p + kCompression, 0);
  wr_u32(p + kImageSize, static_cast<uint32_t>(pixels + 2));
  wr_i32(p + kXPerMetre, kPixelsPerMetre);
  wr_i32(p + kYPerMetre, kPixelsPerMetre);
  return f;
}

int tmq_hmi_SaveScreenshotToFile(const uint8_t* config, const char* path) {
  if (!config || !path) return -1;
  const std::vector<uint8_t> f =
      tmq_hmi_BuildScreenshotBmp(static_cast<int16_t>(rd_u16(config + hmi_cfg::kScreenWidth)),
                                 static_cast<int16_t>(rd_u16(config + hmi_cfg::kScreenHeight)));
  if (f.empty()) return -1;
  return plat::write_file_safely(path, f.data(), f.size()) ? 0 : -1;
}

int tmq_hmi_SaveScreenshotBmp(const uint8_t* config, int number) {
  // Just large enough for the longest int: "-2147483648.bmp" is 15 characters and the NUL.
  char name[16];
  std::snprintf(name, sizeof name, "%d.bmp", number);
  char path[300];
  if (!tmq_hmi_DataRootPath(path, sizeof path, config, name)) return -1;
  return tmq_hmi_SaveScreenshotToFile(config, path);
}

// The edges of the hotspot count as inside. The result 1 means the tap was taken, whether or not
// the file could be written.
int tmq_hmi_DebugHotspotTap(TmqDebugOptions* t, const uint8_t* config, int x, int y) {
  if (!t || tmq_hmi_DebugOptionValue(t, kHmiDebugScreenshot) == 0) return 0;
  if (x < kHmiHotspotLeft || x > kHmiHotspotRight || y < kHmiHotspotTop || y > kHmiHotspotBottom) return 0;
  // The page is redrawn first so that the pixels copied next are current.
  if (g_services.refreshPage) g_services.refreshPage();
  tmq_hmi_SaveScreenshotBmp(config, t->screenshotCounter);
  // The number moves on after each attempt, including a failed one, and goes from 65535 back to 0.
  t->screenshotCounter = static_cast<uint16_t>(t->screenshotCounter + 1);
  return 1;
}
