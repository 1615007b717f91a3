// What the core reaches of the UI layer through its hooks: the surface set and
// bitmap fonts for the porting layer, and the glyph caches' start-up settings.
#include "core/module_hooks.h"
#include "ui/fonts/bitmap_fonts.h"
#include "ui/surface/surface.h"

namespace {

void port_ui_ops(TmqPortUiOps* ops) {
  tmq_ui_FillSurfacePortOps(ops);
  tmq_ui_FillFontPortOps(ops);
}

// The caches count hits, 600 glyphs at 20 pixels and 200 at every larger size.
void glyph_cache_settings() {
  tmq_ui_SetGlyphReplacement(1);
  tmq_ui_SetGlyphCacheSize(20, 600);
  for (int height : {24, 28, 32, 36, 40}) tmq_ui_SetGlyphCacheSize(height, 200);
}

}  // namespace

void tmq_ui_FillCoreHooks(TmqModuleHooks* h) {
  h->portUiOps = port_ui_ops;
  h->glyphCacheSettings = glyph_cache_settings;
}
