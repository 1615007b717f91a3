// String resources (numbered enciphered texts), version files of the data set
// and the help layer's tip placement.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/shell/shell.h"
#include "core/shell/string_cache.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "hml/hml_file.h"
#include "util/byte_io.h"
#include "util/des.h"

namespace {

constexpr int kStringHeader = 32;
constexpr int kStringCount = 16;
constexpr int kOutputUnits = 512;

TmqViaPointsFn g_viaPoints = nullptr;

TmqHmiResourceRecord* R() { return tmq_hmi_Resources(); }

const char* ViaMarkGbk() {
  static char mark[16];
  if (!mark[0]) tmq_hmi_ToGbk("经由地", mark, sizeof(mark));
  return mark;
}

// The number of texts the open string file's header states; 0 when the
// header could not be read. Read once when the file is opened: each text read
// then seeks only to its text, most often inside what the last read buffered.
int32_t g_stringCount = 0;

int32_t ReadTextCount(TmqHmlFile* f) {
  uint8_t header[kStringHeader];
  if (tmq_hml_Seek(f, 0, SEEK_SET) != 0 || tmq_hml_Read(header, 1, kStringHeader, f) != kStringHeader) return 0;
  return rd_i32(header + kStringCount);
}

// Reads and deciphers text number into a slot's text; false when it is not in the file.
bool ReadText(TmqHmlFile* f, int number, char* text) {
  if (number < 1 || number > g_stringCount) return false;
  const int64_t offset = kStringHeader + static_cast<int64_t>(number - 1) * TMQ_STRING_TEXT;
  if (offset > INT32_MAX - TMQ_STRING_TEXT) return false;
  uint8_t sealed[TMQ_STRING_TEXT];
  if (tmq_hml_Seek(f, static_cast<int32_t>(offset), SEEK_SET) != 0 ||
      tmq_hml_Read(sealed, 1, TMQ_STRING_TEXT, f) != TMQ_STRING_TEXT)
    return false;
  tmq_des_Cipher(reinterpret_cast<uint8_t*>(text), sealed, TMQ_STRING_TEXT);
  text[TMQ_STRING_TEXT - 1] = 0;
  return true;
}

}  // namespace

void tmq_hmi_SetViaPointSource(TmqViaPointsFn fn) { g_viaPoints = fn; }

int tmq_hmi_OpenStringsAt(const char* path) {
  TmqHmiResourceRecord* r = R();
  if (!r) return 16;
  tmq_hmi_CloseStrings();
  for (TmqHmiStringSlot& s : r->strings) {
    s.number = 0;
    s.age = kTmqStringSlotFree;
  }
  auto* f = tmq_hmi_OpenResource(path);
  r->stringFile = f;
  g_stringCount = f ? ReadTextCount(f) : 0;
  return f ? 0 : 16;
}

int tmq_hmi_OpenStrings() {
  char path[512];
  std::snprintf(path, sizeof(path), "%s%s%s%s%s", tmq_hmi_CfgText(hmi_cfg::kProgramRoot), "\\", "NaviResFile", "\\",
                "NaviString.dll");
  return tmq_hmi_OpenStringsAt(path);
}

int tmq_hmi_CloseStrings() {
  TmqHmiResourceRecord* r = R();
  if (r && r->stringFile) {
    tmq_hml_CloseLocked(static_cast<TmqHmlFile*>(r->stringFile));
    r->stringFile = nullptr;
  }
  g_stringCount = 0;
  return 0;
}

bool tmq_hmi_InsertViaNumber(char* text, int capacity, int occurrence, int number) {
  if (!text || capacity <= 0 || occurrence < 1) return false;
  const char* mark = ViaMarkGbk();
  const size_t markLen = std::strlen(mark);
  char* at = text;
  for (int i = 0; i < occurrence; ++i) {
    at = std::strstr(at, mark);
    if (!at) return false;
    at += markLen;
  }
  char digits[16];
  const int n = std::snprintf(digits, sizeof(digits), "%d", number);
  const size_t length = strnlen(text, static_cast<size_t>(capacity));
  if (length + static_cast<size_t>(n) + 1 > static_cast<size_t>(capacity)) return false;
  std::memmove(at + n, at, length - static_cast<size_t>(at - text) + 1);
  std::memcpy(at, digits, static_cast<size_t>(n));
  return true;
}

const char16_t* tmq_hmi_LoadString(int number) {
  static char16_t empty[1];
  TmqHmiResourceRecord* r = R();
  if (!r) return empty;
  char16_t* out = r->stringOutput;
  out[0] = 0;
  TmqHmiStringSlot* slot = tmq_hmi_FindStringSlot(r, number);
  if (!slot) {
    auto* f = static_cast<TmqHmlFile*>(r->stringFile);
    char text[TMQ_STRING_TEXT];
    if (!f || !ReadText(f, number, text)) return out;  // the cache is not changed
    slot = tmq_hmi_TakeStringSlot(r);
    std::memcpy(slot->text, text, sizeof(text));
    slot->number = number;
  }
  tmq_hmi_TouchStringSlot(r, slot);

  // Texts that name via points get their numbers.
  char text[TMQ_STRING_TEXT * 2];
  std::snprintf(text, sizeof(text), "%s", slot->text);
  switch (number) {
    case 78: case 81: case 82: case 83: case 87: case 88: case 89: case 90: {
      int32_t via[8];
      const int count = g_viaPoints ? g_viaPoints(via, 8) : 0;
      if (count >= 1) tmq_hmi_InsertViaNumber(text, sizeof(text), 1, via[0] + 1);
      if ((number == 82 || number == 89) && count >= 2) tmq_hmi_InsertViaNumber(text, sizeof(text), 2, via[1] + 1);
      break;
    }
    default:
      break;
  }
  tmq_sys_GbkToWide(text, out, kOutputUnits);
  return out;
}

int tmq_hmi_ParseVersionLine(const char* line, char* version, int32_t* count, int32_t* size) {
  if (!line) return 0;
  const char* c1 = std::strchr(line, ',');
  if (!c1 || c1 == line) return 0;
  if (version) {
    const size_t n = std::min<size_t>(static_cast<size_t>(c1 - line), TMQ_VERSION_TEXT - 1);
    std::memcpy(version, line, n);
    version[n] = 0;
  }
  int fields = 1;
  const char* start = c1 + 1;
  for (int32_t* out : {count, size}) {
    const char* c = std::strchr(start, ',');
    if (!c || c == start) break;
    if (out) *out = static_cast<int32_t>(std::strtol(start, nullptr, 10));
    ++fields;
    start = c + 1;
  }
  return fields;
}

int tmq_hmi_ReadVersionFile(const char* name, char* version, int32_t* count, int32_t* size) {
  char path[512];
  std::snprintf(path, sizeof(path), "%s%s%s", tmq_hmi_CfgText(hmi_cfg::kDataRoot), "\\", name ? name : "");
  TmqHmlFile* f = tmq_hmi_OpenResource(path);
  if (!f) return 0;
  char line[128];
  int n = 0;
  char ch;
  while (n < 127 && tmq_hml_Read(&ch, 1, 1, f) == 1 && ch != '\n') line[n++] = ch;
  line[n] = 0;
  tmq_hml_CloseLocked(f);
  return tmq_hmi_ParseVersionLine(line, version, count, size);
}

int tmq_hmi_ReadDataVersion(char* version) {
  if (!version) return 0;
  version[0] = 0;
  // The data set's version file holds the version text at this offset.
  constexpr int32_t kVersionTextAt = 192, kVersionTextBytes = 32;
  char path[512];
  std::snprintf(path, sizeof(path), "%s%s%s", tmq_hmi_CfgText(hmi_cfg::kDataRoot), "\\", "NAVISTS.QVD");
  TmqHmlFile* f = tmq_hmi_OpenResource(path);
  if (!f) return 0;
  char text[kVersionTextBytes] = {};
  const bool read =
      tmq_hml_Seek(f, kVersionTextAt, SEEK_SET) == 0 && tmq_hml_Read(text, 1, sizeof text, f) == sizeof text;
  tmq_hml_CloseLocked(f);
  if (!read) return 0;
  const size_t n = strnlen(text, TMQ_VERSION_TEXT - 1);
  std::memcpy(version, text, n);
  version[n] = 0;
  return static_cast<int>(n);
}

int tmq_hmi_CompareVersion(const char* a, const char* b, int length) {
  if (!a || !b) return a == b ? 0 : 1;
  if (std::memcmp(a, b, 4) == 0 && std::memcmp(a + 5, b + 5, 2) == 0) return 0;
  return std::memcmp(a, b, static_cast<size_t>(length > 0 ? length : 0));
}

int tmq_hmi_ParseHelpConfig(const char* text, size_t size, TmqHelpTip* tips, int capacity) {
  if (!text || !tips) return 0;
  int count = 0;
  size_t pos = 0;
  while (pos < size && count < capacity) {
    char line[129];
    size_t n = 0;
    while (pos < size && text[pos] != '\n' && n < 128) line[n++] = text[pos++];
    while (pos < size && text[pos] != '\n') ++pos;  // the rest of an over-long line
    if (pos < size) ++pos;
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ')) --n;
    line[n] = 0;
    if (n == 0) break;  // an empty line ends the file
    if (line[0] == '[') continue;
    long long v[9];
    if (std::sscanf(line, "%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6], &v[7], &v[8]) != 9)
      continue;
    // The id is a 32-bit field and the rest are 16-bit ones: a line with a
    // number beyond its field is damaged and skipped like one that does not
    // read (the sums below then stay well inside an int).
    bool fits = v[0] >= INT32_MIN && v[0] <= INT32_MAX;
    for (int i = 1; i < 9; ++i) fits = fits && v[i] >= INT16_MIN && v[i] <= INT16_MAX;
    if (!fits) continue;
    const int id = static_cast<int>(v[0]), kind = static_cast<int>(v[1]), a = static_cast<int>(v[2]),
              w = static_cast<int>(v[3]), h = static_cast<int>(v[4]), x = static_cast<int>(v[5]),
              y = static_cast<int>(v[6]), cw = static_cast<int>(v[7]), ch = static_cast<int>(v[8]);
    TmqHelpTip& t = tips[count++];
    t.id = id;
    t.kind = static_cast<int16_t>(kind);
    t.a = static_cast<int16_t>(a);
    t.w = static_cast<int16_t>(w);
    t.h = static_cast<int16_t>(h);
    t.x = static_cast<int16_t>(kind == 1 || kind == 3 ? cw : x + cw);
    t.y = static_cast<int16_t>(kind == 0 || kind == 1 ? y + ch : ch);
    t.cw = static_cast<int16_t>(w - x - 2 * cw);
    t.ch = static_cast<int16_t>(h - y - 2 * ch);
  }
  return count;
}

int tmq_hmi_LoadHelpConfig() {
  TmqHmiPagesB* pages = tmq_hmi_PagesB();
  if (!pages) return 2;
  // The plug-in's hook may fill a 128-byte path buffer; -1 leaves the path to
  // the engine.
  using PathHook = int (*)(char* path);
  char hooked[128] = {};
  char path[512];
  if (auto hook = reinterpret_cast<PathHook>(tmq_hmi_Hook(69)); hook && hook(hooked) != -1 && hooked[0]) {
    hooked[sizeof hooked - 1] = 0;
    std::snprintf(path, sizeof(path), "%s", hooked);
  } else {
    std::snprintf(path, sizeof(path), "%s%s%s%s%s", tmq_hmi_CfgText(hmi_cfg::kProgramRoot), "\\", "NaviResFile",
                  "\\", "NaviHelp.cfg");
  }
  TmqHmlFile* f = tmq_hmi_OpenResource(path);
  if (!f) return 2;
  char text[TMQ_HELP_TIPS * 130 + 4096];
  const size_t n = tmq_hml_Read(text, 1, sizeof(text), f);
  tmq_hml_CloseLocked(f);
  pages->helpCount = tmq_hmi_ParseHelpConfig(text, n, pages->help, TMQ_HELP_TIPS);
  return 0;
}

int tmq_hmi_PlaceHelpTip(int textWidth, int textHeight, int fontSize, const int32_t target[4], const TmqHelpTip* tips,
                         int count, int screenW, int screenH, int32_t out[4]) {
  if (!target || !tips || !out) return 0;
  const int32_t tw = target[2] - target[0], th = target[3] - target[1];
  const bool whole = tw == screenW && th == screenH;
  const int32_t cx = (target[0] + target[2]) / 2, cy = (target[1] + target[3]) / 2;
  int q = 1;
  if (!whole) q = (cx >= screenW / 2 ? 1 : 0) + (cy >= screenH / 2 ? 2 : 0);
  const int64_t need = static_cast<int64_t>(textWidth + fontSize) * (textHeight + 4);
  const TmqHelpTip* e = nullptr;
  for (int i = 0; i < count && i < TMQ_HELP_TIPS; ++i) {
    if (tips[i].kind == q && static_cast<int64_t>(tips[i].cw) * tips[i].ch > need) {
      e = &tips[i];
      break;
    }
  }
  if (!e) return 0;
  int32_t px, py;
  if (whole) {
    px = screenW / 2 - e->w / 2;
    py = screenH / 2 - e->h / 2;
  } else {
    const int32_t low = target[1] + th * 2 / 3, high = target[1] + th / 3 - e->h;
    switch (q) {
      case 0: px = cx; py = low; break;
      case 1: px = cx - e->w; py = low; break;
      case 3: px = cx - e->w; py = high; break;
      default: px = cx; py = high; break;
    }
  }
  out[0] = px + e->x;
  out[1] = py + e->y;
  out[2] = out[0] + e->cw;
  out[3] = out[1] + e->ch;
  return e->id;
}

int tmq_hmi_ReadTextAfterHeader(const char* path, char16_t* buffer, int size) {
  if (!buffer || size <= 2) return 0;
  buffer[0] = 0;
  TmqHmlFile* f = tmq_hmi_OpenResource(path);
  if (!f) return 0;
  std::vector<char> text(static_cast<size_t>(size - 2) + 1, 0);
  size_t n = 0;
  char ch;
  bool header = true;
  while (n < static_cast<size_t>(size - 2) && tmq_hml_Read(&ch, 1, 1, f) == 1) {
    if (header) {
      header = ch != '\n';
      continue;
    }
    if (ch == '#') break;
    text[n++] = ch;
  }
  tmq_hml_CloseLocked(f);
  text[n] = 0;
  return tmq_sys_GbkToWide(text.data(), buffer, size);
}
