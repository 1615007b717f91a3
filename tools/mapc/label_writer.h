// Lays out the label block of a cell (map layer 22, in the classic layout with
// 12-byte records or in the newer layout A): one label group of every label, the
// point, line and shield tables,
// the path-point table (one point per character of a road name) and the UTF-16
// text area. Also produces those blocks for a map: road names along their roads
// (`name`, or `name:zh` / `name:en` by the chosen language), road-number shields
// from `ref`, and POI names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kLayerLabels = 22;
inline constexpr int16_t kGroupLabels = 16;       // classic layout
inline constexpr int16_t kGroupLabelsNewer = 18;  // newer layout

// The record layout of a label block. Both mark the block with -1; the group type
// tells them apart (16 classic, 18 newer).
enum class LabelLayout { kClassic, kNewerA };

enum LabelTable : int { kLabelPoint = 0, kLabelLine = 1, kLabelShield = 2 };

struct LabelPathPoint {
  uint16_t u, v;
  uint16_t direction;  // degrees 0..359 from +x toward +y
};

struct LabelEntry {
  LabelTable table = kLabelPoint;
  uint16_t u = 0, v = 0;             // anchor (points and shields)
  std::vector<LabelPathPoint> path;  // line labels: one point per character
  int32_t class_code = 0;            // 28 bits
  int display_kind = 7;              // point labels: 0 icon, 1-5 fixed position, 7 automatic
  int fallback = 0;                  // 4-bit fallback priority
  bool class49 = false;
  std::u16string text;               // at most 127 units (31 in the newer layout)
  std::vector<uint32_t> refs;        // label ids of possible neighbours (at most 255; the newer
                                     // layout keeps those of the same cell)
};

struct LabelBlockInput {
  CellRect rect{};
  uint32_t scale_mask = 0xFFFFFFFFu;
  std::vector<LabelEntry> labels;
  LabelLayout layout = LabelLayout::kClassic;
};

// Label id of entry `index` of its table in the same cell (cell code 8).
uint32_t own_label_id(LabelTable table, int index);

// The block; empty when there is nothing to write or the text passes the
// 16-bit text offsets.
std::vector<uint8_t> write_label_block(const LabelBlockInput& in);

// Road and POI names are written with at most this many UTF-16 units.
inline constexpr std::size_t kLabelNameUnits = 40;
// A name cut to at most max_units units at the end of a word (at a space, the
// spaces and dashes before it dropped), or where it must be when it has no space
// to cut at: a label never ends in half a word.
std::u16string cut_label_name(const std::u16string& name, std::size_t max_units);

// A road open to lorries alone is labelled with this prefix and at most this
// many units of its name.
inline constexpr char16_t kLorryRoadPrefix[] = u"(货车)";
inline constexpr std::size_t kLorryRoadNameUnits = 16;

// The language of label texts: the `name` tag, or `name:zh` / `name:en` where present.
enum class LabelLanguage { kName, kChinese, kEnglish };

// Label blocks of the level-2 cells of a map (road names, shields, POI names),
// added to `cells` under layer 22.
bool produce_label_layer(const MapModel& model, std::map<CellKey, CellBlocks>& cells, std::string& error,
                         LabelLanguage language = LabelLanguage::kName,
                         LabelLayout layout = LabelLayout::kClassic);

}  // namespace mapc
