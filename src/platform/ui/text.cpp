// Text drawing (to be done with FreeType).
#include "ui/ui_internal.h"

namespace plat::ui {

bool text_draw(const Surface&, const RECT&, int, int, const char16_t*, int, int, const std::string&, COLORREF) {
  return false;
}

bool text_measure(const char16_t*, int n, int px, const std::string&, SIZE* size) {
  size->cx = n * px / 2;
  size->cy = px;
  return true;
}

}  // namespace plat::ui
