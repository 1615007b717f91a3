// Input events the UI tests hand to pages and widgets.
#pragma once

#include <cstdint>

#include "ui/model/ui_types.h"

namespace uitest {

inline TmqUiEvent Touch(uint16_t state, int16_t x, int16_t y) {
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_TOUCH;
  e.state = state;
  e.x = x;
  e.y = y;
  return e;
}

}  // namespace uitest
