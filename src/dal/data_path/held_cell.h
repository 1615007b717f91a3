// A fetched cell that is given back when it goes out of scope, so that every
// path of a reader releases what it fetched. Inside a read scope
// (cell_scope.h) the scope keeps the cell and gives it back when it closes.
#pragma once

#include <cstdint>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_scope.h"

struct TmqDalHeldCell {
  TmqDalCell cell{};
  bool held = false;
  int slot = -1;  // the read scope's slot, -1 held here

  TmqDalHeldCell() = default;
  TmqDalHeldCell(const TmqDalHeldCell&) = delete;
  TmqDalHeldCell& operator=(const TmqDalHeldCell&) = delete;
  ~TmqDalHeldCell() { release(); }

  // Fetches the cell as the request kind, giving back one held before.
  int get(int32_t id, int32_t kind) {
    release();
    const int rc = tmq_dal_scope_get_cell(id, kind, &cell, &slot);
    held = rc == 0;
    return rc;
  }
  void release() {
    if (held) {
      if (slot >= 0) {
        tmq_dal_scope_put_cell(slot);
      } else {
        tmq_dal_release_cell(&cell);
      }
    }
    held = false;
    slot = -1;
  }
};
