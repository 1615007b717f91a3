// A fetched cell that is given back when it goes out of scope, so that every
// path of a reader releases what it fetched.
#pragma once

#include <cstdint>

#include "dal/data_path/cell_fetch.h"

struct TmqDalHeldCell {
  TmqDalCell cell{};
  bool held = false;

  TmqDalHeldCell() = default;
  TmqDalHeldCell(const TmqDalHeldCell&) = delete;
  TmqDalHeldCell& operator=(const TmqDalHeldCell&) = delete;
  ~TmqDalHeldCell() { release(); }

  // Fetches the cell as the request kind, giving back one held before.
  int get(int32_t id, int32_t kind) {
    release();
    const int rc = tmq_dal_get_cell(id, kind, &cell);
    held = rc == 0;
    return rc;
  }
  void release() {
    if (held) tmq_dal_release_cell(&cell);
    held = false;
  }
};
