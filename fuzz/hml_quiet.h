// Resource-layer set-up shared by the fuzz targets: a fresh layer per input
// with the debug message box silenced.
#pragma once

#include "hml/hml.h"

namespace fuzz {

inline void FreshHmlLayer() {
  tmq_hml_ResetForTests();
  TmqHmlHostOps ops{};
  ops.message_box = [](const char*, const char*) {};
  tmq_hml_SetHostOps(&ops);
}

}  // namespace fuzz
