// The style tables of the coded-picture file. Input: the file image, with the
// section entries of its seven places at the offsets the picture service hands
// (216, 228, ..., 276, and 300 in its third variant). Reloaded with or without
// the icon place (picked by the input's size: the tables are megabytes to
// clear, and mutations reach both) into fresh tables, then a render load over
// the replaced tables; every lookup runs over what loaded.
#include <memory>

#include "style_symbol/style_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  {
    const int icons = static_cast<int>(size % 2);
    auto t = std::make_unique<TmqStyleTables>();
    TmqStyleLocations locations;
    for (int i = 0; i < style_format::kPicturePlaces; ++i) locations.offsets[i] = style_format::kPictureLocations[i];
    if (icons == 0) locations.offsets[6] = -1;
    tmq_tile_ReloadResources(t.get(), data, size, &locations);
    for (int i = -1; i <= t->iconCount; ++i) tmq_tile_GetIconRecord(t.get(), i);
    fuzz::ExerciseStyleTables(t.get());
    // The same bytes as a render file over the replaced tables.
    tmq_tile_LoadRenderImage(t.get(), data, size);
    fuzz::ExerciseStyleTables(t.get());
  }
  return 0;
}
