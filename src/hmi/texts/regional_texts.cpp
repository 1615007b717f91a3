/*
 * Chooses a prediction region from a city code and looks up next-character hints for typed text,
 * beside two helpers that convert and join place texts. The services record and the selected
 * region are shared by all calls, and a lookup returns nothing until a region is set. It first
 * passes the configuration, page and region checks, then converts its own copy of the typed text
 * and hands that to the service.
 */
#include "hmi/texts/regional_texts.h"

#include <cstring>

#include "core/shell.h"
#include "hmi/commands/page_access.h"
#include "hmi/params/param_files.h"
#include "util/byte_io.h"
#include "util/maptext.h"

namespace {

// The page on top's id: its name packed into an integer, first character in
// the highest used byte.
uint32_t top_page_id() {
  char name[33] = {};
  if (!tmq_hmi_TopPageName(name, 32)) return 0;
  return tmq_hmi_PageIdOfName(name);
}

TmqRegionalTextServices g_services{};
int32_t g_region = -1;

// Integer division drops the last three digits: 852003 / 1000 is 852, so the code counts as Hong
// Kong.
bool is_hk_mo(int32_t code) { return code / 1000 == kHmiHongKongCode || code / 1000 == kHmiMacauCode; }

// Other codes keep their leading digits down to the ten-thousands, so 440305 becomes 440000; Hong
// Kong and Macau keep the thousands too, so 853001 becomes 853000.
int32_t top_code(int32_t code) { return is_hk_mo(code) ? code / 1000 * 1000 : code / 10000 * 10000; }

}  // namespace

TmqRegionalTextServices& tmq_hmi_RegionalTextServices() { return g_services; }
int32_t& tmq_hmi_PredictRegion() { return g_region; }

void tmq_hmi_ResetRegionalTexts() {
  g_services = TmqRegionalTextServices{};
  g_region = -1;
}

void tmq_hmi_ConvertHkMoText(char16_t* text, int32_t cityCode) {
  if (text && is_hk_mo(cityCode)) tmq_util_MapWideChars1(text);
}

void tmq_hmi_JoinAreaAndRoad(char16_t* out, int32_t units, const char16_t* area, int32_t areaUnits,
                             const char16_t* road, int32_t roadUnits) {
  if (out == nullptr || units <= 0) return;
  int32_t n = 0;
  // The test n + 1 < units keeps one unit free for the final NUL; text that does not fit is cut.
  auto put = [&](const char16_t* text, int32_t max) {
    for (int32_t i = 0; text != nullptr && i < max && text[i] != 0 && n + 1 < units; ++i) out[n++] = text[i];
  };
  put(area, areaUnits);
  const bool hasRoad = road != nullptr && roadUnits > 0 && road[0] != 0;
  const char16_t last = n > 0 ? out[n - 1] : u'\0';
  const bool latin = (last >= u'0' && last <= u'9') || (last >= u'A' && last <= u'Z') ||
                     (last >= u'a' && last <= u'z') || (last >= 0xC0 && last < 0x2E80);
  if (hasRoad && latin && n + 1 < units) out[n++] = u' ';
  put(road, roadUnits);
  out[n] = 0;
}

void tmq_hmi_SetPredictCity(int32_t cityCode) {
  if (cityCode == g_region) return;
  const int selected = g_services.selectPredictRegion ? g_services.selectPredictRegion(cityCode) : 0;
  // A refused city is stored as -1, so setting it again asks the service again.
  g_region = selected ? cityCode : -1;
}

int tmq_hmi_LookupNextChars(const char16_t* text, int maximum, char16_t* out) {
  if (!out || maximum <= 0) return 0;
  out[0] = 0;
  const uint8_t* config = tmq_hmi_Params().config;
  if (!config || rd_i16(config + hmi_cfg::kPredictionKb) == 0) return 0;
  const uint32_t page = g_services.topPageId ? g_services.topPageId() : top_page_id();
  if (page != kHmiKeywordPageId) return 0;
  if (g_region == -1 || !text || !text[0]) return 0;
  // Hong Kong and Macau carry tables of their own; of the other top-level
  // codes only the four with their own tables give hints.
  const int32_t top = top_code(g_region);
  // Code 440000 stops here, while 440300 goes on because it differs from its top code.
  if (!is_hk_mo(g_region) && g_region == top && top != 10000 && top != 20000 && top != 30000 && top != 40000) return 0;
  int len = 0;
  while (text[len] && len < kHmiPredictTypedMaximum) ++len;
  // len is at least 1 here, since an empty text has already returned.
  if (text[len - 1] == u' ') return 0;
  std::memset(out, 0, (static_cast<size_t>(maximum) + 1) * sizeof(char16_t));
  char16_t typed[kHmiPredictTypedMaximum + 1] = {};
  std::memcpy(typed, text, static_cast<size_t>(len) * sizeof(char16_t));
  tmq_hmi_ConvertHkMoText(typed, g_region);
  if (!g_services.predictNextChars) return 0;
  int n = g_services.predictNextChars(typed, maximum, out);
  if (n < 0) n = 0;
  if (n > maximum) n = maximum;
  out[n] = 0;
  // A NUL inside the answer ends the hints, so the number can be smaller than the service's.
  int written = 0;
  while (written < maximum && out[written]) ++written;
  return written;
}
