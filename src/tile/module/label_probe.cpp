// A scripted run's question about the map's labels: what the map module's
// renderer drew in its last label pass, one cell per placed character of a
// road name, and the scale it drew at.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/script.h"
#include "tile/draw/label_pass.h"
#include "tile/label/styled_text.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"

namespace {

constexpr int kRoadNameKind = 1;

bool MapLabels(std::vector<plat::ScriptMapLabel>* out, int32_t* scale) {
  const TmqHcMapState* s = tmq_hc_map_GetState();
  if (s == nullptr || s->renderer == nullptr || out == nullptr || scale == nullptr) return false;
  *scale = tmq_hc_map_GetScale(tmq_hc_map_GetScaleLevel());
  int count = 0;
  const TmqDrawnLabel* drawn = tmq_tile_DrawnLabels(s->renderer, &count);
  out->clear();
  for (int i = 0; drawn != nullptr && i < count; ++i) {
    const TmqDrawnLabel& d = drawn[i];
    plat::ScriptMapLabel l;
    l.kind = d.kind;
    const size_t units = std::find(std::begin(d.text), std::end(d.text), u'\0') - std::begin(d.text);
    l.text = plat::utf16_to_utf8(std::u16string(d.text, units));
    l.box = plat::RECT{d.box[0], d.box[1], d.box[2], d.box[3]};
    if (d.kind == kRoadNameKind) {
      const int placed = std::min<int>(d.charCount, static_cast<int>(std::size(d.charX)));
      for (int k = 0; k < placed; ++k) {
        const int32_t adv = tmq_tile_GlyphAdvance(d.text[k], d.charSize);
        const int32_t left = d.charX[k] - adv / 2, top = d.charY[k] - d.charSize / 2;
        l.glyphs.push_back(plat::RECT{left, top, left + adv - 1, top + d.charSize - 1});
      }
    }
    out->push_back(std::move(l));
  }
  return true;
}

}  // namespace

void tmq_hc_map_InstallLabelProbe() {
  plat::ScriptProbes p;
  p.map_labels = MapLabels;
  plat::script_set_probes(p);
}
