// The map-page services' seams and state, and the few reads of the
// configuration and settings records they share.
#include "hmi/map_view/map_view_services.h"

#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "util/byte_io.h"

namespace {

// Holds one table of service callbacks and one state record for the map page, both zeroed at start
// and both cleared by the reset. The accessors hand out references, so a caller's write is seen by
// the helpers here at once. Those helpers test a callback before using it.
TmqMapViewServices g_services{};
TmqMapViewState g_state{};

ByteSpan ConfigSpan() { return ByteSpan(tmq_hmi_Params().config, hmi_cfg::kRecordSize); }

}  // namespace

TmqMapViewServices& tmq_hmi_MapViewServices() { return g_services; }
void tmq_hmi_ResetMapViewServices() {
  g_services = TmqMapViewServices{};
  g_state = TmqMapViewState{};
}
TmqMapViewState& tmq_hmi_MapViewState() { return g_state; }

void tmq_hmi_MapArea(int32_t out[4]) {
  const int32_t* a = g_state.mapArea;
  // A zeroed or inverted area fails this test and the whole screen is used. Edges are inclusive,
  // so an 800 by 480 screen gives 0, 0, 799, 479.
  const bool set = a[2] > a[0] && a[3] > a[1];
  out[0] = set ? a[0] : 0;
  out[1] = set ? a[1] : 0;
  out[2] = set ? a[2] : tmq_hmi_MapScreenWidth() - 1;
  out[3] = set ? a[3] : tmq_hmi_MapScreenHeight() - 1;
}

uint8_t tmq_hmi_MapCfgU8(int offset) { return ConfigSpan().u8(offset); }
uint16_t tmq_hmi_MapCfgU16(int offset) { return ConfigSpan().u16(offset); }
int32_t tmq_hmi_MapCfgI32(int offset) { return ConfigSpan().i32(offset); }
uint8_t* tmq_hmi_MapSettings() { return tmq_hmi_Params().settings; }

int32_t tmq_hmi_MapScreenWidth() { return tmq_hmi_MapCfgU16(hmi_cfg::kScreenWidth); }
int32_t tmq_hmi_MapScreenHeight() { return tmq_hmi_MapCfgU16(hmi_cfg::kScreenHeight); }

void tmq_hmi_DrawPictureCentred(int32_t picture, int32_t x, int32_t y, int surface) {
  int32_t w = 0, h = 0;
  if (!g_services.pictureSize || !g_services.drawPicture || g_services.pictureSize(picture, &w, &h) != 0) return;
  // Integer halving puts a 33-pixel-wide picture 16 pixels left of x.
  g_services.drawPicture(picture, x - w / 2, y - h / 2, surface);
}

int32_t tmq_hmi_ThreeDOffset(int level) {
  static constexpr int32_t kOffsets[4] = {90, 80, 70, 50};
  if (level < 0 || level > 3) return 0;
  int32_t value = kOffsets[level];
  // The plug-in may supply the unit's own default (kind 2).
  if (g_services.pluginDefaultValue) {
    int32_t own = 0;
    // A non-zero answer keeps the table value, even if the plug-in wrote to own.
    if (g_services.pluginDefaultValue(2, level, &own) == 0) value = own;
  }
  return value;
}
