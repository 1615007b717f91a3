/*
 * Projects the first point of the kind-33 records in the scene's ready plus-block layers and
 * writes those inside the window as one journal event. The entry function picks the layers and
 * hands their keys to a helper, which reopens the cell behind a key and reads its records. The
 * output string and the point counter pass from cell to cell, so the commas and the limit hold for
 * the whole event. The event is written only when its text differs from the last one.
 */
#include "tile/ogl/scene/plus_point_journal.h"

#include <string>

#include "dal/data_path.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/area_builder.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/plus_block_builders.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

constexpr int kPlusLayer = 32;       // the request kind of the plus-block layer
constexpr int kPointSubClass = 18;   // part 2 of a point object: 16-bit sub-class
constexpr int kJournalledPoints = 64;

// The point objects of one cell's block that lie in the window, appended as
// JSON objects; the count grows by them.
void CellPoints(uint32_t key, const TmqMapWindow& window, std::string* out, int* listed) {
  TmqDalCell cell;
  int status = 0;
  if (tmq_tile_OpenPassCell(static_cast<int32_t>(key), kPlusLayer, &cell, &status) <= 0) return;
  int groups = 0;
  tmq_dal_get_group_count(cell.data, &groups);
  for (int g = 0; g < groups && *listed < kJournalledPoints; ++g) {
    if (tmq_dal_select_group(g, &cell) != 0 || cell.group.type != kGlPlusPoint) continue;
    for (const uint8_t* rec = tmq_dal_next_record(&cell); rec != nullptr && *listed < kJournalledPoints;
         rec = tmq_dal_next_record(&cell)) {
      const uint8_t* p1 = tmq_dal_get_plus_block_part1(&cell);
      const uint8_t* p2 = tmq_dal_get_plus_block_part2(&cell);
      const ByteSpan part1 = p1 != nullptr ? tmq_tile_CellBlockOf(&cell, p1) : ByteSpan();
      const ByteSpan part2 = p2 != nullptr ? tmq_tile_CellBlockOf(&cell, p2) : ByteSpan();
      // A missing part gives an empty span, which fails here, so the record is skipped before its
      // coordinates or sub-class are read.
      if (!part1.has(kGlPlusPointX, kGlPlusPointY + 4) || !part2.has(kPointSubClass, 2)) continue;
      int32_t x = 0, y = 0;
      if (tmq_tile_MapToScreen(window.view, part1.i32(kGlPlusPointX), part1.i32(kGlPlusPointY), &x, &y) != 0) continue;
      if (x < 0 || y < 0 || x >= window.width || y >= window.height) continue;
      *out += (*listed == 0 ? "{" : ",{");
      *out += "\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
              ",\"kind\":" + std::to_string(part2.u16(kPointSubClass)) + "}";
      ++*listed;
    }
  }
  tmq_dal_free_cell(&cell);
}

}  // namespace

void tmq_gl_JournalPlusPoints(TmqEngine* engine, const TmqMapWindow& window) {
  const TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr || window.view == nullptr || !plat::journal_active()) return;
  std::string points;
  int listed = 0, cells = 0;
  for (int a = 0; a < kGlSceneRecordArrays; ++a)
    for (int32_t i = 0; scene->records[a] != nullptr && i < scene->recordCounts[a]; ++i) {
      const TmqGlLayer& l = scene->records[a][i];
      if (l.key == 0 || l.Group() != kGlGroupPlus || (l.state & kGlLayerReady) == 0) continue;
      ++cells;
      CellPoints(l.key, window, &points, &listed);
    }
  // Cells without a visible point still give an event, with an empty list; a frame with no ready
  // plus-block layer gives none.
  if (cells == 0) return;
  // Kept between calls for the whole process: a still view is reported once, while going from view
  // A to B and back to A gives three events.
  static std::string heard;
  const std::string fields = std::string("\"view\":") +
                             (window.view->Kind() == kViewKindPerspective ? "\"3d\"" : "\"flat\"") +
                             ",\"cells\":" + std::to_string(cells) + ",\"points\":[" + points + "]";
  if (fields == heard) return;
  heard = fields;
  plat::journal_event("plus_points", fields);
}
