// POI names of the label set: one label per POI of the view, sized from its
// text and class icon, where a POI of a more important class takes over the
// place of one collected before it.
#include <algorithm>

#include "tile/label/label_set.h"
#include "tile/label/label_text.h"

namespace {

constexpr uint32_t kArrangeBelowIcon = 1;  // the icon on the anchor, the text below it
constexpr int32_t kMaxIconSize = 63;       // six bits of the state word

int32_t Round(float v) { return static_cast<int32_t>(v + 0.5f); }

void Error(const TmqLabelSet* set, int code, int line) {
  if (set->hooks.error != nullptr) set->hooks.error(set->hooks.host, code, line);
}

bool Overlap(const int32_t a[4], const int32_t b[4]) {
  return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}

// Classes drawn as text alone: they carry no icon.
bool TextOnly(int32_t cls) { return cls == 2201 || cls == 2280 || cls == 2405 || cls == 2406; }

int32_t TextureWidth(uint32_t texSize) { return static_cast<int32_t>((texSize >> 4) & 0x3FFFu); }
int32_t TextureHeight(uint32_t texSize) { return static_cast<int32_t>(texSize >> 18); }

bool TextureTooSmall(const TmqTileLabel& it, int32_t width, int32_t height) {
  return TextureWidth(it.texSize) < width || TextureHeight(it.texSize) < height;
}

struct Walk {
  TmqLabelSet* set;
  const TmqTileView* view;
  int answer = 0;
};

int Visit(void* context, const TmqPoiRecord& poi) {
  Walk* w = static_cast<Walk*>(context);
  const TmqLabelSetHooks& h = w->set->hooks;
  if (h.districtShown != nullptr && !h.districtShown(h.host, poi.classCode)) return 0;
  const int r = tmq_tile_label_AddPoiName(w->set, w->view, poi);
  if (r == kLabelListFull) return 1;  // a full list ends the walk; the collection still succeeds
  if (r != 0) {
    w->answer = r;
    return 1;
  }
  return h.aborted != nullptr && h.aborted(h.host) ? 1 : 0;
}

}  // namespace

int tmq_tile_label_AddPoiName(TmqLabelSet* set, const TmqTileView* v, const TmqPoiRecord& poi) {
  if (set->poiCount >= static_cast<int>(set->poi.size())) {
    Error(set, kLabelListFull, __LINE__);
    return kLabelListFull;
  }
  const TmqViewMapRect& m = v->mapRect;
  if (poi.x < m.minX || poi.x > m.maxX || poi.y < m.minY || poi.y > m.maxY) return 0;
  for (int i = 0; i < set->poiCount; ++i)
    if (set->poi[static_cast<size_t>(i)].anchor[0] == poi.x && set->poi[static_cast<size_t>(i)].anchor[1] == poi.y)
      return 0;
  const TmqLabelSetHooks& h = set->hooks;
  TmqLabelSetRoadStyle style;
  if (h.labelStyle == nullptr || !h.labelStyle(h.host, v, poi.classCode, &style)) {
    Error(set, kLabelNoStyle, __LINE__);
    return kLabelNoStyle;
  }
  const int32_t mapped = h.mapClass != nullptr ? h.mapClass(h.host, poi.classCode) : poi.classCode;
  int icon = 0;
  if (!TextOnly(poi.classCode) && h.iconSize != nullptr && !h.iconSize(h.host, mapped, &icon)) {
    Error(set, kLabelNoStyle, __LINE__);
    return kLabelNoStyle;
  }
  icon = std::clamp(icon, 0, kMaxIconSize);
  // The name as at most 19 characters, measured in the style's font.
  char16_t text[kLabelTextUnits] = {};
  if (poi.name != nullptr) tmq_tile_CopyText(poi.name, text, kLabelTextUnits - 1);
  text[kLabelTextUnits - 1] = 0;
  const int32_t s = h.fontSize != nullptr ? h.fontSize(h.host, style.sizeCode) : 16;
  const int32_t textWidth = s * tmq_tile_TextDisplayWidth(text) / 2, textHeight = s;
  int32_t sx = 0, sy = 0;
  float f = 1;
  if (h.project != nullptr) {
    if (!h.project(h.host, v, poi.x, poi.y, &sx, &sy, &f) || f < 0) return 0;
  } else if (tmq_tile_MapToScreen(v, poi.x, poi.y, &sx, &sy) != 0) {
    return 0;
  }
  // The label box: the text centred under the icon (from half an icon above the
  // anchor), or the text alone centred on the anchor.
  const int32_t width = std::max(textWidth, icon), height = icon > 0 ? icon + textHeight : textHeight;
  int32_t rect[4];
  rect[0] = sx - Round(static_cast<float>(width) / 2 * f);
  rect[2] = rect[0] + Round(static_cast<float>(width) * f);
  rect[1] = sy - Round(static_cast<float>(height) / 2 * f);
  rect[3] = rect[1] + Round(static_cast<float>(height) * f);
  const int32_t screen[4] = {v->screenRect.left, v->screenRect.top, v->screenRect.right, v->screenRect.bottom};
  if (!Overlap(rect, screen)) return 0;
  int slot = set->poiCount;
  const int other = tmq_tile_label_FindOverlap(set, kLabelTypePoi, rect);
  if (other >= 0) {
    TmqTileLabel& taken = set->poi[static_cast<size_t>(other)];
    if (h.comparePriority == nullptr || h.comparePriority(h.host, taken.code, poi.classCode) != 1) return 0;
    // The more important POI takes the slot; its texture stays when large enough.
    if (taken.texName != 0 && TextureTooSmall(taken, width, height)) {
      if (h.deleteTexture != nullptr) h.deleteTexture(h.host, taken.texName);
      taken.texName = 0;
      taken.texSize &= 0xFu;
    }
    slot = other;
  }
  TmqTileLabel& it = set->poi[static_cast<size_t>(slot)];
  const uint32_t keptSize = it.texSize;
  const uint32_t keptName = it.texName;
  it = TmqTileLabel{};
  if (slot != set->poiCount) it.texSize = keptSize, it.texName = keptName;
  it.state = label_state::kTextureNew | label_state::kCollected |
             (static_cast<uint32_t>(kLabelTypePoi) << label_state::kTypeShift) |
             ((static_cast<uint32_t>(style.kind) & 0xFu) << label_state::kStyleShift) |
             (kArrangeBelowIcon << label_state::kArrangeShift) |
             (static_cast<uint32_t>(icon) << label_state::kIconShift) |
             ((static_cast<uint32_t>(style.sizeCode) & 0x3Fu) << label_state::kFontShift);
  it.look = 255;
  it.code = poi.classCode;
  it.iconId = -1;
  it.textColour = style.textColour;
  if (style.kind == 1 || style.kind == 2) it.frameColour = style.frameColour;
  if (style.kind == 3) it.style = style.record;
  it.anchor[0] = poi.x, it.anchor[1] = poi.y;
  it.width = static_cast<int16_t>(width), it.height = static_cast<int16_t>(height);
  std::copy(rect, rect + 4, it.rect);
  std::copy(text, text + kLabelTextUnits, it.text);
  if (slot == set->poiCount) ++set->poiCount;
  return 0;
}

int tmq_tile_label_CollectPoiNames(TmqLabelSet* set, const TmqTileView* v) {
  const TmqLabelSetHooks& h = set->hooks;
  if ((set->displayFlags5 & (1u << 3)) != 0) return 0;
  if (h.newerData != nullptr && h.newerData(h.host)) return 0;
  if (h.walkPois != nullptr) {
    Walk w{set, v};
    const int listed = h.walkPois(h.host, v, Visit, &w);
    if (listed != 0) {
      Error(set, listed, __LINE__);
      return listed;
    }
    if (w.answer != 0) return w.answer;
  }
  // Every label owns a texture at least as large as its image.
  for (int i = 0; i < set->poiCount; ++i) {
    TmqTileLabel& it = set->poi[static_cast<size_t>(i)];
    if (it.texName != 0 && !TextureTooSmall(it, it.width, it.height)) continue;
    it.state = (it.state & ~label_state::kTextureMask) | label_state::kTextureNew;
    if (h.ensureTexture != nullptr) h.ensureTexture(h.host, &it);
  }
  return 0;
}
